/*
 * Runs the Match Color command from the choice of a source document to the undoable result.
 * do_match_color lists the other open documents in g_offered, shows the dialog through the effect
 * frame and then applies the match to the target. The dialog's sliders work on 16.16 fixed-point
 * numbers in local, and take_sliders turns these into the parameters that the preview and the
 * final run both read through mc_rect. This state is file-wide, and g_offered has to stay filled
 * until the final mc_rect has returned, because source_doc looks the source up there.
 */
#include "effects/colour/MatchColor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/canvas/Canvas.h"
#include "document/undo/UndoPerform.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "painting-aids/underpainting/ColourMatch.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

// Items 7 to 11 have to stay consecutive and in the order of local and sliders, since item -
// kColour is the index into both.
enum : short {
    kOK = 1, kCancel = 2, kReset = 3, kPreview = 4, kSourceTitle = 5, kSourceItem = 6, kColour = 7,
    kColourSpread = 8, kBrightness = 9, kBrightnessSpread = 10, kIntensity = 11,
};
// The sliders' titles, one a slider.
enum : short { kLabels = 17012 };
enum : short { kTexts = 17010, kNoSourceText = 1, kMessageList = 17010 };

std::vector<MatchColorSource> (*g_sources)() = nullptr;
std::vector<MatchColorSource> g_offered;  // while the dialog is open
canvas* g_target_doc = nullptr;
// 16.16 fixed point, 65536 being 1.0, in the order colour, colour spread, brightness, brightness
// spread, intensity. Each slider is made with the address of its element here.
SInt32 local[5] = {0, 0, 0, 0, 0};
void* sliders[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
void* g_popup = nullptr;
MatchColorParams g_kept;
bool g_made = false;

// Rounds to the nearest step: 0.5 becomes 32768 and -1.0 becomes -65536.
SInt32 fixed_of(double v) { return SInt32(std::lround(v * 65536.0)); }

// The sliders' values into the parameters.
void take_sliders() {
    MatchColorParams& p = match_color_params();
    p.CbCr = local[0] / 65536.0;
    p.CbCr_std = local[1] / 65536.0;
    p.Y = local[2] / 65536.0;
    p.Y_std = local[3] / 65536.0;
    p.intensity = local[4] / 65536.0;
}

canvas* source_doc() {
    // The item counts from 1. With three documents offered, 3 gives g_offered[2], while 0 or 4
    // falls back to the first; an empty list gives null, which mc_rect reports as failure.
    const short n = match_color_params().using_item;
    if (n < 1 || size_t(n) > g_offered.size()) return g_offered.empty() ? nullptr : g_offered.front().doc;
    return g_offered[size_t(n - 1)].doc;
}

// The preview's rows as the colour match gives them, one after another.
UInt32* g_preview_row = nullptr;
short g_preview_rows = 0;
void preview_row(const UInt32* row, short count) {
    if (!g_preview_row) return;
    std::memcpy(g_preview_row, row, size_t(count) * sizeof(UInt32));
    // The pointer moves on by what preview_write_next_scan returns, in pixels; the row count is
    // kept apart for preview_write_end.
    g_preview_row += preview_write_next_scan(g_preview_row, count);
    ++g_preview_rows;
}

// The match over the area: into the target, or in the preview into the dialog's preview alone,
// so that the document keeps its pixels until OK.
bool mc_rect(picture* target, const Rect& area, bool masked, bool with_progress,
             bool preview = false) {
    canvas* source = source_doc();
    if (!source || !target) return false;
    const MatchColorParams& p = match_color_params();
    // The match takes brightness before colour, the reverse of the sliders' order in local.
    if (!preview)
        return underpainting::DoColorMatchEffect(source, target, area, masked, nullptr,
                                                 with_progress, p.Y, p.Y_std, p.CbCr, p.CbCr_std,
                                                 p.intensity);
    // preview_row writes through g_preview_row, so the pointer is set before the match starts.
    // Once writing has started, preview_write_end is called even if the match fails, and the
    // pointer is cleared so that a later stray row is ignored.
    g_preview_row = preview_write_start();
    if (!g_preview_row) return false;
    g_preview_rows = 0;
    const bool ok =
        underpainting::DoColorMatchEffect(source, target, area, masked, preview_row, false, p.Y,
                                          p.Y_std, p.CbCr, p.CbCr_std, p.intensity);
    preview_write_end(g_preview_row, g_preview_rows);
    g_preview_row = nullptr;
    return ok;
}

void changed() { take_sliders(); }

void mc_useritemproc(DialogRef, DialogItemIndex item) {
    if (item >= kColour && item <= kIntensity && sliders[item - kColour] && effect_services().slider_draw)
        effect_services().slider_draw(sliders[item - kColour]);
}

void fill(DialogRef d) {
    const EffectServices& s = effect_services();
    const MatchColorParams& p = match_color_params();
    local[0] = fixed_of(p.CbCr);
    local[1] = fixed_of(p.CbCr_std);
    local[2] = fixed_of(p.Y);
    local[3] = fixed_of(p.Y_std);
    local[4] = fixed_of(p.intensity);
    static const short labels[5] = {1, 2, 3, 4, 5};
    // The two spreads run from -1.0 to 1.0, the other three from 0 to 1.0.
    static const long lows[5] = {0, -65536, 0, -65536, 0};
    g_made = s.slider_make != nullptr;
    // Stops at the first slider that cannot be made. The frame learns of it through ready, and
    // closing disposes of those already made.
    for (short i = 0; i < 5 && g_made; ++i) {
        DialogItemType kind = 0;
        Handle h = nullptr;
        Rect box{0, 0, 0, 0};
        GetDialogItem(d, short(kColour + i), &kind, &h, &box);
        SetDialogItem(d, short(kColour + i), userItem, reinterpret_cast<Handle>(mc_useritemproc), &box);
        sliders[i] = s.slider_make(d, short(kColour + i), kLabels, labels[i], labels, 5, lows[i], 65536, &local[i], 256,
                                   true, changed);
        g_made = sliders[i] != nullptr;
    }
    // The source menu: one item a listed document, in the Windows menu's order.
    MenuRef menu = NewMenu(kMatchColorSourceMenu, reinterpret_cast<const unsigned char*>("\006Source"));
    for (const MatchColorSource& src : g_offered) {
        Str255 title = {0};
        // A Pascal string: the first byte holds the length, so a title is cut at 255 bytes.
        title[0] = UInt8(std::min<size_t>(src.title.size(), 255));
        std::memcpy(title + 1, src.title.data(), title[0]);
        // AppendMenu reads characters such as a semicolon or a bracket as menu markup. Adding a
        // blank item and then setting its text keeps a document's title literal.
        AppendMenu(menu, reinterpret_cast<const unsigned char*>("\001 "));
        SetMenuItemText(menu, CountMenuItems(menu), title);
    }
    MatchColorParams& mp = match_color_params();
    // Put right before the popup is given the address of using_item; the list may have shrunk
    // since the last run.
    if (mp.using_item < 1 || size_t(mp.using_item) > g_offered.size()) mp.using_item = 1;
    g_popup = s.popup_install_menu ? s.popup_install_menu(d, kSourceItem, kSourceTitle, kMatchColorSourceMenu, menu,
                                                          &mp.using_item)
                                   : nullptr;
    // With no popup installed the menu still belongs to this function.
    if (!g_popup) DisposeMenu(menu);
}

bool item(DialogRef d, short hit) {
    const EffectServices& s = effect_services();
    if (hit >= kColour && hit <= kIntensity) {
        void* sl = sliders[hit - kColour];
        if (!sl || !s.slider_click) return false;
        SetPortDialogPort(d);
        if (!s.slider_click(sl, effect_press_point(d))) return false;
        take_sliders();
        return true;
    }
    if (hit == kSourceItem) return g_popup && s.popup_respond && s.popup_respond(g_popup);
    if (hit == kReset) {
        // The same values as the defaults of MatchColorParams; the chosen source is left alone.
        local[0] = local[1] = local[2] = local[3] = 0;
        local[4] = 65536;
        take_sliders();
        for (void* sl : sliders)
            if (sl && s.slider_draw) s.slider_draw(sl);
        return true;
    }
    return false;
}

void closing(DialogRef d) {
    const EffectServices& s = effect_services();
    // Taken by reference so that each entry is cleared, after which match_color_slider gives null.
    for (void*& sl : sliders) {
        if (sl && s.slider_dispose) s.slider_dispose(sl);
        sl = nullptr;
    }
    if (g_popup && s.popup_terminate) s.popup_terminate(d);
    g_popup = nullptr;
}

}  // namespace

