#pragma once
// What the lap counter needs of the race timer: its lock, taken before the lap counter's own on
// every path that needs both, and the two events a passing can raise. The race timer implements
// it; tests implement it with a labelled Mutex of their own.
//
// Threads: Lock and Unlock from any thread that passes a lap (port thread, GUI thread through the
// race timer, the clock thread). OnRaceLengthReached and OnAllCarsFinished run on that thread with
// both locks held; the race timer's lock is recursive for its owner.
class IRaceTimer
{
public:
    virtual ~IRaceTimer() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // A lap race's first car reached the lap count.
    virtual void OnRaceLengthReached() = 0;
    // No car of the race is running any more.
    virtual void OnAllCarsFinished() = 0;
};
