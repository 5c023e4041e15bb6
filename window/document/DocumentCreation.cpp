/*
 * Makes documents and their windows, keeps the list of open ones, switches between them and works
 * out the rectangles that windows open in and zoom to. A new document passes from new_file through
 * new_canvas to make_edit_window, which owns it from then on and disposes of it if a step fails.
 * The current document is held twice, as canvas::main_buffer and as the current LmvrEditArea;
 * goto_buffer sets both together, and make_buffer_active wraps that switch in the state-change
 * hooks, which may refuse it. Requests to the layers above go through g_services, whose entries
 * may be null and are tested before each call.
 */
#include "window/document/DocumentCreation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "color/management/CMDocument.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "window/display/Monitors.h"
#include "window/document/EditArea.h"
#include "window/document/SavePortHelper.h"
#include "window/document/Zoom.h"
#include "window/frame/DocControls.h"
#include "window/frame/DocSlider.h"
#include "window/frame/DocWindow.h"
#include "window/objects/WindowObjects.h"

// make_edit_window appends here once the window is complete. make_hidden_source_document does not,
// so cascading, inval_all_buffers and close_all_documents pass its documents over.
std::vector<canvas*> buffers;
SInt16 untitled_index = 1;

namespace {

DocumentCreationServices g_services;
const DocumentCreationServices& svc() { return g_services; }

short nSelectionMode = 2;
short nWandSelectionMode = 2;

constexpr WindowAttributes kDocumentWindowAttributes = 0x1200001F;
// Must stay in falling order: get_default_window_rect takes the first level that fits, which is
// then also the largest. The levels multiply the picture's size at its view scale, not its plain
// pixel size.
constexpr float kZoomLevels[] = {1.0f, 2.0f / 3.0f, 0.5f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f,
                                 0.125f, 1.0f / 12.0f, 0.0625f, 0.05f, 0.0425f};
// The Brush Creator's margins around its picture: left and right, top and bottom.
constexpr short kBrushCreatorWidthExtra = 380 + 9, kBrushCreatorHeightExtra = 34 + 34;
constexpr short kPaletteToolbox = 1, kPalettePropertyBar = 3, kFirstDockedPalette = 6;
// How far from the screen's edge a palette still stands at it; how far from the room's right
// edge a palette column still stands docked there (beyond the palettes' snapping).
constexpr short kEdgeReach = 10, kDockedReach = 42;

short stop_alert(short id) { return svc().stop_alert ? svc().stop_alert(id) : 1; }

// On false r may be untouched, so callers read it only after true.
bool palette(short n, Rect* r) { return svc().palette_bounds && svc().palette_bounds(n, r); }

// The view scale is 16.16, and 0 counts as not set yet and is read as 1.0. reset_standard_state
// divides by the result, so a 0 must not get through.
Fixed scale_of(const canvas& c) { return c.view_scale ? c.view_scale : 0x10000; }

// Scales a length by a 16.16 factor and rounds to the nearest pixel: 101 at 0x8000 (one half) is
// 50.5 and gives 51. The product is formed in 64 bits and capped at 32767 before the cast, which
// would otherwise wrap to a negative length.
short fixed_length(short n, Fixed scale) {
    return short(std::min<SInt64>(32767, (SInt64(n) * scale + 0x8000) >> 16));
}

// Size of the upright box around the picture as the view turns it, in pixels at a scale of 1.0,
// since the view scale is not applied. The four corners go through the matrix and the spread of
// their coordinates is the answer. A 300 by 200 picture turned a quarter (cs 0, sn 0x10000) has x
// from 0 to 200 and y from -300 to 0, so width is 200 and height 300. Without an area both are 0,
// which zoom_to_fit takes as nothing to fit.
void picture_needed_size(const LmvrEditArea* area, short& height, short& width) {
    height = width = 0;
    if (!area) return;
    const canvas& c = *area->GetCanvas();
    const SInt64 W = SInt64(c.width) << 16, H = SInt64(c.height) << 16;
    // A 0 in entry 0 has two meanings. With entry 1 set it is the true cosine of a quarter turn
    // and must stay 0; with entry 1 also 0 the matrix was never filled in, and 1.0 stands in for
    // it.
    const SInt64 cs = c.view_matrix[0] ? c.view_matrix[0] : (c.view_matrix[1] ? 0 : 0x10000);
    const SInt64 sn = c.view_matrix[1];
    const SInt64 xs[4] = {0, (W * cs) >> 16, (H * sn) >> 16, ((W * cs) >> 16) + ((H * sn) >> 16)};
    const SInt64 ys[4] = {0, (W * -sn) >> 16, (H * cs) >> 16,
                          ((W * -sn) >> 16) + ((H * cs) >> 16)};
    const auto [minX, maxX] = std::minmax_element(xs, xs + 4);
    const auto [minY, maxY] = std::minmax_element(ys, ys + 4);
    // A started pixel counts as a whole one, so a turned picture's corner is not cut off.
    width = short(std::min<SInt64>(32767, (*maxX - *minX + 0xFFFF) >> 16));
    height = short(std::min<SInt64>(32767, (*maxY - *minY + 0xFFFF) >> 16));
}

// A new window placed where an open document window already is goes a step down and to the
// right of it, and on from there, so that none hides another exactly; back to the first place
// when the steps would leave the room windows have.
constexpr short kCascadeStep = 22;

// r is compared with the content bounds of the open windows, so it must be a content rectangle
// too. A place is taken when top and left are both less than 11 pixels from a window's: with r at
// (100, 100) and a window at (105, 95), r moves to (122, 122), which that window no longer blocks.
void cascade_from_open_windows(Rect& r) {
    Rect room;
    GetMaxEditWindowRect(room);
    const Rect first = r;
    // Places lie 22 pixels apart and a window blocks less than 11 to either side, so one window
    // can block at most one place. Among buffers.size() + 1 places at least one is therefore free,
    // and the loop needs no more turns.
    for (size_t step = 0; step <= buffers.size(); ++step) {
        bool taken = false;
        for (canvas* c : buffers) {
            Rect w;
            if (c->window && IsValidWindowPtr(c->window) &&
                GetWindowBounds(c->window, kWindowContentRgn, &w) == noErr &&
                std::abs(w.top - r.top) < kCascadeStep / 2 &&
                std::abs(w.left - r.left) < kCascadeStep / 2)
                taken = true;
        }
        if (!taken) return;
        OffsetRect(&r, kCascadeStep, kCascadeStep);
        if (r.bottom > room.bottom || r.right > room.right) {
            r = first;
            return;
        }
    }
}

void deactivate(LmvrEditArea* area) {
    if (area && area->GetWindow() && IsValidWindowPtr(area->GetWindow()))
        HiliteWindow(area->GetWindow(), false);
}

}  // namespace

