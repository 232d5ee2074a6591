// Booking, finding, moving and unbooking drivers; unknown results; transponder checks; sorting
// the drivers into races.
#include "Model/Meeting.h"

#include "Archive/Archive.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr uint8_t cNotBookedCode = 5;
constexpr uint8_t cAlreadyBookedCode = 12;
constexpr uint8_t cRaceRunningCode = 28;
constexpr uint8_t cNoClassCode = 33;
constexpr uint8_t cRbrUnbookCode = 70;
// A sort type with this value makes SortRaces skip planning, clearing and dealing, so the line-up
// stays; the round type may still change there.
constexpr uint8_t cLeaveRacesAsTheyAre = eResultTypeNoOrder;
// Slots run from 0 to 99. A race of exactly 100 cars is still allowed by PlanGroupRaces, and the
// slot loops, which count up to 100 itself, stay within a uint8_t.
constexpr uint8_t cMaxSlots = 100;

std::mutex g_rebroadcastMutex;
MeetingRebroadcastHook g_rebroadcastHook;

// Building a Driver switches every driver's change notifications off; a booking, refused or
// not, must leave them on so that later edits still mark the meeting modified.
class DriverNotificationsOn
{
public:
    DriverNotificationsOn() = default;
    ~DriverNotificationsOn() { Driver::EnableChangeCallbacks(); }
    DriverNotificationsOn(const DriverNotificationsOn&) = delete;
    DriverNotificationsOn& operator=(const DriverNotificationsOn&) = delete;
};

} // namespace

void Meeting::SetRebroadcastHook(MeetingRebroadcastHook hook)
{
    std::lock_guard<std::mutex> lock(g_rebroadcastMutex);
    g_rebroadcastHook = std::move(hook);
}

// The hook is copied under the lock and called after the lock is released. A hook that installs
// another hook through SetRebroadcastHook would otherwise deadlock on the same mutex, and a slow
// one would hold up other threads.
void Meeting::RebroadcastResults(uint8_t overallRound, uint8_t race)
{
    MeetingRebroadcastHook rebroadcast;
    {
        std::lock_guard<std::mutex> lock(g_rebroadcastMutex);
        rebroadcast = g_rebroadcastHook;
    }
    if (rebroadcast)
        rebroadcast(overallRound, race);
}

// ---- Finding drivers ------------------------------------------------------------------------

Driver& Meeting::GetDriver(uint16_t memberNo)
{
    if (memberNo >= cMemberCount)
        throw UnknownMemberException(memberNo, UnknownMemberException::cNoMembershipNumber);
    uint16_t index = m_memberIndex[memberNo];
    if (index == cNotBooked || index >= m_drivers.size())
        throw KVTException(cNotBookedCode);
    return *m_drivers[index];
}

const Driver& Meeting::GetDriver(uint16_t memberNo) const
{
    return const_cast<Meeting*>(this)->GetDriver(memberNo);
}

ArchiveMember& Meeting::GetArchiveMember(uint16_t memberNo)
{
    return GetArchive().GetMember(memberNo);
}

bool Meeting::IsDriverBooked(uint16_t memberNo) const
{
    return memberNo < cMemberCount && m_memberIndex[memberNo] != cNotBooked;
}

uint16_t Meeting::GetMemberIndexEntry(uint16_t memberNo) const
{
    return memberNo < cMemberCount ? m_memberIndex[memberNo] : cNotBooked;
}

// Appends to the caller's vector without clearing it, so the result can be shorter than the driver
// list and can follow entries that were already there.
void Meeting::GetArchiveMembers(std::vector<ArchiveMember*>& members) const
{
    Archive& archive = GetArchive();
    for (const auto& driver : m_drivers) {
        try {
            members.push_back(&archive.GetMember(static_cast<uint16_t>(driver->GetMemberNo())));
        } catch (KVTException&) {
            // A driver whose member has left the archive is not listed.
        }
    }
}

