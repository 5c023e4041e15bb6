/*
 * Captures the selected rectangle of the document or of a layer as a named pattern in the user's
 * library, and separately estimates the shift at which an image repeats. A capture takes its wrap
 * type, half-drop offset and name from the cp_ globals, which the dialog or a played script token
 * fills first. The dialog edits local copies and shows a reduced tiling, while the stored pattern
 * is built from the full-size pixels. Once the item is saved, the selector moves to it and the
 * capture is recorded from the same globals. The globals outlive a capture, so the next dialog
 * opens with the last type and offset.
 */
#include "materials/PatternCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/ResampleKernels.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "materials/CurrentPattern.h"
#include "materials/FloatingItems.h"
#include "materials/MaterialBodies.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "platform/resources/Resources.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

short cp_wrap_around_type = kPatternRectangular;
// A fraction from 0 to 1 of the pattern's width or height, depending on the wrap type; the
// rectangular type ignores it.
double cp_half_drop_offset = 0;
// Length byte first and no terminating zero: 32 bytes hold the longest name of 31.
unsigned char cp_name_string[32] = {0};

namespace {

// The pointer is kept, not the contents, so the installed struct must outlive its use here.
const PatternCaptureServices* gServices = nullptr;

constexpr short kGeneralMessages = 1, kUntitledItem = 6;
constexpr short kOffsetLabel = 102;
constexpr int kWatchCursor = 4, kArrowCursor = -1;
constexpr short kTypeElement = 440, kOffsetElement = 443, kNameElement = 444;
constexpr short kMemoryAlert = 11, kNoPictureAlert = 249;
constexpr short kLongestName = 31;
// The length of a token without fields; the short and long forms are told apart by it alone.
constexpr short kShortLength = 8;

// Without an installed service the alert is silent and answers 1.
short alert(short n) { return gServices && gServices->stop_alert ? gServices->stop_alert(n) : short(1); }

// Rounds towards minus infinity, which plain division does not do for negative a; b must be
// positive. With a = -1 and b = 8 it gives -1, and floor_mod then gives 7, so tiles continue
// evenly to the left of and above the origin.
long floor_div(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
long floor_mod(long a, long b) { return a - floor_div(a, b) * b; }

// Cuts a longer name to 31 bytes, as cp_name_string has no room for more.
void set_name(const unsigned char* name) {
    cp_name_string[0] = std::min<UInt8>(name[0], kLongestName);
    std::memcpy(cp_name_string + 1, name + 1, cp_name_string[0]);
}

void default_name() {
    Str255 untitled{0};
    GetIndString(untitled, kGeneralMessages, kUntitledItem);
    set_name(untitled);
}

// 16.16 fixed point, rounded to nearest for offsets that are not negative: 0.5 becomes 32768.
long offset_fixed(double offset) { return long(offset * 65536.0 + 0.5); }

// --- The dialog's state

std::vector<UInt32> gSmall;
// Its pixels point into gSmall, so gSmall must not be resized while the preview can still be
// drawn.
PatternTiling gTiling;
// The dialog's own choice of type; it reaches cp_wrap_around_type only on accept.
short gLocalType = kPatternRectangular;
SInt32 gLocalOffset = 0;
// The type and offset to go back to on restore. The name needs no copy, since the dialog changes
// it only on accept.
short gKeptType = kPatternRectangular;
double gKeptOffset = 0;
bool gSliderMade = false;

// Must follow each change of type or offset, because tile_preview reads only gTiling.
void recompute_shift() {
    gTiling.type = gLocalType;
    gTiling.shift = preview_shift(gLocalType, gLocalOffset, gTiling.width, gTiling.height);
}

// The visible part of the preview, tiled from the reduced copy.
void tile_preview(picture*, const Rect& visible, bool) {
    UInt32* dst = preview_write_start();
    // No write buffer means nothing to draw, and preview_write_end is then not called.
    if (!dst) return;
    const short width = short(visible.right - visible.left), height = short(visible.bottom - visible.top);
    for (short r = 0; r < height; ++r) {
        preview_pattern_get(gTiling, long(visible.top) + r, visible.left, width, dst);
        // The step to the next scan comes from the preview writer and need not equal the width
        // drawn.
        dst += preview_write_next_scan(dst, width);
    }
    preview_write_end(dst, height);
}

void redraw_preview(bool under_watch = false) {
    const DocumentServices& ds = document_services();
    if (under_watch && ds.set_cursor) ds.set_cursor(kWatchCursor);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    // The picture stays null when there is no preview to tile; draw_preview is called all the
    // same.
    preview_clip_rect(&p, &visible, false);
    if (p) tile_preview(p, visible, false);
    if (under_watch && ds.set_cursor) ds.set_cursor(kArrowCursor);
    draw_preview();
}

}  // namespace

// The slider's callback. It writes the offset straight into the global while the dialog is still
// open, which is why keep and restore have to save it.
void capture_preview_update() {
    cp_half_drop_offset = double(gLocalOffset) / 65536.0;
    recompute_shift();
    // The tiling is rebuilt under the watch at each step of the slider.
    redraw_preview(true);
}

namespace {

// The slider works in 16.16 fixed point, so its range of 0 to 0x10000 stands for 0 to 1.
EffectSliderRow gOffsetRow{kCaptureOffsetItem, kOffsetLabel, 0, 0x10000, 0x100, &gLocalOffset, true, capture_preview_update};

void set_radio(DialogRef d, short item, bool on) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, item, &kind, &h, &box);
    if (h) SetControlValue(reinterpret_cast<ControlRef>(h), on ? 1 : 0);
}

