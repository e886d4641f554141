// Writing the log copy without ever waiting for the reader. The descriptor's own file status
// flags are shared with every process that holds the same open output (the shell, a pager, the
// other programs of a pipeline), so the copy never sets O_NONBLOCK on it. Instead:
//  - a pipe or a terminal is opened again through /proc/self/fd: a new open file description
//    of the same pipe or terminal, which alone gets O_NONBLOCK;
//  - a socket (a service manager's journal stream) is written with send(MSG_DONTWAIT), which
//    does not wait whatever its flags;
//  - a regular file never waits for a reader and is written as it is;
//  - without /proc, a pipe or terminal is written only when poll says it takes bytes, at most
//    PIPE_BUF at a time, which a pipe with room takes without waiting.
// Lines are built in place in one buffer allocated once, so no reallocation leaves a copy of a
// line (with VELKOR_LOG_KEYS=1, a private key) in a released block; every byte is wiped as soon
// as it is written.
#include "ui/LogCopy.h"

#include "base/Wipe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velkor {

TLogCopy::TLogCopy(int fd, bool revealKeys) : FFd(fd), FRevealKeys(revealKeys) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return; // the first write reports what is wrong
    if (S_ISSOCK(st.st_mode)) {
        FWay = TWay::Send;
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        FOwnFd = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        // A pipe whose reader is gone cannot be opened; its first write then fails as it should.
        if (FOwnFd < 0) FWay = TWay::PollThenWrite;
    }
}

TLogCopy::~TLogCopy() {
    Release();
}

TLogCopy::TLogCopy(TLogCopy&& other) noexcept
    : FFd(other.FFd), FOwnFd(std::exchange(other.FOwnFd, -1)), FWay(other.FWay),
      FRevealKeys(other.FRevealKeys), FActive(std::exchange(other.FActive, false)),
      FStore(std::move(other.FStore)), FBegin(std::exchange(other.FBegin, 0)),
      FEnd(std::exchange(other.FEnd, 0)), FUsed(std::exchange(other.FUsed, 0)),
      FDropping(std::exchange(other.FDropping, false)), FDropped(std::exchange(other.FDropped, 0)) {
}

TLogCopy& TLogCopy::operator=(TLogCopy&& other) noexcept {
    if (this != &other) {
        Release();
        FFd = other.FFd;
        FOwnFd = std::exchange(other.FOwnFd, -1);
        FWay = other.FWay;
        FRevealKeys = other.FRevealKeys;
        FActive = std::exchange(other.FActive, false);
        FStore = std::move(other.FStore);
        FBegin = std::exchange(other.FBegin, 0);
        FEnd = std::exchange(other.FEnd, 0);
        FUsed = std::exchange(other.FUsed, 0);
        FDropping = std::exchange(other.FDropping, false);
        FDropped = std::exchange(other.FDropped, 0);
    }
    return *this;
}

void TLogCopy::Release() {
    if (FStore) SecureWipe(FStore.get(), FUsed);
    FStore.reset();
    FBegin = FEnd = FUsed = 0;
    if (FOwnFd >= 0) ::close(FOwnFd);
    FOwnFd = -1;
}

std::string_view TLogCopy::Storage() const {
    return FStore ? std::string_view(FStore.get(), FUsed) : std::string_view();
}

void TLogCopy::Queue(std::string_view text) {
    if (!FStore) FStore.reset(new char[kCapacity]);
    const std::size_t size = text.size() + 1;
    if (FEnd + size > kCapacity) {
        // Move the pending bytes to the front; what they leave behind is wiped.
        const std::size_t pending = FEnd - FBegin;
        std::memmove(FStore.get(), FStore.get() + FBegin, pending);
        SecureWipe(FStore.get() + pending, FEnd - pending);
        FBegin = 0;
        FEnd = pending;
    }
    std::memcpy(FStore.get() + FEnd, text.data(), text.size());
    FStore[FEnd + text.size()] = '\n';
    FEnd += size;
    FUsed = std::max(FUsed, FEnd);
}

long TLogCopy::WriteSome(const char* data, std::size_t size) {
    const int fd = Descriptor();
    for (;;) {
        ssize_t n = 0;
        if (FWay == TWay::Send) {
            n = ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else if (FWay == TWay::PollThenWrite) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 0) == 0) return 0;
            n = ::write(fd, data, std::min<std::size_t>(size, PIPE_BUF));
        } else {
            n = ::write(fd, data, size);
        }
        if (n > 0) return static_cast<long>(n);
        if (n == 0) return -EIO;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -errno;
    }
}

void TLogCopy::Flush() {
    while (FActive) {
        // Once half the buffer is free again, the note of the dropped lines takes their place.
        if (FDropping && FEnd - FBegin <= kCapacity / 2) {
            Queue(DropNote(FDropped));
            FDropping = false;
            FDropped = 0;
        }
        if (FEnd == FBegin) return;
        const long n = WriteSome(FStore.get() + FBegin, FEnd - FBegin);
        if (n == 0) return;
        if (n < 0) {
            Stop(static_cast<int>(-n));
            return;
        }
        // The bytes are out: no copy of them stays behind, key lines included.
        SecureWipe(FStore.get() + FBegin, static_cast<std::size_t>(n));
        FBegin += static_cast<std::size_t>(n);
        if (FBegin == FEnd) FBegin = FEnd = 0;
    }
}

void TLogCopy::Drain(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Flush();
        if (!FActive || !Pending()) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return;
        pollfd p{Descriptor(), POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
}

void TLogCopy::Line(std::string_view utf8) {
    if (!FActive) return;
    Flush();
    if (!FActive) return;
    if (!FDropping && utf8.size() + 1 > kCapacity - (FEnd - FBegin)) FDropping = true;
    if (FDropping) {
        ++FDropped;
        return;
    }
    Queue(utf8);
    Flush();
}

void TLogCopy::Stop(int error) {
    FActive = false;
    Release();
    // Standard error may be gone as well; nothing more can be done about that.
    const std::string note = "velkor-merchant: standard output failed (" +
                             std::string(std::strerror(error)) +
                             "); the log is no longer copied there\n";
    [[maybe_unused]] const ssize_t ignored = ::write(2, note.data(), note.size());
}

void TLogCopy::SecretLine(std::string_view utf8, std::size_t keyBytes) {
    if (FRevealKeys)
        Line(utf8);
    else
        Line(Mark(keyBytes));
}

std::string TLogCopy::Mark(std::size_t keyBytes) {
    return "   (klíč skryt: " + std::to_string(keyBytes) + " bajtů)";
}

std::string TLogCopy::DropNote(std::uint64_t lines) {
    return "*** Standardní výstup nestíhal číst, vynechaných řádků: " + std::to_string(lines);
}

bool LogKeysRequested() {
    const char* value = std::getenv("VELKOR_LOG_KEYS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace velkor
