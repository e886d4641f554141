// velkor-load's reader of the merchant's log: which lines count as what, a file followed from
// its end, lines cut between two reads, and a pipe.
#include "TempDir.h"

#include "base/Exception.h"
#include "load/MerchantLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace velkor::load {
namespace {

// Each call opens the file in append mode, the way a separate writer would. The temporary stream
// is destroyed at the end of the statement, which flushes the text before the next Poll reads.
void Append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// The reader is opened on an empty file before the text is appended, so every line is new to it.
// Arrivals count only at the start of a line, so the indented one is not counted. Drops are summed
// over three drop lines, whether or not they start with "***", and digit groups are joined: 12 +
// 1234 + 7 = 1253. Faults are the four lines that begin with "***".
TEST(MerchantLog, CountsArrivalsBySenderCreditsFaultsAndDrops) {
    velkor::test::TempDir dir;
    TMerchantLog log(dir.Write("m.log", ""));
    const std::vector<std::string> lines = {
        "   Hotovo , doba generování: 0,4 s",
        "Přijata data od 127.0.0.2, Délka: 262 bajtů",
        "Přijata data od 127.0.0.2, Délka: 178 bajtů",
        "Přijata data od 127.2.0.1, Délka: 128 bajtů",
        "*** Příjem dat od 127.0.0.3 selhal",
        "   Na účet obchodníka byla připsána částka 558 Kč",
        "*** Chyba: odchozí fronta je plná, zahozeno 12 odpovědí s klíčem", // a drop, 12
        "*** zahozeno 1 234 datagramů",                                     // digit groups
        "Standardní výstup nestačil, zahozeno 7 řádků",                     // not a "***" line
        "*** Chyba: data nejsou ve formátu HEX",
        "  Přijata data od 127.0.0.9 (not at the line's start)",
    };
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    Append(dir.File("m.log"), text);
    // Poll returns true when it took in new text. The final Poll returns false because nothing was
    // appended since.
    ASSERT_TRUE(log.Poll());

    const TLogCounts& c = log.Counts();
    EXPECT_TRUE(c.Ready);
    EXPECT_EQ(c.Arrived, 3);
    EXPECT_EQ(c.Arrivals.at("127.0.0.2"), 2);
    EXPECT_EQ(c.Arrivals.at("127.2.0.1"), 1);
    EXPECT_EQ(c.Arrivals.count("127.0.0.9"), 0u);
    EXPECT_EQ(c.FailedReceives, 1);
    EXPECT_EQ(c.Credits, 1);
    EXPECT_EQ(c.DropLines, 3);
    EXPECT_EQ(c.Dropped, 12 + 1234 + 7);
    EXPECT_EQ(c.Faults, 4);
    EXPECT_FALSE(log.Poll()) << "nothing new";
}

TEST(MerchantLog, FollowsAFileFromItsEndAndJoinsCutLines) {
    velkor::test::TempDir dir;
    const std::string path =
        dir.Write("m.log", "Přijata data od 127.0.0.2, Délka: 1 bajtů\n"); // an earlier run
    TMerchantLog log(path);
    log.Poll();
    EXPECT_EQ(log.Counts().Arrived, 0);
    EXPECT_FALSE(log.IsPipe());

    Append(path, "Přijata data od 127.0.0.5, Dé");
    log.Poll();
    EXPECT_EQ(log.Counts().Arrived, 0) << "a line is counted when its end has come";
    Append(path, "lka: 8 bajtů\r\nPřijata data od 127.0.0.5, Délka: 8 bajtů\n");
    log.Poll();
    EXPECT_EQ(log.Counts().Arrivals.at("127.0.0.5"), 2);
}

// Opening a FIFO that has no writer must not block, and Poll with nothing to read returns false at
// once. After the writer's one line, one Poll counts it and the next Poll returns false even
// though the writer is still open.
TEST(MerchantLog, ReadsAPipeWithoutBlocking) {
    velkor::test::TempDir dir;
    const std::string fifo = dir.File("m.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TMerchantLog log(fifo);
    EXPECT_TRUE(log.IsPipe());
    EXPECT_FALSE(log.Poll()) << "no writer yet: nothing, and no wait";
    int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string line = "   Na účet obchodníka byla připsána částka 558 Kč\n";
    ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    EXPECT_TRUE(log.Poll());
    EXPECT_FALSE(log.Poll()) << "the writer is still there but wrote nothing more";
    ::close(writer);
    EXPECT_EQ(log.Counts().Credits, 1);
}

// A path that cannot be opened throws velkor's Exception from the constructor, with a message that
// names the path.
TEST(MerchantLog, AMissingFileIsAClearError) {
    try {
        TMerchantLog log("/nonexistent/velkor/merchant.log");
        ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("cannot open the merchant's log '/nonexistent/velkor/"),
                  std::string::npos)
            << e.Message();
    }
}

} // namespace
} // namespace velkor::load
