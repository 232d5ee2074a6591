/*
 * Turns numeric error codes into message texts, and lets each exception decide how it is put to
 * the user. Constructing one through the plain type code constructor logs the code at once, before
 * anyone catches it; the wording is built later, when GetText runs. The base Show and GetMessage
 * both take their text from GetText, so a derived type usually replaces only that, and replaces
 * Show when it needs a question, another icon or no box at all. Show returns the chosen button,
 * which callers use as the answer.
 */
#include "Foundation/KVTException.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/EventLog.h"
#include "Foundation/Helpers.h"
#include "Foundation/Region.h"
#include "Platform/MessageBoxService.h"
#include "Platform/PlatformTime.h"

#include <cinttypes>
#include <cstring>

namespace {
// The position in this table is the type code, and the constructors below pass those codes as
// plain numbers, so an entry may be reworded but not inserted, removed or moved. Unused codes keep
// an empty string to hold their place. Two neighbouring literals without a comma form one entry,
// as in the AMBrc3 text; a comma lost by accident would shift all later codes by one and leave a
// null pointer at the end.
const char* const cExceptionTexts[cMaxExceptionType + 1] = {
    "The requested action cannot be performed.",
    "Archive is full. Please delete some members.",
    "Unknown transponder.",
    "Please install a printer.",
    "Lap was not counted because it was quicker than the minimum lap.",
    "Driver is not booked in.",
    "Member is not in the archive.",
    "Can't perform this task while a race is in progress.",
    "Too many rounds.",
    "There are no races created.",
    "Not a valid race.",
    "Not a valid round.",
    "This driver is already booked in.",
    "Timing hardware is not configured",
    "Timing hardware is already in use.",
    "Timing hardware is not connected.",
    "Not a valid port.",
    "Please load an archive first.",
    "Sound file(s) not found.",
    "An error occurred while loading the file.",
    "An error occurred while saving the file.",
    "Please choose a smaller file name.",
    "Archive number already in use.",
    "Archive number is not valid.",
    "Member has no practice results.",
    "",
    "Value is not valid.",
    "No file is currently selected.",
    "Please stop the race, countdown or practice first.",
    "Cannot do this once finals have been sorted.",
    "Cannot do this because the finals have not been run.",
    "No meeting is loaded",
    "Driver is not in the championship table.",
    "Please select a class.",
    "Driver has not competed in any races.",
    "Invalid AMB Message.",
    "Could not store all the transponders.\nPlease 'Clear' and try again.",
    "No unregistered transponders found for this driver's race.",
    "Times for the next race have not been configured.\nCheck the class details.",
    "Sort the finals now?",
    "All races have now been run.\nDo you wish to update the championship points?",
    "Meeting is over.",
    "Not a valid time.",
    "Not a valid race duration.",
    "The USB port can only be used with an AMBrc system.",
    "Could not open the USB port.\nEnsure the correct AMB driver is installed.",
    "The resource is already in use.",
    "Printing was unsuccessful.",
    "The member is already in this championship table.",
    "Please load a championship first.",
    "Could not open the spectator display.",
    "An internal error occurred. Save all data and restart Zorvel.",
    "The file loaded, but some entries had errors so were ignored.",
    "",
    "",
    "",
    "Not enough memory!",
    "There are no qualifying rounds.",
    "There are no final rounds.",
    "A member with similar details already exists",
    "TCP/IP can only be used with an AMBrc3 system.",
    "TCP/IP connection attempt failed.",
    "The AMBrc3 can only be used over TCP/IP.\n\nIf you are using the Serial port, please select AMBrc as the timer "
    "type to run the rc3 in compatibility mode.",
    "Two drivers in a race have the same transponder.",
    "The AMB USB port is not available on 64-bit Windows.",
    "Can only assign transponders while the race is in progress.",
    "Cannot assign the transponder to the driver.",
    "No unknown transponders to assign.",
    "No unstarted drivers to assign transponders to.",
    "Please enter a name for the class group, e.g. 'Buggies'.",
    "Can't unbook drivers when using RBR qualifying, as it will affect other drivers points.\n\nUse the 'Exclude "
    "From Finals' box instead.",
    "An error occurred with the live Vantor",
    "Cannot add a new class because all classes are in use",
    "There are no practice rounds",
    "Unknown round type",
    "Practice is over, move to qualifying?",
    "Transponder already in use by another driver in the race",
    "Could not find a sequenced race. Check the Final Sequence",
    "One or more races are not in the sequence and won't be run",
};

// One line of the exception log. A zero time marks a record as unused, and the dump skips it.
struct ExceptionEvent
{
    uint32_t time = 0;
    uint8_t typeCode = 0;
};

// Built on first use, so an exception raised while other static objects are still being
// constructed finds a working log. The language makes that first construction safe between
// threads.
EventLog<ExceptionEvent, 50>& GetExceptionLog()
{
    // Lives until the program ends: exceptions may be raised during static destruction.
    static auto* log = new EventLog<ExceptionEvent, 50>();
    return *log;
}

// Every program that can raise one of ours prints the exception log in its diagnostic reports.
[[maybe_unused]] const bool g_exceptionLogInReport = [] {
    // Runs once during static initialisation; the bool exists only to give this call a variable to
    // initialise.
    SetReportSectionWriter(ReportSection::ExceptionLog, DumpExceptionLog);
    return true;
}();

// Bounded copy of a formatted text into a caller buffer of cExceptionTextSize characters.
void CopyOut(char* text, const std::string& value)
{
    // The size is fixed here, not passed in, so a shorter buffer from a GetText caller would be
    // overrun by a long message.
    SafeStringCopy(text, value.c_str(), cExceptionTextSize);
}

// Limits a text to length characters and leaves shorter ones unchanged: with a length of 500, a
// name of 620 characters loses its last 120.
std::string Cut(const std::string& value, size_t length)
{
    return value.size() > length ? value.substr(0, length) : value;
}

// Returns what the message box returned, so callers compare it with IDYES. The default button is
// the one the Enter key picks, which is why the callers choose it by how harmful a hasty Yes would
// be.
int AskYesNo(const std::string& text, const char* caption, MessageBoxIcon icon, int defaultButton)
{
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    request.buttons = MessageBoxButtons::YesNo;
    request.defaultButton = defaultButton;
    return ShowMessageBox(request);
}
}

