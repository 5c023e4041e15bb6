// The factory of the framework's interface objects; here, the broadcast of named messages
// ("show-modal", "close-modal", "application-loaded") to whoever listens.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Vexlo::Lumivar::Framework {

class ItemFactory {
public:
    using Listener = std::function<void(const std::string& message)>;

    static ItemFactory* instance();
    void notify(const std::string& message);
    // Listeners stay until removed by the id they were given.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int next_id_ = 1;
};

}  // namespace Vexlo::Lumivar::Framework
