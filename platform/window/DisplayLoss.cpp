/*
 * Puts a message handler in front of the toolkit's current one and scans each message for a broken
 * display connection. Every message is passed on first. A match on the application's thread then
 * runs the stored callback.
 */
#include "DisplayLoss.h"

#include <QCoreApplication>
#include <QThread>

namespace {

QtMessageHandler previousHandler = nullptr;
std::function<void()> lossHandler;
bool handling = false;

void watchingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    // Messages that come while the handler runs (the toolkit complaining
    // about the dead connection) are only printed.
    if (handling || !lossHandler || !IsDisplayLossMessage(message))
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    // Never reset, so the callback runs at most once.
    handling = true;
    lossHandler();
}

} // namespace

bool IsDisplayLossMessage(const QString &message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"))
        || message.startsWith(QLatin1String("The Wayland connection broke"));
}

void WatchDisplayLoss(std::function<void()> handler)
{
    lossHandler = std::move(handler);
    // A second call only swaps the callback: installed twice, watchingHandler would become its own
    // predecessor and recurse endlessly.
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(watchingHandler);
}
