/*
 * Carries the transform commands between script text, session tokens and the document. One
 * procedure serves each command, and the mode it is called with decides whether it registers
 * itself, parses text into a token, prints a token as text or plays it. The read and write helpers
 * fix the field order of the tokens that carry values, so both sides of a pair have to change
 * together. Such a token is read and checked in full before playing touches the document, and
 * matrix values and scales are held as 16.16 fixed point.
 */
#include "editing/transform/TransformScripts.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "document/canvas/Canvas.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FrisketRender.h"
#include "editing/shapes/ShapeTransforms.h"
#include "editing/transform/PlaceImage.h"
#include "editing/transform/ReferenceHandles.h"
#include "editing/selection/SelectionState.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr SInt32 kSetTransformLength = 60;

struct set_transform_token {
    SInt16 retain_mask = 0, interpolation = 0;
    ref_trans t{};
};

// The order here is the one read_set_transform takes the values back in: two shorts, then the
// transform's values in index order. The recorder passes a null channel, the text parser the
// channel it was called with.
void write_set_transform(session_channel* c, const set_transform_token& s) {
    const token_writer w{c};
    w.header(kSetTransformToken, kSetTransformLength);
    w.s16(s.retain_mask);
    w.s16(s.interpolation);
    for (SInt32 v : s.t.v) w.s32(v);
}

// A nonzero result from session_get_bytes means failure, so the first short read ends the work.
// The token may then be half filled, and callers drop it when this returns false.
bool read_set_transform(session_channel* c, const token_header* h, set_transform_token& s) {
    if (!h || h->length != kSetTransformLength) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(&s.retain_mask), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&s.interpolation), 2, kElementShorts))
        return false;
    for (SInt32& v : s.t.v)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementLongs)) return false;
    // A flag beyond 0 or 1 is no recorder's.
    return s.retain_mask == 0 || s.retain_mask == 1 ? true : token_has_data(nullptr, 0);
}

// A name's position is its index in ref_trans::v, so reordering the table would put parsed values
// in the wrong matrix slots. The printing code spells the same names out in its format strings and
// has to stay in step.
const char* const kNames[12] = {"source_x",     "source_y",     "forwards_xx",  "forwards_xy",
                                "forwards_yx",  "forwards_yy",  "backwards_xx", "backwards_xy",
                                "backwards_yx", "backwards_yy", "dest_x",       "dest_y"};

// Four values of the transform from the line; a value beyond 16.16 fails it.
bool read_four(char** text, ref_trans& t, int first) {
    // Called with first at 0, 4 and 8, once for each script line. With 4 it reads forwards_yx,
    // forwards_yy, backwards_xx and backwards_xy. Values read before a failure stay in t.
    for (int i = first; i < first + 4; ++i)
        if (!kw_fixed_in(text, kNames[i], &t.v[i])) return false;
    return true;
}

// Gives null without a document, without a floating picture, or when the floating picture is not a
// layer of one of the two accepted reference kinds. Callers rely on that null to leave ordinary
// floating selections alone.
layer* current_reference() {
    canvas* doc = canvas::main_buffer;
    auto* l = doc ? dynamic_cast<layer*>(doc->floating_picture) : nullptr;
    return l && l->kind == kCruiserPicture && (l->ref_kind == kRefPicture || l->ref_kind == kRefPyramid) ? l
                                                                                                        : nullptr;
}

}  // namespace

void rec_set_transform(const ref_trans& t, bool retain_mask, short interpolation) {
    set_transform_token s;
    s.retain_mask = retain_mask ? 1 : 0;
    s.interpolation = interpolation;
    s.t = t;
    // The source origin is recorded as zero because playing replaces it with that of the layer
    // then current. Only the copy in s is changed, so the caller's transform keeps its own.
    s.t.v[kRefSourceX] = s.t.v[kRefSourceY] = 0;
    write_set_transform(nullptr, s);
}

// Needs the new transform to be in the layer already, since redo_reference works from the layer
// alone. A null layer or no open document makes it do nothing.
void rerender_reference(layer* l) {
    canvas* doc = canvas::main_buffer;
    if (!l || !doc) return;
    // Invalidated once before and once after the rerender: the first call covers the area the
    // layer is leaving, the second the area it takes up. Without the first, the old image could
    // stay on screen.
    inval_floating_selection(doc, l);
    redo_reference(l);
    // The outline path masks what lies outside the turned source.
    refeather_paths(l);
    inval_floating_selection(doc, l);
    doc->changed = true;
}

