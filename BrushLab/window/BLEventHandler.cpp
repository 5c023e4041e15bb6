/*
 * Runs the Brush Creator window: builds its controls and tabs, joins their messages to the current
 * brush, and switches the application's palettes, menus and tool over while the window is in use.
 * Construction fills the view tree and restores the stored settings; activation saves the ordinary
 * palette arrangement before changing it, and deactivate_brush_lab_ui brings it back. Settings and
 * arrangements are separate records of one resource type, in a settings file reached through
 * callbacks in gServices. The callbacks may be absent, so each is tested before use.
 */
#include "BrushLab/window/BLEventHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "BrushLab/commands/BrushLabCommands.h"
#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/creator/BLSettings.h"
#include "BrushLab/panels/BLRandomizer.h"
#include "BrushLab/panels/BLTransposer.h"
#include "BrushLab/views/BLCommonTab.h"
#include "BrushLab/views/BLControls.h"
#include "BrushLab/views/BLEmbeddedPalette.h"
#include "BrushLab/views/BLPreviewButton.h"
#include "BrushLab/views/BLPreviews.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "tools/selector/ToolSelection.h"
#include "window/display/Monitors.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/frame/DocWindow.h"
#include "window/objects/WindowObjects.h"

namespace {

namespace B = Vexlo::Lumivar::BrushLab;

constexpr short kStrings = 800;
// Indexes into string list 800; updateCurrentLayer also keeps the last one used to tell whether
// the label has to change.
constexpr short kImageLayer = 20, kLiquidInkLayer = 21, kWetLayer = 22;
constexpr short kClearTitle = 24, kRandomizerTitle = 28, kTransposerTitle = 29, kDesignerTitle = 30;
constexpr short kClearTip = 32, kScaleTip = 33, kSizeTip = 34, kClearGeometry = 38;
constexpr short kStrokeDesignerTab = 2;
constexpr short kBrushCreatorCategory = 396, kBrushSelectorsCategory = 393, kZoomFactorCategory = 348;
constexpr ResType kSettingsType = FOUR_CHAR_CODE("BLSE");
// Three records share the type, so their ids must differ: the settings, the palette arrangement of
// the Brush Creator, and the ordinary arrangement.
constexpr ResID kSettingsID = 0, kOwnLayoutID = 1, kOrdinaryLayoutID = 2;
// listenToMessage goes by the number alone, so this must differ from kBLMsgCurrentBrushChanged.
constexpr int kMessageClear = 6;

BrushCreatorModeServices gServices;

const unsigned char kNoName[1] = {0};

// Stretching sets the follow byte as well, because BLView::resize ignores stretch on an axis that
// is not followed.
void follow(BLView* v, bool right, bool bottom, bool stretchH, bool stretchV) {
    UInt8* b = v->getBindings();
    b[BLView::kFollowH] = right || stretchH;
    b[BLView::kStretchH] = stretchH;
    b[BLView::kFollowV] = bottom || stretchV;
    b[BLView::kStretchV] = stretchV;
}

// A stored record of exactly the record's size, or nothing.
bool read_record(BLSettings& out) {
    // Get1Resource searches only the current resource file, so the settings file must be the
    // current one here.
    Handle h = Get1Resource(kSettingsType, kSettingsID);
    if (!h) return false;
    const bool read = read_bl_settings(*h, size_t(GetHandleSize(h)), out);
    ReleaseResource(h);
    return read;
}

void put_resource(ResID id, const void* bytes, size_t size) {
    // RemoveResource takes the entry out of the file's map but leaves its memory allocated, which
    // is why the handle is disposed of separately.
    if (Handle old = Get1Resource(kSettingsType, id)) {
        RemoveResource(old);
        DisposeHandle(old);
    }
    Handle h = NewHandle(Size(size));
    if (!h) return;
    std::memcpy(*h, bytes, size);
    // From here the handle belongs to the resource map. It is written before DetachResource, which
    // refuses a resource with unwritten changes, and detached before it is disposed of, so that
    // the map does not keep a freed handle.
    AddResource(h, kSettingsType, id, kNoName);
    WriteResource(h);
    DetachResource(h);
    DisposeHandle(h);
}

// The current palette arrangement kept in the settings file under the id.
void save_layout(ResID id) {
    if (!gServices.open_settings) return;
    short previous = -1;
    const short file = gServices.open_settings(true, &previous);
    if (file == -1) return;
    const std::vector<char> record = pack_interface_data();
    // An empty record leaves the stored arrangement as it was.
    if (!record.empty()) put_resource(id, record.data(), record.size());
    UpdateResFile(file);
    if (gServices.close_settings) gServices.close_settings(file, previous);
}

palette* palette_one() { return CPaletteMgr::GetAt(1); }

// The zoom-factor pop-up's steps below 25 % and above 800 %, which the scratch pad's scale
// slider does not reach.
void enable_zoom_extremes(bool enable) {
    auto* popup = dynamic_cast<popup_object*>(get_popup_object(kZoomFactorCategory));
    MenuRef menu = popup ? popup->record.menu : nullptr;
    if (!menu) return;
    for (MenuItemIndex item : {1, 2, 15, 16, 17}) {
        if (enable) EnableMenuItem(menu, item);
        else DisableMenuItem(menu, item);
    }
}

}  // namespace

