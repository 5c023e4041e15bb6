#include "BrushLab/views/BLControls.h"

#include <cmath>
#include <cstring>

#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"

namespace {

constexpr short kLabelFont = 6;  // the theme's label font
constexpr short kSliderHeight = 14;
const RGBColor kTicksColor{0xBABA, 0xBABA, 0xBABA};

void copy_pascal(unsigned char* to, const unsigned char* from) {
    if (!from) {
        to[0] = 0;
        return;
    }
    std::memcpy(to, from, size_t(from[0]) + 1);
}

// The rectangle a 'PIKT' block starts with.
bool pikt_rect(Handle h, Rect& r) {
    if (!h || !*h || GetHandleSize(h) < Size(sizeof(Rect))) return false;
    std::memcpy(&r, *h, sizeof r);
    return r.right > r.left && r.bottom > r.top;
}

short text_width(const unsigned char* text) { return MeasureQDText(text, kLabelFont).h; }

// The classic slider's background: the slider's own background behind its title and readout.
short slider_background(void* user, const Rect* area, bool, short h, short, const unsigned char* text, UInt32) {
    if (!text || text[0] == 0) return 0;
    const short width = text_width(text);
    auto* view = static_cast<BLSlider*>(user);
    if (view && area) {
        view->drawBackground(*area);
        const slider* s = view->getSlider();
        const Rect first = s ? s->bar_rect : *area;
        const Rect r{short(first.top - 4), h, short(first.bottom + 3), short(h + width)};
        DrawQDText(text, r, kLabelFont, teFlushLeft, false);
    }
    return width;
}

}  // namespace

// ---- native controls

BLControl::~BLControl() { DisposeControl(mControl); }

void BLControl::makeControl(const unsigned char* title, SInt16 value, SInt16 min, SInt16 max, SInt16 procID) {
    WindowRef w = getWindow();
    if (!w || mControl) return;
    static const unsigned char kEmpty[1] = {0};
    mControl = NewControl(w, &mRect, title ? title : kEmpty, isVisible(), value, min, max, procID, 0);
    if (mControl && !isEnabled()) DisableControl(mControl);
}

void BLControl::getStructRgn(RgnHandle r) {
    if (!mControl) return BLView::getStructRgn(r);
    Rect b;
    GetControlBounds(mControl, &b);
    RectRgn(r, &b);
}

void BLControl::updateSelf() {
    if (mControl) Draw1Control(mControl);
}

bool BLControl::mouseDownSelf(EventRecord* e) {
    if (!mControl || !e) return false;
    if (HandleControlClick(mControl, e->where, e->modifiers, nullptr) != kControlNoPart)
        broadcastValueMessage(this);
    return true;
}

void BLControl::moveSelf(int dx, int dy) {
    BLView::moveSelf(dx, dy);
    if (mControl) MoveControl(mControl, mRect.left, mRect.top);
}

void BLControl::resizeSelf(int dx, int dy) {
    BLView::resizeSelf(dx, dy);
    if (mControl) SizeControl(mControl, short(mRect.right - mRect.left), short(mRect.bottom - mRect.top));
}

void BLControl::showSelf(bool flag) {
    if (mControl) SetControlVisibility(mControl, flag, false);
}

void BLControl::enableSelf(bool flag) {
    if (!mControl) return;
    if (flag) EnableControl(mControl);
    else DisableControl(mControl);
}

BLBevelButton::BLBevelButton(const Rect& r, const unsigned char* title, short iconID) : BLControl(r), mIconID(iconID) {
    copy_pascal(mTitle, title);
}

BLBevelButton::~BLBevelButton() {
    if (mIcon) DisposeHandle(mIcon);
}

void BLBevelButton::create() {
    makeControl(mTitle, 0, 0, 0, kControlBevelButtonNormalBevelProc);
    if (mIconID && !mIcon) {
        mIcon = HostOrderPiktCopy(mIconID);
    }
}

void BLBevelButton::updateSelf() {
    BLControl::updateSelf();
    Rect pic;
    if (!mControl || !pikt_rect(mIcon, pic)) return;
    const short w = short(pic.right - pic.left), h = short(pic.bottom - pic.top);
    const short top = short((mRect.top + mRect.bottom - h) / 2),
                left = short((mRect.left + mRect.right - w) / 2);
    const Rect r{top, left, short(top + h), short(left + w)};
    AlphaBlit(getWindow(), mIcon, r, r, false);
}

