// Every kind of page of a small meeting, as HTML and as CSV, byte for byte against the files in
// tests/data/Publishing: listings with free car numbers, the standings of each qualifying type
// (ties included), heat results with lap-time grids, finals, a championship with dropped rounds,
// a practice driver and a whole web export. Names hold mark-up characters, quotes and
// Windows-1252 letters; times run from under ten seconds to over a thousand. Setting
// ZORVEL_WRITE_GOLDEN=1 writes the files instead, for a reviewer to check.
#include "PublishingTestSupport.h"

#include "Championship/ChampTable.h"
#include "Championship/Championship.h"
#include "Foundation/KVTException.h"
#include "Model/DriverPracticeData.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// Binary mode keeps line ends and Windows-1252 bytes as they are, which a byte for byte comparison
// needs. A file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One name for each member, taken by member number less one. The first literal is split after \xF1
// because a hex escape takes in every hex digit that follows, and the "e" of "ez" would become
// part of it.
const char* const cNames[] = {"Jos\xE9 N\xFA\xF1"
                              "ez",
                              "Tom \"Tiger\" & Co",
                              "<b>Ann</b> Lee",
                              "Bj\xF6rn \xC5str\xF6m",
                              "Li > Lu",
                              "Sam 'Ace' O'Neil",
                              "Kim",
                              "Zo\xEB & Max",
                              "Pat, Jr.",
                              "Ed <3",
                              "Al",
                              "Dee Dee"};
// Must not exceed the number of names above. The heats in SetUp are laid out for exactly twelve
// members.
constexpr uint16_t cMembers = 12;
constexpr uint8_t cPracticeRounds = 2;
constexpr uint8_t cQualifyingRounds = 4;
constexpr uint8_t cFinalRounds = 2;

// Laps and lap times that differ by driver and round; a few laps uncounted, a few drivers tied,
// one driver without a result in one round, and lap times from 9.95 s to 1,234.56 s.
LapTimeList LapsOf(uint16_t member, uint8_t round)
{
    LapTimeList laps;
    // The round is the overall one, practice rounds first, so this empties member 7's second
    // practice round.
    if (member == 7 && round == 1)
        return laps;
    // Gives 8 to 12 laps. Member 1 in round 0 has (3 + 0) % 5 = 3, so 11 laps.
    uint16_t count = static_cast<uint16_t>(8 + (member * 3 + round) % 5);
    for (uint16_t lap = 0; lap < count; ++lap) {
        // Times run from 9.95 to 12.54 s. The first lap of member 1 in round 0 is 995 + 37 = 1032,
        // or 10.32 s.
        uint32_t time = 995 + (member * 37 + round * 11 + lap * 7) % 260;
        // The third lap exists in any non-empty list, as the count is at least 8. In overall round
        // 4 this long lap is also an uncounted one, since 12 + 2 + 4 divides by 6.
        if (member == 12 && lap == 2)
            time = 123456;
        laps.emplace_back(time, (member + lap + round) % 6 == 0 ? 0 : 1);
    }
    return laps;
}

// Derives the result from the laps, so total, count and fastest agree with the lap list. Uncounted
// laps stay in the list for the grid but add nothing to the figures. An empty list stores zeros.
void GiveLaps(Driver& driver, uint8_t overallRound, const LapTimeList& laps)
{
    uint32_t total = 0;
    uint32_t fastest = 0;
    uint16_t counted = 0;
    for (const auto& lap : laps)
        if (lap.IsCounted()) {
            total += lap.GetTime();
            ++counted;
            // Zero stands for no fastest lap yet, so the first counted lap is taken whatever its
            // time.
            if (fastest == 0 || lap.GetTime() < fastest)
                fastest = lap.GetTime();
        }
    driver.GetRaceResult(overallRound).Set(total, counted, fastest, laps);
}
} // namespace

