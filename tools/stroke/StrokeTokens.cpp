/*
 * Turns brush strokes into script tokens and text lines and back, plays them through the brush
 * engine, and keeps one saved stroke that can be replayed elsewhere. Recorded points collect in a
 * queue that is packed into a single-point or multipoint token when it fills or the stroke ends.
 * On playback the start token checks brush, clone source and layer, the point tokens draw, and the
 * end token closes the stroke, with flags in the playback state linking the three. The saved
 * stroke is a separate path: it is collected, centred, and then replayed whole, in pieces or as
 * several jittered copies. Positions are 16.16 fixed point, and the packed form is rounded, so
 * writer and reader must round alike.
 */
#include "tools/stroke/StrokeTokens.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/Jitter.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "brushes/wet/WaterColorCommands.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionRecords.h"
#include "LumivarRIPLib/Source/ColorConversions.h"
#include "core/CRandom.h"
#include "platform/core/FixMath.h"
#include "platform/core/Ticks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/brush/BrushTool.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/substitution/BrushSubstitution.h"

namespace Vexlo::Lumivar::Tools {

// The saved stroke, its point count and its geometry. After center_stroke the positions are
// relative to the middle of the stroke's bounds; stroke_original_center leads back to the document
// position, and stroke_center_x and stroke_center_y shift the first point onto the origin. The
// functions that move the array do so in place, so a forward move must be undone before other code
// uses it.
BrushSavePnt stroke_array[kSavedStrokeCapacity] = {};
SInt16 nstroke = 0;
SInt32 gstrokeoffset = 0;
SInt32 stroke_original_center[2] = {0, 0};
SInt32 stroke_bounds[4] = {0, 0, 0, 0};
SInt32 stroke_center_x = 0, stroke_center_y = 0;

namespace {

// Token, flags and a 4-byte length. The length counts these eight bytes too, so a single full
// point of 32 bytes gives 40.
constexpr SInt32 kHeaderSize = 8;
constexpr SInt32 kOne = 0x10000;

// Positions and times add and subtract as the stream's 32-bit values do: hostile ones wrap.
SInt32 wrapped(SInt32 v, SInt32 d) { return SInt32(UInt32(v) + UInt32(d)); }
SInt32 difference(SInt32 a, SInt32 b) { return SInt32(UInt32(a) - UInt32(b)); }
// Consecutive positions further apart than this take 4-byte differences.
constexpr SInt64 kShortDifferenceLimit = 0x7FFFFE;
constexpr short kNoBrushBuffersAlert = 11, kNoCloneSourceAlert = 110, kWetOnMaskAlert = 218,
                kWatercolorLayerAlert = 130, kGroupLayerAlert = 219, kNoTargetAlert = 606,
                kInkOnMaskAlert = 625, kInkLayerAlert = 627, kDigitalWetOnMaskAlert = 643,
                kHiddenMaskAlert = 301, kPluginBrushOnMaskAlert = 588;
constexpr short kCloningCategory = 5;

// Copied in by install_stroke_check_services. Entries may be null, so they are tested before they
// are called.
StrokeCheckServices gChecks;

// The points queued for the next token: one queue for the recording channels, one for the
// channel a script text is read into.
struct PointQueue {
    // Between calls n stays below kMaxPackedPoints, because enqueue flushes as soon as the array
    // is full; that is why enqueue can store first and test afterwards.
    BrushSavePnt points[kMaxPackedPoints];
    int n = 0;
};
PointQueue gRecording, gDirect;

// A played point outside any playback (tests, the running program's own checks).
playback_state gLoose;

// Packed tokens are big-endian whatever the machine's own byte order; be16 and be32 are the
// matching readers.
void put_be16(std::vector<UInt8>& out, UInt16 v) {
    out.push_back(UInt8(v >> 8));
    out.push_back(UInt8(v));
}
void put_be32(std::vector<UInt8>& out, UInt32 v) {
    put_be16(out, UInt16(v >> 16));
    put_be16(out, UInt16(v));
}
// Eight 4-byte values, 32 bytes. read_first_point fills its array in this same order, so a change
// here must be made there too.
void put_point(std::vector<UInt8>& out, const BrushSavePnt& p) {
    for (SInt32 v : {p.h, p.v, p.time, p.pressure, p.tilt, p.bearing, p.wheel, p.rotation})
        put_be32(out, UInt32(v));
}

// Whether an axis needs 4-byte differences: a step between queued points too long for two
// bytes, or a difference from the position the reader will have rebuilt that no longer fits.
bool needs_long(const BrushSavePnt* p, int n, SInt32 BrushSavePnt::*axis) {
    // Follows the position the reader will hold, not the true one. Short differences drop the low
    // eight bits, and measuring from the rebuilt position keeps that loss from adding up: from 0
    // to 384 stores 1 and rebuilds 256, then 768 stores 2 and rebuilds 768 exactly.
    SInt64 rebuilt = p[0].*axis;
    for (int i = 1; i < n; ++i) {
        const SInt64 step = SInt64(p[i].*axis) - SInt64(p[i - 1].*axis);
        if (step < -kShortDifferenceLimit || step > kShortDifferenceLimit) return true;
        // The step test alone is not enough. A step of 8388606 passes it, but if the rebuilt
        // position lags by 255 the difference is 8388861 >> 8 = 32768, one more than two signed
        // bytes hold.
        const SInt64 d = (SInt64(p[i].*axis) - rebuilt) >> 8;
        if (d < -32768 || d > 32767) return true;
        rebuilt += d * 256;
    }
    return false;
}

// A field equal in all queued points is left out of the records; the reader then keeps the value
// of the first point, which is stored in full.
bool differs(const BrushSavePnt* p, int n, SInt32 BrushSavePnt::*field) {
    for (int i = 1; i < n; ++i)
        if (p[i].*field != p[0].*field) return true;
    return false;
}

// One does not fit in 16 bits, so it is stored as 0xFFFF, and the readers turn 0xFFFF back into
// one. A true 0xFFFF therefore also comes back as one.
UInt16 unit16(SInt32 v) { return v >= kOne ? 0xFFFF : UInt16(v & 0xFFFF); }

// The optional fields in the order the records hold them.
struct Optional {
    UInt16 flag;
    SInt32 BrushSavePnt::*field;
};
// The packer, the reader and rec_point all walk this table, so its order is the byte order within
// a record. Reordering it would make existing tokens read back with their fields exchanged.
constexpr Optional kOptionals[] = {{kPackedTilt, &BrushSavePnt::tilt},
                                   {kPackedBearing, &BrushSavePnt::bearing},
                                   {kPackedRotation, &BrushSavePnt::rotation},
                                   {kPackedWheel, &BrushSavePnt::wheel}};

// Bytes of one record after the first point: two axes of 2 or 4 bytes, one byte each for time and
// pressure, and 2 for each optional field present. The smallest is 2 + 2 + 2 = 6, the widest 4 + 4
// + 2 + 8 = 18.
SInt32 record_size(UInt16 flags) {
    SInt32 r = (flags & kPackedLongX ? 4 : 2) + (flags & kPackedLongY ? 4 : 2) + 2;
    for (const Optional& o : kOptionals)
        if (flags & o.flag) r += 2;
    return r;
}

// Sends the queued points as one token and empties the queue; an empty queue writes nothing. A
// null channel stands for the recording channels.
void flush(PointQueue& q, session_channel* channel) {
    if (q.n == 0) return;
    const std::vector<UInt8> bytes = pack_stroke_points(q.points, q.n);
    q.n = 0;
    if (bytes.size() < size_t(kHeaderSize)) return;
    // The packed header is taken apart into native integers because header and body go out as
    // different element kinds; the body stays a run of big-endian bytes.
    token_header h{SInt16(bytes[0] << 8 | bytes[1]), SInt16(bytes[2] << 8 | bytes[3]),
                   SInt32(bytes.size())};
    const token_writer w{channel};
    w.put(&h, sizeof h, kElementHeader);
    w.put(bytes.data() + kHeaderSize, short(bytes.size() - kHeaderSize), kElementBytes);
}

// A full queue goes out at once, and the next point then opens a new token in full precision, so
// long strokes become several tokens whose differences each start afresh.
void enqueue(PointQueue& q, session_channel* channel, const BrushSavePnt& p) {
    q.points[q.n++] = p;
    if (q.n == kMaxPackedPoints) flush(q, channel);
}

// In play mode the handler's text argument carries the playback state instead of script text,
// hence the cast. Without one the shared loose state is used.
playback_state* state_of(char** text) {
    return text ? reinterpret_cast<playback_state*>(text) : &gLoose;
}
// The playback state's stroke flags: the first point is pending, the stroke is not drawn.
bool& first_pending(playback_state* s) { return s->stroke_flags[0]; }
bool& drawing_skipped(playback_state* s) { return s->stroke_flags[1]; }

// With no alert service installed the answer is 1, which the callers here take as consent or
// ignore; only an answer of 2 stops a playback.
short alert(short number) {
    return gChecks.alert ? gChecks.alert(number) : short(1);
}
void message_alert(short index) {
    if (gChecks.message_alert) gChecks.message_alert(index);
}

// Cloning is asked for either by the method's category or by the brush's own clone_sample setting.
// The category callback may be absent and then counts as 0.
bool needs_clone_source() {
    const short category = glbFunc.get_methods_category ? glbFunc.get_methods_category() : 0;
    return category == kCloningCategory || bdef.clone_sample;
}
bool has_clone_source() { return glbLumivar.clone_source && *glbLumivar.clone_source; }

// One played point: mapped, moved into document coordinates of the target, drawn.
bool point_playback(playback_state* s, BrushSavePnt p) {
    // Points of a skipped stroke are accepted without drawing, so the script goes on to its next
    // tokens instead of failing.
    if (drawing_skipped(s)) return true;
    // The playback mapping is applied to the recorded position, before the layer's origin is
    // added; swapping the two steps would map the origin as well.
    if (s->mapping_active) {
        SInt32 xy[2] = {p.h, p.v};
        xform_fixed_pnt(s, xy);
        p.h = xy[0];
        p.v = xy[1];
    }
    canvas* doc = canvas::main_buffer;
    if (picture* target = get_drawing_buffer(); doc && target && target != doc) {
        // Origins are whole pixels, so they are scaled to 16.16: an origin of 10 adds 655360.
        p.h = wrapped(p.h, SInt32(target->origin_h) * 65536);
        p.v = wrapped(p.v, SInt32(target->origin_v) * 65536);
    }
    if (first_pending(s)) {
        // Tested before anything is drawn. On failure the first point stays pending, and so
        // stroke_end_playback does not call draw_end for a stroke that was not begun.
        if (!test_brush_buffers_allocated()) {
            message_alert(kNoBrushBuffersAlert);
            return false;
        }
        draw_first_point(&p);
        first_pending(s) = false;
    } else {
        draw_next_point(&p);
    }
    return true;
}

// The size of the first point of a token's layout.
SInt32 first_point_size(short token) {
    switch (token) {
        case kOldPointToken:
        case kOldMultipointToken: return 24;
        case kPoint6Token:
        case kMultipoint6Token: return 28;
        default: return 32;
    }
}
bool is_multipoint(short token) {
    return token == kOldMultipointToken || token == kMultipoint6Token || token == kMultipoint9Token;
}

// Reads the first size bytes of the full layout and fills the rest: a missing wheel becomes one, a
// missing rotation zero. session_get_bytes returns nonzero on failure.
bool read_first_point(session_channel* c, SInt32 size, BrushSavePnt& p) {
    SInt32 v[8] = {0, 0, 0, 0, 0, 0, kOne, 0};
    if (session_get_bytes(c, reinterpret_cast<char*>(v), short(size), kElementLongs)) return false;
    // Older points have no rotation, the oldest no wheel either.
    if (size < 28) v[6] = kOne;
    if (size < 32) v[7] = 0;
    p = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    return true;
}

SInt16 be16(const UInt8* b) { return SInt16(UInt16(b[0] << 8 | b[1])); }
SInt32 be32(const UInt8* b) { return SInt32(UInt32(b[0]) << 24 | UInt32(b[1]) << 16 | UInt32(b[2]) << 8 | b[3]); }

// The handler body shared by all six point tokens.
bool point_token(short mode, session_channel* c, token_header* h, char** text, short token,
                 const char* keyword, script_handler self) {
    switch (mode) {
        case kScriptRegister:
            if (keyword) register_keyword(keyword, self);
            register_token(token, self, kTokenNeedsDocument | kTokenStepContinues);
            return true;
        case kScriptTextToToken: {
            if (!keyword) return false;
            BrushSavePnt p{};
            if (!input_stroke_point(text, &p)) return false;
            // The point joins the direct queue rather than being written at once, so consecutive
            // text lines are packed together and come out in the newest layouts, whichever point
            // keyword was read.
            rec_point_direct(c, p);
            return true;
        }
        case kScriptTokenToText:
        case kScriptPlay:
        case kScriptListElements: {
            std::vector<BrushSavePnt> points;
            // Reading also takes the token's body off the channel. For kScriptListElements nothing
            // more is done than this read and its checks.
            if (!read_stroke_points(c, h, points)) return false;
            if (mode == kScriptTokenToText) {
                for (const BrushSavePnt& p : points) output_stroke_point(p);
            } else if (mode == kScriptPlay) {
                playback_state* s = state_of(text);
                for (size_t i = 0; i < points.size(); ++i) {
                    if (!point_playback(s, points[i])) return false;
                    // Frames are turned only between the points of a multipoint token: not for
                    // single-point tokens, not while the stroke is skipped, and not after the last
                    // point.
                    if (keyword || drawing_skipped(s) || i + 1 == points.size() || !playback_frame_due(s)) continue;
                    // A long stroke saved as a movie goes on frame after frame, each with its undo.
                    const auto reopen = [] { start_undo_for_painting(kUndoPixels); };
                    if (!playback_turn_frame(s, reopen)) reopen();
                }
            }
            return true;
        }
        default:
            return true;
    }
}

// At the end of the line: only white space before its carriage return.
bool at_line_end(char** text) {
    skwhit(text);
    return **text == '\r' || **text == '\0' || **text == '\n';
}

}  // namespace

// The services are copied, so the caller's structure need not outlive the call. Null clears them,
// and the defaults apply again.
void install_stroke_check_services(const StrokeCheckServices* services) {
    gChecks = services ? *services : StrokeCheckServices{};
}
const StrokeCheckServices& stroke_check_services() { return gChecks; }

void choose_pen_procedures() {
    if (gChecks.set_pen_type)
        gChecks.set_pen_type();
    else
        set_pen_type();
}

// Packs up to kMaxPackedPoints points into one complete token, header included. Null input or a
// count out of range gives an empty vector, which flush takes as nothing to write.
std::vector<UInt8> pack_stroke_points(const BrushSavePnt* p, int n) {
    std::vector<UInt8> out;
    if (!p || n < 1 || n > kMaxPackedPoints) return out;
    if (n == 1) {
        put_be16(out, UInt16(kPoint9Token));
        put_be16(out, 0);
        put_be32(out, 40);
        put_point(out, p[0]);
        return out;
    }
    UInt16 flags = 0;
    // The flags are settled over the whole run before any byte is written, since one layout serves
    // all records and the length in the header depends on it.
    if (needs_long(p, n, &BrushSavePnt::h)) flags |= kPackedLongX;
    if (needs_long(p, n, &BrushSavePnt::v)) flags |= kPackedLongY;
    for (const Optional& o : kOptionals)
        if (differs(p, n, o.field)) flags |= o.flag;
    const SInt32 r = record_size(flags);
    out.reserve(size_t(42 + (n - 1) * r));
    put_be16(out, UInt16(kMultipoint9Token));
    put_be16(out, flags);
    // 42 is the 8-byte header, the 2-byte count and the 32-byte first point. Three points with no
    // flags set take 42 + 2 * 6 = 54 bytes; read_stroke_points checks for exactly this length.
    put_be32(out, UInt32(42 + (n - 1) * r));
    put_be16(out, UInt16(n));
    put_point(out, p[0]);
    // The position as the reader will rebuild it. It advances by the rounded difference for a
    // short axis and by the exact one for a wide axis, the same rule needs_long used when it chose
    // the width.
    SInt32 rx = p[0].h, ry = p[0].v;
    auto axis = [&](SInt32 value, SInt32& rebuilt, bool wide) {
        if (wide) {
            put_be32(out, UInt32(difference(value, rebuilt)));
            rebuilt = value;
        } else {
            const SInt16 d = SInt16((SInt64(value) - rebuilt) >> 8);
            put_be16(out, UInt16(d));
            rebuilt = wrapped(rebuilt, SInt32(d) * 256);
        }
    };
    for (int i = 1; i < n; ++i) {
        axis(p[i].h, rx, flags & kPackedLongX);
        axis(p[i].v, ry, flags & kPackedLongY);
        // A point stamped earlier than the one before it keeps that one's time.
        const SInt16 dt = SInt16(difference(p[i].time, p[i - 1].time));
        // Time has a single byte, so a larger gap is cut to 255: times 0, 300 and 310 read back as
        // 0, 255 and 265.
        out.push_back(dt < 0 ? 0 : dt >= 255 ? 255 : UInt8(dt));
        // Pressure keeps its upper eight bits, with 255 kept for full pressure. One half, 32768,
        // is stored as 128 and reads back as 32768.
        out.push_back(p[i].pressure >= kOne ? 255 : UInt8((p[i].pressure >> 8) & 0xFF));
        for (const Optional& o : kOptionals)
            if (flags & o.flag) put_be16(out, unit16(p[i].*o.field));
    }
    return out;
}

// Replaces the contents of points with those of one token, in any of the six layouts. The channel
// must stand just after the header h. If a read fails the vector may already hold the first point,
// so callers must go by the result.
bool read_stroke_points(session_channel* c, const token_header* h, std::vector<BrushSavePnt>& points) {
    points.clear();
    if (!c || !h) return false;
    const SInt32 first = first_point_size(h->token);
    if (!is_multipoint(h->token)) {
        // A single-point token must have exactly the length of its layout: 32, 36 or 40 bytes with
        // the header.
        if (h->length != kHeaderSize + first) return token_has_data(nullptr, 0);
        BrushSavePnt p{};
        if (!read_first_point(c, first, p)) return false;
        points.push_back(p);
        return true;
    }
    if (!token_has_data(h, 2 + first)) return false;
    SInt16 n = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&n), 2, kElementShorts)) return false;
    const UInt16 flags = UInt16(h->flags);
    // The record size follows from the flags alone, so the length can be tested against the count
    // before the records are read into the fixed array.
    const SInt32 r = record_size(flags);
    if (n < 1 || n > kMaxPackedPoints || h->length != kHeaderSize + 2 + first + (n - 1) * r) {
        // A count or length that does not match its layout: nothing of it is trusted.
        return token_has_data(nullptr, 0);
    }
    // One running point is carried through the loop. Positions and times add up in it, and
    // optional fields without a flag keep the first point's value, which is how the packer's
    // omissions are restored.
    BrushSavePnt p{};
    if (!read_first_point(c, first, p)) return false;
    points.reserve(size_t(n));
    points.push_back(p);
    // The widest record: 4-byte differences, time, pressure and all four optional fields.
    constexpr SInt32 kWidestRecord = 4 + 4 + 2 + 4 * 2;
    UInt8 records[(kMaxPackedPoints - 1) * kWidestRecord];
    const SInt32 bytes = (n - 1) * r;
    if (bytes > SInt32(sizeof records)) return token_has_data(nullptr, 0);
    if (bytes > 0 && session_get_bytes(c, reinterpret_cast<char*>(records), short(bytes), kElementBytes))
        return false;
    const UInt8* b = records;
    for (int i = 1; i < n; ++i) {
        if (flags & kPackedLongX) {
            p.h = wrapped(p.h, be32(b));
            b += 4;
        } else {
            p.h = wrapped(p.h, SInt32(be16(b)) * 256);
            b += 2;
        }
        if (flags & kPackedLongY) {
            p.v = wrapped(p.v, be32(b));
            b += 4;
        } else {
            p.v = wrapped(p.v, SInt32(be16(b)) * 256);
            b += 2;
        }
        p.time = wrapped(p.time, *b++);
        const UInt8 pressure = *b++;
        // The inverse of the packer's byte: 255 becomes exactly one instead of 65280, so that full
        // pressure survives the trip.
        p.pressure = pressure == 255 ? kOne : SInt32(pressure) * 256;
        for (const Optional& o : kOptionals) {
            if (!(flags & o.flag)) continue;
            const UInt16 v = UInt16(b[0] << 8 | b[1]);
            b += 2;
            p.*o.field = v == 0xFFFF ? kOne : SInt32(v);
        }
        points.push_back(p);
    }
    return true;
}

