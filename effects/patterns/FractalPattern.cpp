/*
 * Makes a square fractal picture as a new document, from a dialog or from a script.
 * fractal_settings is the one store both paths fill: the dialog edits it live and puts the old
 * values back on cancel, while playback writes a token's fields into it. do_fractal then hands the
 * settings to new_fractal_image, which seeds the generator, fills a canvas and passes it to the
 * opener; on success a token is recorded. The opener must be set beforehand, since without it the
 * picture is discarded.
 */
#include "effects/patterns/FractalPattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/CRandom.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "effects/frame/EffectFrame.h"
#include "effects/patterns/FractalSynthesis.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "window/document/DocumentCreation.h"

FractalSettings fractal_settings;

namespace {

bool (*g_open)(canvas*) = nullptr;
UInt64 (*g_memory)() = nullptr;
UInt32 (*g_paper)() = nullptr;

const DocumentServices& ds() { return document_services(); }

void cursor(int id) {
    if (ds().set_cursor) ds().set_cursor(id);
}

}  // namespace

void set_fractal_document_opener(bool (*open)(canvas*)) { g_open = open; }
void set_fractal_memory_query(UInt64 (*memory)()) { g_memory = memory; }
void set_fractal_paper_colour(UInt32 (*paper)()) { g_paper = paper; }

bool new_fractal_image(short n, float power, float softness, float feature_size, float angle, float thinness,
                       short output_kind, SInt32 seed) {
    cursor(4);
    // The name takes the next untitled number whatever follows.
    const TKVStringUTF8 name = get_untitled_name();
    canvas* doc = n >= 1 ? new_canvas(n, n, 72.0, 1, 1, 1, 0xFFFFFF, name, true) : nullptr;
    if (!doc) {
        if (ds().stop_alert) ds().stop_alert(11);
        cursor(-1);
        return false;
    }
    // Seeding comes right before the synthesis, so that nothing draws from the shared generator in
    // between and shifts the sequence.
    set_rnd_seed(seed);
    // The arguments are in a different order from this function's own (softness comes after
    // thinness here), and as these five are all floats the compiler would not catch a swap.
    const bool made = make_fractal(power, feature_size, angle, thinness, softness, n, doc, false, nullptr, output_kind);
    // Cleared whether or not the picture was made, so a stopped run does not leave the flag set
    // for later work.
    aborted = false;
    cursor(-1);
    if (!made) {
        dispose_picture(doc);
        return false;
    }
    if (!g_open) {
        dispose_picture(doc);
        return false;
    }
    // Its paper is the one a new document gets, as if it had been made from New.
    doc->paper_color = (g_paper ? g_paper() : 0x00FFFFFFu) & 0x00FFFFFFu;
    if (!g_open(doc)) return false;
    // Marked once its window is made, which starts a document unchanged.
    doc->changed = true;
    if (effect_services().menu_update) effect_services().menu_update();
    return true;
}

// --- The dialog

