/*
 * Tests the store that remembers one folder for each kind and packs them into a binary record kept
 * as a resource. Initialize sets the defaults, SaveLocations and ReadLocations work on the current
 * resource file, and Encode and Decode handle the bytes alone. The store is a single shared
 * object, so finalize followed by Initialize plays the part of a restart. A settings file
 * therefore has to be opened and made current before anything is saved or read.
 */
#include "fileio/documents/RememberedFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class RememberedFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // These folders must really exist, since a remembered folder that is gone from the disk is
        // not restored.
        for (const char* f : {"docs", "colors", "open", "saved", "program"})
            std::filesystem::create_directories(tmp / f);
        // Drops any instance left from before, so that the next state() call starts from a new one
        // and no folder leaks between tests.
        SavedSFState::finalize();
        state().Initialize(tmp / "docs", tmp / "colors");
    }
    void TearDown() override {
        // Runs before tmp is destroyed, so no resource file is still open when its folder goes.
        CloseAllResFiles();
        SavedSFState::finalize();
    }
    static SavedSFState& state() { return *SavedSFState::GetInstance(); }
    // A settings file made current.
    short Settings() {
        FSSpec spec{};
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
        spec.name[0] = UInt8(std::strlen("Settings"));
        std::memcpy(spec.name + 1, "Settings", spec.name[0]);
        // Created only on the first call; later calls in the same test reopen the file with the
        // records already in it.
        if (!std::filesystem::exists(tmp / "Settings")) {
            EXPECT_EQ(FSpCreateResFile(&spec, 'DED1', 'pref', 0), noErr);
        }
        const short file = FSpOpenResFile(&spec, fsRdWrPerm);
        EXPECT_NE(file, -1);
        // SaveLocations and ReadLocations take no file argument, so the file has to be the current
        // one.
        UseResFile(file);
        return file;
    }
    TestTempFolder tmp;
};

TEST_F(RememberedFolders, EveryKindStartsInTheDocumentsFolderAndTheColourSetsInTheirOwn) {
    for (short k = 0; k < SavedSFState::kKindCount; ++k)
        EXPECT_EQ(*state().Folder(SavedSFState::Kind(k)),
                  k == SavedSFState::kColorSets ? tmp / "colors" : tmp / "docs")
            << k;
    // These numbers start at 1 and end at 10, with null on either side. The pointers are compared,
    // so both calls must lead to the same stored string and not to a copy.
    EXPECT_EQ(state().GetDefaultFolder(1), state().Folder(SavedSFState::kPapers));
    EXPECT_EQ(state().GetDefaultFolder(10), state().Folder(SavedSFState::kNozzles));
    EXPECT_EQ(state().GetDefaultFolder(0), nullptr);
    EXPECT_EQ(state().GetDefaultFolder(11), nullptr);
    EXPECT_EQ(SavedSFState::KindNamed("FileSaveAs"), SavedSFState::kSaveAs);
    // An unknown name gives kKindCount, which is one past the last valid kind.
    EXPECT_EQ(SavedSFState::KindNamed("Nothing"), SavedSFState::kKindCount);
}

