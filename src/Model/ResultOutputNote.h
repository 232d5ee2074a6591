#pragma once
// A titled note that the official attaches to the listings of one round type. The meeting
// keeps one list of them per round type and stores them in its file.
#include <cstddef>
#include <cstdint>

class BinaryReader;
class BinaryWriter;

class ResultOutputNote
{
public:
    static constexpr size_t cTitleSize = 256;
    static constexpr size_t cTextSize = 2001;

    ResultOutputNote() = default;

    const char* GetTitle() const { return m_title; }
    const char* GetText() const { return m_text; }
    void SetTitle(const char* title);
    void SetText(const char* text);

    // Bytes that follow the block's count: title and text arrays.
    static uint32_t GetSaveSize() { return cTitleSize + cTextSize; }
    // Write failures raise FileSaveException with an empty name and the meeting file's kind.
    void Save(BinaryWriter& writer) const;
    // Answers the stored count. A shorter block leaves the unread text as it was; a longer
    // one is skipped to its end.
    uint32_t Load(BinaryReader& reader);

private:
    char m_title[cTitleSize] = {};
    char m_text[cTextSize] = {};
};
