// The reader of vector EPS text: one line at a time, numbers and strings collected as operands,
// then the one-letter path and paint operators of the dialect and the plain PostScript words,
// each making or painting the path under construction through the host's suites.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "plugins/builtin/FileFormatAI/GradientFills.h"
#include "plugins/host/PluginRuns.h"

namespace FileFormatAI {

// ---- Lines ----

line_source::line_source(std::FILE* file) : file_(file) {
    // A file that cannot seek keeps total_ at 0 and is still read. A null file leaves file_ null,
    // so byte() falls through to an empty data buffer and the first next() returns false.
    if (file && std::fseek(file, 0, SEEK_END) == 0) {
        total_ = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
    }
}

line_source::line_source(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {
    total_ = long(size_);
}

int line_source::byte() {
    // One byte of pushback, held in last_. It is handed out again without touching consumed_,
    // which counted it on the first reading.
    if (pushed_) {
        pushed_ = false;
        return last_;
    }
    if (file_) {
        if (block_at_ == block_count_) {
            block_count_ = std::fread(block_, 1, sizeof block_, file_);
            block_at_ = 0;
            if (block_count_ == 0) return last_ = -1;
        }
        ++consumed_;
        return last_ = block_[block_at_++];
    }
    if (at_ >= size_) return last_ = -1;
    ++consumed_;
    return last_ = data_[at_++];
}

bool line_source::next(std::string& line) {
    line.clear();
    if (ended_) return false;
    for (;;) {
        const int c = byte();
        if (c < 0) {
            ended_ = true;
            // An unended last line is handed out once: "a" at the end of the data gives true with
            // "a", and ended_ makes the following call false. Data that ends right after a line
            // end gives no extra empty line.
            return !line.empty();
        }
        if (c == 13) {
            // The byte after a carriage return is looked at and kept for the next line unless it
            // is a line feed, so "a\r\nb" gives "a" and "b" while "a\r\rb" gives "a", an empty
            // line and "b". The end of the data is not pushed back, because the next call meets it
            // again by itself.
            if (byte() != 10 && last_ >= 0) unget();
            return true;
        }
        if (c == 10 || c == 0) return true;
        // The line ends are tested first, so a line of exactly 248 characters followed by its end
        // still passes; only a 249th character gets here.
        if (line.size() >= 248) {
            error_ = kLongLineErr;
            ended_ = true;
            line.clear();
            return false;
        }
        line.push_back(char(c));
    }
}

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int kOperands = 32, kGroups = 32, kSpots = 1000;

// The product is taken in 64 bits because two 16.16 numbers overflow 32. Half times half: 0x8000 *
// 0x8000 / 0x10000 = 0x4000, a quarter.
int32_t fix_mul(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) / kOne); }

// An asterisk can only start an identifier: "*u" is one operator, while in "u*u" the first one
// ends at "u".
bool is_id_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '*'; }
bool is_id_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9'); }

// The identifier at the cursor, at most 31 characters kept; empty when there is none.
std::string getid(const char** cursor, bool upper) {
    std::string id;
    const char* p = *cursor;
    if (!is_id_start(*p)) return id;
    do {
        // Characters past the 31st are dropped but still stepped over; otherwise the tail of a
        // long word would be taken for another operator.
        if (id.size() < 31) id.push_back(upper && *p >= 'a' && *p <= 'z' ? char(*p - 32) : *p);
        ++p;
    } while (is_id_char(*p));
    *cursor = p;
    return id;
}


// Where the current point stands: none before the first point, moved after a moveto that has drawn
// nothing yet, then the kind of the last segment. Painting does not set it back, so it must be
// read together with path_.
enum class path_state { none = 1, moved, curved, lined };
enum : int { kLetraStudio = 1, kAdobe, kFreeHand, kColorStudio, kOtherCreator };

struct point {
    int32_t x = 0, y = 0;
};

