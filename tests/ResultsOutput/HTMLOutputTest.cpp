/*
 * Drives the HTML writer through whole jobs, StartJob, then tables, texts or links, then EndJob,
 * and checks the page that ends up on disk. A page gets its final name only when EndJob succeeds;
 * until then an older page of that name stays as it was. The fixture takes the web folder from the
 * settings and removes it around each test, so tests can count the files in it. Failed starts are
 * checked for what they leave behind as well as for the exception.
 */
#include "ResultsOutput/HTMLOutput.h"

#include "Foundation/KVTException.h"
#include "Model/Settings.h"
#include "ResultsOutput/WriterTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture, and so a new writer, for each test. The folder on disk is the
// shared part: tests running at the same time against the same folder would delete each other's
// pages.
class HTMLOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        webFolder = Settings::Get().GetWebFolder();
        // With an error code, remove_all reports a failure instead of throwing. A folder that does
        // not exist is not a failure.
        std::error_code ignored;
        fs::remove_all(webFolder, ignored);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(webFolder, ignored);
    }
    // The test for a page that cannot be opened looks for this exact spelling in the exception's
    // message, so the separator used here has to match the writer's.
    std::string Page(const std::string& name) const { return webFolder + "/" + name; }

    // One table with a header row of the given cells and one data row.
    void WriteTable(const char* title, const char* cell)
    {
        // Needs an open job, as output outside one is dropped. An empty title gives a table
        // without heading or anchor.
        out.StartTable(1, title, "");
        out.StartHeaderRow();
        out.WriteCell(3, "Name", true, false, false);
        out.EndHeaderRow(0);
        out.StartRow(0);
        out.WriteCell(3, cell, false, false, false);
        out.EndRow(0);
        out.EndTable();
    }

    std::string webFolder;
    // One writer serves several jobs within a test. It is destroyed after TearDown, so after the
    // folder has been removed.
    HTMLOutput out;
};

TEST_F(HTMLOutputTest, ScriptedHeatListingGivesTheExpectedPageInTheWebFolder)
{
    // Makes sure the folder is missing at first, so that the job itself has to create it.
    ASSERT_FALSE(fs::exists(webFolder));
    ASSERT_TRUE(out.StartJob(Headings("Spring Meeting:  01/05/2025", "Heat Listing", "", "").lines, nullptr,
                             "heat.html", 1, 0));
    out.StartTable(2, "Heat 1 - Round 1", "Buggy");
    out.StartHeaderRow();
    EXPECT_TRUE(out.WriteCell(2, "Car", true, false, false));
    EXPECT_TRUE(out.WriteCell(3, "Name", true, false, false));
    out.EndHeaderRow(1);
    out.StartRow(12);
    EXPECT_TRUE(out.WriteCell(2, "1", false, false, false));
    EXPECT_TRUE(out.WriteCell(3, "A<B & C", false, false, false));
    out.EndRow(0);
    out.EndTable();
    ASSERT_TRUE(out.EndJob());

    // The comparison covers the whole file, so any change to the markup needs the same change in
    // the expected page.
    EXPECT_EQ(ReadWholeFile(Page("heat.html")), ReadWholeFile(ZORVEL_TEST_DATA_DIR "/ResultsOutput/heat.html"));
    // Nothing but the page is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(webFolder), fs::directory_iterator()), 1);
}

TEST_F(HTMLOutputTest, ModelBytesAreWrittenUnchanged)
{
    // E9 is a single byte above ASCII. Converted from Latin-1 to UTF-8 it would become the two
    // bytes C3 A9, and the searches below would miss it. A hex escape takes in every hex digit
    // that follows, so in these literals it has to be followed by another character or the end.
    ASSERT_TRUE(out.StartJob(Headings("Caf\xE9").lines, nullptr, "bytes.html", 1, 0));
    WriteTable("", "Ren\xE9 \"Q\" O'Neil");
    ASSERT_TRUE(out.EndJob());
    std::string page = ReadWholeFile(Page("bytes.html"));
    EXPECT_NE(page.find("<title>Caf\xE9</title>"), std::string::npos);
    // Quotes and apostrophes stay as they are in cell text; only the markup characters are
    // replaced, as other tests show for <, > and &.
    EXPECT_NE(page.find(">Ren\xE9 \"Q\" O'Neil</font></td>\n"), std::string::npos);
    EXPECT_EQ(page.find("charset"), std::string::npos);
}

