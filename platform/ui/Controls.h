// Control Manager: push buttons, check boxes, radio buttons, scroll bars, sliders, pop-up
// menus, picture buttons and custom controls of a registered object class, in a window. Controls
// draw into their window's port in its local coordinates; tracking follows the mouse through
// the Event Manager until the button is released.
#pragma once

#include "platform/cf/CFString.h"
#include "platform/cg/CGContext.h"
#include "platform/core/MacTypes.h"
#include "platform/events/CarbonEvents.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"

typedef struct OpaqueControlRef* ControlRef;
typedef ControlRef ControlHandle;
typedef SInt16 ControlPartCode;
typedef ControlPartCode ControlFocusPart;
typedef void (*ControlActionProcPtr)(ControlRef control, ControlPartCode part);
typedef ControlActionProcPtr ControlActionUPP;
inline ControlActionUPP NewControlActionUPP(ControlActionProcPtr p) { return p; }
inline void DisposeControlActionUPP(ControlActionUPP) {}

enum : ControlPartCode {
    kControlNoPart = 0,
    kControlLabelPart = 1,
    kControlMenuPart = 2,
    kControlPicturePart = 6,
    kControlButtonPart = 10,
    kControlCheckBoxPart = 11,
    kControlRadioButtonPart = 11,
    kControlUpButtonPart = 20,
    kControlDownButtonPart = 21,
    kControlPageUpPart = 22,
    kControlPageDownPart = 23,
    kControlIndicatorPart = 129,
    kControlDisabledPart = 254,
    kControlInactivePart = 255,
};

// The old definition numbers NewControl takes.
enum : SInt16 {
    pushButProc = 0,
    checkBoxProc = 1,
    radioButProc = 2,
    scrollBarProc = 16,
    kControlSliderProc = 48,
    kControlPictureProc = 304,
    popupMenuProc = 1008,
    kControlBevelButtonSmallBevelProc = 32,
    kControlBevelButtonNormalBevelProc = 33,
    kControlBevelButtonLargeBevelProc = 34,
    kControlTabLargeProc = 128,
    kControlTabSmallProc = 129,
    kControlSeparatorLineProc = 144,
    kControlPushButtonProc = 368,
};
// NewControl's bevel buttons: a minimum of kControlContentCIconRes shows the colour icon whose
// resource id is the maximum (its content's resource id), beside or without the title.
enum : SInt16 { kControlContentCIconRes = 2 };

// Picture and bevel buttons' content: a picture handle or a 2D image (kept, not copied: the
// caller keeps it alive while the control shows it).
enum : SInt16 {
    kControlContentTextOnly = 0,
    kControlNoContent = 0,
    kControlContentPictHandle = 131,
    kControlContentCGImageRef = 134,
};
struct ControlButtonContentInfo {
    SInt16 contentType = 0;
    Handle picture = nullptr;
    CGImageRef imageRef = nullptr;
    SInt16 resID = 0;  // kControlContentCIconRes
};

enum : UInt32 { kControlDefObjectClass = 2 };
struct ControlDefSpec {
    UInt32 defType = kControlDefObjectClass;
    HIObjectClassRef classRef = nullptr;
};

enum : UInt16 { kControlSliderPointsDownOrRight = 0 };

constexpr OSStatus errControlIsNotEmbedder = -30590;
constexpr OSStatus errUnknownControl = -30584;
constexpr OSStatus errDataNotSupported = -30583;
constexpr OSStatus errCantEmbedIntoSelf = -30594;
constexpr OSStatus errCantEmbedRoot = -30595;