// SetUp builds one fixed meeting and PublishAll turns it into pages in the temporary folder,
// returning their names; Check then compares each page with its stored file. The pages depend on
// the exact data, so a change to a member, lap or setting here changes the stored files too.
class GoldenMeetingTest : public PublishingTest
{
protected:
    void SetUp() override
    {
        PublishingTest::SetUp();
        Settings& settings = Settings::Get();
        settings.SetPrintArchiveNumbers(1);
        settings.SetPrintFormulas(1);
        settings.SetPrintNoLapTimes(12);
        meeting.SetDescription("Golden <Cup> & Trophy");
        meeting.SetDate("03/04/2026");
        meeting.SetPracticeRounds(cPracticeRounds);
        meeting.SetQualifyingRounds(cQualifyingRounds);
        meeting.SetQualifyingCountRounds(3);
        meeting.SetFinalRounds(cFinalRounds);
        meeting.SetFinalCountRounds(1);
        for (uint16_t m = 1; m <= cMembers; ++m) {
            GetArchive().AddMember(ArchiveMember(m, cNames[m - 1], static_cast<uint8_t>(m % 2),
                                                 static_cast<uint8_t>(m % 3 == 0 ? 255 : m % 3), 50, 255, 255, 0, 0, 0),
                                   true);
            // Two heats of six; car 3 of the first heat is free.
            uint8_t race = m <= 6 ? 0 : 1;
            // Members 1 and 2 take slots 0 and 1, members 3 to 6 take slots 3 to 6, and slot 2
            // stays empty. Members 7 to 12 fill slots 0 to 5 of the second heat.
            uint8_t slot = static_cast<uint8_t>(m <= 6 ? (m >= 3 ? m : m - 1) : m - 7);
            Book(m, race, slot);
        }
        for (uint8_t round = 0; round < cPracticeRounds + cQualifyingRounds; ++round)
            for (uint16_t m = 1; m <= cMembers; ++m)
                GiveLaps(meeting.GetDriver(m), round, LapsOf(m, round));
        // Drivers 9 and 10 level in every round.
        for (uint8_t round = 0; round < cPracticeRounds + cQualifyingRounds; ++round)
            GiveLaps(meeting.GetDriver(10), round, LapsOf(9, round));
    }

    // A and B finals over the two heats; only the A final has run, and only its first leg.
    void SortFinals()
    {
        meeting.GetRaceEntry(0).SetFinalRank(0);
        meeting.GetRaceEntry(1).SetFinalRank(1);
        for (uint16_t m = 1; m <= cMembers; ++m) {
            Driver& driver = meeting.GetDriver(m);
            // The heat's race and slot are kept apart from the current ones, so the heats can
            // still be listed once the race table stands for the finals.
            driver.SetHeatRace(driver.GetRace());
            driver.SetHeatSlot(driver.GetCarNo());
        }
        meeting.SetCurrentRoundTypeOnly(eFinalRound);
        uint8_t leg = meeting.GetOverallRoundNo(eFinalRound, 0);
        // The round passed to LapsOf is shifted by the member number, which gives the final other
        // laps than the same formula gave the heats. Only members 1 to 6, the A final, get a
        // result.
        for (uint16_t m = 1; m <= 6; ++m)
            GiveLaps(meeting.GetDriver(m), leg, LapsOf(m, static_cast<uint8_t>(leg + m)));
    }

    void Check(const std::string& name)
    {
        std::string golden = std::string(ZORVEL_TEST_DATA_DIR) + "/Publishing/" + name;
        std::string produced = folder.File(name);
        // A missing page would read as empty text, so it is reported here by name first.
        ASSERT_TRUE(std::filesystem::exists(produced)) << name;
        // Only a value that starts with 1 writes the file. Nothing is compared in that case.
        if (const char* write = std::getenv("ZORVEL_WRITE_GOLDEN"); write && *write == '1') {
            std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
            std::ofstream(golden, std::ios::binary) << ReadFile(produced);
            return;
        }
        EXPECT_EQ(ReadFile(produced), ReadFile(golden)) << name;
    }

    // The destination takes a plain character pointer, so the path is kept in m_names to outlive
    // this call. A later call may move the stored strings; use each destination before asking for
    // the next.
    OutputDestination To(OutputType type, const std::string& name)
    {
        m_names.push_back(folder.File(name + (type == eHtmlFileOutput ? ".htm" : ".csv")));
        return OutputDestination(type, m_names.back().c_str(), 1);
    }

