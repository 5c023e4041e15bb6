/*
 * Shades a picture as if its surface were raised, using the heights of a ReliefField and a set of
 * coloured lights. apply_surface builds the field, scales it by its mean slope and lets
 * effect_rows call shade_row and emap_line on the rows. The surface_ settings and the one lighting
 * object are shared by the dialog, the script handlers and the runs, so whoever changes a light or
 * the exposure must rebuild the map with compute_map before shading. The dialog edits them live
 * and restores them from kept; do_surface_texture runs the effect with undo and records it, and
 * the two script handlers turn text into tokens, tokens into text, and play them.
 */
#include "effects/filters/SurfaceTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/events/Events.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/system/Sound.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

short surface_amount = 100;
short surface_using = kReliefPaper;
bool surface_inverted = false;
SInt32 surface_soften = 0;
// The three weights run from 0 to 4096, where 4096 is a full slider. surface_specular feeds the
// lighting object's picture field and the script word picture; surface_diffuse feeds shine.
short surface_specular = 1638;
short surface_diffuse = 4096;
short surface_reflection = 0;
// An index into kPresets, or -1 when the lights were last set by hand; 7 is the upper left.
short surface_lightdir = 7;
// The mean slope the relief was last scaled by. 0 means not known, and apply_surface then works it
// out from the field.
float as_slope_normalizer = 0;
float surface_zscale = 0.006f;

namespace {

// Made at the first call of surface_lighting, so it starts with the weights that hold at that
// moment.
std::unique_ptr<emap_impasto> gLighting;
void (*gSphereRenderer)(UInt32*, short, short, const CEmap&, short) = nullptr;
// Whether the current run goes through a mask; kept here because render_preview has no EffectRun
// to ask.
bool as_use_mask = false;
// How the last apply_surface ended. It is kept apart because the function's return value is the
// normaliser; do_surface_texture reads it to decide whether to record the run.
RowsEnd gLastEnd = RowsEnd::Done;
enum : short { kProgressSoften = 94, kProgressShade = 95 };
// String list 1: the colour picker's prompt for a light.
enum : short { kLightColourPrompt = 384 };
// General messages: the dialog cannot be made; memory is short.
enum : short { kNoDialogAlert = 217, kNoMemoryAlert = 11 };

// The shading record handed to the lighting object with every pixel, 44 bytes.
#pragma pack(push, 2)
struct photvecent {
    // 24 bytes of floats, 8 of weights, 4 of white and 8 of the last weights make the 44 that the
    // assertion below holds.
    float fixed[6] = {0.4f, 0.6f, 0.0f, 1.0f, 1.0f, 1.0f};
    SInt16 specular = 0, diffuse = 0, reflection = 0, spare = 0;
    UInt32 white = 0x00FFFFFF;
    SInt16 weights[4] = {4096, 4096, 4096, 0};
};
#pragma pack(pop)
static_assert(sizeof(photvecent) == 44);

// The weights the dialog sets are the lighting object's own: its map is built again when they
// change.
void sync_weights() {
    // Compares just the three weights. A changed light or exposure goes unnoticed here, so the
    // code that changes one calls compute_map itself.
    emap_impasto& em = surface_lighting();
    if (em.picture == surface_specular && em.shine == surface_diffuse && em.reflection == surface_reflection &&
        !em.map.empty())
        return;
    em.picture = surface_specular;
    em.shine = surface_diffuse;
    em.reflection = surface_reflection;
    em.compute_map();
}

}  // namespace

emap_impasto& surface_lighting() {
    if (!gLighting) {
        gLighting.reset(new emap_impasto());
        gLighting->picture = surface_specular;
        gLighting->shine = surface_diffuse;
        gLighting->reflection = surface_reflection;
        gLighting->compute_map();
    }
    return *gLighting;
}

// Appends a light and leaves the map as it was: the caller rebuilds it, as light_update does. The
// direction may have any length; (0, 4, 4) is stored as (0, 0.707, 0.707).
bool surface_add_light(CEmap& map, float brightness, const float direction[3], const float colour[3],
                       short concentration) {
    // Both the object's own capacity and the fixed table bound the count; a full table is left
    // unchanged.
    if (map.light_count < 0 || map.light_count >= std::min<int>(map.light_capacity, CEmap::kMaxLights)) return false;
    illuminant& l = map.lights[map.light_count++];
    const float len = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    l.reserved = 0;
    l.concentration = UInt16(std::clamp<short>(concentration, 0, 255));
    l.brightness = brightness;
    for (int i = 0; i < 3; ++i) {
        // A direction of zero length cannot be normalised and becomes (0, 0, 1), a light straight
        // from the front.
        l.direction[i] = len > 0 ? direction[i] / len : (i == 2 ? 1.0f : 0.0f);
        l.color[i] = colour[i];
    }
    return true;
}

void install_surface_sphere_renderer(void (*render)(UInt32*, short, short, const CEmap&, short)) {
    gSphereRenderer = render;
}

// Shades count pixels in place from two neighbouring rows of heights. cur must hold count + 1
// values, since the last pixel takes its slope from the one to its right. The map is used as it
// stands, so sync_weights has to come first, as in apply_surface.
void emap_line(float zscale, const short* cur, const short* above, UInt32* out, short count) {
    emap_impasto& em = surface_lighting();
    photvecent record;
    record.specular = surface_specular;
    record.diffuse = surface_diffuse;
    record.reflection = surface_reflection;
    for (short j = 0; j < count; ++j) {
        const float dx = float(short(cur[j + 1] - cur[j])) * zscale;
        const float dy = float(short(above[j] - cur[j])) * zscale;
        // Scales (dx, dy, 1) to length 4096; x and y alone are handed on. A flat place gives 0, 0,
        // and dx = 1 with dy = 0 gives 4096 / sqrt(2), about 2896. The clamp keeps a very steep
        // slope at 4095.
        const float k = 4096.0f / std::sqrt(dx * dx + 1.0f + dy * dy);
        const short normal[2] = {short(std::clamp(dx * k, -4095.0f, 4095.0f)),
                                 short(std::clamp(dy * k, -4095.0f, 4095.0f))};
        const UInt32 w = out[j];
        // Eight-bit channels are brought near the 4096 scale of the weights: 255 becomes 4080. The
        // pixel's top byte is put back unchanged below.
        const short colour[3] = {short((w >> 16 & 0xFF) * 16), short((w >> 8 & 0xFF) * 16), short((w & 0xFF) * 16)};
        out[j] = (w & 0xFF000000u) | (em.xrender_shade(normal, &record, colour) & 0x00FFFFFFu);
    }
}

namespace {

struct Context {
    const ReliefField* field = nullptr;
    float zscale = 0;
};

// v and h are coordinates of the target, while a field row starts at field->left, hence the
// subtraction. Row v - 1 exists even for the first row, because the field holds the row above its
// rectangle.
void shade_row(const void* context, UInt32* row, long count, short v, short h) {
    const Context& c = *static_cast<const Context*>(context);
    emap_line(c.zscale, c.field->row(v) + (h - c.field->left), c.field->row(short(v - 1)) + (h - c.field->left), row,
              short(count));
}

void memory_alert() {
    if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
}

}  // namespace