// What a user pane does.
enum : UInt32 {
    kControlSupportsEmbedding = 1 << 1,
    kControlSupportsFocus = 1 << 2,
    kControlWantsIdle = 1 << 3,
    kControlHandlesTracking = 1 << 5,
};
// A user pane's procedures: drawing (with the port set to the window's and clipped to the
// pane), hit testing (the point in the pane's coordinates: the window's, or in a compositing
// window the pane's own) and tracking from a press.
typedef void (*ControlUserPaneDrawProcPtr)(ControlRef control, ControlPartCode part);
typedef ControlPartCode (*ControlUserPaneHitTestProcPtr)(ControlRef control, Point where);
typedef ControlPartCode (*ControlUserPaneTrackingProcPtr)(ControlRef control, Point start,
                                                          ControlActionUPP action);
typedef ControlUserPaneDrawProcPtr ControlUserPaneDrawUPP;
typedef ControlUserPaneHitTestProcPtr ControlUserPaneHitTestUPP;
typedef ControlUserPaneTrackingProcPtr ControlUserPaneTrackingUPP;
inline ControlUserPaneDrawUPP NewControlUserPaneDrawUPP(ControlUserPaneDrawProcPtr p) { return p; }
inline ControlUserPaneHitTestUPP NewControlUserPaneHitTestUPP(ControlUserPaneHitTestProcPtr p) {
    return p;
}
inline ControlUserPaneTrackingUPP NewControlUserPaneTrackingUPP(ControlUserPaneTrackingProcPtr p) {
    return p;
}

// Bevel buttons: a push button keeps no value; a toggle flips its value at every click; a
// sticky one is set by a click and stays set until the program clears it.
typedef UInt16 ControlBevelThickness;
enum : ControlBevelThickness {
    kControlBevelButtonSmallBevel = 0,
    kControlBevelButtonNormalBevel = 1,
    kControlBevelButtonLargeBevel = 2,
};
typedef UInt16 ControlBevelButtonBehavior;
enum : ControlBevelButtonBehavior {
    kControlBehaviorPushbutton = 0,
    kControlBehaviorToggles = 0x0100,
    kControlBehaviorSticky = 0x0200,
};
typedef UInt16 ControlBevelButtonMenuBehavior;
typedef UInt16 ControlBevelButtonMenuPlacement;
typedef SInt16 ControlButtonGraphicAlignment;
enum : ControlButtonGraphicAlignment {
    kControlBevelButtonAlignSysDirection = -1,
    kControlBevelButtonAlignCenter = 0,
    kControlBevelButtonAlignLeft = 1,
    kControlBevelButtonAlignRight = 2,
    kControlBevelButtonAlignTop = 3,
    kControlBevelButtonAlignBottom = 4,
    kControlBevelButtonAlignTopLeft = 5,
    kControlBevelButtonAlignBottomLeft = 6,
    kControlBevelButtonAlignTopRight = 7,
    kControlBevelButtonAlignBottomRight = 8,
};

// Control data: what SetControlData and GetControlData carry, by tag.
typedef UInt16 ControlSize;
enum : ControlSize {
    kControlSizeNormal = 0,
    kControlSizeSmall = 1,
    kControlSizeLarge = 2,
    kControlSizeMini = 3,
};
enum : SInt16 {
    kControlFontBigSystemFont = -1,
    kControlFontSmallSystemFont = -2,
    kControlFontSmallBoldSystemFont = -3,
    kControlFontViewSystemFont = -4,
    kControlFontMiniSystemFont = -5,
};
enum : SInt16 {
    kControlUseFontMask = 0x0001,
    kControlUseFaceMask = 0x0002,
    kControlUseSizeMask = 0x0004,
    kControlUseForeColorMask = 0x0008,
    kControlUseBackColorMask = 0x0010,
    kControlUseModeMask = 0x0020,
    kControlUseJustMask = 0x0040,
};
struct ControlFontStyleRec {
    SInt16 flags;
    SInt16 font;
    SInt16 size;
    SInt16 style;
    SInt16 mode;
    SInt16 just;
    RGBColor foreColor;
    RGBColor backColor;
};
constexpr ControlPartCode kControlEntireControl = 0;
constexpr ResType kControlSizeTag = FOUR_CHAR_CODE("size");              // ControlSize
constexpr ResType kControlFontStyleTag = FOUR_CHAR_CODE("font");         // ControlFontStyleRec
constexpr ResType kControlUserPaneDrawProcTag = FOUR_CHAR_CODE("draw");  // the procedure
constexpr ResType kControlUserPaneHitTestProcTag = FOUR_CHAR_CODE("hitt");
constexpr ResType kControlUserPaneTrackingProcTag = FOUR_CHAR_CODE("trak");
constexpr ResType kControlBevelButtonContentTag = FOUR_CHAR_CODE("cont");        // content info
constexpr ResType kControlBevelButtonGraphicAlignTag = FOUR_CHAR_CODE("gali");   // alignment
constexpr ResType kControlBevelButtonGraphicOffsetTag = FOUR_CHAR_CODE("goff");  // Point

