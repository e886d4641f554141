// What the UDP endpoint and the merchant's outbox need from an event loop: tell me when this
// descriptor is readable, run this on the owner's thread, wake me at this time, and process
// pending events now. The window implements it over Qt; PollEventLoop implements it over
// poll() for tests and the console peers.
#pragma once

#include <functional>

namespace velkor {

class IEventLoop {
public:
    using TWatchId = int;
    virtual ~IEventLoop() = default;

    // `onReadable` runs on the loop's thread each time the descriptor is readable, until
    // Unwatch. Returns an id for Unwatch. A pending socket error (POLLERR) counts as readable:
    // only the handler's read consumes it. The handler may find nothing to read and must
    // not block.
    virtual TWatchId WatchReadable(int fd, std::function<void()> onReadable) = 0;
    virtual void Unwatch(TWatchId id) = 0;

    // Queues `task` to run on the loop's thread. The only call that may come from another
    // thread; tasks run in the order they were posted.
    virtual void Post(std::function<void()> task) = 0;

    // A single-shot timer whose `onTimeout` runs on the loop's thread. ArmTimer starts it to
    // fire once after `milliseconds` (0: at the next turn of the loop), replacing any time it
    // was armed for; DisarmTimer stops it. It never fires before its time, and may fire late.
    using TTimerId = int;
    virtual TTimerId AddTimer(std::function<void()> onTimeout) = 0;
    virtual void ArmTimer(TTimerId id, int milliseconds) = 0;
    virtual void DisarmTimer(TTimerId id) = 0;
    virtual void RemoveTimer(TTimerId id) = 0;

    // Runs what is pending (readable descriptors, posted tasks, timers due). With `waitForMore`,
    // blocks until at least one event has been handled.
    virtual void ProcessEvents(bool waitForMore) = 0;
};

} // namespace velkor
