// The program's publisher and the seams through which the lower folders reach the results output.
#include "Archive/Archive.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"
#include "ResultsOutput/MeetingPublisher.h"
#include "ResultsOutput/ResultsOutput.h"

namespace {
// Forwards the record tables to the results output and passes its success flag back unchanged. It
// holds only a reference, so the output must outlive it.
class RecordsOutput : public IRecordsResultsOutput
{
public:
    explicit RecordsOutput(ResultsOutput& output) : m_output(output) {}
    bool OutputChampionship(const OutputDestination& destination, const std::vector<PrintableChampTable>& tables,
                            uint8_t roundsToCount, uint8_t numberOfRounds, bool bestToWorst, uint8_t tieBreak) override
    {
        return m_output.OutputChampionship(destination, tables, roundsToCount, numberOfRounds, bestToWorst, tieBreak);
    }
    bool OutputPersonalBests(const OutputDestination& destination,
                             const std::vector<CPersonalBestResultList>& lists) override
    {
        return m_output.OutputPersonalBests(destination, lists);
    }

private:
    ResultsOutput& m_output;
};

// Does the same for practice, again without owning the output.
class PracticeOutput : public IPracticeResultsOutput
{
public:
    explicit PracticeOutput(ResultsOutput& output) : m_output(output) {}
    bool OutputPracticeSession(const OutputDestination& destination,
                               const std::vector<DriverPracticeData>& drivers) override
    {
        return m_output.OutputPracticeSession(destination, drivers);
    }
    bool OutputPracticeDriver(const OutputDestination& destination, const DriverPracticeData& driver) override
    {
        return m_output.OutputPracticeDriver(destination, driver);
    }

private:
    ResultsOutput& m_output;
};

// Goes through the publisher rather than the output, and its calls return nothing, so callers get
// no success flag.
class RacePublishing : public IRaceResultsPublishing
{
public:
    explicit RacePublishing(MeetingPublisher& publisher) : m_publisher(publisher) {}
    void AutoPrintRaceResult(uint8_t roundType, uint8_t race, uint8_t round) override
    {
        m_publisher.AutoPrintRaceResult(roundType, race, round);
    }
    void AutoOutputRoundResults(uint8_t roundType, uint8_t round) override
    {
        m_publisher.AutoOutputRoundResults(roundType, round);
    }

private:
    MeetingPublisher& m_publisher;
};
} // namespace

MeetingPublisher& GetMeetingPublisher()
{
    // Built on the first call, which is also when the meeting and the output are fetched; later
    // calls return the same object.
    static MeetingPublisher publisher(GetMeeting(), GetProgramResultsOutput());
    return publisher;
}

// Connects the archive, meeting, records, race and practice code to this output.
void InstallResultsPublishing()
{
    ResultsOutput& output = GetProgramResultsOutput();
    MeetingPublisher& publisher = GetMeetingPublisher();
    // The first callback prints the members table and the second the driver list. Their signatures
    // are identical, so swapping them would compile and quietly exchange the two printouts.
    Archive::SetMembersOutput(
        [&output](const OutputDestination& destination, const std::vector<ArchiveMember*>& members) {
            return output.OutputArchiveMembers(destination, members);
        },
        [&output](const OutputDestination& destination, const std::vector<ArchiveMember*>& members) {
            return output.OutputArchiveDriverList(destination, members);
        });
    // The captured reference is to the static publisher, not to a local object, so the hook stays
    // usable after this function returns.
    Meeting::SetRebroadcastHook(
        [&publisher](uint8_t overallRound, uint8_t race) { publisher.RebroadcastResults(overallRound, race); });
    // The adapters are shared objects, but sharing covers only the adapters, not the output or
    // publisher they refer to.
    SetRecordsResultsOutput(std::make_shared<RecordsOutput>(output));
    SetRaceResultsPublishing(std::make_shared<RacePublishing>(publisher));
    SetPracticeResultsOutput(std::make_shared<PracticeOutput>(output));
}
