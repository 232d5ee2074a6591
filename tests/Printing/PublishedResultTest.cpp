// A race result published to the printer, printed into a PDF file: its headings, cells, lap-time
// grid and footer read back with poppler. ZORVEL_PUBLISH_PDF=path keeps a copy to look at.
#include "Components/Printer.h"

#include "Components/Guarded.h"
#include "Model/DriverPracticeData.h"
#include "Model/Settings.h"
#include "ResultsOutput/MeetingPublisher.h"
#include "ResultsOutput/PrinterFactory.h"
#include "ResultsOutput/ResultsOutput.h"
#include "support/CommandOutput.h"
#include "support/FakePrinterInfo.h"
#include "support/FreshMeeting.h"
#include "support/Raised.h"
#include "support/RecordingFileDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {
// The text comes back as UTF-8, so names with accents must be expected in that form.
std::string PdfText(const std::string& pdf)
{
    return CommandOutput("pdftotext -layout '" + pdf + "' - 2>&1");
}

// Skips the six characters of "Title:" and the padding after it, then takes the rest of the line:
// "Title:          Heat 1 - Round 1" gives "Heat 1 - Round 1". A file without a title line gives
// an empty string.
std::string PdfTitle(const std::string& pdf)
{
    std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
    size_t at = info.find("Title:");
    if (at == std::string::npos)
        return "";
    at = info.find_first_not_of(' ', at + 6);
    return info.substr(at, info.find('\n', at) - at);
}
} // namespace

class PublishedResultTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first and, in TearDown, is taken down last, so the meeting exists
        // for as long as this fixture's own settings apply.
        FreshMeetingTest::SetUp();
        m_savedPrinter = Settings::Get().GetPrinterName();
        Settings::Get().SetPrinterName("PDF");
        Settings::Get().SetPrintNoLapTimes(50);
        // Averaging the best three laps is what gives the "Best3" heading that the first test
        // looks for.
        Settings::Get().SetLapCntToAveForBestNLaps(3);
        // The init-capture copies the path into the factory, so it does not depend on the fixture
        // object. Tests that need a printer without a fixed file install their own factory over
        // this one.
        SetPrinterFactory([pdf = pdf] { return std::make_unique<Printer>(pdf); });
    }
    void TearDown() override
    {
        SetPrinterFactory(nullptr);
        Settings::Get().SetPrinterName(m_savedPrinter.c_str());
        FreshMeetingTest::TearDown();
    }

    TempFolder folder;
    // Must stay below folder, since members are initialised in the order they are declared and
    // this one uses it.
    std::string pdf = folder.File("result.pdf");

private:
    std::string m_savedPrinter;
};

