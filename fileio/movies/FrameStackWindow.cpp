/*
 * Draws the window of the current frame stack, turns presses in it into frame moves and plays the
 * stack as a movie. The state shared is frame_chan, with its current_frame and current_sheet, and
 * the globals of the window, which are set by make_frame_stack_window and cleared by
 * dispose_frame_stack_window. A press arrives in FRA__process_item, which follows the mouse and
 * then asks for a move; goto_frame commits the frame being left, establishes the new one, marks
 * the items for redraw and drops the undo history. Playback bypasses that path: after one commit
 * it loads frames straight into the document, and a closing goto_frame brings document, sheets and
 * thumbnails back in step.
 */
#include "fileio/movies/FrameStackWindow.h"

#include <algorithm>
#include <string>

#include "commands/handlers/IrregularCommands.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoStore.h"
#include "fileio/formats/Movies.h"
#include "fileio/movies/MovieCommands.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MacWindows.h"
#include "window/objects/WindowObjects.h"

DialogRef fs_window = nullptr;
WindowObject* fs_object = nullptr;
// The sheet count the open window was built for, -1 without a window; a stack with another count
// needs another dialog.
short fs_window_sheets = -1;
slider* fps_slider = nullptr;
// Frames per second in 16.16, so 25 << 16 is 25. It outlives the window, and a stack that keeps no
// rate plays at whatever was set last.
SInt32 FPS_value = 25 << 16;
// True while a step button is held with the mouse inside it. FS_draw_item_proc reads them, so a
// redraw in the middle of a repeat keeps the button pressed.
bool page_up_down = false, page_down_down = false;

