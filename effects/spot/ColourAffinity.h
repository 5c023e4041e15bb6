// How far each pixel's colour lies from a centre colour, measured in CIE L*a*b*: the pixel's
// potential, a weighted sum of the overall difference, the hue, chroma and lightness
// differences, 0 at the centre colour. Single precision throughout (the cube root and the arc
// tangent in double, rounded), the 8-bit channels fed straight into an sRGB matrix scaled once
// by 1/255, no gamma. Main thread only; the settings are process-wide.
#pragma once

#include <memory>

#include "effects/filters/PictureOps.h"
#include "platform/core/MacTypes.h"

struct XYZcolor {
    float X = 0, Y = 0, Z = 0;
};
struct LABcolor {
    float L = 0, a = 0, b = 0;
};

// The settings the spot colour dialog edits and script playback loads, kept while the program
// runs, and the centre's derived values (InitLABdist writes them).
struct AffinitySettings {
    float edge = 1.0f;        // softening radius of the potential field, pixels
    float threshold = 0.28f;  // cut level per unit of total weight
    float dist_weighting = 1.0f;
    float hue_weighting = 0.0f;
    float sat_weighting = 0.0f;
    float lum_weighting = 0.0f;
    UInt32 center_color = 0;  // 0x00RRGGBB
    UInt32 fill_color = 0;
    LABcolor lab_center;
    float lab_hue = 0;  // turns, 0 ... < 1
    float lab_sat = 0;  // chroma
};
extern AffinitySettings affinity;

void InitCIE();
void RGBtoXYZ(UInt32 pixel, XYZcolor& out);
float cie_f(float t);
void RGBtoLAB(UInt32 pixel, LABcolor& out);
inline void PixeltoLAB(UInt32 pixel, LABcolor& out) { RGBtoLAB(pixel, out); }
// The hue of a colour in turns, 0 ... < 1 (0 for a = b = 0).
float LABhue(const LABcolor& c);
float LABdist(const LABcolor& a, const LABcolor& b);
// |hue - centre| in turns, wrapped into 0 ... 0.5.
float LABhuedist(const LABcolor& c, float centre_hue);
float LABsatdist(const LABcolor& c, float centre_sat);
float LABlumdist(const LABcolor& c, const LABcolor& centre);
void InitLABdist(UInt32 centre, LABcolor& lab, float& hue, float& sat);
// The potential of a pixel against the prepared centre of `affinity` (InitLABdist first); a
// term whose weight is 0 is not evaluated.
float potential_function(UInt32 pixel);
// cie_f's cube root of each of n white-scaled channels above the linear limit, the same floats,
// in vector registers (0 for a channel at or below the limit).
void cube_roots_of(const float* t, float* out, long n);
// potential_function of each of n pixels, the same floats, a block of pixels at a time in vector
// registers (the mask byte is no part of the colour).
void potentials_of_row(const UInt32* pixels, float* out, long n);
// potential_function of a run's pixels, each colour's value kept in one slot of its hash while
// no other colour takes the slot: a picture holds far fewer colours than pixels, and a value
// takes three cube roots. A key of all ones is no colour (the mask byte is never part of one).
// The settings must stay as they are while it is used.
class AffinityLookup {
public:
    AffinityLookup();
    float operator()(UInt32 pixel);

private:
    static constexpr int kSlotBits = 16;
    std::unique_ptr<UInt32[]> keys_;
    std::unique_ptr<float[]> values_;
};
// Every pixel of the rectangle becomes the bit pattern of its potential (a float plane). A row
// buffer that cannot be had leaves the plane as it was.
void convert_to_affinity_LAB(picture_database db, const Rect* r, FracProc progress);
