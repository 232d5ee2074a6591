// The championship file: its layout, the archive path kept relative to it, and loads of missing,
// foreign and damaged files.
#include "ChampionshipTestSupport.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <functional>
#include <random>

namespace {

namespace fs = std::filesystem;

// Populate gives the tests a championship with known contents, and ExpectDamaged holds what must
// be true after each refused load.
class ChampionshipFileTest : public ChampionshipTest
{
protected:
    // A championship with members in a class table and a formula table, its archive saved in
    // the given folder.
    void Populate(const std::string& archiveFolder)
    {
        // Member 3 alone goes into class 1, so the class table and the formula table filled below
        // have different members.
        for (uint16_t m = 1; m <= 3; ++m)
            AddMember(m, static_cast<uint8_t>(m == 3 ? 1 : 0), 10, 0);
        // The folder name is joined to the file name as it stands, so it must end in a slash. The
        // archive is saved before its name is passed on, because the save gives it that name.
        fs::create_directories(archiveFolder);
        GetArchive().Save((archiveFolder + "club.kar").c_str());
        championship.SetArchiveFileName(GetArchive().GetFileName());
        championship.SetDescription("Winter Series");
        championship.SetNumberOfRounds(6);
        championship.SetRoundsToCount(4);
        championship.SetPointsFor(2);
        championship.SetTQPoint(1);
        championship.SetLegMode(2);
        uint8_t types[cMaxChampMemberTypes] = {};
        types[1] = 1;
        championship.SetMemberTypes(types);
        ChampTable& classTable = championship.GetClassTable(0);
        // Member 2 joins before member 1 on purpose: a load that sorted by number would show up
        // when the first place is read back.
        classTable.AddMember(2);
        classTable.AddMember(1);
        classTable.SetPoints(2, 0, 100);
        // Rounds count from 0, so round 5 is the last of the six.
        classTable.SetPoints(1, 5, 77);
        championship.SetFormulaPointsForWinner(1, 0, 20);
        championship.GetFormulaTable(1, 0).AddMember(3);
        championship.GetFormulaTable(1, 0).SetPoints(3, 2, 19);
    }

    // Loads the path and expects the championship's own load error, naming that path, and then a
    // championship left empty. Load a good file first where the clearing itself is to be proved;
    // otherwise the last three checks would hold anyway.
    void ExpectDamaged(const std::string& path)
    {
        try {
            championship.Load(path.c_str(), true);
            ADD_FAILURE() << "loaded";
        } catch (FileLoadException& e) {
            EXPECT_EQ(e.GetFileType(), eChampionshipFile);
            EXPECT_NE(e.GetMessage().find(path), std::string::npos);
        } catch (KVTException& e) {
            ADD_FAILURE() << e.GetMessage();
        }
        EXPECT_FALSE(championship.IsLoaded());
        EXPECT_FALSE(championship.HasFileName());
        EXPECT_EQ(championship.GetClassTable(0).GetDriverCount(), 0u);
    }
};

TEST_F(ChampionshipFileTest, ANewChampionshipIs2130BytesWithL1646)
{
    EXPECT_EQ(championship.GetSavedSize(), 1646u);
    const std::string path = File("new.kch");
    championship.Save(path.c_str());
    auto bytes = ReadFileBytes(path);
    // Four bytes for L, the 1646 bytes it announces and 120 further records of four bytes each: 4
    // + 1646 + 480 = 2130. A change to these numbers means that the file layout has changed.
    ASSERT_EQ(bytes.size(), 2130u);
    EXPECT_EQ(U32At(bytes, 0), 1646u);
    EXPECT_EQ(bytes[1095], 1);                     // points for finals
    EXPECT_EQ(bytes[1100], 2);                     // tie break Best Points
    // The count is stored low byte first; the shift binds tighter than the or, so this reads 20 +
    // 0 * 256.
    EXPECT_EQ(bytes[1101] | bytes[1102] << 8, 20); // class tables
    EXPECT_EQ(U32At(bytes, 1103), 4u);             // first table: no drivers
    EXPECT_EQ(bytes[1108], 100);                   // its points for the winner
    EXPECT_EQ(bytes[2128], 1);                     // leg mode
    EXPECT_EQ(bytes[2129], 0);                     // A-final point
    // Saving a new championship also makes it a loaded, unmodified one that bears the file's name.
    EXPECT_TRUE(championship.IsLoaded());
    EXPECT_FALSE(championship.IsModified());
    EXPECT_EQ(std::string(championship.GetFileName()), path);
}

TEST_F(ChampionshipFileTest, SaveLoadSaveIsByteIdentical)
{
    Populate(folder.Path());
    const std::string first = File("series.kch");
    championship.Save(first.c_str());
    const uint32_t size = championship.GetSavedSize();
    // The saved size leaves out the leading four bytes and the four-byte records. A new
    // championship has 120 of these, and each of the three driver entries adds one.
    EXPECT_EQ(ReadFileBytes(first).size(), 4 + size + 4 * (120 + 3));

    // Emptied first, so that the values checked below can only have come from the file.
    championship.Clear(false);
    championship.Load(first.c_str(), false);
    EXPECT_EQ(std::string(championship.GetDescription()), "Winter Series");
    EXPECT_EQ(championship.GetClassTable(0).GetDriverAt(0).GetMemberNumber(), 2);
    EXPECT_EQ(championship.GetClassTable(0).GetDriver(1).GetPoints(5, false), 77);
    EXPECT_EQ(championship.GetFormulaTable(1, 0).GetPointsForWinner(), 20);
    EXPECT_EQ(championship.GetLegMode(), 2);
    EXPECT_EQ(championship.GetTQPoint(), 1);
    uint8_t types[cMaxChampMemberTypes];
    championship.GetMemberTypes(types);
    EXPECT_EQ(types[0], 0);
    EXPECT_EQ(types[1], 1);
    EXPECT_FALSE(championship.IsModified());

    const std::string second = File("again.kch");
    championship.SaveToFile(second.c_str());
    // Comparing whole files also catches a field that the checks above do not read back.
    EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second));
}