// The state of one read, meant for a single run(). An anchor needs its outgoing control point,
// which only the next operator gives, so the latest anchor is held in pending_ and written by the
// following segment or by the operator that closes or finishes the path. The suites, hooks and
// line source are held by reference and must outlive the reader.
class reader {
public:
    reader(const vector_suites& s, const read_hooks& h, line_source& lines, const unsigned char* name)
        : s_(s), hooks_(h), lines_(lines) {
        name_[0] = 0;
        // The length byte plus one is at most 256, the size of name_. A null name reads as an
        // empty one.
        if (name) std::memcpy(name_, name, size_t(name[0]) + 1);
    }
    AIErr run();

private:
    // Why a line's parsing or the whole read ends.
    enum class flow { next_token, end_line, end_read };

    flow parse_line(const char* p);
    flow operate(const std::string& op, const char*& p);
    flow structuring_comment(const char* p);
    void read_spots(const char* p);
    flow fail(AIErr e) {
        error_ = e;
        return flow::end_read;
    }

    AIErr new_group(int16_t kind, bool clipped);
    flow pop_group();
    AIErr start_path();
    AIErr add_segment(point anchor, point in, point out, bool corner);
    AIErr close_path();
    // Only lets go of the handle: the art stays in the document. The pending point and state_ keep
    // their values.
    void end_path() {
        path_ = nullptr;
        segments_ = 0;
    }
    AIErr style_path(bool convert_gradient);
    flow paint(const std::string& op);
    // Operands and the pending point stay in the file's coordinates; the shift is added only on
    // the way to the host. What the host gives back is already shifted.
    point placed(point p) const { return {p.x + trans_x_, p.y + trans_y_}; }
    // depth_ may run past the stack while the index may not: at depth 34 the parent is
    // groups_[31].
    AIArtHandle current_group() const { return depth_ >= 1 ? groups_[std::min(depth_, kGroups) - 1] : nullptr; }
    // Operators ask for an exact operand count, and a list that overflowed fits none, even though
    // count_ stops at 32.
    bool wrong(int n) const { return overflow_ || count_ != n; }

    const vector_suites& s_;
    const read_hooks& hooks_;
    line_source& lines_;
    unsigned char name_[256];
    AIErr error_ = kNoErr;

    int32_t operands_[kOperands] = {};
    int count_ = 0;
    bool overflow_ = false;
    // The last string read. It outlives its operator and its line, and "Bg" takes the gradient's
    // name from it.
    std::string string_;

    AIArtHandle path_ = nullptr;
    int segments_ = 0;
    // The last anchor and its incoming control point, in the file's coordinates and not yet in the
    // path.
    point pending_, pending_in_;
    bool pending_corner_ = false;
    path_state state_ = path_state::none;

    // Groups nested past the stack's depth make no group: their art goes into the deepest one.
    AIArtHandle groups_[kGroups] = {};
    int depth_ = 0;

    AIPathStyle style_{};
    bool bbox_seen_ = false, in_body_ = false, text_mode_ = false, painted_ = false;
    int creator_ = kOtherCreator;
    bool gradient_asked_ = false, gradient_pending_ = false;
    gradient_way way_ = gradient_way::steps;
    int gradient_index_ = -1;
    gradient_table gradients_;

    int32_t spots_[kSpots][4] = {};
    int spot_count_ = 0;
    int32_t trans_x_ = 0, trans_y_ = 0;
};

AIErr reader::new_group(int16_t kind, bool clipped) {
    // Past the limit the depth is still counted, so that each closing operator takes back its own
    // opening: two groups too many bring depth_ to 34, and two pops bring it back to 32 without
    // touching a real group.
    if (depth_ >= kGroups) {
        ++depth_;
        return kNoErr;
    }
    AIArtHandle parent = current_group(), g = nullptr;
    AIErr e = s_.art->NewArt(kind, parent ? kPlaceInsideOnTop : 5, parent, &g);
    // Success without a handle counts as failure, since the handle becomes the parent of later
    // art.
    if (e == kNoErr && !g) e = kCantErr;
    if (e != kNoErr) return e;
    groups_[depth_++] = g;
    if (clipped && s_.group) return s_.group->SetGroupClipped(g, 1);
    return kNoErr;
}

reader::flow reader::pop_group() {
    end_path();
    // run() opens the top group at depth 1. A closing operator without an opening one takes the
    // depth to 0, and the next such operator ends the read here with error_ still unset.
    if (depth_ < 1) return flow::end_read;
    --depth_;
    return flow::next_token;
}

