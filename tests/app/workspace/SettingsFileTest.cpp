/*
 * Checks how records of the settings file are read and written: many reads share one opening, a
 * change to the file is seen by the next read, and an opening for reading makes no check for write
 * access. Write and Read go through the program's own functions, while OpenAndClose turns the
 * file's reference number into a counter of openings.
 */
#include "app/workspace/SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/resources/ResourceFiles.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/FileCalls.h"
#include "tests/support/platform/TempFolder.h"

namespace {

constexpr ResType kType = FOUR_CHAR_CODE("DDSS");

class SettingsRecords : public ::testing::Test {
protected:
    void SetUp() override { ContentsManager::GetInstance().SetUserFolder(tmp.path() + "/user"); }
    void TearDown() override {
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
    }
    // The name is a Pascal string, its first byte being the length 4. The closing call gets the
    // previous file back, so that it can be made current again.
    static void Write(short id, std::vector<UInt8> bytes) {
        short previous = kResFileNotOpened;
        const short file = open_settings_file(true, &previous);
        ASSERT_NE(file, -1);
        unsigned char name[5] = {4, 'D', 'D', 'S', 'S'};
        ASSERT_TRUE(add_resource(file, long(bytes.size()), bytes.data(), kType, id, name, true));
        close_settings_file(file, previous);
    }
    // A missing record and an empty one both give an empty vector, so the tests for absence call
    // read_settings_record directly.
    static std::vector<UInt8> Read(short id) {
        std::vector<UInt8> out;
        return read_settings_record(kType, id, &out) ? out : std::vector<UInt8>{};
    }
    // Each opening of a file not open yet takes the next reference number.
    static short OpenAndClose() {
        short previous = kResFileNotOpened;
        const short file = open_settings_file(false, &previous);
        if (file != -1) close_settings_file(file, previous);
        return file;
    }
    TestTempFolder tmp;
};

TEST_F(SettingsRecords, ManyReadsOpenTheFileOnceAndSeeEveryChangeOfIt) {
    EXPECT_FALSE(read_settings_record(kType, 200, nullptr));  // no settings file yet
    Write(200, {1, 2, 3});
    Write(201, {4});
    const short before = OpenAndClose();
    ASSERT_NE(before, -1);
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(Read(200), (std::vector<UInt8>{1, 2, 3}));
        EXPECT_EQ(Read(201), (std::vector<UInt8>{4}));
        EXPECT_FALSE(read_settings_record(kType, 202, nullptr));
    }
    // Fifteen reads took one opening between them.
    EXPECT_EQ(OpenAndClose(), before + 2);

    // What this program writes, and what another writes over the file, is read afresh.
    Write(200, {9, 9});
    EXPECT_EQ(Read(200), (std::vector<UInt8>{9, 9}));
    const std::string path = ContentsManager::GetInstance().GetLumivarSettingsPath();
    const std::string copy = tmp.path() + "/copy";
    // Taken while record 201 still holds {4}, so putting the copy back later must undo the {5, 5,
    // 5}.
    std::filesystem::copy_file(path, copy);
    Write(201, {5, 5, 5});
    EXPECT_EQ(Read(201), (std::vector<UInt8>{5, 5, 5}));
    // Replaces the whole file without the program's own calls, so a kept opening of the old file
    // would still give the old bytes.
    std::filesystem::rename(copy, path);
    EXPECT_EQ(Read(201), (std::vector<UInt8>{4}));
    std::filesystem::remove(path);
    EXPECT_FALSE(read_settings_record(kType, 201, nullptr));
}

// A file opened only to be read is not asked whether it could be written.
TEST_F(SettingsRecords, AnOpeningForReadingDoesNotAskForWriting) {
    const std::string path = ContentsManager::GetInstance().GetLumivarSettingsPath();
    Write(200, {1});
    {
        // The block ends this recorder before the next Write, so its count covers the opening for
        // reading alone.
        FileCallRecorder calls;
        ASSERT_NE(OpenAndClose(), -1);
        EXPECT_EQ(calls.Count("access", path), 0u);
    }
    FileCallRecorder calls;
    Write(200, {2});
    EXPECT_EQ(calls.Count("access", path), 1u);
    EXPECT_EQ(Read(200), (std::vector<UInt8>{2}));
}

}  // namespace
