/*
 * Builds frame stacks from an opened stack file, blank frames, the front document or a run of
 * numbered picture files, and writes a stack back out as numbered files. Each way in gets a
 * document and an open multiframe_file, then joins them in attach_frame_stack, which must succeed
 * before frames are stepped through or stored. Prompts, alerts, progress and document windows go
 * through the table of hooks in g_services, so a hook that is not set is skipped or makes the
 * operation fail. The numbered names are tested before a file is made or written, and the same
 * digit run is then advanced one name at a time.
 */
#include "fileio/movies/NumberedFiles.h"

#include <algorithm>
#include <cctype>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "fileio/native/OutputFiles.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace {

// Held by value, so the caller's table need not outlive the install call. Any entry may be null,
// which is why each use tests it first.
FrameStackCreationServices g_services;

// The value progress_step gets at the end of the work; steps are scaled from 0 to this whatever
// the number of frames.
constexpr long kProgressWhole = 65535;

// Without a text hook the prompts and messages are empty strings, and the work goes on.
std::string text(short index) { return g_services.text ? g_services.text(index) : std::string(); }
void alert(short id) {
    if (g_services.stop_alert) g_services.stop_alert(id);
}
void menu_update() {
    if (g_services.menu_update) g_services.menu_update();
}

void alert_with(short id, const std::string& p0, const std::string& p1) {
    if (g_services.stop_alert_params) g_services.stop_alert_params(id, p0, p1);
}

// Compared directly, so the bytes of UTF-8 letters, negative where char is signed, simply do not
// count as digits.
bool digit(char c) { return c >= '0' && c <= '9'; }

// The last run of digits: its start and length; length 0 when there is none.
void last_digit_run(const std::string& name, size_t* start, size_t* length) {
    // Two scans from the right: the first drops what follows the last digit, the second walks to
    // the start of the run. For "shot012.tif" the end is 7 and the start 4, a length of 3. With no
    // digit both stop at 0.
    size_t end = name.size();
    while (end > 0 && !digit(name[end - 1])) --end;
    size_t begin = end;
    while (begin > 0 && digit(name[begin - 1])) --begin;
    *start = begin;
    *length = end - begin;
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void set_radio(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// A modal dialog of radio groups: each group's first item and size, its choice kept in the
// value (from 0). False when cancelled or missing.
bool radio_dialog(short id, std::initializer_list<std::pair<short, SInt16*>> groups, short size) {
    // The window reference of -1 asks for the dialog in front of all other windows.
    DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        alert(kFrameStackDialogAlert);
        return false;
    }
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    // Choices are kept here while the dialog is up and copied to the callers' values only after
    // OK, so cancelling leaves those values as they were.
    std::vector<SInt16> chosen;
    for (const auto& [first, value] : groups) {
        // A value outside the group is brought to its nearest button, so exactly one button starts
        // lit. All the groups share one size.
        const SInt16 v = std::clamp<SInt16>(*value, 0, SInt16(size - 1));
        chosen.push_back(v);
        for (short i = 0; i < size; ++i) set_radio(d, short(first + i), i == v);
    }
    ShowWindow(GetDialogWindow(d));
    DialogItemIndex hit = 0;
    for (;;) {
        ModalDialog(nullptr, &hit);
        // Item 1 accepts and item 2 cancels. A hit of 0 or below also ends the loop, and counts as
        // a cancel below.
        if (hit == 1 || hit == 2 || hit <= 0) break;
        size_t g = 0;
        for (const auto& [first, value] : groups) {
            // The items of a group must be numbered in a row from its first. With first 7 and size
            // 4, a hit on item 8 gives choice 1, and the whole group is redrawn so that the
            // earlier button goes out.
            if (hit >= first && hit < first + size) {
                chosen[g] = SInt16(hit - first);
                for (short i = 0; i < size; ++i) set_radio(d, short(first + i), i == chosen[g]);
            }
            ++g;
        }
    }
    DisposeDialog(d);
    if (hit != 1) return false;
    size_t g = 0;
    for (const auto& entry : groups) *entry.second = chosen[g++];
    return true;
}

// The path a new frame stack goes to, and its sheets and depth; false when cancelled.
bool ask_new_frame_stack(std::string* path, SInt16* sheets, SInt16* depth) {
    // Without a way to ask for a path this counts as a cancel, as does an empty path from the
    // hook.
    if (!g_services.ask_new_path) return false;
    *path = g_services.ask_new_path(text(kFSUntitledText), text(kFSNewPromptText));
    if (path->empty()) return false;
    *sheets = 2;
    *depth = kDepth32;
    return frame_stack_parms(false, sheets, depth);
}

// Whether the volume of the path has room for frames of the size; stop alert 353 with the
// frames that fit otherwise.
bool room_for(const std::string& path, SInt64 frames, SInt64 frame_size) {
    const size_t slash = path.rfind('/');
    // The slash is kept, so a file at the root gives "/" and not an empty folder; a bare name is
    // looked up in the current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    UInt64 free_bytes = 0;
    // When the free space cannot be learned the work goes ahead, and a full volume shows up only
    // when frames are written.
    if (!volume_free_space(folder, free_bytes)) return true;
    if (UInt64(frames) * UInt64(frame_size) <= free_bytes) return true;
    alert_with(kFrameStackRoomAlert, text(kFSNewStackText),
               std::to_string(frame_size > 0 ? free_bytes / UInt64(frame_size) : 0));
    return false;
}

// Steps through frames 0 to frames - 1 with clearing allowed, then back to 0: each step
// commits the frame being left, so the stack fills.
void fill_frames(multiframe_file* file, SInt16 frames) {
    for (SInt16 i = 0; i < frames; ++i)
        if (!goto_frame(file, i, true)) break;
    // Going back also commits the last frame: with 3 frames the loop leaves 0 and 1, and this step
    // leaves 2. It runs even when the loop broke off.
    goto_frame(file, 0, false);
}

// The document's colour plane takes the other document's pixels; both are the frame's size.
void copy_pixels(canvas* from, canvas* to) {
    // One row buffer serves the whole copy. The widths must match, because the row is read from
    // the source at the target's width; open_numbered_files checks this before calling.
    std::vector<UInt32> row(size_t(to->width));
    for (short y = 0; y < to->height; ++y) {
        RIP_pb_get(from->pd, y, 0, to->width, row.data());
        RIP_pb_put(to->pd, y, 0, to->width, row.data());
    }
}

// The file read as a document without a window, or null after the reader's alert.
canvas* read_numbered(const std::string& path, bool flag) {
    // The caller owns the document returned and must dispose of it or hand it to a window.
    canvas* doc = nullptr;
    if (!open_and_read_buffer(TKVStringUTF8(path.c_str()), false, false, &doc, nullptr, false, false,
                              flag, false, true))
        return nullptr;
    return doc;
}

}  // namespace

