// What script recording asks of the subsystems above it, installed at start-up. An entry left
// null does nothing: no alert is shown, and resource chunks cannot be stored or loaded.
#pragma once

#include "platform/core/MacTypes.h"

struct ScriptServices {
    void (*stop_alert)(short number);
    // A stop alert with the message, or a line of the alert log while alerts are off.
    void (*error)(const char* message);
    // Resource chunks of kind-0 streams in the resource file `file`: adding one (the file
    // copies the data), loading one (a new handle the caller owns, or null), whether one exists,
    // and the highest id of a type (-32768 when none).
    bool (*add_chunk)(short file, OSType type, short id, Handle data);
    Handle (*load_chunk)(short file, OSType type, short id);
    bool (*chunk_exists)(short file, OSType type, short id);
    short (*highest_chunk_id)(short file, OSType type);
};

void install_script_services(const ScriptServices* services);  // null removes them all
const ScriptServices& script_services();

// The resource file of the script library and of the brush looks.
void SetSessionRsrcid(short file);
short GetSessionRsrcid();
void SetBrushLooksRsrcid(short file);
short GetBrushLooksRsrcid();
