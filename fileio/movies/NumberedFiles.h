// Where frame stacks come from and go besides their own file: a frame-stack file opened into a
// new document, a numbered sequence of image files imported as a new frame stack, the frames
// exported as numbered image files, a new empty frame stack, the current document made a frame
// stack, the Save As choice for frame stacks and the sheet count and storage depth dialog.
//
// A file name's number is its last run of decimal digits, wherever it stands (also inside an
// extension); numbers keep their width and leading zeros.
#pragma once

#include <string>

#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"

class canvas;

// Adds 1 to the name's number in place; false when it has none or would need another digit.
bool increment_filename(std::string& name);
// Whether two names form a numbered range (same length, equal apart from their digits, the first
// number not above the last); *count gets the number of files.
bool test_numbered_filename_range(const std::string& first, const std::string& last, long* count);
// Whether numbering from the name reaches every one of frame_count frames.
bool test_numbered_filename(const std::string& name, long frame_count);

// What creating and exporting frame stacks ask of the program around them.
struct FrameStackCreationServices {
    // The stop alert of a general message; with parameters, "^0" and "^1" in it replaced.
    void (*stop_alert)(short id) = nullptr;
    void (*stop_alert_params)(short id, const std::string& p0, const std::string& p1) = nullptr;
    // The save dialog for a new frame stack: default name and prompt; the path or empty.
    std::string (*ask_new_path)(const std::string& name, const std::string& prompt) = nullptr;
    // The open dialog over frame-stack files; the path or empty.
    std::string (*ask_open_path)(const std::string& prompt) = nullptr;
    // A new document with its window, current; null (after its alert) when it cannot be made.
    canvas* (*new_document)(short width, short height, double resolution, short width_unit,
                            short height_unit, short resolution_unit, UInt32 paper) = nullptr;
    // A read document given its window and made current; false (the document gone) if not.
    bool (*open_window)(canvas* doc) = nullptr;
    void (*close_document)(canvas* doc) = nullptr;
    // The Save dialog for the numbered export: the document takes the name, folder and file
    // type chosen; false when cancelled (the document as it was).
    bool (*ask_numbered_name)(canvas* doc) = nullptr;
    // Writes the document in its file type to its path: 0 when written.
    short (*write_document)(canvas* doc, bool interactive) = nullptr;
    // The progress display; step answers false when the user cancelled.
    void (*progress_begin)(const std::string& text) = nullptr;
    bool (*progress_step)(long value) = nullptr;
    void (*progress_end)() = nullptr;
    void (*update_title)(canvas* doc) = nullptr;
    void (*menu_update)() = nullptr;
    void (*beep)() = nullptr;
    std::string (*text)(short index) = nullptr;
};
void install_frame_stack_creation_services(const FrameStackCreationServices* services);
const FrameStackCreationServices& frame_stack_creation_services();

// Dialogs 169 (new, with the depth) and 170 (opening): false when cancelled or missing.
bool frame_stack_parms(bool input, SInt16* sheets, SInt16* depth);
// The Save As choice for a frame stack, starting on *type: 0 the current frame as an image,
// 1 a movie, 2 numbered files, 3 an animated picture. False when cancelled or missing.
bool save_movie_dialog(SInt16* type, SInt16 rate);

bool start_frame_input(TKVStringUTF8& path, bool ask);
bool open_numbered_files(const std::string& first, const std::string& last,
                         const std::string& folder, bool flag);
// The frames written as numbered image files of the kind the Save dialog chose.
bool save_numbered_files();
// A new document that is a frame stack of `frames` blank frames; with no path the dialogs ask
// where and how.
bool new_frame_output(SInt16 frames, short width, short height, double resolution,
                      short width_unit, short height_unit, short resolution_unit, UInt32 paper,
                      const TKVStringUTF8* path);
bool start_frame_output(SInt16 frames);
// Attaches an opened frame-stack file to a document as its current frame stack, with its
// sheets and window.
bool attach_frame_stack(canvas* doc, struct multiframe_file* file, bool clear_new_frames);

// Alerts (general messages).
constexpr short kNumberedNameAlert = 261, kNumberedRangeAlert = 262, kFrameStackRoomAlert = 353;
constexpr short kNumberedSizeAlert = 9763, kFrameStackDialogAlert = 9717;
// Dialogs.
constexpr short kNewFrameStackDialog = 169, kOpenFrameStackDialog = 170, kSaveFrameStackDialog = 177;
// Texts of the frame-stack list.
constexpr short kFSUntitledText = 1, kFSNewPromptText = 2, kFSImportingText = 3,
                kFSExportingText = 4, kFSOpenPromptText = 5, kFSNewStackText = 10;
