/*
 * Runs the modal GIF options dialog for a still picture or an animation, with a live preview of
 * the result. The settings are copied from globals into a local Choices, edited there and written
 * back on OK. A change that affects colours goes through SetParams to the shared preview control,
 * which quantises its borrowed source into a cache and draws from that. The dialog, its threshold
 * slider and the last mouse press are module state because the dialog's callbacks take no context
 * pointer, so one dialog runs at a time.
 */
#include "fileio/formats/gif/GIFOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "editing/selection/SelectionState.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/OptionsDialogs.h"
#include "fileio/formats/gif/GIFColorTables.h"
#include "fileio/print/ImageMaps.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/ShapeDialogs.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "window/dispatch/MainDispatcher.h"

// One control serves both dialogs and GIF_preview; each empties the cache before it leaves.
CGIFPreviewCtrl GIFPreviewCtrl;

namespace {

constexpr short kThresholdLabel = 75;
constexpr short kNoMemoryAlert = 11, kNumberAlert = 12;

DialogRef g_dialog = nullptr;
// Null until the slider is made and again once it is disposed of. user_items tests it, as that
// callback is installed earlier.
slider* g_threshold = nullptr;
Point g_press{0, 0};

void arrow_cursor() { Vexlo::Lumivar::CCursor::set_cursor(-1); }
void stop(short message) {
    if (document_services().stop_message_alert) document_services().stop_message_alert(message);
}

void set_box(DialogRef d, short item, bool on) { set_options_box(d, item, on); }
// 255 is the Control Manager's inactive state and 0 the normal one.
void dim(DialogRef d, short item, bool dimmed) {
    if (ControlRef c = options_item_control(d, item)) HiliteControl(c, dimmed ? 255 : 0);
}
Handle item_handle(DialogRef d, short item) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    return h;
}
// Dialog text is a Pascal string: the length goes in byte 0 and the characters follow, so 250 is
// stored as 3, '2', '5', '0'.
void set_number_text(DialogRef d, short item, UInt16 value) {
    char text[16];
    std::snprintf(text, sizeof text, "%hu", value);
    Str255 p;
    p[0] = UInt8(std::strlen(text));
    std::memcpy(p + 1, text, p[0]);
    if (Handle h = item_handle(d, item)) SetDialogItemText(h, p);
}
// A whole number from 0 to 32,767 (blanks around it allowed); false after the alert.
bool number_text(DialogRef d, short item, UInt16* value) {
    Str255 p{};
    if (Handle h = item_handle(d, item)) GetDialogItemText(h, p);
    const std::string text(reinterpret_cast<const char*>(p + 1), p[0]);
    const size_t begin = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
    long v = 0;
    // Text of blanks alone leaves begin at npos and is refused. The span test admits six
    // characters, so "007500" passes as 7500, and six digits cannot overflow v before the range
    // test.
    bool ok = begin != std::string::npos && end - begin < 6;
    for (size_t i = begin; ok && i <= end; ++i) {
        ok = text[i] >= '0' && text[i] <= '9';
        v = v * 10 + (text[i] - '0');
    }
    if (!ok || v > 32767) {
        stop(kNumberAlert);
        // The refused text is selected whole so that typing replaces it; *value keeps what it had.
        SelectDialogItemText(d, item, 0, 32767);
        return false;
    }
    *value = UInt16(v);
    return true;
}

// Draws both user items. The preview item stays blank unless the control is attached to this
// dialog, as when a large still picture runs without a preview.
void user_items(DialogRef d, DialogItemIndex item) {
    if (item == kGIFPreview) {
        if (d == GIFPreviewCtrl.dialog) GIFPreviewCtrl.UpdatePreview();
    } else if (g_threshold) {
        draw_slider(g_threshold);
    }
}

Boolean options_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* hit) {
    return options_dialog_filter(dialog, event, hit, GIFPreviewCtrl, kGIFCancel, kGIFPreview, &g_press);
}

// What the dialog edits, from the settings and back into them.
struct Choices {
    // The initialisers read the globals when a Choices is made; edits then stay in the copy until
    // store.
    short bits = n_bits;
    bool use_set = g_use_color_set, dither = diffuse, transparent = GIFtransparent,
         web = backgroundWWW, interlaced = interlace, ncsa = saveNCSAMap, cern = saveCERNMap,
         client_side = saveClientSideMap, looping = loop;
    UInt32 threshold = clear_mask_var;
    UInt16 delay = frameDelay, loops = loopCount;
    UInt8 dispose = disposeMethod;
    void store() const {
        // Delay and loop count are missing from this list because run_dialog first has to parse
        // them from the dialog's text.
        n_bits = use_set ? kColorSetBits : bits;
        g_use_color_set = use_set;
        diffuse = dither;
        GIFtransparent = transparent;
        backgroundWWW = web;
        interlace = interlaced;
        saveNCSAMap = ncsa;
        saveCERNMap = cern;
        saveClientSideMap = client_side;
        clear_mask_var = threshold;
        loop = looping;
        disposeMethod = dispose;
    }
};