// A null normaliser, or one holding 0, has the mean slope worked out from this field; any other
// value is used as given, which keeps the relief the same from one run to the next. The result is
// the normaliser used, or 0 when the run did not reach its end. gLastEnd tells a caller how the
// rows ended.
float apply_surface(picture* target, const Rect* rect, short amount, short using_source, bool masked, bool preview,
                    float* normaliser, SInt32 soften, bool inverted, bool silent) {
    gLastEnd = RowsEnd::Done;
    if (!target || !rect || rect->bottom <= rect->top || rect->right <= rect->left) return 0;
    // emap_line does not check the weights, so the map is brought up to date before any row is
    // shaded.
    sync_weights();
    ReliefField field;
    // A real run shows its progress while it reads (and softens) the field, unless the plain
    // field's mean slope is known already: its rows then come as quickly as the shading's.
    const bool known = normaliser && *normaliser != 0;
    const bool shown = !preview && !silent && (soften > 0 || !known);
    if (!(shown ? relief_field_shown(target, *rect, using_source, inverted, soften, ReliefKind::Surface, &field,
                                     kProgressSoften)
                : relief_field(target, *rect, using_source, inverted, soften, ReliefKind::Surface, &field))) {
        memory_alert();
        return 0;
    }
    // The field can stop only when it was built with a progress display. No pixel has been shaded
    // yet, but the caller's undo record is already open, so it is taken back here.
    if (field.stopped) {
        undo(true);
        gLastEnd = RowsEnd::Stopped;
        return 0;
    }
    float norm = normaliser && *normaliser != 0 ? *normaliser
                                                 : float(relief_normaliser(field, 1, ReliefKind::Surface));
    if (norm == 0) norm = 1e-10f;
    // A real run keeps the normaliser it worked out, so that its token plays the same relief.
    if (normaliser && *normaliser == 0 && !preview) *normaliser = norm;
    Context c;
    c.field = &field;
    // Brings the mean slope to 0.25 at amount 100: with norm 10 the scale is 0.025, and twice that
    // at amount 200. A softened field's values are 64 times larger, but so is its norm, and the
    // factor cancels.
    c.zscale = float(double(0.25f / norm) * (amount / 100.0));
    surface_zscale = c.zscale;
    EffectRule rule;
    rule.context = &c;
    rule.apply_at = shade_row;
    // The colours change whatever mask is selected; a channel only serves as a source.
    rule.honours_masks = false;
    rule.silent = silent;
    gLastEnd = effect_rows(target, *rect, masked, preview, kProgressShade, rule);
    // 0 for an unfinished run lets a preview store the result as not known, so that the next run
    // works it out again.
    return gLastEnd == RowsEnd::Done ? norm : 0.0f;
}

// --- The sphere

Point surface_icon_centre(const float direction[3], const Rect& sphere) {
    // The distance from the centre is the sine of half the angle between the light and the viewer:
    // a light from the front sits in the middle, one from the side at 0.707 of the radius, one
    // from behind on the rim. Nearly frontal directions skip the sum, as their angle around the
    // centre means nothing.
    float a = 0, b = 0;
    if (direction[2] < 0.99999f) {
        const float s = std::sin(std::fabs(std::acos(std::clamp(direction[2], -1.0f, 1.0f))) * 0.5f);
        const float phi = std::atan2(direction[1], direction[0]);
        a = s * std::cos(phi);
        b = s * std::sin(phi);
    }
    const int width = sphere.right - sphere.left, height = sphere.bottom - sphere.top;
    // Vertical positions count downwards, so b is turned round. The direction (0, 0.707, 0.707)
    // has b = 0.383 and lands at 0.309 of the height, above the middle.
    return Point{short(sphere.top + int(((1 - b) * 0.5f) * float(height - 1))),
                 short(sphere.left + int(((a + 1) * 0.5f) * float(width - 1)))};
}

// The inverse of surface_icon_centre: a point of the sphere's picture becomes a unit direction.
// The centre gives (0, 0, 1) and a point at 0.707 of the radius gives z = 0, a light from the
// side.
void surface_point_direction(Point where, const Rect& sphere, float direction[3]) {
    // At least 2, so that the divisions by width - 1 and height - 1 cannot be by zero.
    const float width = float(std::max(2, sphere.right - sphere.left)), height = float(std::max(2, sphere.bottom - sphere.top));
    float u = 2.0f * float(where.h - sphere.left) / (width - 1) - 1;
    float w = 1 - 2.0f * float(where.v - sphere.top) / (height - 1);
    const float r2 = u * u + w * w;
    float q = 0;
    if (r2 < 1) {
        q = std::sqrt(1 - r2);
    } else {
        // A corner of the square: pulled in to the rim; its angle value held to 0 ... 1 is 0, a
        // light from straight behind the picture.
        const float k = 0.99f / std::sqrt(r2);
        u *= k;
        w *= k;
        q = std::clamp(1 - r2, 0.0f, 1.0f);
    }
    // q is the cosine of half the light's angle, so theta is doubled below.
    const float theta = std::fabs(std::acos(q)), phi = std::atan2(w, u);
    direction[0] = std::sin(2 * theta) * std::cos(phi);
    direction[1] = std::sin(2 * theta) * std::sin(phi);
    direction[2] = std::cos(2 * theta);
}

// --- The dialog and its light panel

