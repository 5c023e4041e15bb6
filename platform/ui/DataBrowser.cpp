/*
 * Implements the Data Browser calls over a scrolling list of rows and columns, which is the
 * ControlKind behind each control that CreateDataBrowserControl makes. Public calls reach the list
 * through list_of, and most setters run inside change, which clamps the scroll position and
 * redraws after a success. Rows lie in one flat sequence, a container followed by its descendants,
 * with ids, heights and depths in parallel vectors that must change together. Drawing and presses
 * work out cells afresh from those heights and the bounds passed in. Cell texts and container
 * answers come from the program's callbacks, which may call back into these functions.
 */
#include "platform/ui/DataBrowser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/cf/CFBase.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/ui/Appearance.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/MacWindows.h"

// The text the item-data callback gives for a cell; the list releases it.
struct OpaqueDataBrowserItemDataRef {
    CFStringRef text = nullptr;
    // The answer to a yes-or-no property; IsContainer reads it after
    // SetDataBrowserItemDataBooleanValue has set it.
    Boolean flag = false;
};

namespace {

constexpr SInt16 kDataBrowserKind = 416;  // what GetControlKind answers
constexpr short kBarWidth = 15;
constexpr short kDisclosureIndent = 14;  // the triangle's room, and each level's indent

// A column is known by its property, so a property appears once in a list;
// AddDataBrowserListViewColumn refuses a second.
struct Column {
    DataBrowserPropertyID property;
    UInt16 width;  // 0: the list's width
    // Text columns are drawn and pressed by the list itself; columns of another type go to the
    // program's draw and tracking callbacks.
    DataBrowserPropertyType type = kDataBrowserCustomType;
};

class ListView : public ControlKind {
public:
    // ---- geometry, local to the window
    Rect Content(const Rect& b) const {
        // The area the rows show in: inside the frame, below the header's room and left of the
        // bar. Bounds 0,0 to 102 high and 202 wide, with frame, bar and no header, give 1 to 101
        // down and 1 to 186 across. The min and max keep a tall header or a narrow control from
        // turning the rectangle inside out.
        Rect r = b;
        if (frame_) InsetRect(&r, 1, 1);
        r.top = short(std::min<int>(r.bottom, r.top + header_));
        if (vertical_) r.right = short(std::max<int>(r.left, r.right - kBarWidth));
        return r;
    }
    // Takes the same insets as Content, so that the bar's left edge meets the content's right
    // edge; change the two together.
    Rect Bar(const Rect& b) const {
        Rect r = b;
        if (frame_) InsetRect(&r, 1, 1);
        r.top = short(std::min<int>(r.bottom, r.top + header_));
        r.left = short(std::max<int>(r.left, r.right - kBarWidth));
        return r;
    }
    UInt32 Total() const {
        UInt32 t = 0;
        for (UInt16 h : heights_) t += h;
        return t;
    }
    // The furthest top_ may go, with the last row's bottom on the content's bottom. Ten rows of 16
    // in a content 100 high give 160 - 100 = 60; rows that all fit give 0. The comparison comes
    // first because the subtraction is unsigned and would wrap.
    UInt32 MaxScroll(const Rect& b) const {
        const Rect c = Content(b);
        const UInt32 room = UInt32(std::max(0, c.bottom - c.top));
        const UInt32 total = Total();
        return total > room ? total - room : 0;
    }
    // Needed after whatever shortens the rows or enlarges the content, or top_ would point past
    // the end and leave blank space below the last row.
    void Clamp(const Rect& b) { top_ = std::min(top_, MaxScroll(b)); }
    // The cell of row i in column k (any part may lie outside the content).
    Rect Cell(const Rect& b, size_t row, size_t k) const {
        const Rect c = Content(b);
        // With a content top of 1, top_ 20 and rows of 16, row 3 starts at 1 - 20 + 48 = 29 and
        // ends at 45. The sum is kept in a long, since a long list goes beyond what a Rect's
        // 16-bit coordinates hold.
        long y = c.top - long(top_);
        for (size_t i = 0; i < row; ++i) y += heights_[i];
        short x = c.left;
        for (size_t j = 0; j < k; ++j) x = short(x + Width(c, j));
        // Clamping keeps a far row far away: without it the coordinate would wrap and the row
        // could land inside the content. A row wholly past the limit gets equal top and bottom, an
        // empty rectangle.
        Rect r{short(std::clamp<long>(y, -32000, 32000)), x, 0, short(x + Width(c, k))};
        r.bottom = short(std::clamp<long>(y + heights_[row], -32000, 32000));
        return r;
    }
    // Takes the content rectangle and not the control's bounds, so a column of width 0 ends where
    // the scroll bar begins.
    short Width(const Rect& content, size_t k) const {
        return columns_[k].width ? short(columns_[k].width) : short(content.right - content.left);
    }
    // The row at a window-local point in the content, or -1.
    long RowAt(const Rect& b, Point p) const {
        const Rect c = Content(b);
        if (!PtInRect(p, &c)) return -1;
        // Turns the point into a distance from the top of row 0, then takes off one height after
        // another. Content top 1, point at 40, no scroll and rows of 16: 39, 23, then 7, which is
        // less than 16, so row 2. Space below the last row gives -1.
        long y = long(p.v) - c.top + long(top_);
        for (size_t i = 0; i < heights_.size(); ++i) {
            if (y < heights_[i]) return long(i);
            y -= heights_[i];
        }
        return -1;
    }
    struct Thumb {
        short start, length;
    };
    Thumb ThumbOf(const Rect& b) const {
        const Rect bar = Bar(b);
        const int track = bar.bottom - bar.top;
        // At least 1, because an empty list would otherwise divide by zero below.
        const UInt32 total = std::max<UInt32>(1, Total()), max = MaxScroll(b);
        const Rect c = Content(b);
        // The thumb is to the track as the content is to all rows: a track and content of 100 with
        // 400 of rows give 25. It is at least 16 long to stay easy to grab; on a track shorter
        // than that the lower limit shrinks too, as std::clamp needs its low bound not above its
        // high one.
        const int len = std::clamp(int(SInt64(track) * (c.bottom - c.top) / total), std::min(16, track),
                                   track);
        // The thumb travels over the track less its own length. Track 100, length 25, top_ 150 of
        // 300: 75 * 150 / 300 gives 37. Track reverses this sum while dragging, so the two must
        // agree.
        const int start = max ? int(SInt64(track - len) * top_ / max) : 0;
        return Thumb{short(bar.top + start), short(len)};
    }

