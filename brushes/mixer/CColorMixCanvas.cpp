/*
 * Keeps a paint surface in which 0 is bare pad and blends the pad colour in when pixels are drawn
 * or picked, so paint and paper stay separate. The surface is made on demand: entry points that
 * need pixels run the setup first, and a failed setup is tried again at the next call. A click
 * becomes a stroke, a colour pick, a zoom or a pan, with window points turned into pad points by
 * the same scale and pan that drawing uses. Picked colours fill a square patch, which is flattened
 * to a strip, and loaded flags tell the painting engine which of them it may take.
 */
#include "brushes/mixer/CColorMixCanvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/ComputedBrushControls.h"
#include "brushes/wet/MixPixels.h"
#include "editing/resample/Quantize.h"
#include "platform/events/Events.h"

// Construction allocates no picture, so this global costs little until the pad is first used.
CColorMixCanvas g_ColorMixCanvas;
CColorMixCanvas::SwatchColours CColorMixCanvas::m_SwatchColours;

namespace {

constexpr UInt32 kDefaultSwatches[CColorMixCanvas::SwatchColours::kCount] = {
    0xE01D2D, 0xF1A710, 0xFAF003, 0x8ECB2E, 0x039940, 0x354F97, 0x3C0A4F, 0xF5F481, 0xF9E603,
    0xEC8C36, 0xE45125, 0xD1043A, 0xAC1C39, 0xA6242E, 0x3C0A4F, 0x531A7E, 0x03A4DD, 0x2D4374,
    0x354F97, 0x2F3A7F, 0x1C5761, 0x8ECB2E, 0x0E9C5B, 0x4D8641, 0x016F3E, 0x454F33, 0xF2C536,
    0xCD8D42, 0xB94B30, 0x803629, 0x653D32, 0x433736, 0x25191D, 0x394045, 0x000000, 0x23201F,
    0x494747, 0x757575, 0x9C9998, 0xBEBCBC, 0xDFDDDD, 0xFFFFFF};

// Takes a long so that a coordinate beyond either edge is limited before it is narrowed to an
// index.
int clamp_index(long v, int high) { return int(Clamp(v, 0L, long(high))); }

// A copy of the installed table. Each entry is tested before it is called, so the pad also works
// with no palette installed.
MixerPaletteHooks gHooks;

// The pen is read every 0.08 s while a mixer tool is held.
constexpr UInt32 kPollTicks = 5;

// Rounds each channel and keeps its low byte: 254.6 gives 255, but 256 would wrap to 0, so callers
// must pass values within 0 to 255.
UInt32 pack(double a, double r, double g, double b) {
    const auto byte = [](double v) { return UInt32(RoundReal(v)) & 0xFF; };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

bool g_fSomethingChanged = false;

// Leaves the current index as it is. The changed flag is set here too, so a newly constructed set
// already counts as not yet drawn.
void CColorMixCanvas::SwatchColours::Reset() {
    std::copy(std::begin(kDefaultSwatches), std::end(kDefaultSwatches), fColours);
    fChanged = true;
}

// An index out of range is ignored, -1 included, so a selection once made cannot be taken back to
// "none" through this call.
void CColorMixCanvas::SwatchColours::SetCurrent(long index) {
    if (index >= 0 && index < kCount) fCurrent = index;
}

// The index is unsigned, so a negative argument arrives as a large number and is refused by the
// one test. Storing an equal colour still marks the set as changed.
void CColorMixCanvas::SwatchColours::SetColour(unsigned short index, UInt32 colour) {
    if (index >= kCount) return;
    fColours[index] = colour;
    fChanged = true;
}

UInt32 CColorMixCanvas::SwatchColours::GetColour(unsigned short index) const {
    return index < kCount ? fColours[index] : 0xFF000000u;
}

// The row span starts inverted, first above last, which stands for "nothing touched" and lets the
// first min and max take over whatever they are given.
CColorMixCanvas::CColorMixCanvas() : f2DWells(size_t(kWells) * kWells, 0u) {
    fFirstRow = LONG_MAX;
    fLastRow = -1;
    SetMixerBrushSize(24.0f);
}

CColorMixCanvas::~CColorMixCanvas() = default;

// The picture comes before the tools, and fSetUp is set once all three have succeeded, so a
// failure leaves the next caller to try again. Calling this on a pad that is already set up
// replaces its picture with an empty one.
SInt32 CColorMixCanvas::SetupColorMixCanvas() {
    fInStroke = true;
    SInt32 err = CreateProject(kPadSize, kPadSize);
    if (!err) err = fOilTool.SetupTool();
    if (!err) err = fKnifeTool.SetupTool();
    fInStroke = false;
    if (err) return err;
    fSetUp = true;
    // With no tool chosen, -1 becomes a huge unsigned value, which SelectTool turns back into -1
    // while still telling the buttons.
    return SelectTool(UInt32(fTool));
}

// MixerBrushSize and the multi-colour sampler read the size back from the oil tool alone, so both
// tools have to be given the same one.
void CColorMixCanvas::SetMixerBrushSize(float size) {
    fOilTool.SetToolSize(size);
    fKnifeTool.SetToolSize(size);
}

// IsSubtractiveMode asks the oil tool alone, so the knife has to be switched in the same call to
// stay in step with it.
void CColorMixCanvas::ToggleMixingMode() {
    fOilTool.ToggleMixingMode();
    fKnifeTool.ToggleMixingMode();
}

// Builds the new picture aside and swaps it in once its memory is there. On failure the old
// picture, its size and its spans remain as they were.
SInt32 CColorMixCanvas::CreateProject(long width, long height) {
    if (width < 1 || height < 1) return kMixerParamErr;
    // The bounds go in as top, left, bottom, right, hence the height before the width.
    CRect r(0, 0, SInt32(height), SInt32(width));
    std::unique_ptr<CPicture> picture(new (std::nothrow) CPicture(&r));
    if (!picture || !picture->RowPointer(0)) return kMixerMemoryErr;
    picture->Fill(CPixel{0});
    fPicture = std::move(picture);
    fWidth = width;
    fHeight = height;
    // Every row starts with an inverted column span, the same "nothing touched" mark as the row
    // span.
    fFirstColumn.assign(size_t(height), LONG_MAX);
    fLastColumn.assign(size_t(height), -1);
    fFirstRow = LONG_MAX;
    fLastRow = -1;
    return kMixerNoErr;
}

// The table is copied, so the caller's need not outlive the call. Null puts back the empty hooks.
void install_mixer_palette_hooks(const MixerPaletteHooks* hooks) {
    gHooks = hooks ? *hooks : MixerPaletteHooks{};
}

// Waits before it looks at the button, so a release during the wait ends the drag without a last
// point.
bool mixer_mouse_poll(Point& where) {
    UInt32 ticks = 0;
    Delay(kPollTicks, &ticks);
    if (!StillDown()) return false;
    GetMouse(&where);
    return true;
}

void CColorMixCanvas::Redraw() const {
    if (gHooks.redraw) gHooks.redraw();
}

// Numbers from 6 up mean no tool. The choice is stored before the tool's setup runs, so after a
// setup error fTool already names the new tool while the buttons have not been told.
SInt32 CColorMixCanvas::SelectTool(UInt32 tool) {
    fTool = tool >= 6 ? -1 : SInt32(tool);
    SInt32 err = kMixerNoErr;
    if (fTool == 0) err = fOilTool.SetupTool();
    if (fTool == 1) err = fKnifeTool.SetupTool();
    if (err) return err;
    if (gHooks.tool_buttons) gHooks.tool_buttons(fTool < 0 ? 0xFFFF : UInt16(fTool));
    return kMixerNoErr;
}

void CColorMixCanvas::ResetScale() {
    fScale = 1.0f;
    fDirty = true;
    Redraw();
}

// Stores all the view values before a single redraw. The scale is taken unchecked and must be
// above zero, since the mappings between pad and window divide by it.
void CColorMixCanvas::SetParams(float scale, gCRPoint pan, UInt32 padColour, bool redraw) {
    fScale = scale;
    fPan = pan;
    fPadColour = padColour;
    fDirty = true;
    if (redraw) Redraw();
}

void CColorMixCanvas::DoMixerPaletteZoomIn() {
    // Doubling from 1 gives 2, 4 and 8. The limit of 7 lies between the last two steps, so 4 may
    // still double and 8 stays.
    if (fScale < 7) fScale *= 2;
    fDirty = true;
    Redraw();
}

void CColorMixCanvas::DoMixerPaletteZoomOut() {
    // Halving from 1 gives 0.5 and 0.25. The limit sits just above 0.25, so zooming out ends
    // there.
    if (fScale > 0.26f) fScale *= 0.5f;
    fDirty = true;
    Redraw();
}

// No pixel is rewritten: the pad colour is blended in at drawing time, so the paper changes under
// the existing paint.
void CColorMixCanvas::SetCanvasColor(UInt32 colour) {
    fPadColour = colour;
    fDirty = true;
    Redraw();
}

// Empties the pixels but neither marks the view dirty nor redraws; DoMixerPaletteClear adds both.
SInt32 CColorMixCanvas::Clear() {
    if (!fSetUp && SetupColorMixCanvas() != kMixerNoErr) return kMixerNoErr;
    fPicture->Fill(CPixel{0});
    return kMixerNoErr;
}

void CColorMixCanvas::DoMixerPaletteClear(bool redraw) {
    Clear();
    fScale = 1.0f;
    fDirty = true;
    if (redraw) Redraw();
}

// Widens the span and never shrinks it: 10 to 20 followed by 15 to 40 gives 10 to 40. Rows are not
// checked here; ResetInvLut limits them when it walks the span.
void CColorMixCanvas::SetStartEndRow(long first, long last) {
    fFirstRow = std::min(fFirstRow, first);
    fLastRow = std::max(fLastRow, last);
}

// Before CreateProject has run there are no rows, so every call is ignored.
void CColorMixCanvas::SetStartEndColumn(long row, long first, long last) {
    if (row < 0 || size_t(row) >= fFirstColumn.size()) return;
    fFirstColumn[size_t(row)] = std::min(fFirstColumn[size_t(row)], first);
    fLastColumn[size_t(row)] = std::max(fLastColumn[size_t(row)], last);
}

// Resets the columns of the rows within the recorded row span and no others. A row given to
// SetStartEndColumn must therefore also be covered by SetStartEndRow, or its columns outlive the
// reset.
void CColorMixCanvas::ResetInvLut() {
    const long rows = long(fFirstColumn.size());
    for (long r = std::max(0L, fFirstRow); r <= std::min(fLastRow, rows - 1); ++r) {
        fFirstColumn[size_t(r)] = LONG_MAX;
        fLastColumn[size_t(r)] = -1;
    }
    fFirstRow = LONG_MAX;
    fLastRow = -1;
}

bool CColorMixCanvas::DoMixerColorSet() {
    constexpr short kBits = 5, kColours = 256;
    // The histogram is opened last, so each early return leaves nothing for term_quantize to
    // release.
    if (!fPicture || !fPicture->RowPointer(0) || !init_quantize(kBits)) return false;
    if (glbFunc.RIP_memory_prep) glbFunc.RIP_memory_prep(UInt64(fWidth) * sizeof(UInt32));
    std::vector<UInt32> row(static_cast<size_t>(fWidth));
    for (long y = 0; y < fHeight; ++y) {
        // Blending comes before counting, so bare and half-covered pixels enter the histogram as
        // the colours seen on the pad.
        for (long x = 0; x < fWidth; ++x)
            row[size_t(x)] = ToggleAlpha(gPixelBlend(Pixel(int(y), int(x)), fPadColour));
        add_popularity(row.data(), fWidth, kBits);
    }
    UInt32 colours[kColours];
    // The cut needs the histogram, so it has to come before term_quantize. The result lies in a
    // local array, and the hook must copy what it wants to keep.
    const short n = median_cut_colours(kColours, kBits, colours);
    term_quantize();
    if (gHooks.add_colours) gHooks.add_colours(colours, n);
    return true;
}

// Checks nothing: the picture must exist and both indices must already be within it.
UInt32 CColorMixCanvas::Pixel(int row, int column) const {
    return reinterpret_cast<const UInt32*>(fPicture->RowPointer(short(row)))[column];
}

gCRPoint CColorMixCanvas::Origin(long W, long H) const {
    return {(kPadSize - W / fScale) * fPan.x, (kPadSize - H / fScale) * fPan.y};
}

// At scale 0.25 the block runs from x to x + 3, so 16 pixels are averaged, fewer at the right and
// bottom edges. Colours are weighted by alpha, which keeps bare pixels from darkening the paint
// beside them.
UInt32 CColorMixCanvas::BlockAverage(int x, int y) const {
    const int last = kPadSize - 1;
    const int y1 = std::min(last, RoundReal(y - 1 + 1 / fScale));
    const int x1 = std::min(last, int(x - 1 + 1 / fScale));
    UInt64 n = 0, S = 0, r = 0, g = 0, b = 0;
    for (int row = y; row <= y1; ++row)
        for (int col = x; col <= x1; ++col) {
            const UInt32 p = Pixel(row, col), a = p >> 24;
            ++n;
            S += a;
            r += a * ((p >> 16) & 0xFF);
            g += a * ((p >> 8) & 0xFF);
            b += a * (p & 0xFF);
        }
    if (n == 0) return gPixelBlend(0, fPadColour) & 0x00FFFFFF;
    // Fixed-point mean left in the top byte: 16 opaque pixels give S = 4080, and 0x100000 * 4080
    // is 0xFF000000.
    const UInt32 alpha = UInt32(((0x1000000u / n) * S) & 0xFF000000u);
    // Divides by the alpha sum, not the pixel count, and yields 0 when the whole block is bare.
    // The result is cut off, not rounded: a single opaque pixel with a channel of 255 gives 254.
    const auto channel = [S](UInt64 sum) {
        return S ? UInt32((((0x1000000u / S) * sum) >> 24) & 0xFF) : 0u;
    };
    const UInt32 c = alpha | channel(r) << 16 | channel(g) << 8 | channel(b);
    return gPixelBlend(c, fPadColour) & 0x00FFFFFF;
}

// Output is packed to the update rectangle after clamping, so out needs room for just those
// pixels. Even an empty update rectangle writes one pixel, because both of its ends clamp into the
// area. While a pan runs, single pixels are read even when zoomed out, which spares the block
// averages.
void CColorMixCanvas::Render(UInt32* out, const Rect& update, const Rect& area) {
    fDirty = false;
    if (!out || (!fSetUp && SetupColorMixCanvas() != kMixerNoErr)) return;
    const long W = area.right - area.left, H = area.bottom - area.top;
    if (W <= 0 || H <= 0) return;
    const gCRPoint origin = Origin(W, H);
    const long top = Clamp(update.top, 0L, H - 1), bottom = Clamp(update.bottom - 1, 0L, H - 1);
    const long left = Clamp(update.left, 0L, W - 1), right = Clamp(update.right - 1, 0L, W - 1);
    for (long row = top; row <= bottom; ++row)
        for (long col = left; col <= right; ++col) {
            // The outermost pixels form a frame. Like the grey beyond the pad, they still advance
            // out, so later pixels keep their places.
            if (row == 0 || row == H - 1 || col == 0 || col == W - 1) {
                *out++ = 0x666666;
                continue;
            }
            // This is origin + row / scale: with origin 600 and scale 2, row 100 shows pad row
            // 650.
            const int y = RoundReal((origin.y * fScale + row) / fScale);
            const int x = RoundReal((origin.x * fScale + col) / fScale);
            if (x < 0 || y < 0 || x >= kPadSize || y >= kPadSize) {
                *out++ = 0x606060;
                continue;
            }
            *out++ = fScale >= 1 || fPanning ? gPixelBlend(Pixel(y, x), fPadColour) ^ 0xFF000000u
                                             : BlockAverage(x, y);
        }
}

// The mapping of Render without the rounding. At scale 2, a 400 pixel wide area and pan 0.5 start
// at pad x 700, so a point 100 pixels in becomes 750. The result may lie off the pad, and callers
// have to test it.
void CColorMixCanvas::ScalePanMousePoint(Point origin, const Rect& area,
                                         CColorMixTabletPoint& point) const {
    const gCRPoint o = Origin(area.right - area.left, area.bottom - area.top);
    const float px = point.x - origin.h, py = point.y - origin.v;
    point.x = (o.x * fScale + px) / fScale;
    point.y = (o.y * fScale + py) / fScale;
}

// The way back from ScalePanMousePoint: pad x 750 at origin 700 and scale 2 lies 100 pixels into
// the area. Sides are limited to the area before narrowing to 16 bits, so a rectangle out of view
// shrinks to an empty one at the edge.
Rect CColorMixCanvas::MapRect(Point origin, const Rect& area, const gCRect& r) const {
    const long W = area.right - area.left, H = area.bottom - area.top;
    const gCRPoint o = Origin(W, H);
    const auto side = [&](float v, float shift, long high) {
        return SInt16(std::clamp(long(v * fScale - shift * fScale), 0L, high));
    };
    return Rect{SInt16(side(r.top, o.y, H) + origin.v), SInt16(side(r.left, o.x, W) + origin.h),
                SInt16(side(r.bottom, o.y, H) + origin.v),
                SInt16(side(r.right, o.x, W) + origin.h)};
}

// The drag is measured from the first polled point; the click passed in is unused.
SInt32 CColorMixCanvas::ColorMixCanvasPan(Point, const Rect* area, const MixerPointerPoll& poll) {
    if (!area || !poll) return kMixerParamErr;
    if (!fSetUp && SetupColorMixCanvas() != kMixerNoErr) return kMixerMemoryErr;
    fPanning = true;
    const long W = area->right - area->left, H = area->bottom - area->top;
    // The pad length that does not fit in the area. It is negative when the area shows more than
    // the pad, and since Origin multiplies by the same value the drag keeps its direction.
    const float range_x = kPadSize - W / fScale, range_y = kPadSize - H / fScale;
    Point previous;
    if (poll(previous)) {
        Point current;
        while (poll(current)) {
            if (gHooks.flush_keys) gHooks.flush_keys();
            const float dx = (previous.h - current.h) / fScale,
                        dy = (previous.v - current.v) / fScale;
            // With 1200 pad pixels out of view, a drag of 60 to the left at scale 1 adds 0.05 to
            // the pan and so 60 to the origin: the paint follows the pen. A range of 0 means an
            // exact fit, with nothing to pan and no valid division.
            if (range_x != 0) fPan.x = std::clamp(fPan.x + dx / range_x, 0.0f, 1.0f);
            if (range_y != 0) fPan.y = std::clamp(fPan.y + dy / range_y, 0.0f, 1.0f);
            previous = current;
            fDirty = true;
            Redraw();
        }
    }
    // Cleared before the last redraw, so a zoomed-out view ends with block averages instead of the
    // single pixels shown during the drag.
    fPanning = false;
    fDirty = true;
    Redraw();
    return kMixerNoErr;
}

// Leaving the pad does not end the drag: points outside are skipped until the pen returns or the
// button goes up.
template <class Visit>
void CColorMixCanvas::Track(Point origin, const Rect& area, const MixerPointerPoll& poll,
                            Visit visit) {
    if (!poll) return;
    bool first = true;
    CColorMixTabletPoint previous{};
    for (Point where; poll(where);) {
        CColorMixTabletPoint p{};
        p.x = where.h;
        p.y = where.v;
        ScalePanMousePoint(origin, area, p);
        // The first flag is needed because previous starts at (0, 0), and a drag beginning at that
        // very point would otherwise count as a repeat.
        const bool repeated = !first && p.x == previous.x && p.y == previous.y;
        first = false;
        // Stored for points off the pad as well, so going out and back to the same spot visits it
        // again.
        previous = p;
        if (!repeated && isValidPoint(p)) visit(p);
    }
}

// Works from polled points and not from the click, so a button released before the first report
// picks nothing.
void CColorMixCanvas::Sample(Point origin, const Rect& area, const MixerPointerPoll& poll) {
    Track(origin, area, poll, [this](const CColorMixTabletPoint& p) {
        UInt32 colour = 0;
        if (SampleColour(p, colour) && gHooks.set_colour) gHooks.set_colour(colour);
    });
}

// The patch reaches half the oil brush's size to each side: the starting size of 24 gives 12. The
// point is taken by value because the sampler wants a modifiable reference.
void CColorMixCanvas::MultiSample(Point origin, const Rect& area, const MixerPointerPoll& poll) {
    Track(origin, area, poll,
          [this](CColorMixTabletPoint p) { MultiColourSampleAroundPoint2D(p, fOilTool.ToolSize() * 0.5f); });
}

// Picks what the view shows: one pixel at scale 1 and above, the averaged block when zoomed out.
bool CColorMixCanvas::SampleColour(const CColorMixTabletPoint& point, UInt32& colour) {
    if (!isValidPoint(point) || (!fSetUp && SetupColorMixCanvas() != kMixerNoErr)) return false;
    const int last = kPadSize - 1;
    // A valid coordinate such as 1599.6 rounds to 1600, one past the end, so it is limited after
    // rounding.
    const int y = clamp_index(RoundReal(point.y), last), x = clamp_index(RoundReal(point.x), last);
    const UInt32 c = fScale >= 1 ? gPixelBlend(Pixel(y, x), fPadColour) : BlockAverage(x, y);
    colour = c ^ 0xFF000000u;
    return true;
}

// Both buffers receive the same strip and need room for 100 colours each. On false, nothing has
// been written.
bool CColorMixCanvas::GetMixerBrushWells(UInt32* a, UInt32* b, bool& reversed) {
    if (!fFlatLoaded || !a || !b) return false;
    std::copy(fFlatWells, fFlatWells + kWells, a);
    std::copy(fFlatWells, fFlatWells + kWells, b);
    reversed = fReversed;
    return true;
}

// Takes the strip only while brush loading is on. The flag is set directly and not through
// SetFlatWellsFromMixerBrush, so set_up_new_brushes does not run.
bool CColorMixCanvas::CopyToMixerBrushWells(UInt32* colours, bool reversed) {
    if (!fUseLoading || !colours) return fUseLoading;
    std::copy(colours, colours + kWells, fFlatWells);
    fFlatLoaded = true;
    fReversed = reversed;
    return reversed;
}

// Expects 10,000 colours and makes them all opaque. The patch is taken whether or not brush
// loading is on; the strip is derived from it only when it is.
void CColorMixCanvas::CopyTo2DMixerBrushWells(UInt32* colours) {
    if (!colours) return;
    for (size_t i = 0; i < f2DWells.size(); ++i) f2DWells[i] = colours[i] | 0xFF000000u;
    Set2DWellsFromMixerBrush(true);
    if (fUseLoading) FlattenWells();
}

// Drops just the loaded flags; the colours themselves stay in both wells.
void CColorMixCanvas::InvalidateMixerWells() {
    SetFlatWellsFromMixerBrush(false);
    Set2DWellsFromMixerBrush(false);
}

// The flag is stored before set_up_new_brushes runs, so a callback made from there already sees
// the new state.
void CColorMixCanvas::SetFlatWellsFromMixerBrush(bool loaded) {
    fFlatLoaded = loaded;
    set_up_new_brushes();
}

void CColorMixCanvas::Set2DWellsFromMixerBrush(bool loaded) {
    f2DLoaded = loaded;
    set_up_new_brushes();
}

// Both coordinates run from -1 to 1 across the patch, a choosing the row and b the column. At 0
// the position is 49.5, halfway between wells 49 and 50; at 1 both neighbours are well 99. Values
// beyond that range would push the blend fractions outside 0 to 1.
UInt32 CColorMixCanvas::MixerWellColor(float a, float b) const {
    const float u = (a + 1) / 2, v = (b + 1) / 2;
    const int x0 = clamp_index(long(std::floor(99 * u)), 99), x1 = clamp_index(x0 + 1, 99);
    const int y0 = clamp_index(long(std::floor(99 * v)), 99), y1 = clamp_index(y0 + 1, 99);
    return BilinearFilter(Well2D(x0, y0), Well2D(x0, y1), Well2D(x1, y0), Well2D(x1, y1),
                          99 * u - x0, 99 * v - y0);
}

// Fills both wells from the same 100 colours. The reversed flag is kept for the strip, while the
// patch is laid out by the direction alone.
void CColorMixCanvas::SetCanvasWells(UInt32* colours, bool reversed, gCRPoint direction) {
    if (!colours) return;
    std::copy(colours, colours + kWells, fFlatWells);
    SetFlatWellsFromMixerBrush(true);
    fReversed = reversed;
    Set2DWells(colours, false, direction);
}

// Repeats the strip across the patch along the stronger axis of direction. (1, 0) puts colour j in
// column j of every row, (-1, 0) puts it in column 99 - j, and (0, 1) fills row j with it. Equal
// components count as vertical, and reversed flips the order.
void CColorMixCanvas::Set2DWells(UInt32* colours, bool reversed, gCRPoint direction) {
    if (!colours) return;
    const bool along_rows = std::fabs(direction.y) < std::fabs(direction.x);
    const float dominant = along_rows ? direction.x : direction.y;
    const bool forward = reversed == (dominant < 0);
    for (int a = 0; a < kWells; ++a)
        for (int j = 0; j < kWells; ++j) {
            const int at = forward ? j : kWells - 1 - j;
            const int index = along_rows ? a * kWells + at : at * kWells + a;
            f2DWells[size_t(index)] = colours[j];
        }
    Set2DWellsFromMixerBrush(true);
}

// Hands out the pad's own array, not a copy, so its contents change with the next load. It is
// given even when the strip is not marked as loaded.
const UInt32* CColorMixCanvas::GetCanvasWells(long& count, bool& reversed) const {
    count = kWells;
    reversed = fReversed;
    return fFlatWells;
}

void CColorMixCanvas::MultiColourSampleAroundPoint(CColorMixTabletPoint& point, float half) {
    MultiColourSampleAroundPoint2D(point, half);
}

// Wells take raw pad pixels without the pad colour, so bare pad stays transparent in the patch.
void CColorMixCanvas::MultiColourSampleAroundPoint2D(CColorMixTabletPoint& p, float half) {
    if (!fSetUp && SetupColorMixCanvas() != kMixerNoErr) return;
    const int last = kPadSize - 1;
    for (int i = 0; i < kWells; ++i)
        for (int j = 0; j < kWells; ++j) {
            // The first index moves along x and the second along y. With half at 12 the offsets
            // run from -12 to 11.76, and index 50 falls on the point itself.
            const float x = p.x + half * (i - 50) / 50.0f, y = p.y + half * (j - 50) / 50.0f;
            const int r0 = clamp_index(long(std::floor(y)), last),
                      c0 = clamp_index(long(std::floor(x)), last);
            const int r1 = clamp_index(r0 + 1, last), c1 = clamp_index(c0 + 1, last);
            // The second corner is the neighbour in y and the third the one in x, matching the
            // order of the fractions.
            f2DWells[size_t(i * kWells + j)] = BilinearFilter(
                Pixel(r0, c0), Pixel(r1, c0), Pixel(r0, c1), Pixel(r1, c1), x - c0, y - r0);
        }
    // Reads the patch, so it must follow the loop that fills it.
    FlattenWells();
    Set2DWellsFromMixerBrush(true);
}

// Makes one strip colour from each patch row, starting at a column that noise picks between 25 and
// 75.
void CColorMixCanvas::FlattenWells() {
    for (int i = 0; i < kWells; ++i) {
        const UInt32 n = fRandom.Noise(UInt32(i) * 65535u);
        const int k = int(Clamp(RoundReal(n * 50.0f / 65535.0f) + 25, 25L, 75L));
        const int m = std::abs(k - 50);
        // Close to the middle, one well is enough. This also catches m = 0, which would break the
        // division below.
        if (m < 6) {
            fFlatWells[i] = Well2D(i, k);
            continue;
        }
        double a = 0, r = 0, g = 0, b = 0;
        // Averages from the picked column towards the middle: k = 30 takes columns 30 to 49, and k
        // = 70 takes 70 down to 51.
        for (int s = 0; s < m; ++s) {
            const UInt32 w = Well2D(i, k <= 50 ? k + s : k - s);
            a += (w >> 24) * (1.0 / m);
            r += ((w >> 16) & 0xFF) * (1.0 / m);
            g += ((w >> 8) & 0xFF) * (1.0 / m);
            b += (w & 0xFF) * (1.0 / m);
        }
        fFlatWells[i] = pack(a, r, g, b);
    }
    SetFlatWellsFromMixerBrush(true);
}

// Blends with alpha as part of the weight, then divides it out again. Halfway between opaque red
// and a transparent pixel the alpha is 127 and the red stays 255, so clear pixels thin the colour
// without darkening it.
UInt32 BilinearFilter(UInt32 c00, UInt32 c01, UInt32 c10, UInt32 c11, float fx, float fy) {
    const UInt32 c[4] = {c00, c01, c10, c11};
    const float w[4] = {(1 - fx) * (1 - fy), (1 - fx) * fy, fx * (1 - fy), fx * fy};
    float aw = 0, r = 0, g = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        const float wa = w[i] * float(c[i] >> 24) / 255.0f;
        aw += wa;
        r += wa * float((c[i] >> 16) & 0xFF) / 255.0f;
        g += wa * float((c[i] >> 8) & 0xFF) / 255.0f;
        b += wa * float(c[i] & 0xFF) / 255.0f;
    }
    // With next to no coverage there is no colour to recover, and the divisions below would be by
    // about zero.
    if (aw <= 0.000001f) return 0;
    const auto byte = [](float v) { return UInt32(std::clamp(int(v * 255), 0, 255)); };
    return byte(aw) << 24 | byte(r / aw) << 16 | byte(g / aw) << 8 | byte(b / aw);
}

namespace {

// Plain functions bound to the one global pad, because the engine's table cannot carry an object
// along.
void invalidate_wells() { g_ColorMixCanvas.InvalidateMixerWells(); }
bool get_wells(UInt32* a, UInt32* b, bool& reversed) {
    return g_ColorMixCanvas.GetMixerBrushWells(a, b, reversed);
}
void copy_wells(UInt32* colours, bool reversed) {
    g_ColorMixCanvas.CopyToMixerBrushWells(colours, reversed);
}
void copy_2d_wells(UInt32* colours) { g_ColorMixCanvas.CopyTo2DMixerBrushWells(colours); }
bool charge_well() { return g_ColorMixCanvas.ChargeWellFromMixer(); }
UInt32 well_colour(float a, float b) { return g_ColorMixCanvas.MixerWellColor(a, b); }

}  // namespace

void install_mixer_brush_wells(LumivarGlobalFunctions& f) {
    f.InvalidateMixerWells = invalidate_wells;
    f.GetMixerBrushWells = get_wells;
    f.CopyToMixerBrushWells = copy_wells;
    f.CopyTo2DMixerBrushWells = copy_2d_wells;
    f.ChargeWellFromMixer = charge_well;
    f.MixerWellColor = well_colour;
}

// The rectangle is not used; the palette redraws its whole area.
void CColorMixCanvas::ToolChanged(const gCRect&) {
    fDirty = true;
    Redraw();
}

// Tools 2 to 5 finish inside the switch; the oil brush and the knife go on to the stroke code
// below. A press outside the pad starts no stroke and does not read the poll.
SInt32 CColorMixCanvas::ColorMixCanvasLDown(Point origin, const Rect* area, Point click,
                                            UInt32 modifiers, const MixerPointerPoll& poll,
                                            const MixerPressure& pressure) {
    if (!area) return kMixerParamErr;
    if (!fSetUp) {
        if (const SInt32 err = SetupColorMixCanvas()) return err;
    }
    switch (fTool) {
        case 0:
        case 1: break;
        case 2: Sample(origin, *area, poll); return kMixerNoErr;
        case 3: MultiSample(origin, *area, poll); return kMixerNoErr;
        case 4:
            if (modifiers & (cmdKey | controlKey))
                DoMixerPaletteZoomOut();
            else
                DoMixerPaletteZoomIn();
            return kMixerNoErr;
        case 5: return ColorMixCanvasPan(origin, area, poll);
        default: return kMixerNoErr;
    }
    CColorMixToolBase& tool = fTool == 0 ? static_cast<CColorMixToolBase&>(fOilTool) : fKnifeTool;
    const auto padPoint = [&](Point where) {
        CColorMixTabletPoint p{};
        p.x = where.h;
        p.y = where.v;
        // Read right after the poll gave the point, so pressure and position belong to the same
        // report.
        if (pressure) p.pressure = pressure();
        ScalePanMousePoint(origin, *area, p);
        return p;
    };
    fInStroke = true;
    SInt32 err = kMixerNoErr;
    const CColorMixTabletPoint p = padPoint(click);
    if (isValidPoint(p)) {
        // A short lead-in from where the tool last was sets the stroke's direction.
        CColorMixTabletPoint v = p - tool.LastDabPoint();
        const float length = std::sqrt(v.x * v.x + v.y * v.y);
        int L = int(length);
        // A lead-in longer than 5 is cut to its last 5 pad pixels. From 30 away, six moves are
        // made at 5, 4, 3, 2, 1 and 0 behind the press.
        if (L >= 6) {
            v = v * (5 / length);
            L = 5;
        }
        for (int k = 0; k <= L && !err; ++k) {
            // When the tool last stood less than one pixel away, L is 0 and the single move goes
            // to the press itself, which avoids dividing by zero.
            CColorMixTabletPoint q = L ? p - v * (float(L - k) / float(L)) : p;
            q.pressure = p.pressure;
            q.tilt = p.tilt;
            q.bearing = p.bearing;
            err = tool.MouseMove(this, q);
        }
        if (!err) err = tool.ToolDown(this, p);
        CColorMixTabletPoint last = p;
        // Points off the pad are skipped, so the stroke resumes where the pen comes back, and
        // ToolUp gets the last point that was on the pad. Without a poll the stroke is a single
        // dab.
        for (Point where; !err && poll && poll(where);) {
            const CColorMixTabletPoint q = padPoint(where);
            if (!isValidPoint(q)) continue;
            last = q;
            err = tool.ToolMove(this, q);
        }
        if (!err) err = tool.ToolUp(this, last);
    }
    fInStroke = false;
    return kMixerNoErr;
}
