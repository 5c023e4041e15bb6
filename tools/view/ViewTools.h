// The tools that change the view: the magnifier (31), the hand (32) and the page rotation (33).
#pragma once

#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

class CMagnifierTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
};

// The dropper (29): a press picks the colour under the pointer, and while the button is held
// the edit window hands the moves and the release to the dropper.
class CDropperTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
};

class CHandTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    // A whole drag of the hand for a tool that lends it: the press, the moves until the
    // release and the release, then the cursor restored and the window drawn again.
    void UseTool(const DocEvent& event) override;
    // The picture is not drawn while the hand drags it.
    bool IsDrawAbortable() override { return !dragging; }

    bool dragging = false;
};

class CRotateTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
};

// The hand's last and first positions (window points) and the tick of its press.
extern Point hand_last, hand_start;
extern UInt32 hand_down_ticks;

// Makes the tool selector create these classes for their ids.
void register_view_tools();

}  // namespace Vexlo::Lumivar::Tools
