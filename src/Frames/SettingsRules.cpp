/*
 * Works out ports, enabled controls and typed values from the arguments alone, without touching
 * widgets or stored state, so the functions may be called in any order.
 */
#include "Frames/SettingsRules.h"

#include "HardwareIO/DevicePortRegistry.h"
#include "HardwareIO/TimingHardwareController.h"

#include <charconv>

uint8_t PortAfterDecoderChange(uint8_t decoderType, uint8_t portCode, bool wow64)
{
    switch (decoderType) {
    case eDecoderAmb20:
    case eDecoderAmbRc:
    case eDecoderVostok:
        if (portCode == cPortCodeTcpIp || (portCode == cPortCodeUsb && wow64))
            return cPortCodeNone;
        return portCode;
    case eDecoderAmbRc3:
        return cPortCodeTcpIp;
    default:
        // Other types accept any port, so the choice is kept.
        return portCode;
    }
}

LapCountingEnables GetLapCountingEnables(uint8_t decoderType, uint8_t portCode)
{
    // Both tests are ranges and depend on the order of the decoder codes: a type placed between
    // eDecoderAmb20 and eDecoderVostok is enabled automatically. The second range starts at
    // eDecoderAmbRc and so leaves out the AMB20.
    bool decoder = decoderType >= eDecoderAmb20 && decoderType <= eDecoderVostok;
    return {decoder, decoderType >= eDecoderAmbRc && decoderType <= eDecoderVostok,
            decoder && portCode == cPortCodeTcpIp};
}

int64_t ParseWholeNumber(const std::string& text)
{
    // Leading and trailing blanks are allowed, so a number pasted with a space still counts;
    // anything else that is not a plain signed integer in 32 bits gives 0.
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return 0;
    size_t last = text.find_last_not_of(" \t");
    std::string core = text.substr(first, last - first + 1);
    const char* begin = core.c_str();
    const char* end = begin + core.size();
    // from_chars takes a minus sign but not a plus, so the plus is skipped by hand.
    if (*begin == '+')
        ++begin;
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // "12a" stops before the end, "3000000000" does not fit in 32 bits, and "+" leaves nothing to
    // read; all give 0.
    if (ec != std::errc() || ptr != end || begin == end)
        return 0;
    return value;
}

bool IsFinalsFlagText(const std::string& text)
{
    return text == "Yes" || text == "yes";
}

std::string StaggerTextBeforeS(const std::string& text)
{
    // Without an "s", find returns npos and the whole text is kept; a capital "S" does not cut.
    return text.substr(0, text.find('s'));
}