MatchColorParams& match_color_params() {
    // Lives as long as the program, so the address of using_item given to the popup stays valid.
    static MatchColorParams params;
    return params;
}

void* match_color_slider(short item) {
    return item >= kColour && item <= kIntensity ? sliders[item - kColour] : nullptr;
}

void install_match_color_sources(std::vector<MatchColorSource> (*sources)()) { g_sources = sources; }

void do_match_color(short mode) {
    EffectRun run;
    if (!effect_target(run, mode != 0)) return;
    g_target_doc = run.doc;
    g_offered.clear();
    // The documents other than the target; with none there is nothing to match to.
    for (const MatchColorSource& s : g_sources ? g_sources() : std::vector<MatchColorSource>{})
        if (s.doc && s.doc != run.doc) g_offered.push_back(s);
    if (g_offered.empty()) {
        if (effect_services().stop_alert) effect_services().stop_alert(kMessageList, kNoSourceText);
        return;
    }
    EffectDialog e;
    e.id = kMatchColorDialog;
    e.preview_item = kPreview;
    e.on_document = false;  // the document may be its own source: its colours are read while the dialog is up
    e.fill = fill;
    e.keep = [] { g_kept = match_color_params(); };
    e.restore = [] { match_color_params() = g_kept; };
    e.item = item;
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        mc_rect(p, visible, masked, false, true);
    };
    e.closing = closing;
    e.ready = [] { return g_made; };
    if (!run_effect_dialog(e, run)) {
        g_offered.clear();
        return;
    }
    // local outlasts the dialog's controls, so the final values can still be read here.
    take_sliders();
    aborted = false;
    // Opened before any pixel changes, because the stopped run below relies on it to put the rows
    // back.
    effect_open_undo(run, kMatchColorUndo, true);
    const bool ok = mc_rect(run.target, run.rect, run.masked, true);
    g_offered.clear();
    if (aborted) {
        // A stopped run puts back the rows it changed.
        aborted = false;
        undo(true);
        return;
    }
    if (ok) effect_finish(run, nullptr);
}
