#pragma once
// What the meeting needs from its neighbours that sit above the model: the screens' save-state
// and ask-to-save hooks, the actions of the end-of-stage questions, and the final-sequence
// editor's working copy. The program installs real ones at start-up; tests install recording
// ones.
#include "Model/RaceSequence.h"

#include <cstdint>
#include <functional>

// flag: 0 = modified, 1 = saved (or reset).
using MeetingSaveStateHook = std::function<void(uint8_t saved)>;
// Asks to save the meeting; answers whether to go on (false: a save asked for was not done).
using MeetingAskToSaveHook = std::function<bool()>;
using MeetingAction = std::function<void()>;
// Loads a linked file (the championship) by its stored path; raises the family's exceptions.
using MeetingFileLoadHook = std::function<void(const char* fileName)>;
// The results publishing that sends a round's race results to the results service again.
using MeetingRebroadcastHook = std::function<void(uint8_t overallRound, uint8_t race)>;

// The final-sequence editor's working copy: 0 basic (race-table order), 1 detailed.
class RaceSequenceConfig
{
public:
    void SetSequencerType(uint8_t type) { m_sequencerType = type; }
    uint8_t GetSequencerType() const { return m_sequencerType; }
    RaceSequence& GetSequence() { return m_sequence; }
    const RaceSequence& GetSequence() const { return m_sequence; }

private:
    uint8_t m_sequencerType = 0;
    RaceSequence m_sequence;
};