namespace {

// Entries may be null, so each is tested before its call.
FrameStackWindowServices g_services;

// Pictures of the window, 'L3PC' kPictureBase + n.
constexpr short kPictureBase = 9700;
constexpr short kMarkPicture = 6;
constexpr short kPlayingPicture = 21;
// The button pictures, normal and pressed, of items 3 to 8.
constexpr short kButtonPictures[6][2] = {{17, 18}, {15, 16}, {11, 12}, {9, 10}, {13, 14}, {19, 20}};
constexpr short kShadowWidth = 4;
constexpr short kOutOfMemoryAlert = 11;
// Ticks a step button is held before it repeats.
constexpr UInt32 kRepeatDelay = 12;
// Texts of the frame-stack list.
constexpr short kRateLabel = 6, kRateFormat = 7, kFrameFormat = 8, kCountFormat = 9;

class FrameStackObject : public WindoidObject {
public:
    FrameStackObject() : WindoidObject(kWindowObjectFrameStack | kWindoidKindBits) {}
    void process_item(short item, EventRecord* event) override { FRA__process_item(this, item, event); }
    // The press is local to the window: the item under it takes it.
    void mouse_down_event(EventRecord* event) override {
        DialogRef d = GetDialogFromWindow(window());
        if (!event || !d) return;
        for (short item = 1; item <= CountDITL(d); ++item) {
            DialogItemType type = 0;
            Handle h = nullptr;
            Rect box;
            GetDialogItem(d, item, &type, &h, &box);
            if (PtInRect(event->where, &box)) {
                process_item(item, event);
                return;
            }
        }
    }
    // The window closes with its document.
    void go_away() override {}
};

std::string text(short index) { return g_services.text ? g_services.text(index) : std::string(); }

// Puts the value in place of the first %d: "Frame %d" with 3 gives "Frame 3". An empty format
// gives the bare number, and a format without %d comes back unchanged.
std::string formatted(short index, long value) {
    std::string f = text(index);
    const size_t at = f.find("%d");
    if (at == std::string::npos) return f.empty() ? std::to_string(value) : f;
    return f.replace(at, 2, std::to_string(value));
}

void menu_update() {
    if (g_services.menu_update) g_services.menu_update();
}

// The empty rectangle returned without a window contains no point, so hit tests against it fail.
Rect item_box(short item) {
    Rect r{0, 0, 0, 0};
    if (!fs_window) return r;
    DialogItemType type = 0;
    Handle h = nullptr;
    GetDialogItem(fs_window, item, &type, &h, &r);
    return r;
}

// Takes just the top left corner from the rectangle and the size from the picture, which is why
// callers may leave bottom and right at 0.
void draw_picture_at(short n, const Rect& at) {
    pic_handle pic = get_pic_resource(short(kPictureBase + n));
    if (!pic) return;
    Rect r{at.top, at.left, short(at.top + pic_height(pic)), short(at.left + pic_width(pic))};
    draw_pic(pic, &r);
}

// Valid for the button items kFSStart to kFSEnd alone, as the item indexes the table. While a
// movie plays, the released play button has a picture of its own.
short button_picture(short item, bool pressed) {
    if (item == kFSPlay && movie_playing && !pressed) return kPlayingPicture;
    return kButtonPictures[item - kFSStart][pressed ? 1 : 0];
}

void draw_button(short item, bool pressed) {
    if (!fs_window) return;
    SetPortDialogPort(fs_window);
    draw_picture_at(button_picture(item, pressed), item_box(item));
}

// Sheet s shows this frame.
SInt32 sheet_frame(const multiframe_file* f, short s) { return f->current_frame - f->current_sheet + s; }

void draw_thumbnail(short s, const Rect& box) {
    multiframe_file* f = frame_chan;
    // With current_frame 10 on current_sheet 2, sheet 0 shows frame 8 and sheet 4 frame 12.
    const SInt32 frame = sheet_frame(f, s);
    const std::vector<UInt32>& t = f->sheets[s].thumbnail;
    // Sheets before the first frame or past the last are blank, the new-frame slot among them. The
    // size test keeps CopyBits from reading beyond the vector when a thumbnail is absent or was
    // made for other dimensions.
    if (frame < 0 || frame >= f->header.frame_count || t.size() != size_t(f->thumb_height) * size_t(f->thumb_width)) {
        EraseRect(&box);
        return;
    }
    PixMapHandle pm = NewPixMap();
    if (!pm) return;
    // The pixmap is given the address of the sheet's own pixels, so the thumbnail must not be
    // resized before the pixmap is disposed of.
    SetPixMapBounds(pm, reinterpret_cast<Ptr>(const_cast<UInt32*>(t.data())), f->thumb_height,
                    f->thumb_width, SInt32(f->thumb_width) * 4);
    const Rect from{0, 0, f->thumb_height, f->thumb_width};
    const Rect to{box.top, box.left, short(box.top + f->thumb_height), short(box.left + f->thumb_width)};
    CopyBits(reinterpret_cast<const BitMap*>(*pm), GetPortBitMapForCopyBits(GetDialogPort(fs_window)),
             &from, &to, srcCopy, nullptr);
    DisposePixMap(pm);
    // The shadow along the right and bottom edges.
    const short right = to.right, bottom = to.bottom;
    draw_picture_at(1, Rect{to.top, right, 0, 0});
    // The strips start below the corner picture and are drawn one pixel row at a time: a thumbnail
    // 60 high takes 56 of them. The bottom edge does the same with columns, leaving its first 4
    // pixels to picture 5.
    for (short v = short(to.top + kShadowWidth); v < bottom; ++v) draw_picture_at(2, Rect{v, right, 0, 0});
    draw_picture_at(3, Rect{bottom, right, 0, 0});
    for (short h = short(to.left + kShadowWidth); h < right; ++h) draw_picture_at(4, Rect{bottom, h, 0, 0});
    draw_picture_at(5, Rect{bottom, to.left, 0, 0});
}

void set_item_text(short item, const std::string& s) {
    if (fs_window) SetDialogItemString(fs_window, item, s);
}

void inval_item(short item) {
    if (!fs_window) return;
    const Rect r = item_box(item);
    InvalWindowRect(GetDialogWindow(fs_window), &r);
}

}  // namespace

// Follows any change of the document's frame. The undo and redo entries were recorded on the frame
// just left and would be applied to the wrong picture if they stayed.
void after_frame_change(multiframe_file* file) {
    canvas* doc = file ? file->document : nullptr;
    if (!doc) return;
    if (g_services.drop_selection) g_services.drop_selection(doc);
    doc->Invalidate();
    if (g_services.update_title) g_services.update_title(doc);
    dispose_undo_queue(&doc->undo_queue);
    dispose_undo_queue(&doc->redo_queue);
}

