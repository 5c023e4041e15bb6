// The crop rectangle of a document and the crop tool's settings, the crop itself (a Canvas Size
// that only removes), and Trim: an image layer, or each image layer of a group, cut to its
// non-transparent pixels. The tool's dragging and drawing are the tools subsystem's.
#pragma once

#include "core/geometry/RectFields.h"
#include "editing/transform/CanvasSize.h"
#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
class picture;

// One per document, made on first need and freed with it; all zero when made.
struct crop_info_record {
    short top = 0, left = 0, bottom = 0, right = 0;  // document pixels, bottom and right exclusive
    Rect window{0, 0, 0, 0};                         // the same in window coordinates
    short shown = 0;                                 // the animated outline is on the screen
    bool Empty() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
};

// The tool's settings, kept while the program runs.
struct CropSettings {
    double ratio_width = 1.0, ratio_height = 1.0;
    double aspect_ratio = 1.0;  // width / height; 1 while the height part is 0
    bool use_aspect_ratio = false;
};
const CropSettings& crop_settings();

// Palette categories told of the tool's values.
enum : short {
    kCropUseRatioCategory = 124,
    kCropRatioHeightCategory = 125,
    kCropRatioWidthCategory = 126,
    kCropBottomCategory = 127,
    kCropHeightCategory = 128,
    kCropLeftCategory = 129,
    kCropRightCategory = 130,
    kCropTopCategory = 131,
    kCropWidthCategory = 132,
};

enum : short { kTrimToken = 134 };

// What the crop code asks of the palettes above it; unset entries do nothing.
struct CropServices {
    void (*update_short)(short category, short value) = nullptr;
    void (*update_fixed)(short category, long value) = nullptr;
    void (*update_bool)(short category, bool value) = nullptr;
    void (*update_selection_rect_info)(const Rect& r) = nullptr;
};
void install_crop_services(const CropServices* services);

// A fresh zeroed record (any old one freed); null when it cannot be had.
crop_info_record* create_crop_info(canvas* doc);
void destroy_crop_info(canvas* doc);
crop_info_record* crop_info_of(canvas* doc);

// The current document's rectangle cleared, the palettes told of an empty selection rectangle.
void init_crop_tool();
// The document cut to its crop rectangle (one Canvas Size, recorded as "crop"), the rectangle
// cleared after.
void apply_crop(canvas* doc);

void set_crop_ratio_width(Fixed value);
void set_crop_ratio_height(Fixed value);
// The ratio's parts as the palette's fields hold them (16.16), kept with the settings; a field
// writes into its part and then calls the change procedure, which sets the part from it.
Fixed* crop_ratio_width_field();
Fixed* crop_ratio_height_field();
void crop_ratio_width_changeproc();
void crop_ratio_height_changeproc();
void toggle_crop_aspect_ratio(bool on);
// Tells the palettes the settings and the current document's rectangle.
void update_crop_info();
// The palettes told of a rectangle as it changes during a drag.
void tell_crop_rect(const crop_info_record& r);

// The rectangle's place and size as the property bar's fields hold them (16.16 pixels), kept
// in step with every rectangle the palettes are told of.
Fixed* crop_rect_field(RectField field);
// A typed value made the current document's rectangle's left, top, width or height, held inside
// the document (see set_rect_field); an empty rectangle starts as the whole document. False,
// changing nothing, without a document or for a field out of range.
bool set_crop_rect_field(RectField field, long value);

// Canvas Size on one layer: rows and columns added or removed on its four sides in document
// pixels, its place kept, inside the open undo record; false (nothing changed) when the result
// is out of range or memory runs out.
bool do_canvas_size_on_floater(canvas* doc, picture* layer, const CanvasMargins& m);
// The rectangle (document pixels) of a raster layer's pixels that are not wholly transparent;
// false when there are none or memory is short.
bool compute_minimum_picture_bounds(picture* layer, Rect* out);
// Trim of an image layer, or of every member of a group, inside the open undo record; true when
// anything changed.
bool trim_proc(canvas* doc, cruiser* object);
bool trim_item(canvas* doc, picture* layer);
// Layers > Trim and the layers palette's button: the current layer trimmed in one undo step.
// False when there was nothing to trim (no current layer, a shape) or no undo step could be
// opened (after its alert); true when the layer was trimmed or had nothing to give up.
bool trim_btn_proc();

// The document's destroy hook and the operations.
void install_crop();
