#pragma once
// The key filter of numeric edit boxes: digits, backspace, escape and return pass, and any key
// while Ctrl or Alt is held down (so that shortcuts keep working).
inline bool IsNumericKey(char key, bool ctrlOrAltDown)
{
    return ctrlOrAltDown || (key >= '0' && key <= '9') || key == 8 || key == 27 || key == 13;
}
