/*
 * Checks the pictures, masks and palette objects made from one small layer whose six pixels are
 * known. The fixture builds that layer and installs services that record stop alerts. Each test
 * then converts the layer or a small grain and compares the result pixel by pixel. Objects made on
 * the way join the fixture's palette list, and TearDown frees those still there before it disposes
 * of the layer.
 */
#include "palettes/classic/LayerPictures.h"

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "commands/menus/WindowMenu.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/RadioIcons.h"
#include "palettes/classic/PaletteObject.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

// At file scope because the alert lambda captures nothing; it outlives each test, so SetUp empties
// it.
std::vector<short> g_alerts;

class LayerPictures : public TileStoreTest {
protected:
    void SetUp() override {
        UsePool(20);
        g_alerts.clear();
        services.stop_alert = [](short n) { g_alerts.push_back(n); };
        install_classic_palette_services(&services);
        // A 3 by 2 layer placed at (20, 10) of its document, its plane holding its pixels at 0, 0.
        l = make_picture_scrap(2, 3, 0);
        ASSERT_NE(l, nullptr);
        // The top byte is the transparency. All six differ there and in colour, so a swapped row
        // or column shows up.
        const std::vector<UInt32> row0 = {0x00112233, 0x80445566, 0xFF778899};
        const std::vector<UInt32> row1 = {0x01AABBCC, 0x02DDEEFF, 0x03000000};
        RIP_pb_put(l->pd, 0, 0, 3, row0.data());
        RIP_pb_put(l->pd, 1, 0, 3, row1.data());
        // The order is top, left, bottom, right: 12 - 10 gives 2 rows and 23 - 20 gives 3 columns.
        l->bounds = {10, 20, 12, 23};
        l->origin_v = 10;
        l->origin_h = 20;
        l->name = std::string("Swatch");
    }
    void TearDown() override {
        // Done here so that the limit set by a test is lifted even when a failed ASSERT leaves
        // that test early.
        TestSetMemoryLimit(-1);
        // The list is a ring through its head, so it is empty when the head's next is the head
        // itself.
        while (owner.objects.next != &owner.objects) {
            TQueue* e = owner.objects.next;
            // Unlinked before the delete, so the head moves on and the loop never reads a freed
            // element.
            TQueue::Remove(e);
            delete static_cast<palette_obj*>(e);
        }
        install_interface_grain(nullptr);
        install_classic_palette_services(nullptr);
        // This global may still point at the layer, so it is cleared before the layer goes.
        clone_source = nullptr;
        dispose_picture_scrap(l);
        TileStoreTest::TearDown();
    }
    // Copies the pixels row after row, so the one at row r, column c has index r * width + c. The
    // copy stays valid after the picture is disposed of.
    static std::vector<UInt32> Pixels(pic_handle pic) {
        return std::vector<UInt32>(pic_pixels(pic), pic_pixels(pic) + pic_height(pic) * pic_width(pic));
    }
    ClassicPaletteServices services;
    layer* l = nullptr;
    palette owner;
};

TEST_F(LayerPictures, ALayersPixelsAndTransparencyComeFromItsOwnCoordinates) {
    pic_handle pic = buffer_to_pic(l);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic_height(pic), 2);
    EXPECT_EQ(pic_width(pic), 3);
    EXPECT_EQ(Pixels(pic), (std::vector<UInt32>{0x00112233, 0x80445566, 0xFF778899, 0x01AABBCC, 0x02DDEEFF, 0x03000000}));
    dispose_pic(pic);
    pic_handle mask = mask_to_pic8(l);
    ASSERT_NE(mask, nullptr);
    // Each mask byte is its pixel's top byte unchanged: 0x80445566 gives 0x80.
    EXPECT_EQ(std::vector<UInt8>(pic8_pixels(mask), pic8_pixels(mask) + 6), (std::vector<UInt8>{0, 0x80, 0xFF, 1, 2, 3}));
    dispose_pic(mask);
    EXPECT_EQ(buffer_to_pic(nullptr), nullptr);
    EXPECT_EQ(current_pattern_to_pic(), nullptr);  // no clone source
    clone_source = l;
    pic = current_pattern_to_pic();
    ASSERT_NE(pic, nullptr);
    // Index 4 is row 1, column 1, since 1 * 3 + 1 = 4.
    EXPECT_EQ(pic_pixels(pic)[4], 0x02DDEEFFu);
    dispose_pic(pic);
}

