// The SQLite order book: opening (with the checks that keep it off files it did not make),
// the schema's migrations, and the two operations, each in one transaction.
#include "orders/SqliteOrderBook.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkor {
namespace {

// The schema, one step per version: kMigrations[v] takes a book from version v to v + 1.
// Amounts are whole Kč; times are UTC milliseconds since 1970. Steps keep only what the log
// shows of them, never a key, a payment block or a digest.
const char* const kMigrations[] = {
    R"(CREATE TABLE exchanges (
         id       INTEGER PRIMARY KEY,
         started  INTEGER NOT NULL,
         customer TEXT NOT NULL,
         goods    INTEGER,
         postage  INTEGER,
         packing  INTEGER,
         total    INTEGER,
         gateway  TEXT NOT NULL DEFAULT '',
         status   TEXT NOT NULL CHECK (status IN
                    ('open', 'credited', 'refused', 'digest-error', 'interrupted')),
         credited INTEGER,
         finished INTEGER
       );
       CREATE INDEX exchanges_started ON exchanges (started);
       CREATE INDEX exchanges_open ON exchanges (status) WHERE status = 'open';
       CREATE TABLE order_lines (
         exchange INTEGER NOT NULL REFERENCES exchanges (id),
         position INTEGER NOT NULL,
         name     TEXT NOT NULL,
         count    INTEGER NOT NULL,
         price    INTEGER NOT NULL,
         PRIMARY KEY (exchange, position)
       );
       CREATE TABLE steps (
         id       INTEGER PRIMARY KEY,
         exchange INTEGER NOT NULL REFERENCES exchanges (id),
         at       INTEGER NOT NULL,
         kind     TEXT NOT NULL,
         detail   TEXT NOT NULL DEFAULT ''
       );
       CREATE INDEX steps_exchange ON steps (exchange);)",
    // The merchant that served each exchange, for books that several merchants share.
    R"(ALTER TABLE exchanges ADD COLUMN merchant TEXT NOT NULL DEFAULT '';)",
};
// Adding a migration without raising kSchemaVersion, or the other way round, stops the build, so
// Migrate can never index past the end of kMigrations.
static_assert(std::size(kMigrations) == TSqliteOrderBook::kSchemaVersion);

// The first bytes of every SQLite database file.
constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// The names of statuses and steps, as the book stores them.
const char* const kStatusNames[] = {"open", "credited", "refused", "digest-error", "interrupted"};
// Indexed by the value of TStepKind, so the names must follow the enum's order exactly; they are
// what the book stores, so renaming one leaves older rows unreadable, and Detail then shows them
// as "order".
const char* const kStepNames[] = {
    "order",
    "order-digest-error",
    "order-refused",
    "gateway-key",
    "symmetric-key-sent",
    "payment-sent",
    "total-sent",
    "credited",
    "refused",
    "verdict-digest-error",
    "closed-0x14",
    "closed-0x19",
    "closed-0x15",
    "gateway-timeout",
    "superseded",
    "interrupted",
    "replayed",
    "customer-key",
    "merchant-key-sent",
    "customer-symmetric-key",
};
// Checks only the count against the last enumerator, not that each name sits at its enumerator's
// position.
static_assert(std::size(kStepNames) ==
              static_cast<std::size_t>(TStepKind::CustomerSymmetricKeyReceived) + 1);

// One prepared statement, finalised on every path.
class TStatement {
public:
    // The result of preparing is kept rather than thrown; when preparing fails, FStmt stays null
    // and Step hands back that code, so every caller reports it through its usual Fail path.
    TStatement(sqlite3* db, const char* sql) {
        FRc = sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr);
    }
    // Finalising a statement that was never prepared is a no-op in SQLite, so this is right on
    // every path.
    ~TStatement() { sqlite3_finalize(FStmt); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    int PrepareResult() const { return FRc; }
    void Bind(int i, std::int64_t v) { sqlite3_bind_int64(FStmt, i, v); }
    void Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as
        // std::string(StatusName(...)) can be bound and then destroyed before Step.
        sqlite3_bind_text(FStmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    // An empty optional binds SQL NULL, which is how unknown amounts and unfinished times reach
    // the nullable columns.
    void Bind(int i, const std::optional<std::int64_t>& v) {
        if (v)
            Bind(i, *v);
        else
            sqlite3_bind_null(FStmt, i);
    }
    // SQLITE_ROW, SQLITE_DONE or a fault code.
    int Step() { return FRc == SQLITE_OK ? sqlite3_step(FStmt) : FRc; }
    std::int64_t Int(int col) const { return sqlite3_column_int64(FStmt, col); }
    // Tells NULL from 0 by the column's type, since sqlite3_column_int64 reads NULL as 0.
    std::optional<std::int64_t> OptInt(int col) const {
        if (sqlite3_column_type(FStmt, col) == SQLITE_NULL) return std::nullopt;
        return Int(col);
    }
    // The length comes from sqlite3_column_bytes, so the text is taken whole rather than cut at a
    // '\0'; a NULL column gives an empty string.
    std::string Text(int col) const {
        const auto* p = sqlite3_column_text(FStmt, col);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(FStmt, col)))
                 : std::string();
    }

