// The image hose with a nozzle description, ranks, angle, scale and place from the input, over a
// small nozzle of 3 x 2 cells, into the canvas, a layer or a channel: cells that do not fit the
// nozzle are refused, and nothing outside the pictures or the row buffers is touched.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/Mip/Mip.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/engine/output/StructuredClone.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/selection/SelectionRecords.h"
#include "tests/brushes/engine/DocumentHost.h"
#include "tests/brushes/engine/EngineHost.h"

namespace {

constexpr short kSide = 260;  // two tiles across and down

// One World serves every input, so pixels painted by one run are still there in the next. The host
// keeps pointers to members such as undo_on and entry, so the object must stay at one address
// while the host is used.
struct World {
    EngineTestHost host;
    canvas* doc = nullptr;
    layer* lay = nullptr;
    layer* nozzle = nullptr;  // 3 x 2 cells of 12 x 10
    picture_database channel;
    DocumentUndoCopies copies;
    int undo_on = 1;
    mask_entry entry;

    World() {
        RIP_init();
        host.n_rad_steps() = host.n_ang_steps() = host.n_squeeze_steps() = 1;
        host.bind();
        rip = RIP_instance();
        InstallMipServices();
        doc = make_picture(kSide, kSide, "", 0x00FFFFFF, false);
        lay = make_picture_scrap(kSide, kSide, 0x00808080);
        nozzle = make_picture_scrap(20, 36, 0);
        std::vector<UInt32> row(36);
        for (short r = 0; r < 20; ++r) {
            // The unsigned product wraps, and the odd factor gives each of the 720 pixels (indexes
            // 0 to 719) its own value, so no two cells look alike.
            for (int c = 0; c < 36; ++c) row[size_t(c)] = UInt32((r * 36 + c) * 2654435761u);
            RIP_pb_put(nozzle->pd, r, 0, 36, row.data());
        }
        // The nozzle's pixels are stored before its pyramid is made. 36 / 3 and 20 / 2 give the
        // same 12 x 10 cell as the geometry below.
        nozzle->mip = new Mip;
        nozzle->mip->Create(nozzle, false, 3, 2);
        nozzle->mip->UpdateAll(nullptr);
        new_mask_plane(channel, kSide, kSide, 0);
        copies.planes[0] = RIP_instance()->CreatePictureDatabase(kSide, kSide, 0, 0, 0, 0);
        use_document_pictures(&copies);
        host.main_buffer = doc;
        host.main_drawing_buffer = doc;
        host.main_drawing_undo = &undo_on;
        host.mask_database = channel;
        host.program_touch = true;
        NozzleGeometry g;
        g.item_width = 12;
        g.item_height = 10;
        set_image_hose_nozzle(nozzle, g);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = new World;
    World& w = *world;
    EngineTestHost& h = w.host;
    if (!w.doc || !w.lay || !structured_clone_source) return 0;
    FuzzedDataProvider in(data, size);
    // The fields below are set on a local copy. Their ranges go past the real nozzle on purpose: 8
    // columns of width 40 would need 320 pixels where it has 36. Once the input runs out, a ranged
    // draw gives its lowest value, so an empty input has cols -2.
    StructuredCloneParams hose = image_hose_params();
    hose.cols = in.ConsumeIntegralInRange<SInt16>(-2, 8);
    hose.item_width = in.ConsumeIntegralInRange<SInt16>(-2, 40);
    hose.item_height = in.ConsumeIntegralInRange<SInt16>(-2, 40);
    hose.rank_1_items = in.ConsumeIntegral<SInt16>();
    hose.rank_2_items = in.ConsumeIntegralInRange<SInt16>(-3, 9);
    hose.rank_3_items = in.ConsumeIntegralInRange<SInt16>(-3, 9);
    hose.index_rank = in.ConsumeIntegralInRange<SInt16>(0, 4);
    hose.grid = in.ConsumeBool();
    // Set anew for each input, so that the rank left by an earlier run does not decide this one.
    last_rank1 = in.ConsumeIntegral<SInt16>();
    // Without its pyramid the nozzle is sampled directly.
    Mip* pyramid = w.nozzle->mip;
    if (in.ConsumeBool()) w.nozzle->mip = nullptr;
    // An unset rank uses up only the flag, a set one the flag and four more bytes.
    auto rank = [&] { return in.ConsumeBool() ? kHoseRankUnset : in.ConsumeIntegral<SInt32>(); };
    const SInt32 r1 = rank(), r2 = rank(), r3 = rank();
    const SInt32 angle = in.ConsumeIntegral<SInt32>();
    const SInt32 scale = in.ConsumeBool() ? 0x10000 : in.ConsumeIntegralInRange<SInt32>(-0x10000, 0x80000);
    // Places have 16 fraction bits and run from -60 to 320 pixels, so a cell can straddle an edge
    // of the 260 pixel picture or miss it.
    SInt32 pos[2] = {in.ConsumeIntegralInRange<SInt32>(-60 << 16, (kSide + 60) << 16),
                     in.ConsumeIntegralInRange<SInt32>(-60 << 16, (kSide + 60) << 16)};
    h.drawing_mode = SInt16(in.ConsumeIntegralInRange<int>(1, 3));
    pBSR->mask_mode = SInt8(h.drawing_mode);
    pBSR->masked_target = in.ConsumeBool();
    pBSR->write_transparency = in.ConsumeBool();
    h.mask_kind = SInt16(in.ConsumeIntegralInRange<int>(0, 4));
    // Kind 0 goes with no selected mask, the other kinds with the one entry.
    h.selected_mask = h.mask_kind ? &w.entry : nullptr;
    set_brush_state_opacity(in.ConsumeIntegralInRange<SInt32>(0, 0x10000));
    set_brush_state_grain(in.ConsumeIntegralInRange<SInt32>(0, 0x10000));
    picture* target = in.ConsumeBool() ? static_cast<picture*>(w.doc) : w.lay;
    h.main_drawing_picture = target;
    // Starts empty, so a store that reports success without setting it aborts below. The right and
    // bottom edges are exclusive: 260 still passes.
    Rect changed{};
    if (structured_clone_store(target, pos, r1, r2, r3, angle, scale, &changed, in.ConsumeBool(), hose)) {
        if (changed.top < 0 || changed.left < 0 || changed.bottom > kSide || changed.right > kSide ||
            changed.top >= changed.bottom || changed.left >= changed.right)
            std::abort();
    }
    // The next input reads its pyramid from this field; left null, the Mip would be lost for all
    // later runs.
    w.nozzle->mip = pyramid;
    h.alerts.clear();
    return 0;
}