// Returns false with nothing changed when there is no current reference. It does not record, so a
// caller that wants the step in the session calls rec_set_transform itself.
bool do_set_transform(const ref_trans& t, bool retain_mask, short interpolation) {
    layer* l = current_reference();
    if (!l) return false;
    canvas* doc = canvas::main_buffer;
    // The undo entry is added while the layer still holds its old transform; after the assignment
    // below the old values would be gone. If the undo cannot be opened, the transform is still
    // set.
    if (init_operations_undo(kSetTransformToken, doc)) add_ref_trans_swap(l);
    done_with_undo();
    l->ref_transform = t;
    ref_retain_mask(*l) = retain_mask ? 1 : 0;
    doc->mask_used = 1;
    ref_render_quality(*l) = interpolation;
    rerender_reference(l);
    return true;
}

bool proc_set_transform(short mode, session_channel* c, token_header* h, char** text, bool) {
    set_transform_token s;
    switch (mode) {
        case kScriptRegister:
            register_keyword("set_transform", proc_set_transform);
            register_token(kSetTransformToken, proc_set_transform, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            char line[258];
            short retain = 0, interpolation = 0;
            // The twelve values span three script lines, four on each, and the second and third
            // must start with settransform2 and settransform3. The token is written only once the
            // last line has parsed, so a mistake in any of them leaves no partial token behind.
            if (!text || !kw_short(text, "retain_mask", &retain, 0, 1) ||
                !kw_short(text, "interpolation", &interpolation, 1, 0) || !read_four(text, s.t, 0) ||
                !assure_eol(text) || !continuation_line(text, line, "settransform2") || !read_four(text, s.t, 4) ||
                !assure_eol(text) || !continuation_line(text, line, "settransform3") || !read_four(text, s.t, 8) ||
                !assure_eol(text))
                return false;
            s.retain_mask = retain;
            s.interpolation = interpolation;
            write_set_transform(c, s);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_set_transform(c, h, s)) return false;
            const SInt32* v = s.t.v;
            // Turns 16.16 into a real number: 98304 prints as 1.50000. Neighbouring values differ
            // by about 0.000015, so five decimals are enough to keep them apart in the text.
            auto f = [](SInt32 x) { return x / 65536.0; };
            char line[600];
            std::snprintf(line, sizeof line,
                          "set_transform retain_mask %d interpolation %d source_x %8.5f source_y %8.5f forwards_xx "
                          "%8.5f forwards_xy %8.5f\n",
                          s.retain_mask, s.interpolation, f(v[0]), f(v[1]), f(v[2]), f(v[3]));
            script_output(line);
            std::snprintf(line, sizeof line,
                          "settransform2 forwards_yx %8.5f forwards_yy %8.5f backwards_xx %8.5f backwards_xy %8.5f\n",
                          f(v[4]), f(v[5]), f(v[6]), f(v[7]));
            script_output(line);
            std::snprintf(line, sizeof line,
                          "settransform3 backwards_yx %8.5f backwards_yy %8.5f dest_x %8.5f dest_y %8.5f\n", f(v[8]),
                          f(v[9]), f(v[10]), f(v[11]));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_set_transform(c, h, s)) return false;
            // The source origin is where the current layer's source lies, whatever the
            // recording's was: the layer's own offset would move a placed picture away.
            if (layer* l = current_reference()) {
                // A left edge of 12 becomes 786432, which is 12.0 in 16.16.
                const Rect r = reference_source_rect(*l);
                s.t.v[kRefSourceX] = SInt32(r.left) * 65536;
                s.t.v[kRefSourceY] = SInt32(r.top) * 65536;
            }
            // Recorded only when it was applied, and with the source origin just filled in.
            // Without a current reference the token does nothing but still counts as played, so
            // the script goes on.
            if (do_set_transform(s.t, s.retain_mask != 0, s.interpolation))
                rec_set_transform(s.t, s.retain_mask != 0, s.interpolation);
            return true;
        }
        default:
            // No parameters are listed.
            return mode == kScriptListElements ? skip_token(c, h) : true;
    }
}

// Each step records its own token.
bool proc_free_transform(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kFreeTransformToken, "free_transform", [] { floater_to_reference(); },
                        proc_free_transform);
}

bool proc_commit_transform(short mode, session_channel* c, token_header* h, char** text, bool) {
    // The current reference is looked up when the command runs, not when it is registered, so the
    // commit acts on whatever is floating at that moment.
    return bare_command(mode, c, h, text, kCommitTransformToken, "commit_transform",
                        [] { reference_to_floater(current_reference()); }, proc_commit_transform);
}

