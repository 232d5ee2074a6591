#include <gtest/gtest.h>

#include "../Debugging/ReportTestSupport.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "support/ScriptedMessageBox.h"

namespace {
// Takes the log the way a report gets it, through a FILE, and returns it as a string.
std::string ExceptionLogSection(const ReportFolder& folder)
{
    FILE* file = std::fopen(folder.Folder().File("log.txt").c_str(), "w");
    DumpExceptionLog(file);
    // Closing flushes the buffered text; it must happen before the file is read back.
    std::fclose(file);
    return ReportFolder::Read(folder.Folder().File("log.txt"));
}
}

TEST(KVTException, TableTextsByCode)
{
    // Codes without a text of their own, such as 25 and 255, must give an empty message instead of
    // failing.
    struct Case
    {
        int code;
        const char* text;
    } cases[] = {
        {0, "The requested action cannot be performed."},
        {13, "Timing hardware is not configured"},
        {25, ""},
        {36, "Could not store all the transponders.\nPlease 'Clear' and try again."},
        {53, ""},
        {78, "One or more races are not in the sequence and won't be run"},
        {79, ""},
        {255, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KVTException(static_cast<uint8_t>(c.code)).GetMessage(), c.text) << c.code;
}

TEST(KVTException, SubclassTexts)
{
    EXPECT_EQ(InvalidValueException("number", 7).GetMessage(), "7 is not a valid number.");
    // The value is cut to 250 characters, while the sentence after it stays whole.
    EXPECT_EQ(InvalidValueException("number", std::string(300, 'a').c_str()).GetMessage(),
              std::string(250, 'a') + " is not a valid number.");
    EXPECT_EQ(CustomException(0, "").GetMessage(), "Unknown error");
    // 1200 characters are cut to 999.
    EXPECT_EQ(CustomException(0, std::string(1200, 'c').c_str()).GetMessage().size(), 999u);
    EXPECT_EQ(FileLoadException("a.kmt", eMeetingFile).GetMessage(),
              "Could not load 'a.kmt'.\nFile is damaged or missing");
    EXPECT_EQ(FileLoadException("a.kmt", eMeetingFile).GetFileType(), eMeetingFile);
    // The file name is cut to 500 of its 800 characters, so the explanation behind it is still
    // there.
    std::string longName(800, 'n');
    EXPECT_EQ(FileSaveException(longName.c_str(), eArchiveFile).GetMessage(),
              "Could not save to '" + std::string(500, 'n') +
                  "'.\nFile may be read-only or on a write-protected disk.");
    // A file name is the file system's UTF-8; the message is Windows-1252 like every model text.
    EXPECT_EQ(FileLoadException("/Club\xC3\xA9/a.kmt", eMeetingFile).GetMessage(),
              "Could not load '/Club\xE9/a.kmt'.\nFile is damaged or missing");
    // A lone E9 byte is not valid UTF-8, so this name is taken as it is instead of being
    // converted.
    EXPECT_EQ(FileSaveException("/Club\xE9/a.kmt", eMeetingFile).GetMessage(),
              "Could not save to '/Club\xE9/a.kmt'.\nFile may be read-only or on a write-protected disk.");
    EXPECT_EQ(InvalidPortException(3).GetMessage(), "Serial port 3 not found, or already in use.");
    EXPECT_EQ(InvalidRaceException(4).GetMessage(), "There are only 4 races.");
    EXPECT_EQ(InvalidRoundException(2).GetMessage(), "There are only 2 rounds.");
    EXPECT_EQ(TooManyRoundsException(50).GetMessage(), "Cannot have more than 50 rounds in total.");
    // The number is in seconds: 3900 is 3600 + 300, written as "1h5m".
    EXPECT_EQ(InvalidTimeException(3900).GetMessage(), "1h5m is not a valid time.");
    EXPECT_EQ(ResourceClashException("heat board").GetMessage(), "This port is already in use by the heat board.");
    // The constructor takes both numbers; the one given as the "no number" constant is left out,
    // and the other decides the wording.
    EXPECT_EQ(UnknownMemberException(12, UnknownMemberException::cNoMembershipNumber).GetMessage(),
              "'12' is not an existing archive number.");
    EXPECT_EQ(UnknownMemberException(UnknownMemberException::cNoArchiveNumber, 99887766554433ULL).GetMessage(),
              "'99887766554433' is not an existing BRCA number.");
    EXPECT_EQ(UnknownMemberException("Ann Smith").GetMessage(), "'Ann Smith' is not in the archive.");
    EXPECT_EQ(VantorException("login refused").GetMessage(), "login refused");
}

TEST(KVTException, LoadCompletedWithErrorsListsTenOfTwelveLines)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i)
        lines.push_back("line " + std::to_string(i));
    // The count names all 12 lines, but only the first 10 are listed, with no line break after the
    // last one.
    std::string text = LoadCompletedWithErrorsException(lines).GetMessage();
    std::string expected = "File loaded, but 12 lines had errors so were ignored:\n\n";
    for (int i = 1; i <= 10; ++i)
        expected += "line " + std::to_string(i) + (i < 10 ? "\n" : "");
    EXPECT_EQ(text, expected);
}

