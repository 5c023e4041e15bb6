// What the start-up checks of the brush-control sections share: finding a section's objects and
// their screen points, showing and opening a section, dragging a slider's thumb, and strokes
// painted and measured across rows of the document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

class DialogAnswerer;
struct score_card_object;
struct palette_obj;
struct slider_object;
class canvas;
class CDropDownListControl;
class picture;
struct ScreenPixels;

score_card_object* check_section(short index);
// The object of the id in the section, or null.
palette_obj* check_section_object(short index, short id);
slider_object* check_section_slider(short index, short id);
// The global point at (h, v) of the section's window content, and the middle of a rectangle.
Point check_section_point(short index, short h, short v);
Point check_section_centre(short index, const Rect& r);
// Scrolls the section's palette until the rectangle (window coordinates) is in view.
void check_reveal(short index, const Rect& r);
// An injected press at `from`, eight moves and a release at `to`.
void check_drag(Point from, Point to);
// Shows a section from the Window menu (item) when hidden, opens it by its triangle when closed.
void check_open_section(std::unique_ptr<DialogAnswerer>& answers, short index, const char* item);
// A click in the middle of the section's object, brought into view first; false without it.
bool check_click_section_object(short index, short id);
// An item of the section's pop-up chosen with fresh answers; false without the pop-up.
bool check_pick_section_popup(std::unique_ptr<DialogAnswerer>& answers, short index, short id, const std::string& item);
// An item of the section's own menu, popped up from its header's menu triangle, chosen with
// fresh answers; false when the section has no menu.
bool check_pick_section_menu(std::unique_ptr<DialogAnswerer>& answers, short index, const std::string& item);
// The texts of the section's pop-up menu's items.
std::vector<std::string> check_section_popup_items(short index, short id);
// Drags the slider's thumb by `by` pixels across.
void check_drag_thumb(short index, short id, short by);

// The document's rows of strokes: stroke n of `rows` runs across at its row's height.
struct CheckStroke {
    int width = 0;      // painted pixels across the stroke, at the middle
    int darkest = 765;  // the smallest sum of the three channels
    int painted = 0;    // painted pixels in the stroke's band
    long ink = 0;       // how much darker than white the band is, summed
};
int check_stroke_row(canvas* doc, int n, int rows = 4);
void check_paint_row(canvas* doc, int n, int rows = 4);
// Measured in the document's own pixels or, given a screen grab, as the window shows them
// (every layer composited).
CheckStroke check_measure_row(canvas* doc, int n, int rows = 4, const ScreenPixels* screen = nullptr);
// check_pen_line's stroke with its pressure rising from least (0 to 1) to full at the middle.
void check_pen_line_from(canvas* doc, int x0, int y0, int x1, int y1, int samples, double least);
// A pen stroke across row n, where check_paint_row drags, its pressure rising from nothing to
// full at the middle and falling again.
void check_pen_row(canvas* doc, int n, int rows = 4);
// The paint at the ends of row n's stroke against its middle, as the screen shows it: the ink
// of the band's first and last eighths over twice that of its middle eighth (0 when the middle
// holds none).
double check_row_ends_to_middle(canvas* doc, int n, int rows, const ScreenPixels& screen);
// The stroke's band of the document as a PNG.
void check_write_row(canvas* doc, int n, const std::string& png, int rows = 4);

// How closely the paint along a stroke's middle rows (y - 1 to y + 1, x0 to x1) follows the paper
// laid at the canvas origin, shifted by (dx, dy) texels: the correlation of the paint's darkness
// with the current grain body's texels under it. painted is the document or a layer of it.
double check_grain_correlation(canvas* doc, picture* painted, int x0, int x1, int y, int dx, int dy);
// The global point of a drop-down list's cell while its list is open, found through the list's
// own hit test; false when no cell of the index is shown.
bool check_list_cell_point(CDropDownListControl* list, long index, Point& out);
// The screen's pixels over the section's object, row by row.
std::vector<UInt32> check_section_screen(const ScreenPixels& screen, short index, short id);
