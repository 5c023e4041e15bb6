// Text in the current port through the installed fonts: the port's font, size, style and mode,
// drawing at the pen on the baseline (the pen moves on by the width) and measuring. Text bytes
// are the system encoding (UTF-8). Sizes are pixels; 0 is 12. A family without faces draws in
// the system font. Drawing is anti-aliased: srcOr blends the foreground colour by coverage,
// srcCopy first erases the text's box with the background colour, srcBic blends the background
// colour, srcXor inverts the pixels at least half covered (so that drawing twice restores).
#pragma once

#include <vector>

#include "platform/fonts/Fonts.h"
#include "platform/qd/QDPorts.h"

void TextFont(short font);
void TextFace(Style face);
void TextMode(short mode);
void TextSize(short size);

void DrawChar(short ch);
void DrawString(ConstStr255Param s);
void DrawText(const void* textBuf, short firstByte, short byteCount);

short CharWidth(short ch);
short StringWidth(ConstStr255Param s);
short TextWidth(const void* textBuf, short firstByte, short byteCount);
// The metrics of the port's font, size and style.
void GetFontInfo(FontInfo* info);

// Measuring and drawing with an explicit font, size and style, for callers without a port.
short QDTextWidthFor(short font, short size, Style face, const UInt8* text, long length);
void QDFontInfoFor(short font, short size, Style face, FontInfo* info);
// A run of text as 8-bit coverage (0 none, 255 full), rows of width bytes: the pen starts at
// column left on the baseline, ascent rows below the top, and moves on by advance. False when
// there is no text or no font to draw it.
struct QDTextCoverage {
    int width = 0, height = 0, left = 0, ascent = 0;
    float advance = 0;
    std::vector<UInt8> cover;
};
bool QDTextCoverageFor(short font, short size, Style face, const UInt8* text, long length,
                       QDTextCoverage* out);
