// The toolbox's Window Manager over our own screen: windows are placed, layered and framed by
// this layer inside the desktop of the screen window, and each owns a 32-bit port whose pixels
// the screen shows where they have been flushed or updated. All of it runs without a display;
// the screen window (Screen_qt.cpp) only shows what is here.
//
// Global coordinates: (0, 0) is the top-left of the screen, the menu bar is the strip at its top
// and the desktop lies below it. Window bounds are global; a port's coordinates are local to its
// window's content, (0, 0) at the content's top-left.
#pragma once

#include "platform/cg/CGContext.h"
#include "platform/core/MacTypes.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"

typedef struct OpaqueWindowPtr* WindowRef;
typedef WindowRef WindowPtr;
typedef struct OpaqueWindowGroupRef* WindowGroupRef;
typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef SInt16 WindowPartCode;
typedef UInt16 WindowRegionCode;

enum : WindowClass {
    kAlertWindowClass = 1,
    kMovableAlertWindowClass = 2,
    kModalWindowClass = 3,
    kMovableModalWindowClass = 4,
    kFloatingWindowClass = 5,
    kDocumentWindowClass = 6,
    kUtilityWindowClass = 8,
    kHelpWindowClass = 10,
    kToolbarWindowClass = 12,
    kPlainWindowClass = 13,
    kOverlayWindowClass = 14,
    kSimpleWindowClass = 18,
};

enum : WindowAttributes {
    kWindowNoAttributes = 0,
    kWindowCloseBoxAttribute = 1 << 0,
    kWindowHorizontalZoomAttribute = 1 << 1,
    kWindowVerticalZoomAttribute = 1 << 2,
    kWindowFullZoomAttribute = kWindowHorizontalZoomAttribute | kWindowVerticalZoomAttribute,
    kWindowCollapseBoxAttribute = 1 << 3,
    kWindowResizableAttribute = 1 << 4,
    kWindowSideTitlebarAttribute = 1 << 5,  // a floating window's title bar down its left side
    kWindowNoTitleBarAttribute = 1 << 9,     // the frame has no title bar (nor its boxes)
    kWindowDoesNotCycleAttribute = 1 << 15,  // left out when the program cycles its windows
    kWindowNoUpdatesAttribute = 1 << 16,
    kWindowNoActivatesAttribute = 1 << 17,
    kWindowCompositingAttribute = 1 << 19,  // drawn as a tree of views (HIView.h)
    kWindowNoShadowAttribute = 1 << 21,
    kWindowHideOnSuspendAttribute = 1 << 24,  // hidden while the application is in the background
    kWindowStandardHandlerAttribute = 1 << 25,
    kWindowLiveResizeAttribute = 1 << 28,
    kWindowIgnoreClicksAttribute = 1u << 29,
    // The layer never moves a window to keep it on the screen, so every window is unconstrained;
    // the bit is kept as given.
    kWindowNoConstrainAttribute = 1u << 31,
    kWindowStandardDocumentAttributes = kWindowCloseBoxAttribute | kWindowFullZoomAttribute |
                                        kWindowCollapseBoxAttribute | kWindowResizableAttribute,
    kWindowStandardFloatingAttributes = kWindowCloseBoxAttribute | kWindowCollapseBoxAttribute,
};

// FindWindow's answers.
enum : WindowPartCode {
    inDesk = 0,
    inNoWindow = 0,
    inMenuBar = 1,
    inSysWindow = 2,
    inContent = 3,
    inDrag = 4,
    inGrow = 5,
    inGoAway = 6,
    inZoomIn = 7,
    inZoomOut = 8,
    inCollapseBox = 11,
};

enum : WindowRegionCode {
    kWindowTitleBarRgn = 0,
    kWindowTitleTextRgn = 1,
    kWindowCloseBoxRgn = 2,
    kWindowZoomBoxRgn = 3,
    kWindowDragRgn = 5,
    kWindowGrowRgn = 6,
    kWindowCollapseBoxRgn = 7,
    kWindowStructureRgn = 32,
    kWindowContentRgn = 33,
    kWindowUpdateRgn = 34,
    kWindowGlobalPortRgn = 40,
};

enum : SInt16 { kDialogWindowKind = 2, kApplicationWindowKind = 8 };

