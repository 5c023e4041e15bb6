// The drawing core of the classic palettes and the interface text they share. A palette redraw
// composes its objects into one offscreen interface picture, copies it to the window, lets the
// objects that draw with the toolbox draw on top and then draws the window's frame strips and
// grow box. Interface text is drawn from glyph outlines filled with exact-area coverage into
// 32-bit pictures. Main thread only.
#pragma once

#include <memory>

#include "core/geometry/FixedGeometry.h"
#include "editing/shapes/raster/CFont.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteModel.h"

// Bit 0 of draw_palette's flags: the frame only.
enum : short { kDrawFrameOnly = 1 };

// The outline font of interface text, held by the font list (null before start-up makes the
// list, or when no font is installed at all).
extern CFont* UI_font;
inline UInt32 text_disabled_color = 0xFF777777u;

// Loads the interface font named by the string lists from the font list (the default font when
// it is not installed); false without one.
bool init_interface_font();
void set_interface_font(CFont* font);

// The part of the window the palette's objects live in: the whole window, less a strip at the
// bottom for the grow box of a resizable palette; a section palette's sections sit inside a
// one-pixel frame left of its scroll bar, above the grow box's strip while one is open.
void palette_get_content_rect(const palette* p, Rect* out);
// Redraws rect (window coordinates; null for the whole window); false when nothing can be drawn.
bool draw_palette(palette* p, const Rect* rect, short flags);

// Interface text. Sizes are points as 16.16, positions 16.16 pixels on the baseline and
// advanced past what is drawn; opacity 16.16 (above 1.0 strengthens edges); mode is the
// compositing mode (0 normal). Strings are C strings of at most 1023 characters.
void DrawCStr(CPicture* picture, CFont* font, const char* text, Fixed size, CFixedPoint2& position,
              UInt32 colour, Fixed opacity, short mode, bool vertical);
void DrawCharacter(CPicture* picture, CFont* font, UInt32 code, Fixed size, CFixedPoint2& position,
                   UInt32 colour, Fixed opacity, short mode, bool vertical);
Fixed StrWidth(CFont* font, const char* text, Fixed size);
void CharacterAdvance(CFont* font, UInt32 code, Fixed size, CFixedPoint2& position);
// A Pascal string's width in whole pixels in the interface font at 10 points.
short interface_string_width(const unsigned char* text);
// A Pascal string into an interface picture covering rect of the window, its baseline origin
// at the window point (h, v).
void DrawAntiAliasedText(pic_handle pic, const Rect* rect, const unsigned char* text, short h,
                         short v, UInt32 colour);

// Fills the part of rect inside update, moved into the picture, with the colour; false when
// they do not meet.
bool palette_fill_rect(pic_handle pic, const Rect* update, const Rect* rect, UInt32 colour);
// From pixel (top, left) to the picture's bottom right, in the interface background colour.
void background_fill(pic_handle pic, short top, short left);
// A solid triangle in the current port: 1 left, 2 right, 3 up, 4 down.
void palette_draw_triangle(const Rect* rect, short direction);
// Frees a plain handle; a resource's handle is left to its file.
void dispose_res_handle(Handle h);

// The numeric and label fonts of the older dialogs, read from the string lists once.
short get_numeric_font();
short get_numeric_font_size();
void set_9pt_numeric_font();
void set_9pt_label_font();
short get_label_font();
short get_label_font_size();
