/*
 * Drives CsvDriverImporter, CSVInput and the profile lookups with small CSV texts and checks what
 * ends up in a real Archive. The fixture's Import writes the text to a new file, builds an
 * importer around the shared archive and a FakeBooking, and returns the rejected lines. Because
 * archive and booking live for a whole test, a second import in the same test works on the members
 * left by the first. Tests set importAbilities and multiplier before calling Import. Where a test
 * needs the exception itself or the count of replaced characters, it builds the importer directly.
 */
#include "Model/CsvDriverImport.h"
#include "Archive/Archive.h"
#include "Foundation/KVTException.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace {
// Books like the meeting does: a member without a class is refused with code 33.
class FakeBooking : public ICsvImportBooking
{
public:
    explicit FakeBooking(Archive& archive) : m_archive(archive) {}
    bool IsMemberBooked(uint16_t memberNo) const override { return booked.count(memberNo) != 0; }
    void BookMember(uint16_t memberNo) override
    {
        // Class 255 stands for no class. The check comes before the insert, so a refused member
        // never shows up in the booked set that the tests compare.
        if (m_archive.GetMember(memberNo).GetClass() == 255)
            throw KVTException(33);
        booked.insert(memberNo);
    }
    void SetDriverPaid(uint16_t memberNo, bool isPaid) override { paid[memberNo] = isPaid; }

    std::set<uint16_t> booked;
    // A member missing here never had a paid status passed on, which differs from one stored as
    // false.
    std::map<uint16_t, bool> paid;

private:
    Archive& m_archive;
};

class CsvImportTest : public ::testing::Test
{
protected:
    std::string Write(const std::string& content)
    {
        // The counter gives each file its own name, so imports within one test do not overwrite
        // each other.
        std::string path = m_folder.File("entries" + std::to_string(m_count++) + ".csv");
        // Binary mode keeps line ends and non-ASCII bytes exactly as given. The temporary stream
        // closes at the end of this statement, so the content is written out before the importer
        // opens the path.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Runs the import and answers the rejected lines.
    std::vector<std::string> Import(const std::string& content, CsvDriverImporter::ClassChooser chooser = nullptr)
    {
        CsvDriverImporter importer(archive, booking, std::move(chooser), importAbilities, multiplier);
        try {
            importer.Import(Write(content).c_str(), 0);
        } catch (LoadCompletedWithErrorsException& e) {
            // Only the exception that carries rejected lines becomes a result; others, such as
            // FileLoadException, pass through to the test. An empty result therefore also covers
            // an import that stopped early without reporting anything.
            return e.GetLines();
        }
        return {};
    }

    Archive archive;
    // Must stay declared after archive, since it is constructed with a reference to it.
    FakeBooking booking{archive};
    bool importAbilities = true;
    float multiplier = 1.0f;

private:
    TempFolder m_folder;
    int m_count = 0;
};
} // namespace

TEST(CsvProfile, BuiltInProfileAndLookups)
{
    const CSVProfile& profile = CsvProfileDatabase::GetProfile(0);
    EXPECT_EQ(profile.quoteChar, '"');
    EXPECT_EQ(profile.separatorChar, ',');
    EXPECT_EQ(profile.GetFieldCodeForHeader("name"), eCsvFullName);
    // Header lookup ignores case but does not trim, so a leading space is enough to make a header
    // unknown.
    EXPECT_EQ(profile.GetFieldCodeForHeader(" Name"), eCsvUnknown);
    EXPECT_EQ(profile.GetFieldCodeForHeader("PT NO 2"), eCsvTransponder2);
    EXPECT_EQ(profile.GetFieldCodeForHeader("Payment Status"), eCsvEntryType);
    EXPECT_EQ(profile.GetEntryTypeForValue("waiting list"), 2);
    EXPECT_EQ(profile.GetEntryTypeForValue("Refunded"), 0);
    // Index 9 is still a valid profile, though it knows no "Name" header; index 10 is the first
    // one refused.
    EXPECT_EQ(CsvProfileDatabase::GetProfile(9).GetFieldCodeForHeader("Name"), eCsvUnknown);
    EXPECT_THROW(CsvProfileDatabase::GetProfile(10), InvalidValueException);

    CSVProfile limited;
    // Of 45 names added for one field the first 40 count: H39 is the fortieth and is found, H40 is
    // dropped without an exception.
    for (int i = 0; i < 45; i++)
        limited.AddHeaderName(eCsvGrade, ("H" + std::to_string(i)).c_str());
    EXPECT_EQ(limited.GetFieldCodeForHeader("H39"), eCsvGrade);
    EXPECT_EQ(limited.GetFieldCodeForHeader("H40"), eCsvUnknown);
}

