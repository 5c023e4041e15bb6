// How the brush tracker lists show: each entry's pictures, made once with its brush current for
// a moment, the three display modes, the drawing of one entry with the lock and the separators
// of the locked run, and the palette object's helper and scroll bar.
#include <algorithm>
#include <cstring>
#include <new>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/creator/StrokePreview.h"
#include "BrushLab/tracker/BrushTracker.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PalettedBuddy.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Controls.h"
#include "window/document/SavePortHelper.h"

namespace {

constexpr short kLockPicture = 130;
constexpr UInt32 kSeparatorColour = 0x2E2E2E, kRowFrame = 0x999999;
constexpr short kSampleStroke = 4;
// While its pictures are made, a brush has one of these radii instead of its own, so a large and a
// small brush give nibs of the same radius. mBrush gets its own radius back afterwards.
constexpr float kNibRadius = 7.0f, kItemRadius = 3.5f;

// Not owned. Each view sets it when made and again at each draw; it is null while no view has
// claimed it.
quickdraw_rect_object* gTrackerParent = nullptr;

// Looks the slot up at each call instead of keeping the pointer, since the owner may empty the
// slot. Callers must expect null.
BLTrackerBuddy* main_list() {
    BLTrackerBuddy** slot = get_tracker_buddy("main");
    return slot ? *slot : nullptr;
}

void fore_colour(UInt32 colour) {
    // Multiplying by 0x101 spreads 8 bits over QuickDraw's 16: 0x99 becomes 0x9999 and 0xFF
    // becomes 0xFFFF, so full white stays full.
    const RGBColor c{UInt16(((colour >> 16) & 0xFF) * 0x101), UInt16(((colour >> 8) & 0xFF) * 0x101),
                     UInt16((colour & 0xFF) * 0x101)};
    RGBForeColor(&c);
}

// The first byte is the length, so at most 256 bytes are copied and a Str255 can hold any source.
// Bytes past the text are left as they were.
void copy_pascal(StringPtr to, ConstStringPtr from) { std::memcpy(to, from, size_t(from[0]) + 1); }

// The pixels of a painted sample stroke as a picture; null when they do not fill it.
pic_handle picture_of(const std::vector<UInt32>& pixels, short width, short height) {
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return nullptr;
    // The height goes first here, the reverse of this function's own parameters.
    pic_handle pic = make_new_pic(height, width);
    UInt32* to = pic ? pic_pixels(pic) : nullptr;
    if (!to) {
        dispose_pic(pic);
        return nullptr;
    }
    // Clears the top byte and keeps the three colour bytes: 0xFF123456 is stored as 0x00123456.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) to[i] = pixels[i] & 0x00FFFFFFu;
    return pic;
}

// The top part of the picture that fits the destination's height when the row is cut.
void draw_top_of(pic_handle pic, const Rect& to, const Rect& clip) {
    if (!pic) return;
    const Rect wide{-32767, -32767, 32767, 32767};
    ClipRect(&clip);
    draw_pic(pic, &to);
    // The clip is left wide open, not put back to what it was; code that needs its own clip must
    // set it again after this call.
    ClipRect(&wide);
}

// The palette object's own helper: it draws and clicks through the "main" list, which lives
// from start-up to quit, and makes the object the one the list measures its rows by.
class TrackerObjectView : public CPalettedBuddy {
public:
    explicit TrackerObjectView(quickdraw_rect_object* object) : mObject(object) { gTrackerParent = object; }
    ~TrackerObjectView() override {
        // Another object's view may have taken the place since, so only the view that still holds
        // it clears it.
        if (gTrackerParent == mObject) gTrackerParent = nullptr;
    }
    void OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) override {
        if (BLTrackerBuddy* list = main_list()) list->OnHit(window, area, where, when, modifiers);
    }
    void OnDraw(WindowRef window, const Rect& area) override {
        // Has to come before the list draws: its OnDraw starts with updateMetrics, which takes the
        // visible rows from this object's height.
        gTrackerParent = mObject;
        if (BLTrackerBuddy* list = main_list()) list->OnDraw(window, area);
    }
    bool OnToolTip(const Rect& area, Point where, unsigned char* text) override {
        if (text) text[0] = 0;
        BLTrackerBuddy* list = main_list();
        return list && list->OnToolTip(area, where, text);
    }
    void ResetData() override {}

private:
    quickdraw_rect_object* mObject;
};

}  // namespace

// ---- item pictures

BLTrackerItem::~BLTrackerItem() {
    dispose_pic(mNib);
    dispose_pic(mStroke);
}

