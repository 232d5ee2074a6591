/*
 * Checks how result tables become listing requests, and how listings and race results travel
 * through the manager to the fake library. The first tests write a small table into a MemoryOutput
 * and hand it to the builder directly. The later ones go through a connected manager or the
 * installed broadcast seams, and wait for the queue to be idle before reading what the library
 * received.
 */
#include "ManagerFixture.h"
#include "Model/Driver.h"
#include "Model/OutputServices.h"
#include "ResultsOutput/MemoryOutput.h"
#include "ResultsOutput/VantorListing.h"
#include "ResultsOutput/VantorResultsOutput.h"

#include <gtest/gtest.h>

using namespace VantorDll;

namespace {
// One value of a row; field must match the column number given in the header. A greyed cell is how
// a dropped score reaches the builder.
struct Cell
{
    uint8_t field;
    const char* text;
    bool greyed = false;
};

// One memory table: its title, a header row and rows of (member number, cells).
class MemoryTable
{
public:
    // Leaves the table open after its header row, so rows can follow. The calls must keep this
    // order: job, table, header, rows, and then the end of the table in Done().
    explicit MemoryTable(const char* title, const std::vector<std::pair<uint8_t, const char*>>& header)
    {
        HeadingLines headings = {};
        m_memory.StartJob(headings, nullptr, nullptr, 1, 0);
        m_memory.StartTable(0, title, "Sub");
        m_memory.StartHeaderRow();
        for (const auto& [field, name] : header)
            m_memory.WriteCell(field, name, true, false, false);
        m_memory.EndHeaderRow(0);
    }
    // Returns the table itself so that calls can be chained. The member number travels with the
    // row, not in a cell, and is what the builder turns into the archive number.
    MemoryTable& Row(int16_t member, const std::vector<Cell>& cells)
    {
        m_memory.StartRow(member);
        for (const Cell& cell : cells)
            m_memory.WriteCell(cell.field, cell.text, false, cell.greyed, false);
        m_memory.EndRow(0);
        return *this;
    }
    // Ends the table, so it comes after the last Row(). The result refers to a member, so this
    // object must outlive its use.
    MemoryOutput& Done()
    {
        m_memory.EndTable();
        return m_memory;
    }

private:
    MemoryOutput m_memory;
};

class BroadcastListingTest : public ManagerFixture
{
protected:
    VantorListingBuilder builder{meeting, GetArchive(), GetChampionship()};
    CreateListingRequest request;
};

TEST_F(BroadcastListingTest, OnlyListedColumnsBecomeFieldsAndEveryRowKeepsTheirValues)
{
    // Column 4 is the one that is not listed: five columns give four fields, with 1, 2, 3 and 13
    // becoming types 1, 2, 3 and 4. The row values must shift with them, so the result text is
    // found at index 3 and "12" is dropped.
    MemoryTable table("", {{1, "Pos"}, {2, "Car"}, {3, "Name"}, {4, "Laps"}, {13, "Result"}});
    table.Row(7, {{1, "1"}, {2, "3"}, {3, "Ann"}, {4, "12"}, {13, "12/5:01.23"}});
    table.Row(42, {{1, "2"}, {2, "4"}, {3, "Visitor"}, {4, "11"}, {13, "11/5:00.00"}});
    builder.FillListingFromMemoryOutput(table.Done(), request);

    ASSERT_EQ(request.Sections.GetSize(), 1);
    const ListingSection& section = request.Sections[0];
    // An empty table title is replaced by eight question marks.
    EXPECT_STREQ(section.Title, "????????");
    EXPECT_STREQ(section.SubTitle, "Sub");
    ASSERT_EQ(section.Fields.GetSize(), 4);
    const int8_t types[] = {1, 2, 3, 4};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(section.Fields[i].FieldType, types[i]);
        // These columns are sent by type alone; their headings "Pos", "Car" and so on are not
        // passed on.
        EXPECT_STREQ(section.Fields[i].CustomTitle, "");
    }
    ASSERT_EQ(section.Drivers.GetSize(), 2);
    EXPECT_EQ(section.Drivers[0].ArchiveNumber, 7);
    ASSERT_EQ(section.Drivers[0].Fields.GetSize(), 4);
    EXPECT_STREQ(section.Drivers[0].Fields[2].Value, "Ann");
    EXPECT_STREQ(section.Drivers[0].Fields[3].Value, "12/5:01.23");
    EXPECT_EQ(section.Drivers[0].Fields[3].FieldState, 1);
    // A member not booked into the meeting goes out without a number.
    EXPECT_EQ(section.Drivers[1].ArchiveNumber, 0);
}