void install_brush_creator_mode_services(const BrushCreatorModeServices* services) {
    // The table is copied, so the caller's need not last; null clears all the callbacks.
    gServices = services ? *services : BrushCreatorModeServices{};
}

const BrushCreatorModeServices& brush_creator_mode_services() { return gServices; }

// Refills the canvas background if there is a document, then rebuilds the menu of image windows.
// The menu and imageWindows are cleared and filled together, so item n stands for imageWindows[n -
// 1]. The walk starts at the given window and goes backwards from it; a null window gives an empty
// menu.
void InitBLMenus(canvas* doc, WindowRef window) {
    B::BackgroundState& state = B::background_state();
    if (doc) {
        // An image background does not outlive the menu it was chosen from.
        if (state.kind == B::CanvasBackground::kImage) state.kind = B::CanvasBackground::kNone;
        B::set_brushlab_fill(doc, state.fillWith, state.kind);
    }
    MenuRef images = GetMenuInfo("MenuFile|Background_Image").menu;
    if (images) {
        DeleteMenuItems(images, 1, CountMenuItems(images));
        state.imageWindows.clear();
        ItemData* command = CSCKManager::GetItem("BrushLab|SetBackgroundImage");
        for (WindowRef w = window; w; w = GetNextWindow(w)) {
            if (!is_editing_window(w) || is_brush_lab_window(w)) continue;
            state.imageWindows.push_back(w);
            static const unsigned char kPlaceholder[2] = {1, ' '};
            AppendMenu(images, kPlaceholder);
            const MenuItemIndex item = CountMenuItems(images);
            // The title is set after the item is made, so that none of its characters is read
            // as a menu instruction.
            Str255 title = {0};
            GetWTitle(w, title);
            SetMenuItemText(images, item, title);
            // The items carry the same command pointer; what tells them apart is their position.
            if (command) SetMenuItemProperty(images, item, kItemDataCreator, kItemDataTag, sizeof command, &command);
        }
    }
    state.imageItem = 0;
}

void BrushLabToggleMenuBar(bool enter, canvas* doc, WindowRef window) {
    if (enter) {
        RemoveMenuBar("MainLumivarMenuBar");
        AddMenuBar("BrushCreatorMenuBar");
        CSCKManager::SwitchTable("BrushCreatorShortcutKeyTable");
        InitBLMenus(doc, window);
    } else {
        RemoveMenuBar("BrushCreatorMenuBar");
        AddMenuBar("MainLumivarMenuBar");
        CSCKManager::SwitchTable("MainShortcutKeyTable");
    }
    // Asks for the redraw with a flag; the bar is not drawn here.
    need_DrawMenuBar = true;
}