// Writes one text line with every field, in the order in which input_stroke_point expects the
// keywords. The strings made by fixed_text last until snprintf has returned, so their c_str
// pointers are valid there.
void output_stroke_point(const BrushSavePnt& p) {
    char line[256];
    auto f = [](SInt32 v) { return fixed_text(v); };
    std::snprintf(line, sizeof line, "pnt x %s y %s time %ld prs %s tlt %s brg %s whl %s rot %s\n",
                  f(p.h).c_str(), f(p.v).c_str(), long(p.time), f(p.pressure).c_str(),
                  f(p.tilt).c_str(), f(p.bearing).c_str(), f(p.wheel).c_str(), f(p.rotation).c_str());
    script_output(line);
}

// Reads the rest of a point line after its keyword. Position and time are required; the line may
// then end before prs, tlt, whl or rot, but tlt must be followed by brg. A line with only x, y and
// time gives full pressure. On failure the point may be partly filled and must be dropped.
bool input_stroke_point(char** text, BrushSavePnt* p) {
    if (!text || !*text || !p) return false;
    *p = {0, 0, 0, kOne, 0, 0, 0, 0};
    long time = 0;
    // Positions beyond what 16.16 holds fail the line rather than wrap.
    if (!kw_fixed_in(text, "x", &p->h) || !kw_fixed_in(text, "y", &p->v) ||
        !kw_long(text, "time", &time, -2147483647L - 1, 2147483647L))
        return false;
    p->time = SInt32(time);
    long v = 0;
    if (!at_line_end(text)) {
        if (!kw_fixed(text, "prs", &v, 0.0, 1.0)) return false;
        p->pressure = SInt32(v);
    }
    if (!at_line_end(text)) {
        if (!kw_fixed(text, "tlt", &v, 0.0, 1.0)) return false;
        p->tilt = SInt32(v);
        if (!kw_fixed(text, "brg", &v, 0.0, 1.0)) return false;
        p->bearing = SInt32(v);
    }
    if (!at_line_end(text)) {
        if (!kw_fixed(text, "whl", &v, 0.0, 1.0)) return false;
        p->wheel = SInt32(v);
    }
    if (!at_line_end(text)) {
        if (!kw_fixed(text, "rot", &v, 0.0, 1.0)) return false;
        p->rotation = SInt32(v);
    }
    return assure_eol(text);
}

