// velkor-orders' commands: list, show ID [--svg FILE], export --csv, copy --from A --to B; --db,
// --help, --version.
#include "OrdersCommand.h"

#include "orders/BookStore.h"
#include "orders/BookText.h"
#include "orders/DiagramSvg.h"
#include "orders/ExchangeText.h"

#include "VelkorVersion.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

namespace velkor::orders {
namespace {

// Printed for --help; the exit codes it promises are kExitOk, kExitFault and kExitUsage as
// RunOrdersCommand returns them.
const char* const kUsage =
    "Usage: velkor-orders [--db BOOK] COMMAND\n"
    "Shows the merchant's order book: every exchange from its order to its end.\n"
    "\n"
    "Commands:\n"
    "  list           one line per exchange, newest first\n"
    "  show ID        the exchange's order lines and its steps with their times\n"
    "  show ID --svg FILE\n"
    "                 the exchange drawn as a sequence diagram, in SVG, to FILE\n"
    "                 (- for standard output)\n"
    "  export --csv   every exchange as CSV (RFC 4180) on standard output\n"
    "  copy --from A --to B\n"
    "                 adds every exchange of book A to book B (such as an SQLite file\n"
    "                 to a PostgreSQL server), all in one transaction\n"
    "\n"
    "Options:\n"
    "  --db BOOK      the book to read (default: $VELKOR_ORDERS_DB, or\n"
    "                 $XDG_DATA_HOME/velkor/orders.sqlite, or\n"
    "                 ~/.local/share/velkor/orders.sqlite)\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "A BOOK is an SQLite file or a postgresql:// URI (libpq's syntax, its PG* variables and\n"
    "~/.pgpass; keep the password out of the URI).\n"
    "The book is only read (copy writes B only), also while merchants write to it.\n"
    "Times are local, in ISO 8601 with their offset; amounts are whole Kč.\n"
    "Exit status: 0 done, 1 the book could not be read or has no such exchange, 2 bad usage.\n";

// Thrown for bad command lines and caught only in RunOrdersCommand, which prints the message with
// a hint to --help and returns kExitUsage instead of kExitFault.
struct TUsageError {
    std::string Message;
};

std::string Pad(const std::string& text, std::size_t width) {
    // Widths count characters, not the bytes of UTF-8.
    std::size_t chars = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Kč" (three bytes) is
    // two characters and padding it to 5 adds three blanks.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    // Text at or over the width comes back whole, never cut, so a long value pushes the later
    // columns right.
    return chars >= width ? text : text + std::string(width - chars, ' ');
}

std::string Right(const std::string& text, std::size_t width) {
    // Counts bytes, unlike Pad, so it is only exact for text of one-byte characters.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One line, without the blanks that empty columns leave at its end.
void Line(std::ostream& out, std::string text) {
    // On a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased and an empty line is written.
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << "\n";
}

// Rows come in the order Exchanges() returns them; export and copy reverse that same order to get
// oldest first.
void List(IOrderBook& book, std::ostream& out) {
    Line(out, Right("id", 5) + "  " + Pad("started", 25) + "  " + Pad("customer", 15) + "  " +
                  Right("lines", 5) + "  " + Right("total", 9) + "  " + Pad("status", 12) + "  " +
                  Right("credited", 9) + "  merchant");
    for (const TExchange& e : book.Exchanges())
        Line(out, Right(std::to_string(e.Id), 5) + "  " + Pad(IsoTime(e.Started), 25) + "  " +
                      Pad(e.Customer, 15) + "  " + Right(std::to_string(e.LineCount), 5) + "  " +
                      Right(AmountText(e.Total), 9) + "  " + Pad(StatusName(e.Status), 12) + "  " +
                      Right(AmountText(e.Credited), 9) + "  " + e.Merchant);
}

// The diagram of `detail` as SVG to `path`, or to `out` for "-".
int ShowSvg(const TExchangeDetail& detail, const std::string& path, std::ostream& out,
            std::ostream& err) {
    TDiagram diagram = LayoutExchange(detail);
    if (path == "-") {
        WriteSvg(out, diagram);
        return kExitOk;
    }
    // The file is truncated, so an older diagram at that path is replaced.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) WriteSvg(file, diagram);
    // Closing before the check makes a failed final flush show up in the stream state.
    file.close();
    if (!file) {
        // errno may be zero when the stream failed without a system error; EIO then stands in so
        // the message is never "Success".
        err << "velkor-orders: " << path << ": " << std::strerror(errno ? errno : EIO) << "\n";
        return kExitFault;
    }
    return kExitOk;
}

int Show(IOrderBook& book, const std::string& location, const std::string& idText,
         const std::optional<std::string>& svg, std::ostream& out, std::ostream& err) {
    std::int64_t id = 0;
    // The whole text must parse: "12x" fails the end check, "+5" fails from_chars, and "0" or "-3"
    // fail the id < 1 test.
    auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (ec != std::errc() || end != idText.data() + idText.size() || id < 1)
        throw TUsageError{"'" + idText + "' is not an exchange number"};
    std::optional<TExchangeDetail> d = book.Detail(id);
    if (!d) {
        err << "velkor-orders: " << MaskPassword(location) << ": no exchange " << id << "\n";
        return kExitFault;
    }
    // With --svg only the diagram is written and the text listing is skipped.
    if (svg) return ShowSvg(*d, *svg, out, err);
    const TExchange& e = d->Exchange;
    out << "Exchange " << e.Id << "\n";
    Line(out, "  started    " + IsoTime(e.Started));
    Line(out, "  customer   " + e.Customer);
    Line(out, "  gateway    " + e.Gateway);
    Line(out, "  merchant   " + e.Merchant);
    Line(out, "  status     " + std::string(StatusName(e.Status)));
    Line(out, "  credited   " + AmountText(e.Credited));
    // An unfinished exchange leaves the value empty, and Line trims the trailing blanks of the
    // label.
    Line(out, "  finished   " + (e.Finished ? IsoTime(*e.Finished) : std::string()));
    out << "Order lines:\n";
    for (const TOrderLine& line : d->Lines)
        out << "  " << Pad(line.Name, 30) << " " << Right(std::to_string(line.Count), 4) << " "
            << Right(std::to_string(line.Price), 10) << " Kč\n";
    // The breakdown of the total is printed only when the total is not zero.
    if (e.Total)
        out << "  goods " << AmountText(e.Goods) << ", postage " << AmountText(e.Postage)
            << ", packing " << AmountText(e.Packing) << ", total " << AmountText(e.Total)
            << " Kč\n";
    out << "Steps:\n";
    for (const TRecordedStep& s : d->Steps) {
        out << "  " << IsoTime(s.At) << "  " << StepText(s.Kind);
        if (!s.Detail.empty()) out << "  " << s.Detail;
        out << "\n";
    }
    return kExitOk;
}

// Every exchange of `from`, oldest first with its lines and steps, into `to` in one
// transaction: a copy that fails leaves `to` as it was, so it can simply be run again.
int Copy(const std::string& from, const std::string& to, std::ostream& out) {
    if (from == to) throw TUsageError{"--from and --to name the same book"};
    std::unique_ptr<IOrderBook> source = OpenOrderBook(from, TBookAccess::Read);
    std::vector<TExchange> all = source->Exchanges();
    std::vector<TExchangeDetail> details;
    details.reserve(all.size());
    // Walked in reverse so the target receives the oldest exchange first; an exchange whose Detail
    // comes back empty is left out.
    for (auto e = all.rbegin(); e != all.rend(); ++e)
        if (auto d = source->Detail(e->Id)) details.push_back(std::move(*d));
    // The target is opened only after everything has been read from the source.
    std::unique_ptr<IOrderBook> target = OpenOrderBook(to, TBookAccess::Write);
    // The count printed is that of the ids Import returns.
    std::vector<std::int64_t> ids = target->Import(details);
    std::size_t steps = 0;
    for (const TExchangeDetail& d : details) steps += d.Steps.size();
    out << "copied " << ids.size() << " exchanges (" << steps << " steps) from "
        << MaskPassword(from) << " to " << MaskPassword(to) << "\n";
    return kExitOk;
}

} // namespace

int RunOrdersCommand(const std::vector<std::string>& args, const std::string& defaultDb,
                     std::ostream& out, std::ostream& err) {
    try {
        std::string db = defaultDb;
        std::vector<std::string> words;
        bool csv = false;
        std::optional<std::string> svg;
        std::string from, to;
        // All arguments are scanned before any command runs, and options may come before or after
        // the words.
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // --help and --version answer as soon as they are reached, but an unknown or
            // incomplete option earlier on the line throws first.
            if (a == "--help") {
                out << kUsage;
                return kExitOk;
            } else if (a == "--version") {
                out << "velkor-orders (Velkor) " << kVersion << "\n";
                return kExitOk;
            } else if (a == "--db") {
                if (i + 1 >= args.size()) throw TUsageError{"--db needs a value (FILE)"};
                db = args[++i];
            } else if (a.rfind("--db=", 0) == 0) {
                // "--db=" with nothing after it is accepted here and rejected later, by the empty
                // check before the book is opened.
                db = a.substr(5);
            } else if (a == "--svg") {
                if (i + 1 >= args.size()) throw TUsageError{"--svg needs a value (FILE)"};
                svg = args[++i];
                if (svg->empty()) throw TUsageError{"--svg needs a file name"};
            } else if (a == "--from" || a == "--to") {
                if (i + 1 >= args.size()) throw TUsageError{a + " needs a value (BOOK)"};
                (a == "--from" ? from : to) = args[++i];
            } else if (a == "--csv") {
                csv = true;
            } else if (a.size() > 1 && a[0] == '-') {
                throw TUsageError{"unknown option " + a};
            } else {
                words.push_back(a);
            }
        }
        if (words.empty()) throw TUsageError{"no command given"};
        const std::string& command = words[0];
        // Every command takes one word except show, which also takes the exchange number.
        std::size_t want = command == "show" ? 2 : 1;
        if (command != "list" && command != "show" && command != "export" && command != "copy")
            throw TUsageError{"unknown command '" + command + "'"};
        // Only show can be short of words here, since words is not empty and the other commands
        // want one.
        if (words.size() < want) throw TUsageError{"show needs an exchange number"};
        if (words.size() > want) throw TUsageError{"unexpected argument '" + words[want] + "'"};
        // --csv is both required by export and forbidden for every other command.
        if (csv != (command == "export"))
            throw TUsageError{csv ? "--csv belongs to export" : "export needs --csv"};
        if (svg && command != "show") throw TUsageError{"--svg belongs to show"};
        if (command == "copy") {
            if (from.empty() || to.empty()) throw TUsageError{"copy needs --from and --to"};
            // Copy takes its books from --from and --to and returns before --db is checked or
            // opened.
            return Copy(from, to, out);
        }
        if (!from.empty() || !to.empty()) throw TUsageError{"--from and --to belong to copy"};
        if (db.empty()) throw TUsageError{"--db needs a file name"};

        std::unique_ptr<IOrderBook> book = OpenOrderBook(db, TBookAccess::Read);
        if (command == "list") {
            List(*book, out);
        } else if (command == "show") {
            // The --db text is passed on only for the message about a missing exchange.
            return Show(*book, db, words[1], svg, out, err);
        } else {
            // Oldest first, as a ledger is read.
            std::vector<TExchange> all = book->Exchanges();
            // The newest-first list is reversed into a new vector so the CSV runs oldest first.
            WriteCsv(out, std::vector<TExchange>(all.rbegin(), all.rend()));
        }
        return kExitOk;
    } catch (const TUsageError& e) {
        err << "velkor-orders: " << e.Message << "\nTry 'velkor-orders --help'.\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        err << "velkor-orders: " << e.what() << "\n";
        return kExitFault;
    }
}

} // namespace velkor::orders
