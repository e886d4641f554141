// PgCluster: initdb and postgres started as child processes, as "nobody" when running as root.
#include "PgCluster.h"

#include <libpq-fe.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velkor::test {
namespace {

// The user the server runs as when the tests run as root: PostgreSQL refuses to run as root.
constexpr uid_t kNobody = 65534;

// Splits on runs of whitespace with no quoting, so every argument passed through RunAsOwner,
// FFolder included, must itself hold no space.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

} // namespace

// Keeps the subfolder with the highest leading number that holds bin/postgres. atoi reads the
// leading digits, so "16" gives 16, and a name with no digits gives 0, which still beats the
// starting -1. A missing /usr/lib/postgresql makes the iterator empty through the error_code, and
// "" is returned.
std::string PgCluster::BinFolder() {
    std::string best;
    int bestVersion = -1;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
        const std::string name = entry.path().filename().string();
        int version = std::atoi(name.c_str());
        if (version > bestVersion && std::filesystem::exists(entry.path() / "bin/postgres")) {
            bestVersion = version;
            best = (entry.path() / "bin").string();
        }
    }
    return best;
}

// Order matters. The folder must exist and, under root, belong to the server user before initdb
// writes into it. The server must be running before Execute can connect to create the database.
PgCluster::PgCluster() : FBin(BinFolder()) {
    if (FBin.empty())
        throw std::runtime_error("the PostgreSQL server is not installed (no "
                                 "/usr/lib/postgresql/N/bin/postgres); scripts/install-deps.sh "
                                 "test installs it");
    std::string pattern = (std::filesystem::temp_directory_path() / "velkor-pg-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place in pattern's buffer, so pattern holds the real
    // folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FFolder = pattern;
    if (::geteuid() == 0 && ::chown(FFolder.c_str(), kNobody, kNobody) != 0)
        throw std::runtime_error("cannot give " + FFolder + " to nobody");
    RunAsOwner("initdb", "-D " + FFolder + "/data -U velkor -A trust -E UTF8 --locale=C -N", true);
    Start();
    Execute("CREATE DATABASE velkor", "postgres");
}

// SIGQUIT asks the server to quit at once, and waitpid waits for it to exit before its data folder
// is removed.
PgCluster::~PgCluster() {
    if (FPid > 0) {
        ::kill(FPid, SIGQUIT);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

// Forks and, in the child, executes FBin/program with its output appended to FFolder/program.log.
// Exit code 126 means the privilege drop failed; 127 means execv failed. With wait false the
// child's pid goes to FPid for Stop, WaitReady and the destructor; with wait true any exit other
// than a normal 0 throws with the logs.
void PgCluster::RunAsOwner(const std::string& program, const std::string& args, bool wait) {
    std::vector<std::string> argv = {FBin + "/" + program};
    for (auto& w : Words(args)) argv.push_back(w);
    const std::string log = FFolder + "/" + program + ".log";
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // setgid must come before setuid: once setuid gives up root, changing the group is no
        // longer permitted.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(126);
        // The server goes with the test process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // Opened after the privilege drop, so the log belongs to the server user. Append mode
        // keeps the text of earlier starts.
        std::FILE* out = std::fopen(log.c_str(), "a");
        if (out) {
            ::dup2(::fileno(out), 1);
            ::dup2(::fileno(out), 2);
        }
        ::setenv("LC_ALL", "C", 1);
        std::vector<char*> raw;
        // The pointers refer into argv's strings, which stay alive until execv replaces the
        // process.
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    if (!wait) {
        FPid = pid;
        return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " failed:\n" + Log());
}

// Does nothing while the server runs. -k puts the Unix socket in FFolder, the host that Uri names,
// and the empty listen_addresses opens no TCP port.
void PgCluster::Start() {
    if (FPid > 0) return;
    // Light settings for a test: few connections, small buffers, no TCP.
    RunAsOwner("postgres",
               "-D " + FFolder + "/data -k " + FFolder +
                   " -c listen_addresses= -c max_connections=40"
                   " -c shared_buffers=16MB -c fsync=off",
               false);
    WaitReady();
}

// Resets FPid after reaping, so Start can run again and the destructor sends no signal.
void PgCluster::Stop() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGINT); // fast shutdown
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
}

// Pings every 50 ms for up to 30 s, about 600 tries. Between tries it polls the child with
// WNOHANG, so a server that dies at start fails at once with its log instead of after the full
// wait.
void PgCluster::WaitReady() {
    const std::string uri = Uri("postgres");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (PQping(uri.c_str()) == PQPING_OK) return;
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            throw std::runtime_error("postgres ended at its start:\n" + Log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("postgres did not take connections within 30 s:\n" + Log());
}

// A log file that does not exist yet opens as an empty stream and adds nothing.
std::string PgCluster::Log() const {
    std::string text;
    for (const char* name : {"/initdb.log", "/postgres.log"}) {
        std::ifstream in(FFolder + name);
        text += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

std::string PgCluster::Uri(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + FFolder + "&user=velkor";
}

std::string PgCluster::NewDatabase(const std::string& name) {
    // The name is placed into the SQL as it is, so it must be a valid unquoted identifier.
    Execute("CREATE DATABASE " + name, "postgres");
    return Uri(name);
}

// Opens a new connection for each call and keeps only the cell at row 0, column 0. A command that
// returns no rows gives "".
std::string PgCluster::Query(const std::string& sql, const std::string& database) const {
    PGconn* conn = PQconnectdb(Uri(database).c_str());
    std::string error;
    std::string value;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PGresult* result = PQexec(conn, sql.c_str());
        const auto status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            error = PQresultErrorMessage(result);
        else if (PQntuples(result) > 0 && PQnfields(result) > 0)
            value = PQgetvalue(result, 0, 0);
        PQclear(result);
    }
    // Closes the connection before any throw, and also when the connection failed, so no PGconn is
    // left open.
    PQfinish(conn);
    if (!error.empty()) throw std::runtime_error(sql + ": " + error);
    return value;
}

void PgCluster::Execute(const std::string& sql, const std::string& database) const {
    // Only Query's error matters here; its value is dropped.
    Query(sql, database);
}

} // namespace velkor::test
