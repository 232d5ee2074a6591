// How the championship meets its neighbours: the archive's and the meeting's files, the
// screens' callbacks, and the results output and broadcast.
#include "ChampionshipTestSupport.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Adds three files that name one another, for the tests that load a meeting and watch what comes
// with it.
class ChampionshipLinksTest : public ChampionshipTest
{
protected:
    // An archive, a championship scoring it and a meeting naming both, saved in the folder.
    void SaveLinkedFiles()
    {
        AddMember(1, 0);
        AddMember(2, 1);
        // The archive is saved first because the championship takes its file name on the next
        // line, and the meeting is saved last because it names the other two.
        GetArchive().Save(File("club.kar").c_str());
        championship.SetArchiveFileName(GetArchive().GetFileName());
        championship.SetDescription("Winter Series");
        championship.Save(File("series.kch").c_str());
        meeting.SetArchiveFile(File("club.kar").c_str());
        meeting.SetChampionshipFile(File("series.kch").c_str());
        meeting.SaveAs(File("round1.kmt").c_str());
        // All three are emptied again, so whatever a test finds after loading round1.kmt can have
        // come from the files alone.
        meeting.Reset(false);
        championship.Clear(false);
        GetArchive().Clear(false);
    }
};

TEST_F(ChampionshipLinksTest, AnArchiveLoadPassesItsNameToTheMeetingAndTheChampionship)
{
    AddMember(1, 0);
    GetArchive().Save(File("club.kar").c_str());
    GetArchive().Clear(false);
    meeting.SetArchiveFile("");
    championship.SetArchiveFileName("");

    GetArchive().Load(File("club.kar").c_str(), true);
    EXPECT_EQ(std::string(meeting.GetArchiveFile()), File("club.kar"));
    EXPECT_EQ(std::string(championship.GetArchiveFileName()), File("club.kar"));

    // Documents that are not loaded are left alone.
    championship.Clear(false);
    // Saving under a new name passes that name on as well: the meeting moves from club.kar to
    // copy.kar, while the cleared championship stays without a name.
    GetArchive().Save(File("copy.kar").c_str());
    EXPECT_EQ(std::string(meeting.GetArchiveFile()), File("copy.kar"));
    EXPECT_FALSE(championship.HasArchiveFileName());
}

TEST_F(ChampionshipLinksTest, ANewMeetingResetsTheChampionshipWithItsSaveQuestion)
{
    // Counts how often the championship asks about saving. The answer true lets the reset go on.
    int queries = 0;
    Championship::SetSaveQueryCallback([&] {
        ++queries;
        return true;
    });
    championship.SetDescription("Unsaved");
    ASSERT_TRUE(championship.IsModified());
    meeting.New(false);
    EXPECT_EQ(queries, 1);
    EXPECT_FALSE(championship.IsLoaded());
    EXPECT_STREQ(championship.GetDescription(), "");

    // Keeping the files keeps the championship.
    championship.New();
    meeting.New(true);
    EXPECT_TRUE(championship.IsLoaded());
}

TEST_F(ChampionshipLinksTest, AMeetingNamingAChampionshipLoadsItAndItsArchive)
{
    SaveLinkedFiles();
    // This is the one file the test names: it brings in the championship, and member 2 below shows
    // that the archive came too. Following the links must not leave either document marked as
    // modified.
    meeting.Load(File("round1.kmt").c_str());
    EXPECT_TRUE(meeting.IsLoaded());
    EXPECT_FALSE(meeting.IsModified());
    EXPECT_TRUE(championship.IsLoaded());
    EXPECT_FALSE(championship.IsModified());
    EXPECT_STREQ(championship.GetDescription(), "Winter Series");
    EXPECT_EQ(std::string(championship.GetFileName()), File("series.kch"));
    EXPECT_EQ(std::string(GetArchive().GetFileName()), File("club.kar"));
    EXPECT_TRUE(GetArchive().MemberExists(2));
}

TEST_F(ChampionshipLinksTest, ADamagedChampionshipStillBringsTheMeetingsArchive)
{
    SaveLinkedFiles();
    auto bytes = ReadFileBytes(File("series.kch"));
    // Leaves 600 bytes of the championship file, so its load fails while the meeting file stays
    // whole.
    bytes.resize(600);
    WriteFileBytes(File("series.kch"), bytes);
    try {
        meeting.Load(File("round1.kmt").c_str());
        ADD_FAILURE() << "loaded";
    } catch (FileLoadException& e) {
        EXPECT_EQ(e.GetFileType(), eChampionshipFile);
    }
    // The exception does not undo the meeting, which stays loaded and unmodified and keeps the
    // name of the championship file. The archive is loaded too, although the championship that
    // also names it is not.
    EXPECT_TRUE(meeting.IsLoaded());
    EXPECT_FALSE(meeting.IsModified());
    EXPECT_EQ(std::string(meeting.GetChampionshipFile()), File("series.kch"));
    EXPECT_FALSE(championship.IsLoaded());
    EXPECT_TRUE(GetArchive().IsLoaded());
    EXPECT_TRUE(GetArchive().MemberExists(2));
}

