#include "editing/selection/SelectionRecords.h"

#include <algorithm>
#include <new>
#include <string>

#include "document/canvas/Canvas.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/SelectionCommands.h"

bool display_item_marquee = false;

namespace {

template <class T>
void free_all(queue* head) {
    while (!emptyqueue(head)) {
        queue* q = head->next;
        remqueue(q);
        delete reinterpret_cast<T*>(q);
    }
}

}  // namespace

mask_entry* new_mask(canvas* c, picture* owner, short type, const unsigned char* name, void*) {
    if (!c) return nullptr;
    auto* m = new (std::nothrow) mask_entry;
    if (!m) return nullptr;
    m->type = mask_type(type);
    m->owner = owner;
    if (name) m->name.FromPPtr(name);  // a length byte cannot say more than 255
    insqueue(c->mask_list.previous, &m->link);
    return m;
}

void select_mask(canvas* c, mask_entry* m) {
    if (c) c->selected_mask = m;
}

void dispose_mask_params(picture* p) {
    if (!p) return;
    free_all<mask_entry>(&p->masks);
}

void free_mask_list(canvas* c) {
    if (!c) return;
    free_all<mask_entry>(&c->mask_list);
    c->selected_mask = nullptr;
}

void dispose_layer_mask(cruiser* c) {
    if (!c) return;
    delete c->mask;
    c->mask = nullptr;
}

short layer_mask_cover_oversize(cruiser* c, const Rect& bounds, bool) {
    if (!c || !c->mask) return 0;
    Rect& r = c->mask->full_rect;
    r = {std::min(r.top, bounds.top), std::min(r.left, bounds.left),
         std::max(r.bottom, bounds.bottom), std::max(r.right, bounds.right)};
    return 0;
}

void install_selection_document_services(DocumentServices& s) {
    s.free_frisket_queue = free_frisket_queue;
    s.translate_frisket_queue = translate_frisket_queue;
    s.new_mask = new_mask;
    s.select_mask = select_mask;
    s.dispose_mask_params = dispose_mask_params;
    s.free_mask_list = free_mask_list;
    s.dispose_layer_mask = dispose_layer_mask;
    s.layer_mask_cover_oversize = layer_mask_cover_oversize;
    s.init_edges = init_edges;
    s.cleanup_edges = cleanup_edges;
    s.do_selection_none = do_selection_none;
    s.marquee_display_on = [] { return display_item_marquee; };
    s.destroy_frisket_backup = [](canvas* doc) {
        delete doc->frisket_backup_record;
        doc->frisket_backup_record = nullptr;
    };
}

user_mask* new_user_mask(canvas* c, picture* p, const unsigned char* name) {
    if (!p) return nullptr;
    int count = 0;
    for (queue* q = p->masks.next; q && q != &p->masks; q = q->next) ++count;
    if (count >= kMaxUserMasks) {
        if (document_services().note_alert) document_services().note_alert(569);
        return nullptr;
    }
    auto* m = new (std::nothrow) user_mask;
    if (!m) return nullptr;
    m->type = kMaskChannel;
    m->owner = p;
    if (name) {
        m->name.FromPPtr(name);
    } else {
        m->name = TKVStringUTF8(("Alpha " + std::to_string(count + 1)).c_str());
    }
    picture_database::new_database(m->plane, p, p->width, p->height, 0, 0, false, 0, 0);
    if (!m->plane.valid()) {
        delete m;
        return nullptr;
    }
    if (!p->masks.next) initqueue(&p->masks);
    insqueue(p->masks.previous, &m->link);
    (void)c;
    return m;
}

void dispose_user_mask(user_mask* m) {
    if (!m) return;
    if (m->link.next) remqueue(&m->link);
    delete m;
}

bool initialize_layer_mask(cruiser* c, const Rect& r, const Rect&, UInt8 fill) {
    if (!c || r.bottom <= r.top || r.right <= r.left) return false;
    auto* m = new (std::nothrow) layer_mask;
    if (!m) return false;
    // A constant tile gives every byte of its word, so the fill repeats in all four.
    picture_database::new_database(m->plane, nullptr, short(r.right - r.left),
                                   short(r.bottom - r.top), UInt32(fill) * 0x01010101u, 0, false,
                                   0, 0);
    if (!m->plane.valid()) {
        delete m;
        return false;
    }
    m->full_rect = r;
    m->fill = fill;
    dispose_layer_mask(c);
    c->mask = m;
    return true;
}