void show_type(DialogRef d) {
    // Relies on the three types being consecutive from 1 and on the radio items lying in the same
    // order.
    for (short t = kPatternRectangular; t <= kPatternVerticalShift; ++t)
        set_radio(d, short(kCaptureFirstTypeItem + t - 1), t == gLocalType);
}

const EffectDialog kDialog = [] {
    EffectDialog e;
    e.id = kCapturePatternDialog;
    e.preview_item = kCapturePreviewItem;
    e.on_document = false;  // its preview is the pattern's tiling, the picture left as it is
    e.fill = [](DialogRef d) {
        // Starts from the globals, so the settings of the last capture or played token reappear.
        // gTiling must already have its pixels and sizes, since recompute_shift scales the offset
        // by them.
        gLocalOffset = SInt32(offset_fixed(cp_half_drop_offset));
        gLocalType = cp_wrap_around_type;
        recompute_shift();
        gSliderMade = effect_make_sliders(d, &gOffsetRow, 1);
        show_type(d);
        Str255 untitled{0};
        GetIndString(untitled, kGeneralMessages, kUntitledItem);
        // The title is a Pascal string, so it is given its length explicitly before being passed
        // on as a C string. The name field starts as this title each time, not as the last name
        // used.
        effect_set_item_text(d, kCaptureNameItem, std::string(reinterpret_cast<char*>(untitled + 1), untitled[0]).c_str());
        SelectDialogItemText(d, kCaptureNameItem, 0, 32767);
    };
    e.keep = [] {
        gKeptType = cp_wrap_around_type;
        gKeptOffset = cp_half_drop_offset;
    };
    e.restore = [] {
        cp_wrap_around_type = gKeptType;
        cp_half_drop_offset = gKeptOffset;
    };
    e.item = [](DialogRef d, short item) {
        // The three radio items map to types 1 to 3: the first item gives 1, the third gives 3.
        if (item >= kCaptureFirstTypeItem && item < kCaptureFirstTypeItem + 3) {
            gLocalType = short(item - kCaptureFirstTypeItem + 1);
            show_type(d);
            recompute_shift();
            return true;
        }
        if (!effect_slider_item(d, &gOffsetRow, 1, item)) return false;
        cp_half_drop_offset = double(gLocalOffset) / 65536.0;
        recompute_shift();
        return true;
    };
    e.accept = [](DialogRef d) {
        char text[256] = {0};
        effect_item_text(d, kCaptureNameItem, text);
        const size_t n = std::strlen(text);
        // A name that is too long keeps the dialog open, and it is tested before any global is
        // written, so a refusal leaves the type and name as they were.
        if (n > size_t(kLongestName)) {
            alert(kLongNameAlert);
            return false;
        }
        cp_half_drop_offset = double(gLocalOffset) / 65536.0;
        cp_wrap_around_type = gLocalType;
        cp_name_string[0] = UInt8(n);
        std::memcpy(cp_name_string + 1, text, n);
        return true;
    };
    e.preview = tile_preview;
    e.closing = [](DialogRef) { effect_dispose_sliders(&gOffsetRow, 1); };
    e.ready = [] { return gSliderMade; };
    return e;
}();

