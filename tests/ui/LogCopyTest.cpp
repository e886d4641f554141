// The log's copy on standard output: lines as written, key lines masked or revealed, a
// descriptor that fails (reader gone, closed, full) ending the copy with one note, a reader that
// stalls costing lines (counted and told) but never a wait, and no copy of a key line left in
// memory once it is written.
#include "ui/LogCopy.h"

#include "FreedScan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace velkor {
namespace {

// "0042": the number that heads each line of a long run.
std::string Format4(int i) {
    std::string s = std::to_string(i);
    return std::string(4 - s.size(), '0') + s;
}

// A pipe whose read end the test drains.
struct Pipe {
    Pipe() {
        EXPECT_EQ(::pipe(Fd), 0);
        ::fcntl(Fd[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        for (int fd : Fd)
            if (fd >= 0) ::close(fd);
    }
    std::string Drain() {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(Fd[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    int Fd[2] = {-1, -1};
};

TEST(LogCopy, LinesAndMaskedKeys) {
    struct Case {
        bool Reveal;
        const char* Expected;
    };
    for (const Case& c : {Case{false, "a\n\n   (klíč skryt: 24 bajtů)\nčeský řádek\n"},
                          Case{true, "a\n\n   00112233\nčeský řádek\n"}}) {
        Pipe pipe;
        TLogCopy copy(pipe.Fd[1], c.Reveal);
        copy.Line("a");
        copy.Line("");
        copy.SecretLine("   00112233", 24);
        copy.Line("český řádek");
        EXPECT_TRUE(copy.Active());
        EXPECT_EQ(pipe.Drain(), c.Expected) << c.Reveal;
    }
}

TEST(LogCopy, MarkTellsOnlyTheSize) {
    EXPECT_EQ(TLogCopy::Mark(24), "   (klíč skryt: 24 bajtů)");
    EXPECT_EQ(TLogCopy::Mark(173), "   (klíč skryt: 173 bajtů)");
}

// Each way a descriptor can fail: the copy stops at the first failed line, says so once on
// standard error, and takes every later line quietly.
TEST(LogCopy, FailedWriteEndsTheCopyWithOneNote) {
    struct Case {
        const char* Name;
        const char* Error;
    };
    for (const Case& c :
         {Case{"reader gone", "Broken pipe"}, Case{"closed descriptor", "Bad file descriptor"},
          Case{"full device", "No space left on device"}}) {
        const std::string name = c.Name;
        int fd = -1;
        Pipe pipe;
        // Captured first: the capture's own file must not take the number closed below.
        testing::internal::CaptureStderr();
        if (name == "reader gone") {
            ::close(pipe.Fd[0]);
            pipe.Fd[0] = -1;
            fd = pipe.Fd[1];
        } else if (name == "closed descriptor") {
            fd = ::dup(pipe.Fd[1]);
            ::close(fd);
        } else {
            fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                testing::internal::GetCapturedStderr();
                continue; // not on this system
            }
        }
        TLogCopy copy(fd, false);
        copy.Line("first");
        copy.SecretLine("   00112233", 4);
        copy.Line("third");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(copy.Active()) << name;
        EXPECT_EQ(err, "velkor-merchant: standard output failed (" + std::string(c.Error) +
                           "); the log is no longer copied there\n")
            << name;
        if (name == "full device") ::close(fd);
    }
}

// A key line with VELKOR_LOG_KEYS=1: once written, no byte of it is left in the copy's buffer,
// and no block the copy releases, however long the line, still holds it.
TEST(LogCopy, KeyLineLeavesNoCopyBehindOnceWritten) {
    // Longer than any block an earlier line made, so that growing storage would move it.
    std::string key(5000, '\0');
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = "0123456789ABCDEF"[(i * 7 + i / 16) % 16];
    const std::string line = "   " + key;
    // The test's own copies, made before the scan is armed.
    const std::string watched = key.substr(1000, 64);
    const std::string_view piece(watched.data(), 16);
    Pipe pipe;
    bool held = false, left = true;
    int hits = -1;
    {
        test::FreedScan scan(watched);
        {
            TLogCopy copy(pipe.Fd[1], true);
            copy.Line("short");
            copy.SecretLine(line, key.size() / 2);
            held = !copy.Storage().empty();
            left = copy.Storage().find(piece) != std::string_view::npos;
            copy.Line("after");
        }
        hits = scan.Hits();
    }
    EXPECT_TRUE(held);
    EXPECT_FALSE(left) << "the buffer still holds the key line";
    EXPECT_EQ(hits, 0) << "a released block held the key line";
    EXPECT_EQ(pipe.Drain(), "short\n" + line + "\nafter\n");
}

// A reader that stays connected but reads nothing: the copy takes every line without waiting,
// holds what fits in its bounded buffer, drops whole lines past it and counts them, and once the
// reader reads again one line says how many were lost, in their place. The descriptor's own
// flags, shared with other processes, stay as they were.
TEST(LogCopy, StalledReaderCostsWholeLinesCountedNeverAWait) {
    for (const char* kind : {"pipe", "socket"}) {
        SCOPED_TRACE(kind);
        int fds[2];
        if (std::string(kind) == "pipe")
            ASSERT_EQ(::pipe(fds), 0);
        else
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        const int flags = ::fcntl(fds[1], F_GETFL);
        TLogCopy copy(fds[1], false);
        const std::string filler(999, 'x');
        const int total = 3000; // three times what the pipe and the buffer hold
        for (int i = 0; i < total; ++i) copy.Line(Format4(i) + filler);
        EXPECT_TRUE(copy.Active());
        EXPECT_TRUE(copy.Pending());
        EXPECT_GT(copy.Dropped(), 0u);
        EXPECT_EQ(::fcntl(fds[1], F_GETFL), flags);

        // The reader wakes up: everything pending reaches it, then the note.
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        const std::uint64_t dropped = copy.Dropped();
        std::string out;
        char buffer[65536];
        for (int round = 0; round < 100000 && copy.Pending(); ++round) {
            ssize_t n;
            while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
                out.append(buffer, static_cast<std::size_t>(n));
            copy.Flush();
        }
        EXPECT_FALSE(copy.Pending());
        copy.Line("after");
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(n));

        // Lines 0..k-1 whole and in order, then the note for the rest, then the next line.
        std::size_t at = 0;
        int k = 0;
        while (out.compare(at, 4, Format4(k)) == 0) {
            ASSERT_EQ(out.compare(at + 4, filler.size() + 1, filler + "\n"), 0) << "line " << k;
            at += 4 + filler.size() + 1;
            ++k;
        }
        EXPECT_GT(k, 1000) << "the buffer holds a megabyte";
        EXPECT_EQ(static_cast<std::uint64_t>(total - k), dropped);
        EXPECT_EQ(out.substr(at), TLogCopy::DropNote(dropped) + "\nafter\n");
        EXPECT_EQ(TLogCopy::DropNote(7),
                  "*** Standardní výstup nestíhal číst, vynechaných řádků: 7");
        EXPECT_EQ(copy.Dropped(), 0u);
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

TEST(LogCopy, KeysOnlyWhenAskedForExactly) {
    const char* saved = std::getenv("VELKOR_LOG_KEYS");
    const std::string keep = saved ? saved : "";
    struct Case {
        const char* Value; // nullptr: unset
        bool Reveal;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"1", true}, Case{"0", false},
                          Case{"yes", false}, Case{"", false}, Case{"11", false}}) {
        if (c.Value)
            ::setenv("VELKOR_LOG_KEYS", c.Value, 1);
        else
            ::unsetenv("VELKOR_LOG_KEYS");
        EXPECT_EQ(LogKeysRequested(), c.Reveal) << (c.Value ? c.Value : "(unset)");
    }
    if (saved)
        ::setenv("VELKOR_LOG_KEYS", keep.c_str(), 1);
    else
        ::unsetenv("VELKOR_LOG_KEYS");
}

} // namespace
} // namespace velkor
