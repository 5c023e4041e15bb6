// The Glass Distortion dynamic layer: the picture beneath it as if through bumpy glass, from a
// 32-byte record the layer keeps, edited in a dialog of three sliders, the map pop-up and
// Invert and Preview boxes that previews the layer live. One set of remembered settings, which
// the dialog's Save and Reset write and read, seeds new layers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/resources/IndexStrings.h"
#include "document/undo/UndoPerform.h"
#include "platform/core/MacMemory.h"

#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "plugins/builtin/GlassDistortion/GlassRender.h"
#include "plugins/builtin/frame/LayerFrame.h"

namespace GlassDistortion {

using namespace builtin_layer_frame;

const layer_kind& kind();

// The record, 32 bytes.
enum : int {
    // Byte offsets into the record. The flags at 0, 16 and 17 are single bytes, the fields at 4,
    // 12 and 20 have four bytes and those at 8, 24, 26 and 28 have two. swap_packed_gd and
    // copy_params rely on these widths, so a field that moves or grows must be changed there too.
    kBaseFlag = 0, kScale = 4, kSamples = 8, kNormal = 12, kInvert = 16, kPreview = 17, kSoften = 20,
    kMap = 24, kLeft = 26, kTop = 28, kRecordSize = 32
};
enum : short {
    kOK = 1, kReset = 2, kScaleItem = 3, kSamplesItem = 4, kSoftenItem = 5, kInvertItem = 6, kMapTitle = 7,
    kMapItem = 8, kPreviewItem = 9, kSave = 10, kCancel = 11
};
constexpr short kResource = 15290, kDialog = 15291, kStrings = 15291, kMapMenu = 15291;

// The remembered settings: new layers take them, Save writes them, Reset and Cancel read them.
glass_params remembered;

// Copied byte by byte, so the record needs no alignment. The value is read in the machine's own
// order, so a stored record has to be swapped first.
template <class T> T get(const UInt8* r, int at) {
    T v;
    std::memcpy(&v, r + at, sizeof v);
    return v;
}
template <class T> void put(UInt8* r, int at, T v) { std::memcpy(r + at, &v, sizeof v); }

// Turns a record from its stored byte order to the machine's, and the same call turns it back.
// Code that swaps a record in place must therefore swap it exactly once more before handing it on.
// The single-byte flags need nothing.
void swap_packed_gd(UInt8* r) {
    swap32(r + kScale);
    swap32(r + kNormal);
    swap32(r + kSoften);
    swap16(r + kSamples);
    swap16(r + kMap);
    swap16(r + kLeft);
    swap16(r + kTop);
}

// Expects a record in the machine's order and takes the values as they are; in_range is applied
// later, where they are used.
glass_params params_of(const UInt8* r) {
    glass_params p;
    p.base_transparency = r[kBaseFlag];
    p.scale = get<float>(r, kScale);
    p.samples = get<int16_t>(r, kSamples);
    p.normalisation = get<float>(r, kNormal);
    p.invert = r[kInvert];
    p.preview = r[kPreview];
    p.soften = get<int32_t>(r, kSoften);
    p.map = get<int16_t>(r, kMap);
    return p;
}

// The settings the dialog edits (not the base flag or the normalisation) into a record.
void put_settings(UInt8* r, const glass_params& p) {
    put<float>(r, kScale, p.scale);
    put<int16_t>(r, kSamples, p.samples);
    r[kInvert] = p.invert;
    r[kPreview] = p.preview;
    put<int32_t>(r, kSoften, p.soften);
    put<int16_t>(r, kMap, p.map);
}

// Fills a record in the machine's order. The base flag is not touched, so it stays what the
// caller's bytes held, and the dialog starts at 100, 100.
void defaults(UInt8* r) {
    put_settings(r, remembered);
    put<float>(r, kNormal, remembered.normalisation);
    put<int16_t>(r, kLeft, 100);
    put<int16_t>(r, kTop, 100);
}

// Each copy spans neighbouring fields: 6 bytes for scale and samples, 6 for the normalisation and
// the two boxes, 10 for soften, map and the dialog position. The gaps between them are left alone.
// Both records must be in the same byte order.
void copy_params(UInt8* to, const UInt8* from) {
    to[kBaseFlag] = from[kBaseFlag];
    std::memcpy(to + kScale, from + kScale, 6);
    std::memcpy(to + kNormal, from + kNormal, 6);
    std::memcpy(to + kSoften, from + kSoften, 10);
}

// The dialog's state.
slider* sl_rscale = nullptr;
slider* sl_n_samples = nullptr;
slider* sl_soften = nullptr;
// The sliders write straight into these through the addresses given to make_slider. The scale is a
// base 2 logarithm in 16.16, the samples are 16.16, and soften is the record's own value.
SInt32 local_rscale_log = 0, local_n_samples = 0, local_soften = 0;
popup_record map_popup;
short local_map = 1;
void* d_layer = nullptr;
// Points into the working record, in the machine's order, and is set only while
// glass_distortion_options runs.
UInt8* d_record = nullptr;
DialogRef d_dialog = nullptr;

// The slider moves in doublings, so the scale becomes its base 2 logarithm in 16.16: 4 gives 2 *
// 65536 = 131072. The sign is dropped, as a logarithm needs a positive number. current() goes the
// other way.
SInt32 scale_log(float scale) {
    const double a = std::fabs(double(in_range(glass_params{0, scale}).scale));
    return SInt32(std::log2(a) * 65536.0 + 0.5);
}

// Renders from the record, not from the controls, so a changed control has to be stored with
// put_settings first.
void render_now() {
    busy_cursor();
    updateFloater(d_layer, params_of(d_record));
    redraw(d_layer);
    arrow_cursor();
}

void render_if_previewing() {
    if (d_record[kPreview]) render_now();
}

// The controls from the record.
void show_settings(DialogRef d) {
    // The local values are set before the controls, because the sliders and the pop-up show those
    // variables. Numbers out of range are limited for display while the record keeps its own until
    // the next put_settings.
    const glass_params p = params_of(d_record);
    local_rscale_log = scale_log(p.scale);
    // Whole samples sit in the upper 16 bits: 5 becomes 327680.
    local_n_samples = SInt32(in_range(p).samples) << 16;
    local_soften = in_range(p).soften;
    set_slider(sl_rscale, local_rscale_log, false);
    set_slider(sl_n_samples, local_n_samples, false);
    set_slider(sl_soften, local_soften, false);
    set_check(d, kInvertItem, p.invert);
    set_check(d, kPreviewItem, p.preview);
    // A map number outside the menu would leave no item to check, so it falls back to the paper.
    local_map = short(p.map >= kMapPaper && p.map <= kMapClone ? p.map : kMapPaper);
    recheck_popup(&map_popup, true);
}

// The remembered settings into the record (the base flag and the normalisation stay).
void put_back_remembered() { put_settings(d_record, remembered); }

// The dialog's current values, samples rounded to a whole number.
glass_params current() {
    // Starts from the record because the Invert and Preview boxes write there directly; the base
    // flag and the normalisation come along unchanged.
    glass_params p = params_of(d_record);
    // Undoes scale_log: 131072 is 2.0, and two to the power 2 is a scale of 4.
    p.scale = float(std::exp2(double(local_rscale_log) / 65536.0));
    // Adding half before the shift rounds to the nearest whole: 2.5 is 163840, plus 32768 is
    // 196608, which gives 3.
    p.samples = int16_t((local_n_samples + 32768) >> 16);
    p.soften = local_soften;
    p.map = local_map;
    return p;
}

void draw_item(DialogRef, DialogItemIndex item) {
    if (item == kScaleItem) draw_slider(sl_rscale);
    if (item == kSamplesItem) draw_slider(sl_n_samples);
    if (item == kSoftenItem) draw_slider(sl_soften);
}

// The sliders' change procedure: every step of a drag or an arrow is previewed on the document
// while the button is held.
void glass_slider_moved() {
    // Stored before the preview box is asked, so a move made with the preview off still counts.
    put_settings(d_record, current());
    if (!d_record[kPreview]) return;
    render_now();
    // The document's window draws the new layer now, not once the drag is over.
    if (d_dialog) draw_waiting_updates(d_dialog);
}

bool on_press(DialogRef, Point p) {
    // The sliders are tested for null first, since they exist only between their creation and the
    // clean-up in glass_distortion_options.
    slider* hit = sl_rscale && pt_in_slider(p, sl_rscale)         ? sl_rscale
                  : sl_n_samples && pt_in_slider(p, sl_n_samples) ? sl_n_samples
                  : sl_soften && pt_in_slider(p, sl_soften)       ? sl_soften
                                                                  : nullptr;
    if (!hit) return false;
    // Returns when the drag is over; glass_slider_moved runs during it. The value is then stored
    // and rendered once more, so the final position is the one that stays.
    track_slider(hit, &p);
    put_settings(d_record, current());
    render_if_previewing();
    return true;
}

// Returns 0 to keep the dialog open, 1 for OK and 2 for Cancel; glass_distortion_options tests the
// same numbers after run_dialog.
int on_item(DialogRef d, short item) {
    switch (item) {
        case kOK: return 1;
        case kCancel: return 2;
        case kInvertItem:
            d_record[kInvert] = d_record[kInvert] ? 0 : 1;
            set_check(d, kInvertItem, d_record[kInvert]);
            render_if_previewing();
            return 0;
        case kPreviewItem:
            // Turning the preview off renders nothing, so the last picture stays; turning it on
            // brings the layer up to date with changes made in between.
            d_record[kPreview] = d_record[kPreview] ? 0 : 1;
            set_check(d, kPreviewItem, d_record[kPreview]);
            render_if_previewing();
            return 0;
        case kMapItem:
            if (popup_respond(&map_popup)) {
                put_settings(d_record, current());
                render_if_previewing();
            }
            return 0;
        case kReset:
            put_back_remembered();
            show_settings(d);
            render_now();  // whatever the preview box says
            return 0;
        case kSave: {
            const glass_params p = current();
            // Normalisation and base flag belong to the one layer being edited. The first keeps
            // its remembered value and the second is cleared, so new layers do not inherit them.
            const float normalisation = remembered.normalisation;
            remembered = p;
            remembered.normalisation = normalisation;
            remembered.base_transparency = 0;
            return 0;
        }
        default: return 0;
    }
}

// A new paper renders again only a layer that reads the paper; a new clone source only one that
// reads the clone source.
void paper_or_clone_changed(int32_t changed) {
    // Asks for the map shown in the dialog, which can differ from the one the layer was opened
    // with.
    const int16_t map = local_map;
    if (((changed & 0x4) && map == kMapPaper) || ((changed & 0x40) && map == kMapClone)) render_if_previewing();
}

// Makes one slider inside a user item of the dialog. The label and value widths are the same for
// all three, so their tracks line up, and value is the variable the slider changes.
slider* one_slider(DialogRef d, short item, short label_space, short value_space, long low, long high,
                   SInt32* value, long step, slider_report_proc report, short label) {
    set_user_item(d, item, draw_item);
    Rect r = item_box(d, item);
    apply_slider_space(&r, GetDialogWindow(d), label_space, value_space);
    char title[256];
    list_string(kResource, label, title, sizeof title);
    return make_slider(&r, low, high, value, d, glass_slider_moved, title, report, step);
}

// Runs the dialog on a record that arrives in stored order and leaves in it on each path past the
// first test. False means that no dialog was shown. Cancel returns true with kUserStopErr in
// error.
bool glass_distortion_options(void* layer, Handle* working, bool is_new, AIErr* error) {
    *error = kNoErr;
    if (!working || !*working || !**working) {
        *error = kOutOfMemoryErr;
        return false;
    }
    auto* record = reinterpret_cast<UInt8*>(**working);
    swap_packed_gd(record);
    const short left = get<int16_t>(record, kLeft), top = get<int16_t>(record, kTop);
    DialogRef d = open_dialog(kind(), is_new, left, top);
    if (!d) {
        *error = kOutOfMemoryErr;
        swap_packed_gd(record);
        return false;
    }
    // The callbacks take no layer or record of their own, so these are set before any control can
    // call them and cleared at the end.
    d_layer = layer;
    d_record = record;
    d_dialog = d;
    short label_space = 0;
    // The widest of the four labels decides the space, whichever language the strings are in.
    for (short item : {4, 1, 2, 3}) {
        unsigned char text[256] = {0};
        GetIndexString(text, kResource, item);
        label_space = std::max(label_space, slider_space_string(text, 3, 9));
    }
    // A Pascal string: the length byte 5, then the widest value to make room for. The literal is
    // split because the digits would otherwise be read as part of the hex escape.
    const short value_space = slider_space_string(reinterpret_cast<const unsigned char*>("\x05" "99.00"), 4, 9);
    const glass_params opening = params_of(record);
    // These are set before the controls are made, because the sliders and the pop-up are given
    // their addresses.
    local_rscale_log = scale_log(opening.scale);
    local_n_samples = SInt32(in_range(opening).samples) << 16;
    local_soften = in_range(opening).soften;
    local_map = short(opening.map >= kMapPaper && opening.map <= kMapClone ? opening.map : kMapPaper);
    // From -1 to 4 doublings is a scale of 0.5 to 16. One step is 65536 / 50 = 1310, about a
    // fiftieth of a doubling.
    sl_rscale = one_slider(d, kScaleItem, label_space, value_space, -65536, 4 * 65536, &local_rscale_log, 65536 / 50,
                           f42_report_proc, 1);
    sl_n_samples = one_slider(d, kSamplesItem, label_space, value_space, 65536, kMostSamples * 65536, &local_n_samples,
                              65536, f42_report_proc, 2);
    sl_soften = one_slider(d, kSoftenItem, label_space, value_space, 0, kMostSoften, &local_soften, 65536 / 3,
                           f41_report_proc, 4);
    map_popup = popup_record{};
    popup_install(&map_popup, CurResFile(), d, 0, kMapItem, kMapTitle, kMapMenu, nullptr, &local_map, nullptr, true,
                  false);
    set_check(d, kInvertItem, opening.invert);
    set_check(d, kPreviewItem, opening.preview);
    suites->user->EnterModalMenuState(0);
    if (is_new && opening.preview) render_now();
    // Hooked up just for the dialog's run, as the handler renders through d_layer and d_record.
    on_host_change = paper_or_clone_changed;
    const int end = run_dialog(d, on_press, on_item);
    on_host_change = nullptr;
    short now_left = left, now_top = top;
    dialog_position(d, &now_left, &now_top);
    // The position is noted whichever button ended the dialog; put_settings does not touch it.
    if (now_left != left || now_top != top) {
        put<int16_t>(record, kLeft, now_left);
        put<int16_t>(record, kTop, now_top);
    }
    if (end == 1) put_settings(record, current());
    else put_back_remembered();
    popup_remove(&map_popup);
    dispose_slider(sl_rscale);
    dispose_slider(sl_n_samples);
    dispose_slider(sl_soften);
    // Cleared so that a late draw or press finds no slider instead of a disposed one.
    sl_rscale = sl_n_samples = sl_soften = nullptr;
    d_dialog = nullptr;
    close_dialog(d);
    suites->user->ExitModalMenuState();
    // Cancel too renders from the record it leaves, so the pixels never keep a preview that the
    // record no longer says.
    busy_cursor();
    updateFloater(layer, params_of(record));
    arrow_cursor();
    if (end == 2) redraw(layer);
    d_layer = nullptr;
    d_record = nullptr;
    // Back to stored order, after the last use of the record as native values.
    swap_packed_gd(record);
    if (end == 2) *error = kUserStopErr;
    return true;
}

// Makes the layer, renders it, then opens its dialog. The checkpoint is taken before anything
// changes, so a failure or a Cancel takes back the new layer together with the edits.
AIErr goMenuItemHit(PFloaterMessage* m) {
    void* checkpoint = get_undo_checkpoint();
    Handle record = create_floater_handle(kind());
    if (!record) return kCantErr;
    auto* r = reinterpret_cast<UInt8*>(*record);
    // The first attempt turns the selection into the layer, and the flag makes updateFloater take
    // the transparency of the base picture.
    r[kBaseFlag] = 1;
    AIErr made = suites->floater->NewFloater(m->d.plugin_ref, &m->layer, "", kFloaterFromLayer | kFloaterLens, 100,
                                             100, record);
    if (made == kCantErr) {
        // The selection cannot become the layer: a layer the host sizes, its own transparency.
        r[kBaseFlag] = 0;
        char name[256];
        list_string(kStrings, 2, name, sizeof name);
        made = suites->floater->NewFloater(m->d.plugin_ref, &m->layer, name, kFloaterLens, 0, 0, record);
    }
    if (made != kNoErr || !m->layer) {
        revert_to_undo_checkpoint(checkpoint);
        // The record is disposed of here only because no layer was made to keep it.
        suites->block->DisposHandle(record);
        // No error but no layer either is reported as kCantErr, so the caller never takes it for
        // success.
        return made != kNoErr ? made : kCantErr;
    }
    busy_cursor();
    // The layer's record stays in stored order; a copy is swapped for rendering.
    std::vector<UInt8> native(r, r + kRecordSize);
    swap_packed_gd(native.data());
    updateFloater(m->layer, params_of(native.data()));
    arrow_cursor();
    const AIErr e = do_options(kind(), m, true);
    if (e == kUserStopErr) revert_to_undo_checkpoint(checkpoint);
    return e;
}

AIErr goRender(PFloaterMessage* m) {
    // While the dialog is open it renders the layer itself, from values that the stored record
    // does not have yet.
    if (in_dialog) return kNoErr;
    void* pack = nullptr;
    suites->floater->GetPackData(m->layer, &pack);
    const Handle h = static_cast<Handle>(pack);
    // A record shorter than the layer's renders with the remembered settings.
    UInt8 native[kRecordSize] = {};
    if (h && *h && GetHandleSize(h) >= kRecordSize) {
        // Swapped in a copy, so the layer's own data is left as stored.
        std::memcpy(native, *h, kRecordSize);
        swap_packed_gd(native);
    } else {
        defaults(native);
    }
    updateFloater(m->layer, params_of(native));
    return kNoErr;
}

// Any displaced pixel may come from anywhere in the layer.
AIErr goUpdateRect(PFloaterUpdateMessage* m) {
    if (!m->update) return kBadParameterErr;
    PFloaterRect size{};
    suites->floater->GetSize(m->layer, &size);
    *m->update = size;
    return kNoErr;
}

bool no_table(const UInt8*, UInt8*) { return false; }

// A Pascal string: 0x18 is 24, the number of characters that follow.
const unsigned char kIdentifier[] = "\x18" "ZVT WNL Glass Distortion";

// Built on the first call rather than at load, so it is ready whenever it is asked for, whatever
// the order in which globals are constructed.
const layer_kind& kind() {
    static const layer_kind k{"Plugins|Glass_Distortion", kIdentifier, kDialog, 1, false, true, true, kRecordSize,
                              defaults, swap_packed_gd, copy_params, no_table, glass_distortion_options,
                              goMenuItemHit, nullptr, goRender, goUpdateRect, true};
    return k;
}

AIErr ENTRYPOINT(const char* selector, void* message) { return dispatch(kind(), selector, message); }

class Plugin : public AI_Integrated_Plugin {
public:
    Plugin() : AI_Integrated_Plugin(ENTRYPOINT) {}
    ~Plugin() override = default;
};
Plugin plugin;

}  // namespace GlassDistortion
