/*
 * Checks how fills and clears on a canvas and on a layer are weighted by the selection kept in the
 * top byte of the canvas pixels, where 0 is selected and 255 is not. The fixture writes one row of
 * three mask values, and the tests put equal pixels beneath them, run a fill and read the row
 * back, so differences across the columns come from the mask. In layer pixels the top byte is
 * transparency instead, with 0 opaque. The last test covers the opposite operation, which clears a
 * floater or user mask through the same selection.
 */
#include "editing/selection/MaskedFill.h"

#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "platform/frameworks/ZoziruvaPigments.h"

namespace {

// The float planes keep their values as raw 32-bit words; copying the bytes avoids the undefined
// behaviour of a pointer cast.
UInt32 bits(float f) {
    UInt32 v;
    std::memcpy(&v, &f, 4);
    return v;
}
float real(UInt32 v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// A 12 x 4 document whose row 0 is selected by 0, 128 and 255 in columns 0, 1 and 2, and a
// layer over it at offset (0, 0).
class MaskedFill : public TileStoreTest {
protected:
    void SetUp() override {
        UsePool(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        HostInfoStorage::absorption_table = Zoziruva::getAbsorptionTable();
        HostInfoStorage::density_table = Zoziruva::getDensityTable();
        // Sizes are height first, and rectangles run top, left, bottom, right.
        c = make_picture(4, 12, "", 0x00FFFFFF, false);
        canvas::main_buffer = c;
        c->selection_flags[kSelSelectionActive] = 1;
        const UInt32 mask[3] = {0x00A0A0A0, 0x80A0A0A0, 0xFFA0A0A0};
        RIP_pb_put(c->pd, 0, 0, 3, mask);
        l = make_picture_scrap(4, 12, 0xFF000000);
        l->bounds = {0, 0, 4, 12};
        c->AppendChild(l);
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        dispose_picture(c);
        install_document_services(nullptr);
        HostInfoStorage::absorption_table = nullptr;
        HostInfoStorage::density_table = nullptr;
        TileStoreTest::TearDown();
    }
    // Writes row 0, columns 0 to 2, directly under mask values 0, 128 and 255.
    void Row(picture_database& db, UInt32 a, UInt32 b, UInt32 cc) {
        const UInt32 v[3] = {a, b, cc};
        RIP_pb_put(db, 0, 0, 3, v);
    }
    std::vector<UInt32> Read(picture_database& db) {
        std::vector<UInt32> v(3);
        RIP_pb_get(db, 0, 0, 3, v.data());
        return v;
    }
    void Plane(picture_database& db, UInt32 constant) {
        picture_database::new_database(db, l, 12, 4, constant, 0, false, 0, 0);
        ASSERT_TRUE(db.valid());
    }
    // Row 0, columns 0 to 2, filled with a fully transparent value.
    void Cut() { fill_picture_rect_mask(l, Rect{0, 0, 1, 3}, 0xFF000000, true, false); }
    canvas* c = nullptr;
    layer* l = nullptr;
};

TEST_F(MaskedFill, LayerColourFadesToTransparentUnderTheSelection) {
    Row(l->pd, 0x00112233, 0x00112233, 0x00112233);
    Cut();
    EXPECT_EQ(Read(l->pd), (std::vector<UInt32>{0xFF000000, 0x80112233, 0x00112233}));
    // An already transparent pixel takes the value exactly, selected or not.
    Row(l->pd, 0xFF123456, 0xFF123456, 0xFF123456);
    Cut();
    EXPECT_EQ(Read(l->pd), (std::vector<UInt32>{0xFF000000, 0xFF000000, 0xFF000000}));
}

TEST_F(MaskedFill, CanvasFillsThroughItsOwnMask) {
    // With the third argument false the top byte survives, so filling does not alter the
    // selection.
    fill_picture_rect_mask(c, Rect{0, 0, 1, 3}, 0x00102030, false, false);
    const std::vector<UInt32> paper = Read(c->pd);
    EXPECT_EQ(paper[0], 0x00102030u);        // the selection byte stays
    EXPECT_EQ(paper[2], 0xFFA0A0A0u);        // unselected: unchanged
    EXPECT_EQ(paper[1] >> 24, 0x80u);
    RIP_pb_put(c->pd, 0, 0, 1, std::vector<UInt32>{0x00A0A0A0}.data());
    // With true the top byte is written too: 0x44 replaces the mask value 0 in column 0.
    fill_picture_rect_mask(c, Rect{0, 0, 1, 3}, 0x44556677, true, false);
    EXPECT_EQ(Read(c->pd)[0], 0x44556677u);
    EXPECT_EQ(Read(c->pd)[2], 0xFFA0A0A0u);
}

TEST_F(MaskedFill, EveryExtraPlaneFadesWithTheMask) {
    struct Case {
        const char* what;
        short kind;
        picture_database layer::*plane;
        UInt32 constant, value;
        UInt32 expected[3];
    };
    const UInt32 k = 0x12345000, g = 0xABCD9000;
    // The low half is blended and the high half comes from the old value. The weight is 128 * 257
    // / 4 = 8224 out of 16384, so 0x5000 + 0x2020 = 0x7020 and the pixel becomes 0xABCD7020.
    const SInt32 faded = SInt32(0x5000) + (((SInt32(0x9000) - 0x5000) * (128 * 257 / 4)) >> 14);
    const UInt32 dye = (400u << 20) | (200u << 10) | 100u;
    // The three 10-bit fields scale separately by 128/255 and round down: 400, 200, 100 become
    // 200, 100, 50.
    const UInt32 half_dye = (200u << 20) | (100u << 10) | 50u;
    const Case cases[] = {
        {"impasto depth", kCruiserPicture, &layer::dd, k, g,
         {k, (g & 0xFFFF0000u) | UInt32(faded & 0xFFFF), g}},
        {"watercolour paper dye", kCruiserWatercolor, &layer::dd, 0, dye, {0, half_dye, dye}},
        {"watercolour suspended dye", kCruiserWatercolor, &layer::fd, 0, dye, {0, half_dye, dye}},
        {"watercolour water", kCruiserWatercolor, &layer::wd, 0, bits(1.0f),
         {bits(0.0f), bits(128.0f / 255.0f), bits(1.0f)}},
        {"liquid-ink density", kCruiserLiquidInk, &layer::dd, bits(-0.5f), bits(1.0f),
         {bits(-0.5f), bits(float(1.0 + (-1.5) * (1.0 - 128.0 / 255.0))), bits(1.0f)}},
    };
    for (const Case& t : cases) {
        // The kind decides how a plane's words are read: dd holds depth, dye or float density in
        // different cases. Releasing the planes first keeps one case's data out of the next.
        l->kind = t.kind;
        l->dd.release();
        l->fd.release();
        l->wd.release();
        picture_database& db = l->*t.plane;
        Plane(db, t.constant);
        Row(db, t.value, t.value, t.value);
        Cut();
        const std::vector<UInt32> got = Read(db);
        for (int i = 0; i < 3; ++i) {
            // Liquid ink is picked by kind, not by plane, because dd holds integers in the other
            // cases.
            if (t.plane == &layer::wd || t.kind == kCruiserLiquidInk)
                EXPECT_NEAR(real(got[size_t(i)]), real(t.expected[i]), 1e-6f) << t.what << " " << i;
            else
                EXPECT_EQ(got[size_t(i)], t.expected[i]) << t.what << " " << i;
        }
    }
    // Digital wet paint: gone where selected, thinned by the tables where partly selected.
    l->kind = kCruiserPicture;
    l->dd.release();
    Plane(l->fd, 0);
    Row(l->fd, 0x00806040, 0x00806040, 0x00806040);
    Cut();
    const short* t1 = Zoziruva::getAbsorptionTable();
    const unsigned char* t2 = Zoziruva::getDensityTable();
    // The expectation is built from the installed tables: each channel goes through the first
    // table, is scaled by 128/256, and the result indexes the second.
    const UInt32 thinned = (UInt32(t2[(128 * t1[0x80]) >> 8]) << 16) |
                           (UInt32(t2[(128 * t1[0x60]) >> 8]) << 8) | t2[(128 * t1[0x40]) >> 8];
    EXPECT_EQ(Read(l->fd), (std::vector<UInt32>{0, thinned, 0x00806040}));
}

TEST_F(MaskedFill, ClearsRaiseTransparencyAndChannelValues) {
    const UInt32 mask[2] = {0xC8000000, 0xC8000000};  // 200
    RIP_pb_put(c->pd, 1, 0, 2, mask);
    const UInt32 px[2] = {0x00112233, 0x64112233};
    RIP_pb_put(l->pd, 1, 0, 2, px);
    // The clear takes the larger transparency: 255 - 200 = 55 (0x37) replaces 0, but 0x64 (100)
    // stays.
    clear_floater_mask_frisket(l, Rect{1, 0, 2, 2}, false);
    UInt32 out[2];
    RIP_pb_get(l->pd, 1, 0, 2, out);
    EXPECT_EQ(out[0], 0x37112233u);  // 255 - 200
    EXPECT_EQ(out[1], 0x64112233u);  // already more transparent
    user_mask* m = new_user_mask(c, c, nullptr);
    mask_list_reset();
    clear_mask_frisket(find_mask_entry_from_user_mask(m), Rect{0, 0, 4, 12}, false);
    EXPECT_EQ(load_pixel_mask(c, m, 0, 0), 255);
    // Coordinates here are column first, unlike the row-first pixel calls: column 1 of row 0 has
    // mask 128, giving 255 - 128 = 127.
    EXPECT_EQ(load_pixel_mask(c, m, 1, 0), 127);
    EXPECT_EQ(load_pixel_mask(c, m, 2, 0), 0);
    // A floater made opaque and recoloured keeps to its planes.
    set_floating_picture(c, l);
    clear_floating_selection_mask(c, nullptr);
    // The top byte of this colour is not applied, so the pixel stays opaque after the clear.
    fill_floating_selection(c, nullptr, 0xFF0000FF);
    RIP_pb_get(l->pd, 1, 0, 2, out);
    EXPECT_EQ(out[0], 0x000000FFu);
}

}  // namespace