// The radio button for a depth is bits plus 2: 6 bits is item 8, and the dialog loop goes back
// with hit - 2.
short colour_item(const Choices& c) {
    if (c.use_set || c.bits == kColorSetBits) return kGIFColorSet;
    return short(std::clamp<short>(c.bits, 2, 8) + 2);
}

bool run_dialog(canvas* doc, bool animation) {
    if (!doc || g_dialog) return false;
    DialogRef d = GetNewDialog(kGIFOptionsDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    arrow_cursor();
    Choices c;
    if (c.bits < 2 && !c.use_set) c.bits = 2;
    set_dialog_user_item(d, kGIFPreview, user_items);
    set_dialog_user_item(d, kGIFThreshold, user_items);
    // The slider runs to 65,535 while the threshold sits in the top byte of its word. Multiplying
    // by 257 repeats that byte: 0x40 becomes 0x4040, which the threshold case below turns back
    // into 0x40000000. track_slider changes value through the address given here, so value must
    // live as long as the slider.
    SInt32 value = SInt32((c.threshold >> 24) * 257);
    g_threshold = make_options_percent_slider(d, kGIFThreshold, kThresholdLabel, options_slider_title_space({kThresholdLabel}),
                                              reinterpret_cast<const unsigned char*>("\x05" "99.00"), &value);
    // g_dialog is not set yet, so disposing of the dialog is enough and a later call can try
    // again.
    if (!g_threshold) {
        DisposeDialog(d);
        stop(kNoMemoryAlert);
        return false;
    }
    g_dialog = d;
    short colours = colour_item(c);
    set_box(d, colours, true);
    set_box(d, c.dither ? kGIFDither : kGIFNearest, true);
    bool can_be_transparent = true;
    bool with_preview = true;
    if (!animation) {
        // Hides items 22 to 31, the delay, disposal and loop settings, which a still picture has
        // no use for.
        for (short item = kGIFDelayLabel; item <= kGIFLoopCount + 1; ++item) HideDialogItem(d, item);
        HideDialogItem(d, 37);
        HideDialogItem(d, 38);
        // The limit itself is excluded: 3,000 by 2,500 is exactly 7,500,000 pixels and gets no
        // preview.
        with_preview = long(doc->width) * long(doc->height) < kGIFLargestPreview;
        bool rectangular = false;
        // A still picture can be made transparent only while it has a selection. Otherwise the
        // choice is turned off, its box is dimmed below, and OK stores it as off.
        if (!is_selection(doc, &rectangular)) {
            can_be_transparent = false;
            c.transparent = false;
        }
    } else {
        set_number_text(d, kGIFDelay, c.delay);
        set_number_text(d, kGIFLoopCount, c.loops);
        set_box(d, short(kGIFFirstDisposal + std::min<UInt8>(c.dispose, 3)), true);
        set_box(d, kGIFLoop, c.looping);
    }
    set_box(d, kGIFTransparent, c.transparent);
    dim(d, kGIFTransparent, !can_be_transparent);
    set_box(d, c.web ? kGIFWebGrey : kGIFSecondary, true);
    dim(d, kGIFWebGrey, !c.transparent);
    dim(d, kGIFSecondary, !c.transparent);
    set_box(d, kGIFInterlaced, c.interlaced);
    set_box(d, kGIFNCSAMap, c.ncsa);
    set_box(d, kGIFCERNMap, c.cern);
    set_box(d, kGIFClientSideMap, c.client_side);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kGIFOK);
    SetDialogCancelItem(d, kGIFCancel);
    // Hands the choices to the control, which rebuilds and redraws at once. It is called for
    // changes that alter pixels.
    auto params = [&] {
        if (!with_preview) return;
        GIFPreviewCtrl.SetParams(c.use_set ? kColorSetBits : c.bits, c.use_set, kGIFQuantizeBits, c.dither,
                                 c.transparent, c.web, c.threshold);
    };
    if (with_preview) {
        // The dialog and source must be set before params, since OnParamsChanged stops when there
        // is no source.
        GIFPreviewCtrl.SetParentCtrl(d, kGIFPreview);
        GIFPreviewCtrl.SetSource(doc);
        params();
    }
    bool confirmed = false;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(options_filter, &hit);
        switch (hit) {
            case kGIFOK:
                // Everything is kept even when a number below is refused.
                c.store();
                if (animation) {
                    // This break leaves the switch but not the loop, so a refused number keeps the
                    // dialog open.
                    if (!number_text(d, kGIFDelay, &c.delay)) break;
                    frameDelay = c.delay;
                    // Starts at 0, so an animation that does not loop stores a loop count of 0 and
                    // its text is not read.
                    UInt16 loops = 0;
                    if (c.looping && !number_text(d, kGIFLoopCount, &loops)) break;
                    loopCount = loops;
                }
                confirmed = true;
                open = false;
                break;
            case kGIFCancel: open = false; break;
            case kGIFFirstColors: case kGIFFirstColors + 1: case kGIFFirstColors + 2: case kGIFFirstColors + 3:
            case kGIFFirstColors + 4: case kGIFFirstColors + 5: case kGIFFirstColors + 6: case kGIFColorSet:
                // Pressing the button that is already on must not cost a rebuild.
                if (hit == colours) break;
                set_box(d, colours, false);
                colours = hit;
                set_box(d, colours, true);
                c.use_set = hit == kGIFColorSet;
                if (!c.use_set) c.bits = short(hit - 2);
                params();
                break;
            case kGIFNearest:
            case kGIFDither:
                if ((hit == kGIFDither) == c.dither) break;
                c.dither = hit == kGIFDither;
                set_box(d, kGIFNearest, !c.dither);
                set_box(d, kGIFDither, c.dither);
                params();
                break;
            case kGIFTransparent:
                if (!can_be_transparent) break;
                c.transparent = !c.transparent;
                set_box(d, kGIFTransparent, c.transparent);
                dim(d, kGIFWebGrey, !c.transparent);
                dim(d, kGIFSecondary, !c.transparent);
                params();
                break;
            case kGIFWebGrey:
            case kGIFSecondary:
                if (!c.transparent || (hit == kGIFWebGrey) == c.web) break;
                c.web = hit == kGIFWebGrey;
                set_box(d, kGIFWebGrey, c.web);
                set_box(d, kGIFSecondary, !c.web);
                params();
                break;
            case kGIFThreshold: {
                // GlobalToLocal converts by the current port, so the dialog's port has to be set
                // first.
                SetPortDialogPort(d);
                Point p = g_press;
                GlobalToLocal(&p);
                if (!pt_in_slider(p, g_threshold)) break;
                track_slider(g_threshold, &p);
                // Goes back from the slider's range to the top byte: 0x8012 becomes 0x80120000
                // and, masked, 0x80000000. A value below 0x0100 would give 0 and is raised to
                // 0x01000000.
                const UInt32 v = UInt32(std::clamp<SInt32>(value, 0, 0xFFFF));
                c.threshold = (v << 16) & 0xFF000000u;
                if (c.threshold == 0) c.threshold = 0x01000000u;
                params();
                break;
            }
            // This box and the three map boxes do not change the colours, so the preview is left
            // alone.
            case kGIFInterlaced: set_box(d, hit, c.interlaced = !c.interlaced); break;
            case kGIFNCSAMap: set_box(d, hit, c.ncsa = !c.ncsa); break;
            case kGIFCERNMap: set_box(d, hit, c.cern = !c.cern); break;
            case kGIFClientSideMap: set_box(d, hit, c.client_side = !c.client_side); break;
            case kGIFDelayLabel: SelectDialogItemText(d, kGIFDelay, 0, 32767); break;
            case kGIFFirstDisposal: case kGIFFirstDisposal + 1: case kGIFFirstDisposal + 2: case kGIFFirstDisposal + 3:
                set_box(d, short(kGIFFirstDisposal + c.dispose), false);
                c.dispose = UInt8(hit - kGIFFirstDisposal);
                set_box(d, hit, true);
                break;
            case kGIFLoop:
                set_box(d, hit, c.looping = !c.looping);
                if (c.looping) SelectDialogItemText(d, kGIFLoopCount, 0, 32767);
                break;
            default: break;
        }
    }
    // The control outlives the dialog, so it must let go of its cache, source and dialog here. The
    // slider is disposed of while its dialog still exists.
    GIFPreviewCtrl.CleanUp();
    GIFPreviewCtrl.SetSource(nullptr);
    GIFPreviewCtrl.dialog = nullptr;
    dispose_slider(g_threshold);
    g_threshold = nullptr;
    DisposeDialog(d);
    g_dialog = nullptr;
    return confirmed;
}

}  // namespace

