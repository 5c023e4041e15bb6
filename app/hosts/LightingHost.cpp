/*
 * Connects the lighting, pop art and screen commands to the program by handing them tables of
 * functions and registering their operations by name. install_lighting_host passes the service
 * tables first and then installs the commands that draw on them. The chooser starts in the folder
 * remembered in SavedSFState and writes the new folder back after a successful choice.
 * open_first_lighting_library is separate: it opens the presets file as the lighting library,
 * provided the contents manager already has that file open.
 */
#include "app/hosts/LightingHost.h"

#include <cstring>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/files/FileTypes.h"
#include "app/resources/ResourceFiles.h"
#include "app/resources/StringSubstitution.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/KVStringUTF8.h"
#include "effects/colour/PopArtScreen.h"
#include "effects/filters/LightingLibrary.h"
#include "effects/filters/Lights.h"
#include "fileio/documents/RememberedFolders.h"
#include "materials/LibraryKinds.h"
#include "materials/LibraryMover.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

namespace {

enum : short { kGeneralMessages = 1, kOpenPrompt = 315 };

short open_library(const std::string& path) {
    return open_resource_file(TKVStringUTF8(path.c_str()), fsRdWrPerm, true, true);
}

// Falls back to the key itself when there is no substitution table or no entry for it, so the
// caller has a name to show either way.
std::string display_name(const std::string& key) {
    CStringSubstitution* names = CStringSubstitution::getInstance();
    std::string shown;
    if (!names || !names->getDisplayString(key, shown)) return key;
    return shown;
}

bool choose_library(std::string* path) {
    unsigned char prompt[256] = {0};
    GetIndString(prompt, kGeneralMessages, kOpenPrompt);
    unsigned char name[256] = {0};
    short volume = 0;
    long directory = 0;
    SFDirectory start;
    SavedSFState* folders = SavedSFState::GetInstance();
    if (folders && !folders->Lightings()->empty())
        std::snprintf(start.path, sizeof start.path, "%s", folders->Lightings()->c_str());
    if (!get_resource_filename(prompt, name, &volume, &directory, kLightingLibraryType, FOUR_CHAR_CODE("LPRE"),
                               FOUR_CHAR_CODE("DED1"), &start))
        return false;
    FSSpec spec{};
    FSRef ref{};
    UInt8 full[1024] = {0};
    // The volume, directory and name become a full path in three steps; if one fails, *path and
    // the remembered folder keep their old values.
    if (FSMakeFSSpec(volume, directory, name, &spec) != noErr || FSpMakeFSRef(&spec, &ref) != noErr ||
        FSRefMakePath(&ref, full, sizeof full) != noErr)
        return false;
    *path = reinterpret_cast<const char*>(full);
    const size_t slash = path->find_last_of('/');
    if (folders && slash != std::string::npos) *folders->Lightings() = path->substr(0, slash);
    return true;
}

}  // namespace

void install_lighting_host() {
    // Static because the installer is given the table's address, which must outlive this call.
    static const LightingServices services{
        open_library,
        [] { return ContentsManager::GetInstance().GetPresetsFileRefNum(); },
        display_name,
        choose_library,
        [] { mv_dialog(kLightingLibrary, nullptr, nullptr); },
        [](short id, bool caution) { return caution ? caution_alrt(id) : stop_alrt(id); }};
    install_lighting_services(&services);
    // The mover starts from the current lighting library; the dialog lists it again on return.
    static const MoverOwner owner{GetLightingRsrcid,
                                  []() -> const std::string& {
                                      // The owner's function returns a reference, so the path is
                                      // kept in a static string that is refreshed at each call.
                                      static std::string path;
                                      path = GetLightingFilePath();
                                      return path;
                                  },
                                  nullptr};
    install_mover_owner(kLightingLibrary, &owner);
    install_lighting();
    install_operation("do_lighting", do_lighting);
    install_pop_art_and_screen();
    install_operation("do_pop_art_fill", do_pop_art_fill);
    install_operation("do_apply_screen", do_apply_screen);
}

bool open_first_lighting_library() {
    ContentsManager& contents = ContentsManager::GetInstance();
    // -1 means the presets file is not open.
    if (contents.GetPresetsFileRefNum() == -1) return false;
    return open_lighting_file(contents.GetLumivarPresetsPath());
}