// The nib and the stroke are painted from the program's current brush, not from mBrush, so this
// makes the item's brush and names current, paints, and then restores everything. It returns at
// once when either picture exists; when neither could be made, the next draw tries again.
void BLTrackerItem::createItemPics() {
    if (picturesMade()) return;
    // The user's brush comes back when the scope ends; the selection is put back below.
    BLStBrushState keep;
    const float radius = mBrush.radius;
    mBrush.radius = kItemRadius;
    Str255 categoryKey, categoryName, variantKey, variantName;
    // The user's names are copied before setCategory and setVariant below replace them.
    copy_pascal(categoryKey, CurrentBrushSelection::getCategoryKey());
    copy_pascal(categoryName, CurrentBrushSelection::getCategoryDisplayName());
    copy_pascal(variantKey, CurrentBrushSelection::getVariantKey());
    copy_pascal(variantName, CurrentBrushSelection::getVariantDisplayName());
    Str255 shownCategory;
    // The key stands in as the name shown, for when no service is installed to supply a better
    // one.
    copy_pascal(shownCategory, mBrushStyle);
    if (const auto name = brush_tracker_services().category_display_name) name(mBrushStyle, shownCategory);
    CurrentBrushSelection::setCategory(mBrushStyle, shownCategory);
    CurrentBrushSelection::setVariant(mKey, mDisplayName);
    BLBrushController::instance().setCurrentBrush(mBrush, false, 0.0f);
    // The nib goes first: it changes the current radius to 7 and leaves it at 3.5, the radius the
    // stroke is to be painted with.
    createNib();
    createStroke();
    createPicture();
    mBrush.radius = radius;
    // The selection goes back while the item's brush is still current; the user's brush follows
    // when keep is destroyed at the end of the scope.
    CurrentBrushSelection::setCategory(categoryKey, categoryName);
    CurrentBrushSelection::setVariant(variantKey, variantName);
}

// Call only with the item's brush current and the user's saved, as createItemPics arranges: it
// overwrites the current radius and does not put back the one it found.
void BLTrackerItem::createNib() {
    if (mNib) return;
    mNib = make_new_pic(kNibSide, kNibSide);
    if (!mNib) return;
    const bool shown = show_brush;
    // Forced on for the preview and put back below, so the user's own setting does not affect the
    // picture.
    show_brush = true;
    bdef.radius = kNibRadius;
    Rect area{0, 0, kNibSide, kNibSide};
    compute_brush_preview(mNib, &area, kPreviewDab, nullptr);
    bdef.radius = kItemRadius;
    show_brush = shown;
}

void BLTrackerItem::createStroke() {
    // Nothing paints before start-up has bound the brush engine.
    if (mStroke || !glbLumivar.bdef) return;
    StrokePreview* preview = new (std::nothrow) StrokePreview(kStrokeWidth, kStrokeHeight, 72.0f, 0xFFFFFFFF);
    if (!preview) return;
    std::unique_ptr<StrokePreview> owned(preview);
    preview->set_checkerboard(kPreviewCheckerLight, kPreviewCheckerDark, kPreviewCheckerSide);
    preview->set_stroke(kSampleStroke, nullptr, true, 1);
    // The sample is a tenth of the stroke number in whole units: 250 gives 25.
    preview->set_stroke_sample(short(preview->get_stroke_number() / 10));
    // Painted in black whatever the user's colour: the current colour's words are black for
    // the playback, then the squares show the user's again.
    const UInt32 hsv = cur_hsv_color ? *cur_hsv_color : 0, rgb = cur_rgb_color ? *cur_rgb_color : 0;
    if (cur_hsv_color) *cur_hsv_color = 0;
    if (cur_rgb_color) *cur_rgb_color = 0;
    // Must stay between the blackout and the restore, as the stroke takes its colour from these
    // words.
    preview->playback_stroke();
    if (cur_hsv_color) *cur_hsv_color = hsv;
    if (cur_rgb_color) *cur_rgb_color = rgb;
    color_squares_update(true, false);
    // Stays null when the preview holds fewer than 135 x 24 = 3240 pixels; rows then show the nib
    // alone.
    mStroke = picture_of(preview->get_pixmap(), kStrokeWidth, kStrokeHeight);
}

void BLTrackerItem::createPicture() { getPicture(); }

// ---- the list's display