constexpr OSStatus errInvalidWindowRef = -5600;
constexpr OSStatus errWindowDoesNotHaveProxy = -5602;

// Opens the screen window once the application object exists (and closes it when that ends);
// without one, windows live in memory only and waits sleep.
void InitWindows();

// Creation and disposal. The window starts hidden, with its content invalid.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes,
                         const Rect* contentBounds, WindowRef* outWindow);
void DisposeWindow(WindowRef window);  // accepts null
Boolean IsValidWindowPtr(WindowRef window);

void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
void ShowHide(WindowRef window, Boolean show);
Boolean IsWindowVisible(WindowRef window);
// Puts away every shown floating window, and brings back those it put away; calls nest, the
// outermost pair counting. A window hidden before stays hidden, one disposed of meanwhile is
// passed over.
OSStatus HideFloatingWindows();
OSStatus ShowFloatingWindows();

// Layering: floating windows stay above document windows, modal dialogs above both, overlays
// and help tags above all. A window moves only within its own layer.
void SelectWindow(WindowRef window);  // brings to front and activates
void BringToFront(WindowRef window);
void SendBehind(WindowRef window, WindowRef behind);  // null behind: to the back of its layer
WindowRef FrontWindow();             // the frontmost visible window, of any layer
WindowRef FrontNonFloatingWindow();  // the frontmost visible document or dialog window
WindowRef ActiveNonFloatingWindow();
WindowRef GetWindowList();  // the front of the list of all windows, visible or not
WindowRef GetNextWindow(WindowRef window);
WindowRef GetFrontWindowOfClass(WindowClass windowClass, Boolean mustBeVisible);
WindowRef GetNextWindowOfClass(WindowRef inWindow, WindowClass windowClass,
                               Boolean mustBeVisible);
void HiliteWindow(WindowRef window, Boolean hilite);
Boolean IsWindowHilited(WindowRef window);
Boolean IsWindowActive(WindowRef window);

// Activates or deactivates the window's look and tells it so, without reordering.
OSStatus ActivateWindow(WindowRef window, Boolean activate);

// Window groups. Every window is in a group: its class's until it is put in another. A group's
// level (the window levels below) orders its windows against those of other groups: a group
// without a level of its own takes its parent's. Overlays and help tags never become active,
// whatever their group; an overlay takes clicks only where its pixels are not clear, and only
// when it is a compositing window or has the standard handler.
enum : UInt32 {
    kWindowGroupAttrSelectAsLayer = 1 << 0,
    kWindowGroupAttrMoveTogether = 1 << 1,   // moving one member moves the others alike
    kWindowGroupAttrLayerTogether = 1 << 2,  // bringing one member forward brings them all
    kWindowGroupAttrSharedActivation = 1 << 3,
    kWindowGroupAttrHideOnCollapse = 1 << 4,
};
typedef SInt32 CGWindowLevel;
enum : CGWindowLevel {
    kCGNormalWindowLevel = 0,  // documents, dialogs that do not float, simple windows
    kCGFloatingWindowLevel = 3,
    kCGModalPanelWindowLevel = 8,
    kCGOverlayWindowLevel = 102,
};
WindowGroupRef GetWindowGroupOfClass(WindowClass windowClass);
OSStatus CreateWindowGroup(UInt32 attributes, WindowGroupRef* outGroup);
OSStatus SetWindowGroupParent(WindowGroupRef group, WindowGroupRef parent);
WindowGroupRef GetWindowGroupParent(WindowGroupRef group);
OSStatus GetWindowGroupAttributes(WindowGroupRef group, UInt32* outAttributes);
OSStatus SetWindowGroupLevel(WindowGroupRef group, CGWindowLevel level);
OSStatus GetWindowGroupLevel(WindowGroupRef group, CGWindowLevel* outLevel);
OSStatus ReleaseWindowGroup(WindowGroupRef group);
// Sets, then clears, attributes of a group that was made (not of the built-in ones).
OSStatus ChangeWindowGroupAttributes(WindowGroupRef group, UInt32 setTheseAttributes,
                                     UInt32 clearTheseAttributes);
OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group);
WindowGroupRef GetWindowGroup(WindowRef window);

// Opacity: the screen shows the window (frame and content) at this alpha, 0 to 1.
OSStatus SetWindowAlpha(WindowRef window, CGFloat alpha);
OSStatus GetWindowAlpha(WindowRef window, CGFloat* outAlpha);

