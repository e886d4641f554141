// The endpoint's event loop over Qt: socket readiness through QSocketNotifier, tasks posted
// to the GUI thread as queued calls, single-shot precise QTimers, and
// QCoreApplication::processEvents on request.
#pragma once

#include "net/EventLoop.h"

#include <QObject>

#include <map>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace velkor {

class QtEventLoop final : public IEventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;

    TWatchId WatchReadable(int fd, std::function<void()> onReadable) override;
    void Unwatch(TWatchId id) override;
    void Post(std::function<void()> task) override;
    TTimerId AddTimer(std::function<void()> onTimeout) override;
    void ArmTimer(TTimerId id, int milliseconds) override;
    void DisarmTimer(TTimerId id) override;
    void RemoveTimer(TTimerId id) override;
    void ProcessEvents(bool waitForMore) override;

private:
    std::unique_ptr<QObject> FContext; // queued calls die with the loop
    std::map<TWatchId, std::unique_ptr<QSocketNotifier>> FWatches;
    TWatchId FNextId = 1;
    std::map<TTimerId, std::unique_ptr<QTimer>> FTimers;
    TTimerId FNextTimerId = 1;
};

} // namespace velkor