const char* GetExceptionTableText(int typeCode)
{
    // A code outside the table gives an empty string and not null, so the result can go straight
    // into a "%s" format.
    if (typeCode < 0 || typeCode > cMaxExceptionType)
        return "";
    return cExceptionTexts[typeCode];
}

KVTException::KVTException(uint8_t typeCode) : m_typeCode(typeCode)
{
    GetExceptionLog().Add({GetTickMs(), typeCode});
    // Uses the table text because the derived part of the object does not exist yet: a call to
    // GetText from this constructor would reach only the base version.
    DebugLog("EXCEPTION. Type %i (%s)", typeCode, GetExceptionTableText(typeCode));
}

// Default presentation: an error box with a single OK button around whatever GetText supplies.
int KVTException::Show()
{
    char text[cExceptionTextSize];
    GetText(text);
    MessageBoxRequest request;
    request.text = text;
    request.caption = "Error";
    request.icon = MessageBoxIcon::Error;
    request.buttons = MessageBoxButtons::Ok;
    request.defaultButton = IDOK;
    return ShowMessageBox(request);
}

// The caller's buffer must hold cExceptionTextSize characters, here and in all the overrides.
void KVTException::GetText(char* text)
{
    SafeStringCopy(text, GetExceptionTableText(m_typeCode), cExceptionTextSize);
}

// Same text as GetText, but as a string, so callers can append to it without regard to the buffer
// size.
std::string KVTException::GetMessage()
{
    char text[cExceptionTextSize] = {};
    GetText(text);
    return text;
}