// Creation. Controls start visible unless NewControl says otherwise; values are kept within
// minimum and maximum.
ControlRef NewControl(WindowRef window, const Rect* bounds, ConstStr255Param title,
                      Boolean visible, SInt16 value, SInt16 min, SInt16 max, SInt16 procID,
                      SInt32 refCon);
OSStatus CreatePushButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                 ControlRef* out);
// An automatic check box or radio button changes its own value when clicked.
OSStatus CreateCheckBoxControl(WindowRef window, const Rect* bounds, CFStringRef title,
                               SInt32 value, Boolean autoToggle, ControlRef* out);
OSStatus CreateRadioButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                  SInt32 value, Boolean autoToggle, ControlRef* out);
// Live tracking moves the value (and calls the action with the indicator part) while the thumb
// is dragged; otherwise the value changes on release.
OSStatus CreateScrollBarControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 min,
                                SInt32 max, SInt32 viewSize, Boolean liveTracking,
                                ControlActionUPP action, ControlRef* out);
// Tick marks (more than one) are drawn evenly under a horizontal track.
OSStatus CreateSliderControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 min,
                             SInt32 max, UInt16 orientation, UInt16 numTickMarks,
                             Boolean liveTracking, ControlActionUPP action, ControlRef* out);
// The value is the chosen item of menu menuID (the menu's own handle once set).
OSStatus CreatePopupButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                  SInt16 menuID, Boolean variableWidth, SInt16 titleWidth,
                                  SInt16 titleJustification, Style titleStyle, ControlRef* out);
OSStatus CreatePictureControl(WindowRef window, const Rect* bounds,
                              const ControlButtonContentInfo* content, Boolean dontTrack,
                              ControlRef* out);
// A control drawn and clicked by the handler of an object class (HIObjectRegisterSubclass): its
// target gets kEventControlDraw, kEventControlClick and kEventControlSetCursor with the control
// as the direct object.
OSStatus CreateCustomControl(WindowRef window, const Rect* bounds, const ControlDefSpec* def,
                             void* initData, ControlRef* out);
// A pane drawn, hit and tracked by the procedures set as its data; with
// kControlSupportsEmbedding other controls can be embedded in it. A null window makes a control
// of no window yet, which embedding gives one.
OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32 features,
                               ControlRef* out);
// The graphic is drawn aligned in the button (centred unless told), the title beside or below.
OSStatus CreateBevelButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                  ControlBevelThickness thickness,
                                  ControlBevelButtonBehavior behavior,
                                  const ControlButtonContentInfo* content, SInt16 menuID,
                                  ControlBevelButtonMenuBehavior menuBehavior,
                                  ControlBevelButtonMenuPlacement menuPlacement, ControlRef* out);
void DisposeControl(ControlRef control);  // accepts null; disposes of what is embedded in it
void KillControls(WindowRef window);