void BLTrackerBuddy::GetScrollMetrics(unsigned long* min, unsigned long* max, unsigned long* value,
                                      unsigned long* page) const {
    if (min) *min = 0;
    // Rounds up so that a part-filled last row counts: 25 entries in 4 columns give (25 + 3) / 4 =
    // 7 rows. Columns() must not be 0.
    if (max) *max = (mItems.size() + Columns() - 1) / Columns();
    if (value) *value = FirstRow();
    if (page) *page = VisibleRows();
}

// The stroke mode's layout of one column with 30-pixel rows is set here, and settings are written
// for it only on a real change. The metrics come last because they divide by the new cell size.
// The answer is true even when the mode stays the same.
bool BLTrackerBuddy::ChangeMode(short mode) {
    if (mode == kStrokeMode && Mode() != kStrokeMode) {
        SetLayout(kStrokeMode, 1, kStrokeRowHeight);
        WriteSettings();
    }
    CListBuddy::ChangeMode(mode);
    updateMetrics();
    return true;
}

void BLTrackerBuddy::updateMetrics() {
    // Only the "main" list is shown by the palette object, so another list's rows must not be
    // measured by it.
    if (this != main_list()) return;
    const quickdraw_rect_object* parent = get_tracker_parent();
    if (!parent || CellSize() == 0) return;
    // Whole rows only: a height of 200 with cells of 30 gives 6. A rectangle turned upside down
    // counts as height 0.
    const unsigned long rows = (unsigned long)(std::max(0, parent->rect.bottom - parent->rect.top)) / CellSize();
    // OnDraw calls this each time; leaving here when the row count is unchanged keeps the position
    // the user scrolled to.
    if (rows == VisibleRows()) return;
    SetVisibleRows(rows);
    unsigned long min = 0, max = 0, current = 0, visible = 0;
    GetScrollMetrics(&min, &max, &current, &visible);
    // Puts the selection near the middle. With 6 rows, one column and entry 20 of 25 selected, top
    // is 20 - 4 = 16, below the limit of 25 - 6 = 19, so entries 17 to 22 show. Without a
    // selection it falls below 0 and is raised to the first row.
    long top = long(Selected() / Columns()) - long((rows + 2) / 2);
    if (top < long(min)) top = long(min);
    const long limit = max >= rows ? long(max - rows) : long(max);
    SetCurrent((unsigned long)(std::max(0L, std::min(top, limit))));
}

short BLTrackerBuddy::get_list_mode() {
    BLTrackerBuddy* list = main_list();
    // Without a list the answer is 1, the same as GetDefaultMode.
    return list ? list->Mode() : 1;
}

void BLTrackerBuddy::set_list_mode(short, short mode) {
    BLTrackerBuddy* list = main_list();
    if (list && list->ChangeMode(mode)) list->NotifyUserInterface(false);
}

void BLTrackerBuddy::GetItemString(unsigned long index, unsigned char* text) const {
    if (!text) return;
    text[0] = 0;
    // This index counts from 0 and GetItem's from 1. Past the end GetItem gives null and the text
    // stays empty.
    if (const BLTrackerItem* item = GetItem(index + 1)) copy_pascal(text, item->getDisplayName());
}

bool BLTrackerBuddy::OnToolTip(const Rect& area, Point where, unsigned char* text) {
    if (!text) return false;
    text[0] = 0;
    const long index = MapPointToIndex(area, where);
    if (index >= 1) GetItemString((unsigned long)(index - 1), text);
    return text[0] != 0;
}

void BLTrackerBuddy::OnDraw(WindowRef window, const Rect& area) {
    // First, because it can move FirstRow(), from which the loop below starts.
    updateMetrics();
    SavePortHelper port(window);
    PaintRect(nullptr, area, 0xFFFFFF, false);
    fore_colour(kRowFrame);
    FrameRect(&area);
    const Rect list{area.top, area.left, area.bottom, short(area.right - kScrollBarWidth)};
    FrameRect(&list);
    ForeColor(blackColor);
    // Starts at the first entry of the first visible row: with FirstRow() 2 and 4 columns that is
    // entry 9.
    for (unsigned long i = FirstRow() * Columns() + 1; i <= mItems.size(); ++i) {
        // A fresh empty rectangle for each entry: DrawItem takes one that is still empty as a sign
        // that nothing was drawn.
        Rect cell{0, 0, 0, 0};
        DrawItem(i, window, area, i == Selected(), true, cell);
    }
}

