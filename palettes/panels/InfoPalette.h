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
// converted value, blanks removed).
std::string info_length_text(long pixels, short units, double converted);
// A colour byte as the RGB mode writes it.
std::string info_rgb_text(UInt32 byte, short mode);
// The HSV percentages of a packed HLS word: hue × 100 / 256, the others × 100 / 255.
std::string info_hsv_text(UInt32 hls, int channel);
// The tools whose selection rectangle the section shows.
bool info_shows_selection(short tool);

// What lives above the palettes: the units preference and the conversion from pixels at a
// resolution (pixels per inch) to a unit; unset, pixels.
struct InfoPaletteServices {
    short (*units)() = nullptr;
    double (*pixels_to_units)(double pixels, short unit, double resolution) = nullptr;
};
void install_info_palette_services(const InfoPaletteServices* services);

// The draw procedures and the operations the menus and the tools reach by name.
void install_info_palette();
