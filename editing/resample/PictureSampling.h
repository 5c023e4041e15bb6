// Reading a picture's planes at 16.16 positions in its own pixels (pixel i covers [i, i + 1)):
// bilinear from the 2 × 2 pixels around the point or bicubic from the 4 × 4 around it, per
// plane and element format, in packed bytes or finer 16-bit channels, with or without regard
// for fully transparent pixels, and through the document's layer stack. Pictures that repeat
// as patterns are sampled across their seams; the others keep the whole neighbourhood inside.
// Pictures are reached through the installed picture access, so that the processor's mip-map
// pyramid reads its own pictures through the same fetches.
#pragma once

#include <vector>

#include "LumivarRIPLib/Source/Mip/MipResampling.h"
#include "document/compositing/CompositeServices.h"

class canvas;
class cruiser;
class ITile;

// ---- positions

// Fits (x, y) to r without a half-pixel shift: clamped to the last 1/65536 inside, or wrapped
// by the picture's pattern mode, shifting by shift (16.16) for every period wrapped. Null r:
// the whole picture and its own pattern shift.
void clip_pixel_coords(picture* p, long& x, long& y, FixRect* r, long shift);
// Wraps a 16.16 position by the picture's pattern mode over the whole picture.
void wrap_coord_fixed(picture* p, long& x, long& y);
// The same for whole pixels; a picture that does not repeat clamps to its pixels.
void wrap_coord(picture* p, SInt16& x, SInt16& y);

// ---- single pixels

// The plane's pixel at (x, y) after wrap_coord; 0 without the picture or the plane. A wet
// plane's (3) stored 0 reads as 0xFFFFFFFF.
UInt32 load_pixel_layer(picture* p, PictureLayerType plane, SInt16 x, SInt16 y);
// As load_pixel_layer, the stored value returned as it is (a wet plane's 0 and 0xFFFFFFFF alike).
UInt32 load_pixel_layer_plugin(picture* p, PictureLayerType plane, SInt16 x, SInt16 y);
UInt32 load_pixel(picture* p, SInt16 x, SInt16 y);

// ---- neighbourhoods and their interpolation

// The 2 × 2 block around (x, y) less half a pixel: upper pair into top, lower pair into
// bottom, the position's fractions halved (0 to 32,767) into fx and fy. r and shift replace the
// whole picture and its pattern shift in fitting the position. A plane the picture lacks
// reads zeros.
void pb_get_tmap_neighborhood(picture* p, PictureLayerType plane, long x, long y, UInt32* top,
                              UInt32* bottom, unsigned short* fx, unsigned short* fy, FixRect* r,
                              long shift);
// The 4 × 4 block around (x, y) less a pixel and a half, a row into each of row0 to row3, with
// the full 16-bit fractions.
void pb_get_tmap_4x4_neighborhood(picture* p, PictureLayerType plane, long x, long y,
                                  UInt32* row0, UInt32* row1, UInt32* row2, UInt32* row3,
                                  UInt16* fx, UInt16* fy, FixRect* r, long shift);
// The composited 2 × 2 block of the canvas and its layers (all of them, or those below
// floater); r and shift fit the canvas's own position as they do a picture's.
void pb_get_tmap_composited_neighborhood(canvas* c, long x, long y, UInt32* top, UInt32* bottom,
                                         unsigned short* fx, unsigned short* fy, FixRect* r,
                                         long shift);
void pb_get_tmap_composited_neighborhood_below_floater(canvas* c, cruiser* floater, long x,
                                                       long y, UInt32* top, UInt32* bottom,
                                                       unsigned short* fx, unsigned short* fy,
                                                       FixRect* r, long shift);

// All four bytes of a 2 × 2 block blended by 15-bit fractions, columns first.
UInt32 interpolate_neighborhood(const UInt32* top, const UInt32* bottom, UInt16 fx, UInt16 fy);
// A run of them, each block four pixels (upper pair, lower pair): out[i] as the above gives.
void interpolate_neighborhoods(const UInt32* blocks, const UInt16* fx, const UInt16* fy,
                               SInt32 count, UInt32* out);
// Red, green and blue of a 2 × 2 block in 1/128 units.
void interpolate_neighborhood_frac(const UInt32* top, const UInt32* bottom, UInt16 fx,
                                   UInt16 fy, UInt32* red, UInt32* green, UInt32* blue);
// Bicubic blends of a 4 × 4 block by 16-bit fractions: all four bytes; the three dye fields;
// integer and float elements within the plane database's value range.
UInt32 interpolate_4x4_neighborhood(const UInt32* row0, const UInt32* row1, const UInt32* row2,
                                    const UInt32* row3, UInt16 fx, UInt16 fy);
