#include "app/dialogs/GridOptionsDialog.h"

#include <cstdio>

#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/NumericFields.h"
#include "commands/menus/MenuUpdate.h"
#include "effects/frame/EffectFrame.h"
#include "painting-aids/grids/GridDefinition.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kDialog = 102, kKindMenu = 92;
enum : short {
    kOK = 1, kCancel = 2, kKind = 3, kSpacingX = 4, kSpacingY = 5, kThickness = 6,
    kLineSwatch = 10, kBackgroundSwatch = 11, kLineFrame = 15, kBackgroundFrame = 17
};
constexpr double kLeast = 0.9, kMostSpacing = 16382, kMostThickness = 1638.2;

UInt32 g_line = 0, g_background = 0;

void swatch(const Rect& box, UInt32 colour) {
    RGBColor c{UInt16((colour >> 16 & 0xFF) * 257), UInt16((colour >> 8 & 0xFF) * 257),
               UInt16((colour & 0xFF) * 257)};
    RGBForeColor(&c);
    PaintRect(&box);
    ForeColor(blackColor);
    FrameRect(&box);
}

void grd_update(DialogRef d, DialogItemIndex item) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    const Rect box = dialog_item_box(d, item);
    if (item == kLineSwatch) swatch(box, g_line);
    if (item == kBackgroundSwatch) swatch(box, g_background);
    if (item == kLineFrame || item == kBackgroundFrame) {
        ForeColor(blackColor);
        FrameRect(&box);
    }
    SetPort(saved);
}

void put(DialogRef d, short item, double pixels) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", pixels);
    SetDialogItemString(d, item, text);
}

}  // namespace

bool grid_options(grid_def* g) {
    if (!g) return false;
    DialogRef d = GetCenterDialogNoShow(kDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    g_line = g->line_color;
    g_background = g->background_color;
    for (short item : {kLineSwatch, kBackgroundSwatch, kLineFrame, kBackgroundFrame}) {
        const Rect box = dialog_item_box(d, item);
        SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(&grd_update), &box);
    }
    short kind = (g->kind >= 1 && g->kind <= 4) ? g->kind : 1;
    const EffectServices& fx = effect_services();
    if (fx.popup_install) fx.popup_install(d, kKind, -1, kKindMenu, &kind);
    put(d, kSpacingX, g->spacing_x);
    put(d, kSpacingY, g->spacing_y);
    put(d, kThickness, g->thickness);
    SelectDialogItemText(d, kSpacingX, 0, 32767);
    InitCursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    modal_menu_state(true);
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel) break;
        if (hit != kOK) continue;
        // An invalid field keeps the dialog open with its alert shown.
        double sx = 0, sy = 0, t = 0;
        if (!GetDoubleIText(d, kSpacingX, &sx, kLeast, kMostSpacing, true) ||
            !GetDoubleIText(d, kSpacingY, &sy, kLeast, kMostSpacing, true) ||
            !GetDoubleIText(d, kThickness, &t, kLeast, kMostThickness, true)) {
            SetPortDialogPort(d);
            continue;
        }
        g->spacing_x = float(sx);
        g->spacing_y = float(sy);
        g->thickness = float(t);
        g->kind = kind;
        g->line_color = g_line;
        g->background_color = g_background;
        g->transparent_background = 0;
        accepted = true;
        break;
    }
    if (fx.popup_terminate) fx.popup_terminate(d);
    modal_menu_state(false);
    DisposeDialog(d);
    return accepted;
}
