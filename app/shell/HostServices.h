// Services of the application shell that the raster image processor relies on: Pascal string
// helpers, flushing a volume and the error report it calls back through.
#pragma once

#include "platform/core/MacTypes.h"

// Copies the Pascal string src (a null src gives an empty string); dst holds 256 bytes.
void pstrcpy(unsigned char* dst, const unsigned char* src);
// Appends src to dst (256 bytes), keeping at most 255 characters.
void pstrcat(unsigned char* dst, const unsigned char* src);
// Flushes the volume; nothing for volume 0.
OSErr flush_volume(short vRefNum);
// Shows the application's stop alert for code, with text, when given, as parameter text 3.
// Installed as the raster image processor's error report.
void ReportError4thParam(short code, unsigned char* text);
