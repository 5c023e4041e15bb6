// The colour mixer pad's model: a 1600 x 1600 paint surface with its view (scale and pan), the
// 42 swatches, and the paint wells it exchanges with the painting brush: a flat strip of 100
// colours across the brush and a 100 x 100 patch. One pad exists in the process.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "brushes/mixer/CColorMixTools.h"
#include "brushes/wet/CColorMixTabletPoint.h"
#include "brushes/wet/gCRandom.h"

class CPicture;
struct LumivarGlobalFunctions;

enum : SInt32 { kMixerNoErr = 0, kMixerMemoryErr = 5, kMixerParamErr = 6 };

// The update categories of the mixer palette's drawing area and of its tool buttons.
constexpr short kMixerAreaUpdateCategory = 225;
constexpr short kMixerToolsUpdateCategory = 227;

// What the pad asks of the mixer palette and the colour pickers, installed at start-up: the
// palette's drawing area redrawn, its tool buttons told the tool (0xFFFF for none), pending key
// events flushed while a drag runs, the current colour set and recorded, and colours
// (0x00RRGGBB) added to the current colour set.
struct MixerPaletteHooks {
    void (*redraw)() = nullptr;
    void (*tool_buttons)(UInt16 tool) = nullptr;
    void (*flush_keys)() = nullptr;
    void (*set_colour)(UInt32 rgb) = nullptr;
    void (*add_colours)(const UInt32* colours, long count) = nullptr;
};
void install_mixer_palette_hooks(const MixerPaletteHooks* hooks);

// The pen while a mixer tool is held: waits for the next report (every 0.08 s) and gives its
// window point; false once the button is up.
using MixerPointerPoll = std::function<bool(Point& where)>;
// The pen's pressure (0 to 1) at the point its poll gave last, or at the press before the poll
// gave any.
using MixerPressure = std::function<float()>;
// The poll of the mouse: its local point every five ticks while the button stays down.
bool mixer_mouse_poll(Point& where);

// The mixer's data (pad, wells or swatches) changed since it was last saved.
extern bool g_fSomethingChanged;

class CColorMixCanvas {
public:
    static constexpr int kPadSize = 1600;
    static constexpr int kWells = 100;

    class SwatchColours {
    public:
        static constexpr int kCount = 42;
        SwatchColours() { Reset(); }
        void Reset();
        void SetCurrent(long index);
        long GetCurrent() const { return fCurrent; }
        void SetColour(unsigned short index, UInt32 colour);
        UInt32 GetColour(unsigned short index) const;
        static int GetMaxNum() { return kCount; }
        bool Changed() const { return fChanged; }
        // The swatch strip has drawn the colours as they are.
        void Seen() { fChanged = false; }

    private:
        UInt32 fColours[kCount] = {};
        long fCurrent = -1;
        bool fChanged = false;
    };

    CColorMixCanvas();
    ~CColorMixCanvas();
    CColorMixCanvas(const CColorMixCanvas&) = delete;
    CColorMixCanvas& operator=(const CColorMixCanvas&) = delete;

    SInt32 SetupColorMixCanvas();
    SInt32 CreateProject(long width, long height);
    SInt32 SelectTool(UInt32 tool);
    SInt32 GetSelectedTool() const { return fTool; }
    UInt16 GetMixerPaletteTool() const { return UInt16(fTool); }
    SInt32 DoMixerPaletteSetTool(unsigned short tool) { return SelectTool(tool); }
    float Scale() const { return fScale; }
    gCRPoint Pan() const { return fPan; }
    CPicture* Canvas() const { return fPicture.get(); }
    void ResetScale();
    void SetParams(float scale, gCRPoint pan, UInt32 padColour, bool redraw);
    void DoMixerPaletteZoomIn();
    void DoMixerPaletteZoomOut();
    void SetCanvasColor(UInt32 colour);
    UInt32 CanvasColor() const { return fPadColour; }
    SInt32 Clear();
    void DoMixerPaletteClear(bool redraw);
    void SetCanvasDirty() { fDirty = true; }
    bool IsDirty() const { return fDirty; }
    void SetStartEndRow(long first, long last);
    void SetStartEndColumn(long row, long first, long last);
    long InvStartRow() const { return fFirstRow; }
    long InvEndRow() const { return fLastRow; }
    void ResetInvLut();
    long Width() const { return fWidth; }
    long Height() const { return fHeight; }
    static bool isValidX(float x) { return x >= 0 && x < kPadSize; }
    static bool isValidY(float y) { return y >= 0 && y < kPadSize; }
    static bool isValidPoint(const CColorMixTabletPoint& p) {
        return isValidX(p.x) && isValidY(p.y);
    }