namespace {

// The edge items stand for powers of two, edge = 1 << (item - 2): item 9 is 128, item 11 is 512
// and item 13 is 2048.
enum : short { kDialog = 64, kPreviewItem = 3, kPowerItem = 4, kFeatureItem = 5, kSoftnessItem = 6,
               kAngleItem = 7, kThinnessItem = 8, kFirstEdgeItem = 9, kLastEdgeItem = 13, kOutputLabel = 14,
               kOutputItem = 15, kSeedItem = 17 };
enum : short { kPowerLabel = 113, kFeatureLabel = 114, kSoftnessLabel = 115, kAngleLabel = 8, kThinnessLabel = 9 };
constexpr short kOutputMenu = 12;
constexpr long kTwoPiFixed = 411776;

// The sliders work on these 16.16 copies; take_sliders carries them back into fractal_settings as
// doubles.
SInt32 local_power = 0, local_feature = 0, local_softness = 0, local_angle = 0, local_thinness = 0;
std::vector<UInt32> g_preview;
bool g_stale = true;
DialogRef g_dialog = nullptr;
// Set by the filter when the dialog must end; fractal_dialog then treats any hit, even item 1, as
// cancel.
bool g_ended = false;

void take_sliders() {
    FractalSettings& s = fractal_settings;
    s.power = effect_unfixed(local_power);
    s.feature_size = effect_unfixed(local_feature);
    s.softness = effect_unfixed(local_softness);
    s.angle = effect_unfixed(local_angle);
    s.thinness = effect_unfixed(local_thinness);
}

// The preview of the dialog's settings and seed, remade when they changed.
void draw_preview_item(DialogRef d, DialogItemIndex) {
    const Rect box = effect_item_box(d, kPreviewItem);
    const short side = kFractalPreviewSide;
    if (g_stale) {
        const FractalSettings& s = fractal_settings;
        g_preview.assign(size_t(side) * side, 0xFF808080u);
        cursor(4);
        set_rnd_seed(s.seed);
        // The preview raises feature_size and thinness to at least kFractalPreviewLeast.
        // new_fractal_image passes them on unraised, so very small values can look different in
        // the finished picture.
        make_fractal(float(s.power), float(std::max(s.feature_size, kFractalPreviewLeast)), float(s.angle),
                     float(std::max(s.thinness, kFractalPreviewLeast)), float(s.softness), side, nullptr, true,
                     g_preview.data(), s.kind);
        cursor(-1);
        g_stale = false;
    }
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    RGBColor fore, back;
    // CopyBits tints what it copies with the port's fore and back colours, so they are made black
    // and white for the copy and restored afterwards.
    GetForeColor(&fore);
    GetBackColor(&back);
    ForeColor(blackColor);
    BackColor(whiteColor);
    PixMap map;
    map.baseAddr = reinterpret_cast<Ptr>(g_preview.data());
    map.rowBytes = SInt32(side) * 4;
    map.bounds = {0, 0, side, side};
    const Rect from{0, 0, side, side};
    CopyBits(&map, GetPortBitMapForCopyBits(GetDialogPort(d)), &from, &box, ditherCopy, nullptr);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    QDFlushPortBuffer(GetDialogPort(d), nullptr);
    SetPort(saved);
}

void preview_changed() {
    g_stale = true;
    if (g_dialog) draw_preview_item(g_dialog, kPreviewItem);
}

// The settings must be refreshed first, because the preview is drawn from fractal_settings and not
// from the slider values.
void slider_moved() {
    take_sliders();
    preview_changed();
}

// Ranges and steps are in 16.16. Power runs from -0x30000 = -3 to 1 in steps of 0x100 / 65536 =
// 1/256; feature size starts at 65536 / 1000 = 65, about 0.001; the angle step 1143 is about
// 0.0174 radians, or one degree.
EffectSliderRow gRows[5] = {
    {kPowerItem, kPowerLabel, -0x30000, 0x10000, 0x100, &local_power, true, slider_moved},
    {kFeatureItem, kFeatureLabel, 0x10000 / 1000, 0x10000, 0x100, &local_feature, true, slider_moved},
    {kSoftnessItem, kSoftnessLabel, 0, 0x10000, 0x100, &local_softness, true, slider_moved},
    {kAngleItem, kAngleLabel, 0, kTwoPiFixed, 1143, &local_angle, false, slider_moved, nullptr, true},
    {kThinnessItem, kThinnessLabel, 1310, 0x10000, 655, &local_thinness, true, slider_moved},
};

void set_control(DialogRef d, short item, short value) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, value);
}

// Turns on the one edge button that matches and turns the others off. An edge with no item, such
// as 64 from a script, leaves them all off.
void show_edge(DialogRef d, short edge) {
    for (short item = kFirstEdgeItem; item <= kLastEdgeItem; ++item)
        set_control(d, item, edge == short(1 << (item - 2)) ? 1 : 0);
}

void set_number(DialogRef d, short item, long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", v);
    effect_set_item_text(d, item, text);
}

// Offers events that belong elsewhere, mouse-downs excepted, to the modal_event service. When that
// returns false the dialog is ended by reporting item 2, cancel; otherwise the event stays with
// ModalDialog.
Boolean fractal_filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    if (effect_event_elsewhere(d, e) && e->what != mouseDown) {
        if (effect_services().modal_event && !effect_services().modal_event(e, d)) {
            g_ended = true;
            *hit = 2;
            return true;
        }
    }
    return false;
}

// With little memory the large edges are not offered; an edge they held becomes 256.
void hold_edges_to_memory(DialogRef d) {
    if (!g_memory) return;
    const long long m = (long long)g_memory() - 150000;
    const struct {
        long long least;
        short edge;
    } limits[] = {{38600000, 2048}, {9650000, 1024}, {2420000, 512}};
    // Largest edge first, stopping at the first that fits, as the smaller ones need less. With
    // 10000000 bytes m is 9850000: 2048 is dimmed, while 1024 passes its 9650000 and stays.
    for (const auto& l : limits) {
        if (m >= l.least) break;
        ControlRef c = nullptr;
        const short item = short(std::log2(l.edge) + 2);
        if (GetDialogItemAsControl(d, item, &c) == noErr && c) HiliteControl(c, 255);
        if (fractal_settings.edge == l.edge) fractal_settings.edge = 256;
    }
}

