// The classic palette objects of the current pattern, the current nozzle and the image list:
// the selectors' faces and clicks, the pattern square that shows the pattern from its origin and
// follows a drag, the current image's thumbnail, the buttons that open another pattern or nozzle
// library, and the labels of the pattern's size and the nozzle's ranks. The palettes reach each
// procedure through the name its object carries. Main thread only.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"

class CDropDownListControl;
struct quickdraw_rect_object;
struct rect_program_object;

// A material selector's face in its palette object's rectangle: the small square form in the
// first palette of the list, the full face with its button in any other.
void draw_selector_face(CDropDownListControl* selector, quickdraw_rect_object* object);

// The point of the pattern the square shows at its top-left corner.
extern SInt16 pat_x_org, pat_y_org;

void draw_pattern_selector(quickdraw_rect_object* object, Rect* area);
void pattern_selector_hit(quickdraw_rect_object* object, EventRecord* event);
void draw_nozzle_selector(quickdraw_rect_object* object, Rect* area);
void nozzle_selector_hit(quickdraw_rect_object* object, EventRecord* event);

// Follows the held button, moving the origin against the pointer so the pattern moves with it.
void pattern_square_hit(rect_program_object* object, EventRecord* event);
// The origin moved by one step of a drag from `from` to `to` (screen points); the square redrawn.
void move_pattern_origin(Point from, Point to);
// Request 2 fills the square's picture (an 8-byte rectangle, then 32-bit pixels) with the current
// pattern from the origin, wrapped by its type and shift; other requests and a missing pattern or
// a picture too small for its rectangle leave it alone.
void compute_pattern_square(char** picture, Rect* area, short request, bool* changed);

// The image list's current item's thumbnail in the object's rectangle, framed in grey; false (the frame
// alone) without one. Nothing without an image list.
bool draw_image_preview(quickdraw_rect_object* object, Rect* area);
// The list's display mode (1 names, 2 thumbnails); the list is redrawn when it changed.
void image_list_mode(short unused, short mode);

// Another library chosen in the library browser made the kind's application library; the
// selector is rebuilt whatever happens. False for a cancel or a library that does not open.
bool pattern_library_btn_proc();
bool nozzle_library_btn_proc();

// The label texts (Pascal, at most 255 characters): the pattern's width and height, and the
// nozzle's cells along its ranks; the nozzle's text is left as it is for a rank beyond 3.
void pattern_cols_text_proc(unsigned char* text);
void pattern_rows_text_proc(unsigned char* text);
void nozzle_shape_text_proc(unsigned char* text);
// A format of as many integer conversions as values, each checked as a label format is; empty
// when a part does not take exactly its one value.
std::string format_integers(const std::string& format, const long* values, int count);
// Item `item` of string list `list` as that format over the values, into the Pascal text.
void formatted_text(short list, short item, const long* values, int count, unsigned char* text);

// What the program above gives: the browser's choice of a library of the kind (9 patterns, 10
// nozzles) and remembering the library opened.
struct PatternPaletteServices {
    bool (*choose_library)(short kind, std::string& path) = nullptr;
    void (*remember_library)(short kind, const std::string& path) = nullptr;
};
void install_pattern_palette_services(const PatternPaletteServices* services);
// Installs every procedure above under its name.
void install_pattern_palette_objects();
