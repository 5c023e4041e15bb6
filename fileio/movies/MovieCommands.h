// The Movie menu: editing the current frame stack as a whole. Blank frames are added, ranges of
// frames deleted or erased, another frame-stack file inserted, a recorded script or the last
// brush stroke applied to every frame, the paper grain moved from frame to frame and the frame
// stack made a clone source that follows the painted frame. A frame stack also becomes an
// image-hose nozzle, and the tracing sheets are refreshed when the tracing paper changes.
//
// Frames move one stored frame at a time through the frame buffer, as bytes; the current frame
// is always committed before frames move, and a command that moved frames ends by showing the
// current index again.
#pragma once

#include <string>

#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/MovieFiles.h"
#include "platform/ui/MacWindows.h"

// What the movie commands ask of the program around them; unset entries do nothing.
struct MovieCommandServices {
    void (*stop_alert)(short id) = nullptr;
    void (*beep)() = nullptr;
    void (*modal_menus)(bool on) = nullptr;
    void (*centre_window)(WindowRef window) = nullptr;
    void (*menu_update)() = nullptr;
    // An entry of the general message list.
    std::string (*text)(short index) = nullptr;
    // The open dialog over frame-stack files, in the folder of movies; the path or empty.
    std::string (*ask_frame_stack_path)(const std::string& prompt) = nullptr;
    // The script library dialog: the script chosen, or -1.
    short (*choose_script)() = nullptr;
    // Plays the whole script on the current document as a script applied to a movie frame, the
    // progress display held back; false when playback failed.
    bool (*play_script)(short script) = nullptr;
    // Sets whether playback saves frames of its own; the value it had.
    bool (*save_frames_on_playback)(bool on) = nullptr;
    void (*draw_document)(canvas* doc) = nullptr;
    void (*update_title)(canvas* doc) = nullptr;
    // The document's selection held in its mask becomes a rectangle over the whole document.
    bool (*has_mask_selection)(canvas* doc) = nullptr;
    void (*select_whole)(canvas* doc) = nullptr;
    void (*progress_begin)(const std::string& text) = nullptr;
    // False when the user cancelled.
    bool (*progress_step)(long value_of_65535) = nullptr;
    void (*progress_end)() = nullptr;
    // The last stroke replayed on the current document: points from, up to but not including,
    // to (the first as a first point); false when nothing could be drawn.
    bool (*stroke_begin)() = nullptr;
    bool (*stroke_piece)(int from, int to) = nullptr;
    void (*stroke_end)() = nullptr;
    int (*stroke_points)() = nullptr;
    // The paper texture's rows and columns, and the origin painting uses.
    void (*paper_size)(short* rows, short* columns) = nullptr;
    void (*set_paper_origin)(short row, short column) = nullptr;
    UInt16 (*random16)() = nullptr;
    // The document becomes the clone source, its change recorded; the clone control points at
    // its corners and impasto lit anew.
    void (*make_clone_source)(canvas* doc) = nullptr;
    // A new document of the size, filled, given its window; null when it cannot be made. The
    // path is the file it will be saved to.
    canvas* (*new_document)(short height, short width, UInt32 fill, const std::string& path) = nullptr;
    void (*after_new_document)(canvas* doc) = nullptr;
    void (*busy_cursor)(bool on) = nullptr;
};
void install_movie_command_services(const MovieCommandServices* services);  // null clears

// Settings kept for the process.
struct MovieSettings {
    SInt16 number_new_frames = 1, frame_location = 3;
    SInt32 frame_no = 0;
    SInt16 insert_point_location = 3;
    SInt32 insert_frame = 0;
    SInt16 frame_grain_motion_type = 0;
    SInt16 grain_row_frame_advance = 0, grain_col_frame_advance = 3;
    SInt16 grain_frame_row_org = 0, grain_frame_col_org = 0;
};
extern MovieSettings movie_settings;
// The clone source that follows the painted frame.
extern bool awaiting_movie_offset;
extern SInt32 clone_movie_offset, clone_source_cur_frame;
extern canvas* clone_movie_source;

// The largest side of a document.
constexpr SInt64 kMaxNozzleSide = 16382;
// Stop alerts (general messages).
enum : short {
    kMovieDialogAlert = 217, kMovieCloneFrameAlert = 265, kInsertSizeAlert = 308, kInsertDepthAlert = 310,
    kInsertSameAlert = 354, kDeleteRangeAlert = 360, kNozzleEmptyAlert = 13300, kNozzleTooLargeAlert = 13301,
};
// Texts (general messages).
enum : short { kNozzleNameText = 6, kInsertPromptText = 276, kApplyingScriptText = 309 };
// Dialogs.
enum : short {
    kGoToFrameDialog = 168, kGrainPositionDialog = 172, kAddFramesDialog = 178, kDeleteFramesDialog = 179,
    kEraseFramesDialog = 180, kInsertPointDialog = 181, kMovieOptionsDialog = 182,
};

// Items 1 to 12 of the Movie menu.
void process_movie_menu(short item);

// Where frames go for a location 0 to 3 and a frame number typed from 1.
SInt32 insertion_index(SInt16 location, SInt32 typed, SInt32 frame_count);

bool add_blank_frames(SInt32 n, SInt32 index);
bool delete_frames(SInt32 first, SInt32 n);
bool erase_frames(SInt32 first, SInt32 n);
// Inserts the frames of the frame-stack file at the path (asked for when empty).
bool insert_movie(SInt32 index, const std::string& path = std::string());
bool apply_session_to_movie(short script);
// Runs per_frame on every frame of the current frame stack from frame 0 (clone: the clone
// movie's document on its following frame, or null), drawing and saving each and moving the
// grain, under the progress title; the starting frame is current again afterwards. False
// without a frame stack, or when a frame could not be reached, run or saved, or the user
// stopped.
bool apply_to_every_frame(const std::string& title, bool (*per_frame)(void* context, canvas* doc, canvas* clone),
                          void* context);
bool multiframe_play_stroke();
void set_movie_clone_source();
// The clone source follows frame: false when its frame stack has no frame there.
bool follow_clone_source(SInt32 frame);
// frame_chan moved to a frame, the clone source following it (its stop alert when it has no
// frame there): false, with nothing changed, when the move could not be made.
bool goto_frame_with_clone_source(SInt32 index, bool clearing_allowed);

// The pieces of an n-point stroke over c frames: piece length and step, the last piece ending at
// point n; and the points piece i replays, [*from, *to).
void stroke_pieces(int n, int c, double* length, double* step);
void stroke_piece_range(int n, int c, int i, int* from, int* to);
// The nozzle's grid of frames: rows and columns.
void nozzle_grid(SInt32 frames, SInt32* rows, SInt32* columns);
// The nozzle of the current frame stack as a new document; false (after its alert) when none.
bool movie_to_structured_clone();
// The tracing sheets load anew, so that their darkening follows the tracing paper.
void update_frames_for_tracing_paper();
// After a committed frame: the paper grain moves as the grain position says.
void move_frame_grain();

// The dialogs: false when cancelled.
bool add_frames_dialog(SInt32 frame_count);
bool get_frame_range(short dialog, SInt32 frame_count, SInt32 current, SInt32* first, SInt32* last);
bool goto_frame_dialog(SInt32 frame_count, SInt32 current, SInt32* chosen);
bool get_insert_point(SInt32 frame_count);
bool get_frame_grain_position();
// The movie's kind, frames a second (1 to 120) and quality (0 to 100), starting from *options.
bool movie_options_dialog(MovieOptions* options);