// From the screen's left edge below the documents' top: the toolbox, the document, then the
// shown palettes in columns. Of the sections only the colours and the layers stay shown.
void Vexlo::Lumivar::BrushLab::switch_to_brush_lab() {
    // The brush controls' palette gives way to the Brush Creator's own panels.
    if (palette* p = CPaletteMgr::GetAt(2); p && is_palette_visible(p)) toggle_palette(p);
    // Sections 1 and 37 are shown and the others from 1 up are hidden, whatever their state was
    // before.
    for (long card = 1; card < CScoreCardMgr::GetCount(); ++card)
        if (score_card_object* s = CScoreCardMgr::GetAt(card)) ShowHideScoreCard(s, card == 1 || card == 37, false);
    Monitors& monitors = Monitors::instance();
    // The monitor list is built on demand. If it is still empty, the windows stay where they are,
    // though the sections have been changed by then.
    if (monitors.getNumber() == 0) monitors.recalculate();
    if (monitors.getNumber() == 0) return;
    const Rect screen = monitors.getRect(0);
    Rect documents{0, 0, 0, 0};
    GetMaxEditWindowRect(documents);
    const short y0 = short(documents.top + 1);
    short x = 0;
    if (palette* toolbox = CPaletteMgr::GetAt(1); toolbox && toolbox->window) {
        if (!is_palette_visible(toolbox)) toggle_palette(toolbox);
        move_window_frame_to(toolbox->window, screen.left, y0);
        draw_palette(toolbox, nullptr, 0);
        x = short(window_frame(toolbox->window).right + 1);
    }
    // Placed against the toolbox's right edge, or at 0 when there is no toolbox window.
    if (LmvrEditArea* current = LmvrEditArea::GetCurrent(); current && current->GetWindow()) {
        move_window_frame_to(current->GetWindow(), x, y0);
        x = short(window_frame(current->GetWindow()).right + 1);
    }
    short y = y0;
    for (long n = 6; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !p->window || !is_palette_visible(p)) continue;
        // Brought up to date before the frame is measured, so that the column is filled by the
        // size the palette then has.
        score_card_synch(p, true, true);
        score_card_redo_scroll_bar(p, true);
        const Rect f = window_frame(p->window);
        const short w = short(f.right - f.left), h = short(f.bottom - f.top);
        // One taller than the screen stays at the top of its column rather than open another.
        if (y > y0 && y + h > screen.bottom) {
            y = y0;
            // With the screen's right edge at 1920 and a palette 200 wide, x = 1800 gives
            // min(2000, 1720) = 1720: the last column overlaps its neighbour rather than leave the
            // screen.
            x = short(std::min<int>(x + w, screen.right - w));
        }
        move_window_frame_to(p->window, x, y);
        draw_palette(p, nullptr, 0);
        // The frame is read anew, since the palette has been moved and redrawn after f was
        // measured.
        y = short(window_frame(p->window).bottom + 1);
    }
}

// The handler pointer is read only when the canvas is marked as a Brush Creator one; other
// canvases, and null, give null.
BLEventHandler* BLEventHandler::of(const canvas* doc) {
    return doc && doc->brush_lab_canvas ? static_cast<BLEventHandler*>(doc->brush_lab_handler) : nullptr;
}

BLEventHandler::BLEventHandler(LmvrEditArea& area, bool rememberPaletteLayout)
    : BLWindow(area.GetWindow()), mEditArea(area), mCanvas(*area.GetCanvas()),
      mRememberPaletteLayout(rememberPaletteLayout) {
    // Noted before create shows the window, because activation selects another tool.
    // activate_brush_lab_ui asks for the tool only when this value is negative.
    mSavedTool = get_tool();
    create();
}

// The interface is restored and the settings are saved while the panels still exist, as the base
// destructor deletes them afterwards. The timer goes last because activate_event starts a new one,
// which would otherwise call back into a destroyed object.
BLEventHandler::~BLEventHandler() {
    if (isActive()) {
        activate_event(false, false);
        deactivate_brush_lab_ui();
    }
    saveSettings();
    show(false);
    BLBrushController::instance().removeListener(this);
    removeTimer();
}

