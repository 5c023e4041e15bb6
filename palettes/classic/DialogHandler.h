// The class-based driver of an older dialog built from its resource: a concrete dialog derives
// from CDialogHandler, registers its special items (a slider with its edit field, picture tool
// squares and radio buttons in radio sets, titled frames, tab groups) and calls DoModal, which
// runs the dialog's own modal loop on the platform's event pump and hands every event to the
// derived class. In tests the loop is answered from the dialog answerer (items chosen one by
// one, then the ending button) or left to injected input; it never waits on nobody.
#pragma once

#include <string>
#include <vector>

#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

class CDialogHandler;
class CRadioSetDialog;
class CTabGroup;

struct CSlider {
    long slider_item = 0, edit_item = 0;
    slider* legacy = nullptr;
    SInt32 value = 0;  // 16.16
};

struct CDialogControl {
    enum Kind : long { kTool = 0, kRadio = 1, kDisplayGroup = 2, kSlider = 3, kEdit = 4, kFrame = 5, kTabStrip = 6 };
    long item = 0;
    long kind = 0;
    char data[256] = {0};  // a tool's picture id (16-bit), a group's name or a frame's title
    void* object = nullptr;
};

class CRadioSetDialog {
public:
    explicit CRadioSetDialog(CDialogHandler* owner) : owner_(owner) {}
    void RegisterTool(short item);
    void UnregisterTool(short item);
    // True when the selection changed (the old and new items redrawn, 'chrd' sent once).
    bool SelectTool(short item);
    short GetSelected() const { return selected_; }

private:
    CDialogHandler* owner_;
    short selected_ = -1;
};

class CTabGroup {
public:
    explicit CTabGroup(CDialogHandler* owner) : owner_(owner) {}
    // The looks' pictures ('PIKT'): selected left, middle, right, the same unselected, and one
    // more that is loaded and not drawn. The tab height is the first picture's, the end widths
    // are the pictures'; ids of no picture leave the drawn boxes and their sizes.
    void Init(short sl, short sm, short sr, short ul, short um, short ur, short extra);
    // The tab of items first..last; last is its strip and the item after it holds its name.
    void AddTab(short first, short last);
    void RecomputeOffsets();
    void Draw();
    void Click(Point local);
    bool SelectTab(short item);
    short GetSelected() const { return selected_; }
    struct TabInfoPlus {
        short first = 0, last = 0;
        long offset = 0, width = 0;
        unsigned char name[256] = {0};
    };
    const std::vector<TabInfoPlus>& tabs() const { return tabs_; }
    short tab_height = 18;

private:
    void show_items(const TabInfoPlus& t, bool show);
    short end_width(bool selected) const { return selected ? selected_ends_ : unselected_ends_; }
    CDialogHandler* owner_;
    std::vector<TabInfoPlus> tabs_;
    short selected_ = -1;
    Point origin_{0, 0};
    short pictures_[7] = {0};
    bool pictured_ = false;
    short selected_ends_ = 12, unselected_ends_ = 10;
};

// A legacy pop-up in a handler's dialog: its chain lives in the window's reference constant,
// which holds the handler, so every call into it switches the two. The handler's end removes
// its pop-ups from the chain, so a pop-up outlives the handler (a member of the derived dialog,
// or made before it).
class Popup {
public:
    // The menu's item count (0 without a menu). drawProc null: the pop-up's own drawing, behind
    // the same switch.
    short Install(short resourceFile, CDialogHandler* handler, short n, short item, short titleItem, short menuId,
                  MenuRef menu, short* value, UserItemUPP drawProc, bool recheck, bool flag);
    // Forgets the pop-up without touching its menu.
    void Clear();
    // Every menu item deleted, from the last.
    void Empty();
    void Resize(CDialogHandler* handler);
    popup_record record;
    bool installed = false;
    short count = 0;
};

class CDialogHandler {
public:
    // location null: centred, not shown; else a movable modal window moved to the point.
    CDialogHandler(short dialogId, WindowRef editWindow, const Point* location, WindowRef behind);
    virtual ~CDialogHandler();
    CDialogHandler(const CDialogHandler&) = delete;
    CDialogHandler& operator=(const CDialogHandler&) = delete;

    // The modal loop; true when accepted.
    bool DoModal(bool keepMenus);

