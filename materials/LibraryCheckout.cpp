#include "materials/LibraryCheckout.h"

#include <cstdio>
#include <cstring>

#include "brushes/engine/ImageHoseState.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/SelectionState.h"
#include "materials/CurrentPattern.h"
#include "materials/FloatingItems.h"
#include "materials/ImagePortfolio.h"
#include "materials/ItemNames.h"
#include "materials/LibraryKinds.h"
#include "materials/PatternCapture.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "materials/PortfolioScripts.h"
#include "platform/core/MacMemory.h"
#include "scripts/tokens/ScriptTokens.h"

long checkout_scale = kUnitScale;

namespace {

const LibraryCheckoutServices kNoServices{};
const LibraryCheckoutServices* gServices = &kNoServices;
const LibraryCheckoutServices& svc() { return *gServices; }

void menu_update() {
    if (svc().menu_update) svc().menu_update();
}

short stop(short alert) { return svc().stop_alert ? svc().stop_alert(alert) : short(1); }

// A declined or missing caution alert keeps what is there.
bool replace_allowed(short alert) { return svc().caution_alert && svc().caution_alert(alert) != 2; }

// The item as a new document, read from the library it was chosen from; an item known only by
// its name is looked for in the application library, then the user one. Reading a nozzle item
// writes the hose's geometry. *from gets the library read.
canvas* item_document(PortfolioFolder& folders, ConstStr255Param name, portfolio_port* port, attr_pointer where,
                      portfolio_port** from) {
    *from = nullptr;
    if (port && !where.null()) {
        cruiser* c = floating_item_instance(port, where, true, 1, false, nullptr);
        if (auto* doc = dynamic_cast<canvas*>(c)) {
            *from = port;
            return doc;
        }
        if (c) dispose_cruiser(c);
    }
    if (!name || !name[0]) return nullptr;
    for (portfolio_port* p : {folders.GetApplicationPortfolioFolder() ? folders.GetApplicationPortfolioFolder()->GetCurrentPort() : nullptr,
                              folders.GetUserPortfolioFolder() ? folders.GetUserPortfolioFolder()->GetCurrentPort() : nullptr}) {
        attr_pointer at;
        if (!p || !lookup_FLOT_resource(p, name, &at)) continue;
        cruiser* c = floating_item_instance(p, at, true, 1, false, nullptr);
        if (auto* doc = dynamic_cast<canvas*>(c)) {
            *from = p;
            return doc;
        }
        if (c) dispose_cruiser(c);
        return nullptr;
    }
    return nullptr;
}

// What a checked-out document takes of a new one: its name from the item, the folder of the
// library it came from (where a Save puts it), the new-document settings, and no mask or
// protection switched on.
void dress_document(canvas* doc, ConstStr255Param name, const portfolio_port* from) {
    if (from) {
        const size_t slash = from->path.rfind('/');
        if (slash != std::string::npos) doc->setPathPOSIX(TKVStringUTF8(from->path.substr(0, slash + 1).c_str()));
    }
    if (svc().file_name_of)
        doc->setFileName(TKVStringUTF8(svc().file_name_of(name).c_str()));
    else
        doc->setFileName(TKVStringUTF8(item_names::text_of(name).c_str()));
    if (svc().new_document_defaults) svc().new_document_defaults(doc);
    doc->mask_used = doc->mask_inverted = 0;
}

// The document in its own window, or gone.
bool show(canvas* doc) {
    if (svc().open_window) return svc().open_window(doc);
    dispose_cruiser(doc);
    return false;
}

// The library a new item goes to: the user's, when it can be written.
portfolio_port* writable_user_port(PortfolioFolder& folders) {
    portfolio_folder* f = folders.GetUserPortfolioFolder();
    portfolio_port* port = f ? f->GetCurrentPort() : nullptr;
    return port && port_writable(port) ? port : nullptr;
}

// The document's file name as the name's first guess, then the dialog; false when cancelled, or
// when an item of the name is there and is to be kept.
bool ask_item_name(short dialog, const canvas* doc, portfolio_port* port, short replace_alert, Str255 name) {
    Str255 initial{0};
    const std::string file_name = doc->getFileName();
    if (svc().name_of_file)
        svc().name_of_file(file_name, initial);
    else
        item_names::set_text(initial, file_name);
    const int answer = svc().ask_name ? svc().ask_name(dialog, initial, name) : -1;
    if (answer < 0) stop(kNoScaleDialogAlert);
    if (answer != 1 || name[0] == 0 || name[0] >= 32) return false;
    return !portfolio_item_exists(port, name) || replace_allowed(replace_alert);
}

// The document's composite as a top-level item at the origin; false when nothing was written.
bool save_document_item(portfolio_port* port, canvas* doc, ConstStr255Param name) {
    layer* l = copy_as_item_layer(doc, true, Rect{0, 0, doc->height, doc->width});
    if (!l) return false;
    l->pattern_flag = doc->pattern_flag;
    l->pattern_type = doc->pattern_type;
    l->pattern_shift = doc->pattern_shift;
    l->pattern_aux_1 = doc->pattern_aux_1;
    l->pattern_aux_2 = doc->pattern_aux_2;
    attr_pointer at;
    save_floating_item(port, l, name, true, 0, 0, &at);
    dispose_cruiser(l);
    return !at.null();
}

}  // namespace

