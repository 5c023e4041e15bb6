// Apply Surface Texture: the picture lit as if it were a relief. A relief field (the paper, the
// image's luminance, the clone source or a channel, optionally softened) is read as a height
// field; its slope at every pixel is the surface normal, and the environment-map lighting object
// shades the pixel's own colour through that normal under up to twenty coloured lights. The
// strength scales the heights by the mean slope of the area, so one setting gives a like relief
// on flat and on busy pictures. Its dialog carries a light panel: a sphere lit by the lights,
// one icon a light (a click adds one, a drag moves it), sliders for the current light, the
// exposure and the sphere's own brightness, a colour swatch, eight presets and Delete.
#pragma once

#include "effects/filters/ReliefFields.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class picture;
class CEmap;
struct emap_impasto;
struct Rect;

enum : short { kSurfaceTextureOldToken = 16, kSurfaceTextureToken = 156 };

// The settings, kept while the program runs.
extern short surface_amount;       // 100: percent, 0 ... 200
extern short surface_using;        // 1 (ReliefFields' sources)
extern bool surface_inverted;      // false
extern SInt32 surface_soften;      // 0: 16.16, above 0 the softened form
extern short surface_specular;     // 1638: how far the lights tint the picture, 4096 = 1.0
extern short surface_diffuse;      // 4096: the highlights' shine, 4096 = 1.0
extern short surface_reflection;   // 0: the reflection, 4096 = 1.0
extern short surface_lightdir;     // 7: the preset last chosen, -1 after the lights were edited
extern float as_slope_normalizer;  // 0: the run computes it
extern float surface_zscale;       // the height scale of the last run

// The one lighting object of the effect, made on first use.
emap_impasto& surface_lighting();
// Appends a light (its direction made a unit vector); false when the table is full.
bool surface_add_light(CEmap& map, float brightness, const float direction[3], const float colour[3],
                       short concentration);

// Shades count pixels of out in place from a field row (count + 1 values) and the row above;
// the mask bytes stay.
void emap_line(float zscale, const short* cur, const short* above, UInt32* out, short count);

// The pixel work over rect of target, plain when soften is 0 or less. normaliser, when it points
// to a value other than 0, is used; the normaliser used is answered, 0 when the run stopped or
// failed. silent runs show no progress and cannot be stopped.
float apply_surface(picture* target, const Rect* rect, short amount, short using_source, bool masked, bool preview,
                    float* normaliser, SInt32 soften, bool inverted, bool silent = false);

// The sphere of the light panel: where a light's icon sits, and the light direction of a point.
Point surface_icon_centre(const float direction[3], const Rect& sphere);
void surface_point_direction(Point where, const Rect& sphere, float direction[3]);

// The renderer of the sphere picture (W x H opaque pixels of the lighting at a display
// exposure, 4096 = 1.0), installed by the interface at start-up.
void install_surface_sphere_renderer(void (*render)(UInt32* pixels, short W, short H, const CEmap& lighting,
                                                    short exposure));

// played_back 0: the dialog first.
void do_surface_texture(short played_back);
// The effect with the current settings and lights over the whole document: no dialog, no undo,
// no recording; the document is marked changed.
void do_surface_texture_UI_free(canvas* document);

void rec_new_apply_surface_texture();
bool proc_surface_texture(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_new_apply_surface_texture(short mode, session_channel* c, token_header* h, char** text, bool);
void install_surface_texture();
