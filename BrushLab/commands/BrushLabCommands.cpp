/*
 * Turns the canvas commands into a background for the scratch pad. A command handler passes its
 * code and the main buffer to BrushLabCanvasMenu, which picks the colour and calls
 * set_brushlab_fill; that records the choice in the shared BackgroundState, settles the document,
 * refills its pixels and asks for a redraw. The update handlers read the same state to decide
 * which menu item is checked. Work that belongs to the rest of the program goes through the table
 * in g_services, whose entries are tested for null before use.
 */
#include "BrushLab/commands/BrushLabCommands.h"

#include "commands/menus/MenuItems.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillCommand.h"
#include "editing/resample/PixelLoading.h"
#include "platform/resources/Resources.h"

namespace Vexlo::Lumivar::BrushLab {

namespace {

constexpr short kStrings = 800, kColorPrompt = 19;
constexpr short kColorPlane = 0;
// Starts without an alpha byte; BrushLabCanvasMenu adds 0xFF when it makes a background of it, so
// 0x00FF0000 is painted as 0xFFFF0000.
UInt32 g_user_color = 0x00FF0000;
BackgroundServices g_services;

canvas* target() { return canvas::main_buffer; }

void fill_plane(picture* p, UInt32 value) {
    for (short y = 0; y < p->height; ++y)
        for (short x = 0; x < p->width; ++x) save_pixel_layer(p, PictureLayerType(kColorPlane), x, y, value);
}

}  // namespace

// The record is built on the first call and handed out by reference, so a change made through it
// is seen by the commands, their updates and canvas_background alike.
BackgroundState& background_state() {
    static BackgroundState state;
    return state;
}

CanvasBackground& canvas_background() { return background_state().kind; }

void SetBLUserColor(UInt32 rgb) { g_user_color = rgb; }
UInt32 GetBLUserColor() { return g_user_color; }

void install_background_services(const BackgroundServices* services) {
    // The table is copied, so the caller's struct may go away afterwards; the functions it points
    // to must stay callable.
    g_services = services ? *services : BackgroundServices{};
}

void fill_with_document(picture* to, short plane, WindowRef window) {
    if (!to || !window || !g_services.document_of || to->width <= 0 || to->height <= 0) return;
    canvas* from = g_services.document_of(window);
    // An empty source has no pixel to sample, so the target keeps what it had.
    if (!from || from->width <= 0 || from->height <= 0) return;
    for (short i = 0; i < to->height; ++i) {
        const auto sy = SInt16(double(i) * from->height / to->height);
        for (short j = 0; j < to->width; ++j) {
            // Cutting the fraction keeps the index inside the source: for 300 pixels shown in 100,
            // column 99 reads 297; for 100 shown in 300, column 299 reads 99.
            const auto sx = SInt16(double(j) * from->width / to->width);
            save_pixel_layer(to, PictureLayerType(plane), j, i, load_pixel_composited(from, sx, sy));
        }
    }
}

void set_brushlab_fill(canvas* doc, short fillWith, CanvasBackground kind) {
    BackgroundState& s = background_state();
    // Recorded before the null test, so a choice made without a document is still there for a
    // later refill.
    s.kind = kind;
    s.fillWith = fillWith;
    if (!doc) return;
    // What lay over the old background would otherwise stay over the new one.
    if (g_services.settle) g_services.settle(doc);
    switch (kind) {
    case CanvasBackground::kCheckerboard:
        fill_with_checkerboard(doc, kColorPlane, kBLCheckerA, kBLCheckerB, kBLCheckerCell);
        break;
    case CanvasBackground::kImage:
        fill_with_document(doc, kColorPlane, s.imageDocument);
        break;
    default:
        // Only the plain colour, none and pattern kinds reach this, so a checkerboard or image
        // leaves the paper colour alone. The colour picker starts from that paper colour.
        doc->paper_color = s.color;
        // Without the pattern's fill the colour is shown.
        if (fillWith != kBLFillPattern || !g_services.fill_with_pattern || !g_services.fill_with_pattern(doc))
            fill_plane(doc, s.color);
        break;
    }
    if (g_services.redraw) g_services.redraw(doc);
}

void BrushLabCanvasMenu(short code, canvas* doc) {
    if (!doc) return;
    BackgroundState& s = background_state();
    switch (code) {
    case kBLCheckerboard: set_brushlab_fill(doc, kBLFillColor, CanvasBackground::kCheckerboard); break;
    case kBLColor:
        // The user colour 0x336699 becomes the opaque 0xFF336699.
        s.color = 0xFF000000 | g_user_color;
        set_brushlab_fill(doc, kBLFillColor, CanvasBackground::kColor);
        break;
    case kBLNone:
        s.color = 0xFFFFFFFF;
        set_brushlab_fill(doc, kBLFillColor, CanvasBackground::kNone);
        break;
    // s.color is left as it was, and it is what shows if the pattern cannot be filled.
    case kBLPattern: set_brushlab_fill(doc, kBLFillPattern, CanvasBackground::kPattern); break;
    case kBLSelectColor: {
        Str255 prompt{0};
        GetIndString(prompt, kStrings, kColorPrompt);
        UInt32 chosen = 0;
        // Leaving here on a cancel keeps both the user colour and the background as they were.
        if (!g_services.choose_color || !g_services.choose_color(doc->paper_color, chosen, prompt)) return;
        // The picker's alpha is dropped: 0x80336699 is kept as 0x336699 and then made opaque for
        // the background.
        g_user_color = chosen & 0xFFFFFF;
        s.color = 0xFF000000 | g_user_color;
        // A colour chosen over another kind waits for the Color command.
        if (s.kind == CanvasBackground::kColor) set_brushlab_fill(doc, kBLFillColor, CanvasBackground::kColor);
        break;
    }
    default: set_brushlab_fill(doc, s.fillWith, s.kind); break;
    }
}

void CMDCanvasNone(const CMDParams&) { BrushLabCanvasMenu(kBLNone, target()); }
void CMDCanvasColor(const CMDParams&) { BrushLabCanvasMenu(kBLColor, target()); }
void CMDCanvasCheckeredBox(const CMDParams&) { BrushLabCanvasMenu(kBLCheckerboard, target()); }
void CMDCanvasPattern(const CMDParams&) { BrushLabCanvasMenu(kBLPattern, target()); }
void CMDCanvasSelectColor(const CMDParams&) { BrushLabCanvasMenu(kBLSelectColor, target()); }
void SetBrushLabBackgroundImage(short item, canvas* doc) {
    BackgroundState& s = background_state();
    // Items count from 1 and the vector from 0, so item 3 takes imageWindows[2] and needs at least
    // three windows.
    if (item < 1 || size_t(item) > s.imageWindows.size()) return;
    WindowRef window = s.imageWindows[size_t(item - 1)];
    // Tested before anything is recorded, so a closed document leaves the previous background and
    // its check mark in force.
    if (!g_services.document_of || !g_services.document_of(window)) return;
    s.imageItem = item;
    s.imageDocument = window;
    set_brushlab_fill(doc, kBLFillColor, CanvasBackground::kImage);
}

void CMDSetBrushLabBackgroundImage(const CMDParams& p) { SetBrushLabBackgroundImage(p.item, target()); }

namespace {

void check_background(const CMDUpdateParams& p, CanvasBackground shown) {
    CMDGenericUpdate(p);
    // Compares the recorded kind and not the pixels: a pattern that fell back to the colour still
    // checks the pattern item.
    update_item_checked(p, canvas_background() == shown);
}

}  // namespace

void CMDCanvasNoneUpdate(const CMDUpdateParams& p) { check_background(p, CanvasBackground::kNone); }
void CMDCanvasColorUpdate(const CMDUpdateParams& p) { check_background(p, CanvasBackground::kColor); }
void CMDCanvasCheckeredBoxUpdate(const CMDUpdateParams& p) {
    check_background(p, CanvasBackground::kCheckerboard);
}
void CMDCanvasPatternUpdate(const CMDUpdateParams& p) { check_background(p, CanvasBackground::kPattern); }
void CMDSetBrushLabBackgroundImageUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    // Every document of the submenu runs this: only the chosen one's item is checked.
    const BackgroundState& s = background_state();
    // imageItem outlives a switch to another kind, so the kind has to be compared as well as the
    // item.
    update_item_checked(p, s.kind == CanvasBackground::kImage && p.item == s.imageItem);
}

}  // namespace Vexlo::Lumivar::BrushLab

