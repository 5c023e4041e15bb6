// The frame-stack window and moving between frames. While the current document is a frame
// stack a floating window shows its sheets as thumbnails with their frame numbers, the current
// frame and the frame count, six transport buttons (go to start, step back, stop, play, step
// forward, go to end) and a frames-per-second slider. Every move commits the document to the
// frame it was loaded from first; playback paces the frames against the tick clock from the
// start of each pass while input keeps being taken.
#pragma once

#include "fileio/movies/FrameStackFile.h"
#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"

class WindowObject;
struct slider;

// Items of the window's dialogs.
enum : short {
    kFSFrameText = 1, kFSCountText = 2, kFSStart = 3, kFSBack = 4, kFSStop = 5, kFSPlay = 6,
    kFSForward = 7, kFSEnd = 8, kFSSlider = 9, kFSFirstThumbnail = 10,
};
// The dialog of a sheet count (2 to 5): 167, 166, 165, 164.
short frame_stack_dialog_id(short sheets);
// The item of sheet s's thumbnail, its frame number text and its mark.
inline short frame_stack_thumbnail_item(short s) { return short(kFSFirstThumbnail + 3 * s); }
inline short frame_stack_number_item(short s) { return short(kFSFirstThumbnail + 1 + 3 * s); }
inline short frame_stack_mark_item(short s) { return short(kFSFirstThumbnail + 2 + 3 * s); }

// What the window and the moves ask of the program around them; unset entries do nothing.
struct FrameStackWindowServices {
    void (*stop_alert)(short id) = nullptr;
    void (*set_tracing_paper)(bool on) = nullptr;
    void (*modal_menus)(bool on) = nullptr;
    void (*menu_update)() = nullptr;
    // The document's window title and the Window menu follow its frame.
    void (*update_title)(canvas* doc) = nullptr;
    // Every selection path taken out of the selection and deleted, the selection redrawn.
    void (*drop_selection)(canvas* doc) = nullptr;
    // The document drawn into its window now.
    void (*draw_document)(canvas* doc) = nullptr;
    // Text of the frame-stack strings (its own list), by index.
    std::string (*text)(short index) = nullptr;
};
void install_frame_stack_window_services(const FrameStackWindowServices* services);

extern DialogRef fs_window;
extern WindowObject* fs_object;
extern short fs_window_sheets;
extern slider* fps_slider;
extern SInt32 FPS_value;  // 16.16 frames per second, 1 to 40
extern bool page_up_down, page_down_down;

void make_frame_stack_window();
void dispose_frame_stack_window();
void inval_thumbnails();
void inval_index_only();
void FS_draw_item_proc(DialogRef dialog, DialogItemIndex item);
void FRA__process_item(WindowObject* object, short item, EventRecord* event);
void fps_report_proc(long value, unsigned char* text, bool flag);
// A document made current: its frame stack becomes frame_chan and the window follows it.
void frame_stack_follows_document(canvas* doc);

bool goto_frame(multiframe_file* file, SInt32 index, bool clearing_allowed);
// The document shows its new frame: no selection paths, no undo across frames, the title and
// the Window menu anew.
void after_frame_change(multiframe_file* file);
void frame_page_down();
void frame_page_up(bool clearing_allowed);
void frame_goto_start();
void frame_goto_end();
void frame_goto_new_frame_at_end();
// Plays frame_chan until stopped; false without one or when its frame cannot be committed.
bool frame_movie();
// When the frame of playback pass i (from 0) is due, in ticks after the pass began.
UInt32 frame_due_ticks(SInt32 i, short fps);
