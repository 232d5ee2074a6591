#pragma once
// Hands a function from any thread to the GUI thread and waits until it has run there. Work
// handed over from the GUI thread itself runs at once. The wait has no time limit (a modal
// box may stay open for minutes) but ends when the hand-over is stopped: work not yet run then
// is dropped, so no thread is left waiting on a GUI thread that has gone.
#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <mutex>

class GuiHandOver
{
public:
    // Built on the GUI thread, after the QApplication.
    GuiHandOver();
    ~GuiHandOver(); // stops
    GuiHandOver(const GuiHandOver&) = delete;
    GuiHandOver& operator=(const GuiHandOver&) = delete;

    // True when the function ran, false when the hand-over was stopped first.
    bool Run(const std::function<void()>& function);
    // Queues the function for the GUI thread's event loop (or a nested one) and returns at once;
    // false when the hand-over is stopped. What has not run at Stop is dropped.
    bool Post(std::function<void()> function);
    // Ends every wait and drops what has not run; later hand-overs are dropped too. GUI thread.
    void Stop();
    bool IsGuiThread() const;

private:
    QPointer<QObject> m_context;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;
};

// The VisualThread's runner in the program: posted work runs on the GUI thread, one item at a
// time, and the queue's worker waits for each. An item that opens a modal dialog therefore
// keeps every later item waiting until it has finished, so posting order holds. It is also the
// program's GUI poster (RunOrPostOnGuiThread), whose work no item of that queue holds up.
class QtGuiRunner
{
public:
    QtGuiRunner(); // installs itself as the GUI runner
    // Stops and uninstalls: the owner deletes the VisualThread in between (Stop, delete, then
    // this), so no item runs on the worker once the runner is gone.
    ~QtGuiRunner();
    void Stop() { m_handOver.Stop(); }

private:
    GuiHandOver m_handOver;
};
