// Shortcut sets: the set text reader and writer, the stored key records, and the sets moved
// between the active table, the settings file and set text files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "commands/shortcuts/InterfaceFiles.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/shortcuts/SettingsFileFixture.h"
#include "commands/shortcuts/ShortcutSets.h"
#include "commands/table/CommandTable.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/DiskWaits.h"
#include "tests/support/platform/TempFolder.h"

namespace {

TEST(SetText, LinesGiveTheirMappingsAndBadOnesAreSkipped) {
    const struct {
        const char* text;
        std::vector<KeyMapping> mappings;
    } cases[] = {
        {"MenuFile|File,50331770\r", {{"MenuFile|File", 0x0300007A}}},
        {"MenuFile|File,50331770", {{"MenuFile|File", 0x0300007A}}},  // the last line may lack its end
        {"MenuFile|File 50331770\r", {}},                              // no comma
        {",50331770\r", {}},                                           // no name
        {"MenuFile|File,\r", {}},                                      // no number
        {"MenuFile|File,0\r", {}},                                     // no key
        {"MenuFile|A_Name_Of_Thirty_Seven_Chars,1\r", {}},            // 37 characters
        {"MenuFile|A_Name_Of_Thirty_Six_Charss,1\r", {{"MenuFile|A_Name_Of_Thirty_Six_Charss", 1}}},
        {"A,1\rbad\rB, 2x\r", {{"A", 1}, {"B", 2}}},
        {"A,-1\r", {{"A", 0xFFFFFFFFu}}},
        {"A,99999999999999999999999\r", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_set_text(c.text, std::strlen(c.text)), c.mappings) << c.text;
    // A line longer than 511 characters ends the reading.
    const std::string text = "A,1\r" + std::string(512, 'x') + "\rB,2\r";
    EXPECT_EQ(read_set_text(text.data(), text.size()), (std::vector<KeyMapping>{{"A", 1}}));
}

TEST(SetText, WritesAscendingKeyLinesEndedByCarriageReturns) {
    EXPECT_EQ(write_set_text({{"MenuFile|Save", 0x01000073}, {"MenuFile|File", 0x0300007A}, {"Tab", 0x3009}}),
              "Tab,12297\rMenuFile|Save,16777331\rMenuFile|File,50331770\r");
}

TEST(KeyRecords, PackInKeyOrderAndRefuseNamesThatDoNotFit) {
    const std::string longest(63, 'a'), too_long(64, 'b');
    const std::vector<uint8_t> records = pack_key_records({{"B", 2}, {too_long, 3}, {longest, 1}});
    ASSERT_EQ(records.size(), 2 * kKeyRecordSize);
    EXPECT_EQ(unpack_key_records(records.data(), records.size()),
              (std::vector<KeyMapping>{{longest, 1}, {"B", 2}}));
    // A record without a terminated name and a short tail are left out.
    std::vector<uint8_t> hostile(kKeyRecordSize * 2 + 30, 'z');
    std::memcpy(hostile.data() + kKeyRecordSize, records.data(), kKeyRecordSize);
    EXPECT_EQ(unpack_key_records(hostile.data(), hostile.size()), (std::vector<KeyMapping>{{longest, 1}}));
    EXPECT_TRUE(unpack_key_records(nullptr, 68).empty());
}

class Sets : public ::testing::Test {
protected:
    void SetUp() override {
        files.WriteAll(R"(<itemData guid="MenuFile|Save"/><itemData guid="MenuFile|Open"/>)", "",
                       R"(<table tableID="MainShortcutKeyTable">
                            <keySequence itemRef="MenuFile|Save"><key cmd="true">s</key></keySequence>
                            <keySequence itemRef="MenuFile|Open"><key cmd="true">o</key></keySequence>
                          </table>)");
        ASSERT_TRUE(CSCKManager::ReadSCKTable()) << CSCKManager::LastError();
    }
    static CSCKManager::Table Active() { return *CSCKManager::ActiveTable(); }
    static const CSCKManager::Table& Factory() {
        static const CSCKManager::Table t{{0x01000073, "MenuFile|Save"}, {0x0100006F, "MenuFile|Open"}};
        return t;
    }

    TestSettingsFile settings;
    InterfaceFiles files;
    TestTempFolder temp;
};

TEST_F(Sets, StartUpStoresTheFactorySetAndMakesTheFirstSetOnce) {
    EXPECT_EQ(Active(), Factory());
    const std::vector<StoredSet> sets = stored_sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].id, 1);
    EXPECT_EQ(sets[0].name, "Default Set");
    EXPECT_EQ(current_set_id(), 1);  // no current set stored
    // The user's changed first set is what the next start loads; the factory set stays.
    CSCKManager::UpdateSCK(0x01000070, "MenuFile|Save");
    CSCKManager::WriteToSettings(1);
    settings.Reopen();
    CSCKManager::InitSCKHandlers();
    EXPECT_EQ(Active(), Factory());  // no current set: the factory keys
    set_current_set_id(1);
    settings.Reopen();
    CSCKManager::InitSCKHandlers();
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x01000070), "MenuFile|Save");
    CSCKManager::ResetToFactoryDefault();
    EXPECT_EQ(Active(), Factory());
    EXPECT_EQ(stored_sets().size(), 1u);
    EXPECT_EQ(stored_sets()[0].name, "Default Set");  // a rewrite keeps the name
}

