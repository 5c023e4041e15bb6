#include "brushes/engine/output/StrokeCap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "LumivarRIPLib/Source/RandomData.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"

namespace {

// The families whose strokes build up: build-up, wet, digital wet and marker.
bool builds_up_family(short category) {
    return category == 0 || category == 6 || category == 7 || category == 8;
}

short category_of(SInt16 method) {
    struct Row {
        short category;
        std::vector<short> methods;
    };
    static const std::vector<Row> rows = {
#define METHODS(category, ...) {category, {__VA_ARGS__}},
#define MASK_SHOWN_AS(...)
#include "resources/brushes/method-categories.txt"
#undef METHODS
#undef MASK_SHOWN_AS
    };
    for (const Row& r : rows)
        for (short m : r.methods)
            if (m == method) return r.category;
    return -1;
}

// The vector procedures that lay paint with the stroke's opacity: those of the cover, eraser,
// mask and cloner methods. The wet planes an eraser also works on keep their own way.
bool paints_with_opacity(BrushVectorProc p) {
    static const BrushVectorProc capped[] = {
        flat_overwrite,       pen_opacity,          grain_flat_opacity,
        grain_pen_opacity,    grain_bandpass_opacity, pen_remove_density,
        pen_increase_density, pen_mask,             mask_eraser,
        flat_mask_overwrite,  grain_pen_opacity_mask, grain_bandpass_opacity_mask,
        pen_zbuf_mask,        grain_colorize,       mask_colorize,
        pen_eraser,           clone_flat_overwrite, clone_pen_opacity,
        grain_clone_opacity,  grain_clone_bandpass_opacity};
    for (BrushVectorProc c : capped)
        if (c == p) return true;
    return false;
}

constexpr int kSide = 240;
constexpr int kCells = kSide * kSide;

// One square of the stroke's start plane: each pixel's value when the stroke first reached it,
// and its cap: how far from there a dab of the stroke at full cover would take it (the farthest
// of the stroke's dabs), plus one; 0: not reached yet.
struct StartSquare {
    std::unique_ptr<UInt32[]> start{new UInt32[kCells]};
    std::unique_ptr<UInt16[]> cap{new UInt16[kCells]()};
};

// What a dab's cap follows from besides the pixel's start value: while it stays, a pixel whose
// cap is known keeps it.
struct DabKey {
    SInt32 opacity, grain;
    UInt32 color;
    bool clone;
    bool operator==(const DabKey&) const = default;
};

struct StrokePlane {
    bool enabled = true;
    bool active = false;
    std::unordered_map<UInt64, std::unique_ptr<StartSquare>> squares;
    // Squares of earlier strokes, cleared, for the next ones.
    std::vector<std::unique_ptr<StartSquare>> spare;
    UInt64 last_key = ~UInt64(0);
    StartSquare* last = nullptr;
    bool dab_known = false;
    DabKey dab{};
    std::vector<UInt32> painted;
    std::vector<UInt8> full_cover;

    StartSquare* square(SInt32 col, SInt32 row) {
        const UInt64 key = UInt64(UInt32(col)) << 32 | UInt32(row);
        if (key == last_key) return last;
        std::unique_ptr<StartSquare>& s = squares[key];
        if (!s) {
            if (!spare.empty()) {
                s = std::move(spare.back());
                spare.pop_back();
            } else {
                s = std::make_unique<StartSquare>();
            }
        }
        last_key = key;
        last = s.get();
        return last;
    }
    void forget() {
        for (auto& [key, s] : squares) {
            std::memset(s->cap.get(), 0, kCells * sizeof(UInt16));
            spare.push_back(std::move(s));
        }
        squares.clear();
        last_key = ~UInt64(0);
        last = nullptr;
        dab_known = false;
    }
};

StrokePlane& plane() {
    static StrokePlane p;
    return p;
}

SInt32 floor_div(SInt32 a, SInt32 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// How far a value lies from another: its largest channel difference (bytes: their difference).
inline int distance(UInt32 a, UInt32 b) {
    int d = 0;
    for (int k = 0; k < 32; k += 8) {
        const int x = std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF));
        d = x > d ? x : d;
    }
    return d;
}

// The point reach of the way from start toward v, d being v's distance from start.
inline UInt32 toward(UInt32 start, UInt32 v, int reach, int d) {
    UInt32 out = 0;
    for (int k = 0; k < 32; k += 8) {
        const int s = int((start >> k) & 0xFF), t = int((v >> k) & 0xFF);
        const int step = (t - s) * reach;
        out |= UInt32(s + (step >= 0 ? (step + d / 2) / d : -((-step + d / 2) / d))) << k;
    }
    return out;
}

