/*
 * Connects the pattern code to the program's dialogs, windows and memory pool, and runs the modal
 * dialog that edits a halftone tile. install_patterns_host hands ask_halftone over as a callback.
 * While the dialog runs, its controls change file-level values, and tile_changed redraws the
 * preview from them. The caller's arguments are read when the dialog opens and written back when
 * it is accepted.
 */
#include "app/hosts/PatternsHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/FieldDialog.h"
#include "app/files/FileCommands.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "effects/frame/EffectFrame.h"
#include "effects/patterns/FractalPattern.h"
#include "effects/patterns/Maze.h"
#include "materials/PaperLibrary.h"
#include "materials/halftone/Halftone.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "window/document/DocumentCreation.h"

namespace {

enum : short { kPaperDialog = 108, kNameItem = 3, kWavelengthItem = 4, kAngleItem = 5, kSpotLabel = 6, kSpotItem = 7,
               kPreviewItem = 8 };
enum : short { kWavelengthLabel = 69, kAngleLabel = 70, kSpotMenu = 97 };
constexpr short kLongestName = 31;

// Both are 16.16 fixed point, so 4.5 is held as 294912. They keep their last values after the
// dialog closes.
SInt32 g_wavelength = 0, g_angle = 0;
short g_spot = 1;
// Null outside ask_halftone, which turns tile_changed into a no-op when no dialog is there to draw
// in.
DialogRef g_dialog = nullptr;

// The tile of the dialog's values repeated over the preview; nothing when there is none.
void draw_tile_preview(DialogRef d, DialogItemIndex) {
    const Rect box = effect_item_box(d, kPreviewItem);
    Handle tile = make_halftone(float(g_wavelength / 65536.0), float(g_angle / 65536.0), g_spot);
    if (!tile) return;
    // The tile's side is a 16-bit value at byte 2 of the block, and its texels, one byte each and
    // side bytes to a row, start at byte 22.
    SInt16 side = 0;
    std::memcpy(&side, *tile + 2, 2);
    const int w = box.right - box.left, h = box.bottom - box.top;
    std::vector<UInt32> pixels(size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
    const auto* texels = reinterpret_cast<const UInt8*>(*tile + 22);
    // The remainder wraps the tile in both directions: with a side of 10, preview column 23 reads
    // texel column 3. Multiplying by 0x010101 copies the grey into all three colours, so 0x80
    // becomes 0xFF808080.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | UInt32(texels[(y % side) * side + x % side]) * 0x010101u;
    // texels points into this handle, so it can be released only once the loop has finished.
    DisposeHandle(tile);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    // CopyBits tints its result with the port's colours; black on white leaves the pixels as they
    // are.
    ForeColor(blackColor);
    BackColor(whiteColor);
    PixMap map;
    map.baseAddr = reinterpret_cast<Ptr>(pixels.data());
    map.rowBytes = SInt32(w) * 4;
    map.bounds = {0, 0, short(h), short(w)};
    const Rect from{0, 0, short(h), short(w)};
    CopyBits(&map, GetPortBitMapForCopyBits(GetDialogPort(d)), &from, &box, srcCopy, nullptr);
    QDFlushPortBuffer(GetDialogPort(d), nullptr);
    SetPort(saved);
}

void tile_changed() {
    if (g_dialog) draw_tile_preview(g_dialog, kPreviewItem);
}

// Returns 1 when accepted, 0 when cancelled and -1 when the dialog or its controls could not be
// made. The four arguments are changed only on 1.
int ask_halftone(unsigned char* name, float* wavelength, float* angle, SInt16* spot) {
    DialogRef d = open_field_dialog(kPaperDialog, nullptr, kNameItem,
                                    std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    if (!d) return -1;
    g_wavelength = SInt32(std::trunc(double(*wavelength) * 65536.0 + 0.5));
    g_angle = SInt32(std::trunc(double(*angle) * 65536.0 + 0.5));
    g_spot = std::clamp<short>(*spot, 1, 8);
    // The rows point at the globals, so the sliders and the preview share one set of values. In
    // 16.16, 0x10000 is 1.0, 0x640000 is 100.0 and 0x32440 is about 3.1416.
    EffectSliderRow rows[2] = {
        {kWavelengthItem, kWavelengthLabel, 0x10000, 0x640000, 0x10000, &g_wavelength, false, tile_changed},
        {kAngleItem, kAngleLabel, 0, 0x32440, 0x477, &g_angle, false, tile_changed, nullptr, true},
    };
    const EffectServices& svc = effect_services();
    g_dialog = d;
    effect_user_item(d, kPreviewItem, draw_tile_preview);
    const bool made = effect_make_sliders(d, rows, 2);
    // The popup is tried only after the sliders succeed. A null here skips the loop below and ends
    // in -1.
    void* popup = made && svc.popup_install ? svc.popup_install(d, kSpotItem, kSpotLabel, kSpotMenu, &g_spot) : nullptr;
    int answer = 0;
    Str255 typed{0};
    // OK stays dimmed while the name is empty.
    auto ok_state = [d] {
        ControlRef ok = nullptr;
        if (GetDialogItemAsControl(d, 1, &ok) == noErr && ok)
            HiliteControl(ok, GetDialogItemString(d, kNameItem).empty() ? 255 : 0);
    };
    while (made && popup) {
        ok_state();
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        ok_state();
        if (hit == 2) break;
        if (hit == 1) {
            const std::string text = GetDialogItemString(d, kNameItem);
            // An empty name is refused here as well as by the dimmed button.
            if (text.empty()) continue;
            // A name of 31 bytes passes; one of 32 raises the alert and leaves the dialog open
            // with its values intact.
            if (text.size() > size_t(kLongestName)) {
                stop_alrt(kPaperNameTooLongAlert);
                continue;
            }
            typed[0] = UInt8(text.size());
            std::memcpy(typed + 1, text.data(), text.size());
            answer = 1;
            break;
        }
        if (hit == kWavelengthItem || hit == kAngleItem) {
            if (effect_slider_item(d, rows, 2, hit)) tile_changed();
        } else if (hit == kSpotItem && svc.popup_respond && svc.popup_respond(popup)) {
            tile_changed();
        }
    }
    if (!made || !popup) answer = -1;
    // The controls are taken down while the dialog still exists, and g_dialog is cleared before
    // the dialog ends so that no late redraw can reach it.
    effect_dispose_sliders(rows, 2);
    if (svc.popup_terminate) svc.popup_terminate(d);
    g_dialog = nullptr;
    end_modal_dialog(d);
    if (answer != 1) return answer;
    // Copies the length byte and the text, so the caller's buffer needs room for up to 32 bytes.
    std::memcpy(name, typed, size_t(typed[0]) + 1);
    *wavelength = float(g_wavelength / 65536.0);
    *angle = float(g_angle / 65536.0);
    *spot = g_spot;
    return 1;
}

}  // namespace

DialogRef make_paper_dialog_open() { return g_dialog; }

float make_paper_preview_wavelength() { return float(g_wavelength / 65536.0); }

void install_patterns_host() {
    install_make_fractal_texture();
    install_maze();
    install_operation("do_fractal", do_fractal);
    install_operation("create_maze", create_maze);
    // The unary plus turns the lambda into a plain function pointer, and the wrapper discards any
    // result.
    install_operation("do_make_paper_texture", +[] { do_make_paper_texture(); });
    set_fractal_document_opener([](canvas* doc) { return make_edit_window(doc, false, nullptr); });
    set_fractal_memory_query([] { return RIP_pool()->GetTotalMemForApp(); });
    // Read at each call, so a later change of the paper colour is seen.
    set_fractal_paper_colour([] { return new_picture_paper_color; });
    set_halftone_dialog(ask_halftone);
}
