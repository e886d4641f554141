// Follows the merchant's standard output (a file that grows, a pipe, standard input) without
// ever blocking, and counts what the run needs from it: the datagrams that arrived, by sender,
// those that could not be received, the credits, and what the merchant says it dropped.
#pragma once

#include <map>
#include <string>

namespace velkor::load {

struct TLogCounts {
    std::map<std::string, long> Arrivals; // "Přijata data od A, …" by sender A
    long Arrived = 0;                     // all of them
    long FailedReceives = 0;              // "*** Příjem dat od A selhal"
    long Credits = 0;                     // "   Na účet obchodníka byla připsána částka …"
    long Dropped = 0;                     // the numbers of its drop lines, added up
    long DropLines = 0;
    long Faults = 0;    // every "***" line
    bool Ready = false; // the start-up banner was seen
};

class TMerchantLog {
public:
    // Opens `path` ("-" is standard input). A regular file is followed from its present end,
    // so that only this run's lines count. Raises velkor::Exception when it cannot be opened.
    explicit TMerchantLog(const std::string& path);
    ~TMerchantLog();
    TMerchantLog(const TMerchantLog&) = delete;
    TMerchantLog& operator=(const TMerchantLog&) = delete;

    // Reads what has been written since the last call; returns whether anything came.
    bool Poll();
    // Whether the log is a pipe, whose writer may wait for a reader before it starts.
    bool IsPipe() const { return FPipe; }
    const TLogCounts& Counts() const { return FCounts; }

    // One line, without its line break; public for the tests.
    void Take(const std::string& line);

private:
    int FFd = -1;
    bool FOwnFd = false;
    bool FPipe = false;
    std::string FPartial;
    TLogCounts FCounts;
};

} // namespace velkor::load
