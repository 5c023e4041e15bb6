/*
 * Turns the selection held in the layer tree into path text and back, and carries that text
 * through script tokens. Writing the item and full forms takes two passes: a marking walk sets
 * kShapeSelectionMark on whatever holds something selected, then a text walk reads the marks, so
 * the second is right only straight after the first. Reading goes through one Reader, whose
 * position and first fault are shared by the recursive readers. The item and full interpreters
 * clear the old selection before they parse, so a fault leaves a partly built selection. On play,
 * proc_path records the token again before it applies the path.
 */
#include "editing/shapes/SelectionPaths.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/LayerNames.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/ShapePoints.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// The two bits of a control point that a path carries. The code below changes only these, so the
// other flag bits of a record survive a read.
constexpr SInt32 kBoth = kCPSelected | kCPSegmentSelected;
// Bounds the size given in script text and in a token alike. It also keeps the sum size + 12 + pad
// in read_token well inside 32 bits.
constexpr long kMostPathBytes = 100000000;
constexpr short kMemoryAlert = 11;
constexpr short kAllControlPointsFlag = 1;

void stop_alert(short n) {
    if (document_services().stop_alert) document_services().stop_alert(n);
}

// ---- The layer tree ------------------------------------------------------------------------

// The members a path descends into: a group's, or an image layer's when it has any.
cruiser_group* holder_of(cruiser* c) {
    // A group counts even when it is empty, while an image layer counts only with members. Shapes
    // give null: their compound members hang on a separate list, which the callers walk
    // themselves.
    if (c->kind == kCruiserGroup) return static_cast<cruiser_group*>(c);
    if (c->kind == kCruiserPicture)
        if (auto* g = dynamic_cast<cruiser_group*>(c); g && g->HasChildren()) return g;
    return nullptr;
}

// A member the item path descends into: an open group or an image layer with members.
bool open_holder(cruiser* c) {
    return holder_of(c) && (c->kind != kCruiserGroup || c->group_open);
}

// The mark is scratch state kept in the layer's own flags and shared by the item and the full
// writer. It means "holds something selected" only as the last marking walk left it, so each text
// walk has to follow its own marking walk.
bool marked(const cruiser* c) { return (c->flags & kShapeSelectionMark) != 0; }
void set_mark(cruiser* c, bool on) {
    c->flags = on ? (c->flags | kShapeSelectionMark) : (c->flags & ~UInt32(kShapeSelectionMark));
}

// Walks the circular list until it is back at the head, passing the index that paths use. The next
// link is read after f returns, so f must not unlink the member it is given.
template <class F>
void each_member(queue* head, F f) {
    long k = 0;
    for (queue* q = head->next; q && q != head; q = q->next, ++k) f(cruiser::FromLink(q), k);
}

// Gives null for an index at or past the end of the list: with three members, k = 3 arrives back
// at the head. The readers turn that null into the structure alert.
cruiser* nth(queue* head, long k) {
    queue* q = head->next;
    for (long i = 0; q && q != head && i < k; ++i) q = q->next;
    return q && q != head ? cruiser::FromLink(q) : nullptr;
}

// Makes the total length even. "(0)" has three characters and becomes "(0)~", "(12)" has four and
// becomes "(12)~~", and an empty selection becomes "~~".
void terminate(std::string& out) {
    out += '~';
    if (out.size() & 1) out += '~';
}

// Descends through holder_of and not open_holder, so layers inside closed groups are deselected as
// well.
void deselect_layers(cruiser_group* g) {
    each_member(&g->children, [](cruiser* c, long) {
        c->selected = 0;
        if (cruiser_group* h = holder_of(c)) deselect_layers(h);
    });
}

// ---- Writing -------------------------------------------------------------------------------