// Found without either set (a first start), the settings file takes the factory set and the
// first set in one replacement of it.
TEST_F(Sets, AFirstStartStoresBothSetsInOneWritingOfTheSettingsFile) {
    const ResFileRefNum program = CurResFile();
    UseResFile(TestSettingsFile::ref());
    for (const ResType type : {kSCKDType, kSCKTType})
        if (Handle h = Get1Resource(type, 1)) {
            RemoveResource(h);
            DisposeHandle(h);
        }
    UpdateResFile(TestSettingsFile::ref());
    UseResFile(program);
    settings.Reopen();
    ASSERT_TRUE(stored_sets().empty());
    DiskWaitRecorder waits;
    CSCKManager::SaveFactoryDefault();
    EXPECT_EQ(waits.Paths().size(), 2u) << "the new file and its folder, once";
    settings.Reopen();
    ASSERT_EQ(stored_sets().size(), 1u);
    EXPECT_EQ(stored_sets()[0].name, "Default Set");
    CSCKManager::DeleteKey(0x01000073);
    CSCKManager::ResetToFactoryDefault();
    EXPECT_EQ(Active(), Factory());
}

// Each start stores the factory keys; the same keys already stored leave the settings file as
// it was (the same file), other keys replace them.
TEST_F(Sets, AStartFindingTheFactorySetStoredLeavesTheSettingsFile) {
    auto inode = [&] {
        struct stat st {};
        return ::stat(settings.Path().c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    settings.Reopen();
    const ino_t stored = inode();
    ASSERT_NE(stored, ino_t(0));
    ASSERT_TRUE(CSCKManager::ReadSCKTable());
    settings.Reopen();
    EXPECT_EQ(inode(), stored) << "the same factory keys were written again";
    EXPECT_EQ(Active(), Factory());
    const ino_t kept = inode();
    files.WriteAll(R"(<itemData guid="MenuFile|Save"/><itemData guid="MenuFile|Open"/>)", "",
                   R"(<table tableID="MainShortcutKeyTable">
                        <keySequence itemRef="MenuFile|Save"><key cmd="true">s</key></keySequence>
                      </table>)");
    ASSERT_TRUE(CSCKManager::ReadSCKTable());
    settings.Reopen();
    EXPECT_NE(inode(), kept);
    CSCKManager::DeleteKey(0x01000073);
    CSCKManager::ResetToFactoryDefault();
    EXPECT_EQ(Active(), (CSCKManager::Table{{0x01000073, "MenuFile|Save"}}));
}

TEST_F(Sets, AnEmptyTableIsNeverStored) {
    for (const auto& [key, name] : Factory()) CSCKManager::DeleteKey(key);
    CSCKManager::WriteToSettings(1);
    CSCKManager::SaveFactoryDefault();
    CSCKManager::ReadFromSettings(1);
    EXPECT_EQ(Active(), Factory());
    CSCKManager::DeleteKey(0x01000073);
    CSCKManager::ResetToFactoryDefault();
    EXPECT_EQ(Active(), Factory());
}

TEST_F(Sets, ExportAndImportGiveTheSameTableAsANewNamedSet) {
    const std::string path = (temp / "Mine.zky");
    ASSERT_TRUE(CSCKManager::SaveSet(path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "MenuFile|Open,16777327\rMenuFile|Save,16777331\r");
    CSCKManager::ResetToFactoryDefault();
    CSCKManager::DeleteKey(0x01000073);
    const short id = CSCKManager::OpenSet(path, "Mine.zky");
    ASSERT_GT(id, 1);
    EXPECT_EQ(Active(), Factory());
    std::vector<StoredSet> sets = stored_sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].id, id);
    EXPECT_EQ(sets[1].name, "Mine.zky");
    // Deleted, the set is gone and loading it changes nothing.
    EXPECT_TRUE(delete_stored_set(id));
    EXPECT_FALSE(delete_stored_set(id));
    CSCKManager::DeleteKey(0x01000073);
    CSCKManager::ReadFromSettings(id);
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x01000073), "");
    // A file that cannot be read leaves the table and the sets alone.
    EXPECT_EQ(CSCKManager::OpenSet((temp / "missing"), "missing"), -1);
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x0100006F), "MenuFile|Open");
    EXPECT_EQ(stored_sets().size(), 1u);
    EXPECT_FALSE(CSCKManager::SaveSet(temp / "no folder/x.zky"));
}

