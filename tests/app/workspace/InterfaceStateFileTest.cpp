/*
 * Stores icons held in handles through store_waiting_icon, then reads the settings file back to
 * see what was kept. The fixture points the user folder into a temporary one, so a test starts
 * with no stored icons, and two helpers turn byte vectors into handles and records into byte
 * vectors. Recorded file calls tell a skipped write from a real one, a rename onto the settings
 * path being the sign of a rewrite.
 */
#include "app/workspace/InterfaceStateFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/workspace/SettingsFile.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/FileCalls.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class WaitingIcons : public ::testing::Test {
protected:
    void SetUp() override { ContentsManager::GetInstance().SetUserFolder(tmp.path() + "/user"); }
    // Runs before tmp is destroyed, so the resource files are closed while their folder still
    // exists.
    void TearDown() override {
        for (Handle h : made) DisposeHandle(h);
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
    }
    // The fixture owns the handle and disposes it in TearDown, so a test must not dispose it as
    // well.
    Handle Icon(std::vector<UInt8> bytes) {
        Handle h = NewHandle(long(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        made.push_back(h);
        return h;
    }
    // A missing record and an empty one both come back as an empty vector.
    static std::vector<UInt8> Stored(short id) {
        std::vector<UInt8> out;
        return read_settings_record(FOUR_CHAR_CODE("FSBI"), id, &out) ? out : std::vector<UInt8>{};
    }
    TestTempFolder tmp;
    std::vector<Handle> made;
};

TEST_F(WaitingIcons, AnIconIsKeptUnderItsNumberAndTheSameOneIsNotWrittenAgain) {
    SettledResourceFiles settled;
    const unsigned char name[] = "\x04Lens";
    const std::vector<UInt8> first = {0, 0, 0, 0, 0, 1, 0, 1, 9, 8, 7, 6};
    ASSERT_TRUE(store_waiting_icon(Icon(first), 1, name));
    EXPECT_EQ(Stored(1), first);
    const std::string settings = ContentsManager::GetInstance().GetLumivarSettingsPath();
    {
        // Opened after the first store, so that store's own write is not counted.
        FileCallRecorder calls;
        ASSERT_TRUE(store_waiting_icon(Icon(first), 1, name));
        EXPECT_EQ(calls.Count("rename", settings), 0u) << "an unchanged icon rewrote the settings file";
    }
    // Another picture, or the same under another name, replaces the record.
    const std::vector<UInt8> second = {0, 0, 0, 0, 0, 1, 0, 1, 1, 2, 3, 4};
    // Only the last four bytes differ from the first icon, so comparing lengths or leading bytes
    // would miss the change.
    ASSERT_TRUE(store_waiting_icon(Icon(second), 1, name));
    EXPECT_EQ(Stored(1), second);
    EXPECT_TRUE(Stored(2).empty());
    const unsigned char other[] = "\x04Tear";
    FileCallRecorder calls;
    // The picture is now equal and the name has the same length, so only its letters can cause the
    // rewrite.
    ASSERT_TRUE(store_waiting_icon(Icon(second), 1, other));
    EXPECT_GT(calls.Count("rename", settings), 0u);
}

TEST_F(WaitingIcons, NoPictureStoresNothing) {
    const unsigned char name[] = "\x01x";
    EXPECT_FALSE(store_waiting_icon(nullptr, 1, name));
    Handle empty = NewHandle(0);
    made.push_back(empty);
    EXPECT_FALSE(store_waiting_icon(empty, 1, name));
}

}  // namespace
