#pragma once

// Background results handed to the GUI thread. A continuation attached with QFuture::then
// and an object as its context must not outlive that object; a QFutureWatcher child of
// the object goes with it instead, so a result that arrives after the object has gone is
// simply dropped, while the work itself runs to its end.

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

namespace TideWarden {

// Calls `done` with the finished future on the context's thread, through its event loop,
// unless the context has gone by then.
template <typename T, typename Done>
void handOver(QObject *context, const QFuture<T> &future, Done done)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->future());
                     });
    watcher->setFuture(future);
}

// Runs `work` on the thread pool and hands its result to `done` on the context's thread.
template <typename Work, typename Done> void inBackground(QObject *context, Work work, Done done)
{
    handOver(context, QtConcurrent::run(std::move(work)),
             [done = std::move(done)](const auto &finished) mutable { done(finished.result()); });
}

} // namespace TideWarden
