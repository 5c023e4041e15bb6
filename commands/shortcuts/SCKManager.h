// The shortcut-key manager: the interface items (by command name), the command bars and the
// named shortcut tables, one of them active. Items and bars are never freed: menu items keep
// the address of their item, also after the manager is rebuilt.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/table/CommandParams.h"

struct ItemData {
    std::string name;         // the command name; first, as update requests rely on it
    std::string flyout_bar;   // the bar that the item's submenu shows; empty for none
};

struct BarData {
    std::string name;
    std::vector<std::string> items;  // in file order; "MenuFile|(-" is a separator
    std::set<std::string> not_customizable;
    std::set<std::string> indented;
    std::set<std::string> read_only;
};

// Packed key codes: the character in bits 0-7, a virtual key in bits 8-15 when the character
// is not printable ASCII, and the modifiers.
constexpr uint32_t kSCKCommand = 0x01000000;
constexpr uint32_t kSCKShift = 0x02000000;
constexpr uint32_t kSCKOption = 0x08000000;
constexpr uint32_t kSCKControl = 0x10000000;

constexpr const char* kSeparatorName = "MenuFile|(-";

class CSCKManager {
public:
    using Table = std::map<uint32_t, std::string>;

    static CSCKManager& Instance();
    static void ResetInstance();

    // Records that live as long as the program, for the item and bar lists.
    static ItemData* NewItem();
    static BarData* NewBar();

    static void NewMap(const std::string& name);
    static void SwitchTable(const std::string& name);
    static void AddBar(BarData* bar);
    static void AddItem(ItemData* item);
    static void AddHandler(uint32_t key, const char* name);
    static void UpdateSCK(uint32_t key, const std::string& name);
    static void DeleteKey(uint32_t key);

    static std::string GetSCKGuid(uint32_t key);
    static CMDHandler GetHandler(uint32_t key);
    static unsigned int GetCommandID(const std::string& name);
    static uint32_t GetSCKey(const std::string& name);
    static ItemData* GetItem(const std::string& name);
    static const std::list<BarData*>& GetBarList();
    static BarData* GetBar(const std::string& name);
    static void UpdateCtrlAltModifiers() {}

    // Reads "ItemData.xml", "CommandBars.xml" and "ShortcutKeyTable.xml" from the program's
    // localised resources, always all three; true when all three parsed. What a file added
    // before an error stays. LastError tells what failed.
    static bool ReadSCKTable();
    // Starts again from an empty manager and reads the three files.
    static bool InitSCKHandlers();
    // Reads one interface file into the manager.
    static bool ReadConfigFile(const std::string& name);
    static const std::string& LastError();
    // The boolean user default an item's "enable-key" names; absent defaults are false. Without
    // a lookup the user's own defaults are read.
    using UserDefaultLookup = bool (*)(const std::string& name);
    static void SetUserDefaultLookup(UserDefaultLookup lookup);

    // The keys of the active table as read from the program's files, kept as the factory set
    // of the settings file (and as its first set when it has none), and the user's sets there.
    // An empty table is never stored; a set or factory set that is not there changes nothing.
    static void SaveFactoryDefault();
    static const Table& FactoryDefault();
    static void ResetToFactoryDefault();
    // The current set of the settings file, and a set by id.
    static void ReadFromSettings();
    static void ReadFromSettings(short id);
    static void WriteToSettings(short id);
    // Imports a set text file as a new set of that name: its id, or -1 when the file cannot be
    // read (the active table unchanged then). The first mapping of a key stays.
    static short OpenSet(const std::string& path, const std::string& name);
    // Exports the active table as a set text file; false when it cannot be written.
    static bool SaveSet(const std::string& path);

    // The key part of a key name ("VK_F5"); 0 for a name the table does not know.
    static uint32_t FindVKey(const std::string& name);
    // The active table; none until the first table is made, and after a switch to a name no
    // table has.
    static const Table* ActiveTable();
    static bool HasTable(const std::string& name);

private:
    CSCKManager() = default;

    std::map<std::string, Table> tables_;
    Table* active_ = nullptr;
    std::list<BarData*> bars_;
    std::list<ItemData*> items_;
    // The first item of each name, for the lookups of every menu and shortcut row.
    std::unordered_map<std::string, ItemData*> item_index_;
    Table factory_;
    std::string error_;
};
