/*
 * Draws the document window's picture buttons and turns presses on them into calls through one
 * installed table of service functions. A press reaches the action procedure, which finds the
 * button from the control's reference and runs its click handler; the pop-up buttons then time the
 * press and report either a click or a long press. A button shows the picture registered for its
 * state, and the buttons that have more than one state recompute it from the document. Table
 * entries are tested before they are called, so an unset entry means no effect or a default.
 */
#include "window/frame/DocButtons.h"

#include <algorithm>
#include <cmath>

#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "window/document/DocEvent.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/frame/DocWindow.h"

namespace {

DocButtonServices g_services;
const DocButtonServices& svc() { return g_services; }

enum : short { kOpacityMenu = 201, kColorManagementMenu = 215 };

// Returns 0 when no menu service is installed, which the callers treat as nothing chosen.
short pop_up(short id, Point global, short checked, short under, const std::string& title) {
    if (!svc().pop_up_menu) return 0;
    // The menu opens just below and left of the press.
    const Point at{short(global.v + 1), short(global.h - 1)};
    return svc().pop_up_menu(id, at, checked, under, title);
}

// Tool tips stay off while a press is followed; restored to what they were however it ends.
class ToolTipsOff {
public:
    ToolTipsOff() : was_(svc().tool_tips_on && svc().tool_tips_on()) {
        if (svc().set_tool_tips_on) svc().set_tool_tips_on(false);
    }
    ~ToolTipsOff() {
        if (svc().set_tool_tips_on) svc().set_tool_tips_on(was_);
    }
    // Not copyable, since a second destructor would put the setting back a second time, possibly
    // in the middle of a press.
    ToolTipsOff(const ToolTipsOff&) = delete;
    ToolTipsOff& operator=(const ToolTipsOff&) = delete;

private:
    bool was_;
};

}  // namespace

// The table is copied, so the caller's struct need not outlive the call; null puts back a table
// with its default entries.
void install_doc_button_services(const DocButtonServices* services) {
    g_services = services ? *services : DocButtonServices{};
}

const DocButtonServices& doc_button_services() { return g_services; }

// Rounds to the nearest tenth counted down from opaque: 0.75 gives 2.5 + 0.5 = 3, and 1.0 gives 0.
short tracing_opacity_menu_item(float opacity) {
    return short(std::trunc((1.0f - opacity) * 10.0f + 0.5f));
}

// Inverse of the above in steps of a tenth: item 3 gives 0.7. The clamp keeps items above 10 at 0.
float tracing_opacity_of_item(short item) { return std::clamp(1.0f - float(item) / 10.0f, 0.0f, 1.0f); }

// ---- LmvrDocButton

LmvrDocButton::LmvrDocButton(const TKVRect& bounds, bool tracks)
    : LmvrDocControl(bounds), tracks_(tracks) {}

LmvrDocButton::~LmvrDocButton() {
    // The reference holds this object's address, so it is cleared before the object goes.
    if (control_) SetControlReference(control_, 0);
    if (content_.imageRef) CGImageRelease(content_.imageRef);
}

// Only records the picture; nothing is loaded here. States skipped over get picture 0, which
// LoadBitmap takes as no image.
void LmvrDocButton::SetStateID(SInt32 state, SInt32 picture) {
    if (state < 0) return;
    if (size_t(state) >= pictures_.size()) pictures_.resize(size_t(state) + 1, 0);
    pictures_[size_t(state)] = picture;
}

SInt32 LmvrDocButton::GetStatePicture(SInt32 state) const {
    return state >= 0 && size_t(state) < pictures_.size() ? pictures_[size_t(state)] : 0;
}

void LmvrDocButton::SetState(SInt32 state) {
    // An unchanged state is skipped only if its image is loaded, so a load that gave nothing is
    // tried again on the next call.
    const bool same = state == state_ && content_.imageRef;
    state_ = state;
    if (same) return;
    LoadBitmap(GetStatePicture(state));
}

// Takes over the reference that the picture service returns: it is released here on the next swap,
// or by the destructor. Also runs before the control exists, when a constructor sets a state; the
// image then waits in content_ for Create.
void LmvrDocButton::LoadBitmap(SInt32 picture) {
    CGImageRef image = picture && svc().picture ? svc().picture(picture) : nullptr;
    // The control keeps a pointer to the image, not a reference: it is swapped before the
    // old one goes.
    CGImageRef old = content_.imageRef;
    content_.imageRef = image;
    if (control_) SetControlPictureContent(control_, &content_);
    if (old) CGImageRelease(old);
    Invalidate();
}

