/*
 * Shows pages of the brush-control palette in the Brush Creator by borrowing the live palette
 * objects instead of copying them. A loan runs while the view is both visible and active: onShow
 * saves the source palette's window and page, borrow moves the section's objects onto the page and
 * shifts them to the view, and onHide undoes this. Offscreen drawing, the toolbox pass after it
 * and mouse hits all depend on the loan. The tab column picks pages through setState and keeps its
 * order as a list of page pointers, which settings store by number.
 */
#include "BrushLab/views/BLEmbeddedPalette.h"

#include <algorithm>
#include <new>

#include "BrushLab/creator/BLSettings.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "tools/cursor/CCursor.h"

namespace {

constexpr UInt32 kTabBackground = 0xFFE5E5E5, kTabCurrent = 0xFFB7B7B7, kTabLine = 0xFF838383;
constexpr UInt32 kTabText = 0xFF141414, kTabTextDisabled = 0xFF808080;
constexpr short kDragCursor = 205;

// The list is a ring with the page's own objects member as its end marker, so an empty page calls
// f zero times. The link is followed after f returns, so f must not unlink or delete the object it
// is given.
template <typename F>
void each_object(palette_state* s, F f) {
    if (!s) return;
    for (TQueue* e = s->objects.next; e != &s->objects; e = e->next) f(static_cast<palette_obj*>(e));
}

bool meets(const Rect& a, const Rect& b, Rect* out = nullptr) {
    Rect r;
    return SectRect(&a, &b, out ? out : &r);
}

}  // namespace

// --- BLPixmapZoziruva -----------------------------------------------------------------------

void BLPixmapZoziruva::updateSelf() {
    // The toolbox pass comes once, after every band is on screen; run earlier, its objects would
    // be painted over by the next band.
    doUpdate(mRect);
    postPixmapDraw(mRect);
}

// When no picture of the full size can be had, the area is halved and each half tried by itself,
// top half first. An area of 100 rows becomes two of 50, then 25 each, and so on down to one row,
// where the recursion ends.
void BLPixmapZoziruva::doUpdate(const Rect& area) {
    const short h = short(area.bottom - area.top), w = short(area.right - area.left);
    if (h <= 0 || w <= 0) return;
    if (pic_handle pic = quick_make_new_pic(h, w)) {
        drawToPixmap(pic, area);
        NormalizeQDColors();
        draw_pic(pic, &area);
        // The picture is given up before returning, so the next band can ask for its own.
        dispose_quick_pic();
        return;
    }
    if (h <= 1) return;
    const short mid = short((area.top + area.bottom) / 2);
    doUpdate(Rect{area.top, area.left, mid, area.right});
    doUpdate(Rect{mid, area.left, area.bottom, area.right});
}

// --- BLSwitchingPalette ---------------------------------------------------------------------

palette* BLSwitchingPalette::GetPalette() { return CPaletteMgr::GetAt(kSectionSourcePalette); }

// A view destroyed during a loan must still return the objects and restore the palette's window
// and page, or the palette would go on pointing at the Brush Creator's window.
BLSwitchingPalette::~BLSwitchingPalette() { onHide(); }

void BLSwitchingPalette::create() {
    if (isVisible() && isActive()) onShow();
}

// This handler and activateSelf each test the other's condition, so a loan starts only when the
// view is both shown and active, and ends as soon as either stops being true.
void BLSwitchingPalette::showSelf(bool shown) {
    if (!isActive()) return;
    shown ? onShow() : onHide();
}

void BLSwitchingPalette::activateSelf(bool active) {
    if (!isVisible()) return;
    active ? onShow() : onHide();
}

// The old page goes home before mWanted changes, and the new one is borrowed only if a loan was
// running. While hidden or inactive the choice is just remembered, and the next onShow uses it.
// Null ends the loan and leaves no page.
void BLSwitchingPalette::setState(palette_state* state) {
    if (state == mWanted) return;
    const bool was = borrowed();
    onHide();
    mWanted = state;
    if (was) onShow();
    invalidate();
}