// Hiding comes first, so that the views added are marked off by their ancestor and the later
// show(true) turns them on together. The settings need the controls and tabs in place: they are
// handed to the panels, and a restored window size moves and stretches the views.
void BLEventHandler::create() {
    show(false);
    BLBrushController::instance().addListener(this);
    createControls();
    createTabs();
    restoreSettings();
    show(true);
    installEventHandler();
    if (WindowRef w = getWindow()) ShowWindow(w);
}

// A failed allocation leaves that member null and the rest is still built, which is why the other
// methods test the members before use. The rectangles start from the window's bounds, and follow
// fixes how they change afterwards.
void BLEventHandler::createControls() {
    const Rect& v = mRect;
    auto make = [this](BLView* view) {
        if (view) addView(view);
        return view;
    };
    if (auto* pad = new (std::nothrow)
            BLScratchPad(Rect{short(v.top + 33), short(v.left + 379), short(v.bottom - 32), short(v.right - 7)}, mCanvas)) {
        make(pad);
        // The pad keeps its top left corner and takes up what the window gains in both directions.
        follow(pad, false, false, true, true);
    }
    if ((mScaleSlider = new (std::nothrow) BLScaleSlider(
             Rect{short(v.bottom - 24), short(v.right - 191), short(v.bottom - 8), short(v.right - 19)}, mEditArea))) {
        make(mScaleSlider);
        follow(mScaleSlider, true, true, false, false);
        mScaleSlider->setToolTip(kStrings, kScaleTip);
    }
    if ((mLayerLabel = new (std::nothrow)
             BLStaticText(Rect{short(v.top + 12), short(v.left + 379), short(v.top + 24), short(v.right - 200)})))
        make(mLayerLabel);
    if ((mSizeSlider = new (std::nothrow)
             BLBrushSizeSlider(Rect{short(v.top + 11), short(v.right - 190), short(v.top + 27), short(v.right - 9)}))) {
        make(mSizeSlider);
        follow(mSizeSlider, true, false, false, false);
        mSizeSlider->addListener(this);
        mSizeSlider->setToolTip(kStrings, kSizeTip);
    }
    // These values hold unless the string gives all three numbers; a partly readable string
    // changes none of them.
    int height = 22, width = 65, offset = 6;
    unsigned char geometry[256] = {0};
    GetIndString(geometry, kStrings, kClearGeometry);
    char text[256] = {0};
    // At most 255 characters go into 256 zeroed bytes, so sscanf finds a terminator.
    std::memcpy(text, geometry + 1, geometry[0]);
    int h = 0, w = 0, o = 0;
    if (std::sscanf(text, "%d %d %d", &h, &w, &o) == 3) height = h, width = w, offset = o;
    unsigned char title[256] = {0};
    GetIndString(title, kStrings, kClearTitle);
    // With the default offset of 6 and height of 22, a window bottom at 600 puts the button from
    // 572 to 594.
    const short top = short(v.bottom + offset - 34), left = short(v.left + 379);
    if ((mClearButton = new (std::nothrow)
             BLBevelButton(Rect{top, left, short(top + height), short(left + width)}, title, 0))) {
        make(mClearButton);
        follow(mClearButton, false, true, false, false);
        mClearButton->setValueMessage(kMessageClear);
        mClearButton->addListener(this);
        mClearButton->setToolTip(kStrings, kClearTip);
    }
    if ((mMainPreview = new (std::nothrow) BLMainPreview(Rect{486, 10, 576, 369}))) {
        make(mMainPreview);
        follow(mMainPreview, false, true, false, false);
        // The stroke is chosen before the first preview is asked for.
        mMainPreview->setStrokeResourceID(3);
        mMainPreview->recalculatePreview();
    }
    updateCurrentLayer();
}

