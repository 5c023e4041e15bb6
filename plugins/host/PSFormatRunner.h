// Running one property-list file-format module: reading a file into a new picture (the build
// strategy) and saving a document in up to three phases, options, estimate and write (the
// extract strategy into the module's own buffer). The module reads and writes the open file
// through its descriptor in the block; a save writes a file beside the target that replaces
// it only when the write succeeded, so a failed or shorter write never leaves a mixed file.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/host/PSFilterRunner.h"

enum : int16_t {
    kPSReadPrepare = 1,
    kPSReadStart = 2,
    kPSReadContinue = 3,
    kPSReadFinish = 4,
    kPSOptionsPrepare = 5,
    kPSEstimatePrepare = 9,
    kPSWritePrepare = 13
};
// A phase's selectors follow its prepare: start, continue, finish.

struct PSFormatRecord {
    int32_t serial_number;
    PSTestAbortProc abort_proc;
    PSProgressProc progress_proc;
    int32_t max_data;
    int64_t data_fork;  // the open file's descriptor, -1 when none
    int16_t resource_fork;
    const char* file;  // the file's path
    int16_t image_mode;
    int16_t image_rows, image_columns;
    int16_t depth;
    int16_t planes;
    int32_t h_resolution, v_resolution;  // 16.16
    uint8_t red_lut[256], green_lut[256], blue_lut[256];
    void* data;
    PSRect16 rect;
    int16_t lo_plane, hi_plane;
    int16_t column_bytes;
    int32_t row_bytes;
    int32_t plane_bytes;
    int16_t plane_map[16];
    uint8_t can_transpose, need_transpose;
    OSType host_signature;
    PSHostProc host_proc;
    int16_t host_modes;
    Handle revert_info;
    // The handle procedures' new and dispose, where modules of the interface look for them.
    Handle (*new_handle)(int32_t size);
    void (*dispose_handle)(Handle h);
    PSBufferProcs* buffer_procs;
    PSProcessEventProc process_event;
    PSDisplayPixelsProc display_pixels;
    PSHandleProcs* handle_procs;
    OSType file_type;
    PSAdvanceStateProc advance_state;
};

int32_t ExecutePSReadFormatPlugin(const std::string& path, sPluginInfo* record, bool take_pixels,
                                  sImageInfo* image, bool* can_handle);
struct PSSavePhases {
    bool first_call = true, options = true, estimate = true, write = true, close = true;
};
int32_t ExecutePSFormatSavePlugin(sPluginInfo* record, sImageInfo* image, const std::string& path,
                                  const PSSavePhases& phases);
int16_t my_FormatRead_AdvanceState();
int16_t my_FormatSave_AdvanceState();
// The block of the read runner, or of the save runner.
PSFormatRecord& ps_format_block(bool saving);
// The file a save writes before it replaces the target.
std::string ps_save_partial_path(const std::string& target);