TEST(CsvInputSplit, QuotesSeparatorsAndLongFields)
{
    CSVInput input(0);
    char field[cCSVFieldSize];
    // The cases fix the quoting rules. Text between a closing quote and the next separator is
    // dropped, so a doubled quote is no escape. A quote inside an unquoted field is ordinary text,
    // and an unclosed quote takes the separators up to the end of the line. An empty field in the
    // middle counts, but a trailing separator adds none: "a,,b," has three fields.
    struct Case
    {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,\"b,c\",d", {"a", "b,c", "d"}}, {"\"ab\"\"c\",x", {"ab", "x"}}, {"\"ab\"junk,x", {"ab", "x"}},
        {"a\"b,c", {"a\"b", "c"}},          {"\"open,x", {"open,x"}},       {"a,,b,", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        const char* position = c.line;
        // SplitField moves position past the field it has read and returns false when nothing is
        // left.
        while (input.SplitField(position, field))
            got.push_back(field);
        EXPECT_EQ(got, c.fields) << c.line;
    }
    std::string longLine(300, 'z');
    longLine += ",next";
    const char* position = longLine.c_str();
    ASSERT_TRUE(input.SplitField(position, field));
    // Of the 300 characters 191 are kept. The rest of the field is skipped rather than returned as
    // another field, so the next call starts at "next".
    EXPECT_EQ(std::string(field), std::string(191, 'z'));
    ASSERT_TRUE(input.SplitField(position, field));
    EXPECT_STREQ(field, "next");
}

