#pragma once
// The program's meeting, archive and championship, fresh for every test, with the championship's
// hooks installed, recording fakes of the records' output and broadcast, and a folder for files.
#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"
#include "Model/Settings.h"
#include "support/Bytes.h"
#include "support/FreshMeeting.h"
#include "support/TempFolder.h"
#include "support/TimedResult.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

class ChampionshipTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        Championship::InstallHooks();
        Meeting::SetSaveStateHook(nullptr);
        Meeting::SetAskToSaveHook(nullptr);
        Championship::SetStateCallback(nullptr);
        Championship::SetSaveQueryCallback(nullptr);
        Championship::SetAbilitiesQuestionCallback(nullptr);
        FreshMeetingTest::SetUp();
        championship.New();
    }

    void TearDown() override
    {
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

    std::shared_ptr<RecordedOutput> InstallRecorders()
    {
        auto log = std::make_shared<RecordedOutput>();
        SetRecordsResultsOutput(std::make_shared<RecordingOutput>(log));
        SetRecordsBroadcast(std::make_shared<RecordingBroadcast>(log));
        return log;
    }

    std::string File(const std::string& name) const { return folder.File(name); }

    Championship& championship = GetChampionship();
    TempFolder folder;
};