// The table is copied, so the caller's need not outlive the call. Null puts back the empty table,
// with every service unset.
void install_document_creation_services(const DocumentCreationServices* services) {
    g_services = services ? *services : DocumentCreationServices{};
}

const DocumentCreationServices& document_creation_services() { return g_services; }

// Fills the counter into each {0} of the template, so with the built-in text and an index of 3 the
// name is Untitled-3 and the next one Untitled-4. The counter moves on with each call, even if the
// document is not made afterwards, so asking for a name just to look at it uses up a number.
TKVStringUTF8 get_untitled_name() {
    std::string text = svc().interface_string
                           ? std::string(svc().interface_string(
                                 "File New Dialog|Default Document Name"))
                           : std::string();
    if (text.empty()) text = "Untitled-{0}";
    const std::string number = std::to_string(untitled_index);
    untitled_index = SInt16(untitled_index + 1);
    // The search goes on behind the number just inserted, so replaced text is not scanned again.
    for (size_t at = text.find("{0}"); at != std::string::npos;
         at = text.find("{0}", at + number.size()))
        text.replace(at, 3, number);
    return TKVStringUTF8(text.c_str());
}

canvas* new_canvas(short width, short height, double resolution, short widthUnit,
                   short heightUnit, short resolutionUnit, unsigned long paperColour,
                   const TKVStringUTF8& path, bool waitCursor) {
    // Sides are checked before anything is allocated, so a refusal leaves nothing to undo.
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        return nullptr;
    // The paper is kept as 24 bits without alpha, while the picture is filled with the same colour
    // made opaque: 0x12FFEEDD is stored as 0x00FFEEDD and filled as 0xFFFFEEDD.
    const UInt32 paper = UInt32(paperColour) & 0x00FFFFFFu;
    // make_picture takes the height first, the reverse of this function's own order. Both are
    // shorts, so the compiler would not notice a swap.
    canvas* c = make_picture(height, width, path, 0xFF000000u | paper, waitCursor);
    if (!c) return nullptr;
    c->resolution = float(resolution);
    c->width_unit = widthUnit;
    c->height_unit = heightUnit;
    c->resolution_unit = c->resolution_unit_2 = resolutionUnit;
    c->selection_state = 0;
    std::fill(std::begin(c->selection_flags), std::end(c->selection_flags), UInt8(0));
    c->paper_color = paper;
    if (svc().current_paper)
        if (Handle paper_texture = svc().current_paper()) c->setPaperTexture(paper_texture);
    return c;
}