void DumpExceptionLog(FILE* file)
{
    if (!file)
        return;
    std::fprintf(file, "\n---- Exception Log ----\n\n");
    std::fprintf(file, "   Time        No    Text\n");
    // The caller's own copy: reports from several threads may be written at once.
    ExceptionEvent records[50];
    // If the log cannot be copied, the section ends after its headings. The 50 here must stay
    // equal to the capacity of the log and the length of the array.
    if (!GetExceptionLog().CopyOut(records, 50))
        return;
    // Unused records are passed over, as are codes beyond the table, so a damaged record cannot
    // index outside it.
    for (const ExceptionEvent& record : records)
        if (record.time != 0 && record.typeCode <= cMaxExceptionType)
            std::fprintf(file, "   %8i    %2i    %s\n", static_cast<int>(record.time), record.typeCode,
                         GetExceptionTableText(record.typeCode));
    std::fprintf(file, "\n");
}

// A null or empty text becomes "Unknown error", so the user is not shown a blank message.
CustomException::CustomException(uint8_t typeCode, const char* text)
    : KVTException(typeCode), m_text((text && *text) ? text : "Unknown error")
{
}

// The NoFailure tag selects a different base constructor from the one that logs above; the text is
// handled the same way.
CustomException::CustomException(uint8_t typeCode, const char* text, NoFailure)
    : KVTException(typeCode, NoFailure{}), m_text((text && *text) ? text : "Unknown error")
{
}

void CustomException::GetText(char* text)
{
    CopyOut(text, Cut(m_text, 999));
}

// The number is kept as it is and formatted only in GetText. The debug log therefore shows the
// general text of code 26, not the value.
InvalidValueException::InvalidValueException(const char* kind, int value) : KVTException(26), m_value(value)
{
    SafeStringCopy(m_kind, kind, sizeof(m_kind));
}

// For values that are not plain integers, or that should be quoted just as they were typed.
InvalidValueException::InvalidValueException(const char* kind, const char* valueText) : KVTException(26)
{
    SafeStringCopy(m_kind, kind, sizeof(m_kind));
    SafeStringCopy(m_valueText, valueText, sizeof(m_valueText));
}

void InvalidValueException::GetText(char* text)
{
    // A stored text wins over the number; an empty one falls back to m_value. The value 7 with the
    // kind "number" gives "7 is not a valid number."
    std::string value = m_valueText[0] ? std::string(m_valueText) : std::to_string(m_value);
    // Each part is limited to 250 characters, so an overlong value cannot push the kind out of the
    // message.
    CopyOut(text, FormatString("%.*s is not a valid %.*s.", 250, value.c_str(), 250, m_kind));
}

UnknownMemberException::UnknownMemberException(uint16_t archiveNumber, uint64_t membershipNumber)
    : KVTException(6), m_archiveNumber(archiveNumber), m_membershipNumber(membershipNumber)
{
}

// BuildText reaches the name only while both numbers still hold their "no number" constants, so
// this constructor must leave them alone.
UnknownMemberException::UnknownMemberException(const char* memberName) : KVTException(6)
{
    SafeStringCopy(m_memberName, memberName, sizeof(m_memberName));
}

// Picks the most specific identification present: archive number first, then membership number,
// then name. Archive number 12 gives "'12' is not an existing archive number." even if a
// membership number was also supplied. The suffix lets the plain message and the question share
// this wording.
std::string UnknownMemberException::BuildText(const char* suffix) const
{
    std::string text;
    if (m_archiveNumber != cNoArchiveNumber)
        text = FormatString("'%i' is not an existing archive number.", m_archiveNumber);
    else if (m_membershipNumber != cNoMembershipNumber)
        text = FormatString("'%" PRIu64 "' is not an existing %s number.", m_membershipNumber,
                            Region::GetString(eRegionNationalBody));
    else
        text = "'" + Cut(m_memberName, 500) + "' is not in the archive.";
    return text + suffix;
}

void UnknownMemberException::GetText(char* text)
{
    CopyOut(text, BuildText(""));
}

