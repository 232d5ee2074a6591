/*
 * Walks XML one byte at a time through a state machine and counts the elements that are open. Feed
 * passes bytes to Step until the limit is broken, and Step keeps its place in the members alone,
 * so a tag or marker may be split between two calls. Reset must come before a new reply, or the
 * old depth and state carry over.
 */
#include "XmlDepthGuard.h"

#include <cstring>

namespace VantorDll {

namespace {
const char cCommentOpen[] = "--";
const char cCDataOpen[] = "[CDATA[";

bool IsPrefixOf(const char* text, size_t length, const char* whole)
{
    return length <= strlen(whole) && memcmp(text, whole, length) == 0;
}
} // namespace

void XmlDepthGuard::Reset()
{
    m_Depth = 0;
    m_Exceeded = false;
    m_State = State::Text;
    m_Quote = 0;
    m_Previous = 0;
    m_Run = 0;
    m_BangLength = 0;
}

bool XmlDepthGuard::Feed(const char* data, size_t length)
{
    for (size_t i = 0; i < length && !m_Exceeded; ++i)
        Step(data[i]);
    return !m_Exceeded;
}

void XmlDepthGuard::Step(char c)
{
    switch (m_State) {
    case State::Text:
        if (c == '<')
            m_State = State::Open;
        break;
    case State::Open:
        if (c == '/')
            m_State = State::EndTag;
        else if (c == '?') {
            m_State = State::Instruction;
            m_Previous = 0;
        } else if (c == '!') {
            m_State = State::Bang;
            m_BangLength = 0;
        } else {
            m_State = State::StartTag;
            m_Quote = 0;
            m_Previous = c;
            // Counted at the first byte of the name, so an empty element counts too: with a limit
            // of 2, <a><b><c/> fails at the c.
            if (++m_Depth > m_MaxDepth)
                m_Exceeded = true;
        }
        break;
    case State::StartTag:
        if (m_Quote) {
            if (c == m_Quote)
                m_Quote = 0;
        } else if (c == '"' || c == '\'')
            m_Quote = c;
        else if (c == '>') {
            if (m_Previous == '/')
                --m_Depth;
            m_State = State::Text;
        }
        m_Previous = c;
        break;
    case State::EndTag:
        if (c == '>') {
            // A stray end tag must not take the depth below zero, which would let later elements
            // go deeper than the limit.
            if (m_Depth > 0)
                --m_Depth;
            m_State = State::Text;
        }
        break;
    case State::Instruction:
        if (c == '>' && m_Previous == '?')
            m_State = State::Text;
        m_Previous = c;
        break;
    case State::Bang:
        m_Bang[m_BangLength++] = c;
        m_Run = 0;
        // m_Run starts at 0 here, so the opening dashes do not count towards the end: <!--> leaves
        // the comment open.
        if (m_BangLength == strlen(cCommentOpen) && IsPrefixOf(m_Bang, m_BangLength, cCommentOpen))
            m_State = State::Comment;
        else if (m_BangLength == strlen(cCDataOpen) && IsPrefixOf(m_Bang, m_BangLength, cCDataOpen))
            m_State = State::CData;
        else if (!IsPrefixOf(m_Bang, m_BangLength, cCommentOpen) && !IsPrefixOf(m_Bang, m_BangLength, cCDataOpen)) {
            m_State = State::Declaration;
            // The byte that ruled out both markers belongs to the declaration and may already end
            // it, as in <!>.
            Step(c);
        }
        break;
    case State::Comment:
    case State::CData:
        if (c == (m_State == State::Comment ? '-' : ']'))
            ++m_Run;
        else if (c == '>' && m_Run >= 2)
            m_State = State::Text;
        else
            m_Run = 0;
        break;
    case State::Declaration:
        if (c == '[')
            ++m_Run;
        else if (c == ']' && m_Run > 0)
            --m_Run;
        else if (c == '>' && m_Run == 0)
            m_State = State::Text;
        break;
    }
}

} // namespace VantorDll
