// Private to platform/: what stands behind MenuSelect and PopUpMenuSelect. The screen's menu-bar
// strip installs a tracker that shows the menus and returns the user's pick; an installed answerer
// (platform/ui/DialogAnswering.h) answers before any tracker is asked.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/DialogAnswering.h"
#include "platform/ui/Menus.h"

class MenuTracker {
public:
    virtual ~MenuTracker() = default;
    // Where the title of a menu of the menu bar is shown (global); false when it is not.
    virtual bool TitleBounds(MenuRef menu, Rect* bounds) = 0;
    // Shows the menu below its title and returns the pick code; 0 for none.
    virtual long TrackMenu(MenuRef menu, const Rect& title) = 0;
    virtual long TrackPopUp(MenuRef menu, Point topLeft, MenuItemIndex popUpItem) = 0;
    // The menu list, a title or the highlight changed: show the menu bar again.
    virtual void MenuBarChanged() = 0;
};

// Installs the tracker (null: none); returns the previous one.
MenuTracker* SetMenuTracker(MenuTracker* tracker);

// The title of a menu of the menu bar (global), from the tracker, else laid out from the left
// edge with a fixed width per character; false for a menu not in the menu bar.
bool GetMenuTitleBounds(MenuRef menu, Rect* bounds);
// The menu whose title is under the point (global); null when none.
MenuRef MenuBarMenuAt(Point where);

// The text of a title or an item as UTF-8.
std::string MenuTitleText(MenuRef menu);
std::string MenuItemTextOf(MenuRef menu, MenuItemIndex item);
// Whether the user can choose the item: the menu and the item enabled, not a separator, shown.
bool MenuItemChoosable(MenuRef menu, MenuItemIndex item);
// The menu of the menu bar whose title is the text (first match); null when none.
MenuRef FindMenuBarMenuByTitle(const std::string& title);
// The first item with the text; 0 when none.
MenuItemIndex FindMenuItemByText(MenuRef menu, const std::string& text);
// True when DrawMenuBar was asked for since the last call (InvalMenuBar included).
bool TakeMenuBarRedraw();
// The items of a menu as a test sees them: marks, greyed items, separators, keys, submenus.
std::vector<std::string> DescribeMenuItems(MenuRef menu);
// When a test answerer is installed: answers the opening of a menu (null: the menu the answer
// names in the menu bar) from its script, after the menus shown got their notification. The
// pick code, 0 for a cancel, a greyed item or no answerer.
long AnswerMenuPick(MenuRef shown, AskKind kind);