// Points left over from a stroke that was not ended are discarded, so they cannot turn up inside
// the new one.
void rec_stroke_start() {
    gRecording.n = 0;
    rec_token(kStrokeStartToken);
}
// Tells whether some channel would take a recorded token. The list is a ring headed by
// session_channels, so the walk ends on coming back to the head, and a channel counts only if it
// has both flags. The cast relies on the queue link standing at the start of session_channel.
bool recording_open() {
    if (broadcasting_suspended || !session_channels.next) return false;
    constexpr UInt16 wanted = kChannelMayWrite | kChannelReceivesBroadcast;
    for (queue* q = session_channels.next; q && q != &session_channels; q = q->next)
        if ((reinterpret_cast<session_channel*>(q)->flags & wanted) == wanted) return true;
    return false;
}

// Queues a point and, while recording, rewrites the caller's copy to the value a reader will
// rebuild, so that what is painted live can match the playback. The first point of a token is
// stored in full and is left as it is.
void rec_point(BrushSavePnt& p) {
    if (gRecording.n > 0 && recording_open()) {
        const BrushSavePnt& before = gRecording.points[gRecording.n - 1];
        auto axis = [](SInt32 v, SInt32 from) {
            // Rounded down to a multiple of 256 from the previous queued point: from 0, a position
            // of 384 becomes 256. That point was itself already rounded, so the packer's
            // differences lose nothing further. Rounding down may pass the lowest 32-bit value,
            // hence the clamp.
            const SInt64 snapped = SInt64(from) + ((SInt64(v) - from) >> 8) * 256;
            return SInt32(std::clamp<SInt64>(snapped, -2147483647LL - 1, 2147483647LL));
        };
        p.h = axis(p.h, before.h);
        p.v = axis(p.v, before.v);
        const SInt16 dt = SInt16(difference(p.time, before.time));
        // The same limits as in the packer, measured from the time already adjusted: after 100, a
        // point at 400 is moved to 355.
        p.time = wrapped(before.time, dt < 0 ? 0 : dt >= 255 ? 255 : dt);
        const UInt8 pressure = p.pressure >= kOne ? 255 : UInt8((p.pressure >> 8) & 0xFF);
        p.pressure = pressure == 255 ? kOne : SInt32(pressure) * 256;
        for (const Optional& o : kOptionals) {
            const UInt16 v = unit16(p.*o.field);
            p.*o.field = v == 0xFFFF ? kOne : SInt32(v);
        }
    }
    enqueue(gRecording, nullptr, p);
}
void flush_stroke_buffer() { flush(gRecording, nullptr); }
void rec_stroke_end() {
    // The remaining points must go out before the end token, or they would land outside the
    // stroke.
    flush(gRecording, nullptr);
    rec_token(kStrokeEndToken);
}

