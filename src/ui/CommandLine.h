// The merchant's command line: it answers --help and --version like any console program, and
// reads --bind ADDRESS and --name NAME for a merchant that runs beside others (Qt still takes
// its own arguments, such as -platform).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velkor {

struct TMerchantOptions {
    std::string Bind;              // the dotted address given with --bind, empty for all
    std::uint32_t BindAddress = 0; // the same in network byte order, 0 for all
    std::string Name;              // given with --name
};

// Reads --bind and --name into `options`. A bad value is one line on standard error and the
// exit status 2; nothing when the program is to start.
std::optional<int> ReadMerchantOptions(int argc, const char* const* argv,
                                       TMerchantOptions& options);
// What main read, for the window.
TMerchantOptions& MerchantOptions();
// The merchant as the order book names it: --name, or the address (from --bind, otherwise the
// host's name) and port 2004.
std::string MerchantName(const TMerchantOptions& options);

// Prints the help (--help wins) or the version line on standard output and gives the exit
// status 0 when either is asked for; nothing when the program is to start.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);

} // namespace velkor