// The class is taken from the archive member, so a change of class in the archive counts at once.
// The existence test comes first because GetMember throws for a member that is gone, which would
// end the count.
int Meeting::CountDriversInClass(uint8_t classIndex) const
{
    const Archive& archive = GetArchive();
    int count = 0;
    for (const auto& driver : m_drivers) {
        uint16_t member = static_cast<uint16_t>(driver->GetMemberNo());
        if (archive.MemberExists(member) && archive.GetMember(member).GetClass() == classIndex)
            ++count;
    }
    return count;
}

int Meeting::CountDriversInClassGroup(uint8_t classGroup) const
{
    if (classGroup >= cMaxClassGroups)
        throw InvalidValueException("ClassGroup", classGroup);
    const Bitmap& classes = m_classGroups[classGroup].GetClasses();
    // An empty class set would let every driver through the filter; such a group has none.
    if (classes.IsEmpty())
        return 0;
    std::vector<Driver*> drivers;
    GetFilteredDrivers(DriverFilter(cNone, cNone, cNone, &classes, nullptr), drivers);
    return static_cast<int>(drivers.size());
}

// ---- Booking and unbooking ------------------------------------------------------------------

Driver& Meeting::AddDriver(const Driver& driver)
{
    DriverNotificationsOn notificationsOn;
    TestLoaded();
    uint16_t memberNo = static_cast<uint16_t>(driver.GetMemberNo());
    const ArchiveMember& member = GetArchive().GetMember(memberNo);
    if (IsDriverBooked(memberNo))
        throw KVTException(cAlreadyBookedCode);
    if (member.GetClass() >= cMaxClasses)
        throw KVTException(cNoClassCode);
    if (member.GetAbility() > 100)
        throw InvalidValueException("ability", member.GetAbility());

    // The index entry is the list size before the append, which is the position the new driver
    // gets: with 7 drivers booked, he is stored at 7. GetDriver below finds him through this
    // entry.
    m_memberIndex[memberNo] = static_cast<uint16_t>(m_drivers.size());
    m_drivers.push_back(std::make_unique<Driver>(driver));
    SetModified();
    Driver& stored = GetDriver(memberNo);
    // Copying the driver switched notifications off. They are needed again before the race table
    // works on the stored driver, earlier than the guard's destructor would restore them.
    Driver::EnableChangeCallbacks();
    try {
        m_raceTable.AddDriver(stored);
    } catch (KVTException&) {
        stored.SetRace(Driver::cNoRace);
        stored.SetCarNo(Driver::cNoSlot);
        throw;
    }
    return stored;
}

// Refuses a locked driver, and one with a result in the qualifying rounds when these are sorted on
// points. After that the car leaves the race table first, while the driver still knows his race
// and slot; the erase below destroys him, so the reference must not be used beyond it.
void Meeting::RemoveDriver(uint16_t memberNo)
{
    TestLoaded();
    Driver& driver = GetDriver(memberNo);
    if (driver.IsLocked())
        throw KVTException(cRaceRunningCode);
    if (m_qualifyingType == eSortOnPoints && m_qualifyingRounds != 0) {
        uint8_t round = 0;
        if (driver.FindFirstRoundWithResult(GetFirstQualifyingRoundNo(), GetLastQualifyingRoundNo(), round))
            throw KVTException(cRbrUnbookCode);
    }
    m_raceTable.RemoveCar(driver.GetRace(), driver.GetCarNo());

    uint16_t index = m_memberIndex[memberNo];
    m_drivers.erase(m_drivers.begin() + index);
    // Erasing moves the later drivers down one place, so their index entries are rewritten. With 5
    // drivers and position 2 erased, those at 3 and 4 are now at 2 and 3; without this loop
    // GetDriver would return the wrong driver or none.
    for (size_t i = index; i < m_drivers.size(); ++i)
        m_memberIndex[static_cast<uint16_t>(m_drivers[i]->GetMemberNo())] = static_cast<uint16_t>(i);
    m_memberIndex[memberNo] = cNotBooked;
    SetModified();
}