namespace {

enum : short { kDialog = 33, kPreviewItem = 3, kUsingLabel = 4, kUsingItem = 5, kSoftenItem = 6, kInvertItem = 7,
               kAmountItem = 8, kDiffuseItem = 9, kSpecularItem = 10, kReflectionItem = 11, kSphereItem = 12,
               kBrightnessItem = 13, kConcItem = 14, kExposureItem = 15, kDisplayItem = 16, kSwatchItem = 17,
               kIconsItem = 18, kFirstPreset = 19, kLastPreset = 26 };
enum : short { kSourcesMenu = 55, kBuiltinSources = 4 };
// Indexed by the preset button's number and by surface_lightdir, clockwise from the top: 0 up, 2
// right, 4 down, 6 left. The lengths do not matter, since surface_add_light normalises them.
constexpr float kPresets[8][3] = {{0, 4, 4}, {4, 4, 4}, {4, 0, 4}, {4, -4, 4}, {0, -4, 4}, {-4, -4, 4}, {-4, 0, 4}, {-4, 4, 4}};

// What the sliders hold, with 65536 standing for 1. fill loads them from the settings;
// take_sliders and the light updates carry them back.
SInt32 local_amount = 0, local_diffuse = 0, local_specular = 0, local_reflection = 0, local_soften = 0;
SInt32 local_brightness = 0, local_conc = 0, local_exposure = 0, local_display_exposure = 0;
bool sliders_made = false;

// A light as drawn on the sphere. The list is rebuilt from the lights by recompute_illum, so a
// change made here alone is lost.
struct Icon {
    Point centre;
    Rect box;
    UInt32 colour;
};

// The state of the open dialog. d is null while none is open, and the drawing routines test it.
// invalid asks sphere_draw to render the pixels again before it copies them; preset is the ticked
// direction, or -1.
struct Panel {
    DialogRef d = nullptr;
    Rect sphere{0, 0, 0, 0};
    std::vector<UInt32> pixels;
    std::vector<Icon> icons;
    short curlight = 0;
    bool show_icons = true;
    bool invalid = true;
    short display_exposure = 4096;
    short preset = -1;
    UInt32 colour_seen = 0;
} panel;

// The settings, exposure and lights as e.keep found them, for e.restore to put back. The weights
// inside the lighting object are not kept, since sync_weights takes them from the settings.
struct Kept {
    short amount, lightdir, using_source, diffuse, specular, reflection;
    SInt32 soften;
    bool inverted;
    float exposure;
    SInt16 count;
    illuminant lights[CEmap::kMaxLights];
} kept;

void preview_update();
void emap_update();
void exposure_update();
void display_exposure_update();

// The order matters: the row numbers below index this table. The first five rows update the image
// preview through preview_update, while the light and exposure rows redraw just the sphere. The
// soften's top of 50 * 0x10000 is the limit a played token is held to as well.
EffectSliderRow gRows[9] = {
    {kSoftenItem, 118, 0, 50 * 0x10000, 0x10000 / 3, &local_soften, false, preview_update},
    {kAmountItem, 55, 0, 2 * 0x10000, 0x10000 / 100, &local_amount, true, preview_update},
    {kDiffuseItem, 103, 0, 0x10000, 0x10000 / 100, &local_diffuse, true, preview_update},
    {kSpecularItem, 104, 0, 0x10000, 0x10000 / 100, &local_specular, true, preview_update},
    {kReflectionItem, 119, 0, 0x10000, 0x10000 / 100, &local_reflection, true, preview_update},
    {kBrightnessItem, 41, 0, 2 * 0x10000, 0x10000 / 128, &local_brightness, false, emap_update},
    {kExposureItem, 46, 0, 2 * 0x10000, 0x10000 / 128, &local_exposure, false, exposure_update},
    {kConcItem, 89, 0, 7 * 0x10000, 0x10000, &local_conc, false, emap_update},
    {kDisplayItem, 90, 0, 0x10000, 0x10000 / 256, &local_display_exposure, false, display_exposure_update},
};
enum { kBrightnessRow = 5, kExposureRow = 6, kConcRow = 7, kDisplayRow = 8 };

// Brings curlight back into range before using it. With no lights it still returns entry 0, so
// callers test light_count where that matters. The reference names a place in the table, not a
// light: after the table is shifted it shows another one.
illuminant& current_light() {
    emap_impasto& em = surface_lighting();
    panel.curlight = short(std::clamp<int>(panel.curlight, 0, std::max(0, em.light_count - 1)));
    return em.lights[panel.curlight];
}

// Rounds to the nearest byte, so 0.5 gives 128, and holds colours outside 0 to 1 at the ends.
UInt8 channel_byte(float c) { return UInt8(std::clamp(std::lround(c * 255.0), 0L, 255L)); }
UInt32 light_rgb(const illuminant& l) {
    return UInt32(channel_byte(l.color[0])) << 16 | UInt32(channel_byte(l.color[1])) << 8 | channel_byte(l.color[2]);
}

// Has to follow any change of a light's number, direction or colour, since drawing and hit testing
// both use the icons.
void recompute_illum() {
    emap_impasto& em = surface_lighting();
    panel.icons.resize(size_t(std::max<int>(0, em.light_count)));
    for (size_t i = 0; i < panel.icons.size(); ++i) {
        Icon& icon = panel.icons[i];
        icon.centre = surface_icon_centre(em.lights[i].direction, panel.sphere);
        // An 11 pixel box around the centre; QuickDraw rectangles leave out their bottom and right
        // edges.
        icon.box = Rect{short(icon.centre.v - 5), short(icon.centre.h - 5), short(icon.centre.v + 6),
                        short(icon.centre.h + 6)};
        icon.colour = light_rgb(em.lights[i]);
    }
}

void fore(UInt32 rgb) {
    // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 0xFF becomes
    // 0xFFFF.
    RGBColor c{UInt16((rgb >> 16 & 255) * 257), UInt16((rgb >> 8 & 255) * 257), UInt16((rgb & 255) * 257)};
    RGBForeColor(&c);
}

// Draws in layers: the margin is erased, the sphere's pixels copied, then the icons put on top
// with a thicker ring for the current light. Rendering is done only when panel.invalid is set, so
// a redraw for the icons alone reuses the pixels.
void sphere_draw() {
    if (!panel.d) return;
    SetPortDialogPort(panel.d);
    const short W = short(panel.sphere.right - panel.sphere.left), H = short(panel.sphere.bottom - panel.sphere.top);
    if (W <= 0 || H <= 0) return;
    Rect frame = panel.sphere;
    // An icon centred on the sphere's edge hangs five pixels over it, so the erased area is larger
    // than the sphere; otherwise a dragged icon would leave traces.
    InsetRect(&frame, -7, -7);
    EraseRect(&frame);
    if (panel.invalid) {
        // Opaque black until a renderer has been installed.
        panel.pixels.assign(size_t(W) * size_t(H), 0xFF000000u);
        if (gSphereRenderer) gSphereRenderer(panel.pixels.data(), W, H, surface_lighting(), panel.display_exposure);
        panel.invalid = false;
    }
    PixMap map;
    map.baseAddr = reinterpret_cast<Ptr>(panel.pixels.data());
    map.rowBytes = SInt32(W) * 4;
    map.bounds = {0, 0, H, W};
    const Rect from{0, 0, H, W};
    // CopyBits tints what it copies with the port's colours; black on white leaves the pixels as
    // they are.
    ForeColor(blackColor);
    BackColor(whiteColor);
    CopyBits(&map, GetPortBitMapForCopyBits(GetDialogPort(panel.d)), &from, &panel.sphere, srcCopy, nullptr);
    if (panel.show_icons) {
        for (size_t i = 0; i < panel.icons.size(); ++i) {
            fore(panel.icons[i].colour);
            PaintOval(&panel.icons[i].box);
            ForeColor(blackColor);
            const short pen = i == size_t(panel.curlight) ? 2 : 1;
            PenSize(pen, pen);
            FrameOval(&panel.icons[i].box);
            PenSize(1, 1);
        }
    }
    QDFlushPortBuffer(GetDialogPort(panel.d), nullptr);
}

void draw_user_item(DialogRef d, DialogItemIndex item) {
    if (item == kSphereItem) sphere_draw();
    if (item == kSwatchItem) {
        // With no lights the swatch is white, because current_light would name an unused entry.
        const emap_impasto& em = surface_lighting();
        effect_draw_swatch(d, kSwatchItem, em.light_count > 0 ? light_rgb(current_light()) : 0xFFFFFFu);
    }
}

Rect item_box(DialogRef d, short item) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &kind, &h, &box);
    return box;
}

