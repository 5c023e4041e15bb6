/*
 * Drives one filter plug-in through its selectors over a single shared parameter block and moves
 * pixel strips between the image and the plug-in. ExecutePSFilterPlugin fills the block and loops:
 * my_Filter_AdvanceState reads the rectangles the plug-in left there, gets pixels through the
 * image's read_or_write_strip callback, and stores their addresses and strides for the next
 * continue call. Output is deferred, so a strip handed out in one advance goes back to the image
 * at the start of the next. The advance procedure takes no arguments and finds its run in
 * file-level variables, so only one run can be active at a time.
 */
#include "plugins/host/PSFilterRunner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/KVErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PSPixelCopy.h"
#include "plugins/host/PSPluginCalls.h"

namespace {

// Zeroed at the start of a run and left filled afterwards, which lets ps_filter_block read it once
// the run is over.
PSFilterRecord piPB;
sPluginInfo* gaPluginInfo = nullptr;
// Non-null only during a run; my_Filter_AdvanceState returns an error when it is null.
sImageInfo* gaImageInfo = nullptr;
// Copy of the exchange as it stood for the last output strip; meaningful only while PendingData is
// true.
sImageInfo Pending_ImageInfo;
bool PendingData = false;
int16_t gaCase = 1;
uint8_t platformData[2] = {};
PSBufferProcs buffer_procs;
PSHandleProcs handle_procs;
// Passed by address with every selector, so what the plug-in stores here lasts from one call to
// the next within a run.
intptr_t plugin_data = 0;

// An inverted rectangle counts as empty too, as does one with width but no height.
bool empty(const PSRect16& r) { return !(r.left < r.right && r.top < r.bottom); }

// The case whose plane layout the plug-in is offered: one that it cannot filter falls back.
int16_t effective_case(const sPluginInfo* record, int16_t c, bool output_row) {
    // The range test comes before the lookup because c indexes the table; such values pass through
    // unchanged.
    if (!record || c < 1 || c >= kPSFilterCases) return c;
    if (record->filter_cases[output_row ? 1 : 0][c]) return c;
    // The fallback is a single step: case 5 gives 7, and 7 is not looked up in turn.
    switch (c) {
        case 2:
            return 1;
        case 4:
            return 6;
        case 5:
            return 7;
        case 6:
            return 2;
        case 7:
            return 6;
        default:
            return c;
    }
}

struct Planes {
    int16_t layer, transparency, non_layer;
};

// Rounds 16.16 to the nearest whole number: 0x20000 gives 2, 0x18000 (1.5) also gives 2, and an
// unset rate of 0 gives 0, which is later treated as full size.
int32_t fix_to_long(int32_t fixed) { return int32_t(std::lround(fixed / 65536.0)); }

// The strip of one request in the plug-in's interleaved layout of n planes.
void describe_side(sImageInfo& info, int32_t index, const PSRect16& rect, int32_t d, int16_t lo,
                   int16_t hi, int16_t pre, int16_t post, bool absolute) {
    sEntireImageInfo& side = info.plugin;
    // Starting from a blank description keeps the previous request's address and plane codes out
    // of this one, since all requests share info.plugin.
    side = sEntireImageInfo{};
    side.index = index;
    // Request rectangles are in reduced coordinates. At rate 2 a rectangle spanning columns 0 to
    // 50 reads image columns 0 to 100; reduce then brings the strip down to the requested size.
    const int32_t scale = d > 1 ? d : 1;
    side.section = {int16_t(rect.top * scale), int16_t(rect.left * scale),
                    int16_t(rect.bottom * scale), int16_t(rect.right * scale)};
    // Planes are inclusive: lo 0 and hi 2 list three, and hi below lo lists none. The total n also
    // counts dummy planes and is at least 1, so the strides below are never zero for a strip that
    // has columns.
    const int32_t listed = std::clamp(hi - lo + 1, 0, 16);
    const int32_t n = std::clamp(listed + pre + post, 1, 16);
    side.mode = 3;
    side.depth = 8;
    side.planes = n;
    side.bits_per_pixel = 8 * n;
    side.column_bytes = n;
    side.plane_bytes = 1;
    const int32_t columns = side.section.right - side.section.left;
    // Rows are padded to a multiple of 4 bytes: 5 columns of 3 planes need 15 bytes and take 16.
    side.row_bytes = (columns * n + 3) & ~3;
    side.fill = piPB.dummy_plane_value;
    side.width = columns;
    side.height = side.section.bottom - side.section.top;
    sPlanesList& list = info.planes;
    list = sPlanesList{};
    auto add = [&](int16_t code) {
        if (list.count < 16) list.codes[list.count++] = code;
    };
    if (absolute)
        for (int k = 0; k < pre; ++k) add(kPlaneDummy);
    // With absolute planes, pre 1, lo 0 and hi 2, the codes run dummy, 0, 1, 2.
    for (int k = 0; k < listed; ++k) add(int16_t(lo + k));
    if (absolute)
        for (int k = 0; k < post; ++k) add(kPlaneDummy);
    // Slots past the list are marked as dummies, because a plain 0 would name the first plane.
    for (int k = 0; k < 16; ++k)
        side.codes[k] = k < list.count ? list.codes[k] : int16_t(kPlaneDummy);
}

int32_t reduce(sImageInfo& info, const PSRect16& rect, int32_t d) {
    if (d <= 1) return 0;
    // The work is done on a copy of the description, so info.plugin keeps its strides, and the
    // block later receives the row bytes of the unreduced strip.
    sEntireImageInfo image = info.plugin;
    DownsampleImageInPlace(image, rect.bottom - rect.top, rect.right - rect.left, float(d));
    return 0;
}

// Called after each selector so that changes the plug-in made to the size, rectangle and layer
// plane fields do not persist. It reads gaImageInfo and gaCase, which must be set first.
void reapply() { set_layer_info(piPB, *gaImageInfo, gaPluginInfo, gaCase, false); }

}  // namespace

