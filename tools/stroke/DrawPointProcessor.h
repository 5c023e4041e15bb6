// Thins the stream of stroke points between the brush tool and stroke drawing: while the pen
// moves on a straight line with steady pen values the points in between are held back and only
// the last point of the run is drawn, so the engine paints one long segment.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

namespace Vexlo::Lumivar::Tools {

class DrawPointProcessor {
public:
    static DrawPointProcessor& Instance();

    void QueueFirst(BrushSavePnt point);
    void QueueNext(BrushSavePnt point);
    void ProcessNextPoint(const BrushSavePnt& point);
    void DrawRemaining();
    void Clear() { mHolding = false; }
    void CheckBrush() { mEnabled = true; }
    // Whether c goes on along the line from a through b, within a brush-sized distance of b.
    static bool CheckLine(const BrushSavePnt& a, const BrushSavePnt& b, const BrushSavePnt& c);
    // Whether b's pen values stay within 2 % of a's.
    static bool CheckTabletParams(const BrushSavePnt& a, const BrushSavePnt& b);

    bool IsHolding() const { return mHolding; }

    // Where points go: stroke drawing, unless a test looks at them.
    struct Sink {
        void (*first)(BrushSavePnt* point);
        void (*next)(BrushSavePnt* point);
    };
    static void SetSink(const Sink* sink);

private:
    void Draw(BrushSavePnt point);

    BrushSavePnt mLast{};
    bool mHolding = false;
    BrushSavePnt mRunStart{};
    BrushSavePnt mHeld{};
    bool mEnabled = false;
};

}  // namespace Vexlo::Lumivar::Tools
