/*
 * Carries out the File menu's commands on canvas::main_buffer, the current document, and leaves
 * dialogs, windows, reading and writing to the callbacks in gServices. A callback that is null is
 * skipped or makes its command give up, so the commands can run before the services are complete.
 * A save goes through write_file; only after it succeeds is the changed mark cleared, and other
 * steps read that mark to learn whether the document was written. Steps that need the old file or
 * name take them before the write, because the document answers with its new file afterwards.
 * Opens, saves in place and reverts are recorded for scripts only once they have worked.
 */
#include "app/files/FileCommands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/files/DocumentScripts.h"
#include "app/files/FileScriptCommands.h"
#include "app/files/FilesPaths.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/RecentDocuments.h"
#include "commands/handlers/ProfileConversion.h"
#include "commands/menus/MenuUpdate.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "core/KVString.h"
#include "core/files/KVFile.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "platform/ui/Dialogs.h"
#include "scripts/tokens/ScriptTokens.h"

SInt16 new_picture_width = 810;
SInt16 new_picture_height = 500;
double new_picture_dpu = 72.0;
SInt16 new_picture_width_unit = 2;
SInt16 new_picture_height_unit = 2;
SInt16 new_picture_resol_unit = 1;
UInt32 new_picture_paper_color = 0xFFFFFFFF;
bool new_is_movie = false;
SInt16 new_movie_frames = 1;

namespace {

FileCommandServices gServices;

// The window's scroll bars, taken off the Brush Creator's document so that its window keeps
// the creator's size.
constexpr SInt16 kScrollBarSize = 15;
constexpr SInt16 kBrushCreatorWidth = 369;
constexpr SInt16 kBrushCreatorHeight = 513;
constexpr short kBrushCreatorNameList = 800;

constexpr short kRevertAlert = 34;
// The selection-state bits that show a selection read from a file.
constexpr short kIterationExistsAlert = 146;
constexpr short kIterationExistsList = 400;
constexpr short kIterationExistsIndex = 228;
constexpr int kShortNameLength = 25;
constexpr size_t kMaxIterationBase = 100;

// Copies the settings as they stand at the call, so it has to run after the dialog or the Brush
// Creator branch has put its values into them.
new_picture_request settings_request(SInt16 kind) {
    return {new_picture_width,       new_picture_height,     new_picture_dpu,
            new_picture_width_unit,  new_picture_height_unit, new_picture_resol_unit,
            new_picture_paper_color, kind};
}

// Builds a Pascal string: a length byte, then the bytes, with no closing zero. The length has to
// fit one byte, so a longer text is cut to 255; "abc" becomes 3, 'a', 'b', 'c'. Bytes of `out`
// past the length are not written.
void pascal_from(const std::string& text, Str255 out) {
    const size_t n = text.size() > 255 ? 255 : text.size();
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}

// The title, the changed mark and the Window menu follow the file just written.
void after_written(canvas* doc) {
    // Cleared first, so that the title callback already finds the document unchanged.
    // do_iterative_save also reads this mark after a save to tell whether the file was written.
    doc->changed = false;
    if (gServices.update_window_title) gServices.update_window_title(doc);
    if (gServices.rebuild_window_menu) gServices.rebuild_window_menu();
}

// The entry is built from the document's present path and name, so a rename has to come before
// this call.
void add_recent(canvas* doc) {
    if (gServices.add_to_recent_documents)
        gServices.add_to_recent_documents(doc->getFullPathPOSIX(), doc->getFileName(),
                                          doc->getFrame());
}

void update_menus() {
    if (gServices.menu_update) gServices.menu_update();
}

// The file a document stands for; none while it has no folder (never read or written).
std::string file_of(canvas* doc) {
    return doc->getPathPOSIX().Length() > 0 ? std::string(doc->getFullPathPOSIX().StrGet()) : std::string();
}

// Saved under another name, the document stands for its new file only: left marked open, its
// old file would be reopened beside it on the next start.
void leave_old_file(canvas* doc, const std::string& old_path) {
    // `old_path` must come from file_of before the write or rename; taken later it would equal the
    // new file and the old entry would keep its open mark. An empty one means that the document
    // had no file to leave.
    if (!old_path.empty() && old_path != file_of(doc) &&
        gServices.recent_document_left)
        gServices.recent_document_left(TKVStringUTF8(old_path));
}

}  // namespace

