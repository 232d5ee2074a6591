/*
 * Turns the calls of a results job into HTML text for one PageFile. StartJob opens the page and
 * writes the heading lines, tables, rows and cells are added in the order they are called, and
 * EndJob writes the closing tags and commits. The open m_file is the state they share: without it,
 * writes add nothing and the cell and text methods answer false. Nothing here checks nesting, so
 * the caller must pair each start with its end. Cells skip the general Write path and copy
 * ready-made openings, kept per field and kind, straight into the file's buffer.
 */
#include "ResultsOutput/HTMLOutput.h"

#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Model/Settings.h"
#include "ResultsOutput/CellText.h"
#include "ResultsOutput/PageFile.h"

#include <cstring>
#include <sys/stat.h>

namespace {

struct StyleMarkup
{
    const char* opening;
    const char* closing;
};

// Indexed by style number, so the order of the entries matters. A style past the end has no
// mark-up, and its text is written bare.
const StyleMarkup cStyles[] = {
    {"<h3><i>", "</i></h3>\n"},
    {"<h2>", "</h2>\n"},
    {"<h4>", "</h4>\n"},
    {"<h5>", "</h5>\n"},
    {"<n><b>", "</n></b>\n"},
    {"<n>", "</n>\n"},
    {"<p><font size=\"2\">", "</font></p>"},
};
constexpr uint8_t cStyleCount = sizeof(cStyles) / sizeof(cStyles[0]);

// One style per heading line, as an index into cStyles: the first two lines become h2, the other
// two italic h3.
const uint8_t cHeadingStyles[cHeadingLineCount] = {1, 1, 0, 0};

const char* const cTableStart = "<table cellspacing=\"0\" cellpadding=\"4\" border=\"1\" bgcolor=\"#FFFFFF\">\n";
const char* const cTableEnd = "</table>\n";

// The values index the openings kept for a field; eCellKinds is their number and the stride of
// that table.
enum CellKind : uint8_t
{
    eCellPlain = 0,
    eCellGreyed = 1,
    eCellHeader = 2,
    eCellKinds = 3
};
// An array, not a pointer, so that sizeof gives its length at compile time: 13 characters and the
// terminator.
const char cCellClosing[] = "</font></td>\n";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Stored names may be Windows paths; the file system here only knows '/'.
std::string ToFileSystemPath(std::string path)
{
    ReplaceChar(path, '\\', '/');
    return path;
}

// "&" too: a name holding "&lt;" or "&nbsp" would otherwise show as mark-up. Escaped in place,
// in pieces (a short text in one): "&amp;" is the longest replacement, five characters for one.
void AppendEscaped(PageFile& file, const char* text)
{
    constexpr size_t cPiece = 64;
    // A text of 150 characters goes out in pieces of 64, 64 and 22, each with room for 320 bytes
    // reserved beforehand. Quotes pass unchanged, so the result suits element content but not
    // attribute values.
    for (const char* p = text; *p;) {
        char* out = file.Reserve(5 * cPiece);
        for (size_t n = 0; n < cPiece && *p; ++n, ++p) {
            switch (*p) {
            case '<':
                std::memcpy(out, "&lt;", 4);
                out += 4;
                break;
            case '>':
                std::memcpy(out, "&gt;", 4);
                out += 4;
                break;
            case '&':
                std::memcpy(out, "&amp;", 5);
                out += 5;
                break;
            default:
                *out++ = *p;
            }
        }
        file.Used(out);
    }
}

} // namespace

// Defined here, where PageFile is complete: the header only declares it, and the unique_ptr needs
// the whole type to delete it.
HTMLOutput::HTMLOutput() = default;
HTMLOutput::~HTMLOutput() = default;

std::string HTMLOutput::GetPagePath(const char* fileName)
{
    // A null name counts as an empty one. The result is then the folder with its closing '/',
    // which StartJob refuses.
    std::string name = fileName ? fileName : "";
    for (char c : name)
        if (IsSeparator(c))
            return ToFileSystemPath(name);
    std::string folder = Settings::Get().GetWebFolder();
    if (folder.empty() || !IsSeparator(folder.back()))
        folder += '/';
    return ToFileSystemPath(folder + name);
}

