/*
 * Keeps one owned current tool and a stack of tools set aside while another is entered. Tools come
 * from a table of registered makers, with built-in classes for ids that have none. A switch ends
 * and destroys the old tool, while entering stacks it so that leaving can bring it back.
 * State-change guards share a live count, which decides who may ask the tool and when it restarts.
 */
#include "tools/selector/ToolSelector.h"

#include <new>

#include "tools/brush/BrushTool.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

// Indexed by the id itself, so entry 0 stays null. It is zeroed before any constructor runs, which
// lets g_Tool's constructor read it during start-up.
CToolSelector::ToolMaker g_makers[kLastToolId + 1] = {};

CTool* make_default(short id) {
    switch (id) {
        case 1: return new (std::nothrow) CBrushTool;
        case 2: return new (std::nothrow) CFloaterAdjusterTool;
        case 10: return new (std::nothrow) CPathAdjusterTool;
        case 16:
        case 34: return new (std::nothrow) CDirectSelectionTool;
        default: return new (std::nothrow) CTool;
    }
}

void refresh_underpainting() {
    if (tool_services().update_underpainting_controls)
        tool_services().update_underpainting_controls();
}

}  // namespace

CToolSelector CToolSelector::g_Tool;

CToolSelector::CToolSelector() : currentTool(CreateTool(1)) {}
CToolSelector::~CToolSelector() = default;

void CToolSelector::RegisterToolClass(short id, ToolMaker maker) {
    if (id >= kFirstToolId && id <= kLastToolId) g_makers[id] = maker;
}

// The caller owns the result. The id is stored after construction, so one class can serve several
// ids, as with 16 and 34.
CTool* CToolSelector::CreateTool(short id) {
    if (id < kFirstToolId || id > kLastToolId) return nullptr;
    CTool* tool = g_makers[id] ? g_makers[id]() : make_default(id);
    if (tool) tool->toolId = id;
    return tool;
}

short CToolSelector::SetNewTool(short id) {
    const short oldId = CurrentTool();
    if (currentTool && id == oldId) {
        refresh_underpainting();
        return CurrentTool();
    }
    // Made before the old tool ends, so that a refused id or a failed allocation leaves a
    // current tool in place.
    std::unique_ptr<CTool> next(CreateTool(id));
    if (!next) return CurrentTool();
    // EndTool hears the incoming id; the assignment then destroys the old tool, so BeginTool gets
    // just its id.
    if (currentTool) currentTool->EndTool(id);
    currentTool = std::move(next);
    currentTool->BeginTool(oldId);
    if (LmvrEditArea* area = LmvrEditArea::GetCurrent()) area->UpdateCursor();
    refresh_underpainting();
    return CurrentTool();
}

// A tool that agrees to be suspended is stacked without EndTool; otherwise it must accept
// QueryEndTool and is ended. With tool 1 current, EnterTool(10) stacks 1; LeaveTool then sends
// EndTool(1) to tool 10, and tool 1 gets BeginTool(10) only if it was not suspended.
bool CToolSelector::EnterTool(short id) {
    const short oldId = CurrentTool();
    if (currentTool && id == oldId) return false;
    bool suspended = false;
    if (currentTool) {
        suspended = currentTool->QuerySuspendTool(id);
        if (!suspended && !currentTool->QueryEndTool()) return false;
    }
    std::unique_ptr<CTool> next(CreateTool(id));
    if (!next) return false;
    if (currentTool) {
        if (!suspended) currentTool->EndTool(id);
        enteredTools.push_back({std::move(currentTool), suspended});
    }
    currentTool = std::move(next);
    currentTool->BeginTool(oldId);
    return true;
}

void CToolSelector::LeaveTool() {
    if (enteredTools.empty()) return;
    EnteredTool entry = std::move(enteredTools.back());
    enteredTools.pop_back();
    short curId = 0;
    if (currentTool) {
        curId = currentTool->toolId;
        currentTool->EndTool(entry.tool->toolId);
    }
    currentTool = std::move(entry.tool);
    if (!entry.suspended) currentTool->BeginTool(curId);
}

void CToolSelector::DrawOverlay(LmvrEditArea* area) {
    for (auto& entry : enteredTools) entry.tool->DrawOverlay(area);
    if (currentTool) currentTool->DrawOverlay(area);
}

CToolSelector::StateManager::StateManager() { ++sInstanceCount; }

// The tool is looked up anew, because it may have been switched since this guard finalized it.
CToolSelector::StateManager::~StateManager() {
    --sInstanceCount;
    if (finalized && sInstanceCount == 0 && GetCurrentTool()) GetCurrentTool()->Restart();
}

// Once the tool has been asked, later calls on this guard repeat its answer. A kind that needs no
// reset leaves the question open for a later kind.
bool CToolSelector::StateManager::AcceptStateChange(unsigned int kind) {
    CTool* tool = GetCurrentTool();
    // An inner state change (a command run by another) rides on the outer guard's answer.
    if (!tool || sInstanceCount != 1 || asked || !tool->RequiresReset(kind)) return accepted;
    asked = true;
    accepted = tool->QueryEndTool();
    if (accepted) {
        tool->Finalize();
        finalized = true;
    }
    return accepted;
}

}  // namespace Vexlo::Lumivar::Tools