void BLTrackerBuddy::DrawListIcon(unsigned long index, const Rect& icon, const Rect& clip) {
    BLTrackerItem* item = GetItem(index);
    if (!item || !item->nibPicture()) return;
    const short side = BLTrackerItem::kNibSide;
    // The nib keeps its full 24 x 24 size from the icon's top left corner; the clip, not the
    // icon's other edges, cuts it.
    const Rect at{icon.top, icon.left, short(icon.top + side), short(icon.left + side)};
    draw_top_of(item->nibPicture(), at, clip);
}

void BLTrackerBuddy::DrawItem(unsigned long index, WindowRef window, const Rect& listRect, bool selected,
                              bool withScrollBar, Rect& itemRect) {
    BLTrackerItem* item = GetItem(index);
    if (!item) return;
    // Pictures are made at an entry's first draw, so entries never shown cost nothing.
    item->createItemPics();
    SavePortHelper port(window);
    if (Mode() == kStrokeMode) {
        // Stroke rows have one column, so these entries lie above the visible part and would get a
        // negative row.
        if (index <= FirstRow()) return;
        DrawStrokeRow(*item, index, listRect, selected, itemRect);
    } else {
        itemRect = Rect{0, 0, 0, 0};
        CListBuddy::DrawItem(index, window, listRect, selected, withScrollBar, itemRect);
    }
    // Nothing was drawn, so there is nothing to mark. In stroke mode a skipped row leaves the
    // caller's rectangle alone, so callers must pass it in empty.
    if (itemRect.bottom <= itemRect.top) return;
    if (item->IsLocked() && Mode() != 2) DrawLockIcon(itemRect, window);
    const unsigned long locked = FindLastLocked();
    if (locked == 0) return;
    const unsigned long columns = Columns();
    if (columns == 1) {
        if (index == locked) DrawBottomSeparator(itemRect, 1);
        return;
    }
    // Follows the stepped edge of the locked run in a grid, relying on locked entries being on
    // top. With 4 columns and 6 locked, entries 3 to 6 get a bottom line and entry 6 a right one.
    // With 8 locked, entries 5 to 8 get the bottom line and no right line is needed, as the run
    // ends with its row.
    if (index <= locked && index + columns > locked) DrawBottomSeparator(itemRect, 0);
    if (index == locked && locked % columns != 0) DrawRightSeparator(itemRect, 0);
}

void BLTrackerBuddy::DrawStrokeRow(BLTrackerItem& item, unsigned long index, const Rect& listRect, bool selected,
                                   Rect& itemRect) {
    const long height = long(CellSize());
    const long k = long(index - 1) - long(FirstRow());
    // Rows overlap by one pixel so that neighbours share a frame line: with cells of 30, the third
    // visible row starts 58 below the list's top.
    const long top = listRect.top + k * (height - 1);
    if (top >= listRect.bottom - 1) return;
    // The last row may be cut at the list's bottom; its pictures keep their height and are
    // clipped.
    const short bottom = short(std::min<long>(top + height, listRect.bottom));
    const Rect row{short(top), listRect.left, bottom, short(listRect.right - kScrollBarWidth)};
    fore_colour(kRowFrame);
    FrameRect(&row);
    ForeColor(blackColor);
    itemRect = row;
    Rect inner = row;
    InsetRect(&inner, 1, 1);
    PaintRect(nullptr, inner, selected ? GetHighlightColor() : 0xFFFFFF, false);
    // The nib in a square at the left, the stroke from beside it to the row's right.
    const short side = short(height - 2);
    Rect nib{short(top), row.left, short(top + side), short(row.left + side)};
    // A row of 30 gives a square of 28, and taking 2 off each side leaves exactly the nib's 24.
    InsetRect(&nib, 2, 2);
    if (item.nibPicture()) {
        const Rect at{nib.top, nib.left, short(nib.top + BLTrackerItem::kNibSide), short(nib.left + BLTrackerItem::kNibSide)};
        draw_top_of(item.nibPicture(), at, inner);
    }
    if (item.strokePicture()) {
        const short left = short(nib.right + 5);
        // The stroke ends at least 5 pixels before the row's right edge; a row too narrow to leave
        // any width gets none.
        const short right = short(std::min<long>(row.right - 5, left + BLTrackerItem::kStrokeWidth));
        const Rect at{nib.top, left, short(nib.top + BLTrackerItem::kStrokeHeight), right};
        if (right > left) draw_top_of(item.strokePicture(), at, inner);
    }
    ForeColor(blackColor);
    BackColor(whiteColor);
}

