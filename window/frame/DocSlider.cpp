/*
 * Runs the zoom slider and the percentage field that opens over its readout. The slider works in
 * 16.16 base-10 logarithms, where 0 is 100 %, and is made on the canvas's own zoom_log. A change,
 * dragged or typed, goes through edit_scale_changeproc, which turns zoom_log into a scale and
 * redraws the current area. The field exists from the click that opens it until
 * CommitEditWindowScale, which applies its number or drops it, and a timer idles it meanwhile.
 * Drawing, tracking and number reading go through g_slider, whose unset entries are skipped or
 * replaced by a plain substitute.
 */
#include "window/frame/DocSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/canvas/Canvas.h"
#include "document/view/DrawPicture.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/qd/QDText.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/SavePortHelper.h"
#include "window/document/Zoom.h"
#include "window/frame/DocWindow.h"

namespace {

DocSliderServices g_slider;

constexpr short kFieldFont = 4, kFieldSize = 9;
// log10 of 1 % and of 1600 %, 16.16.
constexpr long kSmallestLog = -131072, kLargestLog = 78913;
// As a factor, one step is 10^(1/64), about 3.7 % more zoom.
constexpr long kSliderStep = 1024;  // 1/64
constexpr int kIBeamCursor = 98, kArrowCursor = -1;
constexpr UInt8 kFunctionKey = 16, kReturn = 13, kEnter = 3;

void paint_white(const Rect& r) {
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&white);
    PaintRect(&r);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

bool inside(Point p, const Rect& r) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

}  // namespace

// Shared by the sliders of all windows and rebuilt when one of them is created.
std::vector<SInt32> LmvrDocSlider::sSnapValues;

void install_doc_slider_services(const DocSliderServices* services) {
    g_slider = services ? *services : DocSliderServices{};
}
const DocSliderServices& doc_slider_services() { return g_slider; }

LmvrDocScaleSlider* scale_slider_of(LmvrEditArea& area) {
    LmvrDocWindow* w = area.GetDocWindow();
    return w ? w->GetDocScaleSlider() : nullptr;
}

bool process_scale_edit(char c, LmvrEditArea& area) {
    LmvrDocScaleSlider* zoom = scale_slider_of(area);
    return zoom && zoom->ProcessScaleEdit(UInt8(c), area);
}

// ---- the button's place and the slider

void LmvrDocScaleSlider::Create() {
    // The zoom button is the window's (its picture buttons come with the window's other
    // buttons); its place, left + 1 to left + 14, stays free.
    const SInt32 buttonRight = bounds_.left + 14;
    slider_view_ = new LmvrDocSlider(TKVRect(buttonRight + 1, bounds_.top, bounds_.right, bounds_.bottom));
    AddChild(*slider_view_);
}

slider* LmvrDocScaleSlider::GetEmbeddedSlider() const {
    return slider_view_ ? slider_view_->GetEmbeddedSlider() : nullptr;
}

void LmvrDocScaleSlider::CommitEditWindowScale(LmvrEditArea& area) {
    if (slider_view_) slider_view_->CommitEditWindowScale(area, true);
}

bool LmvrDocScaleSlider::ProcessScaleEdit(unsigned char ch, LmvrEditArea& area) {
    return slider_view_ && slider_view_->ProcessScaleEdit(ch, area);
}

// The timer holds a pointer to this view, so it is stopped before the field it idles is disposed
// of. The slider goes through the dispose_ kept from its making.
LmvrDocSlider::~LmvrDocSlider() {
    RemoveUpdateTimer();
    TEDispose(field_);
    field_ = nullptr;
    if (slider_ && dispose_) dispose_(slider_);
    slider_ = nullptr;
    DisposeRgn(saved_clip_);
}

LmvrEditArea* LmvrDocSlider::area() {
    LmvrDocWindow* w = GetDocWindow();
    return w ? w->GetEditArea() : nullptr;
}

short LmvrDocSlider::CalculateReadoutWidth() {
    // A Pascal string: the first byte is the length, 5, which the fallback skips. 1600 % is the
    // slider's largest value.
    static const unsigned char kWidest[] = "\x05" "1600%";
    const short w = g_slider.space_string ? g_slider.space_string(kWidest, kFieldFont, kFieldSize)
                                          : QDTextWidthFor(kFieldFont, kFieldSize, 0, kWidest + 1, 5);
    return short(w + 4);
}

Rect LmvrDocSlider::slider_part() const {
    Rect r = QDBounds();
    r.right = short(r.right - CalculateReadoutWidth());
    return r;
}

Rect LmvrDocSlider::field_part() const {
    Rect r = QDBounds();
    // The field starts 5 pixels inside the slider's part: with the right edge at 222 and a readout
    // of 34, that is 183 against 188. OnClick asks slider_part first, so the shared pixels belong
    // to the slider.
    r.left = short(r.right - CalculateReadoutWidth() - 5);
    return r;
}