bool BLBevelButton::mouseDownSelf(EventRecord* e) {
    const bool handled = BLControl::mouseDownSelf(e);
    // The press drew the bevel alone: the icon comes back over it.
    invalidate();
    return handled;
}

BLPushButton::BLPushButton(const Rect& r, const unsigned char* title) : BLControl(r) { copy_pascal(mTitle, title); }

void BLPushButton::create() { makeControl(mTitle, 0, 0, 0, kControlPushButtonProc); }

void BLSeparator::create() { makeControl(nullptr, 0, 0, 0, kControlSeparatorLineProc); }

// ---- tabs

void BLTabControl::create() { makeControl(nullptr, 0, 0, 0, kControlTabSmallProc); }

void BLTabControl::addTab(const unsigned char* title, BLView* page) {
    if (!mControl || !page) return;
    const SInt16 n = SInt16(GetControlMaximum(mControl) + 1);
    SetControlMaximum(mControl, n);
    if (GetControlValue(mControl) < 1) SetControlValue(mControl, 1);
    ControlTabInfoRec info{};
    info.version = 0;
    info.iconSuiteID = 0;
    copy_pascal(info.name, title);
    SetControlData(mControl, n, kControlTabInfoTag, Size(sizeof info), &info);
    if (n != mCurrentTab + 1) page->show(false);
    addView(page);
    invalidate();
}

void BLTabControl::setCurrentTab(int i) {
    if (!mControl || i == mCurrentTab || i < 0 || i >= int(mChildren.size())) return;
    SetControlValue(mControl, SInt16(i + 1));
    if (mCurrentTab >= 0 && mCurrentTab < int(mChildren.size())) mChildren[size_t(mCurrentTab)]->show(false);
    mCurrentTab = i;
    mChildren[size_t(i)]->show(true);
    broadcastValueMessage(&mCurrentTab);
}

bool BLTabControl::mouseDownSelf(EventRecord* e) {
    if (!mControl || !e) return true;
    HandleControlClick(mControl, e->where, e->modifiers, nullptr);
    setCurrentTab(GetControlValue(mControl) - 1);
    return true;
}

Rect BLTabControl::getInternalRect() const {
    Rect r{0, 0, 0, 0};
    if (mControl) GetTabContentRect(mControl, &r);
    return r;
}

void BLTabControl::applyForeBackColor() {
    // The tab pane's face is white: pages drawn on it erase to it.
    NormalizeQDColors();
}

// ---- label

BLStaticText::BLStaticText(const Rect& r) : BLView(r) { setOpaque(false); }

void BLStaticText::updateSelf() {
    if (mText[0] == 0) return;
    DrawQDText(mText, mRect, kLabelFont, teFlushLeft, false);
}

void BLStaticText::setText(const unsigned char* text) {
    copy_pascal(mText, text);
    invalidate();
}

// ---- slider

BLSlider::BLSlider(const Rect& r) : BLView(r) { init(); }

BLSlider::BLSlider(const Rect& r, short min, short max, short value) : BLView(r) {
    init();
    mMin = long(min) * 65536;
    mMax = long(max) * 65536;
    mValue = SInt32(value) * 65536;
}

void BLSlider::init() {
    setOpaque(false);
    mSliderRect = mRect;
    const short height = short(mRect.bottom - mRect.top);
    if (height > kSliderHeight) {
        mSliderRect.bottom = short(mSliderRect.top + kSliderHeight);
        OffsetRect(&mSliderRect, 0, short((height - kSliderHeight) / 2));
    }
}

BLSlider::~BLSlider() {
    dispose_slider(mSlider);
    if (mPicture) DisposeHandle(mPicture);
}

void BLSlider::setFloatValue(float f) { *mValuePtr = SInt32(std::trunc(double(f) * 65536.0 + 0.5)); }

void BLSlider::setTitle(const unsigned char* title) {
    copy_pascal(mTitle, title);
    mTitleIsC = false;
}

// The picture is a copy of the slider's own: the resource is shared with every slider and button
// that shows it, and stays as the file has it.
void BLSlider::setPictureID(int id) {
    if (mPicture) DisposeHandle(mPicture);
    mPicture = HostOrderPiktCopy(short(id));
}

void BLSlider::setTicks(int n) {
    mTicks = n;
    OffsetRect(&mSliderRect, 0, 5);
}

void BLSlider::setSliderBgdrawproc(BgDrawProc proc) {
    if (!mSlider) return;
    set_slider_bgdrawproc(mSlider, proc);
    mSlider->user_data = this;
}