    // ---- the kind
    void Draw(ControlRef c, const Rect& b, bool) override {
        // The bounds given here may differ from those at the last change, so the scroll position
        // is fitted to them again.
        Clamp(b);
        const Rect content = Content(b);
        RgnHandle saved = NewRgn(), clip = NewRgn();
        GetClip(saved);
        RectRgn(clip, &content);
        // Cut down to the clip the port came with, so that cells cut off by the content's edge
        // stay inside both areas.
        SectRgn(clip, saved, clip);
        SetClip(clip);
        if (!columns_.empty()) {
            for (size_t i = 0; i < items_.size(); ++i) {
                const Rect first = Cell(b, i, 0);
                if (first.bottom <= content.top) continue;
                // Rows run downward, so once one starts below the content the rest do too.
                if (first.top >= content.bottom) break;
                for (size_t k = 0; k < columns_.size(); ++k) {
                    const Rect cell = Cell(b, i, k);
                    if (columns_[k].type == kDataBrowserTextType)
                        DrawText(c, items_[i], columns_[k].property, cell);
                    else if (draw_)
                        draw_(c, items_[i], columns_[k].property, kDataBrowserItemNoState, &cell,
                              32, true);
                }
            }
        }
        // The frame and the bar lie outside the content, so the old clip must be back before they
        // are drawn.
        SetClip(saved);
        DisposeRgn(clip);
        DisposeRgn(saved);
        if (frame_) {
            const RGBColor edge{0x9000, 0x9000, 0x9000};
            RGBForeColor(&edge);
            FrameRect(&b);
        }
        if (vertical_) {
            const Rect bar = Bar(b);
            const RGBColor track{0xEEEE, 0xEEEE, 0xEEEE}, thumb{0xA0A0, 0xA0A0, 0xA0A0};
            RGBForeColor(&track);
            PaintRect(&bar);
            // With nothing to scroll the track stays bare, and Hit likewise answers no part for
            // it.
            if (MaxScroll(b)) {
                const Thumb t = ThumbOf(b);
                Rect r{t.start, short(bar.left + 3), short(t.start + t.length),
                       short(bar.right - 3)};
                RGBForeColor(&thumb);
                PaintRoundRect(&r, 8, 8);
            }
        }
        // Leaves the port's foreground black rather than the thumb's or the track's grey.
        const RGBColor black{0, 0, 0};
        RGBForeColor(&black);
    }
    bool IsSelected(DataBrowserItemID item) const {
        return std::find(selected_.begin(), selected_.end(), item) != selected_.end();
    }
    // The cell's text as the program gives it, on the selection's highlight when selected.
    void DrawText(ControlRef c, DataBrowserItemID item, DataBrowserPropertyID property,
                  const Rect& cell) const {
        if (IsSelected(item)) {
            const RGBColor highlight{0xB5B5, 0xD5D5, 0xFFFF};
            RGBForeColor(&highlight);
            PaintRect(&cell);
            const RGBColor black{0, 0, 0};
            RGBForeColor(&black);
        }
        // Without a data callback a selected row still shows its highlight, only without text.
        if (!data_) return;
        Rect box = cell;
        // A disclosure_ of 0 means that no column has triangles. The indent is 14 for each level
        // plus 14 for the triangle: at depth 2 the triangle starts 28 in and the text box 42 in.
        // Track uses the same sums to find a press on the triangle.
        if (property == disclosure_ && disclosure_) {
            const size_t row = RowOf(item);
            const short indent = short(kDisclosureIndent * (1 + (row < depths_.size() ? depths_[row] : 0)));
            if (IsContainer(c, item)) DrawTriangle(cell, short(cell.left + indent - kDisclosureIndent), IsOpen(item));
            box.left = short(box.left + indent);
        }
        OpaqueDataBrowserItemDataRef asked;
        // The callback fills asked through SetDataBrowserItemDataText, which keeps a reference of
        // its own; that reference is released once the text is drawn.
        if (data_(c, item, property, &asked, false) != noErr || !asked.text) return;
        box.left = short(box.left + 4);
        box.top = short(box.top + 1);
        DrawThemeTextBox(asked.text, kThemeViewsFont, kThemeStateActive, false, &box, 0, nullptr);
        CFRelease(asked.text);
    }
    // Answers items_.size() when the item is not listed, so callers compare with that before using
    // the row.
    size_t RowOf(DataBrowserItemID item) const {
        return size_t(std::find(items_.begin(), items_.end(), item) - items_.begin());
    }
    // Asked of the program each time and not remembered, so an item may become a container, or
    // stop being one, between two drawings. With no data callback nothing is a container.
    bool IsContainer(ControlRef c, DataBrowserItemID item) const {
        if (!data_) return false;
        OpaqueDataBrowserItemDataRef asked;
        const bool is = data_(c, item, kDataBrowserItemIsContainerProperty, &asked, false) == noErr && asked.flag;
        // The callback may have set a text although none was wanted; its reference has to go here.
        if (asked.text) CFRelease(asked.text);
        return is;
    }
    bool IsOpen(DataBrowserItemID item) const {
        return std::find(open_.begin(), open_.end(), item) != open_.end();
    }
    // Points down when open and right when closed, filled in the port's foreground colour. left is
    // the left edge of the triangle's 14-wide room. Between OpenPoly and ClosePoly the lines are
    // recorded and not drawn, and KillPoly frees the record.
    static void DrawTriangle(const Rect& cell, short left, bool open) {
        const short mid = short((cell.top + cell.bottom) / 2);
        PolyHandle p = OpenPoly();
        if (open) {
            MoveTo(short(left + 3), short(mid - 2));
            LineTo(short(left + 11), short(mid - 2));
            LineTo(short(left + 7), short(mid + 3));
            LineTo(short(left + 3), short(mid - 2));
        } else {
            MoveTo(short(left + 5), short(mid - 4));
            LineTo(short(left + 10), short(mid));
            LineTo(short(left + 5), short(mid + 4));
            LineTo(short(left + 5), short(mid - 4));
        }
        ClosePoly();
        PaintPoly(p);
        KillPoly(p);
    }
    // The rows from `row` on that lie below it (its descendants): their count.
    size_t Below(size_t row) const {
        // Counts on a container's descendants following it directly, each deeper than it. With
        // depths 0, 1, 2, 1, 0, row 0 has 3 rows below it and row 1 has 1.
        size_t n = 0;
        while (row + 1 + n < items_.size() && depths_[row + 1 + n] > depths_[row]) ++n;
        return n;
    }
    // Takes the rows out of the three parallel vectors and out of the selection and the open list,
    // so that those two never name an item that is gone. Their entries go first, while items_
    // still tells which ids are meant.
    void EraseRows(size_t first, size_t count) {
        for (size_t i = first; i < first + count; ++i) {
            selected_.erase(std::remove(selected_.begin(), selected_.end(), items_[i]), selected_.end());
            open_.erase(std::remove(open_.begin(), open_.end(), items_[i]), open_.end());
        }
        items_.erase(items_.begin() + long(first), items_.begin() + long(first + count));
        heights_.erase(heights_.begin() + long(first), heights_.begin() + long(first + count));
        depths_.erase(depths_.begin() + long(first), depths_.begin() + long(first + count));
    }
    // Only marks the item open and tells the program; it adds no rows itself. The notification is
    // the program's chance to add the children with AddDataBrowserItems. False when the item is
    // not listed, is open already or is no container, and then nothing is notified.
    bool Open(ControlRef c, DataBrowserItemID item) {
        const size_t row = RowOf(item);
        if (row >= items_.size() || IsOpen(item) || !IsContainer(c, item)) return false;
        open_.push_back(item);
        // Sent after the mark is set, so a callback that asks IsDataBrowserContainerOpen gets
        // true.
        if (notify_) notify_(c, item, kDataBrowserContainerOpened);
        return true;
    }
    bool Close(ControlRef c, DataBrowserItemID item) {
        const size_t row = RowOf(item);
        if (row >= items_.size() || !IsOpen(item)) return false;
        // The descendants are dropped, not hidden: their selection and open marks go too, and the
        // program has to add them again at the next opening. The item itself stays.
        EraseRows(row + 1, Below(row));
        open_.erase(std::remove(open_.begin(), open_.end(), item), open_.end());
        // Sent last, so the callback finds the rows already gone.
        if (notify_) notify_(c, item, kDataBrowserContainerClosed);
        return true;
    }