void LmvrDocSlider::InitSnapValues(LmvrEditArea& area) {
    sSnapValues.clear();
    for (Fixed f : area.GetSnapToScaleFactors())
        sSnapValues.push_back(SInt32(std::trunc(std::log10(double(f) / 65536.0) * 65536.0 + 0.5)));
}

void LmvrDocSlider::Create() {
    LmvrDocCustomControl::Create();
    LmvrEditArea* a = area();
    WindowRef window = GetWindowRef();
    // Without a slider the view still draws, and its other methods test slider_ first.
    if (!a || !window || !g_slider.make_slider) return;
    Rect r = QDBounds();
    r.top = short(r.bottom - 12);
    r.left = short(r.left + 4);
    r.right = short(r.right - (CalculateReadoutWidth() + 9));
    slider_ = g_slider.make_slider(&r, kSmallestLog, kLargestLog, &a->GetCanvas()->zoom_log,
                                   window, edit_scale_changeproc, "", edit_scale_reportproc,
                                   kSliderStep, true);
    // Whoever made the slider disposes of it, even when the services change meanwhile.
    dispose_ = g_slider.dispose_slider;
    if (slider_ && g_slider.set_snap) g_slider.set_snap(slider_, edit_scale_snapproc);
    InitSnapValues(*a);
}

void LmvrDocSlider::edit_scale_reportproc(long value, unsigned char* text, bool withPercent) {
    // The 8 added to the logarithm keeps the floor from landing one percent low: 19728 alone gives
    // 199.998 and would read 199, while 19736 gives 200.05 and reads 200.
    const float percent = float(std::floor(std::pow(10.0, double(value + 8) / 65536.0) * 100.0));
    char c[32] = {0};
    if (g_slider.percent_text)
        g_slider.percent_text(percent, c, withPercent);
    else
        std::snprintf(c, sizeof c, withPercent ? "%g%%" : "%g", double(percent));
    // The result is a Pascal string of at most 31 characters, so text needs room for 32 bytes.
    const size_t n = std::min<size_t>(std::strlen(c), 31);
    std::memmove(text + 1, c, n);
    text[0] = UInt8(n);
}

void LmvrDocSlider::edit_scale_changeproc() {
    // The callback has no arguments, so it works on the current area.
    LmvrEditArea* a = LmvrEditArea::GetCurrent();
    if (!a) return;
    // The logarithm becomes a 16.16 scale, 0 giving 65536, which is 100 %.
    const long scale = long(std::trunc(std::pow(10.0, double(a->GetCanvas()->zoom_log) / 65536.0) * 65536.0 + 0.5));
    zoom_window(scale, a, true, nullptr);
    SavePortHelper port(a->GetWindow());
    a->draw_gray_area();
    draw_picture(a->GetCanvas(), nullptr, nullptr);
    a->UpdateWindowTitle();
}

long LmvrDocSlider::edit_scale_snapproc(long oldValue, long newValue) {
    long best = newValue;
    bool found = false;
    for (SInt32 s : sSnapValues) {
        // Picks the step strictly between old and new that lies nearest the new value. From -5000
        // to 25000 with steps 0 and 19728, the value stops at 19728; from 19728 to 20000 nothing
        // lies between, so a caught slider can move off its step.
        if (newValue > oldValue && s > oldValue && s < newValue && (!found || s > best)) {
            best = s;
            found = true;
        } else if (newValue < oldValue && s < oldValue && s > newValue && (!found || s < best)) {
            best = s;
            found = true;
        }
    }
    return best;
}

void LmvrDocSlider::BoundsChanged() {
    // An open field was laid out for the old place; it is closed and its number dropped.
    if (LmvrEditArea* a = area()) CommitEditWindowScale(*a, false);
    // The slider keeps its place at the bottom left: its made rectangle began 4 pixels in,
    // with its bottom at the view's, and the slider stands one pixel inside it and 4 above.
    if (slider_ && g_slider.outer_rect && g_slider.offset_slider) {
        // The shift is measured from where the slider stands now, so repeated calls do not add up.
        const Rect outer = g_slider.outer_rect(slider_);
        g_slider.offset_slider(slider_, short(bounds_.left + 5 - outer.left),
                               short(bounds_.bottom - 4 - outer.bottom));
    }
    LmvrControl::BoundsChanged();
}

void LmvrDocSlider::OnDraw() {
    WindowRef window = GetWindowRef();
    if (!window) return;
    SavePortHelper port(window);
    // Made at the first drawing and kept for the later ones; the destructor frees it.
    if (!saved_clip_) saved_clip_ = NewRgn();
    GetClip(saved_clip_);
    const Rect r = QDBounds();
    ClipRect(&r);
    EraseRect(&r);
    if (slider_ && g_slider.draw_slider) g_slider.draw_slider(slider_);
    if (field_) TEUpdate(&(*field_)->viewRect, field_);
    SetClip(saved_clip_);
}

