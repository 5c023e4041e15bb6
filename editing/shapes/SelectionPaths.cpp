#include "editing/shapes/SelectionPaths.h"

#include <cstdio>
#include <new>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/ShapePoints.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr SInt32 kBoth = kCPSelected | kCPSegmentSelected;
constexpr long kMostPathBytes = 100000000;
constexpr short kMemoryAlert = 11;

std::string shape_data(shape* s);

bool shape_marked(shape* s) {
    if (any_selected_cpts_in(s)) return true;
    return false;
}

std::string members_of(shape* s) {
    std::string out;
    int k = 0;
    for (queue* q = s->members.next; q && q != &s->members; q = q->next, ++k) {
        shape* m = member_shape(q);
        if (!m->selected && !shape_marked(m)) continue;
        out += (out.empty() ? "" : ",") + std::to_string(k) + (m->selected ? "" : "*") + shape_data(m);
    }
    return out.empty() ? "" : "[" + out + "]";
}

std::string shape_data(shape* s) {
    std::string out;
    const control_point* cp = shape_points(s);
    bool any = false;
    for (short i = 0; cp && i < s->count; ++i) any = any || (cp[i].flags & kBoth);
    if (any) {
        out = "{";
        for (short i = 0; i < s->count; ++i)
            out += char('0' + ((cp[i].flags & kCPSelected) ? 1 : 0) + ((cp[i].flags & kCPSegmentSelected) ? 2 : 0));
        out += "}";
    }
    return out + members_of(s);
}

bool marked(cruiser* c);

std::string group_text(cruiser_group* g) {
    std::string out;
    int k = 0;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next, ++k) {
        cruiser* c = cruiser::FromLink(q);
        if (!c->selected && !marked(c)) continue;
        std::string entry = std::to_string(k) + (c->selected ? "" : "*");
        if (c->kind == kCruiserGroup && marked(c)) entry += group_text(static_cast<cruiser_group*>(c));
        else if (c->kind == kCruiserShape) entry += shape_data(static_cast<shape*>(c));
        out += (out.empty() ? "" : ",") + entry;
    }
    return "(" + out + ")";
}

bool group_marked(cruiser_group* g) {
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* m = cruiser::FromLink(q);
        if (m->selected || marked(m)) return true;
    }
    return false;
}

bool marked(cruiser* c) {
    if (c->kind == kCruiserShape) return shape_marked(static_cast<shape*>(c));
    return c->kind == kCruiserGroup && group_marked(static_cast<cruiser_group*>(c));
}

void deselect_layers(cruiser_group* g) {
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        c->selected = 0;
        if (c->kind == kCruiserGroup) deselect_layers(static_cast<cruiser_group*>(c));
    }
}

struct Reader {
    const std::string& t;
    size_t p = 0;
    bool digit() const { return p < t.size() && t[p] >= '0' && t[p] <= '9'; }
    bool take(char ch) {
        if (p < t.size() && t[p] == ch) {
            ++p;
            return true;
        }
        return false;
    }
    bool index(long* out) {
        if (!digit()) return false;
        long v = 0;
        while (digit()) {
            v = v * 10 + (t[p++] - '0');
            if (v > 32767) return false;
        }
        *out = v;
        return true;
    }
};

template <class Item>
Item* nth(queue* head, long k) {
    queue* q = head->next;
    for (long i = 0; q && q != head && i < k; ++i) q = q->next;
    return q && q != head ? static_cast<Item*>(cruiser::FromLink(q)) : nullptr;
}

bool read_shape(Reader& r, shape* s);

bool read_members(Reader& r, shape* s) {
    do {
        long k = 0;
        if (!r.index(&k)) return false;
        shape* m = nth<shape>(&s->members, k);
        if (!m) return false;
        if (!r.take('*')) m->selected = 1;
        if (!read_shape(r, m)) return false;
    } while (r.take(','));
    return r.take(']');
}

