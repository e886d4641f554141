// One run of velkor-load: the customers, the gateway lanes, the key frames and the datagrams
// that call for no reply, all on one poll loop in this process, speaking the peers' protocol
// through the peers' own classes. Ends when every customer is settled and everything is sent
// (with a little time for the last replies and log lines), or at the time limit.
#pragma once

#include "load/LoadSettings.h"
#include "load/MerchantLog.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velkor::load {

struct TRssSample {
    double Seconds = 0; // since the run began
    long Kb = 0;
};

struct TLoadResult {
    int Customers = 0;
    int Credited = 0;                     // by the gateway, with no error (0x16) to the customer
    int Refused = 0;                      // the merchant sent the customer an error
    std::vector<double> ExchangeSeconds;  // 0x63 sent to the gateway's credit, of each credited
    std::vector<double> CustomerKeyReply; // 0x63 sent to 0x60 received, customers
    std::vector<double> StreamKeyReply;   // the same, key frames
    long StreamSent = 0;
    long NoReplySent = 0;
    long SentByCustomers = 0, SentByGateway = 0;
    long SendFaults = 0;
    double FirstStart = 0, LastCredit = 0; // seconds since the run began
    double Seconds = 0;                    // the whole run
    bool TimedOut = false;
    std::optional<TLogCounts> Log;   // when the merchant's log was read
    std::vector<TRssSample> Rss;     // when its pid was given: before, every 30 s, after
    std::vector<std::string> Faults; // the first of the peers' "***" lines and errors
};

// Builds the sockets and keys (raising velkor::Exception when a port cannot be bound), then
// runs. `progress` is called about four times a second with a one-line summary.
TLoadResult RunLoad(const TLoadSettings& settings,
                    const std::function<void(const std::string&, bool final)>& progress);

// The table, as printed on standard output.
std::string ResultTable(const TLoadSettings& settings, const TLoadResult& result);

// The merchant's resident memory in kB from /proc/PID/status; -1 when it cannot be read.
long VmRssKb(int pid);

} // namespace velkor::load
