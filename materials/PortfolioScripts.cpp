/*
 * Carries portfolio items and portfolio choices between the image portfolio, the document and
 * recorded scripts. Playing or choosing a library opens it as the current portfolio; placing an
 * item turns a stored record into a live layer, links it into the document with an undo entry and
 * then records the placement. When a script must be self-contained, the item's pixels go ahead of
 * the placement as a floater body, which playback stores in the named library if the item is
 * absent. Shared state is the installed service table and the current portfolio, so services must
 * be installed before alerts, menus or choosers have any effect.
 */
#include "materials/PortfolioScripts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/transform/CanvasSize.h"
#include "materials/FloatingItems.h"
#include "materials/GradientScripts.h"
#include "materials/ImagePortfolio.h"
#include "materials/ItemNames.h"
#include "materials/LibraryKinds.h"
#include "materials/LostItems.h"
#include "materials/MaterialBodies.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ImageList.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Borrowed, not copied: the installed table must stay alive while this code runs. It is null until
// installation, so uses test both the table and the individual entry.
const PortfolioScriptServices* gServices = nullptr;

// String list 3: the default portfolio's name on this system and in scripts.
constexpr short kCommonPortfolioName = 31, kMacPortfolioName = 43;
constexpr short kPortfolioElement = 233, kXElement = 234,
                kYElement = 235, kNameElement = 236;
constexpr short kLostPortfolioItem = 5;
constexpr short kMemoryAlert = 11;
constexpr short kImageListCard = 34;

using item_names::copy_name;
using item_names::same;
using item_names::set_text;
using item_names::text_of;

// Answers 1 when no alert service is installed, so callers get a normal item number without a
// dialog.
short alert(short n) { return gServices && gServices->stop_alert ? gServices->stop_alert(n) : short(1); }
void no_memory() { alert(kMemoryAlert); }
void menu_update() {
    if (gServices && gServices->menu_update) gServices->menu_update();
}

// The open portfolio's name in the form scripts carry.
void portfolio_name_for_script(Str255 out) {
    portfolio_port* p = current_image_portfolio();
    // Set empty first, so with no portfolio open the result is an empty string instead of stack
    // contents.
    out[0] = 0;
    if (p) copy_name(out, p->name);
    Common2Mac_portfolio_library(out);
}

// Refuses a null port and a null or empty name before searching. The address comes back through
// the reference, which lets callers go on with the record just found.
bool lookup(portfolio_port* port, ConstStr255Param name, attr_pointer& where) {
    return port && name && name[0] && lookup_FLOT_resource(port, name, &where);
}

// Stores valid data as a listed item of the port.
bool store_floater(portfolio_port* port, ConstStr255Param name, const FloaterData& d) {
    // The caller must have passed the data through floater_data_valid: nothing here checks the
    // vector's length or the sides before narrowing them to short.
    const short h = short(d[0]), w = short(d[1]);
    layer* l = make_picture_scrap(h, w, 0xFF000000);
    if (!l) return false;
    l->bounds = Rect{0, 0, h, w};
    l->layer_flags[kLayerOwnMaskUsed] = d[2] ? 1 : 0;
    l->layer_flags[kLayerOwnMaskInverted] = d[3] ? 1 : 0;
    l->feather_set = d[4] ? 1 : 0;
    l->opacity = UInt16(d[5]);
    l->feather = SInt32(d[6]);
    l->composite_method = SInt16(d[7]);
    // Pixels follow the head row by row without padding. With a width of 10, row 3 starts 30 words
    // after the head.
    for (short y = 0; y < h; ++y) RIP_pb_put(l->pd, y, 0, w, d.data() + kFloaterHead + size_t(y) * size_t(w));
    attr_pointer where;
    // The layer is only a vehicle for saving and is disposed of afterwards whatever the outcome.
    // Success is read from the address, which stays null if no record was made.
    save_floating_item(port, l, name, true, 0, 0, &where);
    dispose_cruiser(l);
    return !where.null();
}

// The length counts 8 bytes of token header, 4 bytes for the two coordinates and the padded name.
// The horizontal coordinate goes first, and read_place depends on this order.
void put_place(session_channel* channel, Point point, ConstStr255Param name) {
    const token_writer w{channel};
    w.header(kPortfolioPlaceToken, 12 + padded_name_size(name));
    w.s16(point.h);
    w.s16(point.v);
    w.pstring(name);
}