AIErr reader::start_path() {
    AIArtHandle parent = current_group(), a = nullptr;
    AIErr e = s_.art->NewArt(kPathArt, parent ? kPlaceInsideOnTop : 5, parent, &a);
    if (e == kNoErr && !a) e = kCantErr;
    // The style goes on at once, so a path that no operator ever paints still carries the style
    // current when it was begun.
    if (e == kNoErr) e = s_.style->SetPathStyle(a, &style_);
    if (e == kNoErr) e = s_.path->SetPathSegmentCount(a, 0);
    if (e != kNoErr) {
        if (hooks_.report) hooks_.report(e);
        path_ = nullptr;
        return e;
    }
    path_ = a;
    segments_ = 0;
    return kNoErr;
}

AIErr reader::add_segment(point anchor, point in, point out, bool corner) {
    // No path is not an error: the segment is passed over. segments_ moves on only after the host
    // took the segment, so it is also the index of the next one.
    if (!path_) return kNoErr;
    const point a = placed(anchor), i = placed(in), o = placed(out);
    AIPathSegment seg{a.x, a.y, i.x, i.y, o.x, o.y, uint8_t(corner), 0};
    const AIErr e = s_.path->SetPathSegments(path_, int16_t(segments_), 1, &seg);
    if (e == kNoErr) ++segments_;
    return e;
}

AIErr reader::close_path() {
    if (!path_ || segments_ < 1) return kNoErr;
    AIPathSegment first{};
    AIErr e = s_.path->GetPathSegments(path_, 0, 1, &first);
    // Shifted before the comparison because the host returned the first anchor in document
    // coordinates.
    const point last = placed(pending_);
    // "0 0 m 9 0 L 9 9 L h" has written (0,0) and (9,0); the pending (9,9) differs from the first
    // anchor and is added, making three. With "0 0 L" before the "h", (9,9) is already written and
    // the pending (0,0) matches, so again three anchors result and none is doubled. After a moveto
    // the pending point starts another path and is not added to this one.
    if (e == kNoErr && (last.x != first.h || last.y != first.v) && state_ != path_state::moved) {
        // A path that stops short of its first anchor (plain PostScript's closepath) keeps its
        // last point as an anchor and closes with a straight side; only a last curve or line
        // that returns to the first anchor shapes the closing side.
        e = add_segment(pending_, pending_in_, pending_, pending_corner_);
        // The straight side back: both its controls on its ends. Closed again ("h" then "f"),
        // the path is already back at its start.
        pending_ = pending_in_ = {first.h - trans_x_, first.v - trans_y_};
        pending_corner_ = first.corner != 0;
    }
    if (e == kNoErr) {
        // The closing side arrives at the first anchor, so that anchor takes over the pending
        // incoming control and corner flag. Its outgoing control, written with the first segment,
        // is kept.
        const point i = placed(pending_in_);
        first.in_h = i.x;
        first.in_v = i.y;
        first.corner = uint8_t(pending_corner_);
        e = s_.path->SetPathSegments(path_, 0, 1, &first);
    }
    if (e == kNoErr) e = s_.path->SetPathClosed(path_, 1);
    if (e != kNoErr && hooks_.report) hooks_.report(e);
    return e;
}

AIErr reader::style_path(bool convert_gradient) {
    if (!convert_gradient || !gradient_pending_) {
        return path_ ? s_.style->SetPathStyle(path_, &style_) : kNoErr;
    }
    // Used up by the first converting operator even when there is no path to fill, so one "Bb"
    // never colours a later shape.
    gradient_pending_ = false;
    if (!path_) return kNoErr;
    if (way_ == gradient_way::average) {
        // Changes style_ itself, so the average colour stays current for the paths that follow
        // until a colour operator replaces it.
        average_gradient_style(gradient_index_, gradients_, style_);
        return s_.style->SetPathStyle(path_, &style_);
    }
    // A name missing from the table leaves the index at -1; the path then takes the plain style,
    // and the step maker is not called with that index.
    if (gradient_index_ < 0) return s_.style->SetPathStyle(path_, &style_);
    return make_gradient_steps(s_, gradient_index_, gradients_, path_, current_group());
}