// Plug-in layers never appear in an item path.
bool item_mark(cruiser_group* g) {
    // Marks bottom-up: an open holder is marked by its own call, and the test for any then reads
    // that mark. Members that are not descended into have theirs cleared, since a mark left by an
    // earlier full path would otherwise list a closed group that is not selected itself.
    bool any = false;
    each_member(&g->children, [&](cruiser* m, long) {
        if (open_holder(m)) item_mark(holder_of(m));
        else set_mark(m, false);
        if (m->kind != kCruiserPlugin && (m->selected || marked(m))) any = true;
    });
    set_mark(g, any);
    return any;
}

// Skipped members still count in k, so the indices stay true positions. With layer 0 selected and
// an open, unselected group 2 whose member 1 is selected and current, the text is "(0,2*(1#))".
void item_text(cruiser_group* g, const cruiser* current, std::string& out) {
    out += '(';
    bool first = true;
    each_member(&g->children, [&](cruiser* m, long k) {
        if (m->kind == kCruiserPlugin || (!m->selected && !marked(m))) return;
        if (!first) out += ',';
        first = false;
        out += std::to_string(k);
        if (!m->selected) out += '*';
        if (m == current) out += '#';
        if (open_holder(m) && marked(m)) item_text(holder_of(m), current, out);
    });
    out += ')';
}

// Marks a shape when one of its control points, or one in its compound members, has a selection
// bit. A group is also marked when a member is merely selected. Closed groups are walked too.
bool full_mark(cruiser* c) {
    bool any = false;
    if (c->kind == kCruiserShape) {
        shape* s = static_cast<shape*>(c);
        if (const control_point* cp = shape_points(s))
            for (short i = 0; i < s->count && !any; ++i) any = (cp[i].flags & kBoth) != 0;
        // The recursive call stands before "|| any" on purpose: the other way round, the first hit
        // would short-circuit the rest and leave stale marks on the later members.
        each_member(&s->members, [&](cruiser* m, long) { any = full_mark(m) || any; });
    } else if (cruiser_group* g = holder_of(c)) {
        each_member(&g->children, [&](cruiser* m, long) { any = (full_mark(m) || m->selected) || any; });
    }
    set_mark(c, any);
    return any;
}

// Writes the codes only when some point has a bit set, and "all+" only when every point has both.
// Three points with no bits, the point bit and both bits give "{013}". The record past the last
// point, at index count, is not written.
void shape_data(shape* s, std::string& out) {
    const control_point* cp = shape_points(s);
    bool any = false, all = s->count > 0;
    for (short i = 0; cp && i < s->count; ++i) {
        any = any || (cp[i].flags & kBoth);
        all = all && (cp[i].flags & kBoth) == kBoth;
    }
    if (any) {
        out += '{';
        if (all) out += "all+";
        else
            for (short i = 0; i < s->count; ++i)
                out += char('0' + ((cp[i].flags & kCPSelected) ? 1 : 0) + ((cp[i].flags & kCPSegmentSelected) ? 2 : 0));
        out += '}';
    }
    // Collected apart so that the brackets appear only around a list with entries. The nested call
    // appends to the same string, which puts a member's codes right behind its index: an
    // unselected member 2 whose two points have the point bit gives "[2*{11}]".
    std::string members;
    each_member(&s->members, [&](cruiser* m, long k) {
        if (!m->selected && !marked(m)) return;
        members += (members.empty() ? "" : ",") + std::to_string(k) + (m->selected ? "" : "*");
        if (marked(m)) shape_data(static_cast<shape*>(m), members);
    });
    if (!members.empty()) out += "[" + members + "]";
}

void full_text(cruiser_group* g, std::string& out) {
    out += '(';
    bool first = true;
    each_member(&g->children, [&](cruiser* m, long k) {
        if (!m->selected && !marked(m)) return;
        if (!first) out += ',';
        first = false;
        out += std::to_string(k);
        if (!m->selected) out += '*';
        if (!marked(m)) return;
        if (m->kind == kCruiserShape) shape_data(static_cast<shape*>(m), out);
        else if (cruiser_group* h = holder_of(m)) full_text(h, out);
    });
    out += ')';
}

// ---- Reading -------------------------------------------------------------------------------