TEST(KVTException, ListTextsOfDuplicateTranspondersAndUnscheduledRaces)
{
    // The second field is the race index counted from 0, so 0 is shown as race 1 and 4 as race 5.
    DuplicateTrsInRaceException duplicates({{1234, 0, "Ann", "Bob"}, {77, 4, "Cy", "Di"}});
    EXPECT_EQ(duplicates.GetMessage(),
              "Duplicate transponders found:\n\n  1234: Ann and Bob (race 1).\n  77: Cy and Di (race 5).\n");
    RacesNotInSequenceException races;
    races.AddRace("Race 3");
    EXPECT_EQ(races.GetMessage(), "Some races are not scheduled:\n\n  Race 3\n");

    ScriptedMessageBox boxes;
    // The prepared answer serves one box only. The second box finds none and returns its default
    // button, No.
    boxes.SetNextAnswer(IDYES);
    EXPECT_EQ(duplicates.Show(), IDYES);
    EXPECT_EQ(races.Show(), IDNO); // default button
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Duplicate transponders found");
    // Show adds the question to the text; GetMessage alone does not contain it.
    EXPECT_EQ(shown[0].text, duplicates.GetMessage() + "\nContinue anyway?");
    EXPECT_EQ(shown[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(shown[1].caption, "Unscheduled Races Found");
}

TEST(KVTException, ShowUsesTheRightBoxes)
{
    ScriptedMessageBox boxes;
    // No answer is prepared for the first two boxes, so they return their default, OK.
    EXPECT_EQ(KVTException(2).Show(), IDOK);
    EXPECT_EQ(MeetingOverException().Show(), IDOK);
    boxes.SetNextAnswer(IDNO);
    EXPECT_EQ(TransponderAlreadyInUseException(55, 1, "Transponder 55 is Ann's").Show(), IDNO);
    boxes.SetNextAnswer(IDYES);
    // Uses the same message as Show would, but asks a question and returns the user's choice.
    EXPECT_EQ(UnknownMemberException("Zed").AskCreateMember(), IDYES);
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].icon, MessageBoxIcon::Error);
    EXPECT_EQ(shown[0].text, "Unknown transponder.");
    EXPECT_EQ(shown[1].caption, "Information");
    EXPECT_EQ(shown[1].text, "The Meeting is now over.\nSave all files before you close Zorvel.");
    EXPECT_EQ(shown[2].text, "Transponder 55 is Ann's\n\nAssign anyway?");
    EXPECT_EQ(shown[2].defaultButton, IDNO);
    EXPECT_EQ(shown[3].caption, "Question");
    EXPECT_EQ(shown[3].text, "'Zed' is not in the archive.\nCreate a new member now?");
}

TEST(KVTQuestion, RunsTheActionOnlyOnYes)
{
    ScriptedMessageBox boxes;
    int runs = 0;
    boxes.SetNextAnswer(IDNO);
    EXPECT_EQ(KVTQuestion(39, [&] { ++runs; }).Show(), IDNO);
    EXPECT_EQ(runs, 0);
    boxes.SetNextAnswer(IDYES);
    // A question may come without an action; Yes is then simply returned.
    EXPECT_EQ(KVTQuestion(40, nullptr).Show(), IDYES);
    boxes.SetNextAnswer(IDYES);
    EXPECT_EQ(KVTQuestion(75, [&] { ++runs; }).Show(), IDYES);
    // One run in total: the first question was answered No and the second had no action.
    EXPECT_EQ(runs, 1);
    auto shown = boxes.Shown();
    EXPECT_EQ(shown[0].text, "All Heats have now been run.\nDo you wish to sort the Finals?");
    EXPECT_EQ(shown[1].text, "All races have now been run.\nDo you wish to update the championship points?");
    EXPECT_EQ(shown[2].caption, "Question");
}

