/*
 * Imports drivers from a text file: a row becomes an archive member, new or existing, and where
 * its entry type allows, a booking. CSVInput converts the file to Windows-1252, derives a field
 * code for each column from the header row and hands the rows one by one to a handler.
 * CsvDriverImporter supplies that handler, which first collects the columns of a row in local
 * values and then finds or adds the member and applies them. A refused row is noted with its line
 * number and reading goes on; Import throws the collected errors at the end, when the accepted
 * rows are already applied.
 */
#include "Model/CsvDriverImport.h"

#include "Archive/Archive.h"
#include "Archive/TextCompare.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace {
struct HeaderDefault
{
    uint8_t code;
    const char* name;
};

// Several names may lead to one code. The whole header has to match, so "PT No 2" is not taken for
// "PT No". The table must fit into cMaxFieldsPerProfile entries, because AddHeaderName drops
// further ones silently.
const HeaderDefault cProfile0Headers[] = {
    {eCsvFullName, "Name"},
    {eCsvFullName, "Driver Name"},
    {eCsvFirstName, "First Name"},
    {eCsvLastName, "Last Name"},
    {eCsvAssociationNumber, "BRCA Number"},
    {eCsvAssociationNumber, "BRCA"},
    {eCsvAssociationNumber, "ROAR Number"},
    {eCsvClubNumber, "Club Number"},
    {eCsvClubNumber, "Arc"},
    {eCsvClassNumber, "Class Number"},
    {eCsvClassNumber, "Class No"},
    {eCsvClassName, "Class"},
    {eCsvFormulaNumber, "Formula Number"},
    {eCsvFormulaNumber, "Form No"},
    {eCsvMemberTypeNumber, "Member Type Number"},
    {eCsvMemberTypeNumber, "Member Type No"},
    {eCsvCarMake, "Car Make"},
    {eCsvGrade, "Grade"},
    {eCsvGrade, "Ability"},
    {eCsvGrade, "Abil"},
    {eCsvJuniorAge, "Junior"},
    {eCsvTransponder, "Transponder"},
    {eCsvTransponder, "Transponder Number"},
    {eCsvTransponder, "PT No"},
    {eCsvTransponder, "Tr No"},
    {eCsvTransponder2, "PT No 2"},
    {eCsvTransponder2, "Tr No 2"},
    {eCsvPaidStatus, "Paid Status"},
    {eCsvEntryType, "Entry Desc"},
    {eCsvEntryType, "Payment Status"},
};

struct FileCloser
{
    // Lets unique_ptr close the file on each way out, exceptions included; it is not called for a
    // null pointer.
    void operator()(FILE* file) const { std::fclose(file); }
};
} // namespace

// A cleared profile recognises no header and no value text, and its quote character of 0 turns
// quoting off in SplitField.
void CSVProfile::Clear()
{
    quoteChar = 0;
    separatorChar = 0;
    thirdChar = 0;
    m_headerCount = 0;
    for (HeaderName& header : m_headers)
        header = HeaderName();
    std::memset(m_valueNames, 0, sizeof(m_valueNames));
}

void CSVProfile::AddHeaderName(uint8_t fieldCode, const char* name)
{
    if (m_headerCount >= cMaxFieldsPerProfile)
        return;
    m_headers[m_headerCount].fieldCode = fieldCode;
    SafeStringCopy(m_headers[m_headerCount].name, name ? name : "", cCSVFieldSize);
    m_headerCount++;
}

void CSVProfile::SetValueName(uint8_t entryType, const char* name)
{
    if (entryType >= CSVEntryType_count)
        return;
    SafeStringCopy(m_valueNames[entryType], name ? name : "", cCSVValueNameSize);
}

// An unknown header is no error: ApplyRow skips columns with a code it has no case for.
uint8_t CSVProfile::GetFieldCodeForHeader(const char* header) const
{
    for (uint8_t i = 0; i < m_headerCount; i++) {
        if (EqualsNoCase(m_headers[i].name, header ? header : ""))
            return m_headers[i].fieldCode;
    }
    return eCsvUnknown;
}

uint8_t CSVProfile::GetEntryTypeForValue(const char* text) const
{
    // Entry type 0 is "unknown" and never matched by name.
    for (uint8_t i = 1; i < CSVEntryType_count; i++) {
        // Entry types without a name hold an empty string; without the first test an empty cell
        // would match one of them.
        if (m_valueNames[i][0] != '\0' && EqualsNoCase(m_valueNames[i], text ? text : ""))
            return i;
    }
    return 0;
}

