#include "Platform/Text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void SafeStringCopy(char* destination, const char* source, size_t size)
{
    if (!destination || !source || size == 0)
        return;
    size_t length = 0;
    while (length + 1 < size && source[length])
        ++length;
    std::memmove(destination, source, length);
    destination[length] = '\0';
}

void SafeStringAppend(char* destination, const char* source, size_t size)
{
    if (!destination || !source || size == 0)
        return;
    size_t length = strnlen(destination, size);
    if (length + 1 >= size)
        return;
    SafeStringCopy(destination + length, source, size - length);
}

std::string FormatString(const char* format, ...)
{
    if (!format)
        return std::string();
    char buffer[1025];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return std::string(buffer);
}
