// The meeting (kmt) and template (ktp) files: one meeting block, written by one writer and read
// by one reader with a template flag; a meeting file adds the race table block.
#include "Model/Meeting.h"

#include "Archive/Archive.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Model/CsvDriverImport.h"
#include "Model/Settings.h"

#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <strings.h>

namespace {
constexpr uint8_t cNoFileNameCode = 27;
constexpr uint8_t cRaceRunningCode = 28;
// The writer puts out these counts as fixed numbers and indexes the meeting's arrays up to them,
// so they must not exceed the arrays. The reader goes by the count in the file instead and skips
// surplus records.
constexpr uint16_t cStoredClassCount = 20;
constexpr uint16_t cStoredClassGroupCount = 20;
constexpr uint16_t cStoredNoteListCount = 4;
// Template fields without LEN, the note list count and the per-list counts.
constexpr uint32_t cTemplateFixedSize = 1053;
// Date, description, championship path, current race, round and round type, driver count,
// broadcast meeting code.
constexpr uint32_t cMeetingFixedSize = 1362;
// Fields 32 to 43, the practice race length counted as 4.
constexpr uint32_t cPracticeGroupSize = 16;
// Far beyond the largest meeting: 4,096 drivers with 50 rounds of 100 laps are under 200 MiB.
constexpr size_t cMaxMeetingFileSize = 256 * 1024 * 1024;

enum class FileKind
{
    eNone,
    eMeeting,
    eTemplate
};

// The extension alone decides, in upper or lower case. No name, no extension or an unknown one
// gives eNone, for which Load reads nothing and SaveAs writes nothing.
FileKind GetFileKind(const char* fileName)
{
    const char* extension = fileName ? GetFileExtension(fileName) : nullptr;
    if (!extension)
        return FileKind::eNone;
    if (strcasecmp(extension, "kmt") == 0)
        return FileKind::eMeeting;
    if (strcasecmp(extension, "ktp") == 0)
        return FileKind::eTemplate;
    return FileKind::eNone;
}

int16_t FileTypeOf(bool isTemplate)
{
    return isTemplate ? eMeetingTemplateFile : eMeetingFile;
}
} // namespace

