/*
 * Follows the merchant's output without blocking. The constructor picks where reading starts, at
 * the end of a regular file, and makes the descriptor non-blocking. Poll drains whatever is
 * readable and cuts it into lines. Take matches each line against fixed prefixes and words to
 * update the counters, and a line left unfinished at the end of a read waits in the buffer for its
 * line break.
 */
#include "load/MerchantLog.h"

#include "base/Exception.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkor::load {
namespace {

const std::string kArrival = "Přijata data od ";
const std::string kFailedReceive = "*** Příjem dat od ";
const std::string kCredit = "   Na účet obchodníka byla připsána částka ";
const std::string kBanner = "   Hotovo , doba generování: ";
// The drop lines of the outbox and of the standard-output copy say "zahozen…" and how many.
const std::string kDropWord = "zahozen";

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Reads the first run of digits, going through blanks, commas and the two bytes of a no-break
// space inside it, so "zahozeno 1 234" gives 1234; a line with no digit at all counts as 1.
long FirstNumber(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && !std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    long n = 0;
    bool any = false;
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            n = n * 10 + (c - '0');
            any = true;
        } else if (c != ' ' && c != ',' && c != '\xC2' && c != '\xA0') {
            break; // digit groups may be set apart by blanks, commas or no-break spaces
        }
    }
    return any ? n : 1;
}

} // namespace

TMerchantLog::TMerchantLog(const std::string& path) {
    if (path == "-") {
        FFd = STDIN_FILENO;
    } else {
        // O_NONBLOCK lets the open of a FIFO return at once even before any writer has opened it.
        FFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (FFd < 0)
            throw Exception("cannot open the merchant's log '" + path +
                            "': " + std::strerror(errno));
        FOwnFd = true;
    }
    struct stat st {};
    // Only a regular file is seeked; anything else is read from where it stands and made
    // non-blocking, so Poll returns once it is drained.
    if (::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::lseek(FFd, 0, SEEK_END);
    } else {
        FPipe = true;
        ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) | O_NONBLOCK);
    }
}

TMerchantLog::~TMerchantLog() {
    // Standard input was not opened here and is left open.
    if (FOwnFd) ::close(FFd);
}

bool TMerchantLog::Poll() {
    bool any = false;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(FFd, buffer, sizeof buffer);
        if (n <= 0) break; // nothing more now, the writer gone, or a fault: all the same here
        any = true;
        FPartial.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0, end;
        while ((end = FPartial.find('\n', start)) != std::string::npos) {
            // A carriage return before the break is dropped, so a chunk "ab\r\ncd" gives
            // Take("ab") and leaves "cd" for a later read.
            std::size_t stop = end > start && FPartial[end - 1] == '\r' ? end - 1 : end;
            Take(FPartial.substr(start, stop - start));
            start = end + 1;
        }
        FPartial.erase(0, start);
    }
    return any;
}

void TMerchantLog::Take(const std::string& line) {
    if (StartsWith(line, kArrival)) {
        // The sender is the text between the prefix and the first comma, or the rest of the line
        // when there is none; arrival lines return here and count for nothing else.
        std::size_t comma = line.find(',', kArrival.size());
        ++FCounts.Arrivals[line.substr(kArrival.size(), comma == std::string::npos
                                                            ? std::string::npos
                                                            : comma - kArrival.size())];
        ++FCounts.Arrived;
        return;
    }
    // The tests below do not exclude each other: a "***" line that mentions a drop counts both as
    // a fault and as a drop line.
    if (StartsWith(line, kCredit)) ++FCounts.Credits;
    if (StartsWith(line, kBanner)) FCounts.Ready = true;
    if (line.find(kDropWord) != std::string::npos) {
        ++FCounts.DropLines;
        FCounts.Dropped += FirstNumber(line);
    }
    if (StartsWith(line, "***")) {
        ++FCounts.Faults;
        if (StartsWith(line, kFailedReceive) && line.find(" selhal") != std::string::npos)
            ++FCounts.FailedReceives;
    }
}

} // namespace velkor::load
