// What one run of velkor-load does, read from its command line. The reading refuses anything
// that would send outside the loopback network or run without bounds.
#pragma once

#include "common/Options.h"

#include <chrono>
#include <string>
#include <vector>

namespace velkor::load {

// Bounds of one run: each customer and each key-frame address holds a socket of its own.
constexpr int kMaxCustomers = 400;
constexpr int kMaxKeyAddresses = 400;
constexpr double kMaxKeyRate = 10000;
constexpr int kMaxNoReply = 1000000;
constexpr double kMaxNoReplyRate = 100000;
constexpr int kMaxMerchants = 16;

struct TLoadSettings {
    std::vector<std::string> Merchants{"127.0.0.1"}; // customers go to them in turn
    int MerchantPort = 2004;
    std::string GatewayAddress = "127.0.0.1"; // where the merchants send to port 2003
    int GatewayPort = 2003;
    int CustomerPort = 2000;

    int Customers = 1;
    std::chrono::milliseconds CustomersAfter{0}; // from the start of the run
    std::vector<std::string> OrderLines;         // UTF-8 "name;count;price"; empty: the default

    // Key frames (0x63) from addresses of their own, spread evenly over the time.
    double KeyRate = 0; // per second; 0: none
    int KeyAddresses = 1;
    std::chrono::milliseconds KeysFor{0};

    // Datagrams that call for no reply, from one address of their own.
    int NoReply = 0;
    double NoReplyRate = 2000;

    std::string LogPath; // the merchant's standard output: a file, a pipe, or "-"
    int Pid = 0;         // the merchant's process, for its resident memory
    std::chrono::milliseconds Timeout{0};

    // The merchant's identity, as the gateway expects it (UTF-8).
    std::string Name = "Virtuální Kramtex a.s.";
    std::string CompanyId = "12345678";
    std::string TaxId = "987654321";
};

velkor::peer::TOptions MakeLoadOptions();

// Reads the settings from parsed options. Raises velkor::peer::EOptionError with a message
// naming the option for a value out of its bounds and for any address outside 127.0.0.0/8.
TLoadSettings ReadLoadSettings(const velkor::peer::TOptions& options);

// Enough for the load asked for, at most an hour.
std::chrono::milliseconds DefaultTimeout(const TLoadSettings& settings);

// Whether `address` is a dotted IPv4 address in 127.0.0.0/8.
bool IsLoopback(const std::string& address);

// The dotted address `index` steps above `first` (127.0.0.255 is followed by 127.0.1.0).
std::string AddressAfter(const std::string& first, int index);

// `count` addresses from `first` upwards, leaving out those in `taken` (the merchants' and the
// gateway's).
std::vector<std::string> AddressesFrom(const std::string& first, int count,
                                       const std::vector<std::string>& taken);

// Where each kind of sender sits: customers from 127.0.0.2, key frames from 127.1.0.1, the
// datagrams that call for no reply from 127.2.0.1.
inline const char* const kFirstCustomer = "127.0.0.2";
inline const char* const kFirstKeySender = "127.1.0.1";
inline const char* const kNoReplySender = "127.2.0.1";

} // namespace velkor::load
