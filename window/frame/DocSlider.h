// The zoom slider at the left end of the horizontal scroll bar: a classic slider over the base-10
// logarithm of the view's scale that catches on the zoom steps, with a readout that becomes an
// editable percentage field when clicked.
#pragma once

#include <vector>

#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/TextEdit.h"
#include "window/frame/DocControls.h"

struct slider;
class LmvrEditArea;

class LmvrDocSlider : public LmvrDocCustomControl {
public:
    using LmvrDocCustomControl::LmvrDocCustomControl;
    ~LmvrDocSlider() override;

    void Create() override;
    void BoundsChanged() override;
    void OnDraw() override;
    void OnClick(const DocEvent* e) override;
    void OnSetCursor(const DocEvent* e) override;
    // A key for the percentage field; false when the field is not open.
    bool ProcessScaleEdit(unsigned char ch, LmvrEditArea& area);
    // Closes the percentage field, applying its number to the zoom when apply is set.
    void CommitEditWindowScale(LmvrEditArea& area, bool apply);

    slider* GetEmbeddedSlider() const { return slider_; }
    TEHandle GetScaleTextRecord() const { return field_; }
    static short CalculateReadoutWidth();
    static void InitSnapValues(LmvrEditArea& area);
    static void edit_scale_changeproc();
    static void edit_scale_reportproc(long value, unsigned char* text, bool withPercent);
    static long edit_scale_snapproc(long oldValue, long newValue);
    void InstallUpdateTimer();
    void RemoveUpdateTimer();
    static void TEUpdateTimer(EventLoopTimerRef timer, void* data);

    // The zoom steps as logarithms (16.16).
    static std::vector<SInt32> sSnapValues;

private:
    LmvrEditArea* area();
    Rect field_part() const;
    Rect slider_part() const;

    EventLoopTimerRef edit_timer_ = nullptr;
    TEHandle field_ = nullptr;
    slider* slider_ = nullptr;
    void (*dispose_)(slider*) = nullptr;
    RgnHandle saved_clip_ = nullptr;
};

// The zoom picture button's place with the slider to its right.
class LmvrDocScaleSlider : public LmvrView {
public:
    explicit LmvrDocScaleSlider(const TKVRect& bounds) : LmvrView(bounds) { SetToolTipIndex(9); }
    void Create() override;
    slider* GetEmbeddedSlider() const;
    LmvrDocSlider* GetSliderView() const { return slider_view_; }
    void CommitEditWindowScale(LmvrEditArea& area);
    bool ProcessScaleEdit(unsigned char ch, LmvrEditArea& area);

private:
    LmvrDocSlider* slider_view_ = nullptr;
};

// The classic slider and the text services the zoom slider uses, installed at start-up; without
// make_slider the window has no slider to show.
struct DocSliderServices {
    slider* (*make_slider)(const Rect* r, long min, long max, SInt32* value, WindowRef window,
                           void (*change)(), const char* name,
                           void (*report)(long, unsigned char*, bool), long step,
                           bool finalChange) = nullptr;
    // The filter the value passes through on its way: the zoom steps catch it.
    void (*set_snap)(slider* s, long (*snap)(long, long)) = nullptr;
    void (*dispose_slider)(slider* s) = nullptr;
    void (*draw_slider)(slider* s) = nullptr;
    void (*track_slider)(slider* s, Point* start) = nullptr;
    void (*set_slider_value)(slider* s, long value) = nullptr;
    // The whole slider, arrows included.
    Rect (*outer_rect)(const slider* s) = nullptr;
    void (*offset_slider)(slider* s, short dh, short dv) = nullptr;
    void (*readout)(const slider* s, char* out, bool withPercent) = nullptr;
    short (*space_string)(const unsigned char* text, short font, short size) = nullptr;
    // The number formatting and reading of the shell.
    void (*percent_text)(float percent, char* out, bool withPercent) = nullptr;
    bool (*read_number)(unsigned char* pascalText, double* value) = nullptr;
    void (*remove_blanks)(char* s) = nullptr;
    void (*set_cursor)(int id) = nullptr;
    // The palette object that has the keyboard focus gives it up.
    void (*take_focus)() = nullptr;
};
void install_doc_slider_services(const DocSliderServices* services);
const DocSliderServices& doc_slider_services();

// The zoom slider of an area's window (null without one), for the zoom to keep in step.
LmvrDocScaleSlider* scale_slider_of(LmvrEditArea& area);
// A key typed into the current area's percentage field; false when no field is open.
bool process_scale_edit(char c, LmvrEditArea& area);