bool fractal_dialog() {
    const EffectServices& svc = effect_services();
    DialogRef d = svc.centered_dialog ? svc.centered_dialog(kDialog) : nullptr;
    if (!d) return false;
    // The controls change fractal_settings directly, so this copy is what cancel and a failed
    // slider set-up restore.
    const FractalSettings kept = fractal_settings;
    FractalSettings& s = fractal_settings;
    SetPortDialogPort(d);
    // gRows points at these values, so they are filled before effect_make_sliders is given the
    // rows.
    local_power = effect_fixed(s.power);
    local_feature = effect_fixed(s.feature_size);
    local_softness = effect_fixed(s.softness);
    local_angle = effect_fixed(s.angle);
    local_thinness = effect_fixed(s.thinness);
    g_dialog = d;
    g_stale = true;
    g_ended = false;
    effect_user_item(d, kPreviewItem, draw_preview_item);
    ShowWindow(GetDialogWindow(d));
    const bool sliders = effect_make_sliders(d, gRows, 5);
    void* popup = svc.popup_install ? svc.popup_install(d, kOutputItem, kOutputLabel, kOutputMenu, &s.kind) : nullptr;
    // Runs before show_edge because it may change s.edge to 256.
    hold_edges_to_memory(d);
    show_edge(d, s.edge);
    set_number(d, kSeedItem, s.seed);
    // Common to every way out once the dialog exists. Swapping with an empty vector gives up the
    // preview's memory, which clear would keep.
    auto close = [&] {
        effect_dispose_sliders(gRows, 5);
        if (svc.popup_terminate) svc.popup_terminate(d);
        DisposeDialog(d);
        if (svc.modal_menus) svc.modal_menus(false);
        g_dialog = nullptr;
        std::vector<UInt32>().swap(g_preview);
    };
    if (!sliders) {
        close();
        fractal_settings = kept;
        return false;
    }
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    if (svc.modal_menus) svc.modal_menus(true);
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(fractal_filter, &hit);
        if (hit == 1 && !g_ended) {
            char text[256];
            effect_item_text(d, kSeedItem, text);
            char* end = nullptr;
            const long seed = std::strtol(text, &end, 10);
            // The seed counts only if the whole text is a number; for an empty field or 12x the
            // last good seed stays.
            if (end != text && *end == 0) s.seed = SInt32(seed);
            take_sliders();
            close();
            return true;
        }
        if (hit == 2 || hit <= 0 || g_ended) {
            close();
            fractal_settings = kept;
            return false;
        }
        if (hit >= kPowerItem && hit <= kThinnessItem) {
            if (effect_slider_item(d, gRows, 5, hit)) slider_moved();
        } else if (hit >= kFirstEdgeItem && hit <= kLastEdgeItem) {
            ControlRef c = nullptr;
            if (GetDialogItemAsControl(d, hit, &c) == noErr && c && GetControlHilite(c) != 255) {
                s.edge = short(1 << (hit - 2));
                show_edge(d, s.edge);
            }
        } else if (hit == kOutputItem) {
            if (popup && svc.popup_respond && svc.popup_respond(popup)) preview_changed();
        } else if (hit == kSeedItem) {
            char text[256];
            effect_item_text(d, kSeedItem, text);
            char* end = nullptr;
            const long seed = std::strtol(text, &end, 10);
            // Typing brings a new preview only when the text reads as a different seed, which
            // spares the synthesis on half-typed text.
            if (end != text && *end == 0 && SInt32(seed) != s.seed) {
                s.seed = SInt32(seed);
                preview_changed();
            }
        }
    }
}

}  // namespace

// Mode 0 asks through the dialog; other modes use fractal_settings as they stand. Playback comes
// this way too, so a replayed texture is recorded again, with the seed it used.
void do_fractal(short mode) {
    if (mode == 0 && !fractal_dialog()) return;
    const FractalSettings& s = fractal_settings;
    if (new_fractal_image(s.edge, float(s.power), float(s.softness), float(s.feature_size), float(s.angle),
                          float(s.thinness), s.kind, s.seed))
        rec_make_fractal_texture();
}

// --- Script form

