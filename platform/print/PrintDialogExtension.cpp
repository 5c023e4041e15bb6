/*
 * Finds the extension modules in one folder, loads them and keeps their plug-in objects for the
 * Print dialog. The search runs on the first request after the folder is set, and its plug-ins and
 * notes are kept in this file's globals until another folder is set. Panels are made afresh at
 * each call and belong to the caller.
 */
#include "platform/print/PrintDialogExtension.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

#include "platform/system/TrustedModule.h"

namespace {

std::string g_folder;
bool g_looked = false;
std::vector<std::unique_ptr<PDEPlugIn>> g_plugins;
std::vector<std::string> g_notes;

bool ends_with(const std::string& s, const std::string& end) {
    // The strict comparison refuses a name that is nothing but the ending.
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// "<Name>.plugin/<Name>.so" in the folder, opened when it is the user's own code.
void look() {
    // Set before any early return, so a missing folder is not searched again at each request.
    g_looked = true;
    if (g_folder.empty()) return;
    DIR* dir = ::opendir(g_folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name[0] != '.' && ends_with(name, ".plugin")) names.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting keeps the order of plug-ins, and so of tabs, the same.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string folder = g_folder + "/" + name;
        // ".plugin" has 7 characters: "Foo.plugin" gives "Foo.plugin/Foo.so".
        const std::string path = folder + "/" + name.substr(0, name.size() - 7) + ".so";
        if (!IsTrustedModuleFile(path)) {
            g_notes.push_back(name + " left out: its module is missing or others may write it");
            continue;
        }
        // RTLD_NOW makes a missing function fail here, where it can be noted, and not at a later
        // call. RTLD_LOCAL keeps one module's symbols from serving another.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = ::dlerror();
            g_notes.push_back(name + " left out: " + (why ? why : "it cannot be loaded"));
            continue;
        }
        auto create = reinterpret_cast<PDECreatePlugInProc>(::dlsym(module, kPDECreatePlugInSymbol));
        PDEPlugIn* plugin = create ? create(folder.c_str()) : nullptr;
        if (!plugin) {
            g_notes.push_back(name + " left out: it made no plug-in");
            continue;
        }
        g_plugins.emplace_back(plugin);
    }
}

}  // namespace

void PMSetDialogExtensionFolder(const std::string& folder) {
    // Setting the same folder again keeps the plug-ins already made.
    if (folder == g_folder) return;
    // The modules stay open (their code may still be in use); another folder is looked at anew.
    // Panels live only for one showing, so no panel outlives its plug-in.
    g_folder = folder;
    g_looked = false;
    g_plugins.clear();
    g_notes.clear();
}

// The pointers are borrowed and end when another folder is set.
std::vector<PDEPlugIn*> PMDialogExtensions(std::vector<std::string>* notes) {
    if (!g_looked) look();
    if (notes) *notes = g_notes;
    std::vector<PDEPlugIn*> plugins;
    for (const auto& p : g_plugins) plugins.push_back(p.get());
    return plugins;
}

std::vector<std::unique_ptr<PDEPanel>> PMApplicationPanels(PDEPluginCallback* host) {
    std::vector<std::unique_ptr<PDEPanel>> panels;
    for (PDEPlugIn* plugin : PMDialogExtensions())
        for (auto& p : plugin->panelsForType(kPDEApplicationPanelType, host))
            if (p) panels.push_back(std::move(p));
    return panels;
}