std::string shortened_file_name(const std::string& name) {
    if (name.size() <= size_t(kShortNameLength)) return name;
    // The mark for the missing middle counts as one of the 25, which leaves 24 to share: 12 from
    // the front and 12 from the end. A name of 30 loses its middle 6, and the extension stays
    // readable at the end.
    const size_t head = (kShortNameLength - 1) / 2, tail = kShortNameLength - 1 - head;
    return name.substr(0, head) + "\xE2\x80\xA6" + name.substr(name.size() - tail);
}

// Replaces the whole table and does not merge: a caller that wants to add one service starts from
// a copy of file_command_services(). The table is copied, so the caller's own may go away
// afterwards.
void install_file_command_services(const FileCommandServices* services) {
    gServices = services ? *services : FileCommandServices{};
}
const FileCommandServices& file_command_services() { return gServices; }

void install_file_commands() {
    // Starts from the installed table, so that services set earlier by other layers survive; only
    // the members assigned below are replaced.
    FileCommandServices s = gServices;
    s.file_exists = [](const std::string& path) {
        // The overload with an error code does not throw on a path that cannot be examined; such a
        // path counts as absent.
        std::error_code e;
        return !path.empty() && std::filesystem::exists(path, e);
    };
    s.menu_update = menu_update;
    s.caution_alert = [](short alert) { return short(CautionAlert(alert, nullptr)); };
    s.stop_alert = [](short alert) { return short(StopAlert(alert, nullptr)); };
    s.add_to_recent_documents = [](const TKVStringUTF8& path, const TKVStringUTF8& name,
                                   const TKVStringUTF8& frame) {
        add_file_to_recent_documents_list(path, name, frame, true);
    };
    s.remove_iterations_from_recent_documents = remove_iterations_from_recent_documents_list;
    s.recent_document_left = leave_recent_document;
    install_file_command_services(&s);
    install_file_scripts();
    install_document_scripts();
}

void do_file_new(int kind) {
    // Reset before the dialog, which works on the shared settings and may ask for a frame stack.
    // The Brush Creator runs no dialog and so takes the picture branch below.
    new_is_movie = false;
    TKVStringUTF8 name;
    if (kind <= 0) {
        if (!gServices.new_picture_size || !gServices.new_picture_size(name)) return;
    } else {
        // 369 - 15 gives a width of 354, and 513 - 15 a height of 498. These are the shared
        // settings themselves, not a local copy, so they stay in force after this document is
        // made.
        new_picture_width = kBrushCreatorWidth - kScrollBarSize;
        new_picture_height = kBrushCreatorHeight - kScrollBarSize;
        new_picture_dpu = 72.0;
        new_picture_width_unit = new_picture_height_unit = new_picture_resol_unit = 1;
        new_picture_paper_color = 0xFFFFFFFF;
        new_movie_frames = 1;
        GetIndexString(name, kBrushCreatorNameList, 1);
    }
    // Taken only now, since the dialog or the branch above has just changed the settings. A
    // negative kind is passed on as 0.
    const new_picture_request request = settings_request(SInt16(kind > 0 ? kind : 0));
    canvas* doc = nullptr;
    if (new_is_movie) {
        if (gServices.new_frame_output) doc = gServices.new_frame_output(new_movie_frames, request);
    } else if (gServices.new_file) {
        doc = gServices.new_file(request, &name);
    }
    if (doc && kind <= 0) rec_new_file_lumivar3();
}

namespace {

// An open that made another document current is recorded with that document's file.
void open_and_record(const TKVStringUTF8* path, bool add_to_recent, const TKVStringUTF8* frame,
                     const TKVStringUTF8* name, bool report_errors) {
    if (!gServices.open_document) return;
    // The open callback returns no result, so success is read from the current document changing.
    // A cancelled or failed open leaves the same pointer, and so does choosing the document that
    // is already current; neither is recorded.
    canvas* before = canvas::main_buffer;
    gServices.open_document(path, add_to_recent, frame, name, report_errors);
    canvas* doc = canvas::main_buffer;
    if (doc && doc != before && doc->getFullPathPOSIX().Length() > 0)
        rec_open(std::string(doc->getFullPathPOSIX().StrGet()));
}

}  // namespace

void do_file_open() { open_and_record(nullptr, true, nullptr, nullptr, true); }

