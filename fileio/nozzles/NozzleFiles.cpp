/*
 * Loads pictures as the image hose's nozzle, builds nozzle sheets from layer groups, and handles
 * the hose's dialogs and script commands. Both ways of loading first drop the old nozzle through
 * ResetSCloneGlobals, then work out the item grid from the picture's note, and end in
 * settle_loaded, which installs, names and records the picture. The grid in force lives in shared
 * structured_clone globals, reached here mostly through current_grid and store_grid. Dialogs, file
 * reading and alerts come from the host through g_services, where any entry may be empty.
 */
#include "fileio/nozzles/NozzleFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/library/CurrentBrush.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/documents/PathNames.h"
#include "fileio/documents/RememberedFolders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/system/Sound.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

// Each entry is tested before it is called, so with nothing installed an operation gives up or
// skips that step.
NozzleServices g_services;
// The nozzle read from a file here, which unloading disposes of; a nozzle set by other code
// stays that code's.
picture* g_read_nozzle = nullptr;

constexpr short kNativeSaveType = 1;
// The load's registration flags: bit 0 with bit 9, the flags every library-item change carries.
constexpr short kNozzleLoadFlags = 513;
constexpr long kMostScaleSelection = 1600;
constexpr int kBusyCursor = 4, kArrowCursor = -1;

void stop_alert(short index) {
    if (g_services.stop_alert) g_services.stop_alert(index);
}

// The wait cursor while a sheet is made, the arrow after it.
void busy_cursor(bool on) {
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(on ? kBusyCursor : kArrowCursor);
}

std::string text(short index) { return g_services.text ? g_services.text(index) : std::string(); }

