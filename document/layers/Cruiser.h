// The objects of a document's layer stack: the common base `cruiser`, groups, pictures with
// their tiled planes, raster layers, plug-in layers, vector shapes and text layers. A group or
// picture keeps its children in an intrusive list, bottom of the stack first; the document
// itself (`canvas`) is a picture at the root. Objects go away through their virtual Dispose.
#pragma once

#include <vector>

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "core/KVStringUTF8.h"
#include "core/KVUtils.h"
#include "core/Queue.h"
#include "document/canvas/Annotations.h"
#include "platform/core/MacTypes.h"

class canvas;
class picture;
class layer;
class CText;
class DigitalWet;
class Mip;
struct layer_mask;
struct mask_entry;
struct pyramid;
struct AI_plugin_instance;

// Kinds of layer object.
enum : short {
    kCruiserPicture = 0,  // raster layer, also the document's own picture
    kCruiserGroup = 1,
    kCruiserShape = 2,
    kCruiserPlugin = 3,
    kCruiserWatercolor = 4,
    kCruiserLiquidInk = 5,
    kCruiserText = 6,
};

// Bits of cruiser::flags.
enum : UInt32 {
    kShapeOpen = 0x1,
    kShapeFilled = 0x2,
    kShapeStroked = 0x4,
    kShapeEvenOdd = 0x8,
    kShapeOutlineLocked = 0x20,
    kCruiserHidden = 0x40,
    kCruiserNeedsRaster = 0x100,
    kCruiserImageMapA = 0x400,
    kCruiserImageMapB = 0x800,
    kCruiserCloneSource = 0x4000,
    kShapeGuide = 0x10000,          // plug-in art's mark: a path that serves as a guide
    kCruiserCentreShown = 0x20000,  // plug-in art's mark: its centre point is to be shown
    kCruiserLocked = 0x40000,
    kShapeSelectionMark = 0x80000,
    kGroupCompound = 0x100000,  // a group that stands for a compound path (plug-in art)
    // Groups only: a shape keeps its composite methods in bits 20 to 31.
    kGroupClipped = 0x200000,  // a group whose first path clips the rest (plug-in art)
};

// Classic interface update category refreshed when the embedded clone source goes away.
constexpr short kCloneSourceUpdateCategory = 471;

class cruiser {
public:
    cruiser();
    virtual ~cruiser();
    cruiser(const cruiser&) = delete;
    cruiser& operator=(const cruiser&) = delete;

    // Destroys and frees the object (pictures count their holders first).
    virtual void Dispose();

    void AddNote(const TKVStringUTF8& text) { note = text; }
    // Stores the flag and asks the Layers panel to redraw the object's thumbnail.
    void SetCacheDirty(bool dirty);
    // True (and marked) while there is no cached rendering.
    bool GetCacheDirty();
    // The object drawn as one picture in its place: its members or vectors laid into a new
    // image layer of its bounds in the current document, masks not burnt in, kept as the cached
    // rendering. An image layer is its own rendering. Null, with no cache, when it cannot be made.
    cruiser* CreateLMCache();
    // Forgets and frees the cached rendering; it reads as dirty afterwards.
    void DestroyLMCache();
    picture* GetCachedPicture() const { return cached_picture; }

    bool IsHidden() const { return (flags & kCruiserHidden) != 0; }
    // The object whose list link is l.
    static cruiser* FromLink(queue* l) {
        return reinterpret_cast<cruiser*>(reinterpret_cast<char*>(l) - offsetof_link());
    }
    // Its inverse, for a place in a list kept as FromLink(l->link.previous): at the front of a
    // list that is the list's head, no object, so the link is found without reading one.
    static queue* LinkOf(cruiser* c) {
        return reinterpret_cast<queue*>(reinterpret_cast<char*>(c) + offsetof_link());
    }

    // The layer object that editing operations act on.
    static cruiser* active_cruiser;

    queue link{nullptr, nullptr};
    short kind = kCruiserPicture;
    short nest_level = 0;
    UInt8 selected = 0;
    UInt8 group_open = 0;
    UInt8 is_document = 0;
    short origin_h = 0;
    short origin_v = 0;
    Rect bounds{0, 0, 0, 0};
    UInt32 flags = 0;
    TKVStringUTF8 name;
    TKVStringUTF8 unique_id;
    TKVStringUTF8 note;
    layer_mask* mask = nullptr;  // the object's layer mask; owned
    UInt8 mask_shown = 0;
    UInt8 mask_view = 0;
    UInt8 mask_view_aux = 0;
    UInt8 cache_dirty = 0;
    // Owned. While it is drawn it borrows the object's layer mask, which it never frees.
    picture* cached_picture = nullptr;

private:
    static size_t offsetof_link();
};

class cruiser_group : public cruiser {
public:
    cruiser_group();
    ~cruiser_group() override;

