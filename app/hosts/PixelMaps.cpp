/*
 * Builds and frees pixel maps whose handle, header and colour table share one allocation, swaps in
 * a temporary graphics device, and does rectangle arithmetic, window updates and a short
 * animation. The map makers go through new_map, and the functions that redirect a map go through
 * point_header, which leaves ownership alone. enter_mode and leave_mode work as a pair around one
 * saved device.
 */
#include "app/hosts/PixelMaps.h"

#include <algorithm>
#include <new>

#include "app/resources/InstallPictures.h"
#include "palettes/classic/PaletteToolTips.h"
#include "platform/cg/CGContext.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/MacWindows.h"
#include "window/objects/WindowObjects.h"

namespace {

// The handle's master pointer, the map and the map's colour table live in one block; the pixels
// the map made are a separate plain block, marked so free_pixmap knows them from a caller's.
struct MapBlock {
    // Must stay the first member: the handle given out is this field's address, and block_of casts
    // it straight back to the block.
    PixMapPtr master;
    PixMap map;
    CTabPtr table_master;
    ColorTable table;
    // Remembers the map's own buffer even after baseAddr is pointed elsewhere; null for the empty
    // maps.
    Ptr own_pixels;
};

MapBlock* block_of(PixMap** map) { return reinterpret_cast<MapBlock*>(map); }

// Returns null for a negative size or when memory runs out. A size of zero is allowed.
PixMapHandle new_map(short rows, short columns, bool eight_bit, bool with_pixels) {
    if (rows < 0 || columns < 0) return nullptr;
    auto* b = new (std::nothrow) MapBlock{};
    if (!b) return nullptr;
    b->master = &b->map;
    b->table_master = &b->table;
    PixMap& m = b->map;
    if (eight_bit) {
        m.pixelType = 0;
        m.pixelSize = 8;
        m.cmpCount = 1;
        m.cmpSize = 8;
        m.pixelFormat = 8;
        b->table.ctFlags = 0;
        b->table.ctSize = 255;
        // A grey ramp: multiplying by 257 spreads 0 to 255 over the full 16 bits, so 255 becomes
        // 65535.
        for (int i = 0; i < 256; ++i)
            b->table.ctTable[i] = {short(i), {UInt16(i * 257), UInt16(i * 257), UInt16(i * 257)}};
        m.pmTable = &b->table_master;
    } else {
        m.pixelType = 16;
        m.pixelSize = 32;
        m.cmpCount = with_pixels ? 3 : 4;
        m.cmpSize = 8;
        m.pixelFormat = kPixelFormatBGRA;
    }
    if (with_pixels) {
        // Rows of 8-bit maps are padded to an even length: 5 columns take 6 bytes, against 20 in a
        // 32-bit map.
        const SInt32 row_bytes = eight_bit ? (columns + 1) & ~1 : SInt32(columns) * 4;
        m.bounds = {0, 0, rows, columns};
        m.rowBytes = row_bytes | kPixMapFlag;
        const Size bytes = Size(row_bytes) * rows;
        b->own_pixels = NewPtr(bytes);
        // A null pointer counts as failure only when bytes were asked for, so an empty map still
        // succeeds.
        if (!b->own_pixels && bytes > 0) {
            delete b;
            return nullptr;
        }
        m.baseAddr = b->own_pixels;
    } else {
        m.rowBytes = kPixMapFlag;
    }
    return &b->master;
}

// Rewrites the header without touching own_pixels, so pixels lent by a caller remain the caller's
// to free.
void point_header(PixMap** map, short rows, short columns, SInt32 row_bytes, Ptr pixels) {
    if (!map || !*map) return;
    PixMap& m = **map;
    m.bounds = {0, 0, rows, columns};
    m.rowBytes = row_bytes | kPixMapFlag;
    m.baseAddr = pixels;
}

}  // namespace

PixMapHandle make_pixmap(short rows, short columns) { return new_map(rows, columns, false, true); }
PixMapHandle make_empty_pixmap() { return new_map(0, 0, false, false); }
PixMapHandle make_pixmap_8(short rows, short columns) { return new_map(rows, columns, true, true); }
PixMapHandle make_empty_8_bit_pixmap() { return new_map(0, 0, true, false); }

