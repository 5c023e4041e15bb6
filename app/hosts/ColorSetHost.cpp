/*
 * Gathers small functions for the colour set's folder, file names, dialogs and alerts into one
 * table that the colour set panels call through. The install function at the end fills that table
 * once, hands over its address and then runs the panels' own installers. Paths travel as
 * std::string, an empty one meaning that no path could be had, while the dialogs and alerts take
 * Pascal strings cut to 255 bytes. The open and save dialogs share one remembered folder.
 */
#include "app/hosts/ColorSetHost.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/files/FileDialogs.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/StringSubstitution.h"
#include "app/workspace/PreferenceRecords.h"
#include "core/KVStringUTF8.h"
#include "fileio/documents/PathNames.h"
#include "palettes/panels/ColorSetDialogs.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSetImages.h"
#include "palettes/panels/ColorSetPalette.h"
#include "palettes/panels/ColorSetWindow.h"
#include "palettes/panels/ColorSets.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr short kContentNames = 3, kColorSetsFolder = 28, kColorSetContent = 14;
constexpr short kOpenPrompt = 227, kSavePrompt = 226;
constexpr short kSyntaxAlert = 294, kFileAlert = 605, kReplaceAlert = 545, kMemoryAlert = 11,
                kLockedAlert = 287, kDeleteAlert = 183, kEmptyAlert = 457;
// choose_file passes the number of these types as a literal 2, so adding a type means changing the
// count there too.
const OSType kColorSetTypes[] = {FOUR_CHAR_CODE("TEXT"), FOUR_CHAR_CODE("LCST")};

// Creates the folder on demand, readable by the user alone. A folder that already exists counts as
// success through EEXIST; a missing name or another mkdir error gives an empty string.
std::string folder() {
    TKVStringUTF8 name;
    if (!GetIndexString(name, kContentNames, kColorSetsFolder) || !*name.StrGet()) return std::string();
    const std::string path = ContentsManager::GetInstance().GetUserFolder() + "/" + name.StrGet();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    return path;
}

std::string default_name() { return ContentsManager::GetDefaultFileName(kColorSetContent); }

// Builds the path without checking that the file exists; it is empty when the install folder is
// unknown.
std::string shipped_file() {
    const std::string install = ContentsManager::GetInstance().GetInstallFolder();
    return install.empty() ? std::string() : install + "/colors/" + default_name();
}

std::string path_of(const FSSpec& spec) {
    TKVStringUTF8 path;
    return GetPathFromFSSpec(path, spec) ? std::string(path.StrGet()) : std::string();
}

SFDirectory& remembered_folder() {
    static SFDirectory dir;
    return dir;
}

bool choose_file(std::string* path) {
    FSSpec spec{};
    OSType type = 0;
    Str255 prompt{};
    GetIndexString(prompt, kOpenPrompt, 1);
    if (!POpenFileDialog(&spec, &type, prompt, 2, kColorSetTypes, nullptr, nullptr, &remembered_folder()))
        return false;
    *path = path_of(spec);
    // False covers both a cancelled dialog and a chosen file whose path cannot be built.
    return !path->empty();
}

bool choose_save_file(const std::string& name, std::string* path) {
    FSSpec spec{};
    Str255 prompt{}, suggested{};
    GetIndexString(prompt, kSavePrompt, 1);
    // Byte 0 of a Pascal string holds its length, so a name of 300 bytes is cut to its first 255.
    suggested[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::copy(name.begin(), name.begin() + suggested[0], suggested + 1);
    if (!PSaveFileDialog(&spec, prompt, suggested, nullptr, nullptr, FOUR_CHAR_CODE("TEXT"),
                         &remembered_folder()))
        return false;
    *path = path_of(spec);
    return spec.name[0] != 0 && !path->empty();
}

// Puts the text in slot n, which must be 0 to 3, and empties the other three, so no text from an
// earlier alert shows up in this one.
void param(short n, const std::string& text) {
    Str255 p0{}, p1{}, p2{}, p3{};
    unsigned char* slots[] = {p0, p1, p2, p3};
    slots[n][0] = UInt8(std::min<size_t>(text.size(), 255));
    std::copy(text.begin(), text.begin() + slots[n][0], slots[n] + 1);
    ParamText(p0, p1, p2, p3);
}

void syntax_alert(long line) {
    param(1, std::to_string(line));
    stop_alrt(kSyntaxAlert);
}

void file_alert(const std::string& name) {
    param(3, name);
    stop_alrt(kFileAlert);
}

short replace_alert() {
    // strnlen stops at the array's size, so a preference that fills the whole field without a
    // terminating zero is still read within bounds.
    param(1, prefs.color_set[0] ? std::string(prefs.color_set, strnlen(prefs.color_set, sizeof prefs.color_set))
                                : default_name());
    return caution_alrt(kReplaceAlert);
}

void memory_alert() { stop_alrt(kMemoryAlert); }
void locked_alert() { stop_alrt(kLockedAlert); }
void empty_alert() { stop_alrt(kEmptyAlert); }
// The first button deletes.
bool delete_alert() { return caution_alrt(kDeleteAlert) == 1; }

std::string display_name(const std::string& name) { return display_string_of(name); }

}  // namespace

void install_color_set_host() {
    // Static because its address is handed out below and must stay valid after this function
    // returns.
    static const ColorSetServices services = [] {
        ColorSetServices s;
        s.folder = folder;
        s.default_name = default_name;
        s.shipped_file = shipped_file;
        s.choose_file = choose_file;
        s.choose_save_file = choose_save_file;
        s.syntax_alert = syntax_alert;
        s.file_alert = file_alert;
        s.replace_alert = replace_alert;
        s.memory_alert = memory_alert;
        s.locked_alert = locked_alert;
        s.display_name = display_name;
        s.delete_alert = delete_alert;
        s.empty_alert = empty_alert;
        return s;
    }();
    install_color_set_services(&services);
    install_color_set_operations();
    install_color_set_scripts();
    install_color_set_editing();
    install_color_set_palette();
    install_color_set_images();
    install_color_set_window();
    install_color_set_dialogs();
}
