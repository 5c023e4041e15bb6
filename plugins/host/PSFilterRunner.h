// Running one property-list filter over a prepared image exchange: its parameter block filled,
// the filter case worked out from the document, the selectors sent in the interface's order,
// and every strip request served through the advance-state procedure, each output strip
// written back before the next request.
#pragma once

#include <cstdint>

#include "plugins/host/PSHostProcs.h"
#include "plugins/host/PSImageStrips.h"
#include "plugins/host/PSPluginRegistry.h"

// Filter selectors.
enum : int16_t {
    kPSFilterAbout = 0,
    kPSFilterParameters = 1,
    kPSFilterPrepare = 2,
    kPSFilterStart = 3,
    kPSFilterContinue = 4,
    kPSFilterFinish = 5
};

struct PSRect16 {
    int16_t top, left, bottom, right;
};

typedef int16_t (*PSAdvanceStateProc)();

// The filter's parameter block, in the interface's field order with this platform's alignment
// (its pointers do not fit the 32-bit offsets).
struct PSFilterRecord {
    int32_t serial_number;
    PSTestAbortProc abort_proc;
    PSProgressProc progress_proc;
    Handle parameters;
    int16_t image_rows, image_columns;
    int16_t planes;
    PSRect16 filter_rect;
    uint16_t background[3], foreground[3];
    int32_t max_space;
    int32_t buffer_space;
    PSRect16 in_rect;
    int16_t in_lo_plane, in_hi_plane;
    PSRect16 out_rect;
    int16_t out_lo_plane, out_hi_plane;
    void* in_data;
    int32_t in_row_bytes;
    void* out_data;
    int32_t out_row_bytes;
    uint8_t is_floating, have_mask, auto_mask;
    PSRect16 mask_rect;
    void* mask_data;
    int32_t mask_row_bytes;
    uint8_t back_color[4], fore_color[4];
    OSType host_signature;
    PSHostProc host_proc;
    int16_t image_mode;
    int32_t image_h_resolution, image_v_resolution;  // 16.16
    int16_t floating_v, floating_h;
    int16_t whole_rows, whole_columns;
    // Gamma, red x and y, green x and y, blue x and y, white x and y, ambient: 16.16.
    int32_t monitor[10];
    void* platform_data;
    PSBufferProcs* buffer_procs;
    PSProcessEventProc process_event;
    PSDisplayPixelsProc display_pixels;
    PSHandleProcs* handle_procs;
    uint8_t supports_dummy_planes, supports_alternate_layouts;
    int16_t wanted_layout;
    int16_t filter_case;
    int16_t dummy_plane_value;
    PSAdvanceStateProc advance_state;
    uint8_t supports_absolute_planes, wants_absolute_planes;
    uint8_t cannot_undo;
    uint8_t samples_per_point;
    int32_t input_rate, mask_rate;  // 16.16
    PSColorServicesProc color_services;
    // Layer planes of input, output and absolute numbering: layer, transparency, layer masks,
    // inverted layer masks, non-layer planes.
    int16_t in_layer_planes, in_transparency_mask, in_layer_masks, in_inverted_layer_masks,
        in_non_layer_planes;
    int16_t out_layer_planes, out_transparency_mask, out_layer_masks, out_inverted_layer_masks,
        out_non_layer_planes;
    int16_t absolute_layer_planes, absolute_transparency_mask, absolute_layer_masks,
        absolute_inverted_layer_masks, absolute_non_layer_planes;
    int16_t in_pre_dummy_planes, in_post_dummy_planes, out_pre_dummy_planes, out_post_dummy_planes;
    int32_t in_column_bytes, in_plane_bytes, out_column_bytes, out_plane_bytes;
};

constexpr int32_t kPSFilterSerialNumber = 0x4C564152;

// 1 to 7 (3, a floating selection, is never produced).
int16_t Get_FilterCase(bool layer, bool transparency_protected, bool has_mask);
// Writes the block's image size, filter rectangle, floating coordinates and layer planes for
// the case, or for its fallback when the plug-in's row of input (or output) handling cannot
// filter it.
void set_layer_info(PSFilterRecord& block, const sImageInfo& image, const sPluginInfo* record,
                    int16_t filter_case, bool output_row);
// Each 16-bit component c becomes (c / 256) * 257.
uint16_t fixcolor(uint16_t component);

// Runs the filter; 0 or an error (-128 from the plug-in becomes 128). With recorded
// parameters (a script's playback) the plug-in is not asked for them. apply_under_mask tells
// whether the caller should blend the result under the selection. The shown floating windows
// are hidden from prepare to the end of the run.
int32_t ExecutePSFilterPlugin(sPluginInfo* record, sImageInfo* image, bool* apply_under_mask,
                              Handle recorded_parameters);
int16_t my_Filter_AdvanceState();
PSAdvanceStateProc NewFilterAdvanceStateProc(sPluginInfo* record);
// The block of the run (or the last run).
PSFilterRecord& ps_filter_block();
