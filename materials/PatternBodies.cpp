/*
 * Moves patterns and nozzles between libraries and scripts, so that a recording can carry the
 * items it uses. load_body turns a library item into a body, a few header words followed by one
 * word per pixel, and store_body turns such a body back into an item. Recording writes the body,
 * if recordings are self-contained, and then the change that names the item; on playback the body
 * handler stores the item through assure, and the change handler finds it there and makes it
 * current. Both kinds share one set of functions, steered by an ItemKind. Lookups and nozzle loads
 * disturb the current library and the hose's geometry, so small scope objects put these back.
 */
#include "materials/PatternBodies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/library/CurrentBrush.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/transform/CanvasSize.h"
#include "materials/CurrentPattern.h"
#include "materials/FloatingItems.h"
#include "materials/GradientScripts.h"
#include "materials/ItemNames.h"
#include "materials/LostItems.h"
#include "materials/MaterialBodies.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

const PatternScriptServices* gServices = nullptr;

constexpr short kLostPattern = 9, kLostNozzle = 10;
constexpr short kMemoryAlert = 11;
constexpr short kPatternCategory138 = 138;

// What tells a pattern from a nozzle.
struct ItemKind {
    bool nozzle;
    short change_token, body_token;
    const char* change_keyword;
    OSType file_type;
    // The number of header words before the first pixel word of a body.
    SInt32 head;
    // The two item numbers convert_default_name translates between. Tokens carry the mac form of a
    // library name, while comparisons with the open library use the common form.
    short mac_item, common_item;
    short legacy_table;
    short lost_kind;
    // Functions rather than values, so the folders and the library name are asked for at the time
    // of use.
    PortfolioFolder& (*folders)();
    const std::string& (*app_file)();
    void (*update_selector)();
};

const ItemKind kPattern{false, kPatternChangeToken, kPatternBodyToken, "pattern_change", kPortPatterns,
                        kPatternBodyHead, 39, 40, kLegacyPatternNames, kLostPattern, pattern_folders,
                        GetPatternLibraryFileName, update_pattern_selector};
const ItemKind kNozzle{true, kNozzleChangeToken, kNozzleBodyToken, "nozzle_change", kPortNozzles,
                       kNozzleBodyHead, 41, 42, kLegacyNozzleNames, kLostNozzle, nozzle_folders,
                       GetNozzleLibraryFileName, update_nozzle_selector};

using item_names::copy_name;
using item_names::same;
using item_names::set_text;
using item_names::text_of;

void no_memory() {
    if (gServices && gServices->stop_alert) gServices->stop_alert(kMemoryAlert);
}

void common_to_mac(const ItemKind& k, unsigned char* name) { convert_default_name(name, k.common_item, k.mac_item); }
void mac_to_common(const ItemKind& k, unsigned char* name) { convert_default_name(name, k.mac_item, k.common_item); }

bool is_legacy(const ItemKind& k, unsigned char* name) {
    if (!gServices || !gServices->legacy_key) return false;
    const std::string key = gServices->legacy_key(text_of(name), k.legacy_table);
    // True is returned only when the name really changed. assure starts its search again on true,
    // so answering true for an unchanged name would make it loop for ever.
    if (key.empty() || same(name, key)) return false;
    set_text(name, key);
    return true;
}

bool body_valid(const ItemKind& k, const ItemBody& b) {
    // Comes first, because the words read below are inside the header.
    if (b.size() < size_t(k.head)) return false;
    // Read as signed, so a word of 0x80000000 or more turns negative and is refused by the next
    // test.
    const SInt32 h = SInt32(b[0]), w = SInt32(b[1]);
    if (h <= 0 || w <= 0 || h > kLargestCanvasSide || w > kLargestCanvasSide) return false;
    // A 100 by 200 body needs 20000 words after its header; 19999 are refused. Extra words at the
    // end are accepted.
    if (b.size() - size_t(k.head) < size_t(h) * size_t(w)) return false;
    if (!k.nozzle) return SInt32(b[2]) >= kPatternRectangular && SInt32(b[2]) <= kPatternVerticalShift;
    const SInt32 cell_w = SInt32(b[2]), cell_h = SInt32(b[3]), rank = SInt32(b[4]);
    // A cell larger than the whole picture is refused, as is a rank outside 1 to 3, the number of
    // rank_items store_body fills.
    return cell_w > 0 && cell_h > 0 && cell_w <= w && cell_h <= h && rank >= 1 && rank <= 3;
}