void BLEventHandler::createTabs() {
    if (!(mTabs = new (std::nothrow) BLTabControl(Rect{9, 10, 474, 369}))) return;
    addView(mTabs);
    // The tabs take up height changes while the preview below only moves. Their edges at 474 and
    // 486 become 524 and 536 in a window 50 taller, which keeps the gap of 12.
    follow(mTabs, false, false, false, true);
    const Rect inside = mTabs->getInternalRect();
    auto add = [this](BLCommonTab* panel, short titleIndex) {
        if (!panel) return;
        unsigned char title[256] = {0};
        GetIndString(title, kStrings, titleIndex);
        follow(panel, false, false, false, true);
        mTabs->addTab(title, panel);
        // Panels that broadcast get this object as a listener; others are only added as tabs.
        if (auto* b = dynamic_cast<BLBroadcaster*>(panel)) b->addListener(this);
    };
    add(mRandomizer = new (std::nothrow) BLRandomizer(inside), kRandomizerTitle);
    add(mTransposer = new (std::nothrow) BLTransposer(inside), kTransposerTitle);
    add(mStrokeDesigner = new (std::nothrow) BLStrokeDesigner(inside), kDesignerTitle);
}

void BLEventHandler::removeTimer() {
    if (mRedrawTimer) RemoveEventLoopTimer(mRedrawTimer);
    mRedrawTimer = nullptr;
}

// Installed with no delay and no repeat, so it fires once from the event loop after the activation
// has been handled, and has the whole window repainted.
void BLEventHandler::UpdateTimer(EventLoopTimerRef timer, void* data) {
    auto* self = static_cast<BLEventHandler*>(data);
    self->invalidate();
    // The member is cleared so that removeTimer does not remove the same timer again; the
    // comparison spares a newer timer that has taken its place.
    if (self->mRedrawTimer == timer) self->mRedrawTimer = nullptr;
    RemoveEventLoopTimer(timer);
}

// A pending redraw is replaced, not doubled. Becoming active switches the interface before the
// views hear of it; becoming inactive leaves the interface as it is, and deactivate_brush_lab_ui
// has to be called separately.
void BLEventHandler::activate_event(bool active, bool b) {
    removeTimer();
    InstallEventLoopTimer(GetMainEventLoop(), 0, 0, UpdateTimer, this, &mRedrawTimer);
    if (active) activate_brush_lab_ui();
    BLWindow::activate_event(active, b);
}

void BLEventHandler::update_event(RgnHandle clip) {
    {
        // The inner block ends this object's life before the next preview is processed.
        BLStBrushState keep;
        BLWindow::update_event(clip);
    }
    if (isActive()) BLPreviewButton::processNextPreview();
}

bool BLEventHandler::mouse_down_event(EventRecord* e) {
    // Grid cells draw while they track the button, outside update_event and the clips it sets, so
    // the whole window is opened to them. The colours and pen are reset afterwards.
    ClipRect(&mRect);
    const bool taken = BLView::mouse_down_event(e);
    NormalizeQDColors();
    PenNormal();
    return taken;
}

void BLEventHandler::ShowToolTip(Point p) {
    // The tip comes from the view last under the pointer. The test against this object keeps the
    // call from coming back here without end.
    if (BLView::sLastMousedView && BLView::sLastMousedView != this) BLView::sLastMousedView->ShowToolTip(p);
}

void BLEventHandler::listenToMessage(int message, void*) {
    if (message == kBLMsgCurrentBrushChanged) currentBrushChanged();
    if (message == kMessageClear) clearScratchPad();
}

void BLEventHandler::clearScratchPad() {
    B::BrushLabCanvasMenu(-1, &mCanvas);
    // Wet paint lies over the refilled pad until it is dried.
    if (gServices.dry_wet_paint) gServices.dry_wet_paint(&mCanvas);
}

void BLEventHandler::currentBrushChanged() {
    updateCurrentLayer();
    // The preview compares brushes itself and does nothing when the one shown still matches, so a
    // repeated message costs no new stroke.
    if (mMainPreview) mMainPreview->recalculatePreview();
    if (mSizeSlider) mSizeSlider->invalidate();
    // The lent controls show the new brush's values.
    if (mStrokeDesigner && mStrokeDesigner->switchingPalette()) mStrokeDesigner->switchingPalette()->invalidate();
}

