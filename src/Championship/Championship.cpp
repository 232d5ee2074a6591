/*
 * Holds the championship as one document: its scoring rules, a points table for each class, and
 * one for each formula within a class. AddPoints takes the sorted results of the loaded meeting,
 * scores them into a round of the tables in use, and can then pass abilities on to the archive.
 * Rule setters and table changes mark the document modified, and the shared notifications tell the
 * screen and offer a save before a reset. Loading needs a cleared championship, because tables add
 * what they read to what they hold. The archive, the meeting and the championship keep each
 * other's file names in step through hooks installed at the end.
 */
#include "Championship/Championship.h"

#include "Archive/Archive.h"
#include "Archive/TextCompare.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"

#include <cstring>

// Far above what the format holds for any club, low enough that a hostile file cannot exhaust memory.
constexpr size_t cMaxChampionshipFileSize = 16 * 1024 * 1024;

namespace {
constexpr uint8_t cNoFileSelectedCode = 27;
constexpr uint8_t cNoChampionshipCode = 49;
constexpr uint8_t cMaxRounds = 50;
constexpr uint8_t cClassTablePointsForWinner = 100;
constexpr uint8_t cTypeQualifyingStandings = 9;
constexpr uint8_t cTypeFinalStandings = 10;
constexpr uint8_t cTypeFinalLegPoints = 11;
constexpr uint8_t cAnyRace = 255;
constexpr uint8_t cUpToLastRound = 255;
constexpr uint8_t cAnyFormula = 255;
constexpr uint32_t cFixedSavedSize = 1166;

struct ChampionshipStatics
{
    DocumentNotifications notifications;
    Championship::AbilitiesQuestionCallback abilitiesQuestion;
};

ChampionshipStatics& Statics()
{
    // Built on first use, so callbacks can be registered before any championship exists.
    static ChampionshipStatics statics;
    return statics;
}

bool HasChampionshipExtension(const char* fileName)
{
    const char* dot = std::strrchr(fileName, '.');
    const char* slash = std::strrchr(fileName, '/');
    const char* backslash = std::strrchr(fileName, '\\');
    // A dot before the last separator belongs to a folder: "season.1/club" has no extension, while
    // "club.KCH" passes because case is ignored.
    if (!dot || (slash && slash > dot) || (backslash && backslash > dot))
        return false;
    return EqualsNoCase(dot + 1, "kch");
}

[[noreturn]] void RaiseNotBroadcast()
{
    throw VantorException("Meeting is not being Broadcast");
}
}

const char* GetChampTieBreakChoiceText(uint8_t tieBreak)
{
    switch (tieBreak) {
    case eChampTieBreakCountback:
        return "Countback (to dropped scores)";
    case eChampTieBreakBestPoints:
        return "Best Points (most wins, most 2nds etc)";
    default:
        return "None";
    }
}

Championship& GetChampionship()
{
    static Championship championship;
    return championship;
}

Championship::Championship()
{
    // False keeps the clear from reaching for the meeting while the championship is still being
    // built.
    Clear(false);
    ChampTable::SetChangeCallback(DocumentChangeOwner<Championship>::OnRecordChanged);
}

// ---- Rules -------------------------------------------------------------------------------------

void Championship::SetDescription(const char* text)
{
    if (ReplaceZeroFilled(m_description, text))
        SetModified();
}

void Championship::SetArchiveFileName(const char* text)
{
    if (ReplaceZeroFilled(m_archiveFileName, text))
        SetModified();
}

namespace {
// Shared by the one-byte rules. Storing the same value again leaves the save state alone, so a
// dialog that writes back unchanged settings does not make the document modified.
void SetByte(Championship& championship, uint8_t& field, uint8_t value)
{
    if (field == value)
        return;
    field = value;
    championship.SetModified();
}
}

