// The view of one document in its document window: the view transform (zoom, rotation,
// scroll position) kept in the document's view fields, every conversion between window,
// picture and raster space, the zoom steps, scrolling, the grey surround, the window title and
// the registry of edit areas by window with the current one.
#pragma once

#include <map>
#include <vector>

#include "core/KVRect.h"
#include "document/canvas/Canvas.h"
#include "document/view/View.h"
#include "platform/ui/MacWindows.h"

class LmvrDocWindow;
class DocEvent;
namespace Vexlo::Lumivar::Tools {
class CBrushGhost;
}
class IEventDelegate;

// Document-window margins: top, left, bottom, right.
struct PadMargins {
    SInt16 top, left, bottom, right;
};
extern const PadMargins PadArray[2];

// Width of the scroll-bar bands at the right and bottom of a document window.
constexpr short kScrollBarBand = 15;

class LmvrEditArea : public LmvrView {
public:
    LmvrEditArea(const TKVRect& bounds, canvas& doc, WindowRef window, bool brushCreator);
    ~LmvrEditArea() override;
    LmvrEditArea(const LmvrEditArea&) = delete;
    LmvrEditArea& operator=(const LmvrEditArea&) = delete;

    static LmvrEditArea* GetFromWindow(WindowRef window);
    static LmvrEditArea* GetFromPoint(Point global);
    static LmvrEditArea* GetCurrent() { return current_; }
    static void SetCurrent(LmvrEditArea* area) { current_ = area; }
    bool IsCurrent() const { return current_ == this; }

    canvas* GetCanvas() const { return doc_; }
    WindowRef GetWindow() const { return window_; }
    // The document window holding the area; installed by the window that makes it.
    LmvrDocWindow* GetDocWindow() const { return doc_window_; }
    void SetDocWindow(LmvrDocWindow* w) { doc_window_ = w; }
    const PadMargins& GetPad() const { return PadArray[doc_->brush_lab_canvas ? 1 : 0]; }

    virtual void UpdateCursor() {}
    // A press in the area run by the current tool as a click outside a dialog would be, until
    // its release: what a dialog that lets the artist paint on calls.
    virtual void TrackToolPress(const DocEvent&) {}
    virtual void draw_gray_area();
    virtual void move_window_real(Rect area, long dx, long dy);
    // What a scroll moves: the picture's box, or the whole edit rectangle when asked.
    Rect scrolled_rect() const;
    // The view moved by (dx, dy) raster pixels from where old was shown: the pixels kept are
    // scrolled and the rest invalidated.
    void scroll_shown(const Rect& old, long dx, long dy);

    // View transform.
    void set_view_transform();
    void set_view_transform_inval(bool invalidate);
    void set_view_transform_canvas();
    void compute_raster_rect();
    void compute_edit_rect();

    // Conversions through the document's view.
    void window_point_to_picture_point(const Point* in, Point* out) const;
    void window_point_to_picture_fixed(const Point* in, long* out) const;
    void window_fixed_to_picture_fixed(const long* in, long* out) const;
    void window_fixed_to_picture_fixed_vector(const long* in, long* out) const;
    void window_rect_to_picture_rect(const Rect* in, Rect* out) const;
    void picture_point_to_window_point(const Point* in, Point* out) const;
    void picture_point_to_window_fixed(const Point* in, long* out) const;
    void picture_fixed_to_window_fixed(const long* in, long* out) const;
    void picture_fixed_to_window_point(const long* in, Point* out) const;
    void picture_rect_to_window_rect(const Rect* in, Rect* out) const;
    void picture_rect_to_window_rect4(const Rect* in, long* out) const;
    void picture_fixed_to_raster_long(const long* in, long_point* out) const;
    void raster_bounding_longrect(const Rect* picture_rect, long_rect* out) const;
    void screen_bounding_rect(const Rect* picture_rect, Rect* out) const;
    void picture_to_window_pair(short* a, short* b) const;
    Fixed one_pixel() const;
    Fixed at_least_one_pixel() const;

    // Zoom steps.
    const std::vector<Fixed>& GetSnapToScaleFactors();
    Fixed GetNewScaleFactor(bool zoomIn);

    // Scrolling (raster pixels; scroll-bar units for MoveViewport).
    void move_window(long dx, long dy);
    // The picture anchor was moved by the caller: the pixels already shown are scrolled and only
    // the band they uncover is invalidated, or the whole area when the view moved further.
    void anchor_moved();
    void MoveViewport(int dx, int dy);

    void Invalidate() override;
    // A picture rectangle, invalidated through the document.
    void Invalidate(const TKVRect& r) override;
    // A window-local rectangle, clipped to the area's bounds.
    void InvalidateWindow(const Rect& r);

