// Exchange records between the program and libVantorWriterClient.
//
// One definition serves both sides: the program builds a request record, owns it and deletes it after the call;
// the library reads it only during the call and fills the result record that the caller provides. Both are built
// by the same compiler from this header, so the layout is the platform's natural one for these declarations
// (pointers and the object header of `Request` are 8 bytes on a 64-bit system, 4 on a 32-bit one).
#pragma once

#include <cstdint>

namespace VantorDll {

// Counted array owned by its record: count, then a pointer to count consecutive elements.
template <typename T> class SimpleArray
{
public:
    SimpleArray() = default;
    SimpleArray(const SimpleArray& other) { CopyFrom(other); }
    SimpleArray& operator=(const SimpleArray& other)
    {
        if (this != &other) {
            SetSize(0);
            CopyFrom(other);
        }
        return *this;
    }
    ~SimpleArray() { delete[] m_pElements; }

    // Deletes the old elements and creates `size` zero-initialised ones (none for 0 or less).
    void SetSize(int32_t size)
    {
        delete[] m_pElements;
        m_pElements = nullptr;
        m_Count = 0;
        if (size > 0) {
            m_pElements = new T[size]();
            m_Count = size;
        }
    }
    int32_t GetSize() const { return m_Count; }

    T& operator[](int32_t index)
    {
        CheckIndex(index);
        return m_pElements[index];
    }
    const T& operator[](int32_t index) const
    {
        CheckIndex(index);
        return m_pElements[index];
    }

private:
    void CheckIndex(int32_t index) const
    {
        if (index < 0 || index >= m_Count)
            throw "SimpleArray bounds error";
    }
    void CopyFrom(const SimpleArray& other)
    {
        SetSize(other.m_Count);
        for (int32_t i = 0; i < m_Count; ++i)
            m_pElements[i] = other.m_pElements[i];
    }

    int32_t m_Count = 0;
    T* m_pElements = nullptr;
};

// Enumeration fields are signed bytes holding the value of the service's enumeration of that name.
enum ResponseCode : uint8_t
{
    Success = 0,
    InvalidToken = 1,
    ExpiredToken = 2,
    InvalidParameter = 3,
    Error = 4,
    Exception = 5
};

// Base of every request record but AuthenticateRequest; records are deleted through it.
struct Request
{
    virtual ~Request() = default;
    char Token[256] = {};
};

struct AuthenticateRequest
{
    char ZorvelVersion[17] = {};
};

struct CreateMeetingRequest : Request
{
    char MeetingTitle[256] = {};
    char MeetingDate[33] = {}; // "%d/%m/%Y"
};

struct MeetingSegment
{
    int8_t SegmentType = 0;
    int32_t PlannedRoundCount = 0;
    int32_t PlannedRaceCount = 0;
};

struct CarClass
{
    int32_t ClassNumber = 0;
    char Name[51] = {};
};

struct Driver
{
    int32_t ArchiveNumber = 0;
    int32_t ClassNumber = 0;
    char Name[51] = {};
};

struct ConfigureMeetingRequest : Request
{
    char MeetingCode[256] = {};
    char MeetingTitle[256] = {};
    char MeetingDate[33] = {};
    SimpleArray<MeetingSegment> MeetingSegments;
    SimpleArray<CarClass> CarClasses;
    SimpleArray<Driver> Drivers;
};

struct RaceSlot
{
    int32_t CarNumber = 0;
    int32_t ArchiveNumber = 0;
};

struct RaceConfig
{
    int8_t MeetingSegment = 0;
    int32_t RoundNumber = 0;
    int32_t RaceNumber = 0;
    char RaceTitle[256] = {};
    double Duration = 0;
    int32_t BestNLapCount = 0;
    int32_t ConsecNLapCount = 0;
    SimpleArray<RaceSlot> RaceSlots;
};

struct ConfigureLiveRaceRequest : Request
{
    char MeetingCode[256] = {};
    VantorDll::RaceConfig RaceConfig;
};

struct SetLiveRaceStateRequest : Request
{
    char MeetingCode[256] = {};
    int8_t MeetingSegment = 0;
    int32_t RoundNumber = 0;
    int32_t RaceNumber = 0;
    int8_t RaceState = 0;
    double ClockTime = 0;
};

// Times are seconds.
struct DriverRaceResult
{
    int32_t ArchiveNumber = 0;
    int32_t Position = 0;
    int32_t LapCount = 0;
    double ElapsedTime = 0;
    double AverageLapTime = 0;
    double BestLapTime = 0;
    double BestNLapTime = 0;
    double ConsecNLaptime = 0;
    double TimeToCarAhead = 0;
    int32_t LapsToCarAhead = 0;
    int8_t ImprovementState = 0;
    SimpleArray<double> LapTimes;
};

struct DriverLiveRaceResult : DriverRaceResult
{
    int8_t DriverState = 0;
    double LastLapTime = 0;
    int32_t PredictedLaps = 0;
    double PredictedTime = 0;
};

struct SetLiveRaceResultsRequest : Request
{
    char MeetingCode[256] = {};
    int8_t MeetingSegment = 0;
    int32_t RoundNumber = 0;
    int32_t RaceNumber = 0;
    bool LapTimesAreProvided = false;
    SimpleArray<DriverLiveRaceResult> DriverRaceResults;
};

struct SetRaceResultsRequest : Request
{
    char MeetingCode[256] = {};
    VantorDll::RaceConfig RaceConfig;
    SimpleArray<DriverRaceResult> DriverRaceResults;
};

struct ListingSectionField
{
    int8_t FieldType = 0;
    char CustomTitle[51] = {};
};

struct ListingSectionDriverField
{
    char Value[51] = {};
    int8_t FieldState = 0;
};

struct ListingSectionDriver
{
    int32_t ArchiveNumber = 0;
    SimpleArray<ListingSectionDriverField> Fields;
};

struct ListingSection
{
    char Title[256] = {};
    char SubTitle[256] = {};
    SimpleArray<ListingSectionField> Fields;
    SimpleArray<ListingSectionDriver> Drivers;
};

struct ListingNote
{
    char Title[256] = {};
    char Text[2001] = {};
};

struct CreateListingRequest : Request
{
    char MeetingCode[256] = {};
    int8_t ListingType = 0;
    int32_t OrderSubIndex = 0;
    char Title[256] = {};
    char SubTitle[256] = {};
    char Rules[256] = {};
    char TieBreak[256] = {};
    SimpleArray<ListingSection> Sections;
    SimpleArray<ListingNote> Notes;
};

// Result records: plain, byte-packed.
struct Response
{
    uint8_t Code = Error;
    char Message[2049] = {};
    char Detail[2049] = {};
};

struct AuthenticateResponse : Response
{
    char Token[256] = {};
};

struct CreateMeetingResponse : Response
{
    char MeetingCode[256] = {};
};

static_assert(sizeof(AuthenticateRequest) == 17);
static_assert(sizeof(MeetingSegment) == 12);
static_assert(sizeof(CarClass) == 56);
static_assert(sizeof(Driver) == 60);
static_assert(sizeof(ListingSectionField) == 52);
static_assert(sizeof(ListingSectionDriverField) == 52);
static_assert(sizeof(ListingNote) == 2257);
static_assert(sizeof(Response) == 4099);
static_assert(sizeof(AuthenticateResponse) == 4355);
static_assert(sizeof(CreateMeetingResponse) == 4355);

} // namespace VantorDll