CsvProfileDatabase::CsvProfileDatabase()
{
    CSVProfile& profile = m_profiles[0];
    profile.quoteChar = '"';
    profile.separatorChar = ',';
    profile.thirdChar = ',';
    profile.SetValueName(1, "Paid");
    profile.SetValueName(2, "Waiting List");
    for (const HeaderDefault& header : cProfile0Headers)
        profile.AddHeaderName(header.code, header.name);
}

CsvProfileDatabase& CsvProfileDatabase::Get()
{
    // Built on the first call, and the language guarantees that this happens once even if threads
    // meet here.
    static CsvProfileDatabase database;
    return database;
}

const CSVProfile& CsvProfileDatabase::GetProfile(uint8_t profileNumber)
{
    if (profileNumber >= cMaxProfileCount)
        throw InvalidValueException("profile", profileNumber);
    return Get().m_profiles[profileNumber];
}

CSVInput::CSVInput(uint8_t profileNumber)
    : m_profile(CsvProfileDatabase::GetProfile(profileNumber)), m_quoteChar(m_profile.quoteChar),
      m_separatorChar(m_profile.separatorChar)
{
}

bool CSVInput::SplitField(const char*& position, char* field) const
{
    field[0] = '\0';
    if (*position == '\0')
        return false;
    size_t stored = 0;
    auto store = [&](char c) {
        // Characters that do not fit are dropped but still consumed, so an overlong field is cut
        // short without shifting the columns after it.
        if (stored < cCSVFieldSize - 1)
            field[stored++] = c;
    };
    const char* p = position;
    if (m_quoteChar != '\0' && *p == m_quoteChar) {
        p++;
        while (*p != '\0' && *p != m_quoteChar)
            store(*p++);
        field[stored] = '\0';
        if (*p == '\0') {
            // No closing quote: the field ran to the end of the line.
            position = p;
            return true;
        }
        p++;
        // Text between the closing quote and the next separator is dropped: "Bob" x gives Bob.
        while (*p != '\0' && *p != m_separatorChar)
            p++;
    } else {
        while (*p != '\0' && *p != m_separatorChar)
            store(*p++);
        field[stored] = '\0';
    }
    // The second test is for a separator of 0, which would equal the end of the line; stepping
    // over that would leave position outside the string.
    if (*p == m_separatorChar && *p != '\0')
        p++;
    position = p;
    return true;
}

std::string CSVInput::ReadAsWindows1252(const char* fileName)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(fileName, "rb"));
    if (!file)
        throw FileLoadException(fileName, eCsvImportFile);
    std::string content;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0) {
        // Tested before the chunk is added, so the text held in memory stays within
        // cCSVMaxFileSize.
        if (content.size() + count > cCSVMaxFileSize)
            throw FileLoadException(fileName, eCsvImportFile, "File is too large to import");
        content.append(buffer, count);
    }
    // fread returns 0 at the end of the file and on an error alike. Without this test, a file cut
    // short by a read error would be imported as if complete.
    if (std::ferror(file.get()))
        throw FileLoadException(fileName, eCsvImportFile);

    // Spreadsheets and booking systems mostly write UTF-8, with or without a byte-order mark;
    // Windows-1252 text with accents is almost never valid multi-byte UTF-8, so it stays as read.
    m_replacedCount = 0;
    constexpr std::string_view cByteOrderMark = "\xEF\xBB\xBF";
    // A marked file is converted even if it holds plain ASCII, because the mark has to go: left in
    // place it would become part of the first header, and that column would not be recognised.
    bool marked = content.starts_with(cByteOrderMark);
    if (marked || IsMultiByteUtf8(content))
        content =
            Utf8ToWindows1252(std::string_view(content).substr(marked ? cByteOrderMark.size() : 0), &m_replacedCount);
    return content;
}