// Holds the position between calls: each call delivers the next row, so rows must be asked for
// once each, from the top down.
struct ScanReader {
    picture* p;
    Rect rect;
    short row;
};
short get_pattern_scan(void* context, UInt32* out) {
    auto* r = static_cast<ScanReader*>(context);
    RIP_pb_get(r->p->pd, r->row++, r->rect.left, short(r->rect.right - r->rect.left), out);
    return 0;
}
// The write position moves on by one packed row per call, so the target needs width times height
// words.
struct ScanWriter {
    UInt32* at;
    short width;
};
short put_preview_scan(void* context, UInt32* row) {
    auto* w = static_cast<ScanWriter*>(context);
    std::copy(row, row + w->width, w->at);
    w->at += w->width;
    return 0;
}

// The rectangle of the source as a free-standing pattern picture; null after the alert.
layer* build_pattern(picture* source, bool whole_document, const Rect& rect) {
    layer* l = copy_as_item_layer(source, whole_document, rect);
    if (!l) return nullptr;
    const short w = short(rect.right - rect.left), h = short(rect.bottom - rect.top);
    l->pattern_flag = 1;
    l->pattern_type = cp_wrap_around_type;
    // The shift is computed from the full size here, not scaled up from the preview's, so it loses
    // nothing to the reduction. A width of 101 at offset 0.5 gives (32768 * 101 + 32768) >> 16 =
    // 51.
    const long offset = offset_fixed(cp_half_drop_offset);
    l->pattern_shift = cp_wrap_around_type == kPatternHorizontalShift ? short((offset * w + 0x8000) >> 16)
                       : cp_wrap_around_type == kPatternVerticalShift ? short((offset * h + 0x8000) >> 16)
                                                                       : short(0);
    return l;
}

void put_long_form(session_channel* channel, short type_value, float offset, ConstStr255Param name) {
    const token_writer w{channel};
    // The 14 bytes are the 8 of a token without fields, 2 for the type and 4 for the offset; the
    // padded name follows. read_long_form and the list elements depend on this layout.
    w.header(kCapturePatternToken, 14 + padded_name_size(name));
    w.s16(type_value);
    UInt32 bits = 0;
    // The float travels as its bit pattern in one 32-bit element.
    std::memcpy(&bits, &offset, 4);
    w.put(&bits, 4, kElementLongs);
    w.pstring(name);
}

struct LongForm {
    SInt16 type_value = 0;
    float offset = 0;
    Str255 name{0};
};

// The long form's fields; false for a token that is neither form or holds values out of range.
bool read_long_form(session_channel* c, const token_header* h, LongForm& f) {
    // 16 is the 14 fixed bytes and the smallest padded name, so a short form is refused before
    // anything is read from the channel.
    if (!c || !h || h->length < 16) return false;
    UInt32 bits = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&f.type_value), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&bits), 4, kElementLongs) || session_get_pstring2(c, f.name))
        return false;
    std::memcpy(&f.offset, &bits, 4);
    // The length must match the name actually read, and the limits are those the text form
    // enforces. The finite test keeps NaN and infinity out of the fixed-point arithmetic.
    return h->length == 14 + padded_name_size(f.name) && f.type_value >= 0 && f.type_value <= 2 &&
           std::isfinite(f.offset) && f.offset >= 0 && f.offset <= 1 && f.name[0] <= kLongestName;
}

}  // namespace

void install_pattern_capture_services(const PatternCaptureServices* services) { gServices = services; }

// The copy starts at 0, 0 whatever the rectangle's place in the source, and the caller must
// dispose of it. An empty rectangle or null source returns null without an alert; a failed
// allocation alerts first.
layer* copy_as_item_layer(picture* source, bool whole_document, const Rect& rect) {
    const short w = short(rect.right - rect.left), h = short(rect.bottom - rect.top);
    if (!source || w <= 0 || h <= 0) return nullptr;
    // The row buffer is allocated before the layer, so running out of memory here leaves no layer
    // to dispose of.
    std::unique_ptr<UInt32[]> row(new (std::nothrow) UInt32[size_t(w)]);
    if (!row) {
        alert(kMemoryAlert);
        return nullptr;
    }
    layer* l = make_picture_scrap(h, w, 0xFF000000);
    if (!l) {
        alert(kNoPictureAlert);
        return nullptr;
    }
    l->bounds = Rect{0, 0, h, w};
    // For the whole document the rows are read composited, so source must then really be a canvas,
    // as the cast below assumes.
    if (whole_document) composite_start();
    for (short r = 0; r < h; ++r) {
        if (whole_document)
            pb_get_composited(static_cast<canvas*>(source), short(rect.top + r), rect.left, w, row.get(), false, false, false);
        else
            RIP_pb_get(source->pd, short(rect.top + r), rect.left, w, row.get());
        RIP_pb_put(l->pd, r, 0, w, row.get());
    }
    return l;
}

