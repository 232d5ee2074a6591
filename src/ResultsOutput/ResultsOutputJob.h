#pragma once
// The job serialisation and the tie-position rule shared by the results output's sources.
#include "Foundation/KVTException.h"
#include "Platform/Clock.h"
#include "ResultsOutput/ResultsOutput.h"

#include <mutex>
#include <thread>

// Serialises the jobs of different threads; the thread that holds it may enter again (a job
// that writes another job's tables).
class ResultsOutput::JobGate
{
public:
    void Enter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::thread::id self = std::this_thread::get_id();
        if (m_depth > 0 && m_owner == self) {
            ++m_depth;
            return;
        }
        if (!m_free.WaitFor(lock, cJobWaitMs, [this] { return m_depth == 0; }))
            throw KVTException(47); // "Printing was unsuccessful."
        m_owner = self;
        m_depth = 1;
    }
    void Leave()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_depth == 0) {
            m_owner = std::thread::id();
            m_free.NotifyAll();
        }
    }

private:
    std::mutex m_mutex;
    ClockCondition m_free;
    std::thread::id m_owner;
    int m_depth = 0;
};

struct ResultsOutput::Job
{
    explicit Job(JobGate& gate) : gate(gate) { gate.Enter(); }
    ~Job() { gate.Leave(); }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    JobGate& gate;
};

// Tie groups run over consecutive entries with the same tie mark of the last round.
struct ResultsOutput::PositionState
{
    int groupStart = 0;
    uint8_t previousMark = 0;

    template <typename MarkOf> void Next(int index, bool present, MarkOf markOf, int& position, bool& tied)
    {
        uint8_t mark = present ? markOf() : 0;
        if (mark == 0) {
            position = index;
            tied = false;
        } else {
            if (mark != previousMark)
                groupStart = index;
            position = groupStart;
            tied = true;
        }
        previousMark = mark;
    }
};
