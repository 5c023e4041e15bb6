// The process-wide combine selection: the procedure that composites the current layer into the
// layers below, the opacity it blends at and the position hook for position-dependent methods.
// The processor singleton's combine members read and write this state.
#pragma once

#include "LumivarRIPLib/Source/Blend/CombineProc.h"

class CombineSelection {
public:
    typedef void (*CoordsProc)(int x, int y);

    // Chooses the procedure for a layer's composite method, opacity and mask settings.
    static void Setup(unsigned short opacity, bool view_mask, short method, bool masked,
                      bool invert_mask, bool use_dest_mask, bool invert_dest_mask, bool with_alpha);
    // Chooses the procedure for a shape's fill or stroke.
    static void SetupShapes(unsigned short opacity, short method);

    static FloatCombineProc GetProc() { return proc; }
    // A null procedure is replaced by one that leaves the destination alone.
    static void SetProc(FloatCombineProc p) { proc = p ? p : RIP_fc_zero_opacity; }
    static unsigned short GetOpacity() { return opacity; }
    static void SetOpacity(unsigned short op) { opacity = op; }
    static CoordsProc GetCoordsHook() { return coords; }
    // Reports the column and row of the next run's first pixel to the position hook, if any.
    static void SetCoordinates(int x, int y) {
        if (coords) coords(x, y);
    }

    // Read by every procedure once per call (the float variants once per call as well).
    static inline unsigned short opacity = 0;

private:
    static inline FloatCombineProc proc = RIP_fc_zero_opacity;
    static inline CoordsProc coords = nullptr;
};