struct Reader {
    // A reference, not a copy: the text has to outlive the Reader.
    const std::string& t;
    size_t p = 0;
    short fault = 0;  // the alert of the first fault
    // Returns false so that a reader can fail and unwind in one expression. Only the first fault
    // is kept; later ones raised on the way out do not replace it.
    bool fail(short alert) {
        if (!fault) fault = alert;
        return false;
    }
    bool syntax() { return fail(kPathSyntaxAlert); }
    bool structure() { return fail(kPathStructureAlert); }
    bool at(char ch) const { return p < t.size() && t[p] == ch; }
    bool digit() const { return p < t.size() && t[p] >= '0' && t[p] <= '9'; }
    bool take(char ch) {
        if (!at(ch)) return false;
        ++p;
        return true;
    }
    // Moves on only after a full match, so a failed try costs nothing and p stays within the text,
    // as compare requires of its start position.
    bool take(const char* word) {
        const std::string w(word);
        if (t.compare(p, w.size(), w) != 0) return false;
        p += w.size();
        return true;
    }
    // An index: digits, a value too large for any list read as one past every list.
    bool index(long* out) {
        if (!digit()) return syntax();
        // Capping after each digit keeps v from overflowing on a long run of digits: the largest
        // value before the cap is 10000000 * 10 + 9, which fits a 32-bit long. nth then finds no
        // member there, provided the list is shorter than that.
        long v = 0;
        while (digit()) v = std::min(v * 10 + (t[p++] - '0'), 10000000L);
        *out = v;
        return true;
    }
    // The end: one or two "~" and nothing after them.
    bool end() {
        if (!take('~')) return syntax();
        take('~');
        return p == t.size() || syntax();
    }
    // Called once, after parsing has ended, so a bad path raises a single alert however deep the
    // fault was.
    bool report() const {
        if (fault) stop_alert(fault);
        return fault == 0;
    }
};

struct ItemRead {
    canvas* c;
    bool all_cpts;
};

// Runs to count inclusive, so the record after the last point gets the same bits. Compound members
// follow, down to any depth.
void select_all_points(shape* s) {
    if (control_point* cp = shape_points(s))
        for (short i = 0; i <= s->count; ++i) cp[i].flags |= kBoth;
    each_member(&s->members, [](cruiser* m, long) { select_all_points(static_cast<shape*>(m)); });
}

// Reads one "(...)" list and calls itself for nested ones. It takes holder_of, so a path may reach
// into a group that is closed now, although the writer lists only open ones. "()" is accepted as
// an empty list.
bool read_item_group(Reader& r, const ItemRead& how, cruiser_group* g) {
    if (!r.take('(')) return r.syntax();
    if (r.take(')')) return true;
    do {
        long k = 0;
        if (!r.index(&k)) return false;
        cruiser* m = nth(&g->children, k);
        if (!m) return r.structure();
        inval_floating_selection(how.c, m);
        if (!r.take('*')) {
            m->selected = 1;
            // The first selected entry becomes the current layer when there is none yet; a later
            // "#" overrides it. This relies on the interpreter having cleared the current layer
            // first.
            if (!how.c->floating_picture) set_floating_picture(how.c, m);
            if (how.all_cpts && m->kind == kCruiserShape) select_all_points(static_cast<shape*>(m));
        }
        if (r.take('#')) {
            set_floating_picture(how.c, m);
            // The mask settings follow the current layer where it has its own.
            auto* l = dynamic_cast<layer*>(m);
            // A layer of another kind sets both mask fields to 0, so the settings of the previous
            // current layer do not linger on the canvas.
            const bool own = l && (m->kind == kCruiserPicture || m->kind == kCruiserWatercolor);
            how.c->mask_used = own ? l->layer_flags[kLayerOwnMaskUsed] : 0;
            how.c->mask_inverted = own ? l->layer_flags[kLayerOwnMaskInverted] : 0;
        }
        if (r.at('(')) {
            cruiser_group* h = holder_of(m);
            if (!h) return r.structure();
            if (!read_item_group(r, how, h)) return false;
        }
        // Separators are optional here: the list goes on as long as a digit follows, so "(0,1)",
        // "(0, 1)" and "(0 1)" read alike.
        r.take(',');
        r.take(' ');
    } while (r.digit());
    return r.take(')') || r.syntax();
}

