// The edit area as a live control in its document window: a custom control over the area's
// bounds whose events make painting happen. A click becomes a document event for the
// edit-window handlers and is tracked until the release; the control draws the area, sets the
// cursor and passes moves on; a one-shot cursor timer keeps the painting cursor right while the
// pointer rests over the picture.
#pragma once

#include "platform/events/CarbonEvents.h"
#include "platform/ui/Controls.h"
#include "window/document/EditArea.h"

struct CompositeServices;

class LmvrMacEditArea : public LmvrEditArea {
public:
    LmvrMacEditArea(const TKVRect& bounds, canvas& doc, WindowRef window, bool brushCreator);
    ~LmvrMacEditArea() override;

    // Makes the control (registering its class on first use) and the cursor timer.
    void Create() override;
    void Show(bool show) override;
    void BoundsChanged() override;
    // Arms the cursor timer to fire 0.1 s from now.
    void UpdateCursor() override;
    void TrackToolPress(const DocEvent& press) override;

    ControlRef GetControlRef() const { return control_; }
    bool IsDrawing() const { return drawing_; }
    // The area whose control this is; null for any other control.
    static LmvrMacEditArea* FromControl(ControlRef control);

    static OSStatus ControlCallback(EventHandlerCallRef call, EventRef event, void* data);
    // The action while a click is tracked: the current tool moves, other windows repaint.
    static void Track(ControlRef control, ControlPartCode part);
    static void CursorUpdateTimer(EventLoopTimerRef timer, void* area);

    // The class identifier of the control.
    static constexpr const char* kClassID = "com.vexlo.lumivar.editarea";

private:
    OSStatus Click(EventRef event);
    // The brush tool's held point follows every move the tracking reads until the release; e
    // becomes the release, where the point was let go.
    void FollowHeldPoint(DocEvent& e);

    ControlRef control_ = nullptr;
    EventLoopTimerRef timer_ = nullptr;
    bool drawing_ = false;
};

// Compositing draws an edit area's document into its window's port.
void install_edit_area_composite_services(CompositeServices& s);