TEST_F(ChampionshipFileTest, TheArchiveBesideItIsFoundAfterBothMove)
{
    Populate(File("old/"));
    championship.Save(File("old/series.kch").c_str());
    auto bytes = ReadFileBytes(File("old/series.kch"));
    // The archive's name starts at byte 69 and is read up to its terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[69])), "club.kar");
    // An archive elsewhere is kept relative to the championship's folder.
    fs::create_directories(File("old/sub"));
    championship.SaveToFile(File("old/sub/series.kch").c_str());
    bytes = ReadFileBytes(File("old/sub/series.kch"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[69])), "../club.kar");

    // Renaming the folder moves both files together, so an absolute path kept in the file would
    // now lead nowhere.
    fs::rename(File("old"), File("new"));
    championship.Clear(false);
    // With the archive emptied too, the checks below prove that loading the championship brought
    // it back.
    GetArchive().Clear(false);
    championship.Load(File("new/series.kch").c_str(), false);
    EXPECT_EQ(std::string(championship.GetArchiveFileName()), File("new/club.kar"));
    EXPECT_TRUE(GetArchive().IsLoaded());
    EXPECT_EQ(std::string(GetArchive().GetFileName()), File("new/club.kar"));
    EXPECT_TRUE(GetArchive().MemberExists(3));
    // Working out the archive's new full path must not count as a change to be saved.
    EXPECT_FALSE(championship.IsModified());
}

TEST_F(ChampionshipFileTest, AMissingArchiveRaisesItsErrorAndTheChampionshipStaysLoaded)
{
    Populate(File("club/"));
    championship.Save(File("series.kch").c_str());
    fs::remove(File("club/club.kar"));
    int questions = 0;
    // The comma operator counts the question and then answers yes.
    Championship::SetAbilitiesQuestionCallback([&](const char*, const char*) { return ++questions, true; });
    try {
        championship.Load(File("series.kch").c_str(), false);
        ADD_FAILURE() << "loaded";
    } catch (FileLoadException& e) {
        // The file type tells the archive's failure from the championship's own, which would have
        // cleared everything.
        EXPECT_EQ(e.GetFileType(), eArchiveFile);
    }
    EXPECT_TRUE(championship.IsLoaded());
    EXPECT_EQ(std::string(championship.GetFileName()), File("series.kch"));
    EXPECT_EQ(championship.GetClassTable(0).GetDriverCount(), 2u);
    // Without an archive there are no abilities whose origin could be asked about.
    EXPECT_EQ(questions, 0);
}

