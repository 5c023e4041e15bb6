// The transform tool's handle overlay: a transparent window over the document window's content
// that moves and layers with it and lets every click through to it, holding one view that draws
// the outline as two-tone dashed edges with square handles at their middles, round handles at
// the corners and a round handle with a cross-hair at the pivot.
#pragma once

#include "platform/events/CarbonEvents.h"
#include "platform/ui/HIView.h"
#include "platform/ui/MacWindows.h"

class CHandles;
class LmvrEditArea;

class CTransformOverlay {
public:
    CTransformOverlay() = default;
    ~CTransformOverlay() { Dispose(); }
    CTransformOverlay(const CTransformOverlay&) = delete;
    CTransformOverlay& operator=(const CTransformOverlay&) = delete;

    // Refreshes the outline's window points and the overlay for the area, when it is the
    // transform's own (own) and the handles are active: the first time it makes the overlay,
    // later it only asks its view to draw again (and follows a change of the content's size).
    void DrawOverlay(LmvrEditArea* area, LmvrEditArea* own, const CHandles& handles);
    // Releases everything; harmless when repeated.
    void Dispose();
    // Makes the overlay over the window's content when the window is the current edit area's
    // and no overlay exists; the overlay window.
    WindowRef CreateOverlayWindow(WindowRef window);

    WindowRef Window() const { return window_; }
    HIViewRef View() const { return view_; }
    const Point* Points() const { return points_; }

private:
    static OSStatus DrawEventHandler(EventHandlerCallRef call, EventRef event, void* tool);
    // The document window's content less the scroll bands, in global coordinates.
    static Rect ContentBounds(WindowRef window);

    WindowRef window_ = nullptr;
    WindowRef documentWindow_ = nullptr;
    WindowGroupRef group_ = nullptr;
    EventHandlerUPP function_ = nullptr;
    EventHandlerRef handler_ = nullptr;
    HIViewRef view_ = nullptr;
    Rect content_{0, 0, 0, 0};
    // The four corners and the centre, in the document window's coordinates.
    Point points_[5] = {};
};