namespace {

// Whether the mouse is over the box of the window now (the window may have gone meanwhile).
bool mouse_in(const Rect& box) {
    if (!fs_window) return false;
    Point p;
    // GetMouse answers in the coordinates of the current port, so the port must be set first.
    SetPortDialogPort(fs_window);
    GetMouse(&p);
    return PtInRect(p, &box);
}

// Follows the press in a button until its release, drawn pressed while the mouse is inside;
// true when it was released inside.
bool track_button(short item) {
    // Read once before the loop, so that the tracking does not depend on the window still being
    // there.
    const Rect box = item_box(item);
    bool inside = true;
    draw_button(item, true);
    while (WaitMouseUp()) {
        const bool now = mouse_in(box);
        if (now != inside) draw_button(item, now);
        inside = now;
    }
    // The mouse may have moved between the last pass of the loop and the release, so its place is
    // read again.
    inside = mouse_in(box);
    draw_button(item, false);
    return inside;
}

// A step button repeats its step while held, once it has been held for a fifth of a second.
void track_step(short item) {
    const Rect box = item_box(item);
    // Bound to the global itself, so the drawing procedure sees the changes made during the hold.
    bool& pressed = item == kFSBack ? page_down_down : page_up_down;
    const UInt32 start = TickCount();
    bool stepped = false;
    pressed = true;
    draw_button(item, true);
    while (WaitMouseUp()) {
        const bool inside = mouse_in(box);
        if (inside != pressed) {
            pressed = inside;
            draw_button(item, inside);
        }
        // Ticks run at 60 a second, so 12 make the fifth of a second. The unsigned difference
        // stays right when the tick count wraps. Past the delay, each pass of the loop with the
        // mouse inside takes another step, with no further wait.
        if (inside && TickCount() - start > kRepeatDelay) {
            item == kFSBack ? frame_page_down() : frame_page_up(true);
            stepped = true;
            // The step has only marked items for redraw; drawing here shows them while the loop
            // still holds control.
            if (fs_window) DrawDialog(fs_window);
        }
    }
    const bool inside = mouse_in(box);
    pressed = false;
    draw_button(item, false);
    // A short click takes its one step at the release; a hold that has already repeated takes no
    // extra one.
    if (inside && !stepped) item == kFSBack ? frame_page_down() : frame_page_up(true);
}

// The menus are brought up to date even when the move fails, the thumbnails only when it succeeds.
void move_and_follow(SInt32 target, bool clearing) {
    if (goto_frame_with_clone_source(target, clearing)) inval_thumbnails();
    menu_update();
}

}  // namespace

// The table is copied, so the caller's need not outlive the call; null puts back a table of empty
// entries.
void install_frame_stack_window_services(const FrameStackWindowServices* services) {
    g_services = services ? *services : FrameStackWindowServices{};
}

// Each sheet count from 3 to 5 has its own dialog; any other count gets 167.
short frame_stack_dialog_id(short sheets) {
    switch (sheets) {
        case 3: return 166;
        case 4: return 165;
        case 5: return 164;
        default: return 167;
    }
}

// Writes a Pascal string: a length byte, then at most 255 characters, so out needs room for 256
// bytes. Adding 0x8000 rounds the 16.16 value to the nearest whole rate: 25.5 reads as 26.
void fps_report_proc(long value, unsigned char* out, bool) {
    const std::string s = formatted(kRateFormat, (value + 0x8000) >> 16);
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::copy(s.begin(), s.begin() + out[0], out + 1);
}

// The tick, counted from the start of a pass, at which frame i is due, rounded to the nearest.
// Working from i instead of adding up intervals keeps rounding errors from piling up: at 25 frames
// a second, frames 1, 2, 3 and 5 are due at 2, 5, 7 and 12. The product is taken in 64 bits
// because 60 × i can exceed 32.
UInt32 frame_due_ticks(SInt32 i, short fps) {
    if (fps < 1) fps = 1;
    return UInt32((60 * SInt64(i) + fps / 2) / fps);
}

// ---- the window