bool save_as_GIF_options(canvas* doc) { return run_dialog(doc, false); }
bool save_as_GIF_anim_options(canvas* doc) { return run_dialog(doc, true); }
DialogRef gif_options_dialog() { return g_dialog; }
const slider* gif_threshold_slider() { return g_threshold; }

void GIF_preview(canvas* picture, short bits, bool use_color_set, short resolution, bool dither, bool transparent,
                 bool web_background, UInt32 clear_mask) {
    // SetParams builds and draws in one go, so the picture has to be the source by then. The cache
    // is emptied before the former source returns, which keeps one picture's pixels from being
    // read with another's width.
    canvas* const shown = GIFPreviewCtrl.source();
    GIFPreviewCtrl.SetSource(picture);
    GIFPreviewCtrl.SetParams(bits, use_color_set, resolution, dither, transparent, web_background, clear_mask);
    GIFPreviewCtrl.CleanUp();
    GIFPreviewCtrl.SetSource(shown);
}

CGIFPreviewCtrl::~CGIFPreviewCtrl() { CleanUp(); }

// Leaves the cache alone. Callers follow with SetParams or empty the cache first, because
// DrawPreview steps through it by the current source's width.
void CGIFPreviewCtrl::SetSource(canvas* doc) {
    source_ = doc;
    tmp_picture = nullptr;
    if (doc) SetImageInfo(doc->width, doc->height);
}

