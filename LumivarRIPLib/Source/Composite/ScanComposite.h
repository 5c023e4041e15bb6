// Scan-line compositing of 32-bit pixels: one source row or one flat colour into a destination
// row, in place, with a composite mode (0-17), a 16.16 opacity and a per-pixel coverage.
// Modes: 0 normal, 1 colorize, 2 invert, 3 lighter source, 4 lightness to hue, 5 dissolve,
// 6 multiply, 7 screen, 8 overlay, 9 soft light, 10 hard light, 11 darken, 12 lighten,
// 13 difference, 14 hue, 15 saturation, 16 colour, 17 luminosity. Any other mode, an opacity
// of 0 or a count of 0 or less does nothing.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "platform/core/MacTypes.h"

// Coverage from the source pixel's top byte (a transparency).
void composite_scan32(short mode, Fixed opacity, CPixel* dst, const CPixel* src, short count);
// Coverage from an 8-bit mask row (255 full).
void composite_scan8(short mode, Fixed opacity, CPixel* dst, const CPixel* src,
                     const unsigned char* mask, short count);
// Coverage from a row of 16.16 values (65536 full).
void composite_scan(short mode, Fixed opacity, CPixel* dst, const CPixel* src,
                    const Fixed* coverage, short count);
// A flat colour through the transparency of a source row.
void composite_scan32_flat_color(short mode, Fixed opacity, CPixel* dst, const CPixel* src,
                                 short count, CPixel color);
void composite_flat_color(short mode, Fixed opacity, CPixel* dst, CPixel color,
                          const Fixed* coverage, short count);
void composite_flat_color8(short mode, Fixed opacity, CPixel* dst, CPixel color,
                           const unsigned char* mask, short count);
// Coverage 255 - mask byte.
void composite_flat_color8_inverse(short mode, Fixed opacity, CPixel* dst, CPixel color,
                                   const unsigned char* mask, short count);
// The opacity alone.
void composite_overlay_flat_color(short mode, Fixed opacity, CPixel* dst, CPixel color,
                                  short count);
// Normal mode through a repeating pattern: pixel i is painted only where
// pattern[(phase + i) mod length] is true. A pattern of length 0 paints nothing.
void composite_flat_color_opacity(Fixed opacity, CPixel* dst, CPixel color, const Fixed* coverage,
                                  short count, const Boolean* pattern,
                                  unsigned short pattern_length, unsigned short pattern_phase);

// Front to back: new content goes underneath what the destination holds, whose top byte is the
// transparency still left (255 nothing painted yet, 0 fully covered).
void f2b_composite_scan32(Fixed opacity, CPixel* dst, const CPixel* src, short count);
void f2b_composite_scan8(Fixed opacity, CPixel* dst, const CPixel* src, const unsigned char* mask,
                         short count);
void f2b_composite_flat_color(Fixed opacity, CPixel* dst, CPixel color, short count);
void f2b_composite_flat_color8(Fixed opacity, CPixel* dst, CPixel color, const unsigned char* mask,
                               short count);
