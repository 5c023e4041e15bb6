#include "framework/items/ItemFactory.h"

#include <algorithm>

namespace Vexlo::Lumivar::Framework {

ItemFactory* ItemFactory::instance() {
    static ItemFactory factory;
    return &factory;
}

void ItemFactory::notify(const std::string& message) {
    // A listener may remove itself while it hears the message.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener(message);
}

int ItemFactory::addListener(Listener listener) {
    listeners_.emplace_back(next_id_, std::move(listener));
    return next_id_++;
}

void ItemFactory::removeListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const auto& l) { return l.first == id; }),
                     listeners_.end());
}

}  // namespace Vexlo::Lumivar::Framework
