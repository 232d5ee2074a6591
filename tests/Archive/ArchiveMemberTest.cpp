/*
 * Pins down the behaviour of a single archive member: its name rules, value ranges, lock, change
 * reports and the exact bytes of its record. Most tests build a member, act on it through its
 * setters, and read the result back through getters or through the bytes that Saved returns. The
 * record tests alter such bytes and load them again, so they depend on the offsets fixed in
 * RecordLayout. The change callback is shared by the whole class, and the fixture installs and
 * removes it around each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Archive/ArchiveMember.h"
#include "Archive/ArchiveTestSupport.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "support/Raised.h"

namespace {

// Records the class-wide member callback for one test and removes it afterwards.
class ArchiveMemberTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ArchiveMember::SetChangeCallback([this](bool stored) { calls.push_back(stored); });
    }
    // The lambda holds a pointer to this fixture, so it must not stay installed after the test.
    void TearDown() override { ArchiveMember::SetChangeCallback(nullptr); }

    std::vector<bool> calls;
};

// Returns the whole record, including the four count bytes in front. Comparing two such results
// compares every stored field at once.
std::vector<uint8_t> Saved(const ArchiveMember& member)
{
    BinaryWriter writer("", eArchiveFile);
    member.Save(writer);
    return writer.GetData();
}

// Takes the bytes by value and moves them on, so the caller's vector stays usable for later size
// checks.
BinaryReader ReaderOf(std::vector<uint8_t> bytes)
{
    return BinaryReader(std::move(bytes), "", eArchiveFile);
}

// The arguments are number, name, class, formula, ability, car make, member type, transponder 1,
// transponder 2 and association number. The constructor takes no last raced date, so that is set
// afterwards. Several record tests rely on these exact values.
ArchiveMember FullMember()
{
    ArchiveMember member(321, "Ann Lee", 3, 1, 77, 5, 2, 1234567, 7654321, 1234567);
    member.SetLastRaced(CalendarDate(9, 8, 2024));
    return member;
}

TEST_F(ArchiveMemberTest, NameSplitsAtTheFirstBlank)
{
    struct Case
    {
        const char* name;
        const char* first;
        const char* surname;
    } cases[] = {
        {"John Smith", "John", "Smith"},
        {"Madonna", "", "Madonna"},
        {"Anna Maria Lopez", "Anna", "Maria Lopez"},
        {"", "", ""},
    };
    // Only the first blank counts, so "Anna Maria Lopez" gives the surname "Maria Lopez". A name
    // without a blank is all surname and leaves the first name empty.
    for (const auto& c : cases) {
        ArchiveMember member;
        member.SetName(c.name);
        char first[ArchiveMember::cNameSize];
        char surname[ArchiveMember::cNameSize];
        member.GetFirstName(first);
        member.GetSurname(surname);
        EXPECT_STREQ(first, c.first) << c.name;
        EXPECT_STREQ(surname, c.surname) << c.name;
    }
}

TEST_F(ArchiveMemberTest, NameIsCutToTwentyCharacters)
{
    ArchiveMember member;
    member.SetName("Bartholomew Featherstonehaugh");
    // 11 letters, a blank and 8 more letters make the 20 that are kept.
    EXPECT_STREQ(member.GetName(), "Bartholomew Feathers");
}

TEST_F(ArchiveMemberTest, AlphabeticalOrderIsSurnameThenFirstNameIgnoringCase)
{
    ArchiveMember smithJohn = MakeMember(1, "john SMITH");
    ArchiveMember smithAnn = MakeMember(2, "Ann Smith");
    ArchiveMember brown = MakeMember(3, "Zed Brown");
    ArchiveMember twin = MakeMember(4, "JOHN smith");

    // "Zed" would sort after "Ann", so this holds only if the surname is compared first.
    EXPECT_TRUE(brown.IsAlphabeticallyBefore(&smithAnn));
    EXPECT_FALSE(smithAnn.IsAlphabeticallyBefore(&brown));
    EXPECT_TRUE(smithAnn.IsAlphabeticallyBefore(&smithJohn));
    // Names that differ only in case come before each other in neither direction. A sort needs
    // such a strict order, as a comparison that is true both ways breaks std::sort.
    EXPECT_FALSE(smithJohn.IsAlphabeticallyBefore(&twin));
    EXPECT_FALSE(twin.IsAlphabeticallyBefore(&smithJohn));
    // A null member is answered with error code 23 and not with a comparison.
    EXPECT_EQ(CodeOf([&] { brown.IsAlphabeticallyBefore(nullptr); }), 23);
}

TEST_F(ArchiveMemberTest, FormulaText)
{
    ArchiveMember member;
    // The buffer starts non-empty, so the empty result proves that GetFormulaText wrote a
    // terminator for a member without a formula.
    char text[8] = "x";
    member.GetFormulaText(text);
    EXPECT_STREQ(text, "");
    member.SetFormula(0);
    member.GetFormulaText(text);
    EXPECT_STREQ(text, "F1");
    // Formulas count from 0 but are shown from 1, hence 4 gives "F5".
    member.SetFormula(4);
    member.GetFormulaText(text);
    EXPECT_STREQ(text, "F5");
    // A null buffer must simply be accepted; the test passes if the call returns.
    member.GetFormulaText(nullptr);
}

TEST_F(ArchiveMemberTest, TransponderRange)
{
    struct Case
    {
        uint32_t value;
        bool valid;
    } cases[] = {{0, true}, {999999, false}, {1000000, true}, {9999999, true}, {10000000, false}};
    // Zero means no transponder and is allowed; otherwise the number must have seven digits. The
    // cases sit on both sides of each limit and run against both slots.
    for (const auto& c : cases) {
        for (int slot = 1; slot <= 2; ++slot) {
            ArchiveMember member;
            // Two different valid values, so that a refused call that wrote to either slot, or to
            // the wrong one, would show.
            member.SetTransponder1(5555555);
            member.SetTransponder2(5555556);
            auto set = [&] { slot == 1 ? member.SetTransponder1(c.value) : member.SetTransponder2(c.value); };
            if (c.valid) {
                EXPECT_NO_THROW(set()) << c.value;
                EXPECT_EQ(slot == 1 ? member.GetTransponder1() : member.GetTransponder2(), c.value);
            } else {
                try {
                    set();
                    ADD_FAILURE() << c.value << " accepted";
                } catch (InvalidValueException& e) {
                    EXPECT_EQ(e.GetMessage(), std::to_string(c.value) + " is not a valid transponder number.");
                }
                // The range is tested before anything is stored, so a refusal leaves both slots as
                // they were.
                EXPECT_EQ(member.GetTransponder1(), 5555555u);
                EXPECT_EQ(member.GetTransponder2(), 5555556u);
            }
        }
    }
}

TEST_F(ArchiveMemberTest, AbilityAboveHundredFailsEvenWhenUnchanged)
{
    ArchiveMember member;
    EXPECT_NO_THROW(member.SetAbility(100));
    EXPECT_THROW(member.SetAbility(101), InvalidValueException);
    EXPECT_EQ(member.GetAbility(), 100);

    // A file may hold 101; setting it again still fails.
    std::vector<uint8_t> bytes = Saved(member);
    // Byte 14 is the ability: 4 count bytes, 2 + 2 + 4 bytes of numbers, then class and formula.
    bytes[14] = 101;
    BinaryReader reader = ReaderOf(bytes);
    // Load takes the byte as it stands, without the range test of the setter.
    member.Load(reader);
    ASSERT_EQ(member.GetAbility(), 101);
    try {
        // Shows the order inside SetAbility: the range test comes before the comparison with the
        // present value. Were it the other way round, 101 would count as unchanged and pass.
        member.SetAbility(101);
        FAIL();
    } catch (InvalidValueException& e) {
        EXPECT_EQ(e.GetMessage(), "101 is not a valid ability.");
    }
}

TEST_F(ArchiveMemberTest, ConstructorRunsTheSettersTests)
{
    EXPECT_THROW(ArchiveMember(1, "A B", 0, 0, 101, 0, 0, 0, 0, 0), InvalidValueException);
    EXPECT_THROW(ArchiveMember(1, "A B", 0, 0, 50, 0, 0, 12, 0, 0), InvalidValueException);
    ArchiveMember member = FullMember();
    EXPECT_EQ(member.GetNumber(), 321);
    EXPECT_STREQ(member.GetName(), "Ann Lee");
    EXPECT_EQ(member.GetClass(), 3);
    EXPECT_EQ(member.GetFormula(), 1);
    EXPECT_EQ(member.GetAbility(), 77);
    EXPECT_EQ(member.GetCarMake(), 5);
    EXPECT_EQ(member.GetMemberType(), 2);
    EXPECT_EQ(member.GetTransponder1(), 1234567u);
    EXPECT_EQ(member.GetTransponder2(), 7654321u);
    EXPECT_EQ(member.GetAssociationNumber(), 1234567u);
}

TEST_F(ArchiveMemberTest, LockedMemberRefusesNumberTransponderClearAndLoad)
{
    ArchiveMember member = FullMember();
    std::vector<uint8_t> bytes = Saved(MakeMember(9, "Other Person"));
    member.Lock();
    // A locked member answers with code 28. The rule covers removing a transponder as well, as the
    // call with 0 shows.
    EXPECT_EQ(CodeOf([&] { member.SetNumber(5); }), 28);
    EXPECT_EQ(CodeOf([&] { member.SetTransponder1(2000000); }), 28);
    EXPECT_EQ(CodeOf([&] { member.SetTransponder2(0); }), 28);
    EXPECT_EQ(CodeOf([&] { member.Clear(); }), 28);
    BinaryReader reader = ReaderOf(bytes);
    EXPECT_EQ(CodeOf([&] { member.Load(reader); }), 28);
    // The lock is tested before the first byte is read, so the reader still stands at the start of
    // the record.
    EXPECT_EQ(reader.GetPosition(), 0u);
    // Unchanged values pass even while locked.
    EXPECT_NO_THROW(member.SetNumber(321));
    EXPECT_NO_THROW(member.SetTransponder1(1234567));
    EXPECT_EQ(member.GetNumber(), 321);
    EXPECT_STREQ(member.GetName(), "Ann Lee");
    member.Unlock();
    EXPECT_NO_THROW(member.SetNumber(5));
}

TEST_F(ArchiveMemberTest, AddTransponderFillsTheFreeSlotOrReplacesTheSecond)
{
    struct Case
    {
        uint32_t t1, t2, added, expected1, expected2;
    } cases[] = {
        {0, 0, 3000000, 3000000, 0},
        {1000001, 0, 3000000, 1000001, 3000000},
        {1000001, 1000002, 3000000, 1000001, 3000000},
        {0, 1000002, 3000000, 3000000, 1000002},
    };
    // The first slot is filled if it is free, otherwise the second one is written, whether free or
    // not. With 1000001 and 1000002 present, adding 3000000 replaces 1000002; with only the second
    // slot used, the new number goes into the first.
    for (const auto& c : cases) {
        ArchiveMember member;
        member.SetTransponder1(c.t1);
        member.SetTransponder2(c.t2);
        member.Lock(); // a member of the running race
        // Unlike SetTransponder1 and SetTransponder2, AddTransponder has to work on a locked
        // member.
        member.AddTransponder(c.added);
        EXPECT_EQ(member.GetTransponder1(), c.expected1);
        EXPECT_EQ(member.GetTransponder2(), c.expected2);
    }
    ArchiveMember member;
    // The range rule of the setters applies here too, and a refused number leaves both slots
    // empty.
    EXPECT_THROW(member.AddTransponder(999999), InvalidValueException);
    EXPECT_FALSE(member.HasAnyTransponder());
}

TEST_F(ArchiveMemberTest, AddTransponderZeroIsReportedAndChangesNothing)
{
    // The counter is set back first so that reports made earlier do not count towards the single
    // one expected below.
    ResetAssertionReportCountForTesting();
    ArchiveMember member;
    member.SetTransponder1(1000001);
    // Zero is a valid value for the setters, where it empties a slot, but adding it makes no
    // sense. It raises an assertion report and no exception.
    member.AddTransponder(0);
    EXPECT_EQ(GetAssertionReportCount(), 1);
    EXPECT_EQ(member.GetTransponder1(), 1000001u);
    EXPECT_EQ(member.GetTransponder2(), 0u);
}

TEST_F(ArchiveMemberTest, HasTransponder)
{
    ArchiveMember member = MakeMember(1, "A B", 255, 0, 2000000);
    EXPECT_TRUE(member.HasAnyTransponder());
    EXPECT_TRUE(member.HasTransponder(2000000));
    // The first slot is empty and so holds 0, yet a search for 0 must not count that as a match.
    EXPECT_FALSE(member.HasTransponder(0));
    EXPECT_FALSE(member.HasTransponder(2000001));
}

TEST_F(ArchiveMemberTest, ClearKeepsLastRacedAndLock)
{
    ArchiveMember member = FullMember();
    member.Clear();
    EXPECT_EQ(member.GetNumber(), 0);
    EXPECT_STREQ(member.GetName(), "");
    // 255 stands for "none" in the class, formula, car make and member type, since 0 is a usable
    // index there. Ability, transponders and association number go back to 0.
    EXPECT_EQ(member.GetClass(), 255);
    EXPECT_EQ(member.GetFormula(), 255);
    EXPECT_EQ(member.GetCarMake(), 255);
    EXPECT_EQ(member.GetMemberType(), 255);
    EXPECT_EQ(member.GetAbility(), 0);
    EXPECT_FALSE(member.HasAnyTransponder());
    EXPECT_EQ(member.GetAssociationNumber(), 0u);
    // The last raced date is the one value checked here that Clear leaves alone.
    EXPECT_TRUE(member.GetLastRaced().Equals(CalendarDate(9, 8, 2024)));
}

TEST_F(ArchiveMemberTest, OnlyMembersWithNotificationsOnReportChanges)
{
    ArchiveMember member;
    member.SetName("Quiet Member");
    // A new member has its notifications off, so changes to it reach nobody until
    // EnableNotifications is called.
    EXPECT_TRUE(calls.empty());

    member.EnableNotifications();
    member.SetName("Loud Member");
    member.SetName("Loud Member"); // unchanged: nothing
    member.SetClass(2);
    member.SetLastRaced(CalendarDate(1, 2, 2020));
    // One entry each for the name, the class and the date; the repeated name adds none.
    EXPECT_EQ(calls, (std::vector<bool>{false, false, false}));

    calls.clear();
    std::vector<uint8_t> bytes = Saved(member);
    BinaryReader reader = ReaderOf(bytes);
    member.Load(reader);
    // A load reports twice, both times with true, which tells the listener that the change came
    // from stored data.
    EXPECT_EQ(calls, (std::vector<bool>{true, true}));

    // Making another member, or a copy, neither reports nor silences this one.
    calls.clear();
    // Both the new member and the copy start silent: the switch belongs to the object and is not
    // copied with its values.
    ArchiveMember spare;
    ArchiveMember copy = member;
    spare.SetName("Spare");
    copy.SetName("Copy");
    EXPECT_TRUE(calls.empty());
    member.SetName("Still Told");
    EXPECT_EQ(calls, (std::vector<bool>{false}));

    // Assigning a prepared value keeps the target's switch.
    member = spare;
    EXPECT_STREQ(member.GetName(), "Spare");
    member.SetName("Told After Assignment");
    // The first entry is left over from "Still Told", as the list was not cleared. The assignment
    // itself therefore reported nothing, and the second entry comes from the SetName after it.
    EXPECT_EQ(calls, (std::vector<bool>{false, false}));
}

TEST_F(ArchiveMemberTest, RecordLayout)
{
    std::vector<uint8_t> bytes = Saved(FullMember());
    // 4 count bytes and 100 bytes of fields. Numbers of more than one byte are stored low byte
    // first, and the offsets below are those that the later record tests patch and cut at.
    ASSERT_EQ(bytes.size(), 104u);
    EXPECT_EQ(U32At(bytes, 0), 100u);
    EXPECT_EQ(U16At(bytes, 4), 321);
    EXPECT_EQ(U16At(bytes, 6), 34567); // 1234567 modulo 100000
    EXPECT_EQ(U32At(bytes, 8), 1234567u);
    EXPECT_EQ(bytes[12], 3);
    EXPECT_EQ(bytes[13], 1);
    EXPECT_EQ(bytes[14], 77);
    EXPECT_EQ(bytes[15], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[16])), "Ann Lee");
    // The name field takes 21 bytes, from 16 to 36, and is filled up with zeros behind the text.
    for (size_t i = 16 + 7; i < 37; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // Count of the spare block that follows, 46 zero bytes from 39 to 84.
    EXPECT_EQ(U16At(bytes, 37), 46);
    for (size_t i = 39; i < 85; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[85], 2);
    // Count of a second, extra block, which is empty here, so transponder 2 follows at once.
    EXPECT_EQ(U16At(bytes, 86), 0);
    EXPECT_EQ(U32At(bytes, 88), 7654321u);
    EXPECT_EQ(U32At(bytes, 92), 1234567u);
    EXPECT_EQ(U32At(bytes, 96), 0u);
    // Last raced: one byte for the day, one for the month and two for the year.
    EXPECT_EQ(bytes[100], 9);
    EXPECT_EQ(bytes[101], 8);
    EXPECT_EQ(U16At(bytes, 102), 2024);
}

TEST_F(ArchiveMemberTest, LegacyAssociationNumber)
{
    struct Case
    {
        uint64_t association;
        uint16_t legacy;
    } cases[] = {{0, 0}, {1234567, 34567}, {170000, 0}, {65535, 65535}, {65536, 0}, {99999, 0}, {100001, 1}};
    // The old two-byte field holds the number modulo 100000, or 0 if that does not fit in 16 bits.
    // 1234567 gives 34567, while 170000 gives 70000, which is above 65535 and so becomes 0.
    for (const auto& c : cases) {
        ArchiveMember member = MakeMember(1, "A B", 255, 0, 0, c.association);
        EXPECT_EQ(U16At(Saved(member), 6), c.legacy) << c.association;
    }
}

TEST_F(ArchiveMemberTest, SaveAndLoadRoundTrip)
{
    ArchiveMember original = FullMember();
    std::vector<uint8_t> bytes = Saved(original);
    bytes.push_back(0xAB); // whatever follows the record stays unread
    BinaryReader reader = ReaderOf(bytes);
    ArchiveMember copy;
    EXPECT_EQ(copy.Load(reader), 100u);
    // The position includes the four count bytes, while the value returned by Load does not.
    EXPECT_EQ(reader.GetPosition(), 104u);
    EXPECT_EQ(Saved(copy), Saved(original));
}

TEST_F(ArchiveMemberTest, ShortRecordKeepsLaterFieldsAndTakesLegacyAssociation)
{
    // A record ending after the name (count 33).
    std::vector<uint8_t> bytes = Saved(MakeMember(12, "Short Record", 4, 0, 0, 54321));
    // 33 bytes are the number (2), the old association number (2), transponder 1 (4), four
    // single-byte fields and the name (21). 54321 was chosen below 65536 so that the old field can
    // hold it whole.
    PutU32(bytes, 0, 33);
    bytes.resize(37);
    ArchiveMember member = FullMember();
    BinaryReader reader = ReaderOf(bytes);
    EXPECT_EQ(member.Load(reader), 33u);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(member.GetNumber(), 12);
    EXPECT_STREQ(member.GetName(), "Short Record");
    EXPECT_EQ(member.GetClass(), 4);
    // The full association number lies behind the end of this record, so the value comes from the
    // old two-byte field and replaces the 1234567 of the member.
    EXPECT_EQ(member.GetAssociationNumber(), 54321u);
    // Fields the record does not reach keep what the member held before the load.
    EXPECT_EQ(member.GetMemberType(), 2);
    EXPECT_EQ(member.GetTransponder2(), 7654321u);
    EXPECT_TRUE(member.GetLastRaced().Equals(CalendarDate(9, 8, 2024)));
}

// Builds a member record with a given spare count and spare length and extra bytes.
std::vector<uint8_t> RecordWithSpare(uint16_t spareCount, size_t spareBytes, uint16_t extraCount)
{
    // The block count and the number of bytes really written are separate parameters, so that a
    // record can announce fewer spare bytes than it contains.
    std::vector<uint8_t> saved = Saved(FullMember());
    std::vector<uint8_t> bytes(saved.begin(), saved.begin() + 37); // count .. name
    bytes.push_back(static_cast<uint8_t>(spareCount));
    bytes.push_back(static_cast<uint8_t>(spareCount >> 8));
    // The fillers 0xEE and 0xDD are not zero, so a load that goes out of step picks up wrong
    // values instead of harmless ones.
    bytes.insert(bytes.end(), spareBytes, 0xEE);
    bytes.push_back(saved[85]);
    bytes.push_back(static_cast<uint8_t>(extraCount));
    bytes.push_back(static_cast<uint8_t>(extraCount >> 8));
    bytes.insert(bytes.end(), extraCount, 0xDD);
    bytes.insert(bytes.end(), saved.begin() + 88, saved.end());
    // The count is written last, once the length is known, and leaves out its own four bytes.
    PutU32(bytes, 0, static_cast<uint32_t>(bytes.size() - 4));
    return bytes;
}

TEST_F(ArchiveMemberTest, SpareAndExtraBlocksOfOtherSizes)
{
    struct Case
    {
        uint16_t spareCount;
        size_t spareBytes;
        uint16_t extraCount;
    } cases[] = {{60, 60, 0}, {10, 46, 0}, {46, 46, 5}, {0, 46, 0}};
    // A spare count above 46 is followed as given, so 60 bytes are skipped. For counts below it,
    // 10 and 0, the block still takes 46 bytes. An extra block is skipped by its own count, here
    // 5.
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = RecordWithSpare(c.spareCount, c.spareBytes, c.extraCount);
        bytes.push_back(0x77);
        BinaryReader reader = ReaderOf(bytes);
        ArchiveMember member;
        // Five bytes are not part of the count: its own four and the 0x77 added behind the record.
        // With 60 spare bytes the vector has 119 bytes and Load returns 114.
        EXPECT_EQ(member.Load(reader), bytes.size() - 5) << c.spareCount;
        EXPECT_EQ(reader.GetPosition(), bytes.size() - 1) << c.spareCount;
        EXPECT_EQ(member.GetMemberType(), 2) << c.spareCount;
        EXPECT_EQ(member.GetTransponder2(), 7654321u) << c.spareCount;
        EXPECT_EQ(member.GetAssociationNumber(), 1234567u) << c.spareCount;
        EXPECT_TRUE(member.GetLastRaced().Equals(CalendarDate(9, 8, 2024))) << c.spareCount;
    }
}

TEST_F(ArchiveMemberTest, LongerRecordSkipsUnknownTail)
{
    std::vector<uint8_t> bytes = Saved(FullMember());
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6});
    // 100 known bytes and six more, which the load must step over to leave the reader at 0x99.
    PutU32(bytes, 0, 106);
    bytes.push_back(0x99);
    BinaryReader reader = ReaderOf(bytes);
    ArchiveMember member;
    EXPECT_EQ(member.Load(reader), 106u);
    EXPECT_EQ(reader.ReadU8(), 0x99);
    EXPECT_EQ(Saved(member), Saved(FullMember()));
}

TEST_F(ArchiveMemberTest, TruncatedRecordRaisesFileLoadException)
{
    std::vector<uint8_t> saved = Saved(FullMember());
    // The cuts fall at the start, within the count, right after it, in the name, in the spare
    // block, in transponder 2 and in the year of the last raced date. Each time the record ends
    // before its announced length.
    for (size_t cut : {0u, 3u, 4u, 20u, 50u, 90u, 103u}) {
        BinaryReader reader = ReaderOf(std::vector<uint8_t>(saved.begin(), saved.begin() + cut));
        ArchiveMember member;
        try {
            member.Load(reader);
            ADD_FAILURE() << "cut " << cut;
        } catch (FileLoadException& e) {
            EXPECT_EQ(e.GetFileType(), eArchiveFile);
        }
    }
}

TEST_F(ArchiveMemberTest, NameFieldIsAlwaysTerminated)
{
    std::vector<uint8_t> bytes = Saved(FullMember());
    // Fills all 21 bytes of the name, including the place of the terminator. Load has to put the
    // terminator back itself, otherwise strlen would run past the field.
    std::memset(&bytes[16], 'X', 21);
    BinaryReader reader = ReaderOf(bytes);
    ArchiveMember member;
    member.Load(reader);
    EXPECT_EQ(std::strlen(member.GetName()), 20u);
}

} // namespace
