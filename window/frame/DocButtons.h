// The small picture buttons at the document window's edges: a column at the top of the vertical
// scroll bar (tracing paper, grid, colour management, impasto) and a row at the left of the
// horizontal one (selection drawing mode, navigator). Each shows the picture of its state; the
// pop-up ones tell a click from a long press, which opens a menu at the pointer.
#pragma once

#include <string>
#include <vector>

#include "platform/cg/CGContext.h"
#include "platform/ui/Controls.h"
#include "window/frame/DocControls.h"

class canvas;

class LmvrDocButton : public LmvrDocControl {
public:
    LmvrDocButton(const TKVRect& bounds, bool tracks);
    ~LmvrDocButton() override;
    LmvrDocButton(const LmvrDocButton&) = delete;
    LmvrDocButton& operator=(const LmvrDocButton&) = delete;

    void Create() override;
    void SetStateID(SInt32 state, SInt32 picture);
    void SetState(SInt32 state);
    SInt32 GetState() const { return state_; }
    SInt32 GetStatePicture(SInt32 state) const;
    bool HasPicture() const { return content_.imageRef != nullptr; }
    // Brings the state (and the tool tip) in line with the settings it shows.
    virtual void SetProperState() {}
    static void ActionProc(ControlRef control, ControlPartCode part);

protected:
    void LoadBitmap(SInt32 picture);
    canvas* Document();

private:
    std::vector<SInt32> pictures_;
    SInt32 state_ = 0;
    ControlButtonContentInfo content_{kControlContentCGImageRef, nullptr, nullptr};
    bool tracks_;
};

// A click acts at once; a press held for the double-click interval is a long press; leaving
// the button while still down abandons it.
class LmvrDocButtonWithPopupMenu : public LmvrDocButton {
public:
    using LmvrDocButton::LmvrDocButton;
    void OnClick(const DocEvent* event) override;
    virtual void OnUserAction(Point global, bool longPress) = 0;

protected:
    // Pops up menu id at the press point moved 1 down and 1 left, checked at checked, with
    // under under the pointer; the item chosen, or 0.
    short PopUp(short id, Point global, short checked, short under, const std::string& firstTitle = {});
};

class LmvrTracingPaperButton : public LmvrDocButtonWithPopupMenu {
public:
    explicit LmvrTracingPaperButton(const TKVRect& bounds);
    void OnClick(const DocEvent* event) override;
    void OnUserAction(Point global, bool longPress) override;
    void SetTracingPaperOpacity(Point global);
};

class LmvrGridButton : public LmvrDocButton {
public:
    explicit LmvrGridButton(const TKVRect& bounds);
    void OnClick(const DocEvent* event) override;
};

class LmvrColorManagementButton : public LmvrDocButtonWithPopupMenu {
public:
    explicit LmvrColorManagementButton(const TKVRect& bounds);
    void SetProperState() override;
    std::wstring GetToolTipString() const override;
    void OnUserAction(Point global, bool longPress) override;

private:
    std::wstring profile_;
};

class LmvrImpastoButton : public LmvrDocButton {
public:
    explicit LmvrImpastoButton(const TKVRect& bounds);
    void SetProperState() override;
    void OnClick(const DocEvent* event) override;
};

class LmvrFrisketSelectButton : public LmvrDocButton {
public:
    explicit LmvrFrisketSelectButton(const TKVRect& bounds);
    void SetProperState() override;
    void OnClick(const DocEvent* event) override;
};

class LmvrNavigatorButton : public LmvrDocButton {
public:
    explicit LmvrNavigatorButton(const TKVRect& bounds);
    void OnClick(const DocEvent* event) override;
};

// The opacity item of menu 201 for an opacity, and the opacity of an item, clamped to 0 … 1.
short tracing_opacity_menu_item(float opacity);
float tracing_opacity_of_item(short item);

// What the buttons ask of the settings, menus and dialogs above the window, installed at
// start-up; unset entries do nothing (or answer off).
struct DocButtonServices {
    // A new reference to the picture of that number, or null.
    CGImageRef (*picture)(SInt32 number) = nullptr;
    bool (*tool_tips_on)() = nullptr;
    void (*set_tool_tips_on)(bool on) = nullptr;
    // Pops up menu id at a global point with item checked marked and item under under the
    // pointer; the first item retitled when title is not empty. The item chosen, or 0.
    short (*pop_up_menu)(short id, Point global, short checked, short under, const std::string& title) = nullptr;
    // Tracing paper.
    void (*toggle_tracing_paper)() = nullptr;
    bool (*can_use_tracing_paper)(canvas* doc) = nullptr;
    void (*tracing_paper_refresh)(canvas* doc) = nullptr;
    float (*tracing_paper_opacity)() = nullptr;
    void (*set_tracing_paper_opacity)(float opacity) = nullptr;
    void (*toggle_grid)() = nullptr;
    void (*toggle_impasto)() = nullptr;
    bool (*impasto_shown)(canvas* doc) = nullptr;
    // Colour management of the document: enabled, the profile it shows with, the switch (and
    // whether it marks the document changed), and menu 215's dialogs (items 3, 4, 5).
    bool (*color_managed)(canvas* doc) = nullptr;
    std::string (*color_profile_name)(canvas* doc) = nullptr;
    void (*switch_color_management)(canvas* doc, bool markChanged) = nullptr;
    void (*color_management_item)(short item) = nullptr;
    // 0 drawing everywhere, 1 outside the selection, 2 inside; the mode pop-up at a global point.
    short (*selection_mode)(canvas* doc) = nullptr;
    void (*selection_mode_popup)(Point global) = nullptr;
    void (*open_navigator)() = nullptr;
};
void install_doc_button_services(const DocButtonServices* services);
const DocButtonServices& doc_button_services();

// Every open document window's buttons brought in line with their settings.
void update_doc_buttons();
