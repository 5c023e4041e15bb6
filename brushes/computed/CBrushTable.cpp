/*
 * Fills a table with one object per brush type and later frees it. A switch hands the type number
 * to a class factory, and a number without a case gets an object that accepts strokes but leaves
 * the picture alone. Both ends work through references into the engine's context, so assignments
 * there reach the application's own pointers.
 */
#include <new>

#include "brushes/computed/CBristleBlendBrush.h"
#include "brushes/computed/CBristleBrush.h"
#include "brushes/computed/CBrush.h"
#include "brushes/computed/CPureAirbrush.h"
#include "brushes/computed/CRenderedBrush.h"
#include "brushes/computed/CSpatterBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/wet/CDigitalOilTool.h"

namespace {

// Holds the place of a brush kind whose painting is not built yet: it carries the brush
// colour and paints nothing.
class CPlaceholderBrush : public CBrush {
public:
    using CBrush::CBrush;
    void SetUp() override {}
    void SetUpStroke(picture* target, canvas* doc, mask_entry* mask) override {
        fPicture = target;
        fCanvas = doc;
        fMask = mask;
    }
    void PaintVector(BrushTrackingState*, BrushTrackingState*, bool, bool, bool) override {}
    void EndStroke(CRect& changed) override { changed.Nullify(); }
    // The colour is held in the shared globals, so any other object that reads them sees a colour
    // set here.
    UInt32 GetColor() override { return fGlobals->color.Get(); }
    void SetColor(CPixel color) override { fGlobals->color = color; }
};

}  // namespace

CBrush* CreateComputedBrush(CBrushType type, CBrushGlobals* globals) {
    switch (type) {
        case 0:
        case 1:
        case 9:
        case 10:
        case 14:
        case 15:
            return CBristleBrush::Create(type, globals);
        case 6:
        case 11:
        case 16:
            return CKnifeBrush::Create(type, globals);
        case 7:
        case 12:
        case 17:
            return CSprayBrush::Create(type, globals);
        case 4:
            return CPureAirbrush::Create(type, globals);
        case 5:
            return CRenderedBrush::Create(type, globals);
        case 19:
        case 20:
            return CBristleBlendBrush::Create(type, globals);
        case 2:
        case 3:
        case 8:
        case 13:
        case 18:
            return CSpatterBrush::Create(type, globals);
        case CDigitalOilTool::kType:
            return CDigitalOilTool::Create(type, globals);
        default:
            // This allocation does not throw: when memory runs out the result is null, and the
            // table stores it as it is.
            return new (std::nothrow) CPlaceholderBrush(type, globals);
    }
}

// A repeated call returns at once, and whichever half already exists is kept. The globals come
// first because the factories are given their pointer.
void CBrushInit() {
    CBrushGlobals*& globals = *glbLumivar.fBrushGlobals;
    CBrush**& table = *glbLumivar.fBrushes;
    if (globals && table) return;
    if (!globals) {
        globals = new CBrushGlobals;
        globals->Init();
    }
    if (!table) {
        table = new CBrush*[kCBrushTypeCount];
        for (int i = 0; i < kCBrushTypeCount; ++i)
            table[i] = CreateComputedBrush(CBrushType(i), globals);
    }
}

void CBrushTerminate() {
    CBrushGlobals*& globals = *glbLumivar.fBrushGlobals;
    CBrush**& table = *glbLumivar.fBrushes;
    if (table) {
        // Deleting a null entry does nothing, so entries that could not be made need no test. The
        // objects go before the globals they point to.
        for (int i = 0; i < kCBrushTypeCount; ++i) delete table[i];
        delete[] table;
        table = nullptr;
    }
    delete globals;
    globals = nullptr;
}
