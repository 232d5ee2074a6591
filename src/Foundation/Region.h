#pragma once
// Racing terms that differ between regions ("Final" / "Main", "Meeting" / "Event"), taken
// from the region stored in the settings each time a text is built.
#include <functional>

enum RegionId
{
    eRegionUnitedKingdom = 0,
    eRegionUsaCanada = 1,
    eRegionAfrica = 2,
    eRegion_Count = 3
};

enum RegionString
{
    eRegionNationalBody = 0,
    eRegionFinal = 1,
    eRegionFinals = 2,
    eRegionStagger = 3,
    eRegionGrid = 4,
    eRegionFtq = 5,
    eRegionRoundByRound = 6,
    eRegionMeeting = 7,
    eRegionMeetings = 8,
    eRegionMeetingMenu = 9,
    eRegionMeetingKey = 10,
    eRegionString_Count = 11
};

class Region
{
public:
    static const char* GetString(int regionString);
    static const char* GetRegionName(int region);
    // The settings install the function that reads the stored region; region 0 until then.
    static void SetRegionProvider(std::function<int()> provider);
};
