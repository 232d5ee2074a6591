/*
 * Manages the font a layout draws with, through a handle slot owned by the caller, and forwards
 * checked redraw requests. A slot starts at 0, is refilled by each SelectDcFont and is emptied by
 * ReleaseDcFont, which must get the same surface, since it deletes the handle there.
 */
#include "Foundation/DrawingSurface.h"

#include "Debugging/AssertCheck.h"

#include <cstdlib>
#include <cstring>

void SelectDcFont(DrawingSurface* surface, DcFontHandle& slot, int points, const char* face, uint32_t textColour,
                  bool bold, bool italic, bool underline, bool vertical, bool strikeOut)
{
    if (!KVT_ASSERT(surface != nullptr))
        return;
    surface->SetTextColour(textColour);

    DcFontSpec request;
    request.height = PointsToFontHeight(surface, points);
    request.escapement = vertical ? 900 : 0;
    request.weight = bold ? cDcWeightBold : cDcWeightNormal;
    request.italic = italic;
    request.underline = underline;
    request.strikeOut = strikeOut;
    // Copies at most 31 characters; the last byte stays zero from the initialiser, so a longer
    // name is cut but still terminated.
    std::strncpy(request.face, face ? face : "", sizeof(request.face) - 1);
    DcFontHandle font = surface->CreateFont(request);
    if (!KVT_ASSERT(font != 0))
        return;

    // Selected before the old font is deleted, because a surface refuses to delete its selected
    // font.
    DcFontHandle previous = surface->SelectFont(font);
    if (!KVT_ASSERT(previous != 0)) {
        surface->DeleteFont(font);
        return;
    }
    if (slot != 0 && slot != font)
        surface->DeleteFont(slot);
    slot = font;
}

void ReleaseDcFont(DrawingSurface* surface, DcFontHandle& slot)
{
    if (!KVT_ASSERT(surface != nullptr) || !KVT_ASSERT(slot != 0))
        return;
    DcFontHandle stock = surface->GetStockFont();
    if (!KVT_ASSERT(stock != 0))
        return;
    surface->SelectFont(stock);
    surface->DeleteFont(slot);
    slot = 0;
}

int32_t PointsToFontHeight(DrawingSurface* surface, int points)
{
    if (!surface)
        return 0;
    // MulDiv: the exact product, rounded half away from zero.
    int64_t product = static_cast<int64_t>(points) * surface->GetLogPixelsY();
    // Adding 36, half of 72, rounds the division: 9 points at 100 pixels per inch give 900, then
    // 936 / 72 = 13, returned as -13.
    int64_t height = (std::llabs(product) + 36) / 72;
    return static_cast<int32_t>(product < 0 ? height : -height);
}

void RedrawDcRect(DrawingSurface* surface, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    bool ok = KVT_ASSERT(left <= right);
    // The check stands before ok so that it still runs, and reports, after an earlier one failed.
    ok = KVT_ASSERT(top <= bottom) && ok;
    ok = KVT_ASSERT(surface != nullptr) && ok;
    if (!ok)
        return;
    bool success = surface->Redraw(left, top, right, bottom);
    KVT_ASSERT(success);
}