void set_check(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// Does nothing before the slider is made or while the drawing service is not installed.
void draw_row(int row) {
    if (gRows[row].slider && effect_services().slider_draw) effect_services().slider_draw(gRows[row].slider);
}

// Called when a light is changed by hand, as the ticked direction may no longer describe it. The
// -1 reaches surface_lightdir when the dialog is accepted.
void clear_presets() {
    if (panel.preset >= 0 && panel.d) set_check(panel.d, short(kFirstPreset + panel.preset), false);
    panel.preset = -1;
}

// Step 3 of a light update alone: the sphere and the image preview drawn again.
void redraw() {
    if (!panel.d) return;
    // Six pixels more on all sides take in the icons that hang over the sphere's edge.
    Rect r = panel.sphere;
    InsetRect(&r, -6, -6);
    InvalWindowRect(GetDialogWindow(panel.d), &r);
    preview_inval();
}

// Brings the dialog in line with the lights: map, icons, the current light's two sliders, swatch,
// then sphere and preview. from_step_2 skips the rebuilding of the map and is for callers that
// have just done it, as a drag in sphere_click has.
void light_update(bool from_step_2 = false) {
    emap_impasto& em = surface_lighting();
    if (!from_step_2) {
        em.compute_map();
        panel.invalid = true;
    }
    recompute_illum();
    if (em.light_count > 0) {
        // The sliders are loaded from the light, not the other way round, so a changed slider must
        // be stored in the light before this runs. A brightness of 1.15 becomes 75366.
        local_brightness = SInt32(65536.0 * current_light().brightness + 0.5);
        local_conc = SInt32(current_light().concentration) * 65536;
        draw_row(kBrightnessRow);
        draw_row(kConcRow);
    }
    if (panel.d) {
        const Rect swatch = item_box(panel.d, kSwatchItem);
        InvalWindowRect(GetDialogWindow(panel.d), &swatch);
    }
    redraw();
}

void take_sliders() {
    // Rounded, because fill truncates the other way: amount 33 becomes 21626, and 21626 * 100 /
    // 65536 is 32.998, which would otherwise drop to 32.
    surface_amount = short((SInt64(local_amount) * 100 + 0x8000) >> 16);
    // From 65536 for full down to 4096; fill multiplies by 16 for the way back.
    surface_diffuse = short(local_diffuse >> 4);
    surface_specular = short(local_specular >> 4);
    surface_reflection = short(local_reflection >> 4);
    surface_soften = local_soften;
}

// Passes no normaliser, so the mean slope is worked out for the visible part and kept. The real
// run after the dialog then uses it and shows the relief the preview showed.
void render_preview() {
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (p)
        as_slope_normalizer = apply_surface(p, &visible, surface_amount, surface_using, as_use_mask, true, nullptr,
                                            surface_soften, surface_inverted);
}

// The sliders are taken over first, since apply_surface reads the settings and not the local
// values.
void preview_update() {
    take_sliders();
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    render_preview();
    if (ds.set_cursor) ds.set_cursor(-1);
    draw_preview();
}

// Stores the two light sliders in the current light and shows them on the sphere alone. The image
// preview follows when e.item handles the slider and calls light_update.
void emap_update() {
    emap_impasto& em = surface_lighting();
    if (em.light_count <= 0) return;
    current_light().brightness = float(local_brightness) / 65536.0f;
    current_light().concentration = UInt16((local_conc + 0x8000) >> 16);
    em.compute_map();
    panel.invalid = true;
    sphere_draw();
}

// The exposure belongs to the whole lighting object, so unlike emap_update this touches no single
// light.
void exposure_update() {
    emap_impasto& em = surface_lighting();
    em.exposure = float(local_exposure) / 65536.0f;
    em.compute_map();
    panel.invalid = true;
    sphere_draw();
}

// Changes how bright the sphere is drawn and nothing else: the map, the lights and the effect's
// result stay as they are.
void display_exposure_update() {
    panel.display_exposure = short(local_display_exposure >> 4);
    panel.invalid = true;
    sphere_draw();
}

// A press on an icon selects that light and drags it; a press elsewhere adds a light there. With
// the icons hidden there is nothing to grab, so any press adds one.
bool sphere_click(DialogRef d) {
    emap_impasto& em = surface_lighting();
    Point p = effect_press_point(d);
    if (em.light_count > 0 && panel.show_icons) {
        for (size_t i = 0; i < panel.icons.size(); ++i) {
            if (!PtInRect(p, &panel.icons[i].box)) continue;
            panel.curlight = short(i);
            const short dh = short(panel.icons[i].centre.h - p.h), dv = short(panel.icons[i].centre.v - p.v);
            for (;;) {
                // The pointer is held inside the sphere's box by about an icon's half width, so
                // the dragged icon stays in view.
                const Point at{std::clamp<short>(p.v, short(panel.sphere.top + 6), short(panel.sphere.bottom - 7)),
                               std::clamp<short>(p.h, short(panel.sphere.left + 6), short(panel.sphere.right - 7))};
                surface_point_direction(at, panel.sphere, current_light().direction);
                panel.icons[i].centre = Point{short(at.v + dv), short(at.h + dh)};
                // The map is rebuilt at each step of the drag, so the sphere follows the light.
                // The image preview waits for light_update after the loop.
                em.compute_map();
                panel.invalid = true;
                recompute_illum();
                sphere_draw();
                MouseTrackingResult r = 0;
                // A tracking error ends the drag as well, so the loop cannot go on without a mouse
                // to follow.
                if (TrackMouseLocation(nullptr, &p, &r) != noErr || r == kMouseTrackingMouseUp ||
                    r == kMouseTrackingUserCancelled)
                    break;
            }
            clear_presets();
            // The last step of the drag has already rebuilt the map, hence true.
            light_update(true);
            return true;
        }
    }
    if (em.light_count >= std::min<int>(em.light_capacity, CEmap::kMaxLights)) {
        SysBeep(1);
        return false;
    }
    float direction[3];
    surface_point_direction(p, panel.sphere, direction);
    const float white[3] = {1, 1, 1};
    // Read before the light is added, the count is the new light's index, so the new light becomes
    // the current one.
    panel.curlight = em.light_count;
    surface_add_light(em, 1.15f, direction, white, 4);
    clear_presets();
    light_update();
    return true;
}

// The last remaining light cannot be deleted. False tells the key handler that nothing was done.
bool delete_light() {
    emap_impasto& em = surface_lighting();
    if (em.light_count < 2) return false;
    const int at = std::clamp<int>(panel.curlight, 0, em.light_count - 1);
    // Closes the gap so the lights stay in one run from 0. With lights A, B, C and B current, C
    // moves to index 1 and becomes the current one.
    for (int i = at; i + 1 < em.light_count; ++i) em.lights[i] = em.lights[i + 1];
    --em.light_count;
    if (panel.curlight >= em.light_count) panel.curlight = short(em.light_count - 1);
    light_update();
    return true;
}

// Turns the current light to a fixed direction and keeps its brightness, colour and concentration.
// The light is taken out and added again at the end, so its index changes and the later ones move
// down by one.
void choose_preset(DialogRef d, short k) {
    emap_impasto& em = surface_lighting();
    clear_presets();
    panel.preset = k;
    set_check(d, short(kFirstPreset + k), true);
    surface_lightdir = k;
    if (em.light_count <= 0) return;
    // A copy, not a reference: the shift below overwrites this place in the table before the
    // values are used again.
    const illuminant l = current_light();
    for (int i = panel.curlight; i + 1 < em.light_count; ++i) em.lights[i] = em.lights[i + 1];
    --em.light_count;
    surface_add_light(em, l.brightness, kPresets[k], l.color, short(l.concentration));
    panel.curlight = short(em.light_count - 1);
    light_update();
}

// Needs at least one light, and a light_update afterwards so that the map, icon and swatch show
// the new colour.
void set_light_colour(UInt32 rgb) {
    illuminant& l = current_light();
    l.color[0] = float(rgb >> 16 & 0xFF) / 255.0f;
    l.color[1] = float(rgb >> 8 & 0xFF) / 255.0f;
    l.color[2] = float(rgb & 0xFF) / 255.0f;
}

// Black while no colour service is installed; clone_exists likewise answers false without its
// service.
UInt32 main_colour() { return variation_services().main_colour ? variation_services().main_colour() : 0; }
bool clone_exists() { return variation_services().clone_source_exists && variation_services().clone_source_exists(); }

void install_user_item(DialogRef d, short item) {
    const Rect box = item_box(d, item);
    SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(NewUserItemUPP(draw_user_item)), &box);
}

