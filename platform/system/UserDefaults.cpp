#include "platform/system/UserDefaults.h"

#include <fstream>

#include "platform/files/Folders.h"

std::string UserDefaultsPath() {
    FSRef folder;
    if (FSFindFolder(kUserDomain, kPreferencesFolderType, kDontCreateFolder, &folder) != noErr)
        return std::string();
    std::string path = folder.path;
    if (path.empty()) return path;
    if (path.back() != '/') path += '/';
    return path + "Lumivar/UserDefaults";
}

bool GetUserDefaultBool(const std::string& key) {
    if (key.empty()) return false;
    const std::string path = UserDefaultsPath();
    if (path.empty()) return false;
    std::ifstream in(path);
    bool value = false;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
            line[key.size()] != '=')
            continue;
        const std::string v = line.substr(key.size() + 1);
        if (v == "true" || v == "false") value = v == "true";
    }
    return value;
}
