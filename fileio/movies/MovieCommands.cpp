/*
 * Carries out the movie commands on frame_chan, the current frame stack. The dialogs leave their
 * choices in movie_settings, and process_movie_menu turns those into calls that add, delete, erase
 * or insert stored frames. Such edits pass one frame at a time through the stack's frame buffer,
 * so the open document is committed or reread around them and the window is then set up again on
 * the current index. Commands that run across the stack go to a frame, change the document, commit
 * it and move the grain, then return to the starting frame. A clone source, if set, follows at a
 * fixed frame offset.
 */
#include "fileio/movies/MovieCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/movies/FrameStackWindow.h"
#include "fileio/movies/MovieFiles.h"
#include "fileio/nozzles/NozzleDescription.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

MovieSettings movie_settings;
bool awaiting_movie_offset = false;
SInt32 clone_movie_offset = 0, clone_source_cur_frame = 0;
canvas* clone_movie_source = nullptr;

namespace {

// Callbacks into the rest of the program. Entries may be null, so each call tests its entry first:
// a missing notification is skipped, while a command that depends on a missing entry gives up and
// returns false.
MovieCommandServices g_services;

constexpr long kProgressWhole = 65535;

void alert(short id) {
    if (g_services.stop_alert) g_services.stop_alert(id);
}
void beep() {
    if (g_services.beep) g_services.beep();
}
void menu_update() {
    if (g_services.menu_update) g_services.menu_update();
}
std::string text(short index) { return g_services.text ? g_services.text(index) : std::string(); }
void modal(bool on) {
    if (g_services.modal_menus) g_services.modal_menus(on);
}

// The frame stack shows its current index again without committing the document first: the
// frame there may now be another one.
void reestablish(multiframe_file* f) {
    // The upper bound is the frame count itself, not one less: that index is the new-frame slot
    // past the last stored frame, and the document may be standing on it.
    const SInt32 index = std::clamp<SInt32>(f->current_frame, 0, f->header.frame_count);
    establish_frame(f, index, false);
    if (f == frame_chan) inval_thumbnails();
    after_frame_change(f);
}

// Frame i of one stack stored as frame j of another (or the same), as bytes.
bool copy_frame(multiframe_file* from, SInt32 i, multiframe_file* to, SInt32 j) {
    // The read leaves the frame in the source stack's frame_buffer and the write takes it from the
    // target's. Within one stack that is the same buffer, so no copy is needed; between two stacks
    // the buffers must be equal in size. Whatever the buffer held before is lost.
    if (!read_stored_frame(from, i)) return false;
    if (from != to) {
        if (to->frame_buffer.size() != from->frame_buffer.size()) return false;
        std::copy(from->frame_buffer.begin(), from->frame_buffer.end(), to->frame_buffer.begin());
    }
    return write_stored_frame(to, j);
}

// Grows the file to hold frame count + n frames; stop alert 20 and the length put back when it
// cannot.
bool grow_by(multiframe_file* f, SInt64 n) {
    // Widened to 64 bits so that count + n cannot overflow before it is compared with INT32_MAX.
    // Just the file length changes here; the caller raises header.frame_count once the new frames
    // are written.
    const SInt64 count = f->header.frame_count;
    if (count + n <= INT32_MAX && SetEOF(f, f->frame_offset(count + n))) return true;
    alert(kFrameWriteAlert);
    SetEOF(f, f->frame_offset(count));
    return false;
}

// ---- dialogs

void set_radio(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}
void set_group(DialogRef d, short first, short size, short chosen) {
    for (short i = 0; i < size; ++i) set_radio(d, short(first + i), i == chosen);
}
void set_number(DialogRef d, short item, SInt32 value) { SetDialogItemString(d, item, std::to_string(value)); }
void select_text(DialogRef d, short item) { SelectDialogItemText(d, item, 0, 32767); }

// A whole number typed in the item within lo to hi.
bool number_in(DialogRef d, short item, SInt32 lo, SInt32 hi, SInt32* out) {
    std::string s = GetDialogItemString(d, item);
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // Nine digits at most keeps the sum below 1,000,000,000, which fits SInt32, so the loop needs
    // no overflow test. Leading zeros count towards the nine.
    if (s.empty() || s.size() > 9) return false;
    SInt32 v = 0;
    for (char c : s) {
        // A sign or a space between digits fails here, so negative numbers cannot be typed even
        // where lo would allow them. On failure *out is left untouched.
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// A centred modal dialog with the menus modal: setup fills it, clicked handles an item, accept
// checks OK (false beeps and keeps it open). False when cancelled or it cannot be made.
template <typename Setup, typename Clicked, typename Accept>
bool run_dialog(short id, Setup setup, Clicked clicked, Accept accept) {
    // Dialogs run here use item 1 for OK and item 2 for Cancel; clicked sees just the items above
    // 2. The callers write their settings inside accept, so a cancelled dialog changes nothing.
    DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        alert(kMovieDialogAlert);
        return false;
    }
    if (g_services.centre_window) g_services.centre_window(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    // Filled before ShowWindow, so the dialog first appears with its values in place.
    setup(d);
    ShowWindow(GetDialogWindow(d));
    modal(true);
    bool ok = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        // A hit of zero or less counts as Cancel. hit is set to 0 before each ModalDialog call, so
        // a call that reports no item ends the loop instead of repeating it.
        if (hit == 2 || hit <= 0) break;
        if (hit == 1) {
            if (accept(d)) {
                ok = true;
                break;
            }
            beep();
            continue;
        }
        clicked(d, short(hit));
    }
    modal(false);
    DisposeDialog(d);
    return ok;
}

// The frame number item of a location: shown for locations 0 and 1, empty for 2 and 3.
void location_number(DialogRef d, short item, SInt16 location, SInt32 frame) {
    // Frames are counted from 0 in the code and from 1 in the dialogs, hence the + 1.
    if (location <= 1)
        set_number(d, item, frame + 1);
    else
        SetDialogItemString(d, item, "");
}

// ---- grain

void reset_grain() {
    // A run over the whole stack starts from paper origin 0, 0, so advancing grain takes the same
    // course on each run whatever the last one left behind.
    movie_settings.grain_frame_row_org = movie_settings.grain_frame_col_org = 0;
    if (g_services.set_paper_origin) g_services.set_paper_origin(0, 0);
}

// Settles the distance between source and destination once, at the first command that needs it
// after a source was set. With the source set on index 7 and the destination now on index 2 the
// offset is 5, so destination frame 4 pairs with source frame 9. It must run before the
// destination moves.
void fix_clone_offset() {
    if (!clone_movie || !awaiting_movie_offset || !frame_chan) return;
    clone_movie_offset = clone_source_cur_frame - frame_chan->current_frame;
    awaiting_movie_offset = false;
}

// The source's stack has to be in the movies list still; once it is not, commands carry on as if
// no clone source were set.
bool clone_follows() {
    return clone_movie && clone_movie_source && clone_movie_source->frame_stack &&
           std::find(movies.begin(), movies.end(), clone_movie_source->frame_stack) != movies.end();
}

}  // namespace

void install_movie_command_services(const MovieCommandServices* services) {
    // Null puts back a table with no entries set.
    g_services = services ? *services : MovieCommandServices{};
}

// Turns a location and a frame number counted from 1 into the index where new frames go. For typed
// 3, location 0 gives index 2, in front of frame 3, and location 1 gives index 3, just after it.
// Location 2 is the start and any other value the end; neither looks at typed.
SInt32 insertion_index(SInt16 location, SInt32 typed, SInt32 frame_count) {
    switch (location) {
        case 0: return typed - 1;
        case 1: return typed;
        case 2: return 0;
        default: return frame_count;
    }
}

// ---- the dialogs

bool add_frames_dialog(SInt32 frame_count) {
    MovieSettings& s = movie_settings;
    // The choice is kept in a local and stored in movie_settings by accept alone, so clicking the
    // radio buttons and then cancelling leaves the old setting.
    SInt16 location = std::clamp<SInt16>(s.frame_location, 0, 3);
    return run_dialog(
        kAddFramesDialog,
        [&](DialogRef d) {
            set_number(d, 3, std::clamp<SInt32>(s.number_new_frames, 1, 1000));
            set_group(d, 4, 4, location);
            // frame_no may come from a longer stack, so it is brought within this one. The inner
            // max keeps the clamp's bounds in order when there are no frames.
            location_number(d, 8, location, std::clamp<SInt32>(s.frame_no, 0, std::max<SInt32>(frame_count - 1, 0)));
            select_text(d, 3);
        },
        [&](DialogRef d, short hit) {
            if (hit >= 4 && hit <= 7) {
                location = SInt16(hit - 4);
                set_group(d, 4, 4, location);
                if (location <= 1) {
                    // Coming back from start or end finds the field empty, and the last frame's
                    // number is offered. A number already there is kept.
                    if (GetDialogItemString(d, 8).empty()) set_number(d, 8, frame_count);
                    select_text(d, 8);
                } else {
                    SetDialogItemString(d, 8, "");
                }
            } else if (hit == 9 || hit == 10) {
                select_text(d, 3);
            } else if (hit == 11) {
                select_text(d, 8);
            }
        },
        [&](DialogRef d) {
            SInt32 number = 0, typed = 0;
            if (!number_in(d, 3, 1, 1000, &number)) return false;
            // The frame number is checked only for the locations that use it. In a stack without
            // frames the range 1 to 0 accepts nothing, which leaves just start and end.
            if (location <= 1 && !number_in(d, 8, 1, frame_count, &typed)) return false;
            s.number_new_frames = SInt16(number);
            s.frame_location = location;
            // Stored counted from 0. Start and end leave the previous frame_no for the next time
            // the dialog opens.
            s.frame_no = location <= 1 ? typed - 1 : s.frame_no;
            return true;
        });
}

// Returns an inclusive range counted from 0: typing 3 and 5 gives first 2 and last 4, which is
// three frames. Both fields start on the current frame, so a plain OK means that frame alone.
// *first and *last are written on OK alone.
bool get_frame_range(short dialog, SInt32 frame_count, SInt32 current, SInt32* first, SInt32* last) {
    // current may be the new-frame slot, one past the end; the last stored frame is shown then.
    const SInt32 shown = std::clamp<SInt32>(current, 0, std::max<SInt32>(frame_count - 1, 0)) + 1;
    return run_dialog(
        dialog,
        [&](DialogRef d) {
            set_number(d, 3, shown);
            set_number(d, 4, shown);
            select_text(d, 3);
        },
        [&](DialogRef d, short hit) {
            if (hit == 5) select_text(d, 3);
            if (hit == 6) select_text(d, 4);
        },
        [&](DialogRef d) {
            SInt32 a = 0, b = 0;
            if (!number_in(d, 3, 1, frame_count, &a) || !number_in(d, 4, 1, frame_count, &b) || a > b) return false;
            *first = a - 1;
            *last = b - 1;
            return true;
        });
}

bool goto_frame_dialog(SInt32 frame_count, SInt32 current, SInt32* chosen) {
    return run_dialog(
        kGoToFrameDialog,
        [&](DialogRef d) {
            set_number(d, 3, std::clamp<SInt32>(current, 0, std::max<SInt32>(frame_count - 1, 0)) + 1);
            select_text(d, 3);
        },
        [](DialogRef, short) {},
        [&](DialogRef d) {
            SInt32 n = 0;
            // The highest number accepted is the frame count, so the new-frame slot cannot be
            // reached from this dialog.
            if (!number_in(d, 3, 1, frame_count, &n)) return false;
            *chosen = n - 1;
            return true;
        });
}

bool movie_options_dialog(MovieOptions* options) {
    bool webm = options->kind == MovieKind::WebM;
    return run_dialog(
        kMovieOptionsDialog,
        [&](DialogRef d) {
            set_group(d, 3, 2, webm ? 1 : 0);
            // The field takes whole numbers, so a fractional rate is rounded for display and OK
            // stores the rounded one: 23.976 shows as 24 and comes back as 24.
            set_number(d, 5, std::clamp<SInt32>(SInt32(std::lround(options->frames_per_second)), 1, 120));
            set_number(d, 6, std::clamp(options->quality, 0, 100));
            select_text(d, 5);
        },
        [&](DialogRef d, short hit) {
            if (hit != 3 && hit != 4) return;
            webm = hit == 4;
            set_group(d, 3, 2, webm ? 1 : 0);
        },
        [&](DialogRef d) {
            SInt32 rate = 0, quality = 0;
            if (!number_in(d, 5, 1, 120, &rate) || !number_in(d, 6, 0, 100, &quality)) return false;
            options->kind = webm ? MovieKind::WebM : MovieKind::MP4;
            options->frames_per_second = rate;
            options->quality = int(quality);
            return true;
        });
}

// Works as add_frames_dialog does, with the radio buttons at items 3 to 6 and the frame number at
// item 7. insert_frame is kept counted from 0 and is left alone when start or end is chosen.
bool get_insert_point(SInt32 frame_count) {
    MovieSettings& s = movie_settings;
    SInt16 location = std::clamp<SInt16>(s.insert_point_location, 0, 3);
    return run_dialog(
        kInsertPointDialog,
        [&](DialogRef d) {
            set_group(d, 3, 4, location);
            location_number(d, 7, location, std::clamp<SInt32>(s.insert_frame, 0, std::max<SInt32>(frame_count - 1, 0)));
        },
        [&](DialogRef d, short hit) {
            if (hit < 3 || hit > 6) return;
            location = SInt16(hit - 3);
            set_group(d, 3, 4, location);
            if (location <= 1) {
                if (GetDialogItemString(d, 7).empty()) set_number(d, 7, frame_count);
                select_text(d, 7);
            } else {
                SetDialogItemString(d, 7, "");
            }
        },
        [&](DialogRef d) {
            SInt32 typed = 0;
            if (location <= 1 && !number_in(d, 7, 1, frame_count, &typed)) return false;
            s.insert_point_location = location;
            if (location <= 1) s.insert_frame = typed - 1;
            return true;
        });
}

bool get_frame_grain_position() {
    MovieSettings& s = movie_settings;
    SInt16 type = std::clamp<SInt16>(s.frame_grain_motion_type, 0, 2);
    auto show_advances = [&](DialogRef d) {
        // Items 6 to 12 belong to the advancing motion, type 2, and are hidden for the other
        // types.
        for (short i = 6; i <= 12; ++i) type == 2 ? ShowDialogItem(d, i) : HideDialogItem(d, i);
    };
    return run_dialog(
        kGrainPositionDialog,
        [&](DialogRef d) {
            set_group(d, 3, 3, type);
            set_number(d, 6, s.grain_col_frame_advance);
            set_number(d, 7, s.grain_row_frame_advance);
            show_advances(d);
        },
        [&](DialogRef d, short hit) {
            if (hit >= 3 && hit <= 5) {
                type = SInt16(hit - 3);
                set_group(d, 3, 3, type);
                show_advances(d);
                if (type == 2) select_text(d, 6);
            } else if (hit == 9 || hit == 10) {
                select_text(d, 6);
            } else if (hit == 11 || hit == 12) {
                select_text(d, 7);
            }
        },
        [&](DialogRef d) {
            // Preset with the stored advances, because the fields are read for type 2 alone. With
            // another type, hidden and possibly bad text does not block OK and the old advances
            // survive.
            SInt32 col = s.grain_col_frame_advance, row = s.grain_row_frame_advance;
            if (type == 2 && (!number_in(d, 6, 0, 32767, &col) || !number_in(d, 7, 0, 32767, &row))) return false;
            s.frame_grain_motion_type = type;
            s.grain_col_frame_advance = SInt16(col);
            s.grain_row_frame_advance = SInt16(row);
            return true;
        });
}

// ---- frames

bool add_blank_frames(SInt32 n, SInt32 index) {
    multiframe_file* f = frame_chan;
    if (!f || n < 1) return false;
    // Room is made before the commit, so a full disk is met before anything in the stack is
    // altered.
    if (!grow_by(f, n)) return false;
    if (!save_current_frame(f)) return false;
    // Committing the new-frame slot appends a frame: the room grows with it.
    if (!grow_by(f, n)) return false;
    // Read after the commit, which may have added a frame.
    const SInt32 count = f->header.frame_count;
    index = std::clamp<SInt32>(index, 0, count);
    // Runs from the last frame down because the ranges can overlap. With 5 frames, index 2 and n
    // 2, frames 4, 3, 2 go to 6, 5, 4; going upwards, frame 2 would land on frame 4 before that
    // had been moved.
    for (SInt32 k = count - 1; k >= index; --k)
        if (!copy_frame(f, k, f, k + n)) {
            alert(kFrameWriteAlert);
            SetEOF(f, f->frame_offset(count));
            reestablish(f);
            return false;
        }
    // Has to come after the shift, since copy_frame uses the same frame buffer. One filled buffer
    // then serves for all the new frames.
    fill_blank_frame(f, f->document ? f->document->paper_color : 0xFFFFFFFF);
    for (SInt32 k = index; k < index + n; ++k)
        if (!write_stored_frame(f, k)) {
            alert(kFrameWriteAlert);
            break;
        }
    // Raised once the frames are in place, so the failure path above can still cut the file back
    // to the old count.
    f->header.frame_count = count + n;
    if (!rewrite_frame_header(f)) alert(kFrameWriteAlert);
    reestablish(f);
    menu_update();
    return true;
}

bool delete_frames(SInt32 first, SInt32 n) {
    multiframe_file* f = frame_chan;
    if (!f) return false;
    const SInt32 count = f->header.frame_count;
    // A range covering the whole stack is refused too, so at least one frame remains. The end is
    // summed in 64 bits so that a large n cannot wrap past the test.
    if (first < 0 || first >= count || n <= 0 || SInt64(first) + n - 1 >= count || n >= count) {
        alert(kDeleteRangeAlert);
        return false;
    }
    // Before current_frame changes below, or a pending clone offset would be worked out from the
    // wrong frame.
    fix_clone_offset();
    SInt32 current = f->current_frame;
    const bool inside = current >= first && current < first + n;
    // Either way the document is committed before frames are shifted: goto_frame commits as part
    // of moving, save_current_frame does it in place. current keeps the old index for the sums
    // further down.
    if (inside ? !goto_frame(f, 0, false) : !save_current_frame(f)) return false;
    // Runs upwards because the targets lie below the sources. With 6 frames, first 1 and n 2,
    // frames 3, 4, 5 go to 1, 2, 3. The header's count is used rather than count, since the commit
    // may have appended a frame.
    for (SInt32 k = first + n; k < f->header.frame_count; ++k)
        if (!copy_frame(f, k, f, k - n)) {
            alert(kFrameWriteAlert);
            reestablish(f);
            return false;
        }
    const SInt32 left = f->header.frame_count - n;
    // The document stays with its own picture where that survives: on frame 4 with frames 1 and 2
    // deleted it moves to 2. If its frame went, it takes the one that closed the gap, or the last
    // one left: deleting 4 and 5 of 6 while on 5 gives 3.
    SInt32 now = current;
    if (current >= first + n)
        now = current - n;
    else if (inside)
        now = first < left ? first : left - 1;
    f->current_frame = now;
    reestablish(f);
    if (!set_frame_count(f, left)) alert(kFrameWriteAlert);
    // A source without the frame stays where it is, without an alert.
    follow_clone_source(f->current_frame);
    inval_thumbnails();
    menu_update();
    return true;
}

bool erase_frames(SInt32 first, SInt32 n) {
    multiframe_file* f = frame_chan;
    if (!f) return false;
    const SInt32 count = f->header.frame_count;
    // Unlike deleting, erasing may cover the whole stack, as the frames stay and are merely
    // blanked. A bad range is refused without an alert.
    if (first < 0 || n <= 0 || first >= count || SInt64(first) + n > count) return false;
    fill_blank_frame(f, f->document ? f->document->paper_color : 0xFFFFFFFF);
    for (SInt32 k = first; k < first + n; ++k)
        if (!write_stored_frame(f, k)) {
            alert(kFrameWriteAlert);
            break;
        }
    // Uncommitted changes of the current frame go: it is read from the file again.
    if (f->document && f->current_frame < count) load_frame_from_file(f, f->current_frame, f->document);
    // The document now matches the file, so it must not count as changed when goto_frame commits
    // it on the way.
    if (f->document) f->document->changed = false;
    inval_thumbnails();
    goto_frame(f, f->current_frame, false);
    return true;
}

bool insert_movie(SInt32 index, const std::string& given) {
    multiframe_file* f = frame_chan;
    if (!f) return false;
    std::string path = given;
    if (path.empty()) {
        if (!g_services.ask_frame_stack_path) return false;
        path = g_services.ask_frame_stack_path(text(kInsertPromptText));
        if (path.empty()) return false;
    }
    // A stack cannot be inserted into itself; the test compares the path text.
    if (path == std::string(f->getFullPath().StrGet())) {
        alert(kInsertSameAlert);
        return false;
    }
    // Tried as a frame stack first; only when that fails is the file imported as a movie.
    multiframe_file* g = open_multiframe_file(TKVStringUTF8(path.c_str()), false, 1, 0);
    // A movie file comes in through a frame stack of its own, made beside the stack and gone
    // once its frames are in.
    std::string made;
    if (!g) {
        std::ifstream in(path, std::ios::binary);
        made = std::string(f->getFullPath().StrGet()) + ".inserting";
        long frames = 0;
        if (in && import_movie(in, TKVStringUTF8(made.c_str()), &frames) == MovieError::None)
            g = open_multiframe_file(TKVStringUTF8(made.c_str()), false, 1, 0);
        if (!g) {
            unlink(made.c_str());
            beep();
            return false;
        }
    }
    // From here on g is open and owned by this function, so each way out has to call release,
    // which also removes the temporary stack if one was made.
    auto release = [&] {
        close_multiframe_file(g);
        delete g;
        if (!made.empty()) unlink(made.c_str());
    };
    if (g->header.height != f->header.height || g->header.width != f->header.width) {
        alert(kInsertSizeAlert);
        release();
        return false;
    }
    if (g->header.depth != f->header.depth) {
        alert(kInsertDepthAlert);
        release();
        return false;
    }
    // Comes before the count is taken, because committing the new-frame slot lengthens the stack
    // and would shift the place meant by "end".
    if (!save_current_frame(f)) {
        release();
        return false;
    }
    const SInt32 gc = g->header.frame_count;
    if (gc < 1) {
        release();
        return true;
    }
    const SInt32 count = f->header.frame_count;
    index = std::clamp<SInt32>(index, 0, count);
    const SInt32 r = count - index;
    // All or nothing: the inserted frames and a copy of the frames they displace are written
    // past the stack's end first, so a file that cannot be read whole or a disk that fills
    // fails before any old frame is touched. Only then are frames moved into place, with the
    // copy there to put the old ones back should that fail.
    if (!grow_by(f, SInt64(gc) + r)) {
        release();
        return false;
    }
    bool ok = true;
    auto copy = [&](multiframe_file* from, SInt32 i, SInt32 j) {
        // After the first failure ok stays false and the remaining calls do nothing, so the loops
        // need no exits of their own.
        if (ok && !copy_frame(from, i, f, j)) ok = false;
    };
    const SInt32 kept = count + gc;  // where the copy of frames index.. starts
    // The frames past the end are read back while they are moved; the header on disk keeps
    // the old count until the insert is whole.
    f->header.frame_count = kept + r;
    for (SInt32 k = 0; k < gc; ++k) copy(g, k, count + k);
    for (SInt32 k = 0; k < r; ++k) copy(f, index + k, kept + k);
    if (ok) {
        // The new frames must move before the displaced ones, which are written over the place
        // where the new ones waited. The last frame written is kept - 1, so the copies from kept
        // on stay whole for putting things back.
        for (SInt32 k = 0; k < gc; ++k) copy(f, count + k, index + k);
        for (SInt32 k = 0; k < r; ++k) copy(f, kept + k, index + gc + k);
        if (!ok) {
            // Set to true for a moment because copy does nothing while ok is false; set back
            // afterwards so that the failure path below is taken.
            ok = true;
            for (SInt32 k = 0; k < r; ++k) copy(f, kept + k, index + k);
            ok = false;
        }
    }
    if (!ok) {
        // The count in memory goes back before reestablish, which limits the index by it.
        f->header.frame_count = count;
        alert(kFrameWriteAlert);
        SetEOF(f, f->frame_offset(count));
        reestablish(f);
        release();
        return false;
    }
    // Cuts off the copies of the displaced frames, which are no longer needed.
    SetEOF(f, f->frame_offset(kept));
    f->header.frame_count = count + gc;
    if (!rewrite_frame_header(f)) alert(kFrameWriteAlert);
    reestablish(f);
    release();
    menu_update();
    return true;
}

// ---- across the frames

void move_frame_grain() {
    MovieSettings& s = movie_settings;
    if (s.frame_grain_motion_type == 1) {
        short rows = 0, cols = 0;
        if (g_services.paper_size) g_services.paper_size(&rows, &cols);
        const UInt32 a = g_services.random16 ? g_services.random16() : 0;
        const UInt32 b = g_services.random16 ? g_services.random16() : 0;
        // Scales a 16-bit draw to 0 up to rows - 1 without a division: with 200 rows a draw of
        // 32768 gives 100. A paper size of 0 gives 0.
        s.grain_frame_row_org = SInt16((a * UInt32(std::max<short>(rows, 0))) >> 16);
        s.grain_frame_col_org = SInt16((b * UInt32(std::max<short>(cols, 0))) >> 16);
    } else if (s.frame_grain_motion_type == 2) {
        // Adds to the last origin, so the grain travels steadily from the 0, 0 set by reset_grain.
        // Type 0 falls through both branches and keeps the origin as it is.
        s.grain_frame_row_org = SInt16(s.grain_frame_row_org + s.grain_row_frame_advance);
        s.grain_frame_col_org = SInt16(s.grain_frame_col_org + s.grain_col_frame_advance);
    }
    if (g_services.set_paper_origin) g_services.set_paper_origin(s.grain_frame_row_org, s.grain_frame_col_org);
}

// True also means that there is nothing to follow; false means that the source has no such frame,
// or could not go there. Callers decide whether that stops them.
bool follow_clone_source(SInt32 frame) {
    if (!clone_follows()) return true;
    multiframe_file* source = clone_movie_source->frame_stack;
    const SInt64 target = SInt64(frame) + clone_movie_offset;
    if (target < 0 || target >= source->header.frame_count) return false;
    // A stack that is its own source has already been moved by the caller, and a second move would
    // take the document off the frame being worked on.
    if (source == frame_chan) return true;
    return goto_frame(source, SInt32(target), false);
}

bool goto_frame_with_clone_source(SInt32 index, bool clearing_allowed) {
    multiframe_file* f = frame_chan;
    // The offset depends on the frame the destination is on before this move, so it is settled
    // first.
    fix_clone_offset();
    if (!goto_frame(f, index, clearing_allowed)) return false;
    // The destination has moved by now, so a source that cannot follow brings an alert but not a
    // failure.
    if (!follow_clone_source(f->current_frame)) alert(kMovieCloneFrameAlert);
    return true;
}

namespace {

// Back to the frame the command started on, the clone source following.
void return_to(multiframe_file* f, SInt32 start) {
    // start can be the new-frame slot, so the frame count itself is allowed.
    goto_frame(f, std::clamp<SInt32>(start, 0, f->header.frame_count), false);
    follow_clone_source(f->current_frame);
    menu_update();
}

void show_frame(multiframe_file* f) {
    if (!f->document) return;
    if (g_services.update_title) g_services.update_title(f->document);
    if (g_services.draw_document) g_services.draw_document(f->document);
}

}  // namespace

// Calls per_frame once for each frame with the document showing it, and commits the result. False
// means that the run stopped early; frames finished by then stay changed in the file.
bool apply_to_every_frame(const std::string& title, bool (*per_frame)(void* context, canvas* doc, canvas* clone),
                          void* context) {
    multiframe_file* f = frame_chan;
    if (!f || !f->document || !per_frame) return false;
    if (!save_current_frame(f)) return false;
    canvas* doc = f->document;
    // Asked once, before the first move; a masked document gets select_whole again after each
    // move.
    const bool masked = g_services.has_mask_selection && g_services.has_mask_selection(doc);
    reset_grain();
    fix_clone_offset();
    const SInt32 start = f->current_frame;
    if (g_services.progress_begin) g_services.progress_begin(title);
    bool all = true;
    for (SInt32 i = 0; i < f->header.frame_count; ++i) {
        if (!goto_frame(f, i, false)) {
            all = false;
            break;
        }
        if (masked && g_services.select_whole) g_services.select_whole(doc);
        menu_update();
        // A missing source frame ends the run here, since the callback is handed the source
        // document to work from.
        if (!follow_clone_source(i)) {
            alert(kMovieCloneFrameAlert);
            all = false;
            break;
        }
        show_frame(f);
        if (!per_frame(context, doc, clone_follows() ? clone_movie_source : nullptr)) {
            all = false;
            break;
        }
        if (g_services.draw_document) g_services.draw_document(doc);
        // Marked as changed whatever the callback did to the flag, so the commit that follows
        // stores the frame.
        doc->changed = true;
        if (!save_current_frame(f)) {
            all = false;
            break;
        }
        move_frame_grain();
        // Reports i * 65535 / frame count, so index 5 of 10 gives 32767. A false answer stops the
        // run after the current frame has been committed.
        if (g_services.progress_step &&
            !g_services.progress_step(long(i) * kProgressWhole / std::max<SInt32>(f->header.frame_count, 1))) {
            all = false;
            break;
        }
    }
    if (g_services.progress_end) g_services.progress_end();
    // Reached from each break as well, so a stopped run also ends on the frame it started from.
    return_to(f, start);
    return all;
}

bool apply_session_to_movie(short script) {
    if (!frame_chan || !frame_chan->document || !g_services.play_script) return false;
    // Frames are committed here, not saved by the playback as well.
    const bool saving = g_services.save_frames_on_playback ? g_services.save_frames_on_playback(false) : false;
    const bool all = apply_to_every_frame(
        text(kApplyingScriptText),
        [](void* context, canvas*, canvas*) { return g_services.play_script(*static_cast<short*>(context)); },
        &script);
    if (g_services.save_frames_on_playback) g_services.save_frames_on_playback(saving);
    return all;
}

// Splits n points into c pieces of equal length, each overlapping the next by d. The sums make e
// six times d, so a piece is 8d long and starts 7d after the one before. With n 72 and c 5, d is
// 2, length 16 and step 14, and the last piece ends at 4 * 14 + 16 = 72. c must be at least 1.
void stroke_pieces(int n, int c, double* length, double* step) {
    const double d = 0.25 * n / (0.25 + 1.75 * c);
    const double e = (n - d) / c - d;
    *length = 2 * d + e;
    *step = d + e;
}

// Gives piece i, counted from 0, as whole point numbers. It starts one point early, but not below
// 0. With n 72 and c 5, piece 0 is 0 to 16, piece 1 is 13 to 30 and piece 4 is 55 to 72. The tiny
// addition keeps a sum such as 29.9999999999 from being cut to 29.
void stroke_piece_range(int n, int c, int i, int* from, int* to) {
    double length = 0, step = 0;
    stroke_pieces(n, c, &length, &step);
    const double h = i * step;
    *from = std::max(0, int(h) - 1);
    // The last piece ends at point n, rounding aside.
    *to = i == c - 1 ? n : std::min(int(h + length + 1e-9), n);
}

// Spreads one stroke over the stack, with as many pieces as there are frames, so that it grows
// along as the movie plays.
bool multiframe_play_stroke() {
    multiframe_file* f = frame_chan;
    if (!f || !f->document) return false;
    const int n = g_services.stroke_points ? g_services.stroke_points() : 0;
    if (n < 1 || !g_services.stroke_begin || !g_services.stroke_piece) return false;
    if (!save_current_frame(f)) return false;
    // Comes after the other checks and the commit, so the early returns leave no stroke begun;
    // past this point the function runs through to stroke_end.
    if (!g_services.stroke_begin()) return false;
    reset_grain();
    fix_clone_offset();
    const SInt32 start = f->current_frame;
    const SInt32 c = f->header.frame_count;
    bool all = true;
    for (SInt32 i = 0; i < c; ++i) {
        if (!goto_frame(f, i, false)) {
            all = false;
            break;
        }
        // Unlike apply_to_every_frame, a missing source frame brings an alert and the stroke goes
        // on.
        if (!follow_clone_source(i)) alert(kMovieCloneFrameAlert);
        show_frame(f);
        int from = 0, to = 0;
        stroke_piece_range(n, int(c), int(i), &from, &to);
        if (g_services.stroke_piece(from, to) && g_services.draw_document) g_services.draw_document(f->document);
        f->document->changed = true;
        if (!save_current_frame(f)) {
            all = false;
            break;
        }
        move_frame_grain();
    }
    return_to(f, start);
    if (g_services.stroke_end) g_services.stroke_end();
    return all;
}

void set_movie_clone_source() {
    if (!doing_frame_stack()) return;
    canvas* doc = frame_chan->document;
    if (g_services.make_clone_source) g_services.make_clone_source(doc);
    clone_movie = true;
    clone_movie_source = doc;
    // The destination may be another stack that is not current yet, so just the source's frame is
    // noted here; fix_clone_offset works out the offset later.
    awaiting_movie_offset = true;
    clone_movie_offset = 0;
    clone_source_cur_frame = frame_chan->current_frame;
}

// ---- the nozzle

void nozzle_grid(SInt32 frames, SInt32* rows, SInt32* columns) {
    *rows = *columns = 0;
    // Finds the smallest cell count from frames upwards that forms a grid with fewer than three
    // times as many columns as rows. For 7, the only split is 1 by 7, which is too wide; 8 gives 2
    // by 4 with one cell left over. The search ends at the next perfect square at the latest.
    if (frames < 1) return;
    SInt64 d = frames;
    for (;;) {
        // The floating-point root may be off by one for large values; the two loops after it
        // settle it exactly.
        SInt64 root = SInt64(std::sqrt(double(d)));
        while (root * root > d) --root;
        while ((root + 1) * (root + 1) <= d) ++root;
        SInt64 b = root;
        while (b > 1 && d % b != 0) --b;
        // Whole-number division: d / (b * b) is columns over rows rounded down, so 2 by 5 passes
        // and 1 by 3 does not.
        if (d / (b * b) < 3) {
            *rows = SInt32(b);
            *columns = SInt32(d / b);
            return;
        }
        ++d;
    }
}

bool movie_to_structured_clone() {
    multiframe_file* f = frame_chan;
    if (!doing_frame_stack() || !f) return false;
    const SInt32 count = f->header.frame_count;
    if (count < 1) {
        alert(kNozzleEmptyAlert);
        return false;
    }
    if (!save_current_frame(f)) return false;
    SInt32 rows = 0, cols = 0;
    nozzle_grid(count, &rows, &cols);
    // Multiplied in 64 bits and checked against the limit before being narrowed to short for the
    // new document.
    const SInt64 height = SInt64(rows) * f->header.height, width = SInt64(cols) * f->header.width;
    if (height > kMaxNozzleSide || width > kMaxNozzleSide) {
        alert(kNozzleTooLargeAlert);
        return false;
    }
    if (!g_services.new_document) return false;
    if (g_services.busy_cursor) g_services.busy_cursor(true);
    canvas* doc = g_services.new_document(short(height), short(width), 0xFF000000, text(kNozzleNameText));
    if (!doc) {
        if (g_services.busy_cursor) g_services.busy_cursor(false);
        return false;
    }
    const short fh = f->header.height, fw = f->header.width;
    // Frames are loaded into a scrap of their own, so the open document keeps its picture.
    layer* cell = make_picture_scrap(fh, fw, 0xFF000000);
    if (cell) {
        std::vector<UInt32> row(static_cast<size_t>(fw));
        for (SInt32 k = 0; k < count; ++k) {
            // A frame that cannot be read is passed over, and its cell keeps the colour the new
            // document was made with.
            if (!load_frame_from_file(f, k, cell)) continue;
            // Cells fill row by row: with 4 columns, frame 6 lands in row 1, column 2, both
            // counted from 0.
            const SInt32 top = (k / cols) * fh, left = (k % cols) * fw;
            for (short y = 0; y < fh; ++y) {
                RIP_pb_get(cell->pd, y, 0, fw, row.data());
                RIP_pb_put(doc->pd, short(top + y), short(left), fw, row.data());
            }
        }
        dispose_picture_scrap(cell);
    }
    if (g_services.busy_cursor) g_services.busy_cursor(false);
    doc->paper_color = 0xFFFFFFFF;
    doc->changed = true;
    NozzleGrid grid;
    // The item count is 16 bits wide, so it stops at 32767.
    grid.rank_items[0] = SInt16(count < 32767 ? count : 32767);
    grid.item_height = fh;
    grid.item_width = fw;
    // The grid's description goes into the document's note, so the item size and count travel with
    // the picture.
    doc->note = TKVStringUTF8(nozzle_description(grid).c_str());
    if (g_services.after_new_document) g_services.after_new_document(doc);
    menu_update();
    return true;
}

void update_frames_for_tracing_paper() {
    multiframe_file* f = frame_chan;
    if (!doing_frame_stack() || !f) return;
    // The commit runs with movie_auto_drop off, and the previous value is put back straight
    // afterwards so that later moves behave as before.
    const bool drop = movie_auto_drop;
    movie_auto_drop = false;
    save_current_frame(f);
    movie_auto_drop = drop;
    establish_frame(f, f->current_frame, false);
    inval_thumbnails();
}

// ---- the menu

void process_movie_menu(short item) {
    // Items 5 and 8 do nothing. Items up to 9 need a frame stack, which is why their cases use f
    // without a test; 10 and 12 do their own checks and 11 just edits settings.
    if (item < 1 || item > 12 || item == 5 || item == 8) return;
    if (item <= 9 && !doing_frame_stack()) return;
    multiframe_file* f = frame_chan;
    switch (item) {
        case 1:
            if (add_frames_dialog(f->header.frame_count))
                add_blank_frames(movie_settings.number_new_frames,
                                 insertion_index(movie_settings.frame_location, movie_settings.frame_no + 1,
                                                 f->header.frame_count));
            break;
        case 2:
        case 3: {
            SInt32 first = 0, last = 0;
            if (!get_frame_range(item == 2 ? kDeleteFramesDialog : kEraseFramesDialog, f->header.frame_count,
                                 f->current_frame, &first, &last))
                break;
            if (item == 2)
                delete_frames(first, last - first + 1);
            else
                erase_frames(first, last - first + 1);
            break;
        }
        case 4: {
            SInt32 n = 0;
            if (!goto_frame_dialog(f->header.frame_count, f->current_frame, &n)) break;
            goto_frame_with_clone_source(n, false);
            break;
        }
        case 6:
            f->clear_new_frames = !f->clear_new_frames;
            menu_update();
            break;
        case 7:
            if (get_insert_point(f->header.frame_count))
                insert_movie(insertion_index(movie_settings.insert_point_location, movie_settings.insert_frame + 1,
                                             f->header.frame_count));
            break;
        case 9: {
            const short script = g_services.choose_script ? g_services.choose_script() : -1;
            // A negative number means that no script was chosen.
            if (script < 0) break;
            modal(true);
            apply_session_to_movie(script);
            modal(false);
            break;
        }
        case 10:
            multiframe_play_stroke();
            break;
        case 11:
            get_frame_grain_position();
            break;
        case 12:
            set_movie_clone_source();
            break;
        default:
            break;
    }
}