void Championship::SetPointsForQualifying(uint8_t flag)
{
    SetByte(*this, m_pointsForQualifying, flag);
}
void Championship::SetPointsForFinals(uint8_t flag)
{
    SetByte(*this, m_pointsForFinals, flag);
}
void Championship::SetTQPoint(uint8_t flag)
{
    SetByte(*this, m_tqPoint, flag);
}
void Championship::SetAFinalWinPoint(uint8_t flag)
{
    SetByte(*this, m_aFinalPoint, flag);
}
void Championship::SetTieBreak(uint8_t tieBreak)
{
    SetByte(*this, m_tieBreak, tieBreak);
}
void Championship::SetLegMode(uint8_t mode)
{
    SetByte(*this, m_legMode, mode);
}
void Championship::SetUpdateAbilities(uint8_t flag)
{
    SetByte(*this, m_updateAbilities, flag);
}

// Translates a single choice into two flags: 0 scores qualifying only, 1 finals only, and other
// values score both.
void Championship::SetPointsFor(uint8_t choice)
{
    SetPointsForQualifying(choice == 1 ? 0 : 1);
    SetPointsForFinals(choice == 0 ? 0 : 1);
}

void Championship::SetNumberOfRounds(uint8_t rounds)
{
    if (rounds == m_numberOfRounds)
        return;
    // Rounds already scored cannot be cut off: after 4 added rounds the number may be 4 to 50. An
    // unchanged number returned above, so the 0 of a cleared championship is not refused.
    if (rounds == 0 || rounds > cMaxRounds || rounds < m_roundsAdded)
        throw InvalidValueException("number of rounds", rounds);
    m_numberOfRounds = rounds;
    // The rounds to count may not exceed the rounds there are: going from 10 rounds with 8 to
    // count down to 6 rounds leaves 6 to count.
    if (m_roundsToCount > rounds)
        m_roundsToCount = rounds;
    SetModified();
}

void Championship::SetRoundsToCount(uint8_t rounds)
{
    if (rounds == m_roundsToCount)
        return;
    // The limit is the current number of rounds, so that number has to be set first; after a clear
    // it is 0 and nothing but 0 is accepted here.
    if (rounds == 0 || rounds > cMaxRounds || rounds > m_numberOfRounds)
        throw InvalidValueException("number of rounds", rounds);
    m_roundsToCount = rounds;
    SetModified();
    // Abilities depend on how many rounds count, so the archive is brought up to date at once.
    if (m_updateAbilities)
        UpdateAbilities();
}

void Championship::SetMemberTypes(const uint8_t flags[cMaxChampMemberTypes])
{
    if (std::memcmp(flags, m_memberTypes, sizeof(m_memberTypes)) == 0)
        return;
    std::memcpy(m_memberTypes, flags, sizeof(m_memberTypes));
    SetModified();
}

void Championship::GetMemberTypes(uint8_t flags[cMaxChampMemberTypes]) const
{
    std::memcpy(flags, m_memberTypes, sizeof(m_memberTypes));
}

// A value of 0 takes the table out of use, and its entries stay. The limit of 250 is checked by
// the table itself.
void Championship::SetClassPointsForWinner(uint8_t classIndex, uint8_t points)
{
    GetClassTable(classIndex).SetPointsForWinner(points);
    if (m_updateAbilities)
        UpdateAbilities();
}

// No ability update follows, because abilities come from the class tables alone.
void Championship::SetFormulaPointsForWinner(uint8_t classIndex, uint8_t formula, uint8_t points)
{
    GetFormulaTable(classIndex, formula).SetPointsForWinner(points);
}

// ---- Tables --------------------------------------------------------------------------------------

ChampTable& Championship::GetClassTable(uint8_t classIndex)
{
    // Indexes start at 0 and messages at 1, so index 20 is reported as class 21.
    if (classIndex >= cMaxChampClasses)
        throw InvalidValueException("class", classIndex + 1);
    return m_classTables[classIndex];
}

ChampTable& Championship::GetFormulaTable(uint8_t classIndex, uint8_t formula)
{
    if (classIndex >= cMaxChampClasses)
        throw InvalidValueException("class", classIndex + 1);
    if (formula >= cMaxChampFormulas)
        throw InvalidValueException("formula", formula + 1);
    return m_formulaTables[classIndex][formula];
}

bool Championship::HasClassTables() const
{
    for (const auto& table : m_classTables)
        if (table.IsInUse())
            return true;
    return false;
}

