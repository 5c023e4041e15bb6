#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PSFilterRunner.h"
#include "plugins/host/PSPlugin.h"
#include "plugins/host/PSPluginCalls.h"
#include "plugins/host/PSPluginRegistry.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginRuns.h"
#include "platform/qd/QDRects.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tests/effects/EffectLayers.h"
#include "tests/support/plugins/PluginTesting.h"

namespace fs = std::filesystem;

namespace {

// The registry's filters make the filter submenus that scripts look their steps up in.
TEST(PSPluginMenus, RegisteredFiltersMakeTheSubmenusPlaybackFinds) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder =
        fs::path(tmp ? tmp : "/tmp") / ("ps-menus-" + std::to_string(getpid())) / "plugins";
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    for (const char* ext : {".so", ".rsrc"})
        fs::copy_file(fs::path(LUMIVAR_TEST_PLUGIN_MODULES) / (std::string("test-ps-invert") + ext),
                      folder / (std::string("test-ps-invert") + ext));
    std::ofstream(folder / kPSPluginListName) << "test-ps-invert.so\n";
    reset_ps_plugins_for_tests();
    reset_ps_filter_menus_for_tests();
    const plugin_run_services saved = run_services();
    load_ps_plugins(folder.string());
    add_ps_filter_menus();
    EXPECT_EQ(nfilters, 1);
    unsigned char text[256];
    ASSERT_TRUE(run_services().filter_menu_title && run_services().filter_item_text);
    ASSERT_TRUE(run_services().filter_menu_title(0, text));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Lumivar Checks");
    ASSERT_TRUE(run_services().filter_item_text(0, 1, text));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "PS Invert");
    EXPECT_FALSE(run_services().filter_item_text(0, 2, text));
    EXPECT_FALSE(run_services().filter_menu_title(1, text));
    // A pick without a document runs nothing.
    EXPECT_EQ(invoke_plugin(2, 1, kFirstFilterMenuID, nullptr), -1);
    EXPECT_EQ(invoke_plugin(2, 2, kFirstFilterMenuID, nullptr), 1);
    reset_ps_filter_menus_for_tests();
    reset_ps_plugins_for_tests();
    nfilters = 0;
    run_services() = saved;
    fs::remove_all(folder.parent_path());
}

// The test modules' inverting filter run on a document through the filter command, registered
// from a folder of its own.
class PSFilterCommand : public ::testing::Test {
protected:
    static constexpr int H = 12, W = 30;
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        folder =
            fs::path(tmp ? tmp : "/tmp") / ("ps-filter-" + std::to_string(getpid())) / "plugins";
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
        for (const char* name : {"test-ps-invert", "test-ps-layer-invert"})
            for (const char* ext : {".so", ".rsrc"})
                fs::copy_file(fs::path(LUMIVAR_TEST_PLUGIN_MODULES) / (std::string(name) + ext),
                              folder / (std::string(name) + ext));
        std::ofstream(folder / kPSPluginListName) << "test-ps-invert.so\ntest-ps-layer-invert.so\n";
        reset_ps_plugins_for_tests();
        load_ps_plugins(folder.string());
        for (const auto& r : ps_plugin_list()) {
            if (r->name == "PS Invert") record = r.get();
            if (r->name == "PS Layer Invert") layer_record = r.get();
        }
        ASSERT_NE(record, nullptr);
        ASSERT_NE(layer_record, nullptr);
        doc = make_picture(H, W, TKVStringUTF8("filtered"), 0, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, Original(x, y));
        saved = ps_plugin_services_installed();
        ps_plugin_services& s = ps_plugin_services_installed();
        s.choose_target = [](canvas* d, bool, ps_filter_target* out) {
            out->target = d;
            out->rect = out->doc_rect = {0, 0, H, W};
            out->masked = d->selection_flags[kSelSelectionActive] != 0;
            out->whole = !out->masked;
            return true;
        };
        s.foreground = [] { return uint32_t(0x00102030); };
        s.background = [] { return uint32_t(0x00F0E0D0); };
    }
    void TearDown() override {
        unsetenv("LUMIVAR_PS_INVERT_FLIP");
        unsetenv("LUMIVAR_PS_INVERT_FAIL");
        ps_plugin_services_installed() = saved;
        if (doc) {
            dispose_undo_queue(&doc->undo_queue);
            dispose_undo_queue(&doc->redo_queue);
            canvas::main_buffer = nullptr;
            dispose_picture(doc);
        }
        reset_ps_plugins_for_tests();
        fs::remove_all(folder.parent_path());
    }
    int32_t Run() { return TPSPlugin(record).DoFilter(doc, nullptr); }
    static UInt32 Original(int x, int y) {
        return UInt32(x * 8) << 16 | UInt32(y * 20) << 8 | 0x40;
    }
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    fs::path folder;
    sPluginInfo* record = nullptr;
    sPluginInfo* layer_record = nullptr;  // the same filter taking a layer's transparency
    canvas* doc = nullptr;
    ps_plugin_services saved;
};