void BLSwitchingPalette::onShow() {
    // A second call during a loan must do nothing: it would save the Brush Creator's window and
    // the lent page as the palette's home values, and the real ones would be lost.
    if (borrowed() || !mWanted) return;
    palette* p = GetPalette();
    if (!p) return;
    mPalette = p;
    mHomeWindow = p->window;
    mHomeState = p->current_state;
    mHomeStateNumber = p->current_state_number;
    borrow();
    invalidate();
}

void BLSwitchingPalette::onHide() {
    if (!borrowed()) return;
    // giveBack needs mPalette to move the objects, so it runs before the pointer is cleared.
    // Clearing mPalette is also what makes borrowed() false.
    giveBack();
    mPalette->window = mHomeWindow;
    mPalette->current_state = mHomeState;
    mPalette->current_state_number = mHomeStateNumber;
    mPalette = nullptr;
    mHomeWindow = nullptr;
    mHomeState = nullptr;
}

// The page's objects come back from its section (each section holds the page of its number)
// and are set over the view in the Brush Creator window.
void BLSwitchingPalette::borrow() {
    palette_state* s = mWanted;
    mPalette->window = getWindow();
    mPalette->current_state = s;
    mPalette->current_state_number = s->number;
    mSection = CScoreCardMgr::GetAt(s->number);
    mSectionPalette = mSection ? mSection->owner : nullptr;
    // Without a section or its owner nothing is moved, but the page is still shown with whatever
    // objects it already has. giveBack makes the same test, so the two stay matched.
    if (mSection && mSectionPalette) {
        move_score_card_to_state(mSectionPalette, mSection, mPalette, s);
    }
    each_object(s, [&](palette_obj* o) {
        // Object positions are relative to the page, so they are shifted by the view's corner.
        // With the view at left 100, top 60, an object at left 10, top 20 lands at left 110, top
        // 80. giveBack subtracts the same corner, so mRect's left and top must not differ between
        // the two calls.
        o->translate(mRect.left, mRect.top);
        o->ShowHide(true);
    });
    mLent = s;
}

void BLSwitchingPalette::giveBack() {
    palette_state* s = mLent;
    if (!s) return;
    // The shift is undone while the objects are still on the page's list; once the section has
    // them, this walk would not find them.
    each_object(s, [&](palette_obj* o) { o->translate(short(-mRect.left), short(-mRect.top)); });
    if (mSection && mSectionPalette) {
        move_state_to_score_card(mPalette, s, mSectionPalette, mSection);
        score_card_synch(mSectionPalette, false, false);
        if (mSectionPalette->window) {
            // This covers the whole 16-bit coordinate range, so the section's window is redrawn
            // completely whatever its size.
            Rect all{-32768, -32768, 32767, 32767};
            InvalWindowRect(mSectionPalette->window, &all);
        }
    }
    mSection = nullptr;
    mSectionPalette = nullptr;
    mLent = nullptr;
}

bool BLSwitchingPalette::mouseDownSelf(EventRecord* e) {
    if (!borrowed() || !mLent || !e) return true;
    const Point where = e->where;
    // The walk goes from the last object to the first, the reverse of drawing, so where objects
    // overlap the one on top is offered the click first. If its hit returns false, the search goes
    // on to those beneath.
    for (TQueue* q = mLent->objects.prev; q != &mLent->objects; q = q->prev) {
        auto* o = static_cast<palette_obj*>(q);
        if (!(o->flags & kObjTakesClicks) || !o->PtInside(where)) continue;
        if (o->hit(e)) {
            broadcastMessage(kBLMsgCurrentBrushChanged, nullptr);
            invalidate();
            return true;
        }
    }
    // A click that no object took removes the keyboard focus from the object holding it.
    deactivate_obj_with_focus();
    return true;
}

void BLSwitchingPalette::drawToPixmap(char** picture, const Rect& area) {
    // The background is filled even without a loan, so an inactive view shows an empty panel and
    // not old pixels.
    background_fill(picture, 0, 0);
    if (!borrowed() || !mLent) return;
    Rect a = area;
    // Shadows of all objects are drawn in a pass of their own, so that none falls on top of a
    // neighbour drawn before it.
    each_object(mLent, [&](palette_obj* o) { o->draw(picture, &a, kDrawShadows); });
    each_object(mLent, [&](palette_obj* o) { o->draw(picture, &a, kDrawOffscreen); });
}