bool Championship::HasFormulaTables() const
{
    for (const auto& tables : m_formulaTables)
        for (const auto& table : tables)
            if (table.IsInUse())
                return true;
    return false;
}

std::string Championship::GetRulesText() const
{
    const char* tieBreak = m_tieBreak == eChampTieBreakCountback    ? "Countback"
                           : m_tieBreak == eChampTieBreakBestPoints ? "Best Points"
                                                                    : "None";
    // With 6 rounds to count and countback this gives "Best 6 Rounds To Count. Tie Break:
    // Countback".
    return FormatString("Best %i Rounds To Count. Tie Break: %s", m_roundsToCount, tieBreak);
}

namespace {
// The archive's class order; an index beyond the championship's classes is reported and left out.
std::vector<uint8_t> GetChampClassOrder()
{
    std::vector<uint8_t> order;
    GetArchive().GetClassOrder(order);
    std::vector<uint8_t> known;
    for (uint8_t classIndex : order) {
        if (classIndex < cMaxChampClasses)
            known.push_back(classIndex);
        else
            AssertCheck(false, "false", "Championship", __LINE__, "");
    }
    return known;
}
}

// Appends the class tables that have entries, in the archive's running order of classes. A table
// out of use is still listed when it has entries. The pointers lead into this championship, so
// they must not outlive it.
void Championship::GetClassTablesForPrint(std::vector<PrintableChampTable>& tables)
{
    for (uint8_t classIndex : GetChampClassOrder()) {
        if (!m_classTables[classIndex].HasDrivers())
            continue;
        PrintableChampTable printable;
        SafeStringCopy(printable.title, GetArchive().GetClassName(classIndex), sizeof(printable.title));
        printable.table = &m_classTables[classIndex];
        printable.formula = 0;
        tables.push_back(printable);
    }
}

void Championship::GetFormulaTablesForPrint(std::vector<PrintableChampTable>& tables)
{
    for (uint8_t classIndex : GetChampClassOrder()) {
        for (uint8_t formula = 0; formula < cMaxChampFormulas; ++formula) {
            if (!m_formulaTables[classIndex][formula].HasDrivers())
                continue;
            PrintableChampTable printable;
            std::string title = FormatString("%s - F%i", GetArchive().GetClassName(classIndex), formula + 1);
            SafeStringCopy(printable.title, title.c_str(), sizeof(printable.title));
            printable.table = &m_formulaTables[classIndex][formula];
            // This tells formula tables from class tables and is not the formula's number, which
            // appears in the title alone: formula index 0 of class "Stock" is titled "Stock - F1".
            printable.formula = 1;
            tables.push_back(printable);
        }
    }
}

// ---- Points, standings and abilities --------------------------------------------------------------

void Championship::AddPoints(uint8_t round, uint8_t updateAbilities, uint8_t legMode)
{
    if (!IsLoaded())
        throw KVTException(cNoChampionshipCode);
    Meeting& meeting = GetMeeting();
    if (!meeting.IsLoaded())
        throw NoMeetingException();
    if (round >= m_numberOfRounds)
        throw InvalidValueException("round number", round + 1);
    SetUpdateAbilities(updateAbilities);
    // The mode has to be stored before scoring, since ScoresPerLeg reads it for each table and
    // again for the count of added rounds.
    if (legMode != 0)
        SetLegMode(legMode);
    AddClassTablesRound(meeting, round);
    AddFormulaTablesRound(meeting, round);
    if (updateAbilities)
        UpdateAbilities();
    // Scoring round index 2 as one round makes 3 added rounds; a meeting with three final rounds
    // scored per leg fills indexes 2, 3 and 4 and makes 5.
    m_roundsAdded = static_cast<uint8_t>(ScoresPerLeg(meeting) ? round + meeting.GetFinalRounds() : round + 1);
    SetModified();
    // The points are in place by now, and a broadcast that fails with a KVTException does not undo
    // them.
    TryBroadcast();
}

bool Championship::ScoresPerLeg(const Meeting& meeting) const
{
    // The per-leg mode stays stored while a meeting of one final round (the screen offers no leg
    // choice then) is scored as one round, its finals overall.
    return m_legMode == 2 && meeting.GetFinalRounds() > 1;
}

