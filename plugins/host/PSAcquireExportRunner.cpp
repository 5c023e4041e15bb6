/*
 * Drives plug-in modules that bring images in or take one out, sending them selectors around a
 * loop of strips. The runner fills a parameter block, the plug-in sets a rectangle in it, and an
 * advance-state function turns that into a strip description and hands it to the image's
 * read_or_write_strip. The block also carries a pointer to that function, so a plug-in can move
 * strips from inside its own call. The blocks, the plug-in's data word and the current image are
 * shared through file-level variables, so runs must not overlap.
 */
#include "plugins/host/PSAcquireExportRunner.h"

#include <algorithm>
#include <cstring>

#include "core/KVErrors.h"
#include "plugins/host/PSImageStrips.h"
#include "plugins/host/PSPixelCopy.h"
#include "plugins/host/PSPluginCalls.h"

namespace {

// The advance-state functions take no arguments, so they can reach the block and the image only
// through these variables.
PSAcquireRecord acquirePB;
PSExportRecord exportPB;
// Borrowed from the caller for one run and cleared on the way out; while it is null the
// advance-state functions return 0 and do nothing.
sImageInfo* gaImageInfo = nullptr;
// The blocks hold pointers to these two tables, so they must outlive the function that fills them.
PSBufferProcs buffer_procs;
PSHandleProcs handle_procs;
// Passed by address with every selector, so a value the plug-in stores at one call is there at the
// next; zeroed as a run begins.
intptr_t plugin_data = 0;

// An inverted rectangle counts as empty too, and so does the zeroed one a fresh block starts with.
bool empty(const PSRect16& r) { return !(r.left < r.right && r.top < r.bottom); }

// image_count starts at -1 and is 0 after the first image, so a further one is allowed up to a
// count of 62 and the last possible is number 63.
constexpr int32_t kPSMostAcquiredImages = 64;

// The plane list low ... high and, for planar or indexed data, the codes the same; otherwise
// the codes are the whole map.
void plane_list(sImageInfo& info, const int16_t* map, int16_t lo, int16_t hi, bool listed_codes) {
    sPlanesList& list = info.planes;
    list = sPlanesList{};
    // A negative low plane starts at 0 and planes past 15 are dropped. Planes 1 to 2 without a map
    // give the list 1, 2.
    for (int p = std::max<int>(lo, 0); p <= hi && p < 16 && list.count < 16; ++p)
        list.codes[list.count++] = map ? map[p] : int16_t(p);
    sEntireImageInfo& side = info.plugin;
    // With listed codes, a list of 0, 1, 2 is followed by thirteen dummies; otherwise all sixteen
    // map entries are copied, whatever planes this strip carries.
    for (int k = 0; k < 16; ++k)
        side.codes[k] = listed_codes ? (k < list.count ? list.codes[k] : int16_t(kPlaneDummy))
                        : map        ? map[k]
                                     : int16_t(k);
}

// A host code keeps its low 16 bits inside a run.
int32_t run_code(int32_t error) { return error ? int32_t(int16_t(error & 0xFFFF)) : 0; }

int32_t describe_acquired(sImageInfo& info) {
    PSAcquireRecord& b = acquirePB;
    // The defaults are written into the block itself, so a plug-in that left these fields zero
    // will find them filled at its next call.
    if (b.depth == 0) b.depth = 8;
    if (b.planes == 0) b.planes = 1;
    info.host.width = b.image_columns;
    info.host.height = b.image_rows;
    info.host.h_resolution = b.h_resolution;
    info.host.v_resolution = b.v_resolution;
    sEntireImageInfo& side = info.plugin;
    side.mode = b.image_mode;
    side.depth = b.depth;
    side.h_resolution = b.h_resolution;
    side.v_resolution = b.v_resolution;
    side.red = b.red_lut;
    side.green = b.green_lut;
    side.blue = b.blue_lut;
    // Planes count only in modes 1 to 4: mode 3 with three planes of depth 8 gives 24 bits, while
    // mode 0 gives one plane and 8 bits whatever the block says.
    side.planes = b.image_mode >= 1 && b.image_mode <= 4 ? b.planes : 1;
    side.bits_per_pixel = side.depth * side.planes;
    return 0;
}

}  // namespace

// A block keeps its contents after a run, until the next run of the same kind clears it.
PSAcquireRecord& ps_acquire_block() { return acquirePB; }
PSExportRecord& ps_export_block() { return exportPB; }