bool read_shape(Reader& r, shape* s) {
    if (r.take('{')) {
        control_point* cp = shape_points(s);
        short i = 0;
        while (r.p < r.t.size() && r.t[r.p] != '}') {
            const char ch = r.t[r.p++];
            if (ch < '0' || ch > '3' || !cp || i >= s->count) return false;
            cp[i].flags = (cp[i].flags & ~kBoth) | ((ch - '0') & 1 ? kCPSelected : 0) |
                          ((ch - '0') & 2 ? kCPSegmentSelected : 0);
            ++i;
        }
        if (!r.take('}')) return false;
        refresh_closing_record(s);
        inval_shape_with_wings(s);
    }
    if (r.take('[')) return read_members(r, s);
    return true;
}

bool read_group(Reader& r, cruiser_group* g) {
    if (!r.take('(')) return false;
    if (r.take(')')) return true;
    do {
        long k = 0;
        if (!r.index(&k)) return false;
        cruiser* c = nth<cruiser>(&g->children, k);
        if (!c) return false;
        if (!r.take('*')) c->selected = 1;
        if (c->kind == kCruiserGroup && r.p < r.t.size() && r.t[r.p] == '(') {
            if (!read_group(r, static_cast<cruiser_group*>(c))) return false;
        } else if (c->kind == kCruiserShape) {
            if (!read_shape(r, static_cast<shape*>(c))) return false;
        }
    } while (r.take(','));
    return r.take(')');
}

void write_token(session_channel* channel, const std::string& path) {
    // Tokens are of even length: an odd text is followed by one byte more.
    const SInt32 pad = SInt32(path.size() & 1);
    const token_writer w{channel};
    w.header(kFullSelectionPathToken, SInt32(path.size()) + 12 + pad);
    w.s32(SInt32(path.size()));
    for (size_t at = 0; at < path.size(); at += 32000)
        w.put(path.data() + at, short(std::min<size_t>(32000, path.size() - at)), kElementBytes);
    if (pad) w.put("", 1, kElementBytes);
}

bool read_token(session_channel* channel, const token_header* h, std::string& path) {
    SInt32 size = 0;
    if (!channel || !h || h->length < 12) return token_has_data(nullptr, 0);
    if (session_get_bytes(channel, reinterpret_cast<char*>(&size), 4, kElementLongs)) return false;
    if (size < 0 || size + 12 + (size & 1) != h->length) return token_has_data(nullptr, 0);
    try {
        path.assign(size_t(size), '\0');
    } catch (const std::bad_alloc&) {
        if (document_services().stop_alert) document_services().stop_alert(kMemoryAlert);
        return false;
    }
    for (SInt32 at = 0; at < size; at += 32000)
        if (session_get_bytes(channel, path.data() + at, short(std::min<SInt32>(32000, size - at)), kElementBytes))
            return false;
    return !(size & 1) || !session_get_bytes(channel, nullptr, 1, kElementBytes);
}

}  // namespace

std::string create_full_selection_path(canvas* c) {
    if (!c) return "";
    if (!group_marked(c)) return "~";
    return group_text(c) + "~";
}

bool interpret_full_selection_path(canvas* c, const std::string& text) {
    if (!c) return false;
    clear_all_selected_bits(c);
    deselect_layers(c);
    Reader r{text};
    if (r.take('~')) return r.p == text.size();
    return read_group(r, c) && r.take('~') && r.p == text.size();
}

void rec_full_selection_path() {
    if (canvas* c = canvas::main_buffer) write_token(nullptr, create_full_selection_path(c));
}

bool proc_full_selection_path(short mode, session_channel* channel, token_header* header, char** text, bool) {
    std::string path;
    switch (mode) {
        case kScriptRegister:
            register_keyword("full_selection_path", proc_full_selection_path);
            register_token(kFullSelectionPathToken, proc_full_selection_path, kTokenNeedsDocument);
            register_token_flags(kFullSelectionPathToken, 2);
            return true;
        case kScriptTextToToken: {
            long size = 0;
            if (!text || !kw_long(text, "size", &size, 0, kMostPathBytes) || !assure_eol(text)) return false;
            if (!read_string_data(path, size)) return false;
            write_token(channel, path);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_token(channel, header, path)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "full_selection_path size %ld\n", long(path.size()));
            script_output(line);
            write_string_data(path);
            return true;
        }
        case kScriptPlay:
            if (!read_token(channel, header, path)) return false;
            write_token(nullptr, path);
            return interpret_full_selection_path(canvas::main_buffer, path);
        default:
            return true;
    }
}