// The longer side becomes kPreviewCopySide and the other is scaled in proportion, rounded to
// nearest. A 400 by 100 pattern gets a quarter of that side as its height; a very thin one still
// gets one pixel.
void preview_copy_size(short width, short height, short* copy_width, short* copy_height) {
    long w = kPreviewCopySide, h = kPreviewCopySide;
    if (width > height)
        h = (kPreviewCopySide * long(height) + width / 2) / width;
    else if (height > 0)
        w = (kPreviewCopySide * long(width) + height / 2) / height;
    *copy_width = short(std::max(1L, w));
    *copy_height = short(std::max(1L, h));
}

// The 16.16 offset as whole pixels of the reduced copy: a width of 64 at 0x8000 gives 32. A full
// offset of 0x10000 gives the whole width or height, which wraps round to the same picture as 0.
short preview_shift(short type, long offset, short copy_width, short copy_height) {
    if (type == kPatternHorizontalShift) return short((copy_width * offset + 0x8000) >> 16);
    if (type == kPatternVerticalShift) return short((copy_height * offset + 0x8000) >> 16);
    return 0;
}

// Writes count pixels of the endless tiling from the given row and column, either of which may be
// negative. It copies runs up to the tile's right edge and then wraps, so dst needs room for count
// words and nothing is written for an empty tile.
void preview_pattern_get(const PatternTiling& t, long row, long column, long count, UInt32* dst) {
    const long w = t.width, h = t.height, s = t.shift;
    if (!t.pixels || w <= 0 || h <= 0 || count <= 0) return;
    if (t.type == kPatternRectangular || t.type == kPatternHorizontalShift) {
        const long k = t.type == kPatternHorizontalShift ? floor_div(row, h) : 0;
        const UInt32* line = t.pixels + floor_mod(row, h) * w;
        long x = floor_mod(column - s * k, w);
        while (count > 0) {
            const long n = std::min(count, w - x);
            dst = std::copy(line + x, line + x + n, dst);
            count -= n;
            x = 0;
        }
        return;
    }
    if (t.type != kPatternVerticalShift) return;
    long k = floor_div(column, w);
    long x = floor_mod(column, w);
    while (count > 0) {
        // With a vertical shift each column of tiles lies s rows lower than the one before, so the
        // source line changes at every tile edge and is looked up again for each run.
        const UInt32* line = t.pixels + floor_mod(row - s * k, h) * w;
        const long n = std::min(count, w - x);
        dst = std::copy(line + x, line + x + n, dst);
        count -= n;
        x = 0;
        ++k;
    }
}

// Height comes before width here, the reverse of preview_copy_size; buffer must hold height times
// width words.
bool resample_pattern_for_display(picture* p, const Rect& rect, short height, short width, UInt32* buffer) {
    ScanReader reader{p, rect, rect.top};
    ScanWriter writer{buffer, width};
    return resizepic(false, rect.bottom - rect.top, rect.right - rect.left, height, width, get_pattern_scan, &reader,
                     put_preview_scan, &writer, false, kResizeColour, 0, 0) == kResizeDone;
}