TEST_F(BroadcastListingTest, RoundPointsKeepTheirHeadingAndADroppedScoreIsMarked)
{
    // Both round columns carry the number 23, so the type alone cannot tell them apart and the
    // heading has to go along as the custom title. They become type 9, and column 22 becomes type
    // 10.
    MemoryTable table("Class0", {{3, "Name"}, {23, "R1"}, {23, "R2"}, {22, "Points"}});
    table.Row(7, {{3, "Ann"}, {23, "10", true}, {23, "20"}, {22, "20"}});
    builder.FillListingFromMemoryOutput(table.Done(), request);
    const ListingSection& section = request.Sections[0];
    EXPECT_STREQ(section.Title, "Class0");
    ASSERT_EQ(section.Fields.GetSize(), 4);
    EXPECT_EQ(section.Fields[1].FieldType, 9);
    EXPECT_STREQ(section.Fields[2].CustomTitle, "R2");
    EXPECT_EQ(section.Fields[3].FieldType, 10);
    // The greyed "10" gets state 2, while the "20" beside it keeps the ordinary state 1.
    EXPECT_EQ(section.Drivers[0].Fields[1].FieldState, 2);
    EXPECT_EQ(section.Drivers[0].Fields[2].FieldState, 1);
}

TEST_F(BroadcastListingTest, ARowShortOfCellsRaisesAndLongTextsAreCut)
{
    MemoryTable table(std::string(300, 'T').c_str(), {{1, "Pos"}, {3, "Name"}});
    // One cell under two listed columns: the builder raises instead of sending values that no
    // longer line up with their fields.
    table.Row(7, {{1, "1"}});
    EXPECT_EQ(TextOf([&] { builder.FillListingFromMemoryOutput(table.Done(), request); }),
              "Mismatch between MemoryOutputList Cells and Fields");

    MemoryTable longer("Title", {{3, "Name"}});
    longer.Row(7, {{3, std::string(80, 'n').c_str()}});
    // The same request is used again after the failure. Its first section must be the new table,
    // so the failed build may not leave a section behind. The 80 characters are cut to 50.
    builder.FillListingFromMemoryOutput(longer.Done(), request);
    EXPECT_EQ(std::strlen(request.Sections[0].Drivers[0].Fields[0].Value), 50u);
}

TEST_F(BroadcastListingTest, AListingThatCannotBeBuiltQueuesNothing)
{
    Connect();
    const size_t before = fake.Operations().size();
    // The round type is refused before anything is queued, so not even a configuration goes out.
    // Waiting for idle below gives a wrongly queued request time to show up.
    EXPECT_EQ(RaisedBy([&] { manager->SendRaceListing({}, {}, 2); }), (Raised{74, "Unknown round type"}));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(fake.Operations().size(), before);
    EXPECT_EQ(manager->GetPendingCount(), 0);
}

TEST_F(BroadcastListingTest, AHeatListingIsRenderedAndSentAfterTheConfiguration)
{
    Connect();
    meeting.SetDescription("Club Meeting 2"); // the configuration changed: it goes out again
    std::vector<::Driver*> drivers;
    meeting.GetDriversOfRace(drivers, 0);
    DriverList list;
    list.SetTitle("Heat 1");
    list.GetDrivers() = drivers;
    manager->SendRaceListing({&list}, {}, eQualifyingRound);
    ASSERT_TRUE(Idle());
    // Connecting has already sent its own calls, so only the last two are compared: the changed
    // configuration must come directly before the listing.
    auto ops = fake.Operations();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[ops.size() - 2], "ConfigureMeeting");
    EXPECT_EQ(ops.back(), "CreateListing");
    auto listing = fake.Requests<CreateListingRequest>("CreateListing")[0];
    EXPECT_STREQ(listing->Token, "T1");
    EXPECT_STREQ(listing->MeetingCode, "M1");
    // This 2 is the listing type sent for a qualifying round. It is a different numbering from the
    // round type, where 2 is refused as unknown.
    EXPECT_EQ(listing->ListingType, 2);
    ASSERT_EQ(listing->Sections.GetSize(), 1);
    EXPECT_STREQ(listing->Sections[0].Title, "Heat 1");
    EXPECT_EQ(listing->Sections[0].Drivers.GetSize(), 2);
}

TEST_F(BroadcastListingTest, TheBroadcastOutputAndSeamsReachTheManager)
{
    // The global seams now point at this test's manager through a plain pointer, so they have to
    // be reset to null before the fixture destroys it. Installing alone does not connect.
    InstallVantorBroadcast(manager.get());
    EXPECT_FALSE(IsMeetingBroadcast());
    GetMeetingBroadcast()->ConnectMeeting();
    EXPECT_TRUE(IsMeetingBroadcast());
    EXPECT_TRUE(GetRecordsBroadcast()->IsConnected());

    std::vector<::Driver*> drivers;
    meeting.GetDriversOfRace(drivers, 0);
    DriverList list;
    list.GetDrivers() = drivers;
    OutputDestination printer(ePrinterOutput, nullptr, 1);
    // The result goes in through the general output interface, with a printer destination, and
    // must still arrive as one SetRaceResults request.
    EXPECT_TRUE(GetResultsOutput(eBroadcastOutput)->OutputRaceResult(printer, list, 0, 0, 0, false, false, nullptr));
    GetMeetingBroadcast()->Disconnect();
    EXPECT_FALSE(IsMeetingBroadcast());
    InstallVantorBroadcast(nullptr);
    EXPECT_EQ(GetBroadcastConnection(), nullptr);
    // Idle is awaited only after disconnecting and uninstalling: a result queued before that must
    // still be sent.
    ASSERT_TRUE(Idle());
    EXPECT_EQ(fake.Requests<SetRaceResultsRequest>("SetRaceResults").size(), 1u);
}
} // namespace