PSFilterRecord& ps_filter_block() { return piPB; }

// A layer target without protection gives 4, or 5 with a mask. Without a layer target the
// protection flag has no effect.
int16_t Get_FilterCase(bool layer, bool transparency_protected, bool has_mask) {
    if (!layer) return has_mask ? 2 : 1;
    if (transparency_protected) return has_mask ? 7 : 6;
    return has_mask ? 5 : 4;
}

// The low byte is replaced by a copy of the high one: 0x12FF becomes 0x1212.
uint16_t fixcolor(uint16_t c) { return uint16_t((c / 256) * 257); }

void set_layer_info(PSFilterRecord& b, const sImageInfo& image, const sPluginInfo* record,
                    int16_t filter_case, bool output_row) {
    b.image_rows = int16_t(image.host.height);
    b.image_columns = int16_t(image.host.width);
    b.whole_rows = b.image_rows;
    b.whole_columns = b.image_columns;
    const int16_t c = effective_case(record, filter_case, output_row);
    // Such a case has no layout here, so the block keeps its earlier rectangle and plane counts;
    // only the image size above has been refreshed.
    if (c == 3 || c < 1 || c > 7) return;
    const bool area = c == 5 || c == 7 || (c == 1 && image.area_only);
    if (area) {
        b.filter_rect = {int16_t(image.area.top), int16_t(image.area.left),
                         int16_t(image.area.bottom), int16_t(image.area.right)};
        b.floating_v = int16_t(image.area.top);
        b.floating_h = int16_t(image.area.left);
    } else {
        b.filter_rect = {0, 0, b.image_rows, b.image_columns};
        b.floating_v = b.floating_h = 0;
    }
    // The flat layout has three non-layer planes; the layer layout has three layer planes and one
    // of transparency.
    const Planes flat{0, 0, 3}, layer{3, 1, 0};
    const bool layered = c >= 4;
    const Planes in = layered ? layer : flat;
    // In cases 6 and 7 the plug-in reads four planes, transparency included, but gets only three
    // to write, so it cannot change the transparency.
    const Planes out = c == 4 || c == 5 ? layer : flat;
    b.in_layer_planes = in.layer;
    b.in_transparency_mask = in.transparency;
    b.in_non_layer_planes = in.non_layer;
    b.out_layer_planes = out.layer;
    b.out_transparency_mask = out.transparency;
    b.out_non_layer_planes = out.non_layer;
    b.absolute_layer_planes = in.layer;
    b.absolute_transparency_mask = in.transparency;
    b.absolute_non_layer_planes = in.non_layer;
    b.in_layer_masks = b.in_inverted_layer_masks = 0;
    b.out_layer_masks = b.out_inverted_layer_masks = 0;
    b.absolute_layer_masks = b.absolute_inverted_layer_masks = 0;
    b.planes = c == 4 || c == 5 ? 4 : 3;
}

