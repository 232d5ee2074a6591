#include "DateConversion.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace VantorDll {

time_t DateStringToDateTime(const char* text)
{
    std::tm broken{};
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> std::get_time(&broken, "%d/%m/%Y");
    if (in.fail())
        return 0;

    // Times before 1970 are refused (the service's dates start there); glibc's mktime would go on with negative
    // values.
    const time_t local = std::mktime(&broken);
    if (local < 0)
        return 0;
    std::tm utc{};
    if (!gmtime_r(&local, &utc))
        return 0;
    utc.tm_isdst = 0;
    const time_t result = std::mktime(&utc);
    if (result < 0)
        return 0;
    return result;
}

} // namespace VantorDll