void Championship::AddClassTablesRound(Meeting& meeting, uint8_t round)
{
    for (uint8_t classIndex = 0; classIndex < cMaxChampClasses; ++classIndex)
        AddTableRound(meeting, m_classTables[classIndex], classIndex, cAnyFormula, round);
}

void Championship::AddFormulaTablesRound(Meeting& meeting, uint8_t round)
{
    for (uint8_t classIndex = 0; classIndex < cMaxChampClasses; ++classIndex)
        for (uint8_t formula = 0; formula < cMaxChampFormulas; ++formula)
            AddTableRound(meeting, m_formulaTables[classIndex][formula], classIndex, formula, round);
}

// Scores one table for one round, or for one round per leg. Qualifying and finals are two passes
// that add to the same round, each with its own extra point. A pass also runs for its extra point
// alone, with position points switched off. While finals score, drivers in no race are left out of
// both passes.
void Championship::AddTableRound(Meeting& meeting, ChampTable& table, uint8_t classIndex, uint8_t formula,
                                 uint8_t round)
{
    const bool q = m_pointsForQualifying != 0;
    const bool f = m_pointsForFinals != 0;
    const bool tq = m_tqPoint != 0;
    const bool af = m_aFinalPoint != 0;
    std::vector<Driver*> drivers;
    // Hands back a copy of the list, so a caller can keep it while the shared vector is filled
    // again.
    auto sorted = [&](uint8_t resultType, uint8_t meetingRound, bool exclude) {
        drivers.clear();
        // A table out of use scores nothing: its standings need not be asked for.
        if (table.IsInUse())
            meeting.GetSortedDrivers(resultType, drivers, cAnyRace, meetingRound, classIndex, formula, m_memberTypes,
                                     exclude);
        return drivers;
    };

    if (!ScoresPerLeg(meeting)) {
        // Clearing first lets a round be scored again without doubling its points. It also happens
        // for a table out of use, whose old points for the round become 0.
        table.ClearRound(round);
        if (q || tq)
            table.AddRoundPoints(sorted(cTypeQualifyingStandings, cUpToLastRound, false), round, tq, !q, f);
        if (f || af)
            table.AddRoundPoints(sorted(cTypeFinalStandings, cUpToLastRound, false), round, af, !f, f);
        return;
    }

    for (uint8_t leg = 0; leg < meeting.GetFinalRounds(); ++leg) {
        // The sum is kept wider than a byte until it has been checked against the number of
        // rounds.
        unsigned legRound = round + leg;
        if (legRound >= m_numberOfRounds)
            throw InvalidValueException("round number", static_cast<int>(legRound + 1));
        uint8_t d = static_cast<uint8_t>(legRound);
        table.ClearRound(d);
        // Qualifying counts in the round of each leg: over three legs the best qualifier gets the
        // qualifying points three times.
        if (q || tq)
            table.AddRoundPoints(sorted(cTypeQualifyingStandings, cUpToLastRound, true), d, tq, !q, f);
        if (f || af) {
            std::vector<Driver*> legDrivers = sorted(cTypeFinalLegPoints, leg, true);
            // Race results are looked up by the number the meeting gives for this leg, which need
            // not be the leg's own index.
            uint8_t overallLeg = meeting.GetFinalRoundNo(leg);
            table.AddRoundPoints(
                legDrivers, d, af, !f, f,
                [this, &legDrivers, overallLeg](const Driver& driver, int16_t winner, uint16_t& points) {
                    AdjustLegPoints(legDrivers, overallLeg, driver, winner, points);
                });
        }
    }
}