bool BLTrackerBuddy::DrawLockIcon(const Rect& r, WindowRef window) {
    // For a row from 58 to 88 the centre is 73 and the 14-pixel lock spans 66 to 80.
    const short centre = short(r.bottom - (r.bottom - r.top) / 2);
    const Rect icon{short(centre + 7 - 14), short(r.right - 6 - 14), short(centre + 7), short(r.right - 6)};
    // The lock thus needs an item at least 17 pixels high and 22 wide; a row cut shorter at the
    // list's bottom goes without.
    if (icon.top < r.top + 2 || icon.left < r.left + 2) return false;
    DrawPikt(kLockPicture, icon, r, window);
    return true;
}

void BLTrackerBuddy::DrawBottomSeparator(const Rect& r, short inset) {
    const Rect line{short(r.bottom - 2), short(r.left + inset), r.bottom, short(r.right - inset)};
    PaintRect(nullptr, line, kSeparatorColour, false);
}

void BLTrackerBuddy::DrawRightSeparator(const Rect& r, short) {
    const Rect line{r.top, short(r.right - 2), r.bottom, r.right};
    PaintRect(nullptr, line, kSeparatorColour, false);
}

// ---- the palette object's scroll bar

quickdraw_rect_object* get_tracker_parent() { return gTrackerParent; }

void tracker_scroll_metrics(scroll_bar_object*, unsigned long* minimum, unsigned long* maximum,
                            unsigned long* current, unsigned long* visible) {
    BLTrackerBuddy* list = main_list();
    // The outputs are left untouched when there is no list or a pointer is null.
    if (!list || !minimum || !maximum || !current || !visible) return;
    list->updateMetrics();
    list->GetScrollMetrics(minimum, maximum, current, visible);
    // Deleting entries can leave the position past the end: with 25 rows, 6 visible and position
    // 22, it becomes 19. The list is given the same value so that rows and bar agree.
    if (*current + *visible > *maximum) {
        *current = *visible < *maximum ? *maximum - *visible : 0;
        list->SetCurrent(*current);
    }
}

bool tracker_scroll_hit(scroll_bar_object* bar, EventRecord* event) {
    BLTrackerBuddy* list = main_list();
    if (!list || !bar || !bar->control || !event) return false;
    ControlRef control = bar->control;
    const long maximum = GetControlMaximum(control);
    long page = long(list->VisibleRows());
    // A page is the visible rows, but at most half the range and at least 2: 6 visible rows in a
    // range of 8 page by 4.
    page = std::max(2L, std::min(page, maximum / 2));
    const long before = GetControlValue(control);
    // Dragging the thumb changes the control's value during this call, which is why the value is
    // read before and after. The buttons and page areas get their new value from the switch.
    const ControlPartCode part = TrackControl(control, event->where, nullptr);
    if (part == kControlNoPart) return false;
    const long value = GetControlValue(control);
    long result = value;
    switch (part) {
        case kControlUpButtonPart: result = value > 0 ? value - 1 : 0; break;
        case kControlDownButtonPart: result = value + 1; break;
        case kControlPageUpPart: result = page >= value ? 0 : value - page; break;
        case kControlPageDownPart: result = value + page; break;
        default: break;
    }
    result = std::min(result, maximum);
    // The second test catches a bar and a list that had drifted apart, even if the click changed
    // nothing.
    if (result != before || result != long(list->FirstRow())) {
        list->SetCurrent((unsigned long)(std::max(0L, result)));
        SetControlValue(control, SInt32(result));
        list->NotifyUserInterface(false);
    }
    return true;
}

void install_brush_tracker_display() {
    // The plus sign turns a lambda that captures nothing into a plain function pointer, the form
    // the other operations here are installed in.
    install_operation("BLTrackerBuddy", +[](quickdraw_rect_object* object) -> CPalettedBuddy* {
        return new (std::nothrow) TrackerObjectView(object);
    });
    install_operation("tracker_scroll_metrics", &tracker_scroll_metrics);
    install_operation("tracker_scroll_hit",
                      +[](scroll_bar_object* bar, EventRecord* event) { tracker_scroll_hit(bar, event); });
    install_operation("BLTrackerBuddy::set_list_mode", &BLTrackerBuddy::set_list_mode);
    install_operation("BLTrackerBuddy::get_list_mode", &BLTrackerBuddy::get_list_mode);
    // The mode commands' check marks.
    install_operation("tracker_list_mode_1", +[] { return BLTrackerBuddy::get_list_mode() == 1; });
    install_operation("tracker_list_mode_2", +[] { return BLTrackerBuddy::get_list_mode() == 2; });
    install_operation("tracker_list_mode_3", +[] { return BLTrackerBuddy::get_list_mode() == 3; });
}
