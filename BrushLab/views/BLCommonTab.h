// The row of brush choosers the Brush Creator's panels share (a category selector, a variant
// selector and a label naming both), kept in step with the current brush both ways, and the
// window's two sliders: the scratch pad's zoom and the brush size.
#pragma once

#include <algorithm>
#include <memory>

#include "BrushLab/views/BLBroadcaster.h"
#include "BrushLab/views/BLControls.h"
#include "BrushLab/views/BLView.h"
#include "brushes/library/BrushSelectors.h"
#include "palettes/classic/InterfacePictures.h"

class BLBrushSelector;
class BLVariantSelector;
class CVariantLabel;
class LmvrEditArea;
class CBrushListDropDown;
class CDropDownListControl;

class BLCommonTab : public BLView, public BLListener {
public:
    explicit BLCommonTab(const Rect& r);
    ~BLCommonTab() override;
    void create() override;
    void showSelf(bool show) override;

    void updateBrushSelectors(bool reload);
    // On the shown panel, if any.
    static void updateCurrentBrushSelectors(bool reload);
    static BLCommonTab* currentTab() { return sCurrentTab; }
    void createBrushSelectors(const Rect& r);
    void createBrushSelectors(const Rect& r, BLBrushSelector*& brushes, BLVariantSelector*& variants, bool follow);
    // The panel's action: a picture button at its top right telling message to the panel, with
    // the tool tip of string list 800 at tipIndex, and the line under the row.
    void createActionButton(short pictureID, int message, short tipIndex);
    BLBrushSelector* brushSelector() const { return mBrushSelector; }
    BLVariantSelector* variantSelector() const { return mVariantSelector; }

protected:
    BLBrushSelector* mBrushSelector = nullptr;
    BLVariantSelector* mVariantSelector = nullptr;

private:
    ControlRef mControl = nullptr;
    static BLCommonTab* sCurrentTab;
};

// The drop-down that shows a selector's cells in the tree; a choice goes back to the selector.
class BLSelectorDropDown;

// What the category and variant selectors share: the palette kit's drop-down drawn in the view
// and opened by a click, and a choice that, while linked, changes the current brush and is
// then told with the selector as data.
class BLSelectorView : public BLView, public BLBroadcaster {
public:
    ~BLSelectorView() override;
    void updateSelf() override;
    bool mouseDownSelf(EventRecord* e) override;
    void moveSelf(int dx, int dy) override;
    void create() override;
    // When unlinked (the transposer's rows), choices change nothing outside the panel.
    void setLinkedToGlobalBrush(bool linked) { mLinked = linked; }
    bool linkedToGlobalBrush() const { return mLinked; }
    virtual void updateGlobalBrush() = 0;
    // A choice as the list window makes it: the cell at index selected, then told.
    void choose(short index);
    virtual CBrushListControl& list() = 0;
    // The drop-down drawn in the view, whose list window a click opens.
    const CDropDownListControl* dropDown() const;

protected:
    BLSelectorView(const Rect& r, UInt8 kind, int message);
    // The selection changed: redrawn, the brush changed when linked, then told.
    void selectionChanged();
    bool mLinked = true;

private:
    std::unique_ptr<BLSelectorDropDown> mDropDown;
};

class BLBrushSelector : public BLSelectorView, public CBrushCategorySelector {
public:
    explicit BLBrushSelector(const Rect& r);
    void OnSelectionChanged() override { selectionChanged(); }
    void updateGlobalBrush() override;
    void syncToGlobalBrush(bool reload);
    // The categories of the library shown listed again.
    void reload();
    CBrushListControl& list() override { return *this; }
};

class BLVariantSelector : public BLSelectorView, public CVariantSelector, public BLListener {
public:
    explicit BLVariantSelector(const Rect& r);
    void OnSelectionChanged() override { selectionChanged(); }
    void listenToMessage(int message, void* data) override;
    void updateGlobalBrush() override;
    void syncToGlobalBrush();
    CBrushListControl& list() override { return *this; }
};

class BLVariantLabel : public BLView, public BLListener {
public:
    explicit BLVariantLabel(const Rect& r);
    ~BLVariantLabel() override;
    void create() override;
    void listenToMessage(int message, void* data) override;
    void updateSelf() override;
    CVariantLabel* label() const { return mLabel.get(); }

private:
    std::unique_ptr<CVariantLabel> mLabel;
};

// The transposer's faded category icon: the selector's chosen category's icon, faded towards
// white by the transparency level (0 to 100), in a grey frame.
class BLTransposerIcon : public BLView {
public:
    BLTransposerIcon(const Rect& r, BLBrushSelector& selector) : BLView(r), mSelector(selector) {}
    ~BLTransposerIcon() override;
    void setTransparencyLevel(short level) { mLevel = std::clamp<short>(level, 0, 100); }
    short transparencyLevel() const { return mLevel; }
    // Keeps the previous picture when the category has no icon or no picture can be made.
    void updateIcon();
    void updateSelf() override;
    // The 16.16 fraction towards white of a level.
    static Fixed fadeAmount(short level) { return Fixed(level * 13 / 100) * 4096; }
    pic_handle picture() const { return mPicture; }

private:
    BLBrushSelector& mSelector;
    short mLevel = 0;
    pic_handle mPicture = nullptr;
};

// The scratch pad's zoom: the base-10 logarithm of the edit area's zoom factor, 25 % to 800 %.
class BLScaleSlider : public BLSlider {
public:
    BLScaleSlider(const Rect& r, LmvrEditArea& area);
    static void report(long value, unsigned char* text, bool flag);
    LmvrEditArea& editArea() const { return mEditArea; }

private:
    LmvrEditArea& mEditArea;
};

// The current brush's size: the natural logarithm of its radius, 1 to 750; a change rebuilds
// the brush as the size control's release does.
class BLBrushSizeSlider : public BLSlider {
public:
    explicit BLBrushSizeSlider(const Rect& r);
    void valueChanged() override;
};