// Gives a driver without laps in a leg points by final rank, not by place in the leg's list.
// Drivers who have laps keep what they were given, and nothing changes while finals do not score.
void Championship::AdjustLegPoints(const std::vector<Driver*>& legDrivers, uint8_t legRound, const Driver& driver,
                                   int16_t pointsForWinner, uint16_t& points) const
{
    if (!m_pointsForFinals || !driver.GetRaceResult(legRound).HasNoLaps())
        return;
    uint8_t rank = driver.GetFinalRank();
    int count = 0;
    // The driver counts as well, and so does anyone sharing the rank. With 20 for the winner and
    // ranks 1, 2, 3, 3, 5, both drivers of rank 3 count 4 and get 20 - 4 + 1 = 17.
    for (const Driver* other : legDrivers)
        if (other->GetFinalRank() <= rank)
            ++count;
    int scored = pointsForWinner - count + 1;
    // This replaces the points, so an extra point for the leg's first place is lost too; the
    // lowest result is 1.
    points = static_cast<uint16_t>(scored < 1 ? 1 : scored);
}

// Corrects one score by hand. The member must already be in the table, otherwise the table raises
// its own error, and the points may not exceed what a round can yield under the present rules.
void Championship::SetDriverPoints(uint16_t member, uint16_t points, uint8_t round, ChampTable& table)
{
    if (round >= m_numberOfRounds)
        throw InvalidValueException("round number", round + 1);
    if (points > GetMaxPointsPerRound(table))
        throw InvalidValueException("number of points", points);
    table.SetPoints(member, round, points);
    if (m_updateAbilities)
        UpdateAbilities();
}

uint16_t Championship::GetMaxPointsPerRound(const ChampTable& table) const
{
    return table.GetMaxPointsPerRound(m_pointsForQualifying && m_pointsForFinals, m_tqPoint != 0, m_aFinalPoint != 0);
}

uint8_t Championship::GetAbility(const ChampTable& table, uint16_t member) const
{
    return table.GetAbility(member, m_roundsToCount, GetMaxPointsPerRound(table));
}

// Goes through the class tables in use and leaves it to each to write its members' abilities. The
// archive then remembers this championship's file name, which Load compares to find out whose
// abilities the archive holds.
void Championship::UpdateAbilities()
{
    for (uint8_t classIndex = 0; classIndex < cMaxChampClasses; ++classIndex)
        if (m_classTables[classIndex].IsInUse())
            m_classTables[classIndex].UpdateAbilities(m_roundsToCount, m_pointsForQualifying && m_pointsForFinals,
                                                      m_tqPoint != 0, m_aFinalPoint != 0, classIndex);
    // Naming the championship in an archive that is not loaded would make it look loaded.
    if (GetArchive().IsLoaded())
        GetArchive().SetAbilitiesChampionship(m_fileName);
}

// ---- Document --------------------------------------------------------------------------------------

void Championship::Clear(bool passOn)
{
    {
        // The steps below report changes one by one; the screen is kept from hearing them until
        // the block ends.
        DocumentNotifications::Quiet quiet(Statics().notifications);
        for (auto& table : m_classTables) {
            table.Clear();
            // A cleared table is out of use, so the class tables are put back into use here, while
            // the formula tables stay out of use until they are given points.
            table.SetPointsForWinner(cClassTablePointsForWinner);
        }
        for (auto& tables : m_formulaTables)
            for (auto& table : tables)
                table.Clear();
        SetFileName("", passOn);
        std::memset(m_description, 0, sizeof(m_description));
        std::memset(m_archiveFileName, 0, sizeof(m_archiveFileName));
        m_pointsForQualifying = 0;
        m_pointsForFinals = 1;
        m_tqPoint = 0;
        m_aFinalPoint = 0;
        m_numberOfRounds = 0;
        m_roundsToCount = 0;
        m_roundsAdded = 0;
        m_tieBreak = eChampTieBreakBestPoints;
        m_legMode = 1;
        m_updateAbilities = 1;
        std::memset(m_memberTypes, 1, sizeof(m_memberTypes));
        // The state comes last, because clearing the tables reports changes that can mark the
        // championship modified.
        m_state = eDocumentNotLoaded;
    }
    // This has to stand outside the block: notifications are on again only once the quiet object
    // is gone.
    Statics().notifications.Notify(true);
}

void Championship::Reset(bool passOn)
{
    // A save that was asked for and not done throws here, before anything is cleared.
    Statics().notifications.QuerySave(m_state);
    Clear(passOn);
}

void Championship::New()
{
    Reset(true);
    // Leaves the not-loaded state that the clear set, which makes the empty championship a
    // document that can be edited and saved.
    SetModified();
    SetArchiveFileName(GetArchive().GetFileName());
}