namespace {

// The token's lengths: without angle and thinness, with them, and with the seed and the output
// kind, so that a script replays the very pixels.
constexpr SInt32 kShortLength = 8 + 2 + 3 * 12, kAngleLength = kShortLength + 4 + 12,
                 kSeedLength = kAngleLength + 4 + 2;
enum : short { kEdgeEntry = 125, kPowerEntry = 126, kFeatureEntry = 127, kSoftnessEntry = 128, kAngleEntry = 186,
               kThinnessEntry = 187, kSeedEntry = 129 };

// length chooses the form: 46 bytes without angle and thinness, 62 with them, 68 with seed and
// kind as well. It starts at the longest, so a recorded token carries everything.
struct Fields {
    SInt32 length = kSeedLength;
    SInt16 edge = 512;
    double power = 0, feature_size = 0, softness = 0, thinness = 0;
    SInt32 angle = 0;  // 16.16 radians
    SInt32 seed = 1;
    SInt16 kind = 1;
};

// The order here is the token's layout; read_fields and the list-elements case walk the same order
// and must change with it.
void write_fields(session_channel* c, const Fields& f) {
    const token_writer w{c};
    w.header(kFractalToken, f.length);
    w.s16(f.edge);
    w.real(f.power);
    w.real(f.feature_size);
    w.real(f.softness);
    if (f.length == kShortLength) return;
    w.s32(f.angle);
    w.real(f.thinness);
    if (f.length != kSeedLength) return;
    w.s32(f.seed);
    w.s16(f.kind);
}

bool read_fields(session_channel* c, token_header* h, Fields& f) {
    // The length alone tells the form, so any other is refused before anything is read. Values a
    // shorter form lacks keep their defaults from Fields.
    if (!h || (h->length != kShortLength && h->length != kAngleLength && h->length != kSeedLength))
        return token_has_data(nullptr, 0);
    f.length = h->length;
    auto get = [c](void* to, long bytes, short kind) {
        return session_get_bytes(c, static_cast<char*>(to), bytes, kind) == 0;
    };
    // A real counts 12 bytes in the token's length, yet each read asks for the 8 bytes of the
    // double, marked kElementExtended.
    if (!get(&f.edge, 2, kElementShorts) || !get(&f.power, 8, kElementExtended) ||
        !get(&f.feature_size, 8, kElementExtended) || !get(&f.softness, 8, kElementExtended))
        return false;
    if (f.length == kShortLength) return true;
    if (!get(&f.angle, 4, kElementLongs) || !get(&f.thinness, 8, kElementExtended)) return false;
    return f.length != kSeedLength || (get(&f.seed, 4, kElementLongs) && get(&f.kind, 2, kElementShorts));
}

// The dialog's ranges, so that what a script holds is what the dialog could have made.
double held(double v, double low, double high) { return std::isfinite(v) ? std::clamp(v, low, high) : low; }
constexpr double kLeastPower = -3, kMostPower = 1, kLeastThinness = 0.02;

// Reads the words in a fixed order: edge to softness must be given, angle and thinness may be left
// out, and output must follow a seed. The short form is never written; a line without angle and
// thinness gives a token with angle 0 and thinness 0.02.
bool text_to_token(session_channel* c, char** text) {
    Fields f;
    if (!kw_short(text, "edge", &f.edge, 64, 2048) || !kw_double(text, "power", &f.power, kLeastPower, kMostPower) ||
        !kw_double(text, "feature_size", &f.feature_size, 0, 1) || !kw_double(text, "softness", &f.softness, 0, 1))
        return false;
    long angle = 0;
    if (kw_optional(text, "angle") && !kw_fixed(text, nullptr, &angle, 0, 2 * M_PI)) return false;
    f.angle = SInt32(angle);
    f.thinness = kLeastThinness;
    if (kw_optional(text, "thinness") && !kw_double(text, nullptr, &f.thinness, kLeastThinness, 1)) return false;
    long seed = 0;
    f.length = kAngleLength;
    if (kw_optional(text, "seed")) {
        if (!kw_long(text, nullptr, &seed, 1, 0) || !kw_short(text, "output", &f.kind, 1, 3)) return false;
        f.seed = SInt32(seed);
        f.length = kSeedLength;
    }
    // Checked before anything is written, so a line with words left over produces no token.
    if (!assure_eol(text)) return false;
    write_fields(c, f);
    return true;
}

void token_to_text(const Fields& f) {
    char line[300];
    const bool angle = f.length != kShortLength;
    int n = std::snprintf(line, sizeof line,
                          "make_fractal_texture edge %d power %8.5f feature_size %8.5f softness %8.5f angle %8.5f "
                          "thinness %8.5f",
                          int(f.edge), f.power, f.feature_size, f.softness, angle ? f.angle / 65536.0 : 0.0,
                          angle ? f.thinness : 0.0);
    if (f.length == kSeedLength) n += std::snprintf(line + n, sizeof line - size_t(n), " seed %ld output %d", long(f.seed), int(f.kind));
    std::snprintf(line + n, sizeof line - size_t(n), "\n");
    script_output(line);
}

// A seed for a token that carries none: the shared generator's next value.
SInt32 fresh_seed() { return rnd(); }

}  // namespace

