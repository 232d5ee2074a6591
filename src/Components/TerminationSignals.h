#pragma once
// SIGTERM, SIGHUP and SIGINT end the program the way its window's close does (the close
// questions, the settings saved, the threads stopped) instead of at once. The handler only
// writes the signal's number into a pipe; the GUI thread reads it through a socket notifier.
#include <QObject>
#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject
{
public:
    // `onSignal` runs on this thread with the signal's number. One object at a time.
    explicit TerminationSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override; // the signals' earlier handlers are back
    bool IsInstalled() const { return m_notifier != nullptr; }

private:
    void Read();
    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