// The colour a window's update is erased with before it is painted.
typedef SInt16 ThemeBrush;
enum : ThemeBrush {
    kThemeBrushDialogBackgroundActive = 1,
    kThemeBrushDialogBackgroundInactive = 2,
    kThemeBrushAlertBackgroundActive = 3,
    kThemeBrushUtilityWindowBackgroundActive = 22,
    kThemeBrushDocumentWindowBackground = 15,
    kThemeBrushWhite = -3,
    kThemeBrushBlack = -2,
    kThemeBrushFocusHighlight = 19,
    kThemeBrushPrimaryHighlightColor = -4,  // selected rows and text
    kThemeBrushButtonFrameActive = 27,
    kThemeBrushButtonFrameInactive = 28,
    kThemeBrushButtonFaceActive = 29,
    kThemeBrushButtonFaceInactive = 30,
    kThemeBrushButtonFacePressed = 31,
};
OSStatus SetThemeWindowBackground(WindowRef window, ThemeBrush brush, Boolean update);
// The brush's colour, 0xRRGGBB; false for a brush the layer does not know.
bool ThemeBrushColour(ThemeBrush brush, UInt32* rgb);

// The whole of a shown window drawn now, as an update of all of it would be: its paint event,
// then its views (a compositing window) or its update handler. False when no handler draws it,
// which leaves it invalid for the program's own update.
Boolean DrawWindowNow(WindowRef window);
// Whether the whole window still awaits an update, as a window made and not yet drawn does: its
// first update draws it whole, so a part drawn at once before it would be drawn again.
bool WindowAwaitsWholeUpdate(WindowRef window);

// The window's content as it is in its port now, a picture of the content's size (the caller
// releases it); null for no window. Shown windows are flushed first.
CGImageRef CreateWindowContentImage(WindowRef window);

// Hit testing, dragging, growing and the frame's boxes. The tracking calls run the Event
// Manager's tracking until the button is released.
WindowPartCode FindWindow(Point where, WindowRef* window);
// Moves the window with the mouse; the pointer stays within limit (the desktop when null).
// Selects the window first unless the command key is down.
void DragWindow(WindowRef window, Point start, const Rect* limit);
// Tracks the grow box; answers the new content size as (height << 16) | width, or 0 when
// unchanged. sizeConstraints: top, left the minimum height and width; bottom, right the maximum.
long GrowWindow(WindowRef window, Point start, const Rect* sizeConstraints);
// Tracks the grow box and resizes the window; true when its size changed. The minimum comes
// from sizeConstraints, else from the window's minimum-size event, else 32 x 32.
Boolean ResizeWindow(WindowRef window, Point start, const Rect* sizeConstraints,
                     Rect* newContentRect);
// True when the button is released inside the box that the press started in.
Boolean TrackGoAway(WindowRef window, Point start);
Boolean TrackBox(WindowRef window, Point start, WindowPartCode part);
// Toggles between the user state and the standard state (the desktop, inset).
void ZoomWindow(WindowRef window, WindowPartCode part, Boolean front);
OSStatus SetWindowStandardState(WindowRef window, const Rect* rect);
OSStatus SetWindowUserState(WindowRef window, const Rect* rect);

// Geometry. Bounds are global; content, structure or the title bar.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* bounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds);
OSStatus GetWindowRegion(WindowRef window, WindowRegionCode region, RgnHandle rgn);
void MoveWindow(WindowRef window, short h, short v, Boolean front);  // content's top-left
void SizeWindow(WindowRef window, short width, short height, Boolean update);
Rect* GetWindowPortBounds(WindowRef window, Rect* bounds);

// Titles, kinds and the program's reference constant.
void SetWTitle(WindowRef window, ConstStr255Param title);
void GetWTitle(WindowRef window, Str255 title);
void SetWRefCon(WindowRef window, long refCon);
long GetWRefCon(WindowRef window);
void SetWindowKind(WindowRef window, SInt16 kind);
SInt16 GetWindowKind(WindowRef window);
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setThese,
                                WindowAttributes clearThese);