void rec_make_fractal_texture() {
    const FractalSettings& s = fractal_settings;
    Fields f;
    f.edge = s.edge;
    f.power = s.power;
    f.feature_size = s.feature_size;
    f.softness = s.softness;
    // Adding 0.5 before the cut rounds to the nearest step for angles from zero up: 1.5708 * 65536
    // = 102943.95 becomes 102944, where truncation alone would give 102943.
    f.angle = SInt32(std::trunc(s.angle * 65536.0 + 0.5));
    f.thinness = s.thinness;
    f.seed = s.seed;
    f.kind = s.kind;
    write_fields(nullptr, f);
}

bool proc_make_fractal_texture(short mode, session_channel* c, token_header* h, char** text, bool) {
    Fields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("make_fractal_texture", proc_make_fractal_texture);
            register_token(kFractalToken, proc_make_fractal_texture, 0);
            register_token_flags(kFractalToken, 9);
            return true;
        case kScriptTextToToken: return text && text_to_token(c, text);
        case kScriptTokenToText:
            if (!read_fields(c, h, f)) return false;
            token_to_text(f);
            return true;
        case kScriptPlay: {
            if (!read_fields(c, h, f)) return false;
            FractalSettings& s = fractal_settings;
            s.edge = f.edge;
            // held turns NaN and both infinities into the low bound, so an infinite power plays as
            // -3, not as 1.
            s.power = held(f.power, kLeastPower, kMostPower);
            s.feature_size = held(f.feature_size, 0, 1);
            s.softness = held(f.softness, 0, 1);
            // A short token leaves angle and thinness as the settings last had them, and one
            // without a seed leaves the kind.
            if (f.length != kShortLength) {
                s.angle = std::clamp<SInt32>(f.angle, 0, kTwoPiFixed) / 65536.0;
                s.thinness = held(f.thinness, kLeastThinness, 1);
            }
            // A token without a seed gets the generator's next value, so it need not give the same
            // pixels at each play.
            s.seed = f.length == kSeedLength ? f.seed : fresh_seed();
            if (f.length == kSeedLength) s.kind = std::clamp<SInt16>(f.kind, 1, 3);
            do_fractal(1);
            return true;
        }
        // Each offset is taken before its value is skipped, so it marks where that value begins. A
        // skip of the wrong size would shift every offset after it.
        case kScriptListElements: {
            if (!h) return false;
            auto skip = [c](long bytes, short kind) { return session_get_bytes(c, nullptr, bytes, kind) == 0; };
            add_sl_short(kEdgeEntry, get_session_offset(c), 64, 2048);
            if (!skip(2, kElementShorts)) return false;
            add_sl_slider_double(kPowerEntry, get_session_offset(c), kLeastPower, kMostPower, 1.0 / 256, 0);
            if (!skip(8, kElementExtended)) return false;
            add_sl_slider_double(kFeatureEntry, get_session_offset(c), 0.001, 1, 0.001, 0);
            if (!skip(8, kElementExtended)) return false;
            add_sl_slider_double(kSoftnessEntry, get_session_offset(c), 0, 1, 1.0 / 256, 0);
            if (!skip(8, kElementExtended)) return false;
            if (h->length == kShortLength) return true;
            add_sl_slider_fixed(kAngleEntry, get_session_offset(c), 0, kTwoPiFixed, 1143, 5);
            if (!skip(4, kElementLongs)) return false;
            add_sl_slider_double(kThinnessEntry, get_session_offset(c), kLeastThinness, 1, 0.01, 0);
            if (!skip(8, kElementExtended)) return false;
            if (h->length != kSeedLength) return true;
            add_sl_long(kSeedEntry, get_session_offset(c), 1, 0);
            if (!skip(4, kElementLongs)) return false;
            add_sl_popup(kOutputMenu, get_session_offset(c), 0);
            return skip(2, kElementShorts);
        }
        default: return true;
    }
}

// Null except while fractal_dialog runs, from before the window is shown until it is closed.
DialogRef fractal_dialog_open() { return g_dialog; }

void install_make_fractal_texture() { install_effect_script(proc_make_fractal_texture); }
