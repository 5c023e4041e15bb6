// Place Elements: the current brush (as a rule the image hose) painted at the points of a
// fractal sphere: points spread evenly over a sphere by repulsion, on each a smaller sphere of
// the same points, up to three levels, the parts inside the sphere beneath culled; seen by a
// fixed orthographic camera, painted far to near, nearer ones larger and those facing up more
// opaque. The token carries the placed elements, so play-back repeats the arrangement. Main
// thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class picture;

enum : short { kPlaceElementsToken = 261 };

struct PlaceElementsSettings {
    SInt16 iterations = 100;     // spreading iterations, 0..1000
    SInt16 points = 53;          // points per sphere, 4..100 (1000 from scripts)
    SInt16 levels = 2;           // 1..3
    float radius_fraction = 1.0f;  // size factor of the sub-spheres
    float oversizing = 2.5f;     // the world extent the target rectangle shows
    float ambient = 0.7f;        // opacity factor of elements facing away from the light
    SInt16 dot_power = 3;        // sharpness of the repulsion, 0..10
    bool display = true;         // show the points while they spread
    SInt16 delay = 2;            // ticks after each shown iteration
    bool cull = true;            // drop sub-sphere points inside the sphere they sit on
};
PlaceElementsSettings& place_elements_settings();

// A unit vector on the sphere and its next position while spreading.
struct SpherePoint {
    float x, y, z, nx, ny, nz;
};
// n random unit vectors from the rnd generator seeded with seed; none for fewer than 4.
std::vector<SpherePoint> create_sphere_points(int n, SInt32 seed);
// One repulsion step: every point pushed from the points of its hemisphere, then normalised.
void iterate_sphere_points(std::vector<SpherePoint>& points, int dot_power);

// The orthographic camera onto a target rectangle (top, left, bottom, right).
struct ElementView {
    float org[3] = {0, 0, 0}, ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    float mag_x = 1, mag_y = 1, origin_x = 0, origin_y = 0;
};
// False (view unchanged) when an axis has no direction.
bool set_view(ElementView* view, const float eye[3], const float target[3], const float up[3], float width,
              const Rect& r);
// Screen x, y and depth (larger = farther) of a world point.
void view_transform(const ElementView& view, const float p[3], float* x, float* y, float* depth);

// One placed element, 20 bytes big-endian in the token.
struct PlacedElement {
    SInt16 v, h;
    float depth, nx, ny, nz;
};

// The spheres' surface points: each position with its normal handed to point, culled when
// the settings say so. show (may be null) is called after every spreading iteration.
void grow_fractal_sphere(const PlaceElementsSettings& s, const std::vector<SpherePoint>& points,
                         const std::function<void(const float* position, const float* normal)>& point);
// The elements of the settings' arrangement seen through view.
std::vector<PlacedElement> place_sphere_elements(const PlaceElementsSettings& s, const ElementView& view,
                                                 SInt32 seed,
                                                 const std::function<void(const std::vector<SpherePoint>&)>& show);
// Far to near (stable), with each element's size and opacity factors (16.16): the nearest size
// 1, the farthest 0 (all at one depth: 1); facing down the ambient factor.
struct ElementDab {
    SInt32 h, v, size, opacity;
};
std::vector<ElementDab> element_dabs(std::vector<PlacedElement> elements, float ambient);

// The elements as the token's bytes and back; false for a size that is not whole elements.
std::vector<UInt8> pack_elements(const std::vector<PlacedElement>& elements);
bool unpack_elements(const UInt8* bytes, size_t size, std::vector<PlacedElement>* out);

struct PlaceElementsServices {
    bool (*dialog)(PlaceElementsSettings* settings) = nullptr;
    bool (*set_drawing_buffer)() = nullptr;
    bool (*start_undo)(short kind) = nullptr;
    void (*end_undo)() = nullptr;
    // Small squares inverted in the document window at these document points (inverted again
    // to take them away).
    void (*show_points)(canvas* doc, const std::vector<Point>& at) = nullptr;
    UInt32 (*ticks)() = nullptr;
    // A wait of that many ticks (1/60 s) after each shown spreading step.
    void (*pause)(SInt16 ticks) = nullptr;
    // One dab at the 16.16 position; null paints through the brush engine's single dabs.
    void (*dab)(SInt32* loc, Rect* changed, SInt32 size, SInt32 angle, SInt32 opacity, SInt32 rank1, SInt32 rank2,
                SInt32 rank3) = nullptr;
};
void install_place_elements_services(const PlaceElementsServices* services);
const PlaceElementsServices& place_elements_services();

// The command (played_back false: the dialog first) or the play-back of elements.
void place_elements(bool played_back);
void rec_place_elements();
bool proc_place_elements(short mode, session_channel* c, token_header* h, char** text, bool);
void install_place_elements();