private:
    sqlite3_stmt* FStmt = nullptr;
    // Set in the constructor's body from sqlite3_prepare_v2, before any other member reads it.
    int FRc;
};

// A bare file name has no parent, so it maps to the current folder: "orders.sqlite" gives ".",
// "/a/b/orders.sqlite" gives "/a/b".
std::string FolderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Fail uses this to tell a folder that cannot be written from a file that cannot be.
bool FolderWritable(const std::string& path) {
    return ::access(FolderOf(path).c_str(), W_OK) == 0;
}

// Makes the missing folders of `folder`, each readable by its owner only.
void MakeFolders(const std::string& path) {
    // Walks the folder's parts and builds the path one part at a time. For "/x/y/orders.sqlite" it
    // tries "/", then "/x", then "/x/y". An existing part (EEXIST) is passed over, so existing
    // folders keep their own modes.
    std::filesystem::path folder = FolderOf(path);
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
        int err = errno;
        std::string reason = std::strerror(err);
        // Permission faults are reported as ReadOnly, the same kind Fail uses, so callers see one
        // kind for "cannot write here"; any other errno is a Folder fault.
        if (err == EACCES || err == EROFS || err == EPERM)
            throw EOrderBook(TBookFault::ReadOnly, path,
                             "the folder " + partial.string() + " cannot be made (" + reason + ")",
                             "složku " + partial.string() + " nelze vytvořit (" + reason + ")");
        throw EOrderBook(TBookFault::Folder, path,
                         "the folder " + partial.string() + " cannot be made (" + reason + ")",
                         "složku " + partial.string() + " nelze vytvořit (" + reason + ")");
    }
}

// Raised both before SQLite opens a file and when SQLite itself reports SQLITE_NOTADB.
[[noreturn]] void NotSqlite(const std::string& path) {
    throw EOrderBook(TBookFault::NotSqlite, path, "not an SQLite database",
                     "soubor není databáze SQLite");
}

// A file that exists must look like an SQLite database before SQLite is let near it. `fd` is
// open on it; an empty file is an empty database.
void CheckHeader(const std::string& path, int fd) {
    // A directory, FIFO or device is refused before anything is read from it.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) NotSqlite(path);
    // A zero-length file is the one OpenForWriting just made, or an empty database; SQLite treats
    // it as a database with no schema.
    if (st.st_size == 0) return;
    char header[sizeof kSqliteHeader] = {};
    // pread at offset 0 leaves the descriptor's position alone. A file shorter than the header
    // gives a short read and is refused, as is any mismatch.
    ssize_t got = ::pread(fd, header, sizeof header, 0);
    if (got != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, kSqliteHeader, sizeof header) != 0)
        NotSqlite(path);
}

// strerror gives no Czech text, so both messages carry the same system wording.
[[noreturn]] void SystemFault(const std::string& path, int err) {
    throw EOrderBook(TBookFault::Other, path, std::strerror(err), std::strerror(err));
}

} // namespace

// Indexes by the enum's value, so kStatusNames must follow TExchangeStatus and match the CHECK
// list in the first migration.
const char* StatusName(TExchangeStatus status) {
    return kStatusNames[static_cast<int>(status)];
}

// A linear search over five names; a name the table lacks gives nullopt, and each caller picks its
// own fallback.
std::optional<TExchangeStatus> StatusFromName(const std::string& name) {
    for (std::size_t i = 0; i < std::size(kStatusNames); ++i)
        if (name == kStatusNames[i]) return static_cast<TExchangeStatus>(i);
    return std::nullopt;
}

