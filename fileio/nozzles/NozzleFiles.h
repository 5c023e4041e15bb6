// Nozzle files: a picture opened as the image hose's nozzle, its grid read from the note (or
// asked for once and written back into a native file), a nozzle loaded by file name when a
// script plays, a sheet of items made from a layer group, the brush sized to the items, and
// the hose's grid check box. The one nozzle state is the image hose's own.
#pragma once

#include <string>

#include "fileio/nozzles/NozzleDescription.h"
#include "platform/core/MacTypes.h"

class canvas;
class picture;
class cruiser;
struct session_channel;
struct token_header;
typedef struct OpaqueDialogPtr* DialogRef;

// What nozzle files ask of the program around them; unset entries do nothing.
struct NozzleServices {
    // The image file at path read into a new document without a window (also when the file is
    // open in one); null when it cannot be read (the reader told when told to report).
    canvas* (*read_image)(const std::string& path, bool report) = nullptr;
    // The open dialog with the prompt (none: the Open dialog's own), starting in the remembered
    // image-hose folder, which then remembers the folder chosen; over native files only when
    // told. The path chosen, or empty.
    std::string (*ask_path)(const unsigned char* prompt, bool native_only) = nullptr;
    // A stop alert of the general messages.
    void (*stop_alert)(short index) = nullptr;
    // A text of the general messages.
    std::string (*text)(short index) = nullptr;
    DialogRef (*centered_dialog)(short id) = nullptr;
    void (*modal_menus)(bool on) = nullptr;
    // The picture the nozzle library holds as its current nozzle; it stays the library's.
    picture* (*library_nozzle)() = nullptr;
    // A new document of the size in its own window, the path the file it will be saved to.
    canvas* (*new_document)(short height, short width, UInt32 fill, const std::string& path) = nullptr;
    void (*after_new_document)(canvas* doc) = nullptr;
    // The document saved to its own file in its own type; 0 when written.
    short (*save_document)(canvas* doc) = nullptr;
    void (*menu_update)() = nullptr;
};
void install_nozzle_services(const NozzleServices* services);  // null clears

enum : short {
    kNozzleLoadToken = 114,
    kHoseGridParameter = 55,
    kHoseAddToMaskParameter = 56,
    kBrushRadiusParameter = 105,
    kNozzleNameCategory = 234,
    kHoseGridCategory = 232,
};
enum : short { kNozzleGridDialog = 160, kNozzleScaleDialog = 221 };
enum : short {
    kNoDialogAlert = 217,
    kNozzlePromptText = 332,
    kNozzleNotChosenAlert = 333,
    kNozzleUndescribedAlert = 334,
    kNestedGroupAlert = 352,
    kNozzleSheetNameText = 6,
};

// The description read against the picture's size into the nozzle's grid.
bool get_structured_clone_info(const std::string& note, picture* p);
// No nozzle: a nozzle of this program's own is disposed of (never the library's), and the
// row buffers freed; the grid keeps its values.
void ResetSCloneGlobals();
// The user picks an image file; it becomes the nozzle, its grid from its note or asked for.
void structured_clone_open();
// The nozzle file of that name (a Pascal string) loaded for playback, found in the remembered
// image-hose folder or asked for; true when a nozzle is loaded.
bool load_nozzle_playback(const unsigned char* name);
// Whether the loaded nozzle was read from a file (a recording then starts from its load, not
// from the nozzle library's current item).
bool nozzle_loaded_from_file();
// The loaded nozzle's file name recorded, into every recording channel or the one given.
void rec_nozzle_load();
void rec_nozzle_load_direct(session_channel* channel);
// A sheet of the group's image layers in a new document with its description; nothing for a
// layer that is no group or has no children, an alert for a group inside it.
void group_to_structured_clone(cruiser* group);
// The item-size dialog: the brush's size as a share of the mean item size, set anew.
void nozzle_scale_dialog();
// The radius a scale in percent gives over items of that size, held to 0.1..4000.
double nozzle_scaled_radius(SInt16 item_width, SInt16 item_height, long percent);
// The hose's grid check box, from playback and from the palette.
void set_hose_grid(bool on);
void hose_constrain_to_grid_changeproc(short, bool on);

bool proc_nozzle_load(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_hose_use_brush_grid_check_box(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_hose_add_to_mask_check_box(short mode, session_channel* c, token_header* h, char** text, bool);
// The three script handlers.
void install_nozzle_scripts();
