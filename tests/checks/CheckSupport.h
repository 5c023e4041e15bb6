// What the program's own start-up checks share: their report lines, the document they work on,
// menu picks made as clicks in the menu bar, the Edit menu's undo item, screen points, their
// steps from one main-loop wait to the next and their ending.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/startup/MainLoop.h"
#include "platform/core/MacTypes.h"
#include "platform/events/CarbonEvents.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"

struct ScreenPixels;
struct edit_text_object;
struct CheckProgress;

class canvas;

// One line of a check's report on the standard output.
void check_say(const std::string& line);
// Adds what to out, the comma-separated list of what a step did not show, unless ok.
void check_need(std::string& out, bool ok, const std::string& what);

// Whether two colours are within tolerance of each other in each of red, green and blue.
bool check_near(UInt32 a, UInt32 b, int tolerance);
// The pixels of a stroke preview that show paint: near neither colour of its checkerboard.
long check_preview_painted(const std::vector<UInt32>& pixels);
// The colour's low 24 bits as six hex digits.
std::string check_hex(UInt32 colour);

// The current document, once it has its window's edit area.
canvas* check_document();
// The document's pixel at a picture point, mask byte on top (0 where it cannot be read).
UInt32 check_canvas_pixel(canvas* doc, int x, int y);
// Whether the selection takes in the picture point (not where the pixel cannot be read).
bool check_selected_at(canvas* doc, int x, int y);
// The value at (x, y) of the document's first channel; 0 without one.
UInt8 check_channel_value(int x, int y);

// A menu pick as the user makes it: fresh answers that pick item from the menu (and accept the
// New dialog), then a click on the menu's title. False when the menu bar has no such menu.
bool check_pick_menu(std::unique_ptr<DialogAnswerer>& answers, const std::string& title,
                     const std::string& item);
// The same through a submenu: the items from the menu's to the one picked.
bool check_pick_menu(std::unique_ptr<DialogAnswerer>& answers, const std::string& title,
                     const std::vector<std::string>& path);
// The same with the dialog the pick opens left to injected input (its modal loop runs on the
// real events).
bool check_pick_menu_by_input(std::unique_ptr<DialogAnswerer>& answers, const std::string& title,
                              const std::vector<std::string>& path);

// A shipped variant chosen from the shipped library by its keys, as the brush selector chooses
// it; true when it is the selected variant after.
bool check_choose_shipped_variant(const char* category, const char* variant);
// The same with a fresh dialog answerer in check; the fault to report, or empty. With quiet, an
// alert told while choosing is a fault too.
std::string check_choose_answered(CheckProgress& check, const char* category, const char* variant,
                                  bool quiet);

// The Edit menu's item that starts with "Undo", as it is named now.
std::string check_undo_item();
// And the one that starts with "Redo".
std::string check_redo_item();

// The text the first started plug-in module gives through its exported function of that name
// (a C function answering a string); empty when there is none.
std::string check_module_log(const char* function);
// What a shell command printed, its errors too.
std::string check_run_command(const std::string& command);

// The global screen point of a picture point of the document.
Point check_global_point(canvas* doc, int x, int y);
// A drag by injected input from one picture point of the document to another, by way of their
// middle.
void check_drag(canvas* doc, int x0, int y0, int x1, int y1);
// The colour (0x00RRGGBB) the grab shows at a picture point of the document; off when the point
// lies outside the grab or nothing was grabbed.
UInt32 check_shown_pixel(const ScreenPixels& screen, canvas* doc, int x, int y, UInt32 off);
// The same where the document window shows the point, no palette or other window standing over
// it; 0xFFFFFFFF elsewhere.
UInt32 check_unhidden_pixel(const ScreenPixels& screen, canvas* doc, int x, int y);

// A pen stroke from picture point (x0, y) to (x1, y) in samples: proximity, a press, moves
// with the pressure rising and falling, a release, as the tablet and the window system send
// them (injected, run by the next input run).
void check_pen_stroke(canvas* doc, int x0, int x1, int y, int samples = 40);
// The same along a line from (x0, y0) to (x1, y1).
void check_pen_line(canvas* doc, int x0, int y0, int x1, int y1, int samples = 40);

// The framework's layout files come from that folder from now on (before start-up builds it).
void check_use_layout_folder(const std::string& folder);