const char* StepName(TStepKind kind) {
    return kStepNames[static_cast<int>(kind)];
}

// Same lookup over the step names; Detail falls back to "order" for a kind it does not know.
std::optional<TStepKind> StepFromName(const std::string& name) {
    for (std::size_t i = 0; i < std::size(kStepNames); ++i)
        if (name == kStepNames[i]) return static_cast<TStepKind>(i);
    return std::nullopt;
}

// A non-empty VELKOR_ORDERS_DB wins as it stands. Next comes an absolute XDG_DATA_HOME; a relative
// one is ignored. Otherwise HOME/.local/share is used, or "./.local/share" without HOME. With
// XDG_DATA_HOME=/d the result is "/d/velkor/orders.sqlite".
std::string DefaultOrderBookPath() {
    if (const char* db = std::getenv("VELKOR_ORDERS_DB"); db && *db) return db;
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        data = xdg;
    } else {
        const char* home = std::getenv("HOME");
        data = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return data + "/velkor/orders.sqlite";
}

// A constructor that throws never runs the destructor, so the catch releases whatever the open
// step had acquired and rethrows the EOrderBook unchanged.
TSqliteOrderBook::TSqliteOrderBook(std::string path, TBookAccess access)
    : FPath(std::move(path)), FAccess(access) {
    try {
        if (access == TBookAccess::Write)
            OpenForWriting();
        else
            OpenForReading();
    } catch (...) {
        // sqlite3_close_v2 accepts a null handle, which covers a failure before SQLite was opened.
        sqlite3_close_v2(FDb);
        if (FWriterLock >= 0) ::close(FWriterLock);
        throw;
    }
}

TSqliteOrderBook::~TSqliteOrderBook() {
    sqlite3_close_v2(FDb);
    if (FWriterLock >= 0) ::close(FWriterLock);
}

// With extended result codes on, rc & 0xFF recovers the primary code. For example,
// SQLITE_IOERR_WRITE masks to SQLITE_IOERR. The checks run in order: not a database, then full
// disk, then read-only, and anything else is Other. The errno from sqlite3_system_errno catches a
// full disk or a denied write that SQLite reports only as an I/O error.
void TSqliteOrderBook::Fail(int rc, const std::string& what) const {
    const int primary = rc & 0xFF;
    const int err = FDb ? sqlite3_system_errno(FDb) : 0;
    std::string message = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
    if (primary == SQLITE_NOTADB) NotSqlite(FPath);
    if (primary == SQLITE_FULL || err == ENOSPC || err == EDQUOT)
        throw EOrderBook(TBookFault::Full, FPath, "the disk is full (" + what + ")",
                         "disk je plný");
    // An I/O or cannot-open code counts as read-only only when the folder is not writable; with a
    // writable folder it falls through to Other.
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || err == EACCES || err == EROFS ||
        ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && !FolderWritable(FPath))) {
        // The folder is named when it is the cause, so the merchant fixes the right thing.
        if (!FolderWritable(FPath))
            throw EOrderBook(TBookFault::ReadOnly, FPath, "the folder is read-only",
                             "do složky nelze zapisovat");
        throw EOrderBook(TBookFault::ReadOnly, FPath, "the file is read-only (" + message + ")",
                         "do souboru nelze zapisovat");
    }
    throw EOrderBook(TBookFault::Other, FPath, what + ": " + message, "chyba SQLite: " + message);
}

// SQLite's own error text is freed at once; Fail reads the message from the connection instead,
// and `what` is the SQL itself.
void TSqliteOrderBook::Exec(const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(FDb, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK) Fail(rc, sql);
}