// The dialog's behaviour as a table of functions for run_effect_dialog. They capture nothing and
// meet through panel, kept, the local slider values and the surface_ settings, so one dialog can
// be open at a time.
const EffectDialog kDialogSpec = [] {
    EffectDialog e;
    e.id = kDialog;
    e.preview_item = kPreviewItem;
    e.no_dialog_alert = kNoDialogAlert;
    e.no_preview_alert = kNoMemoryAlert;
    e.fill = [](DialogRef d) {
        emap_impasto& em = surface_lighting();
        panel.d = d;
        panel.sphere = item_box(d, kSphereItem);
        panel.invalid = true;
        // A channel remembered from an earlier document may not exist in this one; the paper is
        // the source to fall back on.
        if (!effect_source_exists(surface_using, kBuiltinSources)) surface_using = kReliefPaper;
        local_amount = SInt32((SInt64(surface_amount) << 16) / 100);
        local_diffuse = SInt32(surface_diffuse) * 16;
        local_specular = SInt32(surface_specular) * 16;
        local_reflection = SInt32(surface_reflection) * 16;
        local_soften = surface_soften;
        local_exposure = 92682;
        // Uses the map that do_surface_texture has just rebuilt, so the sphere starts at a
        // brightness that suits the present lights.
        panel.display_exposure = em.map.empty() ? 4096 : compute_emap_maximum(em.map.data(), em.map_size);
        local_display_exposure = SInt32(panel.display_exposure) * 16;
        local_brightness = local_conc = 0;
        gRows[0].decimals = 1;  // the soften in tenths of a pixel
        sliders_made = effect_make_sliders(d, gRows, 9);
        install_user_item(d, kSphereItem);
        install_user_item(d, kSwatchItem);
        panel.show_icons = true;
        set_check(d, kIconsItem, true);
        set_check(d, kInvertItem, surface_inverted);
        // In the order of the built-in sources: paper, clone difference, luminance, clone
        // luminance. The two that compare with or read a clone source are offered when there is
        // one.
        const bool offered[kBuiltinSources] = {true, clone_exists(), true, clone_exists()};
        if (!clone_exists() && (surface_using == kReliefCloneDifference || surface_using == kReliefCloneLuminance))
            surface_using = kReliefPaper;
        effect_source_popup(d, kUsingItem, kUsingLabel, kSourcesMenu, kBuiltinSources, &surface_using, offered);
        panel.preset = -1;
        if (surface_lightdir >= 0 && surface_lightdir <= 7) {
            panel.preset = surface_lightdir;
            set_check(d, short(kFirstPreset + surface_lightdir), true);
        }
        panel.curlight = 0;
        panel.colour_seen = main_colour();
        light_update(true);
        panel.invalid = true;
    };
    e.keep = [] {
        const emap_impasto& em = surface_lighting();
        kept.amount = surface_amount;
        kept.lightdir = surface_lightdir;
        kept.using_source = surface_using;
        kept.diffuse = surface_diffuse;
        kept.specular = surface_specular;
        kept.reflection = surface_reflection;
        kept.soften = surface_soften;
        kept.inverted = surface_inverted;
        kept.exposure = em.exposure;
        kept.count = em.light_count;
        std::copy(std::begin(em.lights), std::end(em.lights), std::begin(kept.lights));
    };
    // The map is rebuilt after the lights and exposure are back, as it would otherwise still show
    // the edited ones.
    e.restore = [] {
        emap_impasto& em = surface_lighting();
        surface_amount = kept.amount;
        surface_lightdir = kept.lightdir;
        surface_using = kept.using_source;
        surface_diffuse = kept.diffuse;
        surface_specular = kept.specular;
        surface_reflection = kept.reflection;
        surface_soften = kept.soften;
        surface_inverted = kept.inverted;
        em.exposure = kept.exposure;
        em.light_count = kept.count;
        std::copy(std::begin(kept.lights), std::end(kept.lights), std::begin(em.lights));
        em.compute_map();
    };
    // The source, the invert box and the effect's own sliders hand their answer back, while the
    // light items return false and ask for the new preview themselves through light_update or
    // redraw.
    e.item = [](DialogRef d, short item) {
        emap_impasto& em = surface_lighting();
        switch (item) {
            case kUsingItem: return effect_source_respond();
            case kInvertItem:
                surface_inverted = !surface_inverted;
                set_check(d, kInvertItem, surface_inverted);
                return true;
            case kSphereItem: sphere_click(d); return false;
            case kSwatchItem: {
                if (em.light_count <= 0) return false;
                // The picker starts from the light's colour, each channel truncated.
                const illuminant& l = current_light();
                auto byte = [](float c) { return UInt32(std::clamp(int(255.0 * c), 0, 255)); };
                UInt32 rgb = byte(l.color[0]) << 16 | byte(l.color[1]) << 8 | byte(l.color[2]);
                if (!effect_swatch_click(d, kSwatchItem, &rgb, kLightColourPrompt)) return false;
                set_light_colour(rgb);
                clear_presets();
                light_update();
                return false;
            }
            case kIconsItem:
                panel.show_icons = !panel.show_icons;
                set_check(d, kIconsItem, panel.show_icons);
                redraw();
                return false;
            case kBrightnessItem:
            case kConcItem:
            case kExposureItem:
                if (em.light_count <= 0 || !effect_slider_item(d, gRows, 9, item)) return false;
                // Stored in the light before light_update runs, because that loads the sliders
                // from the light and would put the old value back.
                if (item == kBrightnessItem) current_light().brightness = float(local_brightness) / 65536.0f;
                if (item == kConcItem) current_light().concentration = UInt16((local_conc + 0x8000) >> 16);
                if (item == kExposureItem) em.exposure = float(local_exposure) / 65536.0f;
                clear_presets();
                light_update();
                return false;
            case kDisplayItem:
                if (em.light_count <= 0 || !effect_slider_item(d, gRows, 9, item)) return false;
                panel.display_exposure = short(local_display_exposure >> 4);
                panel.invalid = true;
                redraw();
                return false;
            default: break;
        }
        if (item >= kFirstPreset && item <= kLastPreset) {
            choose_preset(d, short(item - kFirstPreset));
            return false;
        }
        // What is left is the soften, amount, diffuse, specular and reflection sliders; any item
        // that is no slider of the table ends here with false.
        if (!effect_slider_item(d, gRows, 9, item)) return false;
        take_sliders();
        return true;
    };
    e.accept = [](DialogRef) {
        surface_lightdir = panel.preset;
        take_sliders();
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        // As Glass Distortion's: the document's rendering takes the preview's normaliser.
        float kept_normaliser = as_slope_normalizer;
        // While the preview is being captured, the known normaliser is passed in as a copy, so the
        // result matches what was shown and the shared value stays untouched. Otherwise it is
        // worked out again and kept.
        const float n = apply_surface(p, &visible, surface_amount, surface_using, masked, true,
                                      preview_capturing() ? &kept_normaliser : nullptr, surface_soften,
                                      surface_inverted);
        if (!preview_capturing()) as_slope_normalizer = n;
    };
    // Clearing panel.d turns later calls of sphere_draw and redraw into nothing, as the dialog
    // they would draw in is gone.
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gRows, 9);
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
        panel.d = nullptr;
        panel.pixels.clear();
        panel.icons.clear();
    };
    e.ready = [] { return sliders_made; };
    // A colour picked elsewhere while the dialog is up becomes the current light's.
    e.idle = [](DialogRef, const EventRecord&) {
        const UInt32 now = main_colour();
        if (now != panel.colour_seen) {
            // Noted even when there is no light to colour, so that one change of the main colour
            // is acted on once.
            panel.colour_seen = now;
            if (surface_lighting().light_count > 0) {
                set_light_colour(now);
                light_update();
            }
        }
        return false;
    };
    e.key = [](DialogRef, const EventRecord& event) {
        const char ch = char(event.message & charCodeMask);
        // 8 is the backspace character and 127 the delete character. The key counts as handled
        // only if a light was removed.
        return (ch == 127 || ch == 8) && delete_light();
    };
    return e;
}();

}  // namespace