// The name is converted in a local copy because the parameter is const. Conversion comes before
// the header is written, since it can change the name's length and so the token's.
void put_change(session_channel* channel, ConstStr255Param library) {
    Str255 lib;
    copy_name(lib, library);
    Common2Mac_portfolio_library(lib);
    const token_writer w{channel};
    w.header(kPortfolioChangeToken, 8 + padded_name_size(lib));
    w.pstring(lib);
}

// Reads what put_place writes; a nonzero answer from a session read means failure. The outputs may
// be partly filled when this returns false, so use them only on true.
bool read_place(session_channel* c, const token_header* h, Point& point, Str255 name) {
    if (!c || !h || !token_has_data(h, 6)) return false;
    SInt16 v[2] = {0, 0};
    if (session_get_bytes(c, reinterpret_cast<char*>(v), 4, kElementShorts)) return false;
    point.h = v[0];
    point.v = v[1];
    if (session_get_pstring2(c, name)) return false;
    // The declared length must match the name actually read. A name padded to 8 bytes needs a
    // token length of exactly 20; anything else is rejected.
    return h->length - 12 == padded_name_size(name);
}

// The counterpart of put_change. There are no coordinates, so the name starts right after the
// header and 8 is subtracted where read_place takes 12.
bool read_library(session_channel* c, const token_header* h, Str255 library) {
    if (!c || !h || !token_has_data(h, 2)) return false;
    if (session_get_pstring2(c, library)) return false;
    return h->length - 8 == padded_name_size(library);
}

}  // namespace

void install_portfolio_script_services(const PortfolioScriptServices* services) { gServices = services; }

// The head's presence is tested before its words are read, which also keeps the later subtraction
// from wrapping. Words too large for a signed value turn negative and fail the size test. A 2 by 3
// item needs at least 6 words after the head; extra words are accepted.
bool floater_data_valid(const FloaterData& d) {
    if (d.size() < size_t(kFloaterHead)) return false;
    const SInt32 h = SInt32(d[0]), w = SInt32(d[1]);
    if (h <= 0 || w <= 0 || h > kLargestCanvasSide || w > kLargestCanvasSide) return false;
    return d.size() - size_t(kFloaterHead) >= size_t(h) * size_t(w);
}

// A null address is resolved by name in the current portfolio, while a given address is used
// directly and the name is not looked at. Every failure gives an empty vector, so callers test
// empty().
FloaterData load_floater_from_library(ConstStr255Param name, attr_pointer where) {
    FloaterData out;
    portfolio_port* port = current_image_portfolio();
    if (!port || (where.null() && !lookup(port, name, where))) return out;
    // This instance is temporary and owned here: each exit after the null test must dispose of it.
    cruiser* c = floating_item_instance(port, where, true, 1, true, nullptr);
    if (!c) return out;
    // A group has no single pixel buffer to copy, so it is turned away with its own alert.
    layer* l = c->kind == kCruiserGroup ? nullptr : dynamic_cast<layer*>(c);
    if (!l) {
        dispose_cruiser(c);
        alert(kGroupNotCarriedAlert);
        return out;
    }
    const short h = l->height, w = l->width;
    try {
        out.assign(size_t(kFloaterHead) + size_t(h) * size_t(w), 0);
    } catch (const std::bad_alloc&) {
        dispose_cruiser(c);
        no_memory();
        return FloaterData();
    }
    out[0] = UInt32(h);
    out[1] = UInt32(w);
    out[2] = l->layer_flags[kLayerOwnMaskUsed] ? 1 : 0;
    out[3] = l->layer_flags[kLayerOwnMaskInverted] ? 1 : 0;
    out[4] = l->feather_set ? 1 : 0;
    out[5] = l->opacity;
    out[6] = UInt32(l->feather);
    // Widened through a signed type so that a negative method survives: -1 becomes 0xFFFFFFFF, and
    // store_floater's narrowing to SInt16 gives -1 again.
    out[7] = UInt32(SInt32(l->composite_method));
    for (short y = 0; y < h; ++y) RIP_pb_get(l->pd, y, 0, w, out.data() + kFloaterHead + size_t(y) * size_t(w));
    dispose_cruiser(c);
    return out;
}

// On true the name has been rewritten in place. A key equal to the name counts as no change;
// otherwise assure_floater would retry the same name for ever.
bool is_legacy_floater(unsigned char* name) {
    if (!gServices || !gServices->legacy_key) return false;
    const std::string key = gServices->legacy_key(text_of(name));
    if (key.empty() || text_of(name) == key) return false;
    set_text(name, key);
    return true;
}

// These two convert in place and in opposite directions: this one for names going into scripts,
// the next for names to be compared with an open port or used as a file name.
void Common2Mac_portfolio_library(unsigned char* name) { convert_default_name(name, kCommonPortfolioName, kMacPortfolioName); }
void Mac2Common_portfolio_library(unsigned char* name) { convert_default_name(name, kMacPortfolioName, kCommonPortfolioName); }

