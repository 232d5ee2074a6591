#pragma once
// Entry lists from a booking system as CSV: import profiles that map header names to member
// fields, the reader that splits the file into rows by those profiles, and the importer that
// creates or updates archive members from each row and books the paid entries as drivers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Archive;

enum CSVImportFieldCode : uint8_t
{
    eCsvUnknown = 0,
    eCsvEntryType = 1,
    eCsvFullName = 2,
    eCsvFirstName = 3,
    eCsvLastName = 4,
    eCsvAssociationNumber = 5,
    eCsvClubNumber = 6,
    eCsvClassNumber = 7,
    eCsvClassName = 8,
    eCsvFormulaNumber = 9,
    eCsvMemberTypeNumber = 10,
    eCsvGrade = 11,
    eCsvTransponder = 13,
    eCsvTransponder2 = 14,
    eCsvPaidStatus = 15,
    eCsvJuniorAge = 16,
    eCsvCarMake = 17
};

constexpr size_t cMaxFieldsPerProfile = 40;
constexpr size_t CSVEntryType_count = 8;
constexpr size_t cMaxProfileCount = 10;
constexpr size_t cCSVMaxFieldCount = 50;
constexpr size_t cCSVFieldSize = 192;    // 191 characters and the terminator
constexpr size_t cCSVValueNameSize = 20; // 19 characters and the terminator
constexpr size_t cCSVLineSize = 1024;    // 1023 characters and the terminator
constexpr uint8_t cCSVEntryTypePaid = 1;
// A file is read whole to learn its encoding; an entry list is far smaller.
constexpr size_t cCSVMaxFileSize = 32 * 1024 * 1024;

class CSVProfile
{
public:
    CSVProfile() { Clear(); }

    void Clear();
    // Ignored once the profile holds cMaxFieldsPerProfile names.
    void AddHeaderName(uint8_t fieldCode, const char* name);
    // Entry types 0..7; others are ignored.
    void SetValueName(uint8_t entryType, const char* name);
    // Both compare without regard to case; 0 when nothing matches, else the first match.
    uint8_t GetFieldCodeForHeader(const char* header) const;
    uint8_t GetEntryTypeForValue(const char* text) const;

    char quoteChar = 0;
    char separatorChar = 0;
    char thirdChar = 0;

private:
    struct HeaderName
    {
        uint8_t fieldCode = 0;
        char name[cCSVFieldSize] = {};
    };
    uint8_t m_headerCount = 0;
    HeaderName m_headers[cMaxFieldsPerProfile];
    char m_valueNames[CSVEntryType_count][cCSVValueNameSize] = {};
};

// The import profiles, built once: profile 0 holds the built-in names, the others are empty.
class CsvProfileDatabase
{
public:
    // Numbers above 9 raise InvalidValueException ("profile").
    static const CSVProfile& GetProfile(uint8_t profileNumber);

private:
    CsvProfileDatabase();
    static CsvProfileDatabase& Get();
    CSVProfile m_profiles[cMaxProfileCount];
};

// One record as handed to the row handler: per column its field code and its text.
struct CSVRow
{
    struct Field
    {
        uint8_t fieldCode = 0;
        char text[cCSVFieldSize] = {};
    };
    uint8_t fieldCount = 0;
    Field fields[cCSVMaxFieldCount];
};

class CSVInput
{
public:
    // Answers whether the row was accepted; sets abort to end the import, fills reason on a
    // rejection.
    using RowHandler = std::function<bool(const CSVInput& input, const CSVRow& row, bool& abort, std::string& reason)>;

    explicit CSVInput(uint8_t profileNumber);

    // Reads the header row, then hands each record to the handler; rejected rows add
    // "Line %i: <reason>" to errors. FileLoadException (kind 128) when the file cannot be
    // read, is larger than cCSVMaxFileSize or its header row does not fit. A UTF-8 file (byte-order
    // mark, or valid multi-byte UTF-8) is converted to Windows-1252 first; any other is taken as
    // Windows-1252.
    void Read(const char* fileName, const RowHandler& handler, std::vector<std::string>& errors);
    // Characters of the last UTF-8 file read that Windows-1252 lacks; each became '?'.
    size_t GetReplacedCount() const { return m_replacedCount; }
    uint8_t GetEntryTypeForValue(const char* text) const { return m_profile.GetEntryTypeForValue(text); }
    uint8_t GetColumnCount() const { return m_columnCount; }
    uint8_t GetColumnFieldCode(uint8_t column) const { return column < m_columnCount ? m_fieldCodes[column] : 0; }

    // Takes the next field from position into field (cCSVFieldSize characters); false when
    // nothing was left of the line.
    bool SplitField(const char*& position, char* field) const;

private:
    std::string ReadAsWindows1252(const char* fileName);

    const CSVProfile& m_profile;
    uint8_t m_fieldCodes[cCSVMaxFieldCount] = {};
    uint8_t m_columnCount = 0;
    char m_quoteChar;
    char m_separatorChar;
    size_t m_replacedCount = 0;
};

// Where the importer books drivers; the meeting answers for its own driver list.
class ICsvImportBooking
{
public:
    virtual ~ICsvImportBooking() = default;
    virtual bool IsMemberBooked(uint16_t memberNo) const = 0;
    // Books the archive member as a new driver; the meeting's own refusals pass on.
    virtual void BookMember(uint16_t memberNo) = 0;
    virtual void SetDriverPaid(uint16_t memberNo, bool paid) = 0;
};

// The meeting's row handler: one record creates or updates a member and books a paid entry.
class CsvDriverImporter
{
public:
    // Asks the user for a class: a class index, or 255 for cancel.
    using ClassChooser = std::function<uint8_t()>;

    CsvDriverImporter(Archive& archive, ICsvImportBooking& booking, ClassChooser classChooser, bool importAbilities,
                      float abilityMultiplier);

    // Reads the file with the profile; raises LoadCompletedWithErrorsException when any row
    // was rejected, after the whole file.
    void Import(const char* fileName, uint8_t profileNumber);
    // Characters of the last file imported that had no Windows-1252 counterpart and became '?';
    // set before a LoadCompletedWithErrorsException leaves Import.
    size_t GetReplacedCount() const { return m_replacedCount; }
    bool ImportRow(const CSVInput& input, const CSVRow& row, bool& abort, std::string& reason);

    // Decimal: leading blanks and a sign allowed, stops at the first other character, 0 for
    // text that is not a number.
    static int64_t ParseNumber(const char* text);

private:
    bool ApplyRow(const CSVInput& input, const CSVRow& row, bool& abort);

    Archive& m_archive;
    ICsvImportBooking& m_booking;
    ClassChooser m_classChooser;
    bool m_importAbilities;
    float m_abilityMultiplier;
    uint8_t m_chosenClass = 255;
    size_t m_replacedCount = 0;
};