// Serves input, output and mask in that order through the one exchange. Each request overwrites
// info->plugin, so its results are copied into the block before the next is described. Both the
// runner's loop and the plug-in, through advance_state, can call it.
int16_t my_Filter_AdvanceState() {
    sImageInfo* info = gaImageInfo;
    if (!info || !info->read_or_write_strip) return int16_t(kKVErrGeneric & 0xFFFF);
    int32_t err = 0;
    // The output strip of the last request goes back into the image first.
    if (PendingData) {
        // Cleared before the write, so a strip whose write fails is not tried again.
        PendingData = false;
        Pending_ImageInfo.to_plugin = 0;
        err = Pending_ImageInfo.read_or_write_strip(&Pending_ImageInfo);
        // The output row of the case table applies here; the next reapply returns the block to the
        // input row.
        set_layer_info(piPB, *info, gaPluginInfo, gaCase, true);
        if (err) return int16_t(err);
    }
    const bool absolute = piPB.wants_absolute_planes;
    // An empty rectangle skips the request and leaves the old address in the block.
    if (!empty(piPB.in_rect)) {
        const int32_t d = fix_to_long(piPB.input_rate);
        describe_side(*info, kStripInput, piPB.in_rect, d, piPB.in_lo_plane, piPB.in_hi_plane,
                      piPB.in_pre_dummy_planes, piPB.in_post_dummy_planes, absolute);
        info->to_plugin = 1;
        err = info->read_or_write_strip(info);
        if (!err) err = reduce(*info, piPB.in_rect, d);
        reapply();
        if (err) return int16_t(err);
        piPB.in_data = info->plugin.data;
        piPB.in_row_bytes = info->plugin.row_bytes;
        piPB.in_column_bytes = info->plugin.column_bytes;
        piPB.in_plane_bytes = info->plugin.plane_bytes;
    }
    if (!empty(piPB.out_rect)) {
        // Output has no rate of its own and is always exchanged at full size.
        describe_side(*info, kStripOutput, piPB.out_rect, 1, piPB.out_lo_plane, piPB.out_hi_plane,
                      piPB.out_pre_dummy_planes, piPB.out_post_dummy_planes, absolute);
        info->to_plugin = 1;
        err = info->read_or_write_strip(info);
        reapply();
        if (err) return int16_t(err);
        piPB.out_data = info->plugin.data;
        piPB.out_row_bytes = info->plugin.row_bytes;
        piPB.out_column_bytes = info->plugin.column_bytes;
        piPB.out_plane_bytes = info->plugin.plane_bytes;
        // Copied after the callback so that it holds the address the plug-in will write through,
        // and before the mask request reuses info->plugin.
        Pending_ImageInfo = *info;
        // Dummy planes are never written back.
        if (absolute) {
            sPlanesList& list = Pending_ImageInfo.planes;
            list = sPlanesList{};
            for (int k = 0; k < std::clamp(piPB.out_hi_plane - piPB.out_lo_plane + 1, 0, 16); ++k)
                list.codes[list.count++] = int16_t(piPB.out_lo_plane + k);
            sEntireImageInfo& side = Pending_ImageInfo.plugin;
            // Planes are one byte apart, so skipping the leading dummies means moving the address
            // by that many bytes. With pre 1 and four planes, data advances by 1 and planes
            // becomes 3, while column_bytes stays 4 so that stepping from pixel to pixel still
            // works.
            const int pre = std::clamp<int>(piPB.out_pre_dummy_planes, 0, 16);
            side.data += pre;
            side.data_bytes = std::max<int64_t>(side.data_bytes - pre, 0);
            for (int k = 0; k < 16; ++k)
                side.codes[k] = k + pre < 16 ? info->plugin.codes[k + pre] : int16_t(kPlaneDummy);
            side.planes = std::max(1, side.planes - pre);
            side.bits_per_pixel = 8 * side.planes;
        }
        PendingData = true;
    }
    if (piPB.have_mask && !empty(piPB.mask_rect)) {
        const int32_t d = fix_to_long(piPB.mask_rate);
        describe_side(*info, kStripMask, piPB.mask_rect, d, 0, 0, 0, 0, false);
        sEntireImageInfo& side = info->plugin;
        // The mask is a single 8-bit plane, so the interleaved layout just described is
        // overridden, and a row of 5 pixels takes 8 bytes.
        side.mode = 1;
        side.planes = 1;
        side.bits_per_pixel = 8;
        side.column_bytes = 1;
        side.row_bytes = (side.width + 3) & ~3;
        info->to_plugin = 1;
        err = info->read_or_write_strip(info);
        if (!err) err = reduce(*info, piPB.mask_rect, d);
        reapply();
        if (err) return int16_t(err);
        piPB.mask_data = info->plugin.data;
        piPB.mask_row_bytes = info->plugin.row_bytes;
    }
    return 0;
}