void CSVInput::Read(const char* fileName, const RowHandler& handler, std::vector<std::string>& errors)
{
    const char* name = fileName ? fileName : "";
    // Has to outlive the stream opened below, which reads directly from this string's memory.
    // Being declared first, it is destroyed after the stream is closed.
    std::string content = ReadAsWindows1252(name);
    m_columnCount = 0;
    // A file that is empty, or empty after conversion, gives no rows and no error. It must not get
    // further, as fmemopen may refuse a size of 0.
    if (content.empty())
        return;
    // The rows are read from the converted text as from the file, by the same line rule.
    std::unique_ptr<FILE, FileCloser> file(fmemopen(content.data(), content.size(), "rb"));
    if (!file)
        throw FileLoadException(name, eCsvImportFile);

    char line[cCSVLineSize];
    if (!ReadTextLine(file.get(), line, sizeof(line)))
        throw FileLoadException(name, eCsvImportFile, "Could not read header row");
    char text[cCSVFieldSize];
    const char* position = line;
    // The count is tested first, so at the limit no further code is stored and the remaining
    // headers are ignored.
    while (m_columnCount < cCSVMaxFieldCount && SplitField(position, text))
        m_fieldCodes[m_columnCount++] = m_profile.GetFieldCodeForHeader(text);

    // One row object serves the whole file and is reset for each line, so no text of the line
    // before remains in it.
    auto row = std::make_unique<CSVRow>();
    for (int lineNo = 2;; lineNo++) {
        // A line shorter than 5 characters ends the reading, not just the row: whatever follows a
        // blank line is not imported.
        if (!ReadTextLine(file.get(), line, sizeof(line)) || std::strlen(line) < 5)
            break;
        *row = CSVRow();
        row->fieldCount = m_columnCount;
        position = line;
        std::string reason;
        bool accepted = true;
        for (uint8_t column = 0; column < m_columnCount; column++) {
            row->fields[column].fieldCode = m_fieldCodes[column];
            // A missing last field is accepted, since SplitField reports none after a final
            // separator. With 4 columns, a,b,c, passes with an empty fourth field, while a,b is
            // refused at the third.
            if (!SplitField(position, row->fields[column].text) && column + 1 < m_columnCount) {
                reason = FormatString("Line only has %i fields. Expected %i", column + 1, m_columnCount);
                accepted = false;
                break;
            }
        }
        if (accepted) {
            bool abort = false;
            accepted = handler(*this, *row, abort, reason);
            // Leaves before the error is recorded, so a cancelled import adds no message for this
            // line. Rows handled earlier stay applied.
            if (abort)
                break;
        }
        if (!accepted)
            errors.push_back(FormatString("Line %i: ", lineNo) + (reason.empty() ? "Unknown error" : reason));
    }
}

CsvDriverImporter::CsvDriverImporter(Archive& archive, ICsvImportBooking& booking, ClassChooser classChooser,
                                     bool importAbilities, float abilityMultiplier)
    : m_archive(archive), m_booking(booking), m_classChooser(std::move(classChooser)),
      m_importAbilities(importAbilities), m_abilityMultiplier(abilityMultiplier)
{
}

// Reads the number at the start of the text and ignores what follows: " 12abc" gives 12, "-5"
// gives -5 and "abc" gives 0. Callers therefore cannot tell an empty cell from a 0.
int64_t CsvDriverImporter::ParseNumber(const char* text)
{
    // Decimal only: a booking system's "0012" is club number 12, never octal.
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    // from_chars accepts a minus sign itself, so without this test "--5" would come out as 5.
    if (*p < '0' || *p > '9')
        return 0;
    int64_t value = 0;
    const char* end = p + std::strlen(p);
    auto result = std::from_chars(p, end, value, 10);
    // Reached when the digits exceed int64_t; such a number counts as 0, like text without digits.
    if (result.ec != std::errc())
        return 0;
    return negative ? -value : value;
}

void CsvDriverImporter::Import(const char* fileName, uint8_t profileNumber)
{
    // A chosen class holds for one import; 255 stands for no choice yet.
    m_chosenClass = 255;
    m_replacedCount = 0;
    CSVInput input(profileNumber);
    std::vector<std::string> errors;
    input.Read(
        fileName,
        [this](const CSVInput& reader, const CSVRow& row, bool& abort, std::string& reason) {
            return ImportRow(reader, row, abort, reason);
        },
        errors);
    // Copied before the throw below, so the count is also available after an import with refused
    // rows.
    m_replacedCount = input.GetReplacedCount();
    if (!errors.empty())
        throw LoadCompletedWithErrorsException(std::move(errors));
}

bool CsvDriverImporter::ImportRow(const CSVInput& input, const CSVRow& row, bool& abort, std::string& reason)
{
    // A KVTException costs just this row and gives its error text; another exception type would
    // leave Import and end the reading. Changes the row made before the throw are not undone.
    try {
        return ApplyRow(input, row, abort);
    } catch (KVTException& e) {
        reason = e.GetMessage();
        return false;
    }
}