TEST_F(HTMLOutputTest, HeadingLinesUseTheirStylesAndEmptyOnesAreSkipped)
{
    // The first heading line also fills the title element, which is written even when that line is
    // empty. The empty lines leave no heading tags behind.
    ASSERT_TRUE(out.StartJob(Headings("", "Results", "", "Race <3> & more").lines, nullptr, "h.html", 1, 0));
    ASSERT_TRUE(out.EndJob());
    EXPECT_EQ(ReadWholeFile(Page("h.html")), "<html>\n<head>\n<title></title>\n</head>\n<body>\n"
                                             "<font face=\"Arial\" size=\"2\" color = \"#DD0000\">\n"
                                             "<h2>Results</h2>\n"
                                             "<h3><i>Race &lt;3&gt; &amp; more</i></h3>\n"
                                             "</font>\n<font face=\"Arial\" size=\"2\" color = \"#0000CC\">\n"
                                             "</font>\n</body>\n</html>\n");
}

TEST_F(HTMLOutputTest, AnchorsCountTablesByPositionButNotLapTimeTables)
{
    ASSERT_TRUE(out.StartJob(Headings("M").lines, nullptr, "anchors.html", 1, 0));
    WriteTable("First", "a");
    WriteTable("", "b"); // untitled: no anchor, but counted
    out.StartLapTimesTable();
    out.StartRow(0);
    out.WriteCell(14, "30.00", false, false, false);
    out.EndRow(0);
    out.EndLapTimesTable();
    // Counting runs from 0: "First" is 0, the untitled table is 1, the lap times table takes no
    // number, so this one is 2. A link such as heat.html#1 depends on this numbering.
    WriteTable("Third", "c");
    ASSERT_TRUE(out.EndJob());

    std::string page = ReadWholeFile(Page("anchors.html"));
    EXPECT_NE(page.find("<a name=\"0\"></a><h4>First</h4>\n<table"), std::string::npos);
    EXPECT_EQ(page.find("<a name=\"1\">"), std::string::npos);
    EXPECT_NE(page.find("<a name=\"2\"></a><h4>Third</h4>\n<table"), std::string::npos);
    EXPECT_NE(page.find("<h4>Lap Times</h4>\n<table cellspacing"), std::string::npos);
    // The untitled table opens straight after the previous table's end.
    EXPECT_NE(page.find("</table>\n<table cellspacing=\"0\" cellpadding=\"4\" border=\"1\" bgcolor=\"#FFFFFF\">\n"
                        "<tr bgcolor=\"#0000CC\">"),
              std::string::npos);
    EXPECT_NE(page.find("<td width=\"40\"><font face=\"Arial\" size=\"2\">30.00</font></td>\n"), std::string::npos);

    // A new job counts from 0 again.
    ASSERT_TRUE(out.StartJob(Headings("M").lines, nullptr, "anchors.html", 1, 0));
    WriteTable("Again", "a");
    ASSERT_TRUE(out.EndJob());
    // Both jobs use the same file name, so this reads the second page, which has replaced the
    // first.
    EXPECT_NE(ReadWholeFile(Page("anchors.html")).find("<a name=\"0\"></a><h4>Again</h4>"), std::string::npos);
}

TEST_F(HTMLOutputTest, EmptyGreyedAndAbsentCells)
{
    ASSERT_TRUE(out.StartJob(Headings("M").lines, nullptr, "cells.html", 1, 0));
    // Null for both texts has to behave like an empty title: no heading and no anchor.
    out.StartTable(1, nullptr, nullptr);
    out.StartRow(0);
    EXPECT_TRUE(out.WriteCell(22, "", false, false, false));
    // A null text gives the same &nbsp; filler as an empty one, so the cell is never without
    // content.
    EXPECT_TRUE(out.WriteCell(22, nullptr, false, false, false));
    // This is the only cell with the last two flags set, and the only one that comes out in grey.
    // The width follows the first argument: 22 gives 40, 23 gives 16.
    EXPECT_TRUE(out.WriteCell(23, "3", false, true, true));
    out.EndRow(0);
    out.EndTable();
    ASSERT_TRUE(out.EndJob());
    std::string page = ReadWholeFile(Page("cells.html"));
    EXPECT_NE(page.find("<font face=\"Arial\" size=\"2\" color = \"#0000CC\">\n"
                        "<table cellspacing=\"0\" cellpadding=\"4\" border=\"1\" bgcolor=\"#FFFFFF\">\n<tr>\n"
                        "<td width=\"40\"><font face=\"Arial\" size=\"2\">&nbsp;</font></td>\n"
                        "<td width=\"40\"><font face=\"Arial\" size=\"2\">&nbsp;</font></td>\n"
                        "<td width=\"16\"><font face=\"Arial\" size=\"2\" color=\"#BFBFBF\">3</font></td>\n</tr>\n"),
              std::string::npos);
    EXPECT_EQ(page.find("<a name"), std::string::npos);
    EXPECT_EQ(page.find("<h4>"), std::string::npos);
}

