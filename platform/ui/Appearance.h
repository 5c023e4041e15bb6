// The look's measures and text: metrics of the standard controls, the theme fonts (the system
// font at the sizes of its uses), text measured, wrapped, truncated and drawn in a box, and the
// theme cursors.
#pragma once

#include <string>

#include "platform/cf/CFString.h"
#include "platform/cg/CGContext.h"
#include "platform/core/MacTypes.h"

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
