#include "app/workspace/FileDialogLocations.h"

#include <sys/stat.h>

#include <cstdlib>

#include "app/contents/ContentsManager.h"
#include "core/KVStringUTF8.h"

namespace {

bool is_folder(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::wstring RememberingFileDialogLocation::get() {
    if (!mChosen.empty() && is_folder(TKVStringUTF8(mChosen).StrGet())) return mChosen;
    return std::wstring(TKVStringUTF8(defaultFolder().c_str()));
}

std::string FileDialogLocation_DefaultsToDocumentFolder::defaultFolder() const {
    const char* home = std::getenv("HOME");
    const std::string base = home && *home ? home : "/";
    const std::string documents = base + (base == "/" ? "" : "/") + "Documents";
    return is_folder(documents) ? documents : base;
}

std::string FileDialogLocation_SupportFolder::defaultFolder() const {
    return ContentsManager::GetInstance().GetUserFolder();
}
