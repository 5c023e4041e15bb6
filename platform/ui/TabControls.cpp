// Tabs over a content pane: titled tabs in a row along the top, the chosen one joined to the
// pane below it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/ControlsInternal.h"

namespace {

// A tab strip over a framed pane, drawn and tracked as a control kind. The tab rectangles are
// computed afresh from the control's maximum, its bounds and the stored titles, so drawing, hit
// testing and tracking work from the same geometry. The control's value is the chosen tab's
// number, counted from 1, and 0 stands for no tab. Titles are set and read one at a time, for the
// part last given to DataPart.
constexpr short kSmallTabHeight = 18, kLargeTabHeight = 22, kTabPadding = 12, kFirstTabInset = 8;

class Tabs : public ControlKind {
public:
    explicit Tabs(bool small) : small_(small) {}

    short TabHeight() const { return small_ ? kSmallTabHeight : kLargeTabHeight; }
    ThemeFontID Font() const { return small_ ? kThemeSmallSystemFont : kThemeSystemFont; }

    // The tabs' rectangles, one per tab the maximum counts, each as wide as its title.
    std::vector<Rect> TabRects(ControlRef c, const Rect& b) const {
        std::vector<Rect> out;
        const SInt16 count = std::max<SInt16>(0, GetControlMaximum(c));
        short left = short(b.left + kFirstTabInset);
        for (SInt16 i = 0; i < count; ++i) {
            const std::string title = i < SInt16(titles_.size()) ? titles_[size_t(i)] : std::string();
            const short w = short(ThemeFontTextWidth(Font(), title) + 2 * kTabPadding);
            out.push_back(Rect{b.top, left, short(b.top + TabHeight()), short(left + w)});
            // Neighbours share one column, so their side lines fall together instead of doubling.
            // With b.left 0 and a title 40 wide, the first tab spans 8 to 72 and the next starts
            // at 71.
            left = short(left + w - 1);
        }
        return out;
    }

    Rect Content(const Rect& b) const {
        Rect r{short(b.top + TabHeight()), b.left, b.bottom, b.right};
        // Bounds shorter than the tab row would turn the rectangle upside down; it is made zero
        // high before the inset.
        if (r.bottom < r.top) r.bottom = r.top;
        InsetRect(&r, 1, 1);
        return r;
    }

    // The first match wins, so a point in the column two tabs share belongs to the left one.
    SInt16 TabAt(ControlRef c, const Rect& b, Point p) const {
        const std::vector<Rect> tabs = TabRects(c, b);
        for (size_t i = 0; i < tabs.size(); ++i)
            if (PtInRect(p, &tabs[i])) return SInt16(i + 1);
        return 0;
    }

    void Draw(ControlRef c, const Rect& b, bool dim) override {
        const RGBColor frame = dim ? RGBColor{0xB400, 0xB400, 0xB400} : RGBColor{0x8000, 0x8000, 0x8000};
        const RGBColor face{0xE800, 0xE800, 0xE800}, chosen{0xFFFF, 0xFFFF, 0xFFFF};
        const Rect pane{short(b.top + TabHeight() - 1), b.left, b.bottom, b.right};
        RGBForeColor(&frame);
        // The pane goes first because its top line lies on the tabs' last row, where the chosen
        // tab must paint over it.
        FrameRect(&pane);
        const std::vector<Rect> tabs = TabRects(c, b);
        const SInt16 value = GetControlValue(c);
        for (size_t i = 0; i < tabs.size(); ++i) {
            Rect t = tabs[i];
            const bool on = SInt16(i + 1) == value;
            Rect inside = t;
            InsetRect(&inside, 1, 1);
            // With large tabs from row 0 to 22, the pane's line is row 21. The chosen tab fills
            // through that row and opens into the pane; the others stop above it and leave the
            // line.
            inside.bottom = short(t.bottom - (on ? 0 : 1));
            RGBForeColor(on ? &chosen : &face);
            PaintRect(&inside);
            RGBForeColor(&frame);
            // Up, across and down: the bottom edge is left undrawn, or it would close the chosen
            // tab off from the pane.
            MoveTo(t.left, short(t.bottom - 1));
            LineTo(t.left, t.top);
            LineTo(short(t.right - 1), t.top);
            LineTo(short(t.right - 1), short(t.bottom - 1));
            const std::string title = i < titles_.size() ? titles_[i] : std::string();
            if (title.empty()) continue;
            CFStringRef text = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(title.data()),
                                                       CFIndex(title.size()), kCFStringEncodingUTF8, false);
            Rect label = t;
            label.top = short(label.top + 2);
            DrawThemeTextBox(text, Font(), dim ? kThemeStateInactive : kThemeStateActive, false, &label,
                             teCenter, nullptr);
            if (text) CFRelease(text);
        }
    }