// Only asks; creating the member is left to the caller, which must test the result for IDYES.
int UnknownMemberException::AskCreateMember()
{
    return AskYesNo(BuildText("\nCreate a new member now?"), "Question", MessageBoxIcon::Question, IDYES);
}

// Delegates to the constructor below, so code 19 and the bounded copies are set in one place.
FileLoadException::FileLoadException(const char* fileName, int16_t fileType)
    : FileLoadException(fileName, fileType, "File is damaged or missing")
{
}

FileLoadException::FileLoadException(const char* fileName, int16_t fileType, const char* reason)
    : KVTException(19), m_fileType(fileType)
{
    SafeStringCopy(m_fileName, fileName, sizeof(m_fileName));
    SafeStringCopy(m_reason, reason, sizeof(m_reason));
}

void FileLoadException::GetText(char* text)
{
    // Messages are model text; the name is the file system's.
    std::string value = "Could not load '" + FileNameToWindows1252(m_fileName) + "'.\n" + m_reason;
    // The reason stands last, so it is what an overlong message loses first.
    CopyOut(text, Cut(value, 999));
}

FileSaveException::FileSaveException(const char* fileName, int16_t fileType) : KVTException(20), m_fileType(fileType)
{
    SafeStringCopy(m_fileName, fileName, sizeof(m_fileName));
}

void FileSaveException::GetText(char* text)
{
    // The name is limited to 500 characters to leave room for the advice after it. The converted
    // name is a temporary that lives until this whole statement ends, so its c_str() stays valid
    // during formatting.
    CopyOut(text, FormatString("Could not save to '%.*s'.\nFile may be read-only or on a write-protected disk.", 500,
                               FileNameToWindows1252(m_fileName).c_str()));
}

InvalidPortException::InvalidPortException(uint8_t portNumber) : KVTException(16), m_portNumber(portNumber)
{
}

// The reason is shortened on the way in, so GetText can append it without another check.
InvalidPortException::InvalidPortException(uint8_t portNumber, const std::string& reason)
    : KVTException(16), m_portNumber(portNumber), m_reason(Cut(reason, 500))
{
}

void InvalidPortException::GetText(char* text)
{
    std::string message = FormatString("Serial port %i not found, or already in use.", m_portNumber);
    // Without a reason the sentence stands alone, with no trailing blank.
    if (!m_reason.empty())
        message += " " + m_reason;
    CopyOut(text, message);
}

InvalidRaceException::InvalidRaceException(uint8_t numberOfRaces) : KVTException(10), m_numberOfRaces(numberOfRaces)
{
}

// Reports how many races exist, not the number that was refused: with 12 races it reads "There are
// only 12 races."
void InvalidRaceException::GetText(char* text)
{
    CopyOut(text, FormatString("There are only %i races.", m_numberOfRaces));
}

InvalidRoundException::InvalidRoundException(uint8_t numberOfRounds)
    : KVTException(11), m_numberOfRounds(numberOfRounds)
{
}

void InvalidRoundException::GetText(char* text)
{
    CopyOut(text, FormatString("There are only %i rounds.", m_numberOfRounds));
}

TooManyRoundsException::TooManyRoundsException(uint8_t maximumRounds) : KVTException(8), m_maximumRounds(maximumRounds)
{
}

void TooManyRoundsException::GetText(char* text)
{
    CopyOut(text, FormatString("Cannot have more than %i rounds in total.", m_maximumRounds));
}

InvalidTimeException::InvalidTimeException(int32_t seconds) : KVTException(42), m_seconds(seconds)
{
}

void InvalidTimeException::GetText(char* text)
{
    // The seconds are formatted with units and no minimum width, so the time reads naturally at
    // the start of the sentence.
    CopyOut(text, SecondsToString(m_seconds, 0, true) + " is not a valid time.");
}

ResourceClashException::ResourceClashException(const char* ownerName) : KVTException(46)
{
    SafeStringCopy(m_ownerName, ownerName, sizeof(m_ownerName));
}

void ResourceClashException::GetText(char* text)
{
    CopyOut(text, std::string("This port is already in use by the ") + m_ownerName + ".");
}

