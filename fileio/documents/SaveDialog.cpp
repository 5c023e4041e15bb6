/*
 * Works out what the Save dialog shows as plain data: callers pass a SaveDialogState, and the
 * calls that touch the name return the new one. start_save_dialog comes first, then
 * show_start_boxes, which derives the boxes from the type; picks in the pop-up and pressed boxes
 * update the record after that. What a box displays is held apart from the choice behind it, so a
 * type that greys the uncompressed or profile box leaves that choice intact. The appended flag
 * records that the name ends in an extension the dialog may take off again.
 */
#include "fileio/documents/SaveDialog.h"

#include <cctype>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "fileio/documents/ExtraFormats.h"
#include "fileio/documents/FileKinds.h"

const SaveTypeEntry kSaveTypeList[kSaveTypeListCount] = {
    {FOUR_CHAR_CODE("RIFF"), 1}, {FOUR_CHAR_CODE("TIFF"), 2}, {FOUR_CHAR_CODE("PNGf"), 3},
    {FOUR_CHAR_CODE("8BPS"), 4}, {FOUR_CHAR_CODE("BMP "), 5}, {FOUR_CHAR_CODE("PCX "), 6},
    {FOUR_CHAR_CODE("TPIC"), 7}, {FOUR_CHAR_CODE("GIFf"), 8}, {FOUR_CHAR_CODE("JPEG"), 9},
    {FOUR_CHAR_CODE("EPSF"), 10},
};