// Answers whether the item is in the named library at the end, storing it from the data if it was
// absent. With check_only set, no file is created and no item stored, though the name can still be
// replaced by its newer key.
bool assure_floater(bool check_only, ConstStr255Param library, unsigned char* name, const FloaterData* data) {
    if (!library || !name || !name[0]) return false;
    // A second pass happens only after the name was rewritten; the library is then found and
    // searched afresh.
    for (;;) {
        Str255 lib;
        copy_name(lib, library);
        Mac2Common_portfolio_library(lib);
        portfolio_port* port = current_image_portfolio();
        bool owned = false;
        if (!port || !same(lib, port->name)) {
            // Another portfolio: a plain file name beside the open one.
            const std::string folder = current_image_portfolio_folder();
            if (folder.empty() || !plain_library_name(lib)) return false;
            const std::string path = folder + "/" + text_of(lib);
            port = open_port_file(path);
            // An existing file is tried first. Creating one yields no port, so the new file has to
            // be opened in a second step.
            if (!port && (check_only || !create_port_file(path, kPortImagePortfolio) || !(port = open_port_file(path))))
                return false;
            if (port->header.file_type != kPortImagePortfolio) {
                close_port_file(port);
                return false;
            }
            // Set only once the file type is accepted, which is why the rejection above closes the
            // port itself.
            owned = true;
        }
        // From here on, leave through this helper: it closes a port opened above but leaves the
        // current portfolio open, since that one belongs to the rest of the program.
        auto done = [&](bool answer) {
            if (owned) close_port_file(port);
            return answer;
        };
        attr_pointer where;
        if (lookup(port, name, where)) return done(true);
        if (is_legacy_floater(name)) {
            // Closes the port before the retry, which would otherwise open the same file again
            // while this one is still held.
            done(false);
            continue;
        }
        if (check_only || !data || !floater_data_valid(*data)) return done(false);
        const bool stored = store_floater(port, name, *data);
        // The panel shows the current portfolio, so storing into another library needs no refresh.
        if (!owned && stored) redo_portfolio();
        return done(stored);
    }
}

// Must run before the placement is recorded, so that the item's body precedes the portfolio_place
// that needs it. Scripts that need not be self-contained pass at once. False means the pixels
// could not be loaded, as with a group, and the caller then places nothing.
bool ok_portfolio_place(ConstStr255Param name) {
    if (!script_fully_self_contained) return true;
    set_portfolio(kNullAttr, current_portfolio_item_name());
    const FloaterData data = load_floater_from_library(name, kNullAttr);
    if (data.empty()) return false;
    Str255 lib;
    portfolio_name_for_script(lib);
    put_word_body(nullptr, kFloaterBodyToken, lib, name, data);
    return true;
}

cruiser* place_portfolio_item(Point point, ConstStr255Param name, attr_pointer where) {
    if (!name || !ok_portfolio_place(name)) return nullptr;
    // The earlier state is kept and handed back after the document changes are finished, so a
    // suspension already in force is not ended here.
    const bool broadcasting = temp_suspend_broadcasting();
    portfolio_port* port = current_image_portfolio();
    canvas* doc = canvas::main_buffer;
    cruiser* item = nullptr;
    if (doc && port && (!where.null() || lookup(port, name, where)))
        item = floating_item_instance(port, where, true, 1, true, &point);
    if (item) {
        const LibraryServices& names = library_services();
        // The stored name serves as the layer's name when no display form is supplied; lookup and
        // recording keep using the stored one.
        item->name = TKVStringUTF8(names.display_name ? names.display_name(text_of(name)) : text_of(name));
        if (item->kind == kCruiserGroup) compute_group_rect(item);
        layer* l = item->kind == kCruiserGroup ? nullptr : dynamic_cast<layer*>(item);
        // The new layer comes current with no mask in use, its own or the document's.
        doc->mask_used = doc->mask_inverted = 0;
        if (l) {
            l->layer_flags[kLayerOwnMaskUsed] = 0;
            l->layer_flags[kLayerOwnMaskInverted] = 0;
        }
        // The links are cleared before the item joins the document's list, so no stale neighbours
        // are carried in.
        item->link = {nullptr, nullptr};
        cruiser* current = is_floating(doc) ? doc->floating_picture : nullptr;
        if (!current) {
            doc->AppendChild(item);
        } else {
            // The old floating layer is deselected before the new one is linked beside it. With no
            // floating layer the item is appended to the document instead.
            deselect_floater(doc, false);
            insqueue(&current->link, &item->link);
        }
        set_floating_picture(doc, item);
        // The undo entry is made after the item is in place because it must refer to that item. It
        // is completed only if it could be started.
        if (init_other_undo(doc, kUndoLayerAdded, kPortfolioPlaceToken, false)) {
            if (undo_stack_entry* e = newest_entry(&doc->undo_queue)) e->saved_neighbour = item;
            done_with_undo();
        }
        doc->changed = true;
        inval_floating_selection(doc, item);
        if (gServices && gServices->layer_tool) gServices->layer_tool();
        mask_list_reset();
        flo_reset(true);
    }
    temp_resume_broadcasting(broadcasting);
    rec_portfolio_place(point, name);
    menu_update();
    return item;
}

