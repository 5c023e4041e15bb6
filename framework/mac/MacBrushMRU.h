// The brush drawer's column of recent and favourite brushes on this platform: a user pane paints
// the two rounded areas behind the buttons (the recent brushes on top, the favourites below),
// the favourites take brushes dropped from the brush list or from themselves in the drawer's
// flavour, and a favourite dragged out is removed unless it is dropped back, which moves it.
#pragma once

#include "framework/controls/BrushMRU.h"
#include "framework/mac/DragDrop.h"
#include "framework/mac/DrawerDrag.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Brush_MRU : public Framework::Brush_MRU, public DragDrop::Mac::DragArea {
public:
    explicit Brush_MRU(IFrameworkObject* parent)
        : Framework::Brush_MRU(parent), DragDrop::Mac::DragArea(this) {}
    ~Brush_MRU() override;

    void create() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::Brush_MRU::moveAndSize;
    void invalidate() override;
    bool pointInFavorites(long x, long y, bool global) override;
    long indexInFavorites(long x, long y, bool global) override;
    void onDrag(const Framework::Button* button) override;

    // The first flavour 'brus' of the drawer's size in a drag this program's drawer started,
    // whose brush passes the check; the caller deletes it. The point, when asked for, is the
    // drag's mouse (global).
    Mac_DrawerDragData* getDrawerDragData(DragRef drag, ::Point* point);

    // IMacObject
    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return false; }

    OSStatus controlEventHandler(EventHandlerCallRef call, EventRef event) override;
    OSStatus onDragEnter(DragRef drag, bool& accept) override;
    OSStatus onDragLeave(DragRef drag) override;
    OSStatus onDragWithin(DragRef drag) override;
    OSStatus onDragReceive(DragRef drag) override;

    // Paints the areas into the window's port, then the buttons.
    void redraw();
    void onDraw();

protected:
    NativePicture* makePreview(const std::vector<UInt32>* pixels) override;

private:
    // A window point from a global one, when global is set.
    ::Point local(long x, long y, bool global);

    ControlRef mControl = nullptr;
    // The drag over the column was taken on entering: only then is a placeholder shown.
    bool mAccepting = false;
};

// Adds a rectangle with corners of quarter ellipses ovalWidth x ovalHeight to the current path;
// a plain rectangle when either is 0.
void CreateRoundedRectPath(CGContextRef context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight);

}  // namespace Vexlo::Lumivar::Framework::Mac