// Keeps the kind's current library across lookups, which make the library they read current.
struct KeepCurrent {
    PortfolioFolder& folders;
    portfolio_port* port;
    explicit KeepCurrent(PortfolioFolder& f) : folders(f), port(f.GetCurrentPortfolioPort()) {}
    ~KeepCurrent() {
        // With no current library at the start there is nothing to go back to, and the one the
        // lookup chose stays.
        if (port) folders.SetCurrentPortfolioPort(port);
    }
};

// The hose's geometry, put back when the scope ends.
struct SavedHose {
    // Taken by the member initialisers, so declaring the object is the save. It has to be declared
    // before the call that changes the hose.
    NozzleGeometry g = hose_geometry();
    SInt16 cols = structured_clone_cols, rows = structured_clone_rows;
    ~SavedHose() {
        put_hose_geometry(g);
        structured_clone_cols = cols;
        structured_clone_rows = rows;
    }
};

bool find_in_open(const ItemKind& k, ConstStr255Param name, attr_pointer& where, portfolio_port** port) {
    PortfolioFolder& f = k.folders();
    // The application's library is searched first, so its item hides one of the same name in the
    // user's library. port is written only on a hit.
    for (portfolio_port* p : {f.GetApplicationPortfolioPort(), f.GetUserPortfolioPort()})
        if (p && lookup_FLOT_resource(p, name, &where)) {
            *port = p;
            return true;
        }
    return false;
}

ItemBody load_body(const ItemKind& k, ConstStr255Param name, attr_pointer where) {
    ItemBody out;
    if (!name) return out;
    PortfolioFolder& folders = k.folders();
    KeepCurrent keep(folders);
    // A caller who passes a position means one in the current library; a null position starts a
    // search by name, which also picks the port.
    portfolio_port* port = folders.GetCurrentPortfolioPort();
    if (where.null() && !find_in_open(k, name, where, &port)) return out;
    if (!port) return out;
    // Making a nozzle leaves its cell size in the hose's globals, where it is read further down.
    // The painter's own geometry returns when this function ends, on the early exits too.
    const SavedHose hose;
    cruiser* c = floating_item_instance(port, where, true, 1, true, nullptr);
    auto* p = dynamic_cast<picture*>(c);
    if (!p) {
        // The item may be some other kind of cruiser; it is still ours to dispose of, and the
        // empty body tells the caller there is nothing to use.
        if (c) dispose_cruiser(c);
        return out;
    }
    const short h = p->height, w = p->width;
    try {
        // The one large allocation here. Its failure is caught so that the picture is freed and
        // the user alerted, and the caller sees an empty body as for a missing item.
        out.assign(size_t(k.head) + size_t(h) * size_t(w), 0);
    } catch (const std::bad_alloc&) {
        dispose_cruiser(p);
        no_memory();
        return ItemBody();
    }
    out[0] = UInt32(h);
    out[1] = UInt32(w);
    if (!k.nozzle) {
        // Widened as signed numbers: a shift of -1 is kept as 0xFFFFFFFF, which store_body reads
        // back as -1.
        out[2] = UInt32(SInt32(p->pattern_type));
        out[3] = UInt32(SInt32(p->pattern_shift));
        out[4] = UInt32(SInt32(p->pattern_aux_1));
        out[5] = UInt32(SInt32(p->pattern_aux_2));
    } else {
        OSType type = 0;
        // The picture lacks the rank and the rank counts, so the item's record is read for them.
        // The handle is ours and is freed once the words are copied.
        Handle record = read_attr(port, where, &type);
        if (!record) {
            dispose_cruiser(p);
            return ItemBody();
        }
        const UInt8* b = reinterpret_cast<const UInt8*>(*record);
        out[2] = UInt32(structured_clone_item_width);
        out[3] = UInt32(structured_clone_item_height);
        // Brought into 1 to 3, the range body_valid accepts, so a stray value in the record does
        // not make the body unusable.
        out[4] = UInt32(std::clamp<SInt16>(SInt16(item_u16(b, kItemField122)), 1, 3));
        out[5] = UInt32(SInt16(item_u16(b, kItemField16)));
        out[6] = UInt32(SInt16(item_u16(b, kItemField18)));
        out[7] = UInt32(SInt16(item_u16(b, kItemField120)));
        // Whole cells across: a width of 300 with cells of 100 gives 3. A cell width of zero gives
        // 0 instead of a division by zero. store_body does not read words 8 and 9.
        out[8] = UInt32(structured_clone_item_width > 0 ? w / structured_clone_item_width : 0);
        out[9] = UInt32(structured_clone_item_height > 0 ? h / structured_clone_item_height : 0);
        // Reduced to 0 or 1; store_body turns this word into the geometry's grid flag.
        out[10] = (item_u32(b, kItemFlags) & kItemFeathered) ? 1u : 0u;
        DisposeHandle(record);
    }
    // Rows are packed without padding: with a width of 50, row 2 starts 100 words after the
    // header. store_body steps through them in the same way.
    for (short y = 0; y < h; ++y) RIP_pb_get(p->pd, y, 0, w, out.data() + k.head + size_t(y) * size_t(w));
    dispose_cruiser(p);
    return out;
}