    void UpdateWindowTitle();
    // A click that activates the inactive window: false when it picked a colour, true when it
    // only activates.
    bool ClickActivate(const DocEvent& e);
    // The current tool's context menu at the click.
    void ContextClick(const DocEvent& e);
    // The document's stored settings taken up or put back, and its clone source switched.
    void OnActivate(bool active);
    // Every document window shows or hides its scroll bars.
    static void EditAreasShowScrollBars(bool show);
    // Everything drawn over the picture (rulers, overlays, guides).
    void DrawExtras();
    // The window box of the whole picture, clipped to the edit rectangle.
    const Rect& ScreenRect() const { return screen_rect_; }

    // The modal dialog's click handler (at most one; null clears). An area that goes away
    // first leaves every delegate that named it without an area, so their end touches nothing.
    void setModalDelegate(IEventDelegate* delegate);
    IEventDelegate* modalDelegate() const { return delegate_; }

    // The area's brush ghost, made on first request and made again as the other kind when the
    // enhanced-ghost preference changed; null when no ghost can be made.
    Vexlo::Lumivar::Tools::CBrushGhost* getBrushGhost();
    // The ghost taken off the screen and destroyed, while the window is still there to draw in.
    void dropBrushGhost();
    // The ghost as it is, without making one.
    Vexlo::Lumivar::Tools::CBrushGhost* cachedBrushGhost() const { return ghost_; }
    // The current area's ghost rebuilds its picture before it is next drawn.
    static void invalidateBrushGhost();

private:
    void bind_view();

    canvas* doc_;
    WindowRef window_;
    LmvrDocWindow* doc_window_ = nullptr;
    std::vector<Fixed> snap_factors_;
    Rect screen_rect_{0, 0, 0, 0};
    IEventDelegate* delegate_ = nullptr;
    Vexlo::Lumivar::Tools::CBrushGhost* ghost_ = nullptr;
    UInt8 ghost_kind_ = 0;  // 0 plain, 1 enhanced
    // Every delegate that names this area, installed now or replaced since.
    std::vector<IEventDelegate*> delegates_;
    friend class IEventDelegate;

    inline static LmvrEditArea* current_ = nullptr;
};

// What the area calls in subsystems above it, installed at start-up; unset entries do nothing.
struct EditAreaServices {
    // The document has a floating layer, or grid tracing is shown: scrolling moves the whole
    // edit rectangle.
    bool (*scroll_whole_edit_rect)(canvas* c) = nullptr;
    void (*inval_marquee_bits)(canvas* c) = nullptr;
    // Everything drawn over the picture after a scroll (rulers, overlays, guides).
    void (*draw_view_extras)(LmvrEditArea& area) = nullptr;
    // Window-title templates: item 369 holds "{percent}" and "{name}", item 368 a frame stack's
    // "%s" (its file name), "%d" (the frame shown) and "%ld" (its frames).
    TKVStringUTF8 (*title_template)(short item) = nullptr;
    // The document's frame stack: its file name, the current frame (0 up to the frame count, the
    // new-frame slot) and the frame count; false when the document shows no frame stack.
    bool (*frame_stack_title)(const canvas* c, TKVStringUTF8& name, SInt32& frame,
                              SInt32& count) = nullptr;
    // A file name cut to at most max characters for the title.
    void (*shorten_name)(TKVStringUTF8& name, unsigned long max) = nullptr;
    // The current tool; whether the brush picks a colour with Option (it neither samples the
    // clone source nor is a cloning brush); the dropper's press, loading several colours when
    // asked.
    short (*current_tool)() = nullptr;
    bool (*brush_picks_colour)() = nullptr;
    bool (*multi_color_loading)() = nullptr;
    void (*dropper_down)(const DocEvent& e, bool multiColour) = nullptr;
    // The brush ghost erased; the current tool's context menu shown and handled at the click.
    void (*erase_ghost)(LmvrEditArea& area) = nullptr;
    // The area's brush ghost: made of a kind (0 plain, 1 enhanced), destroyed, told its picture
    // is stale; the kind the preferences ask for. Unset: the area has no ghost.
    Vexlo::Lumivar::Tools::CBrushGhost* (*make_ghost)(LmvrEditArea& area, UInt8 kind) = nullptr;
    void (*destroy_ghost)(Vexlo::Lumivar::Tools::CBrushGhost* ghost) = nullptr;
    void (*invalidate_ghost)(Vexlo::Lumivar::Tools::CBrushGhost* ghost) = nullptr;
    UInt8 (*ghost_kind_preferred)() = nullptr;
    void (*tool_context_menu)(const EventRecord& click, short tool) = nullptr;
    // The auto-painting settings: the document's taken up (true) or the present ones stored
    // with it (false); the document's clone source switched.
    void (*activate_settings)(canvas* c, bool active) = nullptr;
    void (*switch_clone_source)(canvas* c, bool active) = nullptr;
    // The area's document window shows or hides its scroll bars.
    void (*show_scroll_bars)(LmvrEditArea& area, bool show) = nullptr;
};
void install_edit_area_services(const EditAreaServices* services);