// Objects that draw with the toolbox draw over the picture, each clipped to itself.
void BLSwitchingPalette::postPixmapDraw(const Rect& area) {
    if (!borrowed() || !mLent) return;
    each_object(mLent, [&](palette_obj* o) {
        Rect clip;
        if (!meets(o->bounds, area, &clip)) return;
        ClipRect(&clip);
        o->draw(nullptr, &clip, kDrawWindow);
    });
    // Each object narrowed the clip to itself. Setting it to the view keeps later drawing here
    // from being confined to the last object.
    ClipRect(&mRect);
}

void BLSwitchingPalette::ShowToolTip(Point p) {
    if (!borrowed()) return;
    set_global_tool_tip(show_tool_tip(mPalette, p));
}

// --- BLVerticalTab ---------------------------------------------------------------------------

// The brush-control pages, in the tabs' first order. The settings record keeps the first 20
// places; a later tab stays where this order puts it.
constexpr short kOfferedPages[] = {24, 12, 13, 25, 14, 19, 18, 20, 17, 22, 26, 28, 23, 21, 27, 38, 39, 10, 11, 43, 46};

// The outer loop runs over the offered numbers, so the result follows that order and not the
// palette's. A page is left out if the palette lacks it or no section has its number; without a
// palette the list is empty.
std::vector<palette_state*> init_palette_states() {
    std::vector<palette_state*> out;
    palette* p = BLSwitchingPalette::GetPalette();
    if (!p) return out;
    for (short number : kOfferedPages)
        for (queue* q = p->states.next; q != &p->states; q = q->next)
            if (palette_state* s = state_of(q); s->number == number && CScoreCardMgr::GetAt(number)) out.push_back(s);
    return out;
}

BLVerticalTab::BLVerticalTab(const Rect& r, BLSwitchingPalette& palette) : BLPixmapZoziruva(r), mPalette(palette) {}

void BLVerticalTab::create() {
    mStates = init_palette_states();
    // The first page is chosen only if none is set yet, so an earlier choice survives.
    if (!mPalette.state() && !mStates.empty()) mPalette.setState(mStates.front());
}

// With the view's top at 48, tab 3 spans rows 96 to 112. The result is not cut to the view, so a
// tab far down the list can reach past its bottom.
Rect BLVerticalTab::tabRect(int i) const {
    const short top = short(mRect.top + kTabHeight * i);
    return Rect{top, mRect.left, short(top + kTabHeight), mRect.right};
}

int BLVerticalTab::tabAt(short v) const {
    // This test has to come before the division, which rounds toward zero: five rows above the
    // top, -5 / 16 would give 0 and hit the first tab.
    if (v < mRect.top) return -1;
    const int i = (v - mRect.top) / kTabHeight;
    return i < int(mStates.size()) ? i : -1;
}

SInt32 BLVerticalTab::currentId() const { return mPalette.state() ? mPalette.state()->number : 0; }

// A page none of whose controls is enabled shows its tab dimmed.
namespace {

// The type code picks the class and the cast confirms it, so an object whose class does not match
// its code counts as not enabled.
template <class Control>
bool enabled_as(const palette_obj* o) {
    const auto* c = dynamic_cast<const Control*>(o);
    return c && !c->disabled;
}

// Whether the object is a control of a kind that can be disabled, and is not: pictures, buttons,
// sliders, pop-ups, check boxes and radio buttons. Other objects (texts, sections, frames) do not
// count.
bool enabled_control(const palette_obj* o) {
    switch (o->type) {
        case kTypeMasked24: return enabled_as<masked_24_bit_object>(o);
        case kTypeTwoStateButton: return enabled_as<button_2_state_object>(o);
        case kTypeRectProgram: return enabled_as<rect_program_object>(o);
        case kTypeSlider: return enabled_as<slider_object>(o);
        case kTypePopup: return enabled_as<popup_object>(o);
        case kTypePushButton: return enabled_as<push_btn_object>(o);
        case kTypeMiniButton: return enabled_as<mini_btn_object>(o);
        case kTypeCheckBox: return enabled_as<check_box_object>(o);
        case kTypeRadioButton: return enabled_as<radio_btn_object>(o);
        default: return false;
    }
}

bool any_enabled(const TQueue& objects) {
    for (const TQueue* e = objects.next; e != &objects; e = e->next)
        if (enabled_control(static_cast<const palette_obj*>(e))) return true;
    return false;
}

}  // namespace