    // A press on a row of a text column: the row becomes the selection, and a second quick
    // press on the same row is a double click.
    void Choose(ControlRef c, DataBrowserItemID item) {
        if (!IsSelected(item)) {
            // A copy, because selected_ is replaced before the old items are notified, and a
            // callback may change it again while the loop runs.
            const std::vector<DataBrowserItemID> was = selected_;
            selected_.assign(1, item);
            RedrawControl(c);
            // The same callback gets the whole series, even if one of the notifications installs
            // another.
            DataBrowserItemNotificationUPP notify = notify_;
            if (notify) {
                for (DataBrowserItemID old : was) notify(c, old, kDataBrowserItemDeselected);
                notify(c, item, kDataBrowserItemSelected);
            }
            lastItem_ = item;
            // Read after the notifications, so time spent in the program's callback does not count
            // against the second press.
            lastTick_ = TickCount();
            return;
        }
        const UInt32 now = TickCount();
        // The unsigned difference stays right when the tick count wraps around.
        const bool twice = item == lastItem_ && now - lastTick_ <= GetDblTime();
        // Forgotten after a double click, so a third quick press starts a new pair instead of
        // making a second double click.
        lastItem_ = twice ? kDataBrowserNoItem : item;
        lastTick_ = now;
        if (twice && notify_) notify_(c, item, kDataBrowserItemDoubleClicked);
    }