TEST_F(HTMLOutputTest, TextsStylesFooterAndLinks)
{
    ASSERT_TRUE(out.StartJob(Headings("M").lines, nullptr, "text.html", 1, 1));
    EXPECT_TRUE(out.WriteText("Rules: a > b", 5, true, 2, 5, false));
    EXPECT_TRUE(out.WriteText("small", 6, false, 0, 3, false));
    // Unlike WriteText, which turns > into &gt;, the link label goes out as markup and keeps its b
    // tags. A caller has to escape plain text itself.
    EXPECT_TRUE(out.WriteLink(2, "heat.html#1", "Heat <b>1</b>"));
    // The refused graph leaves no trace on the page: in the expected tail the footer follows the
    // link directly.
    EXPECT_FALSE(out.StartGraph(1, 5, 1, 3, 2, 1, 1, "Lap", "Position"));
    EXPECT_EQ(out.GetFieldsPerLine(14), 101);
    EXPECT_EQ(out.GetLinesRemaining(), 500);
    ASSERT_TRUE(out.EndJob());
    std::string page = ReadWholeFile(Page("text.html"));
    const std::string tail = "<n>Rules: a &gt; b</n>\n"
                             "<p><font size=\"2\">small</font></p>"
                             "<h4><a href=\"heat.html#1\">Heat <b>1</b></a></h4>\n"
                             "<n><p>Produced by Zorvel 2025.</p></n>\n</font>\n</body>\n</html>\n";
    // The footer ends after its date, with no link to a web site.
    ASSERT_NE(page.find(tail), std::string::npos) << page;
    // Comparing everything from the match to the end of the page proves that nothing follows the
    // closing html tag.
    EXPECT_EQ(page.substr(page.find(tail)), tail);
    EXPECT_EQ(page.find("href=\"http"), std::string::npos);
}

TEST_F(HTMLOutputTest, NameWithAFolderIsUsedAsGivenAndItsFolderCreated)
{
    TempFolder temp;
    const std::string slashName = temp.File("pages/one.html");
    // The folder path is joined without a separator, so it has to end in one already to name the
    // file checked below.
    const std::string backslashName = temp.Path() + "other\\two.html";
    ASSERT_TRUE(out.StartJob(Headings("M").lines, nullptr, slashName.c_str(), 1, 0));
    ASSERT_TRUE(out.EndJob());
    ASSERT_TRUE(out.StartJob(Headings("M").lines, nullptr, backslashName.c_str(), 1, 0));
    ASSERT_TRUE(out.EndJob());
    EXPECT_TRUE(fs::is_regular_file(slashName));
    // Where a backslash is an ordinary character in file names, this holds only if the writer has
    // treated it as a folder separator.
    EXPECT_TRUE(fs::is_regular_file(temp.File("other/two.html")));
    EXPECT_FALSE(fs::exists(webFolder));
}

TEST_F(HTMLOutputTest, EndJobWithoutAPageAnswersFalse)
{
    // EndJob answers true once for each job. Before the first job and after a completed one there
    // is nothing to finish.
    EXPECT_FALSE(out.EndJob());
    ASSERT_TRUE(out.StartJob(Headings("M").lines, nullptr, "once.html", 1, 0));
    EXPECT_TRUE(out.EndJob());
    EXPECT_FALSE(out.EndJob());
    // Writes outside a job go nowhere.
    EXPECT_FALSE(out.WriteCell(3, "x", false, false, false));
}

