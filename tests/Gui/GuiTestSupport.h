#pragma once
// Waiting in Qt tests: events are processed until the condition holds or the time-out passes.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>

inline bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