TEST_F(PublishedResultTest, RaceResultPrintsHeadingsCellsLapGridAndFooter)
{
    meeting.SetDescription("Spring Meeting");
    meeting.SetDate("01/05/2026");
    // The name is given in Latin-1 bytes. The literal is split after \xF1 because a hex escape
    // takes every hex digit that follows, and the "e" of "ez" would become part of it.
    AddMember(1,
              "Jos\xE9 N\xFA\xF1"
              "ez",
              0);
    AddMember(2, "Tom Tiger", 0);
    meeting.SetQualifyingRounds(1);
    Book(1, 0, 0);
    Book(2, 0, 1);
    // Times are in hundredths of a second: 5950 with 3 laps prints as "3 / 59.50", and the three
    // laps add up to that total. The lap of 2010 appears in the grid as "20.10".
    meeting.GetDriver(1).GetRaceResult(0).Set(5950, 3, 1950, {{2010, 1}, {1950, 1}, {1990, 1}});
    // The lap of 900 has 0 where the others have 1, and the grid marks it with a star: "*9.00".
    meeting.GetDriver(2).GetRaceResult(0).Set(6050, 3, 2050, {{2100, 1}, {900, 0}, {2050, 1}});

    ResultsOutput output(GetMeeting(), GetArchive());
    MeetingPublisher publisher(GetMeeting(), output);
    // Heat and round count from zero here, and print as "Heat 1 - Round 1".
    publisher.OutputQualifyingHeat(OutputDestination(ePrinterOutput, nullptr, 1), 0, 0, true, false);
    // Stops the test here if nothing was printed, since everything below reads the file.
    ASSERT_TRUE(std::filesystem::exists(pdf));
    if (const char* keep = std::getenv("ZORVEL_PUBLISH_PDF"))
        std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);

    std::string text = PdfText(pdf);
    // The driver's name is the same as above but in UTF-8, where \xE9 becomes \xC3\xA9. This
    // literal is split for the same reason.
    for (const char* expected :
         {"Spring Meeting:", "01/05/2026", "Heat 1 - Round 1", "Class0", "Pos", "Car", "Name", "Result", "Best3",
          "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1"
          "ez",
          "3 / 59.50", "Tom Tiger", "3 / 60.50", "Lap", "Car 1", "Car 2", "20.10", "*9.00",
          "Produced by Zorvel 2025 on"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(PublishedResultTest, APublishedResultWithNoPrinterAnywhereSaysSo)
{
    FakePrinterInfo printers({}, "");
    Settings::Get().SetPrinterName("");
    // Replaces the fixture's factory: a printer with a fixed PDF path would never have to look for
    // a device.
    SetPrinterFactory([] { return std::make_unique<Printer>(); });
    AddMember(1, "Tom Tiger", 0);
    meeting.SetQualifyingRounds(1);
    Book(1, 0, 0);
    ResultsOutput output(GetMeeting(), GetArchive());
    MeetingPublisher publisher(GetMeeting(), output);
    // The message is written out in full, so a change to the wording the user sees fails this
    // test.
    const Raised noPrinter{3, "No printer is set up: choose one in Settings, Printing."};
    EXPECT_EQ(RaisedBy([&] {
                  publisher.OutputQualifyingHeat(OutputDestination(ePrinterOutput, nullptr, 1), 0, 0, true, false);
              }),
              noPrinter);
    // The direct route through ResultsOutput must raise the same error, even with no drivers to
    // list.
    EXPECT_EQ(RaisedBy([&] { output.OutputPracticeSession(OutputDestination(ePrinterOutput, nullptr, 1), {}); }),
              noPrinter);
    // With the system's default taken, the same result prints.
    printers.Set({"Office"}, cPrintToPdfName);
    // The default is now the print-to-PDF printer, which asks for a file, so a path has to be
    // queued before printing.
    RecordingFileDialogs files;
    files.SetNextPath(pdf);
    // The same publisher is used again, which shows that the failed attempt does not stop a later
    // one.
    publisher.OutputQualifyingHeat(OutputDestination(ePrinterOutput, nullptr, 1), 0, 0, true, false);
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

// A race with an unregistered transponder prints two documents: each proposes its own PDF name and
// carries its title. A cancel in the first file dialog is no failure: no box, no second dialog.
TEST_F(PublishedResultTest, PrintToPdfProposesEachDocumentsNameAndACancelSaysNothing)
{
    FakePrinterInfo printers({"Office"}, cPrintToPdfName);
    Settings::Get().SetPrinterName(cPrintToPdfName);
    SetPrinterFactory([] { return std::make_unique<Printer>(); });
    AddMember(1, "Tom Tiger", 0);
    meeting.SetQualifyingRounds(1);
    Book(1, 0, 0);
    meeting.GetDriver(1).GetRaceResult(0).Set(3000, 3, 1000, {{1000, 1}, {1000, 1}, {1000, 1}});
    // This result belongs to a transponder that no member has, and it is what causes the second
    // document.
    meeting.GetUnknownResult(7654321, 0, 0).Set(3000, 3, 1000, {{1000, 1}, {1000, 1}, {1000, 1}});
    ResultsOutput output(GetMeeting(), GetArchive());
    MeetingPublisher publisher(GetMeeting(), output);
    ScriptedMessageBox boxes;
    // Guarded turns the outcome into a code: the checks below expect 0 for a finished print and
    // IDCANCEL for a cancelled one.
    auto print = [&] {
        return Guarded(
            [&] { publisher.OutputQualifyingHeat(OutputDestination(ePrinterOutput, nullptr, 1), 0, 0, true, false); });
    };

    RecordingFileDialogs files;
    const std::string result = folder.File("result.pdf");
    const std::string unknown = folder.File("unknown.pdf");
    // The paths are handed out in the order they are queued, so the race result gets the first and
    // the unregistered transponders the second.
    files.SetNextPath(result);
    files.SetNextPath(unknown);
    EXPECT_EQ(print(), 0);
    const std::filesystem::path data = Settings::Get().GetDataFolder();
    std::vector<std::string> proposed;
    for (const RecordingFileDialogs::Shown& shown : files.AllShown())
        proposed.push_back(std::filesystem::path(shown.request.fileName).filename().string());
    // Only the file names are compared; the folder part was removed above.
    EXPECT_EQ(proposed,
              (std::vector<std::string>{"Heat 1 - Round 1.pdf", "Heat 1 - Round 1 - Unregistered Transponders.pdf"}));
    EXPECT_EQ(PdfTitle(result), "Heat 1 - Round 1");
    EXPECT_EQ(PdfTitle(unknown), "Heat 1 - Round 1 - Unregistered Transponders");
    EXPECT_NE(PdfText(unknown).find("7654321"), std::string::npos);

    // A new recorder starts with an empty list, so its count covers the second print alone. One
    // dialog there means that the cancel also stopped the second document.
    RecordingFileDialogs cancelled;
    cancelled.SetNextCancel();
    EXPECT_EQ(print(), IDCANCEL);
    EXPECT_EQ(cancelled.AllShown().size(), 1u);
    // The recorder of boxes has been in place since before the first print, so this covers both
    // runs. The text is read only if the check fails.
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
}

// A list without a heading line 1 is named after its first heading, not after the program.
TEST_F(PublishedResultTest, AListWithoutAJobNameProposesItsHeading)
{
    FakePrinterInfo printers({"Office"}, cPrintToPdfName);
    Settings::Get().SetPrinterName(cPrintToPdfName);
    SetPrinterFactory([] { return std::make_unique<Printer>(); });
    meeting.SetDescription("Spring Meeting");
    meeting.SetDate("01/05/2026");
    AddMember(1, "Tom Tiger", 0);
    Book(1, 0, 0);
    ResultsOutput output(GetMeeting(), GetArchive());
    RecordingFileDialogs files;
    files.SetNextPath(pdf);
    // The list points at the meeting's own driver and makes no copy, so the meeting must outlive
    // the call.
    std::vector<Driver*> drivers = {&meeting.GetDriver(1)};
    ASSERT_TRUE(output.OutputDriverList(OutputDestination(ePrinterOutput, nullptr, 1), drivers, {}));
    ASSERT_EQ(files.AllShown().size(), 1u);
    // The heading's date, written as a file name allows.
    EXPECT_EQ(std::filesystem::path(files.AllShown()[0].request.fileName).filename().string(),
              "Spring Meeting 01-05-2026.pdf");
    // The title keeps the heading as it is, with its slashes and double space; the file name has
    // dashes and a single space instead.
    EXPECT_EQ(PdfTitle(pdf), "Spring Meeting:  01/05/2026");
}

TEST_F(PublishedResultTest, PracticeResultsFitTheWidthOfThePage)
{
    AddMember(1, "Tom Tiger", 0);
    std::vector<DriverPracticeData> drivers;
    // One registered driver, with number 1, and one unregistered, with number 0, so both kinds of
    // row are measured.
    for (uint32_t transponder : {1234567u, 7654321u}) {
        DriverPracticeData driver(transponder == 1234567u ? 1 : 0, transponder);
        // Fifteen hits, the first at 10000 and the last at 38182, leave fourteen equal gaps of
        // 2013 between them.
        for (uint32_t hit = 0; hit <= 14; ++hit)
            driver.AddHit(10000 + hit * 2013, 100, 5, 600, 30000);
        drivers.push_back(driver);
    }
    ResultsOutput output(GetMeeting(), GetArchive());
    ASSERT_TRUE(output.OutputPracticeSession(OutputDestination(ePrinterOutput, nullptr, 1), drivers));
    if (const char* keep = std::getenv("ZORVEL_PUBLISH_PDF"))
        std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);

    // Every word, the last heading too, ends inside the page with a right margin no narrower
    // than the left one.
    std::string boxes = CommandOutput("pdftotext -bbox '" + pdf + "' - 2>&1");
    const size_t page = boxes.find("<page width=\"");
    ASSERT_NE(page, std::string::npos) << boxes;
    // 13 is the length of the searched text, so the number starts right after the quote; stod
    // stops at the closing one. The width of the first page is used for all pages.
    const double pageWidth = std::stod(boxes.substr(page + 13));
    int words = 0;
    bool best = false;
    double left = pageWidth;
    // The left margin is the smallest xMin of any word on any page. It needs a full pass of its
    // own, because every right edge below is checked against it.
    for (size_t at = boxes.find("xMin=\"", page); at != std::string::npos; at = boxes.find("xMin=\"", at + 1))
        left = std::min(left, std::stod(boxes.substr(at + 6)));
    for (size_t at = boxes.find("<word ", page); at != std::string::npos; at = boxes.find("<word ", at + 1)) {
        const size_t xMax = boxes.find("xMax=\"", at);
        const double right = std::stod(boxes.substr(xMax + 6));
        // The word itself lies between the end of its tag and the next "<".
        const size_t text = boxes.find('>', at) + 1;
        const std::string word = boxes.substr(text, boxes.find('<', text) - text);
        best = best || word == "Best";
        ++words;
        // The right margin must match the left one, with half a point allowed for rounding: on a
        // page 595 wide with a left margin of 40, a word may end at 555.5 at most.
        EXPECT_LE(right, pageWidth - left + 0.5) << word;
    }
    // Without these two checks the test would pass on output that has no words, since the loop
    // would check nothing. The second makes sure that the last heading was among the words
    // measured.
    EXPECT_GT(words, 10);
    EXPECT_TRUE(best);
}
