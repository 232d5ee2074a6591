/*
 * Checks the rules behind the Archive screen without opening a window: how a search text is read,
 * where editor fields go, how values turn into text and back, which member buttons are on, and how
 * classes and transponders are listed. The tests pass literal input to free functions and compare
 * what comes back. They share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "Forms/TransponderSelectRules.h"
#include "Foundation/CalendarDate.h"
#include "Frames/ArchiveScreenRules.h"

using Kind = MemberSearch::Kind;

TEST(ArchiveScreenRulesTest, SearchTextsAskForNumbersAssociationNumbersOrNames)
{
    // Leading zeros do not count, and 70000 is cut to 65534 instead of wrapping to 4464. B or R in
    // either case asks for an association number only if digits alone follow and give a value
    // above zero that fits 64 bits. B12x, B0 and the long run of nines therefore fall back to a
    // name.
    struct Case
    {
        const char* text;
        Kind kind;
        uint16_t archiveNumber;
        uint64_t associationNumber;
    } cases[] = {
        {"12", Kind::ArchiveNumber, 12, 0},
        {"0012", Kind::ArchiveNumber, 12, 0},
        {"70000", Kind::ArchiveNumber, 65534, 0},
        {"b12345", Kind::AssociationNumber, 0, 12345},
        {"R12345", Kind::AssociationNumber, 0, 12345},
        {"B", Kind::Name, 0, 0},
        {"Bx1", Kind::Name, 0, 0},
        {"B12x", Kind::Name, 0, 0},
        {"B0", Kind::Name, 0, 0},
        {"r99999999999999999999999", Kind::Name, 0, 0},
        {"0", Kind::Name, 0, 0},
        {"smith", Kind::Name, 0, 0},
        {"", Kind::Name, 0, 0},
    };
    for (const Case& c : cases) {
        MemberSearch search = ParseMemberSearch(c.text);
        EXPECT_EQ(search.kind, c.kind) << c.text;
        EXPECT_EQ(search.archiveNumber, c.archiveNumber) << c.text;
        EXPECT_EQ(search.associationNumber, c.associationNumber) << c.text;
        // The name keeps the whole text, prefix letter included.
        if (c.kind == Kind::Name) {
            EXPECT_EQ(search.name, c.text);
        }
    }
}

namespace {
int TopOf(const EditorLayout& layout, EditorField field)
{
    // -1 tells that the field was not laid out.
    for (const EditorFieldPlace& place : layout.places) {
        if (place.field == field)
            return place.top;
    }
    return -1;
}
} // namespace

TEST(ArchiveScreenRulesTest, EditorFieldsStackWithoutGapsAndTabInTurn)
{
    // Rows are 52 apart and both columns start at 76. The left one ends with the transponder group
    // at 284, which takes 52 + 26 and reaches 362. The right one ends with Exclude at 336 and
    // reaches 388, so 388 decides the last row.
    EditorLayout all = GetEditorLayout({true, true, true, true, true, true, true, true});
    EXPECT_EQ(TopOf(all, EditorField::Name), 76);
    EXPECT_EQ(TopOf(all, EditorField::Class), 128);
    EXPECT_EQ(TopOf(all, EditorField::MemberType), 180);
    EXPECT_EQ(TopOf(all, EditorField::CarMake), 232);
    EXPECT_EQ(TopOf(all, EditorField::Transponders), 284);
    EXPECT_EQ(TopOf(all, EditorField::ArchiveNo), 76);
    EXPECT_EQ(TopOf(all, EditorField::Exclude), 336);
    // The row below the longer column: the right one here, the transponder group's second box
    // making the left one longer once paid and exclude are left out.
    EXPECT_EQ(TopOf(all, EditorField::LastRaced), 336 + 52);
    EditorLayout archive = GetEditorLayout({true, true, true, true, true, false, false, true});
    EXPECT_EQ(TopOf(archive, EditorField::LastRaced), 284 + 52 + 26);
    EXPECT_EQ(TopOf(all, EditorField::PersonalBest), TopOf(all, EditorField::LastRaced));
    EXPECT_EQ(all.minimumHeight, TopOf(all, EditorField::LastRaced) + 16 + 22 + 4);
    EXPECT_EQ(all.tabOrder,
              (std::vector<EditorField>{EditorField::MemberType, EditorField::Formula, EditorField::CarMake,
                                        EditorField::Association, EditorField::Transponders, EditorField::Paid,
                                        EditorField::Exclude}));

    // Hidden fields leave no gap; without transponders and personal bests neither shows.
    EditorFieldUse some;
    some.carMake = true;
    some.association = true;
    EditorLayout layout = GetEditorLayout(some);
    // Car make moves up from 232 into the row member type left free, association sits beside it in
    // the other column, and the last row follows at 180 + 52 = 232.
    EXPECT_EQ(TopOf(layout, EditorField::CarMake), 180);
    EXPECT_EQ(TopOf(layout, EditorField::Association), 180);
    EXPECT_EQ(TopOf(layout, EditorField::MemberType), -1);
    EXPECT_EQ(TopOf(layout, EditorField::Transponders), -1);
    EXPECT_EQ(TopOf(layout, EditorField::PersonalBest), -1);
    EXPECT_EQ(TopOf(layout, EditorField::LastRaced), 232);
    EXPECT_EQ(layout.tabOrder, (std::vector<EditorField>{EditorField::CarMake, EditorField::Association}));
}

TEST(ArchiveScreenRulesTest, EditorTextsAndBoxNumbers)
{
    EXPECT_EQ(LastRacedText(CalendarDate(5, 7, 2026)), "05/07/2026");
    EXPECT_EQ(LastRacedText(CalendarDate()), "");
    // The second value counts hundredths, so 6007 becomes 60.07 with its zero kept. The first is
    // padded to two places with a space.
    EXPECT_EQ(PersonalBestText(5, 12345), " 5 / 123.45");
    EXPECT_EQ(PersonalBestText(12, 6007), "12 / 60.07");
    // The editor puts a transponder known only to the meeting in brackets, so plain digits or a
    // missing bracket must give 0, for none.
    EXPECT_EQ(BracketedTransponder("(1234567)"), 1234567u);
    EXPECT_EQ(BracketedTransponder("1234567"), 0u);
    EXPECT_EQ(BracketedTransponder("(1234567"), 0u);
    EXPECT_EQ(BracketedTransponder(""), 0u);
    // An empty box counts as 0, and -1 reports text that is no number or does not fit. Field
    // limits are not applied here: 300 is read, though the editor refuses it as an ability.
    EXPECT_EQ(ReadBoxNumber(""), 0);
    EXPECT_EQ(ReadBoxNumber("300"), 300);
    EXPECT_EQ(ReadBoxNumber("3a"), -1);
    EXPECT_EQ(ReadBoxNumber("99999999999"), -1);
    // Starting from 1 shows that an empty box really writes 0. The value 12345678901 needs more
    // than 32 bits.
    uint64_t value = 1;
    EXPECT_TRUE(ReadBoxNumber64("", value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(ReadBoxNumber64("12345678901", value));
    EXPECT_EQ(value, 12345678901u);
    EXPECT_FALSE(ReadBoxNumber64("99999999999999999999999", value));
    EXPECT_FALSE(ReadBoxNumber64("-1", value));
}

TEST(ArchiveScreenRulesTest, MemberButtonsFollowTheEditorsState)
{
    // The first argument is the chosen archive number, 0 for none, and the second tells whether
    // the editor shows it. Copy takes the place of New once a member is shown.
    MemberButtonStates none = ChosenMemberButtons(0, false);
    EXPECT_TRUE(none.newVisible);
    EXPECT_FALSE(none.copyVisible);
    EXPECT_FALSE(none.addEnabled);
    EXPECT_FALSE(none.deleteEnabled);
    // A number the editor could not show counts as nothing shown.
    MemberButtonStates missing = ChosenMemberButtons(7, false);
    EXPECT_TRUE(missing.newVisible);
    EXPECT_FALSE(missing.deleteEnabled);
    MemberButtonStates shown = ChosenMemberButtons(7, true);
    EXPECT_FALSE(shown.newVisible);
    EXPECT_TRUE(shown.copyVisible);
    EXPECT_FALSE(shown.addEnabled);
    EXPECT_TRUE(shown.deleteEnabled);
    // A new member is not in the archive yet, so it can be added but not deleted.
    MemberButtonStates adding = NewMemberButtons(true);
    EXPECT_TRUE(adding.addEnabled);
    EXPECT_FALSE(adding.deleteEnabled);
    EXPECT_TRUE(adding.copyVisible);
}

TEST(ArchiveScreenRulesTest, ClassOrderPutsUnnamedClassesLastAndMovesStopAtTheEnds)
{
    // The result is indexed by class and holds its place. The first list takes 0 to 2, the second
    // goes on with 3 and 4, and class 3, in neither list, gets 255.
    std::array<uint8_t, 20> orders = ClassRunningOrders({4, 1, 7}, {0, 2});
    EXPECT_EQ(orders[4], 0);
    EXPECT_EQ(orders[1], 1);
    EXPECT_EQ(orders[7], 2);
    EXPECT_EQ(orders[0], 3);
    EXPECT_EQ(orders[2], 4);
    EXPECT_EQ(orders[3], 255);

    std::vector<uint8_t> none;
    std::vector<uint8_t> all;
    for (uint8_t i = 0; i < 20; ++i)
        all.push_back(i);
    std::array<uint8_t, 20> numbered = ClassRunningOrders(none, all);
    for (uint8_t i = 0; i < 20; ++i)
        EXPECT_EQ(numbered[i], i);

    // The return value is the item's index after the move, so a selection can follow it. Moves
    // past either end change nothing, and -1, no selection, comes back as it is.
    std::vector<uint8_t> list{5, 6, 7};
    EXPECT_EQ(MoveListItem(list, 0, true), 0);
    EXPECT_EQ(MoveListItem(list, 2, false), 2);
    EXPECT_EQ(list, (std::vector<uint8_t>{5, 6, 7}));
    EXPECT_EQ(MoveListItem(list, 2, true), 1);
    EXPECT_EQ(list, (std::vector<uint8_t>{5, 7, 6}));
    EXPECT_EQ(MoveListItem(list, -1, false), -1);
}

TEST(ArchiveScreenRulesTest, TransponderSelectColumnsRowsAndLoans)
{
    EXPECT_EQ(TransponderSelectTitles(1, 2, 2, "Final"),
              (std::vector<std::string>{"Tr No", "Practice 1", "Round 1", "Round 2", "Final 1", "Final 2"}));

    // Transponder 0 gets no row, and both results of 2000001 share one. Column 9 lies outside the
    // 4 asked for, so its text is dropped, yet 2000003 still gets a row of empty cells.
    std::vector<UnknownResultCell> results = {
        {2000001, 1, " 5 / 300.00"}, {0, 1, " 9 / 300.00"},   {2000002, 0, " 4 / 301.00"},
        {2000001, 3, " 6 / 300.10"}, {2000003, 9, "ignored"},
    };
    std::vector<UnknownTransponderRow> rows = BuildUnknownTransponderRows(results, 4);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].transponder, 2000001u);
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"", " 5 / 300.00", "", " 6 / 300.10"}));
    EXPECT_EQ(rows[1].transponder, 2000002u);
    EXPECT_EQ(rows[1].cells[0], " 4 / 301.00");
    EXPECT_EQ(rows[2].cells, std::vector<std::string>(4));

    // 5555555 is held by another driver; the member's own loan stays on offer.
    auto held = [](uint32_t loan) { return loan == 5555555 || loan == 7777777; };
    // The choices after <None> are ordered as text and not by value, which puts 10045 before
    // 7777777 and 9 last.
    std::vector<LoanChoice> choices = LoanTransponderChoices({9, 5555555, 10045, 0, 7777777}, 7777777, held);
    std::vector<std::string> texts;
    for (const LoanChoice& choice : choices)
        texts.push_back(choice.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"<None>", "10045", "7777777", "9"}));
    EXPECT_EQ(choices.front().transponder, 0u);
    EXPECT_EQ(choices[2].transponder, 7777777u);
}