    // The pages of one type, named by what they hold.
    std::vector<std::string> PublishAll(OutputType type)
    {
        std::vector<std::string> pages;
        // Notes the file name and makes the destination in one step, so each page asked for is
        // also checked.
        auto page = [&](const std::string& name) {
            pages.push_back(name + (type == eHtmlFileOutput ? ".htm" : ".csv"));
            return To(type, name);
        };
        publisher.OutputRaceListings(page("listing"));
        publisher.OutputScrutineeringList(page("scrutineering"));
        publisher.OutputAlphabeticalDriverList(page("drivers"), PrintFieldList());
        publisher.OutputPracticeRoundResults(page("practice_overall"), cPracticeRounds - 1);
        publisher.OutputPracticeHeat(page("practice_heat"), 0, 1, true);
        // Each kind is published after the first and after the last qualifying round, the latter
        // with a round to drop, as three of the four count.
        for (uint8_t kind = eSortOnLapsAndTime; kind <= eSortOnBestConsecLaps; ++kind) {
            meeting.SetQualifyingType(kind);
            for (uint8_t round : {uint8_t{0}, uint8_t{cQualifyingRounds - 1}})
                publisher.OutputQualifyingRoundResults(
                    page("qualifying_type" + std::to_string(kind) + "_round" + std::to_string(round)), round);
        }
        meeting.SetQualifyingType(eSortOnPoints);
        publisher.OutputQualifyingHeat(page("heat_with_laps"), 0, 2, true, false);
        publisher.OutputQualifyingHeat(page("heat"), 1, 3, false, false);
        publisher.OutputAllQualifyingHeats(page("all_heats"), true, false);

        // Points come from (m * 7 + round * 5) % 20: member 1 gets 7, 12 and 17, member 3 gets 1,
        // 6 and 11. The remainder keeps them below the winner's 20.
        ChampTable table;
        table.SetPointsForWinner(20);
        for (uint16_t m = 1; m <= 4; ++m) {
            table.AddMember(m);
            for (uint8_t round = 0; round < 3; ++round)
                table.SetPoints(m, round, static_cast<uint16_t>((m * 7 + round * 5) % 20));
        }
        PrintableChampTable printable;
        std::snprintf(printable.title, sizeof printable.title, "%s", "Class <1> & Co");
        // Only a pointer is stored, so the table must live until the championship has been output.
        printable.table = &table;
        printable.formula = 1;
        output.OutputChampionship(page("championship"), {printable}, 2, 3, false, 0);

        DriverPracticeData practice(0, 1234567);
        // Fifteen hits at even steps of 2013, from 10000 to 38182, leave fourteen equal gaps.
        for (uint32_t hit = 0; hit <= 14; ++hit)
            practice.AddHit(10000 + hit * 2013, 100, 5, 600, 30000);
        output.OutputPracticeDriver(page("practice_driver"), practice);

        // Must come after the heat and qualifying pages: it switches the meeting to the finals and
        // adds results.
        SortFinals();
        publisher.OutputFinal(page("final"), 0, 0, true, false);
        publisher.OutputFinalLegResults(page("final_leg"), 0);
        publisher.OutputFinalRaceOverall(page("final_overall"), 0, 0);
        publisher.OutputAllFinals(page("all_finals"), false, false);
        return pages;
    }

    TempFolder folder;

private:
    std::vector<std::string> m_names;
};

// All pages are published before the first is compared, so an exception in one of them ends the
// test with its message and no page checked.
TEST_F(GoldenMeetingTest, EveryPageAsHtml)
{
    try {
        for (const std::string& name : PublishAll(eHtmlFileOutput))
            Check(name);
    } catch (KVTException& e) {
        FAIL() << e.GetMessage();
    }
}

TEST_F(GoldenMeetingTest, EveryPageAsCsv)
{
    try {
        for (const std::string& name : PublishAll(eCsvFileOutput))
            Check(name);
    } catch (KVTException& e) {
        FAIL() << e.GetMessage();
    }
}

TEST_F(GoldenMeetingTest, WebExportAfterTheFinalsSort)
{
    try {
        // Without the sort the export leaves out its finals sections.
        SortFinals();
        ASSERT_TRUE(publisher.SaveWebResults(folder.File("web.htm").c_str(), false, false));
        for (const char* name : {"web.htm", "web_PracticeHeats.htm", "web_PracticeOverall.htm", "web_Heats.htm",
                                 "web_QualifyingOverall.htm", "web_Finals.htm", "web_FinalsOverall.htm"})
            Check(name);
    } catch (KVTException& e) {
        FAIL() << e.GetMessage();
    }
}
