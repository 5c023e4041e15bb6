// The parameter block the tests hand the test filter: the host's procedures, and what the
// filter saw and got from them.
#pragma once

#include <cstdint>

#include "plugins/host/PSHostProcs.h"

enum : int16_t {
    kTestFilterCount = 1,      // counts its calls in its persistent word, reports folder and file
    kTestFilterCallbacks = 2,  // calls every procedure of the block once
    kTestFilterCannotRun = 3,  // answers that it cannot run here
    kTestFilterInvert = 4,     // inverts the strip's colour planes
};

struct test_filter_block {
    // Given.
    PSTestAbortProc abort = nullptr;
    PSProgressProc progress = nullptr;
    PSSpaceProc space = nullptr;
    PSHostProc host = nullptr;
    PSColorServicesProc colors = nullptr;
    PSDisplayPixelsProc display = nullptr;
    PSHandleProcs* handles = nullptr;
    PSBufferProcs* buffers = nullptr;
    const char* go_to_folder = nullptr;  // count: the folder to move to
    int16_t use_resource_file = 0;       // count: the resource file to make current
    // A strip to invert: planes of one byte each, column, row and plane steps.
    uint8_t* strip = nullptr;
    int32_t rows = 0, columns = 0, row_bytes = 0, column_bytes = 0, plane_bytes = 0, planes = 0;
    // Seen.
    intptr_t calls_seen = 0;
    char folder[1024] = {};
    int16_t resource_file = 0;
    int16_t name_found = 0;  // the filter's own list was found through the current file
    Boolean aborted = 0;
    int32_t space_answer = 0;
    int32_t handle_size = 0;
    uint8_t handle_kept = 0;
    OSErr buffer_error = 0;
    uint8_t buffer_kept = 0;
    Ptr foreign_lock = nullptr;
    PSColorServicesInfo converted{};
    OSErr display_error = 0;
};