namespace B = Vexlo::Lumivar::BrushLab;

// Each row fills one slot, the command or the update handler, and leaves the other null.
const CommandHook kBrushLabCommandHooks[] = {
    {"CMDCanvasNone", B::CMDCanvasNone, nullptr},
    {"CMDCanvasColor", B::CMDCanvasColor, nullptr},
    {"CMDCanvasCheckeredBox", B::CMDCanvasCheckeredBox, nullptr},
    {"CMDCanvasPattern", B::CMDCanvasPattern, nullptr},
    {"CMDCanvasSelectColor", B::CMDCanvasSelectColor, nullptr},
    {"CMDSetBrushLabBackgroundImage", B::CMDSetBrushLabBackgroundImage, nullptr},
    {"CMDCanvasNoneUpdate", nullptr, B::CMDCanvasNoneUpdate},
    {"CMDCanvasColorUpdate", nullptr, B::CMDCanvasColorUpdate},
    {"CMDCanvasCheckeredBoxUpdate", nullptr, B::CMDCanvasCheckeredBoxUpdate},
    {"CMDCanvasPatternUpdate", nullptr, B::CMDCanvasPatternUpdate},
    {"CMDSetBrushLabBackgroundImageUpdate", nullptr, B::CMDSetBrushLabBackgroundImageUpdate},
};
const size_t kBrushLabCommandHookCount = sizeof kBrushLabCommandHooks / sizeof kBrushLabCommandHooks[0];
