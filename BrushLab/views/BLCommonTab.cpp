#include "BrushLab/views/BLCommonTab.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "BrushLab/creator/BLBrushController.h"
#include "brushes/BrushDefinition.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/MediaControls.h"
#include "brushes/library/AddressVariant.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/BrushCategoryList.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/PascalStrings.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDDrawing.h"
#include "window/document/EditArea.h"
#include "window/frame/DocSlider.h"

namespace {

constexpr const char* kCommonTabClass = "com.vexlo.lumivar.x.commontab";
constexpr short kNeverSaved = 1;
constexpr UInt8 kCategoriesKind = 1, kVariantsKind = 2;
constexpr short kSizeCategory = 80;
constexpr short kScalePicture = 801, kSizePicture = 800;
constexpr long kScaleMin = -39321, kScaleMax = 59179;
constexpr long kSizeMax = 433848, kSizeStep = 3277;

// A control's view through its reference.
OSStatus CommonTabCallback(EventHandlerCallRef, EventRef event, void*) {
    ControlRef control = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control);
    auto* tab = control ? reinterpret_cast<BLCommonTab*>(GetControlReference(control)) : nullptr;
    if (!control || !tab || GetEventKind(event) != kEventControlDraw) return eventNotHandledErr;
    tab->update_event(nullptr);
    return noErr;
}

Rect global_rect(BLView& view) {
    WindowRef w = view.getWindow();
    return w ? WindowRectToGlobal(w, view.getViewRect()) : view.getViewRect();
}

}  // namespace

// The palette kit's drop-down over one of the row's lists: its cells copied from the list when
// drawn or opened, a choice handed back.
class BLSelectorDropDown : public CBrushListDropDown {
public:
    BLSelectorDropDown(UInt8 kind, BLSelectorView& view) : CBrushListDropDown(kNeverSaved, kind, 0), view_(view) {}
    CBrushListControl* model(bool) const override { return &view_.list(); }
    void OnSelectionChanged() override {
        if (GetSelectedIndex() < static_cast<unsigned long>(view_.list().GetCount())) view_.choose(short(GetSelectedIndex()));
    }

private:
    BLSelectorView& view_;
};

// ---- the common tab

BLCommonTab* BLCommonTab::sCurrentTab = nullptr;

BLCommonTab::BLCommonTab(const Rect& r) : BLView(r) { setOpaque(false); }

BLCommonTab::~BLCommonTab() {
    if (sCurrentTab == this) sCurrentTab = nullptr;
    DisposeControl(mControl);
}

void BLCommonTab::create() {
    WindowRef w = getWindow();
    if (!w || mControl) return;
    // A panel shown from the start is the current one as much as one shown later.
    if (isVisible()) sCurrentTab = this;
    HIObjectClassRef cls = HIObjectFindClass(kCommonTabClass);
    if (!cls) {
        static const EventTypeSpec kDraw[] = {{kEventClassControl, kEventControlDraw}};
        if (HIObjectRegisterSubclass(kCommonTabClass, nullptr, 0, CommonTabCallback, 1, kDraw, nullptr, &cls) != noErr)
            return;
    }
    ControlDefSpec def;
    def.classRef = cls;
    if (CreateCustomControl(w, &mRect, &def, nullptr, &mControl) != noErr) {
        mControl = nullptr;
        return;
    }
    SetControlReference(mControl, long(reinterpret_cast<intptr_t>(this)));
    if (!isVisible()) SetControlVisibility(mControl, false, false);
}

void BLCommonTab::showSelf(bool show) {
    if (mControl) SetControlVisibility(mControl, show, false);
    if (show) {
        updateBrushSelectors(false);
        sCurrentTab = this;
    } else if (sCurrentTab == this) {
        sCurrentTab = nullptr;
    }
}

void BLCommonTab::updateBrushSelectors(bool reload) {
    if (mBrushSelector) mBrushSelector->syncToGlobalBrush(reload);
    if (mVariantSelector) mVariantSelector->syncToGlobalBrush();
}

void BLCommonTab::updateCurrentBrushSelectors(bool reload) {
    if (sCurrentTab) sCurrentTab->updateBrushSelectors(reload);
}

void BLCommonTab::createActionButton(short pictureID, int message, short tipIndex) {
    const Rect& v = mRect;
    if (auto* b = new (std::nothrow) BLBevelButton(Rect{v.top, short(v.right - 31), short(v.top + 30), short(v.right - 1)},
                                                   nullptr, pictureID)) {
        addView(b);
        b->setValueMessage(message);
        b->addListener(this);
        b->setToolTip(800, tipIndex);
    }
    if (auto* line = new (std::nothrow) BLSeparator(Rect{short(v.top + 34), short(v.left + 1), short(v.top + 35), short(v.right - 1)}))
        addView(line);
}