void BLEventHandler::updateCurrentLayer() {
    const BrushDefinition* b = BLBrushController::instance().currentBrush();
    // Wet is asked first, so it wins if a brush answers yes to both; without a brush the label
    // falls back to kImageLayer.
    const SInt32 index = !b ? kImageLayer : b->is_wet_brush() ? kWetLayer : b->is_liquid_ink_brush() ? kLiquidInkLayer : kImageLayer;
    if (index == mLayerLabelIndex || !mLayerLabel) return;
    mLayerLabelIndex = index;
    unsigned char text[256] = {0};
    GetIndString(text, kStrings, short(index));
    mLayerLabel->setText(text);
}

// The guard protects the saved state: a second pass would store the Brush Creator's arrangement as
// the ordinary one, and would note the grid and tracing paper as off because the first pass had
// switched them off.
void BLEventHandler::activate_brush_lab_ui() {
    if (mInterfaceActive) return;
    mInterfaceActive = true;
    enable_zoom_extremes(false);
    enable_disable_objects_in_updt_cat(false, kBrushCreatorCategory, false);
    // This must come before the next step, which rearranges the palettes.
    save_layout(kOrdinaryLayoutID);
    // The default arrangement is used when none is to be remembered or the stored one cannot be
    // restored.
    if (!mRememberPaletteLayout || !restore_palette_layout(kSettingsType, kOwnLayoutID)) B::switch_to_brush_lab();
    mGridWasShown = gServices.grid_shown && gServices.grid_shown();
    // Asked only while the grid is shown. The answer is kept so that deactivation uses the same
    // one of the two toggles.
    mPerspectiveWasShown = mGridWasShown && gServices.grid_perspective && gServices.grid_perspective();
    if (mGridWasShown) {
        if (mPerspectiveWasShown && gServices.toggle_perspective_grid)
            gServices.toggle_perspective_grid();
        else if (!mPerspectiveWasShown && gServices.toggle_grid)
            gServices.toggle_grid();
    }
    mTracingWasOn = gServices.tracing_on && gServices.tracing_on();
    if (mTracingWasOn && gServices.toggle_tracing_paper) gServices.toggle_tracing_paper(false);
    if (gServices.track_current_brush) gServices.track_current_brush();
    // The constructor supplies the value for the first activation; each deactivation sets it to
    // -1, so the tool is asked for again here, before set_tool changes it.
    if (mSavedTool < 0) mSavedTool = get_tool();
    if (palette* p = palette_one()) change_palette_state(p, 3, false);
    set_tool(1);
    // With a null document InitBLMenus rebuilds the image menu but does not refill the canvas
    // background.
    BrushLabToggleMenuBar(true, nullptr, front_editing_window());
    BLCommonTab::updateCurrentBrushSelectors(false);
    enable_disable_objects_in_updt_cat(false, kBrushSelectorsCategory, false);
}

// Undoes activate_brush_lab_ui from the notes it made, and does nothing if that has not run since
// the last time.
void BLEventHandler::deactivate_brush_lab_ui() {
    if (!mInterfaceActive) return;
    mInterfaceActive = false;
    enable_zoom_extremes(true);
    // The straight-line segment controls stay dimmed while strokes are drawn freehand.
    if (!gServices.draw_style_brush || gServices.draw_style_brush() != 0)
        enable_disable_objects_in_updt_cat(true, kBrushCreatorCategory, false);
    BrushLabToggleMenuBar(false, nullptr, nullptr);
    // Saved while the Brush Creator's arrangement is still on screen, before the ordinary one
    // replaces it.
    if (mRememberPaletteLayout) save_layout(kOwnLayoutID);
    if (palette* p = palette_one()) change_palette_state(p, 1, false);
    restore_palette_layout(kSettingsType, kOrdinaryLayoutID);
    set_tool_toolbox(mSavedTool);
    mSavedTool = -1;
    enable_disable_objects_in_updt_cat(true, kBrushSelectorsCategory, false);
    // This is a toggle, so it is called only if the paper was on at activation; otherwise it would
    // switch on paper the user did not have. The grid below follows the same rule.
    if (mTracingWasOn && gServices.toggle_tracing_paper) gServices.toggle_tracing_paper(false);
    if (mGridWasShown) {
        if (mPerspectiveWasShown && gServices.toggle_perspective_grid)
            gServices.toggle_perspective_grid();
        else if (!mPerspectiveWasShown && gServices.toggle_grid)
            gServices.toggle_grid();
    }
}

