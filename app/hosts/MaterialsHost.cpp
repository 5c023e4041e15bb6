#include "app/hosts/MaterialsHost.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/hosts/BrushEngineHost.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "app/files/FileDialogs.h"
#include "app/files/FileTypes.h"
#include "app/resources/StringSubstitution.h"
#include "app/workspace/FileDialogLocations.h"
#include "core/KVStringUTF8.h"
#include "materials/FillPreview.h"
#include "materials/LibraryBrowser.h"
#include "materials/LibraryKinds.h"
#include "materials/Gradient.h"
#include "materials/PaperButton.h"
#include "materials/PaperSelector.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperScripts.h"
#include "materials/PaperTexture.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/system/LaunchServices.h"
#include "tools/fill/BucketScripts.h"

namespace {

short material_stop_alert(short n) { return stop_alert(n); }

using IEventResponderKeeper = const Vexlo::Lumivar::Framework::IEventResponder*;

// The open resource file of that path, or -1.
short open_file_at(const std::string& path) {
    for (short f = GetTopResourceFile(); f != kResFileNotOpened; f = GetNextResourceFile(f))
        if (GetResFilePath(f) == path) return f;
    return kResFileNotOpened;
}

short program_resources() {
    return open_file_at(ProgramFolderPath() + "/" + kProgramResourceFileName);
}

std::vector<short> content_files() {
    ContentsManager& contents = ContentsManager::GetInstance();
    std::vector<short> files;
    for (const std::string& path : {contents.GetLumivarPresetsPath(), contents.GetLumivarSettingsPath()})
        if (short f = open_file_at(path); f != kResFileNotOpened) files.push_back(f);
    return files;
}

std::string kind_folder(short kind) {
    const std::wstring folder = FileLocationMgr::GetDefaultFolder(kind).get();
    return TKVStringUTF8(folder).StrGet();
}

void install_library_hosts() {
    static const LibraryServices library{
        content_files,
        program_resources,
        [] {
            std::vector<short> files = content_files();
            files.push_back(program_resources());
            return files;
        },
        [] { return open_file_at(ContentsManager::GetInstance().GetLumivarSettingsPath()); },
        [](short alert) { return stop_alert(alert); },
        [](const std::string& key) {
            std::string shown;
            CStringSubstitution* names = CStringSubstitution::getInstance();
            return names && names->getDisplayString(key, shown) ? shown : key;
        },
        [](OSType type, std::string& first, std::string& second) {
            for (const FileTypeEntry* e = wp_mac_map; e->type; ++e)
                if (e->type == type) {
                    first = e->ext;
                    second = e->ext2;
                    return true;
                }
            return false;
        },
        [](const std::string& name) {
            OSType type = 0;
            GetFileTypeFromExt(TKVStringUTF8(name.c_str()), &type);
            return type;
        }};
    install_library_services(&library);
    static const LibraryBrowserServices browser{
        [](const std::string& prompt, const std::string& name, OSType type, short kind,
           std::string& path) {
            Str255 p, n;
            p[0] = UInt8(std::min<size_t>(prompt.size(), 255));
            std::memcpy(p + 1, prompt.data(), p[0]);
            n[0] = UInt8(std::min<size_t>(name.size(), 255));
            std::memcpy(n + 1, name.data(), n[0]);
            FSSpec spec{};
            if (!PSaveFileDialog(&spec, p, n, type, FileLocationMgr::GetDefaultFolder(kind))) return false;
            path = spec.parentPath;
            if (!path.empty() && path.back() != '/') path += '/';
            path += std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
            return true;
        },
        kind_folder,
        [](short kind, const std::string& folder) {
            FileLocationMgr::GetDefaultFolder(kind).set(std::wstring(TKVStringUTF8(folder.c_str())));
        },
        [](const std::string& address) {
            CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
            if (!text) return;
            if (CFURLRef url = CFURLCreateWithString(nullptr, text, nullptr)) {
                LSOpenCFURLRef(url, nullptr);
                CFRelease(url);
            }
            CFRelease(text);
        },
        "Lumivar"};
    install_library_browser_services(&browser);
}

// Another paper library, chosen in the library browser; its first paper becomes current.
void do_paper_library() {
    std::string path;
    if (!library_browser(kPaperLibrary, path)) return;
    if (!open_paper_library(path)) {
        stop_alert(14500);
        return;
    }
    Str255 name;
    if (first_paper_name(name)) set_paper(name);
}

}  // namespace

