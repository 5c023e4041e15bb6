/*
 * Runs a modal lighting editor that works directly on the document's own impasto data, so sphere
 * and canvas show changes before OK. impasto_dialog copies that data aside, fills slider_values
 * from the settings, builds the controls and loops on ModalDialog; impasto_filter sees the events
 * first and keeps the press point for the handlers. Handlers and live slider callbacks reach the
 * open dialog through g. After a light changes, compute_map must run and preview_stale be set
 * before preview_draw, or the old sphere is drawn again. At the end the result is recorded, or the
 * copy is put back and its map rebuilt.
 */
#include "app/dialogs/ImpastoDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "brushes/wet/ImpastoLighting.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/Dropper.h"
#include "palettes/panels/ShapeDialogs.h"
#include "platform/events/Events.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/qd/Cursors.h"
#include "platform/system/Sound.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EventDelegate.h"

namespace {

constexpr short kDialog = 299, kLabels = 299, kColourPromptList = 14600, kColourPrompt = 8;
// kNoPosition in dialog_position[0] means no window position is saved, so the dialog stays where
// it was centred. kMarkerHalf gives a marker box of 5 + 1 + 5 = 11 pixels a side.
constexpr short kNoPosition = 15555, kOutOfMemoryAlert = 11, kMarkerHalf = 5;
// Dialog item numbers, counted from 1. kAmount to kColour must stay consecutive, because
// impasto_dialog walks that range to install the drawing procedure.
enum : short {
    kOK = 1, kCancel, kAmount, kShine, kPicture, kReflection, kPreview, kBrightness, kConcentration,
    kExposure, kDisplay, kColour, kMarkers, kShown
};
// The dialog-time slider values of the lighting, in their stored order.
enum : int { kBrightnessValue, kExposureValue, kConcentrationValue, kDisplayValue, kAmountValue,
             kShineValue, kPictureValue, kReflectionValue, kValues };

// While a light's slider, the exposure's or the display's is dragged the sphere follows it.
void emap_update();
void exposure_update();
void display_exposure_update();

// One slider: its dialog item, its title's index in the kLabels list, its slot in slider_values,
// its maximum and step in 16.16 fixed point (0x10000 is 1.0), and its kind of readout. Where live
// is null, the setting is taken only once tracking ends.
struct SliderItem {
    short item, label;
    int value;
    SInt32 most, step;
    bool percent;
    slider_action_proc live;
};
// A row's index is also its index in Open::sliders, which slider_of relies on. A step of 655 is
// about one percent of 0x10000, 512 is 1/128, and concentration steps by whole units up to 7.
constexpr SliderItem kSliderItems[] = {
    {kAmount, 2, kAmountValue, 0x20000, 655, true, nullptr},
    {kShine, 3, kShineValue, 0x10000, 655, true, nullptr},
    {kPicture, 4, kPictureValue, 0x10000, 655, true, nullptr},
    {kReflection, 11, kReflectionValue, 0x10000, 655, true, nullptr},
    {kBrightness, 5, kBrightnessValue, 0x20000, 512, false, emap_update},
    {kConcentration, 7, kConcentrationValue, 7 * 0x10000, 0x10000, false, emap_update},
    {kExposure, 6, kExposureValue, 0x20000, 512, false, exposure_update},
    {kDisplay, 8, kDisplayValue, 0x10000, 256, false, display_exposure_update},
};

// A light's marker in the dialog's coordinates, its colour packed as 0x00RRGGBB. Entry i belongs
// to lights[i], so the list is rebuilt whenever lights are added, removed, moved or recoloured.
struct Marker {
    Point centre;
    Rect box;
    UInt32 colour;
};

// State for one run of the dialog. It lives on impasto_dialog's stack and holds the dialog, the
// sliders and the preview pixels; doc and e point into the caller's document.
struct Open {
    canvas* doc = nullptr;
    emap_impasto* e = nullptr;
    DialogRef d = nullptr;
    slider* sliders[std::size(kSliderItems)] = {};
    std::vector<Marker> markers;
    std::vector<UInt32> preview;
    Rect box{0, 0, 0, 0};
};
// Null while no dialog is open. The drawing procedure and the live callbacks test it, since their
// arguments carry no state.
Open* g = nullptr;
// Where the last press in the dialog was, in its window: the mouse may have moved on since.
Point g_press{0, 0};

// Writes a Pascal string: the length goes in text[0] and the characters follow. Adding 32768
// rounds to the nearest percent, so 0x18000 gives 150% and a single step of 655 gives 1%.
void percent_report(long value, unsigned char* text, bool) {
    text[0] = UInt8(std::snprintf(reinterpret_cast<char*>(text + 1), 255, "%ld%%", (value * 100 + 32768) >> 16));
}
void real_report(long value, unsigned char* text, bool) {
    text[0] = UInt8(std::snprintf(reinterpret_cast<char*>(text + 1), 255, "%4.2f", double(value) / 65536.0));
}

// Clamping keeps a component above 1.0 from spilling into its neighbour when the bytes are packed:
// 0.5 gives 128, 1.2 gives 255.
UInt8 channel_byte(float c) { return UInt8(std::clamp(std::lround(c * 255.0f), 0L, 255L)); }

// Rebuilds every marker from the lights. It must run before preview_draw and colour_draw, which
// take positions and colours from the markers and not from the lights.
void recompute_illum() {
    const short W = short(g->box.right - g->box.left), H = short(g->box.bottom - g->box.top);
    g->markers.resize(size_t(g->e->light_count));
    for (int i = 0; i < g->e->light_count; ++i) {
        const illuminant& l = g->e->lights[i];
        Marker& m = g->markers[size_t(i)];
        m.centre = impasto_marker_centre(l.direction, g->box.left, g->box.top, W, H);
        m.box = Rect{SInt16(m.centre.v - kMarkerHalf), SInt16(m.centre.h - kMarkerHalf), SInt16(m.centre.v + kMarkerHalf + 1),
                     SInt16(m.centre.h + kMarkerHalf + 1)};
        m.colour = UInt32(channel_byte(l.color[0])) << 16 | UInt32(channel_byte(l.color[1])) << 8 | channel_byte(l.color[2]);
    }
}

void fore(UInt32 rgb) {
    // Multiplying by 257 spreads a byte over QuickDraw's 16-bit range exactly: 0 stays 0 and 255
    // becomes 65535.
    RGBColor c{UInt16((rgb >> 16 & 255) * 257), UInt16((rgb >> 8 & 255) * 257), UInt16((rgb & 255) * 257)};
    RGBForeColor(&c);
}

void preview_draw() {
    SetPortDialogPort(g->d);
    const short W = short(g->box.right - g->box.left), H = short(g->box.bottom - g->box.top);
    Rect frame = g->box;
    // A marker centred on the sphere's edge reaches up to 6 pixels past the box, so the erased
    // area is 7 pixels larger on each side. Otherwise dragged markers would leave traces there.
    InsetRect(&frame, -7, -7);
    EraseRect(&frame);
    // The sphere is lit again only when marked stale, so a plain redraw or a change of marker
    // visibility reuses the stored pixels.
    if (g->e->preview_stale) {
        display_emap_preview(g->preview.data(), W, H, *g->e, g->e->display_exposure);
        g->e->preview_stale = 0;
    }
    PixMap map;
    map.baseAddr = reinterpret_cast<Ptr>(g->preview.data());
    map.rowBytes = SInt32(W) * 4;
    map.bounds = {0, 0, H, W};
    const Rect from{0, 0, H, W};
    // CopyBits tints its result with the port's foreground and background colours, so they must be
    // black and white for the pixels to arrive unchanged.
    ForeColor(blackColor);
    BackColor(whiteColor);
    CopyBits(&map, GetPortBitMapForCopyBits(GetDialogPort(g->d)), &from, &g->box, srcCopy, nullptr);
    if (g->e->markers_shown) {
        for (size_t i = 0; i < g->markers.size(); ++i) {
            const Marker& m = g->markers[i];
            fore(m.colour);
            PaintOval(&m.box);
            ForeColor(blackColor);
            // The current light's marker gets the thicker outline. The pen goes back to 1
            // afterwards so that later frames are not drawn thick.
            const short pen = i == size_t(g->e->current_light) ? 2 : 1;
            PenSize(pen, pen);
            FrameOval(&m.box);
            PenSize(1, 1);
        }
    }
    // The marker drag draws from its own loop, so the port is flushed here for each new position
    // to reach the screen.
    QDFlushPortBuffer(GetDialogPort(g->d), nullptr);
}

void colour_draw() {
    SetPortDialogPort(g->d);
    Rect r = dialog_item_box(g->d, kColour);
    ForeColor(blackColor);
    FrameRect(&r);
    InsetRect(&r, 1, 1);
    // A negative current_light counts as the first light, and an index past the markers paints
    // black instead of reading beyond the list.
    const size_t current = size_t(std::max<SInt16>(0, g->e->current_light));
    fore(current < g->markers.size() ? g->markers[current].colour : 0);
    PaintRect(&r);
    ForeColor(blackColor);
}

slider* slider_of(short item) {
    for (size_t i = 0; i < std::size(kSliderItems); ++i)
        if (kSliderItems[i].item == item) return g->sliders[i];
    return nullptr;
}

void ip_useritemproc(DialogRef, DialogItemIndex item) {
    if (!g) return;
    if (item == kPreview) preview_draw();
    else if (item == kColour) colour_draw();
    else if (slider* s = slider_of(item)) draw_slider(s);
}

// The light being edited, with the index clamped into the list. At least one light must exist;
// delete_current_light keeps to this by refusing to remove the last one.
illuminant& current() { return g->e->lights[std::clamp<int>(g->e->current_light, 0, g->e->light_count - 1)]; }

void set_light_sliders() {
    // Brightness is rounded to the nearest 16.16 value, so 1.2 becomes 78643. Concentration is a
    // whole number and only needs shifting.
    set_slider(slider_of(kBrightness), long(std::floor(current().brightness * 65536.0f + 0.5f)), false);
    set_slider(slider_of(kConcentration), long(current().concentration) << 16, false);
}

// The preview lit anew from the sliders' values as they are now.
void relight_preview() {
    g->e->compute_map();
    g->e->preview_stale = 1;
    preview_draw();
}

// Runs during a drag. The slider was given the address of its slot in slider_values, so the new
// value is read from there. Only the sphere follows; the document's image waits for light_update
// after the release.
void emap_update() {
    if (!g) return;
    const SInt32* v = g->e->slider_values;
    current().brightness = float(v[kBrightnessValue]) / 65536.0f;
    // Rounds to the nearest whole concentration: 2.5 is 163840, plus 32768 is 196608, which shifts
    // down to 3.
    current().concentration = UInt16((v[kConcentrationValue] + 32768) >> 16);
    relight_preview();
}

void exposure_update() {
    if (!g) return;
    g->e->exposure = float(g->e->slider_values[kExposureValue]) / 65536.0f;
    relight_preview();
}

void display_exposure_update() {
    if (!g) return;
    // Turns 16.16 into the 4096 = 1.0 scale that the preview uses: 0x10000 >> 4 is 4096.
    g->e->display_exposure = SInt16(g->e->slider_values[kDisplayValue] >> 4);
    relight_preview();
}

// The full refresh after a finished change to a light. The map comes first because the sphere is
// lit from it, and the markers come before the two drawing calls that read them. Resetting the
// sliders also snaps concentration to the whole number stored: a drag to 2.6 ends at 3.00.
void light_update() {
    g->e->compute_map();
    g->e->preview_stale = 1;
    recompute_illum();
    set_light_sliders();
    preview_draw();
    colour_draw();
    image_update();
}

void new_light_at(Point p) {
    CEmap& e = *g->e;
    if (e.light_count >= e.light_capacity) {
        SysBeep(1);
        return;
    }
    illuminant& l = e.lights[e.light_count];
    // The slot may still hold a light that was deleted earlier, so it is cleared before the new
    // values go in.
    l = illuminant{};
    impasto_direction_at(p.h, p.v, g->box.left, g->box.top, short(g->box.right - g->box.left),
                         short(g->box.bottom - g->box.top), l.direction);
    l.brightness = 1.2f;
    l.concentration = 4;
    l.color[0] = l.color[1] = l.color[2] = 1.0f;
    // The index is taken before the count grows: with 3 lights, the new one becomes current as
    // number 3 and the count becomes 4.
    g->e->current_light = e.light_count++;
    light_update();
}

// A press on a visible marker selects that light and drags it until the button is released; any
// other press adds a light there. With the markers hidden, each press adds one. The dialog's port
// is set first because TrackMouseLocation with a null port reports points in the current port.
void markers_hit() {
    SetPortDialogPort(g->d);
    Point p = g_press;
    if (g->e->markers_shown) {
        for (size_t i = 0; i < g->markers.size(); ++i) {
            if (!PtInRect(p, &g->markers[i].box)) continue;
            g->e->current_light = SInt16(i);
            // The distance from the press to the marker's centre is kept through the drag so the
            // marker does not jump to the mouse. Pressed at 102 with the centre at 100, dh is -2,
            // and a move to 150 puts the centre at 148.
            const short dh = short(g->markers[i].centre.h - p.h), dv = short(g->markers[i].centre.v - p.v);
            set_light_sliders();
            colour_draw();
            for (;;) {
                const short mx = std::clamp<short>(short(p.h + dh), g->box.left, short(g->box.right - 1));
                const short my = std::clamp<short>(short(p.v + dv), g->box.top, short(g->box.bottom - 1));
                impasto_direction_at(mx, my, g->box.left, g->box.top, short(g->box.right - g->box.left),
                                     short(g->box.bottom - g->box.top), current().direction);
                g->e->compute_map();
                g->e->preview_stale = 1;
                recompute_illum();
                preview_draw();
                MouseTrackingResult r = 0;
                // A tracking error or a cancelled track ends the drag as a release does, keeping
                // the last direction set.
                if (TrackMouseLocation(nullptr, &p, &r) != noErr || r == kMouseTrackingMouseUp ||
                    r == kMouseTrackingUserCancelled)
                    break;
            }
            // During the drag only the sphere was redrawn; this brings the document's image up to
            // date.
            light_update();
            return;
        }
    }
    new_light_at(p);
}

void delete_current_light() {
    CEmap& e = *g->e;
    if (e.light_count < 2) return;
    const int at = std::clamp<int>(g->e->current_light, 0, e.light_count - 1);
    // Later lights move down one place, so the index now names the light that followed. If the
    // last was deleted, the index steps back: with 3 lights and number 2 current, number 1 becomes
    // current.
    for (int i = at; i + 1 < e.light_count; ++i) e.lights[i] = e.lights[i + 1];
    --e.light_count;
    if (g->e->current_light >= e.light_count) g->e->current_light = SInt16(e.light_count - 1);
    light_update();
}

void choose_colour() {
    illuminant& l = current();
    const UInt32 rgb = UInt32(channel_byte(l.color[0])) << 16 | UInt32(channel_byte(l.color[1])) << 8 | channel_byte(l.color[2]);
    unsigned char prompt[256] = {0};
    GetIndString(prompt, kColourPromptList, kColourPrompt);
    UInt32 chosen = 0;
    // When the picker returns false the light keeps its colour and nothing is recomputed.
    if (!choose_local_color(rgb, chosen, prompt, nullptr)) return;
    l.color[0] = float(chosen >> 16 & 255) / 255.0f;
    l.color[1] = float(chosen >> 8 & 255) / 255.0f;
    l.color[2] = float(chosen & 255) / 255.0f;
    light_update();
}

// The settings the global sliders stand for.
void take_global_sliders() {
    SInt32* v = g->e->slider_values;
    g->e->amount = SInt16((SInt64(v[kAmountValue]) * 100 + 32768) >> 16);
    g->e->shine = SInt16(v[kShineValue] >> 4);
    g->e->picture = SInt16(v[kPictureValue] >> 4);
    g->e->reflection = SInt16(v[kReflectionValue] >> 4);
}

void set_check(short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(g->d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// Passes presses in the document on to the edit area, so the tool can be used while the dialog is
// open. Each press is counted, even one outside the canvas, so that impasto_filter can tell
// whether a press has already come through here.
class ImpastoEventDelegate : public IEventDelegate {
public:
    void doMouseDown(const DocEvent& event) override {
        ++presses_;
        LmvrEditArea* area = GetEditArea();
        if (!area || !area->GetCanvas()) return;
        const canvas* doc = area->GetCanvas();
        if (event.docPoint.x < 0 || event.docPoint.y < 0 || event.docPoint.x >= doc->width || event.docPoint.y >= doc->height)
            return;
        area->TrackToolPress(event);
        // Tracking the tool may leave another port current, so the dialog's port is set again for
        // the drawing that follows.
        if (GetDialog()) SetPortDialogPort(GetDialog());
    }
    unsigned presses() const { return presses_; }

private:
    unsigned presses_ = 0;
};
ImpastoEventDelegate* g_delegate = nullptr;
unsigned g_presses_seen = 0;


// Returning true with item 0 uses up an event: ModalDialog returns, and the loop finds no case for
// 0. Delete keys remove the current light, and Command with Z or Y undoes or redoes if there is
// something to undo or redo. A press inside the dialog leaves its point in g_press and goes on to
// ModalDialog.
Boolean impasto_filter(DialogRef d, EventRecord* e, DialogItemIndex* item) {
    if (e->what == keyDown || e->what == autoKey) {
        const char c = char(e->message & charCodeMask);
        if (c == 8 || c == 127) {
            delete_current_light();
            *item = 0;
            return true;
        }
        if ((e->modifiers & cmdKey) && (c == 'z' || c == 'Z' || c == 'y' || c == 'Y')) {
            if (c == 'z' || c == 'Z') {
                if (g_UndoState.getValue()) undo(false);
            } else if (g_RedoState.getValue()) {
                redo();
            }
            *item = 0;
            return true;
        }
        return false;
    }
    if (e->what == mouseDown) {
        WindowRef w = nullptr;
        if (!dialog_press_at(d, *e, &g_press, &w)) {
            // An unchanged count means the delegate has not seen this press yet, so it is handed
            // over here. If the count has grown, the press was already handled, and a second call
            // would apply the tool twice.
            if (g_delegate && g && w == g->doc->window && g_delegate->presses() == g_presses_seen)
                g_delegate->doMouseDown(DocEvent(*e, false, true));
            g_presses_seen = g_delegate ? g_delegate->presses() : 0;
            *item = 0;
            return true;
        }
    }
    return false;
}

// Also used when building the sliders fails partway. The window's position is read before the
// dialog is destroyed and stored as top, left for the next opening.
void dispose(Open& o) {
    for (slider*& s : o.sliders) dispose_slider(s), s = nullptr;
    if (o.d) {
        Rect bounds;
        GetWindowBounds(GetDialogWindow(o.d), kWindowContentRgn, &bounds);
        o.e->dialog_position[0] = bounds.top;
        o.e->dialog_position[1] = bounds.left;
        DisposeDialog(o.d);
    }
    o.d = nullptr;
}

}  // namespace

void display_emap_preview(UInt32* pixels, short W, short H, const CEmap& lighting, short exposure) {
    if (!pixels || W <= 0 || H <= 0) return;
    // At least 1, so a preview one or two pixels across does not divide by zero.
    const int cx = std::max(1, (W - 1) / 2), cy = std::max(1, (H - 1) / 2);
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            // The pixel's place on the sphere, with 4096 as the radius and y pointing up. With W =
            // 101, cx is 50 and column 75 gives nx = 2048, halfway to the edge.
            const int nx = (i - cx) * 4096 / cx, ny = (cy - j) * 4096 / cy;
            UInt32& out = pixels[size_t(j) * size_t(W) + size_t(i)];
            if (nx * nx + ny * ny > 4096 * 4096) {
                out = 0xFF000000u;
                continue;
            }
            const short normal[2] = {short(nx), short(ny)};
            short lit[4];
            lighting.get_emap(lighting.map.empty() ? nullptr : lighting.map.data(), normal, lit);
            int v[4];
            for (int k = 0; k < 4; ++k) v[k] = (int(lit[k]) * exposure) >> 12;
            // lit[0] is a share common to all three channels and is added to each. At exposure
            // 4096, values of 1024 and 2048 sum to 3072, which gives 191.
            const auto byte = [&](int k) { return UInt32(std::clamp((v[0] + v[k]) * 255 / 4096, 0, 255)); };
            out = 0xFF000000u | byte(1) << 16 | byte(2) << 8 | byte(3);
        }
}

// The marker sits where the sphere's surface would mirror the light to the viewer, at half the
// light's angle from the view axis. A light from the right, (1, 0, 0), is at 90 degrees, so its
// marker is at 45: ox is 0.707, and with left 0 and W = 101 it lands at h = 85.
Point impasto_marker_centre(const float direction[3], short left, short top, short W, short H) {
    float ox = 0, oy = 0;
    // A light almost straight at the viewer has no usable angle around the axis, so its marker
    // stays in the centre.
    if (direction[2] < 0.99999f) {
        const float theta = std::fabs(std::acos(std::clamp(direction[2], -1.0f, 1.0f))) / 2;
        const float phi = std::atan2(direction[1], direction[0]);
        ox = std::cos(phi) * std::sin(theta);
        oy = std::sin(phi) * std::sin(theta);
    }
    return Point{SInt16(std::lround(top + (1 - oy) / 2 * (H - 1))), SInt16(std::lround(left + (ox + 1) / 2 * (W - 1)))};
}

// The inverse of impasto_marker_centre: the angle of the surface point is doubled to give the
// light's. The centre gives (0, 0, 1); the rim is at 90 degrees and gives a light from directly
// behind. Points outside the disc are first pulled back to the rim.
void impasto_direction_at(short mx, short my, short left, short top, short W, short H, float direction[3]) {
    float u = float(mx - left) * 2 / float(std::max<short>(1, W - 1)) - 1;
    float v = 1 - float(my - top) * 2 / float(std::max<short>(1, H - 1));
    const float rho2 = u * u + v * v;
    float w = 0;
    if (rho2 < 1) {
        w = std::sqrt(1 - rho2);
    } else {
        const float r = std::sqrt(rho2);
        u /= r, v /= r;
    }
    const float theta = std::fabs(std::acos(std::clamp(w, -1.0f, 1.0f))), phi = std::atan2(v, u);
    direction[0] = std::cos(phi) * std::sin(2 * theta);
    direction[1] = std::sin(phi) * std::sin(2 * theta);
    direction[2] = std::cos(2 * theta);
}

SInt32 impasto_dialog(canvas* doc) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !doc || area->GetCanvas() != doc) return kImpastoDialogNoDocument;
    if (!doc->impasto_map && !create_impasto(doc)) return kImpastoDialogNoMemory;
    emap_impasto& e = *doc->impasto_map;
    // Cancel restores the lighting from this copy, so it must be taken before anything below
    // writes to e.
    const emap_impasto kept = e;
    const bool shownBefore = doc->impasto_on != 0;
    Open o;
    o.doc = doc;
    o.e = &e;
    o.d = GetCenterDialogNoShow(kDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!o.d) {
        stop_alert(kOutOfMemoryAlert);
        return kImpastoDialogNoMemory;
    }
    if (e.dialog_position[0] != kNoPosition) MoveWindow(GetDialogWindow(o.d), e.dialog_position[1], e.dialog_position[0], false);
    o.box = dialog_item_box(o.d, kPreview);
    const short W = short(o.box.right - o.box.left), H = short(o.box.bottom - o.box.top);
    o.preview.assign(size_t(std::max<short>(W, 0)) * size_t(std::max<short>(H, 0)), 0);
    // Set before the drawing procedures are installed, since they do nothing while g is null.
    g = &o;
    for (short item = kAmount; item <= kColour; ++item) set_dialog_user_item(o.d, item, ip_useritemproc);
    // The sliders made below receive addresses inside this array, so its values are filled in
    // first.
    SInt32* v = e.slider_values;
    v[kAmountValue] = SInt32((SInt64(e.amount) << 16) / 100);
    v[kShineValue] = e.shine * 16;
    v[kPictureValue] = e.picture * 16;
    v[kReflectionValue] = e.reflection * 16;
    v[kExposureValue] = e.exposure_slider_start;
    // The display exposure is worked out from the present map at each opening, not carried over
    // from the last one.
    e.display_exposure = compute_emap_maximum(e.map.data(), e.map_size);
    v[kDisplayValue] = e.display_exposure * 16;
    e.current_light = 0;
    v[kBrightnessValue] = SInt32(std::floor(e.lights[0].brightness * 65536.0f + 0.5f));
    v[kConcentrationValue] = SInt32(e.lights[0].concentration) << 16;
    // The sliders' items start at the window's edge and end at the sphere: room is kept inside
    // each for the widest title on its left and the widest readout on its right, so that the
    // bars line up and nothing is drawn off the window or under the sphere.
    short title_space = 0;
    for (const SliderItem& s : kSliderItems) {
        unsigned char title[256] = {0};
        GetIndString(title, kLabels, s.label);
        title_space = std::max(title_space, slider_space_string(title, 3, 9));
    }
    // The length byte is a separate literal because a hex escape would otherwise take in the
    // digits after it.
    const short readout_space = std::max(slider_space_string(reinterpret_cast<const unsigned char*>("\x04" "200%"), 3, 9),
                                         slider_space_string(reinterpret_cast<const unsigned char*>("\x04" "7.00"), 3, 9));
    for (size_t i = 0; i < std::size(kSliderItems); ++i) {
        const SliderItem& s = kSliderItems[i];
        unsigned char title[256] = {0};
        GetIndString(title, kLabels, s.label);
        char name[32] = {0};
        // At most 31 characters are copied, so the zeroed buffer keeps its terminator when a title
        // is longer.
        std::memcpy(name, title + 1, std::min<int>(title[0], 31));
        Rect box = dialog_item_box(o.d, s.item);
        apply_slider_space(&box, GetDialogWindow(o.d), short(title_space + 4), readout_space);
        o.sliders[i] = make_slider(&box, 0, s.most, &v[s.value], GetDialogWindow(o.d), s.live, name,
                                   s.percent ? percent_report : real_report, s.step, true);
        if (!o.sliders[i]) {
            dispose(o);
            g = nullptr;
            stop_alert(kOutOfMemoryAlert);
            return kImpastoDialogNoMemory;
        }
    }
    e.markers_shown = 1;
    e.preview_stale = 1;
    set_check(kMarkers, true);
    set_check(kShown, shownBefore);
    recompute_illum();
    image_update();
    InitCursor();
    ShowWindow(GetDialogWindow(o.d));
    SetDialogDefaultItem(o.d, kOK);
    SetDialogCancelItem(o.d, kCancel);
    modal_menu_state(true);
    bool confirmed = false;
    {
        ImpastoEventDelegate delegate;
        delegate.Init(area, o.d);
        // The filter finds the delegate through this pointer. It is cleared inside the block,
        // before the delegate is destroyed.
        g_delegate = &delegate;
        g_presses_seen = 0;
        for (bool open = true; open;) {
            DialogItemIndex hit = 0;
            ModalDialog(impasto_filter, &hit);
            // Leaving this way keeps confirmed false, so the lighting is restored as after Cancel.
            if (!GetDialogWindow(o.d) || hit < 0) break;
            const auto track = [&](short item) {
                slider* s = slider_of(item);
                SetPortDialogPort(o.d);
                Point p = g_press;
                if (s && pt_in_slider(p, s)) track_slider(s, &p);
            };
            switch (hit) {
                case kOK: confirmed = true, open = false; break;
                case kCancel: open = false; break;
                case kAmount: case kShine: case kPicture: case kReflection:
                    track(hit);
                    take_global_sliders();
                    image_update();
                    break;
                case kPreview: markers_hit(); break;
                case kBrightness:
                    track(hit);
                    current().brightness = float(v[kBrightnessValue]) / 65536.0f;
                    light_update();
                    break;
                case kConcentration:
                    track(hit);
                    current().concentration = UInt16((v[kConcentrationValue] + 32768) >> 16);
                    light_update();
                    break;
                case kExposure:
                    track(hit);
                    e.exposure = float(v[kExposureValue]) / 65536.0f;
                    light_update();
                    break;
                // Only the sphere uses this value, so neither the map nor the document's image is
                // recomputed.
                case kDisplay:
                    track(hit);
                    e.display_exposure = SInt16(v[kDisplayValue] >> 4);
                    e.preview_stale = 1;
                    preview_draw();
                    break;
                case kColour: choose_colour(); break;
                case kMarkers:
                    e.markers_shown = !e.markers_shown;
                    set_check(kMarkers, e.markers_shown);
                    preview_draw();
                    break;
                case kShown:
                    doc->impasto_on = doc->impasto_on ? 0 : 1;
                    set_check(kShown, doc->impasto_on);
                    image_update();
                    break;
                default: break;
            }
        }
        g_delegate = nullptr;
    }
    if (confirmed) {
        take_global_sliders();
        rec_impasto_lighting(&e);
        // Showing or hiding gets its own record, and only if it differs from the state at opening;
        // two clicks on the box record nothing.
        if ((doc->impasto_on != 0) != shownBefore) rec_impasto_toggle(doc->impasto_on != 0);
    } else {
        doc->impasto_on = shownBefore ? 1 : 0;
        // The copy also holds the old window position. dispose runs after this and writes the
        // current one, so a moved dialog is remembered even after Cancel.
        e = kept;
        e.compute_map();
    }
    dispose(o);
    g = nullptr;
    modal_menu_state(false);
    recompute_all_liquid_ink_layers();
    image_update();
    if (confirmed) doc->changed = true;
    return confirmed ? 1 : 0;
}

void install_impasto_dialog() {
    // The unary plus turns the lambda into a plain function pointer. The dialog's result code is
    // dropped here.
    install_operation("emap_impasto::impasto_dialog", +[](canvas* doc, bool) { impasto_dialog(doc); });
}
