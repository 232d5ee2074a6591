// Element nesting depth of a reply, counted over its bytes as they arrive.
#pragma once

#include <cstddef>

namespace VantorDll {

// gSOAP bounds the depth of the elements it reads into classes, but reads an unknown element (kept as literal XML
// or skipped) to its end however deep it goes. This counts every element, in pieces of any size, and knows
// comments, CDATA sections, processing instructions, declarations and quoted attribute values, whose '<' and '>'
// are not tags. It checks depth only: malformed XML is left to the parser.
class XmlDepthGuard
{
public:
    explicit XmlDepthGuard(int maxDepth) : m_MaxDepth(maxDepth) {}

    void Reset();
    // False once an element has lain deeper than the limit (and on every call after, until Reset).
    bool Feed(const char* data, size_t length);
    bool Exceeded() const { return m_Exceeded; }

private:
    enum class State
    {
        Text,
        Open,     // after '<'
        StartTag, // inside a start tag, maybe an empty-element tag
        EndTag,
        Instruction, // <? ... ?>
        Bang,        // after "<!", until it is known what follows
        Comment,     // <!-- ... -->
        CData,       // <![CDATA[ ... ]]>
        Declaration  // <!DOCTYPE ... > and the like, with a bracketed internal subset
    };
    void Step(char c);

    int m_MaxDepth;
    int m_Depth = 0;
    bool m_Exceeded = false;
    State m_State = State::Text;
    char m_Quote = 0;
    char m_Previous = 0;
    int m_Run = 0;       // dashes, brackets or subset depth, by state
    char m_Bang[8] = {}; // what follows "<!" so far
    size_t m_BangLength = 0;
};

} // namespace VantorDll