TEST_F(RememberedFolders, TheRecordReadsBackToTheSameFoldersAfterARestart) {
    *state().Open() = tmp / "open";
    *state().SaveAs() = tmp / "saved";
    *state().Folder(SavedSFState::kWeavings) = tmp / "open";  // a kind the record does not keep
    const short file = Settings();
    ASSERT_TRUE(state().SaveLocations());
    CloseResFile(file);

    SavedSFState::finalize();
    state().Initialize(tmp / "docs", tmp / "colors");
    *state().Lumivar() = tmp / "program";
    // Opening and closing the file without a change must leave the record in it.
    CloseResFile(Settings());
    const short again = Settings();
    Handle h = Get1Resource(kSavedSFStateType, kSavedSFStateID);
    ASSERT_NE(h, nullptr);
    Str255 name{};
    short id = 0;
    ResType type = 0;
    GetResInfo(h, &id, &type, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Saved SF State");
    // Lets go of the loaded copy, so that ReadLocations has to fetch the record itself.
    ReleaseResource(h);
    state().ReadLocations();
    CloseResFile(again);
    EXPECT_EQ(*state().Open(), tmp / "open");
    EXPECT_EQ(*state().SaveAs(), tmp / "saved");
    EXPECT_EQ(*state().Folder(SavedSFState::kWeavings), tmp / "docs");
    EXPECT_EQ(*state().ColorSets(), tmp / "colors");
    // Libraries was recorded as docs, which still exists, so the Lumivar folder set above does not
    // take its place.
    EXPECT_EQ(*state().Libraries(), tmp / "docs");
}

TEST_F(RememberedFolders, AFolderThatIsGoneIsNotSetAndTheLibrariesTakeTheProgramsFolder) {
    *state().Open() = tmp / "open";
    *state().Libraries() = tmp / "saved";
    *state().ColorMixerColors() = tmp / "saved";
    const std::vector<UInt8> record = state().Encode();
    std::filesystem::remove(tmp / "saved");
    *state().Lumivar() = tmp / "program";
    // A missing folder does not make the record invalid: Decode succeeds and leaves that entry
    // empty. Filling the gap with the Lumivar folder is done by ReadLocations, as checked further
    // down.
    ASSERT_TRUE(state().Decode(record.data(), record.size()));
    EXPECT_EQ(*state().Open(), tmp / "open");
    EXPECT_EQ(*state().Libraries(), "");
    const short file = Settings();
    Handle h = NewHandle(Size(record.size()));
    std::memcpy(*h, record.data(), record.size());
    AddResource(h, kSavedSFStateType, kSavedSFStateID, reinterpret_cast<const unsigned char*>("\0"));
    state().ReadLocations();
    CloseResFile(file);
    EXPECT_EQ(*state().Libraries(), tmp / "program");
    EXPECT_EQ(*state().ColorMixerColors(), tmp / "program");
}

// Slots no kind of this program keeps (a later program's) are written back as they were read,
// whatever they hold; a damaged record leaves what was kept of them alone.
TEST_F(RememberedFolders, SlotsOfALaterProgramAreKeptAsFound) {
    *state().Open() = tmp / "open";
    std::vector<UInt8> record = state().Encode();
    // A slot is a two-byte kind, a two-byte length and then the bytes, high byte first: kind 9
    // with 5 bytes here, kind 13 with 2 bytes below. The second one's bytes could not pass as a
    // path, yet they must survive.
    const std::vector<UInt8> later = {0, 9, 0, 5, 'l', 'a', 't', 'e', 'r'};
    const std::vector<UInt8> other = {0, 13, 0, 2, 0xFF, 0};
    record.insert(record.end(), later.begin(), later.end());
    record.insert(record.end(), other.begin(), other.end());
    // Bytes 6 and 7 hold the number of slots, which must match the two just added.
    record[7] = UInt8(record[7] + 2);
    ASSERT_TRUE(state().Decode(record.data(), record.size()));
    EXPECT_EQ(*state().Open(), tmp / "open");
    // Looks for the slot's bytes anywhere, so the test does not depend on the order of slots.
    auto holds = [](const std::vector<UInt8>& bytes, const std::vector<UInt8>& slot) {
        return std::search(bytes.begin(), bytes.end(), slot.begin(), slot.end()) != bytes.end();
    };
    const std::vector<UInt8> again = state().Encode();
    EXPECT_TRUE(holds(again, later));
    EXPECT_TRUE(holds(again, other));
    // Announces one slot but ends right after the eight-byte header.
    const std::vector<UInt8> damaged = {'M', 'M', 'M', 'M', 0, 1, 0, 1};
    EXPECT_FALSE(state().Decode(damaged.data(), damaged.size()));
    EXPECT_TRUE(holds(state().Encode(), later));
    ASSERT_TRUE(state().Decode(again.data(), again.size()));
    // Decoding replaces the kept slots instead of adding to them; otherwise this second round
    // would make the record longer.
    EXPECT_EQ(state().Encode(), again);
}

// A damaged record gives the defaults: nothing of it is taken, and reading it lets it go.
TEST_F(RememberedFolders, ADamagedRecordChangesNothing) {
    *state().Open() = tmp / "open";
    const std::vector<UInt8> good = state().Encode();
    // Shows that the unchanged record is accepted, so each refusal below comes from the one change
    // made to it.
    ASSERT_TRUE(state().Decode(good.data(), good.size()));
    const std::string open = tmp / "open";
    // Overwrites bytes in a copy and never lengthens it, so the change must lie within the good
    // record.
    auto with = [&](size_t at, std::vector<UInt8> bytes) {
        std::vector<UInt8> b = good;
        for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
        return b;
    };
    std::vector<UInt8> longer = good;
    longer.push_back(0);
    std::vector<UInt8> doubled = good;
    // The first slot starts at byte 8 and is the Open folder's. With a path of 20 bytes it covers
    // bytes 8 to 31: 4 for kind and length, then the path. The count is raised as well, so that
    // the repeated kind is the only thing wrong.
    doubled.insert(doubled.end(), good.begin() + 8, good.begin() + 8 + 4 + long(open.size()));
    doubled[7] = UInt8(doubled[7] + 1);
    // The offsets follow the first slot: its length is at 10, where 0x10, 0x00 means 4096 bytes,
    // and its path starts at 12, so 14 is the third character.
    const std::vector<std::vector<UInt8>> damaged = {
        {},
        {'M', 'M', 'M'},
        with(0, {'M', 'M', 'M', 'X'}),
        with(4, {0, 2}),
        with(6, {0xFF, 0xFF}),                     // more folders than it holds
        with(10, {0x10, 0x00}),                    // a length past the end
        std::vector<UInt8>(good.begin(), good.end() - 1),
        longer,
        doubled,                                   // one kind twice
        with(12, {'x'}),                           // a relative path
        with(14, {0}),                             // a zero byte in it
        with(14, {0xC0}),                          // not UTF-8
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        // Each case starts from the defaults. Several of these records hold a sound Open slot
        // before the damage, so a Decode that stored folders as it went would show up in the Open
        // check.
        SavedSFState::finalize();
        state().Initialize(tmp / "docs", tmp / "colors");
        EXPECT_FALSE(state().Decode(damaged[i].data(), damaged[i].size())) << i;
        EXPECT_EQ(*state().Open(), tmp / "docs") << i;
    }
    // Stored and read at start-up: it is let go, and the next save writes a sound one.
    const short file = Settings();
    // Index 4 is the record announcing 65535 folders; adding a case before it in the list would
    // change which one is stored here.
    Handle h = NewHandle(Size(damaged[4].size()));
    std::memcpy(*h, damaged[4].data(), damaged[4].size());
    AddResource(h, kSavedSFStateType, kSavedSFStateID, reinterpret_cast<const unsigned char*>("\0"));
    state().ReadLocations();
    EXPECT_EQ(*state().Open(), tmp / "docs");
    EXPECT_EQ(Get1Resource(kSavedSFStateType, kSavedSFStateID), nullptr);
    ASSERT_TRUE(state().SaveLocations());
    Handle saved = Get1Resource(kSavedSFStateType, kSavedSFStateID);
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(state().Decode(reinterpret_cast<const UInt8*>(*saved), size_t(GetHandleSize(saved))));
    CloseResFile(file);
}

}  // namespace
