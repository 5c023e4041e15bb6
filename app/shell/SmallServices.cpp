/*
 * Gathers small shell services: finding and closing the tablet, loading a resource after a memory
 * check, and access to the selector window.
 */
#include "app/shell/SmallServices.h"

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/tablet/KVTablet.h"
#include "platform/resources/Resources.h"
#include "window/objects/WindowObjects.h"

namespace {
TKVTablet* (*tablet_maker)(long, long) = nullptr;
}  // namespace

void set_tablet_maker(TKVTablet* (*maker)(long, long)) { tablet_maker = maker; }

bool test_wacom() {
    wacom_available = false;
    tablet = tablet_maker ? tablet_maker(250, 10000) : TKVTablet::Create(250, 10000);
    if (!tablet) return false;  // no tablet service: painting goes on with the mouse
    wacom_available = tablet->HasTablet();
    return wacom_available;
}

void close_wacom() {
    // Clearing the pointer after the delete lets this be called twice, or with no tablet at all.
    delete tablet;
    tablet = nullptr;
    wacom_available = false;
}

Handle BetterGet1Resource(ResType type, short id) {
    const Boolean loading = LMGetResLoad();
    // With loading off, Get1Resource yields a handle without its data, so the size on disk can be
    // checked before memory is taken. Null means either no such resource or too little memory.
    SetResLoad(false);
    Handle h = Get1Resource(type, id);
    SetResLoad(loading);
    if (!h) return nullptr;
    const long size = GetResourceSizeOnDisk(h);
    if (size > 0 && !RIP_memory_prep(UInt64(size))) return nullptr;
    LoadResource(h);
    return h;
}

bool AppHandleSpecialKey(short, bool, bool, bool, bool) { return false; }

WindowRef* GetSelectorWindow() { return &glSelectorWindow; }
SelectorWindowObject* GetSelectorWindowObject() { return glpSelectorObject; }