// Needs 256 bytes at out: a length byte and up to 255 characters. A longer string is cut, and no
// terminating zero is written, so readers must go by the length byte.
void pascal_of(const std::string& s, unsigned char* out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

void tell_name(const std::string& name, bool redraw) {
    unsigned char p[256];
    pascal_of(name, p);
    update_text_dispatcher(kNozzleNameCategory, p, redraw);
}

// The grid switch comes from the global, not from g, because NozzleGrid has no field for it. The
// columns and rows are not carried over; store_grid writes those separately.
NozzleGeometry geometry_of(const NozzleGrid& g) {
    NozzleGeometry out;
    out.item_width = g.item_width;
    out.item_height = g.item_height;
    out.index_rank = g.index_rank;
    for (int r = 0; r < 3; ++r) out.rank_items[r] = g.rank_items[r];
    out.grid = structured_clone_grid != 0;
    return out;
}

// Serves as the starting value when a note is read, so item sizes that the note never reaches keep
// their present values.
NozzleGrid current_grid() {
    const NozzleGeometry h = hose_geometry();
    NozzleGrid g;
    g.item_width = h.item_width;
    g.item_height = h.item_height;
    g.index_rank = h.index_rank;
    for (int r = 0; r < 3; ++r) g.rank_items[r] = h.rank_items[r];
    g.cols = structured_clone_cols;
    g.rows = structured_clone_rows;
    return g;
}

// The grid switch stays as it is.
void store_grid(const NozzleGrid& g) {
    put_hose_geometry(geometry_of(g));
    structured_clone_cols = g.cols;
    structured_clone_rows = g.rows;
}

// The picture becomes the nozzle over the grid, its row buffers made; false (the picture
// disposed of, no nozzle) when they cannot be had.
bool take_nozzle(canvas* doc, const NozzleGrid& g) {
    // Ownership passes here in either case: on success ResetSCloneGlobals will dispose of the
    // picture later, on failure it is already gone and the caller must not touch doc again.
    if (set_image_hose_nozzle(doc, geometry_of(g))) {
        g_read_nozzle = doc;
        return true;
    }
    dispose_picture(doc);
    store_grid(g);
    return false;
}

// Dialog 160: the grid of a picture whose note says none. True with the grid accepted.
bool ask_grid(canvas* doc, NozzleGrid& g) {
    DialogRef d = g_services.centered_dialog ? g_services.centered_dialog(kNozzleGridDialog) : nullptr;
    if (!d) {
        stop_alert(kNoDialogAlert);
        return false;
    }
    // Items 3 to 8 hold width, height, rank count and the three counts. The defaults describe the
    // whole picture as a single item, which passes the check for any picture of at least one pixel
    // each way.
    const std::string initial[6] = {std::to_string(doc->width), std::to_string(doc->height), "1", "1", "1", "1"};
    for (short item = 3; item <= 8; ++item) SetDialogItemString(d, item, initial[item - 3]);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    SelectDialogItemText(d, 3, 0, 32767);
    if (g_services.modal_menus) g_services.modal_menus(true);
    // The labels and units beside a field select its text.
    static const struct {
        short item, field;
    } kSelects[] = {{10, 3}, {12, 3}, {11, 4}, {13, 4}, {14, 5}, {15, 6}, {16, 6}, {17, 7}, {18, 7}, {19, 8}, {20, 8}};
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = kNoItem;
        ModalDialog(nullptr, &hit);
        if (hit == 2) break;
        if (hit == 1) {
            SInt16 values[6];
            bool numbers = true;
            for (short item = 3; item <= 8; ++item) {
                const std::string s = GetDialogItemString(d, item);
                char* end = nullptr;
                const long v = std::strtol(s.c_str(), &end, 10);
                // A field without leading digits, or with a value outside 16 bits, fails the whole
                // entry. Text after the digits is ignored, so "12 px" reads as 12.
                numbers = numbers && end != s.c_str() && v >= -32768 && v <= 32767;
                values[item - 3] = SInt16(numbers ? v : 0);
            }
            NozzleGrid asked;
            asked.item_width = values[0];
            asked.item_height = values[1];
            asked.index_rank = values[2];
            for (int r = 0; r < 3; ++r) asked.rank_items[r] = values[3 + r];
            // The check also fills in the columns and rows of asked. It is stricter than the one
            // for notes: items 50 wide are refused for a picture 120 wide, though a note saying so
            // would be taken with two columns. A refusal beeps and leaves the dialog open.
            if (!numbers || nozzle_grid_fault(asked, doc->width, doc->height) != 0) {
                SysBeep(1);
                continue;
            }
            // g changes only on acceptance, so a cancelled dialog leaves the caller's grid as it
            // was.
            g = asked;
            accepted = true;
            break;
        }
        for (const auto& s : kSelects)
            if (s.item == hit) SelectDialogItemText(d, s.field, 0, 32767);
    }
    DisposeDialog(d);
    if (g_services.modal_menus) g_services.modal_menus(false);
    return accepted;
}

// A picture read from a file of another kind, with no layers, holds its selection's protection
// in its mask bytes: as a nozzle its items are opaque all over.
void make_items_opaque(canvas* doc) {
    // Native files and pictures with layers keep their mask bytes, since there the mask can be
    // real transparency.
    if (!doc->pd.valid() || (doc->file_type && doc->file_type->GetFileType() == kNativeSaveType) ||
        doc->HasChildren())
        return;
    std::vector<UInt32> row(size_t(doc->width > 0 ? doc->width : 0));
    for (short r = 0; r < doc->height; ++r) {
        RIP_pb_get(doc->pd, r, 0, doc->width, row.data());
        for (UInt32& p : row) p &= 0x00FFFFFFu;
        RIP_pb_put(doc->pd, r, 0, doc->width, row.data());
    }
}

// The nozzle's row buffers, its name told to the palettes and its load recorded.
bool settle_loaded(canvas* doc, const NozzleGrid& g, bool redraw) {
    make_items_opaque(doc);
    // After a failure doc no longer exists, so only the palettes' name is cleared and nothing is
    // recorded.
    if (!take_nozzle(doc, g)) {
        tell_name("", true);
        return false;
    }
    tell_name(std::string(doc->name.StrGet()), redraw);
    // Must follow take_nozzle, because the recorded name is taken from the nozzle then in force.
    rec_nozzle_load();
    last_rank1 = last_rank2 = last_rank3 = 0;
    return true;
}