// A driver's position is held twice, in the race table and in the driver himself, and both are
// cleared here. A position out of range is ignored instead of refused: PutDriverInRace calls this
// before it checks its target, and also with the driver's former position. An empty slot comes
// back as member 0.
void Meeting::ClearCarSlot(uint8_t race, uint8_t slot)
{
    TestLoaded();
    if (race >= cMaxRaces || slot >= cMaxSlots)
        return;
    uint16_t memberNo = m_raceTable.RemoveCar(race, slot);
    if (memberNo == 0)
        return;
    try {
        Driver& driver = GetDriver(memberNo);
        driver.SetRace(Driver::cNoRace);
        driver.SetCarNo(Driver::cNoSlot);
    } catch (KVTException&) {
        // A slot holding a member who is not booked has no driver to update.
    }
}

// Moves a booked driver, or books him straight into the slot. The target's occupant is taken out
// first and ends without a race. The driver's former position goes to the caller through previous,
// which is left untouched if he was not booked. A target out of range takes the driver out of his
// race without giving him a new one.
void Meeting::PutDriverInRace(uint8_t race, uint8_t slot, uint16_t memberNo, CarPosition& previous)
{
    TestLoaded();
    // The result is not used; the call is there to throw for a member the archive does not know,
    // before a slot has been cleared.
    GetArchive().GetMember(memberNo);
    ClearCarSlot(race, slot);
    Driver* driver = nullptr;
    try {
        driver = &GetDriver(memberNo);
        previous.race = driver->GetRace();
        previous.slot = driver->GetCarNo();
        ClearCarSlot(previous.race, previous.slot);
        if (race >= cMaxRaces || slot >= cMaxSlots)
            return;
        driver->SetRace(race);
        driver->SetCarNo(slot);
        m_raceTable.AddDriver(*driver);
    } catch (KVTException& e) {
        // The null pointer shows that GetDriver itself failed, so the member has no booking yet.
        // The same code thrown later, with the driver already found, must not lead to a second
        // booking and is passed on.
        if (e.GetTypeCode() == cNotBookedCode && !driver) {
            AddDriver(Driver(static_cast<int16_t>(memberNo), false, race, slot));
            return;
        }
        // The race refused the move because it is running, so the driver goes back to where he
        // came from. PlaceDriver is used for this instead of AddDriver, which has just refused.
        // The exception still goes on to the caller after the repair.
        if (e.GetTypeCode() == cRaceRunningCode && driver) {
            try {
                driver->SetRace(previous.race);
                driver->SetCarNo(previous.slot);
                m_raceTable.PlaceDriver(*driver);
            } catch (KVTException&) {
                // The driver himself is locked: his race and slot never changed.
            }
        }
        throw;
    }
}

// ---- Unknown results ------------------------------------------------------------------------

void Meeting::GetUnknownResultsOfRace(uint8_t race, std::vector<UnknownResult*>& results)
{
    for (auto& result : m_unknownResults)
        if (result->GetRace() == race)
            results.push_back(result.get());
}

// Finds the result for this transponder, race and round, or creates it, so a second call with the
// same three values returns the same object. Creating one marks the meeting modified. The
// reference holds until AssignUnknownResults hands the result to a driver.
UnknownResult& Meeting::GetUnknownResult(uint32_t transponder, uint8_t race, uint8_t round)
{
    for (auto& result : m_unknownResults)
        if (result->GetTransponder() == transponder && result->GetRace() == race && result->GetRound() == round)
            return *result;
    m_unknownResults.push_back(std::make_unique<UnknownResult>(transponder, race, round));
    m_unknownResults.back()->SetNotify(true);
    SetModified();
    return *m_unknownResults.back();
}

