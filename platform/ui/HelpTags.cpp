/*
 * Puts up one small text window at a time for the control under the mouse. Mouse moves reported to
 * HelpTagsMouseAt pick the control and start a timer; when it fires, the stored content goes
 * through show, which builds, draws and reveals the window. HMDisplayTag reaches show directly,
 * with no wait. They share one State, whose map and hover hold bare control references, so
 * ForgetControlHelp has to run for a control before it goes away.
 */
#include "platform/ui/HelpTags.h"

#include <algorithm>
#include <map>

#include "platform/events/Events.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/WindowsInternal.h"

namespace {

constexpr ThemeFontID kTagFont = kThemeSmallSystemFont;
constexpr short kPad = 4, kMaxTextWidth = 300;

// tag, text and hot belong together: show sets them and hide clears them. hover is independent: it
// may be set with no tag while the delay runs, and a tag put up by HMDisplayTag has no hover.
struct State {
    std::map<ControlRef, HMHelpContentRec> contents;
    SInt32 delay = 500;
    bool displayed = true;
    ControlRef hover = nullptr;  // the control the mouse rests on, waiting or shown
    EventLoopTimerRef timer = nullptr;
    WindowRef tag = nullptr;
    std::string text;
    Rect hot{0, 0, 0, 0};
};
State& S() {
    static State s;
    return s;
}

// Gives back the retains HMSetControlHelpContent took, so it must run before an entry leaves the
// map. Pascal strings lie inside the record and need nothing.
void release(HMHelpContentRec& r) {
    for (HMHelpContent& c : r.content)
        if (c.contentType == kHMCFStringContent && c.tagCFString) CFRelease(c.tagCFString);
}

// The text the tag shows: the minimum content.
std::string text_of(const HMHelpContentRec& r) {
    const HMHelpContent& c = r.content[kHMMinimumContentIndex];
    if (c.contentType == kHMCFStringContent) return UTF8OfCFString(c.tagCFString);
    // Byte 0 of a Pascal string is its length and the text starts at byte 1.
    if (c.contentType == kHMPascalStrContent)
        return std::string(reinterpret_cast<const char*>(c.tagString + 1), c.tagString[0]);
    return std::string();
}

// Clearing the reference lets this be called again with no timer pending.
void cancel_timer() {
    if (S().timer) RemoveEventLoopTimer(S().timer);
    S().timer = nullptr;
}

// Leaves hover and the timer as they are; callers that end the hovering reset those themselves.
void hide() {
    State& s = S();
    if (s.tag && IsValidWindowPtr(s.tag)) DisposeWindow(s.tag);
    s.tag = nullptr;
    s.text.clear();
    s.hot = Rect{0, 0, 0, 0};
}

// Converts two opposite corners through the window's port, then puts the caller's port back. A
// control in no window has nothing to convert with, so its rectangle comes back unchanged.
Rect global_rect(ControlRef c) {
    Rect r = ControlWindowRect(c);
    WindowRef w = GetControlOwner(c);
    if (!w) return r;
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(w);
    Point a{r.top, r.left}, b{r.bottom, r.right};
    LocalToGlobal(&a);
    LocalToGlobal(&b);
    SetPort(saved);
    return Rect{a.v, a.h, b.v, b.h};
}

// The tag's window below the hot rectangle (above it when there is no room), on the screen.
OSStatus show(const std::string& text, const Rect& hot, HMTagDisplaySide side) {
    hide();
    if (text.empty()) return paramErr;
    CFStringRef cf = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                             CFIndex(text.size()), kCFStringEncodingUTF8, false);
    // The horizontal value goes in as the width to wrap at and comes back with the measured one;
    // text measured 120 wide and 14 high makes a tag of 128 by 22 with the padding.
    Point size{0, kMaxTextWidth};
    GetThemeTextDimensions(cf, kTagFont, kThemeStateActive, true, &size, nullptr);
    const short width = short(std::min<int>(size.h, kMaxTextWidth) + 2 * kPad);
    const short height = short(size.v + 2 * kPad);
    Rect screen;
    GetScreenBounds(&screen);
    short left = std::clamp<short>(hot.left, screen.left, short(screen.right - width));
    short top = short(hot.bottom + 4);
    // With the screen's bottom at 768, a hot rectangle from 740 to 760 and a tag 22 high, the top
    // would be 764 and the end 786, so the tag moves above, to 740 - 4 - 22 = 714.
    if (side == kHMOutsideTopCenterAligned || top + height > screen.bottom) {
        top = short(hot.top - 4 - height);
        if (side == kHMOutsideTopCenterAligned)
            left = std::clamp<short>(short((hot.left + hot.right - width) / 2), screen.left,
                                     short(screen.right - width));
    }
    Rect bounds{top, left, short(top + height), short(left + width)};
    WindowRef w = nullptr;
    // On failure no tag is left, as the old one is already hidden and the state is filled in only
    // after the window shows.
    if (CreateNewWindow(kOverlayWindowClass, kWindowIgnoreClicksAttribute | kWindowNoShadowAttribute,
                        &bounds, &w) != noErr) {
        CFRelease(cf);
        return memFullErr;
    }
    // Drawn through a context, which keeps the overlay's pixels opaque where it draws.
    CGrafPtr port = GetWindowPort(w);
    CGContextRef cg = nullptr;
    if (QDBeginFlippedCGContext(port, &cg) == noErr) {
        CGContextSetRGBFillColor(cg, 1, 1, 0xE0 / 255.0, 1);
        CGContextFillRect(cg, CGRectMake(0, 0, width, height));
        CGContextSetRGBStrokeColor(cg, 0.5, 0.5, 0.5, 1);
        // The half-pixel inset centres the one-unit line on whole pixels, which keeps the frame
        // sharp and inside the window.
        CGContextStrokeRect(cg, CGRectMake(0.5, 0.5, width - 1, height - 1));
        const Rect box{kPad, kPad, short(height - kPad), short(width - kPad)};
        DrawThemeTextBox(cf, kTagFont, kThemeStateActive, true, &box, teFlushLeft, cg);
        QDEndCGContext(port, &cg);
    }
    QDFlushPortBuffer(port, nullptr);
    CFRelease(cf);
    ShowWindow(w);
    S().tag = w;
    S().text = text;
    S().hot = hot;
    return noErr;
}

