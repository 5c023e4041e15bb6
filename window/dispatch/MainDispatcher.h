// The main event dispatcher: the main loop hands it every event record with the idle state of
// the moment. Presses go to the menu bar and the window objects, keys to the document keyboard
// handling, updates, activation, suspend and resume and Apple events where they belong; null
// and mouse-moved events carry the idle work and the cursor tracking, and set the sleep of the
// next wait.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"

class canvas;
class LmvrEditArea;
struct TKVTabletEventData;

// The idle bookkeeping the main loop shares with the dispatcher.
struct IdleStateParams {
    UInt8 idle = 0;  // the housekeeping may run: the user has paused, or we are in the background
    UInt8 busy = 0;  // the current event is neither a null nor a mouse-moved event
    UInt32 lastEventTime = 0;  // ticks of the last busy event
    UInt32 unused = 0;
    UInt32 sleep = 0;       // out: the ticks of the next wait
    UInt32 waitLength = 0;  // in: the sleep asked for before this event
    UInt32 waitStart = 0;   // in: the ticks at which that wait began
};

class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    virtual short Dispatch(EventRecord event, IdleStateParams* idle, bool) = 0;
};

class MainDispatcher : public Dispatcher {
public:
    // Made on first use; std::bad_alloc when it cannot be.
    static MainDispatcher& instance();
    static void finalize();

    // Answers 1 when a null event came before the asked sleep ran out (the loop waits again at
    // once for the rest, which is in idle->sleep), else 0.
    short Dispatch(EventRecord event, IdleStateParams* idle, bool) override;
    // Draws the update events waiting in the queue while the mouse is tracked, each window once;
    // answers whether the last look found one.
    static bool HandleOldUpdateEvents();

private:
    static MainDispatcher* sInstance;
};

// The cursor tracking of the idle path; answers the ticks the loop may sleep.
short track_cursor(EventRecord* event);
void do_mouse_down(EventRecord* event, bool);
void update_thumbnails();
// Events a modal dialog's filter left: palettes, menus, the tablet, cursors and document
// windows are kept alive while the dialog is up. Always true.
bool process_modal_event(EventRecord* event, DialogRef dialog, bool,
                         void (*update)(LmvrEditArea&));

// Pieces of a modal dialog's filter that the plug-ins' dialogs share: a suspend or resume (on
// resume the palettes shown, the dialog kept in front and its default button drawn), tablet
// proximity handed to the tablet's handling, an activation of another window taken from the
// current document window, and one window's update drawn through its object.
void modal_suspend_resume(const EventRecord& event, DialogRef dialog);
void modal_tablet_proximity(EventRecord& event);
void modal_activate(const EventRecord& event);
void modal_draw_update(WindowRef window, EventRecord* event);
// A modal dialog's loop leaves other windows' updates alone: at a null event, the document
// window's waiting update drawn through its view (what a click in it just changed).
void modal_document_update(const EventRecord& null_event, DialogRef dialog, WindowRef document);

// Process-wide state of the dispatcher.
extern UInt8 active_layer;     // the application is in the foreground
extern UInt8 marquee_animate;  // cleared by every busy event
extern UInt8 in_moveable_modal;
extern Point cursor_point;  // global point of the last cursor tracking
// Set by the main loop before it waits, cleared at the start of every dispatch.
extern UInt8 can_quit;
// The program is shutting down.
extern UInt8 were_done;

// What the dispatcher calls in the subsystems above it; installed at start-up. An entry left
// unset does nothing (or answers "none").
struct DispatcherServices {
    // Menus: a pick (menu id high, item low) with the modifiers; the Undo and Paste items; the
    // menus brought up to date.
    long (*do_menu)(long pick, short modifiers) = nullptr;
    void (*undo_paste_enables)() = nullptr;
    void (*menu_update)() = nullptr;
    // The keyboard handling of documents, given the key-down or auto-key record.
    void (*edit_key)(const EventRecord& key) = nullptr;
    // The private clipboard: brought up to date; written to the system's on suspend (true when
    // it was written), only while it has something to write.
    void (*update_private_scrap)() = nullptr;
    bool (*private_scrap_write)() = nullptr;
    bool (*write_mac_scrap)() = nullptr;
    // Palettes: shown, hidden, the keyboard focus taken from them, their text caret.
    void (*show_palettes)(bool) = nullptr;
    void (*hide_palettes)(bool) = nullptr;
    void (*deactivate_obj_with_focus)() = nullptr;
    void (*focus_caret_idle)() = nullptr;
    // A key for the palette object with the keyboard focus; true when it took the key.
    bool (*focus_key)(EventRecord& key) = nullptr;
    // Tool tips.
    bool (*tool_tips_on)() = nullptr;
    void (*remove_tool_tip)() = nullptr;
    bool (*tool_tip_shown)() = nullptr;
    // Selections and the crop rectangle over the current document.
    bool (*is_selection)(canvas* c) = nullptr;
    void (*put_marquee)(LmvrEditArea* area, bool animate) = nullptr;
    void (*animate_crop)(LmvrEditArea* area) = nullptr;
    bool (*crop_shown)(canvas* c) = nullptr;
    void (*remove_crop_rect)(LmvrEditArea* area) = nullptr;
    // Text layers: their idle step, the font menu for the current keyboard script.
    void (*text_loop)(canvas* c) = nullptr;
    // Tablet proximity, for the pen-end brush states.
    void (*process_tablet_event)(const TKVTabletEventData& data) = nullptr;
    // Thumbnail lists after a document change: the channel and layer lists when the change
    // came from mouse tracking.
    void (*refresh_mask_list)() = nullptr;
    void (*refresh_flo_list)() = nullptr;
    // The preference record's flag byte (0x02 stops writing tiles ahead when idle).
    UInt8 (*prefs_flags)() = nullptr;
    // A document window activated or deactivated; without it, the document window's own
    // activation runs, and an area without a document window makes its document current.
    void (*activate_document_window)(LmvrEditArea* area, bool active) = nullptr;
    // Modal dialogs: the application's resource file, made current for the dialog's events; the
    // default button redrawn, the dialog's preview.
    short (*app_res_file)() = nullptr;
    void (*hilite_default)(DialogRef dialog) = nullptr;
    bool (*preview_shown)() = nullptr;
    void (*preview_mouse_down)(EventRecord* event) = nullptr;
    void (*preview_null_event)(EventRecord* event) = nullptr;
    void (*preview_inval)() = nullptr;
    // The preview's own rendering, a strip at each null event wherever the mouse is.
    void (*preview_idle)() = nullptr;
    void (*compute_slider_screens)() = nullptr;
};
void install_dispatcher_services(const DispatcherServices* services);
const DispatcherServices& dispatcher_services();

enum : short {
    kAlertTempFileOverflow = 74,  // the paging file is full: tiles stay in memory over the limit
    kAlertDiskError = 75,         // reading or writing the paging file failed
};

// Bit of the preference record's flags that turns writing tiles ahead when idle off.
constexpr UInt8 kPrefsNoWriteAhead = 2;
// Inactivity after which the idle housekeeping runs.
constexpr UInt32 kWriteAheadTicks = 150;
// Inactivity after which the tile memory gives its reserve of freed pages back to the system.
constexpr UInt32 kReturnReserveTicks = 600;
// The sleep after an idle pass, and the cursor tracking's answers.
constexpr UInt32 kIdlePassSleep = 30;
enum : short {
    kSleepAtRest = 100,
    kSleepMarchingAnts = 3,
    kSleepOverDocument = 2,
    kSleepToolTip = 1,
};