void LmvrDocButton::Create() {
    WindowRef window = GetWindowRef();
    if (!window) return;
    if (!content_.imageRef) LoadBitmap(GetStatePicture(state_));
    const Rect r = QDBounds();
    // The press is followed by the button itself (a pop-up button tells a click from a long
    // press): the control hands it over once, at the press.
    (void)tracks_;
    if (CreatePictureControl(window, &r, &content_, true, &control_) != noErr) {
        // Null keeps LoadBitmap and the destructor away from a control that was not made.
        control_ = nullptr;
        return;
    }
    // Stored as an LmvrControl pointer, so whoever reads the reference back must cast it to that
    // same type first.
    SetControlReference(control_, long(reinterpret_cast<intptr_t>(static_cast<LmvrControl*>(this))));
    SetControlAction(control_, ActionProc);
    SetProperState();
}

void LmvrDocButton::ActionProc(ControlRef control, ControlPartCode part) {
    if (doc_window_services().remove_global_tooltip) doc_window_services().remove_global_tooltip();
    if (part != kControlPicturePart) return;
    // Handlers started from here get a null event and must find the mouse position themselves.
    if (auto* b = dynamic_cast<LmvrDocButton*>(control_view(control))) b->OnClick(nullptr);
}

// Null if the window, its edit area or the canvas is missing, so callers test the result.
canvas* LmvrDocButton::Document() {
    LmvrDocWindow* w = GetDocWindow();
    LmvrEditArea* a = w ? w->GetEditArea() : nullptr;
    return a ? a->GetCanvas() : nullptr;
}

// ---- pop-up buttons

void LmvrDocButtonWithPopupMenu::OnClick(const DocEvent*) {
    Point at;
    GetGlobalMouse(&at);
    const UInt32 start = TickCount(), interval = GetDblTime();
    ToolTipsOff off;
    LmvrDocWindow* w = GetDocWindow();
    if (!w) return;
    auto inside = [&](Point global) {
        Point local = global;
        w->GlobalToLocal(local);
        return local.h >= bounds_.left && local.h < bounds_.right && local.v >= bounds_.top &&
               local.v < bounds_.bottom;
    };
    bool act = false, longPress = false;
    // Already released by the time we look: counts as a click without checking the position.
    if (!StillDown()) {
        act = true;
    } else {
        for (;;) {
            const UInt32 now = TickCount();
            if (now - start >= interval) {
                act = longPress = true;
                break;
            }
            Point p;
            MouseTrackingResult r = 0;
            // Waits only for what is left of the interval, in seconds: with 30 ticks and 12 gone,
            // 18 / 60 = 0.3. A timeout with the pointer still inside loops round and meets the
            // long-press test.
            TrackMouseLocationWithOptions(nullptr, 0, double(interval - (now - start)) / 60.0, &p,
                                          nullptr, &r);
            // Replaces the tracked point with the global position, which inside() expects.
            GetGlobalMouse(&p);
            if (r == kMouseTrackingMouseUp) {
                act = inside(p);
                break;
            }
            if (r == kMouseTrackingUserCancelled || !inside(p)) break;
        }
    }
    if (act) OnUserAction(at, longPress);
}

short LmvrDocButtonWithPopupMenu::PopUp(short id, Point global, short checked, short under,
                                        const std::string& title) {
    return pop_up(id, global, checked, under, title);
}

// ---- the buttons

LmvrTracingPaperButton::LmvrTracingPaperButton(const TKVRect& bounds)
    : LmvrDocButtonWithPopupMenu(bounds, true) {
    SetStateID(0, 27);
    SetToolTipIndex(1);
}

// The base call returns only after the whole press, menu included, so the refresh comes after any
// change made by it.
void LmvrTracingPaperButton::OnClick(const DocEvent* event) {
    LmvrDocButtonWithPopupMenu::OnClick(event);
    canvas* doc = Document();
    if (doc && svc().can_use_tracing_paper && svc().can_use_tracing_paper(doc) &&
        svc().tracing_paper_refresh)
        svc().tracing_paper_refresh(doc);
}

void LmvrTracingPaperButton::OnUserAction(Point global, bool longPress) {
    if (longPress)
        SetTracingPaperOpacity(global);
    else if (svc().toggle_tracing_paper)
        svc().toggle_tracing_paper();
}

void LmvrTracingPaperButton::SetTracingPaperOpacity(Point global) {
    const float opacity = svc().tracing_paper_opacity ? svc().tracing_paper_opacity() : 0.5f;
    const short k = tracing_opacity_menu_item(opacity);
    // At opacity 0.5, k is 5 and the item passed as under is 6; choosing item 3 then sets 0.7. A
    // result of 0 leaves the opacity alone.
    const short n = PopUp(kOpacityMenu, global, k, short(k + 1));
    if (n > 0 && svc().set_tracing_paper_opacity) svc().set_tracing_paper_opacity(tracing_opacity_of_item(n));
}

