// The book as text: ISO 8601 times with the local offset, and the CSV export's header, empty
// fields and RFC 4180 quoting.
#include "orders/BookText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

namespace velkor::test {
namespace {

// Sets TZ for its lifetime and calls tzset so local-time conversions follow it. The destructor
// restores the value found before, or unsets TZ if none was found, and calls tzset again.
class LocalZone {
public:
    explicit LocalZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) FOld = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~LocalZone() {
        if (FOld.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", FOld.c_str(), 1);
        ::tzset();
    }

private:
    std::string FOld;
};

TEST(BookText, TimesCarryTheLocalOffsetOfTheirDate) {
    // This POSIX rule is one hour east of UTC in winter and two in summer, switching on the last
    // Sundays of March and October.
    LocalZone prague("CET-1CEST,M3.5.0,M10.5.0/3");
    // 2026-12-10 15:36:20.789 UTC, and a summer moment.
    EXPECT_EQ(IsoTime(1796916980789), "2026-12-10T16:36:20+01:00");
    EXPECT_EQ(IsoTime(1783000000000), "2026-07-02T15:46:40+02:00");
    // Nested inside prague: destructors run in reverse order, so west restores the CET rule and
    // prague then restores the process's own TZ.
    LocalZone west("XST8");
    // In a POSIX TZ the 8 means eight hours west of UTC, so the epoch reads as 16:00 the day
    // before with -08:00.
    EXPECT_EQ(IsoTime(0), "1969-12-31T16:00:00-08:00");
    // One millisecond before the epoch falls into the previous second, 15:59:59, so negative times
    // go down rather than toward zero.
    EXPECT_EQ(IsoTime(-1), "1969-12-31T15:59:59-08:00");
}

TEST(BookText, CsvFieldsAreQuotedOnlyWhenTheyMustBe) {
    const std::pair<std::string, std::string> cases[] = {
        {"127.0.0.1", "127.0.0.1"},           {"", ""},
        {"Čaj, zelený", "\"Čaj, zelený\""},   {"a \"b\"", "\"a \"\"b\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""}, {"Žluťoučký kůň", "Žluťoučký kůň"},
    };
    // Only commas, quotes and line breaks cause quoting, and inner quotes are doubled. Non-ASCII
    // letters alone need none.
    for (const auto& [in, out] : cases) EXPECT_EQ(CsvField(in), out) << in;
}

TEST(BookText, CsvHasTheFixedHeaderAndEmptyFieldsWhileOpen) {
    // UTC0 makes every time end in +00:00.
    LocalZone utc("UTC0");
    TExchange open;
    open.Id = 2;
    open.Started = 1796916980000;
    open.Customer = "127.0.0.2";
    open.LineCount = 2;
    open.Goods = 350;
    open.Postage = 123;
    open.Packing = 85;
    open.Total = 558;
    open.Gateway = "Brána \"Česká\", a.s.";
    TExchange digest;
    digest.Id = 1;
    digest.Started = 1796916970000;
    digest.Customer = "127.0.0.3";
    digest.Status = TExchangeStatus::DigestError;
    digest.Finished = 1796916970000;
    TExchange credited = open;
    credited.Id = 3;
    credited.Gateway = "127.0.0.1";
    credited.Status = TExchangeStatus::Credited;
    credited.Credited = 558;
    credited.Finished = 1796916985000;
    credited.Merchant = "east, 127.0.0.10:2004";
    std::ostringstream out;
    // Rows come out in the order given, each ended by CRLF. The digest row writes 0 lines but
    // leaves its amounts empty; the open row leaves credited, finished and merchant empty.
    WriteCsv(out, {digest, open, credited});
    EXPECT_EQ(out.str(),
              "id,started,customer,lines,goods,postage,packing,total,gateway,status,credited,"
              "finished,merchant\r\n"
              "1,2026-12-10T15:36:10+00:00,127.0.0.3,0,,,,,,digest-error,,"
              "2026-12-10T15:36:10+00:00,\r\n"
              "2,2026-12-10T15:36:20+00:00,127.0.0.2,2,350,123,85,558,\"Brána \"\"Česká\"\", "
              "a.s.\",open,,,\r\n"
              "3,2026-12-10T15:36:20+00:00,127.0.0.2,2,350,123,85,558,127.0.0.1,credited,558,"
              "2026-12-10T15:36:25+00:00,\"east, 127.0.0.10:2004\"\r\n");
}

} // namespace
} // namespace velkor::test