// Where the window opens: where it was last left, or else beside the movie's window (right of
// it, else left of it, else below it, on the screen) so that it covers none of the frame.
namespace {
Point opening_place(WindowRef w) {
    const Point kept = frame_stack_position();
    canvas* doc = canvas::main_buffer;
    Rect movie{0, 0, 0, 0}, own{0, 0, 0, 0}, content{0, 0, 0, 0}, screen{0, 0, 0, 0};
    if (frame_stack_position_kept() || !doc || !doc->window ||
        GetWindowBounds(doc->window, kWindowStructureRgn, &movie) != noErr ||
        GetWindowBounds(w, kWindowStructureRgn, &own) != noErr ||
        GetWindowBounds(w, kWindowContentRgn, &content) != noErr ||
        GetAvailableWindowPositioningBounds(nullptr, &screen) != noErr)
        return kept;
    constexpr short kGap = 8;
    const int width = own.right - own.left, height = own.bottom - own.top;
    // The upper bound is raised to the screen's top when the window is taller than the screen,
    // since std::clamp needs bounds in order.
    const int top = std::clamp<int>(movie.top, screen.top, std::max<int>(screen.top, screen.bottom - height));
    const int places[][2] = {{movie.right + kGap, top}, {movie.left - kGap - width, top}, {movie.left, movie.bottom + kGap}};
    // Places are tested with the whole window, borders included, but the answer is the corner of
    // its content, which MoveWindow expects; hence the offset between the two rectangles. With the
    // movie's right edge at 600 and a window 200 wide, the first place spans 608 to 808.
    for (const auto& p : places)
        if (p[0] >= screen.left && p[1] >= screen.top && p[0] + width <= screen.right && p[1] + height <= screen.bottom)
            return Point{short(p[1] + content.top - own.top), short(p[0] + content.left - own.left)};
    return kept;
}
}  // namespace

// Needs frame_chan set. A window built for the same number of sheets is kept and redrawn;
// otherwise the old one goes first, handing on its position.
void make_frame_stack_window() {
    multiframe_file* f = frame_chan;
    if (!f) return;
    if (fs_window && fs_window_sheets == f->sheet_count) {
        WindowRef w = GetDialogWindow(fs_window);
        Rect whole{0, 0, 0, 0};
        GetWindowPortBounds(w, &whole);
        InvalWindowRect(w, &whole);
        inval_thumbnails();
        return;
    }
    if (fs_window) dispose_frame_stack_window();
    // A stack that keeps its rate (one made from a movie) plays at it.
    if (f->header.rate > 0) FPS_value = std::clamp<SInt32>(f->header.rate, 1L << 16, 40L << 16);
    // The window pointer of -1 asks for a place in front of the other windows.
    fs_window = GetNewDialog(frame_stack_dialog_id(f->sheet_count), nullptr, reinterpret_cast<WindowRef>(-1));
    if (!fs_window) {
        if (g_services.stop_alert) g_services.stop_alert(kOutOfMemoryAlert);
        return;
    }
    WindowRef w = GetDialogWindow(fs_window);
    const Point at = opening_place(w);
    MoveWindow(w, at.h, at.v, true);
    // Every sheet has three consecutive items: thumbnail, number and mark. Five sheets therefore
    // end at kFSFirstThumbnail + 14.
    const short last = short(kFSFirstThumbnail + 3 * f->sheet_count - 1);
    for (short item = kFSStart; item <= last; ++item) {
        if (item > kFSFirstThumbnail && (item - kFSFirstThumbnail) % 3 == 1) continue;  // numbers
        DialogItemType type = 0;
        Handle h = nullptr;
        Rect r;
        GetDialogItem(fs_window, item, &type, &h, &r);
        // For a user item the handle is its drawing procedure. The numbers are skipped above
        // because they are text items, set through set_item_text.
        SetDialogItem(fs_window, item, type, reinterpret_cast<Handle>(&FS_draw_item_proc), &r);
    }
    fs_object = new FrameStackObject;
    attach_object(w, fs_object);
    // The slider leaves room for its label on the left and its widest readout on the right.
    const Rect r = item_box(kFSSlider);
    const std::string label = text(kRateLabel);
    Str255 label_text, widest;
    label_text[0] = UInt8(std::min<size_t>(label.size(), 255));
    std::copy(label.begin(), label.begin() + label_text[0], label_text + 1);
    fps_report_proc(40L << 16, widest, true);
    constexpr short kSliderFont = 3, kSliderSize = 9, kGap = 4;
    const short left = short(slider_space_string(label_text, kSliderFont, kSliderSize) + kGap);
    const short right = short(slider_space_string(widest, kSliderFont, kSliderSize) + kGap);
    Rect bar{short(r.top + 1), short(r.left + left), short(r.bottom - 1), short(r.right - right)};
    // The slider works on FPS_value through its address, so the rate needs no copying back after a
    // drag.
    fps_slider = make_slider(&bar, 1L << 16, 40L << 16, &FPS_value, fs_window, nullptr,
                             label.empty() ? nullptr : label.c_str(), fps_report_proc, 1L << 16);
    inval_thumbnails();
    ShowWindow(w);
    fs_window_sheets = f->sheet_count;
}

