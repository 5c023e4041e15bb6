// The look selector on the brush selector bar: a drop-down list of the open looks library's
// looks in its small square form, the selected look's icon on it; the look chosen becomes the
// selected look and is applied.
#pragma once

#include "palettes/panels/BrushCategoryList.h"

struct quickdraw_rect_object;
struct Rect;
struct EventRecord;

class CLookDropDown : public CBrushListDropDown {
public:
    CLookDropDown();
    static CLookDropDown* getInstance();
    // The list when it has been made (null otherwise): nothing is made.
    static CLookDropDown* getExistingInstance();
    static void finalize();
    CBrushListControl* model(bool make) const override;
    std::string GetWorkspaceClassName() const override { return "looks"; }
    // A look command for the cell's look in the open looks library, owned by the caller.
    Vexlo::Lumivar::Commands::CCommand* GetCommand(unsigned long index) override;
};

void draw_look_selector(quickdraw_rect_object* object, Rect* area);
void look_selector_hit(quickdraw_rect_object* object, EventRecord* event);

// Installs both as the palette procedures of the "Current Brush Look" objects.
void install_look_selector_operations();
