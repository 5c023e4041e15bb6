#include "BrushLab/creator/StrokePreview.h"

#include <algorithm>
#include <iterator>

#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/canvas/Canvas.h"
#include "brushes/wet/WaterColorCommands.h"
#include "brushes/wet/WetLayerStack.h"
#include "document/layers/Cruiser.h"
#include "editing/fill/FillCommand.h"
#include "editing/selection/FloaterPicking.h"
#include "tools/stroke/StoredStrokes.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"
#include "window/document/DocumentCreation.h"
#include "window/frame/Navigator.h"

namespace T = Vexlo::Lumivar::Tools;

namespace {

struct SamplePoint {
    short id;
    float h, v, pressure;
    SInt32 time;
};
#define POINT(id, h, v, pressure, time) {id, h, v, pressure, time},
const SamplePoint kSamplePoints[] = {
#include "resources/brushes/sample-strokes.txt"
};
#undef POINT

}  // namespace

// The sample stroke in the stored layout, as a saved stroke would come from a file: the count
// is then checked against the point array's capacity and the bytes, as for any stored stroke.
Handle stroke_preview_sample(short id) {
    std::vector<BrushSavePnt> points;
    for (const SamplePoint& p : kSamplePoints) {
        if (p.id != id) continue;
        BrushSavePnt s{};
        s.h = SInt32(p.h * 65536.0f);
        s.v = SInt32(p.v * 65536.0f);
        s.time = p.time;
        s.pressure = SInt32(p.pressure * 65536.0f);
        points.push_back(s);
    }
    if (points.empty() || points.size() > size_t(T::kSavedStrokeCapacity)) return nullptr;
    return T::stored_stroke_handle(points.data(), short(points.size()));
}

namespace {

// What the stroke pipeline shares with every other stroke, kept across one playback.
struct PaintingState {
    canvas* document = canvas::main_buffer;
    canvas* drawing_buffer = main_drawing_buffer;
    picture* drawing_picture = main_drawing_picture;
    picture* drawing_buffer_picture = main_drawing_buffer_picture;
    mask_entry* drawing_mask = main_drawing_mask;
    std::vector<BrushSavePnt> points{std::begin(T::stroke_array), std::end(T::stroke_array)};
    SInt16 count = T::nstroke;
    SInt32 offset = T::gstrokeoffset;
    SInt32 original_center[2] = {T::stroke_original_center[0], T::stroke_original_center[1]};
    SInt32 bounds[4] = {T::stroke_bounds[0], T::stroke_bounds[1], T::stroke_bounds[2], T::stroke_bounds[3]};
    SInt32 center_x = T::stroke_center_x, center_y = T::stroke_center_y;
    bool playback = T::stroke_playback;
    bool undo_owned = stroke_undo_owned;

    ~PaintingState() {
        canvas::main_buffer = document;
        main_drawing_buffer = drawing_buffer;
        main_drawing_picture = drawing_picture;
        main_drawing_buffer_picture = drawing_buffer_picture;
        main_drawing_mask = drawing_mask;
        std::copy(points.begin(), points.end(), std::begin(T::stroke_array));
        T::nstroke = count;
        T::gstrokeoffset = offset;
        std::copy(std::begin(original_center), std::end(original_center), T::stroke_original_center);
        std::copy(std::begin(bounds), std::end(bounds), T::stroke_bounds);
        T::stroke_center_x = center_x;
        T::stroke_center_y = center_y;
        T::stroke_playback = playback;
        stroke_undo_owned = undo_owned;
        // The dab output was chosen for the preview's document; a replay into the user's
        // finds it chosen for theirs.
        if (canvas::main_buffer) T::choose_pen_procedures();
    }
};

// The layer kind the current brush paints on, and a maker of it in doc; kind 0 for none.
cruiser* wet_layer_for_brush(canvas* doc, bool& needed) {
    const bool wet_eraser = bdef.dab_type == 4 && bdef.pen_type >= 22 && bdef.pen_type <= 24;
    needed = true;
    if (bdef.is_wet_brush() || wet_eraser) return water_color_layer::Create(doc, false);
    if (bdef.is_liquid_ink_brush()) return liquid_ink_layer::Create(doc, false);
    needed = false;
    return nullptr;
}

}  // namespace

StrokePreview::StrokePreview(int width, int height, float resolution, unsigned long paperColour)
    : mWidth(width), mHeight(height), mResolution(resolution), mPaper(paperColour) {}

StrokePreview::~StrokePreview() { dispose(); }

void StrokePreview::dispose() {
    if (mCanvas) dispose_picture(mCanvas);
    mCanvas = nullptr;
    mPixmap.clear();
}

void StrokePreview::set_stroke(short id, const Point* start, bool centred, short step) {
    mStrokeId = id;
    mStart = start ? *start : Point{short(mHeight / 2), short(mWidth / 2)};
    mCentred = centred;
    mStep = step;
}

void StrokePreview::set_canvas_width(int width) {
    if (width == mWidth) return;
    mWidth = width;
    dispose();
}

