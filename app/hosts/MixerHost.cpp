/*
 * Ties the colour mixer's two kinds of file, its colours and its scratch pad, to file dialogs,
 * stop alerts and palette updates. The operations installed at the end are the way in by name,
 * while quitting and opening a document call in directly. Saving and opening by command first get
 * a path from a dialog, and a cancelled dialog ends the command without a word. Dialog choices,
 * names passed in and opened documents all meet in load_colors and load_pad, which ask for a
 * redraw only after a good read.
 */
#include "app/hosts/MixerHost.h"

#include <string>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/files/FileDialogs.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/FileDialogLocations.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/mixer/MixerFiles.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/KVStringUTF8.h"
#include "fileio/documents/PathNames.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/PascalStrings.h"

namespace {

constexpr short kMixerStrings = 14600;
enum : short {
    // The values follow the order of string list 14600, counting from 1: kNotSaved is item 5 and
    // kColorsNotRead item 7. A new entry in the middle would shift the ones after it.
    kSaveColorsPrompt = 1, kOpenColorsPrompt, kSavePadPrompt, kOpenPadPrompt, kNotSaved, kPadNotRead,
    kColorsNotRead
};
constexpr short kSwatchesCategory = 480;
constexpr UInt32 kColorsType = FOUR_CHAR_CODE("MSWT"), kPadType = FOUR_CHAR_CODE("SCRT");

std::string text(short item) {
    TKVStringUTF8 t;
    GetIndexString(t, kMixerStrings, item);
    return t.StrGet();
}

// The entry's "%s" in order replaced by the values.
std::string filled(short item, std::initializer_list<std::string> values) {
    std::string s = text(item);
    for (const std::string& v : values) {
        const size_t at = s.find("%s");
        // Values left over once the marks run out are dropped, and marks without a value stay in
        // the text.
        if (at == std::string::npos) break;
        s.replace(at, 2, v);
    }
    return s;
}

std::string user_folder() { return ContentsManager::GetInstance().GetFolder(kContentUserDomain); }

bool choose_save(short promptItem, const char* name, UInt32 type, IFileDialogLocations& where, std::string& path) {
    Str255 prompt, suggested;
    GetIndexString(prompt, kMixerStrings, promptItem);
    CopyCStringToPascal(name, suggested);
    FSSpec spec{};
    // False covers both a cancelled dialog and a choice that gives no path; path is written only
    // on success.
    if (!PSaveFileDialog(&spec, prompt, suggested, type, where)) return false;
    TKVStringUTF8 chosen;
    if (!GetPathFromFSSpec(chosen, spec)) return false;
    path = chosen.StrGet();
    return true;
}

bool choose_open(short promptItem, UInt32 type, IFileDialogLocations& where, std::string& path) {
    Str255 prompt;
    GetIndexString(prompt, kMixerStrings, promptItem);
    FSSpec spec{};
    OSType chosen = 0;
    // Only one type is offered, so the type that comes back in chosen is not looked at.
    if (!POpenFileDialog(&spec, &chosen, prompt, 1, &type, where)) return false;
    TKVStringUTF8 p;
    if (!GetPathFromFSSpec(p, spec)) return false;
    path = p.StrGet();
    return true;
}

void load_colors(const std::string& path) {
    if (!load_mixer_colors_file(path)) {
        stop_alert_text(filled(kColorsNotRead, {path}));
        return;
    }
    update_void_dispatcher(kSwatchesCategory, true);
}

void load_pad(const std::string& path) {
    const MixerPadRead read = load_mixer_scratch_file(path);
    // Each result other than kRead stops here, with its reason as the second value of the message.
    if (read != MixerPadRead::kRead) {
        stop_alert_text(filled(kPadNotRead, {path, mixer_pad_read_error(read)}));
        return;
    }
    update_void_dispatcher(kMixerAreaUpdateCategory, true);
}

void save_colors() {
    std::string path;
    // The order of the tests matters: the write is tried only with a chosen path, and the alert
    // comes only when that write fails.
    if (choose_save(kSaveColorsPrompt, kMixerColorsFileName, kColorsType, FileLocationMgr::ColorMixerColors(), path) &&
        !save_mixer_colors_file(path))
        stop_alert_text(filled(kNotSaved, {kMixerColorsFileName, path}));
}

void save_pad() {
    std::string path;
    if (choose_save(kSavePadPrompt, kMixerPadFileName, kPadType, FileLocationMgr::ColorMixerPad(), path) &&
        !save_mixer_scratch_file(path))
        stop_alert_text(filled(kNotSaved, {kMixerPadFileName, path}));
}

void open_colors() {
    std::string path;
    if (choose_open(kOpenColorsPrompt, kColorsType, FileLocationMgr::ColorMixerColors(), path)) load_colors(path);
}

// A null name asks for the file; a name is a full path.
void open_pad(void* name, short, long) {
    std::string path = name ? static_cast<const char*>(name) : "";
    // An empty name asks for the file just as a null one does.
    if (path.empty() && !choose_open(kOpenPadPrompt, kPadType, FileLocationMgr::ColorMixerPad(), path)) return;
    load_pad(path);
}

void first_use() {
    load_mixer_files_at_first_use(user_folder(), ContentsManager::GetInstance().GetFolder(kContentBundleDomain));
    // Sent whatever the load found, since its outcome is not looked at here.
    update_void_dispatcher(kSwatchesCategory, true);
}

}  // namespace

void save_mixer_at_quit() {
    std::string failed;
    const std::string folder = user_folder();
    // Without a user folder there is nowhere to write, so the step ends with no alert.
    if (folder.empty() || ColorMixPersistData(folder, &failed)) return;
    stop_alert_text(filled(kNotSaved, {failed, folder}));
}

bool open_mixer_file(const std::string& path, UInt32 type) {
    if (type == kColorsType) {
        load_colors(path);
        // A failed read has already shown its alert, so the caller has nothing more to report.
        return true;
    }
    if (type == kPadType) {
        load_pad(path);
        return true;
    }
    return false;
}

void install_mixer_host() {
    install_operation("load_mixer_files_at_first_use", first_use);
    install_operation("save_mixer_colors", save_colors);
    install_operation("save_mixer_scratch", save_pad);
    install_operation("load_mixer_colors_from_install_content", open_colors);
    install_operation("load_mixer_scratch", open_pad);
    // The plus turns the lambda into a plain function pointer, the form the other operations are
    // passed in.
    install_operation("ResetColorMixer", +[] { ResetColorMixer(); });
}