    ControlPartCode Hit(ControlRef, const Rect& b, Point p) override {
        if (vertical_) {
            const Rect bar = Bar(b);
            if (PtInRect(p, &bar)) {
                if (!MaxScroll(b)) return kControlNoPart;
                // The thumb's range includes its start but not its end: from 38 with length 25,
                // points 38 to 62 are the indicator, 63 and below it page down.
                const Thumb t = ThumbOf(b);
                return p.v < t.start                ? kControlPageUpPart
                       : p.v >= t.start + t.length ? kControlPageDownPart
                                                   : kControlIndicatorPart;
            }
        }
        return RowAt(b, p) >= 0 ? kControlButtonPart : kControlNoPart;
    }
    ControlPartCode Track(ControlRef c, const Rect& b, Point start, EventModifiers mods) override {
        const ControlPartCode part = Hit(c, b, start);
        if (part == kControlPageUpPart || part == kControlPageDownPart) {
            const Rect content = Content(b);
            const UInt32 page = UInt32(std::max(1, content.bottom - content.top));
            // A page is one content height, and a press moves just one. Going up stops at 0 here,
            // as unsigned subtraction would wrap; going down may overshoot until Clamp pulls it
            // back.
            top_ = part == kControlPageUpPart ? (top_ > page ? top_ - page : 0) : top_ + page;
            Clamp(b);
            RedrawControl(c);
            return part;
        }
        if (part == kControlIndicatorPart) {
            const Thumb t0 = ThumbOf(b);
            const Rect bar = Bar(b);
            // grab is where in the thumb the press fell; keeping it stops the thumb from jumping
            // to the pointer. room is the way the thumb can travel.
            const int grab = start.v - t0.start, room = (bar.bottom - bar.top) - t0.length;
            for (;;) {
                Point p;
                MouseTrackingResult r;
                TrackMouseLocation(GetWindowPort(GetControlOwner(c)), &p, &r);
                // A thumb that fills its track cannot move, and room would be a zero divisor.
                if (room > 0) {
                    const int at = std::clamp(p.v - grab - bar.top, 0, room);
                    // The reverse of ThumbOf: with room 75 and a furthest scroll of 300, a thumb
                    // 25 down the track gives top_ 100.
                    top_ = UInt32(SInt64(MaxScroll(b)) * at / room);
                    RedrawControl(c);
                }
                // Tested after the scroll, so the point of release still counts.
                if (r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled) break;
            }
            return part;
        }
        const long row = RowAt(b, start);
        if (row < 0 || columns_.empty()) return kControlNoPart;
        const Rect content = Content(b);
        size_t k = 0;
        // Walks the columns' right edges and stops at the last column, which takes what lies to
        // its right as well. With widths 50 and 80, a press 60 in passes the first edge and lands
        // in column 1.
        for (short x = content.left; k + 1 < columns_.size(); ++k) {
            x = short(x + Width(content, k));
            if (start.h < x) break;
        }
        if (columns_[k].type == kDataBrowserTextType) {
            const DataBrowserItemID item = items_[size_t(row)];
            const Rect cell = Cell(b, size_t(row), k);
            // The right edge of the triangle's room, matching DrawText: at depth 1 that is 28 in,
            // so a press from 14 up to 27 hits it. On an item that is no container the same press
            // selects the row.
            const short triangle = short(cell.left + kDisclosureIndent * (1 + depths_[size_t(row)]));
            if (disclosure_ && columns_[k].property == disclosure_ && start.h >= triangle - kDisclosureIndent &&
                start.h < triangle && IsContainer(c, item)) {
                if (!IsOpen(item) ? Open(c, item) : Close(c, item)) {
                    // Closing may leave fewer rows than the scroll position reaches.
                    Clamp(b);
                    RedrawControl(c);
                }
                // A press on the triangle leaves the selection as it was.
                return kControlButtonPart;
            }
            Choose(c, item);
        } else if (track_) {
            const Rect cell = Cell(b, size_t(row), k);
            GrafPtr saved = CurrentPort();
            // The callback tracks with the window's port current, since the cell and the point are
            // local to the window; the former port is put back afterwards.
            SetPortWindowPort(GetControlOwner(c));
            track_(c, items_[size_t(row)], columns_[k].property, &cell, start, mods);
            SetPort(saved);
        }
        return kControlButtonPart;
    }
    bool Wheel(ControlRef c, const Rect& b, SInt32 delta) override {
        const UInt32 before = top_, step = 3u * rowHeight_;
        // Three rows of the default height a step: delta -2 with rows of 16 moves 96 down.
        // Widening before abs keeps the most negative delta valid, and the limit of 1000 steps
        // keeps the product within 32 bits even at the greatest row height.
        const UInt32 by = UInt32(std::min<SInt64>(std::abs(SInt64(delta)), 1000)) * step;
        top_ = delta > 0 ? (top_ > by ? top_ - by : 0) : top_ + by;
        Clamp(b);
        // Already at the end: false tells the caller that the list did not scroll.
        if (top_ == before) return false;
        RedrawControl(c);
        return true;
    }
    OSErr SetData(ControlRef, ResType tag, Size size, const void* data) override {
        if (tag != kControlDataBrowserIncludesFrameAndFocusTag) return errDataNotSupported;
        if (!data || size != Size(sizeof(Boolean))) return paramErr;
        frame_ = *static_cast<const Boolean*>(data);
        return noErr;
    }
    OSErr GetData(ControlRef, ResType tag, Size bufferSize, void* buffer, Size* actual) override {
        if (tag != kControlDataBrowserIncludesFrameAndFocusTag) return errDataNotSupported;
        // Set before the buffer is checked, so a caller passing no buffer still learns the size,
        // along with paramErr.
        if (actual) *actual = Size(sizeof(Boolean));
        if (!buffer || bufferSize < Size(sizeof(Boolean))) return paramErr;
        *static_cast<Boolean*>(buffer) = frame_;
        return noErr;
    }

