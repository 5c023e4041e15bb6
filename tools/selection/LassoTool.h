// The lasso (6) draws a selection outline by hand while the button is held; the polygon tool
// (7) is the lasso with straight edges between clicks always allowed: a rubber-band line
// follows the pointer from the last point, and a double click, a click on the start point or a
// key finishes the outline. Option held while lassoing gives straight edges too.
#pragma once

#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

constexpr short kLassoTool = 6, kPolygonTool = 7;

class CLassoTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    void BeginTool(short) override {}
    void EndTool(short) override { End(nullptr); }
    void AbortAction() override { End(nullptr); }
    void StopAction() override {}
    void ResetAction() override { End(nullptr); }
    void ResetTool() override { End(nullptr); }
    void OnKeyDown(const DocEvent& event) override;
    void OnKeyUp(const DocEvent& event) override;
    virtual void SetMixedMode(bool on) { mixed = on; }

    bool IsDrawing() const { return active; }
    bool IsMixed() const { return mixed; }
    // The rubber band's ends (picture points) and whether they are set.
    DocPoint LineStart() const { return lineStart; }
    DocPoint LineEnd() const { return lineEnd; }
    bool LineAnchored() const { return anchored; }

protected:
    bool active = false;
    SInt32 style = 0;
    UInt32 lastClickTime = 0;
    WinPoint lastClick;
    DocPoint start, lineStart, lineEnd;
    bool anchored = false;
    bool mixed = false;
    LmvrEditArea* area = nullptr;
    bool collecting = false;

private:
    void Start(const DocEvent& event);
    void Collect(const DocEvent& event);
    // Finishes the outline with an event, abandons it without.
    void End(const DocEvent* event);
    void EraseBand();
};

class CPolygonSelectionTool : public CLassoTool {
public:
    CPolygonSelectionTool() { mixed = true; }
    void SetMixedMode(bool) override { mixed = true; }
};

// The lasso's code of an event: from the property bar's selection mode 2 (subtract) for 0, 3
// (add) for 1, else 0 (new); option 2, shift 3, the adjust class 4 (not on a Brush Creator
// pad), shift + option 5 (the dropper).
short lasso_code(const DocEvent& event);

// Draws the line between two picture points of the area's window in exclusive-or; drawn again
// it is gone. Counts the lines drawn.
void xor_line(LmvrEditArea& area, const DocPoint& from, const DocPoint& to);
int xor_lines_drawn();

void register_lasso_tools();

}  // namespace Vexlo::Lumivar::Tools