// The direct functions do the same for one given channel, through their own queue, so converting a
// script text does not disturb a recording in progress. That queue is shared by all direct
// channels, so strokes for two channels must not be interleaved.
void rec_stroke_start_direct(session_channel* channel) {
    gDirect.n = 0;
    rec_token_direct(channel, kStrokeStartToken);
}
void rec_point_direct(session_channel* channel, const BrushSavePnt& p) { enqueue(gDirect, channel, p); }
void flush_stroke_buffer_direct(session_channel* channel) { flush(gDirect, channel); }
void rec_stroke_end_direct(session_channel* channel) {
    flush(gDirect, channel);
    rec_token_direct(channel, kStrokeEndToken);
}

bool now_cloning() { return needs_clone_source() && has_clone_source(); }

// True at once unless the brush is an image hose without a nozzle. Otherwise the user is asked; an
// answer of 1 opens the nozzle chooser, and the source is then tested again because the chooser
// may have been left without a choice.
bool image_hose_ready() {
    constexpr SInt32 kImageHoseStroke = 3;
    constexpr short kNoNozzleAlert = 136;
    if (bdef.stroke_type != kImageHoseStroke || structured_clone_source) return true;
    const short answer = gChecks.caution_message ? gChecks.caution_message(kNoNozzleAlert) : short(1);
    if (answer == 1 && gChecks.open_nozzle) gChecks.open_nozzle();
    return answer == 1 && structured_clone_source != nullptr;
}

