// velkor-load's command line: what it takes, and every refusal, above all of any address
// outside the loopback network.
#include "load/LoadSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkor::load {
namespace {

using velkor::peer::EOptionError;

// Builds the same option table velkor-load uses, parses, then turns the result into settings. A
// refusal from either the parser or ReadLoadSettings leaves as an EOptionError, which the refusal
// test catches.
TLoadSettings Read(const std::vector<std::string>& args) {
    velkor::peer::TOptions options = MakeLoadOptions();
    options.Parse(args);
    return ReadLoadSettings(options);
}

TEST(LoadSettings, DefaultsAreOneCustomerOfTheMerchantOnItsUsualAddress) {
    TLoadSettings s = Read({});
    EXPECT_EQ(s.Merchants, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(s.MerchantPort, 2004);
    EXPECT_EQ(s.GatewayAddress, "127.0.0.1");
    EXPECT_EQ(s.Customers, 1);
    EXPECT_EQ(s.KeyRate, 0);
    EXPECT_EQ(s.NoReply, 0);
    EXPECT_GT(s.Timeout.count(), 0);
}

// Both spellings of --merchant (value as the next argument, and --merchant=value) add to one list
// in the order given. Options counted in seconds come back as durations whose count is in
// milliseconds: --keys-for 60 gives 60000 and --timeout 900 gives 900000.
TEST(LoadSettings, TakesSeveralMerchantsAndEveryKindOfLoad) {
    TLoadSettings s = Read({"--merchant",
                            "127.0.0.10",
                            "--merchant=127.0.0.11",
                            "--customers",
                            "20",
                            "--keys-rate",
                            "200",
                            "--keys-from",
                            "200",
                            "--keys-for",
                            "60",
                            "--no-reply",
                            "20000",
                            "--no-reply-rate",
                            "2000",
                            "--customers-after",
                            "30",
                            "--pid",
                            "4242",
                            "--log",
                            "merchant.log",
                            "--timeout",
                            "900"});
    EXPECT_EQ(s.Merchants, (std::vector<std::string>{"127.0.0.10", "127.0.0.11"}));
    EXPECT_EQ(s.Customers, 20);
    EXPECT_EQ(s.KeyRate, 200);
    EXPECT_EQ(s.KeyAddresses, 200);
    EXPECT_EQ(s.KeysFor.count(), 60000);
    EXPECT_EQ(s.NoReply, 20000);
    EXPECT_EQ(s.NoReplyRate, 2000);
    EXPECT_EQ(s.CustomersAfter.count(), 30000);
    EXPECT_EQ(s.Pid, 4242);
    EXPECT_EQ(s.LogPath, "merchant.log");
    EXPECT_EQ(s.Timeout.count(), 900000);
}

// The default timeout follows the load: 20 customers get a longer one than 1. A heavy load (400
// customers with keys for 3600 s) is held at exactly one hour.
TEST(LoadSettings, DefaultTimeoutGrowsWithTheLoadAndStaysBounded) {
    TLoadSettings small = Read({"--customers", "1"});
    TLoadSettings large = Read({"--customers", "400", "--keys-rate", "1", "--keys-for", "3600"});
    EXPECT_GT(Read({"--customers", "20"}).Timeout, small.Timeout);
    EXPECT_EQ(large.Timeout, std::chrono::hours(1));
}

// One case: the arguments, and a fragment the error message must contain. It is matched with find,
// so the wording around it may change.
struct TRefusal {
    std::vector<std::string> Args;
    std::string Message; // a part of the message
};

// The cases cover the loopback check on every address option, a repeated merchant, and numeric
// bounds. They also cover options that need a partner (--keys-rate needs --keys-for, --keys-from
// and --no-reply-rate need theirs), a load with nothing to send, and the parser's own refusals of
// an unknown option or a stray positional argument.
TEST(LoadSettings, RefusesWithAMessageNamingTheOption) {
    const std::vector<TRefusal> cases = {
        // Nothing outside 127.0.0.0/8, and nothing that would have to be looked up.
        {{"--merchant", "10.0.0.1"}, "--merchant: '10.0.0.1' is not a loopback address"},
        {{"--merchant", "192.168.1.20"}, "velkor-load sends only to 127.0.0.0/8"},
        {{"--merchant", "127.0.0.1", "--merchant", "8.8.8.8"}, "'8.8.8.8' is not a loopback"},
        {{"--merchant", "localhost"}, "'localhost' is not a loopback address"},
        {{"--merchant", "128.0.0.1"}, "not a loopback address"},
        {{"--merchant", "127.0.0"}, "not a loopback address"},
        {{"--gateway", "0.0.0.0"}, "--gateway: '0.0.0.0' is not a loopback address"},
        {{"--merchant", "127.0.0.10", "--merchant", "127.0.0.10"}, "given twice"},
        // Bounds.
        {{"--customers", "401"}, "--customers: '401' is not a number from 0 to 400"},
        {{"--customers", "-1"}, "--customers: '-1' is not a number"},
        {{"--customers", "2.5"}, "--customers: '2.5' is not a whole number"},
        {{"--customers", "x"}, "--customers: 'x'"},
        {{"--keys-rate", "10001", "--keys-for", "1"}, "--keys-rate: '10001'"},
        {{"--keys-rate", "5"}, "--keys-rate needs --keys-for"},
        {{"--keys-rate", "5", "--keys-for", "0"}, "--keys-for: '0' is not a number of seconds"},
        {{"--keys-rate", "5", "--keys-for", "3601"}, "--keys-for: '3601'"},
        {{"--keys-rate", "5", "--keys-for", "1", "--keys-from", "401"}, "--keys-from: '401'"},
        {{"--keys-from", "3"}, "go with --keys-rate"},
        {{"--no-reply", "1000001"}, "--no-reply: '1000001'"},
        {{"--no-reply", "10", "--no-reply-rate", "0"}, "--no-reply-rate: '0'"},
        {{"--no-reply-rate", "100"}, "--no-reply-rate goes with --no-reply"},
        {{"--customers", "0"}, "nothing to send"},
        {{"--timeout", "7200"}, "--timeout: '7200'"},
        {{"--pid", "0"}, "--pid: '0'"},
        {{"--merchant-port", "70000"}, "--merchant-port: '70000' is not a port number"},
        // The options' own refusals.
        {{"--customer", "3"}, "customer"},
        {{"127.0.0.1"}, "127.0.0.1"},
    };
    // Each case runs on its own. SCOPED_TRACE prints its joined arguments so a failure names the
    // case, and a case that parses without throwing fails as "taken".
    for (const TRefusal& c : cases) {
        std::string args;
        for (const std::string& a : c.Args) args += a + " ";
        SCOPED_TRACE(args);
        try {
            Read(c.Args);
            ADD_FAILURE() << "taken";
        } catch (const EOptionError& e) {
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
        }
    }
}

TEST(LoadSettings, TooManyMerchantsAreRefused) {
    std::vector<std::string> args;
    for (int i = 0; i <= kMaxMerchants; ++i) {
        args.push_back("--merchant");
        args.push_back(AddressAfter("127.0.0.10", i));
    }
    EXPECT_THROW(Read(args), EOptionError);
}

TEST(LoadAddresses, LoopbackIsExactly127Slash8) {
    for (const char* yes : {"127.0.0.1", "127.255.255.254", "127.1.0.1"})
        EXPECT_TRUE(IsLoopback(yes)) << yes;
    for (const char* no :
         {"126.255.255.255", "128.0.0.0", "0.0.0.0", "::1", "", "127.1", "localhost", " 127.0.0.1"})
        EXPECT_FALSE(IsLoopback(no)) << no;
}

TEST(LoadAddresses, StepOverTheLastOctetAndLeaveOutTakenOnes) {
    EXPECT_EQ(AddressAfter("127.0.0.2", 253), "127.0.0.255");
    EXPECT_EQ(AddressAfter("127.0.0.2", 254), "127.0.1.0");
    EXPECT_EQ(AddressesFrom(kFirstCustomer, 4, {"127.0.0.1", "127.0.0.3", "127.0.0.4"}),
              (std::vector<std::string>{"127.0.0.2", "127.0.0.5", "127.0.0.6", "127.0.0.7"}));
    EXPECT_TRUE(AddressesFrom(kFirstCustomer, 0, {}).empty());
}

} // namespace
} // namespace velkor::load