// Stores a valid body as a listed item of the port.
bool store_body(const ItemKind& k, portfolio_port* port, ConstStr255Param name, const ItemBody& b) {
    // The body must have passed body_valid, since sizes are narrowed and words indexed here
    // without a further check.
    const short h = short(b[0]), w = short(b[1]);
    layer* l = make_picture_scrap(h, w, 0xFF000000);
    if (!l) return false;
    l->bounds = Rect{0, 0, h, w};
    // A pattern carries its tiling in the layer itself, while a nozzle's geometry reaches the save
    // through the hose's globals below.
    if (!k.nozzle) {
        l->pattern_flag = 1;
        l->pattern_type = short(SInt32(b[2]));
        l->pattern_shift = short(SInt32(b[3]));
        l->pattern_aux_1 = short(SInt32(b[4]));
        l->pattern_aux_2 = short(SInt32(b[5]));
    }
    for (short y = 0; y < h; ++y) RIP_pb_put(l->pd, y, 0, w, b.data() + k.head + size_t(y) * size_t(w));
    attr_pointer where;
    {
        // A nozzle item takes its geometry from the hose's, for the save only.
        const SavedHose hose;
        if (k.nozzle) {
            NozzleGeometry g;
            g.item_width = SInt16(b[2]);
            g.item_height = SInt16(b[3]);
            g.index_rank = SInt16(b[4]);
            // Words 5, 6 and 7 become the three rank counts, the order load_body wrote them in.
            for (int i = 0; i < 3; ++i) g.rank_items[i] = SInt16(b[5 + size_t(i)]);
            g.grid = b[10] != 0;
            put_hose_geometry(g);
        }
        save_floating_item(port, l, name, true, 0, 0, &where);
    }
    dispose_cruiser(l);
    // The position filled in by the save is the sign of success. The layer is disposed of either
    // way, as the library has its own stored item.
    return !where.null();
}

bool assure(const ItemKind& k, bool check_only, ConstStr255Param library, unsigned char* name, const ItemBody* body) {
    // name is changed in place when an older name is translated, so it must be a writable Str255;
    // library is worked on as a copy.
    if (!library || !name || !name[0]) return false;
    PortfolioFolder& folders = k.folders();
    for (;;) {
        Str255 lib;
        copy_name(lib, library);
        mac_to_common(k, lib);
        portfolio_port* port = nullptr;
        bool owned = false, found = false;
        attr_pointer where;
        {
            // The scope ends before anything is stored, so the caller's current library is back by
            // then.
            KeepCurrent keep(folders);
            if (!same(lib, k.app_file())) {
                // Another library: a plain file name in the user's library folder.
                portfolio_folder* user = folders.GetUserPortfolioFolder();
                if (!user || !plain_library_name(lib)) return false;
                const std::string path = user->GetFolder() + "/" + text_of(lib);
                port = open_port_file(path);
                // A missing file is created and opened again, unless this is a mere check, which
                // must leave the disk as it was.
                if (!port && (check_only || !create_port_file(path, k.file_type) || !(port = open_port_file(path))))
                    return false;
                // A file of the other kind can bear the same name. It is closed here by hand,
                // because done is not defined yet.
                if (port->header.file_type != k.file_type) {
                    close_port_file(port);
                    return false;
                }
                owned = true;
                found = lookup_FLOT_resource(port, name, &where);
            } else {
                found = find_in_open(k, name, where, &port);
                // What is missing goes into the user's library, which may be written.
                if (!found) port = folders.GetUserPortfolioPort();
            }
        }
        // Closes a port this call opened itself; ports of the open libraries belong to their
        // folders and must stay open.
        auto done = [&](bool answer) {
            if (owned) close_port_file(port);
            return answer;
        };
        if (found) return done(true);
        if (is_legacy(k, name)) {
            // Called for the closing alone. The next round opens the library again and looks for
            // the translated name.
            done(false);
            continue;
        }
        // port can still be null here when the user has no library open to take the item.
        if (check_only || !body || !body_valid(k, *body) || !port) return done(false);
        const bool stored = store_body(k, port, name, *body);
        // Only the open user library gained an item in this case; a library opened just for this
        // call is closed again and needs no refresh.
        if (!owned && stored) k.update_selector();
        return done(stored);
    }
}