// The timer is one-shot (interval 0), so its reference is dropped first and cancel_timer won't
// remove it again. The content is looked up now, since it may have changed during the wait.
void fire(EventLoopTimerRef, void*) {
    State& s = S();
    s.timer = nullptr;
    auto it = s.contents.find(s.hover);
    if (!s.hover || it == s.contents.end() || !s.displayed) return;
    Rect hot = it->second.absHotRect;
    if (EmptyRect(&hot)) hot = global_rect(s.hover);
    show(text_of(it->second), hot, it->second.tagSide);
}

// The control with help content under the global point in the window, or its nearest container
// with some.
ControlRef helped_at(WindowRef w, Point global) {
    if (!w) return nullptr;
    GrafPtr saved = CurrentPort();
    SetPortWindowPort(w);
    Point local = global;
    GlobalToLocal(&local);
    SetPort(saved);
    ControlRef c = nullptr;
    FindControl(local, w, &c);
    // The climb through containers stops after 64 levels, so it ends whatever the chain looks
    // like.
    for (int depth = 0; c && depth < 64; ++depth) {
        if (S().contents.count(c)) return c;
        ControlRef up = nullptr;
        if (GetSuperControl(c, &up) != noErr) break;
        c = up;
    }
    // A pane that answers no hit test (a picture button that follows the mouse itself) still
    // has its help where it shows: the smallest shown one under the mouse.
    ControlRef best = nullptr;
    // The smallest area wins, so a 20 by 20 button (400) is preferred to the 200 by 100 pane
    // (20000) around it.
    long bestArea = 0;
    for (const auto& [control, content] : S().contents) {
        if (GetControlOwner(control) != w || !IsControlVisible(control)) continue;
        const Rect r = ControlWindowRect(control);
        const long area = long(r.right - r.left) * long(r.bottom - r.top);
        if (PtInRect(local, &r) && (!best || area < bestArea)) {
            best = control;
            bestArea = area;
        }
    }
    return best;
}

}  // namespace

