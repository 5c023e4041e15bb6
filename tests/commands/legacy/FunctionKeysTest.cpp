// Function-key assignments: kept as 'PFKY' 1 to 12 of the settings file, copied to and from the
// preferences' record, and only resources of their own size read.
#include "commands/legacy/FunctionKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/shortcuts/SettingsFileFixture.h"
#include "commands/update/LegacyMenuTable.h"
#include "platform/core/MacMemory.h"

namespace {

// Fills a slot as a Pascal string. Clearing it first matters, because the whole slot is saved and
// a test checks that the bytes after the name are zero. The copy has no bound, so the name must be
// at least one byte shorter than the slot.
void put(unsigned char* slot, const std::string& name) {
    std::memset(slot, 0, kFunctionKeySlotSize);
    slot[0] = UInt8(name.size());
    std::memcpy(slot + 1, name.data(), name.size());
}
std::string name(const unsigned char* slot) { return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]); }

// Adds a resource of the given bytes to the settings file.
void store(short id, const std::vector<unsigned char>& bytes) {
    short previous = 0;
    const short file = command_settings_services().open_settings_file(true, &previous);
    // The handle takes whatever length it is given, which lets a test store a resource of the
    // wrong size.
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    // The resource gets a name on purpose: the program saves its own without one, so an empty name
    // later proves that the resource was replaced.
    AddResource(h, kPFKYType, id, reinterpret_cast<const unsigned char*>("\004name"));
    WriteResource(h);
    // After AddResource the handle belongs to the resource file, so it is released as a resource,
    // and only once its bytes are written.
    ReleaseResource(h);
    command_settings_services().close_settings_file(file, previous);
}

// A size of -1 means that no such resource was found.
struct Stored {
    long size = -1;
    std::string name;
    std::vector<unsigned char> bytes;
};
Stored stored(short id) {
    Stored out;
    short previous = 0;
    const short file = command_settings_services().open_settings_file(false, &previous);
    // Get1Resource looks only in the current resource file, so the settings file has to be open
    // here. Everything is copied out before the release, after which the handle is no longer
    // valid.
    if (Handle h = Get1Resource(kPFKYType, id)) {
        out.size = long(GetHandleSize(h));
        out.bytes.assign(reinterpret_cast<unsigned char*>(*h), reinterpret_cast<unsigned char*>(*h) + out.size);
        ResID rid = 0;
        ResType type = 0;
        Str255 n = {};
        GetResInfo(h, &rid, &type, n);
        out.name = std::string(reinterpret_cast<const char*>(n + 1), n[0]);
        ReleaseResource(h);
    }
    command_settings_services().close_settings_file(file, previous);
    return out;
}

class FunctionKeys : public ::testing::Test {
protected:
    // fkeys is global and keeps what the previous test put there, so it is emptied before each
    // test.
    void SetUp() override { init_fkeys(); }
    TestSettingsFile settings;
};

TEST_F(FunctionKeys, WithoutResourcesEverySlotIsEmpty) {
    // Puts a name in a slot so the check can fail: init_fkeys has to clear it, and loading from a
    // file without resources must not bring anything back.
    put(fkeys[3][2], "left over");
    init_fkeys();
    load_fkey_settings();
    for (int k = 0; k < kFunctionKeys; ++k)
        for (int s = 0; s < kFunctionKeySlots; ++s) EXPECT_EQ(fkeys[k][s][0], 0);
}

TEST_F(FunctionKeys, TheRecordsNamesSurviveASaveAndTheNextRun) {
    static fkeys_settings record;
    std::memset(&record, 0, sizeof record);
    record.current_key = 9;
    read_fkeys_settings(&record);
    EXPECT_EQ(record.current_key, 1);  // whatever it held
    put(record.names[0][0], "MenuFile|Save");
    put(record.names[11][3], std::string(63, 'n'));
    write_fkeys_settings(&record);
    for (short id = 1; id <= kFunctionKeys; ++id) {
        const Stored s = stored(id);
        EXPECT_EQ(s.size, 256) << id;  // every key, empty or not
        EXPECT_EQ(s.name, "");
    }
    const Stored first = stored(1);
    // "MenuFile|Save" has 13 characters, so they fill bytes 1 to 13 and the rest of the 64-byte
    // slot, 14 to 63, must be zero.
    EXPECT_EQ(first.bytes[0], 13);
    for (size_t i = 14; i < 64; ++i) EXPECT_EQ(first.bytes[i], 0) << i;
    settings.Reopen();
    // Memory is emptied after the file is reopened, so the names found below can only have come
    // from the file.
    init_fkeys();
    load_fkey_settings();
    EXPECT_EQ(name(fkeys[0][0]), "MenuFile|Save");
    EXPECT_EQ(name(fkeys[11][3]), std::string(63, 'n'));
    EXPECT_EQ(name(fkeys[5][1]), "");
    static fkeys_settings back;
    read_fkeys_settings(&back);
    EXPECT_EQ(name(back.names[0][0]), "MenuFile|Save");
    // Both calls accept a null record and return.
    read_fkeys_settings(nullptr);
    write_fkeys_settings(nullptr);
}

TEST_F(FunctionKeys, AResourceOfAnotherSizeIsSkippedAndReplacedAtTheNextSave) {
    std::vector<unsigned char> short_one(200, 0);
    // The first slot is well formed, so only the size, 200 instead of 256, can be the reason it is
    // not read.
    short_one[0] = 4;
    std::memcpy(short_one.data() + 1, "Oops", 4);
    store(4, short_one);
    std::vector<unsigned char> long_name(256, 'x');
    long_name[0] = 200;  // claims more than a slot holds
    store(5, long_name);
    load_fkey_settings();
    EXPECT_EQ(name(fkeys[3][0]), "");
    // The length is cut to 63, the most that fits in a 64-byte slot after its length byte, and the
    // next save writes back the cut length.
    EXPECT_EQ(name(fkeys[4][0]), std::string(63, 'x'));
    save_fkey_settings();
    const Stored replaced = stored(4);
    EXPECT_EQ(replaced.size, 256);
    EXPECT_EQ(replaced.name, "");
    EXPECT_EQ(stored(5).bytes[0], 63);
}

TEST_F(FunctionKeys, ATornOffPickIsRecorded) {
    set_new_fkey_mitem(130, 4);
    EXPECT_EQ(new_menu_id, 130);
    EXPECT_EQ(new_menu_item_id, 4);
}

}  // namespace