// --- Tokens

void put_change(const ItemKind& k, session_channel* channel, ConstStr255Param library, ConstStr255Param name) {
    Str255 lib;
    copy_name(lib, library);
    common_to_mac(k, lib);
    const token_writer w{channel};
    // The size must match the two strings written next, padding included. The library name is
    // therefore converted first, as the conversion can alter its length.
    w.header(k.change_token, 8 + padded_name_size(lib) + padded_name_size(name));
    w.pstring(lib);
    w.pstring(name);
}


void record_change(const ItemKind& k, ConstStr255Param library, ConstStr255Param name) {
    if (!library || !name || !name[0]) return;
    Str255 lib;
    copy_name(lib, library);
    common_to_mac(k, lib);
    if (script_fully_self_contained) {
        // Without the body the change would name what a player may lack: nothing is recorded.
        const ItemBody body = load_body(k, name, kNullAttr);
        if (body.empty()) return;
        // Goes out ahead of the change: play_change merely checks that the item exists, so the
        // body must have been stored before it is reached.
        put_word_body(nullptr, k.body_token, lib, name, body);
    }
    // Passes the unconverted library, because put_change does its own conversion.
    put_change(k, nullptr, library, name);
    if (!k.nozzle) changed_mask |= kPatternChanged;
}

// The current item into one channel, as a recording's starting state: its body first while
// recordings are self-contained.
void record_item_state(const ItemKind& k, session_channel* channel, ConstStr255Param name) {
    Str255 lib;
    set_text(lib, k.app_file());
    // All is checked before the first token, so a recording does not get half a starting state.
    if (!channel || !lib[0] || !name || !name[0]) return;
    if (script_fully_self_contained) {
        const ItemBody body = load_body(k, name, kNullAttr);
        if (body.empty()) return;
        Str255 mac;
        // A separate copy is converted for the body; lib stays in the common form that put_change
        // expects.
        copy_name(mac, lib);
        common_to_mac(k, mac);
        put_word_body(channel, k.body_token, mac, name, body);
    }
    put_change(k, channel, lib, name);
}

void record_current(const ItemKind& k, ConstStr255Param name) {
    Str255 lib;
    set_text(lib, k.app_file());
    // With no open library or no current item there is nothing to name, and the recording goes on
    // without it.
    if (lib[0] && name && name[0]) record_change(k, lib, name);
}

// Opens the named library of the user's folder in place of the user library; false when it
// is not there.
bool open_user_library(const ItemKind& k, ConstStr255Param library) {
    PortfolioFolder& folders = k.folders();
    portfolio_folder* user = folders.GetUserPortfolioFolder();
    if (!user || !plain_library_name(library)) return false;
    auto opened = portfolio_folder::Open(user->GetFolder(), k.file_type, std::string(), text_of(library));
    // The name of what was opened is compared with the one asked for, so a different library is
    // not taken in its place.
    if (!opened || !opened->GetLibraryName() || !same(opened->GetLibraryName(), library)) return false;
    // Done last, so that each failure above leaves the present user library in use.
    folders.SetUserPortfolioFolder(std::move(opened));
    return true;
}

