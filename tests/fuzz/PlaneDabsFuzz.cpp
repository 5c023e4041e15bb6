// Brush variants whose method, dab, depth type and settings come from the input, installed under
// a selected mask of any kind (or none) and a mask mode from the input, each painting a dab at a
// place from the input into the canvas, an image layer, a watercolour layer and a channel, with
// every plane a picture can have: nothing outside the planes is touched.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "tests/brushes/engine/DocumentHost.h"
#include "tests/brushes/engine/EngineHost.h"

namespace {

constexpr short kSide = 260;  // two tiles across and down

IPictureDatabase* gChannel = nullptr;

struct World {
    EngineTestHost host;
    canvas* doc = nullptr;
    layer* lay = nullptr;
    water_color_layer* wet = nullptr;
    DocumentUndoCopies copies;
    // The host is given this member's address, so it has to live as long as the host does.
    int undo_on = 1;
    // A non-null token for a selected mask. It really points at gChannel, itself a pointer, so it
    // may be passed on and compared, but its fields must not be read.
    mask_entry* entry = reinterpret_cast<mask_entry*>(&gChannel);

    World() {
        RIP_init();
        host.n_rad_steps() = host.n_ang_steps() = host.n_squeeze_steps() = 1;
        host.bind();
        rip = RIP_instance();
        load_colormix_tables();
        doc = make_picture(kSide, kSide, "", 0x00FFFFFF, false);
        lay = make_picture_scrap(kSide, kSide, 0x00808080);
        wet = water_color_layer::Create(doc, nullptr);
        // Adds just the planes still invalid, at the picture's own size, so that both pictures can
        // carry all four; wet keeps what Create gave it.
        for (picture* p : {static_cast<picture*>(doc), static_cast<picture*>(lay)})
            for (picture_database* plane : {&p->wd, &p->dd, &p->fd, &p->td})
                if (!plane->valid()) picture_database::new_database(*plane, p, kSide, kSide, p->pd);
        for (IPictureDatabase*& c : copies.planes)
            c = RIP_instance()->CreatePictureDatabase(kSide + 100, kSide + 100, 0, 0, 0, 0);
        // A quarter of the pictures' width, rounded up: (260 + 3) / 4 = 65 columns, filled with
        // bytes of 0x80.
        gChannel = RIP_instance()->CreatePictureDatabase((kSide + 3) / 4, kSide, 0x80808080u, 0, 0, 0);
        use_document_pictures(&copies);
        glbFunc.get_mask_database = [](mask_entry*) { return gChannel; };
        host.main_buffer = doc;
        host.main_drawing_buffer = doc;
        host.main_drawing_undo = &undo_on;
        host.program_touch = true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and never deleted, so paint from earlier inputs stays in the pictures and a
    // failure can depend on them.
    static World* world = new World;
    World& w = *world;
    EngineTestHost& h = w.host;
    if (!w.doc || !w.lay || !w.wet) return 0;
    // Once the bytes run out, each call gives its lowest value, so a short input still describes a
    // whole brush. The order of the calls is the input's layout: moving one changes what a saved
    // input means.
    FuzzedDataProvider in(data, size);
    BrushDefinition& b = h.bdef;
    b.dab_type = in.ConsumeBool() ? 4 : 0;  // the eraser or a round dab
    b.pen_type = SInt16(in.ConsumeIntegralInRange<int>(0, 40));
    b.z_drawing_type = SInt16(in.ConsumeIntegralInRange<int>(0, 6));
    b.z_drawing_mask = UInt8(in.ConsumeIntegralInRange<int>(0, 15));
    b.radius = in.ConsumeFloatingPointInRange<float>(0.5f, 30.0f);
    b.min_radius_fraction = 1.0f;
    b.radius_log = 1.1f;
    b.thinness = 1.0f;
    b.opacity = in.ConsumeFloatingPointInRange<float>(0.0f, 1.0f);
    b.grain = in.ConsumeFloatingPointInRange<float>(0.0f, 1.0f);
    b.wetness = in.ConsumeFloatingPointInRange<float>(0.0f, 10.0f);
    b.post_diffuse = SInt16(in.ConsumeIntegralInRange<int>(-2, 4));
    b.behavior_flags = in.ConsumeIntegral<UInt32>() & 0x4;
    b.advance = 0.25f;
    h.drawing_mode = SInt16(in.ConsumeIntegralInRange<int>(0, 4));
    h.preserve_transparency = in.ConsumeBool();
    h.directional_grain = in.ConsumeBool();
    h.mask_kind = SInt16(in.ConsumeIntegralInRange<int>(-1, 6));
    // Kind 0 is the run without a mask; -1 and 1 to 6 all select the same channel.
    h.selected_mask = h.mask_kind != 0 ? w.entry : nullptr;
    h.main_drawing_mask = h.selected_mask;
    picture* targets[] = {w.doc, w.lay, w.wet};
    h.main_drawing_picture = targets[in.ConsumeIntegralInRange<int>(0, 2)];
    // The centre may lie 40 pixels past an edge. With a radius of at most 30, a dab at -40 reaches
    // -10 and misses the picture, while one at -20 can straddle the edge.
    const double x = in.ConsumeFloatingPointInRange<double>(-40, kSide + 40);
    const double y = in.ConsumeFloatingPointInRange<double>(-40, kSide + 40);
    set_pen_type();
    // pBSR is read below, so a brush that could not be built ends the run here.
    if (build_brush(nullptr, nullptr) != kBuildBrushDone) return 0;
    set_brush_state_cur_color(in.ConsumeIntegral<UInt32>() & 0x00FFFFFF);
    h.fore_rgb_color = pBSR->cur_color;
    StrokeParams params{};
    StructuredCloneParams clone{};
    // Positions are 16.16 fixed point: x = 10.5 is stored as 688128, and the largest, 309, as
    // 20250624, which fits SInt32. The second point has its fourth field halved.
    std::vector<BrushSavePnt> path{{SInt32(x * 65536), SInt32(y * 65536), 0, 0x10000, 0, 0, 0, 0},
                                   {SInt32((x + 9) * 65536), SInt32(y * 65536), 0, 0x8000, 0, 0, 0, 0}};
    run_stroke(path, params, clone);
    return 0;
}
