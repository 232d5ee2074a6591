#pragma once
// What a call raises of the program's exception family: its code and text.
#include <string>

#include "Foundation/KVTException.h"

struct Raised
{
    // The code when nothing was raised.
    static constexpr int kNothing = -1;
    int code = kNothing;
    std::string text;
    bool operator==(const Raised&) const = default;
};

template <typename Call> Raised RaisedBy(Call&& call)
{
    try {
        call();
    } catch (KVTException& e) {
        return {e.GetTypeCode(), e.GetMessage()};
    }
    return {};
}

// The code of what a call raises; Raised::kNothing when it raises nothing.
template <typename Call> int CodeOf(Call&& call)
{
    return RaisedBy(call).code;
}

// The text of what a call raises; empty when it raises nothing.
template <typename Call> std::string TextOf(Call&& call)
{
    return RaisedBy(call).text;
}