void CGIFPreviewCtrl::SetParams(short bits, bool use_color_set, short resolution, bool dither,
                                bool transparent, bool web_background, UInt32 threshold) {
    bits_ = bits;
    use_color_set_ = use_color_set;
    resolution_ = resolution;
    dither_ = dither;
    transparent_ = transparent;
    web_background_ = web_background;
    threshold_ = threshold;
    OnParamsChanged();
}

void CGIFPreviewCtrl::OnParamsChanged() {
    // The old picture goes first, so that the rebuild does not hold two at once.
    CleanUp();
    if (!source_) return;
    ++rebuilds_;
    if (!dragging && document_services().set_cursor) document_services().set_cursor(4);
    if (!UpdateCache()) {
        // A build that failed part way may have left the cache filled to size; emptied, it makes
        // DrawPreview return early.
        cache_.clear();
        stop(kNoMemoryAlert);
    }
    UpdatePreview();
    arrow_cursor();
}

bool CGIFPreviewCtrl::UpdateCache() {
    canvas* doc = source_;
    // bits_ becomes the depth really used, which bits() then reports. With 6 bits count is 64, and
    // index 63 is the transparent one.
    bits_ = gif_bits_for(bits_, use_color_set_);
    const short count = short(1 << bits_);
    GIFTables tables;
    if (gif_tables_for(doc, tables, count, use_color_set_, transparent_, web_background_, false) != 0) return false;
    const size_t w = size_t(doc->width);
    std::vector<UInt32> row;
    std::vector<UInt8> indices;
    if (!allocate(cache_, w * size_t(doc->height)) || !allocate(row, w + 16) || !allocate(indices, w + 16))
        return false;
    GIFRowMapper mapper(tables, dither_, transparent_, threshold_);
    mapper.begin_pass(doc->width);
    composite_start();
    const short transparent_index = short(count - 1);
    // Rows pass through the mapper from the top down, between begin_pass and end_pass.
    for (short y = 0; y < doc->height; ++y) {
        pb_get_composited(doc, y, 0, doc->width, row.data(), false, false, false);
        mapper.map(row.data(), indices.data(), doc->width);
        UInt32* out = cache_.data() + size_t(y) * w;
        for (size_t x = 0; x < w; ++x) {
            // Halving shifts a bit of each channel into its neighbour, and the mask removes it:
            // 0xFF8100 shifts to 0x7FC080 and is masked to 0x7F4000.
            UInt32 p = tables.rgb(indices[x]);
            // Transparent areas show a grid: every eighth row and column at half brightness.
            if (transparent_ && indices[x] == transparent_index && (y % 8 == 0 || x % 8 == 0))
                p = (p >> 1) & 0x7F7F7F;
            out[x] = p;
        }
    }
    mapper.end_pass();
    return true;
}

void CGIFPreviewCtrl::CleanUp() {
    CPreviewCtrl::CleanUp();
    cache_.clear();
    // clear alone keeps the capacity, which at four bytes a pixel can reach nearly 30 million
    // bytes for a still picture in the dialog.
    cache_.shrink_to_fit();
}

void CGIFPreviewCtrl::DrawPreview(PixMapHandle, const Rect& source, const Rect& destination) {
    // source is in picture coordinates and must lie inside the picture, as it is not clipped here.
    if (cache_.empty() || !dialog || !source_) return;
    const short width = short(source.right - source.left), height = short(source.bottom - source.top);
    if (width <= 0 || height <= 0) return;
    std::vector<UInt32> shown(size_t(width) * size_t(height));
    // Copies the visible part out row by row. In a picture 100 wide, with top 2 and left 10, the
    // second row starts at 3 * 100 + 10 = 310.
    for (short y = 0; y < height; ++y)
        std::copy_n(cache_.data() + size_t(source.top + y) * size_t(source_->width) + size_t(source.left), width,
                    shown.data() + size_t(y) * size_t(width));
    DrawPixels(shown.data(), width, height, destination);
}
