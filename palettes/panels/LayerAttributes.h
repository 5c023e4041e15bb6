// The layers palette's attribute controls and the commands behind them: composite method, depth
// method, opacity, feather, shape stroke width and fill, a layer's own-mask mode, the layer
// indicators and three painting switches (pick up underlying colour, preserve transparency,
// auto select layer). Each applies a control's value to the selected layers with undo, records
// it for scripts and has its script handler. The palette values themselves are those of
// LayerTraversal.h, which flo_reset loads from the active layer.
#pragma once

#include <string>

#include "framework/data/DataSource.h"
#include "platform/core/MacTypes.h"

class cruiser;
class layer;
class picture;
struct popup_record;
struct queue;
struct session_channel;
struct slider;
struct token_header;

// The palette opacity (16.16, 0x10000 fully opaque) wrapped in the framework data source
// "layer-opacity": a bound control's change is applied to the selected layers; a value the
// program assigns itself is only shown.
class FloaterOpacity : public Vexlo::Lumivar::Framework::IDataListener {
public:
    FloaterOpacity();
    ~FloaterOpacity() override;
    FloaterOpacity& operator=(long value);
    operator long() const { return mSource.getValue(); }
    SInt32* address() { return mSource.address(); }
    Vexlo::Lumivar::Framework::DataSource<SInt32>& source() { return mSource; }
    void onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource* source) override;

private:
    Vexlo::Lumivar::Framework::DataSource<SInt32> mSource;
    bool mSetting = false;
};
extern FloaterOpacity floater_opacity;

// Where the three painting switches are kept (the preference record); installed at start-up.
// Without it they live here. pen_changed rebuilds the drawing buffer and pen procedures.
struct PaintingSwitches {
    UInt8* pick_up_underlying = nullptr;
    UInt8* preserve_transparency = nullptr;
    UInt8* auto_select_layer = nullptr;
    void (*pen_changed)() = nullptr;
};
void install_painting_switches(const PaintingSwitches* switches);
bool pick_up_underlying_color();
bool preserve_transparency_on();
bool auto_select_layer_on();

extern bool is_fill_on;

// Composite method.
bool SetAlgorithm(short method);
short GetAlgorithm();
bool SetCompositeMethod(short method);
short GetCompositeMethod();
void set_composite_method(short method);
void stuff_composite_menu(popup_record* popup);
void respond_composite_menu();
void compositing_method_proc(cruiser* item);
void respond_shape_compositing_method(short ignored);
void rec_compositing_method(short method);

// Depth method.
bool SetDepthAlgorithm(short method);
short GetDepthAlgorithm();
void set_composite_depth_method(short method);
void stuff_composite_depth_menu(popup_record* popup);
void respond_composite_depth_menu();
void rec_depth_compositing_method(short method);

// Opacity.
void set_floater_opacity(long value);
void new_opacity_value(cruiser* item, long value);
void change_opacity_proc(cruiser* item);
void opacity_floating_stuffer(slider* s);
void opacity_floating_changeproc();
void opacity_floating_respond_proc();
void rec_floatwin_opacity(long value);

// Feather.
void set_floater_feather(long value);
void new_feather_value(picture* p, long value, bool with_undo);
void set_queue_feather(queue* paths, long value);
void feather_floating_stuffer(slider* s);
void feather_floating_changeproc();
void feather_floating_respond_proc();
void rec_floatwin_feather(long value);

// Stroke width.
void set_shape_linewidth(long value);
void new_linewidth_value(cruiser* item, long value);
void change_linewidth_proc(cruiser* item);
void linewidth_shape_stuffer(slider* s);
void linewidth_shape_changeproc();
void linewidth_shape_respond_proc();
void rec_floatwin_linewidth(long value);

// Fill.
void set_shape_fill(cruiser* shape, bool on);
void change_fill_proc(cruiser* item);
void shape_fill_changeproc(short ignored, bool on);
void rec_shape_fill(bool on);

// Own mask: popup positions 1 off, 2 on and inverted, 3 on and not inverted.
short get_item_mask_value();
void mode_to_bools(short mode, bool* on, bool* inverted);
void item_popup_changed(cruiser* item, short position);
void external_set_item_mask(short mode);
void rec_floatwin_masking(bool item, short position);

// Layer indicators.
void display_marquee_changeproc(short ignored, bool on);
void toggle_display_item_marquee();
void do_floater_inval(cruiser* item);
// The menu text of the toggle from the "General" strings: "Hide Layer Indicators" while they are
// shown, "Show Layer Indicators" otherwise.
void reset_show_hide_flt_marquee(std::wstring* label);

// Painting switches.
void pick_up_underlying_color_changeproc(short ignored, bool on);
void preserve_transparency_changeproc(short ignored, bool on);
void auto_select_layer_changeproc(short ignored, bool on);

bool proc_compositing_method(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_depth_compositing_method(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_floatwin_opacity(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_floatwin_feather(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_floatwin_linewidth(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_shape_fill(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_floatwin_masking(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_show_selection_marquee(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_pick_up_underlying_color(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_preserve_transparency(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_auto_select_layer(short mode, session_channel* c, token_header* h, char** text, bool alt);

// The script handlers, and the procedures under the names the palette objects and the command
// handlers call.
void install_layer_attribute_scripts();
void install_layer_attribute_operations();
