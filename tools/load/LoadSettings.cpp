#include "load/LoadSettings.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cstdlib>

namespace velkor::load {
namespace {

using velkor::peer::EOptionError;
using velkor::peer::TOptionDef;
using velkor::peer::TOptions;

// Returns `fallback` untouched when the option is absent. Text that does not start with a digit (a
// sign, a space, ".5", "inf") becomes -1, which lies below every `min` used here. The negated
// range test also rejects NaN, and `*end` rejects trailing characters such as "12x".
double Number(const TOptions& options, const std::string& name, double fallback, double min,
              double max) {
    if (!options.Has(name)) return fallback;
    std::string text = options.Value(name);
    char* end = nullptr;
    double value =
        text.empty() || text[0] < '0' || text[0] > '9' ? -1 : std::strtod(text.c_str(), &end);
    if (!(value >= min && value <= max) || *end != '\0') {
        // Prints a bound without trailing zeros: 10000.0 gives "10000.000000", then "10000.", then
        // "10000"; 0.0 gives "0".
        auto bound = [](double v) {
            std::string s = std::to_string(v);
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.') s.pop_back();
            return s;
        };
        throw EOptionError("--" + name + ": '" + text + "' is not a number from " + bound(min) +
                           " to " + bound(max));
    }
    return value;
}

// Number does the range check, so this only adds wholeness: "2.5" fails here. A fallback is always
// whole, so the throw only runs for given text.
int Count(const TOptions& options, const std::string& name, int fallback, int min, int max) {
    double value = Number(options, name, fallback, min, max);
    if (value != std::floor(value))
        throw EOptionError("--" + name + ": '" + options.Value(name) + "' is not a whole number");
    return static_cast<int>(value);
}

// Returns the address unchanged so that a checked value can be assigned in one expression.
std::string Loopback(const std::string& option, const std::string& address) {
    if (!IsLoopback(address))
        throw EOptionError("--" + option + ": '" + address +
                           "' is not a loopback address; velkor-load sends only to 127.0.0.0/8 "
                           "(dotted, such as 127.0.0.1)");
    return address;
}

// Host order lets an index be added as a plain integer, with the carry crossing octets.
std::uint32_t HostOrder(const std::string& address) {
    in_addr a{};
    ::inet_pton(AF_INET, address.c_str(), &a);
    return ntohl(a.s_addr);
}

} // namespace

bool IsLoopback(const std::string& address) {
    in_addr a{};
    if (::inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
    // Only the top octet is tested, so any 127.x.y.z passes.
    return (ntohl(a.s_addr) >> 24) == 127;
}

std::string AddressAfter(const std::string& first, int index) {
    in_addr a{};
    a.s_addr = htonl(HostOrder(first) + static_cast<std::uint32_t>(index));
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::vector<std::string> AddressesFrom(const std::string& first, int count,
                                       const std::vector<std::string>& taken) {
    std::vector<std::string> addresses;
    for (int i = 0; static_cast<int>(addresses.size()) < count; ++i) {
        std::string address = AddressAfter(first, i);
        if (std::find(taken.begin(), taken.end(), address) == taken.end())
            addresses.push_back(address);
    }
    return addresses;
}

TOptions MakeLoadOptions() {
    return TOptions({
        {"merchant", "ADDRESS",
         "a merchant's loopback address (default 127.0.0.1), customers in turn", true},
        {"merchant-port", "PORT", "the merchants' UDP port (default 2004)"},
        {"gateway", "ADDRESS", "the gateway's loopback address, port 2003 (default 127.0.0.1)"},
        {"customers", "N", "customers who order at once, 127.0.0.2 upwards (default 1)"},
        {"customers-after", "SECONDS", "start the customers this late (default 0)"},
        {"line", "TEXT", "an order line name;count;price (default A;2;300, B;10;50)", true},
        {"keys-rate", "N", "key frames (0x63) a second from other addresses (default none)"},
        {"keys-from", "N", "the addresses they come from, 127.1.0.1 upwards (default 1)"},
        {"keys-for", "SECONDS", "how long the key frames go on (required with --keys-rate)"},
        {"no-reply", "M", "datagrams that call for no reply, from 127.2.0.1 (default none)"},
        {"no-reply-rate", "N", "their pace, datagrams a second (default 2000)"},
        {"log", "FILE", "the merchant's standard output: a file, a pipe or - (stdin)"},
        {"pid", "PID", "the merchant's process id, for its resident memory (VmRSS)"},
        {"timeout", "SECONDS", "end the run by then (default: from the load)"},
        {"name", "TEXT", "the merchant's company name (default \"Virtuální Kramtex a.s.\")"},
        {"id", "TEXT", "the merchant's company ID (default 12345678)"},
        {"tax-id", "TEXT", "the merchant's tax ID (default 987654321)"},
    });
}

TLoadSettings ReadLoadSettings(const TOptions& options) {
    TLoadSettings s;
    if (options.Has("merchant")) {
        s.Merchants.clear();
        for (const std::string& m : options.Values("merchant")) {
            if (std::find(s.Merchants.begin(), s.Merchants.end(), m) != s.Merchants.end())
                throw EOptionError("--merchant: '" + m + "' is given twice");
            s.Merchants.push_back(Loopback("merchant", m));
        }
        if (static_cast<int>(s.Merchants.size()) > kMaxMerchants)
            throw EOptionError("--merchant: at most " + std::to_string(kMaxMerchants) +
                               " merchants");
    }
    s.MerchantPort = options.Port("merchant-port", s.MerchantPort);
    s.GatewayAddress = Loopback("gateway", options.Value("gateway", s.GatewayAddress));
    s.Customers = Count(options, "customers", s.Customers, 0, kMaxCustomers);
    s.CustomersAfter = options.Seconds("customers-after", s.CustomersAfter);
    s.OrderLines = options.Values("line");

    s.KeyRate = Number(options, "keys-rate", 0, 0, kMaxKeyRate);
    s.KeyAddresses = Count(options, "keys-from", 1, 1, kMaxKeyAddresses);
    s.KeysFor = options.Seconds("keys-for", s.KeysFor);
    // Key frames must have an end, so a rate without a duration is refused.
    if (s.KeyRate > 0 && s.KeysFor.count() == 0)
        throw EOptionError("--keys-rate needs --keys-for SECONDS: the key frames must end");
    // These options are meaningless without a rate, so giving them alone is an error rather than
    // silently ignored.
    if (s.KeyRate == 0 && (options.Has("keys-from") || options.Has("keys-for")))
        throw EOptionError("--keys-from and --keys-for go with --keys-rate N");

    s.NoReply = Count(options, "no-reply", 0, 0, kMaxNoReply);
    s.NoReplyRate = Number(options, "no-reply-rate", s.NoReplyRate, 1, kMaxNoReplyRate);
    if (s.NoReply == 0 && options.Has("no-reply-rate"))
        throw EOptionError("--no-reply-rate goes with --no-reply M");

    // A run must send something; at least one of the three loads has to be non-zero.
    if (s.Customers == 0 && s.KeyRate == 0 && s.NoReply == 0)
        throw EOptionError("nothing to send: give --customers, --keys-rate or --no-reply");

    s.LogPath = options.Value("log");
    if (options.Has("pid")) s.Pid = Count(options, "pid", 0, 1, 4194304);
    // This must come after every field that DefaultTimeout reads.
    s.Timeout = options.Seconds("timeout", DefaultTimeout(s));
    s.Name = options.Value("name", s.Name);
    s.CompanyId = options.Value("id", s.CompanyId);
    s.TaxId = options.Value("tax-id", s.TaxId);
    return s;
}

std::chrono::milliseconds DefaultTimeout(const TLoadSettings& s) {
    // A merchant that sleeps a second before each send needs about five seconds for each
    // customer; twice that, and the other loads' own time, a minute more for the last replies.
    using std::chrono::milliseconds;
    auto ms = [](double seconds) { return milliseconds(std::llround(seconds * 1000)); };
    // Ten customers, no delay and no keys, with 100000 no-reply datagrams at 2000 a second: 0 +
    // 100 s + 0 + 50 s + 60 s = 210 s. NoReply is divided as a double.
    milliseconds t = s.CustomersAfter + ms(10.0 * s.Customers) + s.KeysFor +
                     ms(s.NoReply / s.NoReplyRate) + std::chrono::seconds(60);
    // 400 customers alone would need 4060 s, so they are capped at 3600 s.
    return std::min<milliseconds>(t, std::chrono::hours(1));
}

} // namespace velkor::load