// BEGIN IMMEDIATE takes the write lock at the start, so a busy book waits out the busy timeout
// there instead of failing halfway through the work. Work must return a value, which is why the
// void operations return 0. The ROLLBACK result is ignored so that the first exception is the one
// that travels.
template <class Work> auto TSqliteOrderBook::Transaction(Work&& work) {
    Exec("BEGIN IMMEDIATE");
    try {
        auto result = work();
        Exec("COMMIT");
        return result;
    } catch (...) {
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The order matters. The folders are made, then the file is opened or created by this code, then
// locked exclusively, then its header is checked, and only then is it handed to SQLite, which
// never creates it.
void TSqliteOrderBook::OpenForWriting() {
    MakeFolders(FPath);
    // The descriptor exists only to carry the flock; it stays open for the book's life and is
    // closed by the destructor.
    FWriterLock = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (FWriterLock < 0 && errno != ENOENT) SystemFault(FPath, errno);
    if (FWriterLock < 0) {
        // Made here, with the owner's rights only, before SQLite opens it.
        FWriterLock =
            ::open(FPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (FWriterLock < 0) {
            int err = errno;
            if (err == EACCES || err == EROFS || err == EPERM)
                throw EOrderBook(TBookFault::ReadOnly, FPath, "the folder is read-only",
                                 "do složky nelze zapisovat");
            if (err == ENOSPC || err == EDQUOT)
                throw EOrderBook(TBookFault::Full, FPath, "the disk is full", "disk je plný");
            SystemFault(FPath, err);
        }
    }
    // Non-blocking: a second writer on the same file gets EWOULDBLOCK and an InUse fault at once,
    // rather than hanging.
    if (::flock(FWriterLock, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            throw EOrderBook(TBookFault::InUse, FPath, "another merchant is writing to it",
                             "knihu už používá jiný běžící obchodník");
        SystemFault(FPath, errno);
    }
    CheckHeader(FPath, FWriterLock);

    // No SQLITE_OPEN_CREATE: the file exists by now, and SQLite must not make one elsewhere.
    int rc =
        sqlite3_open_v2(FPath.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "open");
    // Turned on so Fail sees extended codes, which it masks.
    sqlite3_extended_result_codes(FDb, 1);
    // A reader holding the database can delay a write by up to five seconds before SQLITE_BUSY
    // comes back through Fail.
    sqlite3_busy_timeout(FDb, 5000);
    // SQLite may open a file read-only even when asked to write, for example when the file itself
    // lacks write permission; this is caught here, before any write is attempted.
    if (sqlite3_db_readonly(FDb, "main") == 1)
        throw EOrderBook(TBookFault::ReadOnly, FPath, "the file is read-only",
                         "do souboru nelze zapisovat");
    CheckOwner(true);
    // Each step is one transaction that reaches the disk before the call returns.
    {
        TStatement wal(FDb, "PRAGMA journal_mode = WAL");
        rc = wal.Step();
        if (rc != SQLITE_ROW) Fail(rc, "journal_mode");
        if (wal.Text(0) != "wal")
            throw EOrderBook(TBookFault::Other, FPath, "WAL mode is not available",
                             "režim WAL není k dispozici");
    }
    // FULL makes each commit sync to disk in WAL mode, which is what lets a step count as recorded
    // once Record returns.
    Exec("PRAGMA synchronous = FULL");
    // Foreign keys are off in SQLite by default; this enforces the REFERENCES of order_lines and
    // steps on this connection.
    Exec("PRAGMA foreign_keys = ON");
    Migrate();
}

// A reader takes no flock, so it can open a book while a merchant is writing to it.
void TSqliteOrderBook::OpenForReading() {
    // The header is checked through a descriptor that is closed before SQLite opens the file.
    int fd = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
    // Unlike a writer, a reader never creates the file: a missing book is its own fault.
    if (fd < 0) {
        if (errno == ENOENT)
            throw EOrderBook(TBookFault::Missing, FPath, "no such file", "soubor neexistuje");
        SystemFault(FPath, errno);
    }
    try {
        CheckHeader(FPath, fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    int rc =
        sqlite3_open_v2(FPath.c_str(), &FDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // A missing or unreadable file was already refused above; this catches what SQLite alone
    // detects.
    if (rc != SQLITE_OK) Fail(rc, "open");
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, 5000);
    // Passing false also refuses a book that carries no schema yet.
    CheckOwner(false);
}

// A book is a database that carries the book's application id, or an empty one (no schema at
// all), which becomes a book when it is first written. Anything else belongs to someone else.
void TSqliteOrderBook::CheckOwner(bool writing) {
    // One statement reads three things: the application id, the schema version, and how many
    // schema objects exist.
    TStatement probe(FDb, "SELECT (SELECT application_id FROM pragma_application_id),"
                          " (SELECT user_version FROM pragma_user_version),"
                          " (SELECT count(*) FROM sqlite_schema)");
    int rc = probe.Step();
    if (rc != SQLITE_ROW) Fail(rc, "reading the header");
    const std::int64_t applicationId = probe.Int(0);
    const std::int64_t version = probe.Int(1);
    const std::int64_t objects = probe.Int(2);
    // The database is accepted when its id is the book's, or when all three values are 0. A file
    // just created by OpenForWriting gives 0, 0, 0 and is accepted; a database of another program
    // with its own tables is refused.
    if (applicationId != kApplicationId && !(applicationId == 0 && version == 0 && objects == 0))
        throw EOrderBook(TBookFault::Foreign, FPath, "an SQLite database of another program",
                         "soubor je databáze jiného programu");
    // This applies to readers too: a newer schema may have columns this code would misread.
    if (version > kSchemaVersion)
        throw EOrderBook(TBookFault::NewerSchema, FPath,
                         "schema version " + std::to_string(version) +
                             " is newer than this program's " + std::to_string(kSchemaVersion),
                         "schéma verze " + std::to_string(version) + " je novější než verze " +
                             std::to_string(kSchemaVersion) + ", kterou program zná");
    // ExchangeColumns reads this to choose its columns; Migrate updates it after writing.
    FVersion = version;
    // A reader takes any schema from the first on (a book of an earlier version, not yet
    // brought up to date by a merchant, can still be read and copied).
    if (!writing && version < 1)
        throw EOrderBook(
            TBookFault::Other, FPath,
            "the book has not been written yet (schema version " + std::to_string(version) + ")",
            "kniha ještě nebyla zapsána (schéma verze " + std::to_string(version) + ")");
}

// The version is read inside the write transaction, so two openings cannot both migrate. From
// version 0 both migrations run; from version 1 only the merchant column is added. The application
// id and version are stamped in the same transaction, so a failed step rolls back everything.
void TSqliteOrderBook::Migrate() {
    Transaction([&] {
        std::int64_t version = 0;
        {
            TStatement probe(FDb, "PRAGMA user_version");
            int rc = probe.Step();
            if (rc != SQLITE_ROW) Fail(rc, "user_version");
            version = probe.Int(0);
        }
        FVersion = version;
        // An up-to-date book gets no writes; the empty transaction just commits.
        if (version == kSchemaVersion) return 0;
        for (std::int64_t v = version; v < kSchemaVersion; ++v) Exec(kMigrations[v]);
        Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
        Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        FVersion = kSchemaVersion;
        return 0;
    });
}

// Everything goes into one transaction: the exchange row, its lines numbered from 1 in the given
// order, then its steps. A failure leaves no partial exchange behind.
std::int64_t TSqliteOrderBook::Begin(const TNewExchange& e) {
    return Transaction([&] {
        TStatement insert(FDb, "INSERT INTO exchanges (started, customer, goods, postage, packing,"
                               " total, gateway, status, finished, merchant)"
                               " VALUES (?,?,?,?,?,?,?,?,?,?)");
        insert.Bind(1, e.At);
        insert.Bind(2, e.Customer);
        insert.Bind(3, e.Goods);
        insert.Bind(4, e.Postage);
        insert.Bind(5, e.Packing);
        insert.Bind(6, e.Total);
        insert.Bind(7, e.Gateway);
        insert.Bind(8, std::string(StatusName(e.Status)));
        // An exchange that starts already settled, for example by a digest error, is finished at
        // its start; an open one has no finish time yet.
        insert.Bind(9, e.Status == TExchangeStatus::Open ? std::nullopt
                                                         : std::optional<std::int64_t>(e.At));
        insert.Bind(10, e.Merchant);
        int rc = insert.Step();
        if (rc != SQLITE_DONE) Fail(rc, "insert exchange");
        // The rowid of this connection's insert just above, which becomes the exchange's id for
        // its lines and steps.
        const std::int64_t id = sqlite3_last_insert_rowid(FDb);
        std::int64_t position = 0;
        for (const TOrderLine& line : e.Lines) {
            TStatement add(FDb, "INSERT INTO order_lines VALUES (?,?,?,?,?)");
            add.Bind(1, id);
            add.Bind(2, ++position);
            add.Bind(3, line.Name);
            add.Bind(4, line.Count);
            add.Bind(5, line.Price);
            rc = add.Step();
            if (rc != SQLITE_DONE) Fail(rc, "insert order line");
        }
        // Steps are read back in the order of their ids: the key exchange first, then the order.
        std::vector<TRecordedStep> steps = e.Before;
        steps.push_back({e.At, e.Step, {}});
        for (const TRecordedStep& s : steps) {
            TStatement step(FDb, "INSERT INTO steps (exchange, at, kind) VALUES (?,?,?)");
            step.Bind(1, id);
            step.Bind(2, s.At);
            step.Bind(3, std::string(StepName(s.Kind)));
            rc = step.Step();
            if (rc != SQLITE_DONE) Fail(rc, "insert step");
        }
        return id;
    });
}

// The step's row and any settling of its exchange commit together, so a verdict is never recorded
// without its step.
void TSqliteOrderBook::Record(const TStep& s) {
    Transaction([&] {
        TStatement step(FDb, "INSERT INTO steps (exchange, at, kind, detail) VALUES (?,?,?,?)");
        step.Bind(1, s.Exchange);
        step.Bind(2, s.At);
        step.Bind(3, std::string(StepName(s.Kind)));
        step.Bind(4, s.Detail);
        int rc = step.Step();
        if (rc != SQLITE_DONE) Fail(rc, "insert step");
        // A step with no Settles leaves the exchange's status, credit and finish time alone.
        if (s.Settles) {
            // Only an open exchange is settled: a second verdict changes nothing.
            TStatement settle(FDb, "UPDATE exchanges SET status = ?, credited = ?, finished = ?"
                                   " WHERE id = ? AND status = 'open'");
            settle.Bind(1, std::string(StatusName(*s.Settles)));
            settle.Bind(2, s.Credited);
            settle.Bind(3, s.At);
            settle.Bind(4, s.Exchange);
            rc = settle.Step();
            if (rc != SQLITE_DONE) Fail(rc, "settle exchange");
        }
        return 0;
    });
}

// Covers every open exchange in the file, whatever its merchant. The steps are inserted before the
// statuses change; in the other order, no open rows would be left to insert steps for.
int TSqliteOrderBook::InterruptOpen(std::int64_t at) {
    return Transaction([&] {
        TStatement step(FDb, "INSERT INTO steps (exchange, at, kind) SELECT id, ?, ? FROM"
                             " exchanges WHERE status = 'open'");
        step.Bind(1, at);
        step.Bind(2, std::string(StepName(TStepKind::Interrupted)));
        int rc = step.Step();
        if (rc != SQLITE_DONE) Fail(rc, "insert step");
        TStatement mark(FDb, "UPDATE exchanges SET status = 'interrupted', finished = ?"
                             " WHERE status = 'open'");
        mark.Bind(1, at);
        rc = mark.Step();
        if (rc != SQLITE_DONE) Fail(rc, "mark interrupted");
        // sqlite3_changes counts the UPDATE just run, so this is the number of exchanges marked
        // interrupted; a book with none open gives 0.
        return sqlite3_changes(FDb);
    });
}

namespace {

// The columns of an exchange; a book of the first version has no merchant column.
std::string ExchangeColumns(std::int64_t version) {
    // Column 3 is the line count from a subquery. A version-1 book has no merchant column, so ''
    // stands in for it and the column positions stay the same for ReadExchange. The trailing space
    // lets the caller append its WHERE clause.
    return std::string(
               "SELECT id, started, customer, (SELECT count(*) FROM order_lines WHERE exchange ="
               " e.id), goods, postage, packing, total, gateway, status, credited, finished, ") +
           (version >= 2 ? "merchant" : "''") + " FROM exchanges e ";
}

// The indexes follow the column order of ExchangeColumns; an unknown status name reads as Open.
TExchange ReadExchange(const TStatement& row) {
    TExchange e;
    e.Id = row.Int(0);
    e.Started = row.Int(1);
    e.Customer = row.Text(2);
    e.LineCount = row.Int(3);
    e.Goods = row.OptInt(4);
    e.Postage = row.OptInt(5);
    e.Packing = row.OptInt(6);
    e.Total = row.OptInt(7);
    e.Gateway = row.Text(8);
    e.Status = StatusFromName(row.Text(9)).value_or(TExchangeStatus::Open);
    e.Credited = row.OptInt(10);
    e.Finished = row.OptInt(11);
    e.Merchant = row.Text(12);
    return e;
}

} // namespace

// A bound of NULL means no limit. From is inclusive and To exclusive: with From 1000 and To 2000,
// started 1000 through 1999 are listed, with the newest id first.
std::vector<TExchange> TSqliteOrderBook::Exchanges(const TQuery& query) {
    TStatement select(FDb, (ExchangeColumns(FVersion) +
                            "WHERE (?1 IS NULL OR started >= ?1) AND (?2 IS NULL OR started < ?2)"
                            " ORDER BY id DESC")
                               .c_str());
    select.Bind(1, query.From);
    select.Bind(2, query.To);
    std::vector<TExchange> result;
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) result.push_back(ReadExchange(select));
    if (rc != SQLITE_DONE) Fail(rc, "list exchanges");
    return result;
}

// An id that does not exist gives nullopt rather than a fault.
std::optional<TExchangeDetail> TSqliteOrderBook::Detail(std::int64_t id) {
    TStatement select(FDb, (ExchangeColumns(FVersion) + "WHERE id = ?").c_str());
    select.Bind(1, id);
    int rc = select.Step();
    // Only one row can match, since id is the primary key.
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) Fail(rc, "read exchange");
    TExchangeDetail detail;
    detail.Exchange = ReadExchange(select);

    TStatement lines(FDb, "SELECT name, count, price FROM order_lines WHERE exchange = ?"
                          " ORDER BY position");
    lines.Bind(1, id);
    // The lines come back in their stored position order, the order Begin or Import numbered them.
    while ((rc = lines.Step()) == SQLITE_ROW)
        detail.Lines.push_back({lines.Text(0), lines.Int(1), lines.Int(2)});
    if (rc != SQLITE_DONE) Fail(rc, "read order lines");

    // The steps are ordered by their own ids, which is the order they were inserted in, not the
    // order of their times.
    TStatement steps(FDb, "SELECT at, kind, detail FROM steps WHERE exchange = ? ORDER BY id");
    steps.Bind(1, id);
    while ((rc = steps.Step()) == SQLITE_ROW)
        detail.Steps.push_back({steps.Int(0),
                                StepFromName(steps.Text(1)).value_or(TStepKind::OrderReceived),
                                steps.Text(2)});
    if (rc != SQLITE_DONE) Fail(rc, "read steps");
    return detail;
}

} // namespace velkor

namespace velkor {

// The whole set goes in one transaction, so any failure imports nothing. Each exchange gets a new
// id in this book; the ids it carried are ignored, and the new ids are returned in input order.
// Status, credit, finish times and step details are copied as given.
std::vector<std::int64_t> TSqliteOrderBook::Import(const std::vector<TExchangeDetail>& all) {
    return Transaction([&] {
        std::vector<std::int64_t> ids;
        for (const TExchangeDetail& d : all) {
            const TExchange& e = d.Exchange;
            TStatement insert(FDb, "INSERT INTO exchanges (started, customer, goods, postage,"
                                   " packing, total, gateway, status, credited, finished, merchant)"
                                   " VALUES (?,?,?,?,?,?,?,?,?,?,?)");
            insert.Bind(1, e.Started);
            insert.Bind(2, e.Customer);
            insert.Bind(3, e.Goods);
            insert.Bind(4, e.Postage);
            insert.Bind(5, e.Packing);
            insert.Bind(6, e.Total);
            insert.Bind(7, e.Gateway);
            insert.Bind(8, std::string(StatusName(e.Status)));
            insert.Bind(9, e.Credited);
            insert.Bind(10, e.Finished);
            insert.Bind(11, e.Merchant);
            int rc = insert.Step();
            if (rc != SQLITE_DONE) Fail(rc, "insert exchange");
            const std::int64_t id = sqlite3_last_insert_rowid(FDb);
            std::int64_t position = 0;
            for (const TOrderLine& line : d.Lines) {
                TStatement add(FDb, "INSERT INTO order_lines VALUES (?,?,?,?,?)");
                add.Bind(1, id);
                // Positions are renumbered from 1 for each exchange, following the order of
                // d.Lines.
                add.Bind(2, ++position);
                add.Bind(3, line.Name);
                add.Bind(4, line.Count);
                add.Bind(5, line.Price);
                rc = add.Step();
                if (rc != SQLITE_DONE) Fail(rc, "insert order line");
            }
            for (const TRecordedStep& s : d.Steps) {
                TStatement step(FDb,
                                "INSERT INTO steps (exchange, at, kind, detail) VALUES (?,?,?,?)");
                step.Bind(1, id);
                step.Bind(2, s.At);
                step.Bind(3, std::string(StepName(s.Kind)));
                step.Bind(4, s.Detail);
                rc = step.Step();
                if (rc != SQLITE_DONE) Fail(rc, "insert step");
            }
            ids.push_back(id);
        }
        return ids;
    });
}

} // namespace velkor