bool new_file(short width, short height, double resolution, short widthUnit, short heightUnit,
              short resolutionUnit, unsigned long paperColour, int brushCreator,
              const TKVStringUTF8* name) {
    TKVStringUTF8 title;
    if (brushCreator > 0) {
        // Zeroed so that without the string service the length byte is 0 and the title comes out
        // empty instead of being read from uninitialized memory.
        Str255 text = {0};
        if (document_services().get_index_string)
            document_services().get_index_string(text, kBrushCreatorNameStrings, 1);
        // A Pascal string: byte 0 holds the length and the characters start at byte 1, with no
        // terminator to rely on.
        title = TKVStringUTF8(std::string(reinterpret_cast<const char*>(text + 1), text[0]).c_str());
    } else if (name && name->Length() > 0) {
        title = *name;
    } else {
        title = get_untitled_name();
    }
    // A new document has no file yet: its first save asks where it goes.
    canvas* doc = new_canvas(width, height, resolution, widthUnit, heightUnit, resolutionUnit,
                             paperColour, title, true);
    if (!doc) {
        if (document_services().stop_alert)
            document_services().stop_alert(kAlertCannotMakeDocument);
        return false;
    }
    // A window that cannot be made is a New that failed: the document went with it.
    return make_edit_window(doc, brushCreator > 0, nullptr);
}

namespace {

// The window and its object given to doc, its view unturned, and its document window made;
// without one (or when told to fail) the window, the object and doc are gone.
LmvrMacDocWindow* attach_document_window(canvas* doc, WindowRef window, EditWindowObject* object,
                                         bool brushCreator, bool fail) {
    // Takes charge of window, object and doc together. A caller that gets null must touch none of
    // them again and has nothing left to release.
    attach_object(window, object);
    doc->window = window;
    doc->view_angle = 0;
    // The identity in 16.16. picture_needed_size reads entries 0 and 1 as the cosine and sine of
    // the turn.
    doc->view_matrix[0] = doc->view_matrix[3] = 0x10000;
    doc->view_matrix[1] = doc->view_matrix[2] = 0;
    LmvrMacDocWindow* frame = fail ? nullptr : new (std::nothrow) LmvrMacDocWindow(window, *doc, brushCreator);
    if (!frame) {
        // The object is detached before it is deleted, so the window does not go into
        // DisposeWindow pointing at freed memory. Likewise doc lets go of the window before it is
        // disposed of itself.
        attach_object(window, nullptr);
        delete object;
        DisposeWindow(window);
        doc->window = nullptr;
        dispose_picture(doc);
        return nullptr;
    }
    // The area exists only once the frame does. Callers may read object->area after a non-null
    // return, not before.
    object->area = frame->GetEditArea();
    return frame;
}

}  // namespace