// Decides whether the current brush may paint on the current layer or mask, and makes a layer of
// the right kind where that is all that is lacking. On success the drawing buffer is set. Because
// it can add a layer, questions that might still cancel the stroke belong before it.
bool stroke_target_checks() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    cruiser* current = doc->floating_picture;
    // -1 stands for no current layer, that is, the canvas itself; it matches none of the layer
    // kinds tested below.
    const short kind = current ? current->kind : short(-1);
    const short mask = stroke_services().selected_mask_type ? stroke_services().selected_mask_type(doc) : 0;
    const bool on_mask = mask >= 1 && mask <= 4;
    // Wet as the brush tool judges it, so that a played stroke paints where the recorded one did.
    if (bdef.is_wet_brush()) {
        if (on_mask) {
            alert(kWetOnMaskAlert);
            return false;
        }
        if (kind != kCruiserWatercolor) do_new_water_color_layer(true, false);
    } else if (kind == kCruiserWatercolor && !bdef.is_eraser()) {
        // The eraser takes paint off a watercolour layer as the brush tool lets it.
        alert(kWatercolorLayerAlert);
        return false;
    }
    // An eraser skips the ink tests altogether, so it neither creates an ink layer nor is refused
    // on one.
    if (!bdef.is_eraser()) {
        if (bdef.is_liquid_ink_brush()) {
            if (on_mask) {
                message_alert(kInkOnMaskAlert);
                return false;
            }
            if (kind != kCruiserLiquidInk) do_new_liquid_ink_layer(true, false);
        } else if (kind == kCruiserLiquidInk) {
            message_alert(kInkLayerAlert);
            return false;
        }
    }
    if (bdef.is_digital_wet_brush() && on_mask) {
        message_alert(kDigitalWetOnMaskAlert);
        return false;
    }
    // A hidden channel is not painted blind (the layer's transparency and a layer mask are
    // painted as the brush tool paints them).
    if (doc->selected_mask && mask != 1 && mask != 4 && !mask_is_visible(doc->selected_mask)) {
        message_alert(kHiddenMaskAlert);
        return false;
    }
    // Read again, since the commands above may have made another layer current.
    current = doc->floating_picture;
    if (current && current->kind == kCruiserGroup) {
        alert(kGroupLayerAlert);
        return false;
    }
    // Comes last so that the buffer belongs to the layer that is current after all the changes
    // above.
    if (!set_drawing_buffer()) {
        message_alert(kNoTargetAlert);
        return false;
    }
    return true;
}

bool proc_stroke_start(short mode, session_channel* c, token_header*, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("stroke_start", proc_stroke_start);
            register_token(kStrokeStartToken, proc_stroke_start, kTokenNeedsDocument | kTokenStepContinues);
            return true;
        case kScriptTextToToken:
            if (!assure_eol(text)) return false;
            rec_stroke_start_direct(c);
            return true;
        case kScriptTokenToText:
            script_output("stroke_start\n");
            return true;
        case kScriptPlay: {
            playback_state* s = state_of(text);
            // Set before any check, because stroke_end_playback does nothing without it and the
            // refusals below rely on it to switch the brush back.
            s->stroke_playing = true;
            first_pending(s) = true;
            // Cleared here for every stroke, so that one skipped stroke does not silence the next.
            drawing_skipped(s) = false;
            BrushSubstitution::instance()->switchToSubstitution();
            if (gChecks.brush_ready && !gChecks.brush_ready()) drawing_skipped(s) = true;
            if (needs_clone_source() && !has_clone_source()) {
                // An answer of 2 aborts the whole playback. Any other answer skips just this
                // stroke: the handler returns true, its points are ignored, and
                // stroke_end_playback cleans up at the end token.
                if (alert(kNoCloneSourceAlert) == 2) {
                    aborted = true;
                    stroke_end_playback(s);
                    return false;
                }
                drawing_skipped(s) = true;
                return true;
            }
            // Asked before the layer checks, so that a refusal leaves no new layer behind.
            if (!image_hose_ready() || !stroke_target_checks()) {
                drawing_skipped(s) = true;
                stroke_end_playback(s);
                return false;
            }
            canvas* doc = canvas::main_buffer;
            cruiser* current = doc ? doc->floating_picture : nullptr;
            // A dynamic layer a recording painted directly is locked for the stroke; shapes,
            // text and other dynamic layers cannot be painted on until they become image layers.
            if (current && current->kind == kCruiserPlugin && plugin_floater_locked &&
                gChecks.make_layer_paintable)
                gChecks.make_layer_paintable(current, true);
            else if (gChecks.commit_target)
                gChecks.commit_target();
            // Asked again after the layer was prepared or committed, which may have changed the
            // target. Without one the stroke is skipped rather than refused.
            if (picture* target = get_drawing_buffer(); !target) drawing_skipped(s) = true;
            choose_pen_procedures();
            // The commit may have replaced the layer, so the pointer taken before it is not used
            // for the test below.
            current = doc ? doc->floating_picture : nullptr;
            const short kind = current ? current->kind : kCruiserPicture;  // the canvas itself
            const short mask = doc && doc->selected_mask ? short(doc->selected_mask->kind) : short(0);
            if (bdef.plugin_brush_is_used() && mask != 0 &&
                (kind == kCruiserPicture || kind == kCruiserWatercolor || kind == kCruiserLiquidInk)) {
                message_alert(kPluginBrushOnMaskAlert);
                drawing_skipped(s) = true;
                stroke_end_playback(s);
                return false;
            }
            return true;
        }
        default:
            return true;
    }
}