TEST_F(HTMLOutputTest, PageThatCannotBeOpenedRaisesWithTheFullPathAndKeepsTheOldPage)
{
    fs::create_directories(webFolder);
    // The target name (253 characters) is valid, but its temporary name is too long.
    const std::string name(248, 'p');
    const std::string path = Page(name + ".html");
    WriteWholeFile(path, "old page");
    try {
        // The name has 248 + 5 = 253 characters. Under the common limit of 255 for one name, a
        // temporary name that adds three or more can no longer be opened.
        out.StartJob(Headings("M").lines, nullptr, (name + ".html").c_str(), 1, 0);
        FAIL() << "no exception";
    } catch (FileSaveException& e) {
        EXPECT_EQ(e.GetFileType(), eResultsTextFile);
        EXPECT_NE(e.GetMessage().find("'" + path + "'"), std::string::npos) << e.GetMessage();
    }
    // The old content and the count of 1 together show that the failed start neither touched the
    // target nor left a temporary file.
    EXPECT_EQ(ReadWholeFile(path), "old page");
    EXPECT_EQ(std::distance(fs::directory_iterator(webFolder), fs::directory_iterator()), 1);
    // A start that raised leaves no job open, so there is nothing to end.
    EXPECT_FALSE(out.EndJob());

    // The folder part is a file: nothing can be opened under it.
    TempFolder temp;
    WriteWholeFile(temp.File("blocker"), "x");
    const std::string blocked = temp.File("blocker/page.html");
    try {
        out.StartJob(Headings("M").lines, nullptr, blocked.c_str(), 1, 0);
        FAIL() << "no exception";
    } catch (FileSaveException& e) {
        EXPECT_EQ(e.GetFileType(), eResultsTextFile);
        EXPECT_NE(e.GetMessage().find(blocked), std::string::npos) << e.GetMessage();
    }

    // No file name, or only a folder: there is no page to write.
    for (const std::string& folderOnly : {std::string(), temp.Path(), temp.Path() + "sub\\"}) {
        // Adds the name to any failure inside the loop, which would otherwise not show which of
        // the three cases broke.
        SCOPED_TRACE(folderOnly);
        EXPECT_THROW(out.StartJob(Headings("M").lines, nullptr, folderOnly.c_str(), 1, 0), FileSaveException);
        EXPECT_FALSE(out.EndJob());
    }
    // Null counts as a missing file name and raises the same exception.
    EXPECT_THROW(out.StartJob(Headings("M").lines, nullptr, nullptr, 1, 0), FileSaveException);
    EXPECT_TRUE(fs::is_directory(webFolder));
    // The one entry is still the old page with the long name: none of the refused names added a
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(webFolder), fs::directory_iterator()), 1);
}

TEST_F(HTMLOutputTest, JobThatIsNotCompletedKeepsThePreviousPage)
{
    ASSERT_TRUE(out.StartJob(Headings("Old").lines, nullptr, "keep.html", 1, 0));
    ASSERT_TRUE(out.EndJob());
    const std::string before = ReadWholeFile(Page("keep.html"));

    ASSERT_TRUE(out.StartJob(Headings("New").lines, nullptr, "keep.html", 1, 0));
    WriteTable("Half", "written");
    // The next job replaces the unfinished one, which leaves no trace.
    ASSERT_TRUE(out.StartJob(Headings("Other").lines, nullptr, "other.html", 1, 0));
    // Checked before EndJob, so the old page has to survive both the half-written job and the
    // start of the next one.
    EXPECT_EQ(ReadWholeFile(Page("keep.html")), before);
    ASSERT_TRUE(out.EndJob());
    // The two entries are keep.html and other.html; a leftover of the abandoned job would be a
    // third.
    EXPECT_EQ(std::distance(fs::directory_iterator(webFolder), fs::directory_iterator()), 2);

    // A page whose name is taken by a folder is refused when the job starts; the folder stays.
    fs::create_directories(Page("taken.html"));
    EXPECT_THROW(out.StartJob(Headings("M").lines, nullptr, "taken.html", 1, 0), FileSaveException);
    EXPECT_FALSE(out.EndJob());
    EXPECT_TRUE(fs::is_directory(Page("taken.html")));
}

} // namespace