void dummy_up_pixmap(PixMap** map, short rows, short columns, unsigned long* pixels) {
    point_header(map, rows, columns, SInt32(columns) * 4, reinterpret_cast<Ptr>(pixels));
}

// Rows are taken as packed, 5 columns being 5 bytes apart, unlike the even padding of
// make_pixmap_8.
void dummy_up_8_bit_pixmap(PixMap** map, short rows, short columns, char* pixels) {
    point_header(map, rows, columns, columns, pixels);
}

// Nothing is reallocated: the current buffer must already hold rows * columns * 4 bytes.
void adjust_pixmap(PixMap** map, short rows, short columns) {
    if (!map || !*map) return;
    point_header(map, rows, columns, SInt32(columns) * 4, (*map)->baseAddr);
}

// Takes only maps made by new_map, since it casts the handle back to its block. The result is 0 in
// every case.
short free_pixmap(PixMap** map) {
    if (!map) return 0;
    MapBlock* b = block_of(map);
    if (b->own_pixels) DisposePtr(b->own_pixels);
    delete b;
    return 0;
}

namespace {
// One slot, so a second enter_mode must wait until leave_mode has run.
GDHandle save_gdevice = nullptr;

struct DeviceBlock {
    // First for the same reason as in MapBlock: leave_mode casts the device handle back to the
    // block.
    GDPtr master;
    GDevice device;
    PixMapHandle map;
};
}  // namespace

GDHandle enter_mode() {
    auto* b = new DeviceBlock{};
    b->master = &b->device;
    b->map = make_empty_pixmap();
    PixMap& m = **b->map;
    m.bounds = {-4000, -4000, 4000, 4000};
    m.rowBytes = 16000 | kPixMapFlag;
    m.cmpCount = 4;
    b->device.gdType = 2;
    b->device.gdFlags = short(0xC001);
    b->device.gdRect = m.bounds;
    b->device.gdPMap = b->map;
    // The current device has to be saved before it is replaced.
    save_gdevice = GetGDevice();
    SetGDevice(&b->master);
    return &b->master;
}

// A null device frees nothing but still restores the saved one.
void leave_mode(GDHandle device) {
    if (device) {
        auto* b = reinterpret_cast<DeviceBlock*>(device);
        free_pixmap(b->map);
        delete b;
    }
    SetGDevice(save_gdevice);
    save_gdevice = nullptr;
}

// The result replaces b. Rectangles that do not meet give an inverted one: 0 to 10 with 20 to 30
// yields left 20, right 10.
void intersect_rect(const Rect* a, Rect* b) {
    b->top = std::max(a->top, b->top);
    b->left = std::max(a->left, b->left);
    b->bottom = std::min(a->bottom, b->bottom);
    b->right = std::min(a->right, b->right);
}

// The result replaces b. Empty rectangles are not skipped, so one at the origin stretches the
// result to the origin.
void merge_rect(const Rect* a, Rect* b) {
    b->top = std::min(a->top, b->top);
    b->left = std::min(a->left, b->left);
    b->bottom = std::max(a->bottom, b->bottom);
    b->right = std::max(a->right, b->right);
}

// Negative amounts grow the rectangle.
void inset_rect(Rect* r, short h, short v) {
    r->top = short(r->top + v);
    r->left = short(r->left + h);
    r->bottom = short(r->bottom - v);
    r->right = short(r->right - h);
}

void offset_rect(Rect* r, short h, short v) {
    r->top = short(r->top + v);
    r->left = short(r->left + h);
    r->bottom = short(r->bottom + v);
    r->right = short(r->right + h);
}