UInt32 interpolate_4x4_neighborhood_dyes(const UInt32* row0, const UInt32* row1,
                                         const UInt32* row2, const UInt32* row3, UInt16 fx,
                                         UInt16 fy);
UInt32 interpolate_4x4_neighborhood_long(IPictureDatabase* db, const UInt32* row0,
                                         const UInt32* row1, const UInt32* row2,
                                         const UInt32* row3, UInt16 fx, UInt16 fy);
UInt32 interpolate_4x4_neighborhood_float(IPictureDatabase* db, const UInt32* row0,
                                          const UInt32* row1, const UInt32* row2,
                                          const UInt32* row3, UInt16 fx, UInt16 fy);

// ---- samplers of the colour plane (bilinear)

// By the plane's element format: colour and mask planes give the three colour bytes (top byte
// 0), paired 16-bit planes both fields, integer planes a rounded value, float planes the
// float's bits, dye planes the three dye fields. 0 when a tile cannot be read.
UInt32 pb_get_tmap(picture* p, long x, long y);
// pb_get_tmap at count 16.16 positions, the picture's plane looked up once.
void pb_get_tmap_run(picture* p, long count, const long* x, const long* y, UInt32* out);
// All four bytes, transparency included.
UInt32 pb_get_tmap_alpha(picture* p, long x, long y);
// pb_get_tmap_alpha at count 16.16 positions, the picture's plane looked up once.
void pb_get_tmap_alpha_run(picture* p, int count, const SInt32* x, const SInt32* y, UInt32* out);
// A projective map of a plane's points (x, y) onto a source's positions in its pixels:
// ((A x + B y + C) / (G x + H y + I), (D x + E y + F) / (G x + H y + I)).
struct ProjectiveMap {
    double A, B, C, D, E, F, G, H, I;
};

// A run of HeldColourPlane::mean_of_nine's positions (PictureSampling.cpp).
struct NineRun;

// The lanes mean_of_nine's kernel works in: 16 where the processor has AVX-512 (BW and VL; g++
// builds only, as core/VectorClones.h explains), 8 where it has AVX2 and FMA, else 0 (one
// position at a time). Set when the program loads; every form gives the same pixels, and a test
// lowers it to compare them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMIVAR_NINE_SIXTEEN 1
#else
#define LUMIVAR_NINE_SIXTEEN 0
#endif
extern int gNineLanes;

// A picture's colour plane held for pb_get_tmap_alpha's sampling by several threads at once:
// its tiles pinned (a constant tile read as its value) until the hold ends. A picture that
// repeats as a pattern, one narrower or lower than two pixels, one whose tiles would take more
// than half the tile pool, or one whose tile could not be had is not held (usable() false): its
// samples are taken one thread at a time as before.
class HeldColourPlane {
public:
    explicit HeldColourPlane(picture* p);
    ~HeldColourPlane();
    HeldColourPlane(const HeldColourPlane&) = delete;
    HeldColourPlane& operator=(const HeldColourPlane&) = delete;
    bool usable() const { return usable_; }
    // pb_get_tmap_alpha at count 16.16 positions.
    void tmap_alpha_run(int count, const SInt32* x, const SInt32* y, UInt32* out) const;
    // Adds the four bytes of pb_get_tmap_alpha at (u[i] + ox, v[i] + oy) where inside[i], of
    // outside elsewhere, to sums[4 i] to sums[4 i + 3], lowest byte first. Every position must
    // lie from 0 below 2^31, and no sum may pass 65,535.
    void add_tmap_alpha_run(int count, const SInt32* u, const SInt32* v, const UInt8* inside,
                            SInt32 ox, SInt32 oy, UInt32 outside, UInt16* sums) const;
    // For pixel k below count of the row of points (first + k + 0.5, dy), into out[k] the four
    // bytes' rounded means ((sum + 4) / 9) of nine samples at a third of a pixel about it,
    // (first + k + 0.5 + i / 3, dy + j / 3) for i and j from -1 to 1. A sample is
    // pb_get_tmap_alpha at (U + ox, V + oy) where the point's position under m, in 16.16 and
    // truncated from half a unit up, gives U and V from 0 below w and h pixels; else outside.
    // Positions are worked out along runs of up to 64 pixels from first, from each run's middle
    // (see NineRun), in place of two divisions a point: one may lie a 1/65536 away from the
    // divided one where that lies within about a tenth of a unit of a unit's edge, and its
    // sample a level away. Every step is correctly rounded, so every machine gives the same;
    // the runs start at first, so a pixel's value may change with the first of the call. The
    // caller makes sure that every inside position plus the offset lies from 0 below 2^31.
    // window is the caller's scratch: the source around a run is copied into it and read from
    // there.
    void mean_of_nine(const ProjectiveMap& m, int first, double dy, int count, double w, double h,
                      SInt32 ox, SInt32 oy, UInt32 outside, UInt32* out,
                      std::vector<UInt32>& window) const;

private:
    bool pixel(long xi, long yi, UInt32* v) const;
    // The sample at 16.16 (x, y), as pb_get_tmap_alpha gives it.
    UInt32 sample(long x, long y) const;
    void add_run_base(int count, const SInt32* u, const SInt32* v, const UInt8* inside, SInt32 ox,
                      SInt32 oy, UInt32 outside, UInt16* sums) const;
#if defined(__x86_64__)
    [[gnu::target("avx2")]] void add_run_wide(int count, const SInt32* u, const SInt32* v,
                                              const UInt8* inside, SInt32 ox, SInt32 oy,
                                              UInt32 outside, UInt16* sums) const;
    [[gnu::target("avx2,fma")]] bool nine_from_window(const NineRun& run, SInt32 ox, SInt32 oy,
                                                      UInt32 outside, UInt32* out,
                                                      std::vector<UInt32>& window) const;
#endif
    void nine_by_runs(const NineRun* run, const ProjectiveMap& m, int first, double dy, int count,
                      double w, double h, SInt32 ox, SInt32 oy, UInt32 outside, UInt32* out) const;
    // The source pixels of columns x0 to x1 and rows y0 to y1, all inside it, into window, row
    // after row.
    void copy_window(long x0, long y0, long x1, long y1, UInt32* window) const;
    bool usable_ = false;
    long w_ = 0, h_ = 0, columns_ = 0, rows_ = 0;
    std::vector<ITile*> held_;
    std::vector<const UInt32*> data_;  // null: a constant tile, its value in constants_
    std::vector<UInt32> constants_;
};
// All four bytes, the colour taken only from pixels that are not fully transparent.
UInt32 pb_get_tmap_alpha_transparent(picture* p, long x, long y);
// Red, green and blue in 1/16 units, truncated.
void pb_get_tmap_color(picture* p, long x, long y, UInt16* red, UInt16* green, UInt16* blue);
// Red, green, blue and transparency in 1/16 units, rounded.
void pb_get_tmap_color_alpha(picture* p, long x, long y, UInt16* red, UInt16* green,
                             UInt16* blue, UInt16* alpha);