// Builds in the order object, rectangle, window, frame, layout, and lists and activates the
// document after that. Up to the window each failure is cleaned up here; from
// attach_document_window on that function does it, so its null return is simply passed on.
bool make_edit_window(canvas* doc, bool brushCreator, const TKVStringUTF8* framePath) {
    if (!doc) return false;
    const bool show = !brushCreator;
    if (doc_window_services().reset_action) doc_window_services().reset_action();
    EditWindowObject* object = AllocationRefused("edit window object") ? nullptr
                                                                       : new (std::nothrow)
                                                                             EditWindowObject(doc);
    if (!object) {
        stop_alert(kAlertNoMemoryForWindow);
        dispose_picture(doc);
        return false;
    }
    last_windoid();
    deactivate(LmvrEditArea::GetCurrent());
    Rect r{0, 0, 0, 0};
    if (framePath) r = doc->setFrame(*framePath);
    // A rectangle under 50 pixels in either direction is not used, which includes the empty one
    // left when there is no framePath. The cascade moves only the default rectangle; a usable one
    // from setFrame is kept exactly where it is.
    if (r.right - r.left < 50 || r.bottom - r.top < 50) {
        r = get_default_window_rect(doc, brushCreator);
        if (!brushCreator) cascade_from_open_windows(r);
    }
    WindowRef window = nullptr;
    if (AllocationRefused("edit window") ||
        CreateNewWindow(kDocumentWindowClass, kDocumentWindowAttributes, &r, &window) != noErr ||
        !window) {
        delete object;
        dispose_picture(doc);
        return false;
    }
    // The opening rectangle becomes the user state, one of the two sizes the zoom box switches
    // between. The other, the standard state, comes from reset_standard_state.
    SetWindowUserState(window, &r);
    LmvrMacDocWindow* frame = attach_document_window(doc, window, object, brushCreator,
                                                     AllocationRefused("document window frame"));
    if (!frame) return false;
    if (doc->file_type) doc->file_type->SetWindow(window, true);
    LmvrEditArea* area = object->area;
    frame->resize_window();
    area->set_view_transform();
    frame->UpdateScrollBarPositions();
    area->UpdateWindowTitle();
    // Replaces whatever the steps above left in doc->changed with the state of the
    // colour-management record; without a record it stays as it is.
    if (CMDocument* cm = doc->getCMDoc()) doc->changed = cm->changed();
    // Listed before it is made current, so current_document_changed already finds the document in
    // buffers.
    buffers.push_back(doc);
    if (!brushCreator && doc_window_services().add_to_window_menu)
        doc_window_services().add_to_window_menu(area);
    make_buffer_active(doc);
    // The new window's own area: the switch may have been refused.
    if (!brushCreator) zoom_to_fit(area, false);
    // Shown after fitting, so the window first appears at its final size. A Brush Creator window
    // is returned still hidden and showing it is left to the caller.
    if (show) ShowWindow(window);
    return true;
}

canvas* make_hidden_source_document(canvas& doc, const TKVStringUTF8& path) {
    canvas* source = make_picture(doc.height, doc.width, path, 0xFF000000u | doc.paper_color, true);
    if (!source) return nullptr;
    source->flags |= kCruiserCloneSource;
    source->paper_color = doc.paper_color;
    // A failed allocation is not tested here but together with the window below: a null object
    // skips CreateNewWindow, and deleting null does nothing, so one cleanup serves both cases.
    EditWindowObject* object = new (std::nothrow) EditWindowObject(source);
    Rect r{0, 0, doc.height, doc.width};
    WindowRef window = nullptr;
    // A utility window in front with a close box that is never shown.
    if (!object || CreateNewWindow(kUtilityWindowClass, kWindowCloseBoxAttribute, &r, &window) != noErr || !window) {
        delete object;
        dispose_picture(source);
        return nullptr;
    }
    // Written into the document itself, before the frame and the view transform are built, because
    // code that reads view_scale directly does not get the fallback of scale_of.
    if (source->view_scale == 0) source->view_scale = 0x10000;
    // On failure the source has already been disposed of, so there is nothing to release here.
    if (!attach_document_window(source, window, object, false, false)) return nullptr;
    object->area->set_view_transform();
    return source;
}

void close_hidden_source_document(canvas* source) {
    // With a frame, closing goes through the window, and the document goes with it; without one
    // the bare picture is disposed of directly. Doing both would free it twice. Null is accepted
    // and does nothing.
    LmvrDocWindow* frame = source && source->edit_area ? source->edit_area->GetDocWindow() : nullptr;
    // A tool's say over the change cannot keep a window that nothing shows: it goes regardless.
    if (frame) {
        if (!frame->CloseFile(false)) frame->Dispose();
    } else if (source) {
        dispose_picture(source);
    }
}

