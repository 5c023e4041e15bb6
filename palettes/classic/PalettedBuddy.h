// The helpers that quickdraw rectangle objects host to draw richer content than a procedure
// can (layer and channel lists, colour sets, colour wheels, swatches, drop-down colour
// selectors). Each is made by the feature that owns what it shows, through the factory its
// object's update category names; the object then draws and hits through it.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"

struct quickdraw_rect_object;

class CPalettedBuddy {
public:
    virtual ~CPalettedBuddy() = default;
    // The click's time and modifier keys come with it.
    virtual void OnHit(WindowRef window, const Rect& area, Point where, long when,
                       unsigned short modifiers) = 0;
    virtual void OnDraw(WindowRef window, const Rect& area) = 0;
    // Fills the tool-tip text (a Pascal string); true when it answered for the point, false when
    // there is no tooltip there. An answer that leaves the text empty shows the object's name.
    virtual bool OnToolTip(const Rect& area, Point where, unsigned char* text) = 0;
    // Where the tooltip of the point goes: its top left (local), for a tip of one line, when the
    // helper wants it beside what it names rather than below the pointer; false leaves it there.
    virtual bool ToolTipPlace(const Rect&, Point, Point*) const { return false; }
    virtual void OnParentResize(short, short) {}
    virtual void GetLimits(short&, short&, short&, short&) {}
    virtual void Constrain(short&, short&) {}
    virtual bool OnKeyDown(unsigned char, unsigned long) { return false; }
    // The mouse wheel over the helper, delta steps (positive away from the user); true when it
    // took them.
    virtual bool OnWheel(long) { return false; }
    virtual bool IsValidLayerType(short kind) { return kind == 3; }
    virtual bool IsDirectDraw() { return false; }
    virtual void OnDirectDraw(char**, const Rect&, const Rect&) {}
    virtual bool HasTransparency() { return true; }
    // The cursor over the helper's area for the event's point and keys; -1 leaves it to the object.
    virtual short GetCursor(const Rect&, const EventRecord*) { return -1; }
    virtual void ResetData() = 0;
};

// The height the channel list was last given (the layer list's is the layer list's own).
extern short gnMasksListHeight;

// The helper for the object's update-category name, made by the factory its owner installed;
// null for a category without a helper, an owner not there or memory running out. rect is the
// object's rectangle.
CPalettedBuddy* create_buddy(quickdraw_rect_object* object, const unsigned char* categoryName,
                             const Rect& rect);