// Closes a played stroke once: stroke_playing is cleared first, so a second call, from the end
// token after a refusal or from the stop hook, has no effect. draw_end runs only if a first point
// was really drawn, while the lock and the substituted brush are released in either case.
void stroke_end_playback(playback_state* s) {
    if (!s || !s->stroke_playing) return;
    s->stroke_playing = false;
    if (!drawing_skipped(s) && !first_pending(s)) draw_end();
    // The dynamic layer locked for the stroke is unlocked with it.
    if (plugin_floater_locked && gChecks.release_layer)
        gChecks.release_layer(canvas::main_buffer ? canvas::main_buffer->floating_picture : nullptr);
    BrushSubstitution::instance()->switchToMain();
}

bool proc_stroke_end(short mode, session_channel* c, token_header*, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("stroke_end", proc_stroke_end);
            // Registered without kTokenStepContinues, which the start and point tokens carry, so
            // the step that began with stroke_start finishes here.
            register_token(kStrokeEndToken, proc_stroke_end, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!assure_eol(text)) return false;
            rec_stroke_end_direct(c);
            return true;
        case kScriptTokenToText:
            script_output("stroke_end\n");
            return true;
        case kScriptPlay:
            stroke_end_playback(state_of(text));
            return true;
        default:
            return true;
    }
}

bool proc_point(short mode, session_channel* c, token_header* h, char** text, bool) {
    return point_token(mode, c, h, text, kOldPointToken, "pnt", proc_point);
}
bool proc_point_6(short mode, session_channel* c, token_header* h, char** text, bool) {
    return point_token(mode, c, h, text, kPoint6Token, "pnt6", proc_point_6);
}
bool proc_point_9(short mode, session_channel* c, token_header* h, char** text, bool) {
    return point_token(mode, c, h, text, kPoint9Token, "pnt9", proc_point_9);
}
bool proc_stroke_multipoint(short mode, session_channel* c, token_header* h, char** text, bool) {
    return point_token(mode, c, h, text, kOldMultipointToken, nullptr, proc_stroke_multipoint);
}
bool proc_stroke_multipoint_6(short mode, session_channel* c, token_header* h, char** text, bool) {
    return point_token(mode, c, h, text, kMultipoint6Token, nullptr, proc_stroke_multipoint_6);
}
bool proc_stroke_multipoint_9(short mode, session_channel* c, token_header* h, char** text, bool) {
    return point_token(mode, c, h, text, kMultipoint9Token, nullptr, proc_stroke_multipoint_9);
}

// ---- the saved stroke

void start_stroke() {
    nstroke = 0;
    gstrokeoffset = 0;
}

// Once the array is full further points are dropped without notice; the saved stroke then ends
// early.
void save_stroke(const BrushSavePnt& p) {
    if (nstroke < kSavedStrokeCapacity) stroke_array[nstroke++] = p;
}

// Moves the saved stroke so that the middle of its bounds is the origin, and remembers the way
// back. With h running from 10 to 30 the centre is 20 and the stroke then runs from -10 to 10.
// Call it once per saved stroke: a second call would overwrite the stored centre with about zero
// and lose the document position. An empty stroke leaves the old values standing.
void center_stroke() {
    if (nstroke <= 0) return;
    SInt32 l = stroke_array[0].h, r = l, t = stroke_array[0].v, b = t;
    for (int i = 1; i < nstroke; ++i) {
        l = std::min(l, stroke_array[i].h);
        r = std::max(r, stroke_array[i].h);
        t = std::min(t, stroke_array[i].v);
        b = std::max(b, stroke_array[i].v);
    }
    // Summed in 64 bits, since two large 32-bit edges could overflow before the halving.
    const SInt32 cx = SInt32((SInt64(l) + r) / 2), cy = SInt32((SInt64(t) + b) / 2);
    stroke_original_center[0] = cx;
    stroke_original_center[1] = cy;
    for (int i = 0; i < nstroke; ++i) {
        stroke_array[i].h = difference(stroke_array[i].h, cx);
        stroke_array[i].v = difference(stroke_array[i].v, cy);
    }
    stroke_bounds[0] = difference(l, cx);
    stroke_bounds[1] = difference(t, cy);
    stroke_bounds[2] = difference(r, cx);
    stroke_bounds[3] = difference(b, cy);
    // Taken from the first point after centring: if that point lies at -10, the shift is 10 and
    // brings it to zero.
    stroke_center_x = difference(0, stroke_array[0].h);
    stroke_center_y = difference(0, stroke_array[0].v);
}

// Forward moves a centred stroke so that its first point is the origin; false moves it back. The
// arithmetic wraps both ways, so the pair restores the points exactly.
void uncenter_stroke(bool forward) {
    const SInt32 dx = forward ? stroke_center_x : difference(0, stroke_center_x);
    const SInt32 dy = forward ? stroke_center_y : difference(0, stroke_center_y);
    for (int i = 0; i < nstroke; ++i) {
        stroke_array[i].h = wrapped(stroke_array[i].h, dx);
        stroke_array[i].v = wrapped(stroke_array[i].v, dy);
    }
}

