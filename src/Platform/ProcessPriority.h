#pragma once
#include <string>

// The program's scheduling priority, raised for the life of the main window so the race clock
// and the port threads keep up while the desktop is busy. Raising needs a privilege or an
// allowance (RLIMIT_NICE) that most desktops do not grant; a refusal is reported, never fatal.
// Linux keeps the value per thread: raised on the GUI thread before the workers start, which
// inherit it.
class ProcessPriority
{
public:
    static constexpr int cRaisedNice = -10;

    // False with the system's reason when the priority could not be raised.
    bool Raise(std::string& error);
    // Back to the value before Raise; nothing when Raise did not succeed.
    void Restore();
    bool IsRaised() const { return m_raised; }

private:
    bool m_raised = false;
    int m_previous = 0;
};