void StrokePreview::set_canvas_height(int height) {
    if (height == mHeight) return;
    mHeight = height;
    dispose();
}

void StrokePreview::set_canvas_color(unsigned long colour) {
    if (colour == mPaper) return;
    mPaper = colour;
    dispose();
}

short StrokePreview::get_stroke_number() const {
    Handle h = stroke_preview_sample(mStrokeId);
    if (!h) return 0;
    short count = 0;
    std::vector<BrushSavePnt> points(static_cast<size_t>(T::kSavedStrokeCapacity));
    if (!T::set_stroke_array(h, &count, points.data())) count = 0;
    DisposeHandle(h);
    return count;
}

bool StrokePreview::create_canvas() {
    dispose();
    if (mWidth < 1 || mHeight < 1 || mWidth > 16382 || mHeight > 16382) return false;
    mCanvas = new_canvas(short(mWidth), short(mHeight), mResolution, 1, 1, 1, mPaper,
                         TKVStringUTF8("Stroke Preview"), false);
    if (!mCanvas) return false;
    // Nothing painted here is ever undone: no records, and none of the user's touched.
    mCanvas->undo_off = 1;
    return true;
}

void StrokePreview::playback_stroke() {
    mPlayed = false;
    mPixmap.clear();
    const PaintingState kept;
    if (!create_canvas()) return;
    canvas::main_buffer = mCanvas;
    Handle h = stroke_preview_sample(mStrokeId);
    short count = 0;
    const bool loaded = h && T::set_stroke_array(h, &count, T::stroke_array);
    if (h) DisposeHandle(h);
    if (!loaded || count <= 0) return;
    T::nstroke = count;
    // The points are relative to the stroke's centre; the playback wants its bounds.
    T::center_stroke();
    // Diffusion runs as the stroke paints, not later: the preview is read right after. Off
    // before the wet layer is made, which takes its timing from the brush.
    const Boolean delayed = bdef.delayed_diffuse;
    bdef.delayed_diffuse = false;
    play_on_layer();
    bdef.delayed_diffuse = delayed;
}

void StrokePreview::play_on_layer() {
    bool needed = false;
    cruiser* wet = wet_layer_for_brush(mCanvas, needed);
    if (wet) select_floater(mCanvas, wet, false, false, false);
    else if (needed) return;
    if (!set_drawing_buffer()) return;
    fill_background();
    // The dab output follows the brush and the target, as every playback chooses it: left as
    // the last stroke chose it, a brush changed since would paint with another's, or nothing.
    T::choose_pen_procedures();
    T::stroke_playback = true;
    stroke_undo_owned = true;
    SInt32 origin[2] = {SInt32(mStart.h) * 65536, SInt32(mStart.v) * 65536};
    mPlayed = T::play_stroke(origin, mCentred, true, std::max<short>(mStep, 1), mMaxTicks);
}

// The squares go where the brush paints: a liquid-ink layer's colour planes, else the paper,
// which a watercolour layer then takes as its own so that the dye is seen over it.
void StrokePreview::fill_background() {
    cruiser* wet = find_layer_of_kind(mCanvas, kCruiserWatercolor);
    auto* ink = dynamic_cast<liquid_ink_layer*>(find_layer_of_kind(mCanvas, kCruiserLiquidInk));
    if (ink) {
        for (short plane : {0, 1, 4}) fill_with_checkerboard(ink, plane, mChecker[0], mChecker[1], mCheckerSide);
        return;
    }
    fill_with_checkerboard(mCanvas, 0, mChecker[0], mChecker[1], mCheckerSide);
    if (wet) load_background_into_water_color_layer(false);
}

const std::vector<UInt32>& StrokePreview::get_pixmap() {
    if (!mPixmap.empty() || !mCanvas) return mPixmap;
    const int w = mCanvas->width, h = mCanvas->height;
    std::vector<UInt32> pixels(size_t(w) * size_t(h), 0);
    // Read as the navigator reads a document, one to one.
    short rows = 0, columns = 0;
    double step = 1;
    if (PixMapHandle pm = canvas_to_pixmap(mCanvas, &rows, &columns, &step, 0)) {
        if (rows == h && columns == w)
            for (int y = 0; y < h; ++y) {
                const auto* from = reinterpret_cast<const UInt32*>((*pm)->baseAddr + y * ((*pm)->rowBytes & kPixMapRowBytesMask));
                for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = from[x] & 0x00FFFFFFu;
            }
        dispose_thumbnail(pm);
    }
    if (!mPlayed && w > 0 && h > 0) {
        for (int i = 0; i < w; ++i) {
            const int r = int((long long)h * i / w);
            pixels[size_t(r) * size_t(w) + size_t(i)] = 0xFF0000u;
            pixels[size_t(h - 1 - r) * size_t(w) + size_t(i)] = 0xFF0000u;
        }
    }
    mPixmap = std::move(pixels);
    return mPixmap;
}
