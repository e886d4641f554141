// velkor-load: drives a running merchant with customers, its own gateway, key frames and
// datagrams that call for no reply, all on loopback addresses, and prints what the merchant
// withstood. Exit status 0 when every customer was credited, 1 when not, 2 when the run could
// not be made (options, ports, the log file).
#include "base/Cp1250.h"
#include "base/Exception.h"
#include "common/Options.h"
#include "load/LoadRun.h"
#include "load/LoadSettings.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace velkor;
using namespace velkor::load;

namespace {

const char* const kSummary =
    "Drives a running merchant on loopback addresses: N customers on 127.0.0.2 upwards, each\n"
    "ordering once, its own payment gateway on port 2003, and at will key frames (0x63) from\n"
    "other addresses and datagrams that call for no reply. Prints the customers credited, the\n"
    "exchange times, the key-reply latency, the datagrams sent, handled and dropped (from the\n"
    "merchant's log, --log) and the merchant's resident memory (--pid).";

// One line rewritten in place on a terminal; otherwise a line every five seconds.
class TProgress {
public:
    TProgress() : FTerminal(::isatty(STDERR_FILENO) == 1) {}
    void operator()(const std::string& line, bool final) {
        if (FTerminal) {
            std::fprintf(stderr, "\r%s\x1b[K%s", line.c_str(), final ? "\n" : "");
        } else {
            auto now = std::chrono::steady_clock::now();
            if (!final && FPrinted && now - FLast < std::chrono::seconds(5)) return;
            std::fprintf(stderr, "%s\n", line.c_str());
            FLast = now;
            FPrinted = true;
        }
        std::fflush(stderr);
    }

private:
    bool FTerminal;
    bool FPrinted = false;
    std::chrono::steady_clock::time_point FLast;
};

} // namespace

int main(int argc, char** argv) {
    peer::TOptions options = MakeLoadOptions();
    TLoadSettings settings;
    try {
        options.Parse(argc, argv);
        if (options.AnswerHelpOrVersion("velkor-load", kSummary)) return 0;
        settings = ReadLoadSettings(options);
    } catch (const Exception& e) {
        std::fprintf(stderr, "velkor-load: %s\n", e.Message().c_str());
        return 2;
    }

    TLoadResult result;
    try {
        TProgress progress;
        result =
            RunLoad(settings, [&](const std::string& line, bool final) { progress(line, final); });
    } catch (const Exception& e) {
        std::fprintf(stderr, "velkor-load: %s\n", Cp1250ToUtf8(e.Message()).c_str());
        return 2;
    }
    for (const std::string& fault : result.Faults)
        std::fprintf(stderr, "velkor-load: %s\n", fault.c_str());
    std::string table = ResultTable(settings, result);
    std::fwrite(table.data(), 1, table.size(), stdout);
    return result.Credited == result.Customers ? 0 : 1;
}