// The elements of a run: words, or bytes step apart.
struct Elements {
    UInt32* words;
    UInt8* bytes;
    int step;
    UInt32 get(int i) const { return step ? bytes[i * step] : words[i]; }
    void set(int i, UInt32 v) const {
        if (step)
            bytes[i * step] = UInt8(v);
        else
            words[i] = v;
    }
};

// Runs proc without moving the dither table on: what it paints there is looked at, not kept.
void run_aside(BrushVectorProc proc, VectorBrushMessage* msg, BrushStateRec* state) {
    RIP::RRandomData* random = RIP::RRandomData::instance();
    SInt32* next = random ? random->next : nullptr;
    proc(msg, state);
    if (random) random->next = next;
}

}  // namespace

bool method_caps_stroke(SInt16 method) {
    const short category = category_of(method);
    return category >= 0 && !builds_up_family(category);
}

void begin_stroke_cap() {
    StrokePlane& p = plane();
    p.forget();
    const BrushDefinition& b = engine_bdef();
    p.active = p.enabled && (b.is_eraser() || method_caps_stroke(b.pen_type));
}

void end_stroke_cap() {
    StrokePlane& p = plane();
    p.active = false;
    p.forget();
}

bool stroke_cap_active() { return plane().active; }

void switch_stroke_cap(bool on) {
    plane().enabled = on;
    if (!on) end_stroke_cap();
}

void paint_run(BrushVectorProc proc, VectorBrushMessage* msg, BrushStateRec* state, int byte_step) {
    StrokePlane& p = plane();
    const int n = msg->count;
    if (!p.active || n <= 0 || !paints_with_opacity(proc)) {
        proc(msg, state);
        return;
    }
    const Elements e{msg->dest, reinterpret_cast<UInt8*>(msg->dest), byte_step};
    // The run in pieces of one square each.
    const SInt32 y = msg->y, row = floor_div(y, kSide), v = y - row * kSide;
    const auto each_piece = [&](auto&& f) {
        for (int i = 0; i < n;) {
            const SInt32 x = msg->x + i, col = floor_div(x, kSide), h = x - col * kSide;
            const int k = std::min(n - i, int(kSide - h));
            StartSquare* s = p.square(col, row);
            f(i, k, s->start.get() + v * kSide + h, s->cap.get() + v * kSide + h);
            i += k;
        }
    };
    // A pixel the stroke reaches for the first time keeps its value as its start.
    each_piece([&](int i, int k, UInt32* start, UInt16* cap) {
        for (int j = 0; j < k; ++j)
            if (cap[j] == 0) {
                start[j] = e.get(i + j);
                cap[j] = 1;
            }
    });
    // The dab as it paints uncapped.
    proc(msg, state);
    // Its cap at each pixel it covers whose cap it may raise: the same dab at full cover painted
    // from the start values.
    const DabKey key{state ? state->opacity : 0, state ? state->grain : 0,
                     state ? state->cur_color : 0, msg->clone != nullptr};
    // A clone's source may move under the pixels from dab to dab.
    const bool same = p.dab_known && key == p.dab && !key.clone;
    p.dab = key;
    p.dab_known = true;
    if (p.painted.size() < size_t(n)) p.painted.resize(size_t(n));
    if (p.full_cover.size() < size_t(n)) p.full_cover.resize(size_t(n));
    UInt32* painted = p.painted.data();
    UInt8* cover = p.full_cover.data();
    bool any = false;
    each_piece([&](int i, int k, UInt32* start, UInt16* cap) {
        for (int j = 0; j < k; ++j) {
            painted[i + j] = e.get(i + j);
            const bool open = msg->coverage[i + j] != 0 && (!same || cap[j] == 1);
            cover[i + j] = open ? 255 : 0;
            if (open) e.set(i + j, start[j]);
            any |= open;
        }
    });
    if (any) {
        VectorBrushMessage full = *msg;
        full.coverage = cover;
        run_aside(proc, &full, state);
    }
    // Each pixel the dab took past its cap (by more than the rounding of one step) is taken
    // back to the cap along the way it went.
    each_piece([&](int i, int k, UInt32* start, UInt16* cap) {
        for (int j = 0; j < k; ++j) {
            if (cover[i + j]) {
                const int c = distance(e.get(i + j), start[j]) + 1;
                if (c > cap[j]) cap[j] = UInt16(c);
            }
            const UInt32 now = painted[i + j];
            const int reach = cap[j] - 1, d = distance(now, start[j]);
            e.set(i + j, d > reach + 1 ? toward(start[j], now, reach, d) : now);
        }
    });
}
