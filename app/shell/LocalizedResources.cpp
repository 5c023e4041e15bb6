/*
 * Finds a resource file by name in the install folder, trying the subfolder of the user's language
 * before the folder itself. The lookup is handed to the framework by install_localized_resources
 * and reads the environment afresh on each call.
 */
#include "app/shell/LocalizedResources.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "app/contents/ContentsManager.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"

namespace {

// The language of the user's messages: two lower-case letters, or empty.
std::string language() {
    // The first variable that is set and not empty decides alone: LC_ALL=C with LANG=fr_FR gives
    // no language, as 'C' is not a lower-case letter. "de_DE.UTF-8" gives "de".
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

bool shell_localized_resource(const TKVStringUTF8& name, TKVStringUTF8& path) {
    const std::string file = std::string(name);
    // A resource name is a plain file name.
    if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
        return false;
    const std::string folder = ContentsManager::GetInstance().GetInstallFolder();
    if (folder.empty()) return false;
    const std::string lang = language();
    // For "fr" the order is folder/fr/file, then folder/file. path is written only when a file is
    // found.
    for (const std::string& candidate :
         {lang.empty() ? std::string() : folder + "/" + lang + "/" + file, folder + "/" + file}) {
        if (candidate.empty() || !is_file(candidate)) continue;
        path.FromCPtr(candidate.c_str());
        return true;
    }
    return false;
}

void install_localized_resources() { install_localized_resource_lookup(shell_localized_resource); }
