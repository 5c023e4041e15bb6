// The Brush Creator window: the root of its views laid over a document window whose document is
// the scratch pad. It takes every click in the window first (what no view takes goes on to the
// document's tool, so the pad paints), switches the program into Brush Creator mode while its
// window is the current document and back afterwards, and keeps its tab, window rectangle and
// panels' settings in the settings file from one run to the next.
#pragma once

#include "BrushLab/views/BLBroadcaster.h"
#include "BrushLab/views/BLView.h"
#include "platform/events/CarbonEvents.h"

class canvas;
class LmvrEditArea;
class BLMainPreview;
class BLBrushSizeSlider;
class BLScaleSlider;
class BLStaticText;
class BLTabControl;
class BLBevelButton;
class BLRandomizer;
class BLTransposer;
class BLCommonTab;
class BLStrokeDesigner;
struct BLSettings;

// What the mode switch and the settings need of the program above; unset entries are skipped.
struct BrushCreatorModeServices {
    // The grid overlay: shown, shown as the perspective grid, and its two toggles.
    bool (*grid_shown)() = nullptr;
    bool (*grid_perspective)() = nullptr;
    void (*toggle_grid)() = nullptr;
    void (*toggle_perspective_grid)() = nullptr;
    // Tracing paper: on, and its toggle (force: without asking for a clone source).
    bool (*tracing_on)() = nullptr;
    void (*toggle_tracing_paper)(bool force) = nullptr;
    // The settings file made current (write: made when missing); -1 when it cannot be had.
    short (*open_settings)(bool write, short* previous) = nullptr;
    void (*close_settings)(short file, short previous) = nullptr;
    // The brush tracker takes the current brush.
    void (*track_current_brush)() = nullptr;
    // The draw style's brush value: non-zero while strokes are straight-line segments (unset: as if so).
    short (*draw_style_brush)() = nullptr;
    // The document's digital watercolour dried into it, when it holds any.
    void (*dry_wet_paint)(canvas* doc) = nullptr;
};
void install_brush_creator_mode_services(const BrushCreatorModeServices* services);  // null clears
const BrushCreatorModeServices& brush_creator_mode_services();

// The Brush Creator's menus made ready: with a document its background refilled (an image one
// turned to none), and the background-image submenu listing the editing windows from window on.
void InitBLMenus(canvas* doc, WindowRef window);
// The swap of the menu bar and the shortcut table for Brush Creator mode and back.
void BrushLabToggleMenuBar(bool enter, canvas* doc, WindowRef window);
// The classic palettes arranged for Brush Creator mode when no remembered arrangement is.
namespace Vexlo::Lumivar::BrushLab {
void switch_to_brush_lab();
}

class BLEventHandler : public BLWindow, public BLListener {
public:
    BLEventHandler(LmvrEditArea& area, bool rememberPaletteLayout);
    ~BLEventHandler() override;

    void create() override;
    void activate_event(bool active, bool b) override;
    void update_event(RgnHandle clip) override;
    bool mouse_down_event(EventRecord* e) override;
    void ShowToolTip(Point p) override;
    void listenToMessage(int message, void* data) override;

    void activate_brush_lab_ui();
    void deactivate_brush_lab_ui();
    void clearScratchPad();
    void currentBrushChanged();
    void updateCurrentLayer();
    void saveSettings();
    void restoreSettings();
    void getSettings(BLSettings& s) const;
    void setSettings(const BLSettings& s);

    BLScaleSlider* GetScaleSlider() const { return mScaleSlider; }
    short getSaveTool() const { return mSavedTool; }
    bool interfaceActive() const { return mInterfaceActive; }
    BLTabControl* tabControl() const { return mTabs; }
    BLRandomizer* randomizer() const { return mRandomizer; }
    BLTransposer* transposer() const { return mTransposer; }
    BLMainPreview* mainPreview() const { return mMainPreview; }
    BLStrokeDesigner* strokeDesigner() const { return mStrokeDesigner; }
    canvas& scratchPad() const { return mCanvas; }

    // The handler of a Brush Creator document, or null.
    static BLEventHandler* of(const canvas* doc);

private:
    void createControls();
    void createTabs();
    void removeTimer();
    static void UpdateTimer(EventLoopTimerRef timer, void* data);

    LmvrEditArea& mEditArea;
    canvas& mCanvas;
    BLMainPreview* mMainPreview = nullptr;
    BLBrushSizeSlider* mSizeSlider = nullptr;
    BLStaticText* mLayerLabel = nullptr;
    BLTabControl* mTabs = nullptr;
    BLRandomizer* mRandomizer = nullptr;
    BLTransposer* mTransposer = nullptr;
    BLStrokeDesigner* mStrokeDesigner = nullptr;
    BLBevelButton* mClearButton = nullptr;
    SInt32 mLayerLabelIndex = -1;
    bool mPerspectiveWasShown = false;
    bool mGridWasShown = false;
    bool mTracingWasOn = false;
    short mSavedTool = -1;
    bool mRememberPaletteLayout;
    bool mInterfaceActive = false;
    BLScaleSlider* mScaleSlider = nullptr;
    EventLoopTimerRef mRedrawTimer = nullptr;
};
