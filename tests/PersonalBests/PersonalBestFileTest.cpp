// The personal-best file: its sizes, records longer or shorter than ours, damaged files (the good
// records stay, the damaged file is kept aside at the first save) and failed saves.
#include "PersonalBestTestSupport.h"

#include "support/FailingWrites.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PersonalBestFileTest : public PersonalBestTest
{
protected:
    // One class and one meeting, and the results given as (class id, driver).
    void Fill(const std::vector<std::pair<uint16_t, const char*>>& results)
    {
        // A class id of 0 in the list stands for this class. Other ids go in unchecked, which lets
        // a test file a result under a class that does not exist. In an empty store the class and
        // the meeting both get id 1, which later AddResult calls rely on.
        uint16_t touring = store.GetOrAddClass("Touring");
        uint16_t day = store.GetOrAddMeeting("01/03/2026", "Club Day");
        for (const auto& [classId, name] : results)
            store.AddResult(4, day, classId ? classId : touring, name, Result(21, 30123, 1401));
    }

    // The store is left as the failed load made it, so callers go on to check what it still holds.
    void ExpectLoadError(const std::string& path)
    {
        try {
            store.Load(path.c_str());
            ADD_FAILURE() << "loaded";
        } catch (FileLoadException& e) {
            EXPECT_EQ(e.GetFileType(), ePersonalBestFile);
            EXPECT_EQ(e.GetMessage(), "Could not load '" + path + "'.\nFile is damaged or missing");
        }
    }
};

TEST_F(PersonalBestFileTest, SizesAndARoundTrip)
{
    const std::string empty = File("empty.kpb");
    store.Save(empty.c_str());
    auto bytes = ReadFileBytes(empty);
    // The leading size of 8 covers the three empty counts, 2 bytes for classes, 2 for meetings and
    // 4 for results, but not its own 4 bytes.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    store.Load(empty.c_str());
    EXPECT_EQ(store.GetClassCount() + store.GetMeetingCount() + store.GetResultCount(), 0u);

    Fill({{0, "Ann"}});
    // 2 + 23 for the class, 2 + 78 for the meeting and 4 + 40 for the result make 149. The file is
    // 16 bytes longer, because neither the total nor the three record sizes, 4 bytes each, are
    // counted in it. The offsets below follow from this: the class record's size is at 4 + 2 = 6,
    // the meeting's at 6 + 4 + 23 + 2 = 35.
    EXPECT_EQ(store.GetSavedSize(), 149u);
    const std::string one = File("one.kpb");
    store.Save(one.c_str());
    bytes = ReadFileBytes(one);
    ASSERT_EQ(bytes.size(), 165u);
    EXPECT_EQ(U32At(bytes, 0), 149u);
    EXPECT_EQ(U32At(bytes, 6), 23u);
    EXPECT_EQ(U32At(bytes, 35), 78u);
    EXPECT_EQ(U32At(bytes, 117), 1u);
    EXPECT_EQ(U32At(bytes, 121), 40u);
    EXPECT_EQ(U32At(bytes, 125), 30123u);

    CPersonalBestManager loaded;
    loaded.Load(one.c_str());
    auto result = loaded.GetDriverBest("Ann", 4, "touring");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetLaps(), 21);
    EXPECT_EQ(result->GetFastestLap(), 1401u);
    EXPECT_EQ(loaded.GetMeeting(result->GetMeetingId())->GetDate(), std::string("01/03/2026"));
    loaded.Save(File("again.kpb").c_str());
    EXPECT_EQ(ReadFileBytes(File("again.kpb")), bytes);
}

TEST_F(PersonalBestFileTest, LongerRecordsAreSkippedAndAShortLStopsAfterTheClasses)
{
    Fill({{0, "Ann"}, {0, "Bob"}});
    store.Save(File("two.kpb").c_str());
    auto bytes = ReadFileBytes(File("two.kpb"));

    // A newer program's first result record of 44 bytes.
    auto longer = bytes;
    // The first result's size is at 121 and its 40 bytes run from 125 up to 165, so the extra
    // bytes go in at 165 and the total at the front grows by the same 4. Bob's record can be found
    // afterwards because the reader steps on by the stored size.
    PutU32(longer, 121, 44);
    longer.insert(longer.begin() + 165, {0xEE, 0xEE, 0xEE, 0xEE});
    PutU32(longer, 0, U32At(longer, 0) + 4);
    WriteFileBytes(File("longer.kpb"), longer);
    store.Load(File("longer.kpb").c_str());
    ASSERT_EQ(store.GetResultCount(), 2u);
    EXPECT_EQ(store.GetDriverBest("Ann", 4, "Touring")->GetTime(), 30123u);
    EXPECT_EQ(store.GetDriverBest("Bob", 4, "Touring")->GetId(), 2u);

    auto classesOnly = bytes;
    // 2 + 23 ends the contents after the class record. The meeting and result bytes are still in
    // the file but lie beyond the stated size, so they are ignored without an error.
    PutU32(classesOnly, 0, 2 + 23);
    WriteFileBytes(File("classes.kpb"), classesOnly);
    store.Load(File("classes.kpb").c_str());
    EXPECT_EQ(store.GetClassCount(), 1u);
    EXPECT_EQ(store.GetMeetingCount(), 0u);
    EXPECT_EQ(store.GetResultCount(), 0u);
}

