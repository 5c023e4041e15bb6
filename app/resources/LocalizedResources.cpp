#include "app/resources/LocalizedResources.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "color/management/ColorProfiles.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "framework/strings/StringTable.h"
#include "framework/xml/XMLDocument.h"

namespace {

// The language of the user's messages: two lower-case letters, or empty.
std::string language() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string s(v);
        if (s.size() >= 2 && std::islower((unsigned char)s[0]) && std::islower((unsigned char)s[1]))
            return s.substr(0, 2);
        return std::string();
    }
    return std::string();
}

bool is_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

namespace {

// Names stay inside the resources folder: relative, without empty, "." or ".." elements.
bool safe_resource_name(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string element = name.substr(start, end - start);
        if (element.empty() || element == "." || element == "..") return false;
        start = end + 1;
    }
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The localised copy first, then the plain one; `want_file` refuses folders.
std::string find_in_resources(const std::string& folder, const std::string& name, bool want_file) {
    const std::string lang = language();
    for (const std::string& candidate :
         {lang.empty() ? std::string() : folder + "/" + lang + "/" + name, folder + "/" + name}) {
        if (candidate.empty()) continue;
        if (want_file ? is_file(candidate) : exists(candidate)) return candidate;
    }
    return std::string();
}

}  // namespace

bool shell_localized_resource(const TKVStringUTF8& name, TKVStringUTF8& path) {
    const std::string file = std::string(name);
    if (!safe_resource_name(file)) return false;
    const std::string folder = ContentsManager::GetInstance().GetInstallFolder();
    if (folder.empty()) return false;
    std::string found = find_in_resources(folder, file, true);
    // "folder/file": the folder is looked up and the rest follows it.
    const size_t slash = file.find('/');
    if (found.empty() && slash != std::string::npos) {
        found = find_in_resources(folder, file.substr(0, slash), false);
        if (!found.empty()) found += file.substr(slash);
    }
    if (found.empty()) return false;
    path.FromCPtr(found.c_str());
    return true;
}

void read_start_up_resources_meanwhile() {
    using Vexlo::Lumivar::Framework::String::Table;
    using Vexlo::Lumivar::XML::ReadAheadFile;
    // Where the lookup will find them; if it finds them elsewhere after all, they are parsed
    // there as without this.
    const std::string folder = DefaultInstallFolder();
    std::vector<ReadAheadFile> files;
    auto add = [&](const char* name, const char* encoding,
                   Vexlo::Lumivar::XML::ReadAheadDigest digest) {
        std::string path = find_in_resources(folder, name, true);
        if (!path.empty()) files.push_back({std::move(path), encoding, digest});
    };
    // The large files start-up's steps read, in the order they read them, each as its reader
    // parses it: the program's texts, the shortcut tables, the menus' labels (the command
    // labels' table, its ampersands taken out).
    for (const Table::File& f : Table::kFiles)
        add(f.name, "UTF-8", Table::readAheadDigest(f.substitute_product_names, f.strip_ampersand));
    for (const char* name : {"ItemData.xml", "CommandBars.xml", "ShortcutKeyTable.xml"})
        add(name, nullptr, nullptr);
    add("MenuStrings.xml", "UTF-8", Table::readAheadDigest(false, true));
    Vexlo::Lumivar::XML::readAheadMeanwhile(std::move(files));
}

void install_localized_resources() {
    install_localized_resource_lookup(shell_localized_resource);
    // The program's own colour profiles, the localised folder first.
    install_profile_folder_lookup(+[] {
        const std::string folder = ContentsManager::GetInstance().GetInstallFolder();
        return folder.empty() ? std::wstring()
                              : utf8_to_w(find_in_resources(folder, "Color Profiles", false));
    });
}