    virtual void HandleItem(short item);
    virtual short OnEvent(short item, EventRecord* event);
    virtual short OnDeactivate(EventRecord* event) = 0;
    virtual void OnEventEditWindow(EventRecord* event, Point local) = 0;
    virtual void NullEventEditWindow(EventRecord* event, Point local) = 0;
    virtual void OnUpdateEvent();
    virtual bool OnKey(char, EventRecord*) { return false; }
    virtual bool OnOk() = 0;
    virtual void OnCancel() = 0;
    virtual void OnNullEvent(EventRecord*) {}
    virtual void GetMessage(OSType, short, void*) {}
    virtual void SetParameter(short, double) {}
    virtual double GetParameter(short) { return 0.0; }

    DialogRef dialog() const { return dialog_; }
    void Move(Point global);
    void SetTitle(const unsigned char* text);
    void Hide(short item);
    void Show(short item);
    void Enable(short item);
    void Disable(short item);
    void EnableOk();
    void DisableOk();
    void SelectText(short item);
    void GetText(short item, unsigned char* text);
    void SetText(short item, const unsigned char* text);
    void PutLong(short item, long n);
    bool GetLong(short item, long& n);
    void SetControlValue(short item, short value);
    void InvalidRectangle(short item);
    // The item moved by the delta, its control too, and a slider item's bar, frame and
    // indicator with it.
    void MoveControl(short item, Point delta);
    void AddHandler(short item);
    // The item drawn by the caller's procedure instead.
    void AddHandler(short item, UserItemUPP procedure);
    // The item's disabled bit in its kind: a disabled item is still drawn and takes no click.
    void EnableDItem(short item);
    void DisableDItem(short item);
    // The item's handle: its control for a control item, null for no item.
    Handle GetHandle(short item);
    // The window's reference constant as the pop-up chain wants it, and back to the handler.
    void StdRefCon();
    void CustRefCon();
    CDialogControl* FindControl(short item);
    void SetRadioValue(short item, bool on);

    slider* MakeSlider(short item, double min, double max, double value, const char* title, double increment);
    void RegisterSlider(short sliderItem, short editItem, CSlider* holder, double min, double max, const char* title,
                        double increment);
    // Item drawn as a box titled by the text of the item after it, which is hidden.
    void RegisterFrame(short item);
    // Item drawn as a box with that title.
    void RegisterFrame(short item, const char* title);
    void RegisterDisplayGroup(short item, const char* name);
    void RegisterTool(short item, short pictureId);
    void RegisterRadio(short item);
    void AssociateRadio(short item, CRadioSetDialog* set);
    void RegisterTabGroup(short item, CTabGroup* group);
    void SendDialogMessage(OSType message, short item, void* data) { GetMessage(message, item, data); }

    // The slider and its edit field.
    void UpdateFromSlider(short sliderItem);
    void UpdateSliderValue(short sliderItem);
    bool EditSliderIsPercentage(short editItem);
    void UpdateEditSlider(short editItem);
    bool GetEditSliderValue(short editItem, double& value);
    void UpdateFromEditSlider(short editItem, bool rewrite);
    // The edit field's text read as a number: false for what is no number.
    static bool ParseEditValue(const unsigned char* text, bool percentage, double& value);

    void DrawSquare(short item, short pictureId, bool selected, bool inset);
    void FrameTitledBox(short item, bool erase);
    bool IsDblClicked(short item);
    Rect ItemRect(short item);

    bool return_accepts = true;
    bool ok_enabled = true;
    bool tracking = false;
    WindowRef edit_window = nullptr;

protected:
    short dialog_id_ = 0;
    DialogRef dialog_ = nullptr;
    std::vector<CDialogControl> controls_;
    long last_item_ = -1;
    long std_refcon_ = 0;
    short click_item_ = 0;
    UInt32 click_time_ = 0;

private:
    // One event of the loop: 1 accept, 2 cancel, 0 go on.
    short handle_event(EventRecord& e);
    void set_item_disabled(short item, bool disabled);
    short run_answered();
    CSlider* slider_of(short item);
};

extern CDialogHandler* gCurrentDialogHandler;
extern short gCurrentSlider;
void CDialogSliderChangeCallBack();
// A picture button of a dialog: the picture on a grey face (inset by 2 when inset) and a 2-pixel
// frame about r, red for the chosen button and white for the others.
// A window's place for the next opening: its content origin in global coordinates. Nothing
// is kept between openings, so the place to restore is the caller's default.
void save_window_location(WindowRef window, short& h, short& v);
void restore_window_location(short hDefault, short vDefault, short& h, short& v, bool flag);

void DrawPictureSquare(DialogRef dialog, const Rect& r, short pictureId, bool selected, bool inset);
