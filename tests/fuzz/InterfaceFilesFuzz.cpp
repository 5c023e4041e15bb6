// Hostile interface files: the input split at NUL bytes into the item, bar and shortcut files and
// a layout file. Each is read or refused, the menus are built from every bar within their
// bounds, and the layout tree is read and taken apart, without touching memory the readers do not
// own and without running away in time or stack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "commands/menus/MenuBars.h"
#include "commands/shortcuts/SCKManager.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "framework/xml/XMLDocument.h"
#include "platform/ui/Menus.h"

namespace {

bool lookup(const TKVStringUTF8& name, TKVStringUTF8& path) {
    path.FromCPtr((FuzzFolder() + "/" + std::string(name)).c_str());
    return true;
}

void write(const std::string& name, const std::string& text) {
    if (FILE* f = std::fopen((FuzzFolder() + "/" + name).c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 4)
            parts.emplace_back();
        else
            parts.back() += char(data[i]);
    }
    parts.resize(4);
    write("ItemData.xml", parts[0]);
    write("CommandBars.xml", parts[1]);
    write("ShortcutKeyTable.xml", parts[2]);
    write("Layout.xml", parts[3]);

    install_localized_resource_lookup(lookup);
    CSCKManager::ResetInstance();
    CSCKManager::ReadSCKTable();
    std::vector<std::string> bars;
    for (const BarData* bar : CSCKManager::GetBarList())
        if (bar) bars.push_back(bar->name);
    for (const std::string& bar : bars) InsertContainer(bar, true, false);
    ClearMenuBar();
    g_menuMap.clear();
    s_startingMenuID = kFirstBarMenuID;
    CSCKManager::ResetInstance();
    install_localized_resource_lookup(nullptr);

    Vexlo::Lumivar::XML::Document layout;
    layout.load(FuzzFolder() + "/Layout.xml");
    return 0;
}
