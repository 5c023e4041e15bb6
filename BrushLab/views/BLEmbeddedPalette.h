// The brush-control palette shown inside the Brush Creator's stroke designer. The controls of
// the brush-control palette's pages live, after start-up, in the collapsible sections; while
// the designer shows, the chosen page's section lends its objects back to its page of the
// source palette, which is drawn and hit-tested inside the Brush Creator window, and gives them
// back when the page changes, the panel hides, the window goes inactive or the view goes.
// A column of vertical tabs picks the page and, dragged, reorders the pages. Main thread only.
#pragma once

#include <vector>

#include "BrushLab/views/BLBroadcaster.h"
#include "BrushLab/views/BLCommonTab.h"
#include "BrushLab/views/BLView.h"
#include "palettes/classic/PaletteModel.h"

struct BLSettings;
struct score_card_object;

// A view drawn through one offscreen picture, in ever smaller bands when none can be had.
class BLPixmapZoziruva : public BLView {
public:
    using BLView::BLView;
    void updateSelf() override;
    // Rows top to bottom of area are drawn; a single row that gets no picture stays undrawn.
    void doUpdate(const Rect& area);
    virtual void drawToPixmap(char** /*picture*/, const Rect& /*area*/) {}
    virtual void postPixmapDraw(const Rect& /*area*/) {}
};

class BLSwitchingPalette : public BLPixmapZoziruva, public BLBroadcaster {
public:
    explicit BLSwitchingPalette(const Rect& r) : BLPixmapZoziruva(r) {}
    ~BLSwitchingPalette() override;
    void create() override;
    void showSelf(bool shown) override;
    void activateSelf(bool active) override;
    bool mouseDownSelf(EventRecord* e) override;
    void drawToPixmap(char** picture, const Rect& area) override;
    void postPixmapDraw(const Rect& area) override;
    void ShowToolTip(Point p) override;

    // The brush-control palette, or null.
    static palette* GetPalette();
    // The page shown (its objects borrowed while the view is shown); null for none.
    void setState(palette_state* state);
    palette_state* state() const { return mWanted; }
    bool borrowed() const { return mPalette != nullptr; }
    void onShow();
    void onHide();

private:
    void borrow();
    void giveBack();
    palette_state* mWanted = nullptr;
    // While borrowed: the palette, its own window and shown page, and the section lending.
    palette* mPalette = nullptr;
    WindowRef mHomeWindow = nullptr;
    palette_state* mHomeState = nullptr;
    short mHomeStateNumber = 0;
    score_card_object* mSection = nullptr;
    palette* mSectionPalette = nullptr;
    palette_state* mLent = nullptr;
};

class BLVerticalTab : public BLPixmapZoziruva {
public:
    static constexpr short kTabHeight = 16;
    BLVerticalTab(const Rect& r, BLSwitchingPalette& palette);
    void create() override;
    bool mouseDownSelf(EventRecord* e) override;
    void drawToPixmap(char** picture, const Rect& area) override;
    void updateTab(int index);
    // The tab at a window point's row, or -1.
    int tabAt(short v) const;
    static bool isDisabled(const palette_state* state);
    const std::vector<palette_state*>& states() const { return mStates; }
    SInt32 currentId() const;
    void choose(int index);
    void getSettings(BLSettings& s) const;
    void setSettings(const BLSettings& s);

private:
    Rect tabRect(int index) const;
    BLSwitchingPalette& mPalette;
    std::vector<palette_state*> mStates;
};

// The pages the Brush Creator offers: those of the brush-control palette with a section.
std::vector<palette_state*> init_palette_states();

// The Brush Creator's third panel: the row of brush choosers, the tab column and the lent
// brush-control palette beside it. A control changed there is told on as the current brush's
// change.
class BLStrokeDesigner : public BLCommonTab, public BLBroadcaster {
public:
    explicit BLStrokeDesigner(const Rect& r) : BLCommonTab(r) {}
    void create() override;
    void listenToMessage(int message, void* data) override;
    void getSettings(BLSettings& s) const;
    void setSettings(const BLSettings& s);
    BLSwitchingPalette* switchingPalette() const { return mPalette; }
    BLVerticalTab* tabs() const { return mTabs; }

private:
    BLSwitchingPalette* mPalette = nullptr;
    BLVerticalTab* mTabs = nullptr;
};
