// The colour selectors: drop-down lists of the current colour set's swatches (grid or named
// list, one saved layout shared by all of them) that apply the chosen swatch's colour to one
// colour of the program. The base stores the choice through its colour reference; the plain
// selector owns its colour; the main colour selector makes the choice the main colour. Only
// entries inside the set are drawn or applied. Main thread only.
#pragma once

#include "palettes/classic/DropDownList.h"
#include "platform/core/MacTypes.h"

class CBaseColorSelector : public CDropDownListControl {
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
    void SetColor(UInt32 colour) {
        if (colour_) *colour_ = colour & 0xFFFFFF;
    }
    // Opens the list of the set's colours under the rectangle (global).
    void ShowWindow(const Rect& global);

protected:
    UInt32* colour_;
};

class CColorSelector : public CBaseColorSelector {
public:
    CColorSelector() : CBaseColorSelector(&own_) {}
    UInt32 color() const { return own_; }

private:
    UInt32 own_ = 0;
};

// The main colour's: made on first use; a choice becomes the main colour, announced as every
// change of it is.
class CMainColorSelector : public CColorSelector {
public:
    static CMainColorSelector* getInstance();
    static void finalize();
    void OnSelectionChanged() override;
};