// The painting operators: the paint flags first, then the path closed or finished, styled and
// ended.
reader::flow reader::paint(const std::string& op) {
    // One row an operator. close joins the path to its start, finish writes the pending last
    // anchor of an open path, and bare leaves the segments as they are. convert lets a waiting
    // gradient become flat colour. "F", for instance, turns fill on and stroke off, keeps the clip
    // flag and finishes the path open.
    struct row {
        const char* name;
        int8_t fill, stroke, clip;  // -1 unchanged
        enum { close, finish, bare } end;
        bool convert, latch;
    };
    static const row rows[] = {
        {"f", 1, 0, 0, row::close, true, true},     {"fill", 1, 0, 0, row::close, true, true},
        {"F", 1, 0, -1, row::finish, true, true},   {"eofill", 0, 0, 0, row::close, true, false},
        {"s", 0, 1, 0, row::close, false, false},   {"S", 0, 1, 0, row::finish, false, false},
        {"b", 1, 1, 0, row::close, false, false},   {"B", 1, 1, 0, row::finish, false, false},
        {"n", 0, 0, 1, row::close, true, true},     {"N", 0, 0, 1, row::bare, true, true},
        {"W", 0, 0, 1, row::bare, false, false},    {"stroke", 0, 1, 0, row::finish, false, true},
    };
    const row* r = nullptr;
    for (const row& candidate : rows)
        if (op == candidate.name) r = &candidate;
    if (!r) return flow::next_token;
    if (op == "stroke" && painted_) return flow::next_token;
    if (r->fill >= 0) style_.fill_paint = uint8_t(r->fill);
    if (r->stroke >= 0) style_.stroke_paint = uint8_t(r->stroke);
    if (r->clip >= 0) style_.byte174 = uint8_t(r->clip);
    // Between "To" and "TO" the operators still set the style's flags, but no art is closed,
    // styled or ended.
    if (!text_mode_) {
        AIErr e = kNoErr;
        if (path_ && r->end == row::close) e = close_path();
        if (e == kNoErr && path_ && r->end == row::finish && state_ != path_state::none &&
            state_ != path_state::moved)
            e = add_segment(pending_, pending_in_, pending_, pending_corner_);
        if (e == kNoErr) e = style_path(r->convert);
        else if (r->convert) gradient_pending_ = false;
        end_path();
        if (e != kNoErr) return fail(e);
    }
    if (r->latch) painted_ = true;
    return flow::next_token;
}