bool CsvDriverImporter::ApplyRow(const CSVInput& input, const CSVRow& row, bool& abort)
{
    constexpr size_t cNameSize = ArchiveMember::cNameSize;
    // Without an entry type column this value stays, so the drivers of such a file are booked.
    uint8_t entryType = cCSVEntryTypePaid;
    char name[cNameSize] = {};
    char firstName[cNameSize] = {};
    char lastName[cNameSize] = {};
    bool hasFirstOrLast = false;
    uint8_t classIndex = 255;
    uint8_t formula = 255;
    uint8_t memberType = 255;
    bool applyFormula = false;
    bool applyMemberType = false;
    int64_t clubNumber = 0;
    uint64_t associationNumber = 0;
    uint32_t transponder1 = 0;
    uint32_t transponder2 = 0;
    const char* carMake = nullptr;
    bool applyAbility = false;
    uint8_t ability = 0;
    bool hasPaidColumn = false;
    bool paid = false;

    // Numbers in the file count from 1 and indexes from 0: 1 gives 0 and 20 gives 19. An empty
    // cell is read as 0 and wraps to 255, which stands for no class.
    auto toIndex = [](int64_t number) { return static_cast<uint8_t>(number - 1); };
    for (uint8_t i = 0; i < row.fieldCount && i < cCSVMaxFieldCount; i++) {
        const char* text = row.fields[i].text;
        switch (row.fields[i].fieldCode) {
        case eCsvEntryType:
            entryType = input.GetEntryTypeForValue(text);
            break;
        case eCsvFullName: {
            char trimmed[cNameSize];
            SafeStringCopy(trimmed, text, sizeof(trimmed));
            Trim(trimmed);
            SafeStringCopy(name, CapitaliseWords(trimmed).c_str(), sizeof(name));
            break;
        }
        case eCsvFirstName:
        case eCsvLastName: {
            char* target = row.fields[i].fieldCode == eCsvFirstName ? firstName : lastName;
            SafeStringCopy(target, text, cNameSize);
            Trim(target);
            hasFirstOrLast = true;
            break;
        }
        case eCsvAssociationNumber: {
            int64_t number = ParseNumber(text);
            if (number > 0)
                associationNumber = static_cast<uint64_t>(number);
            break;
        }
        case eCsvClubNumber:
            clubNumber = ParseNumber(text);
            // Tested on the 64-bit value, before the number is narrowed to uint16_t further down.
            if (clubNumber < 0 || clubNumber >= cMaxNoOfArchiveMembers)
                throw InvalidValueException("club number", static_cast<int>(clubNumber));
            break;
        case eCsvClassNumber: {
            int64_t number = ParseNumber(text);
            classIndex = toIndex(number);
            // The archive has 20 classes; a number past them names no class.
            if (classIndex != 255 && classIndex >= cMaxNoOfArchivedClasses)
                throw InvalidValueException("class number", static_cast<int>(number));
            break;
        }
        case eCsvClassName:
            // Shares classIndex with the class number column, so the one further right wins. A
            // class added here remains even if a later column gets the row refused.
            classIndex = m_archive.FindOrAddClass(text);
            break;
        case eCsvFormulaNumber:
            formula = toIndex(ParseNumber(text));
            // Set for an empty cell too, so the member then gets formula 255.
            applyFormula = true;
            break;
        case eCsvMemberTypeNumber: {
            int64_t number = ParseNumber(text);
            memberType = toIndex(number);
            if (memberType != 255 && memberType >= cMaxNoOfMemberTypes)
                throw InvalidValueException("member type number", static_cast<int>(number));
            applyMemberType = true;
            break;
        }
        case eCsvGrade: {
            int64_t number = ParseNumber(text);
            if (number != 0 && m_importAbilities) {
                // A grade of 37 with a multiplier of 2.5 gives 92.5, cut to 92. The limits are
                // applied before the cast because converting a double outside the range of uint8_t
                // is undefined; NaN would pass both comparisons, so it is turned into 0 first.
                double product = std::trunc(static_cast<double>(number) * m_abilityMultiplier);
                if (std::isnan(product))
                    product = 0;
                ability = static_cast<uint8_t>(product > 100 ? 100 : (product < 0 ? 0 : product));
                applyAbility = true;
            }
            break;
        }
        case eCsvTransponder:
        case eCsvTransponder2: {
            int64_t number = ParseNumber(text);
            // A number outside the range is ignored and does not refuse the row.
            if (number >= ArchiveMember::cMinTransponder && number <= ArchiveMember::cMaxTransponder)
                (row.fields[i].fieldCode == eCsvTransponder ? transponder1 : transponder2) =
                    static_cast<uint32_t>(number);
            break;
        }
        case eCsvPaidStatus:
            paid = ParseNumber(text) != 0;
            hasPaidColumn = true;
            break;
        case eCsvJuniorAge: {
            int64_t number = ParseNumber(text);
            // For 0, memberType keeps what an earlier column gave, or 255, and is still applied to
            // the member.
            if (number != 0)
                memberType = m_archive.GetUnderAgeMemberType(static_cast<int>(number));
            applyMemberType = true;
            break;
        }
        case eCsvCarMake:
            carMake = text;
            break;
        default:
            break;
        }
    }

    // Done after all columns are read, so a full name takes precedence over the parts whatever the
    // column order.
    if (hasFirstOrLast && name[0] == '\0') {
        char joined[cNameSize];
        SafeStringCopy(joined, firstName, sizeof(joined));
        SafeStringAppend(joined, " ", sizeof(joined));
        SafeStringAppend(joined, lastName, sizeof(joined));
        SafeStringCopy(name, CapitaliseWords(joined).c_str(), sizeof(name));
    }

    if (classIndex == 255) {
        // A valid answer is kept and serves later rows without a class. An answer of 255 ends the
        // import; another number past the classes counts as no choice, so this row goes on without
        // a class and the next such row asks again.
        if (m_chosenClass == 255 && m_classChooser) {
            m_chosenClass = m_classChooser();
            if (m_chosenClass == 255) {
                abort = true;
                return false;
            }
            if (m_chosenClass >= cMaxNoOfArchivedClasses)
                m_chosenClass = 255;
        }
        classIndex = m_chosenClass;
    }

    // The first identification present decides: club number, then association number, then name.
    // If it finds nobody, a new member is added; the next kind is not tried.
    uint16_t number = 0;
    if (clubNumber != 0)
        number = static_cast<uint16_t>(clubNumber);
    else if (associationNumber != 0)
        number = m_archive.FindMemberByAssociationNumberInClass(associationNumber, classIndex);
    else if (name[0] != '\0' && classIndex != 255)
        number = m_archive.FindMemberByNameInClass(name, classIndex);
    if (number == 0 || !m_archive.MemberExists(number)) {
        ArchiveMember added;
        // A club number that the archive does not hold yet becomes the number of the new member.
        added.SetNumber(number != 0 ? number : m_archive.GetFreeNumber());
        m_archive.AddMember(added, true);
        number = added.GetNumber();
    }

    ArchiveMember& member = m_archive.GetMember(number);
    // Values the row did not supply are left alone, so importing a file with few columns keeps an
    // existing member's other data.
    if (associationNumber != 0)
        member.SetAssociationNumber(associationNumber);
    if (name[0] != '\0')
        member.SetName(name);
    if (classIndex != 255)
        member.SetClass(classIndex);
    if (applyFormula)
        member.SetFormula(formula);
    if (applyMemberType)
        member.SetMemberType(memberType);
    if (carMake) {
        uint8_t make = m_archive.FindCarMake(carMake);
        if (make != 255)
            member.SetCarMake(make);
    }
    if (applyAbility)
        member.SetAbility(ability);
    // Stored transponders are not replaced. With the first place taken, the number goes to the
    // second if that is free and the row has no second number of its own; otherwise it is dropped.
    if (transponder1 != 0 && !member.HasTransponder(transponder1)) {
        if (member.GetTransponder1() == 0)
            member.SetTransponder1(transponder1);
        else if (transponder2 == 0 && member.GetTransponder2() == 0)
            member.SetTransponder2(transponder1);
    }
    // Tested after the first number was stored, so a row that gives the same number twice fills
    // one place.
    if (transponder2 != 0 && !member.HasTransponder(transponder2) && member.GetTransponder2() == 0)
        member.SetTransponder2(transponder2);

    bool booked = m_booking.IsMemberBooked(number);
    // A member who is already booked is not booked again. Other entry types update the archive
    // without making a booking.
    if (!booked && entryType == cCSVEntryTypePaid) {
        m_booking.BookMember(number);
        booked = true;
    }
    // A class known by its number alone may still be unnamed: index 4 becomes "Class 5".
    if (classIndex < cMaxNoOfArchivedClasses && m_archive.GetClass(classIndex).GetName()[0] == '\0')
        m_archive.GetClass(classIndex).SetName(FormatString("Class %i", classIndex + 1).c_str());
    // Skipped for a member without a booking, as the paid status is set on the booked driver.
    if (booked && hasPaidColumn)
        m_booking.SetDriverPaid(number, paid);
    return true;
}