    // In order from left to right.
    std::vector<Column> columns_;
    // The rows from top to bottom, each item once, never kDataBrowserNoItem.
    std::vector<DataBrowserItemID> items_;
    // One height for each entry of items_, never 0.
    std::vector<UInt16> heights_;
    // One nesting level for each entry of items_, 0 at the top level; Below reads the tree from
    // these.
    std::vector<UInt16> depths_;
    std::vector<DataBrowserItemID> open_;
    DataBrowserPropertyID disclosure_ = 0;
    // rowHeight_ is what new rows get and what the wheel's step is based on; header_ is the height
    // kept free above the rows.
    UInt16 rowHeight_ = 16, header_ = 0;
    bool vertical_ = false, horizontal_ = false, frame_ = true;
    // Distances in pixels and not in rows: top_ is how much of the rows lies above the content.
    UInt32 top_ = 0, left_ = 0;
    DataBrowserDrawItemUPP draw_ = nullptr;
    DataBrowserTrackingUPP track_ = nullptr;
    DataBrowserItemDataUPP data_ = nullptr;
    DataBrowserItemNotificationUPP notify_ = nullptr;
    // In the order chosen, not in row order, and only items that are in items_.
    std::vector<DataBrowserItemID> selected_;
    DataBrowserSelectionFlags selectionFlags_ = 0;
    // The item and time of the last press, which Choose needs to tell a double click.
    DataBrowserItemID lastItem_ = kDataBrowserNoItem;
    UInt32 lastTick_ = 0;
};

// Null when the control's kind is another one, which callers answer with errUnknownControl or
// false.
ListView* list_of(ControlRef c) { return dynamic_cast<ListView*>(KindOf(c)); }

// Changes the list and shows it again.
template <typename F>
OSStatus change(ControlRef c, F f) {
    ListView* l = list_of(c);
    if (!l) return errUnknownControl;
    // On an error nothing is clamped or redrawn, so f has to make its checks before it alters the
    // list.
    const OSStatus s = f(*l);
    if (s == noErr) {
        l->Clamp(ControlWindowRect(c));
        // A window awaiting its whole first update draws the list then: a list filled at
        // start-up was drawn at each change first.
        if (!WindowAwaitsWholeUpdate(GetControlOwner(c))) RedrawControl(c);
    }
    return s;
}

}  // namespace

OSStatus InitDataBrowserCustomCallbacks(DataBrowserCustomCallbacks* callbacks) {
    if (!callbacks) return paramErr;
    *callbacks = DataBrowserCustomCallbacks{0, nullptr, nullptr};
    return noErr;
}

OSStatus CreateDataBrowserControl(WindowRef window, const Rect* bounds,
                                  DataBrowserViewStyle style, ControlRef* out) {
    if (!out) return paramErr;
    *out = nullptr;
    if (style != kDataBrowserListView) return paramErr;  // the only view there is
    *out = MakeKindControl(window, bounds, kDataBrowserKind, std::make_unique<ListView>());
    return *out ? noErr : paramErr;
}

// Copies both pointers, so the structure need not outlive the call; a null one takes the earlier
// callback away.
OSStatus SetDataBrowserCustomCallbacks(ControlRef b, const DataBrowserCustomCallbacks* cb) {
    if (!cb) return paramErr;
    return change(b, [&](ListView& l) {
        l.draw_ = cb->drawItemCallback;
        l.track_ = cb->trackingCallback;
        return noErr;
    });
}