reader::flow reader::operate(const std::string& op, const char*& p) {
    // Group and text operators, and gradient fills, need no bounding box.
    if (op == "u" || op == "*u" || op == "q") {
        if (wrong(0) || text_mode_) return flow::next_token;
        // An unpainted path is let go before the group changes, so later segments cannot land in a
        // path of the outer group.
        end_path();
        const AIErr e = new_group(op == "*u" ? kCompoundPathArt : kGroupArt, op == "q");
        return e ? fail(e) : flow::next_token;
    }
    if (op == "U" || op == "*U" || op == "Q") {
        if (wrong(0) || text_mode_) return flow::next_token;
        return pop_group();
    }
    if (op == "To") {
        if (count_ >= 1) text_mode_ = true;
        return flow::next_token;
    }
    if (op == "TO") {
        text_mode_ = false;
        return flow::next_token;
    }
    if (op == "D") return flow::next_token;
    if (op == "Bb") {
        if (!gradient_asked_) {
            gradient_asked_ = true;
            way_ = hooks_.ask_gradient ? hooks_.ask_gradient(name_) : gradient_way::steps;
            if (way_ == gradient_way::cancel) {
                // Cancelling removes just the path under construction; art finished earlier stays.
                // error_ is not set, so the read ends without an error.
                if (path_) s_.art->DisposeArt(path_);
                end_path();
                return flow::end_read;
            }
        }
        // The gradient waits here for the next converting paint operator; "Bg" may set the index
        // in between.
        gradient_pending_ = true;
        return flow::next_token;
    }
    if (op == "Bg") {
        gradient_index_ = find_gradient(gradients_, string_);
        return flow::next_token;
    }

    // Colour operators pass over a wrong operand count before they look for the bounding box.
    const bool colour = op == "setcmykcolor" || op == "LScmyk" || op == "setcolor" || op == "K" || op == "k" ||
                        op == "X" || op == "x";
    if (colour) {
        // "x" and "X" take four inks, one operand that is not looked at and a tint. FreeHand's
        // two-operand setcolor names an entry of the spot table by its second operand.
        const int wanted = (op == "x" || op == "X") ? 6 : (op == "setcolor" && creator_ == kFreeHand && count_ == 2) ? 2 : 4;
        if (wrong(wanted)) return flow::next_token;
    }
    // Words outside this list are skipped even before the bounding box, so unknown PostScript does
    // not end the read. An operator added further down must be listed here as well or it is never
    // reached.
    static const char* const known[] = {"m", "moveto", "c", "C", "curveto", "v", "V", "y", "Y", "l", "L", "lineto",
                                        "h", "closepath", "f", "fill", "F", "eofill", "s", "S", "stroke", "b", "B",
                                        "n", "N", "newpath", "W", "w", "setlinewidth", "M", "setmiterlimit", "j",
                                        "setlinejoin", "J", "setlinecap", "i", "setflat", "g", "G", "setgray", "k",
                                        "K", "x", "X", "setcmykcolor", "LScmyk", "setcolor"};
    bool listed = false;
    for (const char* k : known) listed = listed || op == k;
    if (!listed) return flow::next_token;
    if (!bbox_seen_) return fail(kNoBoundingBoxErr);
    const int32_t* v = operands_;

    if (op == "m" || op == "moveto") {
        if (wrong(2)) return flow::next_token;
        // No art is made yet: the path is begun by the first segment, so a lone or repeated moveto
        // leaves no empty path behind.
        pending_ = pending_in_ = {v[0], v[1]};
        pending_corner_ = false;
        state_ = path_state::moved;
        return flow::next_token;
    }
    const bool curve = op == "c" || op == "C" || op == "curveto", vcurve = op == "v" || op == "V",
               ycurve = op == "y" || op == "Y", line = op == "l" || op == "L" || op == "lineto";
    if (curve || vcurve || ycurve || line) {
        if (wrong(curve ? 6 : line ? 2 : 4)) return flow::next_token;
        const bool corner = op == "C" || op == "V" || op == "Y" || op == "L";
        // The end point is the last pair of operands in each form. In the "v" forms the curve
        // leaves its start without a control of its own; in the "y" forms the end point serves as
        // its own incoming control.
        point end = curve ? point{v[4], v[5]} : vcurve || ycurve ? point{v[2], v[3]} : point{v[0], v[1]};
        if (state_ == path_state::none) {
            // Nothing to draw from: the end point is taken as the first anchor.
            pending_ = pending_in_ = end;
            pending_corner_ = corner;
            state_ = path_state::moved;
            return flow::next_token;
        }
        if (state_ == path_state::moved && !text_mode_)
            if (const AIErr e = start_path()) return fail(e);
        // After a paint operator state_ still says curved or lined while path_ is null, so
        // segments are passed over until the next moveto. In text mode none is begun either.
        if (!path_) return flow::next_token;
        if (!text_mode_) {
            // "0 0 m 10 0 20 10 20 20 c" writes the anchor (0,0) with its outgoing control at
            // (10,0), then keeps (20,20) pending with the incoming control (20,10).
            const point out = curve || ycurve ? point{v[0], v[1]} : pending_;
            if (const AIErr e = add_segment(pending_, pending_in_, out, pending_corner_)) return fail(e);
        }
        pending_in_ = curve ? point{v[2], v[3]} : vcurve ? point{v[0], v[1]} : end;
        pending_ = end;
        pending_corner_ = corner;
        state_ = line ? path_state::lined : path_state::curved;
        return flow::next_token;
    }
    if (op == "h" || op == "closepath") {
        // The path stays current after closing, so the paint operator that follows can still style
        // it.
        if (path_ && !text_mode_)
            if (const AIErr e = close_path()) return fail(e);
        return flow::next_token;
    }
    if (op == "newpath") {
        style_.byte174 = 1;
        style_.fill_paint = style_.stroke_paint = 0;
        painted_ = true;
        return flow::next_token;
    }
    if (op == "w" || op == "setlinewidth") {
        if (wrong(1)) return flow::next_token;
        // Zero is accepted; a negative width ends the whole read.
        if (v[0] < 0) return fail(kBadValueErr);
        style_.stroke_width = v[0];
        return flow::next_token;
    }
    if (op == "M" || op == "setmiterlimit") {
        if (!wrong(1)) style_.stroke_limit = v[0];
        return flow::next_token;
    }
    if (op == "j" || op == "setlinejoin" || op == "J" || op == "setlinecap") {
        if (wrong(1)) return flow::next_token;
        // Only the whole part counts: 2.5 passes as 2, 3 is refused, and -0.5 shifts down to -1
        // and is refused too.
        const int32_t whole = v[0] >> 16;
        return whole < 0 || whole > 2 ? fail(kBadValueErr) : flow::next_token;
    }
    if (op == "i" || op == "setflat") return flow::next_token;
    if (op == "g" || op == "G" || op == "setgray") {
        if (wrong(1)) return flow::next_token;
        // A plain PostScript grey is taken for fill and stroke alike.
        const int32_t level = kOne - v[0];
        for (AIColor* c : {&style_.fill, &style_.stroke})
            if ((op == "g" && c == &style_.fill) || (op == "G" && c == &style_.stroke) || op == "setgray") {
                c->kind = 0;
                c->c[0] = level;
                c->c[1] = c->c[2] = c->c[3] = 0;
            }
        return flow::next_token;
    }
    auto four = [](AIColor& c, const int32_t* inks) {
        c.kind = 1;
        for (int i = 0; i < 4; ++i) c.c[i] = inks[i];
    };
    if (op == "x" || op == "X") {
        if (!in_body_) return fail(kNoBoundingBoxErr);
        int32_t inks[4];
        // The sixth operand is how much ink to take away: 0 keeps the inks whole, and 0.25 turns a
        // full ink of 0x10000 into 0xC000.
        for (int i = 0; i < 4; ++i) inks[i] = fix_mul(v[i], kOne - v[5]);
        four(op == "x" ? style_.fill : style_.stroke, inks);
        style_.fill_paint = op == "x";
        style_.stroke_paint = op == "X";
        return flow::next_token;
    }
    if (op == "k" || op == "K") {
        four(op == "k" ? style_.fill : style_.stroke, v);
        // These flags matter to a path begun before any paint operator, as it takes the current
        // style when it is made. Each row of paint() sets both of them again.
        style_.fill_paint = op == "k";
        style_.stroke_paint = op == "K";
        return flow::next_token;
    }
    if (op == "setcmykcolor" || op == "LScmyk" || op == "setcolor") {
        const int32_t* inks = v;
        if (op == "setcolor") {
            if (creator_ != kFreeHand) return flow::next_token;
            if (count_ == 2) {
                // The operand is 16.16, so its whole part is the index, counted from 0 in the
                // order the table's rows were kept.
                const int32_t index = v[1] >> 16;
                // An entry never filled names no colour.
                if (index < 0 || index >= spot_count_) return flow::next_token;
                inks = spots_[index];
            }
        }
        four(style_.fill, inks);
        four(style_.stroke, inks);
        style_.fill_paint = style_.stroke_paint = 1;
        return flow::next_token;
    }
    (void)p;
    return paint(op);
}