// With played_back 0 the dialog is shown first; a played script skips it and uses the settings its
// handler has just stored. The map is rebuilt at the start, so script handlers need not do it and
// the dialog opens with a current one.
void do_surface_texture(short played_back) {
    emap_impasto& em = surface_lighting();
    em.compute_map();
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    as_use_mask = run.masked;
    if (played_back == 0 && !run_effect_dialog(kDialogSpec, run)) return;
    aborted = false;
    if (run.to_layer && surface_soften > 0) {
        // The soften reaches past the area: the undo record keeps the margin it changes.
        const short n = short(((surface_soften + 0x8000) >> 16) + 2);
        picture* t = run.target;
        run.rect = Rect{short(std::max(0, run.rect.top - n)), short(std::max(0, run.rect.left - n)),
                        short(std::min<int>(t->height, run.rect.bottom + n)), short(std::min<int>(t->width, run.rect.right + n))};
        canvas* doc = run.doc;
        run.doc_rect = Rect{short(std::max(0, run.doc_rect.top - n)), short(std::max(0, run.doc_rect.left - n)),
                            short(std::min<int>(doc->height, run.doc_rect.bottom + n)),
                            short(std::min<int>(doc->width, run.doc_rect.right + n))};
    }
    // The undo record must be open before the effect runs, since apply_surface takes the run back
    // with undo when the field is stopped.
    effect_open_undo(run, kSurfaceTextureOldToken, false);
    apply_surface(run.target, &run.rect, surface_amount, surface_using, as_use_mask, false, &as_slope_normalizer,
                  surface_soften, surface_inverted);
    // An unfinished run is not passed to effect_finish, so no token is recorded for it.
    if (gLastEnd != RowsEnd::Done) {
        aborted = false;
        return;
    }
    effect_finish(run, rec_new_apply_surface_texture);
}

// Runs over the whole document with the present settings, without dialog, mask, undo record or
// token.
void do_surface_texture_UI_free(canvas* document) {
    if (!document) return;
    const Rect rect{0, 0, document->height, document->width};
    surface_lighting().compute_map();
    if (!effect_source_exists(surface_using, kBuiltinSources)) surface_using = kReliefPaper;
    // silent also keeps the field from being built with a progress display. It then cannot be
    // stopped, and the undo in apply_surface is not reached, which matters because no record was
    // opened here.
    apply_surface(document, &rect, surface_amount, surface_using, false, false, &as_slope_normalizer, surface_soften,
                  surface_inverted, true);
    document->Invalidate();
    document->changed = true;
}

// --- Script forms

namespace {

// The old form's four shorts take 8 bytes and the new form's head 26, so both lengths count 8
// bytes beyond their fields. A light takes 4 + 2 + 6 * 4 = 30, and a token with two lights is 34 +
// 60 = 94 long.
constexpr SInt32 kOldLength = 16, kBaseLength = 34, kLightLength = 30;

// session_get_bytes answers 0 for success; turned round here so that reads can be chained with &&
// and stop at the first failure.
bool get(session_channel* c, void* v, short n, short kind) {
    return session_get_bytes(c, static_cast<char*>(v), n, kind) == 0;
}

struct OldFields {
    short amount = 100, direction = 0, using_source = 1, shiny = 0;
};

bool read_old(session_channel* c, token_header* h, OldFields& f) {
    if (!h || h->length != kOldLength) return token_has_data(nullptr, 0);
    // The fields have no names in the token, so this order must match the one the text form is
    // written in.
    return get(c, &f.amount, 2, kElementShorts) && get(c, &f.direction, 2, kElementShorts) &&
           get(c, &f.using_source, 2, kElementShorts) && get(c, &f.shiny, 2, kElementShorts);
}

struct Light {
    float brightness = 1;
    short conc = 4;
    float dir[3] = {0, 0, 1}, rgb[3] = {1, 1, 1};
};

// The head of the new token, with the values that stand when a shorter token or a text without
// refl leaves the last three out.
struct Fields {
    short using_source = 1, amount = 100, picture = 1638, shine = 4096;
    float normaliser = 0, exposure = 1;
    short count = 1, reflection = 0;
    SInt32 soften = 0;
    short inverted = 0;
};

// Tells from the length alone whether the head holds reflection, soften and inversion. The count
// must have been read first.
bool full_form(const token_header* h, short count) { return h && h->length == kBaseLength + kLightLength * SInt32(count); }

// Leaves the channel at the first light. f must come in with its defaults, because a shorter token
// does not fill the last three fields, and full tells the caller which form it was.
bool read_head(session_channel* c, token_header* h, Fields& f, bool* full) {
    if (!h) return false;
    if (!get(c, &f.using_source, 2, kElementShorts) || !get(c, &f.amount, 2, kElementShorts) ||
        !get(c, &f.picture, 2, kElementShorts) || !get(c, &f.shine, 2, kElementShorts) ||
        !get(c, &f.normaliser, 4, kElementFraction) || !get(c, &f.exposure, 4, kElementFraction) ||
        !get(c, &f.count, 2, kElementShorts))
        return false;
    *full = full_form(h, f.count);
    if (!*full) return true;
    return get(c, &f.reflection, 2, kElementShorts) && get(c, &f.soften, 4, kElementLongs) &&
           get(c, &f.inverted, 2, kElementShorts);
}

// Must read in the order write_light writes; a slip of one field would shift all the lights after
// it.
bool read_light(session_channel* c, Light& l) {
    return get(c, &l.brightness, 4, kElementFraction) && get(c, &l.conc, 2, kElementShorts) &&
           get(c, &l.dir[0], 4, kElementFraction) && get(c, &l.dir[1], 4, kElementFraction) &&
           get(c, &l.dir[2], 4, kElementFraction) && get(c, &l.rgb[0], 4, kElementFraction) &&
           get(c, &l.rgb[1], 4, kElementFraction) && get(c, &l.rgb[2], 4, kElementFraction);
}

// The header's length is worked out from f.count, so exactly that many write_light calls have to
// follow. It writes the full form even when the last three fields hold their defaults.
void write_head(const token_writer& w, const Fields& f) {
    w.header(kSurfaceTextureToken, kBaseLength + kLightLength * SInt32(f.count));
    w.s16(f.using_source);
    w.s16(f.amount);
    w.s16(f.picture);
    w.s16(f.shine);
    w.put(&f.normaliser, 4, kElementFraction);
    w.put(&f.exposure, 4, kElementFraction);
    w.s16(f.count);
    w.s16(f.reflection);
    w.s32(f.soften);
    w.s16(f.inverted);
}

void write_light(const token_writer& w, const Light& l) {
    w.put(&l.brightness, 4, kElementFraction);
    w.s16(l.conc);
    for (float v : l.dir) w.put(&v, 4, kElementFraction);
    for (float v : l.rgb) w.put(&v, 4, kElementFraction);
}

// std::clamp passes a NaN through, so values that are not finite are replaced first; infinities
// become otherwise too, not the nearer limit.
float finite_in(float v, float low, float high, float otherwise) {
    return std::isfinite(v) ? std::clamp(v, low, high) : otherwise;
}

}  // namespace

