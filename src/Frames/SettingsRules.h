#pragma once
// The Settings screen's rules that decide values and enabling, kept apart from the widgets.
#include <cstdint>
#include <string>

// The port code kept when the decoder type changes: the AMB System 20, AMBrc and Vostok
// decoders cannot use TCP-IP (nor USB where `wow64` says the system has no driver for it, never
// so on this one), so those become "none" (255); the AMBrc3 always takes TCP-IP.
uint8_t PortAfterDecoderChange(uint8_t decoderType, uint8_t portCode, bool wow64 = false);

struct LapCountingEnables
{
    bool decoderControls;      // port box and label, the two buttons, the loop check
    bool multipleTransponders; // the check and its note
    bool ipAddress;            // the box and its label
};
LapCountingEnables GetLapCountingEnables(uint8_t decoderType, uint8_t portCode);

// A number box's text as a whole number: 0 when empty or not a number (the caller keeps the
// field's width).
int64_t ParseWholeNumber(const std::string& text);
// A track's finals flag is set only by "Yes" or "yes".
bool IsFinalsFlagText(const std::string& text);
// The staggered-start box's text up to its first "s".
std::string StaggerTextBeforeS(const std::string& text);
