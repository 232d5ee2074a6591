// The laws every saved block of the meeting and archive files keeps, run over each type: a
// save-load-save is byte-identical and reads every byte; every cut raises FileLoadException with
// the file's type; a longer block (a newer program's) has its tail skipped; a shorter one (an older
// program's) keeps the defaults. The exact bytes of each type are tested with the type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

#include "Archive/ArchiveMember.h"
#include "Archive/ArchivedClassData.h"
#include "Archive/CarMake.h"
#include "Archive/MemberType.h"
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "Model/BasicRaceSequencer.h"
#include "Model/ClassGroup.h"
#include "Model/ClassRecord.h"
#include "Model/DetailedRaceSequencer.h"
#include "Model/DetailedResult.h"
#include "Model/Driver.h"
#include "Model/RaceDuration.h"
#include "Model/RaceResult.h"
#include "Model/RaceSequence.h"
#include "Model/RaceSequenceRaceId.h"
#include "Model/RaceSortInfo.h"
#include "Model/RaceTable.h"
#include "Model/RaceTableEntry.h"
#include "Model/ResultOutputNote.h"
#include "Model/Timetable.h"
#include "Model/UnknownResult.h"
#include "support/Bytes.h"
#include "support/FakeRaceMeeting.h"

namespace {

// How the laws reach one type. Fresh() is the type as made, Full() has its fields away from the
// defaults. kEmptyCount is the count of a block holding no field (whether the count includes its
// own four bytes differs by block).
template <typename T, int16_t FileType, uint32_t EmptyCount> struct PlainBlock
{
    // Readers and writers are made with this type, and a FileLoadException from a cut block has to
    // carry it.
    static constexpr int16_t kFileType = FileType;
    static constexpr uint32_t kEmptyCount = EmptyCount;
    // The specialisations replace these functions by declaring their own with the same name.
    // Nothing is virtual: the laws call them through the specialisation, so the nearest
    // declaration wins.
    static std::unique_ptr<T> Fresh() { return std::make_unique<T>(); }
    static void Save(T& record, BinaryWriter& writer) { record.Save(writer); }
    static void Load(T& record, BinaryReader& reader) { record.Load(reader); }
    // Where the block's own bytes end (a newer program's fields go there).
    static size_t BlockEnd(const Bytes& saved) { return saved.size(); }
};

// Declared but not defined, so adding a type to the list without describing it here stops the
// build.
template <typename T> struct Block;

// Marks every other lap as counted, starting with the first: three times get the flags 1, 0, 1. A
// sample with two laps or more thus carries both values through the file.
LapTimeList Laps(std::initializer_list<uint32_t> times)
{
    LapTimeList laps;
    bool counted = true;
    for (uint32_t time : times) {
        laps.emplace_back(time, counted ? 1 : 0);
        counted = !counted;
    }
    return laps;
}

// One meeting for the sequencers and the race table. As a function-local static it lives until the
// program ends, longer than the records that are given it.
FakeRaceMeeting& SequencerMeeting()
{
    static FakeRaceMeeting meeting;
    return meeting;
}

template <> struct Block<RaceSequenceRaceId> : PlainBlock<RaceSequenceRaceId, eMeetingFile, 4>
{
    // Three different values, so two fields exchanged between saving and loading would show.
    static std::unique_ptr<RaceSequenceRaceId> Full() { return std::make_unique<RaceSequenceRaceId>(3, 1, 2); }
};

template <> struct Block<ScheduledRaceSequenceRaceId> : PlainBlock<ScheduledRaceSequenceRaceId, eMeetingFile, 4>
{
    static std::unique_ptr<ScheduledRaceSequenceRaceId> Full()
    {
        auto entry = std::make_unique<ScheduledRaceSequenceRaceId>(4, 2, 1);
        entry->SetMarshalsFrom(RaceSequenceRaceId(4, 3, 1));
        return entry;
    }
};

// Shared by the plain sequence and the detailed sequencer. Only the first race names the one its
// marshals come from, so entries with and without that setting are both saved.
void FillSequence(RaceSequence& sequence)
{
    ScheduledRaceSequenceRaceId first(2, 0, 0);
    first.SetMarshalsFrom(RaceSequenceRaceId(2, 1, 0));
    sequence.AddRace(first);
    sequence.AddRace(ScheduledRaceSequenceRaceId(2, 1, 0));
    sequence.AddRace(ScheduledRaceSequenceRaceId(2, 0, 1));
}

template <> struct Block<RaceSequence> : PlainBlock<RaceSequence, eMeetingFile, 4>
{
    static std::unique_ptr<RaceSequence> Full()
    {
        auto sequence = Fresh();
        FillSequence(*sequence);
        return sequence;
    }
};

template <> struct Block<BasicRaceSequencer> : PlainBlock<BasicRaceSequencer, eMeetingFile, 4>
{
    // This type cannot be made without a meeting, so it replaces the inherited Fresh(), which
    // passes no arguments.
    static std::unique_ptr<BasicRaceSequencer> Fresh()
    {
        return std::make_unique<BasicRaceSequencer>(SequencerMeeting());
    }
    // Holds nothing but its count.
    static std::unique_ptr<BasicRaceSequencer> Full() { return Fresh(); }
};

template <> struct Block<DetailedRaceSequencer> : PlainBlock<DetailedRaceSequencer, eMeetingFile, 4>
{
    static std::unique_ptr<DetailedRaceSequencer> Fresh()
    {
        return std::make_unique<DetailedRaceSequencer>(SequencerMeeting());
    }
    static std::unique_ptr<DetailedRaceSequencer> Full()
    {
        auto sequencer = Fresh();
        // The sequence is filled through the sequencer, so its saved block has another block
        // nested inside it.
        FillSequence(sequencer->GetSequence());
        return sequencer;
    }
};

template <> struct Block<RaceTableEntry> : PlainBlock<RaceTableEntry, eMeetingFile, 0>
{
    static std::unique_ptr<RaceTableEntry> Full()
    {
        auto entry = Fresh();
        entry->SetClassGroup(5);
        entry->SetFinalRank(2);
        return entry;
    }
};

template <> struct Block<RaceTable> : PlainBlock<RaceTable, eMeetingFile, 0>
{
    static std::unique_ptr<RaceTable> Full()
    {
        FakeRaceMeeting& meeting = SequencerMeeting();
        auto table = Fresh();
        // Only the full sample is given the meeting. The laws load into a table from Fresh(),
        // which has none, so loading and saving must work without it.
        table->SetMeetingQueries(&meeting);
        for (uint8_t race = 0; race < 3; ++race) {
            // Puts each class into a group of its own before its driver is added. Full() runs once
            // per test, so the drivers 200 to 202 are booked in the shared meeting again each
            // time.
            meeting.groupOfClass[race] = race;
            table->AddDriver(meeting.Book(static_cast<uint16_t>(200 + race), race, race, 0));
        }
        return table;
    }
};

template <> struct Block<ClassGroup> : PlainBlock<ClassGroup, eMeetingFile, 0>
{
    static std::unique_ptr<ClassGroup> Full()
    {
        auto group = Fresh();
        group->SetName("Juniors", true);
        group->AddClass(1);
        group->AddClass(17);
        group->SetRunningOrder(3);
        group->SetCombineOnOverall(1);
        return group;
    }
};

template <> struct Block<ClassRecord> : PlainBlock<ClassRecord, eMeetingFile, 0>
{
    static std::unique_ptr<ClassRecord> Full()
    {
        auto record = Fresh();
        // The heat and the A final are limited by time and the B final by laps, so both kinds of
        // duration pass through the file.
        RaceDuration heat;
        heat.SetSeconds(300);
        record->SetHeatLength(heat);
        record->SetRaceGap(90);
        record->SetMinLap(8);
        record->SetLastLap(40);
        RaceDuration finalA;
        finalA.SetSeconds(420);
        record->SetFinalALength(finalA);
        RaceDuration finalB;
        finalB.SetLaps(12);
        record->SetFinalBLength(finalB);
        record->SetStartType(1);
        return record;
    }
    // Saving needs the class name as an extra argument, so this hides the inherited Save().
    // Loading takes none and stays as inherited.
    static void Save(ClassRecord& record, BinaryWriter& writer) { record.Save(writer, "Touring"); }
};

template <> struct Block<RaceSortInfo> : PlainBlock<RaceSortInfo, eMeetingFile, 0>
{
    static std::unique_ptr<RaceSortInfo> Full()
    {
        auto info = Fresh();
        // Sizes run from 3 for group 0 to 18 for group 15. No two are equal, so a group read from
        // the wrong place is noticed.
        for (uint8_t group = 0; group < 16; ++group)
            info->SetRaceSize(group, static_cast<uint8_t>(3 + group));
        return info;
    }
};

template <> struct Block<CDetailedResultLaptime> : PlainBlock<CDetailedResultLaptime, eMeetingFile, 4>
{
    static std::unique_ptr<CDetailedResultLaptime> Full() { return std::make_unique<CDetailedResultLaptime>(2875, 0); }
};

template <> struct Block<CDetailedResult> : PlainBlock<CDetailedResult, eMeetingFile, 4>
{
    static std::unique_ptr<CDetailedResult> Full()
    {
        auto result = Fresh();
        // The figures agree with the laps: 3000 + 2950 + 3150 = 9100 in three laps, the best being
        // 2950.
        result->Set(9100, 3, 2950, Laps({3000, 2950, 3150}));
        return result;
    }
};

template <> struct Block<RaceResult> : PlainBlock<RaceResult, eMeetingFile, 0>
{
    static std::unique_ptr<RaceResult> Full()
    {
        auto result = Fresh();
        result->Set(12100, 4, 2950, Laps({3000, 2950, 3150, 3000}));
        result->SetModified(true);
        // Moves the time away from the lap sum of 12100. A load that added up the laps instead of
        // reading the stored time would return the wrong value.
        result->SetTime(12000);
        return result;
    }
};

template <> struct Block<UnknownResult> : PlainBlock<UnknownResult, eMeetingFile, 0>
{
    static std::unique_ptr<UnknownResult> Fresh() { return std::make_unique<UnknownResult>(0, 0, 0); }
    // The only sample here with something behind its own block. Its count leaves out its own four
    // bytes, so the block ends at 4 plus the count, and that is where a newer program's fields
    // belong.
    static std::unique_ptr<UnknownResult> Full()
    {
        auto result = std::make_unique<UnknownResult>(7654321, 4, 2);
        result->Set(6000, 2, 2950, Laps({2950, 3050}));
        return result;
    }
    // Its own block comes first; the race result's block follows it.
    static size_t BlockEnd(const Bytes& saved) { return 4 + U32At(saved, 0); }
};

template <> struct Block<Driver> : PlainBlock<Driver, eMeetingFile, 0>
{
    static std::unique_ptr<Driver> Full()
    {
        auto driver = std::make_unique<Driver>(321, true, 4, 2, 1234567);
        driver->SetExcludeFromFinals(true);
        driver->SetHeatRace(3);
        driver->SetHeatSlot(5);
        // Fills results 0 and 7 and leaves those in between as they were made, so filled and empty
        // results are saved side by side.
        driver->GetRaceResult(0).Set(9100, 3, 2950, Laps({3000, 2950, 3150}));
        driver->GetRaceResult(7).Set(3000, 1, 3000, Laps({3000}));
        return driver;
    }
};

template <> struct Block<ResultOutputNote> : PlainBlock<ResultOutputNote, eMeetingFile, 0>
{
    static std::unique_ptr<ResultOutputNote> Full()
    {
        auto note = Fresh();
        note->SetTitle("Protest");
        note->SetText("Car 3 penalised one lap.");
        return note;
    }
};

template <> struct Block<TimetableDuration> : PlainBlock<TimetableDuration, eMeetingFile, 4>
{
    static std::unique_ptr<TimetableDuration> Full() { return std::make_unique<TimetableDuration>(600); }
};

template <> struct Block<TimetableTime> : PlainBlock<TimetableTime, eMeetingFile, 4>
{
    static std::unique_ptr<TimetableTime> Full() { return std::make_unique<TimetableTime>(34200); }
};

template <> struct Block<Timetable> : PlainBlock<Timetable, eMeetingFile, 4>
{
    static std::unique_ptr<Timetable> Full()
    {
        auto timetable = Fresh();
        timetable->SetStartTime(TimetableTime(32400));
        // The five gaps and breaks all differ, so two durations saved in one order and loaded in
        // another would be caught.
        timetable->SetPracticeRoundGap(TimetableDuration(120));
        timetable->SetQualifyingRoundGap(TimetableDuration(300));
        timetable->SetFinalsRoundGap(TimetableDuration(600));
        timetable->SetPracticeBreak(TimetableDuration(900));
        timetable->SetQualifyingBreak(TimetableDuration(1800));
        timetable->SetDriversPerFinal(8);
        return timetable;
    }
};

// From here on the blocks belong to the archive file. Having both file types in the list reveals a
// block that reports a fixed type instead of the one its reader was given.
template <> struct Block<ArchiveMember> : PlainBlock<ArchiveMember, eArchiveFile, 0>
{
    static std::unique_ptr<ArchiveMember> Full()
    {
        auto member = std::make_unique<ArchiveMember>(321, "Ann Lee", 3, 1, 77, 5, 2, 1234567, 7654321, 1234567);
        member->SetLastRaced(CalendarDate(9, 8, 2024));
        return member;
    }
};

template <> struct Block<ArchivedClassData> : PlainBlock<ArchivedClassData, eArchiveFile, 0>
{
    static std::unique_ptr<ArchivedClassData> Full()
    {
        auto data = Fresh();
        data->SetName("Touring");
        data->SetRunningOrder(4);
        return data;
    }
};

template <> struct Block<CarMake> : PlainBlock<CarMake, eArchiveFile, 0>
{
    static std::unique_ptr<CarMake> Full()
    {
        auto make = Fresh();
        make->SetName("Schumacher");
        return make;
    }
};

template <> struct Block<MemberType> : PlainBlock<MemberType, eArchiveFile, 0>
{
    static std::unique_ptr<MemberType> Full()
    {
        auto type = Fresh();
        type->SetName("Junior");
        return type;
    }
};

template <typename T> class BlockLaws : public ::testing::Test
{
protected:
    using Traits = Block<T>;

    // Saves into memory and returns the bytes, so the laws can cut and extend them without a file
    // on disk.
    static Bytes Saved(T& record)
    {
        BinaryWriter writer("", Traits::kFileType);
        Traits::Save(record, writer);
        return writer.GetData();
    }
    // Takes the bytes by value and moves them into the reader, so the caller's copy stays
    // available for comparison.
    static BinaryReader ReaderOf(Bytes bytes) { return BinaryReader(std::move(bytes), "laws.bin", Traits::kFileType); }
};

using BlockTypes = ::testing::Types<RaceSequenceRaceId, ScheduledRaceSequenceRaceId, RaceSequence, BasicRaceSequencer,
                                    DetailedRaceSequencer, RaceTableEntry, RaceTable, ClassGroup, ClassRecord,
                                    RaceSortInfo, CDetailedResultLaptime, CDetailedResult, RaceResult, UnknownResult,
                                    Driver, ResultOutputNote, TimetableDuration, TimetableTime, Timetable,
                                    ArchiveMember, ArchivedClassData, CarMake, MemberType>;

// Each type's own name in the test names.
struct TypeNames
{
    // The demangled name comes from malloc, hence free as the deleter. The returned string is
    // built before the pointer releases that buffer. If demangling fails, the raw type name is
    // used.
    template <typename T> static std::string GetName(int)
    {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                    std::free);
        return status == 0 ? name.get() : typeid(T).name();
    }
};