reader::flow reader::structuring_comment(const char* p) {
    const std::string id = getid(&p, true);
    // Steps over the one character after the keyword, normally its colon. Keywords are compared in
    // upper case, so their spelling in the file may vary.
    if (*p) ++p;
    skwhit_plugin(&p);
    if (id == "ENDSETUP") {
        in_body_ = true;
    } else if (id == "BOUNDINGBOX") {
        Fixed box[4];
        for (Fixed& b : box) {
            skwhit_plugin(&p);
            // All four numbers must stand on this line; "(atend)" in their place ends the read.
            if (!getfixed(&p, &b)) return fail(kBadBoundingBoxErr);
        }
        AIFixedPoint centre{0, 0};
        if (s_.view) s_.view->GetDocumentViewCenter(&centre);
        // Moves the middle of the box to the middle of the view: a box of 0 0 100 200 seen from
        // (300,400) gives a shift of (250,300). The sum is taken in 64 bits as two large
        // coordinates can overflow 32. Without the view suite the art is centred on (0,0).
        trans_x_ = centre.h - int32_t((int64_t(box[0]) + box[2]) / 2);
        trans_y_ = centre.v - int32_t((int64_t(box[1]) + box[3]) / 2);
        bbox_seen_ = true;
    } else if (id == "CREATOR") {
        const std::string who = getid(&p, true);
        creator_ = who == "LETRASTUDIO" ? kLetraStudio
                   : who == "ADOBE"      ? kAdobe
                   : who == "FREEHAND"   ? kFreeHand
                   : who == "COLORSTUDIO" ? kColorStudio
                                          : kOtherCreator;
        // For these two creators the body starts at once; for the others lines that are not
        // comments draw nothing until EndSetup.
        if (creator_ == kLetraStudio || creator_ == kColorStudio) in_body_ = true;
    } else if (id == "DOCUMENTDATA") {
        return fail(kCantOpenErr);
    }
    return flow::end_line;
}