void install_library_checkout_services(const LibraryCheckoutServices* services) {
    gServices = services ? services : &kNoServices;
}

short checkout_percent(long scale) { return short((SInt64(scale) * 100 + 0x8000) / 65536); }
long checkout_scale_of(short percent) { return long(double(percent) / 100.0 * 65536.0 + 0.5); }

portfolio_port* GetCurrentNozzleLibraryPort() { return nozzle_folders().GetCurrentPortfolioPort(); }
portfolio_port* GetCurrentPatternLibraryPort() { return pattern_folders().GetCurrentPortfolioPort(); }
portfolio_port* GetUserNozzleLibraryPort() { return nozzle_folders().GetUserPortfolioPort(); }
portfolio_port* GetUserPatternLibraryPort() { return pattern_folders().GetUserPortfolioPort(); }

bool portfolio_item_exists(portfolio_port* port, ConstStr255Param name) {
    if (!port || !name) return false;
    Handle item = get_FLOT_resource(port, name);
    if (!item) return false;
    DisposeHandle(item);
    return true;
}

std::string nozzle_note(short index_rank, const short rank_items[3], short item_height, short item_width) {
    char text[128];
    switch (index_rank) {
        case 1:
            std::snprintf(text, sizeof text, "image hose %d items (height %d, width %d)", rank_items[0], item_height,
                          item_width);
            return text;
        case 2:
            std::snprintf(text, sizeof text, "image hose %d by %d items (height %d, width %d)", rank_items[0],
                          rank_items[1], item_height, item_width);
            return text;
        case 3:
            std::snprintf(text, sizeof text, "image hose %d by %d by %d items (height %d, width %d)", rank_items[0],
                          rank_items[1], rank_items[2], item_height, item_width);
            return text;
        default:
            return std::string();
    }
}

canvas* check_out_pattern() {
    portfolio_port* from = nullptr;
    canvas* doc = item_document(pattern_folders(), GetCurrentPatternName(), GetCurrentPatternPort(),
                                GetCurrentPatternPointer(), &from);
    if (!doc) {
        menu_update();
        return nullptr;
    }
    const long scale = GetPatternScale();
    scale_pattern_picture(doc, scale ? scale : kUnitScale);
    dress_document(doc, GetCurrentPatternName(), from);
    set_clone_to_pattern(doc);
    canvas* shown = show(doc) ? doc : nullptr;
    if (shown) rec_token(kCheckOutPatternToken);
    menu_update();
    return shown;
}

