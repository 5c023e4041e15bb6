// Drawing shared by the selectors, the list panels and the classic palettes: flat and glossy
// fills, the theme's highlight colour, theme text in a rectangle, picture blocks blitted through
// their own mask, and the brush selector bar's brush and variant label. Everything draws into
// the current port (or the one given) through the platform's ports and theme text. Main
// thread only.
//
// A picture block is an 8-byte rectangle (top, left, bottom, right) followed by its pixels row
// by row, 32 bits each: the top byte the mask value (0 shows the pixel, 255 hides it), then
// red, green and blue. 'PIKT' resources hold one in big-endian order.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"

// The label font of names in the selectors and panels.
constexpr short kLabelThemeFont = 6;

// port null: the current port. Colour 0x00RRGGBB; with gradient the gloss of that colour.
void PaintRect(GrafPtr port, const Rect& rect, UInt32 colour, bool gradient);
UInt32 GetHighlightColor();
void NormalizeQDColors();
// The text's height (v) and width (h); zero for a null or empty string.
Point MeasureQDText(const unsigned char* text, short theme_font);
// Draws the text truncated with an ellipsis to the rectangle's width, centred vertically when
// the rectangle is taller; its measured size.
Point DrawQDText(const unsigned char* text, const Rect& rect, short theme_font, short just,
                 UInt32 colour);
Point DrawQDText(const unsigned char* text, const Rect& rect, short theme_font, short just,
                 bool disabled);

// True when the handle holds a whole picture block: a rectangle of non-negative size and
// every pixel it names.
bool PictureBlockHolds(Handle picture);
// Copies a block (host order) into `to` of the port, scaled, its mask not consulted; false,
// nothing drawn, when it does not hold its rectangle's pixels or has none.
bool DrawPictureBlockScaled(Handle picture, CGrafPtr port, const Rect& to);
// Between file and host byte order; a handle too short for its rectangle's pixels is left as
// it is.
void ByteSwapPIKT(Handle picture, bool to_host);
// Blits the block to dest (its size) through its mask, half strength when dimmed, when dest
// meets clip; a block whose size differs from dest's is reported and not drawn.
void AlphaBlit(WindowRef window, Handle picture, const Rect& dest, const Rect& clip, bool dimmed);
// A copy of its own, in host order, of the 'PIKT' resource id (the caller disposes of it); null
// when there is none. The loaded resource is shared by all who ask for it and stays in file order.
Handle HostOrderPiktCopy(short id);
// The 'PIKT' resource of the program's resource file centred in rect (at its top-left when
// larger).
void DrawPikt(short id, const Rect& rect, const Rect& clip, WindowRef window);
// The same for a block already in host order.
void DrawPiktBlock(Handle picture, const Rect& rect, const Rect& clip, WindowRef window);
// The mask value a blit uses for a pixel's mask value t.
UInt8 blit_mask_value(UInt8 t, bool dimmed);

// Drags an outline of dragRect (global) from start (local to the current port): nothing while
// the pointer stays inside slop (local too); once it leaves, a translucent outline follows the
// pointer until the release, callback (when given) called after each move. offset gets the
// outline's movement (v, h). 0: released inside slop, no drag; 1: cancelled, or dropped back
// inside dragRect or on the menu bar; 2: dropped elsewhere.
short DoDragDropRect(const Rect& dragRect, Point start, const Rect& slop, Point* offset,
                     void (*callback)());
// The same with a square slop reaching slop pixels around start.
short DoDragDropRect(const Rect& dragRect, Point start, short slop, Point* offset,
                     void (*callback)());

short getScoreCardTitleFontSize();
short getLabelFontSize();

// The brush name over the variant name, a line between them.
class CVariantLabel {
public:
    CVariantLabel();
    CVariantLabel(const Rect& rect, WindowRef window);
    static CVariantLabel* getInstance();
    static void finalize();
    void SetBrushDisplayName(const unsigned char* name);
    void SetVariantDisplayName(const unsigned char* name);
    void OnDraw();
    void OnDraw(WindowRef window, const Rect& rect, bool erase);
    const unsigned char* BrushDisplayName() const { return m_brush; }
    const unsigned char* VariantDisplayName() const { return m_variant; }

private:
    Rect m_rect{0, 0, 0, 0};
    WindowRef m_window = nullptr;
    unsigned char m_brush[256] = {0};
    unsigned char m_variant[256] = {0};
};
