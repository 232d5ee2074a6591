// A name with accents typed into the Archive screen keeps its Windows-1252 bytes through the
// archive file, the meeting file and the HTML and CSV outputs, in a folder whose name has an
// accent too.
#include "ArchiveScreenFixture.h"

#include "Components/TextCodec.h"
#include "Foundation/PrintField.h"
#include "Model/Driver.h"
#include "ResultsOutput/MeetingPublisher.h"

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
} // namespace

TEST_F(ArchiveScreenTest, AnAccentedNameKeepsItsBytesFromTypingToTheOutputs)
{
    const std::string stored = "Ren\xE9"
                               "e Dupr\xE9";
    PrepareArchive();
    ArchiveScr->OnMemberChosen(1);
    QLineEdit* name = Edit("NameEdit");
    name->setFocus();
    name->selectAll();
    // Key by key with its text, as a keyboard with accents or a compose key sends it.
    for (QChar c : QString::fromUtf8("renée dupré")) {
        QTest::sendKeyEvent(QTest::Press, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(name->text(), QString::fromUtf8("Renée Dupré"));
    ASSERT_EQ(std::string(GetArchive().GetMember(1).GetName()), stored);
    EXPECT_EQ(List()->Cell(0, 1), stored);

    // The folder name is the file system's UTF-8; the name inside the files is Windows-1252.
    try {
        std::filesystem::path folder = std::filesystem::path(m_folder.File("Club\xC3\xA9"));
        std::filesystem::create_directory(folder);
        const std::string archiveFile = (folder / "club.kar").string();
        const std::string meetingFile = (folder / "spring.kmt").string();
        GetArchive().Save(archiveFile.c_str());

        // The meeting names its archive by path; loading the meeting loads the archive again.
        Meeting& meeting = GetMeeting();
        meeting.NewMeeting(false); // which empties the archive
        GetArchive().Load(archiveFile.c_str(), false);
        meeting.SetArchiveFile(archiveFile.c_str());
        meeting.AddDriver(Driver(1, false, 255, 255, 0));
        meeting.SaveAs(meetingFile.c_str());
        meeting.Reset(false);
        GetArchive().Clear(false);
        meeting.Load(meetingFile.c_str());
        ASSERT_TRUE(GetArchive().IsLoaded());
        EXPECT_STREQ(GetArchive().GetFileName(), archiveFile.c_str());
        ASSERT_TRUE(meeting.IsDriverBooked(1));
        EXPECT_EQ(std::string(meeting.GetDriver(1).GetName()), stored);

        PrintFieldList fields;
        fields.Set(3); // the name
        for (OutputType type : {eHtmlFileOutput, eCsvFileOutput}) {
            std::string output = (folder / (type == eHtmlFileOutput ? "drivers.htm" : "drivers.csv")).string();
            GetMeetingPublisher().OutputAlphabeticalDriverList(OutputDestination(type, output.c_str(), 1), fields);
            EXPECT_NE(ReadFile(output).find(stored), std::string::npos) << output;
        }
        // What the printer surface draws.
        EXPECT_EQ(FromWindows1252(meeting.GetDriver(1).GetName()), QString::fromUtf8("Renée Dupré"));
    } catch (KVTException& e) {
        FAIL() << e.GetMessage();
    }
}