TYPED_TEST_SUITE(BlockLaws, BlockTypes, TypeNames);

TYPED_TEST(BlockLaws, SaveLoadSaveIsIdenticalAndReadsEveryByte)
{
    using Traits = typename TestFixture::Traits;
    auto full = Traits::Full();
    Bytes saved = TestFixture::Saved(*full);
    auto fresh = Traits::Fresh();
    // The basic sequencer saves nothing but its count, so its full and fresh bytes are equal. For
    // the other types a sample equal to the defaults would make this test pass even if loading did
    // nothing.
    if (!std::is_same_v<TypeParam, BasicRaceSequencer>) {
        ASSERT_NE(saved, TestFixture::Saved(*fresh)) << "the full sample keeps the defaults";
    }

    BinaryReader reader = TestFixture::ReaderOf(saved);
    Traits::Load(*fresh, reader);
    // Unread bytes at the end would be taken for the start of the next block in a real file, so
    // the position is checked as well as the content.
    EXPECT_EQ(reader.GetPosition(), saved.size());
    // FirstDifference gives -1 when both are equal; otherwise the failure shows the offset of the
    // first wrong byte.
    EXPECT_EQ(FirstDifference(TestFixture::Saved(*fresh), saved), -1);
}

TYPED_TEST(BlockLaws, EveryCutRaisesFileLoadExceptionWithTheFileType)
{
    using Traits = typename TestFixture::Traits;
    auto full = Traits::Full();
    Bytes saved = TestFixture::Saved(*full);
    // Tries every length from nothing at all up to one byte short of the whole, so a cut inside a
    // count is covered as well as one between two fields.
    for (size_t kept = 0; kept < saved.size(); ++kept) {
        // A failed load may leave a record half filled, so each cut gets a new one.
        auto record = Traits::Fresh();
        BinaryReader reader = TestFixture::ReaderOf(CutTail(saved, saved.size() - kept));
        try {
            Traits::Load(*record, reader);
            // Does not end the test, so one run lists each length that was wrongly accepted.
            ADD_FAILURE() << "nothing raised with " << kept << " of " << saved.size() << " bytes";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.GetFileType(), Traits::kFileType) << kept << " bytes";
        }
    }
}