// Forward returns a centred stroke to where it was drawn in the document; false centres it again
// without recomputing the bounds.
void unoffset_stroke(bool forward) {
    const SInt32 dx = forward ? stroke_original_center[0] : difference(0, stroke_original_center[0]);
    const SInt32 dy = forward ? stroke_original_center[1] : difference(0, stroke_original_center[1]);
    for (int i = 0; i < nstroke; ++i) {
        stroke_array[i].h = wrapped(stroke_array[i].h, dx);
        stroke_array[i].v = wrapped(stroke_array[i].v, dy);
    }
}

// The centred bounds in whole pixels with one pixel added on every side. The shift rounds down, so
// edges of -10.5 and 10.5 become -11 and 10, and then -12 and 11. The brush's own width is not
// included.
void stroke_max_rect(Rect* r) {
    if (!r) return;
    auto whole = [](SInt32 v) { return SInt16(v >> 16); };
    r->left = SInt16(whole(stroke_bounds[0]) - 1);
    r->top = SInt16(whole(stroke_bounds[1]) - 1);
    r->right = SInt16(whole(stroke_bounds[2]) + 1);
    r->bottom = SInt16(whole(stroke_bounds[3]) + 1);
}

namespace {
// The value of stroke_playback from before begin_stroke_pieces. There is one slot, so begin and
// end pairs must not be nested.
bool g_pieces_playback = false;
}  // namespace

// Prepares a centred stroke for replay_stroke_piece by putting it back at its document position.
// When it returns false nothing has been changed, and end_stroke_pieces must not be called, as it
// would shift the stroke.
bool begin_stroke_pieces() {
    if (nstroke <= 0 || (bdef.clone_sample && !has_clone_source())) return false;
    g_pieces_playback = stroke_playback;
    stroke_playback = true;
    unoffset_stroke(true);
    return true;
}

// Replays the points from from up to but not including to, as a complete engine stroke of its own:
// 0 and 5 replay points 0 to 4. The range is cut to the saved stroke, and an empty one returns
// false.
bool replay_stroke_piece(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, int(nstroke));
    if (from >= to || !set_drawing_buffer()) return false;
    draw_in_output_point = true;
    // A frame keeps no undo of its own: the frame stack's file is its record.
    const bool owned = stroke_undo_owned;
    stroke_undo_owned = true;
    const UInt32 colour = glbLumivar.fore_rgb_color ? *glbLumivar.fore_rgb_color : 0;
    // The engine gets pointers to copies, so the saved stroke keeps its values for later pieces.
    BrushSavePnt p0 = stroke_array[from];
    last_dab_color = stroke_well_init(&p0, colour, bdef.clone_sample != 0, true);
    replaying_stroke = 1;
    brush_first_point(&p0);
    for (int i = from + 1; i < to; ++i) {
        BrushSavePnt p = stroke_array[i];
        brush_next_point(&p, false);
    }
    replaying_stroke = 0;
    // The engine stroke is ended and its batch finished while the undo is still marked as owned;
    // the earlier mark is put back only afterwards.
    end_engine_stroke();
    finish_batch_draw();
    stroke_undo_owned = owned;
    return true;
}

void end_stroke_pieces() {
    unoffset_stroke(false);
    stroke_playback = g_pieces_playback;
}

// Replays the saved stroke shifted by ox and oy, taking every step-th point. With check set it can
// be aborted. With a budget in ticks it takes longer steps when it falls behind, and gives up if
// too few points would remain. Returns false when nothing was painted, on an abort, or when it
// gave up before a tenth of the stroke.
bool replay_stroke(SInt32 ox, SInt32 oy, SInt32 px, SInt32 py, UInt32 colour, bool check, short step,
                   short budget) {
    if (nstroke <= 0) return false;
    if (bdef.clone_sample && !has_clone_source()) return false;
    if (step < 1) step = 1;
    // The engine moves each dab by the offset, in brush radii, and gives it the colour.
    stroke_px = px;
    stroke_py = py;
    stroke_color = colour;
    // Clears the engine's offset and colour on every way out, including an abort, so that the next
    // ordinary stroke is not shifted or recoloured.
    struct Reset {
        ~Reset() { stroke_px = stroke_py = 0, stroke_color = 0; }
    } reset;
    const SInt32 dx = ox, dy = oy;
    auto at = [&](int i) {
        BrushSavePnt p = stroke_array[i];
        p.h = wrapped(p.h, dx);
        p.v = wrapped(p.v, dy);
        return p;
    };
    BrushSavePnt p0 = at(0);
    last_dab_color = stroke_well_init(&p0, colour, bdef.clone_sample != 0, true);
    replaying_stroke = 1;
    brush_first_point(&p0);
    const UInt32 start = TickCount();
    bool reached_tenth = true;
    const short given = step;
    if (nstroke > 2) {
        int i = 1;
        for (; i < nstroke - 1; i += step) {
            BrushSavePnt p = at(i);
            brush_next_point(&p, check);
            if (check && stroke_aborted) {
                replaying_stroke = 0;
                return false;
            }
            if (budget > 0) {
                const UInt32 ticks = TickCount() - start;
                const float f = float(i + step) / float(nstroke);
                // The integer division stays at 0 until a whole budget has passed, so steps do not
                // grow before then. With a budget of 10, 100 points, a step of 1 and 12 ticks gone
                // at i = 1, f is 0.02 and the step becomes 1 + 12 = 13. Once back on pace it
                // shrinks by one at a time, down to the given step.
                if (float(ticks / UInt32(budget)) > f)
                    step = short(step + given * SInt32(ticks - UInt32(f * budget)));
                else if (step > given)
                    --step;
                // Stops when fewer than three steps would span the stroke. With 100 points that is
                // a step of 34: stopping at i = 10 still counts as a tenth, at i = 8 it does not.
                if (nstroke < 3 * step) {
                    reached_tenth = i * 10 >= nstroke;
                    break;
                }
            }
        }
    }
    // The loop stops short of the last point, which is drawn here exactly once, so the stroke
    // reaches its true end whatever the step.
    if (nstroke >= 2 && reached_tenth) {
        BrushSavePnt last = at(nstroke - 1);
        brush_next_point(&last, check);
    }
    replaying_stroke = 0;
    // Skipped when draw_in_output_point is off, as in replay_multi, which finishes the batch once
    // after all its copies.
    if (stroke_playback && draw_in_output_point) {
        end_engine_stroke();
        finish_batch_draw();
    }
    return reached_tenth;
}

