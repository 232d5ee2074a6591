/*
 * Puts the global meeting, archive and championship into a known state before a test and empties
 * them after it, so tests in one process do not see each other's data. InstallRecorders replaces
 * the results output and the broadcast with two fakes that write into one shared log, which keeps
 * their calls in a single order. A test reads the log through the same pointer and sets its
 * connected flag to steer the broadcast. The byte helpers let a test change a saved file and write
 * it back.
 */
#pragma once
// The program's meeting, archive and championship, fresh for every test, with the championship's
// hooks installed, recording fakes of the records' output and broadcast, and file helpers.
#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"
#include "Model/Settings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A path that cannot be opened gives an empty vector and no error. Binary mode keeps the bytes as
// they are on disk.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the lowest byte first: 78 56 34 12 gives 0x12345678. The top byte is widened to unsigned
// before its shift, as 0x80 or more shifted by 24 would reach the sign bit of an int. All four
// bytes must lie inside the vector, since nothing checks the offset.
inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
           (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// Stores the lowest byte first: 0x1234 becomes 34 12. Both bytes must already exist, as the vector
// is not grown.
inline void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// What the championship handed to the results output and the broadcast, in order.
struct RecordedOutput
{
    struct Call
    {
        std::string kind; // "print", "send classes", "send formulas"
        std::vector<std::string> titles;
    };
    std::vector<Call> calls;
    bool connected = false;
};

class RecordingOutput : public IRecordsResultsOutput
{
public:
    explicit RecordingOutput(std::shared_ptr<RecordedOutput> log) : m_log(std::move(log)) {}
    // Keeps the titles and drops the destination and options; true tells the caller that the
    // output worked.
    bool OutputChampionship(const OutputDestination&, const std::vector<PrintableChampTable>& tables, uint8_t, uint8_t,
                            bool, uint8_t) override
    {
        m_log->calls.push_back({"print", Titles(tables)});
        return true;
    }
    bool OutputPersonalBests(const OutputDestination&, const std::vector<CPersonalBestResultList>&) override
    {
        return false;
    }
    static std::vector<std::string> Titles(const std::vector<PrintableChampTable>& tables)
    {
        std::vector<std::string> titles;
        for (const auto& table : tables)
            titles.push_back(table.title);
        return titles;
    }

private:
    std::shared_ptr<RecordedOutput> m_log;
};

class RecordingBroadcast : public IRecordsBroadcast
{
public:
    explicit RecordingBroadcast(std::shared_ptr<RecordedOutput> log) : m_log(std::move(log)) {}
    bool IsConnected() override { return m_log->connected; }
    void SendChampionship(const std::vector<PrintableChampTable>& tables, bool formulas) override
    {
        m_log->calls.push_back({formulas ? "send formulas" : "send classes", RecordingOutput::Titles(tables)});
    }
    void SendPersonalBests(const std::vector<CPersonalBestResultList>&) override {}

private:
    std::shared_ptr<RecordedOutput> m_log;
};

class ChampionshipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Championship::InstallHooks();
        Settings::Get().SetRegion(eRegionUnitedKingdom);
        // The callbacks go before the documents are renewed, so nothing left from an earlier test
        // is asked or told about it.
        Meeting::SetSaveStateHook(nullptr);
        Meeting::SetAskToSaveHook(nullptr);
        Championship::SetStateCallback(nullptr);
        Championship::SetSaveQueryCallback(nullptr);
        Championship::SetAbilitiesQuestionCallback(nullptr);
        meeting.UnlockRunningRace();
        GetArchive().Unlock();
        meeting.NewMeeting(false);
        GetArchive().New();
        for (uint8_t c = 0; c < 20; ++c)
            GetArchive().GetClass(c).SetName(("Class" + std::to_string(c)).c_str());
        championship.New();
    }

    void TearDown() override
    {
        // The recorders go first, so the clearing below does not reach a test's log.
        SetRecordsResultsOutput(nullptr);
        SetRecordsBroadcast(nullptr);
        // The tests' callbacks capture their locals: gone before the clearing below calls them.
        Championship::SetStateCallback(nullptr);
        Championship::SetSaveQueryCallback(nullptr);
        Championship::SetAbilitiesQuestionCallback(nullptr);
        meeting.UnlockRunningRace();
        meeting.Reset(false);
        championship.Clear(false);
        GetArchive().Clear(false);
    }

    static void AddMember(uint16_t number, uint8_t classIndex, uint8_t ability = 50, uint8_t formula = 255)
    {
        GetArchive().AddMember(ArchiveMember(number, ("Member " + std::to_string(number)).c_str(), classIndex, formula,
                                             ability, 255, 255, 0, 0, 0),
                               true);
    }

    Driver& Book(uint16_t number, uint8_t race = 255, uint8_t slot = 255)
    {
        return meeting.AddDriver(Driver(static_cast<int16_t>(number), false, race, slot, 0));
    }

    static void GiveResult(Driver& driver, uint8_t overallRound, uint16_t laps, uint32_t time)
    {
        LapTimeList lapTimes;
        // Spreads the time evenly: 20 laps in 30000 make 20 lap times of 1500. The division drops
        // the remainder, so 19 laps of 1578 add up to 29982 while the total stays 30000. With no
        // laps the divisor is 1, which avoids a division by zero, and the lap list stays empty.
        uint32_t lap = time / (laps ? laps : 1);
        for (uint16_t i = 0; i < laps; i++)
            lapTimes.emplace_back(lap, 1);
        driver.GetRaceResult(overallRound).Set(time, laps, lap, lapTimes);
    }

    std::shared_ptr<RecordedOutput> InstallRecorders()
    {
        auto log = std::make_shared<RecordedOutput>();
        SetRecordsResultsOutput(std::make_shared<RecordingOutput>(log));
        SetRecordsBroadcast(std::make_shared<RecordingBroadcast>(log));
        return log;
    }

    std::string File(const std::string& name) const { return folder.File(name); }

    // References to the program's own objects, not copies, so changes made through them are seen
    // by the code under test.
    Meeting& meeting = GetMeeting();
    Championship& championship = GetChampionship();
    TempFolder folder;
};
