// The one current tool of the program: tools made from their ids, switched, entered on top of
// the current one for a while and left again, and the guard that asks the current tool before
// the rest of the program changes document state.
#pragma once

#include <memory>
#include <vector>

#include "tools/selector/Tool.h"

namespace Vexlo::Lumivar::Tools {

// Tool ids run from 1 (brush) to 34 (shape selection in object mode).
constexpr short kFirstToolId = 1;
constexpr short kLastToolId = 34;

class CToolSelector {
public:
    typedef CTool* (*ToolMaker)();

    static CToolSelector& Instance() { return g_Tool; }
    CTool* operator->() const { return currentTool.get(); }
    static CTool* GetCurrentTool() { return g_Tool.currentTool.get(); }
    static short CurrentTool() { return g_Tool.currentTool ? g_Tool.currentTool->toolId : 0; }

    // A new tool of the id's class, or null for an id that names no tool.
    static CTool* CreateTool(short id);
    // The class made for an id; tool classes register themselves at start-up (null: the
    // id's plain default).
    static void RegisterToolClass(short id, ToolMaker maker);

    // Replaces the current tool and answers the id now current. An id that names no tool
    // leaves the current tool as it is.
    short SetNewTool(short id);
    bool EnterTool(short id);
    void LeaveTool();
    bool QueryEndTool() { return currentTool && currentTool->QueryEndTool(); }
    void DrawOverlay(LmvrEditArea* area);
    size_t EnteredCount() const { return enteredTools.size(); }

    // Held around a state change: the outermost guard asks the current tool once whether it
    // must finish, finishes it when it may, and restarts it when the guard ends.
    class StateManager {
    public:
        StateManager();
        ~StateManager();
        StateManager(const StateManager&) = delete;
        StateManager& operator=(const StateManager&) = delete;

        bool AcceptStateChange(unsigned int kind);
        bool AcceptStateChange() { return AcceptStateChange(859); }

        static int LiveCount() { return sInstanceCount; }

    private:
        bool finalized = false;
        bool asked = false;
        bool accepted = true;
        inline static int sInstanceCount = 0;
    };

    struct EnteredTool {
        std::unique_ptr<CTool> tool;
        bool suspended;
    };

    CToolSelector();
    ~CToolSelector();
    CToolSelector(const CToolSelector&) = delete;
    CToolSelector& operator=(const CToolSelector&) = delete;

private:
    void began();

    std::unique_ptr<CTool> currentTool;
    std::vector<EnteredTool> enteredTools;

    static CToolSelector g_Tool;
};

}  // namespace Vexlo::Lumivar::Tools