TEST_F(ChampionshipFileTest, AbilitiesFromAnotherChampionshipAreAskedAbout)
{
    Populate(folder.Path());
    championship.Save(File("series.kch").c_str());
    std::vector<std::string> asked;
    Championship::SetAbilitiesQuestionCallback([&](const char* from, const char* loaded) {
        asked.push_back(std::string(from) + "|" + loaded);
        return true;
    });
    // The same file name in another folder asks nothing.
    GetArchive().SetAbilitiesChampionship("C:\\Old Results\\SERIES.kch");
    // The name is written to disk too, so a load that reads the archive again still finds it.
    GetArchive().Save(GetArchive().GetFileName());
    championship.Load(File("series.kch").c_str(), false);
    EXPECT_TRUE(asked.empty());

    GetArchive().SetAbilitiesChampionship("C:\\Old Results\\summer.kch");
    GetArchive().Save(GetArchive().GetFileName());
    championship.Load(File("series.kch").c_str(), false);
    // The question gets bare file names without their folders, and it is asked once.
    EXPECT_EQ(asked, (std::vector<std::string>{"summer.kch|series.kch"}));
    // Yes: the abilities were recalculated and now name this championship.
    EXPECT_EQ(std::string(GetArchive().GetAbilitiesChampionship()), File("series.kch"));
    // 100 points of the 201 that one scored round could give.
    EXPECT_EQ(GetArchive().GetMember(2).GetAbility(), 50);
}