// As pb_get_tmap_color_alpha, the colour from pixels that are not fully transparent, for a
// floating layer whose item mask protects; other pictures as pb_get_tmap_color_alpha.
void pb_get_tmap_color_alpha_transparent(picture* p, long x, long y, UInt16* red,
                                         UInt16* green, UInt16* blue, UInt16* alpha);
// The canvas as its current undo record saved it, clamped to the canvas, all four bytes.
UInt32 pb_get_tmap_undo(canvas* c, long x, long y);

// ---- bicubic samplers

// The colour plane, all four bytes.
UInt32 pb_get_cubic_tmap_alpha(picture* p, long x, long y);
// The water, wet and depth planes by their element format; 0 for a format without a rule.
UInt32 pb_get_tmap_wd(picture* p, long x, long y);
UInt32 pb_get_tmap_fd(picture* p, long x, long y);
UInt32 pb_get_tmap_dd(picture* p, long x, long y);
// Bicubic samples at count 16.16 positions of a plane (0 colour, all four bytes, or the water,
// wet and depth planes' numbers above): each the value the one-position sampler gives.
void pb_get_cubic_tmap_run(picture* p, PictureLayerType plane, int count, const SInt32* x, const SInt32* y,
                           UInt32* out);
// pb_get_cubic_tmap_alpha, and its run, with the empty pixels (0xFF000000) of the 4 x 4
// squares read as white, so that a layer's edges fade towards paper rather than black.
UInt32 pb_get_cubic_tmap_over_paper(picture* p, long x, long y);
void pb_get_cubic_tmap_run_over_paper(picture* p, int count, const SInt32* x, const SInt32* y,
                                      UInt32* out);

// ---- the composited document

// The three colour bytes of the canvas composited with its layers (top byte 0), or with those
// below floater; in 1/16 units.
UInt32 pb_get_tmap_composited(canvas* c, long x, long y);
UInt32 pb_get_tmap_composited_below_floater(canvas* c, cruiser* floater, long x, long y);
void pb_get_tmap_color_composited(canvas* c, long x, long y, UInt16* red, UInt16* green,
                                  UInt16* blue);

// Hands these fetches to the raster image processor's mip-map pyramid; called at start-up.
void InstallPictureSampling();
// The neighbourhood fetch the compositor's sampled entries read through (whole picture, no
// shift).
void install_sampling_composite_services(CompositeServices& s);