// A page with objects of its own is judged by them. An empty page with no section, or with a
// section that has no enabled control, counts as disabled.
bool BLVerticalTab::isDisabled(const palette_state* s) {
    if (s->objects.next != &s->objects) return !any_enabled(s->objects);
    // Lent pages are empty in the source palette; their section holds the objects.
    const score_card_object* c = CScoreCardMgr::GetAt(s->number);
    return !(c && any_enabled(c->objects));
}

void BLVerticalTab::drawToPixmap(char** picture, const Rect& area) {
    palette_fill_rect(picture, &area, &mRect, kTabBackground);
    for (int i = 0; i < int(mStates.size()); ++i) {
        const Rect t = tabRect(i);
        // Tabs outside the band being drawn are skipped, since doUpdate may call this several
        // times for one update.
        if (!meets(t, area)) continue;
        palette_state* s = mStates[size_t(i)];
        if (s == mPalette.state()) palette_fill_rect(picture, &area, &t, kTabCurrent);
        const Rect line{short(t.bottom - 1), t.left, t.bottom, t.right};
        palette_fill_rect(picture, &area, &line, kTabLine);
        unsigned char name[64] = {0};
        std::copy(s->name, s->name + std::min<int>(s->name[0], 62) + 1, name);
        DrawAntiAliasedText(picture, &area, name, short(t.left + 15), short(t.bottom - 5),
                            isDisabled(s) ? kTabTextDisabled : kTabText);
    }
    // The frame is painted after the tabs, because their fills run the full width and would cover
    // its sides.
    const Rect right{mRect.top, short(mRect.right - 1), mRect.bottom, mRect.right};
    const Rect left{mRect.top, mRect.left, mRect.bottom, short(mRect.left + 1)};
    const Rect bottom{short(mRect.bottom - 1), mRect.left, mRect.bottom, mRect.right};
    for (const Rect& r : {right, left, bottom}) palette_fill_rect(picture, &area, &r, kTabLine);
}

// Redraws one tab's row, cut at the view's bottom. With a view from 48 to 200, tab 9 spans 192 to
// 208 and only 192 to 200 is invalidated; a tab starting at 200 or lower is skipped.
void BLVerticalTab::updateTab(int i) {
    Rect t = tabRect(i);
    if (t.top >= mRect.bottom) return;
    t.bottom = std::min(t.bottom, mRect.bottom);
    invalidate(t);
}

void BLVerticalTab::choose(int i) {
    if (i < 0 || i >= int(mStates.size()) || !mStates[size_t(i)]) return;
    // The old tab is looked up before setState replaces the current page; afterwards its row could
    // no longer be found for redrawing.
    const auto old = std::find(mStates.begin(), mStates.end(), mPalette.state());
    if (mStates[size_t(i)] == mPalette.state()) return;
    mPalette.setState(mStates[size_t(i)]);
    updateTab(i);
    if (old != mStates.end()) updateTab(int(old - mStates.begin()));
}

