/*
 * Keeps the engine's current computed brush object in step with the brush definition.
 * rendered_brush_update chooses the object and gives it the colour, while set_up_new_brushes only
 * repeats SetUp on the one already chosen. The seed functions reach the random generator kept in
 * the same globals; without it, setting does nothing and reading gives 0.
 */
#include "brushes/library/ComputedBrushControls.h"

#include "brushes/BrushDefinition.h"
#include "brushes/computed/CBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "core/CRandom.h"

namespace {

CBrushGlobals* globals() {
    return glbLumivar.fBrushGlobals ? *glbLumivar.fBrushGlobals : nullptr;
}

// The table entry of each computed dab type from 5 on.
constexpr SInt8 kEntryOfDabType[22] = {0,  1,  6,  7,  2,  3,  8,  4,  5,  9,  10,
                                       11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

}  // namespace

void rendered_brush_update() {
    CBrushGlobals* g = globals();
    CBrush** table = glbLumivar.fBrushes ? *glbLumivar.fBrushes : nullptr;
    if (!glbLumivar.bdef || !g || !table) return;
    const BrushDefinition& b = engine_bdef();
    if (!b.is_computed_brush()) return;
    if (b.dab_type >= 5 && b.dab_type <= 26)
        g->current = table[kEntryOfDabType[b.dab_type - 5]];
    else if (!g->current)
        g->current = table[0];
    if (glbLumivar.fore_rgb_color) g->color.Put(*glbLumivar.fore_rgb_color);
    if (g->current) g->current->SetUp();
}

void set_up_new_brushes() {
    CBrushGlobals* g = globals();
    if (glbLumivar.bdef && engine_bdef().is_computed_brush() && g && g->current) g->current->SetUp();
}

void set_new_brush_seed(SInt32 seed) {
    if (CBrushGlobals* g = globals(); g && g->random) g->random->SetSeed(seed);
}

SInt32 get_new_brush_seed() {
    CBrushGlobals* g = globals();
    return g && g->random ? g->random->GetSeed() : 0;
}
