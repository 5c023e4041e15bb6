// The tool selector's answer for the current tool when the rest of the program is about to
// change document state, and the tool interface that answer needs. The tools themselves and
// their switching join later; until then the current tool is whatever was made current.
#pragma once

namespace Vexlo::Lumivar::Tools {

class CTool {
public:
    virtual ~CTool() = default;
    // Whether the tool must finish before a state change of this kind (a legacy command
    // number, 7777 for commands without one, 859 for changes that are no commands).
    virtual bool RequiresReset(unsigned int) const { return false; }
    // Whether the tool may be ended now.
    virtual bool QueryEndTool() { return true; }
    virtual void ResetTool() {}
    // Told to finish before a state change, and to start again after it.
    virtual void Finalize() {}
    virtual void Restart() {}
};

class CToolSelector {
public:
    static CTool* GetCurrentTool() { return current_; }
    static short CurrentTool() { return current_id_; }
    // Makes a tool current (the selector does not own it yet).
    static void SetCurrentTool(CTool* tool, short id) {
        current_ = tool;
        current_id_ = tool ? id : 0;
    }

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

private:
    inline static CTool* current_ = nullptr;
    inline static short current_id_ = 0;
};

}  // namespace Vexlo::Lumivar::Tools