OSStatus AddDataBrowserListViewColumn(ControlRef b, DataBrowserListViewColumnDesc* column,
                                      DataBrowserTableViewColumnIndex position) {
    if (!column) return paramErr;
    return change(b, [&](ListView& l) -> OSStatus {
        for (const Column& c : l.columns_)
            if (c.property == column->propertyDesc.propertyID) return paramErr;
        // The minimum width becomes the column's width, and a minimum of 0 makes it as wide as the
        // content.
        const Column c{column->propertyDesc.propertyID, column->headerBtnDesc.minimumWidth,
                       column->propertyDesc.propertyType};
        // A position past the end appends: position 9 in a list of two columns gives index 2.
        const size_t at = std::min<size_t>(position, l.columns_.size());
        l.columns_.insert(l.columns_.begin() + long(at), c);
        return noErr;
    });
}

// Content and Bar both start below this height, so the rows' visible room shrinks by it.
OSStatus SetDataBrowserListViewHeaderBtnHeight(ControlRef b, UInt16 height) {
    return change(b, [&](ListView& l) {
        l.header_ = height;
        return noErr;
    });
}

OSStatus SetDataBrowserTableViewGeometry(ControlRef b, Boolean, Boolean) {
    // Widths and heights are what the program sets, one column and row at a time.
    return change(b, [](ListView&) { return noErr; });
}

OSStatus SetDataBrowserTableViewNamedColumnWidth(ControlRef b, DataBrowserTableViewColumnID column,
                                                 UInt16 width) {
    return change(b, [&](ListView& l) -> OSStatus {
        for (Column& c : l.columns_)
            if (c.property == column) {
                // A width of 0 makes the column fill the content's width.
                c.width = width;
                return noErr;
            }
        return errDataBrowserPropertyNotFound;
    });
}

OSStatus SetDataBrowserTableViewRowHeight(ControlRef b, UInt16 height) {
    // A row of no height could never be found by RowAt.
    if (!height) return paramErr;
    return change(b, [&](ListView& l) {
        l.rowHeight_ = height;
        // Also replaces heights set for single items, so those have to be set after this call.
        std::fill(l.heights_.begin(), l.heights_.end(), height);
        return noErr;
    });
}

OSStatus GetDataBrowserTableViewRowHeight(ControlRef b, UInt16* height) {
    ListView* l = list_of(b);
    if (!l) return errUnknownControl;
    if (!height) return paramErr;
    *height = l->rowHeight_;
    return noErr;
}

OSStatus SetDataBrowserTableViewItemRowHeight(ControlRef b, DataBrowserItemID item,
                                              UInt16 height) {
    if (!height) return paramErr;
    ListView* list = list_of(b);
    if (!list) return errUnknownControl;
    auto it = std::find(list->items_.begin(), list->items_.end(), item);
    if (it == list->items_.end()) return errDataBrowserItemNotFound;
    const size_t row = size_t(it - list->items_.begin());
    // The height it has already: nothing moves, so nothing is drawn again (a list filled row
    // by row would otherwise draw every row shown once for each row).
    if (list->heights_[row] == height) return noErr;
    return change(b, [&](ListView& l) -> OSStatus {
        l.heights_[row] = height;
        return noErr;
    });
}

// The vertical bar takes its width from the content, so columns of width 0 become narrower with
// it.
OSStatus SetDataBrowserHasScrollBars(ControlRef b, Boolean horizontal, Boolean vertical) {
    return change(b, [&](ListView& l) {
        l.horizontal_ = horizontal;
        l.vertical_ = vertical;
        return noErr;
    });
}

OSStatus GetDataBrowserHasScrollBars(ControlRef b, Boolean* horizontal, Boolean* vertical) {
    ListView* l = list_of(b);
    if (!l) return errUnknownControl;
    if (horizontal) *horizontal = l->horizontal_;
    if (vertical) *vertical = l->vertical_;
    return noErr;
}

OSStatus SetDataBrowserScrollPosition(ControlRef b, UInt32 top, UInt32 left) {
    return change(b, [&](ListView& l) {
        // May be past the end: change clamps it. Asking for 500 with 160 of rows in a content 100
        // high leaves 60.
        l.top_ = top;
        l.left_ = left;
        return noErr;
    });
}

OSStatus GetDataBrowserScrollPosition(ControlRef b, UInt32* top, UInt32* left) {
    ListView* l = list_of(b);
    if (!l) return errUnknownControl;
    if (top) *top = l->top_;
    if (left) *left = l->left_;
    return noErr;
}