PSAdvanceStateProc NewFilterAdvanceStateProc(sPluginInfo*) { return my_Filter_AdvanceState; }

// An error from the parameters or prepare call skips everything up to the cleanup. Once start has
// succeeded, finish is sent even if the loop fails, and the earlier error is the one kept.
int32_t ExecutePSFilterPlugin(sPluginInfo* record, sImageInfo* image, bool* apply_under_mask,
                              Handle recorded) {
    if (!record || !image) return kKVErrGeneric;
    gaPluginInfo = record;
    gaImageInfo = image;
    PendingData = false;
    plugin_data = 0;
    std::memset(&piPB, 0, sizeof piPB);
    std::memset(platformData, 0, sizeof platformData);
    PSFilterRecord& b = piPB;
    b.serial_number = kPSFilterSerialNumber;
    b.abort_proc = NewAbortProc();
    b.progress_proc = NewProgressProc(record);
    b.planes = 4;
    for (int k = 0; k < 3; ++k) {
        // Colours are unpacked from the high byte down: 0x336699 gives 0x33, 0x66, 0x99.
        // Multiplying by 257 repeats the byte, so 0x33 becomes 0x3333 and 0xFF reaches the full
        // 0xFFFF.
        const uint8_t back = uint8_t(image->background >> (16 - 8 * k));
        const uint8_t fore = uint8_t(image->foreground >> (16 - 8 * k));
        b.background[k] = uint16_t(back * 257);
        b.foreground[k] = uint16_t(fore * 257);
        b.back_color[k] = back;
        b.fore_color[k] = fore;
    }
    b.max_space = GetAmountOfMemoryAvailableForPluginToUse();
    b.is_floating = 0;
    b.have_mask = image->has_mask;
    b.auto_mask = image->has_mask || image->area_only;
    b.host_signature = GetHostSig();
    b.host_proc = NewHostProc();
    b.image_mode = int16_t(image->host.mode);
    b.image_h_resolution = image->host.h_resolution;
    b.image_v_resolution = image->host.v_resolution;
    const int32_t monitor[10] = {0x1CCCC, 0xA000, 0x5709, 0x47AE, 0x9851,
                                 0x27AE,  0x11EB, 0x500D, 0x5439, 0x8000};
    std::copy(monitor, monitor + 10, b.monitor);
    b.platform_data = platformData;
    Prep_bufferProcS(record, &buffer_procs);
    Prep_HandleProcS(record, &handle_procs);
    b.buffer_procs = &buffer_procs;
    b.handle_procs = &handle_procs;
    b.process_event = NewProcessEventProc();
    b.display_pixels = NewDisplayPixelsProc();
    b.supports_dummy_planes = 1;
    b.wanted_layout = 0;
    gaCase = Get_FilterCase(image->layer_target, image->transparency_protected, image->has_mask);
    b.filter_case = gaCase;
    b.dummy_plane_value = -1;
    b.advance_state = NewFilterAdvanceStateProc(record);
    b.supports_absolute_planes = 1;
    b.cannot_undo = 1;
    b.samples_per_point = 0;
    b.color_services = NewColorServicesProc();
    reapply();

    int16_t result = 0;
    if (recorded) {
        // The recorded handle takes the place of the one kept in the record. The old one is
        // disposed of unless it is the same handle, which would otherwise be freed just before
        // use. The value -1 means playback without parameters, and the plug-in gets null.
        if (record->parameters && record->parameters != recorded) DisposeHandle(record->parameters);
        record->parameters = nullptr;
        b.parameters = recorded == reinterpret_cast<Handle>(-1) ? nullptr : recorded;
    } else {
        b.parameters = record->parameters;
        DoPlugIn(record, kPSFilterParameters, &b, &plugin_data, &result);
        reapply();
    }
    int32_t error = result;
    // The floating windows stay out of the plug-in's way while it works on the picture; those
    // that were shown come back after the run, whatever its result.
    const bool hidden = !error;
    if (hidden) {
        HideFloatingWindows();
        DoPlugIn(record, kPSFilterPrepare, &b, &plugin_data, &result);
        error = result;
        reapply();
        // The host's side of every strip is interleaved RGB.
        image->plugin.mode = 3;
        if (!error && image->last_call_before_strip_loop)
            error = image->last_call_before_strip_loop(image);
        if (!error) {
            // The plug-in can set buffer_space during prepare; the available memory is measured
            // again after that room has been made.
            FreeMemoryForPluginToUse(b.buffer_space);
            b.max_space = GetAmountOfMemoryAvailableForPluginToUse();
            // Drops any strip left pending by an advance call the plug-in made during prepare.
            PendingData = false;
            DoPlugIn(record, kPSFilterStart, &b, &plugin_data, &result);
            error = result;
            reapply();
            if (!error) {
                // A progress display the plug-in opened while starting ends here.
                ProgressMeterCleanup(record);
                // The plug-in ends the loop by leaving all its rectangles empty; the mask
                // rectangle counts only when there is a mask.
                while (!error && (!empty(b.in_rect) || !empty(b.out_rect) ||
                                  (b.have_mask && !empty(b.mask_rect)))) {
                    error = my_Filter_AdvanceState();
                    if (error) break;
                    DoPlugIn(record, kPSFilterContinue, &b, &plugin_data, &result);
                    error = result;
                    reapply();
                }
                // The last output strip goes back before finish.
                if (!error) error = my_Filter_AdvanceState();
                // The plug-in has started, so it gets its finish call even after a failed strip.
                DoPlugIn(record, kPSFilterFinish, &b, &plugin_data, &result);
                if (!error) error = result;
                reapply();
            }
            // After an error the last output strip may still be pending; it is discarded here, not
            // written.
            PendingData = false;
            // auto_mask is read after the run, so a plug-in that cleared it is respected. If
            // parameters, prepare or the hook before start fails, the caller's value stays
            // untouched.
            if (apply_under_mask)
                *apply_under_mask = b.auto_mask && !record->filter_cases[5][gaCase];
            // Called even when start failed; its return value replaces the error.
            if (image->first_call_after_strip_loop)
                error = image->first_call_after_strip_loop(image, error);
        }
    }
    // The record keeps whatever handle the block now holds, even after an error, and the next run
    // without recorded parameters starts from it.
    record->parameters = b.parameters;
    gaImageInfo = nullptr;
    if (hidden) ShowFloatingWindows();
    return error == kPSUserCancelled ? 128 : error;
}