// A FreeHand colour table: four numbers a line after the "[", until a line starting with "]".
void reader::read_spots(const char* p) {
    const char* open = std::strchr(p, '[');
    std::string line;
    // With no bracket on this line the rows start on the next one.
    const char* q = open ? open + 1 : nullptr;
    for (;;) {
        if (q) {
            int32_t n[4];
            int found = 0;
            bool more = true;
            while (more) {
                Fixed f;
                skwhit_plugin(&q);
                if (getfixed(&q, &f)) {
                    // Numbers past the fourth are counted but not stored, so a row of five is
                    // refused instead of being cut to four.
                    if (found < 4) n[found] = f;
                    ++found;
                } else {
                    more = false;
                }
            }
            // A row without exactly four numbers takes no index, so the entries after it move up
            // by one. Rows past the table's size are read and dropped.
            if (found == 4 && spot_count_ < kSpots) std::memcpy(spots_[spot_count_++], n, sizeof n);
        }
        if (!lines_.next(line)) return;
        q = line.c_str();
        skwhit_plugin(&q);
        if (*q == ']') return;
    }
}

reader::flow reader::parse_line(const char* p) {
    while (*p) {
        skwhit_plugin(&p);
        // Each turn handles one token with the operands just before it. They do not carry over to
        // the next line: "10 20" on one line and "m" on the next give an "m" with no operands,
        // which is ignored.
        count_ = 0;
        overflow_ = false;
        for (;;) {
            Fixed f;
            if (getfixed(&p, &f)) {
                if (count_ < kOperands) operands_[count_++] = f;
                else overflow_ = true;
                skwhit_plugin(&p);
                continue;
            }
            if (*p != '(') break;
            const char* close = std::strchr(p + 1, ')');
            // A string must close on its own line, and its first ")" closes it; nested parentheses
            // are not followed.
            if (!close) return flow::end_line;
            string_.assign(p + 1, size_t(std::min<ptrdiff_t>(close - p - 1, 255)));
            // A string takes up a place with the value 0, so the positions of the operands around
            // it hold, as with the name before the tint of "x".
            if (count_ < kOperands) operands_[count_++] = 0;
            else overflow_ = true;
            // In "(F) *u" the string is a mark: the unfinished path is removed, and "*u" then runs
            // with no operands, as it requires. The tests stop at the first mismatch, so none
            // reads past the line's terminator.
            const bool mark = close - p == 2 && std::strchr("FNSfns", p[1]) && close[1] == ' ' && close[2] == '*';
            p = close + 1;
            if (mark) {
                // The one-letter string only marks what follows: it is no operand of the
                // operator at the asterisk.
                if (path_) s_.art->DisposeArt(path_);
                end_path();
                ++p;
                count_ = 0;
                overflow_ = false;
                break;
            }
            skwhit_plugin(&p);
        }
        if (!*p) return flow::end_line;
        if (*p == '%') {
            if (p[1] == '%') return structuring_comment(p + 2);
            const char* q = p + 1;
            // The character after the name is checked so that a longer identifier with the same
            // beginning is not taken. The definition's own lines are drawn from lines_, so run()
            // goes on behind them.
            if (std::strncmp(q, "AI5_BeginGradient", 17) == 0 && !is_id_char(q[17])) {
                read_gradient_definition(q + 17, gradients_, lines_);
            }
            return flow::end_line;
        }
        // A name definition, or anything but a comment before the body, costs the rest of the
        // line. The one thing still looked for there is FreeHand's colour table, which takes its
        // further lines from lines_ itself.
        if (*p == '/' || !in_body_) {
            if (creator_ == kFreeHand) {
                const char* q = *p == '/' ? p + 1 : p;
                std::string id = getid(&q, true);
                if (id == "SPOTS") read_spots(q);
            }
            return flow::end_line;
        }
        // *p is known not to be zero here, which matters because strchr would also find the
        // terminator.
        if (std::strchr("<>{}[", *p)) {
            ++p;
            continue;
        }
        if (*p == ']') {
            ++p;
            // The next turn would clear the operands read inside the brackets, so a setcolor right
            // after them is run here: "[0 3] setcolor" arrives with two operands and picks entry
            // 3. Any other word is left to the next turn and sees none of them.
            if (creator_ == kFreeHand) {
                const char* q = p;
                skwhit_plugin(&q);
                const char* at = q;
                if (getid(&q, false) == "setcolor") {
                    p = at;
                    const std::string op = getid(&p, false);
                    const flow f = operate(op, p);
                    if (f != flow::next_token) return f;
                }
            }
            continue;
        }
        const std::string op = getid(&p, false);
        // A character that starts no token ends the line; p has not moved, so going on would loop
        // forever.
        if (op.empty()) return flow::end_line;
        const flow f = operate(op, p);
        if (f != flow::next_token) return f;
    }
    return flow::end_line;
}

