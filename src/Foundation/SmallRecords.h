#pragma once
// The shared small records in one include.
#include "Foundation/Bitmap.h"
#include "Foundation/FontInfo.h"
#include "Foundation/OutputDestination.h"
#include "Foundation/RaceGap.h"
