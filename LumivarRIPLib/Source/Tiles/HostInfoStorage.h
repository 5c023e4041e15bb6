// What the host hands the raster image processor: the paging file's volume and the callbacks
// it calls back through, and the pigment tables. The processor singleton sets these for the
// host; the tile store only reads them.
#pragma once

#include "platform/core/MacTypes.h"

class HostInfoStorage {
public:
    // Pigment tables owned by the host's outside framework (pointers only, never copied).
    static short* absorption_table;
    static unsigned char* density_table;
    // Pascal string naming the volume for the paging file; empty until the host sets it.
    static Str255 tempFileLocation;
    // Asked to free something when the paging file cannot grow; true means "try again".
    static bool (*pfnAppFreeMemCallback)();
    // Reports an error code with a Pascal string.
    static void (*pfnAppStopAlertCallback)(short code, unsigned char* text);
};