// Expects the "{" to be taken already and takes the "}" itself.
bool read_codes(Reader& r, shape* s) {
    control_point* cp = shape_points(s);
    // The longer word has to be tried first. "all" also matches the start of "all+", and the "+"
    // left over would then fail the test for "}". Plain "all" sets the point bit and clears the
    // segment bit.
    const bool plus = r.take("all+");
    if (plus || r.take("all")) {
        for (short i = 0; cp && i <= s->count; ++i)
            cp[i].flags = (cp[i].flags & ~kBoth) | (plus ? kBoth : kCPSelected);
    } else {
        // One digit per point from the first on: in "{013}" the second point gets the point bit
        // and the third both. Fewer digits than points are accepted and leave the remaining points
        // as they were; one digit too many is a structure fault.
        short i = 0;
        while (r.p < r.t.size() && !r.at('}')) {
            const char ch = r.t[r.p++];
            if (ch < '0' || ch > '3') return r.syntax();
            if (!cp || i >= s->count) return r.structure();
            const int code = ch - '0';
            cp[i].flags = (cp[i].flags & ~kBoth) | ((code & 1) ? kCPSelected : 0) | ((code & 2) ? kCPSegmentSelected : 0);
            ++i;
        }
        // The digits never reach the record at index count, which the "all" forms above write
        // directly, so it is brought up to date here.
        refresh_closing_record(s);
    }
    if (!r.take('}')) return r.syntax();
    inval_shape_with_wings(s);
    return true;
}

// Both parts are optional but their order is fixed, codes before members. A shape with neither
// consumes nothing and succeeds, so callers need not look ahead. Members are cast to shape
// unchecked: a compound list must hold shapes only.
bool read_shape(Reader& r, shape* s) {
    if (r.take('{') && !read_codes(r, s)) return false;
    if (!r.take('[')) return true;
    do {
        long k = 0;
        if (!r.index(&k)) return false;
        cruiser* m = nth(&s->members, k);
        if (!m) return r.structure();
        if (!r.take('*')) m->selected = 1;
        if (!read_shape(r, static_cast<shape*>(m))) return false;
    } while (r.take(','));
    return r.take(']') || r.syntax();
}

// Stricter than the item reader: entries are separated by a comma alone, without a space. Codes
// and compound members are left to read_shape, and "(" may follow only a layer that holder_of
// accepts.
bool read_full_group(Reader& r, cruiser_group* g) {
    if (!r.take('(')) return r.syntax();
    if (r.take(')')) return true;
    do {
        long k = 0;
        if (!r.index(&k)) return false;
        cruiser* m = nth(&g->children, k);
        if (!m) return r.structure();
        if (!r.take('*')) m->selected = 1;
        if (m->kind == kCruiserShape) {
            if (!read_shape(r, static_cast<shape*>(m))) return false;
        } else if (r.at('(')) {
            cruiser_group* h = holder_of(m);
            if (!h) return r.structure();
            if (!read_full_group(r, h)) return false;
        }
    } while (r.take(','));
    return r.take(')') || r.syntax();
}

// Finds the single layer named without "*". The result pointer is shared by all levels, so a
// second plain index anywhere is a syntax fault. "(2*(1))" goes into member 2 and returns its
// member 1. A starred index must be followed by a nested list, and "()" fails because an index is
// required.
bool read_specific_group(Reader& r, cruiser_group* g, cruiser** found) {
    if (!r.take('(')) return r.syntax();
    do {
        long k = 0;
        if (!r.index(&k)) return false;
        cruiser* m = nth(&g->children, k);
        if (!m) return r.structure();
        if (r.take('*')) {
            cruiser_group* h = holder_of(m);
            if (!r.at('(')) return r.syntax();
            if (!h) return r.structure();
            if (!read_specific_group(r, h, found)) return false;
        } else {
            if (*found) return r.syntax();
            *found = m;
        }
        if (r.take(',')) r.take(' ');
        else break;
    } while (true);
    return r.take(')') || r.syntax();
}