canvas* check_out_nozzle() {
    const int asked = svc().ask_scale ? svc().ask_scale() : -1;
    if (asked < 0) stop(kNoScaleDialogAlert);
    if (asked != 1) return nullptr;
    // The hose keeps its own geometry whatever the item's reading writes into it.
    const NozzleGeometry saved = hose_geometry();
    const short saved_columns = structured_clone_cols, saved_rows = structured_clone_rows;
    canvas* shown = nullptr;
    portfolio_port* from = nullptr;
    if (canvas* doc = item_document(nozzle_folders(), GetCurrentNozzleName(), GetCurrentNozzlePort(),
                                    GetCurrentNozzlePointer(), &from)) {
        NozzleGeometry g = hose_geometry();
        scale_nozzle_picture(doc, g, checkout_scale);
        dress_document(doc, GetCurrentNozzleName(), from);
        const std::string note = nozzle_note(g.index_rank, g.rank_items, g.item_height, g.item_width);
        if (!note.empty()) doc->AddNote(TKVStringUTF8(note.c_str()));
        if (show(doc)) {
            shown = doc;
            // The cells' masks are the new document's selection from the start.
            if (canvas::main_buffer == doc) {
                const Rect all{0, 0, doc->height, doc->width};
                dirty_selection(&all);
            }
            rec_token(kCheckOutNozzleToken);
        }
    }
    put_hose_geometry(saved);
    structured_clone_cols = saved_columns;
    structured_clone_rows = saved_rows;
    menu_update();
    return shown;
}

bool add_image_to_pattern_library() {
    canvas* doc = canvas::main_buffer;
    portfolio_port* user = writable_user_port(pattern_folders());
    if (!doc || !doc->pattern_flag || !user) return false;
    Str255 name{0};
    if (!ask_item_name(kAddPatternDialog, doc, user, kReplaceLibraryPatternAlert, name)) return false;
    if (!save_document_item(user, doc, name)) return false;
    pattern_folders().SetCurrentPortfolioPort(user);
    update_pattern_selector();
    goto_pattern_by_key(name);
    return true;
}

bool add_sclone_to_nozzle_library() {
    picture* source = structured_clone_source;
    auto* doc = dynamic_cast<canvas*>(source);
    portfolio_port* user = writable_user_port(nozzle_folders());
    if (!doc || !doc->is_document || source == GetCurrentNozzleFromLibrary() || !user) return false;
    Str255 name{0};
    if (!ask_item_name(kAddNozzleDialog, doc, user, kReplaceNozzleAlert, name)) return false;
    // The item carries the hose's cell geometry as it stands for its source.
    if (!save_document_item(user, doc, name)) return false;
    cleanup_sclone_buffers();
    nozzle_folders().SetCurrentPortfolioPort(user);
    update_nozzle_selector();
    // Choosing the new item makes it the hose's source again, from the library.
    goto_nozzle_by_key(name);
    return true;
}

bool store_layer_in_portfolio() {
    canvas* doc = canvas::main_buffer;
    cruiser* l = doc ? doc->floating_picture : nullptr;
    portfolio_port* port = current_image_portfolio();
    if (!l || !port) return false;
    if (!port_writable(port)) {
        ParamText(port->name, nullptr, nullptr, nullptr);
        stop(kLibraryReadOnlyAlert);
        return false;
    }
    Str255 initial{0}, name{0};
    item_names::set_text(initial, std::string(l->name));
    const int answer = svc().ask_name ? svc().ask_name(kStoreLayerDialog, initial, name) : -1;
    if (answer < 0) stop(kNoScaleDialogAlert);
    if (answer != 1 || name[0] == 0 || name[0] >= 32) return false;
    if (portfolio_item_exists(port, name) && !replace_allowed(kReplacePortfolioItemAlert))
        return false;
    attr_pointer at;
    save_floating_item(port, l, name, true, 0, 0, &at);
    if (at.null()) return false;
    set_portfolio(at, name);
    redo_portfolio();
    menu_update();
    return true;
}