// The record is stored as raw bytes, so it is cleared first: the fields of a panel that could not
// be created are then zero and not leftover memory.
void BLEventHandler::getSettings(BLSettings& s) const {
    std::memset(&s, 0, sizeof s);
    s.version = 1;
    s.currentTab = mTabs ? mTabs->getCurrentTab() : 0;
    if (mRandomizer) mRandomizer->getSettings(s);
    if (mTransposer) mTransposer->getSettings(s);
    if (mStrokeDesigner) mStrokeDesigner->getSettings(s);
    Rect r{0, 0, 0, 0};
    // The content area in screen coordinates, the same region that setSettings passes to
    // SetWindowBounds.
    if (mWindow) GetWindowBounds(mWindow, kWindowContentRgn, &r);
    s.windowRect = r;
    s.userColor = B::GetBLUserColor();
}

void BLEventHandler::setSettings(const BLSettings& stored) {
    if (stored.version < 1) return;
    // Copied because sanitize_bl_settings changes the record it is given.
    BLSettings s = stored;
    // A record from another screen or a damaged file is brought onto this one.
    Monitors& monitors = Monitors::instance();
    // With no monitor known, the stored rectangle stands in for the monitor's.
    const Rect monitor = monitors.getNumber() ? monitors.findBestMonitor(s.windowRect) : s.windowRect;
    sanitize_bl_settings(s, monitor, mTabs ? mTabs->getCurrentTab() : 0);
    if (mTabs) mTabs->setCurrentTab(s.currentTab);
    if (mRandomizer) mRandomizer->setSettings(s);
    if (mTransposer) mTransposer->setSettings(s);
    if (mStrokeDesigner) mStrokeDesigner->setSettings(s);
    if (mWindow) {
        Rect before{0, 0, 0, 0}, after{0, 0, 0, 0};
        GetWindowPortBounds(mWindow, &before);
        SetWindowBounds(mWindow, kWindowContentRgn, &s.windowRect);
        GetWindowPortBounds(mWindow, &after);
        // Only a change of size matters to the tree. Going from 900 to 1000 wide gives dx = 100,
        // which widens the pad by 100 and moves both sliders by 100; a plain move gives 0 and
        // skips the block.
        const int dx = (after.right - after.left) - (before.right - before.left);
        const int dy = (after.bottom - after.top) - (before.bottom - before.top);
        if (dx || dy) {
            if (LmvrDocWindow* frame = mEditArea.GetDocWindow()) {
                frame->resize_window();
                mEditArea.set_view_transform();
                frame->UpdateScrollBarPositions();
            }
            resize(dx, dy);
        }
    }
    B::SetBLUserColor(s.userColor);
}

// Without a settings file, or with a record that read_record refuses, the Stroke Designer tab and
// the transposer's defaults are used. An opened file is closed on both paths.
void BLEventHandler::restoreSettings() {
    short previous = -1;
    const short file = gServices.open_settings ? gServices.open_settings(false, &previous) : -1;
    BLSettings s;
    if (file != -1 && read_record(s)) {
        setSettings(s);
    } else {
        if (mTabs) mTabs->setCurrentTab(kStrokeDesignerTab);
        if (mTransposer) mTransposer->getDefaults();
    }
    if (file != -1 && gServices.close_settings) gServices.close_settings(file, previous);
}

// Without a file the settings are simply not kept. With one, the record is put in place and the
// file updated before it is closed, and the previous resource file is handed back to the callback.
void BLEventHandler::saveSettings() {
    if (!gServices.open_settings) return;
    short previous = -1;
    const short file = gServices.open_settings(true, &previous);
    if (file == -1) return;
    BLSettings s;
    getSettings(s);
    // A record of another size is replaced whole.
    put_resource(kSettingsID, &s, sizeof s);
    UpdateResFile(file);
    if (gServices.close_settings) gServices.close_settings(file, previous);
}
