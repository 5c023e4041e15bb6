#include "app/contents/ContentsManager.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/dialogs/Alerts.h"
#include "app/resources/IndexStrings.h"
#include "app/startup/BrandedWindow.h"
#include "app/workspace/CategoryNames.h"
#include "app/workspace/WorkspaceSelection.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"

#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushSelectors.h"
#include "fileio/documents/PathNames.h"
#include "fileio/formats/JPEGMaps.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/Events.h"
#include "platform/files/Folders.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Dialogs.h"

namespace {

// String list 1003: the folders of the installation folder.
constexpr short kInstallFolderNames = 1003;
constexpr short kApplicationFolderName = 2;
// A content file of the workspace that cannot be opened; its name is the third parameter.
constexpr short kContentFileAlert = 252;
// Messages of the general list: a workspace folder read but not written.
constexpr short kGeneralMessages = 1, kWorkspaceNotKept = 726;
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
constexpr const char* kPresetsFileName = "Lumivar Presets";
constexpr const char* kWorkspacesFolderName = "Workspaces";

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

bool is_real_folder(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_absent(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Removes a folder with everything in it, only when it is the workspaces folder itself or a
// real folder (not a link) directly inside it: a name that went wrong never removes anything
// else. Links inside are removed, never followed.
void remove_workspace_tree(const std::string& folder, const std::string& workspaces) {
    if (folder.empty() || workspaces.empty() || !is_real_folder(folder)) return;
    if (folder != workspaces) {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || folder.substr(0, slash) != workspaces ||
            !IsUsableWorkspaceName(folder.substr(slash + 1)))
            return;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// The names in a folder, listed before anything in it moves.
std::vector<std::string> entry_names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// Moves an entry to a name that nothing holds yet; an entry already there stays, and so does
// the one that would have replaced it.
void move_unless_there(const std::string& from, const std::string& to) {
    if (is_absent(from)) return;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ||
        (errno != EINVAL && errno != ENOSYS))
        return;
#endif
    if (is_absent(to)) ::rename(from.c_str(), to.c_str());
}

// The flat layout of before: every entry of the content folder but the workspaces folder goes
// into the workspace's content folder, its preferences file and the settings (at either of
// their earlier places) into the workspace's preferences folder.
void move_flat_layout(const std::string& content, const std::string& preferences,
                      const std::string& workspace, const std::string& workspace_preferences) {
    const std::string prefs_name = ContentsManager::GetDefaultFileName(kContentUserPreferences);
    move_unless_there(preferences + kSettingsFileName, workspace_preferences + kSettingsFileName);
    move_unless_there(content + kSettingsFileName, workspace_preferences + kSettingsFileName);
    if (!prefs_name.empty())
        move_unless_there(content + "/" + prefs_name, workspace_preferences + "/" + prefs_name);
    const std::vector<std::string> names = entry_names(content);
    // The settings and preferences that could not move stay where they are.
    for (const std::string& name : names)
        if (name != kWorkspacesFolderName && name != kSettingsFileName + 1 && name != prefs_name)
            move_unless_there(content + "/" + name, workspace + "/" + name);
}

// A folder of the installation folder named by an entry of string list 1003; empty when either
// has no name.
std::string install_child(const std::string& install, short entry) {
    std::wstring name;
    if (install.empty() || !GetIndexString(name, kInstallFolderNames, entry) || name.empty())
        return std::string();
    return install + "/" + w_to_utf8(name);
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

// "resources" among what ships with the program, laid out as the source tree's.
std::string DefaultInstallFolder() { return ProgramDataFolderPath() + "/resources"; }

ContentsManager::ContentsManager() : fInstall(DefaultInstallFolder()) { Locate(); }

void ContentsManager::Locate() {
    fContentRoot = DefaultUserFolder();
    fPreferencesRoot = DefaultPreferencesFolder();
    fWorkspaces = fContentRoot.empty() ? std::string() : fContentRoot + "/" + kWorkspacesFolderName;
    WorkspaceSelection& selection = WorkspaceSelection::GetInstance();
    selection.SetWorkspacesFolder(fWorkspaces, fPreferencesRoot);
    const std::string name = selection.GetCurrentWSFolderName();
    fUser = fWorkspaces.empty() ? std::string() : fWorkspaces + "/" + name;
    fPreferences = fPreferencesRoot.empty() ? std::string() : fPreferencesRoot + "/" + name;
}

int ContentsManager::Initialize(short, short reset) {
    // A user folder pointed elsewhere holds everything, without workspaces.
    if (fContentRoot.empty() || fPreferencesRoot.empty()) {
        if (const int err = make_private_folders(fUser)) return err;
        return OpenContentItems();
    }
    Locate();
    if (const int err = make_private_folders(fContentRoot)) return err;
    if (const int err = make_private_folders(fPreferencesRoot)) return err;
    if (is_absent(fWorkspaces)) {
        const std::string name = DefaultWorkspaceName();
        const std::string workspace = fWorkspaces + "/" + name;
        const std::string preferences = fPreferencesRoot + "/" + name;
        if (const int err = make_private_folders(workspace)) return err;
        if (const int err = make_private_folders(preferences)) return err;
        move_flat_layout(fContentRoot, fPreferencesRoot, workspace, preferences);
    }
    if (reset == 1) {
        for (const std::string& name : entry_names(fWorkspaces))
            remove_workspace_tree(fPreferencesRoot + "/" + name, fPreferencesRoot);
        remove_workspace_tree(fWorkspaces, fWorkspaces);
    } else if (reset == 3) {
        remove_workspace_tree(fUser, fWorkspaces);
        remove_workspace_tree(fPreferences, fPreferencesRoot);
    }
    if (const int err = make_private_folders(fUser)) return err;
    if (const int err = make_private_folders(fPreferences)) return err;
    return OpenContentItems();
}

// The workspace's folders of content start empty; the presets file is opened, made empty when
// neither the workspace nor the program has one. What cannot be had is said as it is used.
int ContentsManager::OpenContentItems() {
    for (ContentsFolder* folder : {&fTemplatesFolder, &fPresetsFolder})
        folder->Initialize(fInstall, &fUser);
    fTemplatesFolder.Open(GetDefaultFileName(kContentTemplatesFolder), kContentUserDomain, 0, true);
    fPresetsFolder.Open(GetDefaultFileName(kContentPresetsFolder), kContentUserDomain, 0, true);
    GetPresetsFileRefNum();
    return 0;
}

short ContentsManager::GetPresetsFileRefNum() {
    if (fPresets.IsStillOpen() && fPresetsOpenedIn == fUser) return fPresets.GetFRefNum();
    fPresets.SetFRefNum(-1, true);
    fPresetsOpenedIn = fUser;
    if (fUser.empty()) return -1;
    fPresets.Initialize(fInstall, &fUser);
    fPresets.Open(kPresetsFileName, kContentUserDomain, FOUR_CHAR_CODE("pref"));
    return fPresets.GetFRefNum();
}

void ContentsManager::CloseContentFiles() {
    fPresets.Close();
    fPresetsOpenedIn.clear();
}

int ContentsManager::Reinitialize() {
    CloseContentFiles();
    return Initialize(0, 2);
}

short ContentsManager::shouldResetUserWorkspace() {
    if (!(GetCurrentKeyModifiers() & shiftKey)) return 2;
    // Resetting every workspace is never the answer of a key press: the question's Reset
    // resets the one in use.
    return caution_alrt(320) == 1 ? 3 : 2;
}

std::string ContentsManager::GetFolder(short domain) const {
    if (domain == kContentLayoutDomain) return install_child(fInstall, kLayoutFolderName);
    if (domain == kContentInstallDomain || domain == kContentBundleDomain) return fInstall;
    if (domain == kContentApplicationDomain) return install_child(fInstall, kApplicationFolderName);
    if (domain == kContentShippedPresetsDomain)
        return fInstall.empty() ? std::string()
                                : fInstall + "/" + GetDefaultFileName(kContentPresetsFolder);
    if (domain == kContentWorkspacesDomain) return fWorkspaces.empty() ? fUser : fWorkspaces;
    return domain == kContentUserDomain ? fUser : std::string();
}

bool ContentsManager::GetFSRef(short domain, FSRef* ref) const {
    const std::string folder = GetFolder(domain);
    if (!ref || folder.empty() || folder.size() >= sizeof ref->path) return false;
    std::snprintf(ref->path, sizeof ref->path, "%s", folder.c_str());
    return true;
}

const std::string& ContentsManager::GetUserFolder() const { return fUser; }
const std::string& ContentsManager::GetInstallFolder() const { return fInstall; }

const std::string& ContentsManager::GetPreferencesFolder() const { return fPreferences; }

void ContentsManager::SetUserFolder(const std::string& path) {
    if (path.empty()) return Locate();
    fUser = fPreferences = TrimSeparator(path);
    fContentRoot.clear();
    fPreferencesRoot.clear();
    fWorkspaces.clear();
}

void ContentsManager::SetInstallFolder(const std::string& path) {
    fInstall = path.empty() ? DefaultInstallFolder() : TrimSeparator(path);
}

std::string ContentsManager::GetLumivarSettingsPath() const {
    return fPreferences + kSettingsFileName;
}

std::string ContentsManager::GetLumivarPresetsPath() const {
    return fUser + "/" + kPresetsFileName;
}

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
        case kContentTemplatesFolder:
            return "Templates";
        case kContentAutoPaintingStyles:
            return "Auto Painting Styles";
        case kContentSmartStrokeStyles:
            return "Smart Stroke Styles";
        case kContentCustomAutoPaintingStyle:
            return "Custom AP Style.xml";
        default:
            break;
    }
    // The names of the default libraries are the program's texts.
    short index = 0;
    switch (kind) {
        // Kind 3 is the selection (path) library, kind 9 the image portfolio.
        case 3: index = 9; break;
        case 4: index = 3; break;
        case 6: index = 8; break;
        case 7: index = 4; break;
        case 9: index = 10; break;
        case 14: index = 29; break;
        case 2: index = 30; break;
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
    // The category selector shows the names of the lookup file beside the installed library,
    // or the user's own names for them.
    static const CategoryNameServices names{
        [](const std::string& folder) { CCategoryNameLookupTable::getInstance().load(folder); },
        [](ConstStr255Param key, StringPtr name) {
            return CCategoryNameLookupTable::getInstance().getName(key, name);
        },
        [](ConstStr255Param name, StringPtr key) {
            return CCategoryNameLookupTable::getInstance().getKey(name, key);
        }};
    install_category_name_services(&names);
    install_content_file_alert([](const std::string& name) {
        Str255 shown;
        TKVStringUTF8(name).ToPPtr(shown);
        ParamText(nullptr, nullptr, nullptr, shown);
        stop_alrt(kContentFileAlert);
    });
    install_content_not_kept_alert([](const std::string& folder) {
        TKVStringUTF8 format;
        GetIndexString(format, kGeneralMessages, kWorkspaceNotKept);
        stop_alert_text(fill_first_path(format.StrGet(), "%s", folder));
    });
    install_content_copy_notice([](const std::string& name) {
        set_splash_screen_info(L"", std::wstring(TKVStringUTF8(name)));
    });
    install_user_folder_source([] { return ContentsManager::GetInstance().GetUserFolder(); });
}