void Meeting::AssignUnknownResults(uint16_t memberNo, uint32_t transponder)
{
    try {
        Driver& driver = GetDriver(memberNo);
        // Counting down keeps the positions still to be visited valid: erasing entry 4 shifts 5
        // and above, which have been dealt with, and leaves 0 to 3 in place.
        for (size_t i = m_unknownResults.size(); i-- > 0;) {
            UnknownResult& unknown = *m_unknownResults[i];
            if (unknown.GetTransponder() != transponder || unknown.GetRace() != driver.GetRace())
                continue;
            // Round and race are copied because the erase destroys the unknown result, while the
            // rebroadcast still needs both. The erase follows the transfer, so a transfer that
            // throws leaves the unknown result in the list.
            uint8_t round = unknown.GetRound();
            uint8_t race = unknown.GetRace();
            driver.SetRaceResultFromUnknown(unknown, round);
            m_unknownResults.erase(m_unknownResults.begin() + static_cast<std::ptrdiff_t>(i));
            SetModified();
            RebroadcastResults(round, race);
        }
    } catch (KVTException&) {
        // The assignment stops quietly at the first failure; what was moved stays moved.
    }
}

// ---- Transponders ---------------------------------------------------------------------------

void Meeting::CheckTransponderFree(int32_t transponder, uint8_t race, uint16_t memberNo)
{
    if (transponder == 0)
        return;
    for (uint8_t slot = 0; slot < cMaxSlots; ++slot) {
        uint16_t other = GetRaceTableCar(race, slot);
        if (other == 0 || other == memberNo)
            continue;
        const Driver& driver = GetDriver(other);
        if (driver.UsesTransponder(static_cast<uint32_t>(transponder))) {
            std::string text = FormatString("Transponder %i is already used by %s", transponder, driver.GetName());
            throw TransponderAlreadyInUseException(transponder, race, text.substr(0, cTextSize - 1).c_str());
        }
    }
}

void Meeting::CheckDuplicateTransponders()
{
    std::vector<DuplicateTrsInRaceExceptionEntry> entries;
    for (uint8_t race = 0; race < GetNoOfRaces(); ++race) {
        for (uint8_t j = 0; j < cMaxSlots; ++j) {
            uint16_t first = GetRaceTableCar(race, j);
            if (first == 0)
                continue;
            // Starting at j + 1 compares a pair once and never a car with itself. Three cars in
            // slots 0, 4 and 9 sharing a number give three entries: 0 with 4, 0 with 9 and 4 with
            // 9. The entries of all races are gathered before the exception is thrown, so the user
            // sees them together.
            for (uint8_t k = static_cast<uint8_t>(j + 1); k < cMaxSlots; ++k) {
                uint16_t second = GetRaceTableCar(race, k);
                if (second == 0)
                    continue;
                const Driver& a = GetDriver(first);
                const Driver& b = GetDriver(second);
                uint32_t shared = 0;
                if (a.FindSharedTransponder(b, shared))
                    entries.emplace_back(static_cast<int32_t>(shared), race, a.GetName(), b.GetName());
            }
        }
    }
    if (!entries.empty())
        throw DuplicateTrsInRaceException(std::move(entries));
}

// Returns the first match in list order, or 0 when there is none. A driver whose lookup throws is
// passed over, so one bad entry does not hide the drivers behind him.
uint16_t Meeting::FindDriverByTransponder(uint32_t transponder) const
{
    for (const auto& driver : m_drivers) {
        try {
            if (driver->UsesTransponder(transponder))
                return static_cast<uint16_t>(driver->GetMemberNo());
        } catch (KVTException&) {
        }
    }
    return 0;
}

uint16_t Meeting::FindDriverByTransponderInClass(uint32_t transponder, uint8_t classIndex) const
{
    for (const auto& driver : m_drivers) {
        try {
            // A match in another class does not end the search, so the same transponder may be
            // used in two classes and still lead to the right driver in each.
            if (driver->UsesTransponder(transponder) && driver->GetClass() == classIndex)
                return static_cast<uint16_t>(driver->GetMemberNo());
        } catch (KVTException&) {
        }
    }
    return 0;
}

// Compares just the transponder set for this meeting. Zero is excluded because drivers without
// such a transponder would otherwise all match it.
uint16_t Meeting::FindDriverByLoanTransponder(uint32_t transponder) const
{
    for (const auto& driver : m_drivers)
        if (transponder != 0 && driver->GetMeetingTransponder() == transponder)
            return static_cast<uint16_t>(driver->GetMemberNo());
    return 0;
}