void BLCommonTab::createBrushSelectors(const Rect& r) { createBrushSelectors(r, mBrushSelector, mVariantSelector, false); }

void BLCommonTab::createBrushSelectors(const Rect& r, BLBrushSelector*& brushes, BLVariantSelector*& variants,
                                       bool follow) {
    brushes = new (std::nothrow) BLBrushSelector(Rect{r.top, r.left, short(r.top + 30), short(r.left + 39)});
    if (!brushes) return;
    addView(brushes);
    variants = new (std::nothrow) BLVariantSelector(Rect{r.top, short(r.left + 43), short(r.top + 30), short(r.left + 82)});
    if (!variants) return;
    addView(variants);
    brushes->addListener(variants);
    auto* label = new (std::nothrow) BLVariantLabel(Rect{r.top, short(r.left + 89), short(r.top + 30), r.right});
    if (!label) return;
    addView(label);
    brushes->addListener(label);
    variants->addListener(label);
    brushes->syncToGlobalBrush(false);
    variants->syncToGlobalBrush();
    variants->addListener(this);
    if (!follow) return;
    for (BLView* v : {static_cast<BLView*>(brushes), static_cast<BLView*>(variants), static_cast<BLView*>(label)})
        v->getBindings()[kFollowV] = 1;
}

// ---- the selectors

BLSelectorView::BLSelectorView(const Rect& r, UInt8 kind, int message) : BLView(r) {
    setValueMessage(message);
    mDropDown = std::make_unique<BLSelectorDropDown>(kind, *this);
}

BLSelectorView::~BLSelectorView() = default;

void BLSelectorView::create() { updateSelf(); }

const CDropDownListControl* BLSelectorView::dropDown() const { return mDropDown.get(); }

void BLSelectorView::updateSelf() {
    WindowRef w = getWindow();
    if (!w) return;
    if (!mDropDown->is_open()) mDropDown->ResetData();
    mDropDown->OnDraw(w, mRect, true);
}

bool BLSelectorView::mouseDownSelf(EventRecord*) {
    mDropDown->ResetData();
    mDropDown->ShowListWindow(global_rect(*this));
    return true;
}

void BLSelectorView::moveSelf(int dx, int dy) {
    BLView::moveSelf(dx, dy);
    if (WindowRef w = getWindow()) mDropDown->OnDraw(w, mRect, true);
}

void BLSelectorView::choose(short index) {
    list().SelectByIndex(index);
    list().OnSelectionChanged();
}

void BLSelectorView::selectionChanged() {
    invalidate();
    getTopView()->invalidate();
    if (mLinked) {
        updateGlobalBrush();
        BLBrushController::instance().currentBrushChanged();
    }
    broadcastValueMessage(static_cast<BLSelectorView*>(this));
}

namespace {
// Named, so that a list kept from before a library was open is not taken.
const std::string kNoLibrary;
}  // namespace

BLBrushSelector::BLBrushSelector(const Rect& r)
    : BLSelectorView(r, kCategoriesKind, kBLMsgBrushCategoryChosen), CBrushCategorySelector(&kNoLibrary) {
    reload();
}

void BLBrushSelector::reload() {
    // While no library is open the shipped one's categories are listed, as in the brush drawer.
    const std::string library = shown_brush_library();
    ResetData(&library);
    ApplyFilter();
}

void BLBrushSelector::updateGlobalBrush() {
    Str255 key;
    // A category of the shipped library is loaded from it once it is open.
    if (GetSelectedKey(key) && open_shown_brush_library()) goto_brush_by_key(key, nullptr);
}

void BLBrushSelector::syncToGlobalBrush(bool reload) {
    if (reload) this->reload();
    SelectByKey(CurrentBrushSelection::getCategoryKey());
    invalidate();
    broadcastValueMessage(static_cast<BLSelectorView*>(this));
}

BLVariantSelector::BLVariantSelector(const Rect& r)
    : BLSelectorView(r, kVariantsKind, kBLMsgVariantChosen), CVariantSelector(false) {}

void BLVariantSelector::updateGlobalBrush() { set_brush_variant(GetSelectedIndex()); }

void BLVariantSelector::syncToGlobalBrush() {
    SelectByKey(CurrentBrushSelection::getVariantKey());
    invalidate();
    broadcastValueMessage(static_cast<BLSelectorView*>(this));
}