TEST(KVTException, RegionalWordsFollowTheRegion)
{
    // The provider is asked when a message is built, so the same exception types change their
    // wording between the two halves of this test.
    Region::SetRegionProvider([] { return 1; });
    EXPECT_EQ(NoFinalRoundsException().GetMessage(), "There are no Mains rounds.");
    EXPECT_EQ(NoMeetingException().GetMessage(), "Please load a Event first.");
    // Null brings back the default region, which later tests rely on.
    Region::SetRegionProvider(nullptr);
    EXPECT_EQ(NoFinalRoundsException().GetMessage(), "There are no Finals rounds.");
    EXPECT_STREQ(Region::GetRegionName(1), "USA & Canada");
    EXPECT_STREQ(Region::GetRegionName(3), "");
}

TEST(KVTException, LogKeepsTheFiftyNewestAndCopiesAreNotRecordedAgain)
{
    ReportFolder folder;
    // 51 exceptions and the one thrown below make 52 records, two more than the log keeps. Codes 2
    // and 4 are used so that the text of code 9 can come from the thrown one alone.
    for (int i = 0; i < 51; ++i)
        KVTException exception(static_cast<uint8_t>(i % 2 == 0 ? 2 : 4));
    try {
        throw KVTException(9);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcatch-value"
    } catch (KVTException copy) { // caught by value: a copy, not a new exception
#pragma GCC diagnostic pop
        try {
            // Throwing a named object copies it once more, so a copy that recorded itself would
            // show up as a second line for code 9.
            throw copy;
        } catch (const KVTException&) {
        }
    }
    std::string section = ExceptionLogSection(folder);
    int lines = 0;
    // The comparison counts as 1 or 0, so this adds up the line ends.
    for (char c : section)
        lines += c == '\n';
    // heading (3 lines incl. blank) + column line + 50 records + closing blank
    EXPECT_EQ(lines, 3 + 1 + 50 + 1);
    size_t first = section.find("There are no races created.");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(section.find("There are no races created.", first + 1), std::string::npos);
    // rfind with position 0 can match only at the start, so this checks that the section begins
    // with its heading.
    EXPECT_EQ(section.rfind("\n---- Exception Log ----\n\n   Time        No    Text\n", 0), 0u);
}

TEST(KVTException, ReportPrintsTheLogBetweenTheRaceTimerHistoryAndThePrinterLog)
{
    ReportFolder folder;
    KVTException exception(9);
    // Each writer leaves a marker that shows where its section begins in the finished report.
    SetReportSectionWriter(ReportSection::RaceTimerHistory, [](FILE* file) { std::fprintf(file, "[timer]\n"); });
    SetReportSectionWriter(ReportSection::PrinterLog, [](FILE* file) { std::fprintf(file, "[printer]\n"); });
    WriteAssertionReport("Main.cpp", 7, "", "Forced Dump", false);
    // The writers are removed before the checks, so a failing assertion cannot leave them set for
    // other tests.
    SetReportSectionWriter(ReportSection::RaceTimerHistory, nullptr);
    SetReportSectionWriter(ReportSection::PrinterLog, nullptr);

    std::string text = ReportFolder::Read(folder.Reports().at(0));
    size_t timer = text.find("[timer]\n");
    size_t log = text.find("\n---- Exception Log ----\n");
    // Searching from the heading onwards finds the record only if it comes after it.
    size_t record = text.find("There are no races created.", log);
    size_t printer = text.find("[printer]\n");
    // npos is the largest value, so without this check a missing log heading would still pass the
    // "less than" test below. The last line does the same for the printer section.
    ASSERT_NE(log, std::string::npos);
    EXPECT_LT(timer, log);
    EXPECT_LT(record, printer);
    EXPECT_NE(printer, std::string::npos);
}