bool Meeting::AnyDriverHasTransponder() const
{
    if (!IsLoaded())
        return false;
    for (const auto& driver : m_drivers) {
        try {
            if (driver->HasTransponder())
                return true;
        } catch (KVTException&) {
        }
    }
    return false;
}

// ---- Race sorting ---------------------------------------------------------------------------

uint8_t Meeting::PlanRaceSizes(uint8_t classGroup, uint8_t raceSize, bool consistent, bool include, uint8_t sortType,
                               uint8_t roundType, std::vector<Driver*>& drivers, uint8_t sizes[cMaxRaces])
{
    drivers.clear();
    GetClassGroupRanking(classGroup, include, sortType, roundType, drivers);
    // Counted in full width: a group may rank more than 255 drivers.
    size_t count = drivers.size();
    if (count == 0 || raceSize == 0)
        return 0;
    // Rounds up, so a remainder gets a race of its own: 17 drivers in races of 8 need (17 + 7) / 8
    // = 3 races.
    size_t races = (count + raceSize - 1) / raceSize;
    if (races >= cMaxRaces)
        return 0;
    if (consistent) {
        // Spreads the drivers so that sizes differ by one at most. For 17 drivers in 3 races the
        // last gets 18 / 3 = 6, leaving 11; the middle gets 12 / 2 = 6, leaving 5; the first gets
        // those 5.
        for (size_t i = races; i >= 1; --i) {
            size_t size = (count + i - 1) / i;
            sizes[i - 1] = static_cast<uint8_t>(size);
            count -= size;
        }
    } else {
        for (size_t i = 1; i < races; ++i)
            sizes[i] = raceSize;
        // The later races are full and the first takes the remainder: 17 drivers in races of 8
        // give 1, 8 and 8.
        sizes[0] = static_cast<uint8_t>(count - raceSize * (races - 1));
    }
    return static_cast<uint8_t>(races);
}

// Deals from the last race back to the first, so the best ranked drivers land in the last race,
// filling its slots from 0. PutDriverInRace takes a driver out of his former slot, so nobody ends
// up in two races.
void Meeting::DealRaces(uint8_t classGroup, uint8_t first, uint8_t races, const uint8_t sizes[cMaxRaces],
                        const std::vector<Driver*>& drivers)
{
    uint8_t last = static_cast<uint8_t>(first + races - 1);
    size_t next = 0;
    for (int race = last; race >= first; --race) {
        uint8_t planned = sizes[race - first];
        uint8_t slot = 0;
        for (; slot < planned && next < drivers.size(); ++slot) {
            CarPosition previous;
            PutDriverInRace(static_cast<uint8_t>(race), slot, static_cast<uint16_t>(drivers[next]->GetMemberNo()),
                            previous);
            ++next;
        }
        if (slot == planned) {
            RaceTableEntry& entry = m_raceTable.GetEntry(static_cast<uint8_t>(race));
            entry.SetClassGroup(classGroup);
            // The rank counts back from the last race: for races 4 to 6, race 6 gets 0, race 5
            // gets 1 and race 4 gets 2.
            entry.SetFinalRank(static_cast<uint8_t>(last - race));
        }
    }
}

uint8_t Meeting::PlanGroupRaces(uint8_t classGroup, uint8_t raceSize, uint8_t sortType, bool consistent, bool include,
                                uint8_t roundType, uint8_t first, std::vector<Driver*>& drivers,
                                uint8_t sizes[cMaxRaces])
{
    if (raceSize == 0 || raceSize > cMaxSlots)
        throw InvalidValueException("race size", raceSize);
    uint8_t races = PlanRaceSizes(classGroup, raceSize, consistent, include, sortType, roundType, drivers, sizes);
    if (drivers.empty())
        return 0;
    // Twenty or more races for one group cannot fit the race table: say so rather than leave
    // the group without races.
    if (races == 0)
        throw InvalidValueException("race size, as this will generate too many races", raceSize);
    int last = first + races - 1;
    if (races - 1 > 19)
        throw InvalidValueException("race number", races);
    // Races are numbered 0 to 19 across all groups. With 14 races already planned, 6 more end at
    // 19 and fit; with 15 they would end at 20 and are refused.
    if (last > 19)
        throw InvalidValueException("race size, as this will generate too many races", raceSize);
    return races;
}