// Switches documents between the begin and end hooks. A refusal leaves everything as it was and is
// not reported, so a caller that depends on the switch must compare canvas::main_buffer
// afterwards, as document_view_under does. A null doc leaves no document current.
void make_buffer_active(canvas* doc) {
    LmvrEditArea* old = LmvrEditArea::GetCurrent();
    // Both records of the current document must agree before the switch is skipped; if just one
    // names doc, goto_buffer has to run to bring them together.
    if (doc && doc == canvas::main_buffer && old && old->GetCanvas() == doc) return;
    const DocWindowServices& w = doc_window_services();
    void* change = w.state_change_begin ? w.state_change_begin() : nullptr;
    const bool accepted = !w.state_change_accept || w.state_change_accept(change);
    if (accepted) {
        if (w.reset_action) w.reset_action();
        if (doc && doc->edit_area)
            if (LmvrDocWindow* frame = doc->edit_area->GetDocWindow()) frame->BringWindowToFront();
        // goto_buffer highlights the new window but leaves the former one alone, so that one is
        // dimmed here. old was read at the top because the current area changes in goto_buffer.
        if (old && (!doc || old->GetCanvas() != doc)) deactivate(old);
        goto_buffer(doc);
        if (doc && svc().record_switch) svc().record_switch(doc->getFileName());
    }
    // Runs after a refusal as well, so that each begun change is ended.
    if (w.state_change_end) w.state_change_end(change);
}

LmvrEditArea* document_view_under(Point global, Point* local) {
    WindowRef w = nullptr;
    if (FindWindow(global, &w) != inContent || !w) return nullptr;
    LmvrEditArea* area = LmvrEditArea::GetFromWindow(w);
    if (!area || !area->GetCanvas()) return nullptr;
    if (area->GetCanvas() != canvas::main_buffer) make_buffer_active(area->GetCanvas());
    // Asked again because the switch may have been refused. local is written only past this point,
    // so it holds nothing new when null is returned.
    if (area->GetCanvas() != canvas::main_buffer) return nullptr;
    if (local) {
        *local = global;
        // GlobalToLocal converts in place and in the current port, so the window's port has to be
        // set for it; the block ends the helper's life right after the conversion.
        SavePortHelper port(w);
        GlobalToLocal(local);
    }
    return area;
}

// The bare switch, which asks no one and does not dim the former window. Both records are set
// before the updates below, which look at the current document. Null clears them, and the menus,
// slider and listeners are still told.
void goto_buffer(canvas* doc) {
    LmvrEditArea* area = doc ? doc->edit_area : nullptr;
    LmvrEditArea::SetCurrent(area);
    canvas::main_buffer = doc;
    if (area) {
        area->Invalidate();
        if (area->GetWindow()) HiliteWindow(area->GetWindow(), true);
    }
    // The zoom pop-up and the rotation slider show the document now in front.
    update_zoom_menus();
    rot_angle_update_proc(false);
    if (svc().current_document_changed) svc().current_document_changed(doc);
}

void compute_picture_needed_size(short& height, short& width) {
    picture_needed_size(LmvrEditArea::GetCurrent(), height, width);
}

void zoom_to_fit(bool enlarge) { zoom_to_fit(LmvrEditArea::GetCurrent(), enlarge); }

// Takes the smaller of the two ratios of free space to turned picture size. With 800 by 600 free
// beside the scroll bars, a 1600 by 1000 picture gives 0.5 and 0.6, so 0.5, passed on as 32768 in
// 16.16. A 400 by 300 picture would give 2.0, which is held to 1.0 unless enlarge is set.
void zoom_to_fit(LmvrEditArea* area, bool enlarge) {
    if (!area) return;
    canvas& c = *area->GetCanvas();
    Rect content;
    if (GetWindowBounds(area->GetWindow(), kWindowContentRgn, &content) != noErr) return;
    short ph, pw;
    picture_needed_size(area, ph, pw);
    if (ph < 1 || pw < 1) return;
    const float cw = float(content.right - content.left), ch = float(content.bottom - content.top);
    float s = std::min((ch - kScrollBarBand) / float(ph), (cw - kScrollBarBand) / float(pw));
    if (!enlarge) s = std::min(s, 1.0f);
    // A window no larger than the scroll bar band gives a ratio of zero or less. The floor is the
    // smallest 16.16 step, so the scale passed on is at least 1 and never 0, which would read as
    // not set.
    s = std::max(s, 1.0f / 65536.0f);
    zoom_window(long(std::trunc(double(s) * 65536.0 + 0.5)), area, false, nullptr);
    LmvrDocWindow* frame = area->GetDocWindow();
    if (frame && !frame->IsFullScreen()) {
        // The middle of the picture in 16.16: a width of 1000 gives 32,768,000, that is 500.0. In
        // full screen the anchor and the layout are left alone.
        c.picture_anchor = CFixedPoint2(Fixed((SInt32(c.width) * 65536) / 2),
                                        Fixed((SInt32(c.height) * 65536) / 2));
        frame->resize_window();
        area->set_view_transform();
        frame->UpdateScrollBarPositions();
    }
    area->Invalidate();
    reset_standard_state(*area);
}