TEST_F(ChampionshipLinksTest, TheStateCallbackHearsOfChangesSavesAndClears)
{
    std::vector<bool> states;
    Championship::SetStateCallback([&](bool saved) { states.push_back(saved); });
    championship.SetSaved();
    // The first call changes the tie break and reports false, for unsaved. The second sets the
    // same value and reports nothing, so four calls give three states: true from SetSaved, false
    // from the change, true from Clear.
    championship.SetTieBreak(eChampTieBreakNone);
    championship.SetTieBreak(eChampTieBreakNone);
    championship.Clear(false);
    EXPECT_EQ(states, (std::vector<bool>{true, false, true}));
    // Clear also puts the rules back: the tie break set above is gone, class tables give the
    // winner 100 points and formula tables 0.
    EXPECT_EQ(championship.GetTieBreak(), eChampTieBreakBestPoints);
    EXPECT_EQ(championship.GetClassTable(7).GetPointsForWinner(), 100);
    EXPECT_EQ(championship.GetFormulaTable(7, 4).GetPointsForWinner(), 0);
    EXPECT_STREQ(GetChampTieBreakChoiceText(1), "Countback (to dropped scores)");
}

TEST_F(ChampionshipLinksTest, PrintingToTheBroadcastOnlyBroadcasts)
{
    AddMember(1, 0);
    // Class and formula count from 0, while titles count formulas from 1: class 3 with formula 1
    // is listed as "Class3 - F2".
    AddMember(2, 3, 50, 1);
    championship.GetClassTable(0).AddMember(1);
    championship.SetFormulaPointsForWinner(3, 1, 10);
    championship.GetFormulaTable(3, 1).AddMember(2);
    championship.SetClassPointsForWinner(5, 100); // in use but empty: never listed
    auto log = InstallRecorders();

    // The flags choose the class tables alone and the recorder says it is not connected, yet both
    // kinds are sent and nothing is printed.
    EXPECT_TRUE(championship.Print(OutputDestination(eBroadcastOutput, nullptr, 1), true, false, false));
    ASSERT_EQ(log->calls.size(), 2u);
    EXPECT_EQ(log->calls[0].kind, "send classes");
    EXPECT_EQ(log->calls[0].titles, (std::vector<std::string>{"Class0"}));
    EXPECT_EQ(log->calls[1].kind, "send formulas");
    EXPECT_EQ(log->calls[1].titles, (std::vector<std::string>{"Class3 - F2"}));
}

TEST_F(ChampionshipLinksTest, PrintingPrintsTheChosenTablesAndBroadcastsAllWhileConnected)
{
    AddMember(1, 0);
    AddMember(2, 3, 50, 1);
    championship.GetClassTable(0).AddMember(1);
    championship.SetFormulaPointsForWinner(3, 1, 10);
    championship.GetFormulaTable(3, 1).AddMember(2);
    auto log = InstallRecorders();
    const OutputDestination printer(ePrinterOutput, nullptr, 1);

    EXPECT_TRUE(championship.Print(printer, false, true, false));
    ASSERT_EQ(log->calls.size(), 1u);
    EXPECT_EQ(log->calls[0].kind, "print");
    EXPECT_EQ(log->calls[0].titles, (std::vector<std::string>{"Class3 - F2"}));

    log->calls.clear();
    log->connected = true;
    // The print holds the chosen class table, but the broadcast gets classes and formulas alike,
    // after the print.
    EXPECT_TRUE(championship.Print(printer, true, false, true));
    ASSERT_EQ(log->calls.size(), 3u);
    EXPECT_EQ(log->calls[0].titles, (std::vector<std::string>{"Class0"}));
    EXPECT_EQ(log->calls[1].kind, "send classes");
    EXPECT_EQ(log->calls[2].kind, "send formulas");

    // Nothing without a championship; no broadcast installed: the broadcast's own error.
    championship.Clear(false);
    log->calls.clear();
    EXPECT_FALSE(championship.Print(printer, true, true, false));
    EXPECT_TRUE(log->calls.empty());
    championship.New();
    championship.GetClassTable(0).AddMember(1);
    SetRecordsBroadcast(nullptr);
    // The same missing broadcast is an exception from Broadcast and a plain false from
    // TryBroadcast.
    EXPECT_THROW(championship.Broadcast(), VantorException);
    EXPECT_FALSE(championship.TryBroadcast());
}

} // namespace
