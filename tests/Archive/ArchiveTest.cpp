/*
 * Tests the archive as a whole: its numbered members, the lists of car makes, member types and
 * classes, the searches and sorted lists, and the life cycle of the document from new through
 * modified and saved to cleared. Each test gets a fresh archive with a recording screen, which
 * notes state reports and questions to save. Changes made straight on a member or list entry must
 * reach the archive and mark it modified, so many tests call SetSaved first to get a known start.
 * The file name pass-on and the member output are hooks of the class, not of one archive, and have
 * to be removed after use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Archive/Archive.h"
#include "Archive/ArchiveTestSupport.h"
#include "Archive/TextCompare.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"

namespace {

// Runs the action and returns the text of the exception raised, so that a test can compare text
// and code together. `code` is written only when something is raised; callers set it to 0 or reuse
// an older value and must allow for that.
template <typename Action> std::string KvtTextOf(Action action, uint8_t* code = nullptr)
{
    try {
        action();
    } catch (KVTException& e) {
        if (code)
            *code = e.GetTypeCode();
        return e.GetMessage();
    }
    // A text no test expects, so an action that wrongly succeeds fails the comparison.
    return "(nothing raised)";
}

class ArchiveTest : public ::testing::Test
{
protected:
    // The pass-on is shared by the class and would otherwise carry over into the next test. The
    // destructor body runs before the members below are destroyed.
    ~ArchiveTest() override { Archive::SetFileNamePassOn(nullptr); }

    Archive archive;
    RecordingArchiveScreen screen;

    // Reduces a member list to its numbers, in the same order, so that whole lists can be compared
    // at once.
    std::vector<uint16_t> Numbers(const std::vector<ArchiveMember*>& members)
    {
        std::vector<uint16_t> numbers;
        for (const ArchiveMember* member : members)
            numbers.push_back(member->GetNumber());
        return numbers;
    }
};

TEST_F(ArchiveTest, FreshArchiveHoldsTheDefaultLists)
{
    EXPECT_EQ(archive.GetState(), eDocumentNotLoaded);
    EXPECT_FALSE(archive.IsLoaded());
    EXPECT_FALSE(archive.HasFileName());
    const char* makes[] = {"ARC",        "Associated", "Awesomatix", "Capricorn", "Infinity", "Kyosho", "Losi",
                           "Schumacher", "Serpent",    "Sworkz",     "Tamiya",    "Xpress",   "Xray",   "Yokomo"};
    // All lists have 20 places. The 14 default makes fill places 0 to 13, and the other six have
    // empty names.
    for (uint8_t i = 0; i < 20; ++i)
        EXPECT_STREQ(archive.GetCarMake(i).GetName(), i < 14 ? makes[i] : "") << int(i);
    EXPECT_STREQ(archive.GetMemberType(0).GetName(), "Junior");
    EXPECT_STREQ(archive.GetMemberType(1).GetName(), "Senior");
    EXPECT_STREQ(archive.GetMemberType(2).GetName(), "Non-Member");
    EXPECT_STREQ(archive.GetMemberType(3).GetName(), "");
    std::vector<uint8_t> order;
    archive.GetClassOrder(order);
    std::vector<uint8_t> expected;
    for (uint8_t i = 0; i < 20; ++i) {
        expected.push_back(i);
        EXPECT_STREQ(archive.GetClassName(i), "");
        // Each class starts with its own index as running order, which is why the default class
        // order is simply 0 to 19.
        EXPECT_EQ(archive.GetClass(i).GetRunningOrder(), i);
    }
    EXPECT_EQ(order, expected);
    // GetClassName answers an index outside the list, or 255 for no class, with a placeholder,
    // where GetClass raises an exception.
    EXPECT_STREQ(archive.GetClassName(20), "???????????????");
    EXPECT_STREQ(archive.GetClassName(255), "???????????????");
}

TEST_F(ArchiveTest, AddMemberRefusesBadAndUsedNumbers)
{
    archive.AddMember(MakeMember(5, "Ann Lee"), false);
    struct Case
    {
        uint16_t number;
        uint8_t code;
        const char* text;
    } cases[] = {
        {0, 23, "Archive number is not valid."},
        {4096, 23, "Archive number is not valid."},
        {65535, 23, "Archive number is not valid."},
        {5, 22, "Archive number already in use."},
    };
    for (const auto& c : cases) {
        uint8_t code = 0;
        // Valid numbers run from 1 to 4095. The true argument accepts similar members, but it does
        // not get past a bad or used number.
        EXPECT_EQ(KvtTextOf([&] { archive.AddMember(MakeMember(c.number, "New Person"), true); }, &code), c.text);
        EXPECT_EQ(code, c.code);
    }
    // Neither the count nor the member already stored under 5 may change after the refusals.
    EXPECT_EQ(archive.GetMemberCount(), 1u);
    EXPECT_STREQ(archive.GetMember(5).GetName(), "Ann Lee");
    EXPECT_TRUE(archive.MemberExists(4095) == false);
    EXPECT_FALSE(archive.MemberExists(4096));
}

TEST_F(ArchiveTest, SimilarMemberInTheSameClassRaisesTheDuplicateQuestion)
{
    // The question quotes the class by name, so the class needs one here.
    archive.GetClass(2).SetName("Touring");
    archive.AddMember(MakeMember(10, "Ann Lee", 2, 1000001, 1000002, 987654321), false);

    struct Case
    {
        ArchiveMember member;
        const char* text;
    } cases[] = {
        {MakeMember(11, "ANN LEE", 2), "Archive Number 10 (Ann Lee) in Class Touring already exists.\nCreate Anyway?"},
        {MakeMember(11, "Bob Ray", 2, 0, 0, 987654321),
         "Archive Number 10 (Ann Lee) with BRCA Number 987654321 in Class Touring already exists.\nCreate Anyway?"},
        {MakeMember(11, "Bob Ray", 2, 1000002, 0),
         "Archive Number 10 (Ann Lee) with Transponder 1000002 in Class Touring already exists.\nCreate Anyway?"},
        {MakeMember(11, "Bob Ray", 2, 3000000, 1000001),
         "Archive Number 10 (Ann Lee) with Transponder 1000001 in Class Touring already exists.\nCreate Anyway?"},
    };
    // The stored member 10 is matched in turn by name in another case, by association number and
    // by each transponder. The slots do not matter: 1000002 is the second transponder of member 10
    // but the first of the new one, and 1000001 the other way round.
    for (const auto& c : cases) {
        try {
            archive.AddMember(c.member, false);
            ADD_FAILURE() << c.text;
        } catch (DuplicateMemberException& e) {
            EXPECT_EQ(e.GetMessage(), c.text);
            EXPECT_EQ(e.GetTypeCode(), 59);
        }
        // The exception stands for a question to the user, so nothing may have been added by then.
        // The same number 11 can be used again for the next case.
        EXPECT_FALSE(archive.MemberExists(11));
    }

    // Another class, no class, or forced: added.
    archive.AddMember(MakeMember(11, "Ann Lee", 3, 1000001), false);
    // Class 255 means no class, so this member is not compared although name, transponder and
    // association number all match.
    archive.AddMember(MakeMember(12, "Ann Lee", 255, 1000001, 0, 987654321), false);
    archive.AddMember(MakeMember(13, "Ann Lee", 2, 1000001), true);
    EXPECT_EQ(archive.GetMemberCount(), 4u);
}

TEST_F(ArchiveTest, FullArchiveHasNoFreeNumber)
{
    // Fills every valid number, 1 to 4095.
    for (uint16_t n = 1; n < 4096; ++n)
        archive.AddMember(MakeMember(n, "A B"), false);
    uint8_t code = 0;
    EXPECT_EQ(KvtTextOf([&] { archive.GetFreeNumber(); }, &code), "Archive is full. Please delete some members.");
    EXPECT_EQ(code, 1);
    archive.DeleteMember(2000);
    // 2000 is now the only number left, so the search has to find a gap inside the range and not
    // just go on from the highest number.
    EXPECT_EQ(archive.GetFreeNumber(), 2000);
}

TEST_F(ArchiveTest, DeleteClosesTheGapAndFreesTheNumber)
{
    // The numbers are added out of order, so that member 7 sits in the middle when it is deleted
    // and others lie behind it.
    for (uint16_t n : {3, 1, 7, 2, 4})
        archive.AddMember(MakeMember(n, ("Member " + std::to_string(n)).c_str()), false);
    archive.AddMember(MakeMember(5, "Member 5"), false);
    archive.AddMember(MakeMember(6, "Member 6"), false);
    archive.DeleteMember(7);
    EXPECT_FALSE(archive.MemberExists(7));
    // The numbers 1 to 6 are in use, so 7 is the lowest one free.
    EXPECT_EQ(archive.GetFreeNumber(), 7);
    // Looking up each remaining member again shows that the deletion did not leave a number
    // pointing at the wrong member.
    for (uint16_t n : {1, 2, 3, 4, 5, 6})
        EXPECT_EQ(archive.GetMember(n).GetNumber(), n);
    EXPECT_THROW(archive.GetMember(7), UnknownMemberException);

    uint8_t code = 0;
    // A number outside the range gives code 23, while 7, valid but no longer used, raises
    // UnknownMemberException.
    KvtTextOf([&] { archive.DeleteMember(4096); }, &code);
    EXPECT_EQ(code, 23);
    EXPECT_THROW(archive.DeleteMember(7), UnknownMemberException);
    archive.GetMember(4).Lock();
    KvtTextOf([&] { archive.DeleteMember(4); }, &code);
    // A locked member cannot be deleted and stays in the archive. `code` still held 23, so 28 can
    // only come from this call.
    EXPECT_EQ(code, 28);
    EXPECT_TRUE(archive.MemberExists(4));
}

TEST_F(ArchiveTest, GetMemberOfUnknownNumbers)
{
    archive.AddMember(MakeMember(1, "A B"), false);
    // GetMember makes no difference between numbers that are unused and numbers that are out of
    // range: 2 and 5000 give the same kind of exception and text.
    for (uint16_t n : {0, 2, 4095, 4096, 5000}) {
        try {
            archive.GetMember(n);
            ADD_FAILURE() << n;
        } catch (UnknownMemberException& e) {
            EXPECT_EQ(e.GetMessage(), "'" + std::to_string(n) + "' is not an existing archive number.");
        }
    }
}

TEST_F(ArchiveTest, TransponderHolderWhoRacedLastWins)
{
    struct Case
    {
        CalendarDate first, second;
        uint16_t expected;
    } cases[] = {
        {CalendarDate(), CalendarDate(), 2}, // a holder who never raced gives way
        {CalendarDate(1, 1, 2024), CalendarDate(), 1},
        {CalendarDate(), CalendarDate(1, 1, 2020), 2},
        {CalendarDate(1, 1, 2024), CalendarDate(2, 1, 2024), 2},
        {CalendarDate(1, 2, 2024), CalendarDate(2, 1, 2024), 1},
        {CalendarDate(1, 1, 2024), CalendarDate(1, 1, 2024), 1}, // equal dates: list order
    };
    // Both members carry the transponder, one in each slot. A later holder replaces an earlier one
    // if that one never raced or raced on an earlier day. With no dates at all the second
    // therefore wins, and with equal dates the first stays. 1 February beats 2 January, so the
    // month must be compared before the day.
    for (const auto& c : cases) {
        Archive local;
        ArchiveMember first = MakeMember(1, "A B", 255, 1234567);
        first.SetLastRaced(c.first);
        ArchiveMember second = MakeMember(2, "C D", 255, 0, 1234567);
        second.SetLastRaced(c.second);
        local.AddMember(first, false);
        local.AddMember(second, false);
        EXPECT_EQ(local.FindMemberByTransponder(1234567), c.expected);
        // The result 0 means nobody was found, which works because 0 is not a valid archive
        // number. Searching for transponder 0 must not find the empty slots of these members.
        EXPECT_EQ(local.FindMemberByTransponder(0), 0);
        EXPECT_EQ(local.FindMemberByTransponder(7654321), 0);
    }
}

TEST_F(ArchiveTest, SearchesInAClass)
{
    // The two members share name, transponder and association number, so only the class can decide
    // which one is found.
    archive.AddMember(MakeMember(1, "Ann Lee", 0, 1000001, 0, 42), false);
    archive.AddMember(MakeMember(2, "Ann Lee", 1, 0, 1000001, 42), false);
    EXPECT_EQ(archive.FindMemberByTransponderInClass(1000001, 1), 2);
    // 255 means no class and is never searched. Zero as a number and an empty name find nothing
    // either.
    EXPECT_EQ(archive.FindMemberByTransponderInClass(1000001, 255), 0);
    EXPECT_EQ(archive.FindMemberByTransponderInClass(0, 0), 0);
    EXPECT_EQ(archive.FindMemberByAssociationNumberInClass(42, 1), 2);
    EXPECT_EQ(archive.FindMemberByAssociationNumberInClass(42, 255), 0);
    EXPECT_EQ(archive.FindMemberByAssociationNumberInClass(0, 0), 0);
    EXPECT_EQ(archive.FindMemberByNameInClass("ann LEE", 1), 2);
    // In a class the whole name has to match, apart from case; a part such as "Ann" is not enough.
    EXPECT_EQ(archive.FindMemberByNameInClass("Ann", 1), 0);
    EXPECT_EQ(archive.FindMemberByNameInClass("", 0), 0);
    EXPECT_EQ(archive.FindMemberByNameInClass("Ann Lee", 255), 0);
}

TEST_F(ArchiveTest, FindMembersByNameMatchesAnywhereInAnyCase)
{
    archive.AddMember(MakeMember(1, "Peter Jones"), false);
    archive.AddMember(MakeMember(2, "Ann Peterson"), false);
    archive.AddMember(MakeMember(3, "Bob Ray"), false);
    std::vector<uint16_t> found;
    archive.FindMembersByName("TERS", found);
    // "ters" occurs in "Peterson" but not in "Peter Jones", so a match may begin anywhere in the
    // name.
    EXPECT_EQ(found, (std::vector<uint16_t>{2}));
    found.clear();
    archive.FindMembersByName("pete", found);
    EXPECT_EQ(found, (std::vector<uint16_t>{1, 2}));
    // An empty search text is treated like one without a match and raises the same exception,
    // instead of returning everybody.
    EXPECT_THROW(archive.FindMembersByName("", found), UnknownMemberException);
    EXPECT_THROW(archive.FindMembersByName("Zed", found), UnknownMemberException);
}

TEST_F(ArchiveTest, AccentedNamesMatchInEitherCase)
{
    // Names as typed (UTF-8 here for reading), stored as Windows-1252.
    auto w = [](const char* utf8) { return Utf8ToWindows1252(utf8); };
    archive.AddMember(MakeMember(1, w("Émile Müller").c_str(), 0), false);
    archive.AddMember(MakeMember(2, w("Šárka Œst").c_str(), 0), false);
    archive.AddMember(MakeMember(3, w("Emile Muller").c_str(), 0), false);
    EXPECT_EQ(archive.FindMemberByNameInClass(w("ÉMILE MÜLLER").c_str(), 0), 1);
    EXPECT_EQ(archive.FindMemberByNameInClass(w("émile müller").c_str(), 0), 1);
    // In Windows-1252 most accented capitals lie 0x20 below their small letters, but Š and Œ lie
    // only 0x10 below. Folding with one fixed distance would miss this name.
    EXPECT_EQ(archive.FindMemberByNameInClass(w("šárka œst").c_str(), 0), 2);
    // An accent is not a case: the unaccented name stays another member.
    EXPECT_EQ(archive.FindMemberByNameInClass("EMILE MULLER", 0), 3);
    std::vector<uint16_t> found;
    archive.FindMembersByName(w("MÜLL").c_str(), found);
    // "Emile Muller" must not appear here, since Ü and U count as different letters.
    EXPECT_EQ(found, (std::vector<uint16_t>{1}));
    // Ÿ is 0x9F and ÿ is 0xFF, a pair that follows neither of the usual distances and needs its
    // own rule.
    EXPECT_TRUE(EqualsNoCase(w("ŸVES").c_str(), w("ÿves").c_str()));
    // Accented letters have codes above those of plain ones, so "Émile" sorts after "zed" and not
    // among the names with E.
    EXPECT_LT(CompareNoCase("zed", w("Émile").c_str()), 0); // byte order after folding, as before
}

TEST_F(ArchiveTest, FindMembersByAssociationNumber)
{
    archive.AddMember(MakeMember(1, "A B", 0, 0, 0, 77), false);
    archive.AddMember(MakeMember(2, "C D", 1, 0, 0, 77), false);
    std::vector<uint16_t> found;
    archive.FindMembersByAssociationNumber(77, found);
    // This search runs across classes, unlike FindMemberByAssociationNumberInClass.
    EXPECT_EQ(found, (std::vector<uint16_t>{1, 2}));
    found.clear();
    // 0 stands for no association number. It finds nothing and raises nothing, whereas an unknown
    // number such as 78 is an error.
    EXPECT_NO_THROW(archive.FindMembersByAssociationNumber(0, found));
    EXPECT_TRUE(found.empty());
    try {
        archive.FindMembersByAssociationNumber(78, found);
        FAIL();
    } catch (UnknownMemberException& e) {
        EXPECT_NE(e.GetMessage().find("'78' is not an existing"), std::string::npos) << e.GetMessage();
    }
}

TEST_F(ArchiveTest, OrderedMemberLists)
{
    archive.AddMember(MakeMember(9, "Zoe Adams", 1), false);
    archive.AddMember(MakeMember(2, "bob smith", 255), false);
    archive.AddMember(MakeMember(5, "Amy Smith", 1), false);
    archive.AddMember(MakeMember(7, "Carl", 0), false);
    archive.AddMember(MakeMember(3, "BOB SMITH", 0), false);

    std::vector<ArchiveMember*> members;
    archive.GetMembersByNumber(members);
    EXPECT_EQ(Numbers(members), (std::vector<uint16_t>{2, 3, 5, 7, 9}));
    members.clear();
    archive.GetMembersByName(members);
    // Ordered by surname and then first name, ignoring case: Adams, Carl, Amy Smith, then the two
    // Bob Smiths. "Carl" has no blank and so counts as a surname. 2 and 3 have equal names, and 2
    // comes first.
    EXPECT_EQ(Numbers(members), (std::vector<uint16_t>{9, 7, 5, 2, 3}));
    members.clear();
    archive.GetMembersByClass(members);
    // Sorted by class and, within a class, by name: Carl and Bob Smith in class 0, Adams and Amy
    // Smith in class 1. The member without a class comes last because 255 is the highest value.
    EXPECT_EQ(Numbers(members), (std::vector<uint16_t>{7, 3, 9, 5, 2}));
}

TEST_F(ArchiveTest, ListLookUps)
{
    try {
        archive.GetCarMake(20);
        FAIL();
    } catch (InvalidValueException& e) {
        // Indexes count from 0 but the message counts from 1, so index 20 is reported as 21.
        EXPECT_EQ(e.GetMessage(), "21 is not a valid car make.");
    }
    EXPECT_THROW(archive.GetMemberType(20), InvalidValueException);
    EXPECT_THROW(archive.GetClass(25), InvalidValueException);

    EXPECT_EQ(archive.FindCarMake("xray"), 12);
    EXPECT_EQ(archive.FindCarMake("Mugen"), 255);
    // An empty text matches the first place with an empty name, the one right after the 14
    // defaults. A make that is not in the list gives 255.
    EXPECT_EQ(archive.FindCarMake(""), 14);

    // The empty name matches the still unnamed class 0, so nothing is added.
    EXPECT_EQ(archive.FindOrAddClass(""), 0);
    EXPECT_STREQ(archive.GetClassName(0), "");
    // "Buggy" is not known and takes the first unnamed place, 0. Asking again in another case
    // finds that same class.
    EXPECT_EQ(archive.FindOrAddClass("Buggy"), 0);
    EXPECT_EQ(archive.FindOrAddClass("BUGGY"), 0);
    EXPECT_EQ(archive.FindOrAddClass("Truck"), 1);
    EXPECT_STREQ(archive.GetClassName(1), "Truck");
    // Uses up the places 2 to 19; with 0 and 1 already named, the next new name has nowhere to go.
    for (int i = 2; i < 20; ++i)
        archive.FindOrAddClass(("Class " + std::to_string(i)).c_str());
    uint8_t code = 0;
    EXPECT_EQ(KvtTextOf([&] { archive.FindOrAddClass("One Too Many"); }, &code),
              "Cannot add a new class because all classes are in use");
    EXPECT_EQ(code, 72);
}

TEST_F(ArchiveTest, UnderAgeMemberType)
{
    // The defaults occupy 0 to 2, so the first request creates "Under 16" in place 3.
    EXPECT_EQ(archive.GetUnderAgeMemberType(16), 3);
    EXPECT_STREQ(archive.GetMemberType(3).GetName(), "Under 16");
    archive.SetSaved();
    // The second request finds the entry by its name. It must not rename it, or the archive would
    // count as modified again.
    EXPECT_EQ(archive.GetUnderAgeMemberType(16), 3);
    EXPECT_FALSE(archive.IsModified());
    EXPECT_EQ(archive.GetUnderAgeMemberType(12), 4);
    // Fills the places left after "Under 16" and "Under 12". A new age then gets 255, no member
    // type, and not an exception.
    for (uint8_t i = 5; i < 20; ++i)
        archive.GetMemberType(i).SetName("Taken");
    EXPECT_EQ(archive.GetUnderAgeMemberType(10), 255);
}

TEST_F(ArchiveTest, ClassOrderFollowsRunningOrder)
{
    archive.GetClass(0).SetRunningOrder(30);
    archive.GetClass(5).SetRunningOrder(2);
    archive.GetClass(19).SetRunningOrder(255);
    std::vector<uint8_t> order;
    archive.GetClassOrder(order);
    // Class 5 now shares running order 2 with class 2, and equal orders keep the order of the
    // indexes. Class 0 moves behind class 18 with 30, and class 19 ends the list with 255.
    EXPECT_EQ(order, (std::vector<uint8_t>{1, 2, 5, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 19}));
}

TEST_F(ArchiveTest, ClearFieldsUsesTheChosenFlags)
{
    archive.AddMember(ArchiveMember(1, "A B", 0, 2, 50, 3, 1, 0, 0, 0), false);
    // The flags stand for member type, car make, ability and formula, in that order.
    archive.ClearFields(true, false, true, false);
    const ArchiveMember& member = archive.GetMember(1);
    EXPECT_EQ(member.GetMemberType(), 255);
    EXPECT_EQ(member.GetCarMake(), 3);
    // Ability is cleared to 0, the other three fields to 255. The fields whose flag was false keep
    // their values until the second call.
    EXPECT_EQ(member.GetAbility(), 0);
    EXPECT_EQ(member.GetFormula(), 2);
    archive.ClearFields(false, true, false, true);
    EXPECT_EQ(member.GetCarMake(), 255);
    EXPECT_EQ(member.GetFormula(), 255);
}

TEST_F(ArchiveTest, StateCallbackReportsModifiedOnceAndSavedOrCleared)
{
    archive.AddMember(MakeMember(1, "A B"), false);
    EXPECT_TRUE(archive.IsLoaded());
    EXPECT_TRUE(archive.IsModified());
    archive.GetMember(1).SetName("Changed Name");
    archive.GetCarMake(15).SetName("Mugen");
    // Adding the member made the archive modified and gave one report. The two renames after it
    // find it already modified and report nothing more.
    EXPECT_EQ(screen.states, (std::vector<bool>{false}));
    archive.SetSaved();
    // A repeated SetSaved is no change of state and gives no second report.
    archive.SetSaved();
    EXPECT_EQ(archive.GetState(), eDocumentSaved);
    archive.GetClass(3).SetName("Buggy");
    archive.Clear(false);
    // In order: modified by the added member, saved once, modified again by the class name, and
    // true once more for the clearing.
    EXPECT_EQ(screen.states, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(archive.GetState(), eDocumentNotLoaded);
    EXPECT_EQ(archive.GetMemberCount(), 0u);
    EXPECT_STREQ(archive.GetClassName(3), "");
}

TEST_F(ArchiveTest, EveryKindOfChangeMarksTheArchiveModified)
{
    archive.AddMember(MakeMember(1, "A B"), false);
    // DeleteMember(1) has to stay last, because the first two changes need that member.
    std::function<void()> changes[] = {
        [&] { archive.GetMember(1).SetAbility(40); },
        [&] { archive.GetMember(1).AddTransponder(2000000); },
        [&] { archive.GetCarMake(0).SetName("Other"); },
        [&] { archive.GetMemberType(0).SetName("Other"); },
        [&] { archive.GetClass(0).SetRunningOrder(9); },
        [&] { archive.SetAbilitiesChampionship("/clubs/2024.kch"); },
        [&] { archive.DeleteMember(1); },
    };
    for (auto& change : changes) {
        // Goes back to saved before each change, so that every one has to mark the archive by
        // itself.
        archive.SetSaved();
        change();
        EXPECT_TRUE(archive.IsModified());
    }
    EXPECT_STREQ(archive.GetAbilitiesChampionship(), "/clubs/2024.kch");
}

TEST_F(ArchiveTest, SpareMemberNeitherMarksNorSilencesTheArchive)
{
    archive.AddMember(MakeMember(1, "A B"), false);
    archive.SetSaved();
    ArchiveMember spare = archive.GetMember(1); // as a member dialog would make one
    spare.SetName("Working Copy");
    // The copy has its notifications off, so working on it does not touch the state of the
    // archive.
    EXPECT_FALSE(archive.IsModified());
    // The stored member still reports; taking a copy of it did not switch that off.
    archive.GetMember(1).SetName("Renamed");
    EXPECT_TRUE(archive.IsModified());
}

TEST_F(ArchiveTest, ResetAsksToSaveOnlyWhileModified)
{
    // Neither an archive that is not loaded nor a saved one has anything to lose, so no question
    // is asked.
    archive.Reset(false);
    EXPECT_EQ(screen.saveQueries, 0);
    archive.AddMember(MakeMember(1, "A B"), false);
    archive.SetSaved();
    archive.Reset(false);
    EXPECT_EQ(screen.saveQueries, 0);
    archive.AddMember(MakeMember(1, "A B"), false);
    // The question has to come while the members are still there, otherwise a save made in answer
    // to it would write an empty archive.
    screen.onSaveQuery = [&] { EXPECT_TRUE(archive.MemberExists(1)); };
    archive.Reset(false);
    EXPECT_EQ(screen.saveQueries, 1);
    EXPECT_FALSE(archive.MemberExists(1));
    EXPECT_FALSE(archive.IsLoaded());
}

TEST_F(ArchiveTest, FailedSaveInTheQueryStopsTheReset)
{
    archive.AddMember(MakeMember(1, "A B"), false);
    screen.onSaveQuery = [] { throw FileSaveException("/nowhere/a.kar", eArchiveFile); };
    // The exception leaves Reset before anything is cleared. The member is still there and the
    // archive still counts as modified, so the user can save elsewhere.
    EXPECT_THROW(archive.Reset(true), FileSaveException);
    EXPECT_TRUE(archive.MemberExists(1));
    EXPECT_TRUE(archive.IsModified());
}

TEST_F(ArchiveTest, LockedArchiveRefusesItsLifeCycle)
{
    archive.AddMember(MakeMember(1, "A B"), false);
    archive.Lock();
    // `code` goes back to 0 before the later calls, so that a 28 left from the call before cannot
    // pass for a new one.
    uint8_t code = 0;
    KvtTextOf([&] { archive.Reset(false); }, &code);
    EXPECT_EQ(code, 28);
    code = 0;
    KvtTextOf([&] { archive.Clear(false); }, &code);
    EXPECT_EQ(code, 28);
    code = 0;
    KvtTextOf([&] { archive.Load("/any/file.kar", false); }, &code);
    EXPECT_EQ(code, 28);
    // The archive is modified, so Reset would normally ask. The lock is tested first, and the user
    // is not asked about something that will be refused.
    EXPECT_EQ(screen.saveQueries, 0);
    EXPECT_TRUE(archive.MemberExists(1));

    // A refused clear leaves the screen told of later changes.
    archive.Unlock();
    // Only the step from saved to modified gives a report, so the archive must be saved before the
    // rename can show one.
    archive.SetSaved();
    screen.states.clear();
    archive.GetMember(1).SetName("Still Told");
    EXPECT_EQ(screen.states, (std::vector<bool>{false}));
}

TEST_F(ArchiveTest, NewArchiveIsModifiedWithDefaults)
{
    // This also marks the archive as modified, which is why New asks once whether to save.
    archive.GetCarMake(0).SetName("Gone");
    archive.SetFileName("/clubs/old.kar", false);
    archive.New();
    // A new archive counts as modified from the start although it holds only the defaults, and it
    // has lost the old file name.
    EXPECT_TRUE(archive.IsModified());
    EXPECT_FALSE(archive.HasFileName());
    EXPECT_STREQ(archive.GetCarMake(0).GetName(), "ARC");
    EXPECT_EQ(screen.saveQueries, 1);
}

TEST_F(ArchiveTest, FileNameLimitAndPassOn)
{
    std::vector<std::string> passed;
    Archive::SetFileNamePassOn([&](const char* name) { passed.push_back(name); });
    archive.SetFileName("/clubs/a.kar", false);
    archive.SetFileName("/clubs/b.kar", true);
    archive.SetFileName("/clubs/b.kar", true); // unchanged: nothing
    // Only a name set with true is handed on, and only if it differs from the present one.
    EXPECT_EQ(passed, (std::vector<std::string>{"/clubs/b.kar"}));
    EXPECT_FALSE(archive.IsLoaded()); // the name alone is no change of state

    // 1024 characters are the longest name allowed. One more gives code 21, and the name set
    // before stays in place.
    std::string longest(1024, 'n');
    EXPECT_NO_THROW(archive.SetFileName(longest.c_str(), false));
    uint8_t code = 0;
    EXPECT_EQ(KvtTextOf([&] { archive.SetFileName((longest + "x").c_str(), true); }, &code),
              "Please choose a smaller file name.");
    EXPECT_EQ(code, 21);
    EXPECT_EQ(archive.GetFileName(), longest);

    archive.Clear(true);
    // Clear(true) empties the name and hands the empty name on like any other change.
    EXPECT_EQ(passed.back(), "");
}

TEST_F(ArchiveTest, OutputNeedsALoadedArchiveAndGivesTheMembersInOrder)
{
    OutputDestination destination(eCsvFileOutput, "/tmp/members.csv", 1);
    std::vector<std::pair<char, std::vector<uint16_t>>> outputs;
    // The first function receives the lists to be printed, the second the data for CSV. The
    // letters M and D record which of them was called.
    Archive::SetMembersOutput(
        [&](const OutputDestination& d, const std::vector<ArchiveMember*>& members) {
            // Comparing addresses shows that the caller's own destination object is handed through
            // and not a copy.
            EXPECT_EQ(&d, &destination);
            outputs.push_back({'M', Numbers(members)});
            return true;
        },
        [&](const OutputDestination&, const std::vector<ArchiveMember*>& members) {
            outputs.push_back({'D', Numbers(members)});
            return false;
        });

    uint8_t code = 0;
    // The loaded state is tested before any output, so neither function runs and `outputs` stays
    // empty.
    EXPECT_EQ(KvtTextOf([&] { archive.PrintByNumber(destination); }, &code), "Please load an archive first.");
    EXPECT_EQ(code, 17);
    EXPECT_THROW(archive.PrintAlphabetically(destination), KVTException);
    EXPECT_THROW(archive.SaveAsCsv(destination), KVTException);
    EXPECT_TRUE(outputs.empty());

    archive.AddMember(MakeMember(8, "Amy Adams"), false);
    archive.AddMember(MakeMember(3, "Bob Young"), false);
    // The result of the output function is passed back to the caller: true for both prints, false
    // for the CSV.
    EXPECT_TRUE(archive.PrintByNumber(destination));
    EXPECT_TRUE(archive.PrintAlphabetically(destination));
    EXPECT_FALSE(archive.SaveAsCsv(destination));
    using Output = std::pair<char, std::vector<uint16_t>>;
    // By number the order is 3, 8; by surname Adams comes before Young, giving 8, 3. The CSV uses
    // the order by number.
    EXPECT_EQ(outputs, (std::vector<Output>{{'M', {3, 8}}, {'M', {8, 3}}, {'D', {3, 8}}}));
    // Both functions refer to local variables of this test and have to be removed before these go
    // out of scope.
    Archive::SetMembersOutput(nullptr, nullptr);
}

} // namespace
