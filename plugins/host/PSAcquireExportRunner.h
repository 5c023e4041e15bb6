// Running one property-list acquire module (a new image delivered strip by strip into the
// build strategy) or export module (the document handed over strip by strip from the extract
// strategy): each fills its block, sends the selectors in the interface's order and serves
// strip requests through its advance-state procedure.
#pragma once

#include <cstdint>

#include "plugins/host/PSFilterRunner.h"

enum : int16_t {
    kPSAcquireStart = 1,
    kPSAcquireContinue = 2,
    kPSAcquireFinish = 3,
    kPSAcquirePrepare = 4,
    kPSAcquireFinalize = 5
};
enum : int16_t {
    kPSExportStart = 1,
    kPSExportContinue = 2,
    kPSExportFinish = 3,
    kPSExportPrepare = 4
};

// The acquire block, in the interface's field order with this platform's alignment.
struct PSAcquireRecord {
    int32_t serial_number;
    PSTestAbortProc abort_proc;
    PSProgressProc progress_proc;
    int32_t max_data;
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
    unsigned char filename[256];
    int16_t volume;
    uint8_t dirty;
    OSType host_signature;
    PSHostProc host_proc;
    int32_t host_modes;
    int16_t plane_map[16];
    uint8_t can_transpose, need_transpose;
    int32_t disk_space;
    PSSpaceProc space_proc;
    PSBufferProcs* buffer_procs;
    PSProcessEventProc process_event;
    PSDisplayPixelsProc display_pixels;
    uint8_t can_read_back, want_read_back, acquire_again, can_finalize;
    PSHandleProcs* handle_procs;
    uint8_t want_finalize;
    PSAdvanceStateProc advance_state;
};

// The export block, likewise.
struct PSExportRecord {
    int32_t serial_number;
    PSTestAbortProc abort_proc;
    PSProgressProc progress_proc;
    int32_t max_data;
    int16_t image_mode;
    int16_t image_rows, image_columns;
    int16_t depth;
    int16_t planes;
    int32_t h_resolution, v_resolution;  // 16.16
    uint8_t red_lut[256], green_lut[256], blue_lut[256];
    PSRect16 rect;
    int16_t lo_plane, hi_plane;
    void* data;
    int32_t row_bytes;
    unsigned char filename[256];
    int16_t volume;
    uint8_t dirty;
    PSRect16 selection_bounds;
    OSType host_signature;
    PSHostProc host_proc;
    int16_t plane;
    PSBufferProcs* buffer_procs;
    PSHandleProcs* handle_procs;
    PSProcessEventProc process_event;
    PSDisplayPixelsProc display_pixels;
    PSAdvanceStateProc advance_state;
};

// With take_pixels false only the image's description is read. can_handle is cleared when the
// copier cannot take the module's layout. 0 or an error (-128 becomes 128).
int32_t ExecutePSAcquirePlugin(sPluginInfo* record, bool take_pixels, sImageInfo* image,
                               bool* can_handle);
int32_t ExecutePSExportPlugin(sPluginInfo* record, sImageInfo* image);
int16_t my_Acquire_AdvanceState();
int16_t my_Export_AdvanceState();
PSAcquireRecord& ps_acquire_block();
PSExportRecord& ps_export_block();