TYPED_TEST(BlockLaws, LongerBlockHasItsTailSkipped)
{
    using Traits = typename TestFixture::Traits;
    auto full = Traits::Full();
    Bytes saved = TestFixture::Saved(*full);
    const Bytes tail = {0xA1, 0xA2, 0xA3};
    // Raises the count at offset 0 by 3 to match the three bytes inserted next. Both have to
    // change together, or the reader would take the added bytes for the following data.
    Bytes longer = GrowCount(saved, 0, static_cast<uint32_t>(tail.size()));
    // For the unknown result this position lies in the middle, before the race result's block, so
    // skipping the tail must stop exactly there.
    longer.insert(longer.begin() + static_cast<long>(Traits::BlockEnd(saved)), tail.begin(), tail.end());
    // A marker behind the block. Reading it back as the next byte shows that loading neither
    // stopped early nor ran on.
    longer.push_back(0xEE);

    auto record = Traits::Fresh();
    BinaryReader reader = TestFixture::ReaderOf(longer);
    Traits::Load(*record, reader);
    EXPECT_EQ(reader.GetPosition(), saved.size() + tail.size());
    EXPECT_EQ(reader.ReadU8(), 0xEE);
    // The unknown tail is dropped, not kept: saving again gives the original, shorter bytes.
    EXPECT_EQ(FirstDifference(TestFixture::Saved(*record), saved), -1);
}

TYPED_TEST(BlockLaws, ShorterBlockKeepsTheDefaults)
{
    using Traits = typename TestFixture::Traits;
    auto fresh = Traits::Fresh();
    Bytes defaults = TestFixture::Saved(*fresh);
    // The block's count says it holds no field; what follows the block is read on as usual.
    Bytes shorter = U32(Traits::kEmptyCount);
    // For most types the block is the whole saved data, so nothing is added here and only the four
    // count bytes remain. For the unknown result the race result's block follows unchanged.
    shorter.insert(shorter.end(), defaults.begin() + static_cast<long>(Traits::BlockEnd(defaults)), defaults.end());
    shorter.push_back(0xEE);

    auto record = Traits::Fresh();
    BinaryReader reader = TestFixture::ReaderOf(shorter);
    Traits::Load(*record, reader);
    EXPECT_EQ(reader.ReadU8(), 0xEE);
    // Fields missing from the block must keep the values the record was made with, so saving it
    // gives the full default bytes again.
    EXPECT_EQ(FirstDifference(TestFixture::Saved(*record), defaults), -1);
}

} // namespace