// Changes the name without touching the save state, since the name is not part of the saved
// record. A null name counts as empty, and a name that is too long is refused before the old one
// is overwritten.
void Championship::SetFileName(const char* fileName, bool passOn)
{
    const char* name = fileName ? fileName : "";
    if (std::strcmp(name, m_fileName) == 0)
        return;
    RefuseLongFileName(name);
    CopyZeroFilled(m_fileName, name, sizeof(m_fileName));
    // The test of passOn comes first, so a quiet change of name does not touch the meeting at all.
    if (passOn && GetMeeting().IsLoaded())
        GetMeeting().SetChampionshipFile(m_fileName);
}

void Championship::SetModified()
{
    Statics().notifications.SetModified(m_state);
}

void Championship::SetSaved()
{
    Statics().notifications.SetSaved(m_state);
}

void Championship::SetStateCallback(StateCallback callback)
{
    Statics().notifications.SetStateCallback(std::move(callback));
}

void Championship::SetSaveQueryCallback(SaveQueryCallback callback)
{
    Statics().notifications.SetSaveQueryCallback(std::move(callback));
}

void Championship::SetAbilitiesQuestionCallback(AbilitiesQuestionCallback callback)
{
    Statics().abilitiesQuestion = std::move(callback);
}

// ---- Files -------------------------------------------------------------------------------------------

uint32_t Championship::GetSavedSize() const
{
    uint32_t size = cFixedSavedSize;
    for (const auto& table : m_classTables)
        size += table.GetSavedSize();
    for (const auto& tables : m_formulaTables)
        for (const auto& table : tables)
            size += table.GetSavedSize();
    return size;
}

// Writes the record in the exact order in which Read takes it, so a field added to one must be
// added to the other at the same place. The file name is needed to store the archive's path
// relative to it.
void Championship::Write(const char* fileName, BinaryWriter& writer) const
{
    writer.WriteU32(GetSavedSize());
    writer.WriteText(m_description, sizeof(m_description));
    char archive[cChampFileNameSize] = {};
    if (HasArchiveFileName())
        GetRelativePath(m_archiveFileName, fileName ? fileName : "", false, false, archive, sizeof(archive));
    writer.WriteText(archive, sizeof(archive));
    writer.WriteU8(m_pointsForQualifying);
    writer.WriteU8(m_pointsForFinals);
    writer.WriteU8(m_tqPoint);
    writer.WriteU8(m_numberOfRounds);
    writer.WriteU8(m_roundsToCount);
    writer.WriteU8(m_roundsAdded);
    writer.WriteU8(m_tieBreak);
    writer.WriteU16(cMaxChampClasses);
    for (const auto& table : m_classTables)
        table.Save(writer);
    writer.WriteU16(cMaxChampClasses);
    for (const auto& tables : m_formulaTables) {
        // The formula count is repeated for each class, and Read expects it there.
        writer.WriteU16(cMaxChampFormulas);
        for (const auto& table : tables)
            table.Save(writer);
    }
    writer.WriteU8(m_updateAbilities);
    writer.WriteU16(cMaxChampMemberTypes);
    writer.WriteBytes(m_memberTypes, sizeof(m_memberTypes));
    writer.WriteU8(m_legMode);
    writer.WriteU8(m_aFinalPoint);
}

