// The pictures of the current brush that the brush controls and the brush ghost show: its dab
// as the engine renders it, and the footprints of its squeeze and size ranges. Each draws into
// the caller's buffer of height rows of width 32-bit pixels, rowbytes bytes apart, around the
// pixel (width / 2, height / 2).
#pragma once

#include "platform/core/MacTypes.h"

// The dab of radius R (16.16 pixels) at angle (16.16 radians), black on white in all four
// bytes, placed by its hot spot and clipped to the buffer. Draws nothing for a brush with no
// thickness or size, or a dab type the engine cannot render. A dab over 1,024 pixels is drawn
// at that radius.
void display_brush_dab(UInt8** captured_dab, SInt32 R, SInt32 angle, UInt32* dst, SInt16 height,
                       SInt16 width, SInt16 rowbytes);
// The footprint of the brush's squeeze range at zoom scale (16.16): black inside, mid grey
// between the two footprints, anti-aliased edges; pixels outside are left as they are.
void display_brush_squeeze(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, SInt32 scale);
// One footprint of radius r (pixels) through the picture-to-pen matrix m.
void display_equal_brush_squeeze(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, double r,
                                 double m00, double m01, double m10, double m11);
// Two footprints: a inside b, and b inside a.
void display_normal_brush_squeeze(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, double r,
                                  double a00, double a01, double a10, double a11, double b00,
                                  double b01, double b10, double b11);
void display_inverted_brush_squeeze(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, double r,
                                    double a00, double a01, double a10, double a11, double b00,
                                    double b01, double b10, double b11);
// The footprint of the size range (the smallest and the largest dab) at zoom scale.
void brush_fpu(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, SInt32 scale);
// The buffer brush_fpu needs at scale: the brush's radius in screen pixels, plus one.
void get_brush_fpu_size(SInt16& height, SInt16& width, SInt32 scale);

// The brush's squeeze at the mouse's default tilt for a pen of radius R pixels: the
// picture-to-pen matrix (unraised factors) and the squeeze factors, raised so that no pen is
// narrower than a pixel.
void GetCurrentSqueezeAffineTransform(double& m00, double& m01, double& m10, double& m11, double& X,
                                      double& Y, double R);