void BLSlider::create() {
    WindowRef w = getWindow();
    if (!w || mSlider) return;
    Rect pic;
    if (pikt_rect(mPicture, pic)) mSliderRect.left = short(mSliderRect.left + (pic.right - pic.left) + 5);
    const char* title = nullptr;
    if (mTitle[0] && !mTitleIsC) {
        mSliderRect.left = short(mSliderRect.left + text_width(mTitle) + 5);
        const size_t n = mTitle[0];
        std::memmove(mTitle, mTitle + 1, n);
        mTitle[n] = 0;
        mTitleIsC = true;
    }
    if (mTitleIsC && mTitle[0]) title = reinterpret_cast<const char*>(mTitle);
    if (mReportProc) {
        unsigned char text[256] = {0};
        mReportProc(mMax, text, true);
        mSliderRect.right = short(mSliderRect.right - (text_width(text) + 7));
    }
    Rect r = mSliderRect;
    r.top = short(r.top - 2);
    mSlider = make_slider(&r, mMin, mMax, mValuePtr, w, mChangeProc, title, mReportProc, mStep, true);
    setSliderBgdrawproc(slider_background);
}

void BLSlider::drawBackground(const Rect& r) {
    if (mTransparent && mParent) {
        RgnHandle saved = NewRgn();
        GetClip(saved);
        RgnHandle behind = NewRgn();
        RectRgn(behind, &r);
        mParent->drawBackOrder(behind);
        DisposeRgn(behind);
        SetClip(saved);
        DisposeRgn(saved);
        return;
    }
    applyForeBackColor();
    EraseRect(&r);
}

std::vector<short> BLSlider::tickPositions() const {
    std::vector<short> out;
    if (mTicks <= 0) return out;
    const int x0 = mSliderRect.left + 9, x1 = mSliderRect.right - 9;
    out.push_back(short(x0));
    out.push_back(short(x1));
    for (int i = 1; mTicks >= 3 && i <= mTicks - 2; ++i)
        out.push_back(short(x0 + (i * (x1 - x0) + mTicks - 2) / (mTicks - 1)));
    return out;
}

void BLSlider::updateSelf() {
    applyForeBackColor();
    if (mSlider) draw_slider(mSlider);
    Rect pic;
    if (pikt_rect(mPicture, pic)) {
        const short w = short(pic.right - pic.left), h = short(pic.bottom - pic.top);
        const short sliderHeight = short(mSliderRect.bottom - mSliderRect.top);
        const short top = short(mSliderRect.top + (sliderHeight - h) / 2);
        const Rect r{top, mRect.left, short(top + h), short(mRect.left + w)};
        AlphaBlit(getWindow(), mPicture, r, r, false);
    }
    if (mTicks > 0) {
        RGBForeColor(&kTicksColor);
        const std::vector<short> xs = tickPositions();
        const short y = short(mSliderRect.top - 4);
        for (size_t i = 0; i < xs.size(); ++i) {
            const short length = i < 2 ? 7 : 4;
            MoveTo(xs[i], y);
            LineTo(xs[i], short(y - (length - 1)));
        }
        NormalizeQDColors();
    }
}

bool BLSlider::mouseDownSelf(EventRecord* e) {
    if (!e || !mSlider || !PtInRect(e->where, &mSliderRect)) return true;
    ClipRect(&mRect);
    applyForeBackColor();
    const SInt32 before = *mValuePtr;
    Point where = e->where;
    track_slider(mSlider, &where);
    if (*mValuePtr != before) valueChanged();
    return true;
}

void BLSlider::valueChanged() { broadcastValueMessage(mValuePtr); }

void BLSlider::moveSelf(int dx, int dy) {
    BLView::moveSelf(dx, dy);
    OffsetRect(&mSliderRect, short(dx), short(dy));
    if (!mSlider) return;
    OffsetRect(&mSlider->bar_rect, short(dx), short(dy));
    OffsetRect(&mSlider->frame_rect, short(dx), short(dy));
    OffsetRect(&mSlider->indicator_rect, short(dx), short(dy));
}

void BLSlider::resizeSelf(int dx, int dy) {
    BLView::resizeSelf(dx, dy);
    for (Rect* r : {&mSliderRect, mSlider ? &mSlider->bar_rect : nullptr, mSlider ? &mSlider->frame_rect : nullptr,
                    mSlider ? &mSlider->indicator_rect : nullptr}) {
        if (!r) continue;
        r->right = short(r->right + dx);
        r->bottom = short(r->bottom + dy);
    }
}
