// The current gradient library: a resource file of named gradients ("FSRA") with one 30 x 30
// icon ("FSRI", the same id and name) each. Opening another library, making one of its
// gradients current by name, saving the current gradient into it, capturing a new one from the
// document and rebuilding the icons. Every record read from a library passes the record check
// before it is used. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

constexpr OSType kGradientLibraryType = FOUR_CHAR_CODE("FSGZ");
constexpr OSType kGradientCreator = FOUR_CHAR_CODE("DED1");
constexpr OSType kGradientIconType = FOUR_CHAR_CODE("FSRI");
constexpr short kGradientIconSide = 30;
// Gradients added while a script plays take ids from here up.
constexpr short kPlaybackGradientIds = 1024;

// Palette update categories of the gradient objects.
constexpr short kGradAngleCategory = 202, kGradNameCategory = 205, kGradSelectorCategory = 139,
                kFillWithPreviewCategory = 365;

// Alerts and the naming dialog (OK 1, Cancel 2, the name field 3).
constexpr short kGradLibraryNotOpenedAlert = 15402, kGradNameTooLongAlert = 335, kGradNameDialog = 15400,
                kGradReplaceAlert = 15401;
// The captured gradient's default name: string 267 of list 1.
constexpr short kCapturedNameIndex = 267;

// What the program above installs at start-up; null entries act as declined.
struct GradientLibraryServices {
    // The naming dialog with `name` filled in: 1 with the name taken into it, 0 on Cancel,
    // -1 when it cannot be shown.
    int (*ask_name)(unsigned char* name) = nullptr;
    short (*caution_alert)(short alert) = nullptr;
    short (*stop_alert)(short alert) = nullptr;
    // The user's copy of the default library, made from the program's when missing: its path,
    // empty when it cannot be had. With fresh the old copy is removed first.
    std::string (*default_library)(bool fresh) = nullptr;
    // The remembered library path (empty: the default library).
    void (*remember_library)(const std::string& path) = nullptr;
    // The selector rebuilt and shown again after the library or its contents changed.
    void (*library_changed)() = nullptr;
    // The settings that show the current gradient, after it changed.
    void (*gradient_shown)() = nullptr;
};
void install_gradient_library_services(const GradientLibraryServices* services);

// The open library: its resource file (-1 for none), file name and full path.
short GetRampRsrcid();
ConstStringPtr GetRampFileName();
const std::string& GetRampFilePath();

// Makes the library at the path current, read and write when it can be, else read only. When
// it cannot be opened, stop alert 15402 and the previous library stays. The library before is
// closed unless it is one the program keeps open.
bool open_ramp_file(const std::string& path);
// Closes the current library (tests and quit).
void close_ramp_file();
// Back to a fresh copy of the default library; false when it cannot be had.
bool ramp_library_default_proc();

// The names of the library's gradients in the order of their icons (the selector's order).
std::vector<std::string> ramp_icon_names();
// A detached copy of the named gradient of the current library, checked; null when it is
// missing, unreadable or fails the check.
Handle read_ramp_copy(ConstStr255Param name);
bool library_has_ramp(ConstStr255Param name);

// Makes the named gradient current: the record, its name and working copies, the fill source,
// the palettes and brushes told, the change recorded. False (nothing changes) when the library
// has no valid gradient of the name.
bool set_ramp(ConstStr255Param name);
// The same without telling anyone or recording, for the editor's cancel.
bool load_ramp(ConstStr255Param name);
// Shows the current gradient's display name.
void update_grad_name();

// Adds record (a copy is written with its icon; the caller keeps it) under the name with a fresh
// id (from `first_id` up when positive) to the library file (the current one when -1),
// replacing a gradient of that name only once the new one is written. False when the library
// cannot take it.
bool store_ramp(Handle record, ConstStr255Param name, short first_id = 0, short file = -1);
// The save command: asks the name (the display name offered), confirms a replacement, stores
// the current gradient and rebuilds icons and selector.
void save_grad_btn();
// Captures the document's effect rectangle (its top row when wider than high, else its left
// column) as a new colour-list gradient named `name`, asked for unless a script plays in full;
// the new gradient becomes current. False without a document, an empty rectangle, a cancelled
// dialog or a library that cannot take it.
bool capture_ramp(unsigned char* name);
void do_capture_ramp();
// Makes the missing icons and deletes those whose gradient is gone.
void build_ramp_icons();
// Draws a picture block of 30 x 30 of the current gradient's square.
Handle make_ramp_icon();