void install_frame_stack_creation_services(const FrameStackCreationServices* services) {
    // A null table puts back the empty one, so no old hook can be called afterwards.
    g_services = services ? *services : FrameStackCreationServices{};
}

const FrameStackCreationServices& frame_stack_creation_services() { return g_services; }

// ---- numbered names

bool increment_filename(std::string& name) {
    // Adds one to the last digit run in place and keeps its width: "a099" becomes "a100". False
    // when there is no digit or the run is all nines, since a longer number would change the
    // name's length. After false the name may already be altered ("a99" is left as "a90"), so it
    // must not be used.
    size_t start = 0, length = 0;
    last_digit_run(name, &start, &length);
    if (length == 0) return false;
    size_t at = start + length - 1;
    while (name[at] == '9') {
        if (at == start) return false;
        name[at] = '0';
        --at;
    }
    ++name[at];
    return true;
}

bool test_numbered_filename_range(const std::string& first, const std::string& last, long* count) {
    // Equal lengths are required, so numbers need leading zeros: "f09" to "f10" passes and "f9" to
    // "f10" does not.
    if (first.empty() || first.size() != last.size()) return false;
    long a = 0, b = 0;
    bool digits = false, in_run = false;
    for (size_t i = 0; i < first.size(); ++i) {
        const bool d1 = digit(first[i]), d2 = digit(last[i]);
        // Digits must stand at the same places in both names, and the characters between them must
        // be the same.
        if (d1 != d2) return false;
        if (!d1) {
            if (first[i] != last[i]) return false;
            in_run = false;
            continue;
        }
        // A new run starts the numbers afresh, so the count comes from the last run, the one
        // increment_filename advances.
        if (!in_run) a = b = 0;
        in_run = digits = true;
        // Numbers beyond what a long holds cannot be counted.
        if (a > 99999999 || b > 99999999) return false;
        // Here b is the first name's number and a the last's. The check above keeps each at
        // 999999999 or less, which fits even a 32-bit long.
        b = b * 10 + (first[i] - '0');
        a = a * 10 + (last[i] - '0');
    }
    if (!digits || b > a) return false;
    // Both ends count: "shot08" to "shot12" gives 12 - 8 + 1 = 5. A caller that wants only the
    // test may pass null.
    if (count) *count = a - b + 1;
    return true;
}