// ---- Tokens --------------------------------------------------------------------------------

bool read_token(session_channel* channel, const token_header* h, std::string& path) {
    // The token's length covers 12 bytes besides the text and its pad byte: a text of 5 bytes
    // needs 5 + 12 + 1 = 18. The size is range-checked before the sum, so a huge value cannot
    // overflow it.
    SInt32 size = 0;
    if (!channel || !h || h->length < 12) return token_has_data(nullptr, 0);
    if (session_get_bytes(channel, reinterpret_cast<char*>(&size), 4, kElementLongs)) return false;
    // The size must account for the rest of the token exactly.
    if (size < 0 || size > kMostPathBytes || size + 12 + (size & 1) != h->length) return token_has_data(nullptr, 0);
    try {
        path.assign(size_t(size), '\0');
    } catch (const std::bad_alloc&) {
        stop_alert(kMemoryAlert);
        return false;
    }
    // The count is passed as a short, so the text comes in pieces of at most 32000 bytes. A
    // nonzero result from session_get_bytes ends the read as a failure.
    for (SInt32 at = 0; at < size; at += 32000)
        if (session_get_bytes(channel, path.data() + at, short(std::min<SInt32>(32000, size - at)), kElementBytes))
            return false;
    return !(size & 1) || !session_get_bytes(channel, nullptr, 1, kElementBytes);
}

// Serves both tokens; only the item form knows the all_cpts option. Modes not handled here succeed
// without doing anything.
bool proc_path(short token, short mode, session_channel* channel, token_header* header, char** text) {
    const bool item = token == kItemSelectionPathToken;
    const char* keyword = item ? "item_selection_path" : "full_selection_path";
    std::string path;
    switch (mode) {
        case kScriptTextToToken: {
            long size = 0;
            // Read before the size, the order in which the token-to-text case writes them. The
            // path itself follows on after the end of that line.
            const bool all = item && text && kw_optional(text, "all_cpts");
            if (!text || !kw_long(text, "size", &size, 0, kMostPathBytes) || !assure_eol(text)) return false;
            if (!read_string_data(path, size)) return false;
            handle_rec_selection_path(channel, path, token, all);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_token(channel, header, path)) return false;
            char line[96];
            std::snprintf(line, sizeof line, "%s%s size %ld\n", keyword,
                          item && (header->flags & kAllControlPointsFlag) ? " all_cpts" : "", long(path.size()));
            script_output(line);
            write_string_data(path);
            return true;
        }
        case kScriptPlay: {
            if (!read_token(channel, header, path)) return false;
            const bool all = item && (header->flags & kAllControlPointsFlag);
            // The null channel sends the token to the recording channels. This happens before the
            // path is interpreted, so a path that then fails has still been recorded.
            handle_rec_selection_path(nullptr, path, token, all);
            canvas* c = canvas::main_buffer;
            return item ? interpret_item_selection_path(c, path, all) : interpret_full_selection_path(c, path);
        }
        default:
            return true;
    }
}

}  // namespace

// With nothing to list the text is "~~", not an empty string; an empty string means that there is
// no canvas.
std::string create_item_selection_path(canvas* c) {
    std::string out;
    if (!c) return out;
    if (item_mark(c)) item_text(c, c->floating_picture, out);
    terminate(out);
    return out;
}

// The same two passes with the full walkers, which leave the current layer out of the text.
std::string create_full_selection_path(canvas* c) {
    std::string out;
    if (!c) return out;
    if (full_mark(c)) full_text(c, out);
    terminate(out);
    return out;
}