    ControlPartCode Hit(ControlRef c, const Rect& b, Point p) override { return TabAt(c, b, p); }

    // The value changes only if the button comes up over the tab it went down on. Leaving that tab
    // and returning still counts; a cancelled or failed tracking leaves the value alone.
    ControlPartCode Track(ControlRef c, const Rect& b, Point start, EventModifiers) override {
        const SInt16 tab = TabAt(c, b, start);
        if (tab == 0) return kControlNoPart;
        GrafPtr port = GetWindowPort(GetControlOwner(c));
        for (;;) {
            Point p;
            MouseTrackingResult r;
            if (TrackMouseLocation(port, &p, &r) != noErr || r == kMouseTrackingUserCancelled)
                return kControlNoPart;
            if (r == kMouseTrackingMouseUp) {
                if (TabAt(c, b, p) != tab) return kControlNoPart;
                SetControlValue(c, tab);
                return tab;
            }
        }
    }

    // Must come before SetData or GetData, which take the tab's number from here.
    void DataPart(ControlPartCode part) override { part_ = part; }

    OSErr SetData(ControlRef, ResType tag, Size size, const void* data) override {
        if (tag != kControlTabInfoTag) return errDataNotSupported;
        if (!data || size < Size(sizeof(ControlTabInfoRec)) || part_ < 1) return paramErr;
        const auto* info = static_cast<const ControlTabInfoRec*>(data);
        // Titles may arrive in any order: setting tab 3 first leaves 1 and 2 empty. The control's
        // maximum is not raised, so a title beyond it is kept but not shown.
        if (titles_.size() < size_t(part_)) titles_.resize(size_t(part_));
        // The name is a Pascal string, its length in byte 0 and its text from byte 1.
        titles_[size_t(part_ - 1)].assign(reinterpret_cast<const char*>(info->name + 1), info->name[0]);
        return noErr;
    }

    OSErr GetData(ControlRef, ResType tag, Size bufferSize, void* buffer, Size* actual) override {
        if (tag != kControlTabInfoTag) return errDataNotSupported;
        // Set before the buffer is checked, so a caller learns the size needed even when the call
        // returns paramErr.
        if (actual) *actual = Size(sizeof(ControlTabInfoRec));
        if (!buffer || bufferSize < Size(sizeof(ControlTabInfoRec))) return paramErr;
        auto* info = static_cast<ControlTabInfoRec*>(buffer);
        info->version = 0;
        info->iconSuiteID = 0;
        // A part without a stored title, 0 included, reads back as an empty name with noErr,
        // whereas SetData refuses parts below 1.
        const bool known = part_ >= 1 && size_t(part_) <= titles_.size();
        const std::string t = known ? titles_[size_t(part_ - 1)] : std::string();
        const size_t n = std::min<size_t>(t.size(), 255);
        info->name[0] = UInt8(n);
        std::memcpy(info->name + 1, t.data(), n);
        return noErr;
    }

private:
    bool small_;
    std::vector<std::string> titles_;
    ControlPartCode part_ = 0;
};

// Null for a null control or one of another kind, which lets the calls below accept any control.
Tabs* TabsOf(ControlRef c) { return c ? dynamic_cast<Tabs*>(KindOf(c)) : nullptr; }

}  // namespace

OSStatus CreateTabsControl(WindowRef window, const Rect* bounds, ControlSize size, ControlRef* out) {
    if (!out) return paramErr;
    const bool small = size == kControlSizeSmall || size == kControlSizeMini;
    *out = MakeKindControl(window, bounds, small ? kControlTabSmallProc : kControlTabLargeProc,
                           std::make_unique<Tabs>(small));
    return *out ? noErr : paramErr;
}

OSErr GetTabContentRect(ControlRef c, Rect* contentRect) {
    Tabs* tabs = TabsOf(c);
    if (!tabs || !contentRect) return paramErr;
    *contentRect = tabs->Content(ControlWindowRect(c));
    return noErr;
}

// Takes the point in the coordinates of ControlWindowRect. A result of 0 means either no tab there
// or not a tabs control.
SInt16 TabAtPoint(ControlRef c, Point where) {
    Tabs* tabs = TabsOf(c);
    return tabs ? tabs->TabAt(c, ControlWindowRect(c), where) : SInt16(0);
}