// Every band reads the target as it was before the run, also the bands already written back;
// the block carries the colours the program paints with.
TEST_F(PSFilterCommand, InputComesFromTheTargetBeforeTheRunAndTheColoursAreHandedOver) {
    // Upside down in bands of four rows: the last band reads the rows the first one wrote.
    setenv("LUMIVAR_PS_INVERT_FLIP", "1", 1);
    ASSERT_EQ(Run(), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(Get(x, y) & 0xFFFFFF, ~Original(x, H - 1 - y) & 0xFFFFFF) << x << "," << y;
    const PSFilterRecord& b = ps_filter_block();
    EXPECT_EQ(std::vector<uint16_t>(b.foreground, b.foreground + 3),
              (std::vector<uint16_t>{0x1010, 0x2020, 0x3030}));
    EXPECT_EQ(std::vector<uint16_t>(b.background, b.background + 3),
              (std::vector<uint16_t>{0xF0F0, 0xE0E0, 0xD0D0}));
    undo(false);
    for (int y = 0; y < H; ++y) ASSERT_EQ(Get(5, y), Original(5, y)) << "undone, row " << y;
}

// The busy cursor shows from the run to the end of the redraw and the one that showed before
// comes back after it, as do the floating windows, also when the plug-in fails or the user
// cancels.
TEST_F(PSFilterCommand, TheBusyCursorAndTheFloatingWindowsComeBackWhateverTheResult) {
    static std::vector<std::string> shown;
    const DocumentServices kept = document_services();
    DocumentServices d = kept;
    d.set_cursor = [](int id) { shown.push_back("cursor " + std::to_string(id)); };
    ps_plugin_services_installed().push_cursor = [] { shown.push_back("kept"); };
    ps_plugin_services_installed().pop_cursor = [] { shown.push_back("shown again"); };
    install_document_services(&d);
    ps_plugin_services_installed().refresh = [](canvas*) { shown.push_back("redrawn"); };
    const Rect bounds{40, 40, 120, 200};
    WindowRef palette = nullptr;
    ASSERT_EQ(
        CreateNewWindow(kFloatingWindowClass, kWindowStandardFloatingAttributes, &bounds, &palette),
        noErr);
    ShowWindow(palette);
    const struct {
        const char* fail;  // the selector and its answer
        int32_t result;
        bool inverted;
    } cases[] = {{nullptr, 0, true}, {"1,-128", 128, false}, {"4,-30", -30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail ? c.fail : "no failure");
        if (c.fail)
            setenv("LUMIVAR_PS_INVERT_FAIL", c.fail, 1);
        else
            unsetenv("LUMIVAR_PS_INVERT_FAIL");
        shown.clear();
        const UInt32 before = Get(3, 2) & 0xFFFFFF;
        EXPECT_EQ(Run(), c.result);
        // The cursor is kept before saving for undo, which shows the busy cursor of its own.
        ASSERT_GE(shown.size(), 4u);
        EXPECT_EQ(shown.front(), "kept");
        EXPECT_EQ(std::vector<std::string>(shown.end() - 3, shown.end()),
                  (std::vector<std::string>{"cursor 4", "redrawn", "shown again"}));
        EXPECT_TRUE(IsWindowVisible(palette));
        EXPECT_EQ(Get(3, 2) & 0xFFFFFF, c.inverted ? ~before & 0xFFFFFF : before);
    }
    DisposeWindow(palette);
    install_document_services(&kept);
}

// A stop left over from an earlier operation does not stop the filter as it starts: the run
// clears it, and the plug-in's abort test then sees only the user's own stop.
TEST_F(PSFilterCommand, AStopLeftFromEarlierWorkDoesNotStopTheFilter) {
    const plugin_host_services kept = plugin_services();
    plugin_services().test_abort = [] { return aborted; };
    aborted = true;
    const UInt32 before = Get(3, 2) & 0xFFFFFF;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Get(3, 2) & 0xFFFFFF, ~before & 0xFFFFFF);
    aborted = false;
    plugin_services() = kept;
}