// Values.
SInt16 GetControlValue(ControlRef control);
void SetControlValue(ControlRef control, SInt16 value);
SInt16 GetControlMinimum(ControlRef control);
void SetControlMinimum(ControlRef control, SInt16 value);
SInt16 GetControlMaximum(ControlRef control);
void SetControlMaximum(ControlRef control, SInt16 value);
SInt32 GetControl32BitValue(ControlRef control);
void SetControl32BitValue(ControlRef control, SInt32 value);
SInt32 GetControl32BitMinimum(ControlRef control);
void SetControl32BitMinimum(ControlRef control, SInt32 value);
SInt32 GetControl32BitMaximum(ControlRef control);
void SetControl32BitMaximum(ControlRef control, SInt32 value);
SInt32 GetControlViewSize(ControlRef control);
void SetControlViewSize(ControlRef control, SInt32 size);

// Titles (UTF-8 Pascal strings).
void SetControlTitle(ControlRef control, ConstStr255Param title);
void GetControlTitle(ControlRef control, Str255 title);
OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef title);

// Hiliting: a part shown pressed, 0 for none, kControlInactivePart for inactive.
void HiliteControl(ControlRef control, ControlPartCode part);
ControlPartCode GetControlHilite(ControlRef control);
OSStatus ActivateControl(ControlRef control);
OSStatus DeactivateControl(ControlRef control);
Boolean IsControlActive(ControlRef control);
OSStatus EnableControl(ControlRef control);
OSStatus DisableControl(ControlRef control);
Boolean IsControlEnabled(ControlRef control);

void ShowControl(ControlRef control);
void HideControl(ControlRef control);
Boolean IsControlVisible(ControlRef control);
OSStatus SetControlVisibility(ControlRef control, Boolean visible, Boolean draw);

// Control data by tag (see the tags above); errDataNotSupported for a tag the control has not.
OSErr SetControlData(ControlRef control, ControlPartCode part, ResType tag, Size size,
                     const void* data);
OSErr GetControlData(ControlRef control, ControlPartCode part, ResType tag, Size bufferSize,
                     void* buffer, Size* actualSize);
OSErr GetControlDataSize(ControlRef control, ControlPartCode part, ResType tag, Size* size);
OSErr SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style);
OSErr GetControlFontStyle(ControlRef control, ControlFontStyleRec* style);
// The size the control would like for its title, kind and control size, at its top-left; the
// baseline of its title from the bottom (negative).
OSErr GetBestControlRect(ControlRef control, Rect* bestRect, SInt16* baselineOffset);

// Embedding. Every window has a root control holding the others; a control embedded in another
// moves, shows and hides with it and goes with it.
OSErr GetRootControl(WindowRef window, ControlRef* root);
OSErr CreateRootControl(WindowRef window, ControlRef* root);
OSErr EmbedControl(ControlRef control, ControlRef container);
OSErr GetSuperControl(ControlRef control, ControlRef* parent);
OSErr CountSubControls(ControlRef control, UInt16* count);
OSErr GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef* sub);  // from 1

// Geometry, local to the window; in a compositing window, local to the control's container.
void MoveControl(ControlRef control, short h, short v);
void SizeControl(ControlRef control, short width, short height);
Rect* GetControlBounds(ControlRef control, Rect* bounds);
void SetControlBounds(ControlRef control, const Rect* bounds);

// Pointer-sized, so that a control can name the object that owns it.
void SetControlReference(ControlRef control, long data);
long GetControlReference(ControlRef control);
void SetControlAction(ControlRef control, ControlActionUPP action);
ControlActionUPP GetControlAction(ControlRef control);
WindowRef GetControlOwner(ControlRef control);
EventTargetRef GetControlEventTarget(ControlRef control);
SInt16 GetControlKind(ControlRef control);  // the definition number

void SetControlPopupMenuHandle(ControlRef control, MenuRef menu);
MenuRef GetControlPopupMenuHandle(ControlRef control);
void SetControlPictureContent(ControlRef control, const ControlButtonContentInfo* content);

// Drawing into the window's port; the drawn part is flushed to the screen.
void DrawControls(WindowRef window);
void Draw1Control(ControlRef control);
void UpdateControls(WindowRef window, RgnHandle region);