// The dialog runs only for a capture by hand; a script must set the cp_ globals beforehand. Any
// early return leaves the library and the recording untouched.
void do_capture_pattern(bool from_script) {
    canvas* doc = canvas::main_buffer;
    portfolio_folder* user_folder = pattern_folders().GetUserPortfolioFolder();
    portfolio_port* user = user_folder ? user_folder->GetCurrentPort() : nullptr;
    if (!doc || !user) return;
    if (!port_writable(user)) {
        alert(kReadOnlyPatternsAlert);
        return;
    }
    EffectRun run;
    // A layer that is not plain pixels is committed first (asking unless played); a group stops.
    if (!effect_target(run, from_script) || !run.target) return;
    const Rect rect = run.rect;
    const short w = short(rect.right - rect.left), h = short(rect.bottom - rect.top);
    if (w <= 0 || h <= 0) return;
    if (!from_script) {
        short sw = 0, sh = 0;
        preview_copy_size(w, h, &sw, &sh);
        try {
            gSmall.assign(size_t(sw) * size_t(sh), 0);
        } catch (const std::bad_alloc&) {
            return;
        }
        if (!resample_pattern_for_display(run.target, rect, sh, sw, gSmall.data())) return;
        // The shift is left at 0 for now; the dialog's fill computes it from the type and offset.
        gTiling = PatternTiling{gSmall.data(), sw, sh, 0, cp_wrap_around_type};
        if (!run_effect_dialog(kDialog, run)) return;
    }
    // When the target is the document itself the pattern takes the composited picture; otherwise
    // it takes the layer's own pixels.
    const bool whole_document = run.target == doc;
    layer* l = build_pattern(run.target, whole_document, rect);
    if (!l) return;
    attr_pointer existing;
    // A script replaces an item of the same name without asking. By hand, an answer of 2 gives up
    // the capture, and so does having no caution service, so nothing is replaced unasked.
    if (!from_script && lookup_FLOT_resource(user, cp_name_string, &existing) &&
        (!gServices || !gServices->caution_alert || gServices->caution_alert(kReplacePatternAlert) == 2)) {
        dispose_cruiser(l);
        return;
    }
    attr_pointer where;
    save_floating_item(user, l, cp_name_string, true, 0, 0, &where);
    // The layer is still ours after saving, so it is disposed of whether or not the item was
    // stored.
    dispose_cruiser(l);
    // A null result means nothing was stored, so the selector is not moved and no token is
    // recorded.
    if (where.null()) return;
    update_pattern_selector();
    goto_pattern_by_key(cp_name_string);
    rec_capture_pattern();
    call_operation("CWorkspaceManager::ReloadSelector", static_cast<const char*>("CPatternSelector"), true);
}

void rec_capture_pattern() {
    // Tokens count the wrap type from 0 and the globals from 1, so 1 is taken off here and added
    // again on play.
    put_long_form(nullptr, short(cp_wrap_around_type - 1), float(cp_half_drop_offset), cp_name_string);
}

