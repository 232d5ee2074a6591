#pragma once
// The program's GUI-thread queue (pVisualThread) for one test, with the test thread playing the GUI
// thread: what is posted runs when the test pumps. Gone, and drained first, at scope end.
#include <chrono>

#include "Foundation/Fibre.h"
#include "support/TestGuiRunner.h"

class TestVisualThread
{
public:
    TestVisualThread() { pVisualThread = new VisualThread(); }
    ~TestVisualThread()
    {
        Drain();
        delete pVisualThread;
        pVisualThread = nullptr;
    }
    TestVisualThread(const TestVisualThread&) = delete;
    TestVisualThread& operator=(const TestVisualThread&) = delete;

    // Runs what was handed over for a few milliseconds.
    void Pump() { m_runner.Pump(10, std::chrono::milliseconds(5)); }
    // Runs hand-overs until none is left; false when they keep coming for about ten seconds.
    bool Drain()
    {
        for (int round = 0; round < 2000 && !pVisualThread->WaitUntilIdle(1); ++round)
            Pump();
        return pVisualThread->WaitUntilIdle(1);
    }

private:
    TestGuiRunner m_runner;
};