TEST_F(Sets, TheFirstLineOfAKeyKeepsIt) {
    const std::string path = (temp / "Twice.zky");
    std::ofstream(path, std::ios::binary) << "MenuFile|Save,5\rMenuFile|Open,5\r";
    ASSERT_GT(CSCKManager::OpenSet(path, "Twice"), 0);
    EXPECT_EQ(Active(), (CSCKManager::Table{{5, "MenuFile|Save"}}));
}

TEST_F(Sets, AnOlderWorkspaceDropsEverySetForTheFactoryKeys) {
    const std::string path = (temp / "Other.zky");
    std::ofstream(path, std::ios::binary) << "MenuFile|Save,5\r";
    const short id = CSCKManager::OpenSet(path, "Other");
    set_current_set_id(id);
    fall_back_to_factory_shortcuts();
    EXPECT_TRUE(stored_sets().empty());
    EXPECT_EQ(Active(), Factory());
    CSCKManager::DeleteKey(0x01000073);
    CSCKManager::ReadFromSettings();  // its set is gone
    EXPECT_EQ(CSCKManager::GetSCKGuid(0x01000073), "");
}

// Sets written before the studio oils section's command was renamed still reach it.
// Key records stored in the settings file as the set numbered 7.
void store_key_records(const std::vector<uint8_t>& records) {
    short previous = 0;
    const short file = command_settings_services().open_settings_file(true, &previous);
    Handle h = NewHandle(Size(records.size()));
    std::memcpy(*h, records.data(), records.size());
    AddResource(h, kSCKTType, 7, reinterpret_cast<const unsigned char*>("\001x"));
    WriteResource(h);
    ReleaseResource(h);
    command_settings_services().close_settings_file(file, previous);
}

TEST_F(Sets, AKeyStoredUnderARenamedCommandsOldNameFindsTheCommand) {
    const std::string old_name = "MenuWindow|ShowHide_Artists'_Oils",
                      new_name = "MenuWindow|ShowHide_Studio_Oils";
    ASSERT_NE(get_handler(new_name), nullptr);
    // In the settings file.
    store_key_records(pack_key_records({{old_name, 9}}));
    CSCKManager::ReadFromSettings(7);
    EXPECT_EQ(Active(), (CSCKManager::Table{{9, new_name}}));
    EXPECT_EQ(CSCKManager::GetHandler(9), get_handler(new_name));
    EXPECT_EQ(CSCKManager::GetSCKey(old_name), 9u);
    // In an exported set file.
    const std::string path = (temp / "Old.zky");
    std::ofstream(path, std::ios::binary) << old_name << ",5\r";
    ASSERT_GT(CSCKManager::OpenSet(path, "Old"), 0);
    EXPECT_EQ(Active(), (CSCKManager::Table{{5, new_name}}));
}

TEST_F(Sets, AStoredSetOfHostileSizeLoadsOnlyItsWholeRecords) {
    std::vector<uint8_t> records = pack_key_records({{"MenuFile|Open", 9}});
    records.resize(records.size() + 40, 'q');
    store_key_records(records);
    CSCKManager::ReadFromSettings(7);
    EXPECT_EQ(Active(), (CSCKManager::Table{{9, "MenuFile|Open"}}));
}

}  // namespace
