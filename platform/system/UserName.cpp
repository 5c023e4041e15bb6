/*
 * Looks the real user up in the user database and turns the chosen name into a new CFString.
 */
#include "platform/system/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

CFStringRef CSCopyUserName(Boolean useShortName) {
    std::string name;
    passwd entry;
    passwd* found = nullptr;
    // The strings in entry point into this buffer, so it must outlive their copying into name.
    std::vector<char> buf(16384);
    // A user without an entry gives 0 with found left null, hence both tests.
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found) {
        // The full name is the first comma-separated field of the comment.
        std::string full = found->pw_gecos ? found->pw_gecos : "";
        full = full.substr(0, full.find(','));
        name = !useShortName && !full.empty() ? full : std::string(found->pw_name);
    } else if (const char* user = std::getenv("USER")) {
        name = user;
    }
    if (name.empty()) return nullptr;
    return CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8);
}