// Opens the file first, then replaces the meeting under the file lock and tells the observers once
// everything has loaded. A running race refuses the load outright, since its drivers and race
// table would vanish beneath it.
void Meeting::Load(const char* fileName)
{
    if (IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    const FileKind kind = GetFileKind(fileName);
    // The name may be this meeting's own field, which the reset clears.
    const std::string name = fileName ? fileName : "";
    // What can be checked is checked before anything is cleared: a file that cannot be opened
    // or is no regular file, or a name the meeting cannot keep, leaves the open meeting as it was.
    std::optional<BinaryReader> reader;
    if (kind == FileKind::eMeeting)
        RefuseLongFileName(name.c_str());
    if (kind != FileKind::eNone)
        reader.emplace(OpenFile(name.c_str(), kind == FileKind::eTemplate));
    try {
        MutexLock lock(m_fileMutex);
        switch (kind) {
        case FileKind::eMeeting:
            LoadMeetingFile(name.c_str(), *reader);
            break;
        case FileKind::eTemplate:
            LoadTemplateFile(name.c_str(), *reader);
            break;
        case FileKind::eNone:
            break;
        }
        NotifyObservers();
    } catch (FileLoadException& e) {
        // The file type in the exception tells which file failed. One that concerns another kind
        // of file, such as a linked one, passes through and the meeting is kept.
        if (e.GetFileType() != eMeetingFile)
            throw;
        // A meeting half read is no meeting: clear it, the linked file paths included.
        Reset(false);
        throw;
    }
}

// The order matters: the meeting is emptied, read, given its name and marked saved before linked
// files are touched, so a failing championship or archive finds a complete meeting.
void Meeting::LoadMeetingFile(const char* fileName, BinaryReader& reader)
{
    // The save that New offers may write the very file being loaded: then it is read again.
    const bool mayBeRewritten = IsModified();
    New(false);
    if (mayBeRewritten)
        reader = OpenFile(fileName, false);
    ReadFile(fileName, reader, false);
    SetFileName(fileName);
    SetSaved();
    for (auto& driver : m_drivers)
        m_raceTable.PlaceDriver(*driver);
    // The championship brings its own archive. When it fails, the meeting's archive is still
    // loaded and the championship's error goes on; the meeting stays loaded and saved.
    if (HasChampionshipFile()) {
        if (MeetingFileLoadHook loadChampionship = GetChampionshipLoadHook()) {
            // A local copy keeps the path intact whatever the hook does to the meeting's own
            // field.
            const std::string championship = m_championshipFile;
            try {
                loadChampionship(championship.c_str());
            } catch (const KVTException&) {
                if (HasArchiveFile()) {
                    try {
                        GetArchive().Load(m_archiveFile, false);
                    } catch (const KVTException&) {
                        // Already in the exception log; the championship's error is the one shown.
                    }
                }
                throw;
            }
        }
    }
    // Not again when the championship has just loaded this archive: a second load would drop
    // the abilities it may have set.
    Archive& archive = GetArchive();
    // The paths are compared exactly, so the same archive spelled differently is loaded again.
    if (HasArchiveFile() && !(archive.IsLoaded() && std::strcmp(archive.GetFileName(), m_archiveFile) == 0))
        archive.Load(m_archiveFile, false);
}

// A template gives a new meeting its settings. Its file name is not taken over and the meeting is
// marked modified, so a later save cannot overwrite the template.
void Meeting::LoadTemplateFile(const char* fileName, BinaryReader& reader)
{
    const bool mayBeRewritten = IsModified();
    New(false);
    if (mayBeRewritten)
        reader = OpenFile(fileName, true);
    ReadFile(fileName, reader, true);
    // A template stores no current round type, so it is derived here from the rounds just read.
    m_currentRoundType = HasPracticeRounds() ? ePracticeRound : eQualifyingRound;
    SetModified();
    if (HasArchiveFile()) {
        GetArchive().Load(m_archiveFile, false);
        // This follows the archive load so that the running order is worked out with the archive's
        // data in place.
        UpdateClassGroupRunningOrder();
    }
}

void Meeting::Save()
{
    if (!IsLoaded() || !IsModified())
        return;
    // SaveAs takes the same lock again on this thread, so m_fileMutex must be one that its holder
    // can lock twice.
    MutexLock lock(m_fileMutex);
    if (!HasFileName())
        throw KVTException(cNoFileNameCode);
    // SaveAs ends by setting the file name from its argument. Passing the field itself would have
    // it copied onto itself, so a separate string is handed over.
    std::string name = m_fileName;
    SaveAs(name.c_str());
}

// An archive without a file name counts as needing a save even when unmodified, because the
// meeting would otherwise refer to drivers' data that is on no disk. A meeting without drivers
// does not need it.
bool Meeting::ArchiveNeedsSaving() const
{
    const Archive& archive = GetArchive();
    return IsLoaded() && !m_drivers.empty() && archive.IsLoaded() && (!archive.HasFileName() || archive.IsModified());
}

// Saves archive and meeting without asking for a name, which is why an archive that has none is
// left out here. An archive failure is held back until the meeting is saved, so the race results
// still reach the disk. If the meeting's save fails too, its exception is the one that gets out.
void Meeting::SaveAfterRace()
{
    std::exception_ptr archiveFailure;
    Archive& archive = GetArchive();
    // Saved first: a name it passes on goes into the meeting's file.
    if (ArchiveNeedsSaving() && archive.HasFileName()) {
        try {
            archive.SaveIfModified();
        } catch (const KVTException&) {
            archiveFailure = std::current_exception();
        }
    }
    Save();
    if (archiveFailure)
        std::rethrow_exception(archiveFailure);
}

// Saving as a meeting adopts the name and marks the meeting saved, but only after the write has
// succeeded. Saving as a template is an export: the name and the modified state stay as they were.
void Meeting::SaveAs(const char* fileName)
{
    if (!IsLoaded())
        return;
    MutexLock lock(m_fileMutex);
    switch (GetFileKind(fileName)) {
    case FileKind::eMeeting:
        // The name is kept once written: one it cannot keep is refused before the file is made.
        RefuseLongFileName(fileName);
        WriteMeetingFile(fileName);
        SetFileName(fileName);
        SetSaved();
        break;
    case FileKind::eTemplate:
        WriteTemplateFile(fileName);
        break;
    case FileKind::eNone:
        break;
    }
}

void Meeting::WriteFile(const char* fileName, bool isTemplate)
{
    // The whole file is built in memory and replaces the old one only once complete, so a
    // failed save never destroys the previous file.
    BinaryWriter writer(fileName, FileTypeOf(isTemplate));
    try {
        WriteBlock(fileName, writer, isTemplate);
        if (!isTemplate)
            m_raceTable.Save(writer);
    } catch (FileSaveException&) {
        // Thrown anew so that the error names the file being written and its type, wherever in the
        // nested blocks it arose.
        throw FileSaveException(fileName, FileTypeOf(isTemplate));
    }
    writer.SaveToFile();
}

void Meeting::WriteMeetingFile(const char* fileName)
{
    WriteFile(fileName, false);
}

void Meeting::WriteTemplateFile(const char* fileName)
{
    WriteFile(fileName, true);
}

BinaryReader Meeting::OpenFile(const char* fileName, bool isTemplate)
{
    return BinaryReader::FromFile(fileName, FileTypeOf(isTemplate), cMaxMeetingFileSize);
}

// Fills the meeting from an open reader. Both kinds of damage leave as a FileLoadException with
// the type of this file, because Load clears a half-read meeting on exactly that exception and
// type; an InvalidValueException let through would bypass it.
void Meeting::ReadFile(const char* fileName, BinaryReader& reader, bool isTemplate)
{
    try {
        ReadBlock(fileName, reader, isTemplate);
        if (!isTemplate)
            m_raceTable.Load(reader);
    } catch (FileLoadException&) {
        throw FileLoadException(fileName, FileTypeOf(isTemplate));
    } catch (InvalidValueException&) {
        // A value out of range in a block is damage to the file like a short block.
        throw FileLoadException(fileName, FileTypeOf(isTemplate));
    }
    // Limits are applied last because some compare several fields, which must all have been read.
    SanitiseLoadedValues();
}

// Opens and reads in one go, without emptying the meeting first and without loading the linked
// archive or championship, which LoadMeetingFile does.
void Meeting::ReadMeetingFile(const char* fileName)
{
    BinaryReader reader = OpenFile(fileName, false);
    ReadFile(fileName, reader, false);
}

void Meeting::ReadTemplateFile(const char* fileName)
{
    BinaryReader reader = OpenFile(fileName, true);
    ReadFile(fileName, reader, true);
}

// Computes the length that WriteBlock puts in front of the block, not counting the length field
// itself. It must go through the same parts under the same template conditions as the writer.
uint32_t Meeting::GetBlockSize(bool isTemplate) const
{
    uint32_t size = cTemplateFixedSize + RaceDuration::GetSaveSize() + cStoredClassCount * ClassRecord::GetSaveSize();
    // Two bytes for the number of lists, then two more per list for its note count: four lists
    // holding 3 notes together take 2 + 8 + 3 times the size of a note.
    size += 2;
    for (const auto& notes : m_notes) {
        size += 2;
        size += static_cast<uint32_t>(notes.size()) * ResultOutputNote::GetSaveSize();
    }
    size += Timetable::GetSaveSize();
    size += m_pFinalSequencer->GetSaveSize();
    if (isTemplate)
        return size;
    size += cMeetingFixedSize;
    for (const auto& driver : m_drivers)
        size += driver->GetSaveSize();
    size += 2 + static_cast<uint32_t>(m_unknownResults.size()) * UnknownResult::GetSaveSize();
    size += 2 + cStoredClassGroupCount * ClassGroup::GetSaveSize();
    size += RaceSortInfo::GetSaveSize();
    return size;
}

// Writes the fields in the exact order in which ReadBlock takes them; nothing in the block names a
// field, so swapping two here without doing so there would mix up their values.
void Meeting::WriteBlock(const char* fileName, BinaryWriter& writer, bool isTemplate)
{
    char archivePath[cFileNameSize] = {};
    char championshipPath[cFileNameSize] = {};
    // Paths are stored relative to the file being written, so a meeting and its archive can be
    // moved together. Loading turns them back into absolute paths with the name of the file being
    // read.
    GetRelativePath(m_archiveFile, fileName, false, false, archivePath, sizeof(archivePath));
    if (!isTemplate)
        GetRelativePath(m_championshipFile, fileName, false, false, championshipPath, sizeof(championshipPath));

    writer.WriteU32(GetBlockSize(isTemplate));
    if (!isTemplate) {
        writer.WriteText(m_date, sizeof(m_date));
        writer.WriteText(m_description, sizeof(m_description));
    }
    writer.WriteText(archivePath, sizeof(archivePath));
    if (!isTemplate)
        writer.WriteText(championshipPath, sizeof(championshipPath));
    writer.WriteU8(m_qualifyingRounds);
    writer.WriteU8(m_finalRounds);
    if (!isTemplate) {
        writer.WriteU8(m_currentRace);
        writer.WriteU8(m_currentRound);
        writer.WriteU8(m_currentRoundType);
    }
    Archive& archive = GetArchive();
    writer.WriteU16(cStoredClassCount);
    for (uint8_t i = 0; i < cStoredClassCount; i++)
        m_classes[i].Save(writer, archive.GetClassName(i));
    if (!isTemplate) {
        writer.WriteU16(static_cast<uint16_t>(m_drivers.size()));
        for (const auto& driver : m_drivers)
            driver->Save(writer);
    }
    writer.WriteU8(m_qualifyingCountRounds);
    writer.WriteU8(m_finalCountRounds);
    writer.WriteU8(m_reserved);
    writer.WriteU8(m_finalTieBreak);
    if (!isTemplate) {
        writer.WriteU16(static_cast<uint16_t>(m_unknownResults.size()));
        for (const auto& unknown : m_unknownResults)
            unknown->Save(writer);
    }
    writer.WriteU8(m_qualifyingType);
    // A filler byte that ReadBlock reads and drops; leaving it out would shift everything after
    // it.
    writer.WriteU8(0);
    if (!isTemplate) {
        writer.WriteU16(cStoredClassGroupCount);
        for (uint8_t i = 0; i < cStoredClassGroupCount; i++)
            m_classGroups[i].Save(writer);
        m_raceSortInfo.Save(writer);
    }
    writer.WriteU8(m_finalTieBreak2);
    writer.WriteU8(m_track);
    writer.WriteU8(m_interRoundGap);
    writer.WriteU8(m_rulesType);
    writer.WriteU8(m_qualifyingConsecLaps);
    if (!isTemplate)
        writer.WriteText(m_meetingCode, sizeof(m_meetingCode));
    writer.WriteU8(m_practiceRounds);
    writer.WriteU8(m_practiceOverallType);
    writer.WriteU8(m_practiceCountRounds);
    writer.WriteU8(m_practiceConsecLaps);
    writer.WriteBool(m_practiceLengthFromClass);
    m_practiceRaceLength.Save(writer);
    writer.WriteBool(m_practiceGapFromClass);
    writer.WriteU16(m_practiceRaceGap);
    writer.WriteBool(m_practiceLastLapFromClass);
    writer.WriteU8(m_practiceLastLap);
    writer.WriteBool(m_practiceStartTypeFromClass);
    writer.WriteU8(m_practiceStartType);
    writer.WriteU16(cStoredNoteListCount);
    for (const auto& notes : m_notes) {
        writer.WriteU16(static_cast<uint16_t>(notes.size()));
        for (const ResultOutputNote& note : notes)
            note.Save(writer);
    }
    m_timetable.Save(writer);
    // The type goes ahead of the data because the reader has to set up the matching sequencer
    // before it can load it.
    writer.WriteU8(m_finalSequencerType);
    m_pFinalSequencer->Save(writer);
}

// Reads what WriteBlock wrote and returns the result of closing the block. Drivers, unknown
// results and notes are appended, so the lists must be empty beforehand; the load methods see to
// that with New. The steps ask the block whether there is more to read, and a value that is not
// there leaves its field as it was.
uint32_t Meeting::ReadBlock(const char* fileName, BinaryReader& reader, bool isTemplate)
{
    BlockReader block(reader, false);
    char path[cFileNameSize];
    // The target is written only when a path was read, so a missing one keeps the earlier value.
    auto readPath = [&](char* target) {
        if (block.ReadText(path, sizeof(path)))
            GetAbsolutePath(path, fileName, false, target, cFileNameSize);
    };
    // A nested object reads directly from the reader, past the block's own counting, so the bytes
    // it reports must be added or the block would lose its place.
    auto readNested = [&](auto&& load) {
        if (block.CanRead())
            block.AddConsumed(load());
    };

    if (!isTemplate) {
        block.ReadText(m_date, sizeof(m_date));
        block.ReadText(m_description, sizeof(m_description));
    }
    readPath(m_archiveFile);
    if (!isTemplate)
        readPath(m_championshipFile);
    uint8_t rounds = 0;
    if (block.Read(rounds)) {
        // The setters check the number of rounds. One they refuse is dropped and loading goes on
        // with the earlier number, rather than giving up the whole file for it.
        try {
            SetQualifyingRounds(rounds);
        } catch (TooManyRoundsException&) {
        }
    }
    if (block.Read(rounds)) {
        try {
            SetFinalRounds(rounds);
        } catch (TooManyRoundsException&) {
        }
    }
    if (!isTemplate) {
        block.Read(m_currentRace);
        block.Read(m_currentRound);
        block.Read(m_currentRoundType);
    }

    uint16_t count = 0;
    if (block.Read(count)) {
        for (uint16_t i = 0; i < count && block.CanRead(); i++) {
            if (i < cMaxClasses) {
                block.AddConsumed(m_classes[i].Load(reader));
            } else {
                // A record beyond the meeting's array is still read, into a throwaway object, so
                // that the next field starts at the right byte.
                ClassRecord scratch;
                block.AddConsumed(scratch.Load(reader));
            }
        }
    }
    if (!isTemplate && block.Read(count)) {
        for (uint16_t i = 0; i < count && block.CanRead(); i++) {
            auto driver = std::make_unique<Driver>();
            block.AddConsumed(driver->Load(reader));
            // The drivers are most of the file: the image they were read from is given back
            // as they are built, so the two are never held in full together.
            reader.ReleaseRead();
            uint16_t memberNo = static_cast<uint16_t>(driver->GetMemberNo());
            // A driver with a number outside the index cannot be looked up, so he is left out; his
            // bytes have been consumed by then and the next driver reads correctly.
            if (memberNo < cMemberCount) {
                m_memberIndex[memberNo] = static_cast<uint16_t>(m_drivers.size());
                m_drivers.push_back(std::move(driver));
            }
            // Creating a driver switches change notifications off, so they are switched on again
            // after each one.
            Driver::EnableChangeCallbacks();
        }
    }
    block.Read(m_qualifyingCountRounds);
    block.Read(m_finalCountRounds);
    block.Read(m_reserved);
    block.Read(m_finalTieBreak);
    if (!isTemplate && block.Read(count)) {
        for (uint16_t i = 0; i < count && block.CanRead(); i++) {
            auto unknown = std::make_unique<UnknownResult>(0, 0, 0);
            block.AddConsumed(unknown->Load(reader));
            m_unknownResults.push_back(std::move(unknown));
        }
    }
    block.Read(m_qualifyingType);
    uint8_t ignored = 0;
    block.Read(ignored);
    if (!isTemplate) {
        if (block.Read(count)) {
            for (uint16_t i = 0; i < count && block.CanRead(); i++) {
                if (i < cMaxClassGroups) {
                    block.AddConsumed(m_classGroups[i].Load(reader));
                } else {
                    ClassGroup scratch;
                    block.AddConsumed(scratch.Load(reader));
                }
            }
        }
        readNested([&] { return m_raceSortInfo.Load(reader); });
    }
    block.Read(m_finalTieBreak2);
    block.Read(m_track);
    block.Read(m_interRoundGap);
    block.Read(m_rulesType);
    block.Read(m_qualifyingConsecLaps);
    if (!isTemplate)
        block.ReadText(m_meetingCode, sizeof(m_meetingCode));
    // The practice fields are read as one group after a single check, straight from the reader,
    // and their 16 bytes are reported together at the end. A field added here needs that size
    // raised.
    if (block.CanRead()) {
        m_practiceRounds = reader.ReadU8();
        m_practiceOverallType = reader.ReadU8();
        m_practiceCountRounds = reader.ReadU8();
        m_practiceConsecLaps = reader.ReadU8();
        m_practiceLengthFromClass = reader.ReadBool();
        m_practiceRaceLength.Load(reader);
        m_practiceGapFromClass = reader.ReadBool();
        m_practiceRaceGap = reader.ReadU16();
        m_practiceLastLapFromClass = reader.ReadBool();
        m_practiceLastLap = reader.ReadU8();
        m_practiceStartTypeFromClass = reader.ReadBool();
        m_practiceStartType = reader.ReadU8();
        block.AddConsumed(cPracticeGroupSize);
    }
    if (block.Read(count)) {
        for (uint16_t list = 0; list < count && block.CanRead(); list++) {
            uint16_t notes = 0;
            block.Read(notes);
            for (uint16_t n = 0; n < notes && block.CanRead(); n++) {
                ResultOutputNote note;
                block.AddConsumed(note.Load(reader));
                // Notes of a list beyond the fourth are read to keep the position right and then
                // dropped.
                if (list < cStoredNoteListCount)
                    m_notes[list].push_back(note);
            }
        }
    }
    readNested([&] { return m_timetable.Load(reader); });
    uint8_t sequencerType = 0;
    block.Read(sequencerType);
    // Must come before the load that follows, which goes to the sequencer chosen here. With no
    // type in the block, 0 is used.
    SetFinalSequencerType(sequencerType);
    readNested([&] { return m_pFinalSequencer->Load(reader); });
    return block.Finish();
}

// Repairs values instead of refusing the file, so one odd setting does not cost the user the
// meeting. Later checks build on earlier ones, so their order counts.
void Meeting::SanitiseLoadedValues()
{
    // Values stored as read must still name rows of the tables they index.
    constexpr uint8_t cMaxTieBreak = 11;
    constexpr uint8_t cMaxOverallType = 3;
    // The sum is worked out as int and cannot wrap at 255. If it is too high the practice rounds
    // are given up, which keeps the qualifying and final rounds; the next line then brings the
    // counting practice rounds down to 0 as well.
    if (m_practiceRounds + m_qualifyingRounds + m_finalRounds > cMaxNoOfMeetingRounds)
        m_practiceRounds = 0;
    m_practiceCountRounds = std::min(m_practiceCountRounds, m_practiceRounds);
    // No more rounds can count than are held: 5 counting out of 3 becomes 3.
    m_qualifyingCountRounds = std::min(m_qualifyingCountRounds, m_qualifyingRounds);
    m_finalCountRounds = std::min(m_finalCountRounds, m_finalRounds);
    if (m_qualifyingType > cMaxOverallType)
        m_qualifyingType = 0;
    if (m_practiceOverallType > cMaxOverallType)
        m_practiceOverallType = 0;
    if (m_rulesType > 3)
        m_rulesType = 0;
    if (m_finalTieBreak > cMaxTieBreak)
        m_finalTieBreak = DriverTieBreak_QualifyingPos;
    if (m_finalTieBreak2 > cMaxTieBreak)
        m_finalTieBreak2 = DriverTieBreak_None;
    if (m_track >= cMaxTracks)
        m_track = 0;
    // Without a valid round type the stored race and round have no meaning, so the position
    // returns to the start. The choice is made after the practice rounds may have been set to 0
    // above.
    if (m_currentRoundType != ePracticeRound && m_currentRoundType != eQualifyingRound &&
        m_currentRoundType != eFinalRound) {
        m_currentRoundType = HasPracticeRounds() ? ePracticeRound : eQualifyingRound;
        m_currentRace = 0;
        m_currentRound = 0;
    }
    if (m_currentRace >= cMaxRaces)
        m_currentRace = 0;
    if (m_currentRound >= cMaxNoOfMeetingRounds)
        m_currentRound = 0;
}

void Meeting::ClearNotes()
{
    for (auto& notes : m_notes)
        notes.clear();
}

// The round type is used directly as the list number, so 0 to 3 are accepted. The caller gets the
// list itself and can change it in place.
std::vector<ResultOutputNote>& Meeting::GetNotes(uint8_t roundType)
{
    if (roundType >= cStoredNoteListCount)
        throw InvalidValueException("round type", roundType);
    return m_notes[roundType];
}

namespace {
// Gives the CSV importer the few booking actions it needs without the whole Meeting. It holds a
// reference and must not outlive the meeting. Booking goes through AddDriver, so its checks on
// class, ability and double booking apply to imported drivers too, and SetDriverPaid throws for a
// member who is not booked.
class MeetingCsvBooking : public ICsvImportBooking
{
public:
    explicit MeetingCsvBooking(Meeting& meeting) : m_meeting(meeting) {}
    bool IsMemberBooked(uint16_t memberNo) const override { return m_meeting.IsDriverBooked(memberNo); }
    void BookMember(uint16_t memberNo) override { m_meeting.AddDriver(Driver(static_cast<int16_t>(memberNo))); }
    void SetDriverPaid(uint16_t memberNo, bool paid) override { m_meeting.GetDriver(memberNo).SetPaid(paid); }

private:
    Meeting& m_meeting;
};
} // namespace

// Imports members and bookings into the open meeting; a running race refuses it before the file is
// touched. The class chooser is handed to the importer, and replacedCharacters may be null if the
// caller does not want the count.
void Meeting::ImportCsv(const char* fileName, uint8_t profileNumber, std::function<uint8_t()> classChooser,
                        size_t* replacedCharacters)
{
    if (!IsLoaded())
        throw NoMeetingException();
    if (IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    MeetingCsvBooking booking(*this);
    Settings& settings = Settings::Get();
    CsvDriverImporter importer(GetArchive(), booking, std::move(classChooser), settings.GetImportCsvAbilities() != 0,
                               settings.GetCsvAbilityMultiplier());
    auto report = [&] {
        if (replacedCharacters)
            *replacedCharacters = importer.GetReplacedCount();
    };
    try {
        importer.Import(fileName, profileNumber);
    } catch (LoadCompletedWithErrorsException&) {
        report();
        throw;
    }
    report();
}
