#include "tools/selector/ToolSelector.h"

namespace Vexlo::Lumivar::Tools {

CToolSelector::StateManager::StateManager() { ++sInstanceCount; }

CToolSelector::StateManager::~StateManager() {
    --sInstanceCount;
    if (finalized && sInstanceCount == 0 && current_) current_->Restart();
}

bool CToolSelector::StateManager::AcceptStateChange(unsigned int kind) {
    // An inner state change (a command run by another) rides on the outer guard's answer.
    if (!current_ || sInstanceCount != 1 || asked || !current_->RequiresReset(kind))
        return accepted;
    asked = true;
    accepted = current_->QueryEndTool();
    if (accepted) {
        current_->Finalize();
        finalized = true;
    }
    return accepted;
}

}  // namespace Vexlo::Lumivar::Tools
