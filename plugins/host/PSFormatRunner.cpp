/*
 * Runs format modules that read or write image files, passing strips between the module's buffer
 * and the image exchange. A read opens the file, takes size and layout from the module's block
 * after start, and then hands over each rectangle the module fills. A save runs up to three
 * phases, options, estimate and write, each through save_phase, and writes into a partial file
 * that is renamed over the target on success. The save block, descriptor and module data persist
 * between calls so that a save can be split; first_call resets them. The advance procedures find
 * the image through gaImageInfo, which is set only while a call is running.
 */
#include "plugins/host/PSFormatRunner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/KVErrors.h"
#include "platform/files/Files.h"
#include "platform/files/PosixErrors.h"
#include "plugins/host/PSImageStrips.h"
#include "plugins/host/PSPixelCopy.h"
#include "plugins/host/PSPluginCalls.h"

namespace {

// The creator of the files format modules write.
constexpr OSType kOfficialCreator = FOUR_CHAR_CODE("DUDO");

// Each runner has its own block: a save split over several calls keeps its open file through
// reads in between.
PSFormatRecord readPB, savePB;
sImageInfo* gaImageInfo = nullptr;
PSBufferProcs buffer_procs;
PSHandleProcs handle_procs;
// Zeroed only on the first call of a save, so the module finds its own data again in later phases.
intptr_t pluginData_FormatSave = 0;
intptr_t read_data = 0;
// Negative while no save file is open; the write phase then opens one.
int filerefnum = -1;
// A non-empty g_partial means there is a file that still has to be renamed or removed.
std::string g_target, g_partial, g_path;
bool g_written = false;  // the open file's write phase succeeded

bool empty(const PSRect16& r) { return !(r.left < r.right && r.top < r.bottom); }
// Narrows an error to a signed 16-bit code: 0xFF80 becomes -128.
int32_t run_code(int32_t error) { return error ? int32_t(int16_t(error & 0xFFFF)) : 0; }

// Runs again on every save call, refreshing the memory figure and procedures and resetting the
// plane map, while the rest of the block keeps its contents.
void header(PSFormatRecord& b, sPluginInfo* record) {
    b.serial_number = kPSFilterSerialNumber;
    b.abort_proc = NewAbortProc();
    b.progress_proc = NewProgressProc(record);
    b.max_data = GetAmountOfMemoryAvailableForPluginToUse();
    for (int16_t p = 0; p < 16; ++p) b.plane_map[p] = p;
    b.host_signature = GetHostSig();
    b.host_proc = NewHostProc();
    Prep_bufferProcS(record, &buffer_procs);
    Prep_HandleProcS(record, &handle_procs);
    b.buffer_procs = &buffer_procs;
    b.handle_procs = &handle_procs;
    // These two repeat entries of the handle table, so they must be copied after Prep_HandleProcS
    // has filled it.
    b.new_handle = handle_procs.new_handle;
    b.dispose_handle = handle_procs.dispose_handle;
    b.process_event = NewProcessEventProc();
    b.display_pixels = NewDisplayPixelsProc();
    b.file_type = record->write_type;
}

// The module's side of a request, from the block.
void describe_request(const PSFormatRecord& b, sImageInfo& info, int32_t index, int16_t mode,
                      int16_t depth, int16_t planes) {
    sEntireImageInfo& side = info.plugin;
    side.index = index;
    side.section = {b.rect.top, b.rect.left, b.rect.bottom, b.rect.right};
    side.width = b.rect.right - b.rect.left;
    side.height = b.rect.bottom - b.rect.top;
    // A stride the module left at 0 is taken as 1.
    side.column_bytes = b.column_bytes ? b.column_bytes : 1;
    side.row_bytes = b.row_bytes ? b.row_bytes : 1;
    side.plane_bytes = b.plane_bytes ? b.plane_bytes : 1;
    side.mode = mode;
    side.depth = depth;
    side.planes = planes;
    side.bits_per_pixel = depth * planes;
    // The exchange works directly in the module's buffer; no copy is made here.
    side.data = static_cast<uint8_t*>(b.data);
    side.data_bytes = 0;
    sPlanesList& list = info.planes;
    list = sPlanesList{};
    // The bounds keep p inside the 16-entry map even if the module sets a negative lo_plane or a
    // large hi_plane.
    for (int p = std::max<int>(b.lo_plane, 0); p <= b.hi_plane && p < 16; ++p)
        list.codes[list.count++] = b.plane_map[p];
    // With one byte per column, or in mode 2, the codes follow the requested planes: lo and hi of
    // 1 give plane_map[1] and then dummies. Otherwise they are the whole map from plane 0,
    // whatever lo_plane says.
    const bool listed = side.column_bytes == 1 || mode == 2;
    for (int k = 0; k < 16; ++k)
        side.codes[k] =
            listed ? (k < list.count ? list.codes[k] : int16_t(kPlaneDummy)) : b.plane_map[k];
}

int16_t read_planes() {
    const PSFormatRecord& b = readPB;
    // Outside modes 1 to 4 a single plane is assumed, whatever count the module reported.
    return b.image_mode >= 1 && b.image_mode <= 4 ? b.planes : 1;
}

// One save phase: prepare, start, the continue loop, finish, then the strategy's after-loop
// step; the first error ends it.
int32_t save_phase(sPluginInfo* record, sImageInfo* image, int16_t prepare) {
    PSFormatRecord& b = savePB;
    int16_t result = 0;
    DoPlugIn(record, prepare, &b, &pluginData_FormatSave, &result);
    int32_t error = result;
    if (!error) {
        // Start, continue and finish are reached by adding 1, 2 and 3 to the prepare selector, so
        // each phase's four constants must stay consecutive.
        DoPlugIn(record, int16_t(prepare + 1), &b, &pluginData_FormatSave, &result);
        error = result;
        if (!error) {
            // The module may already ask for pixels in start; that request is served before the
            // first continue.
            if (b.data) error = my_FormatSave_AdvanceState();
            while (!error && !empty(b.rect)) {
                DoPlugIn(record, int16_t(prepare + 2), &b, &pluginData_FormatSave, &result);
                error = result;
                if (error || !b.data) break;
                error = my_FormatSave_AdvanceState();
            }
            // Sent whenever start succeeded, even after a loop error, which then takes precedence
            // over the result of finish.
            DoPlugIn(record, int16_t(prepare + 3), &b, &pluginData_FormatSave, &result);
            if (!error) error = result;
        }
    }
    // The hook runs after each phase, including one whose prepare failed, and its return value
    // becomes the phase's result.
    if (image->first_call_after_strip_loop)
        error = image->first_call_after_strip_loop(image, error);
    return error;
}

void close_file(bool keep) {
    if (filerefnum >= 0) {
        // Flushing and closing are separate steps, so a failed flush still releases the
        // descriptor. If either fails the file is not kept, and the target is never replaced by
        // data that may not have reached the disk.
        const bool flushed = ::fsync(filerefnum) == 0;
        const bool closed = ::close(filerefnum) == 0;
        keep = keep && flushed && closed;
    }
    filerefnum = -1;
    savePB.data_fork = -1;
    // With no partial file there is nothing left to do, which makes a repeated call harmless.
    if (g_partial.empty()) return;
    // The rename swaps the new file in as one step. If it fails, the partial file is removed below
    // and the old target stays as it was.
    if (keep && std::rename(g_partial.c_str(), g_target.c_str()) == 0) {
        g_partial.clear();
        return;
    }
    std::remove(g_partial.c_str());
    g_partial.clear();
}

// The file written beside the target is what the target would have been: a file saved over
// keeps its type and creator, a new one is the module's type made by this program.
void give_file_type(const std::string& partial, const std::string& target, OSType type) {
    FSRef ref;
    FSCatalogInfo info{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(target.c_str()), &ref, nullptr) != noErr ||
        FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) != noErr) {
        // Cleared again because the lookup may have failed after filling part of it.
        info = FSCatalogInfo{};
        info.finderInfo.fileType = type;
        info.finderInfo.fileCreator = kOfficialCreator;
    }
    // The result is not passed on: a volume that refuses the type does not fail the save.
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(partial.c_str()), &ref, nullptr) == noErr)
        FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
}

}  // namespace

