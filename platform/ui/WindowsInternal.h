// What the Window Manager tells the Event Manager and the screen window; not for the program.
#pragma once

#include <string>
#include <vector>

#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"

// The Event Manager's side.
// The next update event, front to back; with remove set, a window whose handlers draw it is
// done with and the next is looked for.
bool WMNextUpdate(EventMask mask, bool remove, EventRecord* event);
// Shows every port's flushed pixels on the screen.
void WMShowFlushed();
// The mouse is at this global point: crossing a tracking region's edge queues its events.
void WMMouseAt(Point global, bool onScreen);
// The window groups the program made (CreateWindowGroup) and has not released, oldest first.
std::vector<WindowGroupRef> WMMadeGroups();
// The application went into the background or came back: windows that hide while it is away
// hide and show again.
void WMApplicationActive(bool active);
// A global point in a window's own coordinates: from the top-left of its structure (of its
// content, in a window without a frame).
HIPoint WMWindowMouseLocation(WindowRef window, double h, double v);
// Paints a window's invalid part, over its theme background, through its paint event: a
// compositing window then draws its views, and it and an overlay without the standard handler
// are done with (true). Any other window keeps its update for its update event.
bool WMPaintWindow(WindowRef window);
// The window's theme background as the colour its controls and items erase with: false (and
// white) for a window without one.
bool WMWindowBackground(WindowRef window, RGBColor* colour);

// The Control Manager's side of a window's standard handler. A press in the content goes to
// the control under it: a custom control gets its click event, a standard one is tracked;
// eventNotHandledErr when no enabled control is there. A control under the pointer sets the
// cursor: true when it did.
OSStatus ControlContentClick(WindowRef window, Point global, UInt32 modifiers);
bool ControlSetCursorAt(WindowRef window, Point global, UInt32 modifiers);

// Help tags: the mouse is at the global point over the window (null: over none); the tag and
// its hover timer go.
void HelpTagsMouseAt(Point global, WindowRef under);
// The window is going: the Drag Manager forgets its automatic drag tracking.
void DragForgetWindow(WindowRef window);

// The screen window's side.
struct ScreenHooks {
    void (*invalidate)(const Rect& global) = nullptr;  // that part of the screen changed
    void (*cursorChanged)() = nullptr;
};
void SetScreenHooks(const ScreenHooks& hooks);
void ScreenInvalidate(const Rect& global);

struct WindowPaintInfo {
    WindowRef window;
    WindowClass windowClass;
    WindowAttributes attributes;
    Rect structure, content;  // global
    bool hilited, modified;
    std::string title;  // UTF-8
    const PixMap* pixels;  // what has been flushed of the port
    CGFloat alpha;         // the whole window's opacity
    bool opaque;           // an overlay whose pixels are all opaque: it hides what lies beneath
};
// The visible windows, back to front, as the screen draws them.
std::vector<WindowPaintInfo> WMVisibleWindowsBackToFront();
// The frame's parts of a window, global (empty rectangles where it has none).
struct WindowFrameParts {
    Rect titleBar, closeBox, zoomBox, growBox, collapseBox;
    bool sideTitleBar;
};
WindowFrameParts WMFrameParts(WindowRef window);
// While the grow box of a window without live resize is dragged: the outline of the structure
// the window would take (global); false at other times.
bool WMResizeOutline(Rect* outline);
// The frame box held down at the moment (inGoAway, inZoomIn, inZoomOut), else 0.
WindowPartCode WMPressedPart(WindowRef window);