// A layer that is not found under the canvas gives an empty string without a "~", so callers can
// tell failure from a path.
std::string create_specific_selection_path(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !item) return {};
    std::string out;
    if (item == doc) {
        out = "^";
    } else {
        // The indices from the layer up to the canvas, then written from the top down.
        std::vector<long> steps;
        // Climbs one holder at a time until the canvas is reached.
        for (cruiser* c = item; c != doc;) {
            cruiser_group* holder = find_tightest_enclosing_group(doc, c);
            if (!holder) return {};
            long number = -1;
            each_member(&holder->children, [&](cruiser* m, long k) {
                if (m == c) number = k;
            });
            if (number < 0) return {};
            steps.push_back(number);
            c = holder;
        }
        // For member 1 of group 2 the steps are 1, 2. Written backwards they give "(2*" and "(1",
        // and the two closing brackets complete "(2*(1))". Only the last step, i = 0, goes without
        // "*".
        for (size_t i = steps.size(); i-- > 0;) out += "(" + std::to_string(steps[i]) + (i ? "*" : "");
        out.append(steps.size(), ')');
    }
    terminate(out);
    return out;
}

namespace {

// Searches depth first and uses out as the path so far: each try appends its step, and on success
// the text is left standing while the calls return.
bool find_point_path(queue* head, bool compound, shape* s, std::string& out) {
    long k = 0;
    for (queue* q = head->next; q && q != head; q = q->next, ++k) {
        cruiser* m = cruiser::FromLink(q);
        const size_t mark = out.size();
        out += (compound ? ":" : "/") + std::to_string(k);
        if (m == s) return true;
        if (m->kind == kCruiserShape) {
            if (find_point_path(&static_cast<shape*>(m)->members, true, s, out)) return true;
        } else if (cruiser_group* h = holder_of(m)) {
            if (find_point_path(&h->children, false, s, out)) return true;
        }
        // Drops the step of a branch that did not hold the shape, so the next member starts from
        // the same prefix.
        out.resize(mark);
    }
    return false;
}

}  // namespace

// For point 4, code 2 of compound member 0 in shape 3 of group 1, the result is "/1/3:0;4.2~~".
// The index and code are written as given; interpret_control_point_path checks their range.
std::string control_point_path(shape* s, short index, short code) {
    canvas* c = canvas::main_buffer;
    std::string out;
    if (!c || !s || !find_point_path(&c->children, false, s, out)) return {};
    out += ";" + std::to_string(index) + "." + std::to_string(code);
    terminate(out);
    return out;
}

// Clears first and parses afterwards. Control point bits are touched only with all_cpts, and
// layers_reselected is called only when the whole path was read.
bool interpret_item_selection_path(canvas* c, const std::string& text, bool all_cpts) {
    if (!c) return false;
    set_floating_picture(c, nullptr);
    deselect_layers(c);
    if (all_cpts) clear_all_selected_bits(c);
    Reader r{text};
    // A leading "~" is the empty selection, which leaves everything deselected. The result of
    // end() needs no test because a failure is kept in r.fault.
    if (r.at('~') || read_item_group(r, ItemRead{c, all_cpts}, c)) r.end();
    if (!r.report()) return false;
    if (document_services().layers_reselected) document_services().layers_reselected();
    return true;
}

// Leaves the canvas's current layer and mask settings alone, unlike the item form.
bool interpret_full_selection_path(canvas* c, const std::string& text) {
    if (!c) return false;
    clear_all_selected_bits(c);
    deselect_layers(c);
    Reader r{text};
    if (r.at('~') || read_full_group(r, c)) r.end();
    return r.report();
}

cruiser* interpret_single_selection_path(const std::string& text) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    Reader r{text};
    cruiser* found = nullptr;
    if (r.take('^')) found = doc;
    else if (r.take('@')) r.structure();  // a document here has no layer group of its own
    else if (read_specific_group(r, doc, &found) && !found) r.structure();
    if (!r.fault) r.end();
    return r.report() ? found : nullptr;
}