namespace {

// The path is a counted string: its first byte is the length, which leaves room for 255 characters
// and no terminating zero.
struct place_token {
    SInt16 retain_mask = 0, pyramid = 0;
    ref_trans t{};
    unsigned char path[256] = {0};
};

bool read_place(session_channel* c, const token_header* h, place_token& p) {
    // The shortest token holds an empty path, which takes two bytes: the length byte and one of
    // padding.
    if (!h || h->length < kSetTransformLength + 2) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(&p.retain_mask), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&p.pyramid), 2, kElementShorts))
        return false;
    for (SInt32& v : p.t.v)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementLongs)) return false;
    // The length byte is read alone first, because it decides how many bytes follow.
    if (session_get_bytes(c, reinterpret_cast<char*>(p.path), 1, kElementBytes)) return false;
    // The path's padded size is what is left of the token, no more and no less.
    const long n = long((p.path[0] + 2) & ~1);
    if (n != long(h->length) - kSetTransformLength) return token_has_data(nullptr, 0);
    if (n > 1 && session_get_bytes(c, reinterpret_cast<char*>(p.path + 1), short(n - 1), kElementBytes)) return false;
    return p.retain_mask == 0 || p.retain_mask == 1 ? true : token_has_data(nullptr, 0);
}

}  // namespace

// Does nothing when the path is null, no image reader is installed or the path cannot be resolved.
// It returns no result, so a playing script carries on after a picture that could not be placed.
void playback_place(const unsigned char* path, const ref_trans& t, bool retain_mask, bool pyramid) {
    FSSpec spec{};
    if (!path || !place_services().read_image || !pathname_to_cfs(path, &spec)) return;
    // Joins folder and file name with exactly one slash between them: "/art" and "leaf" give
    // "/art/leaf", and so does "/art/". An empty folder leaves the bare name. The name is a
    // counted string, so its length comes from its first byte.
    std::string full(spec.parentPath);
    if (!full.empty() && full.back() != '/') full += '/';
    full.append(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
    canvas* image = place_services().read_image(full);
    // A file that cannot be read places nothing.
    if (image) do_place(t, image, nullptr, retain_mask, pyramid, path);
}

bool proc_place(short mode, session_channel* c, token_header* h, char** text, bool) {
    place_token p;
    switch (mode) {
        case kScriptRegister:
            register_keyword("place", proc_place);
            register_token(kPlaceToken, proc_place, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            char line[258];
            short retain = 0, pyramid = 0;
            if (!text || !input_qstring(text, p.path) || !kw_short(text, "retain_mask", &retain, 0, 1) ||
                !kw_short(text, "pyramid", &pyramid, 1, 0) || !read_four(text, p.t, 0) || !assure_eol(text) ||
                !continuation_line(text, line, "place2") || !read_four(text, p.t, 4) || !assure_eol(text) ||
                !continuation_line(text, line, "place3") || !read_four(text, p.t, 8) || !assure_eol(text))
                return false;
            const token_writer w{c};
            // The text gives the path first, but the token carries it last, after the fixed part.
            // A 5 character path makes the length 60 + 6 = 66, and read_place refuses a token
            // whose length does not agree with its path.
            w.header(kPlaceToken, SInt32(kSetTransformLength + ((p.path[0] + 2) & ~1)));
            w.s16(retain);
            w.s16(pyramid);
            for (SInt32 v : p.t.v) w.s32(v);
            w.pstring(p.path);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_place(c, h, p)) return false;
            const SInt32* v = p.t.v;
            auto f = [](SInt32 x) { return x / 65536.0; };
            // Copied by its count, since a path of 255 characters has no zero at its end for the
            // formatting to stop at.
            const std::string name(reinterpret_cast<const char*>(p.path + 1), p.path[0]);
            char line[900];
            std::snprintf(line, sizeof line,
                          "place \"%s\" retain_mask %d pyramid %d source_x %8.5f source_y %8.5f forwards_xx %8.5f "
                          "forwards_xy %8.5f\n",
                          name.c_str(), p.retain_mask, p.pyramid, f(v[0]), f(v[1]), f(v[2]), f(v[3]));
            script_output(line);
            std::snprintf(line, sizeof line,
                          "place2 forwards_yx %8.5f forwards_yy %8.5f backwards_xx %8.5f backwards_xy %8.5f\n", f(v[4]),
                          f(v[5]), f(v[6]), f(v[7]));
            script_output(line);
            std::snprintf(line, sizeof line, "place3 backwards_yx %8.5f backwards_yy %8.5f dest_x %8.5f dest_y %8.5f\n",
                          f(v[8]), f(v[9]), f(v[10]), f(v[11]));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_place(c, h, p)) return false;
            playback_place(p.path, p.t, p.retain_mask != 0, p.pyramid != 0);
            return true;
        default:
            return mode == kScriptListElements ? skip_token(c, h) : true;
    }
}