AIErr reader::run() {
    AIPathStyle initial{};
    // The style fetched here is not used further: the call only asks whether the host can give
    // one. If not, nothing is made and the result is no error.
    if (s_.style->GetCurrentPathStyle(&initial) != kNoErr) return kNoErr;
    AIErr e = new_group(kGroupArt, false);
    // The new group's own style is the starting point for all later changes. The name, cut to 32
    // characters, is put into style_ and so also goes to the paths styled from it.
    if (e == kNoErr) e = s_.style->GetPathStyle(groups_[0], &style_);
    if (e == kNoErr) {
        const size_t n = std::min<size_t>(name_[0], 32);
        style_.name[0] = uint8_t(n);
        std::memcpy(style_.name + 1, name_ + 1, n);
        e = s_.style->SetPathStyle(groups_[0], &style_);
    }
    if (e != kNoErr) {
        if (hooks_.report) hooks_.report(e);
        return e;
    }
    std::string line;
    while (lines_.next(line)) {
        if (s_.user) s_.user->UpdateProgress(int32_t(lines_.consumed()), int32_t(lines_.total()));
        // end_read also comes without an error, after a cancelled gradient or one closing operator
        // too many. Whatever the reason, the art made so far stays in the document.
        if (parse_line(line.c_str()) == flow::end_read) break;
    }
    // next() returns false both at the plain end and at a line that is too long, so the source has
    // to be asked which it was.
    const AIErr line_error = lines_.error();
    if (hooks_.report) {
        if (line_error) hooks_.report(line_error);
        if (error_) hooks_.report(error_);
    }
    return line_error ? line_error : error_;
}

}  // namespace

AIErr read_vector_art(const vector_suites& s, const read_hooks& hooks, line_source& lines, const unsigned char* name) {
    // These three suites are called without a test. The group, view and user suites are tested
    // where the reader uses them and may be null there.
    if (!s.art || !s.path || !s.style) return kBadParameterErr;
    // The spot table alone is 16 KB: the reader's state lives on the heap.
    std::unique_ptr<reader> r(new (std::nothrow) reader(s, hooks, lines, name));
    if (!r) return kOutOfMemoryErr;
    return r->run();
}

}  // namespace FileFormatAI
