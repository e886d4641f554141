// The copy of the merchant's log on standard output: one UTF-8 line per log line, for a
// terminal, a service manager or a log file. Secret key lines are masked there unless the user
// asks for them. The copy never waits for its reader: lines wait in a bounded buffer, and a
// reader that stalls loses whole lines (counted, and told once it reads again), never the
// program's time. An output that goes away (a reader that quit, a closed terminal) ends the
// copy, never the program. Free of Qt: the window tells it when its descriptor is writable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velkor {

class TLogCopy {
public:
    // Bytes that may wait for a stalled reader; a line that does not fit is dropped.
    static constexpr std::size_t kCapacity = std::size_t{1} << 20;

    // Copies to descriptor `fd` (not taken over); `revealKeys` writes secret lines verbatim.
    explicit TLogCopy(int fd = 1, bool revealKeys = false);
    ~TLogCopy();
    TLogCopy(TLogCopy&& other) noexcept;
    TLogCopy& operator=(TLogCopy&& other) noexcept;
    TLogCopy(const TLogCopy&) = delete;
    TLogCopy& operator=(const TLogCopy&) = delete;

    // Queues `utf8` and a line end and writes what the reader takes at once. The first failed
    // write ends the copy for good, with one note on standard error.
    void Line(std::string_view utf8);
    // A line holding the text of a secret key of `keyBytes` bytes: written as Mark(keyBytes)
    // unless keys are revealed.
    void SecretLine(std::string_view utf8, std::size_t keyBytes);

    // Writes what is pending, as far as the reader takes it without waiting.
    void Flush();
    // At exit: waits at most `timeoutMs` for the reader to take what is pending.
    void Drain(int timeoutMs);
    // True while bytes wait for the reader: the owner then calls Flush when Descriptor() is
    // writable.
    bool Pending() const { return FEnd > FBegin; }
    int Descriptor() const { return FOwnFd >= 0 ? FOwnFd : FFd; }

    // False once a write has failed.
    bool Active() const { return FActive; }
    bool RevealsKeys() const { return FRevealKeys; }
    // Lines dropped since the last note about them.
    std::uint64_t Dropped() const { return FDropped; }
    // Every byte of the buffer that has ever held a line, written or not: what is left of the
    // lines in memory (wiped once written).
    std::string_view Storage() const;

    // "   (klíč skryt: N bajtů)" in UTF-8: stands for a key line and tells nothing but its size.
    static std::string Mark(std::size_t keyBytes);
    // The line that stands for `lines` lines the reader did not take in time.
    static std::string DropNote(std::uint64_t lines);

private:
    // How a descriptor is written without waiting.
    enum class TWay { Write, Send, PollThenWrite };

    void Queue(std::string_view text);
    // Bytes written, 0 when the reader takes nothing now, or -errno.
    long WriteSome(const char* data, std::size_t size);
    void Stop(int error);
    void Release();

    int FFd;
    int FOwnFd = -1; // a non-blocking descriptor of the same output, when one could be made
    TWay FWay = TWay::Write;
    bool FRevealKeys;
    bool FActive = true;
    // Pending bytes are [FBegin, FEnd) of the buffer; [0, FUsed) has ever been written to.
    std::unique_ptr<char[]> FStore;
    std::size_t FBegin = 0;
    std::size_t FEnd = 0;
    std::size_t FUsed = 0;
    // Dropping lines until half the buffer is free again, then the note goes first.
    bool FDropping = false;
    std::uint64_t FDropped = 0;
};

// True when the environment variable VELKOR_LOG_KEYS is "1".
bool LogKeysRequested();

} // namespace velkor