OSStatus SetWindowModified(WindowRef window, Boolean modified);
Boolean IsWindowModified(WindowRef window);
// The creator and file type of the document a window stands for, kept with the window (the
// desktop shows no proxy icon of its own); domain is the file domain the types belong to.
OSStatus SetWindowProxyCreatorAndType(WindowRef window, OSType fileCreator, OSType fileType,
                                      SInt16 vRefNum);
OSStatus GetWindowProxyCreatorAndType(WindowRef window, OSType* fileCreator, OSType* fileType);

// Ports.
CGrafPtr GetWindowPort(WindowRef window);
WindowRef GetWindowFromPort(CGrafPtr port);
void SetPortWindowPort(WindowRef window);
// Between the current port's local coordinates and global ones; a port that is no window's
// counts as placed at (0, 0).
void LocalToGlobal(Point* point);
void GlobalToLocal(Point* point);

// The update region, local to the window. BeginUpdate limits drawing to it and empties it;
// EndUpdate gives the port back its whole visible region and shows what was drawn.
void InvalWindowRect(WindowRef window, const Rect* bounds);
void InvalWindowRgn(WindowRef window, RgnHandle region);
void ValidWindowRect(WindowRef window, const Rect* bounds);
void ValidWindowRgn(WindowRef window, RgnHandle region);
void BeginUpdate(WindowRef window);
void EndUpdate(WindowRef window);

EventTargetRef GetWindowEventTarget(WindowRef window);
// The window keys go to: the one set (a palette whose field has the focus), while it shows,
// else the front document or dialog window. Null sets it back to the front window.
OSStatus SetUserFocusWindow(WindowRef window);
WindowRef GetUserFocusWindow();
EventTargetRef GetUserFocusEventTarget();

// The screen: the whole screen window, the menu bar strip at its top and the desktop (the grey
// region, where windows go) below it.
void GetScreenBounds(Rect* bounds);
short GetMBarHeight();
RgnHandle GetGrayRgn();  // owned by the layer
OSStatus GetAvailableWindowPositioningBounds(void* device, Rect* bounds);
// The desktop as a region (the screen less the menu bar); copied into region.
OSStatus GetAvailableWindowPositioningRegion(void* device, RgnHandle region);
// The window system's screen is this size (the screen window calls it; tests may).
void SetScreenSize(short width, short height, short menuBarHeight);
// The screen window was resized by the user or the window system: the new size, and, when it
// changed, kEventAppAvailableWindowBoundsChanged queued for the application (reason 1, the
// bounds alone; the displays are the same).
void ScreenResized(short width, short height, short menuBarHeight);
constexpr UInt32 kAvailableBoundsChangedForWindowResize = 1;
// A display was added or removed, or another became the main one: reason 2, so the program
// recomputes its monitors and rebuilds its interface.
constexpr UInt32 kAvailableBoundsChangedForDisplays = 2;
// Queues kEventAppAvailableWindowBoundsChanged for the application with that reason.
void PostAvailableBoundsChanged(UInt32 reason);
// One frame of the display the screen window stands on, in seconds (1/60 until the window
// system says otherwise): what paints while the pointer moves is shown once a frame.
double GetScreenFrameSeconds();
void SetScreenFrameSeconds(double seconds);

// Frame metrics: how far the structure reaches beyond the content on each side. A window without
// a title bar has no frame at all.
struct WindowFrameMetrics {
    short titleBar;  // above the content (a side title bar's window has a one-pixel edge there)
    short left, right, bottom;
};
WindowFrameMetrics GetWindowFrameMetrics(WindowClass windowClass);
WindowFrameMetrics GetWindowFrameMetrics(WindowClass windowClass, WindowAttributes attributes);

// ---- modal loops for a window

// Runs the event loop for the window until QuitAppModalLoopForWindow: clicks in the program's
// other windows are refused, keys go to the window, its default and cancel buttons answer
// Return, Enter and Escape and their commands reach its handlers. Under a test answerer the
// loop is answered as a dialog: the answer's button 1 presses the default button, 2 (or cancel)
// the cancel button, another n the window's nth control. With the clock stopped and no input
// left to come, the loop ends with eventLoopTimedOutErr instead of waiting for ever.
OSStatus RunAppModalLoopForWindow(WindowRef window);
OSStatus QuitAppModalLoopForWindow(WindowRef window);
// The window whose modal loop runs innermost; null when none does.
WindowRef GetModalLoopWindow();
