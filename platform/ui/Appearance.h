// The look's measures and text: metrics of the standard controls, the theme fonts (the system
// font at the sizes of its uses), text measured, wrapped, truncated and drawn in a box, and the
// theme cursors.
#pragma once

#include <string>

#include "platform/cf/CFString.h"
#include "platform/cg/CGContext.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

typedef UInt32 ThemeMetric;
enum : ThemeMetric {
    kThemeMetricScrollBarWidth = 0,
    kThemeMetricSmallScrollBarWidth = 1,
    kThemeMetricCheckBoxHeight = 2,
    kThemeMetricRadioButtonHeight = 3,
    kThemeMetricPushButtonHeight = 19,
    kThemeMetricCheckBoxWidth = 50,
    kThemeMetricRadioButtonWidth = 51,
    kThemeMetricSmallPushButtonHeight = 52,
    kThemeMetricSmallCheckBoxHeight = 53,
    kThemeMetricSmallCheckBoxWidth = 54,
};
// The metric's value in pixels; paramErr (and 0) for one the look has not.
OSStatus GetThemeMetric(ThemeMetric metric, SInt32* value);
// The name of the look's colour variant as a Pascal string: "Blue" unless another was set.
void CopyThemeVariantName(Str255 name);
void SetThemeVariantName(const char* name);  // null: back to "Blue"

typedef UInt16 ThemeFontID;
enum : ThemeFontID {
    kThemeSystemFont = 0,
    kThemeSmallSystemFont = 1,
    kThemeSmallEmphasizedSystemFont = 2,
    kThemeViewsFont = 3,
    kThemeEmphasizedSystemFont = 4,
    kThemeApplicationFont = 5,
    kThemeLabelFont = 6,
    kThemeMiniSystemFont = 109,
    // The current port's font, size and style.
    kThemeCurrentPortFont = 200,
};
typedef UInt32 ThemeDrawState;
enum : ThemeDrawState { kThemeStateInactive = 0, kThemeStateActive = 1, kThemeStatePressed = 2 };

// The theme font's family, size in pixels and style; false for an unknown font.
bool GetThemeFontMetrics(ThemeFontID font, short* family, short* size, Style* style);
// The width of UTF-8 text in the theme font (0 for an unknown font).
short ThemeFontTextWidth(ThemeFontID font, const std::string& text);

// The size of the text in the font: unwrapped, one line per paragraph; wrapped, within the
// width ioBounds->h gives (the widest line's width comes back). ioBounds->v is the height;
// baseline, when given, the last line's descent below its baseline, negated.
OSStatus GetThemeTextDimensions(CFStringRef text, ThemeFontID font, ThemeDrawState state,
                                Boolean wrapToWidth, Point* ioBounds, SInt16* baseline);

// Justification of text in a box.
enum : SInt16 {
    teFlushDefault = 0,
    teCenter = 1,
    teFlushRight = -1,
    teFlushLeft = -2,
};
// Draws the text in the box: wrapped at spaces (and within words too long for a line) when
// asked, else one line per paragraph; lines that would reach below the box are left out and
// the last line shown ends in an ellipsis when text was left out or a line is wider than the
// box. Inactive text is grey. Into the context when given (its user space as a view's: y down
// in a flipped context), else into the current port.
OSStatus DrawThemeTextBox(CFStringRef text, ThemeFontID font, ThemeDrawState state,
                          Boolean wrapToWidth, const Rect* box, SInt16 just, CGContextRef context);

// The same in a colour of its own (0xRRGGBB).
OSStatus DrawThemeTextBoxInColour(CFStringRef text, ThemeFontID font, UInt32 colour,
                                  Boolean wrapToWidth, const Rect* box, SInt16 just,
                                  CGContextRef context);

// Shortens the text in place to fit the width with an ellipsis at the end or in the middle.
typedef SInt16 TruncCode;
enum : TruncCode { truncEnd = 0, truncMiddle = 0x4000 };
OSStatus TruncateThemeText(CFMutableStringRef text, ThemeFontID font, ThemeDrawState state,
                           SInt16 pixelWidth, TruncCode where, Boolean* truncated);

typedef UInt32 ThemeCursor;
enum : ThemeCursor {
    kThemeArrowCursor = 0,
    kThemeCopyArrowCursor = 1,
    kThemeAliasArrowCursor = 2,
    kThemeContextualMenuArrowCursor = 3,
    kThemeIBeamCursor = 4,
    kThemeCrossCursor = 5,
    kThemePlusCursor = 6,
    kThemeWatchCursor = 7,
    kThemeClosedHandCursor = 8,
    kThemeOpenHandCursor = 9,
    kThemePointingHandCursor = 10,
    kThemeNotAllowedCursor = 18,
};
// The arrow, the copy arrow and the standard cursors; themeBadCursorIndexErr for others.
constexpr OSStatus themeBadCursorIndexErr = -30565;
OSStatus SetThemeCursor(ThemeCursor cursor);

// ---- theme buttons, frames and the grow box, drawn in the look's own light grey into the
// current port

