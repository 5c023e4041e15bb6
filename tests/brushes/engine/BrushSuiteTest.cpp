/*
 * Checks what a plug-in gets from the engine: the parameter block that zvtGetBrushParams fills,
 * and the table of functions that BrushEngine_zvtBrushInit fills. The block is read back by byte
 * offset and not by field name, so a moved or resized field shows up as a failure. The last test
 * calls through the table, then draws a short stroke to see that the engine hands its points to
 * the plug-in's procedures.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "brushes/engine/BrushSuite.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/Jitter.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

using BrushSuite = EngineTest;

// Copies the bytes out because a field need not be aligned for its type: the 32-bit reads below
// include offsets 18, 26 and 30.
UInt16 u16_at(const BrushParams& p, size_t offset) {
    UInt16 v;
    std::memcpy(&v, reinterpret_cast<const UInt8*>(&p) + offset, 2);
    return v;
}
SInt32 s32_at(const BrushParams& p, size_t offset) {
    SInt32 v;
    std::memcpy(&v, reinterpret_cast<const UInt8*>(&p) + offset, 4);
    return v;
}

// Resaturation is stored inverted and bleed directly, both as fractions of 65536: resat 0.25 gives
// 0.75 * 65536 = 49152, bleed 0.5 gives 32768. A full 65536 does not fit in the field and is held
// at 0xFFFF.
TEST_F(BrushSuite, ParamsRoundResaturationAndBleedAsPluginsExpect) {
    struct Case {
        float resat, bleed;
        UInt16 resat_field, bleed_field;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0xFFFF, 0xFFFF},  {0.25f, 0.5f, 49152, 32768}, {1.0f, 0.0f, 0, 0},
        {-0.5f, 2.0f, 0xFFFF, 0xFFFF}, {1.5f, -0.5f, 0, 0},  // out of range: held, not wrapped
    };
    for (const Case& c : cases) {
        host.bdef.resat = c.resat;
        host.bdef.bleed = c.bleed;
        BrushParams p;
        // The fill makes a byte that the call never wrote differ from one that it set to zero.
        std::memset(&p, 0xAB, sizeof p);
        ASSERT_EQ(zvtGetBrushParams(&p), kBrushNoErr);
        EXPECT_EQ(u16_at(p, 110), c.resat_field) << c.resat;
        EXPECT_EQ(u16_at(p, 112), c.bleed_field) << c.bleed;
        // The two padding bytes keep whatever the plug-in had there.
        EXPECT_EQ(reinterpret_cast<UInt8*>(&p)[25], 0xAB);
        EXPECT_EQ(reinterpret_cast<UInt8*>(&p)[103], 0xAB);
    }
}

TEST_F(BrushSuite, ParamsCarryTheBrushAndStateAtTheirOffsets) {
    host.BSR.cur_color = 0x00123456;
    host.BSR.mask_mode = -2;
    host.BSR.opacity = 0x8000;
    host.bdef.radius_log = 1.5f;
    host.bdef.base_angle = -0.25f;
    host.bdef.profile = 0x12345;
    host.bdef.behavior_flags = 0xABCD1234;
    host.bdef.turn = 3.0e9f;  // beyond 16.16: held to the largest value
    host.bdef.clone_sample = true;
    host.bdef.stroke_type = 11;
    host.bdef.tapering_resat = true;
    BrushParams p{};
    ASSERT_EQ(zvtGetBrushParams(&p), kBrushNoErr);
    EXPECT_EQ(s32_at(p, 0), 0x00123456);
    EXPECT_EQ(SInt16(u16_at(p, 16)), -2);
    EXPECT_EQ(s32_at(p, 18), 0x8000);
    EXPECT_EQ(reinterpret_cast<UInt8*>(&p)[23], 1);
    EXPECT_EQ(s32_at(p, 26), 0x18000);
    EXPECT_EQ(s32_at(p, 30), -16383);  // trunc(-16384 + 0.5), towards zero
    // The 16-bit fields keep the low half of wider values: 0x12345 becomes 0x2345, and flags above
    // bit 15 do not reach the plug-in.
    EXPECT_EQ(u16_at(p, 38), 0x2345);
    EXPECT_EQ(u16_at(p, 66), 0x1234);
    EXPECT_EQ(u16_at(p, 122), 1);
    EXPECT_EQ(s32_at(p, 132), 0x7FFFFFFF);
    EXPECT_EQ(u16_at(p, 136), 11);
    EXPECT_EQ(zvtGetBrushParams(nullptr), kBrushParamErr);
}

void plugin_update(picture*, Rect*, void*) {}
// These counters are not reset anywhere, so another test that uses the same procedures would have
// to compare differences.
int g_first = 0, g_next = 0, g_end = 0;
void plugin_first(picture*, BrushTrackingState*) { ++g_first; }
void plugin_next(BrushTrackingState*) { ++g_next; }
void plugin_end() { ++g_end; }

TEST_F(BrushSuite, TheSuiteReachesTheEngineAndLeavesTheHostsSlots) {
    AIBrushSuite s;
    // Zeroing first makes a slot that the engine does not fill read as null, which the checks
    // below depend on.
    std::memset(&s, 0, sizeof s);
    // The cast only yields a recognisable address for the slot; it is compared and must not be
    // called through this type.
    auto host_slot = reinterpret_cast<SInt32 (*)(void*, const AddBrushData*)>(&plugin_end);
    s.add_brush = host_slot;
    BrushEngine_zvtBrushInit(&s);
    EXPECT_EQ(s.add_brush, host_slot);
    EXPECT_EQ(s.track, nullptr);
    EXPECT_EQ(s.zvtSetBrushEnables, nullptr);
    // Every engine slot is filled.
    void* slots[35];
    // Copies the table into an array so that it can be indexed. The array must hold sizeof s
    // bytes, so a slot added to AIBrushSuite needs a larger array and loop bound.
    std::memcpy(slots, &s, sizeof s);
    for (int i = 1; i < 35; ++i)
        if (i != 18 && i != 30 && i != 32) {
            EXPECT_NE(slots[i], nullptr) << i;
        }

    // The picture update procedure is the plug-in's until the method's procedures are set again.
    BrushUpdateProc proc = nullptr;
    EXPECT_EQ(s.zvtSetPictureUpdateProc(plugin_update), kBrushNoErr);
    EXPECT_EQ(s.zvtGetPictureUpdateProc(&proc), kBrushNoErr);
    EXPECT_EQ(proc, &plugin_update);
    // Installing the method's procedures again overwrites the plug-in's update procedure, so a
    // plug-in has to set it after that step, not before.
    set_standard_store_level_procs();
    s.zvtGetPictureUpdateProc(&proc);
    EXPECT_NE(proc, &plugin_update);
    EXPECT_NE(proc, nullptr);
    EXPECT_EQ(s.set_wet_undo_context(&proc), kBrushNoErr);

    // After set_general_procs the stroke's points go to the plug-in's procedures.
    EXPECT_EQ(s.set_general_procs(plugin_first, plugin_next, plugin_end), kBrushNoErr);
    BrushSavePnt pt{0x100000, 0x100000, 1, 0x10000, 0, 0, 0, 0};
    StrokeParams params{};
    StructuredCloneParams clone{};
    BrushEngine_brush_first_point(&pt, params, clone, false);
    pt.h += 0x80000;
    BrushEngine_brush_next_point(&pt, params, clone, false);
    BrushEngine_brush_draw_end();
    EXPECT_EQ(g_first, 1);
    EXPECT_EQ(g_next, 1);
    EXPECT_EQ(g_end, 1);
    s.set_general_procs(nullptr, nullptr, nullptr);
}

}  // namespace