int16_t my_Acquire_AdvanceState() {
    sImageInfo* info = gaImageInfo;
    PSAcquireRecord& b = acquirePB;
    // No data or no area means there is nothing to deliver, which is not an error.
    if (!info || !b.data || empty(b.rect)) return 0;
    // Repeated for each strip, because the plug-in may have changed the block since the last one.
    describe_acquired(*info);
    sEntireImageInfo& side = info->plugin;
    side.index = kStripOutput;
    side.section = {b.rect.top, b.rect.left, b.rect.bottom, b.rect.right};
    side.width = b.rect.right - b.rect.left;
    side.height = b.rect.bottom - b.rect.top;
    side.column_bytes = b.column_bytes;
    side.row_bytes = b.row_bytes;
    side.plane_bytes = b.plane_bytes;
    side.data = static_cast<uint8_t*>(b.data);
    side.data_bytes = 0;
    // One byte per column means planar data and mode 2 indexed data; for these only the planes of
    // this strip are listed.
    plane_list(*info, b.plane_map, b.lo_plane, b.hi_plane,
               b.column_bytes == 1 || b.image_mode == 2);
    info->to_plugin = 0;
    return int16_t(run_code(info->read_or_write_strip ? info->read_or_write_strip(info) : 0));
}

int32_t ExecutePSAcquirePlugin(sPluginInfo* record, bool take_pixels, sImageInfo* image,
                               bool* can_handle) {
    if (!record || !image) return kKVErrGeneric;
    gaImageInfo = image;
    plugin_data = 0;
    // Raised after each finished image, so the first is number 0.
    image->image_count = -1;
    if (can_handle) *can_handle = true;
    // Clears what an earlier plug-in left, such as a data pointer or a request to acquire again,
    // which would mislead the loop below.
    std::memset(&acquirePB, 0, sizeof acquirePB);
    PSAcquireRecord& b = acquirePB;
    b.serial_number = kPSFilterSerialNumber;
    b.abort_proc = NewAbortProc();
    b.progress_proc = NewProgressProc(record);
    b.max_data = GetAmountOfMemoryAvailableForPluginToUse();
    // 72 in 16.16, since 0x48 is 72.
    b.h_resolution = b.v_resolution = 0x480000;
    const char untitled[] = "Untitled";
    // The length comes first: sizeof counts the closing null, so 9 less 1 gives 8, and the eight
    // letters follow.
    b.filename[0] = uint8_t(sizeof untitled - 1);
    std::memcpy(b.filename + 1, untitled, sizeof untitled - 1);
    b.volume = ps_install_volume();
    b.dirty = 1;
    b.host_signature = GetHostSig();
    b.host_proc = NewHostProc();
    b.host_modes = 31;
    for (int16_t p = 0; p < 16; ++p) b.plane_map[p] = p;
    b.can_transpose = 1;
    b.disk_space = -1;
    b.space_proc = NewSpaceProc();
    Prep_bufferProcS(record, &buffer_procs);
    Prep_HandleProcS(record, &handle_procs);
    b.buffer_procs = &buffer_procs;
    b.handle_procs = &handle_procs;
    b.process_event = NewProcessEventProc();
    b.display_pixels = NewDisplayPixelsProc();
    b.can_finalize = 1;
    b.advance_state = my_Acquire_AdvanceState;

    int16_t result = 0;
    // Sent once for the run, while Start to Finish repeat for each image.
    DoPlugIn(record, kPSAcquirePrepare, &b, &plugin_data, &result);
    int32_t error = result;
    while (!error) {
        DoPlugIn(record, kPSAcquireStart, &b, &plugin_data, &result);
        error = result;
        ProgressMeterCleanup(record);
        // A Start that fails gets no Finish, though Finalize may still be sent after the loop.
        if (error) break;
        // Done before the copier's test, which needs the layout, and also when only the
        // description is wanted.
        describe_acquired(*image);
        if (take_pixels) {
            if (CopyPixelsFromRectToRect_CanHandleThisSrcImage(image->plugin) != 0) {
                if (can_handle) *can_handle = false;
                // Skips the strips and prevents another image, while Finish still goes out;
                // can_handle tells the caller why.
                error = 1;
            } else {
                image->to_plugin = 0;
                if (image->last_call_before_strip_loop)
                    error = run_code(image->last_call_before_strip_loop(image));
                while (!error) {
                    // The strip is delivered before Continue, which may reuse the plug-in's
                    // buffer. If Start set data and Continue clears it, one strip is delivered and
                    // the loop ends.
                    error = my_Acquire_AdvanceState();
                    if (error) break;
                    DoPlugIn(record, kPSAcquireContinue, &b, &plugin_data, &result);
                    error = result;
                    if (!b.data) break;
                }
            }
        }
        DoPlugIn(record, kPSAcquireFinish, &b, &plugin_data, &result);
        // Finish is sent after failed strips too, but its result counts only when nothing failed
        // earlier.
        if (!error) error = result;
        // The strategy is told of the error and its answer replaces it, so it has the last word.
        if (take_pixels && image->first_call_after_strip_loop)
            error = image->first_call_after_strip_loop(image, error);
        ++image->image_count;
        image->image_name = record->name;
        // Another image follows when the plug-in let go of its data and asked to acquire again:
        // this one opens in its own window first. A plug-in that keeps asking stops at the most
        // a run takes.
        const bool another = take_pixels && !error && !b.data && b.acquire_again &&
                             b.can_finalize && image->image_count + 1 < kPSMostAcquiredImages;
        image->last_image = another ? 0 : 1;
        if (!another) break;
        if (image->save_and_start_new_image)
            error = run_code(image->save_and_start_new_image(image));
    }
    // Reached after failures as well. Testing acquire_again covers a plug-in that wanted more
    // images when the loop stopped.
    if (b.can_finalize && (b.want_finalize || b.acquire_again)) {
        DoPlugIn(record, kPSAcquireFinalize, &b, &plugin_data, &result);
        if (!error) error = result;
    }
    gaImageInfo = nullptr;
    return error == kPSUserCancelled ? 128 : error;
}