typedef UInt16 ThemeButtonKind;
enum : ThemeButtonKind {
    kThemePushButton = 0,
    kThemeCheckBox = 1,
    kThemeRadioButton = 2,
    kThemeBevelButton = 3,
    kThemeArrowButton = 4,  // a face with the pop-up arrow
    kThemePopupButton = 5,
    kThemeDisclosureButton = 6,
    kThemeIncDecButton = 7,  // little arrows: a pair of up and down arrows, one above the other
    kThemeSmallBevelButton = 8,
    kThemeLargeBevelButton = 9,
    kThemeListHeaderButton = 10,  // a column's header: flat, shaded while on (the sort column)
    kThemeSmallCheckBox = 13,
    kThemeSmallRadioButton = 14,
};
// More states than the text's: PressedUp and PressedDown are the upper and lower half of a pair
// of little arrows held; other kinds draw PressedDown as active.
enum : ThemeDrawState { kThemeStatePressedUp = 2, kThemeStatePressedDown = 3 };
typedef UInt16 ThemeButtonValue;
enum : ThemeButtonValue {
    kThemeButtonOff = 0,
    kThemeButtonOn = 1,
    kThemeButtonMixed = 2,
    kThemeDisclosureRight = 0,
    kThemeDisclosureDown = 1,
    kThemeDisclosureLeft = 2,
};
typedef UInt16 ThemeButtonAdornment;
enum : ThemeButtonAdornment {
    kThemeAdornmentNone = 0,
    kThemeAdornmentDefault = 1 << 0,  // a push or bevel button's second frame
    kThemeAdornmentFocus = 1 << 2,
    kThemeAdornmentRightToLeft = 1 << 4,  // a check box's or radio's mark on the right
    kThemeAdornmentDrawIndicatorOnly = 1 << 5,
    kThemeAdornmentArrowLeftArrow = 1 << 6,
    kThemeAdornmentArrowUpArrow = 1 << 7,
    kThemeAdornmentArrowDoubleArrow = 1 << 8,
    kThemeAdornmentArrowDownArrow = 1 << 9,
    kThemeAdornmentHeaderButtonSortUp = 1 << 10,  // a sorted header's arrow points up
};
struct ThemeButtonDrawInfo {
    ThemeDrawState state;
    ThemeButtonValue value;
    ThemeButtonAdornment adornment;
};
// The caller's background under a button, and its label inside it; depth 32, colour.
typedef void (*ThemeEraseProcPtr)(const Rect* bounds, void* userData, SInt16 depth, Boolean isColorDev);
typedef void (*ThemeButtonDrawProcPtr)(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                                       void* userData, SInt16 depth, Boolean isColorDev);
typedef ThemeEraseProcPtr ThemeEraseUPP;
typedef ThemeButtonDrawProcPtr ThemeButtonDrawUPP;
// Draws the button filling the rectangle (a check box's or radio's mark at its left edge,
// centred up and down). The erase procedure, when given, paints the background of the whole
// drawn area first (the focus ring's too); without one what lies under the button's corners
// stays. The label procedure, when given, draws into the content bounds after the face.
// The previous look is the one the button showed: the change is drawn at once, whole. paramErr
// for an unknown kind.
OSStatus DrawThemeButton(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                         const ThemeButtonDrawInfo* previous = nullptr, ThemeEraseUPP eraseProc = nullptr,
                         ThemeButtonDrawUPP labelProc = nullptr, void* userData = nullptr);
// Where the button's mark or label goes within it.
OSStatus GetThemeButtonContentBounds(const Rect* bounds, ThemeButtonKind kind,
                                     const ThemeButtonDrawInfo* info, Rect* content);

// A placard: a flat framed face filling the rectangle, for a status text or a small picture.
OSStatus DrawThemePlacard(const Rect* bounds, ThemeDrawState state);

// A generic well: a sunken frame one pixel inside the rectangle's edge (dark above and left,
// light below and right) around a white centre, filled only when asked. The rollover state
// brightens the frame.
enum : ThemeDrawState { kThemeStateRollover = 6 };
OSStatus DrawThemeGenericWell(const Rect* bounds, ThemeDrawState state, Boolean fillCenter);

// An edit field's frame: one pixel just outside the rectangle.
OSStatus DrawThemeEditTextFrame(const Rect* r, ThemeDrawState state);
// The focus ring: two pixels outside the rectangle, or, without the focus, the ring erased in the
// back colour.
OSStatus DrawThemeFocusRect(const Rect* r, Boolean hasFocus);

typedef UInt16 ThemeGrowDirection;
enum : ThemeGrowDirection {
    kThemeGrowLeft = 1 << 0,
    kThemeGrowRight = 1 << 1,
    kThemeGrowUp = 1 << 2,
    kThemeGrowDown = 1 << 3,
};
// The grow box of 15 pixels (11 small) with its corner at the origin, extending the way the
// window grows (right and down when neither way is given).
OSStatus GetThemeStandaloneGrowBoxBounds(Point origin, ThemeGrowDirection direction,
                                         Boolean isSmall, Rect* bounds);
OSStatus DrawThemeStandaloneGrowBox(Point origin, ThemeGrowDirection direction, Boolean isSmall,
                                    ThemeDrawState state);

// Theme brushes and text colours as colours; paramErr (and black) for ones the look has not.
// Depth and colour device are taken as any: there is one look.
OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16 depth, Boolean colorDevice, RGBColor* colour);
typedef SInt16 ThemeTextColor;
enum : ThemeTextColor {
    kThemeTextColorWhite = -2,
    kThemeTextColorBlack = -1,
    kThemeTextColorDialogActive = 1,
    kThemeTextColorDialogInactive = 2,
    kThemeTextColorPushButtonActive = 12,
    kThemeTextColorPushButtonInactive = 13,
    kThemeTextColorPushButtonPressed = 14,
};
OSStatus GetThemeTextColor(ThemeTextColor colour, SInt16 depth, Boolean colorDevice,
                           RGBColor* out);
