#pragma once
// The program's exception family. Every member records itself in the exception log and the
// debug trace when it is constructed (not when C++ copies it), and shows its text in a box.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

constexpr int cMaxExceptionType = 78;
constexpr size_t cExceptionTextSize = 1000;

// File types carried by FileLoadException and FileSaveException.
enum FileType : int16_t
{
    eMeetingFile = 2,
    eArchiveFile = 4,
    eChampionshipFile = 8,
    eSettingsFile = 16,
    eResultsTextFile = 64,
    eCsvImportFile = 128,
    eMeetingTemplateFile = 256,
    ePersonalBestFile = 512
};

// The fixed text of a type code; empty for codes without a row and above 78.
const char* GetExceptionTableText(int typeCode);

// The longest file name a document keeps (its stored field holds 1024 characters). Longer ones
// raise code 21 ("Please choose a smaller file name."), before anything is written.
constexpr size_t cMaxDocumentFileNameLength = 1024;
void RefuseLongFileName(const char* fileName);

class KVTException
{
public:
    explicit KVTException(uint8_t typeCode);
    KVTException(const KVTException& other) = default;
    KVTException& operator=(const KVTException& other) = default;
    virtual ~KVTException() = default;

    // Shows the text and returns the button pressed (IDOK, IDYES or IDNO).
    virtual int Show();
    // Writes the text into a buffer of cExceptionTextSize characters.
    virtual void GetText(char* text);
    std::string GetMessage();
    uint8_t GetTypeCode() const { return m_typeCode; }

protected:
    // For one that is no failure (the user's cancel): neither traced nor logged as an exception;
    // whoever throws it traces what happened.
    struct NoFailure
    {
    };
    KVTException(uint8_t typeCode, NoFailure) : m_typeCode(typeCode) {}

    uint8_t m_typeCode;
};

// Writes the exception-log section of a diagnostic report; nothing for a null file.
void DumpExceptionLog(FILE* file);

class CustomException : public KVTException
{
public:
    CustomException(uint8_t typeCode, const char* text);
    void GetText(char* text) override;

protected:
    CustomException(uint8_t typeCode, const char* text, NoFailure);

private:
    std::string m_text;
};

class InvalidValueException : public KVTException
{
public:
    InvalidValueException(const char* kind, int value);
    InvalidValueException(const char* kind, const char* valueText);
    void GetText(char* text) override;

private:
    int m_value = 0;
    char m_valueText[1000] = {};
    char m_kind[1000] = {};
};

class UnknownMemberException : public KVTException
{
public:
    static constexpr uint16_t cNoArchiveNumber = 0xFFFF;
    static constexpr uint64_t cNoMembershipNumber = ~0ULL;
    UnknownMemberException(uint16_t archiveNumber, uint64_t membershipNumber);
    explicit UnknownMemberException(const char* memberName);
    void GetText(char* text) override;
    // Asks whether to create the member; returns the button pressed.
    int AskCreateMember();

private:
    std::string BuildText(const char* suffix) const;
    uint16_t m_archiveNumber = cNoArchiveNumber;
    uint64_t m_membershipNumber = cNoMembershipNumber;
    char m_memberName[21] = {};
};

class FileLoadException : public KVTException
{
public:
    FileLoadException(const char* fileName, int16_t fileType);
    FileLoadException(const char* fileName, int16_t fileType, const char* reason);
    void GetText(char* text) override;
    int16_t GetFileType() const { return m_fileType; }

private:
    char m_fileName[1024] = {};
    int16_t m_fileType;
    char m_reason[1000] = {};
};

class FileSaveException : public KVTException
{
public:
    FileSaveException(const char* fileName, int16_t fileType);
    void GetText(char* text) override;
    int16_t GetFileType() const { return m_fileType; }

private:
    char m_fileName[1024] = {};
    int16_t m_fileType;
};

class InvalidPortException : public KVTException
{
public:
    explicit InvalidPortException(uint8_t portNumber);
    // reason follows the text (why the port could not be opened).
    InvalidPortException(uint8_t portNumber, const std::string& reason);
    void GetText(char* text) override;

private:
    uint8_t m_portNumber;
    std::string m_reason;
};

