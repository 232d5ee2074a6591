/*
 * Each table opened becomes a new record at the end of a list, and its heading cells and row cells
 * are filed through two pointers, to the open table and the open row. The pointers stay valid
 * while more is added because both containers are linked lists, which do not move their elements.
 * Closing a row or table drops its pointer, so a stray cell is refused.
 */
#include "ResultsOutput/MemoryOutput.h"

bool MemoryOutput::StartJob(const HeadingLines&, const std::vector<const char*>*, const char*, uint16_t, uint8_t)
{
    m_lists.clear();
    // The pointers led into the tables just cleared and would dangle.
    ForgetCurrent();
    return true;
}

bool MemoryOutput::EndJob()
{
    ForgetCurrent();
    return true;
}

void MemoryOutput::WriteNotes(const std::vector<ResultOutputNote>& notes)
{
    m_notes.insert(m_notes.end(), notes.begin(), notes.end());
}

void MemoryOutput::StartTable(int, const char* title, const char* subTitle)
{
    MemoryOutputList& list = m_lists.emplace_back();
    list.title = title ? title : "";
    list.subTitle = subTitle ? subTitle : "";
    m_currentList = &list;
    m_currentRow = nullptr;
    m_headerMode = 0;
}

void MemoryOutput::EndTable()
{
    ForgetCurrent();
}

void MemoryOutput::StartHeaderRow()
{
    m_headerMode = 1;
    m_currentRow = nullptr;
}

void MemoryOutput::EndHeaderRow(uint8_t)
{
    m_headerMode = 0;
}

void MemoryOutput::StartRow(int16_t index)
{
    // A row outside a table is dropped, and WriteCell then refuses its cells too.
    if (!m_currentList)
        return;
    m_currentList->rows.push_back({index, {}});
    m_currentRow = &m_currentList->rows.back();
    m_headerMode = 0;
}

void MemoryOutput::EndRow(uint8_t)
{
    m_currentRow = nullptr;
    m_headerMode = 0;
}

bool MemoryOutput::WriteCell(uint8_t printField, const char* text, bool, bool greyed, bool)
{
    if (!m_currentList)
        return false;
    if (m_headerMode) {
        m_currentList->fields.push_back({printField, text ? text : ""});
        return true;
    }
    if (!m_currentRow)
        return false;
    m_currentRow->cells.push_back({text ? text : "", static_cast<uint8_t>(greyed ? 1 : 0)});
    return true;
}

void MemoryOutput::ForgetCurrent()
{
    m_currentList = nullptr;
    m_currentRow = nullptr;
    m_headerMode = 0;
}