void rec_portfolio_place(Point point, ConstStr255Param name) {
    if (name) put_place(nullptr, point, name);
}
void rec_portfolio_change(ConstStr255Param library) {
    if (library) put_change(nullptr, library);
}
void rec_portfolio_change_direct(session_channel* channel, ConstStr255Param library) {
    if (channel && library) put_change(channel, library);
}

// Writes the state a recording starts from: the selected item's body first, if the script must be
// self-contained, then the portfolio's name. An item that cannot be loaded is left out, and the
// portfolio change is still written.
void rec_portfolio_state_direct(session_channel* channel) {
    portfolio_port* port = current_image_portfolio();
    if (!channel || !port) return;
    const UInt8* item = current_portfolio_item_name();
    if (script_fully_self_contained && item && item[0]) {
        const FloaterData data = load_floater_from_library(item, kNullAttr);
        if (!data.empty()) {
            Str255 lib;
            portfolio_name_for_script(lib);
            put_word_body(channel, kFloaterBodyToken, lib, item, data);
        }
    }
    rec_portfolio_change_direct(channel, port->name);
}

// Without an image list panel there is nothing to refresh. The data is reset before the update is
// dispatched, so the redraw sees the new contents.
void redo_portfolio() {
    if (CImageListBuddy* panel = CImageListBuddy::getInstance()) {
        panel->ResetData();
        update_void_dispatcher(kImageListCategory, true);
    }
}

// Gives the part of the card inside its window, in the window's coordinates. A card from 150 to
// 300 in a port ending at 200 gives 150 to 200; if the port ends at 120 the result is empty and
// the answer false. Either output may be null, and both stay untouched when the card is not
// showing.
bool get_portfolio_window_info(WindowRef* window, Rect* rect) {
    score_card_object* card = find_score_card(kImageListCard);
    if (!card || !card->owner || !card->owner->window || !score_card_visible(card)) return false;
    Rect port{0, 0, 0, 0};
    GetWindowPortBounds(card->owner->window, &port);
    Rect r = card->rect;
    r.top = std::max(r.top, port.top);
    r.left = std::max(r.left, port.left);
    r.bottom = std::min(r.bottom, port.bottom);
    r.right = std::min(r.right, port.right);
    if (window) *window = card->owner->window;
    if (rect) *rect = r;
    return r.bottom > r.top && r.right > r.left;
}

bool portfolio_library_btn_proc() {
    std::string path;
    if (!gServices || !gServices->choose_portfolio || !gServices->choose_portfolio(path) || !open_portfolio(path)) {
        // Reached on a cancelled choice as well as a failed opening, so the panel is brought up to
        // date in both cases.
        redo_portfolio();
        return false;
    }
    if (gServices->remember_portfolio) gServices->remember_portfolio(path);
    // Scripts get the portfolio's own name, not the chosen path, because a library is looked for
    // beside the open one on playback.
    rec_portfolio_change(current_image_portfolio()->name);
    redo_portfolio();
    return true;
}

bool proc_floater_body(short mode, session_channel* c, token_header* h, char** text, bool) {
    static const WordBodyKind kind{"floater_body", kFloaterBodyToken, proc_floater_body, Common2Mac_portfolio_library,
                                   floater_data_valid,
                                   [](unsigned char* library, unsigned char* name, const FloaterData& data) {
                                       // Passing false allows the library and item to be created.
                                       // An item already present under that name is kept, not
                                       // overwritten.
                                       assure_floater(false, library, name, &data);
                                   },
                                   no_memory};
    return word_body_command(kind, mode, c, h, text);
}

