/*
 * Merges the three need tables into one map on the first query; a handler that none of them names
 * counts as installed and needs nothing.
 */
#include "commands/handlers/HandlerNeeds.h"

#include <map>

#include "commands/handlers/CommandHandlers.h"

bool handler_installed(CMDHandler handler) {
    static const auto needs = [] {
        std::map<CMDHandler, bool (*)()> all;
        for (auto rows : {operation_handler_needs(), hooked_handler_needs(), irregular_handler_needs()})
            for (const HandlerNeed& row : rows) all.emplace(row.handler, row.installed);
        return all;
    }();
    auto it = needs.find(handler);
    return it == needs.end() || it->second();
}