bool HTMLOutput::StartJob(const HeadingLines& headingLines, const std::vector<const char*>* /*listTitles*/,
                          const char* fileName, uint16_t /*copies*/, uint8_t footer)
{
    // A job left open is dropped with its temporary file; its page stays as it was.
    m_file.reset();

    const std::string path = GetPagePath(fileName);
    // A folder end at position 0 is the root, which needs no creating.
    const size_t folderEnd = path.find_last_of('/');
    if (folderEnd != std::string::npos && folderEnd > 0)
        ::mkdir(path.substr(0, folderEnd).c_str(), 0777); // one level; failure shows when the page is opened

    // A name that ends in a folder would put the page in place of that folder.
    if (path.back() == '/')
        throw FileSaveException(path.c_str(), eResultsTextFile);
    // Handed to m_file only once it is open, so a throw leaves the object without a job.
    auto file = std::make_unique<PageFile>(path);
    if (!file->IsOpen())
        throw FileSaveException(path.c_str(), eResultsTextFile);
    m_file = std::move(file);
    m_footer = footer;
    m_tableCount = 0;

    std::string lines[cHeadingLineCount];
    // The length is bounded, so a line that fills its whole buffer without a terminator is cut at
    // cHeadingLineSize.
    for (int i = 0; i < cHeadingLineCount; ++i)
        lines[i].assign(headingLines[i], ::strnlen(headingLines[i], cHeadingLineSize));

    Write("<html>\n");
    Write("<head>\n");
    Write("<title>");
    WriteEscaped(lines[0].c_str());
    Write("</title>\n");
    Write("</head>\n");
    Write("<body>\n");
    Write("<font face=\"Arial\" size=\"2\" color = \"#DD0000\">\n");
    for (int i = 0; i < cHeadingLineCount; ++i) {
        if (lines[i].empty())
            continue;
        if (!WriteText(lines[i].c_str(), cHeadingStyles[i], false, eAlignLeft, eAlignTop, false))
            break;
    }
    Write("</font>\n");
    // This font element stays open around the whole body of the page; EndJob closes it.
    return Write("<font face=\"Arial\" size=\"2\" color = \"#0000CC\">\n");
}

bool HTMLOutput::EndJob()
{
    if (!m_file)
        return false;
    if (m_footer) {
        Write(cStyles[eStyleBody].opening);
        // No link to a web site: the club has none yet.
        Write("<p>Produced by Zorvel 2025.</p>");
        Write(cStyles[eStyleBody].closing);
    }
    Write("</font>\n");
    Write("</body>\n");
    Write("</html>\n");
    const bool committed = m_file->Commit();
    // The job is over whether or not the commit succeeded; a second EndJob answers false.
    m_file.reset();
    return committed;
}

void HTMLOutput::WriteNotes(const std::vector<ResultOutputNote>& /*notes*/)
{
}

void HTMLOutput::StartTable(int /*rows*/, const char* title, const char* subTitle)
{
    // Only a titled table gets an anchor, but EndTable counts untitled ones too. With a base of 0
    // and tables titled, untitled, titled, the anchors are 0 and 2.
    if (title && *title) {
        Write("<a name=\"");
        Write(NumberText(static_cast<int>(m_tableCount + m_anchorBase)).c_str());
        Write("\"></a>");
        WriteText(title, eStyleTableTitle, false, eAlignLeft, eAlignTop, false);
        if (subTitle && *subTitle)
            WriteText(subTitle, eStyleSubTitle, false, eAlignLeft, eAlignTop, false);
    }
    Write(cTableStart);
}

void HTMLOutput::EndTable()
{
    Write(cTableEnd);
    ++m_tableCount;
}

void HTMLOutput::StartLapTimesTable()
{
    WriteText("Lap Times", eStyleTableTitle, false, eAlignLeft, eAlignTop, false);
    Write(cTableStart);
}

void HTMLOutput::EndLapTimesTable()
{
    // m_tableCount stays as it is, so lap times tables do not shift the anchor numbers of the
    // tables after them.
    Write(cTableEnd);
}

void HTMLOutput::StartHeaderRow()
{
    Write("<tr bgcolor=\"#0000CC\">");
}

void HTMLOutput::EndHeaderRow(uint8_t /*rule*/)
{
    Write("</tr>\n");
}

void HTMLOutput::StartRow(int16_t /*index*/)
{
    Write("<tr>\n");
}

void HTMLOutput::EndRow(uint8_t /*rule*/)
{
    Write("</tr>\n");
}

const HTMLOutput::CellOpening& HTMLOutput::GetCellOpening(uint8_t printField, uint8_t kind)
{
    // Sized once for every possible field and kind, 768 entries, and never resized again, so the
    // references handed out stay valid.
    if (m_cellOpenings.empty())
        m_cellOpenings.resize(size_t{256} * eCellKinds, CellOpening{{}, 0});
    CellOpening& opening = m_cellOpenings[size_t{printField} * eCellKinds + kind];
    // A length of 0 marks an opening not made yet. Once made it is kept across jobs, so a later
    // change of the field's width would not show.
    if (opening.length == 0) {
        std::string text = "<td width=\"";
        text += NumberText(static_cast<unsigned long long>(GetPrintFieldInfo(printField).width) * 8).c_str();
        if (kind == eCellHeader)
            text += "\"><b><font face=\"Arial\" size=\"2\" color=\"#FFFFFF\">";
        else if (kind == eCellGreyed)
            text += "\"><font face=\"Arial\" size=\"2\" color=\"#BFBFBF\">";
        else
            text += "\"><font face=\"Arial\" size=\"2\">";
        // The copy has no check of its own: text must fit in cSize. The longest kind, the
        // header's, takes 60 characters besides the digits of the width.
        std::memcpy(opening.text, text.data(), text.size());
        opening.length = text.size();
    }
    return opening;
}

