// The CMYK separation engine: RGB pixels to printing-ink amounts through a colour cube corrected
// for dot gain and clamped to ink limits, and ink amounts back to the RGB they print as through
// the ink-combination equations and a CIE model of the display. It is driven by a named
// separation setting ('FSEP') of the printer-settings file and the matrix ('FSMX') it names. One
// setup is in force at a time for the whole process; printing, the picture writers and readers,
// the pickers' printable-colours option and the Printable Colors effect set it up, convert
// through it and release it. Main thread only; the conversions are not reentrant.
#pragma once

#include <cstddef>

#include "platform/core/MacTypes.h"

// What the engine needs of the program, installed at start-up.
struct SeparationServices {
    // The printer-settings file opened as a resource file, or -1 (a file that exists but is not
    // a resource file is reported by the opener itself).
    short (*open_settings)() = nullptr;
    // Whether the last open that failed told why.
    bool (*settings_told)() = nullptr;
    void (*close_settings)(short file) = nullptr;
    void (*stop_alert)(short id) = nullptr;
    // A record of the type as loaded brought back into its stored (big-endian) order.
    void (*stored_order)(UInt32 type, void* data, size_t size) = nullptr;
};
void install_separation_services(const SeparationServices* services);  // null removes them

enum : short { kSeparationNoSettingAlert = 158, kSeparationNoMatrixAlert = 157 };

// Whether both the setting and the matrix are held, that is whether conversions are valid.
bool seps_going();
// Sets up the setting of that name (a Pascal string); false, with alert 158 for a missing or
// damaged setting and 157 for a missing or damaged matrix, when it cannot be.
bool separation_setup(const unsigned char* name);
// Whether the last setup that failed told why in an alert of its own.
bool separation_setup_told();
// Releases the setting, the matrix and every table; safe when nothing is set up.
void separation_terminate();
// Borrows a setup in force (did_setup false), or makes one (did_setup true).
bool temp_separation_setup(const unsigned char* name, bool* did_setup);
void temp_separation_terminate(bool did_setup);

// RGB words (top byte ignored) to packed ink bytes cyan << 24 | magenta << 16 | yellow << 8 |
// black; three inks leave the black byte 0. dst may be src.
void colorconvert(const UInt32* src, UInt32* dst, long count);
// The bytes of one ink (0 cyan ... 3 black), one a pixel; dst may overlay src's bytes.
void colorconvertcomponent(const UInt32* src, UInt8* dst, long count, short sep);
// Packed ink words to the 0x00RRGGBB they print as; dst may be src.
void colorunconvert(const UInt32* src, UInt32* dst, long count);
// The colour replaced by what its separation prints as, the top byte cleared.
void separation_printable(UInt32* colour);
// Predicted 0x00RRGGBB of ink coverages 0 ... 32767.
UInt32 Neugebauer3(short c, short m, short y);
UInt32 Neugebauer4(short c, short m, short y, short k);

// The tables built from the two records as stored (big-endian). False when a record is damaged
// (*alert then names which) or the tables cannot be had (*alert 0); the engine is idle then.
bool setup_seps_records(const UInt8* setting, size_t setting_size, const UInt8* matrix,
                        size_t matrix_size, short* alert);

// The stored record layouts the readers and the settings script share.
constexpr size_t kSepSettingSize = 4400, kSepMatrixHeader = 1436;
constexpr size_t kSepMatrixNameAt = 350, kSepMatrixNameEnd = 478;
constexpr int kSepMaxEdge = 64, kSepMaxCurveValues = 21;
