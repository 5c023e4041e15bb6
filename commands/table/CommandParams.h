// What a command handler and a command's update function are given.
#pragma once

#include <cstdint>

#include "window/document/KeyEvent.h"

struct ItemData;

struct CMDParams {
    CMDParams() = default;
    CMDParams(short menu_id, short item_number, bool flag_value)
        : flag(flag_value), menu(menu_id), item(item_number) {}

    bool flag = false;
    short menu = 0;  // 0 when not picked from a menu
    short item = 0;
    KeyEvent key_event;
};

struct CMDUpdateParams {
    bool apply = false;  // false: the update function changes nothing
    short menu = 0;
    unsigned short item = 0;
    ItemData* item_data = nullptr;  // its first member is the command name
};

using CMDHandler = void (*)(const CMDParams&);
using CMDUpdateFunction = void (*)(const CMDUpdateParams&);

// Handlers and update functions of the subsystems above the command table, installed under
// their names at start-up ("CMDClone", "CWorkspaceManager::CMDNewWorkspace", ...). Until one
// is installed, its row runs nothing, and its update function is the generic one.
struct CommandHook {
    const char* name;
    CMDHandler handler;
    CMDUpdateFunction update;  // one of the two is set
};
