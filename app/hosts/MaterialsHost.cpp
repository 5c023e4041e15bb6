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
#include "materials/FillPreview.h"
#include "materials/Gradient.h"
#include "materials/PaperButton.h"
#include "materials/PaperSelector.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperScripts.h"
#include "materials/PaperTexture.h"
#include "platform/core/MacMemory.h"
#include "tools/fill/BucketScripts.h"

namespace {

short material_stop_alert(short n) { return stop_alert(n); }

using IEventResponderKeeper = const Vexlo::Lumivar::Framework::IEventResponder*;

}  // namespace

void install_material_services() {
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
