// What compositing and drawing ask of the subsystems above the document: layer masks and
// channels, wet paint, vector rendering, the clone and tracing state, the display transfer
// tables, the window and its overlays. Each subsystem installs its entries at start-up; an entry
// left null answers "none" (no mask, no wet paint, nothing drawn, identity transfer).
#pragma once

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "editing/shapes/COffsetAffine2D.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

class canvas;
class layer;
class cruiser;
class picture;
struct FixRect;
class shape;
class CText;
class DigitalWet;
class LmvrEditArea;
class cruiser_group;

// What the marking of vector layers reads of a text: its opacities (0 to 1), blur and shadow
// methods and blur amplitudes.
struct TextLook {
    float opacity = 1.0f;
    float shadow_opacity = 0.0f;
    float blur_amplitude = 0.0f;
    float shadow_blur_amplitude = 0.0f;
    signed char blur_method = 2;
    signed char shadow_method = 0;
    signed char shadow_blur_method = 2;
};

struct CompositeServices {
    // Layer masks: whether a layer's mask is enabled, its plane and full rectangle (document
    // coordinates of the plane's first pixel at top-left), and the mask bytes covering the
    // picture tile at tile column h, row v of the layer (960 bytes a row, null when none).
    bool (*layer_mask_enabled)(cruiser* c);
    IPictureDatabase* (*layer_mask_plane)(cruiser* c);
    Rect (*layer_mask_full_rect)(cruiser* c);
    const UInt8* (*layer_mask_apply_tile)(cruiser* c, short h, short v);
    // The enabled mask's n values along document row from column left (its outside value where
    // it has none); false without an enabled mask.
    bool (*layer_mask_row)(cruiser* c, short row, short left, short n, UInt8* values);
    // Channels: the visible user mask (null when none), whether the layer-mask view is on, and
    // each visible mask entry of the canvas with its display colour and opacity.
    IPictureDatabase* (*visible_user_mask)(canvas* c);
    bool (*is_layer_mask_visible)(canvas* c);
    // The layer's own mask is shown and is the channel list's selected entry.
    bool (*layer_mask_selected)(cruiser* c, canvas* doc);
    void (*for_each_visible_channel)(canvas* c,
                                     void (*visit)(IPictureDatabase* plane, UInt32 colour,
                                                   UInt16 opacity, void* context),
                                     void* context);

    // Wet paint: whether everything is dry, and applying a wet row onto a colour row (document
    // form for the canvas, layer form otherwise) with the wet-fringe setting.
    bool (*wet_all_dry)(DigitalWet* wet);
    void (*apply_wet_paint)(DigitalWet* wet, UInt32* colour, const UInt32* wet_row, short count,
                            short fringe, bool layer_form);
    short (*wet_fringe)();

    // Vectors: a shape's fill or stroke (or its depth) into rows × columns pixels whose first
    // pixel is document point (top, left), inside clip (relative to that point); a text layer
    // likewise.
    void (*render_shape)(shape* s, UInt32* dest, short rows, short columns, short top, short left,
                         const Rect& clip, bool stroke, bool depth);
    void (*render_text)(CText* t, UInt32* dest, short rows, short columns, short top, short left,
                        const Rect& clip, bool flag);
    // Made on demand: new image layers of a shape's fill and stroke (either may come back
    // null); false on failure.
    bool (*rasterize_shape_into_floaters)(shape* s, layer** fill, layer** stroke);
    // The shape's place on the screen with its handles' reach, redrawn (a collapse takes it).
    void (*inval_shape_with_wings)(shape* s);
    // A text's body and shadow as new image layers (either null when not shown) and whether the
    // shadow lies below; false on failure, with whatever was made handed back. Its look, and its
    // outlines as shape layers made inside group.
    bool (*rasterize_text_into_layers)(CText* t, layer** body, layer** shadow, bool* shadow_below);
    void (*text_look)(const CText* t, TextLook* look);
    void (*generate_text_shapes)(CText* t, canvas* doc, cruiser_group* group);
    // The same in the window: through picture_to_band into rows × columns band pixels.
    void (*screen_render_shape)(shape* s, const COffsetAffine2D& picture_to_band, UInt32* band,
                                short rows, short columns, const Rect& clip, bool stroke);
    void (*screen_render_text)(CText* t, const COffsetAffine2D& picture_to_band, UInt32* band,
                               short rows, short columns, const Rect& clip);

    // Resampling: the 2 × 2 pixels of a picture's plane (0 colour, 3 wet) around the 16.16
    // point (x, y), upper pair into top, lower pair into bottom, the point's halved fractions
    // into fx and fy (either may be null); the position fitted to r with shift (16.16) in place
    // of the picture and its own shift when r is given. Unset, a neighbourhood reads as zeros.
    void (*pb_get_tmap_neighborhood)(picture* p, short plane, long x, long y, UInt32* top,
                                     UInt32* bottom, unsigned short* fx, unsigned short* fy,
                                     FixRect* r, long shift);

    // Display transfer tables: true while they are the identity (null: always).
    bool (*unity_transfer)();

    // Clone and tracing state: the tracing-paper switch, the clone source, the current
    // brush's clone type, the master clone offset, the pattern library's current pattern and
    // the tracing-paper opacity (0 to 1).
    bool (*clone_tracing)();
    // Whether the tracing paper shows over that document (each keeps its own); null: the
    // switch above for every document.
    bool (*tracing_paper_shown)(const canvas* doc);
    picture* (*clone_source)();
    short (*brush_clone_type)();
    void (*master_clone_delta)(short* h, short* v);
    picture* (*current_pattern)();
    float (*tracing_paper_opacity)();
    // The cross marking the clone position in the source's window: whether it is on the screen,
    // and drawing it by exclusive-or, which takes it off the screen again while it is on.
    bool (*clone_marker_onscreen)();
    void (*redraw_clone_marker)();

    // The window: the edit area's document and the document window's port (null without a
    // window), clipping to the image area, and what is drawn over the picture.
    canvas* (*edit_area_canvas)(const LmvrEditArea& area);
    CGrafPtr (*window_port)(canvas* c);
    void (*clip_image_area)(const LmvrEditArea& area);
    bool (*smooth_display)();
    void (*render_grid)(const LmvrEditArea& area, UInt32* band, const Rect& band_rect);
    // The grid overlay draws past the picture: a perspective grid with its horizon shown.
    bool (*grid_fills_view)();
    // A text's caret, selection, box and path handles through picture_to_band into rows ×
    // columns band pixels, inside clip.
    void (*screen_render_text_selection)(CText* t, const COffsetAffine2D& picture_to_band,
                                         UInt32* band, short rows, short columns, const Rect& clip);
    void (*apply_color_transform)(canvas* c, UInt32* pixels, SInt32 row_bytes, short rows);
    void (*draw_tool_overlay)(const LmvrEditArea& area);
    void (*draw_guides)(canvas* c);
    // Drawn last, over the guides: the document's annotations while they are shown.
    void (*draw_annotations)(canvas* c);
};

// Null removes them all.
void install_composite_services(const CompositeServices* services);
const CompositeServices& composite_services();