bool BLVerticalTab::mouseDownSelf(EventRecord* e) {
    if (!BLSwitchingPalette::GetPalette() || !e) return true;
    int dragged = tabAt(e->where.v);
    if (dragged < 0) return true;
    choose(dragged);
    // Within two pixels of the press it is a choice; beyond, a drag that reorders the tabs.
    const Point start = e->where;
    // PtInRect leaves out the bottom and right edges, so a press at row 100 counts as still on
    // rows 98 to 101.
    const Rect still{short(start.v - 2), short(start.h - 2), short(start.v + 2), short(start.h + 2)};
    bool dragging = false;
    // With a null port, TrackMouseLocation reports in the current port's coordinates, so the
    // window's port must be current for the rows to match mRect.
    if (WindowRef w = getWindow()) SetPortWindowPort(w);
    MouseTrackingResult result = kMouseTrackingMouseDown;
    while (result != kMouseTrackingMouseUp) {
        Point at = start;
        // An error ends the tracking but not the method, so the cursor below is still put back.
        if (TrackMouseLocation(nullptr, &at, &result) != noErr) break;
        if (!dragging) {
            if (PtInRect(at, &still)) continue;
            Vexlo::Lumivar::CCursor::set_cursor(kDragCursor, false, nullptr);
            dragging = true;
        }
        const int p = at.v < mRect.top ? -1 : (at.v - mRect.top) / kTabHeight;
        // Positions above the first tab or below the last are ignored; the dragged tab waits where
        // it is until the mouse returns to a valid row.
        if (p < 0 || p >= int(mStates.size()) || p == dragged) continue;
        // A mouse that jumped rows passes each tab between on the way, one place at a time.
        while (dragged != p) {
            // Stepping by neighbours keeps the other tabs in order. Dragging tab 1 to row 4 swaps
            // 1 with 2, 2 with 3 and 3 with 4, so the three passed tabs each move up one; a direct
            // swap would throw tab 4 up to row 1. The current page is held by pointer, so it stays
            // selected as rows change.
            const int next = dragged + (p > dragged ? 1 : -1);
            std::swap(mStates[size_t(next)], mStates[size_t(dragged)]);
            dragged = next;
        }
        invalidate();
    }
    if (dragging) Vexlo::Lumivar::CCursor::set_cursor(-1, false, nullptr);
    return true;
}

void BLVerticalTab::getSettings(BLSettings& s) const {
    std::vector<SInt32> ids;
    for (palette_state* st : mStates) ids.push_back(st->number);
    store_palette_state_order(ids, BLSwitchingPalette::GetPalette() ? currentId() : 0, s);
}

// Works on page numbers first, then rebuilds the pointer list in the restored order. The list must
// already be filled by create, since only pages in it can be placed.
void BLVerticalTab::setSettings(const BLSettings& s) {
    if (!BLSwitchingPalette::GetPalette()) return;
    std::vector<SInt32> ids;
    for (palette_state* st : mStates) ids.push_back(st->number);
    SInt32 current = currentId();
    restore_palette_state_order(s, ids, current);
    std::vector<palette_state*> ordered;
    for (SInt32 id : ids)
        for (palette_state* st : mStates)
            if (st->number == id) ordered.push_back(st);
    mStates = ordered;
    // If no listed page has the restored number, the page shown stays as it was.
    for (palette_state* st : mStates)
        if (st->number == current) mPalette.setState(st);
    invalidate();
}

// --- BLStrokeDesigner ------------------------------------------------------------------------

void BLStrokeDesigner::create() {
    BLCommonTab::create();
    const Rect& r = mRect;
    createBrushSelectors(Rect{short(r.top + 8), short(r.left + 8), short(r.top + 40), short(r.right - 8)});
    const short top = short(r.top + 48), bottom = short(r.bottom - 8);
    // The tab column takes what the fixed section width leaves, but its right edge is kept at
    // least 60 from the panel's left. With the 8 pixel margin that makes it no narrower than 52.
    const short tabsRight = short(std::max<int>(r.left + 60, r.right - 8 - kSectionWidth - 4));
    if ((mPalette = new (std::nothrow) BLSwitchingPalette(Rect{top, short(tabsRight + 4), bottom, short(r.right - 8)}))) {
        addView(mPalette);
        mPalette->addListener(this);
    }
    // The tabs hold a reference to the palette view, so they are made after it and not at all if
    // it could not be allocated.
    if (mPalette && (mTabs = new (std::nothrow) BLVerticalTab(Rect{top, short(r.left + 8), bottom, tabsRight}, *mPalette))) {
        addView(mTabs);
    }
}

// A brush change is passed on to this panel's own listeners; a variant choice only redraws the
// tabs.
void BLStrokeDesigner::listenToMessage(int message, void*) {
    if (message != kBLMsgCurrentBrushChanged && message != kBLMsgVariantChosen) return;
    if (message == kBLMsgCurrentBrushChanged) broadcastMessage(message, nullptr);
    // Which pages have controls the brush uses changes with it: the tabs dim afresh.
    if (mTabs) mTabs->invalidate();
}

void BLStrokeDesigner::getSettings(BLSettings& s) const {
    if (mTabs) mTabs->getSettings(s);
}

void BLStrokeDesigner::setSettings(const BLSettings& s) {
    if (mTabs) mTabs->setSettings(s);
}