OSStatus AddDataBrowserItems(ControlRef b, DataBrowserItemID container, UInt32 n,
                             const DataBrowserItemID* items, DataBrowserPropertyID) {
    if (n && !items) return paramErr;
    return change(b, [&](ListView& l) -> OSStatus {
        // Without a container the new rows go to the end of the list at depth 0.
        size_t at = l.items_.size();
        UInt16 depth = 0;
        if (container != kDataBrowserNoItem) {
            const size_t row = l.RowOf(container);
            if (row >= l.items_.size()) return errDataBrowserItemNotFound;
            // Behind the container's present descendants, so that the tree order Below relies on
            // holds: a container at row 2 with three rows below it gets new ones from row 6.
            at = row + 1 + l.Below(row);
            depth = UInt16(l.depths_[row] + 1);
            // Adding to a closed container opens it, without a notification; this holds even when
            // n is 0.
            if (!l.IsOpen(container)) l.open_.push_back(container);
        }
        for (UInt32 i = 0; i < n; ++i) {
            // kDataBrowserNoItem stands for the top level, so it cannot be a row. Repeats within
            // the given array are caught too, since the earlier one is in items_ by then.
            if (items[i] == kDataBrowserNoItem ||
                std::find(l.items_.begin(), l.items_.end(), items[i]) != l.items_.end())
                continue;  // an item is listed once
            l.items_.insert(l.items_.begin() + long(at), items[i]);
            l.heights_.insert(l.heights_.begin() + long(at), l.rowHeight_);
            l.depths_.insert(l.depths_.begin() + long(at), depth);
            // Moves on so that the new rows keep the order of the array.
            ++at;
        }
        return noErr;
    });
}

OSStatus RemoveDataBrowserItems(ControlRef b, DataBrowserItemID container, UInt32 n,
                                const DataBrowserItemID* items, DataBrowserPropertyID) {
    if (container != kDataBrowserNoItem) return errDataBrowserItemNotFound;
    return change(b, [&](ListView& l) {
        // No count or no array means the whole list, its selection and open marks included.
        if (!n || !items) {
            l.items_.clear();
            l.heights_.clear();
            l.depths_.clear();
            l.selected_.clear();
            l.open_.clear();
            return noErr;
        }
        for (UInt32 i = 0; i < n; ++i) {
            // Looked up anew each time, because earlier removals move the rows. An item that
            // already went as a descendant of another is not found and is passed over.
            const size_t row = l.RowOf(items[i]);
            if (row < l.items_.size()) l.EraseRows(row, 1 + l.Below(row));
        }
        return noErr;
    });
}

// Only reads, so it goes around change and causes no redraw. A state other than selected, none or
// any answers 0 with noErr.
OSStatus GetDataBrowserItemCount(ControlRef b, DataBrowserItemID container, Boolean,
                                 DataBrowserItemState state, UInt32* numItems) {
    ListView* l = list_of(b);
    if (!l) return errUnknownControl;
    if (!numItems) return paramErr;
    if (container != kDataBrowserNoItem)
        *numItems = 0;
    else if (state == kDataBrowserItemIsSelected)
        *numItems = UInt32(l->selected_.size());
    else if (state == kDataBrowserItemNoState || state == kDataBrowserItemAnyState)
        *numItems = UInt32(l->items_.size());
    else
        *numItems = 0;
    return noErr;
}

OSStatus GetDataBrowserItemPartBounds(ControlRef b, DataBrowserItemID item,
                                      DataBrowserPropertyID property, OSType, Rect* bounds) {
    ListView* l = list_of(b);
    if (!l) return errUnknownControl;
    if (!bounds) return paramErr;
    auto it = std::find(l->items_.begin(), l->items_.end(), item);
    if (it == l->items_.end()) return errDataBrowserItemNotFound;
    for (size_t k = 0; k < l->columns_.size(); ++k)
        if (l->columns_[k].property == property) {
            const Rect w = ControlWindowRect(b);
            const Rect content = l->Content(w);
            Rect cell = l->Cell(w, size_t(it - l->items_.begin()), k);
            // Only the part of the cell in view is given: with a content ending at 101, a cell
            // from 97 to 113 comes back as 97 to 101. A cell scrolled out of view gives an empty
            // rectangle and still noErr.
            if (!SectRect(&cell, &content, &cell)) cell = Rect{0, 0, 0, 0};
            *bounds = cell;
            return noErr;
        }
    return errDataBrowserPropertyNotFound;
}

OSStatus SetDataBrowserItemDataBooleanValue(DataBrowserItemDataRef itemData, Boolean value) {
    if (!itemData) return paramErr;
    itemData->flag = value;
    return noErr;
}

// The property need not belong to a column yet; 0 turns the triangles off.
OSStatus SetDataBrowserListViewDisclosureColumn(ControlRef b, DataBrowserTableViewColumnID column,
                                                Boolean) {
    return change(b, [&](ListView& l) {
        l.disclosure_ = column;
        return noErr;
    });
}

OSStatus OpenDataBrowserContainer(ControlRef b, DataBrowserItemID container) {
    ListView* l = list_of(b);
    if (!l) return errUnknownControl;
    if (l->RowOf(container) >= l->items_.size()) return errDataBrowserItemNotFound;
    // Does not use change, so the list is redrawn only when the container really opens. One that
    // is open already, or an item that is no container, still answers noErr.
    if (l->Open(b, container)) {
        l->Clamp(ControlWindowRect(b));
        RedrawControl(b);
    }
    return noErr;
}

OSStatus CloseDataBrowserContainer(ControlRef b, DataBrowserItemID container) {
    ListView* l = list_of(b);
    if (!l) return errUnknownControl;
    if (l->RowOf(container) >= l->items_.size()) return errDataBrowserItemNotFound;
    if (l->Close(b, container)) {
        l->Clamp(ControlWindowRect(b));
        RedrawControl(b);
    }
    return noErr;
}

