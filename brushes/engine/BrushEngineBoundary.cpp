/*
 * Holds the engine's copies of the application's records and the procedure slots through which
 * painting is dispatched. BEInit fills the records and must run before the brush start-up and
 * before the setters that write through them. Some slots are variables here, while the store and
 * colour-modify slots are application memory reached by address, so setting those changes what the
 * application sees as well.
 */
#include "brushes/engine/BrushEngineBoundary.h"

#include <cstring>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/BrushDefinition.h"
#include "brushes/computed/CBrush.h"
#include "brushes/engine/ClassicBristles.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/PenTable.h"
#include "brushes/wet/ColorConverter.h"

LumivarGlobalContext glbLumivar{};
LumivarGlobalFunctions glbFunc{};
BrushStateRec* pBSR = nullptr;
IRIP* rip = nullptr;

// The run slots start out painting nothing, so no caller ever finds them empty.
BrushTileProc tileproc = tile_nop;
BrushVectorProc vectorproc = vector_nop;
BrushVectorProc warpproc = nullptr;
BrushStoreProc impastostoreproc = nullptr;
BrushTileProc impastotileproc = nullptr;
BrushVectorProc impastovectorproc = nullptr;
BrushLocModifyProc locmodifyproc = nullptr;
BrushUpdateProc updateproc = nullptr;
BrushFirstPointProc firstpointproc = nullptr;
BrushNextPointProc nextpointproc = nullptr;
BrushEndProc endproc = nullptr;

namespace {
// Raised by set_store_proc and set_vector_proc, lowered by note_method_triple_installed; the other
// setters leave it alone.
bool gPluginTriple = false;
}

// The records are copied by value, but the pointers inside them still refer to application memory,
// which must outlive the engine's use. BSR must not be null, as its fields are used here at once.
void BEInit(LumivarGlobalContext& context, LumivarGlobalFunctions& functions) {
    glbLumivar = context;
    glbFunc = functions;
    pBSR = glbLumivar.BSR;
    // Fills the application's store slot only when it is empty, keeping a procedure already
    // installed.
    if (glbLumivar.storeproc && !*glbLumivar.storeproc) *glbLumivar.storeproc = store_nop;
    SetColormixTableFields(&pBSR->absorption_table, &pBSR->density_table);
    // Computed watercolour dabs lay dye in the watercolour layer's own density units, which
    // its rendering turns back into the colour painted; the mixing absorptions run larger.
    pBSR->dye_density_table = ColorConverter::GetRGB2CMYTable();
}

// Needs BEInit first, because engine_bdef dereferences the copied context. If the bristle or
// speckle set-up fails, it returns before the current brush is reset, though rip is already set.
bool BrushEngine_brush_init(IRIP& processor) {
    rip = &processor;
    if (!init_bristles()) return false;
    if (!install_speckle_fpu()) return false;
    CBrushInit();
    BrushDefinition& b = engine_bdef();
    b.version_number = 0;
    b.variant_name[0] = 0;
    b.dab_type = 0;
    b.dab_flags = 0;
    b.brush_source = 0;
    b.stroke_type = 0;
    b.pen_type = 0;
    b.behavior_flags = 0;
    b.pen_control_flags = 0;
    b.radius_log = 1.01f;
    b.thinness = 1.0f;
    b.min_radius_fraction = 1.0f;
    b.radius = 4.0f;
    set_pen_type();
    InitDeformableMediaWeights();
    return true;
}

bool plugin_procedures_installed() { return gPluginTriple; }

void note_method_triple_installed() { gPluginTriple = false; }

// Null means store nothing: store_nop goes in instead, so the slot stays callable.
SInt32 set_store_proc(BrushStoreProc proc) {
    *glbLumivar.storeproc = proc ? proc : store_nop;
    gPluginTriple = true;
    return kBrushNoErr;
}

SInt32 get_store_proc(BrushStoreProc* proc) {
    *proc = *glbLumivar.storeproc;
    return kBrushNoErr;
}

// Unlike the store setter, this stores null as it is.
SInt32 set_color_modify_proc(BrushColorModifyProc proc) {
    *glbLumivar.colormodifyproc = proc;
    return kBrushNoErr;
}

SInt32 get_color_modify_proc(BrushColorModifyProc* proc) {
    *proc = *glbLumivar.colormodifyproc;
    return kBrushNoErr;
}

SInt32 set_loc_modify_proc(BrushLocModifyProc proc) {
    locmodifyproc = proc;
    return kBrushNoErr;
}

SInt32 get_loc_modify_proc(BrushLocModifyProc* proc) {
    *proc = locmodifyproc;
    return kBrushNoErr;
}

SInt32 set_general_procs(BrushFirstPointProc first, BrushNextPointProc next, BrushEndProc end) {
    firstpointproc = first;
    nextpointproc = next;
    endproc = end;
    return kBrushNoErr;
}

SInt32 get_general_procs(BrushFirstPointProc* first, BrushNextPointProc* next, BrushEndProc* end) {
    *first = firstpointproc;
    *next = nextpointproc;
    *end = endproc;
    return kBrushNoErr;
}

SInt32 get_vector_proc(BrushVectorProc* proc) {
    *proc = vectorproc;
    return kBrushNoErr;
}

// Types 1 to 7 also choose the store and tile procedures, at index type - 1: type 5 takes
// kPairs[4], wet_store with grain_wet_tile. Type 8 is accepted but keeps the current store and
// tile and replaces just the vector procedure.
SInt32 set_vector_proc(BrushVectorProc proc, BrushOtherProcTypes type) {
    struct Pair {
        BrushStoreProc store;
        BrushTileProc tile;
    };
    static const Pair kPairs[] = {
        {pen_store, regular_tile},         {pen_store, grain_tile},
        {clone_store, regular_clone_tile}, {clone_store, grain_clone_tile},
        {wet_store, grain_wet_tile},       {pen_mask_store, regular_mask_tile},
        {pen_mask_store, grain_mask_tile},
    };
    // A type outside the range is refused before any slot changes.
    if (type < 1 || type > 8) return kBrushParamErr;
    if (type <= 7) {
        *glbLumivar.storeproc = kPairs[type - 1].store;
        tileproc = kPairs[type - 1].tile;
    }
    gPluginTriple = true;
    if (!proc) return kBrushParamErr;
    vectorproc = proc;
    return kBrushNoErr;
}