PSFormatRecord& ps_format_block(bool saving) { return saving ? savePB : readPB; }

// Staying in the target's directory keeps both names on one volume, which rename needs.
std::string ps_save_partial_path(const std::string& target) { return target + ".partial"; }

int16_t my_FormatRead_AdvanceState() {
    sImageInfo* info = gaImageInfo;
    // With no image or an empty rectangle there is nothing to move, and that counts as success.
    if (!info || empty(readPB.rect)) return 0;
    describe_request(readPB, *info, kStripOutput, readPB.image_mode, readPB.depth, read_planes());
    // The module has already filled its buffer, so the pixels go from it to the image.
    info->to_plugin = 0;
    return int16_t(run_code(info->read_or_write_strip ? info->read_or_write_strip(info) : 0));
}

int16_t my_FormatSave_AdvanceState() {
    sImageInfo* info = gaImageInfo;
    if (!info || !savePB.data || empty(savePB.rect)) return 0;
    describe_request(savePB, *info, kStripInput, 3, 8, savePB.planes);
    // When saving, the image fills the module's buffer before the module is called to write it
    // out.
    info->to_plugin = 1;
    return int16_t(run_code(info->read_or_write_strip ? info->read_or_write_strip(info) : 0));
}

int32_t ExecutePSReadFormatPlugin(const std::string& path, sPluginInfo* record, bool take_pixels,
                                  sImageInfo* image, bool* can_handle) {
    if (!record || !image) return kKVErrGeneric;
    // Set before the file is opened, so false tells the caller that the pixel layout was refused,
    // not that the read failed some other way.
    if (can_handle) *can_handle = true;
    std::memset(&readPB, 0, sizeof readPB);
    PSFormatRecord& b = readPB;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The file system's reason, as the module would have met it.
    if (fd < 0) return OSErrFromErrno(errno);
    g_path = path;
    header(b, record);
    b.data_fork = fd;
    b.file = g_path.c_str();
    // 72 per inch in 16.16 (0x48 is 72), which stands unless the module sets its own resolution.
    b.h_resolution = b.v_resolution = 0x480000;
    b.can_transpose = 1;
    b.host_modes = 31;
    b.advance_state = my_FormatRead_AdvanceState;
    gaImageInfo = image;
    read_data = 0;
    int16_t result = 0;
    DoPlugIn(record, kPSReadPrepare, &b, &read_data, &result);
    int32_t error = result;
    bool started = false;
    if (!error) {
        DoPlugIn(record, kPSReadStart, &b, &read_data, &result);
        error = result;
        // Only a module that started successfully gets the finish call.
        started = !error;
    }
    if (started) {
        // Defaults for a module that left these at 0; they must be in place before the bits per
        // pixel are worked out below. Depth 8 with three planes gives 24.
        if (b.depth == 0) b.depth = 8;
        if (b.planes == 0) b.planes = 1;
        image->host.width = b.image_columns;
        image->host.height = b.image_rows;
        image->host.h_resolution = b.h_resolution;
        image->host.v_resolution = b.v_resolution;
        sEntireImageInfo& side = image->plugin;
        side.mode = b.image_mode;
        side.depth = b.depth;
        side.planes = read_planes();
        side.bits_per_pixel = side.depth * side.planes;
        side.red = b.red_lut;
        side.green = b.green_lut;
        side.blue = b.blue_lut;
        // Without take_pixels only the size, resolution and layout are collected, and the module
        // goes straight to finish.
        if (take_pixels) {
            if (CopyPixelsFromRectToRect_CanHandleThisSrcImage(side) != 0) {
                // The refusal is an error of 1, which skips the loop but still lets the module
                // finish.
                if (can_handle) *can_handle = false;
                error = 1;
            } else if (image->last_call_before_strip_loop) {
                error = run_code(image->last_call_before_strip_loop(image));
            }
            // A module that keeps answering an empty rectangle is asked again until it clears
            // its data address; a bound keeps a broken one from holding the program.
            for (long calls = 0; !error && calls < 10000000; ++calls) {
                DoPlugIn(record, kPSReadContinue, &b, &read_data, &result);
                error = result;
                // A null data address is how the module says it has no more pixels.
                if (error || !b.data) break;
                if (empty(b.rect)) continue;
                error = my_FormatRead_AdvanceState();
            }
        }
        DoPlugIn(record, kPSReadFinish, &b, &read_data, &result);
        if (!error) error = result;
        if (!error && record->cancelled) error = 128;
    }
    // Called even if prepare or start failed, but not if the file could not be opened.
    if (take_pixels && image->first_call_after_strip_loop)
        error = image->first_call_after_strip_loop(image, error);
    ::close(fd);
    DisposeHandle_piPB(&b.revert_info);
    gaImageInfo = nullptr;
    return error == kPSUserCancelled ? 128 : error;
}