void LmvrDocSlider::OnClick(const DocEvent* e) {
    if (!e) return;
    const Point q = Point(e->winPoint);
    LmvrEditArea* a = area();
    if (inside(q, slider_part())) {
        if (a) CommitEditWindowScale(*a, false);
        if (slider_ && g_slider.track_slider) {
            Point start = q;
            g_slider.track_slider(slider_, &start);
        }
        Invalidate();
        return;
    }
    if (g_slider.take_focus) g_slider.take_focus();
    const Rect part = field_part();
    if (inside(q, part)) {
        SavePortHelper port(GetWindowRef());
        TextFont(kFieldFont);
        TextSize(kFieldSize);
        Rect view = part;
        view.right = short(view.right - 3);
        InsetRect(&view, 1, 1);
        if (field_) {
            TEActivate(field_);
            TEClick(q, false, field_);
            TEUpdate(&view, field_);
        } else {
            field_ = TENew(&part, &view);
            if (field_) {
                (*field_)->txFont = kFieldFont;
                (*field_)->txSize = kFieldSize;
                TEAutoView(true, field_);
                unsigned char text[64] = {0};
                // The field opens on the current zoom without the percent sign, leaving a bare
                // number for read_number.
                if (slider_ && a) edit_scale_reportproc(a->GetCanvas()->zoom_log, text, false);
                char c[64] = {0};
                std::memcpy(c, text + 1, text[0]);
                if (g_slider.remove_blanks) {
                    g_slider.remove_blanks(c);
                } else {
                    std::string s(c);
                    std::erase(s, ' ');
                    std::snprintf(c, sizeof c, "%s", s.c_str());
                }
                TESetText(c, long(std::strlen(c)), field_);
                paint_white(part);
                TEUpdate(&view, field_);
                // The whole text is selected, so the first character typed replaces it.
                TESetSelect(0, 32767, field_);
                TEActivate(field_);
                // With field_ set the I-beam can show at once, before the mouse moves.
                OnSetCursor(e);
                InstallUpdateTimer();
            }
        }
    }
    Invalidate();
}

void LmvrDocSlider::OnSetCursor(const DocEvent* e) {
    if (!e || !g_slider.set_cursor) return;
    Rect r = QDBounds();
    InsetRect(&r, 1, 1);
    r.left = short(r.right - CalculateReadoutWidth());
    g_slider.set_cursor(field_ && inside(Point(e->winPoint), r) ? kIBeamCursor : kArrowCursor);
}

bool LmvrDocSlider::ProcessScaleEdit(unsigned char ch, LmvrEditArea& a) {
    // False tells the caller the key was not used; with the field open, that is so for the
    // function keys alone.
    if (ch == kFunctionKey || !field_) return false;
    if (ch == kReturn || ch == kEnter) {
        CommitEditWindowScale(a, true);
        return true;
    }
    SavePortHelper port(GetWindowRef());
    TEActivate(field_);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    TEKey(short(ch), field_);
    Invalidate();
    return true;
}

void LmvrDocSlider::CommitEditWindowScale(LmvrEditArea& a, bool apply) {
    if (!field_) return;
    TEDeactivate(field_);
    // A Pascal length byte holds at most 255.
    const std::string text = (*field_)->text.substr(0, 255);
    unsigned char pascal[256] = {0};
    pascal[0] = UInt8(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    double v = 0;
    const bool read = g_slider.read_number ? g_slider.read_number(pascal, &v) : false;
    if (read && apply && slider_ && g_slider.set_slider_value) {
        // Zero and negative numbers stand for the smallest zoom the slider holds.
        const double log = v > 0 ? std::log10(v * 0.01) * 65536.0 + 0.5 : -1e9;
        // Typing 200 gives 19728. The lower bound keeps the number within 32 bits.
        g_slider.set_slider_value(slider_, long(std::max(-2147483647.0, std::trunc(log))));
        edit_scale_changeproc();
    }
    // With field_ null, a late timer call returns at once and the next click opens a new field.
    TEDispose(field_);
    field_ = nullptr;
    RemoveUpdateTimer();
    SavePortHelper port(a.GetWindow());
    paint_white(QDBounds());
    Invalidate();
}

void LmvrDocSlider::InstallUpdateTimer() {
    // A second timer would overwrite the reference to the first, which could then not be removed.
    if (edit_timer_) return;
    InstallEventLoopTimer(GetMainEventLoop(), 0, 0.1, TEUpdateTimer, this, &edit_timer_);
}

void LmvrDocSlider::RemoveUpdateTimer() {
    if (edit_timer_) RemoveEventLoopTimer(edit_timer_);
    edit_timer_ = nullptr;
}

void LmvrDocSlider::TEUpdateTimer(EventLoopTimerRef, void* data) {
    auto* view = static_cast<LmvrDocSlider*>(data);
    if (!view || !view->field_) return;
    SavePortHelper port(view->GetWindowRef());
    // Blinks the caret, which TextEdit leaves to regular idle calls.
    TEIdle(view->field_);
}