    bool HasChildren() { return !emptyqueue(&children); }
    // Links c at the top of the list (last element).
    void AppendChild(cruiser* c) { insqueue(children.previous, &c->link); }

    queue children;
};

class picture : public cruiser_group {
public:
    picture();
    ~picture() override;
    // Drops one holder while more remain, else destroys and frees the picture.
    void Dispose() override;

    // Writes the planes as text: title, then for each plane its label and its tiles. False when
    // the file cannot be written.
    bool dump_to_text_file(const std::string& path, const std::string& title, bool append,
                           bool detail);

    // Frees whatever a picture holds beyond its planes and paths when it is destroyed. Set by
    // the subsystem that owns the record type.
    static void (*destroy_mip)(Mip*);

    // The colour call-outs of the document or of an image layer, in creation order.
    AnnotationList annotations;
    // An image layer read from a dynamic layer whose kind was not installed: that layer's packed
    // record, written back unchanged so that a run with the kind edits the layer again.
    std::vector<UInt8> absent_kind_record;
    Rect selection_rect{0, 0, 0, 0};
    Rect selection_layer_rect{0, 0, 0, 0};
    Rect selection_screen_rect{0, 0, 0, 0};
    UInt8 is_floating = 0;
    short use_count = 0;
    short height = 0;
    short width = 0;
    short data_left = 0;
    short data_top = 0;
    picture_database pd;  // colour
    picture_database wd;  // water
    picture_database dd;  // depth
    picture_database fd;  // wet
    picture_database td;  // digital wet of marker brushes
    picture_database xd;  // the mosaic's coverage: alpha 255 uncovered, 0 covered
    Rect mask_rect{0, 0, 0, 0};
    queue friskets;
    UInt8 feather_set = 0;
    SInt32 feather = 0;
    UInt8 selection_flags[7] = {};  // indexed by selection_flag
    // Pattern state: repeats as a pattern; 1 rectangular, 2 rows shifted, 3 columns shifted;
    // the shift in pixels; two further attributes.
    UInt8 pattern_flag = 0;
    short pattern_type = 0;
    short pattern_shift = 0;
    short pattern_aux_1 = 0;
    short pattern_aux_2 = 0;
    queue masks;
    Mip* mip = nullptr;                 // owned
    DigitalWet* digital_wet = nullptr;  // owned
};

// The switches of picture::selection_flags.
enum selection_flag : int {
    kSelMaskRectKept = 0,      // mask_rect holds the marquee rectangle of a layer's own mask
    kSelMarqueeTraced = 1,     // the marquee has been traced from the paths
    kSelMaskWithoutPaths = 2,  // the selection is a rendered mask without paths
    kSelDrawModeInside = 3,    // inverts the weight kSelDrawModeOn gives
    kSelDrawModeOn = 4,        // the selection limits painting; a layer is weighted by the mask
    kSelSelectionActive = 5,   // the document's selection is active (the path tools follow it)
    kSelMarqueeShown = 6,      // the marching ants are shown
};

// A picture's plane by the number the brush engine gives it: 0 colour, 1 water, 2 depth, 3 wet,
// 4 marker wet; null for no picture or another number.
IPictureDatabase* picture_plane(picture* p, SInt16 plane);

// Switches of layer::layer_flags.
enum : int {
    kLayerPrivate = 0,
    kLayerFresh = 1,
    kLayerBoundsPending = 2,
    kLayerOwnMaskInverted = 3,
    kLayerOwnMaskUsed = 4,
    kLayerShowsTransparency = 5,
};

struct ref_trans {
    SInt32 v[12];
};

class layer : public picture {
public:
    layer();
    ~layer() override;
    virtual void PoseAsFloatingPictureType(bool) {}

    void setPrivate(bool on) { layer_flags[kLayerPrivate] = on ? 1 : 0; }
    bool isPrivateLayer() const { return layer_flags[kLayerPrivate] != 0; }

    UInt8 layer_flags[6] = {};
    short composite_method = 0;
    short composite_depth = 0;
    UInt16 opacity = 0;
    float resolution = 0.0f;
    short resolution_unit = 0;
    short width_unit = 0;
    short height_unit = 0;
    short resolution_unit_2 = 0;
    UInt8 ref_kind = 0;  // 0 none, 1 ref_picture, 2 ref_pyramid
    picture* ref_picture = nullptr;
    pyramid* ref_pyramid = nullptr;
    ref_trans ref_transform{};
    short ref_extra_words[2] = {};
    UInt8 ref_extra_bytes[2] = {};
    UInt8 ref_extra_data[8] = {};
};

