#include "app/contents/ContentsManager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "app/dialogs/Alerts.h"
#include "app/resources/IndexStrings.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"

#include "brushes/library/BrushContent.h"
#include "fileio/documents/PathNames.h"
#include "fileio/formats/JPEGMaps.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/Events.h"
#include "platform/files/Folders.h"

namespace {

// String list 1003: the folders of the installation folder.
constexpr short kInstallFolderNames = 1003;
constexpr short kLayoutFolderName = 6;

// The user's content goes under the data folder, the settings under the configuration folder.
std::string DefaultFolder(OSType type) {
    FSRef ref;
    if (FSFindFolder(kUserDomain, type, kCreateFolder, &ref) != noErr) return std::string();
    return std::string(ref.path) + "/Lumivar";
}
std::string DefaultUserFolder() { return DefaultFolder(kApplicationSupportFolderType); }
std::string DefaultPreferencesFolder() { return DefaultFolder(kPreferencesFolderType); }

constexpr const char* kSettingsFileName = "/Lumivar Settings";

// Each missing folder on the way down to an absolute path is made, private to the user.
int make_private_folders(const std::string& path) {
    if (path.empty() || path[0] != '/') return ENOENT;
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = slash == std::string::npos ? path : path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// "resources" beside the program, laid out as the source tree's.
std::string DefaultInstallFolder() {
    FSRef ref;
    if (FSGetExecutableRef(&ref) != noErr) return std::string();
    std::string path = ref.path;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash) + "/resources";
}

std::string TrimSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

ContentsManager& ContentsManager::GetInstance() {
    static ContentsManager manager;
    return manager;
}

ContentsManager::ContentsManager()
    : fUser(DefaultUserFolder()), fPreferences(DefaultPreferencesFolder()),
      fInstall(DefaultInstallFolder()) {}

int ContentsManager::Initialize(short, short) {
    if (const int err = make_private_folders(fUser)) return err;
    if (fPreferences == fUser) return 0;
    if (const int err = make_private_folders(fPreferences)) return err;
    // Settings written where they used to live (beside the user's content) move once; a
    // settings file already in its place is never replaced.
    const std::string old_settings = fUser + kSettingsFileName;
    const std::string settings = GetLumivarSettingsPath();
    struct stat st;
    if (::lstat(old_settings.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::lstat(settings.c_str(), &st) != 0 && errno == ENOENT)
        ::rename(old_settings.c_str(), settings.c_str());
    return 0;
}

short ContentsManager::shouldResetUserWorkspace() {
    if (!(GetCurrentKeyModifiers() & shiftKey)) return 2;
    return caution_alrt(320);
}

std::string ContentsManager::GetFolder(short domain) const {
    if (domain == kContentLayoutDomain) {
        std::wstring name;
        if (fInstall.empty() || !GetIndexString(name, kInstallFolderNames, kLayoutFolderName) ||
            name.empty())
            return std::string();
        return fInstall + "/" + w_to_utf8(name);
    }
    return domain == kContentInstallDomain ? fInstall : fUser;
}

bool ContentsManager::GetFSRef(short domain, FSRef* ref) const {
    const std::string folder = GetFolder(domain);
    if (!ref || folder.empty() || folder.size() >= sizeof ref->path) return false;
    std::snprintf(ref->path, sizeof ref->path, "%s", folder.c_str());
    return true;
}

const std::string& ContentsManager::GetUserFolder() const { return fUser; }
const std::string& ContentsManager::GetInstallFolder() const { return fInstall; }

void ContentsManager::SetUserFolder(const std::string& path) {
    fUser = path.empty() ? DefaultUserFolder() : TrimSeparator(path);
    fPreferences = path.empty() ? DefaultPreferencesFolder() : fUser;
}

void ContentsManager::SetInstallFolder(const std::string& path) {
    fInstall = path.empty() ? DefaultInstallFolder() : TrimSeparator(path);
}

std::string ContentsManager::GetLumivarSettingsPath() const {
    return fPreferences + kSettingsFileName;
}

std::string ContentsManager::GetLumivarPresetsPath() const { return fUser + "/Lumivar Presets"; }

std::string ContentsManager::GetDefaultFileName(short kind) {
    switch (kind) {
        case kContentBrushesFolder:
            return "brushes";
        case kContentDefaultBrushLibrary:
            return "Lumivar Brushes";
        case kContentUserPreferences:
            return "UserPrefs.xml";
        case kContentPresetsFolder:
            return "Presets";
        default:
            break;
    }
    // The names of the default libraries are the program's texts.
    short index = 0;
    switch (kind) {
        case 3: index = 6; break;
        case 6: index = 8; break;
        case 7: index = 4; break;
        case 9: index = 27; break;
        case 14: index = 29; break;
        case kContentTrackerList: {
            TKVStringUTF8 name;
            return GetIndexString(name, 1003, 1) ? std::string(name.StrGet()) : std::string();
        }
        default: return std::string();
    }
    TKVStringUTF8 name;
    return GetIndexString(name, 3, index) ? std::string(name.StrGet()) : std::string();
}

void install_contents_services() {
    static const BrushContentServices services = [] {
        BrushContentServices s{};
        s.base_folder = [](short domain) {
            return ContentsManager::GetInstance().GetFolder(domain);
        };
        s.brushes_folder_name = [] {
            return ContentsManager::GetDefaultFileName(kContentBrushesFolder);
        };
        s.settings_file_path = [] {
            return ContentsManager::GetInstance().GetLumivarSettingsPath();
        };
        s.default_library_name = [] {
            return ContentsManager::GetDefaultFileName(kContentDefaultBrushLibrary);
        };
        s.caution_alrt = caution_alrt;
        // A variant saved with its colours takes the current ones.
        s.current_colors = [](UInt32& fore, UInt32& back) {
            fore = fore_rgb_color;
            back = back_rgb_color;
        };
        s.compress_byte_map = jCompressByteMap;
        s.compress_pix_map = jCompressPixMap;
        static_assert(kJPEGTooLargeErr == kPictureTooLarge);
        s.decompress_byte_map = jDecompressByteMap;
        s.decompress_pix_map = jDecompressPixMap;
        return s;
    }();
    install_brush_content_services(&services);
    install_user_folder_source([] { return ContentsManager::GetInstance().GetUserFolder(); });
}