OSStatus HMSetControlHelpContent(ControlRef c, const HMHelpContentRec* content) {
    if (!c || !GetControlEventTarget(c)) return errUnknownControl;
    State& s = S();
    auto it = s.contents.find(c);
    if (it != s.contents.end()) {
        release(it->second);
        s.contents.erase(it);
    }
    // The minimum content alone decides whether there is help: a record with text just in the
    // maximum slot clears the control's help, as null does.
    if (!content || content->content[kHMMinimumContentIndex].contentType == kHMNoContent) {
        if (s.hover == c) {
            cancel_timer();
            hide();
            s.hover = nullptr;
        }
        return noErr;
    }
    HMHelpContentRec copy = *content;
    // A string kind without a string is stored as no content, so text_of never converts a null
    // string and release has nothing to drop.
    for (HMHelpContent& h : copy.content) {
        if (h.contentType == kHMCFStringContent && h.tagCFString) CFRetain(h.tagCFString);
        if (h.contentType == kHMCFStringContent && !h.tagCFString) h.contentType = kHMNoContent;
    }
    s.contents[c] = copy;
    // A tag shown for the control follows its new text.
    if (s.hover == c && s.tag) show(text_of(copy), s.hot, copy.tagSide);
    return noErr;
}

// A control without help is no error: the caller gets a default record, whose kind is
// kHMNoContent.
OSStatus HMGetControlHelpContent(ControlRef c, HMHelpContentRec* content) {
    if (!content) return paramErr;
    auto it = S().contents.find(c);
    if (it == S().contents.end()) {
        *content = HMHelpContentRec{};
        return noErr;
    }
    *content = it->second;
    return noErr;
}

// Applies from the next hover on; a timer already running keeps its old delay.
OSStatus HMSetTagDelay(SInt32 ms) {
    if (ms < 0) return paramErr;
    S().delay = ms;
    return noErr;
}

OSStatus HMGetTagDelay(SInt32* ms) {
    if (!ms) return paramErr;
    *ms = S().delay;
    return noErr;
}

// Dropping hover separates the tag from the controls, so HelpTagsMouseAt judges it by its hot
// rectangle. If the mouse comes over a control with help inside that rectangle, that control's tag
// takes over.
OSStatus HMDisplayTag(const HMHelpContentRec* content) {
    if (!content) return paramErr;
    cancel_timer();
    S().hover = nullptr;
    if (!S().displayed) return noErr;
    return show(text_of(*content), content->absHotRect, content->tagSide);
}

// hover is kept on purpose of the test in HelpTagsMouseAt: the same control doesn't bring its tag
// back until the mouse has been elsewhere.
OSStatus HMHideTag() {
    cancel_timer();
    hide();
    return noErr;
}

OSStatus HMSetHelpTagsDisplayed(Boolean displayed) {
    S().displayed = displayed;
    if (!displayed) HMHideTag();
    return noErr;
}

Boolean HMAreHelpTagsDisplayed() { return S().displayed; }

bool HMShownTag(std::string* text, Rect* bounds) {
    State& s = S();
    if (!s.tag || !IsValidWindowPtr(s.tag)) return false;
    if (text) *text = s.text;
    if (bounds) GetWindowBounds(s.tag, kWindowStructureRgn, bounds);
    return true;
}

void ForgetControlHelp(ControlRef c) {
    State& s = S();
    auto it = s.contents.find(c);
    if (it != s.contents.end()) {
        release(it->second);
        s.contents.erase(it);
    }
    if (s.hover == c) {
        cancel_timer();
        hide();
        s.hover = nullptr;
    }
}

void HelpTagsMouseAt(Point global, WindowRef under) {
    State& s = S();
    // A tag shown for a rectangle goes once the mouse leaves it.
    if (s.tag && !PtInRect(global, &s.hot)) {
        hide();
        // Without a hovered control the tag was the program's own; this move just removes it, and
        // the next one looks for a control.
        if (!s.hover) return;
    }
    ControlRef c = helped_at(under, global);
    // Moves within one control neither restart the wait nor hide its tag, so the delay counts from
    // entering the control.
    if (c == s.hover) return;
    cancel_timer();
    hide();
    // Recorded even while tags are turned off, so turning them on starts no timer until the mouse
    // reaches another control.
    s.hover = c;
    if (c && s.displayed)
        InstallEventLoopTimer(GetMainEventLoop(), s.delay * kEventDurationMillisecond, 0, fire,
                              nullptr, &s.timer);
}
