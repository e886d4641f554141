// Qt adapter of the endpoint's event loop.
#include "ui/QtEventLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

namespace velkor {

QtEventLoop::QtEventLoop() : FContext(std::make_unique<QObject>()) {}

QtEventLoop::~QtEventLoop() = default;

IEventLoop::TWatchId QtEventLoop::WatchReadable(int fd, std::function<void()> onReadable) {
    TWatchId id = FNextId++;
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, FContext.get(),
                     [callback = std::move(onReadable)] { callback(); });
    FWatches.emplace(id, std::move(notifier));
    return id;
}

void QtEventLoop::Unwatch(TWatchId id) {
    auto it = FWatches.find(id);
    if (it == FWatches.end()) return;
    it->second->setEnabled(false);
    // The notifier may be the one whose signal is running right now; let Qt delete it later.
    it->second.release()->deleteLater();
    FWatches.erase(it);
}

void QtEventLoop::Post(std::function<void()> task) {
    QMetaObject::invokeMethod(FContext.get(), std::move(task), Qt::QueuedConnection);
}

IEventLoop::TTimerId QtEventLoop::AddTimer(std::function<void()> onTimeout) {
    TTimerId id = FNextTimerId++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the outbox's one-second spacing may not.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, FContext.get(),
                     [callback = std::move(onTimeout)] { callback(); });
    FTimers.emplace(id, std::move(timer));
    return id;
}

void QtEventLoop::ArmTimer(TTimerId id, int milliseconds) {
    auto it = FTimers.find(id);
    if (it != FTimers.end()) it->second->start(std::max(milliseconds, 0));
}

void QtEventLoop::DisarmTimer(TTimerId id) {
    auto it = FTimers.find(id);
    if (it != FTimers.end()) it->second->stop();
}

void QtEventLoop::RemoveTimer(TTimerId id) {
    auto it = FTimers.find(id);
    if (it == FTimers.end()) return;
    it->second->stop();
    // The timer may be the one whose signal is running right now.
    it->second.release()->deleteLater();
    FTimers.erase(it);
}

void QtEventLoop::ProcessEvents(bool waitForMore) {
    QCoreApplication::processEvents(waitForMore ? QEventLoop::WaitForMoreEvents
                                                : QEventLoop::AllEvents);
}

} // namespace velkor