// Hit testing; points local to the window. Hidden controls are never found; inactive ones
// answer kControlInactivePart (FindControl gives their control, the part 0).
ControlPartCode TestControl(ControlRef control, Point where);
ControlPartCode FindControl(Point where, WindowRef window, ControlRef* control);
ControlRef FindControlUnderMouse(Point where, WindowRef window, ControlPartCode* part);
// The window's controls, front (last made) first.
UInt16 CountControls(WindowRef window);
ControlRef GetIndexedControl(WindowRef window, UInt16 index);  // from 1, in making order

// Follows the mouse from a press at start until release. The part is shown pressed while the
// mouse is over it; the action (the control's own when action is (ControlActionUPP)-1) is
// called while the press lasts in an arrow or page part, and as the thumb moves with live
// tracking. The result is the part released in, 0 when released outside it. An automatic
// check box or radio button changes its value; a pop-up menu shows its menu and takes the pick.
ControlPartCode TrackControl(ControlRef control, Point start, ControlActionUPP action);
// TrackControl for standard controls; a custom control gets its click event instead.
ControlPartCode HandleControlClick(ControlRef control, Point where, EventModifiers modifiers,
                                   ControlActionUPP action);
OSStatus HandleControlSetCursor(ControlRef control, Point where, EventModifiers modifiers,
                                Boolean* cursorWasSet);

// ---- commands

// A push button (or bevel or picture button) with a command sends kEventCommandProcess with an
// HICommand (kHICommandFromControl, the id, the control) to its handlers when released over it;
// a pop-up button sends its pick as the item's command (kHICommandFromMenu, the menu and item).
OSStatus SetControlCommandID(ControlRef control, UInt32 commandID);
OSStatus GetControlCommandID(ControlRef control, UInt32* commandID);
// Sends the command to the user focus (the front window, then the application).
OSStatus ProcessHICommand(const HICommand* command);

// Pop-up buttons' menu: the owned one is disposed of with the control and when another replaces
// it. MenuRef data.
constexpr ResType kControlPopupButtonMenuRefTag = FOUR_CHAR_CODE("mhan");
constexpr ResType kControlPopupButtonOwnedMenuRefTag = FOUR_CHAR_CODE("omrf");

// ---- text, separators and group boxes

// Static text: the text (CFStringRef data: set copies it, get gives a new string the caller
// releases; or UTF-8 bytes), multi-line (wrapped at the width) or one line, truncated at the end
// or in the middle, or not at all (-1). The control font style's size, justification and
// foreground colour apply.
constexpr ResType kControlStaticTextTextTag = FOUR_CHAR_CODE("text");
constexpr ResType kControlStaticTextCFStringTag = FOUR_CHAR_CODE("cfst");
constexpr ResType kControlStaticTextIsMultilineTag = FOUR_CHAR_CODE("stim");  // Boolean
constexpr ResType kControlStaticTextTruncTag = FOUR_CHAR_CODE("trun");        // TruncCode
OSStatus CreateStaticTextControl(WindowRef window, const Rect* bounds, CFStringRef text,
                                 const ControlFontStyleRec* style, ControlRef* out);

// Edit text over TextEdit. The key filter sees each key before the field: blocked keys are
// dropped. A locked field shows its text and takes no typing.
enum : ControlPartCode { kControlEditTextPart = 5 };
typedef SInt16 ControlKeyFilterResult;
enum : ControlKeyFilterResult { kControlKeyFilterBlockKey = 0, kControlKeyFilterPassKey = 1 };
typedef ControlKeyFilterResult (*ControlKeyFilterProcPtr)(ControlRef control, SInt16* keyCode,
                                                         SInt16* charCode,
                                                         EventModifiers* modifiers);
