/*
 * Keeps Boolean settings as text lines, reading the file afresh on each call and caching nothing.
 * Both accessors take the path from UserDefaultsPath and recognise a key's line through names_key;
 * a store copies the other lines to memory and then replaces the file.
 */
#include "platform/system/UserDefaults.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/files/FileReplacement.h"
#include "platform/files/Folders.h"

namespace {
// The character after the key must be '=', so "pen" does not match "penSize=true"; the size test
// comes first so that this index exists.
bool names_key(const std::string& line, const std::string& key) {
    return line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
           line[key.size()] == '=';
}
}  // namespace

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
        if (!names_key(line, key)) continue;
        const std::string v = line.substr(key.size() + 1);
        // Any other value is passed over, so "k=true" followed by "k=maybe" still reads true.
        if (v == "true" || v == "false") value = v == "true";
    }
    return value;
}

bool SetUserDefaultBool(const std::string& key, bool value) {
    if (key.empty() || key.size() > 255) return false;
    // The unsigned char matters: isalnum is undefined for negative values other than EOF.
    for (unsigned char c : key)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    const std::string path = UserDefaultsPath();
    if (path.empty()) return false;
    std::ostringstream text;
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            if (!names_key(line, key)) text << line << '\n';
    }
    // Every old line of the key was dropped above, so duplicates collapse into this one at the
    // end.
    text << key << '=' << (value ? "true" : "false") << '\n';
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    FSFileReplacement out(path);
    const std::string bytes = text.str();
    // The chain stops at the first failure, so Commit runs only after a complete write.
    return out.Begin() == noErr && out.Write(bytes.data(), bytes.size()) == noErr &&
           out.Commit() == noErr;
}