namespace {

constexpr SInt32 kDuplicateLength = 64;
// 0.01 times 65536 is 655.36, and the fraction is dropped so that a scale entered as 0.01 is still
// accepted.
constexpr SInt32 kLeastScale = 655, kMostScale = 655360;  // 0.01 and 10 in 16.16

// The scales are 16.16 and start at 1.0; offsets are plain doubles, slant and angle are degrees.
// The members are not in token order, which write_duplicate and read_duplicate set.
struct duplicate_token {
    double h_offset = 0, v_offset = 0, slant = 0, angle = 0;
    SInt32 h_scale = 0x10000, v_scale = 0x10000;
};

// A value 16.16 holds, trunc(v * 65536 + 0.5); false beyond it or for no number.
bool to_fixed(double v, SInt32& out) {
    const double f = std::trunc(v * 65536.0 + 0.5);
    // Written as a negated test so that a NaN, for which both comparisons are false, is refused
    // too; converting it or an oversized value to an integer would be undefined. 32767.5 passes,
    // 32768 does not, and out is left alone on failure.
    if (!(f >= -2147483648.0 && f <= 2147483647.0)) return false;
    out = SInt32(f);
    return true;
}

// Degrees to 16.16 radians, through 16.16 degrees over 180 times the 16.16 pi.
SInt32 radians(double degrees) {
    // 90 degrees gives 0.5, or 32768, and then 32768 * 205888 / 65536 = 102944, about 1.5708 in
    // 16.16. The limit of 360 degrees in in_ranges keeps the result far inside 32 bits.
    return SInt32(std::trunc(std::trunc(degrees / 180.0 * 65536.0 + 0.5) * 205888.0 / 65536.0));
}

// Shared by parsing, reading and setting, so the three accept the same values. The offsets are
// converted only to see whether they fit, and a NaN slant or angle fails its comparisons.
bool in_ranges(const duplicate_token& d) {
    SInt32 unused = 0;
    return to_fixed(d.h_offset, unused) && to_fixed(d.v_offset, unused) && d.h_scale >= kLeastScale &&
           d.h_scale <= kMostScale && d.v_scale >= kLeastScale && d.v_scale <= kMostScale && d.slant >= -90 &&
           d.slant <= 90 && d.angle >= -360 && d.angle <= 360;
}

void write_duplicate(session_channel* c, const duplicate_token& d) {
    const token_writer w{c};
    w.header(kSetDuplicateTransformToken, kDuplicateLength);
    w.real(d.h_offset);
    w.real(d.v_offset);
    w.s32(d.h_scale);
    w.s32(d.v_scale);
    w.real(d.slant);
    w.real(d.angle);
}

bool read_duplicate(session_channel* c, const token_header* h, duplicate_token& d) {
    if (!h || h->length != kDuplicateLength) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(&d.h_offset), 8, kElementExtended) ||
        session_get_bytes(c, reinterpret_cast<char*>(&d.v_offset), 8, kElementExtended) ||
        session_get_bytes(c, reinterpret_cast<char*>(&d.h_scale), 4, kElementLongs) ||
        session_get_bytes(c, reinterpret_cast<char*>(&d.v_scale), 4, kElementLongs) ||
        session_get_bytes(c, reinterpret_cast<char*>(&d.slant), 8, kElementExtended) ||
        session_get_bytes(c, reinterpret_cast<char*>(&d.angle), 8, kElementExtended))
        return false;
    // A value no recorder writes is refused before anything changes.
    return in_ranges(d) ? true : token_has_data(nullptr, 0);
}

}  // namespace

