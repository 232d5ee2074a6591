#pragma once
#include <string>

// The program's scheduling priority, raised for the life of the main window so the race clock
// and the port threads keep up while the desktop is busy. Raising needs a privilege or an
// allowance (RLIMIT_NICE) that most desktops do not grant; a refusal is reported, never fatal.
// Linux keeps the nice value per thread, and a new thread takes its creator's: Raise sets it on
// every thread the process has, passing over the task list until a pass finds no thread it had
// not already set, so a thread made during the pass by one not yet raised is caught too. From
// then on every new thread is made by a raised one. Restore gives every thread its value back
// the same way, but for one that set a lower priority of its own meanwhile.
class ProcessPriority
{
public:
    static constexpr int cRaisedNice = -10;

    // `raisedNice` other than the program's only for tests (a positive value needs no privilege).
    explicit ProcessPriority(int raisedNice = cRaisedNice) : m_raisedNice(raisedNice) {}

    // False with the system's reason when the priority could not be raised; nothing changed then.
    bool Raise(std::string& error);
    // Every thread still at the raised value back to the calling thread's value before Raise;
    // nothing when Raise did not succeed. False when a thread could not be given it back.
    bool Restore();
    bool IsRaised() const { return m_raised; }

private:
    int m_raisedNice;
    bool m_raised = false;
    int m_previous = 0;
};

// The nice value of one thread of this process (by kernel id), or of the calling thread (0).
int GetThreadNice(int threadId = 0);