// The active monitor less the property bar, if that stands within 2 pixels of its top or bottom
// edge. With the screen's top at 22 and the bar from 22 to 50, the area starts at 50. A bar
// floating elsewhere takes nothing.
void GetMaxWorkingAreaRect(Rect& r) {
    r = Monitors::instance().getActive();
    Rect p;
    if (palette(kPalettePropertyBar, &p)) {
        if (std::abs(p.top - r.top) <= 2)
            r.top = p.bottom;
        else if (std::abs(p.bottom - r.bottom) <= 2)
            r.bottom = p.top;
    }
}

// Narrows the working area step by step, and the order matters: the toolbox and the edge handle
// come first, because docked columns are measured against the right edge they leave, and floating
// columns against what remains after that.
void GetMaxEditWindowRect(Rect& r) {
    GetMaxWorkingAreaRect(r);
    Rect p;
    if (palette(kPaletteToolbox, &p)) {
        // The toolbox at the left or the right edge takes its side, with the columns docked
        // beside it (below).
        if (std::abs(p.left - r.left) <= 6)
            r.left = p.right;
        else if (std::abs(p.right - r.right) <= kEdgeReach &&
                 p.left > r.left + (r.right - r.left) / 2)
            r.right = p.left;
    }
    if (svc().left_edge_handle) {
        const Rect handle = svc().left_edge_handle();
        // The handle counts only if it is not empty, starts at the room's left edge, reaches into
        // the room without filling its width, and overlaps it in height. Otherwise it could push
        // the left edge past the right one.
        if (handle.right > handle.left && handle.left <= r.left + 6 && handle.right > r.left &&
            handle.right < r.right && handle.bottom > r.top && handle.top < r.bottom)
            r.left = handle.right;
    }
    const short last = svc().last_palette ? svc().last_palette() : 0;
    // Palettes docked in columns at the right go whole, and columns kept clear of the snapping of
    // a toolbox there too.
    for (bool moved = true; moved;) {
        moved = false;
        // Each column taken can bring the next one to the edge, hence the repeated passes: with
        // the edge at 1600, a column from 1400 to 1600 moves it to 1400, and then one from 1200 to
        // 1400 moves it to 1200. Within 2 pixels of the edge any shape counts; across a wider gap
        // only palettes taller than wide. The loop ends because each hit strictly lowers r.right.
        for (short n = kFirstDockedPalette; n <= last; ++n)
            if (palette(n, &p) && p.left < r.right &&
                (std::abs(p.right - r.right) <= 2 ||
                 (p.right < r.right && p.right >= r.right - kDockedReach &&
                  p.bottom - p.top > p.right - p.left))) {
                r.right = p.left;
                moved = true;
            }
    }
    // Palette columns floating over the room's right or left part take that side from it too,
    // each while the room keeps a third of its width, so that a new document opens clear of
    // them. Bars (wider than tall) do not.
    const short full = short(r.right - r.left);
    for (short n = kPaletteToolbox; n <= last; ++n) {
        if (n == kPalettePropertyBar || !palette(n, &p) || p.right - p.left > p.bottom - p.top)
            continue;
        // Palettes that no longer overlap the room are passed over, among them the docked columns
        // already taken off above.
        if (p.bottom <= r.top || p.top >= r.bottom || p.right <= r.left || p.left >= r.right)
            continue;
        // Comparing sums of edges compares the centres without halving. In a room from 0 to 1200 a
        // third is 400: a column from 900 to 1100 lies right of the middle and moves the right
        // edge to 900, then one from 20 to 220 leaves 680 and moves the left edge to 220. full is
        // measured before the loop, so the third does not shrink along with the room.
        if (p.left + p.right >= r.left + r.right) {
            if (p.left - r.left >= full / 3) r.right = std::min(r.right, p.left);
        } else if (r.right - p.right >= full / 3) {
            r.left = std::max(r.left, p.right);
        }
    }
}