// One procedure serves all script modes. The text form, the token form and the element list must
// agree on the order of fields, so a change to one needs the same change in the others.
bool proc_portfolio_place(short mode, session_channel* c, token_header* h, char** text, bool) {
    Str255 name{0};
    Point point{0, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("portfolio_place", proc_portfolio_place);
            register_token(kPortfolioPlaceToken, proc_portfolio_place, 514);
            return true;
        case kScriptTextToToken:
            if (!c || !text || !input_qstring(text, name) || !kw_short_in(text, "x", &point.h, -32767, 32767) ||
                !kw_short_in(text, "y", &point.v, -32767, 32767) || !assure_eol(text))
                return false;
            put_place(c, point, name);
            return true;
        case kScriptTokenToText: {
            if (!read_place(c, h, point, name)) return false;
            char line[400];
            std::snprintf(line, sizeof line, "portfolio_place \"%s\" x %d y %d\n", text_of(name).c_str(), point.h,
                          point.v);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_place(c, h, point, name)) return false;
            // Mapped only when a reference rectangle set up a mapping: without one the scale is
            // nothing and every place would be the picture's corner.
            if (global_pbs && global_pbs->mapping_active) xform_pnt(global_pbs, &point);
            // Scripts of this age are stopped before any library is touched.
            if (pre_ver7_script_playing(global_pbs)) {
                aborted = true;
                return false;
            }
            Str255 lib;
            portfolio_name_for_script(lib);
            // Only a check, since this token carries no pixels; a self-contained script has
            // delivered them earlier in its floater_body. The name may come back rewritten, so the
            // calls below must use it after this one.
            if (assure_floater(true, lib, name, nullptr)) {
                set_portfolio(kNullAttr, name);
                place_portfolio_item(point, name, kNullAttr);
                return true;
            }
            // Refusing a replacement stops the whole playback. Otherwise the item now current in
            // the portfolio is placed at the same point.
            if (!handle_lost_lib_item(kLostPortfolioItem, text_of(name), 0)) {
                aborted = true;
                return false;
            }
            Str255 current;
            copy_name(current, current_portfolio_item_name());
            set_portfolio(kNullAttr, current);
            // With no current item nothing is placed, yet playback continues.
            if (current[0]) place_portfolio_item(point, current, kNullAttr);
            return true;
        }
        case kScriptListElements: {
            // Taken before read_place consumes the data. If the data starts at 100, x is at 100, y
            // at 102 and the name at 104.
            const long at = get_session_offset(c);
            add_sl_short(kXElement, at, -32767, 32767);
            add_sl_short(kYElement, at + 2, -32767, 32767);
            // The name's padded size is known only after reading, so its element is added last.
            if (!read_place(c, h, point, name)) return false;
            add_sl_pascal_string(kNameElement, at + 4, padded_name_size(name));
            return true;
        }
        default:
            return true;
    }
}

bool proc_portfolio_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    Str255 library{0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("portfolio_change", proc_portfolio_change);
            register_token(kPortfolioChangeToken, proc_portfolio_change, 513);
            return true;
        case kScriptTextToToken:
            if (!c || !text || !input_qstring(text, library) || !assure_eol(text)) return false;
            put_change(c, library);
            return true;
        case kScriptTokenToText: {
            if (!read_library(c, h, library)) return false;
            char line[400];
            std::snprintf(line, sizeof line, "portfolio_change \"%s\"\n", text_of(library).c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_library(c, h, library)) return false;
            // The script form must be converted back first, or the default portfolio would not
            // match its own name and would be opened again.
            Mac2Common_portfolio_library(library);
            portfolio_port* open = current_image_portfolio();
            // Already open: nothing is reloaded, refreshed or recorded.
            if (open && same(library, open->name)) return true;
            // Another portfolio beside the open one; when it cannot be opened the open one stays.
            const std::string folder = current_image_portfolio_folder();
            if (!folder.empty() && plain_library_name(library)) open_portfolio(folder + "/" + text_of(library));
            // Records the portfolio that is really open now, which is the previous one if the
            // opening failed.
            if (portfolio_port* now = current_image_portfolio()) rec_portfolio_change(now->name);
            redo_portfolio();
            return true;
        }
        case kScriptListElements: {
            // The offset is read before read_library moves past the name, which begins at the
            // first data byte.
            const long at = get_session_offset(c);
            if (!read_library(c, h, library)) return false;
            add_sl_pascal_string(kPortfolioElement, at, padded_name_size(library));
            return true;
        }
        default:
            return true;
    }
}

void install_portfolio_scripts() {
    // Static, so the table outlives this call. The count passed below must match its entries.
    static const script_handler handlers[] = {proc_floater_body, proc_portfolio_place, proc_portfolio_change};
    add_script_handlers(handlers, 3);
}