bool do_set_duplicate_transform(double h_offset, double v_offset, SInt32 h_scale, SInt32 v_scale, double slant,
                                double angle) {
    // Filled by position in the order of the struct, which is not the order of the parameters.
    // Exchanging slant and angle here would compile without complaint.
    const duplicate_token d{h_offset, v_offset, slant, angle, h_scale, v_scale};
    if (!in_ranges(d)) return false;
    // Works on a copy, so a conversion that fails leaves the stored duplicate transform as it was.
    ref_trans t = duplicate_transform();
    standard_xform s;
    s.h_scale = h_scale;
    s.v_scale = v_scale;
    s.slant = radians(slant);
    s.angle = radians(angle);
    if (!standard_xform_to_transform(s, t)) return false;
    // Neither conversion can fail here, since in_ranges has already tried both offsets. They are
    // set after the matrix is made from scale, slant and angle, so they are what ends up in the
    // destination slots.
    to_fixed(h_offset, t.v[kRefDestX]);
    to_fixed(v_offset, t.v[kRefDestY]);
    duplicate_transform() = t;
    rec_set_duplicate_transform(h_offset, v_offset, h_scale, v_scale, slant, angle);
    return true;
}

void rec_set_duplicate_transform(double h_offset, double v_offset, SInt32 h_scale, SInt32 v_scale, double slant,
                                 double angle) {
    write_duplicate(nullptr, duplicate_token{h_offset, v_offset, slant, angle, h_scale, v_scale});
}

bool proc_set_duplicate_transform(short mode, session_channel* c, token_header* h, char** text, bool) {
    duplicate_token d;
    switch (mode) {
        case kScriptRegister:
            register_keyword("set_duplicate_transform", proc_set_duplicate_transform);
            register_token(kSetDuplicateTransformToken, proc_set_duplicate_transform, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // Parsed into longs because kw_fixed takes a pointer to long, which can be wider than
            // SInt32. The limits of 0.01 and 10 make the narrowing below lossless.
            long hs = 0, vs = 0;
            if (!text || !kw_double(text, "h_offset", &d.h_offset, 1, 0) ||
                !kw_double(text, "v_offset", &d.v_offset, 1, 0) || !kw_fixed(text, "h_scale", &hs, 0.01, 10) ||
                !kw_fixed(text, "v_scale", &vs, 0.01, 10) || !kw_double(text, "slant", &d.slant, -90, 90) ||
                !kw_double(text, "angle", &d.angle, -360, 360) || !assure_eol(text))
                return false;
            d.h_scale = SInt32(hs);
            d.v_scale = SInt32(vs);
            // An offset that 16.16 cannot hold would overflow the transform.
            if (!in_ranges(d)) {
                set_script_text_error(kTextBadValue);
                return false;
            }
            write_duplicate(c, d);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_duplicate(c, h, d)) return false;
            char line[300];
            std::snprintf(line, sizeof line,
                          "set_duplicate_transform h_offset %4.2f v_offset %4.2f h_scale %8.3f v_scale %8.3f slant "
                          "%4.2f angle %4.2f\n",
                          d.h_offset, d.v_offset, d.h_scale / 65536.0, d.v_scale / 65536.0, d.slant, d.angle);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_duplicate(c, h, d)) return false;
            // No recording call is needed here, unlike for set_transform, because
            // do_set_duplicate_transform records the step itself.
            return do_set_duplicate_transform(d.h_offset, d.v_offset, d.h_scale, d.v_scale, d.slant, d.angle);
        case kScriptListElements: {
            if (!h || h->length != kDuplicateLength) return token_has_data(nullptr, 0);
            // The offset is noted before the value is stepped over with a null buffer, so it
            // points at the value itself. Reversing the two would list the position of the next
            // one.
            auto real = [&](short label) {
                add_sl_double(label, get_session_offset(c), -1e300, 1e300);
                return session_get_bytes(c, nullptr, 8, kElementExtended) == 0;
            };
            auto fixed = [&](short label) {
                add_sl_Fixed(label, get_session_offset(c), kLeastScale, kMostScale);
                return session_get_bytes(c, nullptr, 4, kElementLongs) == 0;
            };
            // Follows the order of write_duplicate: two offsets, two scales, slant, angle. Each
            // step moves the session on, so the order has to match for the offsets to be right,
            // and the first failed read ends the listing.
            return real(172) && real(173) && fixed(372) && fixed(373) && real(371) && real(264);
        }
        default:
            return true;
    }
}

void install_transform_scripts() {
    static const script_handler handlers[] = {proc_set_transform, proc_free_transform, proc_commit_transform,
                                              proc_place, proc_set_duplicate_transform};
    // The count has to match the array; a handler added above without raising it would not be
    // passed on.
    add_script_handlers(handlers, 5);
}