// Gives a content rectangle: the frame's metrics are taken off the room first, so that title bar
// and borders stay inside it as well.
Rect get_default_window_rect(canvas* doc, bool brushCreator) {
    const Fixed scale = scale_of(*doc);
    const short ph = fixed_length(doc->height, scale), pw = fixed_length(doc->width, scale);
    Rect r;
    GetMaxEditWindowRect(r);
    const WindowFrameMetrics m = GetWindowFrameMetrics(kDocumentWindowClass);
    r = Rect{short(r.top + m.titleBar + 1), short(r.left + m.left + 1),
             short(r.bottom - m.bottom - 1), short(r.right - m.right - 1)};
    if (brushCreator) {
        // Sized to the picture and its margins without regard to the room's far edges, and capped
        // so that the cast to short cannot wrap.
        r.right = short(std::min(32767, r.left + pw + kBrushCreatorWidthExtra + kScrollBarBand));
        r.bottom = short(std::min(32767, r.top + ph + kBrushCreatorHeightExtra + kScrollBarBand));
        return r;
    }
    // With 1600 by 1100 free beside the scroll bars, a picture of 3000 by 2000 fails at 1 and at
    // 2/3 (2000 by 1333) and fits at 1/2 (1500 by 1000). Neither side goes below 100, and if no
    // level fits the whole room is used.
    for (const float z : kZoomLevels) {
        const int w = std::max(100, int(float(pw) * z + kScrollBarBand));
        const int h = std::max(100, int(float(ph) * z + kScrollBarBand));
        if (r.left + w <= r.right && r.top + h <= r.bottom)
            return Rect{r.top, r.left, short(r.top + h), short(r.left + w)};
    }
    return r;
}

// Works out the size the zoom box expands to, on the monitor that suits the window best. It
// depends on the view scale and the docked palettes, so it goes stale when these change and must
// be worked out again, as zoom_to_fit does at its end.
void reset_standard_state(LmvrEditArea& area) {
    WindowRef window = area.GetWindow();
    Rect w;
    if (GetWindowBounds(window, kWindowStructureRgn, &w) != noErr) return;
    const Monitors& monitors = Monitors::instance();
    const Rect m = monitors.findBestMonitor(w);
    auto same = [&](const Rect& a, const Rect& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    };
    // The palettes take room only if they stand at the edge of this same monitor; one docked on
    // another screen does not matter here.
    int topExtra = GetWindowFrameMetrics(kDocumentWindowClass).titleBar;
    Rect p;
    if (palette(kPalettePropertyBar, &p) && same(monitors.findBestMonitor(p), m) &&
        std::abs(p.top - m.top) <= 2)
        topExtra += p.bottom - p.top;
    int leftExtra = 0;
    if (palette(kPaletteToolbox, &p) && same(monitors.findBestMonitor(p), m) &&
        std::abs(p.left - m.left) <= 2)
        leftExtra = p.right - p.left;
    Rect s{short(m.top + topExtra + 4), short(m.left + leftExtra + 2), short(m.bottom - 2),
           short(m.right - 2)};
    const canvas& c = *area.GetCanvas();
    const bool bc = c.brush_lab_canvas != 0;
    const double zoom = double(scale_of(c)) / 65536.0;
    int spaceW = s.right - s.left - kScrollBarBand, spaceH = s.bottom - s.top - kScrollBarBand;
    if (bc) {
        spaceW -= kBrushCreatorWidthExtra;
        spaceH -= kBrushCreatorHeightExtra;
    }
    // The free space in picture pixels, cut to the picture. At a zoom of 0.5, 1400 by 900 free
    // pixels hold 2800 by 1800; a 2000 by 3000 picture then shows 2000 by 1800.
    const int pixelsW = int(std::trunc(spaceW / zoom)), pixelsH = int(std::trunc(spaceH / zoom));
    const int wPix = std::min(pixelsW, int(c.width)), hPix = std::min(pixelsH, int(c.height));
    // If the picture fits in at least one direction, the rectangle shrinks to what it shows: in
    // the example 1000 by 900 plus the bars. If it fits in neither, the full area stays.
    if (wPix == c.width || hPix == c.height) {
        const int extraW = kScrollBarBand + (bc ? kBrushCreatorWidthExtra : 0);
        const int extraH = kScrollBarBand + (bc ? kBrushCreatorHeightExtra : 0);
        s.right = short(std::min<int>(s.right, s.left + int(std::trunc(wPix * zoom)) + extraW));
        s.bottom = short(std::min<int>(s.bottom, s.top + int(std::trunc(hPix * zoom)) + extraH));
    }
    SetWindowStandardState(window, &s);
}