LoadCompletedWithErrorsException::LoadCompletedWithErrorsException(std::vector<std::string> rejectedLines)
    : KVTException(52), m_lines(std::move(rejectedLines))
{
}

void LoadCompletedWithErrorsException::GetText(char* text)
{
    std::string value =
        FormatString("File loaded, but %i lines had errors so were ignored:\n\n", static_cast<int>(m_lines.size()));
    // Lists at most ten lines so the box stays readable, while the heading gives the full count:
    // with 25 rejected lines it says 25 and shows the first ten. The line break goes before each
    // line but the first, so none trails at the end.
    for (size_t i = 0; i < m_lines.size() && i < 10; ++i) {
        if (i > 0)
            value += "\n";
        value += m_lines[i];
    }
    CopyOut(text, value);
}

SaveNotDoneException::SaveNotDoneException() : KVTException(0)
{
}

void SaveNotDoneException::GetText(char* text)
{
    CopyOut(text, "The file was not saved.");
}

// Shows nothing and answers as if OK had been pressed, so a handler that calls Show on any
// exception stays silent for this one. GetText still works for callers that want the wording.
int SaveNotDoneException::Show()
{
    return IDOK;
}

MeetingOverException::MeetingOverException() : KVTException(41)
{
}

void MeetingOverException::GetText(char* text)
{
    CopyOut(text, FormatString("The %s is now over.\nSave all files before you close Zorvel.",
                               Region::GetString(eRegionMeeting)));
}

// Same single OK button as the base version, but as information, since the end of a meeting is not
// an error.
int MeetingOverException::Show()
{
    MessageBoxRequest request;
    request.text = GetMessage();
    request.caption = "Information";
    request.icon = MessageBoxIcon::Information;
    request.buttons = MessageBoxButtons::Ok;
    request.defaultButton = IDOK;
    return ShowMessageBox(request);
}

NoMeetingException::NoMeetingException() : KVTException(31)
{
}

void NoMeetingException::GetText(char* text)
{
    CopyOut(text, FormatString("Please load a %s first.", Region::GetString(eRegionMeeting)));
}

NoFinalRoundsException::NoFinalRoundsException() : KVTException(58)
{
}

void NoFinalRoundsException::GetText(char* text)
{
    CopyOut(text, FormatString("There are no %s rounds.", Region::GetString(eRegionFinals)));
}

DuplicateMemberException::DuplicateMemberException(const char* text) : KVTException(59)
{
    SafeStringCopy(m_text, text, sizeof(m_text));
}

void DuplicateMemberException::GetText(char* text)
{
    CopyOut(text, m_text);
}

// Yes is the default answer here, unlike in the transponder questions below. The caller must act
// on the returned button.
int DuplicateMemberException::Show()
{
    return AskYesNo(m_text, "Similar member found", MessageBoxIcon::Question, IDYES);
}

TransponderAlreadyInUseException::TransponderAlreadyInUseException(int32_t transponder, uint8_t raceIndex,
                                                                   const char* text)
    : KVTException(76), m_transponder(transponder), m_raceIndex(raceIndex)
{
    SafeStringCopy(m_text, text, sizeof(m_text));
}

void TransponderAlreadyInUseException::GetText(char* text)
{
    CopyOut(text, m_text);
}

// No is the default, so pressing Enter does not assign a transponder twice. The question is added
// after the cut to 999 characters and so survives a long text.
int TransponderAlreadyInUseException::Show()
{
    return AskYesNo(FormatString("%s\n\nAssign anyway?", Cut(m_text, 999).c_str()), "Duplicate transponders found",
                    MessageBoxIcon::Warning, IDNO);
}

// Copies both names, so an entry stays usable after the caller's strings are gone.
DuplicateTrsInRaceExceptionEntry::DuplicateTrsInRaceExceptionEntry(int32_t transponderNumber, uint8_t race,
                                                                   const char* first, const char* second)
    : transponder(transponderNumber), raceIndex(race)
{
    SafeStringCopy(firstName, first, sizeof(firstName));
    SafeStringCopy(secondName, second, sizeof(secondName));
}