// Trims r to the limit and moves the same edges of twin by equal amounts, keeping a source and its
// destination in step at equal scale. With r.left at -5, limit.left at 0 and twin.left at 10,
// twin.left becomes 15. In each step twin goes first, because the amount is measured from r's old
// edge.
void parallel_clip_rect(Rect* r, Rect* twin, const Rect* limit) {
    if (r->top < limit->top) twin->top = short(twin->top + limit->top - r->top), r->top = limit->top;
    if (r->left < limit->left)
        twin->left = short(twin->left + limit->left - r->left), r->left = limit->left;
    if (r->bottom > limit->bottom)
        twin->bottom = short(twin->bottom - (r->bottom - limit->bottom)), r->bottom = limit->bottom;
    if (r->right > limit->right)
        twin->right = short(twin->right - (r->right - limit->right)), r->right = limit->right;
}

// Edges that merely touch do not count: 0 to 10 and 10 to 20 do not overlap.
bool rects_overlap(const Rect* a, const Rect* b) {
    return a->top < b->bottom && b->top < a->bottom && a->left < b->right && b->left < a->right;
}

// True means the update was put off: an edit window is left undrawn while edit_null_active holds,
// and without BeginUpdate its update region stays pending.
bool DoUpdateEvent(EventRecord* event) {
    if (!event) return false;
    auto window = reinterpret_cast<WindowRef>(event->message);
    // A tooltip left up would lie over what the update redraws; the tooltip's own update then
    // has nothing left to draw.
    if (get_tool_tips_on() && get_global_tool_tip()) {
        // Compared before the disposal, while the tooltip can still be identified as the event's
        // window.
        const bool own = get_global_tool_tip() == window;
        dispose_global_tool_tip();
        if (own) return false;
    }
    WindowObject* object = find_object(window);
    if (member(object, kWindowObjectEditWindow) && edit_null_active()) return true;
    // Runs even for a window without an object, because an update region that is never cleared
    // keeps producing update events.
    BeginUpdate(window);
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(window);
    if (object) object->draw(event);
    SetPort(saved);
    EndUpdate(window);
    return false;
}

// Blocks the caller for the whole animation, five frames of 4 ticks, about a third of a second.
bool ShowPoof(Point where, float size) {
    // Five frames stacked top to bottom.
    CGImageRef image = install_folder_picture("poof.png");
    if (!image) return false;
    constexpr int kFrames = 5;
    float width = float(CGImageGetWidth(image));
    float height = float(CGImageGetHeight(image) / kFrames);
    // Shrinks only frames wider than size: a 64 by 64 frame at size 32 becomes 32 by 32, while one
    // 64 wide and 20 high stays as it is.
    if (size > 0 && size < width) {
        const float full = height;
        height = std::min(height, size);
        if (full > size) width = size;
    }
    Rect bounds;
    bounds.top = short(where.v - int(height * 0.5f));
    bounds.left = short(where.h - int(0.5f * width));
    bounds.bottom = short(bounds.top + int(height));
    bounds.right = short(bounds.left + int(width));
    WindowRef window = nullptr;
    if (height < 1 || width < 1 ||
        CreateNewWindow(kOverlayWindowClass, kWindowIgnoreClicksAttribute | kWindowNoShadowAttribute,
                        &bounds, &window) != noErr ||
        !window) {
        CGImageRelease(image);
        return false;
    }
    ShowWindow(window);
    CGrafPtr port = GetWindowPort(window);
    // Each step shows the next frame: the whole strip drawn one frame higher.
    for (int frame = 0; frame < kFrames; ++frame) {
        CGContextRef c = nullptr;
        if (QDBeginCGContext(port, &c) == noErr && c) {
            // Clears the previous frame, which would otherwise show through transparent parts of
            // the next.
            CGContextClearRect(c, CGRectMake(0, 0, width, height));
            // The context's y runs upwards: frame 0, the strip's top, shows first.
            const float y = height - kFrames * height + frame * height;
            CGContextDrawImage(c, CGRectMake(0, y, width, kFrames * height), image);
            QDEndCGContext(port, &c);
        }
        QDFlushPortBuffer(port, nullptr);
        Delay(4, nullptr);  // 1/15 second
    }
    DisposeWindow(window);
    CGImageRelease(image);
    return true;
}
