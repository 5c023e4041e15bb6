// The writer of vector EPS text: a header with a small procedure set, one line a style change,
// a path point and a paint operator, and a trailer; the reader reads all of it back.
#include <cerrno>
#include <cstddef>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "plugins/builtin/FileFormatAI/VectorArt.h"
#include "plugins/host/PluginRuns.h"

namespace FileFormatAI {

// Prints a 16.16 number with at most four decimals, without trailing zeros or a zero before the
// point. The digits are cut off, not rounded, so 3/65536 is added first, a little under half of
// the last digit. 0x8000 gives ".5", 0x10000 gives "1", and a magnitude of 3 or less gives "0".
// The sign goes on last and is skipped for an empty text, so "-0" never comes out.
std::string fixed_text(int32_t value) {
    const bool negative = value < 0;
    // Widened to 64 bits before it is negated, as the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const int64_t v = (negative ? -int64_t(value) : int64_t(value)) + 3;
    std::string text;
    const int64_t whole = v >> 16;
    if (whole) text = std::to_string(whole);
    int64_t fraction = v & 0xFFFF;
    std::string digits;
    for (int i = 0; i < 4 && fraction; ++i) {
        // Ten times the fraction lifts the next decimal digit above bit 16, and the mask keeps the
        // rest. 0xC000 becomes 491520: digit 7, with 32768 left over, which then gives digit 5.
        fraction *= 10;
        digits.push_back(char('0' + (fraction >> 16)));
        fraction &= 0xFFFF;
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (!digits.empty()) text += "." + digits;
    if (text.empty()) return "0";
    return negative ? "-" + text : text;
}

namespace {

// How many points path() fetches in one call, and so the size of its buffer on the stack.
constexpr int kRun = 64;

// The procedure set: every operator the shapes are written with, so that a PostScript
// interpreter draws the file as the reader reads it.
const char* const kProcedures[] = {
    "/b {closepath gsave fill grestore stroke} bind def", "/B {gsave fill grestore stroke} bind def",
    "/c {curveto} bind def", "/C {curveto} bind def", "/f {closepath fill} bind def", "/F {fill} bind def",
    "/g {setgray} bind def", "/G {setgray} bind def", "/h {closepath} bind def", "/i {setflat} bind def",
    "/J {setlinecap} bind def", "/j {setlinejoin} bind def", "/k {setcmykcolor} bind def",
    "/K {setcmykcolor} bind def", "/l {lineto} bind def", "/L {lineto} bind def", "/m {moveto} bind def",
    "/M {setmiterlimit} bind def", "/n {closepath newpath} bind def", "/N {newpath} bind def",
    "/q {} bind def", "/Q {} bind def", "/s {closepath stroke} bind def", "/S {stroke} bind def",
    "/u {} bind def", "/U {} bind def", "/*u {} bind def", "/*U {} bind def",
    "/v {currentpoint 6 2 roll curveto} bind def", "/V {currentpoint 6 2 roll curveto} bind def",
    "/w {setlinewidth} bind def", "/W {clip} bind def", "/y {2 copy curveto} bind def",
    "/Y {2 copy curveto} bind def"};

// The fill part: the colour and its overprint flag; the stroke part: the colour through the
// miter limit.
size_t fill_from() { return offsetof(AIPathStyle, fill); }
size_t fill_size() { return offsetof(AIPathStyle, pad1) - offsetof(AIPathStyle, fill); }
size_t stroke_from() { return offsetof(AIPathStyle, stroke); }
size_t stroke_size() { return offsetof(AIPathStyle, byte174) - offsetof(AIPathStyle, stroke); }
// Compares raw bytes, so a difference in any byte of the range counts as a change, even one that
// no line shows. The cost of that is a repeated style line, not a wrong one.
bool same_part(const AIPathStyle& a, const AIPathStyle& b, size_t from, size_t size) {
    return std::memcmp(reinterpret_cast<const char*>(&a) + from, reinterpret_cast<const char*>(&b) + from, size) == 0;
}
void copy_part(AIPathStyle& to, const AIPathStyle& from, size_t at, size_t size) {
    std::memcpy(reinterpret_cast<char*>(&to) + at, reinterpret_cast<const char*>(&from) + at, size);
}

// Walks the art tree and appends text to the caller's string. The style last written and the pen's
// last point carry over from one call to the next, so the pieces have to be visited in drawing
// order.
class writer {
public:
    writer(const vector_suites& s, std::string& out, bool selected_only)
        : s_(s), out_(out), filter_(selected_only) {}

    // Everything the writer puts out passes through here, so mute_ alone silences a whole subtree
    // while the walk goes on. Lines end in a carriage return.
    void line(const std::string& text) {
        if (mute_) return;
        out_ += text;
        out_ += '\r';
    }
    // Operands come before the operator, as PostScript reads them: 0x10000 and 0x8000 with "m"
    // give "1 .5 m".
    void numbers(std::initializer_list<int32_t> values, const char* op) {
        std::string text;
        for (int32_t v : values) text += fixed_text(v) + " ";
        line(text + op);
    }
    // Kind 0 stores an amount of ink while setgray wants lightness, hence the subtraction: 0x4000
    // is written as ".75 g". Kind 1 goes out as its four values unchanged. Another kind writes
    // nothing and leaves the colour in force.
    void colour(const AIColor& c, const char* grey, const char* four) {
        if (c.kind == 0) numbers({0x10000 - c.c[0]}, grey);
        else if (c.kind == 1) numbers({c.c[0], c.c[1], c.c[2], c.c[3]}, four);
    }
    // With no previous style every line is written, which gives the file its starting state.
    // Otherwise join, cap and width appear when they differ, and the colour is written each time.
    // The operand order matches the one-operator procedures in the prolog.
    void stroke_lines(const AIPathStyle& style, const AIPathStyle* previous) {
        if (!previous || style.unused4 != previous->unused4) line(std::to_string(style.unused4) + " j");
        if (!previous || style.unused3 != previous->unused3) line(std::to_string(style.unused3) + " J");
        if (!previous || style.stroke_width != previous->stroke_width) numbers({style.stroke_width}, "w");
        colour(style.stroke, "G", "K");
    }

    // Sets the progress total and the first style, then walks from the top. The opening style
    // lines must come before any path, because path() leaves out whatever equals previous_.
    AIErr shapes(AIArtHandle top) {
        void* handle = nullptr;
        int32_t count = 0;
        if (s_.matching && s_.matching->GetMatchingArt(nullptr, 0, &handle, &count) == kNoErr) {
            // Just the count is wanted, so the list of art that came with it is given back at
            // once.
            if (handle) my_DisposeHandle(handle);
            // 200 pieces make a total of 204. The product is taken in 64 bits so that a large
            // count cannot overflow. Without the matching suite the total stays 0.
            total_ = int32_t(int64_t(count) * 102 / 100);
        }
        if (s_.user) s_.user->UpdateProgress(0, total_);
        // The document's current style becomes the baseline and is written in full below, so a
        // first path that shares it needs no style lines of its own.
        if (const AIErr e = s_.style->GetCurrentPathStyle(&previous_)) return e;
        colour(previous_.fill, "g", "k");
        stroke_lines(previous_, nullptr);
        return object(top, true);
    }

    // Only the selected art, each piece whole with what it holds, when filtering: art outside
    // the selection is walked without a line, so the host's walk of compound paths stays in step.
    AIErr object(AIArtHandle art, bool top) {
        if (!filter_ || top) return walk(art, top);
        int32_t attributes = 0;
        // Without this call in the suite the attributes stay 0 and the piece counts as not
        // selected.
        if (s_.art->GetArtUserAttr) s_.art->GetArtUserAttr(art, kArtSelected, &attributes);
        int16_t type = kOtherArt;
        if (const AIErr e = s_.art->GetArtType(art, &type)) return e;
        const bool take = (attributes & kArtSelected) != 0;
        if (take) {
            AIFixedRect b{};
            if (s_.art->GetArtBounds(art, &b) == kNoErr) {
                // The first piece taken replaces the empty rectangle; otherwise the origin would
                // be drawn into every union. Top is the larger vertical value here, so it grows
                // upwards and bottom grows downwards.
                if (!taken_) bounds_ = b;
                bounds_.left = b.left < bounds_.left ? b.left : bounds_.left;
                bounds_.bottom = b.bottom < bounds_.bottom ? b.bottom : bounds_.bottom;
                bounds_.right = b.right > bounds_.right ? b.right : bounds_.right;
                bounds_.top = b.top > bounds_.top ? b.top : bounds_.top;
            }
            ++taken_;
        }
        // A group outside the selection may hold selected art; its own lines are left out.
        const bool was_muted = mute_, was_filtering = filter_;
        // Inside a selected piece the filter is off, so its contents are written whether or not
        // they are selected themselves. Both flags are put back after the walk, also when it
        // failed, so the next sibling is judged afresh.
        if (take)
            filter_ = false;
        else if (type != kGroupArt)
            mute_ = true;
        // An unselected group is walked as if it were the top: no "u" and "U" around it, while its
        // children are still tested one by one.
        const AIErr e = take || type != kGroupArt ? walk(art, false) : walk(art, true);
        mute_ = was_muted;
        filter_ = was_filtering;
        return e;
    }

    int32_t taken() const { return taken_; }
    const AIFixedRect& taken_bounds() const { return bounds_; }

    // Writes one piece and what it holds. Paths go to path(), groups and compound paths are
    // bracketed and walked, and other kinds of art are passed over without an error. The top flag
    // drops the brackets of a group but not those of a compound path, whose members belong to one
    // shape.
    AIErr walk(AIArtHandle art, bool top) {
        int16_t type = kOtherArt;
        if (const AIErr e = s_.art->GetArtType(art, &type)) return e;
        if (type == kPathArt) return path(art);
        if (type != kGroupArt && type != kCompoundPathArt) return kNoErr;
        uint8_t clipped = 0;
        if (type == kGroupArt && s_.group) s_.group->GetGroupClipped(art, &clipped);
        const char* open = type == kCompoundPathArt ? "*u" : clipped ? "q" : "u";
        const char* close = type == kCompoundPathArt ? "*U" : clipped ? "Q" : "U";
        if (!top || type == kCompoundPathArt) line(open);
        AIArtHandle child = nullptr;
        if (const AIErr e = s_.art->GetArtFirstChild(art, &child)) return e;
        if (type == kCompoundPathArt && child == art) {
            // The compound path itself, then its members as the siblings the host answers next.
            if (const AIErr e = path(art)) return e;
            if (const AIErr e = s_.art->GetArtSibling(art, &child)) return e;
        }
        // Each entry's sibling is asked before its contents are walked, as the host's walk of
        // compound paths expects.
        while (child) {
            AIArtHandle next = nullptr;
            if (const AIErr e = s_.art->GetArtSibling(child, &next)) return e;
            // A compound path can turn up in its own list of members. It was already written
            // above, and walking it again would never end.
            if (child != art)
                if (const AIErr e = object(child, false)) return e;
            child = next;
        }
        if (!top || type == kCompoundPathArt) line(close);
        return kNoErr;
    }

    // Writes the side from the last point to p with the shortest operator that describes it. Upper
    // case marks a corner point, lower case a smooth one. From 0 0 to a corner at 10 0 with both
    // controls on the ends it writes "10 0 L"; with the first control at 3 0 and the second on the
    // end it writes "3 0 10 0 Y".
    void segment(const AIPathSegment& p) {
        const char* ops = p.corner ? "LYVC" : "lyvc";
        // Either end will do for either control, since a curve whose controls both lie on its ends
        // follows the straight line between them.
        auto at_end = [&](int32_t x, int32_t y) { return (x == p.h && y == p.v) || (x == qx_ && y == qy_); };
        if (at_end(ox_, oy_) && at_end(p.in_h, p.in_v)) {
            // Controls that sit on the side's own ends draw it straight: a line.
            numbers({p.h, p.v}, std::string(1, ops[0]).c_str());
        } else if (p.in_h == p.h && p.in_v == p.v) {
            numbers({ox_, oy_, p.h, p.v}, std::string(1, ops[1]).c_str());
        } else if (ox_ == qx_ && oy_ == qy_) {
            // The first control is the point the pen stands on, so it is left out; the "v"
            // procedure gets it back with currentpoint.
            numbers({p.in_h, p.in_v, p.h, p.v}, std::string(1, ops[2]).c_str());
        } else {
            numbers({ox_, oy_, p.in_h, p.in_v, p.h, p.v}, std::string(1, ops[3]).c_str());
        }
        // The outgoing control of this point is the first control of the next side, so these four
        // are changed after the side is written.
        ox_ = p.out_h;
        oy_ = p.out_v;
        qx_ = p.h;
        qy_ = p.v;
    }

    AIErr path(AIArtHandle art) {
        // Cancel is asked before the mute test, so the user can also stop a long walk through art
        // that is not written.
        if (s_.user && s_.user->Cancel()) return kUserStopErr;
        if (mute_) return kNoErr;
        int16_t count = 0;
        AIPathStyle style{};
        uint8_t closed = 0;
        if (const AIErr e = s_.path->GetPathSegmentCount(art, &count)) return e;
        if (const AIErr e = s_.style->GetPathStyle(art, &style)) return e;
        if (const AIErr e = s_.path->GetPathClosed(art, &closed)) return e;
        // A path without points has nothing to draw: it is left out.
        if (count < 1) return kNoErr;
        // Only what was written becomes the previous style, so a later path that needs a
        // colour the file never set writes it.
        if (style.fill_paint && !same_part(style, previous_, fill_from(), fill_size())) {
            colour(style.fill, "g", "k");
            copy_part(previous_, style, fill_from(), fill_size());
        }
        // Paint that is switched off is neither compared nor copied, so previous_ goes on
        // describing what the file last set. The comparison must come before the copy.
        if (style.stroke_paint && !same_part(style, previous_, stroke_from(), stroke_size())) {
            stroke_lines(style, &previous_);
            copy_part(previous_, style, stroke_from(), stroke_size());
        }
        // The buffer is filled again for each run of points, so the first point is kept apart for
        // the closing side.
        AIPathSegment run[kRun], first{};
        for (int16_t at = 0; at < count; at = int16_t(at + kRun)) {
            const int16_t n = int16_t(count - at < kRun ? count - at : kRun);
            if (const AIErr e = s_.path->GetPathSegments(art, at, n, run)) return e;
            int i = 0;
            if (at == 0) {
                first = run[0];
                // The first point only moves the pen. Its incoming control matters again when a
                // closed path returns to it.
                numbers({first.h, first.v}, "m");
                ox_ = first.out_h;
                oy_ = first.out_v;
                qx_ = first.h;
                qy_ = first.v;
                i = 1;
            }
            for (; i < n; ++i) segment(run[i]);
        }
        // The closing side runs from the last point's outgoing control to the first point's
        // incoming one, and may be a curve, so it is written out before the paint operator closes
        // the path.
        if (closed) segment(first);
        static const char* const paints[2][4] = {{"N", "F", "S", "B"}, {"n", "f", "s", "b"}};
        // Fill counts 1 and stroke 2, and the closed row is the lower-case one. A closed path with
        // both is 1 + 2 = 3, "b"; an open one with stroke alone is 2, "S".
        line(paints[closed ? 1 : 0][(style.fill_paint ? 1 : 0) + (style.stroke_paint ? 2 : 0)]);
        ++written_;
        if (s_.user) s_.user->UpdateProgress(written_, total_);
        return kNoErr;
    }

private:
    const vector_suites& s_;
    std::string& out_;
    AIPathStyle previous_{};
    // ox_ and oy_ hold the outgoing control of the last point, qx_ and qy_ the point itself.
    int32_t ox_ = 0, oy_ = 0, qx_ = 0, qy_ = 0;
    int32_t written_ = 0, total_ = 0;
    bool filter_ = false, mute_ = false;
    int32_t taken_ = 0;
    AIFixedRect bounds_{};
};

// A carriage return in the title would end its comment line and turn the rest into PostScript. The
// cast keeps bytes of 128 and above, which may be negative as char, from being replaced too.
std::string printable(const std::string& title) {
    std::string t = title;
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 32) c = '?';
    return t;
}

}  // namespace

// Appends the finished text to out, so a caller starts with an empty string. An error from the
// walk is returned after the text has been put together, so the text is of use only with kNoErr.
AIErr write_vector_art(const vector_suites& s, const std::string& title, std::string& out,
                       bool selected_only) {
    // The other suites are optional: the walk tests for them and does without progress,
    // cancelling, clipping marks or a count.
    if (!s.art || !s.path || !s.style || !s.layer) return kBadParameterErr;
    AILayerHandle layer = nullptr;
    AIArtHandle top = nullptr;
    AIFixedRect bounds{};
    if (const AIErr e = s.layer->GetFirstLayer(&layer)) return e;
    if (const AIErr e = s.art->GetFirstArtOfLayer(layer, &top)) return e;
    // The whole document is walked: from the first layer's art up to the document itself.
    for (AIArtHandle up = nullptr; top && s.art->GetArtParent(top, &up) == kNoErr && up;) top = up;
    if (const AIErr e = s.art->GetArtBounds(top, &bounds)) return e;
    // The shapes first, so that the box can be the selected art's.
    std::string body;
    writer w(s, body, selected_only);
    const AIErr result = w.shapes(top);
    if (selected_only) {
        // Nothing selected is not an error in itself: out is empty and the walk's own result is
        // returned.
        if (!w.taken()) {
            out.clear();
            return result;
        }
        bounds = w.taken_bounds();
    }
    // A second writer lends its line() to the header and trailer. It does not filter and never
    // walks, so it is never muted.
    writer head(s, out, false);
    head.line("%!PS-Adobe-2.0 EPSF-1.2");
    head.line("%%Creator: Lumivar 7");
    head.line("%%Title: " + printable(title));
    head.line("%%BoundingBox: " + fixed_text(bounds.left) + " " + fixed_text(bounds.bottom) + " " +
              fixed_text(bounds.right) + " " + fixed_text(bounds.top));
    head.line("%AI5_FileFormat 1.1");
    head.line("%%EndComments");
    for (const char* p : kProcedures) head.line(p);
    head.line("%%EndProlog");
    head.line("");
    head.line("%%BeginSetup");
    // The miter limit is set once here, as no style line writes it.
    head.line("2 M");
    head.line("%%EndSetup");
    head.line("%% start of Lumivar Shapes data");
    // The body's lines already carry their endings, so it is added as it stands.
    out += body;
    head.line("% end of Lumivar Shapes data");
    head.line("%%Trailer");
    return result;
}

// Writes to a neighbouring name and renames at the end, so a failure on the way leaves a file
// already at path as it was. The neighbour lies in the same directory, which keeps the rename
// within one volume.
AIErr export_vector_file(const vector_suites& s, const std::string& path, const std::string& title) {
    std::string text;
    if (const AIErr e = write_vector_art(s, title, text)) return e;
    const std::string beside = path + ".partial";
    std::FILE* f = std::fopen(beside.c_str(), "wb");
    if (!f) return kOpenErr;
    // Each later step is called first and joined with sound second, so a failure does not skip the
    // close, and one failed step is enough to give up the file.
    bool sound = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    sound = std::fflush(f) == 0 && sound;
    // fflush has handed the buffered bytes to the system; fsync then asks for them to reach the
    // disk before the rename makes them the real file.
    sound = fsync(fileno(f)) == 0 && sound;
    sound = std::fclose(f) == 0 && sound;
    if (!sound || std::rename(beside.c_str(), path.c_str()) != 0) {
        std::remove(beside.c_str());
        return kWriteErr;
    }
    return kNoErr;
}

}  // namespace FileFormatAI