DuplicateTrsInRaceException::DuplicateTrsInRaceException(std::vector<DuplicateTrsInRaceExceptionEntry> entries)
    : KVTException(63), m_entries(std::move(entries))
{
}

void DuplicateTrsInRaceException::GetText(char* text)
{
    // Must start as an empty string, because the appends below look for its terminator.
    char list[cExceptionTextSize] = {};
    SafeStringAppend(list, "Duplicate transponders found:\n\n", sizeof(list));
    for (const auto& entry : m_entries) {
        SafeStringAppend(list, "  ", sizeof(list));
        // Race indexes count from 0 and people count from 1, so raceIndex 2 is printed as "race
        // 3".
        SafeStringAppend(list,
                         FormatString("%i: %s and %s (race %i).", entry.transponder, entry.firstName, entry.secondName,
                                      entry.raceIndex + 1)
                             .c_str(),
                         sizeof(list));
        SafeStringAppend(list, "\n", sizeof(list));
    }
    CopyOut(text, list);
}

int DuplicateTrsInRaceException::Show()
{
    // The question is joined to the string after the list has been fitted to its buffer, so even a
    // very long list cannot crowd it out. The list normally ends with a line break already, so
    // this one leaves a blank line between them.
    return AskYesNo(GetMessage() + "\nContinue anyway?", "Duplicate transponders found", MessageBoxIcon::Warning, IDNO);
}

// Starts without any races; m_races has to be filled before the text is asked for, or the message
// consists of its heading alone.
RacesNotInSequenceException::RacesNotInSequenceException() : KVTException(78)
{
}

void RacesNotInSequenceException::GetText(char* text)
{
    char list[cExceptionTextSize] = {};
    SafeStringAppend(list, "Some races are not scheduled:\n\n", sizeof(list));
    for (const auto& race : m_races) {
        SafeStringAppend(list, "  ", sizeof(list));
        SafeStringAppend(list, race.c_str(), sizeof(list));
        SafeStringAppend(list, "\n", sizeof(list));
    }
    CopyOut(text, list);
}

int RacesNotInSequenceException::Show()
{
    return AskYesNo(GetMessage() + "\nContinue anyway?", "Unscheduled Races Found", MessageBoxIcon::Warning, IDNO);
}

// The action may be empty, in which case Show only asks and returns the answer.
KVTQuestion::KVTQuestion(uint8_t typeCode, std::function<void()> action)
    : KVTException(typeCode), m_action(std::move(action))
{
}

// Asks the question and, on Yes, runs the action before returning. The caller still gets the
// button, but must not repeat the action itself.
int KVTQuestion::Show()
{
    std::string text;
    // Code 39 is worded here and not taken from the table, because the name for the finals depends
    // on the region.
    if (m_typeCode == 39)
        text =
            FormatString("All Heats have now been run.\nDo you wish to sort the %s?", Region::GetString(eRegionFinals));
    else
        text = GetExceptionTableText(m_typeCode);
    int answer = AskYesNo(text, "Question", MessageBoxIcon::Question, IDYES);
    // Calling an empty std::function would throw std::bad_function_call, hence the second test.
    if (answer == IDYES && m_action)
        m_action();
    return answer;
}

VantorException::VantorException(const char* text) : KVTException(71)
{
    SafeStringCopy(m_text, text, sizeof(m_text));
    // The base constructor has logged only the general text of code 71, so the specific one gets a
    // line of its own.
    DebugLog("VANTOR EXCEPTION. %s", m_text);
}

void VantorException::GetText(char* text)
{
    CopyOut(text, m_text);
}

// Returns quietly for a null name and for one of exactly the maximum length; one character more
// raises code 21. The length is counted in bytes, over the whole string passed in, including any
// folders.
void RefuseLongFileName(const char* fileName)
{
    if (fileName && std::strlen(fileName) > cMaxDocumentFileNameLength)
        throw KVTException(21);
}
