// The File menu's document commands: New, Save, Save As, the numbered save and Revert, with the
// new-picture settings that New and the new-document script commands share. Making documents,
// their windows and reading and writing files belong to the layers below, which start-up
// installs (FileCommandServices).
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

class canvas;
class TKVStringUTF8;

// Kept until the program quits, so that the next New starts from them.
extern SInt16 new_picture_width;
extern SInt16 new_picture_height;
extern double new_picture_dpu;
extern SInt16 new_picture_width_unit;
extern SInt16 new_picture_height_unit;
extern SInt16 new_picture_resol_unit;
extern UInt32 new_picture_paper_color;
extern bool new_is_movie;
extern SInt16 new_movie_frames;

struct new_picture_request {
    SInt16 width, height;
    double dpu;
    SInt16 width_unit, height_unit, resol_unit;
    UInt32 paper_color;
    SInt16 kind;  // 0 the New command or a script, 1 the Brush Creator
};

struct FileCommandServices {
    // Makes the document with its window, current; null (after its own alert) when it cannot.
    canvas* (*new_file)(const new_picture_request& request, const TKVStringUTF8* name) = nullptr;
    canvas* (*new_frame_output)(SInt16 frames, const new_picture_request& request) = nullptr;
    // The new-picture dialog over the settings; false when cancelled. `name` receives the next
    // untitled name.
    bool (*new_picture_size)(TKVStringUTF8& name) = nullptr;
    // Writes the document; `ask` runs the Save As dialog first. True when it was written.
    bool (*write_file)(canvas* doc, bool ask, bool option, bool warn) = nullptr;
    bool (*file_exists)(const std::string& path) = nullptr;
    void (*update_window_title)(canvas* doc) = nullptr;
    void (*rebuild_window_menu)() = nullptr;
    void (*menu_update)() = nullptr;
    // Caution alert `alert` with the parameter texts set; answers the item hit.
    short (*caution_alert)(short alert) = nullptr;
    short (*stop_alert)(short alert) = nullptr;
    // Closes the current document's window, asking to save its changes when told to.
    bool (*close_document)(bool ask) = nullptr;
    void (*add_to_recent_documents)(const TKVStringUTF8& path, const TKVStringUTF8& name,
                                    const TKVStringUTF8& frame) = nullptr;
    // Gives the document the file type (a native, TIFF, … number) and the uncompressed switch
    // that its next write uses.
    void (*set_save_format)(canvas* doc, SInt16 type, bool uncompressed) = nullptr;
    // Opens a file into a new document window with the given window frame; with no path the
    // Open dialog runs. A file that is open already has its window brought forward.
    void (*open_document)(const TKVStringUTF8* path, bool add_to_recent, const TKVStringUTF8* frame,
                          const TKVStringUTF8* name, bool report_errors) = nullptr;
    // Revert: puts the current tool's pending action aside; empties the document in place
    // (selection, paths, annotations, layers, masks and extra planes); reads its file again
    // into it, clearing its changes and undo. True when the file was read.
    void (*reset_tool)() = nullptr;
    void (*empty_document)(canvas* doc) = nullptr;
    bool (*read_file_again)(canvas* doc) = nullptr;
    // Drops the entries whose full path starts with the folder and base name of a series.
    void (*remove_iterations_from_recent_documents)(const TKVStringUTF8& prefix) = nullptr;
    // The document was written under another file: the entry of its old file no longer stands
    // for an open window.
    void (*recent_document_left)(const TKVStringUTF8& old_path) = nullptr;
    // Movies: the current document is a frame of an open frame stack; the frame stored back
    // into its file (false without one); the movie-save dialog (0 frame stack, 1 movie,
    // 2 numbered files, 3 animated picture) starting at *choice, false when cancelled; the
    // exports; the frame stack's file.
    bool (*doing_frame_stack)() = nullptr;
    bool (*save_current_frame)() = nullptr;
    bool (*save_movie_dialog)(SInt16* choice) = nullptr;
    void (*frame_stack_to_movie)(SInt16 rate) = nullptr;
    void (*save_numbered_files)() = nullptr;
    void (*create_animation)() = nullptr;
    TKVStringUTF8 (*movie_full_path)() = nullptr;
    TKVStringUTF8 (*movie_file_name)() = nullptr;
    // Place: the Open dialog over the picture types without reading the file (false when
    // cancelled); the file read as a document without a window (none, after the alert when
    // told to report, when it cannot be read); the picture placed into the current document
    // through its dialog, with the file's path as recorded (false when not placed).
    bool (*choose_picture_file)(FSSpec* spec) = nullptr;
    canvas* (*read_picture)(const std::string& path, bool report_errors) = nullptr;
    bool (*place_image_reference)(canvas* image, const FSSpec* spec,
                                  const unsigned char* path) = nullptr;
};
void install_file_command_services(const FileCommandServices* services);  // null clears
// Start-up: the services that exist below the shell, and the file script commands.
void install_file_commands();
const FileCommandServices& file_command_services();

// Makes a picture or a frame stack from the settings: kind 0 or less from the New command,
// through its dialog, 1 the Brush Creator's default document.
void do_file_new(int kind);

void do_file_open();
// Opens the recent document of a File menu item; reopening at start-up opens the flagged ones.
void open_recent_document(short item, bool report_errors);
void reopen_recent_documents();

// Save of the current document; false when there is none or the document was not written.
bool do_file_save(bool add_to_recent, bool ask_when_gone, bool warn);
bool do_canvas_file_save(bool add_to_recent, bool ask_when_gone, bool warn);
void do_file_save_as();
// The movie-save choice Save As starts from (1 at first), and the rate movies are made at.
extern SInt16 save_movie_type;
constexpr SInt16 kMovieSaveRate = 30;
void do_iterative_save();
// Reverts the current document to its file, after caution alert 34 unless told not to ask.
void do_file_revert(bool do_not_ask);

// Places an image file chosen in the Open dialog into the current document as a reference
// layer, through the Place dialog.
void do_file_place();
// The colon path of a folder (volume and folders joined by ":") and of a file in it, as Pascal
// strings recorded in scripts hold them (at most 254 characters); empty when the folder is not
// known or its path does not fit.
void pathname(char* buffer, short volume, long folder);
void filepath(const char* name, short volume, long folder, char* buffer);

// A file name as alerts and dialogs show it: at most 25 characters, the middle left out.
std::string shortened_file_name(const std::string& name);

// Set by the file readers when the file read carries a selection (kept by the native reader).
extern bool has_selection;

// Caution alert 146: a file of that name is there already. Item 2 keeps it.
short confirm_replace(const std::string& file_name);

bool isDigitAt(const TKVStringUTF8& text, unsigned position);

// The next name of a numbered series for a file name: the base name, "_" and three digits,
// then the extension. Empty when the series cannot go on (a base name longer than 100
// characters, or number 999 reached). `numbered` tells whether the name had a number;
// `base_name` receives the base name without it.
std::string next_iteration_name(const std::string& file_name, bool* numbered,
                                std::string* base_name = nullptr);
