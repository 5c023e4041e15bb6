// The Save dialog's own area: the types it offers in its pop-up, the name's extension that
// follows the type chosen, and the five boxes (uncompressed, save alpha, append extension, lower
// case, embed profile) with the states each type gives them. One dialog runs at a time, so its
// state is one record.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

struct SaveTypeEntry {
    OSType type;
    SInt16 save_type;
};
// The pop-up's entries, in order: native, TIFF, PNG, PSD, BMP, PCX, Targa, GIF, JPEG, EPS.
constexpr short kSaveTypeListCount = 10;
extern const SaveTypeEntry kSaveTypeList[kSaveTypeListCount];
// The pop-up's entries now: the ten, then the extra formats available (type '????').
short save_type_count();
SaveTypeEntry save_type_entry(short entry);
// The entry of a save-type, 0 when the pop-up does not offer it.
short save_type_index(short save_type);

// The name with the save-type's extension (".rif", ".tif" …) after it, upper-cased unless
// lower_case.
std::string append_extension(const std::string& name, short save_type, bool lower_case);

// One box's state.
struct SaveBox {
    bool enabled = false;
    bool checked = false;
};

struct SaveDialogState {
    SInt16 sot = 1;  // the save-type chosen
    SInt16 savemask = 1;
    SInt16 uncompressed = 0;
    bool picture_has_mask = false;
    bool saveprofile = false;
    bool saveprofile_enable = false;
    bool appended = false;  // the dialog put the extension after the name
    bool lowercase_enable = false;
    bool append_pref = true;  // the two remembered preferences
    bool lowercase_pref = true;
    SaveBox uncompressed_box, alpha_box, append_box, lowercase_box, profile_box;
};

// A new round of one Save As: the type, the uncompressed option, whether the document can
// keep alpha (saved alpha on for every type but Targa, which takes it when it can) and whether
// it embeds its profile now.
void start_save_dialog(SaveDialogState& s, short save_type, short uncompressed, bool has_mask,
                       bool embed_profile = false);
// Whether the file chosen embeds the profile: the box where the type can hold one, else as
// the document had it.
bool chosen_embed_profile(const SaveDialogState& s, bool before);
// The boxes as the dialog shows them once it started.
void show_start_boxes(SaveDialogState& s);
// Another type chosen in the pop-up (its entry): the name the dialog then shows.
std::string pick_save_type(SaveDialogState& s, short entry, const std::string& name);
// The append box pressed; the lower-case box pressed: the name the dialog then shows.
std::string toggle_append_extension(SaveDialogState& s, const std::string& name);
std::string toggle_lower_case(SaveDialogState& s, const std::string& name);
// The uncompressed, save-alpha and embed-profile boxes pressed.
void toggle_save_box(SaveDialogState& s, char which);
// The name kept within 100 characters (104 when the dialog appended the extension, cut to 100
// and the extension put back).
std::string limit_save_dialog_name(const SaveDialogState& s, const std::string& name);