TEST_F(LayerPictures, TheGrainIsTintedBetweenTwoColoursOrKeptAsItsValues) {
    EXPECT_EQ(current_texture_to_pic(0, 0xFFFFFF), nullptr);  // no grain
    // Static, so the row lambda can read it without a capture.
    static const UInt8 grain[2][2] = {{0, 255}, {128, 64}};
    InterfaceGrain g;
    g.rows = [] { return short(2); };
    g.columns = [] { return short(2); };
    g.row = [](short row, short count, UInt8* out) { std::copy(grain[row], grain[row] + count, out); };
    install_interface_grain(&g);
    pic_handle tinted = current_texture_to_pic(0x00000000, 0xFF204080);
    ASSERT_NE(tinted, nullptr);
    const std::vector<UInt32> p = Pixels(tinted);
    EXPECT_EQ(p[0], 0x00000000u);  // grain 0: the first colour
    EXPECT_EQ(p[1], 0x00204080u);  // grain 255: the second, its transparency cleared
    // Grain 128 mixes the two colours; only its cleared top byte is checked, not how the mix
    // rounds.
    EXPECT_EQ(p[2] & 0xFF000000u, 0u);
    dispose_pic(tinted);
    pic_handle values = current_texture_to_pic8();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(std::vector<UInt8>(pic8_pixels(values), pic8_pixels(values) + 4), (std::vector<UInt8>{0, 255, 128, 64}));
    dispose_pic(values);
}

TEST_F(LayerPictures, ObjectsMadeFromALayerTakeItsPixels) {
    auto* menu = static_cast<rect_picture_menu_object*>(add_layer_object(&owner, nullptr, nullptr, kTypePictureMenu, 5, l, false, false));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(EqualRect(&menu->rect, &l->bounds));
    // A Pascal string: the first byte holds the length, here 6, and the characters follow it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(menu->name + 1), menu->name[0]), "Swatch");
    ASSERT_NE(menu->picture, nullptr);
    EXPECT_EQ(Pixels(menu->picture)[1], 0x80445566u);
    auto* flat = static_cast<rect_flat_color_object*>(add_layer_object(&owner, nullptr, nullptr, kTypeFlatColor, 6, l, false, false));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->colour, 0x00112233u);  // the layer's top-left pixel
    EXPECT_EQ(flat->second_colour, 0u);
    EXPECT_EQ(flat->split, 0);
    auto* shadow = static_cast<shaped_shadow_object*>(add_layer_object(&owner, nullptr, nullptr, kTypeShapedShadow, 7, l, false, false));
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(shadow->picture, nullptr);
    EXPECT_EQ(pic8_pixels(shadow->picture)[2], 0xFF);
    // A program-drawn square holds one blank picture of the layer's size, and gives back all it
    // took when it goes.
    // Counted against a limit, the memory held is exact.
    TestSetMemoryLimit(Size(1) << 40);
    // Read once the limit is set and the three earlier objects exist, so later differences come
    // from the objects made below alone.
    const long free = FreeMem();
    auto* program = static_cast<rect_program_object*>(add_layer_object(&owner, nullptr, nullptr, kTypeRectProgram, 9, l, false, false));
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->picture, nullptr);
    EXPECT_EQ(pic_height(program->picture), 2);
    EXPECT_EQ(pic_width(program->picture), 3);
    // Taken off the list by hand, or TearDown would delete it a second time.
    TQueue::Remove(program);
    delete program;
    EXPECT_EQ(FreeMem(), free);
    // A blank two-picture icon holds its two blank pictures and nothing more.
    auto* icon = static_cast<rect_rb_icon_X_object*>(add_layer_object(&owner, nullptr, nullptr, kTypeRadioIconX, 10, l, true, false));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->picture, nullptr);
    ASSERT_NE(icon->second_picture, nullptr);
    EXPECT_NE(icon->second_picture, icon->picture);
    EXPECT_EQ(pic_width(icon->second_picture), 3);
    // The icon is still alive here, so the drop must equal its two picture handles exactly.
    EXPECT_EQ(FreeMem(), free - GetHandleSize(icon->picture) - GetHandleSize(icon->second_picture));
    // Checked before the layer loses its pixels, so the alert expected at the end can only come
    // from that last case.
    EXPECT_TRUE(g_alerts.empty());
    // A layer without pixels gives the object no picture, and stop alert 11.
    RIP_dispose_database(l->pd);
    auto* bare = static_cast<rect_picture_object*>(add_layer_object(&owner, nullptr, nullptr, kTypeRectPicture, 8, l, false, false));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->picture, nullptr);
    EXPECT_EQ(g_alerts, (std::vector<short>{11}));
}

}  // namespace