void dispose_frame_stack_window() {
    if (!fs_window) return;
    WindowRef w = GetDialogWindow(fs_window);
    Rect bounds{0, 0, 0, 0};
    // The content's corner is kept, the same point MoveWindow is given when the window opens
    // again.
    if (GetWindowBounds(w, kWindowContentRgn, &bounds) == noErr)
        set_frame_stack_position(Point{bounds.top, bounds.left});
    // The slider and the window object go before the dialog they belong to. The globals are
    // cleared because tracking loops and drawing code test them to learn that the window has gone.
    dispose_slider(fps_slider);
    fps_slider = nullptr;
    delete fs_object;
    fs_object = nullptr;
    DisposeDialog(fs_window);
    fs_window = nullptr;
    fs_window_sheets = -1;
}

void FS_draw_item_proc(DialogRef dialog, DialogItemIndex item) {
    multiframe_file* f = frame_chan;
    if (!fs_window || dialog != fs_window || !f) return;
    SetPortDialogPort(fs_window);
    const Rect box = item_box(item);
    if (item >= kFSStart && item <= kFSEnd) {
        const bool pressed = (item == kFSBack && page_down_down) || (item == kFSForward && page_up_down);
        draw_picture_at(button_picture(item, pressed), box);
    } else if (item == kFSSlider) {
        if (fps_slider) draw_slider(fps_slider);
    } else if (item >= kFSFirstThumbnail) {
        // Item kFSFirstThumbnail + 8 gives sheet 2 with remainder 2, its mark; + 6 gives the same
        // sheet with remainder 0, its thumbnail.
        const short s = short((item - kFSFirstThumbnail) / 3);
        if (s >= f->sheet_count) return;
        if ((item - kFSFirstThumbnail) % 3 == 0)
            draw_thumbnail(s, box);
        else if (s == f->current_sheet)
            draw_picture_at(kMarkPicture, box);
        else
            EraseRect(&box);
    }
}

void inval_thumbnails() {
    multiframe_file* f = frame_chan;
    if (!fs_window || !f) return;
    // The new-frame slot is numbered and counted as if it existed. With 10 frames, current_frame
    // 10 and current_sheet 2 of 5, the sheets read 9, 10, 11, --- and ---, and the count reads 11.
    const bool new_slot = f->current_frame == f->header.frame_count;
    for (short s = 0; s < f->sheet_count && s < kFrameStackMaxSheets; ++s) {
        inval_item(frame_stack_thumbnail_item(s));
        inval_item(frame_stack_mark_item(s));
        const SInt32 n = sheet_frame(f, s) + 1;
        const bool shown = (n >= 1 && n <= f->header.frame_count) || (s == f->current_sheet && new_slot);
        set_item_text(frame_stack_number_item(s), shown ? std::to_string(n) : "---");
    }
    inval_index_only();
    set_item_text(kFSCountText, formatted(kCountFormat, f->header.frame_count + (new_slot ? 1 : 0)));
}

// Light enough for playback, where the frame number changes constantly but the thumbnails stay as
// they were.
void inval_index_only() {
    if (fs_window && frame_chan) set_item_text(kFSFrameText, formatted(kFrameFormat, frame_chan->current_frame + 1));
}

