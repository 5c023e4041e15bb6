// The brush category selector on the brush selector bar: the drop-down list of the open
// library's categories, drawn in its compact form; the category chosen becomes current.
#pragma once

#include "palettes/classic/DropDownList.h"

struct quickdraw_rect_object;

class CBrushCategoryDropDown : public CDropDownListControl {
public:
    CBrushCategoryDropDown();
    ~CBrushCategoryDropDown() override;
    // The program's one, made on first use.
    static CBrushCategoryDropDown* getInstance();
    static void finalize();

    // The categories of the brush selector's list, its selection with them.
    void ResetData() override;
    void OnSelectionChanged() override;
    std::string GetWorkspaceClassName() const override { return "brushlibrary"; }
};

void draw_category_selector(quickdraw_rect_object* object, Rect* area);
void category_selector_hit(quickdraw_rect_object* object, EventRecord* event);
// Installs both as the procedures of the "Current Brush" objects.
void install_category_selector_operations();
