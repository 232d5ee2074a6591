#pragma once
// Numbers as the texts of table cells, formatted in place: a standing of a large meeting writes
// a million cells, and printf and a string per cell cost more than the rest of the writing.
#include <cmath>
#include <cstddef>
#include <cstdint>

// Appends the decimal digits of value at out; answers the end of the text (not terminated).
inline char* AppendDecimal(char* out, unsigned long long value)
{
    // Most cells are points, positions and laps: one or two digits.
    if (value < 10) {
        *out++ = static_cast<char>('0' + value);
        return out;
    }
    if (value < 100) {
        *out++ = static_cast<char>('0' + value / 10);
        *out++ = static_cast<char>('0' + value % 10);
        return out;
    }
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

inline char* AppendDecimal(char* out, long long value)
{
    if (value < 0) {
        *out++ = '-';
        return AppendDecimal(out, 0ULL - static_cast<unsigned long long>(value));
    }
    return AppendDecimal(out, static_cast<unsigned long long>(value));
}

class CellText
{
public:
    // The size of the text's buffer, which may be read whole.
    static constexpr size_t cCapacity = 32;

    const char* c_str() const { return m_text; }
    size_t size() const { return m_length; }

protected:
    char* Start(const char* prefix)
    {
        char* out = m_text;
        while (*prefix)
            *out++ = *prefix++;
        return out;
    }
    void End(const char* end)
    {
        m_length = static_cast<size_t>(end - m_text);
        m_text[m_length] = '\0';
    }

    char m_text[cCapacity] = {};
    size_t m_length = 0;
};

// A whole number as "%i" prints it; a short prefix such as "=" may go before it.
class NumberText : public CellText
{
public:
    explicit NumberText(long long value, const char* prefix = "") { End(AppendDecimal(Start(prefix), value)); }
    explicit NumberText(unsigned long long value) { End(AppendDecimal(m_text, value)); }
    explicit NumberText(int value, const char* prefix = "") : NumberText(static_cast<long long>(value), prefix) {}
    explicit NumberText(unsigned value) : NumberText(static_cast<unsigned long long>(value)) {}
};

// Hundredths of a second as seconds with two decimals, digit for digit as FormatFixedPoint
// (value, 2, 2) prints them. That goes through a float, which changes the last digit of times
// over 36 hours; published pages must not change, so the float step is kept. A float times 100
// is exact in a double, and rounding that as printf rounds (to nearest, ties to even) gives the
// hundredths "%.2f" prints.
class HundredthsText : public CellText
{
public:
    explicit HundredthsText(int value, const char* prefix = "")
    {
        const float seconds = static_cast<float>(value / 100.0);
        const double hundredths = std::nearbyint(static_cast<double>(seconds) * 100.0);
        char* out = Start(prefix);
        if (std::signbit(seconds))
            *out++ = '-';
        const auto whole = static_cast<unsigned long long>(std::fabs(hundredths));
        out = AppendDecimal(out, whole / 100);
        *out++ = '.';
        *out++ = static_cast<char>('0' + whole / 10 % 10);
        *out++ = static_cast<char>('0' + whole % 10);
        End(out);
    }
};

// A result as laps and time, as the model prints it ("%2i / %u.%02u", "c" after a corrected
// one), for the result columns of every row.
class ResultText : public CellText
{
public:
    ResultText(uint16_t laps, uint32_t time, bool corrected)
    {
        char* out = m_text;
        if (laps < 10)
            *out++ = ' ';
        out = AppendDecimal(out, static_cast<unsigned long long>(laps));
        *out++ = ' ';
        *out++ = '/';
        *out++ = ' ';
        out = AppendDecimal(out, static_cast<unsigned long long>(time / 100));
        *out++ = '.';
        *out++ = static_cast<char>('0' + time / 10 % 10);
        *out++ = static_cast<char>('0' + time % 10);
        if (corrected)
            *out++ = 'c';
        End(out);
    }
};