void frame_stack_follows_document(canvas* doc) {
    multiframe_file* f = doc ? doc->frame_stack : nullptr;
    // Nothing to do when the stack is already the current one, unless its window is missing, which
    // is then tried again.
    if (f == frame_chan && (!f || fs_window)) return;
    // Set before the window is made, because make_frame_stack_window and the drawing read
    // frame_chan.
    frame_chan = f;
    if (f) {
        make_frame_stack_window();
        inval_thumbnails();
    } else {
        dispose_frame_stack_window();
    }
}

// ---- clicks

void FRA__process_item(WindowObject*, short item, EventRecord* event) {
    multiframe_file* f = frame_chan;
    // Presses count only while the current document is the one this stack belongs to.
    if (!f || !canvas::main_buffer || canvas::main_buffer->frame_stack != f) return;
    switch (item) {
        case kFSStart:
            if (track_button(item)) frame_goto_start();
            break;
        case kFSEnd:
            if (track_button(item)) frame_goto_end();
            break;
        case kFSStop:
            track_button(item);  // stops playback only while it runs
            break;
        case kFSPlay:
            if (!track_button(item)) break;
            // Set before the button is drawn, so that it takes the playing picture; frame_movie
            // returns only when playback has ended.
            movie_playing = true;
            draw_button(kFSPlay, false);
            frame_movie();
            movie_playing = false;
            draw_button(kFSPlay, false);
            break;
        case kFSBack:
        case kFSForward:
            track_step(item);
            break;
        case kFSSlider:
            if (fps_slider && event && pt_in_slider(event->where, fps_slider)) {
                Point at = event->where;
                track_slider(fps_slider, &at);
            }
            break;
        default: {
            if (item < kFSFirstThumbnail || (item - kFSFirstThumbnail) % 3 != 0) break;
            const short s = short((item - kFSFirstThumbnail) / 3);
            // Worked out before current_sheet changes, as it depends on it.
            const SInt32 frame = sheet_frame(f, s);
            if (s >= f->sheet_count || s == f->current_sheet || frame < 0 || frame >= f->header.frame_count)
                break;
            // The frame being left is committed before the sheets are laid out anew.
            if (!save_current_frame(f)) break;
            // Making the pressed sheet the current one keeps the row of frames still. From frame
            // 10 on sheet 2, a press on sheet 4 goes to frame 12 there, and sheet 0 shows frame 8
            // before and after. The sheets are laid out again because the current one is the
            // document itself and the rest are scrap pictures.
            f->current_sheet = s;
            init_sheets(f, f->document);
            move_and_follow(frame, false);
            inval_thumbnails();  // the sheets were laid out anew even if the move failed
            break;
        }
    }
}

// ---- moves

bool goto_frame(multiframe_file* file, SInt32 index, bool clearing_allowed) {
    // The commit comes first: establishing another frame replaces the document's pixels. If it
    // fails, the move is given up and the current frame stays.
    if (!file || !save_current_frame(file)) return false;
    if (index < 0) index = 0;
    // Compared after the commit, which may have appended the new-frame slot and raised the count.
    // With 10 frames and the slot at 10 just appended, a target of 11 is valid and is the next new
    // slot.
    if (index > file->header.frame_count) index = file->header.frame_count;
    if (file->document) {
        establish_frame(file, index, clearing_allowed);
        if (file == frame_chan) inval_thumbnails();
        after_frame_change(file);
    }
    return true;
}

void frame_page_down() {
    multiframe_file* f = frame_chan;
    if (!f) return;
    if (f->current_frame != 0) move_and_follow(f->current_frame - 1, false);
    else menu_update();
}

void frame_page_up(bool clearing_allowed) {
    multiframe_file* f = frame_chan;
    if (!f) return;
    if (f->current_frame <= f->header.frame_count) move_and_follow(f->current_frame + 1, clearing_allowed);
}

void frame_goto_start() {
    if (frame_chan) move_and_follow(0, false);
}

void frame_goto_end() {
    multiframe_file* f = frame_chan;
    if (!f) return;
    if (f->header.frame_count >= 1) move_and_follow(f->header.frame_count - 1, false);
    else menu_update();
}

void frame_goto_new_frame_at_end() {
    if (frame_chan) move_and_follow(frame_chan->header.frame_count, true);
}