// A filter that leaves the selection to the host changes the selected part, mixes across the
// soft edge and leaves the rest.
TEST_F(PSFilterCommand, TheResultGoesThroughTheSelectionsSoftEdge) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const UInt32 m = x < 10 ? 0 : x >= 20 ? 255 : UInt32((x - 10) * 255 / 10);
            Put(x, y, (Original(x, y) & 0xFFFFFF) | m << 24);
        }
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->selection_state = 0;
    doc->mask_rect = {0, 0, H, W};
    ASSERT_EQ(Run(), 0);
    int mixed = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const UInt32 m = x < 10 ? 0 : x >= 20 ? 255 : UInt32((x - 10) * 255 / 10);
            ASSERT_EQ(Get(x, y) >> 24, m) << "the selection byte stays at " << x << "," << y;
            const UInt32 now = Get(x, y) & 0xFFFFFF, old = Original(x, y) & 0xFFFFFF,
                         fresh = ~old & 0xFFFFFF;
            if (x < 10)
                ASSERT_EQ(now, fresh) << x << "," << y;
            else if (x >= 20)
                ASSERT_EQ(now, old) << x << "," << y << " lies outside the selection";
            else
                mixed += now != old && now != fresh;
        }
    EXPECT_GT(mixed, H * 5) << "the soft edge mixes";
}

// A filter taking a layer's transparency is handed the whole document over a layer smaller
// than it, in a document of several tiles: Undo puts back all it wrote, and the layer's bounds
// cover what it left past them.
TEST_F(PSFilterCommand, OnALayerWhatItWritesPastTheBoundsIsUndoneAndCoveredByThem) {
    constexpr short kH = 100, kW = 150;
    canvas* big = make_picture(kH, kW, TKVStringUTF8("layered"), 0, false);
    ASSERT_NE(big, nullptr);
    canvas::main_buffer = big;
    const Rect area{3, 5, 9, 20};
    static layer* target;
    target = add_coloured_clear_layer(big, area);
    ASSERT_NE(target, nullptr);
    ps_plugin_services_installed().choose_target = [](canvas*, bool, ps_filter_target* out) {
        const Rect& b = target->bounds;
        out->target = target;
        out->rect = {short(b.top - target->origin_v), short(b.left - target->origin_h),
                     short(b.bottom - target->origin_v), short(b.right - target->origin_h)};
        out->doc_rect = b;
        out->to_layer = true;
        out->masked = out->whole = false;
        return true;
    };
    const std::vector<UInt32> before = plane_of(target);
    EXPECT_EQ(TPSPlugin(layer_record).DoFilter(big, nullptr), 0);
    const std::vector<UInt32> after = plane_of(target);
    const PlaneChange change = plane_change(target, before, after, area, kH, kW);
    EXPECT_EQ(change.past_document, 0) << "written past the document";
    EXPECT_EQ(change.outside, kH * kW - 6 * 15) << "the transparency turned over across the document";
    EXPECT_EQ(change.past_bounds, 0) << "content outside the bounds";
    const Rect ran = target->bounds;
    undo(false);
    EXPECT_EQ(plane_of(target), before) << "Undo";
    EXPECT_TRUE(EqualRect(&target->bounds, &area)) << "Undo";
    redo();
    EXPECT_EQ(plane_of(target), after) << "Redo";
    EXPECT_TRUE(EqualRect(&target->bounds, &ran)) << "Redo";
    dispose_undo_queue(&big->undo_queue);
    dispose_undo_queue(&big->redo_queue);
    canvas::main_buffer = doc;
    dispose_picture(big);
}

}  // namespace