bool test_numbered_filename(const std::string& name, long frame_count) {
    size_t start = 0, length = 0;
    last_digit_run(name, &start, &length);
    // A name without digits cannot be advanced, so it is refused even for a single frame.
    if (length == 0) return false;
    if (length > 9) return true;  // more than any frame count
    long v = 0, limit = 1;
    for (size_t i = start; i < start + length; ++i) {
        v = v * 10 + (name[i] - '0');
        limit *= 10;
    }
    // The names left run from the number itself to all nines: "a07" has a limit of 100 and leaves
    // 93 names, so 93 frames pass and 94 do not.
    return limit - v >= frame_count;
}

// ---- dialogs

bool frame_stack_parms(bool input, SInt16* sheets, SInt16* depth) {
    // The dialog counts choices from 0, while sheets run from 2 to 5 and depths from 1 to 4. Two
    // sheets light item 3, and depth 1 lights item 7.
    SInt16 s = SInt16(*sheets - 2), d = SInt16(*depth - 1);
    // An existing stack already has its depth, so the dialog for opening asks for the sheets
    // alone.
    const bool ok = input ? radio_dialog(kOpenFrameStackDialog, {{3, &s}}, 4)
                          : radio_dialog(kNewFrameStackDialog, {{3, &s}, {7, &d}}, 4);
    if (!ok) return false;
    *sheets = SInt16(s + 2);
    // For input the depth is left untouched, since no group changed it.
    if (!input) *depth = SInt16(d + 1);
    return true;
}

bool save_movie_dialog(SInt16* type, SInt16) {
    // The type is a choice from 0 to 3 on items 3 to 6, and stays as it was when the dialog is
    // cancelled.
    SInt16 choice = *type;
    if (!radio_dialog(kSaveFrameStackDialog, {{3, &choice}}, 4)) return false;
    *type = choice;
    return true;
}

// ---- creation

bool attach_frame_stack(canvas* doc, multiframe_file* file, bool clear_new_frames) {
    if (!doc || !file) return false;
    doc->doc_composite_method = 1;
    doc->frame_stack = file;
    doc->is_frame_stack = 1;
    // Document and file point at each other before the sheets are allocated, so that a failure can
    // be undone from the document by end_frame_access.
    file->document = doc;
    file->current_frame = 0;
    file->clear_new_frames = clear_new_frames;
    movies.push_back(file);
    // The newest stack becomes the current one, which save_numbered_files later works on.
    frame_chan = file;
    if (!alloc_sheets(file)) {
        end_frame_access(doc);
        return false;
    }
    init_sheets(file, doc);
    make_frame_stack_window();
    inval_thumbnails();
    return true;
}

bool start_frame_input(TKVStringUTF8& path, bool ask) {
    if (path.Length() == 0) {
        // A path passed in skips this prompt. One chosen here is written back to the caller's
        // path, even if a later step fails.
        const std::string p = g_services.ask_open_path ? g_services.ask_open_path(text(kFSOpenPromptText)) : "";
        if (p.empty()) return false;
        path = TKVStringUTF8(p.c_str());
    }
    SInt16 sheets = 2, depth = kDepth32;
    if (ask && !frame_stack_parms(true, &sheets, &depth)) return false;
    multiframe_file* file = open_multiframe_file(path, true, sheets, SInt16(sheets - 1));
    if (!file) {
        if (g_services.beep) g_services.beep();
        return false;
    }
    // The document is made only after the file opens, because its size comes from the file's
    // header.
    canvas* doc = g_services.new_document
                      ? g_services.new_document(file->header.width, file->header.height, 72.0, 1, 1, 1, 0xFFFFFFFF)
                      : nullptr;
    if (!doc) {
        // Nothing is attached yet, so the file is still this function's to close and delete.
        close_multiframe_file(file);
        delete file;
        return false;
    }
    doc->setFullPathPOSIX(path);
    if (!attach_frame_stack(doc, file, false)) return false;
    // Frame 0 is read into the document before it is established as the current frame.
    load_frame_from_file(file, 0, doc);
    establish_frame(file, 0, false);
    inval_thumbnails();
    doc->Invalidate();
    // Cleared after the loading, as the picture is what the file holds and there is nothing to
    // save.
    doc->changed = false;
    if (g_services.update_title) g_services.update_title(doc);
    menu_update();
    return true;
}