int16_t my_Export_AdvanceState() {
    sImageInfo* info = gaImageInfo;
    PSExportRecord& b = exportPB;
    if (!info || empty(b.rect)) return 0;
    // Planes 0 to 2 give 3; a high plane below the low one still gives 1.
    const int32_t planes = std::clamp(b.hi_plane - b.lo_plane + 1, 1, 16);
    sEntireImageInfo& side = info->plugin;
    // Built afresh for each strip as interleaved 8-bit data: a width of 100 with three planes
    // gives 3 bytes per column and 300 per row.
    side = sEntireImageInfo{};
    side.index = kStripInput;
    side.section = {b.rect.top, b.rect.left, b.rect.bottom, b.rect.right};
    side.width = b.rect.right - b.rect.left;
    side.height = b.rect.bottom - b.rect.top;
    side.planes = planes;
    side.column_bytes = planes;
    side.plane_bytes = 1;
    side.depth = 8;
    side.bits_per_pixel = 8 * planes;
    side.mode = 3;
    side.row_bytes = side.width * planes;
    plane_list(*info, nullptr, b.lo_plane, b.hi_plane, true);
    info->to_plugin = 1;
    const int32_t err = info->read_or_write_strip ? info->read_or_write_strip(info) : 0;
    if (err) return int16_t(run_code(err));
    // Taken from the description after the strategy has run, so a buffer or row length it set
    // reaches the plug-in.
    b.data = info->plugin.data;
    b.row_bytes = info->plugin.row_bytes;
    return 0;
}

int32_t ExecutePSExportPlugin(sPluginInfo* record, sImageInfo* image) {
    if (!record || !image) return kKVErrGeneric;
    gaImageInfo = image;
    plugin_data = 0;
    std::memset(&exportPB, 0, sizeof exportPB);
    PSExportRecord& b = exportPB;
    b.serial_number = kPSFilterSerialNumber;
    b.abort_proc = NewAbortProc();
    b.progress_proc = NewProgressProc(record);
    b.max_data = GetAmountOfMemoryAvailableForPluginToUse();
    b.host_signature = GetHostSig();
    b.host_proc = NewHostProc();
    b.plane = -2;
    Prep_bufferProcS(record, &buffer_procs);
    Prep_HandleProcS(record, &handle_procs);
    b.buffer_procs = &buffer_procs;
    b.handle_procs = &handle_procs;
    b.process_event = NewProcessEventProc();
    b.display_pixels = NewDisplayPixelsProc();
    b.advance_state = my_Export_AdvanceState;
    image->plugin.mode = 3;
    // Runs before image->host is copied into the block below and before any selector is sent, so a
    // failure here owes the plug-in no Finish.
    int32_t error = image->last_call_before_strip_loop
                        ? run_code(image->last_call_before_strip_loop(image))
                        : 0;
    if (error) {
        gaImageInfo = nullptr;
        return error;
    }
    b.image_mode = int16_t(image->host.mode);
    b.image_rows = int16_t(image->host.height);
    b.image_columns = int16_t(image->host.width);
    b.depth = int16_t(image->host.depth);
    b.h_resolution = image->host.h_resolution;
    b.v_resolution = image->host.v_resolution;
    // 32 bits give four planes, cut to three for a module whose limit is 3 or is recorded as 0.
    b.planes = int16_t(image->host.bits_per_pixel / 8);
    if (record->max_channels < b.planes)
        b.planes = int16_t(record->max_channels ? record->max_channels : 3);
    int16_t result = 0;
    DoPlugIn(record, kPSExportPrepare, &b, &plugin_data, &result);
    error = result;
    if (!error) {
        DoPlugIn(record, kPSExportStart, &b, &plugin_data, &result);
        error = result;
        if (!error) {
            for (;;) {
                error = my_Export_AdvanceState();
                // The plug-in ends the export by leaving its rectangle empty, where an acquire
                // ends by clearing its data.
                if (error || empty(b.rect)) break;
                DoPlugIn(record, kPSExportContinue, &b, &plugin_data, &result);
                error = result;
                if (error) break;
            }
            // Owed after any Start that succeeded, even if a strip failed; the earlier error is
            // the one kept.
            DoPlugIn(record, kPSExportFinish, &b, &plugin_data, &result);
            if (!error) error = result;
        }
    }
    // Called only after a clean run, whereas acquiring calls it with the error as well.
    if (!error && image->first_call_after_strip_loop)
        error = image->first_call_after_strip_loop(image, error);
    gaImageInfo = nullptr;
    return error == kPSUserCancelled ? 128 : error;
}