// Records the run just made. The normaliser goes in as well, so that playing the token gives the
// same relief without measuring the picture again.
void rec_new_apply_surface_texture() {
    const emap_impasto& em = surface_lighting();
    Fields f;
    f.using_source = surface_using;
    f.amount = surface_amount;
    f.picture = surface_specular;
    f.shine = surface_diffuse;
    f.normaliser = as_slope_normalizer;
    f.exposure = em.exposure;
    // Held to the table's size, since the count sets both the token's length and the number of
    // lights read from em.lights below.
    f.count = short(std::clamp<int>(em.light_count, 0, CEmap::kMaxLights));
    f.reflection = surface_reflection;
    f.soften = surface_soften;
    f.inverted = surface_inverted ? 1 : 0;
    const token_writer w{nullptr};
    write_head(w, f);
    for (int i = 0; i < f.count; ++i) {
        const illuminant& src = em.lights[i];
        Light l;
        l.brightness = src.brightness;
        l.conc = short(src.concentration);
        std::copy(src.direction, src.direction + 3, l.dir);
        std::copy(src.color, src.color + 3, l.rgb);
        write_light(w, l);
    }
}

// Handles the short form with one light. Playing it fills the same settings and lighting object as
// the new form, then runs do_surface_texture without the dialog.
bool proc_surface_texture(short mode, session_channel* c, token_header* h, char** text, bool) {
    OldFields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("apply_surface_texture", proc_surface_texture);
            register_token(kSurfaceTextureOldToken, proc_surface_texture, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short(text, "amount", &f.amount, 1, 0) ||
                !kw_short(text, "light_direction", &f.direction, 1, 0) || !kw_short(text, "using", &f.using_source, 1, 8))
                return false;
            if (kw_optional(text, "shiny")) f.shiny = 1;
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kSurfaceTextureOldToken, kOldLength);
            w.s16(f.amount);
            w.s16(f.direction);
            w.s16(f.using_source);
            w.s16(f.shiny);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_old(c, h, f)) return false;
            char line[160];
            std::snprintf(line, sizeof line, "apply_surface_texture amount %d light_direction %d using %d%s\n",
                          int(f.amount), int(f.direction), int(f.using_source), f.shiny ? " shiny" : "");
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_old(c, h, f)) return false;
            emap_impasto& em = surface_lighting();
            surface_amount = std::clamp<short>(f.amount, 0, 200);
            surface_using = std::clamp<short>(f.using_source, 1, 8);
            // Angles in half turns, in the same clockwise order as kPresets: 0 is up at 0.5 (90
            // degrees), 7 the upper left at 0.75. These lights all stand 45 degrees above the
            // picture, while the diagonal ones of kPresets stand at about 35.
            static const double kAngles[8] = {0.5, 0.25, 0, 1.75, 1.5, 1.25, 1.0, 0.75};
            const double a = (f.direction >= 0 && f.direction < 8 ? kAngles[f.direction] : 0.0) * 3.141592653589793;
            if (f.shiny) {
                surface_specular = 0;
                surface_diffuse = 0;
            } else {
                surface_specular = 1;
            }
            // A fixed normaliser makes the relief independent of the picture's mean slope: amount
            // 100 gives a scale of 0.25. It also counts as known, so no progress is shown while
            // the field is read.
            as_slope_normalizer = 1.0f;
            em.light_count = 1;
            illuminant& l = em.lights[0];
            l = illuminant{0, 5, 1.15f,
                           {float(std::cos(a) * 0.70710671), float(std::sin(a) * 0.70710671), 0.70710671f},
                           {1, 1, 1}};
            em.exposure = 1.0f;
            surface_reflection = 0;
            surface_soften = 0;
            surface_inverted = false;
            // The map is not rebuilt here, because do_surface_texture does so before anything
            // else.
            do_surface_texture(1);
            return true;
        }
        case kScriptListElements:
            if (!h || h->length != kOldLength) return false;
            // Each element is registered at the present offset and the field is then stepped over,
            // so the order of these pairs must follow the token's fields.
            add_sl_slider_short(303, get_session_offset(c), 1, 100, 1);
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            add_sl_radio_buttons(289, get_session_offset(c), 8);
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            add_sl_popup(111, get_session_offset(c), 0);
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            add_sl_check_box(316, get_session_offset(c));
            return get(c, nullptr, 2, kElementShorts);
        default: return true;
    }
}