// Walks down one step at a time, and the path has to stop on a shape. The three outputs are
// written only after the whole text has been accepted, so they keep their values on failure.
bool interpret_control_point_path(const std::string& text, shape** s, short* index, short* code) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    Reader r{text};
    cruiser_group* group = doc;
    shape* at = nullptr;
    long k = 0;
    while (!r.fault && (r.at('/') || r.at(':'))) {
        const bool compound = r.at(':');
        ++r.p;
        if (!r.index(&k)) break;
        cruiser* m = nullptr;
        // After each step at most one of at and group is set, and the separator must suit it: ":"
        // needs a shape and "/" a holder. "/1:0" with a group at index 1 therefore ends in the
        // structure alert.
        if (compound ? at != nullptr : group != nullptr) m = nth(compound ? &at->members : &group->children, k);
        if (!m) {
            r.structure();
            break;
        }
        at = m->kind == kCruiserShape ? static_cast<shape*>(m) : nullptr;
        group = at ? nullptr : holder_of(m);
    }
    long i = 0, c = 0;
    if (!r.fault && !at) r.structure();
    if (!r.fault && !r.take(';')) r.syntax();
    if (!r.fault && r.index(&i) && (r.take('.') || r.syntax()) && r.index(&c)) {
        // The code must be one of the three hit codes of PathPicking.h, 1 to 3, and the index must
        // lie below count, so the record after the last point cannot be named.
        if (c < 1 || c > 3) r.syntax();
        else if (i >= at->count) r.structure();
        else r.end();
    }
    if (!r.report()) return false;
    *s = at;
    *index = short(i);
    *code = short(c);
    return true;
}

// Writes the header, the text size, the text and a pad byte when the size is odd, the layout that
// read_token checks. The created paths are even already, but text from a script can have any
// length. The size field leaves the pad out while the header's length includes it.
void handle_rec_selection_path(session_channel* channel, const std::string& text, short token, bool all_cpts) {
    const SInt32 pad = SInt32(text.size() & 1);
    const token_writer w{channel};
    const token_header h{token, SInt16(all_cpts ? kAllControlPointsFlag : 0), SInt32(text.size()) + 12 + pad};
    w.put(&h, sizeof h, kElementHeader);
    w.s32(SInt32(text.size()));
    // Pieces of at most 32000 bytes, because the count of one put is a short.
    for (size_t at = 0; at < text.size(); at += 32000)
        w.put(text.data() + at, short(std::min<size_t>(32000, text.size() - at)), kElementBytes);
    if (pad) w.put("", 1, kElementBytes);
}

// The flag only travels in the token: the path text is the same either way, and all_cpts takes
// effect on play.
void rec_item_selection_path(bool all_cpts) {
    if (canvas* c = canvas::main_buffer)
        handle_rec_selection_path(nullptr, create_item_selection_path(c), kItemSelectionPathToken, all_cpts);
}

void rec_full_selection_path() {
    if (canvas* c = canvas::main_buffer)
        handle_rec_selection_path(nullptr, create_full_selection_path(c), kFullSelectionPathToken, false);
}

// The register call enters this same function for the keyword and for the token, so both script
// text and tokens come back here and go on to proc_path.
bool proc_item_selection_path(short mode, session_channel* channel, token_header* header, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("item_selection_path", proc_item_selection_path);
        register_token(kItemSelectionPathToken, proc_item_selection_path, kTokenNeedsDocument);
        register_token_flags(kItemSelectionPathToken, 2);
        return true;
    }
    return proc_path(kItemSelectionPathToken, mode, channel, header, text);
}

bool proc_full_selection_path(short mode, session_channel* channel, token_header* header, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("full_selection_path", proc_full_selection_path);
        register_token(kFullSelectionPathToken, proc_full_selection_path, kTokenNeedsDocument);
        register_token_flags(kFullSelectionPathToken, 2);
        return true;
    }
    return proc_path(kFullSelectionPathToken, mode, channel, header, text);
}