void BLVariantSelector::listenToMessage(int message, void* data) {
    if (message != kBLMsgBrushCategoryChosen || !data) return;
    Str255 key;
    if (!static_cast<BLSelectorView*>(data)->list().GetSelectedKey(key)) return;
    const bool linked = mLinked;
    mLinked = false;
    Str255 library;
    CopyCStringToPascal(shown_brush_library().substr(0, 255).c_str(), library, sizeof library);
    ResetData(library, key);
    ApplyFilter();
    mLinked = linked;
    syncToGlobalBrush();
}

// ---- the label

BLVariantLabel::BLVariantLabel(const Rect& r) : BLView(r) { setOpaque(false); }

BLVariantLabel::~BLVariantLabel() = default;

void BLVariantLabel::create() {
    WindowRef w = getWindow();
    if (!w || mLabel) return;
    mLabel = std::make_unique<CVariantLabel>(mRect, w);
    static const unsigned char kEmpty[1] = {0};
    mLabel->SetBrushDisplayName(kEmpty);
    mLabel->SetVariantDisplayName(kEmpty);
}

void BLVariantLabel::listenToMessage(int message, void* data) {
    if (!mLabel || !data) return;
    Str255 name{0};
    if (message != kBLMsgBrushCategoryChosen && message != kBLMsgVariantChosen) return;
    static_cast<BLSelectorView*>(data)->list().GetSelectedDisplayName(name);
    if (message == kBLMsgBrushCategoryChosen) mLabel->SetBrushDisplayName(name);
    else mLabel->SetVariantDisplayName(name);
    invalidate();
}

void BLVariantLabel::updateSelf() {
    if (mLabel) mLabel->OnDraw(getWindow(), mRect, false);
}

// ---- the transposer's icon

BLTransposerIcon::~BLTransposerIcon() { dispose_pic(mPicture); }

void BLTransposerIcon::updateIcon() {
    const CBrushCellInfo* cell = mSelector.GetCell(mSelector.GetSelectedIndex());
    constexpr short kSide = 30;
    if (!cell || cell->icon.size() < size_t(kSide) * kSide) return;
    if (!mPicture) mPicture = make_new_pic(kSide, kSide);
    UInt32* to = pic_pixels(mPicture);
    if (!to) return;
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) to[i] = cell->icon[i] & 0x00FFFFFFu;
    const Rect all{0, 0, kSide, kSide};
    transparent_fill_pic_rect(mPicture, &all, 0xFFFFFF, fadeAmount(mLevel));
    invalidate();
}

void BLTransposerIcon::updateSelf() {
    if (mPicture) draw_pic(mPicture, &mRect);
    static const RGBColor kFrame{0x9999, 0x9999, 0x9999};
    RGBForeColor(&kFrame);
    FrameRect(&mRect);
}

// ---- the window's sliders

namespace {

void scale_changed() {
    // The edit area's own zoom procedure works on the current area.
    LmvrDocSlider::edit_scale_changeproc();
}
}  // namespace

BLScaleSlider::BLScaleSlider(const Rect& r, LmvrEditArea& area) : BLSlider(r), mEditArea(area) {
    setPictureID(kScalePicture);
    if (canvas* doc = area.GetCanvas()) setPValue(&doc->zoom_log);
    setMin(kScaleMin);
    setMax(kScaleMax);
    setStep(65536 / 64);
    setChangeProc(scale_changed);
    setReportProc(report);
}

void BLScaleSlider::report(long value, unsigned char* text, bool) {
    const long percent = std::lround(std::pow(10.0, double(value) / 65536.0) * 100.0);
    char c[32];
    std::snprintf(c, sizeof c, "%ld%%", percent);
    const size_t n = std::strlen(c);
    text[0] = UInt8(n);
    std::memcpy(text + 1, c, n);
}

BLBrushSizeSlider::BLBrushSizeSlider(const Rect& r) : BLSlider(r) {
    setPictureID(kSizePicture);
    setPValue(&pdw_max_radius_log);
    setMin(0);
    setMax(kSizeMax);
    setStep(kSizeStep);
    setReportProc(resat_taper_report_proc);
    setValueMessage(kBLMsgCurrentBrushChanged);
}

void BLBrushSizeSlider::valueChanged() {
    update_fixed_dispatcher(kSizeCategory, getValue(), false);
    size_changeproc();
    size_respond_proc();
    BLSlider::valueChanged();
}