bool new_frame_output(SInt16 frames, short width, short height, double resolution, short width_unit,
                      short height_unit, short resolution_unit, UInt32 paper, const TKVStringUTF8* given) {
    std::string path;
    // A given path skips both dialogs and keeps these values: two sheets and 32-bit frames.
    SInt16 sheets = 2, depth = kDepth32;
    if (given && given->Length() > 0)
        path = given->StrGet();
    else if (!ask_new_frame_stack(&path, &sheets, &depth))
        return false;
    if (depth < kDepth32 || depth > kDepth8Gray || frames < 1) return false;
    // Widened before multiplying: a side may be 32767, and the bytes of such a frame do not fit 32
    // bits.
    const SInt64 frame_size = SInt64(width) * height * frame_bytes_per_pixel(depth);
    if (!room_for(path, frames, frame_size)) return false;
    canvas* doc = g_services.new_document ? g_services.new_document(width, height, resolution, width_unit,
                                                                    height_unit, resolution_unit, paper)
                                          : nullptr;
    if (!doc) return false;
    const TKVStringUTF8 file_path(path.c_str());
    multiframe_file* file = nullptr;
    // The file starts with no frames; fill_frames adds them once it is attached.
    if (make_multiframe_file(file_path, doc->height, doc->width, depth, 0, true))
        file = open_multiframe_file(file_path, true, sheets, SInt16(sheets - 1));
    if (!file || !attach_frame_stack(doc, file, true)) {
        if (file) {
            close_multiframe_file(file);
            delete file;
        }
        if (g_services.close_document) g_services.close_document(doc);
        return false;
    }
    doc->setFullPathPOSIX(file_path);
    fill_frames(file, frames);
    doc->changed = false;
    if (g_services.update_title) g_services.update_title(doc);
    menu_update();
    return true;
}

bool start_frame_output(SInt16 frames) {
    canvas* doc = canvas::main_buffer;
    // Only a plain document can be turned into a stack; one that already has a stack is refused.
    if (!doc || doc->frame_stack) return false;
    std::string path;
    SInt16 sheets = 2, depth = kDepth32;
    const SInt64 frame_size = SInt64(doc->width) * doc->height;
    // The room is checked only after the path and depth are chosen, as both decide the answer. A
    // cancel skips the check and the steps that follow.
    bool ok = ask_new_frame_stack(&path, &sheets, &depth) && room_for(path, frames, frame_size * frame_bytes_per_pixel(depth));
    const TKVStringUTF8 file_path(path.c_str());
    multiframe_file* file = nullptr;
    if (ok && make_multiframe_file(file_path, doc->height, doc->width, depth, 0, true))
        file = open_multiframe_file(file_path, true, sheets, SInt16(sheets - 1));
    ok = file && attach_frame_stack(doc, file, true);
    if (!ok && file && !doc->frame_stack) {
        close_multiframe_file(file);
        delete file;
    }
    if (ok) {
        // Frame 0 takes the document's picture: it is stored, not cleared.
        doc->changed = true;
        fill_frames(file, frames);
    }
    menu_update();
    return ok;
}

// ---- numbered files

