/*
 * Keeps one process-wide list of hook pointers, which it does not own, and runs them in order.
 */
#include "framework/data/GeneralInitializer.h"

namespace Vexlo::Lumivar::Framework {

void GeneralInitializer::Add(const GeneralInitializer* initializer) {
    if (initializer) getList().push_back(initializer);
}

std::vector<const GeneralInitializer*>& GeneralInitializer::getList() {
    // Built at the first call, so hooks can register before this unit's own statics are set up.
    static auto* list = new std::vector<const GeneralInitializer*>;
    return *list;
}

void GeneralInitializer::Activate() {
    // By position: a hook may register another.
    auto& list = getList();
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->OnInitialize();
}

}  // namespace Vexlo::Lumivar::Framework