// Bits of cruiser_plugin::plugin_flags.
enum : UInt32 {
    kPluginFromPicture = 0x1,  // made from a picture, which plugin_picture keeps
    kPluginLens = 0x4,
    kPluginOwnSize = 0x8,  // only its plug-in resizes the layer: Canvas Size refuses it
    kPluginLoaded = 0x84,  // either keeps the layer's plug-in loaded
};

// A dynamic layer: pixels its plug-in computes. Its own picture is what shows; the original is
// the image it was made from (or an empty picture of its size), when its flags keep one.
class cruiser_plugin : public layer {
public:
    cruiser_plugin();
    ~cruiser_plugin() override;

    AI_plugin_instance* plugin_instance = nullptr;  // its kind
    Handle plugin_data = nullptr;      // pack data, stored with the document; owned
    Handle plugin_aux_data = nullptr;  // the plug-in's run-time data; owned
    UInt32 plugin_flags = 0;
    picture* plugin_picture = nullptr;  // the original picture, a scrap; owned
    canvas* plugin_canvas = nullptr;
    // In layer coordinates: what depends on the layers below, and what must be rendered again
    // before the next drawing (empty when nothing is pending).
    Rect interest_rect{0, 0, 0, 0};
    Rect update_rect{0, 0, 0, 0};
};

// Kinds of shape.
enum : short {
    kShapeDrawn = 100,
    kShapeRectangle = 101,
    kShapeOval = 102,
    kShapeFromText = 104,
};

// A vector shape: its outline of control points (the records are laid out by the shape code in
// editing/shapes), its stroke and fill attributes, its 16.16 bounds and the shapes of its
// compound path, which it owns.
class shape : public cruiser {
public:
    shape();
    ~shape() override;

    // Copies every attribute of from: the layer fields, names, flags, kind, colours, widths,
    // opacities, bounds and reserved fields. What a shape owns (its control points, compound
    // members, layer mask and cached rendering) and its list link stay its own, so the copy
    // never shares storage with from.
    void AssignAttributes(const shape& from);

    short shape_kind = 0;
    UInt32 reserved_word = 0;  // kept and copied, never interpreted
    UInt8 join_cap = 0;   // cap kind in the low four bits, join kind in the high four
    UInt8 shape_aux = 0;  // reserved attribute, kept as it is
    UInt32 fill_color = 0;
    UInt32 stroke_color = 0;
    Fixed stroke_width = 0;
    Fixed miter_limit = 0;
    UInt16 flatness = 0;  // whole pixels
    short count = 0;      // control points; the block holds count + 1 records
    Handle points = nullptr;  // owned
    queue members;            // compound path members, linked through their link; owned
    Bounds fixed_bounds{0, 0, 0, 0};  // 16.16, stroke included
    UInt16 fill_opacity = 0;
    UInt16 stroke_opacity = 0;
    layer* fill_raster = nullptr;
    layer* stroke_raster = nullptr;

    // The shape's rasters become fill and stroke (either may be null), made from the shape as
    // it is now; those held before go.
    void KeepRasters(layer* fill, layer* stroke);
    // Whether the rasters held were made from the shape as it is now: any change to what it
    // draws (outline, members, colours, widths, opacities, methods, place) makes them stale.
    bool RastersCurrent() const;
    // Lets rasters that are no longer current go, so that nothing draws stale pixels.
    void ReleaseStaleRasters();

private:
    UInt64 DrawnSignature() const;
    UInt64 raster_signature_ = 0;
};

class text_cruiser : public cruiser {
public:
    text_cruiser();
    ~text_cruiser() override;

    CText* text = nullptr;  // owned
    // The text's packed record as a document gave it, written again on saving while the text
    // itself is not read.
    std::vector<UInt8> kept_text;
};

// The cached rendering drawn in item's place, made afresh when dirty or when item's rectangle
// has changed, lent item's layer mask and view-mask switch; null when none can be made.
picture* masked_rendering(cruiser* item);

// Each does nothing for null, else calls the object's Dispose.
void dispose_cruiser(cruiser* c);
void dispose_picture(picture* p);
void dispose_picture_scrap(picture* p);

// A new empty group over bounds (none: an empty rectangle) named name, in no list; null when
// memory runs out.
cruiser_group* make_empty_cruiser_group(const Rect* bounds, const TKVStringUTF8& name);
// Makes c (null: none) the current layer of doc and marks it selected; the other layers keep
// their selected marks. With none, the document's copies of the current layer's transparency
// settings (mask_used, mask_inverted) are cleared.
void set_floating_picture(canvas* doc, cruiser* c);

// Makes c the active layer object and, with a current document, its current layer (none when c
// is the document itself).
void set_active_cruiser(cruiser* c);
// The current document's current layer, or the document itself, becomes active.
void reset_active_cruiser();

// True when c is a direct child of group.
bool at_top_level(cruiser_group* group, cruiser* c);

// The picture drawn into by the display; cleared when that picture goes away.
extern picture* main_drawing_picture;
