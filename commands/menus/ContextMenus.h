// The context menus: a control-click (or right-click) in a document window or in one of the
// palette lists pops up a menu of the current tool or of the list. A manager made for the click
// makes the menu object, the object builds its menu from its resource, adjusts it to the
// present state and carries out the pick; everything is discarded after the click.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/Menus.h"

class CContextMenu {
public:
    virtual ~CContextMenu() = default;
    // The pop-up menu, built and adjusted; null when it cannot be had.
    virtual MenuRef GetCMenu(EventRecord* event) = 0;
    // The menu's id, or -1 when the caller must neither remove nor dispose it.
    virtual short GetMenuNumber() = 0;
    virtual void UpdateMenu(MenuRef) {}
    // Carries out the picked item (0 for none).
    virtual void Dispatch(EventRecord* event, long item) = 0;
};

// The one road of every manager: builds the object's menu, pops it up at the event's place
// (local to the current port, else global) with last_item under the pointer when pop_up,
// dispatches the pick, then removes and disposes the menu. The menu id used, or caution alert
// 632's answer when the menu could not be had.
short run_context_menu(CContextMenu& menu, EventRecord* event, UInt16& last_item, bool pop_up,
                       bool local = true);

// The menu resources of the tools.
enum : short {
    kMagnifierContextMenu = 1500, kGrabberContextMenu = 1501, kRotateContextMenu = 1502,
    kCropContextMenuId = 1503, kBrushContextMenuId = 1504, kBucketContextMenuId = 1505,
    kDropperContextMenuId = 1506, kShapeDesignContextMenuId = 1507, kShapeContextMenuId = 1508,
    kNoSelectionContextMenu = 1509, kSelectionContextMenu = 1510, kLayerAdjusterContextMenu = 1511,
    kPerspectiveGridContextMenu = 1516, kGoldenGridContextMenu = 1519,
    kProportionalGridContextMenu = 1520,
};
constexpr short kMissingMenuAlert = 632;

class CToolContextMMngr {
public:
    static CToolContextMMngr* Create();
    // The menu id used; 0 when the tool has no context menu.
    short DoSelect(EventRecord* event, short tool);
    void Release();
    static CContextMenu* CreateCMenu(short tool);

    CContextMenu* context_menu = nullptr;
    UInt16 last_item = 0;

    ~CToolContextMMngr() { Release(); }
};

// The current tool's menu for a click in a document window (the point local to it).
void tool_context_click(const EventRecord& click, short tool);

// The rotation a pick of the rotate tool's items 2 and 3 turns the view to (radians), from the
// view's rotation in 16.16 radians.
double rotate_back_angle(long rotation);
double rotate_on_angle(long rotation);
// A brush radius after the brush menu's larger (1) or smaller (2) item.
double brush_menu_radius(double radius, double step, long item);

// The labels the menus of this family read: the layer adjuster's document item and the grid
// items' show and hide wordings.
enum : short { kContextStrings = 400, kCanvasItemLabel = 123, kShowGridLabel = 153, kHideGridLabel = 154 };

// A menu resource with its items enabled as loaded, or null; the caller deletes it.
MenuRef get_context_menu(short id);
// The same put in the menu list as a hierarchical menu, as the simple menus of the family are.
MenuRef inserted_context_menu(short id);
