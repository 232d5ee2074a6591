/*
 * Looks up regional racing terms in a fixed table by region and string number. The region comes
 * from an installed provider, asked again on every GetString call, so a changed region shows in
 * the next text built. A mutex guards the provider while it is replaced or copied.
 */
#include "Foundation/Region.h"

#include "Debugging/AssertCheck.h"

#include <mutex>

namespace {
const char* const cRegionStrings[eRegion_Count][eRegionString_Count] = {
    {"BRCA", "Final", "Finals", "Stagger", "Grid", "FTQ", "Round By Round", "Meeting", "Meetings", "&Meeting", "M"},
    {"ROAR", "Main", "Mains", "IFMAR", "Full-Field", "Fastest Time", "ROAR Points", "Event", "Events", "E&vent", "V"},
    {"COMP", "Final", "Finals", "Stagger", "Grid", "FTQ", "Round By Round", "Meeting", "Meetings", "&Meeting", "M"},
};
const char* const cRegionNames[eRegion_Count] = {"United Kingdom", "USA & Canada", "Africa"};

std::mutex g_providerMutex;
std::function<int()> g_provider;

int CurrentRegion()
{
    std::function<int()> provider;
    {
        std::lock_guard<std::mutex> lock(g_providerMutex);
        // Copied under the lock but called after its release, so a provider that calls back into
        // Region cannot deadlock.
        provider = g_provider;
    }
    return provider ? provider() : eRegionUnitedKingdom;
}
}

const char* Region::GetString(int regionString)
{
    int region = CurrentRegion();
    if (!KVT_ASSERT(regionString >= 0 && regionString < eRegionString_Count))
        return "";
    // A damaged stored region falls back to the first region rather than reading outside the table.
    if (!KVT_ASSERT(region >= 0 && region < eRegion_Count))
        region = eRegionUnitedKingdom;
    return cRegionStrings[region][regionString];
}

const char* Region::GetRegionName(int region)
{
    // An unknown region gives an empty name here, without an assertion.
    if (region < 0 || region >= eRegion_Count)
        return "";
    return cRegionNames[region];
}

void Region::SetRegionProvider(std::function<int()> provider)
{
    std::lock_guard<std::mutex> lock(g_providerMutex);
    g_provider = std::move(provider);
}
