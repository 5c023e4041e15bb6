#include "app/workspace/SettingsFile.h"

#include <filesystem>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/resources/ResourceFiles.h"
#include "core/KVStringUTF8.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

namespace {

short open_user_resource_file(const std::string& path, bool write, short* previous) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (!write) return -1;
        const std::filesystem::path p(path);
        std::filesystem::create_directories(p.parent_path(), ec);
        FSRef parent;
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(p.parent_path().c_str()), &parent,
                          nullptr) != noErr ||
            create_resource_file(parent, TKVStringUTF8(p.filename().string()), 'pref', 'DED1',
                                 true) != noErr)
            return -1;
    }
    *previous = CurResFile();
    return open_resource_file(TKVStringUTF8(path), write ? fsRdWrPerm : fsRdPerm, true, false);
}

}  // namespace

short open_settings_file(bool write, short* previous) {
    return open_user_resource_file(ContentsManager::GetInstance().GetLumivarSettingsPath(), write,
                                   previous);
}

short open_presets_file(short* previous) {
    *previous = CurResFile();
    return ContentsManager::GetInstance().GetPresetsFileRefNum();
}

void release_presets_file(short file, short previous) {
    if (previous != kResFileNotOpened && previous != file) UseResFile(previous);
}

void close_settings_file(short file, short previous) {
    CloseResFile(file);
    if (previous != kResFileNotOpened && previous != file) UseResFile(previous);
}