// Adds the group's races behind the existing ones. Planning may throw, and does so before a driver
// has been moved.
void Meeting::GenerateRaces(uint8_t classGroup, uint8_t raceSize, uint8_t sortType, bool consistent, bool include)
{
    std::vector<Driver*> drivers;
    uint8_t sizes[cMaxRaces] = {};
    uint8_t first = GetNoOfRaces();
    uint8_t races =
        PlanGroupRaces(classGroup, raceSize, sortType, consistent, include, m_currentRoundType, first, drivers, sizes);
    if (races != 0)
        DealRaces(classGroup, first, races, sizes, drivers);
}

void Meeting::ClearRaces()
{
    if (IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    for (auto& driver : m_drivers) {
        driver->SetRace(Driver::cNoRace);
        driver->SetCarNo(Driver::cNoSlot);
    }
    m_raceTable.Clear();
}

void Meeting::ReorderRaces(const uint8_t list[cMaxRaces])
{
    if (IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    m_raceTable.Reorder(list);
}

void Meeting::SortRaces()
{
    if (IsRaceRunning())
        throw KVTException(cRaceRunningCode);
    const RaceSortInfo& sort = m_raceSortInfo;

    // Every group is planned before anything changes, so a refused group leaves the races, the
    // round type and every driver as they were. The groups' races follow one another from race 0
    // of the cleared table. Ranking ahead of the clearing gives the order it gave after it: the
    // race sort ranks on ability, formula, chance or results over rounds, never on the races.
    struct GroupPlan
    {
        uint8_t group = 0;
        uint8_t first = 0;
        uint8_t races = 0;
        uint8_t sizes[cMaxRaces] = {};
        std::vector<Driver*> drivers;
    };
    bool sorting = sort.GetSortType() != cLeaveRacesAsTheyAre;
    std::vector<GroupPlan> plans;
    if (sorting) {
        uint8_t groups[cMaxClassGroups];
        GetClassGroupsInRunningOrder(groups);
        uint8_t next = 0;
        for (uint8_t group : groups) {
            GroupPlan& plan = plans.emplace_back();
            plan.group = group;
            // The plans give away consecutive race numbers before the table holds any of them:
            // groups needing 2, 0 and 3 races start at 0, 2 and 2. An empty group takes no number
            // and is passed over when dealing.
            plan.first = next;
            plan.races = PlanGroupRaces(group, sort.GetRaceSize(group), sort.GetSortType(),
                                        sort.GetConsistentRaceSizes() != 0, sort.GetIncludeDriversWithNoResults() != 0,
                                        sort.GetRoundType(), next, plan.drivers, plan.sizes);
            next = static_cast<uint8_t>(next + plan.races);
        }
    }

    bool reposition = false;
    if (sort.GetRoundType() != m_currentRoundType) {
        if (sort.GetRoundType() == eFinalRound) {
            // The heat results stay attached to the heat races the finals replace.
            for (auto& driver : m_drivers) {
                // This must come before ClearRaces below, which wipes the race and slot that are
                // being kept here.
                driver->SetHeatRace(driver->GetRace());
                driver->SetHeatSlot(driver->GetCarNo());
            }
        }
        SetCurrentRoundType(sort.GetRoundType());
        reposition = true;
    }
    if (sorting) {
        ClearRaces();
        // The driver pointers in the plans are still good, since clearing the races resets
        // positions without removing a driver from the list.
        for (const GroupPlan& plan : plans)
            if (plan.races != 0)
                DealRaces(plan.group, plan.first, plan.races, plan.sizes, plan.drivers);
    }
    // Going to the first race waits until the new races are dealt, as it depends on there being
    // races to go to.
    if (reposition) {
        try {
            GoToFirstRace();
        } catch (KVTException&) {
            // Without races the position stays at race 0, round 0.
        }
    }
}