// A name that stays in the folder it is looked up in.
bool plain_file_name(const std::string& name) {
    // The test for two dots applies anywhere in the name, so "rain..2" is refused too; playback
    // then asks for the file instead.
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

void install_nozzle_services(const NozzleServices* services) { g_services = services ? *services : NozzleServices{}; }

bool get_structured_clone_info(const std::string& note, picture* p) {
    if (!p) return false;
    NozzleGrid g = current_grid();
    // The grid is stored even when this fails. From "image hose 4 by 3 items" with no size after
    // it, the two ranks of 4 and 3 are kept, the item size stays as before, and the result is
    // false.
    const bool ok = read_nozzle_description(note, p->width, p->height, g);
    store_grid(g);
    return ok;
}

void ResetSCloneGlobals() {
    // The pointer and the grid are saved before clearing, and the picture is disposed of only
    // afterwards, so that the hose never refers to a picture that is already gone.
    picture* source = structured_clone_source;
    const NozzleGrid kept = current_grid();
    clear_image_hose_nozzle();
    // The grid outlives the nozzle.
    store_grid(kept);
    const picture* library = g_services.library_nozzle ? g_services.library_nozzle() : nullptr;
    // Only a picture read here, still in use as the nozzle and not held by the library, is
    // disposed of. Any other belongs to the code that set it.
    if (source && source == g_read_nozzle && source != library) dispose_picture(source);
    g_read_nozzle = nullptr;
}

void structured_clone_open() {
    // The old nozzle goes before the file is chosen, so cancelling the file dialog leaves the hose
    // without one and the palettes are told an empty name.
    ResetSCloneGlobals();
    const std::string path = g_services.ask_path ? g_services.ask_path(nullptr, false) : std::string();
    canvas* doc = !path.empty() && g_services.read_image ? g_services.read_image(path, true) : nullptr;
    if (!doc) {
        tell_name("", true);
        return;
    }
    NozzleGrid g = current_grid();
    if (!read_nozzle_description(std::string(doc->note.StrGet()), doc->width, doc->height, g)) {
        // Image files here keep no item-grid resource: the grid is asked for.
        if (!ask_grid(doc, g)) {
            dispose_picture(doc);
            return;
        }
        // Only a native file is written again: a file of another kind is never re-encoded
        // (a JPEG would lose quality), its grid holding while it stays loaded.
        doc->AddNote(TKVStringUTF8(nozzle_description(g).c_str()));
        if (doc->file_type && doc->file_type->GetFileType() == kNativeSaveType && g_services.save_document) g_services.save_document(doc);
    }
    settle_loaded(doc, g, false);
}

bool load_nozzle_playback(const unsigned char* name) {
    ResetSCloneGlobals();
    // The argument is a Pascal string: its first byte is the length and the characters follow.
    const std::string leaf(reinterpret_cast<const char*>(name) + 1, name[0]);
    const std::string* folder = SavedSFState::GetInstance()->Folder(SavedSFState::kImageHose);
    canvas* doc = nullptr;
    // A script gives only a file name; it is looked up in the folder remembered for image hoses.
    // With no folder or an unfit name, doc stays null and the loop below asks.
    if (!folder->empty() && plain_file_name(leaf) && g_services.read_image) {
        std::string path = *folder;
        if (path.back() != '/') path += '/';
        doc = g_services.read_image(path + leaf, false);
    }
    // Not there, or not readable: asked for until a file reads or the dialog is cancelled.
    while (!doc) {
        unsigned char prompt[256];
        pascal_of(text(kNozzlePromptText), prompt);
        const std::string path = g_services.ask_path ? g_services.ask_path(prompt, true) : std::string();
        // The only way out of the loop without a picture. A chosen file that cannot be read brings
        // the prompt up again.
        if (path.empty() || !g_services.read_image) {
            stop_alert(kNozzleNotChosenAlert);
            return false;
        }
        doc = g_services.read_image(path, true);
    }
    NozzleGrid g = current_grid();
    // Unlike structured_clone_open, playback does not ask for a missing grid: it stores what could
    // be read, disposes of the picture, alerts and fails.
    if (!read_nozzle_description(std::string(doc->note.StrGet()), doc->width, doc->height, g)) {
        store_grid(g);
        dispose_picture(doc);
        stop_alert(kNozzleUndescribedAlert);
        return false;
    }
    return settle_loaded(doc, g, true);
}

void rec_nozzle_load_direct(session_channel* channel) {
    // Only a canvas has the file name wanted here; with no nozzle, or one of another kind, nothing
    // is recorded.
    auto* doc = dynamic_cast<canvas*>(structured_clone_source);
    if (!doc) return;
    unsigned char name[258] = {};
    pascal_of(std::string(doc->getFileName().StrGet()), name);
    if (channel)
        rec_pascal_string_direct(channel, kNozzleLoadToken, name);
    else
        rec_pascal_string(kNozzleLoadToken, name);
}

void rec_nozzle_load() { rec_nozzle_load_direct(nullptr); }

bool nozzle_loaded_from_file() { return structured_clone_source && structured_clone_source == g_read_nozzle; }

void group_to_structured_clone(cruiser* c) {
    auto* group = dynamic_cast<cruiser_group*>(c);
    if (!group || group->kind != kCruiserGroup) return;
    std::vector<layer*> images;  // from the top of the stack down
    SInt32 count = 0;
    // The children form a ring closed by the group's own link, so reaching that link again ends
    // the walk.
    for (queue* q = group->children.previous; q && q != &group->children; q = q->previous) {
        cruiser* child = cruiser::FromLink(q);
        if (child->kind == kCruiserGroup) {
            stop_alert(kNestedGroupAlert);
            return;
        }
        // Children that are not pictures count as well: three pictures and one other child make a
        // sheet of four items, with the pictures in the first three cells.
        ++count;
        if (child->kind == kCruiserPicture)
            if (auto* l = dynamic_cast<layer*>(child)) images.push_back(l);
    }
    if (count == 0) return;
    short W = 0, H = 0;
    for (layer* l : images) {
        // The bounds are renewed before use because the cell size, the centring and the source
        // offsets below all depend on them.
        recompute_mask_bounds(l, false);
        W = std::max<short>(W, short(l->bounds.right - l->bounds.left));
        H = std::max<short>(H, short(l->bounds.bottom - l->bounds.top));
    }
    // Without pictures, or with empty ones, the cell is still one pixel each way, as a grid needs.
    W = std::max<short>(W, 1);
    H = std::max<short>(H, 1);
    SInt32 rows = 0, cols = 0;
    // Seven items give 2 rows of 4: 7 only divides into 1 × 7, which is too long, so the search
    // moves on to 8 and leaves a spare cell.
    nozzle_sheet_grid(count, &rows, &cols);
    // Multiplied in 64 bits and checked before the sides are narrowed to short below. Nothing has
    // been created yet, so returning needs no cleanup.
    if (SInt64(rows) * H > kMaxPictureSide || SInt64(cols) * W > kMaxPictureSide || !g_services.new_document)
        return;
    busy_cursor(true);
    const std::string path(GetUserFolderFile(TKVStringUTF8(text(kNozzleSheetNameText).c_str())).StrGet());
    // The fill has a mask byte of 255, clear, so the space around a layer smaller than its cell
    // stays transparent.
    canvas* doc = g_services.new_document(short(rows * H), short(cols * W), 0xFF000000, path);
    std::vector<UInt32> row;
    // One row of the widest layer serves for all of them, since no layer is wider than W.
    if (doc) row.resize(size_t(W));
    for (size_t k = 0; doc && k < images.size(); ++k) {
        layer* l = images[k];
        const short width = short(l->bounds.right - l->bounds.left), height = short(l->bounds.bottom - l->bounds.top);
        // Cells fill from left to right, then down, each layer centred. With cells of 40 × 30 in 4
        // columns, image 5 of size 20 × 10 goes to x = 40 + 10 and y = 30 + 10.
        const int x = int(k % size_t(cols)) * W + (W - width) / 2, y = int(k / size_t(cols)) * H + (H - height) / 2;
        // Turns the bounds into the layer's own pixel coordinates by taking off its origin.
        const short h0 = short(l->bounds.left - l->origin_h), v0 = short(l->bounds.top - l->origin_v);
        for (short r = 0; r < height; ++r) {
            RIP_pb_get(l->pd, short(v0 + r), h0, width, row.data());
            RIP_pb_put(doc->pd, short(y + r), short(x), width, row.data());
        }
    }
    // Comes before the test of doc, so the arrow returns even when no document was made.
    busy_cursor(false);
    if (!doc) return;
    doc->changed = true;
    // One rank over all items, so seven cells of 40 × 30 are noted as "image hose 7 items (height
    // 30, width 40)". The note is what lets the sheet be loaded as a nozzle later; the current
    // nozzle is not changed here.
    NozzleGrid g;
    g.rank_items[0] = SInt16(count);
    g.item_height = H;
    g.item_width = W;
    doc->AddNote(TKVStringUTF8(nozzle_description(g).c_str()));
    if (g_services.after_new_document) g_services.after_new_document(doc);
    mask_list_reset();
    flo_reset(true);
    if (g_services.menu_update) g_services.menu_update();
}

double nozzle_scaled_radius(SInt16 item_width, SInt16 item_height, long percent) {
    // Half the mean side at 100 percent: an item of 40 × 30 gives 70 × 0.25 = 17.5, and 200
    // percent gives 35. The lower limit of 0.1 also catches a percentage of zero or less.
    const double r = (double(item_width) + item_height) * 0.25 * double(percent) / 100.0;
    return std::clamp(r, 0.1, 4000.0);
}

void nozzle_scale_dialog() {
    DialogRef d = g_services.centered_dialog ? g_services.centered_dialog(kNozzleScaleDialog) : nullptr;
    if (!d) {
        stop_alert(kNoDialogAlert);
        return;
    }
    const double mean = (double(structured_clone_item_width) + structured_clone_item_height) * 0.5;
    // The inverse of nozzle_scaled_radius: radius 17.5 with items of 40 × 30 is 35 / 35, shown as
    // 100. An item side of zero shows 100 as well and avoids a division by zero.
    const double p = structured_clone_item_width == 0 || structured_clone_item_height == 0
                         ? 1.0
                         : double(bdef.radius) * 2.0 / mean;
    SetDialogItemString(d, 3, std::to_string(long(p * 100.0 + 0.5)));
    SetDialogItemString(d, 4, "100");
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    SelectDialogItemText(d, 4, 0, 32767);
    if (g_services.modal_menus) g_services.modal_menus(true);
    for (;;) {
        DialogItemIndex hit = kNoItem;
        ModalDialog(nullptr, &hit);
        if (hit == 7) SelectDialogItemText(d, 4, 1, kMostScaleSelection);
        if (hit == 1) {
            // Text that is no number reads as 0 and so ends at the smallest radius.
            const long s = std::strtol(GetDialogItemString(d, 4).c_str(), nullptr, 10);
            const double radius = nozzle_scaled_radius(structured_clone_item_width, structured_clone_item_height, s);
            // The radius goes in as 16.16, 17.5 becoming 1146880; the limit of 4000 still fits in
            // 32 bits.
            set_max_radius(long(radius * 65536.0 + 0.5), false);
            // Reads the radius back from the brush after it was set, so the record holds the value
            // that took effect rather than the one requested.
            rec_long_parameter_change(kBrushRadiusParameter, long(0.5 + double(bdef.radius) * 65536.0));
            standard_build_test(true);
            break;
        }
        if (hit == 2) {
            if (g_services.menu_update) g_services.menu_update();
            break;
        }
    }
    DisposeDialog(d);
    if (g_services.modal_menus) g_services.modal_menus(false);
}

namespace {

void store_hose_grid(bool on, bool from_playback) {
    // The switch is set before it is recorded and shown. Later nozzles keep it, because
    // geometry_of reads it from here.
    structured_clone_grid = on ? 1 : 0;
    rec_short_parameter_change(kHoseGridParameter, on ? 1 : 0);
    update_bool_dispatcher(kHoseGridCategory, on, from_playback);
}

// Shared by both check-box commands. A null play still takes the value from the channel, so the
// reading position moves past it and the next token is found.
bool check_box(short mode, session_channel* c, char** text, short number, const char* keyword, void (*play)(short)) {
    switch (mode) {
        case kScriptTextToToken: return c && text && input_checkbox(c, *text, number);
        case kScriptTokenToText:
        case kScriptPlay: {
            short v = 0;
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts) != 0) return false;
            if (mode == kScriptTokenToText)
                output_check_box(keyword, v);
            else if (play)
                play(v);
            return true;
        }
        case kScriptListElements:
            // The offset is taken before the two value bytes are skipped, so that the list entry
            // points at the value and not behind it.
            add_sl_check_box(number == kHoseGridParameter ? 267 : 266, get_session_offset(c));
            return session_get_bytes(c, nullptr, 2, kElementBytes) == 0;
        default: return true;
    }
}

}  // namespace

