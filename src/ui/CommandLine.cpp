// --help, --version, --bind and --name of velkor-merchant. Any other argument leaves the start
// as it always was: the merchant's only inputs are datagrams and the window's fields.
#include "ui/CommandLine.h"

#include "VelkorVersion.h"

#include <arpa/inet.h>
#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace velkor {
namespace {

// The help text, on standard output for --help.
const char* const kHelp =
    "Usage: velkor-merchant [--bind ADDRESS] [--name NAME] [--help | --version]\n"
    "The merchant of Velkor's three-party payment exchange: a window with the merchant's\n"
    "settings and a log of every step. It listens on UDP port 2004 and answers the customer on\n"
    "port 2000 and the payment gateway on port 2003. Every log line is also written to standard\n"
    "output, with the lines that hold a secret key masked.\n"
    "\n"
    "Without a display (no DISPLAY or WAYLAND_DISPLAY) it runs headless on Qt's offscreen\n"
    "platform. SIGINT or SIGTERM closes it as the menu's \"Konec\" does.\n"
    "\n"
    "Options:\n"
    "  --bind ADDRESS  listen on this IPv4 address only (port 2004) and send from it, so\n"
    "                  that several merchants run on one machine, one address each\n"
    "  --name NAME     the merchant's name in a shared order book (default: its address\n"
    "                  and port, such as 192.0.2.10:2004)\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "Other arguments are ignored, apart from Qt's own (such as -platform NAME).\n"
    "\n"
    "Environment:\n"
    "  VELKOR_LOG_KEYS=1   copy the secret key lines to standard output verbatim\n"
    "  VELKOR_ORDERS_DB    the order book: an SQLite file (default\n"
    "                      $XDG_DATA_HOME/velkor/orders.sqlite, ~/.local/share/velkor/...)\n"
    "                      or a postgresql:// URI shared by several merchants\n"
    "  QT_QPA_PLATFORM     Qt's platform (offscreen when there is no display)\n"
    "\n"
    "See velkor-merchant(1).\n";

} // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv) {
    bool help = false;
    bool version = false;
    // Every argument is looked at before anything is printed, so --help wins wherever it stands:
    // "--version --help" prints the help text, not the version line.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        help = help || arg == "--help";
        version = version || arg == "--version";
    }
    if (help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (version) {
        std::printf("velkor-merchant (Velkor) %s\n", kVersion);
        return 0;
    }
    return std::nullopt;
}

std::optional<int> ReadMerchantOptions(int argc, const char* const* argv,
                                       TMerchantOptions& options) {
    // A later --bind or --name overrides an earlier one, since each match simply assigns again.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string* target = nullptr;
        std::string value;
        for (std::string_view option : {"--bind", "--name"}) {
            if (arg == option && i + 1 < argc) {
                value = argv[++i];
            } else if (arg.size() > option.size() && arg.substr(0, option.size()) == option &&
                       arg[option.size()] == '=') {
                value = std::string(arg.substr(option.size() + 1));
            } else if (arg == option) {
                std::fprintf(stderr, "velkor-merchant: %s needs a value\n", argv[i]);
                return 2;
            } else {
                // Tries the next option name; an argument that matches neither leaves target null
                // and is skipped below, which lets Qt's own arguments through.
                continue;
            }
            target = option == "--bind" ? &options.Bind : &options.Name;
            break;
        }
        if (!target) continue;
        *target = value;
        if (target == &options.Bind) {
            in_addr address{};
            // inet_pton returns 1 only for a well-formed IPv4 text, so an empty --bind value is
            // refused here as well.
            if (::inet_pton(AF_INET, value.c_str(), &address) != 1) {
                std::fprintf(stderr, "velkor-merchant: --bind %s: not a dotted IPv4 address\n",
                             value.c_str());
                return 2;
            }
            // s_addr is already in network byte order, as the field's comment requires.
            options.BindAddress = address.s_addr;
        } else if (value.empty()) {
            std::fprintf(stderr, "velkor-merchant: --name needs a value\n");
            return 2;
        }
    }
    return std::nullopt;
}

// A function-local static: one instance for the whole process, made on the first call.
TMerchantOptions& MerchantOptions() {
    static TMerchantOptions options;
    return options;
}

std::string MerchantName(const TMerchantOptions& options) {
    if (!options.Name.empty()) return options.Name;
    if (!options.Bind.empty()) return options.Bind + ":2004";
    char host[256] = {};
    // The zeroed buffer and the length one short of it keep a closing NUL even if the host name is
    // cut off; a failing call or an empty name falls back to "localhost:2004".
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "localhost:2004";
    return std::string(host) + ":2004";
}

} // namespace velkor
