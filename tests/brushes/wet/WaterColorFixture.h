// Documents with watercolour layers on a fresh tile pool and undo pool, a brush variant and a
// paper grain of the test's own bound into the engine's context, and the random table seeded.
#pragma once

#include <cmath>
#include <vector>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/wet/DyePixel.h"
#include "brushes/wet/RandomBuffer.h"
#include "brushes/wet/WaterColorLayer.h"
#include "brushes/wet/WetLayers.h"
#include "document/undo/UndoFixture.h"
#include "platform/core/MacMemory.h"

// The base of all the layer, step and command tests. The context it binds points into the fixture
// itself, so SetUp and TearDown must bracket each use of it.
class WaterColorTest : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        UsePool(60);
        // The service lambdas capture nothing, so they reach the running test through this static.
        // It is set before they are installed.
        current_wc = this;
        DocumentServices s{};
        install_wet_media_document_services(s);
        s.stop_alert = [](short n) {
            current_wc->alerts.push_back(n);
            return short(1);
        };
        s.inval_back = [](canvas*, cruiser*, Rect* r, bool, bool) {
            // A null rectangle is recorded as an empty one, so a call without a rectangle still
            // counts.
            current_wc->invalidated.push_back(r ? *r : Rect{0, 0, 0, 0});
        };
        install_document_services(&s);
        // The whole context is kept and put back in TearDown, because the one used here holds
        // pointers to this fixture's members.
        saved_context = glbLumivar;
        glbLumivar = LumivarGlobalContext{};
        // Capillary flow, grain and wind start at 0, so a test meets only the effects it turns on.
        bdef.wetness = 1.0f;
        bdef.pickup = 0.0f;
        bdef.dry_rate = 0.1f;
        bdef.evaporation_threshold = 0.01f;
        bdef.diffusion_amount = 0.5f;
        bdef.capillary_factor = 0.0f;
        bdef.grain_soak_in = 0.0f;
        bdef.diffuse_direction = 0.0f;
        bdef.diffuse_direction_amount = 0.0f;
        bdef.diffuse_accurate = 0;
        bdef.delayed_diffuse = 0;
        glbLumivar.bdef = &bdef;
        RandomBuffer::Reset(1234);
    }
    void TearDown() override {
        glbLumivar = saved_context;
        cruiser::active_cruiser = nullptr;
        // Disposed after the context is restored, when glbLumivar no longer points at it.
        if (grain_handle) DisposeHandle(grain_handle);
        UndoTest::TearDown();
        current_wc = nullptr;
    }

    // A paper of rows x cols bytes from f(row, column), bound as the current grain.
    template <class F>
    void Paper(short rows, short cols, F f) {
        // Bytes are stored row by row: in a 4 by 4 paper, row 2, column 3 is byte 11. Call this
        // once per test, as TearDown disposes only the last handle.
        grain_handle = NewHandle(Size(rows) * cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) (*grain_handle)[r * cols + c] = char(f(r, c));
        grain[0] = rows;
        grain[1] = cols;
        // The stride equals the column count, so rows follow each other without gaps. Entries 3 to
        // 6 stay 0, which leaves the paper without origin or offset.
        grain[2] = cols;
        glbLumivar.grain_body = &grain_handle;
        glbLumivar.grain_nrows = &grain[0];
        glbLumivar.grain_ncols = &grain[1];
        glbLumivar.grain_x_ncols = &grain[2];
        glbLumivar.grain_row_org = &grain[3];
        glbLumivar.grain_col_org = &grain[4];
        glbLumivar.grain_x_offset = &grain[5];
        glbLumivar.grain_y_offset = &grain[6];
    }

    // A document of h x w with a new watercolour layer made current.
    water_color_layer* DocWithLayer(short h, short w, UInt32 fill = 0x00FFFFFF) {
        // If no layer is made the answer is null and the current layer is left alone, so callers
        // should check before use.
        canvas* c = Doc(h, w, fill);
        water_color_layer* l = water_color_layer::Create(c, false);
        if (l) set_active_cruiser(l);
        return l;
    }

    // Ten bits for each dye: Dye(1, 2, 3) is 1048576 + 2048 + 3. Nothing is masked, so an amount
    // over 1023 would spill into its neighbour.
    static UInt32 Dye(UInt32 c, UInt32 m, UInt32 y) { return (c << 20) | (m << 10) | y; }
    static float Water(water_color_layer* l, int row, int x) {
        float v = 0;
        l->sus_water_get(short(row), short(x), 1, &v);
        return v;
    }
    static void SetWater(water_color_layer* l, int row, int x, float v) {
        l->sus_water_put(short(row), short(x), 1, &v);
    }
    // Total of one dye over both dye planes of the rectangle.
    static long TotalDye(water_color_layer* l, const Rect& r, int shift) {
        // Both planes are added, so dye that settles or is picked up leaves the total as it was.
        // The shift is 20 for cyan, 10 for magenta and 0 for yellow.
        long sum = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                sum += long((Get(l->dd, y, x) >> shift) & 0x3FF) +
                       long((Get(l->fd, y, x) >> shift) & 0x3FF);
        return sum;
    }
    static double TotalWater(water_color_layer* l, const Rect& r) {
        double sum = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) sum += Water(l, y, x);
        return sum;
    }

    BrushDefinition bdef;
    LumivarGlobalContext saved_context{};
    Handle grain_handle = nullptr;
    SInt16 grain[7] = {};
    std::vector<short> alerts;
    std::vector<Rect> invalidated;
    inline static WaterColorTest* current_wc = nullptr;
};
