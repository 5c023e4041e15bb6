// Interface files for tests: written into a temporary folder, or the authored ones of the
// source tree, found through the program's resource lookup.
#pragma once

#include <fstream>
#include <string>

#include "commands/menus/MenuBars.h"
#include "commands/shortcuts/SCKManager.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/Menus.h"

inline std::string& interface_folder() {
    static std::string folder;
    return folder;
}

inline bool interface_lookup(const TKVStringUTF8& name, TKVStringUTF8& path) {
    const std::string full = interface_folder() + "/" + std::string(name);
    if (!std::ifstream(full)) return false;
    path.FromCPtr(full.c_str());
    return true;
}

class InterfaceFiles {
public:
    explicit InterfaceFiles(const std::string& folder = std::string()) {
        interface_folder() = folder.empty() ? temp.path() : folder;
        install_localized_resource_lookup(interface_lookup);
        CSCKManager::ResetInstance();
        ClearMenuBar();
        g_menuMap.clear();
        s_startingMenuID = kFirstBarMenuID;
    }
    ~InterfaceFiles() {
        install_localized_resource_lookup(nullptr);
        CSCKManager::ResetInstance();
        ClearMenuBar();
        g_menuMap.clear();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(temp / name) << text; }
    // The three files, each wrapped in a root element.
    void WriteAll(const std::string& items, const std::string& bars, const std::string& keys) {
        Write("ItemData.xml", "<items>" + items + "</items>");
        Write("CommandBars.xml", "<bars>" + bars + "</bars>");
        Write("ShortcutKeyTable.xml", "<keys>" + keys + "</keys>");
    }

    TestTempFolder temp;
};
