#pragma once
// One slot of the archive's member-type list; empty = free slot.
#include "Archive/NamedListEntry.h"

constexpr int cMaxNoOfMemberTypes = 20;

class MemberType : public NamedListEntry<MemberType>
{
};
