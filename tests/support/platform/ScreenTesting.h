// Test hooks of the screen window: input injected at screen (global) coordinates as the window
// system's own events, into the screen window's real input path; and a grab of what the screen
// shows, to pixels or to a PNG file that a person can look at. Needs InitWindows to have run.
// Pens go through TabletInjection.h, whose positions are then screen coordinates too.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// kind: kEventMouseDown, Up, Moved or Dragged; button 1 the primary, 2 the secondary.
bool InjectMouse(UInt32 kind, short h, short v, UInt32 modifiers = 0, UInt16 button = 1);
// Another program's drag of a text/uri-list dropped at the point: whether the screen window
// welcomed it and took the drop.
bool InjectFileDrop(short h, short v, const std::string& uriList);
// The same of a picture another program drags as PNG data.
bool InjectPictureDrop(short h, short v, const std::string& png);
// The double click the window system sends after a second quick press of the primary button.
bool InjectDoubleClick(short h, short v);
bool InjectWheel(short h, short v, int steps, UInt32 modifiers = 0);
// A key as the window system types it: the virtual key code's key, the character it types
// (what the window system's text would be; with the command key held it sends the control
// character, as keyboards do), and the modifiers held.
bool InjectKey(UInt8 keyCode, UInt32 character, UInt32 modifiers, bool down,
               bool autoRepeat = false);
// The modifier keys going from one set to the other, one key event each.
bool InjectModifierKeys(UInt32 before, UInt32 after);

// How often the screen window has painted itself, and how many pixels in all.
bool GetScreenPaints(long* paints, long long* area);
// The keyboard focus leaving the screen window and coming back, as the window system tells it
// when another window takes the input for a while; what follows from it is painted.
bool InjectScreenFocusOutAndIn();

struct ScreenPixels {
    int width = 0, height = 0;
    std::vector<UInt32> pixels;  // 0x00RRGGBB, row by row
    UInt32 at(int h, int v) const { return pixels[size_t(v) * size_t(width) + size_t(h)]; }
};
// Resizes the screen window as the user would (its menu bar and desktop follow); false when
// there is none.
bool ResizeScreenWindow(short width, short height);

// Renders the screen window as it is shown now.
bool GrabScreen(ScreenPixels* out);
bool GrabScreenToPNG(const std::string& path);
// What the screen window last put out, read from its backing store as it stands: nothing is
// painted for it, so a part changed in a port but never flushed or never painted shows as it was
// (GrabScreen renders the windows' shown pixels afresh). False without a backing store of pixels.
bool GrabScreenAsPutOut(ScreenPixels* out);

// What the display itself shows of the screen window, read back from the window system (the
// pixels a person sees, not a rendering of ours); false off screen or before it is shown.
bool GrabDisplay(ScreenPixels* out);
// Whether the window system shows the screen window now (mapped and exposed), and the name of
// the window system it runs on.
bool ScreenShownOnDisplay(std::string* windowSystem);
// Where the window system (and its window manager) put the screen window's client area, and the
// display's own rectangle, both in the display's coordinates; false before it is shown.
bool ScreenWindowOnDisplay(Rect* clientArea, Rect* display);
// Once a file dialog shows on the screen, presses its button titled `title` and sets *pressed;
// when none shows with that button within five seconds the dialog (if any) is cancelled, so a
// test never waits. Needs the application object only.
void PressFileDialogButtonWhenShown(const std::string& title, bool* pressed);

// What the file dialog showing now (over the screen window) shows, each with its box in screen
// coordinates: its custom area's items ("check box", "button", "text", "edit", "custom pop-up"
// at the entry shown and, while its list is open, "custom entry"), its type pop-up ("pop-up",
// the entry shown) and, while that is open, its entries ("entry"), the toolkit's own type
// pop-up while it shows ("toolkit pop-up"), its name field ("name"), its preview pane
// ("preview"), its buttons ("dialog button") and its folder ("folder", no box). False while
// none shows.
struct FileDialogShownItem {
    std::string kind;
    std::string text;
    Rect bounds{0, 0, 0, 0};
    bool checked = false;
    bool enabled = true;
};
bool ScreenFileDialogItems(std::vector<FileDialogShownItem>* out);
// Where the file dialog's list shows the entry of that name (scrolled to it); false while it is
// not listed.
bool ScreenFileDialogEntryBounds(const std::string& name, Rect* bounds);
// The names the file dialog's list shows, in its order; false while no file dialog shows.
bool ScreenFileDialogEntries(std::vector<std::string>* names);

// Calls step every 50 ms (or as often as asked) from the window system's own event handling,
// whichever loop of the program pumps it (a wait, a tracking loop, a stroke reading the pen),
// until it returns false. Needs the application object only.
void RepeatFromWindowSystem(bool (*step)(), int milliseconds = 50);

// Where the item (from 1, separators counted) of the pop-up menu shown now lies on the screen,
// and the menu's font size in pixels; false while no pop-up menu shows.
bool ScreenPopUpMenuItemBounds(int item, Rect* bounds, int* fontSize = nullptr);

// The titles the menu bar strip shows, left to right.
std::vector<std::string> ScreenMenuBarTitles();
// The same, a disabled title in brackets: "[Edit]".
std::vector<std::string> ScreenMenuBarTitlesAndEnabling();

// PNG files of 8-bit RGB pixels, through libpng.
bool WritePixelsPNG(const ScreenPixels& pixels, const std::string& path);
bool ReadPixelsPNG(const std::string& path, ScreenPixels* out);

// The screen window's cursor: blank, one of the window system's shapes, or pixels of ours.
struct ScreenCursorState {
    bool blank = false;
    bool pixels = false;
    int hotH = 0, hotV = 0;
};
bool GetScreenCursor(ScreenCursorState* out);

// The peer that showing a port's flushed pixels is measured against: a plain QPainter drawImage
// of a 32-bit image of the rectangle's size into a 32-bit image of the screen's size; with an
// opacity below 1, of an image with alpha at that opacity.
class DrawImagePeer {
public:
    DrawImagePeer(int width, int height, int sourceWidth, int sourceHeight, double opacity = 1);
    ~DrawImagePeer();
    DrawImagePeer(const DrawImagePeer&) = delete;
    DrawImagePeer& operator=(const DrawImagePeer&) = delete;
    void Draw(short left, short top);

private:
    struct Images;
    Images* images_;
};
