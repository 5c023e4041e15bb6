// The Info section: the pointer's position in the document, the selection rectangle's corners
// and size (with the dropper, the current colour in HSV and RGB), the document's size and
// resolution, and a preview of the document alone or on the printed page. The tools, the
// selection and the document's cursor tracking set what it shows; its six drawn objects draw it.
// Main thread only.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

struct quickdraw_rect_object;

// Preview: 0 the document, 1 the page layout. RGB: 0 actual, 1 percentage, 2 hexadecimal.
void InfoPal_SetPreviewMode(short mode);
short InfoPal_GetPreviewMode();
void InfoPal_SetRGBMode(short mode);
short InfoPal_GetRGBMode();
void InfoPal_SetSelRect(const Rect& rect);
Rect InfoPal_GetSelRect();
void InfoPal_SetMousePt(Point where);
Point InfoPal_GetMousePt();
// The section shown for the current tool and document.
void UpdateInfoPalette();

// A length in pixels as the units preference writes it (1 pixels: "%d"; else "%6.2f" of the
// converted value, blanks removed, with the user's decimal point).
std::string info_length_text(long pixels, short units, double converted);
// A colour byte as the RGB mode writes it.
std::string info_rgb_text(UInt32 byte, short mode);
// The HSV percentages of a packed HLS word: hue × 100 / 256, the others × 100 / 255.
std::string info_hsv_text(UInt32 hls, int channel);
// The tools whose selection rectangle the section shows.
bool info_shows_selection(short tool);

// The print session's validated page format, in points: the adjusted page and paper rectangles
// (the page within the paper's coordinates) and the size-to-fit choice.
struct InfoPageFormat {
    double page_top = 0, page_left = 0, page_bottom = 0, page_right = 0;
    double paper_top = 0, paper_left = 0, paper_bottom = 0, paper_right = 0;
    bool size_to_fit = false;
};
// The page preview's paper and image rectangles, relative to the paper's top-left, for an object
// of that size and a document of that many pixels at that resolution (pixels per inch). Without
// a format, or for a page of no area, both are empty.
struct InfoPageLayout {
    Rect paper{0, 0, 0, 0}, image{0, 0, 0, 0};
};
InfoPageLayout info_page_layout(short object_width, short object_height, long doc_width, long doc_height,
                                double resolution, const InfoPageFormat* format);

// What lives above the palettes: the units preference and the conversion from pixels at a
// resolution (pixels per inch) to a unit, unset pixels; the print session's page format, false
// when the session reports an error (unset: no printing, the page preview stays empty).
struct InfoPaletteServices {
    short (*units)() = nullptr;
    double (*pixels_to_units)(double pixels, short unit, double resolution) = nullptr;
    bool (*page_format)(InfoPageFormat& format) = nullptr;
};
void install_info_palette_services(const InfoPaletteServices* services);

// The draw procedures and the operations the menus and the tools reach by name.
void install_info_palette();
