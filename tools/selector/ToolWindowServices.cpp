/*
 * Connects the document window's and selector window's callbacks to the current tool, looked up at
 * each call so that a tool switch needs no new installation. State changes pass through a guard
 * that the window holds as an untyped pointer from begin to end.
 */
#include "tools/selector/ToolWindowServices.h"

#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/frame/DocWindow.h"
#include "window/objects/WindowObjects.h"

using Vexlo::Lumivar::Tools::CToolSelector;

void install_tool_doc_window_services(DocWindowServices& s) {
    s.reset_action = [] {
        if (auto* tool = CToolSelector::GetCurrentTool()) tool->ResetAction();
    };
    s.key = [](const DocEvent& event, bool down) {
        auto* tool = CToolSelector::GetCurrentTool();
        if (!tool) return;
        if (down)
            tool->OnKeyDown(event);
        else
            tool->OnKeyUp(event);
    };
    s.erase_ghost = [](LmvrEditArea* area, bool invalidate) {
        if (auto* tool = CToolSelector::GetCurrentTool()) tool->EraseGhost(area, invalidate);
    };
    // Goes through the selector rather than the current tool, so entered-over tools on the stack
    // draw too.
    s.draw_overlay = [](LmvrEditArea* area) { CToolSelector::Instance().DrawOverlay(area); };
    s.remove_overlay = [](LmvrEditArea* area) {
        if (auto* tool = CToolSelector::GetCurrentTool()) tool->RemoveOverlay(area);
    };
    s.set_arrow_cursor = [] { Vexlo::Lumivar::set_arrow_cursor(); };
    // The caller owns this guard and must hand it to state_change_end: until then it counts as
    // live, and its deletion is what restarts a finalized tool.
    s.state_change_begin = []() -> void* { return new CToolSelector::StateManager; };
    // No guard means no objection, so null is accepted.
    s.state_change_accept = [](void* change) {
        return !change || static_cast<CToolSelector::StateManager*>(change)->AcceptStateChange();
    };
    s.state_change_end = [](void* change) { delete static_cast<CToolSelector::StateManager*>(change); };
    s.click_activate = [](const DocEvent& e) { return !e.area || e.area->ClickActivate(e); };
    s.context_click = [](const DocEvent& e) {
        if (e.area) e.area->ContextClick(e);
    };
}

// The guard lasts just for the query: a tool finalized by it is restarted, if no other guard is
// live, before the caller receives the answer.
void install_tool_window_object_services() {
    set_state_change_query([] {
        CToolSelector::StateManager change;
        return change.AcceptStateChange();
    });
}