bool play_change(const ItemKind& k, Str255 library, Str255 name) {
    // Such scripts are stopped at this command instead of having it played; aborted is what marks
    // playback as failed, here and below.
    if (pre_ver7_script_playing(global_pbs)) {
        aborted = true;
        return false;
    }
    // Checks only, without a body to store. The name may come back translated, and the translated
    // one is used from here on.
    if (!assure(k, true, library, name, nullptr)) {
        // True from the handler settles the matter: playback goes on with the item that was
        // current before.
        if (handle_lost_lib_item(k.lost_kind, text_of(name), 0)) return true;
        aborted = true;
        return false;
    }
    // Converted after assure, which converts a copy of its own, so that the comparison with the
    // open library's name is between like forms.
    mac_to_common(k, library);
    if (!same(library, k.app_file())) {
        if (!open_user_library(k, library)) {
            aborted = true;
            return false;
        }
        if (k.nozzle)
            change_nozzle_lib();
        else
            change_pattern_lib();
    }
    const bool keep = keeps_movie_clone_source();
    const bool scaled = global_pbs && global_pbs->mapping_active && global_pbs->scale_x > 0;
    // A script played at its own size uses the unit scale; otherwise the horizontal scale of the
    // mapping is brought into the permitted range.
    const long scale = std::clamp<long>(scaled ? global_pbs->scale_x : kUnitScale, kSmallestPatternScale, kLargestPatternScale);
    if (k.nozzle) {
        // A nozzle that is current and loaded is not loaded again, which also avoids recording the
        // change a second time.
        if (!same(name, GetCurrentNozzleName()) || !GetCurrentNozzleFromLibrary()) new_nozzle(name);
        // new_nozzle resets the scale to one, so the playback scale is set after it and the nozzle
        // made once more. The other order would lose the scale.
        if (scaled) {
            set_nozzle_scale(scale);
            instantiate_nozzle(GetCurrentNozzleName(), kNullAttr);
        }
    } else {
        // The same pattern is made again when something else (a document, or nothing) is the
        // clone source, so that it is cloned from again.
        if (!same(name, GetCurrentPatternName()) || !GetCurrentPatternFromLibrary() || clone_source_is_document_or_none())
            new_pattern(name, keep);
        // As for nozzles, the scale follows new_pattern, which would reset it. keep is passed on
        // so that the second making treats the clone source like the first.
        if (scaled) {
            set_pattern_scale(scale);
            instantiate_pattern(GetCurrentPatternName(), kNullAttr, keep);
        }
    }
    return true;
}

}  // namespace

void install_pattern_script_services(const PatternScriptServices* services) { gServices = services; }

bool pattern_body_valid(const ItemBody& body) { return body_valid(kPattern, body); }
bool nozzle_body_valid(const ItemBody& body) { return body_valid(kNozzle, body); }

ItemBody load_pattern_from_library(ConstStr255Param name, attr_pointer where) { return load_body(kPattern, name, where); }
ItemBody load_nozzle_from_library(ConstStr255Param name, attr_pointer where) { return load_body(kNozzle, name, where); }

bool assure_pattern(bool check_only, ConstStr255Param library, unsigned char* name, const ItemBody* body) {
    return assure(kPattern, check_only, library, name, body);
}
bool assure_nozzle(bool check_only, ConstStr255Param library, unsigned char* name, const ItemBody* body) {
    return assure(kNozzle, check_only, library, name, body);
}

bool is_legacy_pattern(unsigned char* name) { return is_legacy(kPattern, name); }
bool is_legacy_nozzle(unsigned char* name) { return is_legacy(kNozzle, name); }
void Common2Mac_pattern_library(unsigned char* name) { common_to_mac(kPattern, name); }
void Mac2Common_pattern_library(unsigned char* name) { mac_to_common(kPattern, name); }
void Common2Mac_nozzle_library(unsigned char* name) { common_to_mac(kNozzle, name); }
void Mac2Common_nozzle_library(unsigned char* name) { mac_to_common(kNozzle, name); }

void rec_pattern_change(ConstStr255Param library, ConstStr255Param name) { record_change(kPattern, library, name); }
void rec_nozzle_change(ConstStr255Param library, ConstStr255Param name) { record_change(kNozzle, library, name); }
void rec_pattern_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param name) {
    if (!channel || !library || !name) return;
    put_change(kPattern, channel, library, name);
    // Only the pattern version marks the recorder's change mask, as in record_change. No body is
    // written by either direct call.
    changed_mask |= kPatternChanged;
}
void rec_nozzle_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param name) {
    if (channel && library && name) put_change(kNozzle, channel, library, name);
}
void rec_current_pattern() { record_current(kPattern, GetCurrentPatternName()); }
void rec_pattern_state_direct(session_channel* channel) {
    record_item_state(kPattern, channel, GetCurrentPatternName());
}
void rec_nozzle_state_direct(session_channel* channel) {
    record_item_state(kNozzle, channel, GetCurrentNozzleName());
}
void rec_current_nozzle() { record_current(kNozzle, GetCurrentNozzleName()); }