// ---- playback

namespace {

// Back returns to the frame shown before playback; Keep stays on the one reached.
enum class Stop { None, Back, Keep };

// A stop asked for since the last look: a cancel key, or a release inside the stop button
// after a press in it (Option held at the press keeps the frame shown). Other presses are
// taken and ignored.
Stop look_for_stop() {
    if (CheckEventQueueForUserCancel()) {
        // Waiting clicks and keys are thrown away so that they do not act on the document once
        // playback has ended.
        FlushEvents(mDownMask | mUpMask | keyDownMask, 0);
        return Stop::Back;
    }
    EventRecord e;
    if (!GetNextEvent(mDownMask, &e) || !fs_window) return Stop::None;
    WindowRef w = nullptr;
    FindWindow(e.where, &w);
    if (w != GetDialogWindow(fs_window)) return Stop::None;
    // GlobalToLocal converts into the current port, so this must precede it; e.where is in screen
    // coordinates.
    SetPortDialogPort(fs_window);
    Point p = e.where;
    GlobalToLocal(&p);
    const Rect box = item_box(kFSStop);
    if (!PtInRect(p, &box)) return Stop::None;
    FlushEvents(keyDownMask, 0);
    // Playback stands still while the button is followed. If the release falls outside, the frames
    // now overdue are shown without waiting until the clock is caught up.
    if (!track_button(kFSStop)) return Stop::None;
    return (e.modifiers & optionKey) ? Stop::Keep : Stop::Back;
}

}  // namespace

bool frame_movie() {
    multiframe_file* f = frame_chan;
    // Loading frames overwrites the document's pixels, so unsaved work on the current frame must
    // reach the file first.
    if (!f || !save_current_frame(f)) return false;
    canvas* doc = f->document;
    const SInt32 start = f->current_frame;
    const bool tracing = frame_stack_file_services().tracing_paper_on && frame_stack_file_services().tracing_paper_on();
    if (tracing && g_services.set_tracing_paper) g_services.set_tracing_paper(false);
    if (g_services.modal_menus) g_services.modal_menus(true);
    // Taken once, so the rate holds for the whole playback; 23.976 plays as 24.
    const short fps = short((FPS_value + 0x8000) >> 16);
    // A stack without frames has nothing to play; one whose frames cannot be read stops after
    // a pass that showed none.
    bool done = f->header.frame_count < 1 || !doc;
    while (!done) {
        // Each pass restarts the clock that its frames are timed by.
        const UInt32 pass = TickCount();
        bool shown_any = false;
        for (SInt32 i = 0; i < f->header.frame_count && !done; ++i) {
            f->current_frame = i;
            const bool loaded = load_frame_from_file(f, i, doc);
            shown_any = shown_any || loaded;
            inval_index_only();
            // The frame is loaded before the wait, so reading time comes out of the interval
            // instead of adding to it. The wait compares a signed difference, which stays right
            // when the tick count wraps; a late frame is shown at once, not skipped.
            const UInt32 due = pass + frame_due_ticks(i, fps);
            while (SInt32(due - TickCount()) > 0) Delay(1, nullptr);
            // A frame that cannot be loaded leaves the previous one on screen but still takes its
            // time.
            if (loaded && g_services.draw_document) g_services.draw_document(doc);
            switch (look_for_stop()) {
                case Stop::Back: f->current_frame = start; done = true; break;
                case Stop::Keep: done = true; break;
                case Stop::None: break;
            }
        }
        if (!shown_any) {
            f->current_frame = start;
            done = true;
        }
    }
    // The pixels shown are the frame they were loaded from, so going there commits nothing new.
    doc = f->document;
    // After Back, current_frame is the starting frame while the document still holds the pixels of
    // another; committing them would overwrite the starting frame with the wrong picture.
    if (doc) doc->changed = false;
    draw_button(kFSPlay, false);
    if (tracing && g_services.set_tracing_paper) g_services.set_tracing_paper(true);
    // Playback left the sheets, thumbnails and undo history untouched; this reloads the frame and
    // brings them into line.
    goto_frame(f, f->current_frame, false);
    if (g_services.modal_menus) g_services.modal_menus(false);
    menu_update();
    return true;
}