// Fills a cleared championship. Tables add to their entries, so reading over old ones would meet
// the same member twice and fail.
void Championship::Read(const char* fileName, BinaryReader& reader)
{
    BlockReader block(reader, false);
    block.ReadText(m_description, sizeof(m_description));
    char archive[cChampFileNameSize] = {};
    if (block.ReadText(archive, sizeof(archive))) {
        char absolute[cChampFileNameSize] = {};
        GetAbsolutePath(archive, fileName ? fileName : "", false, absolute, sizeof(absolute));
        CopyZeroFilled(m_archiveFileName, absolute, sizeof(m_archiveFileName));
    }
    block.Read(m_pointsForQualifying);
    block.Read(m_pointsForFinals);
    block.Read(m_tqPoint);
    block.Read(m_numberOfRounds);
    block.Read(m_roundsToCount);
    block.Read(m_roundsAdded);
    block.Read(m_tieBreak);

    // Records beyond the known tables are read into a spare table and dropped.
    auto readTable = [&](ChampTable* target) {
        if (target) {
            // A table reads past the block, so its byte count is reported for the block's own
            // bookkeeping.
            block.AddConsumed(target->Load(reader));
            return;
        }
        // The bytes of an unknown table must still be read, or the next field would start in the
        // middle of it.
        auto spare = std::make_unique<ChampTable>();
        block.AddConsumed(spare->Load(reader));
    };
    uint16_t classCount = 0;
    if (block.Read(classCount))
        for (uint16_t i = 0; i < classCount && block.HasMore(); ++i)
            readTable(i < cMaxChampClasses ? &m_classTables[i] : nullptr);
    uint16_t formulaClassCount = 0;
    if (block.Read(formulaClassCount)) {
        for (uint16_t c = 0; c < formulaClassCount && block.HasMore(); ++c) {
            uint16_t formulaCount = 0;
            if (!block.Read(formulaCount))
                break;
            for (uint16_t f = 0; f < formulaCount && block.HasMore(); ++f)
                readTable(c < cMaxChampClasses && f < cMaxChampFormulas ? &m_formulaTables[c][f] : nullptr);
        }
    }
    block.Read(m_updateAbilities);
    uint16_t typeCount = 0;
    if (block.Read(typeCount)) {
        for (uint16_t i = 0; i < typeCount; ++i) {
            uint8_t flag = 0;
            if (!block.Read(flag))
                break;
            // Flags beyond the known member types are read and dropped, which keeps the fields
            // after them in place.
            if (i < cMaxChampMemberTypes)
                m_memberTypes[i] = flag;
        }
    }
    block.Read(m_legMode);
    block.Read(m_aFinalPoint);
    block.Finish();
}

void Championship::Save(const char* fileName)
{
    if (!IsLoaded())
        return;
    std::string name = fileName ? fileName : "";
    // Checked before writing, so no file is created under a name the championship could not keep.
    // The new name is taken over only after the save has succeeded.
    RefuseLongFileName(name.c_str());
    SaveToFile(name.c_str());
    SetFileName(name.c_str(), true);
}

void Championship::SaveIfModified()
{
    if (!IsLoaded() || !IsModified())
        return;
    if (!HasFileName())
        throw KVTException(cNoFileSelectedCode);
    Save(m_fileName);
}

// Writes the file and marks the championship saved but keeps its current file name; taking over
// the new one is left to Save.
void Championship::SaveToFile(const char* fileName)
{
    std::string name = fileName ? fileName : "";
    BinaryWriter writer(name, eChampionshipFile);
    Write(name.c_str(), writer);
    // Written to a temporary file and renamed over the old one, so a failed save keeps it.
    writer.SaveToFile();
    SetSaved();
}

// Replaces the championship with the one in the file, then opens its archive and may offer to
// renew the abilities. A failure up to the reset leaves the old championship; a failure while
// reading leaves an empty one.
void Championship::Load(const char* fileName, [[maybe_unused]] bool passOn)
{
    // The name may be the meeting's own field, which the reset below can clear.
    const std::string name = fileName ? fileName : "";
    // Opening comes before the reset, so a file that cannot be opened costs nothing.
    BinaryReader reader = BinaryReader::FromFile(name, eChampionshipFile, cMaxChampionshipFileSize);
    // The name is kept once read: one it cannot keep is refused while the championship is unchanged.
    RefuseLongFileName(name.c_str());
    // Offer the save before anything can clear the championship, a wrong extension included.
    // The cleared name is not passed on: a file that fails to load must not cost the meeting its
    // link to its own championship.
    Reset(false);
    try {
        if (!HasChampionshipExtension(name.c_str()))
            reader.Fail();
        Read(name.c_str(), reader);
    } catch (const KVTException&) {
        // Whatever stopped the read (a cut file, a taken member number), the file is damaged.
        Clear(false);
        throw FileLoadException(name.c_str(), eChampionshipFile);
    }
    // Only a championship that was read completely passes its name on to the meeting.
    SetFileName(name.c_str(), true);
    // Reading the tables reported their entries as changes, so the state is settled here.
    SetSaved();

    Archive& archive = GetArchive();
    if (HasArchiveFileName()) {
        // Loading an archive can call the hook that writes m_archiveFileName, so the name is
        // copied and the field itself is not handed over.
        const std::string archiveName = m_archiveFileName;
        // Its failure passes on; the championship stays loaded.
        archive.Load(archiveName.c_str(), false);
    } else {
        SetArchiveFileName(archive.GetFileName());
    }

    if (Statics().abilitiesQuestion) {
        char from[cChampFileNameSize] = {};
        char loaded[cChampFileNameSize] = {};
        // File names are compared without folders and case, so a championship that was merely
        // moved raises no question. An archive that names no championship raises none either.
        GetFileNamePart(archive.GetAbilitiesChampionship(), from, sizeof(from));
        GetFileNamePart(m_fileName, loaded, sizeof(loaded));
        if (from[0] != '\0' && !EqualsNoCase(from, loaded) && Statics().abilitiesQuestion(from, loaded))
            UpdateAbilities();
    }
}