// A picture of one colour (0x00RRGGBB in the low bytes) recording the resolution, as a JPEG file
// by the program's own writer; false when it could not be written.
bool check_write_jpeg(const std::string& path, int width, int height, UInt32 colour, int ppi);
// What the file dialog shows now (none while it shows nothing), and the first of its items of
// the kind with the text (any text when empty).
std::vector<FileDialogShownItem> check_file_dialog_items();
const FileDialogShownItem* check_file_dialog_item(const std::vector<FileDialogShownItem>& items,
                                                  const std::string& kind, const std::string& text);

// The global point at (h, v) of a control's bounds, and of its middle.
Point check_control_point(ControlRef control, short h, short v);
Point check_control_centre(ControlRef control);
class CDropDownListControl;
// The global middle of a drop-down's cell in the open list window, counted from the list's top.
Point check_list_cell_point(const CDropDownListControl* list, long index);
// A dialog item's box in global coordinates, and its middle.
Rect check_dialog_item_box(DialogRef d, short item);
Point check_dialog_item_centre(DialogRef d, short item);
// Whether the screen shows a dark frame round the box (global) with a title breaking its top
// edge near its left end, the items inside it still showing: dark pixels along its edges, a light
// gap in the top edge a little way in, and dark pixels within.
bool check_titled_frame_shown(const ScreenPixels& screen, const Rect& box);
// The texts the dialog shows, in item order, comma-separated; hidden ones left out.
std::string check_shown_texts(DialogRef d);
// A press and release of the mouse at a global point, injected (run by the next input run).
void check_click(Point at);
// The dialog's first slider (the first one made for its window), or null.
struct slider;
slider* check_first_dialog_slider(DialogRef d);
// The global point of the slider's bar where the 16.16 value lies.
Point check_slider_point(DialogRef d, const slider* s, long value);

// Drives a modal dialog from inside its loop: a timer of the main event loop runs stage with the
// dialog open now (as dialog gives it) and the stage's number from 0, every 16th tick, so that
// two stages' clicks never pair into a double click. After 1200 ticks stuck is told and the
// dialog cancelled (item 2).
struct CheckDialogDriver {
    DialogRef (*dialog)() = nullptr;
    void (*stage)(DialogRef dialog, int stage) = nullptr;
    void (*stuck)() = nullptr;
    EventLoopTimerRef timer = nullptr;
    int next = 0, fires = 0;
};
// Starts from stage 0, with fresh answers that let the dialogs run by the injected input.
void check_start_driving(CheckDialogDriver& driver, std::unique_ptr<DialogAnswerer>& answers);
void check_stop_driving(CheckDialogDriver& driver);

// A press and release of a key that types the character, injected.
void check_key(UInt8 code, UInt32 character);
// Clicks the property bar's brush field of the page (the bar's state number) named by its update
// category, replaces its text by the digits typed and ends with Return, after moving the bar
// where the section palettes do not cover its fields; false when the page shows no such field.
bool check_type_bar_field(short page, const char* update, const char* digits);
// The same for the readout box of the page's slider of that name.
bool check_type_bar_slider(short page, const char* name, const char* digits);
// The page's object of that name, or null.
struct palette_obj;
palette_obj* check_bar_object(short page, const char* name);
// That field (the brush's, else the page's own), or null; and the text it shows, or the text of a
// label that shows that category.
edit_text_object* check_bar_field(short page, const char* update);
std::string check_bar_field_text(short page, const char* update);
// The update categories of the brush fields the page shows, in order.
std::vector<std::string> check_bar_fields(short page);
// Clicks the radio or push button or the switch of that name on the property bar's page, as the
// painter would; false when the page shows none. Whether a radio button is the one selected or
// a switch is ticked.
bool check_click_bar_button(short page, const char* name);
bool check_bar_button_on(short page, const char* name);
// Picks the item from the pop-up of that name on the property bar's page by a click on its
// arrow, the answers choosing the item in the menu shown; false when the page shows no such
// pop-up. The item that pop-up shows (from 0), or -1.
bool check_pick_bar_popup(std::unique_ptr<DialogAnswerer>& answers, short page, const char* name,
                          const std::string& item);
short check_bar_popup_item(short page, const char* name);

// Runs the input waiting and the windows' updates, then the given ticks of the stopped clock
// with its timers, the input and updates after each.
void check_run_ticks(UInt32 ticks);

// The end of a check: no more waits watched, the answers let go, the document counted as
// unchanged, "<name> check passed." or "failed." said, and the program asked to quit.
void check_finish(const std::string& name, bool passed, std::unique_ptr<DialogAnswerer>& answers);

