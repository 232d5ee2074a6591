// A prepared heat listing, race result with lap times and qualifying standing, saved as HTML and
// CSV, byte for byte against the files in tests/data/ResultsOutput (Windows-1252 names, a
// quoted name and an ampersand). Setting ZORVEL_WRITE_GOLDEN=1 writes the files instead, for a
// reviewer to check line by line.
#include "PublishingTestSupport.h"

#include "Foundation/KVTException.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The rows Python's csv module reads, cells joined by '|'; the comma after the last field gives
// one empty cell more, which is dropped.
std::vector<std::string> PythonCsvRows(const std::string& path)
{
    std::string command = "python3 -c \"import csv,sys\n"
                          "for row in csv.reader(open(sys.argv[1], encoding='cp1252', newline='')):\n"
                          "    sys.stdout.buffer.write(('|'.join(row[:-1]) + '\\n').encode('cp1252'))\" '" +
                          path + "'";
    std::vector<std::string> rows;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return rows;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string row(line);
        row.pop_back();
        if (!row.empty())
            rows.push_back(row);
    }
    ::pclose(pipe);
    return rows;
}

void Compare(const std::string& produced, const std::string& name)
{
    std::string golden = std::string(ZORVEL_TEST_DATA_DIR) + "/ResultsOutput/" + name;
    if (const char* write = std::getenv("ZORVEL_WRITE_GOLDEN"); write && *write == '1') {
        std::ofstream(golden, std::ios::binary) << ReadFile(produced);
        return;
    }
    EXPECT_EQ(ReadFile(produced), ReadFile(golden)) << name;
}
} // namespace

class GoldenTest : public PublishingTest
{
protected:
    void SetUp() override
    {
        PublishingTest::SetUp();
        meeting.SetDescription("Spring Meeting");
        meeting.SetDate("01/05/2026");
        AddMember(1,
                  "Jos\xE9 N\xFA\xF1"
                  "ez",
                  0);
        AddMember(2, "Tom \"Tiger\" & Co", 0);
        AddMember(3, "Ann Lee", 0);
        meeting.SetQualifyingRounds(1);
        meeting.SetQualifyingType(0);
        Book(1, 0, 0);
        Book(2, 0, 1);
        Book(3, 0, 3);
        LapTimeList jose = {{2010, 1}, {1950, 1}, {1990, 1}};
        LapTimeList tom = {{2100, 1}, {900, 0}, {2050, 1}};
        LapTimeList ann = {{2200, 1}, {2150, 1}};
        meeting.GetDriver(1).GetRaceResult(0).Set(5950, 3, 1950, jose);
        meeting.GetDriver(2).GetRaceResult(0).Set(6050, 3, 2050, tom);
        meeting.GetDriver(3).GetRaceResult(0).Set(4350, 2, 2150, ann);
    }

    TempFolder folder;
};

TEST_F(GoldenTest, ListingResultAndStandingAsHtmlAndCsv)
{
    struct Format
    {
        OutputType type;
        const char* extension;
    };
    for (Format format : {Format{eHtmlFileOutput, "htm"}, Format{eCsvFileOutput, "csv"}})
        try {
            std::string listing = folder.File(std::string("listing.") + format.extension);
            std::string result = folder.File(std::string("result.") + format.extension);
            std::string standing = folder.File(std::string("standing.") + format.extension);
            publisher.OutputRaceListings(OutputDestination(format.type, listing.c_str(), 1));
            publisher.OutputQualifyingHeat(OutputDestination(format.type, result.c_str(), 1), 0, 0, true, false);
            publisher.OutputQualifyingRoundResults(OutputDestination(format.type, standing.c_str(), 1), 0);
            Compare(listing, std::string("listing.") + format.extension);
            Compare(result, std::string("result.") + format.extension);
            Compare(standing, std::string("standing.") + format.extension);
            if (format.type != eCsvFileOutput)
                continue;
            // The same cells as the in-memory tables of the same jobs.
            publisher.OutputRaceListings(memory);
            EXPECT_EQ(PythonCsvRows(listing), MemoryTables()[0]);
            publisher.OutputQualifyingRoundResults(memory, 0);
            EXPECT_EQ(PythonCsvRows(standing), MemoryTables()[0]);
        } catch (KVTException& e) {
            FAIL() << e.GetMessage();
        }
}