TEST_F(ChampionshipFileTest, ForeignCutAndGrownFilesClearTheChampionship)
{
    Populate(folder.Path());
    const std::string good = File("series.kch");
    championship.Save(good.c_str());
    const auto bytes = ReadFileBytes(good);

    // The contents are good, so only the file's extension can be the reason for the refusal.
    WriteFileBytes(File("series.kcx"), bytes);
    // Fills the championship again, so that ExpectDamaged can see it being cleared.
    championship.Load(good.c_str(), true);
    ExpectDamaged(File("series.kcx"));
    WriteFileBytes(File("series"), bytes);
    ExpectDamaged(File("series"));

    // Lengths 0 and 3 end inside the leading L and 4 just after it. 1000 ends inside the main
    // block, 1103 right before the first table, 1200 among the tables, and the last one lacks a
    // single byte.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{1000}, size_t{1103}, size_t{1200}, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        championship.Load(good.c_str(), true);
        WriteFileBytes(File("cut.kch"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        ExpectDamaged(File("cut.kch"));
    }

    struct Grown
    {
        const char* name;
        size_t offset;
        uint16_t value;
    };
    // Counts that promise more records than the file holds.
    const Grown grown[] = {{"L", 2, 0x00FF}, {"class tables", 1101, 40}, {"first table's byte count", 1105, 1}};
    for (const Grown& g : grown) {
        SCOPED_TRACE(g.name);
        // Each case starts from the good bytes, so only one count is wrong at a time.
        auto changed = bytes;
        PutU16(changed, g.offset, g.value);
        WriteFileBytes(File("grown.kch"), changed);
        championship.Load(good.c_str(), true);
        ExpectDamaged(File("grown.kch"));
    }
    // A good file loads again after all that.
    championship.Load(good.c_str(), true);
    EXPECT_EQ(championship.GetClassTable(0).GetDriverCount(), 2u);
}

TEST_F(ChampionshipFileTest, RandomDamageLoadsOrClearsWithTheChampionshipError)
{
    Populate(folder.Path());
    const std::string good = File("series.kch");
    championship.Save(good.c_str());
    const auto bytes = ReadFileBytes(good);
    // The fixed seed and the use of raw generator values give the same damage on each run, so a
    // reported pass number can be repeated.
    std::mt19937 random(20261217);
    for (int pass = 0; pass < 150; ++pass) {
        auto damaged = bytes;
        int flips = 1 + static_cast<int>(random() % 4);
        // The new value may equal the old one, and some bytes matter little, so a load that
        // succeeds is accepted as well.
        for (int i = 0; i < flips; ++i)
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        // About one pass in three also cuts the file, always to less than its full length and
        // sometimes to nothing. It comes after the flips, which need a size above zero for their
        // remainder.
        if (random() % 3 == 0)
            damaged.resize(random() % damaged.size());
        WriteFileBytes(File("fuzz.kch"), damaged);
        try {
            // Damage can hit the stored archive name, so an error from the archive is a valid
            // outcome too.
            championship.Load(File("fuzz.kch").c_str(), false);
        } catch (FileLoadException& e) {
            // The championship's own error clears it; the archive's leaves it loaded.
            if (e.GetFileType() == eChampionshipFile)
                EXPECT_FALSE(championship.IsLoaded()) << "pass " << pass;
            else
                EXPECT_EQ(e.GetFileType(), eArchiveFile) << "pass " << pass;
        } catch (KVTException& e) {
            // Any other error of the program means that damaged data got past the loader's own
            // checks.
            ADD_FAILURE() << "pass " << pass << ": " << e.GetMessage();
        }
    }
}

TEST_F(ChampionshipFileTest, AFailedSaveKeepsTheOldFileAndTheState)
{
    const std::string path = File("series.kch");
    championship.Save(path.c_str());
    const auto before = ReadFileBytes(path);
    championship.SetDescription("Changed");
    {
        // Writes fail only while this object lives; the block ends before the files are read and
        // saved again below.
        FailingWrites failing;
        // If writes could not be made to fail, the rest would prove nothing, so the test stops
        // here.
        ASSERT_TRUE(failing.IsActive());
        try {
            championship.Save(path.c_str());
            ADD_FAILURE() << "saved";
        } catch (FileSaveException& e) {
            EXPECT_EQ(e.GetFileType(), eChampionshipFile);
        }
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_TRUE(championship.IsModified());
    // Exactly one entry in the folder means that the failed save left no temporary file beside the
    // old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);

    try {
        championship.Save(File("no such folder/series.kch").c_str());
        ADD_FAILURE() << "saved";
    } catch (FileSaveException& e) {
        EXPECT_EQ(e.GetFileType(), eChampionshipFile);
    }
    // Neither failed save may change the name; otherwise the next plain save would go to a place
    // that was never written.
    EXPECT_EQ(std::string(championship.GetFileName()), path);

    // Save if modified needs a file name.
    championship.New();
    // A new championship has no name to save under, so this is refused with a code of its own and
    // not as a failed write.
    try {
        championship.SaveIfModified();
        ADD_FAILURE();
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetTypeCode(), 27);
    }
}

// A save to a name longer than a document keeps is refused before anything is written, so the
// message and the disk agree: no file, and the document keeps its old name.
TEST_F(ChampionshipFileTest, ASaveToAnOverlongNameWritesNothing)
{
    // Hides the fixture's folder of the same name, so the deep tree gets a root of its own.
    TempFolder folder;
    std::string deep = folder.Path();
    // Each turn adds 201 characters, so the path ends between 1100 and 1300 long. It is built from
    // many short names because file systems commonly limit a single name to 255.
    while (deep.size() < 1100)
        deep += std::string(200, 'd') + "/";
    fs::create_directories(deep);
    AddMember(1, 0);
    meeting.AddDriver(Driver(1, false, 255, 255, 0));

    // One row for each kind of document, with its save and its name behind the same two functions,
    // so all three must pass the same checks.
    const struct
    {
        const char* document;
        std::string name;
        std::function<void(const char*)> save;
        std::function<std::string()> fileName;
    } saves[] = {
        {"meeting", deep + "club.kmt", [&](const char* name) { meeting.SaveAs(name); },
         [&] { return std::string(meeting.GetFileName()); }},
        {"archive", deep + "club.kar", [](const char* name) { GetArchive().Save(name); },
         [] { return std::string(GetArchive().GetFileName()); }},
        {"championship", deep + "club.kch", [&](const char* name) { championship.Save(name); },
         [&] { return std::string(championship.GetFileName()); }},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.document);
        // Taken before the attempt, as the documents need not start with the same name or with
        // any.
        const std::string before = save.fileName();
        try {
            save.save(save.name.c_str());
            ADD_FAILURE() << "saved";
        } catch (KVTException& e) {
            EXPECT_EQ(e.GetTypeCode(), 21);
            EXPECT_EQ(e.GetMessage(), "Please choose a smaller file name.");
        }
        EXPECT_FALSE(fs::exists(save.name));
        // A save that wrote to a temporary file first and refused afterwards would leave its trace
        // here.
        EXPECT_FALSE(fs::exists(save.name + ".tmp"));
        EXPECT_EQ(save.fileName(), before);
    }
}

} // namespace