bool proc_capture_pattern(short mode, session_channel* c, token_header* h, char** text, bool) {
    LongForm f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("capture_pattern", proc_capture_pattern);
            register_token(kCapturePatternToken, proc_capture_pattern, 10);
            return true;
        case kScriptTextToToken: {
            if (!c || !text) return false;
            // A bare capture_pattern becomes the short form. err_abort is tested because a false
            // answer from kw_optional may also come from an error.
            if (!kw_optional(text, "wrap_around")) {
                if (err_abort || !assure_eol(text)) return false;
                rec_token_direct(c, kCapturePatternToken);
                return true;
            }
            double offset = 0;
            if (!kw_short(text, nullptr, &f.type_value, 0, 2) || !kw_double(text, "half_drop_offset", &offset, 0, 1) ||
                !kw_optional(text, "name") || !input_qstring(text, f.name) || !assure_eol(text))
                return false;
            if (f.name[0] > kLongestName) {
                set_script_text_error(kTextBadValue);
                return false;
            }
            put_long_form(c, f.type_value, float(offset), f.name);
            return true;
        }
        case kScriptTokenToText: {
            if (h && h->length == kShortLength) {
                script_output("capture_pattern\n");
                return true;
            }
            if (!read_long_form(c, h, f)) return false;
            char line[160];
            // read_long_form has limited the name to 31 bytes, so the line has at most 95
            // characters and fits the buffer. The offset keeps four decimals: 0.5 is written as
            // 0.5000, padded to eight places.
            std::snprintf(line, sizeof line, "capture_pattern wrap_around %d half_drop_offset %8.4f name \"%s\"\n",
                          f.type_value, double(f.offset), std::string(reinterpret_cast<char*>(f.name + 1), f.name[0]).c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (h && h->length == kShortLength) {
                // The short form carries no settings, so all three globals are reset rather than
                // left from the last capture.
                default_name();
                cp_wrap_around_type = kPatternRectangular;
                cp_half_drop_offset = 0;
            } else {
                if (!read_long_form(c, h, f)) return false;
                cp_wrap_around_type = short(f.type_value + 1);
                cp_half_drop_offset = f.offset;
                set_name(f.name);
            }
            do_capture_pattern(true);
            return true;
        case kScriptListElements: {
            if (h && h->length == kShortLength) return true;
            // Taken before the fields are read, since reading moves the channel on. The type lies
            // at this place, the offset 2 bytes later and the name 6 bytes later.
            const long at = get_session_offset(c);
            if (!read_long_form(c, h, f)) return false;
            add_sl_radio_buttons(kTypeElement, at, 3);
            add_sl_slider_float(kOffsetElement, at + 2, 0, 1, 1.0f / 256, 0);
            add_sl_pascal_string(kNameElement, at + 6, padded_name_size(f.name));
            return true;
        }
        default:
            return true;
    }
}

void install_pattern_capture_scripts() {
    static const script_handler handlers[] = {proc_capture_pattern};
    add_script_handlers(handlers, 1);
}

// Sums the differences of the three low bytes of each pixel and ignores the top byte. b is read
// cyclically from offset, which must not be negative: {10, 20} against {20, 10} gives 20 at offset
// 0 and 0 at offset 1.
UInt32 amdf_scans(const UInt32* a, const UInt32* b, long count, long offset) {
    UInt32 sum = 0;
    for (long i = 0; i < count; ++i) {
        const UInt32 p = a[i], q = b[(i + offset) % count];
        for (int shift : {16, 8, 0})
            sum += UInt32(std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
    }
    return sum;
}

// Tries every shift of the top edge against the bottom one, and of the left against the right, and
// reports the one with the smallest total mismatch. The offset has the same sense as the shift in
// preview_pattern_get. On a false return neither result is written.
bool correllate_rectangle(picture* p, const Rect& rect, bool* vertical, short* offset) {
    const short w = short(rect.right - rect.left), h = short(rect.bottom - rect.top);
    if (!p || w <= 0 || h <= 0) return false;
    const size_t n = size_t(std::max(w, h));
    std::unique_ptr<UInt32[]> a(new (std::nothrow) UInt32[n]), b(new (std::nothrow) UInt32[n]);
    std::unique_ptr<UInt32[]> c(new (std::nothrow) UInt32[n]), d(new (std::nothrow) UInt32[n]);
    if (!a || !b || !c || !d) return false;
    RIP_pb_get_column(p->pd, rect.top, rect.left, h, a.get());
    RIP_pb_get_column(p->pd, rect.top, short(rect.right - 1), h, b.get());
    // The mismatch of the left and right edges unshifted. A horizontal shift leaves that seam
    // straight, so it is added to each of those candidates, and v0 likewise to the vertical ones;
    // this makes the two kinds comparable.
    const UInt32 h0 = amdf_scans(a.get(), b.get(), h, 0);
    RIP_pb_get(p->pd, rect.top, rect.left, w, c.get());
    RIP_pb_get(p->pd, short(rect.bottom - 1), rect.left, w, d.get());
    const UInt32 v0 = amdf_scans(c.get(), d.get(), w, 0);
    // Above any possible sum: a side of at most 32767 pixels adds no more than 765 each, about 25
    // million per seam. The first candidate therefore always replaces it, and the offset of -1 is
    // never returned.
    UInt32 best = 0x7FFFFFFF;
    short best_offset = -1;
    bool best_vertical = true;
    for (short i = 0; i < w; ++i) {
        const UInt32 s = amdf_scans(c.get(), d.get(), w, i) + h0;
        if (s < best) {
            best = s;
            best_offset = i;
            best_vertical = false;
        }
    }
    for (short j = 0; j < h; ++j) {
        const UInt32 s = amdf_scans(a.get(), b.get(), h, j) + v0;
        // Only a strictly smaller sum wins, so ties go to the horizontal shift and to the smaller
        // offset. Offset 0 has the same sum, h0 + v0, in both loops, so an image that tiles best
        // unshifted is reported as horizontal with offset 0.
        if (s < best) {
            best = s;
            best_offset = j;
            best_vertical = true;
        }
    }
    *vertical = best_vertical;
    *offset = best_offset;
    return true;
}