class InvalidRaceException : public KVTException
{
public:
    explicit InvalidRaceException(uint8_t numberOfRaces);
    void GetText(char* text) override;

private:
    uint8_t m_numberOfRaces;
};

class InvalidRoundException : public KVTException
{
public:
    explicit InvalidRoundException(uint8_t numberOfRounds);
    void GetText(char* text) override;

private:
    uint8_t m_numberOfRounds;
};

class TooManyRoundsException : public KVTException
{
public:
    explicit TooManyRoundsException(uint8_t maximumRounds);
    void GetText(char* text) override;

private:
    uint8_t m_maximumRounds;
};

class InvalidTimeException : public KVTException
{
public:
    explicit InvalidTimeException(int32_t seconds);
    void GetText(char* text) override;

private:
    int32_t m_seconds;
};

class ResourceClashException : public KVTException
{
public:
    explicit ResourceClashException(const char* ownerName);
    void GetText(char* text) override;

private:
    char m_ownerName[1000] = {};
};

class LoadCompletedWithErrorsException : public KVTException
{
public:
    explicit LoadCompletedWithErrorsException(std::vector<std::string> rejectedLines);
    void GetText(char* text) override;
    const std::vector<std::string>& GetLines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

// A save that a question offered was answered Yes but not done: the dialog was cancelled, or the
// save failed and said so already. What asked (a new, a load, the close) stops with it, and
// nothing more is shown.
class SaveNotDoneException : public KVTException
{
public:
    SaveNotDoneException();
    void GetText(char* text) override;
    int Show() override;
};

class MeetingOverException : public KVTException
{
public:
    MeetingOverException();
    void GetText(char* text) override;
    int Show() override;
};

class NoMeetingException : public KVTException
{
public:
    NoMeetingException();
    void GetText(char* text) override;
};

class NoFinalRoundsException : public KVTException
{
public:
    NoFinalRoundsException();
    void GetText(char* text) override;
};

class DuplicateMemberException : public KVTException
{
public:
    explicit DuplicateMemberException(const char* text);
    void GetText(char* text) override;
    int Show() override;

private:
    char m_text[1000] = {};
};

class TransponderAlreadyInUseException : public KVTException
{
public:
    TransponderAlreadyInUseException(int32_t transponder, uint8_t raceIndex, const char* text);
    void GetText(char* text) override;
    int Show() override;
    int32_t GetTransponder() const { return m_transponder; }
    uint8_t GetRaceIndex() const { return m_raceIndex; }

private:
    int32_t m_transponder;
    uint8_t m_raceIndex;
    char m_text[1000] = {};
};

struct DuplicateTrsInRaceExceptionEntry
{
    DuplicateTrsInRaceExceptionEntry(int32_t transponder, uint8_t raceIndex, const char* firstName,
                                     const char* secondName);
    int32_t transponder;
    uint8_t raceIndex;
    char firstName[21] = {};
    char secondName[21] = {};
};

class DuplicateTrsInRaceException : public KVTException
{
public:
    explicit DuplicateTrsInRaceException(std::vector<DuplicateTrsInRaceExceptionEntry> entries);
    void GetText(char* text) override;
    int Show() override;
    const std::vector<DuplicateTrsInRaceExceptionEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<DuplicateTrsInRaceExceptionEntry> m_entries;
};

class RacesNotInSequenceException : public KVTException
{
public:
    RacesNotInSequenceException();
    void AddRace(const std::string& raceText) { m_races.push_back(raceText); }
    bool IsEmpty() const { return m_races.empty(); }
    void GetText(char* text) override;
    int Show() override;

private:
    std::vector<std::string> m_races;
};

class KVTQuestion : public KVTException
{
public:
    KVTQuestion(uint8_t typeCode, std::function<void()> action);
    int Show() override;

private:
    std::function<void()> m_action;
};

class VantorException : public KVTException
{
public:
    explicit VantorException(const char* text);
    void GetText(char* text) override;

private:
    char m_text[1000] = {};
};