// False means either that closing was refused or that there is no current document window; callers
// cannot tell the two apart.
bool close_file(bool ask) {
    LmvrDocWindow* frame = LmvrDocWindow::GetCurrent();
    return frame && frame->CloseFile(ask);
}

bool close_all_documents(bool ask) {
    while (!buffers.empty()) {
        const size_t before = buffers.size();
        // close_file acts on the current document, so one must be current first; the last opened
        // is taken.
        if (!LmvrEditArea::GetCurrent()) goto_buffer(buffers.back());
        if (!close_file(ask)) return false;
        // The loop relies on a close taking the document out of buffers. If the list has not
        // become shorter it gives up rather than go round forever. Documents closed before a stop
        // stay closed.
        if (buffers.size() >= before) return false;
    }
    return true;
}

void inval_all_buffers() {
    for (canvas* c : buffers) c->Invalidate();
}

void SetSelectionMode(short mode) {
    // Stored before the notice, so a listener that calls GetSelectionMode gets the new mode. The
    // wand's mode is stored without any notice.
    nSelectionMode = mode;
    if (svc().selection_mode_changed) svc().selection_mode_changed(mode);
}
short GetSelectionMode() { return nSelectionMode; }
void SetWandSelectionMode(short mode) { nWandSelectionMode = mode; }
short GetWandSelectionMode() { return nWandSelectionMode; }

void fill_frame_zoom_services(ZoomServices& s) {
    s.resize_window = [](LmvrEditArea& area) {
        if (LmvrDocWindow* frame = area.GetDocWindow()) frame->resize_window();
    };
    s.update_scroll_bars = [](LmvrEditArea& area) {
        if (LmvrDocWindow* frame = area.GetDocWindow()) frame->UpdateScrollBarPositions();
    };
    s.reset_standard_state = reset_standard_state;
    s.set_scale_slider = [](LmvrEditArea& area, Fixed value, bool, Fixed* held) {
        LmvrDocScaleSlider* zoom = scale_slider_of(area);
        slider* sl = zoom ? zoom->GetEmbeddedSlider() : nullptr;
        if (!sl || !doc_slider_services().set_slider_value) return false;
        // The slider call comes first and the area's zoom_log is read back after it, so held gets
        // the value that resulted. When false is returned held is not written.
        doc_slider_services().set_slider_value(sl, value);
        *held = area.GetCanvas()->zoom_log;
        // The readout is drawn again with the window's next update, showing the new scale.
        if (LmvrDocSlider* view = zoom->GetSliderView()) view->Invalidate();
        return true;
    };
}

void install_window_document_services(DocumentServices& s) {
    window_top_structure_height = GetWindowFrameMetrics(kDocumentWindowClass).titleBar;
    s.create_cm_document = []() -> CMDocument* { return new (std::nothrow) CMDocument; };
    s.destroy_cm_document = [](CMDocument* d) { delete d; };
    // Both window-bounds services use the structure region, frame included, so a rectangle read by
    // one can be given to the other. The content rectangles used for placement above are not
    // interchangeable with these.
    s.get_window_bounds = [](canvas* c, Rect* r) {
        return c->window && IsValidWindowPtr(c->window) &&
               GetWindowBounds(c->window, kWindowStructureRgn, r) == noErr;
    };
    s.set_window_bounds = [](canvas* c, const Rect& r) {
        if (c->window && IsValidWindowPtr(c->window))
            SetWindowBounds(c->window, kWindowStructureRgn, &r);
    };
    s.ensure_visible = [](Rect& r) { Monitors::instance().ensureVisible(r, false); };
    s.invalidate_view = [](canvas* c, const TKVRect* r) {
        if (!c->edit_area) return;
        if (!r) {
            c->edit_area->Invalidate();
            return;
        }
        // Rect holds 16-bit coordinates, and a plain cast would wrap: 40000 would become -25536
        // and the wrong part would be redrawn. Clamping gives 32767 and keeps the edges in order.
        // The result is still in picture pixels and is turned into window pixels before it is
        // invalidated.
        const Rect p{short(std::clamp<SInt32>(r->top, -32768, 32767)),
                     short(std::clamp<SInt32>(r->left, -32768, 32767)),
                     short(std::clamp<SInt32>(r->bottom, -32768, 32767)),
                     short(std::clamp<SInt32>(r->right, -32768, 32767))};
        Rect w;
        c->edit_area->picture_rect_to_window_rect(&p, &w);
        c->edit_area->InvalidateWindow(w);
    };
}
