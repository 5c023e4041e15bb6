// Small routines of the older code shared by the classic dialogs, file routines and resource
// readers: Pascal and C strings, number texts for dialog items, packed colours, rounding, a
// shaped random number, the modal event wait and the user-cancel test.
#pragma once

#include <cstddef>

#include "core/KVUtils.h"
#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"

// --- Pascal strings (256-byte buffers) ------------------------------------------------------

// A null source gives an empty string.
void pstrcpy(unsigned char* dst, const unsigned char* src);
void safe_pstrcpy(unsigned char* dst, const unsigned char* src);
// Appends src; the combined length is kept at 255 at most, so dst never overflows.
void pstrcat(unsigned char* dst, const unsigned char* src);
// As pstrcat, but a combined length of exactly 255 is stored as 254.
void safe_pstrcat(unsigned char* dst, const unsigned char* src);
void p31strcpy(unsigned char* dst, const unsigned char* src);
void p32strcpy(unsigned char* dst, const unsigned char* src);
// Same length and the same bytes.
bool pcomp(const unsigned char* a, const unsigned char* b);
char* ToCstr(unsigned char* p);
unsigned char* ToPstr(char* s);
// Shortens p to `width` pixels of the current font with an ellipsis; true when it shortened.
bool limit_length(unsigned char* p, short width);

// --- C strings ------------------------------------------------------------------------------

void strtac(char* dst, const char* src);
void strntac(char* dst, const char* src, size_t n);
void remove_blanks(char* s);
void fix_decimal(char* s);
void remove_trailing_zeros(char* s);

// The decimal separator: 0 until first use, then the first byte of the number-format resource
// ('itl0' 0), "." without it.
extern char decimal_point;
char get_decimal_point();

// --- Number texts ---------------------------------------------------------------------------

// The texts the Put*IText routines give a dialog item, leading blanks removed.
void long_itext(char* out, long value);
void short_itext(char* out, short value);
void float_itext(char* out, float value, short decimals);
void double_itext_prec(char* out, double value, short decimals);
void double_itext(char* out, double value);
void float_percent_to_cstring_trimmed(float value, char* out, bool percent);
void percent_to_pstring_trimmed(short value, unsigned char* out, bool percent);
void percent_to_pstring(short value, unsigned char* out, bool percent);

// --- Colours, rounding, random -----------------------------------------------------

// Packed colours are 0x00RRGGBB.
void make_RGBColor(RGBColor* out, UInt32 packed);
short set_draw_color(UInt32 packed);
void set_back_color(UInt32 packed);
// Nearest integer; an exact half goes toward zero.
long drnd(double x);
// Nearest integer; halves away from zero.
short iround(float x);
// A 16.16 fraction from 0 to 1.0, concentrated near 0.
Fixed ConcFixRand();
void fillshort(short* buffer, UInt16 count, short value);

// --- Events and system ----------------------------------------------------------------------

// Waits with a one-pixel mouse region at the mouse; mouse-moved events come back as null events.
Boolean GetModalEvent(EventMask mask, EventRecord* event, UInt32 sleep);
void DestroyResourceAndHandle(Handle handle);

// The running system's version in binary-coded form (0x1050 for 10.5), 0 when unknown.
extern long MacOsVersion;
extern bool systemX;
void GetMacOSVersion();

// The user-cancel flag (the one script playback stops on): set by test_abort, cleared by the
// code that handles the cancel.
extern bool aborted;
// True when a cancel (command-period or escape) is waiting, or was seen before.
bool test_abort();