bool open_numbered_files(const std::string& first, const std::string& last, const std::string& folder,
                         bool flag) {
    long count = 0;
    // The names are tested before a path is asked for or a file made, and the count sizes the new
    // stack.
    if (!test_numbered_filename_range(first, last, &count)) {
        alert(kNumberedRangeAlert);
        return false;
    }
    std::string path;
    SInt16 sheets = 2, depth = kDepth32;
    if (!ask_new_frame_stack(&path, &sheets, &depth)) return false;
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    if (g_services.progress_begin) g_services.progress_begin(text(kFSImportingText));
    // Every return after progress_begin has to call this, or the progress display would stay up.
    auto end_progress = [] {
        if (g_services.progress_end) g_services.progress_end();
    };
    std::string name = first;
    // The first picture becomes the stack's document, and its size sets the size of all the
    // frames.
    canvas* doc = read_numbered(dir + name, flag);
    if (!doc) {
        end_progress();
        return false;
    }
    doc->paper_color = 0xFFFFFFFF;
    if (!g_services.open_window || !g_services.open_window(doc)) {
        end_progress();
        return false;
    }
    // The first file is already read, so the name moves on to the second before the loop.
    increment_filename(name);
    const TKVStringUTF8 file_path(path.c_str());
    multiframe_file* file = nullptr;
    // The header gets the full count at once; it is lowered below if fewer frames are stored.
    if (make_multiframe_file(file_path, doc->height, doc->width, depth, SInt32(count), true))
        file = open_multiframe_file(file_path, true, sheets, SInt16(sheets - 1));
    if (!file || !attach_frame_stack(doc, file, false)) {
        if (file) {
            close_multiframe_file(file);
            delete file;
        }
        end_progress();
        // The document has a window by now, so it is closed through the hook and not disposed of
        // directly.
        if (g_services.close_document) g_services.close_document(doc);
        return false;
    }
    SInt32 stored = store_frame_to_file(file, 0, doc) ? 1 : 0;
    bool cancelled = false;
    // The stored count must equal the next frame's index, so a failed store of frame 0 skips the
    // loop. A missing or unreadable file ends the import with the frames before it.
    for (long i = 1; stored == i && i < count; ++i) {
        canvas* next = read_numbered(dir + name, flag);
        if (!next) break;
        // A file of another size is refused: the frames are all the first one's size.
        if (next->width != doc->width || next->height != doc->height) {
            alert_with(kNumberedSizeAlert, name, std::to_string(doc->width) + " \xC3\x97 " + std::to_string(doc->height));
            dispose_picture(next);
            break;
        }
        // The pixels go into the one attached document, which is then stored as frame i; the
        // document just read is needed no longer.
        copy_pixels(next, doc);
        dispose_picture(next);
        increment_filename(name);
        if (!store_frame_to_file(file, SInt32(i), doc)) break;
        stored = SInt32(i + 1);
        // With 5 files, frame 1 reports 16383 and frame 4 the full 65535. The divisor is never 0,
        // because the loop runs only for a count above 1.
        if (g_services.progress_step && !g_services.progress_step(i * kProgressWhole / (count - 1))) {
            cancelled = true;
            break;
        }
    }
    // An import that ended early keeps the frames stored: the header says so and the file ends
    // after them.
    if (stored < count) set_frame_count(file, stored);
    end_progress();
    doc->setFullPathPOSIX(file_path);
    doc->setFileName(TKVStringUTF8(file_name_of(first).c_str()));
    file->current_frame = 0;
    // With no frame stored there is none to show.
    if (stored > 0) establish_frame(file, 0, false);
    inval_thumbnails();
    doc->Invalidate();
    doc->changed = false;
    if (g_services.update_title) g_services.update_title(doc);
    menu_update();
    // A cancel returns false although the stack stays open with its stored frames; an import cut
    // short by a bad file still returns true.
    return !cancelled;
}

bool save_numbered_files() {
    multiframe_file* file = frame_chan;
    canvas* doc = canvas::main_buffer;
    if (!file || !doc || doc->frame_stack != file || !g_services.ask_numbered_name || !g_services.write_document)
        return false;
    // The document's own name and kind, given back once the frames are written.
    const TKVStringUTF8 name = doc->getFileName(), folder = doc->getPathPOSIX();
    const short kind = doc->file_type ? doc->file_type->GetFileType() : 1;
    // Each way out after the name dialog must run this, because the dialog and the loop change the
    // document's name.
    auto restore = [&] {
        doc->setPathPOSIX(folder);
        doc->setFileName(name);
        if (doc->file_type) doc->file_type->SetFileType(kind);
        if (g_services.update_title) g_services.update_title(doc);
    };
    if (!g_services.ask_numbered_name(doc)) return false;
    const SInt32 count = file->header.frame_count;
    std::string out(doc->getFileName().StrGet());
    // Checked for the whole stack before the first file is written, so that the numbers do not run
    // out halfway.
    if (!test_numbered_filename(out, count)) {
        alert(kNumberedNameAlert);
        restore();
        return false;
    }
    // The loop reads each frame over the document's pixels, so edits to the current frame must
    // reach the stack file first.
    if (!save_current_frame(file)) {
        restore();
        return false;
    }
    const SInt32 was = file->current_frame;
    if (g_services.progress_begin) g_services.progress_begin(text(kFSExportingText));
    bool all = true;
    for (SInt32 b = 0; b < file->header.frame_count; ++b) {
        file->current_frame = b;
        // The frame is loaded into the document and written from there under its present name. The
        // hook returns 0 for success and is told which frame is the first.
        if (!load_frame_from_file(file, b, doc) || g_services.write_document(doc, b == 0) != 0) {
            all = false;
            break;
        }
        // The name advances only when another frame follows, so the last file may end in all
        // nines.
        if (file->header.frame_count > 1 && b < file->header.frame_count - 1) {
            if (!increment_filename(out)) {
                all = false;
                break;
            }
            doc->setFileName(TKVStringUTF8(out.c_str()));
            if (g_services.progress_step &&
                !g_services.progress_step(long(b) * kProgressWhole / (file->header.frame_count - 1))) {
                all = false;
                break;
            }
        }
    }
    if (g_services.progress_end) g_services.progress_end();
    // The document now holds a frame read from the file and not an edit, so the flag is cleared
    // before going back to the frame shown at the start.
    doc->changed = false;
    file->current_frame = was;
    goto_frame(file, was, false);
    restore();
    menu_update();
    return all;
}