LmvrGridButton::LmvrGridButton(const TKVRect& bounds) : LmvrDocButton(bounds, true) {
    SetStateID(0, 28);
    SetToolTipIndex(2);
}

void LmvrGridButton::OnClick(const DocEvent*) {
    if (svc().toggle_grid) svc().toggle_grid();
}

LmvrColorManagementButton::LmvrColorManagementButton(const TKVRect& bounds)
    : LmvrDocButtonWithPopupMenu(bounds, true) {
    SetStateID(0, 29);
    SetStateID(1, 173);
    SetState(1);
    SetToolTipIndex(3);
}

// State 0 means managed and 1 not managed, also without a document. The profile name is cleared
// first so that the tool tip can't show an old one.
void LmvrColorManagementButton::SetProperState() {
    canvas* doc = Document();
    const bool on = doc && svc().color_managed && svc().color_managed(doc);
    SetState(on ? 0 : 1);
    profile_.clear();
    if (on && svc().color_profile_name) {
        const std::string name = svc().color_profile_name(doc);
        profile_ = std::wstring(TKVStringUTF8(name.c_str()));
    }
}

std::wstring LmvrColorManagementButton::GetToolTipString() const {
    if (GetState() == 0 && !profile_.empty()) return profile_;
    return LmvrDocButton::GetToolTipString();
}

// A click and menu item 1 go to the same service and differ only in the flag passed. Items 3 to 5
// are handed on by number; other results do nothing.
void LmvrColorManagementButton::OnUserAction(Point global, bool longPress) {
    canvas* doc = Document();
    if (!doc) return;
    if (!longPress) {
        if (svc().switch_color_management) svc().switch_color_management(doc, true);
        SetProperState();
        return;
    }
    const bool on = GetState() == 0;
    const std::string name = svc().color_profile_name ? svc().color_profile_name(doc) : std::string();
    const short n = PopUp(kColorManagementMenu, global, on ? 1 : 0, 1, name);
    if (n == 1) {
        if (svc().switch_color_management) svc().switch_color_management(doc, false);
        SetProperState();
    } else if (n >= 3 && n <= 5 && svc().color_management_item) {
        svc().color_management_item(n);
    }
}

LmvrImpastoButton::LmvrImpastoButton(const TKVRect& bounds) : LmvrDocButton(bounds, true) {
    SetStateID(0, 32);
    SetStateID(1, 31);
    SetState(1);
    SetToolTipIndex(4);
}

void LmvrImpastoButton::SetProperState() {
    canvas* doc = Document();
    SetState(doc && svc().impasto_shown && svc().impasto_shown(doc) ? 0 : 1);
}

void LmvrImpastoButton::OnClick(const DocEvent*) {
    if (svc().toggle_impasto) svc().toggle_impasto();
    SetProperState();
}

LmvrFrisketSelectButton::LmvrFrisketSelectButton(const TKVRect& bounds) : LmvrDocButton(bounds, true) {
    SetStateID(0, 20);
    SetStateID(1, 21);
    SetStateID(2, 22);
    SetToolTipIndex(5);
}

void LmvrFrisketSelectButton::SetProperState() {
    canvas* doc = Document();
    // Clamped because the mode picks both the picture (states 0 to 2) and the tool tip (5 to 7).
    const short mode = doc && svc().selection_mode ? std::clamp<short>(svc().selection_mode(doc), 0, 2) : 0;
    SetState(mode);
    SetToolTipIndex(5 + mode);
}

void LmvrFrisketSelectButton::OnClick(const DocEvent*) {
    LmvrDocWindow* w = GetDocWindow();
    if (w && svc().selection_mode_popup) {
        // Point takes v before h, so this is the button's top left corner, made global for the
        // pop-up.
        Point at{short(bounds_.top), short(bounds_.left)};
        w->LocalToGlobal(at);
        svc().selection_mode_popup(at);
    }
    SetProperState();
}

LmvrNavigatorButton::LmvrNavigatorButton(const TKVRect& bounds) : LmvrDocButton(bounds, true) {
    SetStateID(0, 199);
    SetToolTipIndex(8);
}

void LmvrNavigatorButton::OnClick(const DocEvent*) {
    if (svc().open_navigator) svc().open_navigator();
}

// Goes through all open buffers, not just the front one. Buttons whose state hasn't changed keep
// their loaded image, so repeated calls cost little.
void update_doc_buttons() {
    for (canvas* doc : buffers) {
        if (!doc || !doc->edit_area) continue;
        LmvrDocWindow* w = doc->edit_area->GetDocWindow();
        if (!w) continue;
        for (LmvrView* v : w->GetChildren())
            if (auto* b = dynamic_cast<LmvrDocButton*>(v)) b->SetProperState();
    }
}