Boolean IsDataBrowserContainerOpen(ControlRef b, DataBrowserItemID container) {
    ListView* l = list_of(b);
    return l && l->IsOpen(container);
}

// The item data holds a reference of its own, so the program may release its text after the call;
// a null text leaves the cell without one.
OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef itemData, CFStringRef text) {
    if (!itemData) return paramErr;
    if (itemData->text) CFRelease(itemData->text);
    itemData->text = text ? static_cast<CFStringRef>(CFRetain(text)) : nullptr;
    return noErr;
}

OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks) {
    if (!callbacks) return paramErr;
    *callbacks = DataBrowserCallbacks{0, nullptr, nullptr};
    return noErr;
}

// Both pointers are copied and replaced together: leaving one null in the structure removes that
// callback from the list.
OSStatus SetDataBrowserCallbacks(ControlRef b, const DataBrowserCallbacks* cb) {
    if (!cb) return paramErr;
    return change(b, [&](ListView& l) {
        l.data_ = cb->itemDataCallback;
        l.notify_ = cb->itemNotificationCallback;
        return noErr;
    });
}

// Nothing is redrawn, because the flags only act on later calls of SetDataBrowserSelectedItems and
// leave the present selection alone.
OSStatus SetDataBrowserSelectionFlags(ControlRef b, DataBrowserSelectionFlags flags) {
    ListView* l = list_of(b);
    if (!l) return errUnknownControl;
    l->selectionFlags_ = flags;
    return noErr;
}

OSStatus SetDataBrowserSelectedItems(ControlRef b, UInt32 n, const DataBrowserItemID* items,
                                     DataBrowserSetOption operation) {
    if (operation != kDataBrowserItemsAssign) return paramErr;
    if (n && !items) return paramErr;
    return change(b, [&](ListView& l) {
        // Keeps listed items once each, in the order given: 7, 9, 9, 12 with 12 not listed gives
        // 7, 9, and then only 7 when just one may be selected. Choose sends notifications for a
        // selection; this call sends none.
        std::vector<DataBrowserItemID> chosen;
        for (UInt32 i = 0; i < n; ++i)
            if (std::find(l.items_.begin(), l.items_.end(), items[i]) != l.items_.end() &&
                std::find(chosen.begin(), chosen.end(), items[i]) == chosen.end())
                chosen.push_back(items[i]);
        if ((l.selectionFlags_ & kDataBrowserSelectOnlyOne) && chosen.size() > 1)
            chosen.erase(chosen.begin() + 1, chosen.end());
        // With the never-empty flag, a call that would clear an existing selection is passed over
        // and still answers noErr.
        if (chosen.empty() && (l.selectionFlags_ & kDataBrowserNeverEmptySelectionSet) &&
            !l.selected_.empty())
            return noErr;
        l.selected_ = chosen;
        return noErr;
    });
}

OSStatus GetDataBrowserSelectionAnchor(ControlRef b, DataBrowserItemID* first,
                                       DataBrowserItemID* last) {
    ListView* l = list_of(b);
    if (!l) return errUnknownControl;
    DataBrowserItemID a = kDataBrowserNoItem, z = kDataBrowserNoItem;
    // Goes through the rows and not through selected_, so first is the topmost selected item and
    // last the lowest, whatever order they were chosen in. A single selected item is both; no
    // selection gives kDataBrowserNoItem for both.
    for (DataBrowserItemID item : l->items_)
        if (l->IsSelected(item)) {
            if (a == kDataBrowserNoItem) a = item;
            z = item;
        }
    if (first) *first = a;
    if (last) *last = z;
    return noErr;
}

Boolean IsDataBrowserItemSelected(ControlRef b, DataBrowserItemID item) {
    ListView* l = list_of(b);
    return l && l->IsSelected(item);
}

OSStatus RevealDataBrowserItem(ControlRef b, DataBrowserItemID item, DataBrowserPropertyID,
                               Boolean) {
    return change(b, [&](ListView& l) -> OSStatus {
        auto it = std::find(l.items_.begin(), l.items_.end(), item);
        if (it == l.items_.end()) return errDataBrowserItemNotFound;
        const size_t row = size_t(it - l.items_.begin());
        UInt32 y = 0;
        for (size_t i = 0; i < row; ++i) y += l.heights_[i];
        const Rect content = l.Content(ControlWindowRect(b));
        const UInt32 room = UInt32(std::max(0, content.bottom - content.top));
        // Scrolls no further than needed, and not at all when the row is wholly in view. A row
        // above comes to the content's top; one below has its bottom put on the content's bottom:
        // row 9 of 16-high rows ends at 160, so a content 100 high gets top_ 60.
        if (y < l.top_)
            l.top_ = y;
        else if (y + l.heights_[row] > l.top_ + room)
            l.top_ = y + l.heights_[row] > room ? y + l.heights_[row] - room : 0;
        return noErr;
    });
}

OSStatus UpdateDataBrowserItems(ControlRef b, DataBrowserItemID, UInt32, const DataBrowserItemID*,
                                DataBrowserPropertyID, DataBrowserPropertyID) {
    // The texts are asked for on every drawing: showing the list again asks anew.
    return change(b, [](ListView&) { return noErr; });
}