void open_recent_document(short item, bool report_errors) {
    // The entries follow the item at current_recent_document_menu_index: if that is 10, item 11 is
    // entry 0. An item outside the list is ignored.
    const int index = item - current_recent_document_menu_index - 1;
    if (index < 0 || index >= global_recent_documents.count()) return;
    // A copy, because the open below is told to add to the recent documents, and a reference into
    // the list would not survive its entries being moved.
    const recent_document entry = global_recent_documents.entries[size_t(index)];
    // Holds the entry's index only while the open runs; -1 stands for no recent document being
    // opened.
    current_recent_document = SInt16(index);
    const TKVStringUTF8 path(entry.path), frame(entry.frame), name(entry.name);
    // An empty path would ask for a file instead.
    if (path.Length() > 0) open_and_record(&path, true, &frame, &name, report_errors);
    current_recent_document = -1;
}

void reopen_recent_documents() {
    if (!gReopenDocuments) return;
    // The item number undoes the subtraction in open_recent_document, so entry 0 is passed as the
    // menu index plus 1. Errors are not reported here, and clearing gReopenDocuments at the end
    // makes a second call do nothing.
    for (int index = 0; index < global_recent_documents.count(); ++index)
        if (global_recent_documents.entries[size_t(index)].reopen)
            open_recent_document(short(current_recent_document_menu_index + index + 1), false);
    gReopenDocuments = false;
}

SInt16 save_movie_type = 1;

namespace {

bool doing_frame_stack() { return gServices.doing_frame_stack && gServices.doing_frame_stack(); }

void add_movie_to_recent() {
    if (!gServices.add_to_recent_documents || !gServices.movie_full_path || !gServices.movie_file_name)
        return;
    gServices.add_to_recent_documents(gServices.movie_full_path(), gServices.movie_file_name(),
                                      TKVStringUTF8());
}

}  // namespace

bool do_canvas_file_save(bool add_to_recent, bool ask_when_gone, bool warn) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    // A movie frame is stored into its frame stack, which then is what was saved.
    if (doing_frame_stack()) {
        // The frame's file is not the document's own, so this path skips write_file and the
        // document's changed mark, and a failed store does not add the movie to the recent
        // documents.
        const bool saved = gServices.save_current_frame && gServices.save_current_frame();
        if (saved && add_to_recent) add_movie_to_recent();
        update_menus();
        return saved;
    }
    // Asking is limited to callers that pass ask_when_gone. For them a missing file_exists service
    // counts as a missing file, so the Save dialog runs rather than a write to an unknown place.
    bool ask = false;
    if (ask_when_gone)
        ask = !gServices.file_exists ||
              !gServices.file_exists(std::string(doc->getFullPathPOSIX().StrGet()));
    // A save that runs the Save dialog records itself as a save as.
    const bool in_place = !ask && doc->getPathPOSIX().Length() > 0;
    // `in_place` is settled before this call because a write through the dialog can give the
    // document a folder, and a test made afterwards would record that save a second time.
    const bool written = gServices.write_file && gServices.write_file(doc, ask, true, warn);
    if (written) {
        after_written(doc);
        if (in_place) rec_save();
    }
    // A failed save still leaves the document's place in the recent documents.
    if (add_to_recent) add_recent(doc);
    update_menus();
    return written;
}

bool do_file_save(bool add_to_recent, bool ask_when_gone, bool warn) {
    return do_canvas_file_save(add_to_recent, ask_when_gone, warn);
}

void do_file_save_as() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    if (doing_frame_stack()) {
        // The dialog works on a copy, so cancelling leaves the remembered choice as it was.
        SInt16 choice = save_movie_type;
        if (!gServices.save_movie_dialog || !gServices.save_movie_dialog(&choice)) return;
        save_movie_type = choice;
        // The frame on screen goes back into the stack before anything is made from it; otherwise
        // the exports would miss its latest changes.
        if (gServices.save_current_frame) gServices.save_current_frame();
        switch (choice) {
            case 0:
                if (gServices.write_file) gServices.write_file(doc, true, false, true);
                add_movie_to_recent();
                update_menus();
                break;
            case 1:
                if (gServices.frame_stack_to_movie) gServices.frame_stack_to_movie(kMovieSaveRate);
                break;
            case 2:
                if (gServices.save_numbered_files) gServices.save_numbered_files();
                break;
            case 3:
                if (gServices.create_animation) gServices.create_animation();
                break;
            default:
                break;
        }
        return;
    }
    if (!gServices.write_file) return;
    const std::string old_path = file_of(doc);
    // A cancelled dialog and a failed write end alike: the changed mark stays set, which
    // do_iterative_save relies on when it comes through here.
    if (!gServices.write_file(doc, true, false, true)) return;
    after_written(doc);
    add_recent(doc);
    leave_old_file(doc, old_path);
}

