// One mouse or key event in a document window: the document, its edit area and window, the
// pointer in picture, window-local and global pixels, the modifiers and the time. A plain value
// that owns nothing; pressure and tilt are read from the point spooler instead.
#pragma once

#include "core/KVRect.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"

typedef struct OpaqueEventRef* EventRef;
class canvas;
class LmvrEditArea;
class LmvrDocWindow;

// A point of whole pixels; converted to the toolbox's point each coordinate is cut to 16 bits.
struct PixelPoint {
    SInt32 x = 0;
    SInt32 y = 0;
    PixelPoint() = default;
    PixelPoint(SInt32 h, SInt32 v) : x(h), y(v) {}
    explicit PixelPoint(Point p) : x(p.h), y(p.v) {}
    operator Point() const { return Point{SInt16(UInt16(y)), SInt16(UInt16(x))}; }
    bool operator==(const PixelPoint&) const = default;
};

// Window-local or global screen pixels.
struct WinPoint : PixelPoint {
    using PixelPoint::PixelPoint;
    operator TKVPoint() const { return TKVPoint{x, y}; }
    bool operator==(const WinPoint&) const = default;
};

// Picture pixels.
struct DocPoint : PixelPoint {
    using PixelPoint::PixelPoint;
    // 16.16 picture coordinates of the pixel's corner.
    void convert2fixed(long out[2]) const {
        out[0] = long(x) * 65536;
        out[1] = long(y) * 65536;
    }
    bool operator==(const DocPoint&) const = default;
};

class DocEvent {
public:
    DocEvent(const EventRecord& record, bool isLocal, bool useMainCanvas);
    DocEvent(WindowRef window, WinPoint point, bool isWindowPoint, unsigned long modifiers);
    explicit DocEvent(WindowRef window);
    DocEvent(const DocEvent&) = default;
    DocEvent& operator=(const DocEvent&) = default;

    void Initialize(WindowRef window);
    // A window-local point, or a global one converted in the window's port; the picture point
    // follows through the edit area's view. The area must be set.
    void SetFromWindowPoint(WinPoint point, bool isWindowPoint);
    // A null classic event at the local or the global point.
    void Export(EventRecord& record, bool local) const;

    WindowRef GetWindow() const { return window; }
    LmvrEditArea* GetArea() const { return area; }
    canvas* GetCanvas() const { return canvas_; }
    LmvrDocWindow* GetDocWindow() const;
    bool IsValid() const { return area && window && canvas_; }

    // The mouse location and then the modifiers of a Carbon event; the first error, else 0.
    static OSStatus GetMouseFromEvent(EventRef event, Point& where, unsigned long& modifiers);

    canvas* canvas_ = nullptr;
    LmvrEditArea* area = nullptr;
    WindowRef window = nullptr;
    DocPoint docPoint;
    WinPoint winPoint;
    WinPoint globalPoint;
    UInt32 modifiers = 0;
    UInt32 when = 0;
    bool fromPlayback = false;
};