void new_pattern(ConstStr255Param name, bool keep_clone_source) {
    Str255 copy;
    copy_name(copy, name);
    // Set before the pattern is made, so a scale left from the previous pattern does not carry
    // over.
    set_pattern_scale(kUnitScale);
    // On failure nothing is recorded and no palette is told, but the scale has already been reset.
    if (!instantiate_pattern(copy, kNullAttr, keep_clone_source)) return;
    // Waits until the pattern is made, because it records the current pattern's name and not the
    // argument.
    rec_current_pattern();
    picture* p = GetCurrentPatternFromLibrary();
    update_text_dispatcher(kPatternNameCategory, GetCurrentPatternName(), false);
    update_short_dispatcher(kPatternRowsCategory, p->height, false);
    update_short_dispatcher(kPatternColumnsCategory, p->width, false);
    update_fixed_dispatcher(kPatternOffsetCategory, GetPatternOffset(), false);
    update_void_dispatcher(kPatternPreviewCategory, false);
    update_void_dispatcher(kPatternCategory138, false);
}

void new_nozzle(ConstStr255Param name) {
    Str255 copy;
    copy_name(copy, name);
    set_nozzle_scale(kUnitScale);
    if (!instantiate_nozzle(copy, kNullAttr)) return;
    rec_current_nozzle();
}

void change_pattern_lib() {
    update_pattern_selector();
    // The current pattern is recorded again, as a change token names the library together with the
    // item.
    rec_current_pattern();
}

void change_nozzle_lib() {
    update_nozzle_selector();
    rec_current_nozzle();
}

bool proc_pattern_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    // The table supplies what differs between the two change commands: one function that writes
    // the token and one that plays it. change_command does the rest for the given mode.
    static const ChangeCommandKind kind{
        "pattern_change", kPatternChangeToken, proc_pattern_change,
        [](session_channel* channel, ConstStr255Param library, ConstStr255Param name) { put_change(kPattern, channel, library, name); },
        [](Str255 library, Str255 name) { return play_change(kPattern, library, name); }, kBodyLibraryElement,
        kBodyItemElement};
    return change_command(kind, mode, c, h, text);
}
bool proc_nozzle_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    static const ChangeCommandKind kind{
        "nozzle_change", kNozzleChangeToken, proc_nozzle_change,
        [](session_channel* channel, ConstStr255Param library, ConstStr255Param name) { put_change(kNozzle, channel, library, name); },
        [](Str255 library, Str255 name) { return play_change(kNozzle, library, name); }, kBodyLibraryElement,
        kBodyItemElement};
    return change_command(kind, mode, c, h, text);
}
bool proc_pattern_body(short mode, session_channel* c, token_header* h, char** text, bool) {
    // A body whose item is already in the library changes nothing, since assure returns as soon as
    // it finds the name. Its answer is dropped here; an item still missing is dealt with when the
    // change is played.
    static const WordBodyKind kind{"pattern_body", kPatternBodyToken, proc_pattern_body, Common2Mac_pattern_library,
                                   pattern_body_valid,
                                   [](unsigned char* library, unsigned char* name, const ItemBody& body) {
                                       assure(kPattern, false, library, name, &body);
                                   },
                                   no_memory};
    return word_body_command(kind, mode, c, h, text);
}
bool proc_nozzle_body(short mode, session_channel* c, token_header* h, char** text, bool) {
    static const WordBodyKind kind{"nozzle_body", kNozzleBodyToken, proc_nozzle_body, Common2Mac_nozzle_library,
                                   nozzle_body_valid,
                                   [](unsigned char* library, unsigned char* name, const ItemBody& body) {
                                       assure(kNozzle, false, library, name, &body);
                                   },
                                   no_memory};
    return word_body_command(kind, mode, c, h, text);
}

void install_pattern_body_scripts() {
    static const script_handler handlers[] = {proc_pattern_change, proc_pattern_body, proc_nozzle_change,
                                              proc_nozzle_body};
    // The count is given by hand and must grow with the array, or a handler added at the end is
    // not registered.
    add_script_handlers(handlers, 4);
}