short confirm_replace(const std::string& file_name) {
    TKVStringUTF8 what;
    GetIndexString(what, kIterationExistsList, kIterationExistsIndex);
    Str255 p0, p1;
    pascal_from(std::string(what.StrGet()), p0);
    pascal_from(shortened_file_name(file_name), p1);
    ParamText(p0, p1, nullptr, nullptr);
    // With no alert installed the answer is 2, the item that keeps the existing file, so a file is
    // not replaced without a question.
    return gServices.caution_alert ? gServices.caution_alert(kIterationExistsAlert) : short(2);
}

bool isDigitAt(const TKVStringUTF8& text, unsigned position) {
    // Compares with the ten ASCII digits only, since next_iteration_name turns these characters
    // into a number by subtracting '0'.
    for (char d = '0'; d <= '9'; ++d)
        if (text.IsCharAt(position, d)) return true;
    return false;
}

// Splits the name at its last dot, takes a trailing "_" and three digits off the base and puts the
// next number on. "leaf_007.tif" gives number 7, base "leaf" and "leaf_008.tif"; "leaf.tif" has no
// number and gives "leaf_001.tif". Two digits, as in "leaf_07", are not a number of the series, so
// that becomes "leaf_07_001".
std::string next_iteration_name(const std::string& file_name, bool* numbered,
                                std::string* base_name) {
    const size_t dot = file_name.rfind('.');
    std::string base = dot == std::string::npos ? file_name : file_name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : file_name.substr(dot);
    const TKVStringUTF8 text(base);
    size_t length = base.size();
    int number = 0;
    bool had = false;
    // More than four characters are required so that something is left before the number: "_007"
    // alone counts as an unnumbered base.
    if (length > 4 && base[length - 4] == '_' && isDigitAt(text, unsigned(length - 3)) &&
        isDigitAt(text, unsigned(length - 2)) && isDigitAt(text, unsigned(length - 1))) {
        number = (base[length - 3] - '0') * 100 + (base[length - 2] - '0') * 10 +
                 (base[length - 1] - '0');
        base.resize(length - 4);
        length -= 4;
        had = true;
    }
    // Both answers are written before the limits are tested, so they hold even when the result is
    // empty.
    if (numbered) *numbered = had;
    if (base_name) *base_name = base;
    if (length > kMaxIterationBase || number >= 999) return {};
    char digits[8];
    std::snprintf(digits, sizeof digits, "_%03d", number + 1);
    std::string next = base + digits + extension;
    // The base and number take at most 104 characters, so only an extension longer than 151 is cut
    // here.
    if (next.size() > 255) next.resize(255);
    return next;
}

// Saves a changed document under the next name of its series. An unchanged one is left alone, so
// repeated calls do not fill the folder with equal files. Without a folder or a next name it falls
// back to Save As.
void do_iterative_save() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->changed) return;
    // A document that was never read from or written to a file has no folder.
    if (doc->getPathPOSIX().Length() == 0) return do_file_save_as();
    bool numbered = false;
    const std::string old_path = file_of(doc);
    const std::string previous(doc->getFileName().StrGet());
    std::string base;
    const std::string next = next_iteration_name(previous, &numbered, &base);
    if (next.empty()) return do_file_save_as();
    // Renamed before the write, since do_file_save writes to the file the document stands for.
    // `old_path` and `previous` were taken above for this reason.
    doc->setFileName(TKVStringUTF8(next));
    const std::string folder(doc->getPathPOSIX().StrGet());
    if (gServices.file_exists && gServices.file_exists(folder + next)) {
        const short hit = confirm_replace(next);
        // Item 2 keeps the existing file and offers Save As instead. If the document is still
        // marked changed afterwards, nothing was written and its former name comes back. An answer
        // other than 2 goes on to write over the file.
        if (hit == 2) {
            do_file_save_as();
            if (doc->changed) doc->setFileName(TKVStringUTF8(previous));
            else leave_old_file(doc, old_path);
            return;
        }
    }
    // Done before the save adds its own entry, so that a numbered series keeps only its newest
    // file in the list. For "leaf_007.tif" the prefix is the folder and "leaf". The first numbered
    // save leaves the unnumbered original listed.
    if (numbered && gServices.remove_iterations_from_recent_documents)
        gServices.remove_iterations_from_recent_documents(
            TKVStringUTF8(folder + base));
    // ask_when_gone has to be false: the new file normally does not exist yet, and true would
    // bring up the Save dialog.
    do_file_save(true, false, true);
    if (!numbered) add_recent(doc);
    if (!doc->changed) leave_old_file(doc, old_path);
}