// Handles the form with a list of lights. In text it is a head line, one line for each light and
// an end line; in the token it is the head followed by fixed-length lights.
bool proc_new_apply_surface_texture(short mode, session_channel* c, token_header* h, char** text, bool) {
    Fields f;
    bool full = true;
    switch (mode) {
        case kScriptRegister:
            register_keyword("new_apply_surface_texture", proc_new_apply_surface_texture);
            register_token(kSurfaceTextureToken, proc_new_apply_surface_texture, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // The text's word zscale carries the normaliser, not the scale in surface_zscale.
            double normaliser = 0, exposure = 1;
            if (!text || !kw_short(text, "using", &f.using_source, 1, 5) || !kw_short(text, "amount", &f.amount, 0, 200) ||
                !kw_short(text, "picture", &f.picture, 0, 4096) || !kw_short(text, "shine", &f.shine, 0, 4096) ||
                !kw_double(text, "zscale", &normaliser, 1, 0) || !kw_double(text, "exposure", &exposure, 0, 2) ||
                !kw_short(text, "nlights", &f.count, 1, 20))
                return false;
            f.normaliser = float(normaliser);
            f.exposure = float(exposure);
            // The three last settings come together or not at all. kw_optional has already taken
            // the word refl, so its number is read without a name.
            if (kw_optional(text, "refl")) {
                long soften = 0;
                if (!kw_short(text, nullptr, &f.reflection, 0, 4096) || !kw_fixed(text, "soften", &soften, 0, 50) ||
                    !kw_short(text, "inv", &f.inverted, 0, 1))
                    return false;
                f.soften = SInt32(soften);
            }
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            // nlights has fixed the count by now, and with it the token's length. The loop asks
            // for exactly that many light lines before the end line.
            write_head(w, f);
            char line[258];
            for (short i = 0; i < f.count; ++i) {
                Light l;
                double v[7];
                if (!continuation_line(text, line, "light") || !kw_double(text, "brightness", &v[0], -1, 2) ||
                    !kw_short(text, "conc", &l.conc, 0, 255) || !kw_double(text, "dir_x", &v[1], -1, 1) ||
                    !kw_double(text, "dir_y", &v[2], -1, 1) || !kw_double(text, "dir_z", &v[3], -1, 1) ||
                    !kw_double(text, "red", &v[4], 0, 1) || !kw_double(text, "green", &v[5], 0, 1) ||
                    !kw_double(text, "blue", &v[6], 0, 1) || !assure_eol(text))
                    return false;
                l.brightness = float(v[0]);
                for (int k = 0; k < 3; ++k) {
                    l.dir[k] = float(v[1 + k]);
                    l.rgb[k] = float(v[4 + k]);
                }
                write_light(w, l);
            }
            return continuation_line(text, line, "end_apply_surface_texture") && assure_eol(text);
        }
        case kScriptTokenToText: {
            if (!read_head(c, h, f, &full)) return false;
            char line[320];
            // The words and their order are those the text reader above expects, so the output can
            // be read back. The soften is printed in pixels with one decimal, so finer fractions
            // are lost in the text.
            std::snprintf(line, sizeof line,
                          "new_apply_surface_texture using %d amount %d picture %d shine %d zscale %8.5f exposure %6.3f "
                          "nlights %d refl %d soften %4.1f inv %d\n",
                          int(f.using_source), int(f.amount), int(f.picture), int(f.shine), double(f.normaliser),
                          double(f.exposure), int(f.count), int(f.reflection), f.soften / 65536.0, int(f.inverted));
            script_output(line);
            for (short i = 0; i < f.count; ++i) {
                Light l;
                if (!read_light(c, l)) return false;
                std::snprintf(line, sizeof line,
                              "light brightness %6.3f conc %d dir_x %6.3f dir_y %6.3f dir_z %6.3f red %6.3f green %6.3f "
                              "blue %6.3f\n",
                              double(l.brightness), int(l.conc), double(l.dir[0]), double(l.dir[1]), double(l.dir[2]),
                              double(l.rgb[0]), double(l.rgb[1]), double(l.rgb[2]));
                script_output(line);
            }
            script_output("end_apply_surface_texture\n");
            return true;
        }
        case kScriptPlay: {
            if (!read_head(c, h, f, &full)) return false;
            emap_impasto& em = surface_lighting();
            // Values from a token are brought into range before they reach the shared settings. 5
            // + 255 allows for channel entries up to 255.
            surface_using = std::clamp<short>(f.using_source, 1, 5 + 255);
            surface_amount = std::clamp<short>(f.amount, 0, 200);
            surface_specular = std::clamp<short>(f.picture, 0, 4096);
            surface_diffuse = std::clamp<short>(f.shine, 0, 4096);
            // Negative or non-finite values become 0, which makes the run work the normaliser out
            // from the picture.
            as_slope_normalizer = std::max(0.0f, finite_in(f.normaliser, 0, 1e30f, 0));
            em.exposure = finite_in(f.exposure, 0, 2, 1);
            // A shorter token resets these three to nothing, so that settings left from the last
            // dialog do not get into the played result.
            surface_reflection = full ? std::clamp<short>(f.reflection, 0, 4096) : short(0);
            surface_soften = full ? std::clamp<SInt32>(f.soften, 0, 50 * 65536) : 0;
            surface_inverted = full && f.inverted != 0;
            // More lights than the table holds: the first ones are kept.
            const int count = std::max<int>(0, f.count);
            em.light_count = 0;
            for (int i = 0; i < count; ++i) {
                Light l;
                // Read before the limit is tested, so lights beyond the table are still taken from
                // the channel.
                if (!read_light(c, l)) return false;
                if (i >= CEmap::kMaxLights) continue;
                illuminant& dst = em.lights[i];
                dst.reserved = 0;
                dst.brightness = finite_in(l.brightness, -1, 2, 1);
                dst.concentration = UInt16(std::clamp<short>(l.conc, 0, 255));
                for (int k = 0; k < 3; ++k) {
                    dst.direction[k] = finite_in(l.dir[k], -1, 1, k == 2 ? 1.0f : 0.0f);
                    dst.color[k] = finite_in(l.rgb[k], 0, 1, 1);
                }
                // The count grows with the entries filled, so it does not cover one that has not
                // been set. A token with no lights leaves it at 0.
                em.light_count = SInt16(i + 1);
            }
            do_surface_texture(1);
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            // Asked before the matching get, so the offset is the start of the field and not its
            // end. The normaliser and the count are stepped over without an element.
            auto at = [&] { return get_session_offset(c); };
            add_sl_popup(111, at(), 0);
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            add_sl_slider_short(303, at(), 0, 100, 1);
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            add_sl_slider_short(304, at(), 0, 4096, 1);
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            add_sl_slider_short(305, at(), 0, 4096, 1);
            if (!get(c, nullptr, 2, kElementShorts) || !get(c, nullptr, 4, kElementFraction)) return false;
            add_sl_slider_float(306, at(), 0, 2, 0.01f, 0);
            if (!get(c, nullptr, 4, kElementFraction) || !get(c, &f.count, 2, kElementShorts)) return false;
            // Uses the count just read into f; without this test the lights of a shorter token
            // would be looked for 8 bytes too far on.
            if (full_form(h, f.count)) {
                add_sl_slider_short(317, at(), 0, 4096, 1);
                if (!get(c, nullptr, 2, kElementShorts)) return false;
                add_sl_Fixed(318, at(), 0, 50 * 0x10000);
                if (!get(c, nullptr, 4, kElementLongs)) return false;
                add_sl_short(319, at(), 0, 1);
                if (!get(c, nullptr, 2, kElementShorts)) return false;
            }
            for (short i = 0; i < std::min<short>(f.count, CEmap::kMaxLights); ++i) {
                add_sl_slider_float(308, at(), 0, 2, 0.01f, 0);
                if (!get(c, nullptr, 4, kElementFraction)) return false;
                add_sl_slider_short(309, at(), 1, 100, 1);
                if (!get(c, nullptr, 2, kElementShorts)) return false;
                // The ids follow the fields: 310 to 312 are the direction, from -1 to 1, and 313
                // to 315 the colour, from 0 to 1.
                for (short id = 310; id <= 315; ++id) {
                    add_sl_slider_float(id, at(), id <= 312 ? -1.0f : 0.0f, 1, 0.001f, 0);
                    if (!get(c, nullptr, 4, kElementFraction)) return false;
                }
            }
            return true;
        }
        default: return true;
    }
}

// Hands both forms to the effect scripts; their keywords and tokens are registered when a handler
// is called with kScriptRegister.
void install_surface_texture() {
    static const script_handler handlers[] = {proc_surface_texture, proc_new_apply_surface_texture};
    for (script_handler handler : handlers) install_effect_script(handler);
}
