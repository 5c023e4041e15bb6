// Scan-line compositing of 16-bit pixels: a source row or one flat colour into a destination
// row, in place. Modes 0 (normal) and 6 (multiply); any other mode, an opacity of 0 or a count
// of 0 or less does nothing. Opacity and coverage values are 16.16 (65536 full).
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "platform/core/MacTypes.h"

void composite_scan16(short mode, Fixed opacity, Pixel16* dst, const Pixel16* src,
                      const Fixed* coverage, short count);
void composite_scan8_16(short mode, Fixed opacity, Pixel16* dst, const Pixel16* src,
                        const unsigned char* mask, short count);
// Only the source pixels whose alpha bit is set, at the opacity.
void composite_scan16_alpha(short mode, Fixed opacity, Pixel16* dst, const Pixel16* src,
                            short count);
// A flat colour where the source row's alpha bit is set, at the opacity.
void composite_scan16_flat_color(short mode, Fixed opacity, Pixel16* dst, const Pixel16* src,
                                 short count, Pixel16 color);
void composite_flat_color16(short mode, Fixed opacity, Pixel16* dst, Pixel16 color,
                            const Fixed* coverage, short count);
void composite_flat_color8_16(short mode, Fixed opacity, Pixel16* dst, Pixel16 color,
                              const unsigned char* mask, short count);
// Coverage 255 - mask byte.
void composite_flat_color8_inverse16(short mode, Fixed opacity, Pixel16* dst, Pixel16 color,
                                     const unsigned char* mask, short count);
void composite_overlay_flat_color16(short mode, Fixed opacity, Pixel16* dst, Pixel16 color,
                                    short count);