void do_file_revert(bool do_not_ask) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    // When asking is required but no alert is installed, the revert is refused; item 1 is the only
    // answer that goes on.
    if (!do_not_ask && (!gServices.caution_alert || gServices.caution_alert(kRevertAlert) != 1))
        return;
    // The document is emptied before its file is read again: a file that is gone would leave
    // nothing of either.
    const std::string path(doc->getFullPathPOSIX().StrGet());
    if (doc->getPathPOSIX().Length() == 0 || !gServices.file_exists ||
        !gServices.file_exists(path) || !gServices.read_file_again)
        return;
    if (gServices.reset_tool) gServices.reset_tool();
    if (gServices.empty_document) gServices.empty_document(doc);
    // selection_state says only whether the selection is a plain rectangle (undo exchanges it as
    // that): a selection read with the file is a mask, shown and active.
    doc->selection_state = 0;
    for (int f : {kSelMarqueeTraced, kSelMaskWithoutPaths, kSelSelectionActive}) doc->selection_flags[f] = 0;
    // Cleared before the read so that a selection found by an earlier read is not taken for one in
    // this file.
    has_selection = false;
    // The document is already empty here; a failed read is neither recorded as a revert nor
    // followed by a menu update.
    if (!gServices.read_file_again(doc)) return;
    if (has_selection) {
        doc->selection_flags[kSelMaskWithoutPaths] = 1;
        doc->selection_flags[kSelSelectionActive] = 1;
    }
    rec_revert();
    update_menus();
}

// A colon path holds at most this many characters, so that it fits a Pascal string.
constexpr size_t kColonPathBudget = 254;

// Needs room for 255 bytes, the 254 characters and a closing zero. The buffer is emptied first, so
// each early return leaves an empty string, which filepath takes as failure. Trailing colons are
// dropped, though a path that is just ":" keeps it.
void pathname(char* buffer, short volume, long folder) {
    buffer[0] = 0;
    const std::string posix = folder_path(volume, folder);
    TKVString1023 hfs;
    if (posix.empty() || TKVFile::ConvertPOSIXtoHFS(TKVStringUTF8(posix.c_str()), hfs) != kKVNoErr)
        return;
    std::string path(hfs);
    while (path.size() > 1 && path.back() == ':') path.pop_back();
    // A path cut to fit would name another folder.
    if (path.size() > kColonPathBudget) return;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
}

void filepath(const char* name, short volume, long folder, char* buffer) {
    pathname(buffer, volume, folder);
    if (!buffer[0]) return;
    // The file is named in the same colon form as its folders, so that the path leads back
    // to it.
    std::string path(buffer);
    if (path.back() != ':') path += ':';
    path += name;
    // The folder alone may fit while the whole does not: 250 characters, a colon and a name of 4
    // make 255. The buffer is then emptied, since the folder's path left in it would pass for the
    // file's.
    if (path.size() > kColonPathBudget) {
        buffer[0] = 0;
        return;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
}

void do_file_place() {
    // The dialog is the last operand of the test below, so it is not shown unless the services
    // needed to finish the command are there.
    FSSpec spec{};
    if (!gServices.choose_picture_file || !gServices.read_picture ||
        !gServices.place_image_reference || !gServices.choose_picture_file(&spec))
        return;
    const std::string name(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
    std::string folder(spec.parentPath);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string full = folder + name;
    // Zeroed so that the path is a valid empty string when the folder cannot be remembered; the
    // picture is then placed with an empty path.
    char colon[kColonPathBudget + 2] = {0};
    if (remember_folder(spec.parentPath) != 0) filepath(name.c_str(), spec.vRefNum, spec.parID, colon);
    canvas* image = gServices.read_picture(full, true);
    if (!image) return;
    // The image's profile against the document's: asked, or the image converted into it.
    if (!take_placed_image_profile(image, utf8_to_w(name))) {
        // The picture has no window and has not been handed on yet, so it has to be disposed of
        // here when its profile step is refused.
        dispose_picture(image);
        return;
    }
    Str255 path;
    pascal_from(colon, path);
    if (gServices.place_image_reference(image, nullptr, path)) update_menus();
}