// What a check that goes step by step shares with its steps: a fault said under its name
// ("<name> check: why") that fails it; a menu pick with fresh answers, a fault when the menu bar
// has no such menu; a shipped variant chosen quietly, a fault when it was not; the picture row
// and column at a fraction of the document's height and width.
void check_fail(CheckProgress& check, const std::string& name, const std::string& why);
void check_pick(CheckProgress& check, const std::string& name, const std::string& title,
                const std::string& item);
void check_choose(CheckProgress& check, const std::string& name, const char* category,
                  const char* variant);
int check_row(canvas* doc, double f);
int check_column(canvas* doc, double f);

// Where a check that goes step by step has got to, between the main loop's waits.
struct CheckProgress {
    std::string folder;  // where its screen grabs go
    int step = 0;
    bool started = false;  // the step's action is done, what it does is awaited
    UInt32 since = 0;      // the tick the step or its action began
    int waits = 0;         // since then
    bool passed = true;
    std::unique_ptr<DialogAnswerer> answers;
};
// Makes the folder and watches the main loop's waits with the observer from now.
void check_begin(CheckProgress& check, const std::string& folder, MainLoopWaitObserver observer);
// The next step, its action not done yet.
void check_next(CheckProgress& check);
// The step's action is done: what it does is awaited from now.
void check_started(CheckProgress& check);
// The action has had 20 ticks and 10 waits to show what it does, and no input it injected is
// left unhandled.
bool check_settled(const CheckProgress& check);
// After File > New: 1 when its document has come, 0 while it may still come, -1 when it has
// not within 300 ticks.
int check_new_document(const CheckProgress& check);
// The size File > New offers next: the New Image dialog shows the values it kept last, so a
// check asking for a size of its own stores it there as well as in the program's values.
void check_offer_new_size(short width, short height);
// check_finish with the check's own result and answers.
void check_finish(CheckProgress& check, const std::string& name);

// A check of numbered steps, the first making the document through File > New: each step's
// action runs at one wait, and once it has settled the step is said and what its screen grab
// "<folder>/<name><step>.png" did not show ("" when all of it showed) fails the check.
struct CheckSteps {
    const char* name;             // in the report and the grabs' names
    const char* const* said;      // what each step does
    int count;
    void (*run)(canvas* doc, int step);
    std::string (*unseen)(canvas* doc, int step, const std::string& png);
    void (*finish)();
    // The step whose action runs with no document open (one that opens one); -1 for none.
    int without_document = -1;
    // While this answers true (a playback still running, say), a step is judged later, for up
    // to 30 seconds; null for none.
    bool (*busy)() = nullptr;
};
// One main-loop wait of such a check.
void check_steps_wait(CheckProgress& check, const CheckSteps& steps);

struct session_channel;

// A recording a check makes of what it does, as a script file "<folder>/Recorded.rsrc" that
// receives every token broadcast while it is open.
struct CheckRecording {
    SInt16 file = -1, previous_file = 0;
    session_channel* channel = nullptr;
    short recorded = 0;  // the finished recording's first id
};
// Opens the file and starts recording; false when either cannot be had.
bool check_start_recording(CheckRecording& r, const std::string& folder);
// Ends the recording (its id kept) and, with close, the file.
void check_end_recording(CheckRecording& r, bool close);
// Plays the tokens of the finished recording that wanted takes through their script handlers,
// telling each with whether its handler played it; the others are passed over.
void check_play_recording(const CheckRecording& r, bool (*wanted)(short token),
                          void (*each)(short token, bool played));
// Plays script id of the resource file at path to its end through the script playback, the
// file standing in for the script library meanwhile; false when it cannot be opened or the
// playback was aborted.
bool check_play_script_file(const std::string& path, short id);
// The finished recording's tokens in order, each as its number and its header's flags (a
// parameter change's flags name the parameter).
std::vector<std::pair<short, short>> check_recorded_tokens(const CheckRecording& r);
// While recording: the parameter numbers of the changes recorded from token `mark` on, spaced
// (the "build" change left out, another token as its negated number); count, when given, gets
// how many tokens there are.
std::string check_recorded_since(const CheckRecording& r, size_t mark, size_t* count = nullptr);

// The text lines the finished recording's tokens that wanted takes print, one a token.
std::vector<std::string> check_recorded_lines(const CheckRecording& r, bool (*wanted)(short token));

// One script line (a command's text form) turned into its token and played through its handler
// as a script plays it, the token kept meanwhile in "<folder>/Played.rsrc"; false when the text
// is refused or the handler did not play it.
bool check_play_line(const std::string& folder, const std::string& line);

// A path item's stored data: one closed rectangle from (left, top) to (right, bottom).
std::vector<UInt8> check_packed_rectangle(short left, short top, short right, short bottom);
