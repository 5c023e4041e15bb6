/*
 * Lets subsystems above the command table supply handlers and update functions by key. They
 * register through install_command_hooks, and each forwarder in namespace installed looks its key
 * up when called, so a hook may arrive after the table has taken the forwarder's address. With no
 * hook a handler does nothing, while an update falls back to CMDGenericUpdate.
 */
#include <map>
#include <string>

#include "commands/handlers/CommandHandlers.h"
#include "commands/handlers/HandlerNeeds.h"
#include "commands/table/CommandTable.h"

namespace {

struct Installed {
    std::map<std::string, CMDHandler> handlers;
    std::map<std::string, CMDUpdateFunction> updates;
};

// Built on first use, so hooks can be installed even during static initialisation.
Installed& installed_hooks() {
    static Installed hooks;
    return hooks;
}

void run_handler(const char* key, const CMDParams& params) {
    auto& h = installed_hooks().handlers;
    auto it = h.find(key);
    if (it != h.end()) it->second(params);
}

void run_update(const char* key, const CMDUpdateParams& params) {
    auto& u = installed_hooks().updates;
    auto it = u.find(key);
    if (it != u.end())
        it->second(params);
    else
        CMDGenericUpdate(params);
}

}  // namespace

namespace installed {
#define HOOKED_HANDLER(name, key) \
    void name(const CMDParams& params) { run_handler(key, params); }
#define HOOKED_UPDATE(name, key) \
    void name(const CMDUpdateParams& params) { run_update(key, params); }
#include "commands/handlers/InstalledCommands.inc"
#undef HOOKED_HANDLER
#undef HOOKED_UPDATE
}  // namespace installed

namespace {

bool hooked(const char* key) { return installed_hooks().handlers.count(key) != 0; }

// The same list is expanded a second time, now into need rows; update lines vanish because a need
// concerns handlers.
#define HOOKED_HANDLER(name, key) {installed::name, [] { return hooked(key); }},
#define HOOKED_UPDATE(name, key)
const HandlerNeed kHookedNeeds[] = {
#include "commands/handlers/InstalledCommands.inc"
};
#undef HOOKED_HANDLER
#undef HOOKED_UPDATE

}  // namespace

std::span<const HandlerNeed> hooked_handler_needs() { return kHookedNeeds; }

void install_command_hooks(const CommandHook* hooks, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!hooks[i].name) continue;
        // A null half leaves an earlier hook of that name in place; a non-null one replaces it.
        if (hooks[i].handler) installed_hooks().handlers[hooks[i].name] = hooks[i].handler;
        if (hooks[i].update) installed_hooks().updates[hooks[i].name] = hooks[i].update;
    }
}

void remove_command_hooks() {
    installed_hooks().handlers.clear();
    installed_hooks().updates.clear();
}