bool HTMLOutput::WriteCell(uint8_t printField, const char* text, bool header, bool greyed, bool /*underline*/)
{
    if (!m_file)
        return false;
    // Header wins over greyed when both are set.
    const CellOpening& opening = GetCellOpening(printField, header ? eCellHeader : greyed ? eCellGreyed : eCellPlain);
    m_file->Append(opening.text, opening.length);
    if (text && *text)
        AppendEscaped(*m_file, text);
    else
        m_file->AppendLiteral("&nbsp;");
    m_file->AppendLiteral(cCellClosing);
    return true;
}

// The text is copied unescaped, so it must hold no '<', '>' or '&'.
bool HTMLOutput::WriteFigureCell(uint8_t printField, const CellText& text)
{
    if (!m_file)
        return false;
    // Whole buffers copied, only their lengths kept: moves of a known size, no copy loop.
    const CellOpening& opening = GetCellOpening(printField, eCellPlain);
    char* out = m_file->Reserve(CellOpening::cSize + CellText::cCapacity + sizeof cCellClosing);
    // All 96 bytes are copied but out moves on by the opening's length only, so the text
    // overwrites the unused tail, and the closing does the same to the text's. The room reserved
    // must therefore cover the full buffers, not just the lengths used.
    std::memcpy(out, opening.text, CellOpening::cSize);
    out += opening.length;
    std::memcpy(out, text.c_str(), CellText::cCapacity);
    out += text.size();
    std::memcpy(out, cCellClosing, sizeof cCellClosing);
    // The terminator was copied with the closing but is not counted as used.
    m_file->Used(out + sizeof cCellClosing - 1);
    return true;
}

bool HTMLOutput::WriteNumberCell(uint8_t printField, unsigned value)
{
    if (!m_file)
        return false;
    const CellOpening& opening = GetCellOpening(printField, eCellPlain);
    char* out = m_file->Reserve(CellOpening::cSize + CellText::cCapacity + sizeof cCellClosing);
    std::memcpy(out, opening.text, CellOpening::cSize);
    out = AppendDecimal(out + opening.length, static_cast<unsigned long long>(value));
    std::memcpy(out, cCellClosing, sizeof cCellClosing);
    m_file->Used(out + sizeof cCellClosing - 1);
    return true;
}

void HTMLOutput::WriteNumberCells(uint8_t printField, const uint16_t* values, size_t count)
{
    if (!m_file)
        return;
    const CellOpening& opening = GetCellOpening(printField, eCellPlain);
    // The opening, at most five digits and the closing a cell; room is asked for a piece of cells
    // at a time.
    constexpr size_t cCellSize = CellOpening::cSize + 5 + sizeof cCellClosing;
    constexpr size_t cPiece = 64;
    while (count > 0) {
        const size_t piece = count < cPiece ? count : cPiece;
        char* out = m_file->Reserve(piece * cCellSize);
        for (size_t i = 0; i < piece; ++i) {
            std::memcpy(out, opening.text, CellOpening::cSize);
            out = AppendDecimal(out + opening.length, static_cast<unsigned long long>(values[i]));
            std::memcpy(out, cCellClosing, sizeof cCellClosing);
            // Stepping back over the terminator lets the next cell's opening overwrite it.
            out += sizeof cCellClosing - 1;
        }
        m_file->Used(out);
        values += piece;
        count -= piece;
    }
}

bool HTMLOutput::WriteText(const char* text, uint8_t style, bool /*italic*/, uint8_t /*horizontalAlignment*/,
                           uint8_t /*verticalAlignment*/, bool /*verticalText*/)
{
    // Without a style the answer is that of the text itself, so an empty text gives false. With
    // one it is that of the closing mark-up, so an empty text still gives true on an open page.
    if (style >= cStyleCount)
        return WriteEscaped(text ? text : "");
    Write(cStyles[style].opening);
    WriteEscaped(text ? text : "");
    return Write(cStyles[style].closing);
}

bool HTMLOutput::StartGraph(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint8_t, uint8_t, const char*,
                            const char*)
{
    // Charts have no HTML form here; false tells the caller that none was started.
    return false;
}

bool HTMLOutput::WriteLink(uint8_t style, const char* address, const char* text)
{
    const bool styled = style < cStyleCount;
    if (styled)
        Write(cStyles[style].opening);
    Write("<a href=\"");
    Write(address ? address : "");
    Write("\">");
    Write(text ? text : "");
    // The answer comes from the last piece of mark-up, never empty, so an empty address or text
    // does not make it false.
    bool written = Write("</a>");
    if (styled)
        written = Write(cStyles[style].closing);
    return written;
}

bool HTMLOutput::Write(const char* text)
{
    if (!m_file || !text || !*text)
        return false;
    m_file->Append(text);
    return true;
}

bool HTMLOutput::WriteEscaped(const char* text)
{
    if (!m_file || !text || !*text)
        return false;
    AppendEscaped(*m_file, text);
    return true;
}
