// The colour selectors: drop-down lists of the current colour set's swatches (grid or named
// list, one saved layout shared by all of them) that apply the chosen swatch's colour to one
// colour of the program. Each is also the helper of a palette rectangle, which draws it closed
// (a square of the colour it shows beside a button) and opens it with a click. The base stores
// the choice through its colour reference; the plain selector owns its colour; the others
// show and set the main colour, the text's, the selected shapes', new shapes' or the grid's.
// Only entries inside the set are drawn or applied. Main thread only.
#pragma once

#include "palettes/classic/DropDownList.h"
#include "palettes/classic/PalettedBuddy.h"
#include "platform/core/MacTypes.h"

class CBaseColorSelector : public CDropDownListControl, public CPalettedBuddy {
public:
    explicit CBaseColorSelector(UInt32* colour);
    ~CBaseColorSelector() override;
    void SetColorRef(UInt32* colour) { colour_ = colour; }
    const UInt32* GetColorRef() const { return colour_; }
    // The count follows the set: the list shows its colours directly.
    void ResetData() override;
    void OnSelectionChanged() override;
    void OnListDraw(unsigned char selected, const Rect* cellRect, Point cell) override;
    using CDropDownListControl::OnListDraw;
    void InitDefaults() override;
    void InitControl() override;
    // The open colour list has no tooltips.
    void update_tooltip(EventRecord*) override {}
    // The closed control: a square of the colour shown, framed, beside the button.
    using CDropDownListControl::OnDraw;
    void OnDraw(const WindowRef& window, const Rect& rect) override;
    // The palette rectangle's side: the colour shown is refreshed from its owner first.
    void OnDraw(WindowRef window, const Rect& area) override;
    // Opens the list under the rectangle (local to the window).
    void OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) override;
    bool OnToolTip(const Rect&, Point, unsigned char*) override { return false; }
    void SetColor(UInt32 colour) {
        if (colour_) *colour_ = colour & 0xFFFFFF;
    }
    // Opens the list of the set's colours under the rectangle (global).
    void ShowWindow(const Rect& global);
    // The colour its owner holds now, before the closed control is drawn.
    virtual void RefreshColor() {}

protected:
    // The selected entry's colour stored through the reference; false when the entry does not
    // lie inside the set.
    bool store_selected();
    void draw_closed_color(WindowRef window, const Rect& rect);
    UInt32* colour_;
};

class CColorSelector : public CBaseColorSelector {
public:
    CColorSelector() : CBaseColorSelector(&own_) {}
    UInt32 color() const { return own_; }

private:
    UInt32 own_ = 0;
};

// The main colour's: made on first use (the paint bucket's fill source shows it); a choice
// becomes the main colour, announced as every change of it is.
class CMainColorSelector : public CColorSelector {
public:
    static CMainColorSelector* getInstance();
    static void finalize();
    void OnSelectionChanged() override;
    void RefreshColor() override;
};
CMainColorSelector* GetMainColorSelector();

// The text's colour, or its shadow's while the text settings edit the shadow.
class CTextColorSelector : public CColorSelector {
public:
    void OnSelectionChanged() override;
    void RefreshColor() override;
};

// The text shadow's colour, whatever the text settings edit.
class CTextShadowColorSelector : public CColorSelector {
public:
    void OnSelectionChanged() override;
    void RefreshColor() override;
};

// A colour an owner keeps: read from it before the closed control is drawn, set through it on
// a choice, its palette category redrawn after.
class COwnerColorSelector : public CColorSelector {
public:
    COwnerColorSelector(UInt32 (*get)(), void (*set)(UInt32), short category)
        : get_(get), set_(set), category_(category) {}
    void OnSelectionChanged() override;
    void RefreshColor() override;

private:
    UInt32 (*get_)();
    void (*set_)(UInt32);
    short category_;
};

// The selected shapes' fill and stroke, and those new shapes take.
class CShapeFillColorSelector : public COwnerColorSelector {
public:
    CShapeFillColorSelector();
};
class CShapeStrokeColorSelector : public COwnerColorSelector {
public:
    CShapeStrokeColorSelector();
};
class CShapeDefaultFillColorSelector : public COwnerColorSelector {
public:
    CShapeDefaultFillColorSelector();
};
class CShapeDefaultStrokeColorSelector : public COwnerColorSelector {
public:
    CShapeDefaultStrokeColorSelector();
};

// The grid overlay's vertical and horizontal line colours.
class CGridVerticalColorSelector : public COwnerColorSelector {
public:
    CGridVerticalColorSelector();
};
class CGridHorizontalColorSelector : public COwnerColorSelector {
public:
    CGridHorizontalColorSelector();
};

// A colour of a composition grid: its creator's colour and update category; a choice updates
// that category and redraws the current document.
class CGridColorSelector : public CBaseColorSelector {
public:
    CGridColorSelector(UInt32* colour, short category) : CBaseColorSelector(colour), category_(category) {}
    void OnSelectionChanged() override;
    short category() const { return category_; }

private:
    short category_;
};

// The paint bucket's fill source: the main colour selector while the bucket fills with the
// current colour; a plain frame for the other sources, whose selectors come with them.
struct quickdraw_rect_object;
void draw_fill_selector(quickdraw_rect_object* object, Rect* area);
void fill_selector_hit(quickdraw_rect_object* object, EventRecord* event);

// Installs the selectors' factories for their palette rectangles ("Color Bucket Tool" a plain
// selector, the others by their category's name), the fill source's procedures and the grid
// colours' operations.
void install_color_selectors();