TEST_F(CsvImportTest, GoodRowsImportAndBadRowsAreReportedByLine)
{
    archive.GetClass(0).SetName("Buggy");
    std::vector<std::string> errors = Import("Name,Club Number,Class No,Transponder\r\n"
                                             "john  smith ,12,1,1234567\r\n"
                                             "Jane Doe,13\r\n"
                                             "\r\n"
                                             "Bob Bloggs,0014,2\r\n"
                                             "Ann Other,5000,1,1234568\r\n"
                                             "Cy Twombly,15,21,1234569\r\n");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Line 3: Line only has 3 fields. Expected 4");
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(errors[1].rfind("Line 5: ", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("Line 6: ", 0), 0u) << errors[2];

    ASSERT_TRUE(archive.MemberExists(12));
    // Each word gets a capital and the trailing space goes, but the double space inside the name
    // stays.
    EXPECT_STREQ(archive.GetMember(12).GetName(), "John  Smith");
    // Class numbers in the file count from 1 and archive classes from 0, so 1 becomes class 0.
    EXPECT_EQ(archive.GetMember(12).GetClass(), 0);
    EXPECT_EQ(archive.GetMember(12).GetTransponder1(), 1234567u);
    // Club numbers are decimal: "0014" is member 14.
    ASSERT_TRUE(archive.MemberExists(14));
    EXPECT_EQ(archive.GetMember(14).GetClass(), 1);
    EXPECT_STREQ(archive.GetClassName(1), "Class 2");
    EXPECT_FALSE(archive.MemberExists(13));
    EXPECT_FALSE(archive.MemberExists(15));
    EXPECT_EQ(booking.booked, (std::set<uint16_t>{12, 14}));
}

TEST_F(CsvImportTest, EntryTypePaidStatusAndFirstLastNames)
{
    std::vector<std::string> errors = Import("First Name,Last Name,Class,Payment Status,Paid Status\n"
                                             "ann,lee,Touring,Paid,1\n"
                                             "bob,ray,Touring,Waiting List,1\n"
                                             "cat,day,Touring,PAID,0\n");
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(archive.GetMemberCount(), 3u);
    EXPECT_STREQ(archive.GetMember(1).GetName(), "Ann Lee");
    EXPECT_STREQ(archive.GetClassName(archive.GetMember(1).GetClass()), "Touring");
    // Without a club number column the members are numbered 1 to 3 in row order. The waiting list
    // entry becomes a member but is not booked, and no paid status is passed on for it either.
    EXPECT_EQ(booking.booked, (std::set<uint16_t>{1, 3}));
    EXPECT_EQ(booking.paid, (std::map<uint16_t, bool>{{1, true}, {3, false}}));

    // The same rows again update the members found by name in the class.
    EXPECT_TRUE(Import("Name,Class\nAnn Lee,Touring\n").empty());
    EXPECT_EQ(archive.GetMemberCount(), 3u);
}

TEST_F(CsvImportTest, AbilitiesTranspondersAndMemberTypes)
{
    multiplier = 12.5f;
    EXPECT_TRUE(Import("Arc,Class No,Grade,Tr No,Tr No 2,Junior\n"
                       "1,1,8,123456,,12\n"
                       "2,1,-3,1234567,7654321,0\n")
                    .empty());
    // The grade is multiplied: 8 * 12.5 = 100. For member 2, -3 * 12.5 is negative and is stored
    // as 0.
    EXPECT_EQ(archive.GetMember(1).GetAbility(), 100);
    // The six-digit number is not taken over, which leaves the first slot empty for the next
    // import.
    EXPECT_EQ(archive.GetMember(1).GetTransponder1(), 0u);
    EXPECT_STREQ(archive.GetMemberType(archive.GetMember(1).GetMemberType()).GetName(), "Under 12");
    EXPECT_EQ(archive.GetMember(2).GetAbility(), 0);
    EXPECT_EQ(archive.GetMember(2).GetTransponder1(), 1234567u);
    EXPECT_EQ(archive.GetMember(2).GetTransponder2(), 7654321u);

    // A new first transponder goes to the empty second slot; one already held changes nothing.
    multiplier = 10.0f;
    EXPECT_TRUE(Import("Arc,Class No,Grade,Tr No\n"
                       "1,1,30,2222222\n"
                       "1,1,5,2222222\n"
                       "1,1,0,3333333\n")
                    .empty());
    // The second row sets 5 * 10 = 50. The grade 0 in the third row leaves that value alone
    // instead of clearing it.
    EXPECT_EQ(archive.GetMember(1).GetAbility(), 50);
    EXPECT_EQ(archive.GetMember(1).GetTransponder1(), 2222222u);
    EXPECT_EQ(archive.GetMember(1).GetTransponder2(), 3333333u);

    importAbilities = false;
    EXPECT_TRUE(Import("Arc,Class No,Grade\n1,1,9\n").empty());
    EXPECT_EQ(archive.GetMember(1).GetAbility(), 50);
}

TEST_F(CsvImportTest, ShortLineEndsTheImportAndEmptyFileReportsNothing)
{
    EXPECT_TRUE(Import("").empty());
    EXPECT_EQ(archive.GetMemberCount(), 0u);
    EXPECT_TRUE(Import("Arc,Class No\n\n\n5,1\n,,,\n6,1\n").empty());
    EXPECT_TRUE(archive.MemberExists(5) == false); // "5,1" is itself shorter than 5 characters
    // The leading spaces bring "5,1" up to five characters, so it is read. The three characters of
    // ",,," then end the import without an error, and the row for member 6 is never reached.
    EXPECT_TRUE(Import("Arc,Class No\n  5,1\n,,,\n  6,1\n").empty());
    EXPECT_TRUE(archive.MemberExists(5));
    EXPECT_FALSE(archive.MemberExists(6));
}

TEST_F(CsvImportTest, ClassQuestionIsAskedOnceAndCancelStopsQuietly)
{
    int asked = 0;
    auto chooser = [&asked] {
        asked++;
        return uint8_t(4);
    };
    // None of the headers is known, so the class has to come from the chooser; its one answer
    // serves both rows.
    EXPECT_TRUE(Import("Colour,Shoe Size\nred,42 \nblue,43\n", chooser).empty());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(archive.GetMemberCount(), 2u);
    EXPECT_EQ(archive.GetMember(1).GetClass(), 4);
    EXPECT_EQ(booking.booked, (std::set<uint16_t>{1, 2}));

    // Without a class and without a chooser the member is created but cannot be booked.
    std::vector<std::string> errors = Import("Colour,Shoe Size\ngreen,44\n");
    ASSERT_EQ(errors.size(), 1u);
    // The exception from FakeBooking is reported as an error of that line, and the member created
    // before the booking stays in the archive.
    EXPECT_EQ(errors[0].rfind("Line 2: ", 0), 0u);
    EXPECT_TRUE(archive.MemberExists(3));

    errors = Import("Name,Colour,Size\nbad row\nA B,red,1\nC D,blue,2\n", [] { return uint8_t(255); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Line 2: Line only has 2 fields. Expected 3");
    EXPECT_EQ(archive.GetMemberCount(), 3u);
}

TEST_F(CsvImportTest, Utf8AndWindows1252FilesGiveTheSameNames)
{
    // The archive holds names as Windows-1252, where each accented letter here is a single byte.
    const std::string stored = "Zo\xEB Bront\xEB";
    struct Case
    {
        const char* what;
        std::string content;
        size_t replaced;
    };
    const Case cases[] = {
        {"UTF-8", "Name,Arc,Class No,Class\nzo\xC3\xAB bront\xC3\xAB,5,1,Caf\xC3\xA9 Cup\n", 0},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBFName,Arc,Class No,Class\nzo\xC3\xAB bront\xC3\xAB,5,1,Caf\xC3\xA9 Cup\n", 0},
        {"Windows-1252", "Name,Arc,Class No,Class\nzo\xEB bront\xEB,5,1,Caf\xE9 Cup\n", 0},
        // A character Windows-1252 lacks becomes '?' and is counted; the row still imports.
        {"UTF-8 with a character beyond Windows-1252",
         "\xEF\xBB\xBFName,Arc,Class No,Class\nzo\xC3\xAB bront\xC3\xAB \xE4\xB8\xAD,5,1,Caf\xC3\xA9 Cup\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses member 5, so one left over from the case before could satisfy the checks.
        archive.New();
        // Built here rather than through the fixture's Import, because the replaced count is read
        // from the importer afterwards.
        CsvDriverImporter importer(archive, booking, nullptr, false, 1.0f);
        importer.Import(Write(c.content).c_str(), 0);
        EXPECT_EQ(importer.GetReplacedCount(), c.replaced);
        ASSERT_TRUE(archive.MemberExists(5));
        EXPECT_EQ(archive.GetMember(5).GetName(), c.replaced ? stored + " ?" : stored);
        // The header after the mark is recognised: the class column named the class.
        EXPECT_STREQ(archive.GetClassName(archive.GetMember(5).GetClass()), "Caf\xE9 Cup");
        // The stored name now ends in " ?", so the name in the second file would not match it.
        if (c.replaced)
            continue;
        // A second import of the same name, in capitals, finds the member instead of adding one.
        importer.Import(Write("Name,Class\nZO\xC3\x8B BRONT\xC3\x8B,Caf\xC3\xA9 Cup\n").c_str(), 0);
        EXPECT_EQ(archive.GetMemberCount(), 1u);
    }
}

TEST_F(CsvImportTest, FileErrorsAndLineLimits)
{
    CsvDriverImporter importer(archive, booking, nullptr, false, 1.0f);
    try {
        importer.Import("/nonexistent/entries.csv", 0);
        FAIL();
    } catch (FileLoadException& e) {
        EXPECT_EQ(e.GetFileType(), eCsvImportFile);
    }
    try {
        // One character more than the longest header that can be read; the 1023-character case
        // follows below.
        importer.Import(Write(std::string(1024, 'h') + "\n1,1\n").c_str(), 0);
        FAIL();
    } catch (FileLoadException& e) {
        EXPECT_NE(e.GetMessage().find("Could not read header row"), std::string::npos);
    }
    // Read whole to learn its encoding, so a file of absurd size is refused, not loaded.
    std::string huge = Write("Name\n");
    // Extends the file to one byte over the limit without building that much content in memory.
    std::filesystem::resize_file(huge, cCSVMaxFileSize + 1);
    try {
        importer.Import(huge.c_str(), 0);
        FAIL();
    } catch (FileLoadException& e) {
        EXPECT_NE(e.GetMessage().find("File is too large to import"), std::string::npos) << e.GetMessage();
    }
    EXPECT_EQ(archive.GetMemberCount(), 0u);
    // A 1023-character header is read; a record that does not fit ends the import.
    std::string header = "Arc,Class No," + std::string(1010, 'x');
    ASSERT_EQ(header.size(), 1023u);
    // The record for member 8 is 1104 characters long. It ends the import without an error, so the
    // valid row for member 9 is not read either.
    EXPECT_TRUE(Import(header + "\n7,1,a\n8,1," + std::string(1100, 'y') + "\n9,1,a\n").empty());
    EXPECT_TRUE(archive.MemberExists(7));
    EXPECT_FALSE(archive.MemberExists(8));
    EXPECT_FALSE(archive.MemberExists(9));

    // Only 50 columns are taken; the 51st holds the club number and is ignored.
    std::string wide, row;
    // Builds columns c0 to c49, so the Arc header and its value 40 land in the 51st. The chooser
    // supplies the class, as no column does.
    for (int i = 0; i < 50; i++) {
        wide += "c" + std::to_string(i) + ",";
        row += (i == 0 ? "1" : "") + std::string(",");
    }
    EXPECT_TRUE(Import(wide + "Arc\n" + row + "40\n", [] { return uint8_t(0); }).empty());
    EXPECT_FALSE(archive.MemberExists(40));
}

TEST_F(CsvImportTest, FuzzedFilesRaiseOnlyTheProgramsExceptions)
{
    // The fixed seed produces the same files on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    const std::string alphabet = "Name,Arc,Class No,Tr No,Grade,\"\r\n 0123456789xX-+";
    for (int round = 0; round < 150; round++) {
        std::string content = "Name,Arc,Class No,Tr No,Grade,Junior,Payment Status\n";
        size_t length = random() % 3000;
        // About one character in eight is an arbitrary byte; the others come from the alphabet,
        // which favours separators, quotes, line ends and digits so that many rows get past the
        // splitting.
        for (size_t i = 0; i < length; i++)
            content += random() % 8 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        try {
            // Choosing a class keeps rows without one from stopping the import. An exception not
            // derived from KVTException escapes the handler and fails the test.
            Import(content, [] { return uint8_t(1); });
        } catch (KVTException&) {
        }
    }
    // The archive is not reset between rounds, so the bound applies to the members gathered over
    // all 150 files.
    EXPECT_LE(archive.GetMemberCount(), 4095u);
}