// The first call of a save must set first_call; later ones continue with the same block, module
// data and open file. Any error closes the file and discards the partial one, even in a call that
// did not ask to close.
int32_t ExecutePSFormatSavePlugin(sPluginInfo* record, sImageInfo* image, const std::string& path,
                                  const PSSavePhases& phases) {
    if (!record || !image) return kKVErrGeneric;
    PSFormatRecord& b = savePB;
    if (phases.first_call) {
        // Removes a partial file left by a save that was never closed; this must come before the
        // block is cleared.
        close_file(false);
        g_written = false;
        pluginData_FormatSave = 0;
        std::memset(&savePB, 0, sizeof savePB);
        // The cleared value 0 would be a valid descriptor, so the field is set back to -1.
        b.data_fork = -1;
    }
    gaImageInfo = image;
    header(b, record);
    image->plugin.mode = 3;
    int32_t error = image->last_call_before_strip_loop
                        ? run_code(image->last_call_before_strip_loop(image))
                        : 0;
    if (!error) {
        b.image_mode = int16_t(image->host.mode);
        b.image_rows = int16_t(image->host.height);
        b.image_columns = int16_t(image->host.width);
        b.depth = int16_t(image->host.depth);
        // One plane per 8 bits, capped by what the module accepts: 32 bits give 4 planes, a module
        // limited to 1 gets 1, and a limit of 0 is taken as 3.
        b.planes = int16_t(image->host.bits_per_pixel / 8);
        if (record->max_channels < b.planes)
            b.planes = int16_t(record->max_channels ? record->max_channels : 3);
        b.h_resolution = image->host.h_resolution;
        b.v_resolution = image->host.v_resolution;
        b.host_modes = 15;
        b.advance_state = my_FormatSave_AdvanceState;
    }
    if (!error && phases.options) error = save_phase(record, image, kPSOptionsPrepare);
    if (!error && phases.estimate) error = save_phase(record, image, kPSEstimatePrepare);
    if (!error && phases.write) {
        // Opened once; a later write call of the same save continues with this descriptor.
        if (filerefnum < 0) {
            // The module writes a file beside the target, which replaces it on success.
            g_target = path;
            g_partial = ps_save_partial_path(path);
            g_path = path;
            filerefnum = ::open(g_partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (filerefnum < 0) {
                error = OSErrFromErrno(errno);
                // Forgetting the name keeps close_file from removing a file this save did not
                // open.
                g_partial.clear();
            } else {
                give_file_type(g_partial, g_target, record->write_type);
            }
            b.data_fork = filerefnum;
            b.resource_fork = 0;
            // The module is told the target's path although its descriptor belongs to the partial
            // file.
            b.file = g_path.c_str();
        }
        if (!error) error = save_phase(record, image, kPSWritePrepare);
        // Remembered between calls, since the call that closes the file may have no write phase of
        // its own.
        g_written = !error;
    }
    if (phases.close || error) {
        // The target is replaced only if the latest write phase succeeded and this call has no
        // error; otherwise the partial file is removed.
        close_file(g_written && !error);
        g_written = false;
        DisposeHandle_piPB(&b.revert_info);
    }
    gaImageInfo = nullptr;
    return error == kPSUserCancelled ? 128 : error;
}