    // Draws the pad as the palette area of area's size shows it: the pixels of the update
    // rectangle (area coordinates), row by row from the start of out. Colours carry the rest of
    // the system's alpha convention (0 opaque).
    void Render(UInt32* out, const Rect& update, const Rect& area);
    // A window point of the palette area (its top-left at origin) as a pad point.
    void ScalePanMousePoint(Point origin, const Rect& area, CColorMixTabletPoint& point) const;
    // A pad rectangle as the window rectangle it covers in the palette area.
    Rect MapRect(Point origin, const Rect& area, const gCRect& r) const;
    // The drags of the held tools in the palette area (top-left at origin), each reading the pen
    // through poll until the button is up. Panning without an area is refused (kMixerParamErr).
    SInt32 ColorMixCanvasPan(Point origin, const Rect* area, const MixerPointerPoll& poll);
    void Sample(Point origin, const Rect& area, const MixerPointerPoll& poll);
    void MultiSample(Point origin, const Rect& area, const MixerPointerPoll& poll);
    bool IsPanning() const { return fPanning; }
    // A click of the selected tool in the palette area: the oil brush and the knife paint a
    // stroke until the button is up, the others run their drags; zoom goes out with command
    // or control in modifiers.
    SInt32 ColorMixCanvasLDown(Point origin, const Rect* area, Point click, UInt32 modifiers,
                               const MixerPointerPoll& poll,
                               const MixerPressure& pressure = nullptr);
    // A mixer tool changed the pad within r.
    void ToolChanged(const gCRect& r);
    bool InStroke() const { return fInStroke; }
    // The size of both mixer tools; the sampler's patch follows the oil brush's.
    void SetMixerBrushSize(float size);
    float MixerBrushSize() const { return fOilTool.ToolSize(); }
    void ToggleMixingMode();
    bool IsSubtractiveMode() const { return fOilTool.IsSubtractiveMode(); }
    void SetDabReversal(bool reversed) { fOilTool.SetDabReversal(reversed); }
    const CColorMixOilPaint& OilTool() const { return fOilTool; }
    const CColorMixSmearTool& KnifeTool() const { return fKnifeTool; }
    CColorMixToolBase& OilBrush() { return fOilTool; }
    CColorMixToolBase& Knife() { return fKnifeTool; }
    // The dropper's colour at a pad point, as the current colour takes it; false outside the pad.
    bool SampleColour(const CColorMixTabletPoint& point, UInt32& colour);

    // The pad's colours over the pad colour, cut down to at most 256, added to the current
    // colour set; false before the pad exists or when the histogram cannot be had.
    bool DoMixerColorSet();

    // The wells shared with the painting brush.
    bool GetMixerBrushWells(UInt32* a, UInt32* b, bool& reversed);
    bool CopyToMixerBrushWells(UInt32* colours, bool reversed);
    void CopyTo2DMixerBrushWells(UInt32* colours);
    void InvalidateMixerWells();
    bool ChargeWellFromMixer() const { return f2DLoaded; }
    UInt32 MixerWellColor(float a, float b) const;
    bool MixerBrushLoaded() const { return fFlatLoaded; }
    void SetFlatWellsFromMixerBrush(bool loaded);
    void Set2DWellsFromMixerBrush(bool loaded);
    void SetCanvasWells(UInt32* colours, bool reversed, gCRPoint direction);
    void Set2DWells(UInt32* colours, bool reversed, gCRPoint direction);
    const UInt32* GetCanvasWells(long& count, bool& reversed) const;
    bool ToggleUseMixerBrushLoading() { return fUseLoading = !fUseLoading; }
    bool IsMixerBrushLoading() const { return fUseLoading; }
    void MultiColourSampleAroundPoint(CColorMixTabletPoint& point, float half);
    void MultiColourSampleAroundPoint2D(CColorMixTabletPoint& point, float half);
    void FlattenWells();
    UInt32 Well2D(int row, int column) const { return f2DWells[row * kWells + column]; }
    UInt32 FlatWell(int i) const { return fFlatWells[i]; }

    static SwatchColours& GetSwatchColours() { return m_SwatchColours; }
    static SwatchColours m_SwatchColours;

private:
    UInt32 Pixel(int row, int column) const;
    // The pad's visible origin for an area of W x H screen pixels.
    gCRPoint Origin(long W, long H) const;
    // The pad pixels from (x, y) over one screen pixel while zoomed out, over the pad colour.
    UInt32 BlockAverage(int x, int y) const;
    void Redraw() const;
    // Each new valid pad point of a held tool's drag.
    template <class Visit>
    void Track(Point origin, const Rect& area, const MixerPointerPoll& poll, Visit visit);

    bool fSetUp = false;
    SInt32 fTool = -1;
    float fScale = 1.0f;
    gCRPoint fPan{0.5f, 0.5f};
    CColorMixOilPaint fOilTool;
    CColorMixSmearTool fKnifeTool;
    long fWidth = 0, fHeight = 0;
    bool fInStroke = false, fPanning = false, fDirty = true;
    std::unique_ptr<CPicture> fPicture;
    std::vector<long> fFirstColumn, fLastColumn;
    long fFirstRow, fLastRow;
    UInt32 fPadColour = 0xFFFFFFFB;
    gCRandom fRandom{0};
    UInt32 fFlatWells[kWells] = {};
    std::vector<UInt32> f2DWells;
    bool fFlatLoaded = false, f2DLoaded = false, fUseLoading = false, fReversed = false;
};

extern CColorMixCanvas g_ColorMixCanvas;

// The four corner colours blended by the fractions (the first goes with fx).
UInt32 BilinearFilter(UInt32 c00, UInt32 c01, UInt32 c10, UInt32 c11, float fx, float fy);
// The six mixer entries of the engine's table of application callbacks.
void install_mixer_brush_wells(LumivarGlobalFunctions& functions);
