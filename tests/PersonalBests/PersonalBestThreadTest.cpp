// The end of a meeting adds results on the race thread while a screen reads the store's lists.
#include "PersonalBestTestSupport.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/ThreadDatabase.h"

#include <atomic>

namespace {

using PersonalBestThreadTest = PersonalBestTest;

TEST_F(PersonalBestThreadTest, ListsStayReadableWhileTheRaceThreadAddsAndSaves)
{
    QualifyingMeeting(8);
    const std::string path = File("PersonalBests.kpb");
    store.AddMeetingResults(GetArchive(), meeting, false);
    const int reportsBefore = GetAssertionReportCount();

    constexpr int cMeetings = 20;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    ThreadHandle raceThread = CreateNamedThread("PBTestRaceThread", [&] {
        try {
            for (int i = 0; i < cMeetings; ++i) {
                // Every other pass replaces the results of a meeting added before, freeing records
                // that the reader may still hold.
                meeting.SetDescription(("Club Day " + std::to_string(i / 2)).c_str());
                GiveResult(meeting.GetDriver(1), meeting.GetOverallRoundNo(eQualifyingRound, 0),
                           static_cast<uint16_t>(30 + i), 30000);
                store.AddMeetingResults(GetArchive(), meeting, false);
                if (i % 10 == 9)
                    store.DeleteMeeting(1);
                store.Save(path.c_str());
            }
        } catch (KVTException& e) {
            ++failures;
            ADD_FAILURE() << e.GetMessage();
        }
        done = true;
    });
    ASSERT_TRUE(raceThread);

    int reads = 0;
    uint64_t lapsSeen = 0;
    while (!done || reads < 5) {
        std::vector<CPersonalBestResultList> lists;
        store.GetAllBestResults(lists);
        for (const auto& list : lists)
            for (const auto& result : list.GetResults())
                lapsSeen += result->GetLaps() + std::strlen(result->GetDriverName());
        if (auto best = store.GetDriverBest("Driver 1", 3, "Touring"))
            lapsSeen += best->GetLaps();
        ++reads;
    }
    raceThread->Join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(lapsSeen, 0u);
    EXPECT_EQ(GetAssertionReportCount(), reportsBefore);
    // The last save holds the store as the race thread left it.
    CPersonalBestManager saved;
    saved.Load(path.c_str());
    EXPECT_EQ(saved.GetResultCount(), store.GetResultCount());
    EXPECT_EQ(saved.GetDriverBest("Driver 1", 3, "Touring")->GetLaps(), 30 + cMeetings - 1);
}

} // namespace