namespace {

constexpr size_t kLongestName = 100, kLongestAppendedName = 104;

enum : short { kNative = 1, kTIFF = 2, kPNG = 3, kPSD = 4, kTarga = 7, kGIF = 8, kJPEG = 9 };

bool has_extension_of(const std::string& name, short save_type) {
    return is_right_extension(TKVStringUTF8(name), save_type);
}

std::string without_extension(const std::string& name) {
    // Only the last dot counts, so "a.b.rif" gives "a.b", while a name whose only dot comes first,
    // such as ".rif", stays whole rather than becoming empty.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The boxes of uncompressed and embed profile, and save alpha, as the type gives them.
void boxes_for_type(SaveDialogState& s) {
    const short t = s.sot;
    s.saveprofile_enable = t == kNative || t == kTIFF || t == kPNG || t == kPSD || t == kJPEG;
    // A type that cannot hold a profile shows the box unticked, but saveprofile is not cleared, so
    // the tick returns with the next type that can.
    s.profile_box = {s.saveprofile_enable, s.saveprofile_enable && s.saveprofile};
    if (t <= 0) {
        // Types of 0 or less include the -1 that save_type_entry gives for an entry it cannot
        // resolve.
        s.uncompressed_box = {false, true};
        s.alpha_box = {false, false};
    } else if (t == kNative) {
        s.uncompressed_box = {true, s.uncompressed != 0};
        s.alpha_box = {false, true};
    } else if (t == kTIFF || t == kPNG) {
        // Ticked and greyed whatever s.uncompressed holds; that value shows again once the native
        // type or PSD is chosen.
        s.uncompressed_box = {false, true};
        s.alpha_box = {true, s.savemask != 0};
    } else if (t == kPSD) {
        s.uncompressed_box = {true, s.uncompressed != 0};
        s.alpha_box = {true, s.savemask != 0};
    } else if (t == kGIF || t == kJPEG) {
        s.uncompressed_box = {false, false};
        s.alpha_box = {false, false};
    } else {
        s.uncompressed_box = {false, true};
        s.alpha_box = {false, false};
    }
}

}  // namespace

short save_type_count() { return short(kSaveTypeListCount + extra_save_types().size()); }

SaveTypeEntry save_type_entry(short entry) {
    if (entry >= 0 && entry < kSaveTypeListCount) return kSaveTypeList[entry];
    const std::vector<short> extras = extra_save_types();
    // Extras are numbered on from the fixed table: with its 10 entries, entry 11 is extras[1]. A
    // negative entry is refused by the entry > 0 test below.
    const size_t i = size_t(entry - kSaveTypeListCount);
    return {FOUR_CHAR_CODE("????"), entry > 0 && i < extras.size() ? extras[i] : SInt16(-1)};
}

short save_type_index(short save_type) {
    for (short i = 0; i < kSaveTypeListCount; ++i)
        if (kSaveTypeList[i].save_type == save_type) return i;
    const std::vector<short> extras = extra_save_types();
    for (size_t i = 0; i < extras.size(); ++i)
        if (extras[i] == save_type) return short(kSaveTypeListCount + i);
    // This is also the native type's own entry, so a caller cannot tell "not offered" from
    // "native" by the result.
    return 0;
}

std::string append_extension(const std::string& name, short save_type, bool lower_case) {
    std::string ext = save_type >= kFirstExtraSaveType
                          ? extra_extension(save_type)
                          : std::string(LmvrFileType::sot2ext(save_type));
    // toupper is undefined for negative values, hence the cast to unsigned char.
    if (!lower_case)
        for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name + ext;
}

void start_save_dialog(SaveDialogState& s, short save_type, short uncompressed, bool has_mask,
                       bool embed_profile) {
    // append_pref and lowercase_pref are not reset, so they carry over when the same record is
    // used for another round.
    s.sot = save_type;
    s.saveprofile = embed_profile;
    s.picture_has_mask = has_mask;
    s.uncompressed = uncompressed;
    s.savemask = save_type == kTarga ? SInt16(has_mask) : SInt16(1);
}

bool chosen_embed_profile(const SaveDialogState& s, bool before) {
    // saveprofile_enable is set by boxes_for_type, so the answer fits the current type only after
    // show_start_boxes or pick_save_type has run.
    return s.saveprofile_enable ? s.saveprofile : before;
}

void show_start_boxes(SaveDialogState& s) {
    // The starting name's extension is treated as the dialog's own, so the first pick replaces it:
    // "study.rif" becomes "study.tif", not "study.rif.tif".
    s.appended = true;
    s.lowercase_enable = s.append_pref;
    s.append_box = {true, s.append_pref};
    s.lowercase_box = {s.append_pref, s.lowercase_pref};
    boxes_for_type(s);
}

std::string pick_save_type(SaveDialogState& s, short entry, const std::string& name) {
    if (entry < 0 || entry >= save_type_count()) return name;
    s.sot = save_type_entry(entry).save_type;
    // Set before boxes_for_type, which reads it for the alpha box; PNG and Targa then replace it
    // with whether the picture has a mask.
    s.savemask = 1;
    std::string out = name;
    if (s.append_pref) {
        if (s.appended) {
            out = without_extension(out);
            s.appended = false;
        }
        // Tested after stripping: "study.tif.rif" changed to TIFF is already right as "study.tif",
        // and appended stays false so that a later pick keeps that ending.
        if (!has_extension_of(out, s.sot)) {
            out = append_extension(out, s.sot, s.lowercase_pref);
            s.appended = true;
        }
    }
    boxes_for_type(s);
    if (s.sot == kPNG) {
        s.savemask = SInt16(s.picture_has_mask);
        s.alpha_box = {true, s.picture_has_mask};
    } else if (s.sot == kTarga) {
        // boxes_for_type leaves Targa's alpha box greyed and unticked; here it opens only when
        // there is a mask to save.
        s.savemask = SInt16(s.picture_has_mask);
        s.alpha_box = {s.picture_has_mask, s.picture_has_mask};
    } else if (s.sot == kTIFF || s.sot == kPSD) {
        s.alpha_box = {true, true};
    }
    return out;
}

std::string toggle_append_extension(SaveDialogState& s, const std::string& name) {
    s.append_pref = !s.append_pref;
    s.lowercase_enable = s.append_pref;
    s.append_box.checked = s.append_pref;
    s.lowercase_box.enabled = s.append_pref;
    std::string out = name;
    // A name that already has the right extension is left alone; otherwise any other ending is
    // replaced, not added to.
    if (s.append_pref && !has_extension_of(out, s.sot)) {
        out = append_extension(without_extension(out), s.sot, s.lowercase_pref);
        s.appended = true;
    } else if (!s.append_pref && s.appended) {
        out = without_extension(out);
        s.appended = false;
    }
    return out;
}

std::string toggle_lower_case(SaveDialogState& s, const std::string& name) {
    s.lowercase_pref = !s.lowercase_pref;
    s.lowercase_box.checked = s.lowercase_pref;
    // The case preference is still flipped, but an extension the dialog did not append keeps its
    // spelling.
    if (!s.append_pref || !s.appended) return name;
    return append_extension(without_extension(name), s.sot, s.lowercase_pref);
}

void toggle_save_box(SaveDialogState& s, char which) {
    switch (which) {
        case 'a':
            s.savemask = SInt16(!s.savemask);
            s.alpha_box.checked = s.savemask != 0;
            break;
        case 'u':
            s.uncompressed = SInt16(!s.uncompressed);
            s.uncompressed_box.checked = s.uncompressed != 0;
            break;
        case 'p':
            s.saveprofile = !s.saveprofile;
            s.profile_box.checked = s.saveprofile;
            break;
        default:
            break;
    }
}

std::string limit_save_dialog_name(const SaveDialogState& s, const std::string& name) {
    // Counted in characters, never splitting one.
    const std::wstring w = utf8_to_w(name);
    if (s.append_pref && s.appended) {
        if (w.size() <= kLongestAppendedName) return name;
        // With a four-character extension, a 105-character name loses its last five, the old
        // extension among them, and gets a new one: 104 in all.
        return append_extension(w_to_utf8(w.substr(0, kLongestName)), s.sot, s.lowercase_pref);
    }
    if (w.size() <= kLongestName) return name;
    return w_to_utf8(w.substr(0, kLongestName));
}