namespace {
// A fraction below one whose small values are likelier: twice the distance of the mean of three
// fractions from one half.
SInt32 concentrated_fraction() {
    // A mean of 32768 gives 0; a mean of 40960 gives 8192 * 2 = 16384, one quarter.
    const SInt32 mean = (SInt32(FixRand()) + SInt32(FixRand()) + SInt32(FixRand())) / 3;
    return std::abs(mean - 32768) * 2;
}
}  // namespace

// Paints the saved stroke njitter times, each copy at a random offset within the brush's jitter
// and, if the colour procedure says it changes colours, in a varied colour. The undo is opened
// once, before the first copy, so that it covers them all.
void replay_multi(SInt32 ox, SInt32 oy, bool busy) {
    const bool cursor = busy && gChecks.busy_cursor;
    if (cursor) gChecks.busy_cursor(true);
    start_undo_for_painting(kUndoPixels);
    BrushColorModifyProc vary = glbLumivar.colormodifyproc ? *glbLumivar.colormodifyproc : nullptr;
    UInt32 probe = 0;
    const bool varies = vary && vary(kCMPChanges, nullptr, &probe);
    const bool in_hsv = vary && vary(kCMPWorksInHSV, nullptr, &probe);
    const UInt32 current = glbLumivar.fore_rgb_color ? *glbLumivar.fore_rgb_color : 0;
    const bool cloned = bdef.clone_sample != 0;
    // The starting colour is kept in the space the procedure works in. A clone brush takes it from
    // the jitter colours, which play_stroke must have set beforehand.
    UInt32 base = cloned ? (in_hsv ? jitter_fore_hsv_color : jitter_fore_rgb_color)
                         : (in_hsv ? rgb2hsv(current) : current);
    const SInt32 reach = SInt32(std::lround(double(bdef.jitter) * 65536.0));
    for (int k = 0; k < bdef.njitter; ++k) {
        // A random fraction scaled to a full turn in 16.16 radians, the form FracCos and FracSin
        // take.
        const Fixed angle = Fixed(SInt64(FixRand()) * 411776 / 65536);
        const SInt32 radius = SInt32(SInt64(concentrated_fraction()) * reach / 65536);
        UInt32 colour = cloned ? jitter_color : current;
        if (varies) {
            // Every copy starts again from base, so the variations do not pile up from one copy to
            // the next.
            colour = base;
            vary(kCMPModify, nullptr, &colour);
            if (in_hsv) colour = hsv2rgb(colour);
            if (!cloned && glbFunc.printable_color_check) glbFunc.printable_color_check(&colour);
        }
        // FracCos returns a 2.30 fraction, and the shift by 14 makes it 16.16: a cosine of one
        // becomes 65536, and px is then the whole radius.
        const SInt32 px = SInt32(SInt64(FracCos(angle) >> 14) * radius / 65536);
        const SInt32 py = SInt32(SInt64(FracSin(angle) >> 14) * radius / 65536);
        draw_in_output_point = false;
        // With step 1 and no budget a copy is cut short only by an abort. Leaving the loop, rather
        // than the function, lets the batch be finished and the flag and cursor be restored.
        if (!replay_stroke(ox, oy, px, py, colour, true, 1, 0) && stroke_aborted) break;
    }
    finish_batch_draw();
    draw_in_output_point = true;
    if (cursor) gChecks.busy_cursor(false);
}

// Paints the saved, already centred stroke at pos: its middle goes there if centred is true,
// otherwise its first point. pos is changed in place from document to layer coordinates, so a
// caller that reuses the array must set it again.
bool play_stroke(SInt32* pos, bool centred, bool check, short step, short budget) {
    if (!pos) return false;
    if (!set_drawing_buffer()) {
        message_alert(kNoTargetAlert);
        return false;
    }
    picture* target = main_drawing_picture;
    // main_drawing_picture is read after set_drawing_buffer has chosen it. For a layer the origin
    // is taken off, so with an origin of 10 a position of 25 becomes 15.
    if (target && target != main_drawing_buffer) {
        pos[0] = difference(pos[0], SInt32(target->origin_h) * 65536);
        pos[1] = difference(pos[1], SInt32(target->origin_v) * 65536);
    }
    const UInt32 colour = glbLumivar.fore_rgb_color ? *glbLumivar.fore_rgb_color : 0;
    if (is_multi_stroke()) {
        // Painted several times over, in the colour the clone source has where it starts.
        if (bdef.clone_sample) {
            if (!has_clone_source()) return false;
            BrushSavePnt at{pos[0], pos[1], 0, kOne, 0, 0, kOne, 0};
            // The colour is picked up once at the starting position and shared by all copies; the
            // HSV form is worked out only when the colour procedure needs it.
            jitter_color = jitter_fore_rgb_color = stroke_well_init(&at, colour, true, true);
            BrushColorModifyProc vary = glbLumivar.colormodifyproc ? *glbLumivar.colormodifyproc : nullptr;
            UInt32 probe = jitter_color;
            if (vary && vary(kCMPWorksInHSV, nullptr, &probe) && vary(kCMPChanges, nullptr, &probe))
                jitter_fore_hsv_color = rgb2hsv(jitter_color);
        }
        // The shift is undone after replay_multi even if it was aborted, so the saved stroke is
        // centred again for the next call.
        if (!centred) uncenter_stroke(true);
        replay_multi(pos[0], pos[1], check);
        if (!centred) uncenter_stroke(false);
        return true;
    }
    draw_in_output_point = true;
    if (!centred) uncenter_stroke(true);
    const bool painted = replay_stroke(pos[0], pos[1], 0, 0, colour, check, step, budget);
    if (!centred) uncenter_stroke(false);
    return painted;
}

// Registers the eight handlers and makes stroke_end_playback the stop hook, so a playback halted
// in the middle of a stroke still closes it and switches the brush back.
void install_stroke_token_scripts() {
    static const script_handler handlers[] = {proc_stroke_start,        proc_point,
                                              proc_stroke_end,          proc_stroke_multipoint,
                                              proc_point_6,             proc_stroke_multipoint_6,
                                              proc_point_9,             proc_stroke_multipoint_9};
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
    set_playback_stop_hook(stroke_end_playback);
}

}  // namespace Vexlo::Lumivar::Tools