void install_material_services() {
    install_library_hosts();
    install_operation("do_paper_library", do_paper_library);
    static const PaperServices paper{material_stop_alert};
    install_paper_services(&paper);
    install_paper_selector_operations();
    // A played paper of another library is looked for beside the shipped one.
    static const PaperScriptServices paper_scripts{[](const std::string& file_name) {
        const std::string shipped = ContentsManager::GetInstance().GetInstallFolder() + "/" + kDefaultPaperLibrary;
        const std::string path = shipped.substr(0, shipped.find_last_of('/') + 1) + file_name;
        return file_name.find('/') == std::string::npos && std::filesystem::exists(path) ? path : std::string();
    }};
    install_paper_script_services(&paper_scripts);
    static const GradientServices gradient{brush_fore_color, brush_back_color, material_stop_alert};
    install_gradient_services(&gradient);
    // The paper buttons of the framework's layouts reach the library through their responder,
    // registered under its name once its object is part of the program. The reference is kept
    // volatile: an optimised build would drop an unread one, and the object with it.
    static IEventResponderKeeper volatile keep = &g_ClickPaperButton;
    (void)keep;
    fill_gradient.scan = ramp_scan;
    fill_gradient.fit_rect = rectextents;
    fill_gradient.fit_selection = frisketextents;
    fill_gradient.fit_bitset = bitsetextents;
    static const Vexlo::Lumivar::Tools::BucketGradientServices bucket{
        [] {
            init_global_ramp();
            external_set_ramp_type(kRampLinear);
            external_set_ramp_grad_order(0);
        },
        [](SInt32 angle) {
            ramp_angle = angle;
            ramp_changed = true;
        }};
    Vexlo::Lumivar::Tools::install_bucket_gradient_services(&bucket);
    // The gradient squares of the palettes' program-drawn rectangles.
    install_operation("compute_grad_square", +[](char** pic, Rect* area, short status, bool* changed) {
        compute_grad_square(pic, area, status, changed && *changed);
    });
    install_operation("compute_fill_with", compute_fill_with);
    install_operation("compute_linear_grad", +[](char** pic, Rect* area, short status, bool* changed) {
        compute_linear_grad(pic, area, status, changed && *changed);
    });
}

bool open_default_materials() {
    init_global_ramp();
    const std::string path =
        ContentsManager::GetInstance().GetInstallFolder() + "/" + kDefaultPaperLibrary;
    if (!open_paper_library(path)) return false;
    Str255 name;
    if (!first_paper_name(name)) return false;
    // Names are kept in 64-byte buffers.
    cur_grain_name[0] = std::min<UInt8>(name[0], 63);
    std::memcpy(cur_grain_name + 1, name + 1, cur_grain_name[0]);
    Handle record = get_paper_handle_by_name(cur_grain_name);
    if (!record) return false;
    const bool loaded = load_paper_from_handle(record);
    DisposeHandle(record);
    return loaded;
}

Handle current_paper_copy() { return cur_grain_name[0] ? get_paper_handle_by_name(cur_grain_name) : nullptr; }

void follow_document_paper(canvas* doc) {
    if (!doc) return;
    if (!doc->getPaperTexture())
        if (Handle copy = current_paper_copy()) doc->setPaperTexture(copy);
    if (Handle own = doc->getPaperTexture()) load_paper_from_handle(own);
}