typedef ControlKeyFilterProcPtr ControlKeyFilterUPP;
inline ControlKeyFilterUPP NewControlKeyFilterUPP(ControlKeyFilterProcPtr p) { return p; }
inline void DisposeControlKeyFilterUPP(ControlKeyFilterUPP) {}
struct ControlEditTextSelectionRec {
    SInt16 selStart;
    SInt16 selEnd;
};
constexpr ResType kControlEditTextTextTag = FOUR_CHAR_CODE("text");
constexpr ResType kControlEditTextCFStringTag = FOUR_CHAR_CODE("cfst");
constexpr ResType kControlEditTextKeyFilterTag = FOUR_CHAR_CODE("fltr");   // the procedure
constexpr ResType kControlEditTextLockedTag = FOUR_CHAR_CODE("lock");      // Boolean
constexpr ResType kControlEditTextSelectionTag = FOUR_CHAR_CODE("sele");   // selection rec
OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect* bounds, CFStringRef text,
                                      Boolean isPassword, const ControlFontStyleRec* style,
                                      ControlRef* out);

// A line across the longer side; a frame around a group of controls, its title at the top.
OSStatus CreateSeparatorControl(WindowRef window, const Rect* bounds, ControlRef* out);
OSStatus CreateGroupBoxControl(WindowRef window, const Rect* bounds, CFStringRef title,
                               Boolean primary, ControlRef* out);

// ---- tab controls

// A row of tabs over a content pane: the value is the chosen tab (from 1), the maximum the
// number of tabs. Each tab's title is its 'tabi' data, given per tab as the part (1 ... maximum).
// A click on another tab chooses it; the part released in is the tab's number.
struct ControlTabInfoRec {
    SInt16 version;      // 0
    SInt16 iconSuiteID;  // 0: none
    Str255 name;         // Pascal, UTF-8
};
static_assert(sizeof(ControlTabInfoRec) == 260);
constexpr ResType kControlTabInfoTag = FOUR_CHAR_CODE("tabi");
OSStatus CreateTabsControl(WindowRef window, const Rect* bounds, ControlSize size, ControlRef* out);
// The pane under the tabs, local to the window; paramErr for a control that is not tabs.
OSErr GetTabContentRect(ControlRef tabControl, Rect* contentRect);
// The tab (from 1) at a window-local point; 0 for none.
SInt16 TabAtPoint(ControlRef tabControl, Point where);

// ---- keyboard focus and the window's buttons

enum : ControlPartCode {
    kControlFocusNoPart = 0,
    kControlFocusNextPart = -1,
    kControlFocusPrevPart = -2,
};
// The control that types get in the window. The control losing it hears
// kEventControlSetFocusPart with kControlFocusNoPart, or the next or previous part when Tab or
// Shift-Tab moves it; the control gaining it hears its part. Only controls that take the focus
// (edit text) can have it: errCouldNotFocus otherwise.
constexpr OSStatus errCouldNotFocus = -30585;
OSErr SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part);
OSErr GetKeyboardFocus(WindowRef window, ControlRef* control);
OSErr ClearKeyboardFocus(WindowRef window);
// To the next (previous) visible, active control that takes the focus, in making order, round.
OSErr AdvanceKeyboardFocus(WindowRef window);
OSErr ReverseKeyboardFocus(WindowRef window);

// Return and Enter press the default button, Escape and command-period the cancel button, in a
// window of the standard handler (its command goes to the handlers as if clicked).
OSStatus SetWindowDefaultButton(WindowRef window, ControlRef control);
OSStatus SetWindowCancelButton(WindowRef window, ControlRef control);
OSStatus GetWindowDefaultButton(WindowRef window, ControlRef* control);
OSStatus GetWindowCancelButton(WindowRef window, ControlRef* control);

// ---- drag tracking (platform/dnd/Drag.h)

// A control with drag tracking gets the control drag events while a drag passes over it, in a
// window with automatic control drag tracking.
OSStatus SetControlDragTrackingEnabled(ControlRef control, Boolean tracks);
OSStatus IsControlDragTrackingEnabled(ControlRef control, Boolean* tracks);