TEST_F(PersonalBestFileTest, ADamagedFileKeepsItsGoodRecordsAndIsKeptAsideAtTheFirstSave)
{
    // The second result names a class the file does not hold; the third is cut short.
    Fill({{0, "Ann"}, {9, "Bob"}, {0, "Cid"}});
    const std::string path = File("PersonalBests.kpb");
    store.Save(path.c_str());
    auto damaged = ReadFileBytes(path);
    damaged.resize(damaged.size() - 10);
    WriteFileBytes(path, damaged);

    ExpectLoadError(path);
    EXPECT_EQ(store.GetClassCount(), 1u);
    EXPECT_EQ(store.GetMeetingCount(), 1u);
    std::vector<std::string> names;
    store.GetDriverNames(names);
    // Bob is dropped for the class id 9 and Cid for the cut record, yet the class, the meeting and
    // Ann survive the exception.
    EXPECT_EQ(names, (std::vector<std::string>{"Ann"}));

    // The end of a meeting saves over the file: the damaged one is kept first, once.
    store.AddResult(4, 1, 1, "Dan", Result(22, 30000));
    store.Save(path.c_str());
    EXPECT_EQ(ReadFileBytes(path + ".damaged"), damaged);
    CPersonalBestManager reloaded;
    reloaded.Load(path.c_str());
    // Ann and Dan are in the new file, which loads without an error.
    EXPECT_EQ(reloaded.GetResultCount(), 2u);
    // The kept copy is removed so that another one would be noticed: the next save replaces a good
    // file and makes no copy.
    fs::remove(path + ".damaged");
    store.Save(path.c_str());
    EXPECT_FALSE(fs::exists(path + ".damaged"));
}

TEST_F(PersonalBestFileTest, AMissingFileEmptiesTheStoreAndNothingIsKeptAside)
{
    Fill({{0, "Ann"}});
    // Ann is in the store before this call, so the zero counts show that a failed load clears what
    // was there.
    ExpectLoadError(File("none.kpb"));
    EXPECT_EQ(store.GetClassCount() + store.GetResultCount(), 0u);
    store.Save(File("none.kpb").c_str());
    EXPECT_FALSE(fs::exists(File("none.kpb.damaged")));
    // Other record damage: a count grown past the end of the file.
    auto bytes = ReadFileBytes(File("none.kpb"));
    // The saved file has 12 bytes and a size of 8; a size of 5000 points far past its end.
    PutU32(bytes, 0, 5000);
    WriteFileBytes(File("grown.kpb"), bytes);
    ExpectLoadError(File("grown.kpb"));
}

TEST_F(PersonalBestFileTest, AFailedSaveRaisesTheSaveErrorAndKeepsTheOldFile)
{
    const std::string path = File("PersonalBests.kpb");
    Fill({{0, "Ann"}});
    store.Save(path.c_str());
    const auto before = ReadFileBytes(path);
    // The added results make the new contents differ from the old file, so an overwrite would show
    // in the byte comparison.
    for (int i = 0; i < 40; ++i)
        store.AddResult(4, 1, 1, ("Driver " + std::to_string(i)).c_str(), Result(20, 30000));

    auto expectSaveError = [&] {
        try {
            store.Save(path.c_str());
            ADD_FAILURE() << "saved";
        } catch (FileSaveException& e) {
            EXPECT_EQ(e.GetFileType(), ePersonalBestFile);
            EXPECT_EQ(e.GetMessage(),
                      "Could not save to '" + path + "'.\nFile may be read-only or on a write-protected disk.");
        }
        EXPECT_EQ(ReadFileBytes(path), before);
    };
    {
        // The object lives in a block of its own, so it is gone before the folder case below,
        // which has to fail for its own reason.
        FailingWrites failing;
        ASSERT_TRUE(failing.IsActive());
        expectSaveError();
    }
    // Folder permissions do not bind root.
    if (::geteuid() != 0) {
        ::chmod(folder.Path().c_str(), 0555);
        // Mode 0555 takes away the right to create or rename entries in the folder, while the mode
        // of the file itself is not touched.
        expectSaveError();
        ::chmod(folder.Path().c_str(), 0755);
    }
    // A single entry means that the failed saves left no partial or temporary file beside the old
    // one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

} // namespace
