/*
 * Keeps a document's list of mask entries in step with the channels and layer masks that its
 * pictures own, and tracks which entry is selected and which masks are shown. Entries only point
 * to channels, so they can be thrown away and rebuilt while the channels stay in their picture's
 * queue; the selection survives a rebuild as a copy of its kind, layer and mask. The visible bytes
 * of channels and layer masks are the source from which the view flags are recomputed. Many
 * functions work on canvas::main_buffer, the current document. The later routines read, clear,
 * pack and interpolate the 8-bit values.
 */
#include "editing/selection/SelectionRecords.h"

#include "editing/selection/FloaterMoves.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/shapes/SelectionPaths.h"
#include "platform/system/Sound.h"

bool display_item_marquee = false;

namespace {

// A service may be unset, so the code here tests the function pointer before each call and leaves
// the step out when it is null.
const DocumentServices& svc() { return document_services(); }

// Update category of the channel list and the colour squares.
constexpr short kMaskListCategory = 222;

// A queue head starts with null links and becomes a ring that points to itself once initqueue has
// run. Walking a head that was not initialised would follow a null link, so the readers below test
// this first.
bool initialised(const queue& q) { return q.next != nullptr; }

void ensure(queue& q) {
    if (!q.next) initqueue(&q);
}

// These casts hold only while link is the first member of mask_entry and user_mask and neither
// type has virtual functions.
mask_entry* entry_of(queue* q) { return reinterpret_cast<mask_entry*>(q); }
user_mask* channel_of(queue* q) { return reinterpret_cast<user_mask*>(q); }

// Returns a snapshot of the queue, so a caller may unlink and delete channels while it loops over
// the result. A null picture or an unused queue gives an empty vector.
std::vector<user_mask*> channels(picture* p) {
    std::vector<user_mask*> out;
    if (!p || !initialised(p->masks)) return out;
    for (queue* q = p->masks.next; q != &p->masks; q = q->next) out.push_back(channel_of(q));
    return out;
}

// Also a snapshot, in list order. Its pointers go stale once entries are removed, so take a new
// one after a rebuild.
std::vector<mask_entry*> entries(canvas* c) {
    std::vector<mask_entry*> out;
    if (!c || !initialised(c->mask_list)) return out;
    for (queue* q = c->mask_list.next; q != &c->mask_list; q = q->next) out.push_back(entry_of(q));
    return out;
}

// The service fills a length-prefixed string: byte 0 is the length and the text starts at byte 1.
// Without the service the length stays 0 and the result is empty.
std::string index_string(short list, short item) {
    unsigned char s[256] = {0};
    if (svc().get_index_string) svc().get_index_string(s, list, item);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Cut to kMaskNameLength characters, never inside one.
TKVStringUTF8 cut_name(const std::string& text) {
    std::string s = text;
    size_t at = 0, chars = 0;
    while (at < s.size() && chars < size_t(kMaskNameLength)) {
        const unsigned char b = UInt8(s[at]);
        // The lead byte gives the length of a UTF-8 sequence: 0x41 takes one byte, 0xC3 two, 0xE2
        // three and 0xF0 four. Stepping by whole sequences means the cut falls between characters.
        at += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        ++chars;
    }
    if (at < s.size()) s.resize(at);
    return TKVStringUTF8(s);
}

TKVStringUTF8 pascal_name(const unsigned char* name) {
    return cut_name(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
}

picture* layer_picture(cruiser* c) { return dynamic_cast<picture*>(c); }

layer* as_layer(cruiser* c) { return dynamic_cast<layer*>(c); }

canvas* current() { return canvas::main_buffer; }

cruiser* current_layer(canvas* c) { return c ? c->floating_picture : nullptr; }

bool layer_entry(const mask_entry* m) {
    return m->kind == kMaskFloaterTransparency || m->kind == kMaskLayerChannel ||
           m->kind == kMaskLayerMask;
}

// Returns a reference so that callers can both read and write the flag. For a cruiser that is not
// a layer it refers to a shared dummy, set back to 0 on each such call, so reads give 0 and writes
// have no lasting effect.
UInt8& transparency_visible(cruiser* c) {
    static UInt8 none = 0;
    layer* l = as_layer(c);
    return l ? l->layer_flags[kLayerShowsTransparency] : (none = 0);
}

// Invalidates the area a change of what is shown touches.
void inval(canvas* c, bool layer_area) {
    if (!svc().inval_back || !c) return;
    // Rect is ordered top, left, bottom, right, hence height before width.
    Rect r = layer_area ? c->selection_rect : Rect{0, 0, c->height, c->width};
    svc().inval_back(c, nullptr, &r, true, true);
}

void refresh_list() {
    if (svc().update_void_dispatcher) svc().update_void_dispatcher(kMaskListCategory, false);
}

// Removes either the entries of the current layer or those of the canvas channels; the canvas
// entry matches neither test and stays at the head. The channels themselves are not freed. The
// selection is dropped when its entry goes, so callers copy it beforehand and call reselect_mask
// afterwards.
void remove_entries(canvas* c, bool layer_part) {
    for (mask_entry* m : entries(c)) {
        const bool mine = layer_part ? layer_entry(m) : m->kind == kMaskCanvasChannel;
        if (!mine) continue;
        if (c->selected_mask == m) c->selected_mask = nullptr;
        remqueue(&m->link);
        delete m;
    }
}

void insert_layer_entries(canvas* c) {
    cruiser* l = current_layer(c);
    picture* p = layer_picture(l);
    if (!l) return;
    // For a layer that is not a picture p is null, and the layer itself travels in the last
    // argument, from which new_mask takes it.
    if (l->mask) new_mask(c, p ? p : static_cast<picture*>(nullptr), kMaskLayerMask, nullptr, l);
    if (p && (l->kind == kCruiserPicture || l->kind == kCruiserWatercolor))
        for (user_mask* m : channels(p)) {
            // Builds a length-prefixed copy for new_mask. A name of 63 characters takes at most
            // 252 bytes in UTF-8, so it fits the 255 that the length byte can express. Passing the
            // name also keeps new_mask from generating one, which would use up a number of the
            // document's counter.
            unsigned char name[256] = {0};
            std::string(m->name).copy(reinterpret_cast<char*>(name + 1), 255);
            name[0] = UInt8(std::min<size_t>(255, std::string(m->name).size()));
            new_mask(c, p, kMaskLayerChannel, name, m);
        }
}

void insert_canvas_entries(canvas* c) {
    for (user_mask* m : channels(c)) {
        unsigned char name[256] = {0};
        const std::string s(m->name);
        name[0] = UInt8(std::min<size_t>(255, s.size()));
        s.copy(reinterpret_cast<char*>(name + 1), name[0]);
        new_mask(c, c, kMaskCanvasChannel, name, m);
    }
}

}  // namespace

// ---- making and freeing

TKVStringUTF8 generate_mask_name(canvas* c, picture* p, bool for_layer) {
    // Only the number comes from the document. With next_mask_number at 3 the name ends in " 3"
    // and the counter moves to 4; without a canvas the number is 1 and nothing advances.
    std::string s = for_layer && p ? std::string(p->name) + index_string(400, 23)
                                   : index_string(400, 14);
    const short n = c ? c->next_mask_number : 1;
    if (c) c->next_mask_number = short(c->next_mask_number + 1);
    s += " " + std::to_string(n);
    return cut_name(s);
}

void init_user_mask(canvas* c, picture* p, user_mask* m, const unsigned char* name) {
    m->view_masked = 0;
    m->visible = 0;
    m->color = 0xFFFF0000u;
    m->opacity = 0x8000;
    // A picture other than the canvas itself counts as a layer, which decides the form of a
    // generated name.
    m->name = name ? pascal_name(name) : generate_mask_name(c, p, p && p != c);
}

user_mask* new_user_mask(canvas* c, picture* p, const unsigned char* name) {
    if (!p) return nullptr;
    // The limit is tested before anything is allocated, so a refusal leaves the picture and the
    // name counter untouched.
    if (channels(p).size() >= size_t(kMaxUserMasks)) {
        if (svc().note_alert) svc().note_alert(kTooManyChannelsAlert);
        return nullptr;
    }
    auto* m = new (std::nothrow) user_mask;
    if (!m) return nullptr;
    // The plane is sized in 32-bit words of four values, rounded up: a picture 10 wide needs (10 +
    // 3) / 4 = 3 words, which hold 12 values.
    picture_database::new_database(m->pixels, p, short((p->width + 3) / 4), p->height, 0, 0,
                                   false, 0, 0);
    if (!m->pixels.valid()) {
        delete m;
        return nullptr;
    }
    // The name is made only after the plane is known to exist, so a failed allocation does not use
    // up a number.
    init_user_mask(c, p, m, name);
    ensure(p->masks);
    // Inserting after the head's previous link appends at the tail. The order of this queue is the
    // order the mask list shows and the one synchronize_mask_list_items compares against.
    insqueue(p->masks.previous, &m->link);
    return m;
}

// The untyped mask argument is cast straight back, so it must have been passed as exactly a
// user_mask pointer for the channel kinds and as a cruiser pointer for a layer mask without p. The
// entry does not take ownership of what it points to.
mask_entry* new_mask(canvas* c, picture* p, short kind, const unsigned char* name, void* mask) {
    if (!c) return nullptr;
    ensure(c->mask_list);
    auto* m = new (std::nothrow) mask_entry;
    if (!m) return nullptr;
    queue* after = nullptr;  // the entry goes after this link
    switch (kind) {
        case kMaskCanvas:
            after = &c->mask_list;
            break;
        case kMaskCanvasChannel:
            m->mask = static_cast<user_mask*>(mask);
            after = c->mask_list.previous;
            break;
        case kMaskLayerChannel: {
            m->layer = p;
            m->mask = static_cast<user_mask*>(mask);
            after = c->mask_list.previous;
            // Layer channels go just before the first canvas channel, or at the tail when there is
            // none. With canvas, x, A, B in the list, where A and B are canvas channels, a new
            // layer channel y gives canvas, x, y, A, B.
            for (mask_entry* e : entries(c))
                if (e->kind == kMaskCanvasChannel) {
                    after = e->link.previous;
                    break;
                }
            break;
        }
        case kMaskLayerMask: {
            // The layer may be an object without planes (a shape), passed as mask.
            cruiser* l = p ? static_cast<cruiser*>(p) : static_cast<cruiser*>(mask);
            if (!l) {
                delete m;
                return nullptr;
            }
            m->layer = l;
            m->mask = l->mask;
            m->name = cut_name(std::string(l->name) + index_string(400, 208));
            // The layer mask goes second, right behind the first entry, which is the canvas. This
            // holds whatever other entries are already present, so it need not be inserted before
            // the channels.
            after = emptyqueue(&c->mask_list) ? &c->mask_list : c->mask_list.next;
            break;
        }
        default:
            delete m;
            return nullptr;
    }
    m->kind = mask_type(kind);
    // A given name wins for every kind. A layer mask without one keeps the name built from its
    // layer above, so it takes no number from the counter.
    if (name)
        m->name = pascal_name(name);
    else if (kind != kMaskLayerMask)
        m->name = generate_mask_name(c, p, kind == kMaskLayerChannel);
    m->selected = 0;
    insqueue(after, &m->link);
    return m;
}

void delete_mask(canvas* c, mask_entry* m) {
    if (!c || !m) return;
    if (c->selected_mask == m) {
        queue* next = m->link.next;
        queue* prev = m->link.previous;
        // The selection moves to the following entry, else to the preceding one, else to none.
        // This has to happen before remqueue, while the links of m still lead to its neighbours.
        mask_entry* other = next != &c->mask_list ? entry_of(next)
                            : prev != &c->mask_list ? entry_of(prev)
                                                    : nullptr;
        select_mask(c, other);
    }
    remqueue(&m->link);
    // Deleting a transparency entry also stops showing that transparency, and the layer's view
    // flags are then derived again from what remains visible.
    if (m->kind == kMaskFloaterTransparency && m->layer) {
        transparency_visible(m->layer) = 0;
        set_floater_mask_visibility(m->layer);
    }
    delete m;
}

// A cached thumbnail of the channel or mask must not outlive it.
user_mask::~user_mask() {
    if (document_services().object_disposed) document_services().object_disposed(this);
}

void dispose_user_mask(user_mask* m) { delete m; }

// The channel must be in a queue, since it is unlinked before it is freed. Mask entries that point
// to it are not touched here, so the list has to be freed or rebuilt as well.
void delete_user_mask(picture* p, user_mask* m) {
    if (!p || !m) return;
    if (canvas* c = dynamic_cast<canvas*>(p); c && c->wand_info && svc().destroy_wand_info)
        svc().destroy_wand_info(c);
    remqueue(&m->link);
    m->link = {nullptr, nullptr};
    dispose_user_mask(m);
}

// The destructor is not virtual, so a layer mask must be freed through its own type and not
// through dispose_user_mask.
void dispose_layer_mask(layer_mask* m) { delete m; }

void dispose_layer_mask(cruiser* c) {
    if (!c) return;
    // The cache is marked dirty only when there was a mask to remove, because only then does the
    // layer look different.
    if (c->mask) c->SetCacheDirty(true);
    dispose_layer_mask(c->mask);
    c->mask = nullptr;
}

// Frees the entries but not the channels they point to. The head stays a valid empty ring, so new
// entries can be added afterwards.
void free_mask_list(canvas* c) {
    if (!c || !initialised(c->mask_list)) return;
    while (!emptyqueue(&c->mask_list)) {
        queue* q = c->mask_list.next;
        remqueue(q);
        delete entry_of(q);
    }
    c->selected_mask = nullptr;
}

void dispose_mask_params(picture* p) {
    if (!p) return;
    // The entries go first, so none is left pointing to a channel that the loop below frees.
    if (auto* c = dynamic_cast<canvas*>(p)) free_mask_list(c);
    for (user_mask* m : channels(p)) delete_user_mask(p, m);
}

// ---- selecting and showing

void select_mask(canvas* c, mask_entry* m) {
    if (!c) return;
    for (mask_entry* e : entries(c)) e->selected = 0;
    if (m) {
        m->selected = 1;
        refresh_list();
    }
    c->selected_mask = m;
}

// Matches on what an entry stands for, not on its address, because a rebuild makes new entries.
// The saved pointers are only compared and never followed, so they may belong to a channel that is
// already gone; in that case the first entry is selected.
void reselect_mask(canvas* c, const mask_entry& saved) {
    if (!c) return;
    for (mask_entry* e : entries(c)) {
        if (e->kind != saved.kind) continue;
        bool same = false;
        switch (saved.kind) {
            case kMaskCanvas: same = true; break;
            case kMaskFloaterTransparency: same = e->layer == saved.layer; break;
            case kMaskCanvasChannel: same = e->mask == saved.mask; break;
            case kMaskLayerChannel:
            case kMaskLayerMask: same = e->layer == saved.layer && e->mask == saved.mask; break;
        }
        if (same) {
            select_mask(c, e);
            return;
        }
    }
    const std::vector<mask_entry*> all = entries(c);
    select_mask(c, all.empty() ? nullptr : all.front());
}

bool mask_is_visible(const mask_entry* m) {
    if (!m) return false;
    switch (m->kind) {
        case kMaskCanvas: return !(current() && current()->mask_view);
        case kMaskFloaterTransparency: return m->layer && transparency_visible(m->layer);
        case kMaskCanvasChannel:
        case kMaskLayerChannel:
        case kMaskLayerMask: return m->mask && m->mask->visible;
    }
    return false;
}

bool view_samples_mask(const canvas* c) {
    if (!c) return false;
    if (c->mask_shown && c->mask_view) return true;
    const mask_entry* m = c->selected_mask;
    return m && m->kind == kMaskLayerMask && m->mask && m->mask->visible && m->layer && m->layer->mask_shown;
}

namespace {

// Counts the visible canvas channels plus the current layer's mask. The layer's own channels and
// its transparency are not part of the count.
short shown_count(canvas* c) {
    short n = 0;
    for (user_mask* m : channels(c)) n = short(n + (m->visible ? 1 : 0));
    if (cruiser* l = current_layer(c); l && l->mask && l->mask->visible) ++n;
    return n;
}

}  // namespace

short update_canvas_view_mask() {
    canvas* c = current();
    if (!c) return 0;
    const short n = shown_count(c);
    // With nothing shown the flags are all cleared. One mask may be viewed alone (mask_view 1, aux
    // 0) or together with the image (mask_view 0, aux 1). Two or more force the second form: if
    // one channel is viewed alone and another is then shown, mask_view falls back to 0.
    if (n == 0) {
        c->mask_shown = c->mask_view = c->mask_view_aux = 0;
    } else if (n == 1) {
        c->mask_shown = 1;
        c->mask_view_aux = c->mask_view ? 0 : 1;
    } else {
        c->mask_shown = 1;
        c->mask_view = 0;
        c->mask_view_aux = 1;
    }
    return n;
}

short set_mask_visibility(canvas* c, mask_entry* m, bool show) {
    if (!c || !m) return 0;
    bool changed = false;
    auto set = [&](UInt8& flag) {
        changed = changed || flag != (show ? 1 : 0);
        flag = show ? 1 : 0;
    };
    switch (m->kind) {
        case kMaskCanvas:
            if (show) {
                changed = c->mask_view != 0;
                c->mask_view = 0;
            } else {
                const short n = shown_count(c);
                // Hiding the canvas leaves a mask viewed alone, which works only with exactly one
                // shown. With none or with two the call beeps, changes nothing and returns the
                // count.
                if (n != 1) {
                    SysBeep(1);
                    return n;
                }
                changed = c->mask_view == 0;
                c->mask_view = 1;
            }
            break;
        case kMaskFloaterTransparency:
            if (m->layer) set(transparency_visible(m->layer));
            break;
        default:
            if (m->mask) set(m->mask->visible);
            break;
    }
    // Entries of the layer exclude one another: showing a layer channel hides the layer mask, the
    // transparency and the layer's other channels. Canvas channels are left alone and can be shown
    // together.
    if (show && layer_entry(m))
        for (mask_entry* e : entries(c)) {
            if (e == m || !layer_entry(e)) continue;
            if (e->kind == kMaskFloaterTransparency && e->layer)
                transparency_visible(e->layer) = 0;
            else if (e->mask)
                e->mask->visible = 0;
        }
    // The view flags are derived values, so they are computed only after the visible bytes above
    // are final.
    if (layer_entry(m)) set_floater_mask_visibility(m->layer);
    const short n = update_canvas_view_mask();
    if (changed) inval(c, layer_entry(m));
    return n;
}

void set_floater_mask_visibility(cruiser* l) {
    if (!l) return;
    // The flags are cleared before the test of the kind, so groups, shapes and text end with all
    // three at 0. For the other kinds the first visible source found, transparency, layer mask or
    // a channel, sets them again.
    l->mask_shown = l->mask_view = l->mask_view_aux = 0;
    if (l->kind == kCruiserGroup || l->kind == kCruiserShape || l->kind == kCruiserText) return;
    auto show = [l] { l->mask_shown = l->mask_view = 1; };
    if (transparency_visible(l)) return show();
    if (l->mask && l->mask->visible) return show();
    if (l->kind == kCruiserPicture)
        for (user_mask* m : channels(layer_picture(l)))
            if (m->visible) return show();
}

namespace {
// Holds mask_view between the two calls of temp_view_mask. There is one slot, so the calls must
// come in pairs on the same document: a second call with true would save the forced 1 and lose the
// earlier state.
UInt8 save_view_mask_only = 0;
}

void temp_view_mask(bool on) {
    canvas* c = current();
    if (!c) return;
    if (on) {
        save_view_mask_only = c->mask_view;
        c->mask_view_aux = 0;
        c->mask_shown = c->mask_view = 1;
    } else {
        c->mask_view = save_view_mask_only;
        update_canvas_view_mask();
    }
}

// The order of the tests is the priority: the picture's own layer mask, then for a canvas the mask
// of its current layer, then the first visible channel in queue order.
user_mask* get_visible_user_mask(picture* p) {
    if (!p) return nullptr;
    if (p->mask && p->mask->visible) return p->mask;
    if (auto* c = dynamic_cast<canvas*>(p)) {
        cruiser* l = current_layer(c);
        if (l && l->mask && l->mask->visible) return l->mask;
    }
    if (p->kind == kCruiserPicture)
        for (user_mask* m : channels(p))
            if (m->visible) return m;
    return nullptr;
}

bool is_layer_mask_visible(picture* p) {
    user_mask* m = get_visible_user_mask(p);
    if (!m) return false;
    if (m == p->mask) return true;
    auto* c = dynamic_cast<canvas*>(p);
    cruiser* l = current_layer(c);
    return l && m == l->mask;
}

bool layer_mask::IsLayerMaskSelected(cruiser* l, canvas* c) {
    return l && l->mask && c && c->selected_mask && c->selected_mask->mask == l->mask;
}

// ---- indexing

short num_masks(canvas* c) { return short(entries(c ? c : current()).size()); }

mask_entry* get_nth_mask(canvas* c, short n) {
    const std::vector<mask_entry*> all = entries(c ? c : current());
    return n < 0 || size_t(n) >= all.size() ? nullptr : all[size_t(n)];
}

short stuff_mask_menu(MenuRef menu) {
    if (!menu) return 0;
    canvas* c = current();
    const std::vector<mask_entry*> all = entries(c);
    if (all.size() < 2) return 0;
    if (CountMenuItems(menu) > 0) AppendMenu(menu, reinterpret_cast<const unsigned char*>("\x02(-"));
    short selected = 0;
    // Starts behind the canvas entry, so the list index i is also the position among the appended
    // names, and 0 is free to mean that none of them is selected.
    for (size_t i = 1; i < all.size(); ++i) {
        const std::string name(all[i]->name);
        Str255 text{0};
        const size_t length = std::min<size_t>(name.size(), 255);
        text[0] = UInt8(length);
        std::memcpy(text + 1, name.data(), length);
        // An entry without a name still gets an item, a single space, so the positions keep
        // matching the list.
        if (length == 0) {
            text[0] = 1;
            text[1] = ' ';
        }
        // Added as text, so that a channel's name is never read as menu commands.
        AppendMenuItemText(menu, text);
        if (c && c->selected_mask == all[i]) selected = short(i);
    }
    return selected;
}

// Counts from 1 behind the canvas entry. With canvas, layer mask, x, A in the list, n = 1 gives
// the layer mask, or x when layer entries are skipped; the layer's channels are not skipped.
mask_entry* get_indexed_mask(short n, bool skip_layer_entries) {
    if (n <= 0) return nullptr;
    const std::vector<mask_entry*> all = entries(current());
    size_t at = 1;
    if (skip_layer_entries) {
        if (at < all.size() && all[at]->kind == kMaskFloaterTransparency) ++at;
        if (at < all.size() && all[at]->kind == kMaskLayerMask) ++at;
    }
    at += size_t(n - 1);
    return at < all.size() ? all[at] : nullptr;
}

// Gives the ordinal among entries of the same kind, starting at 1. In canvas, layer mask, x, y, A,
// where x and y are layer channels, y gives 2 and A gives 1. An entry not in the current
// document's list gives -1.
short get_mask_script_index(const mask_entry* m) {
    short count = 0;
    for (mask_entry* e : entries(current())) {
        if (m && e->kind == m->kind) ++count;
        if (e == m) return count;
    }
    return -1;
}

mask_entry* get_scripted_mask(short kind, short index) {
    short counter = index;
    for (mask_entry* e : entries(current())) {
        // Undoes get_mask_script_index. For the second layer channel in canvas, x, y, A the
        // counter goes from 2 to 1 at x and to 0 at y, which is returned.
        if (e->kind == kind) --counter;
        if (counter == 0) return e;
    }
    return nullptr;
}

mask_entry* find_mask_entry_from_user_mask(const user_mask* m) {
    for (mask_entry* e : entries(current()))
        if (e->mask == m) return e;
    return nullptr;
}

// ---- the list kept in step with the document

void mask_list_reset() {
    canvas* c = current();
    if (c) {
        // The selected entry is about to be deleted, so its identity is copied first. Without a
        // selection the copy keeps the default kind, kMaskCanvas, and the canvas entry is selected
        // afterwards.
        mask_entry saved;
        if (c->selected_mask) {
            saved.kind = c->selected_mask->kind;
            saved.layer = c->selected_mask->layer;
            saved.mask = c->selected_mask->mask;
        }
        remove_entries(c, true);
        insert_layer_entries(c);
        remove_entries(c, false);
        insert_canvas_entries(c);
        set_floater_mask_visibility(current_layer(c));
        update_canvas_view_mask();
        reselect_mask(c, saved);
    }
    refresh_list();
}

void synchronize_mask_list_items() {
    canvas* c = current();
    if (!c || num_masks(c) <= 1) return;
    auto save = [c] {
        mask_entry s;
        if (c->selected_mask) {
            s.kind = c->selected_mask->kind;
            s.layer = c->selected_mask->layer;
            s.mask = c->selected_mask->mask;
        }
        return s;
    };
    cruiser* l = current_layer(c);
    if (l && (l->kind == kCruiserPicture || l->kind == kCruiserWatercolor)) {
        const std::vector<user_mask*> mine = channels(layer_picture(l));
        std::vector<mask_entry*> run;
        const std::vector<mask_entry*> all = entries(c);
        for (size_t i = 1; i < all.size() && all[i]->kind == kMaskLayerChannel; ++i)
            run.push_back(all[i]);
        bool match = run.size() == mine.size();
        // Channels are compared by address and in order, so a reordered queue counts as a mismatch
        // just as an added or removed channel does.
        for (size_t i = 0; match && i < run.size(); ++i) match = run[i]->mask == mine[i];
        if (!match) {
            const mask_entry s = save();
            remove_entries(c, true);
            insert_layer_entries(c);
            reselect_mask(c, s);
        }
    }
    // Read again because the layer part may just have been rebuilt, which would leave pointers to
    // deleted entries in an older snapshot.
    const std::vector<mask_entry*> all = entries(c);
    auto first = std::find_if(all.begin(), all.end(),
                              [](mask_entry* e) { return e->kind == kMaskCanvasChannel; });
    if (first == all.end()) return;
    const std::vector<user_mask*> mine = channels(c);
    size_t i = 0;
    bool match = true;
    for (auto it = first; it != all.end() && (*it)->kind == kMaskCanvasChannel; ++it, ++i)
        if (i >= mine.size() || (*it)->mask != mine[i]) match = false;
    // Catches channels that have no entry yet. With entries for A and B and a queue of A, B, C,
    // every comparison succeeds but i ends at 2, not 3, and the part is rebuilt.
    if (i != mine.size()) match = false;
    if (!match) {
        const mask_entry s = save();
        remove_entries(c, false);
        insert_canvas_entries(c);
        reselect_mask(c, s);
    }
}

// ---- pixels

namespace {

// The channel's plane size in values: its picture's for a channel; a layer mask's own.
bool is_current_layer_mask(const user_mask* m) {
    canvas* c = current();
    cruiser* l = current_layer(c);
    return l && l->mask && l->mask == m;
}

}  // namespace

// Sets the values in the rectangle to 255. The rectangle of a channel is taken as plane
// coordinates; for the current layer's mask it is first shifted by the layer's placement and the
// corner of the mask's own area.
void clear_user_mask_rect(user_mask* m, const Rect& rect) {
    if (!m || !m->pixels.valid()) return;
    Rect r = rect;
    if (is_current_layer_mask(m)) {
        cruiser* l = current_layer(current());
        auto* p = layer_picture(l);
        const short dh = p ? short(p->bounds.left - p->origin_h) : 0;
        const short dv = p ? short(p->bounds.top - p->origin_v) : 0;
        const Rect f = l->mask->GetFullRect();
        layer_mask_trans_rect(r, short(dv - f.top), short(dh - f.left), true);
    }
    // No write leaves the plane.
    r.top = std::max<short>(r.top, 0);
    r.left = std::max<short>(r.left, 0);
    // The bounds are those of whole tiles, 240 rows by 960 values, not the picture's exact size.
    // The comparison is made in int because 35 tiles of 960 are 33600, more than a short holds.
    r.bottom = short(std::min<int>(r.bottom, m->pixels->GetYTiles() * kMaskTileRows));
    r.right = short(std::min<int>(r.right, m->pixels->GetXTiles() * kMaskTileValues));
    if (r.bottom <= r.top || r.right <= r.left) return;
    std::vector<UInt8> row(size_t(r.right - r.left), 255);
    for (short y = r.top; y < r.bottom; ++y)
        RIP_pb_put_mask_packed(m->pixels, y, r.left, short(r.right - r.left), row.data());
}

void clear_mask_rect(mask_entry* m, const Rect& r) {
    // Lets through the kinds that own values, 2 to 4; the canvas and transparency entries are
    // ignored.
    if (m && m->kind >= kMaskCanvasChannel && m->mask) clear_user_mask_rect(m->mask, r);
}

void put_mask_span(user_mask* m, short row, short column, short count, const UInt32* words,
                   short byte) {
    if (m && m->pixels.valid()) RIP_pb_put_mask(m->pixels, row, column, count, words, byte, false);
}

void get_mask_span(user_mask* m, short row, short column, short count, UInt32* words,
                   short byte) {
    if (m && m->pixels.valid()) RIP_pb_get_mask(m->pixels, row, column, count, words, byte, false);
}

void get_mask_span_packed(user_mask* m, short row, short column, short count, UInt8* bytes) {
    if (m && m->pixels.valid()) RIP_pb_get_mask_packed(m->pixels, row, column, count, bytes, false);
}

// Works in place, keeping the top byte of each word. Going upwards is right because byte i lies in
// word i / 4, which has been read by then.
void pack_mask(UInt32* buffer, long n) {
    auto* bytes = reinterpret_cast<UInt8*>(buffer);
    for (long i = 0; i < n; ++i) bytes[i] = UInt8(buffer[i] >> 24);
}

void unpack_mask(UInt32* buffer, long n) {
    const auto* bytes = reinterpret_cast<const UInt8*>(buffer);
    // Runs from the end because the buffer is shared: writing word 0 first would overwrite packed
    // bytes 1 to 3 before they were read. Word i covers bytes from 4i on, and those still to be
    // read lie below i.
    for (long i = n - 1; i >= 0; --i) buffer[i] = UInt32(bytes[i]) << 24;
}

namespace {

// The remainder in C++ takes the sign of v, so it is lifted into 0 to m - 1: -1 with m = 10 gives
// 9. A size of 0 or less gives 0 and avoids a division by zero.
long positive_mod(long v, long m) { return m <= 0 ? 0 : ((v % m) + m) % m; }

UInt8 value_at(user_mask* m, short x, short y) {
    UInt8 v = 0;
    if (m && m->pixels.valid()) RIP_pb_get_mask_packed(m->pixels, y, x, 1, &v, false);
    return v;
}

}  // namespace

UInt8 load_pixel_mask(picture* p, user_mask* m, short x, short y) {
    if (!p || !m) return 0;
    const long w = p->width, h = p->height;
    long lx = x, ly = y;
    if (p->pattern_flag) {
        if (p->pattern_type == 1) {
            lx = positive_mod(lx, w);
            ly = positive_mod(ly, h);
        } else if (p->pattern_type == 2 && h > 0) {
            // Floor division finds the tile row, also above the origin, and each tile row is
            // shifted sideways by pattern_shift. For a 100 by 100 pattern with shift 30, the point
            // (5, -1) has q = -1, so ly becomes 99 and lx becomes 5 - 30 = -25, wrapped to 75.
            const long q = (ly >= 0 ? ly : ly - h + 1) / h;
            ly -= q * h;
            lx = positive_mod(short(lx + q * p->pattern_shift), w);
        } else if (p->pattern_type == 3 && w > 0) {
            // The same with the axes exchanged: columns of tiles, each shifted vertically.
            const long q = (lx >= 0 ? lx : lx - w + 1) / w;
            lx -= q * w;
            ly = positive_mod(short(ly + q * p->pattern_shift), h);
        }
    }
    // A wrap or shift may leave the picture for an odd pattern; no read does.
    lx = std::clamp<long>(lx, 0, std::max<long>(w - 1, 0));
    ly = std::clamp<long>(ly, 0, std::max<long>(h - 1, 0));
    return value_at(m, short(lx), short(ly));
}

namespace {

// The bilinear value of m's plane at 16.16 (x, y) of p, pixel i covering [i, i + 1), its four
// values taken scale times as large before they are blended.
SInt32 mask_bilinear(picture* p, user_mask* m, Fixed x, Fixed y, SInt32 scale) {
    if (!p || !m || p->width < 1 || p->height < 1) return 0;
    // The limit is one unit short of the last column's index. For a width of 4 it is 0x2FFFF, so
    // ix is at most 2 and its neighbour at most 3. For a width of 1 it would be -1, which the
    // clamps below raise to 0.
    const long fx_max = long(p->width) * 65536 - 0x10001;
    const long fy_max = long(p->height) * 65536 - 0x10001;
    // Taking off half a pixel puts a sample's full weight at the pixel's centre. At x = 2.0, the
    // border of pixels 1 and 2, px is 0x18000: ix is 1 and the fraction one half, so values of 100
    // and 200 blend to 150.
    const long px = std::clamp<long>(long(x) - 0x8000, 0, std::max<long>(fx_max, 0));
    const long py = std::clamp<long>(long(y) - 0x8000, 0, std::max<long>(fy_max, 0));
    const short ix = short(px >> 16), iy = short(py >> 16);
    // The fraction is kept in 15 bits; the factor 2 in the blends below brings it back to 16
    // before the shift.
    const long fx = (px & 0xFFFF) >> 1, fy = (py & 0xFFFF) >> 1;
    // The neighbours past the last column or row are the edge values.
    const short ix1 = short(std::min<int>(ix + 1, p->width - 1));
    const short iy1 = short(std::min<int>(iy + 1, p->height - 1));
    const SInt32 a = value_at(m, ix, iy) * scale, b = value_at(m, ix1, iy) * scale;
    const SInt32 c = value_at(m, ix, iy1) * scale, d = value_at(m, ix1, iy1) * scale;
    const SInt32 left = SInt32(a + (((c - a) * fy * 2) >> 16));
    const SInt32 right = SInt32(b + (((d - b) * fy * 2) >> 16));
    return SInt32(left + (((right - left) * fx * 2) >> 16));
}

}  // namespace

UInt32 pb_get_tmap_mask(picture* p, user_mask* m, Fixed x, Fixed y) {
    return UInt32(UInt8(SInt16(mask_bilinear(p, m, x, y, 1)))) << 24;
}

// Scaling by 16 before the blend keeps steps that the 8-bit reader loses. Halfway between 100 and
// 101 this gives 1608, while pb_get_tmap_mask gives 100. The upper bound is 255 * 16 = 4080.
UInt16 pb_get_tmap_mask_fine(picture* p, user_mask* m, Fixed x, Fixed y) {
    return UInt16(std::clamp<SInt32>(mask_bilinear(p, m, x, y, 16), 0, 4080));
}

// Sets only the members listed here and leaves the others of s as they were.
void install_selection_document_services(DocumentServices& s) {
    s.free_frisket_queue = free_frisket_queue;
    s.translate_frisket_queue = translate_frisket_queue;
    s.new_mask = new_mask;
    s.select_mask = select_mask;
    s.dispose_mask_params = dispose_mask_params;
    s.free_mask_list = free_mask_list;
    s.dispose_layer_mask = [](cruiser* c) { dispose_layer_mask(c); };
    s.layer_mask_cover_oversize = layer_mask_cover_oversize;
    s.init_edges = init_edges;
    s.cleanup_edges = cleanup_edges;
    s.do_selection_none = do_selection_none;
    s.record_layer_selection = [] { rec_item_selection_path(false); };
    // Reads the flag at the time of the call, so later changes to display_item_marquee are seen.
    s.marquee_display_on = [] { return display_item_marquee; };
    s.update_layer_corner_info = update_layer_corner_info;
    s.destroy_frisket_backup = [](canvas* doc) {
        delete doc->frisket_backup_record;
        // Clearing the pointer makes a second call harmless, since deleting null does nothing.
        doc->frisket_backup_record = nullptr;
    };
}