// ---- Output --------------------------------------------------------------------------------------------

bool Championship::Print(const OutputDestination& destination, bool classTables, bool formulaTables, bool bestToWorst)
{
    if (!IsLoaded())
        return false;
    std::vector<PrintableChampTable> tables;
    if (classTables)
        GetClassTablesForPrint(tables);
    if (formulaTables)
        GetFormulaTablesForPrint(tables);
    // A broadcast gathers its own tables, so the choice of tables and the sort direction do not
    // apply here.
    if (destination.outputType == eBroadcastOutput) {
        Broadcast();
        return true;
    }
    auto output = GetRecordsResultsOutput();
    bool printed = output && output->OutputChampionship(destination, tables, m_roundsToCount, m_numberOfRounds,
                                                        bestToWorst, m_tieBreak);
    // Printed standings also go to a connected broadcast, whether or not the printing succeeded.
    auto broadcast = GetRecordsBroadcast();
    if (broadcast && broadcast->IsConnected())
        Broadcast();
    return printed;
}

// Sends class tables and formula tables separately. A missing broadcast is an error only once
// there are entries to send; with empty tables the call ends quietly.
void Championship::Broadcast()
{
    if (!IsLoaded())
        return;
    auto broadcast = GetRecordsBroadcast();
    if (HasClassTables()) {
        std::vector<PrintableChampTable> tables;
        GetClassTablesForPrint(tables);
        if (!tables.empty()) {
            if (!broadcast)
                RaiseNotBroadcast();
            broadcast->SendChampionship(tables, false);
        }
    }
    if (HasFormulaTables()) {
        std::vector<PrintableChampTable> tables;
        GetFormulaTablesForPrint(tables);
        if (!tables.empty()) {
            if (!broadcast)
                RaiseNotBroadcast();
            broadcast->SendChampionship(tables, true);
        }
    }
}

// Turns a KVTException from the broadcast into false, for callers whose work must stand even if
// nothing is sent.
bool Championship::TryBroadcast()
{
    try {
        Broadcast();
        return true;
    } catch (const KVTException&) {
        return false;
    }
}

// ---- Hooks ---------------------------------------------------------------------------------------------

void Championship::InstallHooks()
{
    // A new archive name goes to the meeting and the championship only if they are loaded: setting
    // it marks the championship modified, which would make an empty one look like an open
    // document.
    Archive::SetFileNamePassOn([](const char* fileName) {
        Meeting& meeting = GetMeeting();
        if (meeting.IsLoaded())
            meeting.SetArchiveFile(fileName);
        Championship& championship = GetChampionship();
        if (championship.IsLoaded())
            championship.SetArchiveFileName(fileName);
    });
    // False keeps the meeting's link to its championship file when the meeting asks for the reset.
    Meeting::SetChampionshipResetHook([] { GetChampionship().Reset(false); });
    Meeting::SetChampionshipLoadHook([](const char* fileName) { GetChampionship().Load(fileName, false); });
}
