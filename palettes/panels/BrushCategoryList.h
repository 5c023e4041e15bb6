// The brush selector bar's drop-down lists, drawn in their small square form: the open
// library's categories and the current category's variants; the one chosen becomes current.
// Each shows the cells of the brush subsystem's list of its kind.
#pragma once

#include "palettes/classic/DropDownList.h"

struct quickdraw_rect_object;
class CBrushListControl;

// A drop-down list over one of the brush subsystem's lists: its cells copied in, a choice
// handed back to it.
class CBrushListDropDown : public CDropDownListControl {
public:
    CBrushListDropDown(short settingsId, UInt8 kind, short category);
    ~CBrushListDropDown() override;
    // The list's cells, its selection with them; nothing while the list is not made.
    void ResetData() override;
    void OnSelectionChanged() override;
    // The list of its kind: when make, made if need be.
    virtual CBrushListControl* model(bool make) const = 0;

private:
    short category_;
};

class CBrushCategoryDropDown : public CBrushListDropDown {
public:
    CBrushCategoryDropDown();
    // The program's one, made on first use.
    static CBrushCategoryDropDown* getInstance();
    static void finalize();
    CBrushListControl* model(bool make) const override;
    std::string GetWorkspaceClassName() const override { return "brushlibrary"; }
    // A brush command for the category of the cell, owned by the caller.
    Vexlo::Lumivar::Commands::CCommand* GetCommand(unsigned long index) override;
};

class CVariantDropDown : public CBrushListDropDown {
public:
    CVariantDropDown();
    static CVariantDropDown* getInstance();
    static void finalize();
    CBrushListControl* model(bool make) const override;
    std::string GetWorkspaceClassName() const override { return "brushcategory"; }
};

// A list's closed control drawn in the object's rectangle (the cells refreshed while closed),
// and a press on it: the list filled anew and opened, or the control dragged out.
void draw_brush_list(CBrushListDropDown* list, quickdraw_rect_object* object);
void brush_list_hit(CBrushListDropDown* list, quickdraw_rect_object* object, EventRecord* event);

void draw_category_selector(quickdraw_rect_object* object, Rect* area);
void category_selector_hit(quickdraw_rect_object* object, EventRecord* event);
void draw_variant_selector(quickdraw_rect_object* object, Rect* area);
void variant_selector_hit(quickdraw_rect_object* object, EventRecord* event);
// Installs them as the procedures of the "Current Brush" and "Current Variant" objects.
void install_category_selector_operations();