void set_hose_grid(bool on) { store_hose_grid(on, true); }
void hose_constrain_to_grid_changeproc(short, bool on) { store_hose_grid(on, false); }

bool proc_hose_use_brush_grid_check_box(short mode, session_channel* c, token_header*, char** text, bool) {
    // Registration is handled apart because it uses neither channel nor text.
    if (mode == kScriptRegister) {
        register_keyword("use_brush_grid", proc_hose_use_brush_grid_check_box);
        register_parameter_number(kHoseGridParameter, proc_hose_use_brush_grid_check_box, false);
        return true;
    }
    return check_box(mode, c, text, kHoseGridParameter, "use_brush_grid", [](short v) { set_hose_grid(v != 0); });
}

bool proc_hose_add_to_mask_check_box(short mode, session_channel* c, token_header*, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("add_to_mask", proc_hose_add_to_mask_check_box);
        register_parameter_number(kHoseAddToMaskParameter, proc_hose_add_to_mask_check_box, false);
        return true;
    }
    // The program keeps no add-to-mask state: the value is read and nothing changes.
    return check_box(mode, c, text, kHoseAddToMaskParameter, "add_to_mask", nullptr);
}

bool proc_nozzle_load(short mode, session_channel* c, token_header* h, char** text, bool) {
    unsigned char name[258] = {};
    switch (mode) {
        case kScriptRegister:
            register_keyword("load_nozzle", proc_nozzle_load);
            register_token(kNozzleLoadToken, proc_nozzle_load, kNozzleLoadFlags);
            return true;
        case kScriptTextToToken:
            if (!c || !text || !input_qstring(text, name)) return false;
            rec_pascal_string_direct(c, kNozzleLoadToken, name);
            return true;
        case kScriptTokenToText: {
            // Going back to text and playing both need the token header to fetch the string.
            if (!h || session_get_pstring(c, h, name) != 0) return false;
            char line[300];
            // The length byte limits the copy. The longest name makes 13 + 255 + 2 characters,
            // which fits the line with its terminating zero.
            std::snprintf(line, sizeof line, "load_nozzle \"%.*s\"\n", int(name[0]), reinterpret_cast<char*>(name + 1));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!h || session_get_pstring(c, h, name) != 0) return false;
            return load_nozzle_playback(name);
        case kScriptListElements:
            if (!h) return false;
            // As with the check boxes, the position is noted before skip_token moves past the
            // string.
            add_sl_pascal_string(254, get_session_offset(c), short(h->length - 8));
            return skip_token(c, h);
        default: return true;
    }
}

void install_nozzle_scripts() {
    const script_handler handlers[] = {proc_nozzle_load, proc_hose_use_brush_grid_check_box,
                                       proc_hose_add_to_mask_check_box};
    // The number must match the length of the array above.
    add_script_handlers(handlers, 3);
}
