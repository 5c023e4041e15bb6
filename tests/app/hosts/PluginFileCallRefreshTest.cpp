// What the document shows after a file-format plug-in's call has ended without failing.
#include <gtest/gtest.h>

#include <string>

#include "app/hosts/PluginsHost.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/DocumentFixture.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"

namespace {

class PluginFileCallRefresh : public DocumentTest {};

TEST_F(PluginFileCallRefresh, GroupsComeBackAroundTheirMembersAtEveryDepth) {
    canvas* doc = Current(80, 120);
    ASSERT_NE(doc, nullptr);
    const Rect stale{0, 0, 1, 1};
    cruiser_group* outer = make_empty_cruiser_group(&stale, TKVStringUTF8("outer"));
    cruiser_group* inner = make_empty_cruiser_group(&stale, TKVStringUTF8("inner"));
    ASSERT_TRUE(outer && inner);
    layer* a = make_picture_scrap(10, 20, 0xFFFF0000u);
    layer* b = make_picture_scrap(5, 5, 0xFF00FF00u);
    ASSERT_TRUE(a && b);
    // Where a plug-in left them, moved through the suites without their groups following.
    a->bounds = Rect{30, 40, 40, 60};
    b->bounds = Rect{60, 90, 65, 95};
    inner->AppendChild(b);
    outer->AppendChild(a);
    outer->AppendChild(inner);
    doc->AppendChild(outer);

    EXPECT_TRUE(refresh_after_plugin_file_call(false));
    EXPECT_EQ(inner->bounds.top, 60);
    EXPECT_EQ(inner->bounds.right, 95);
    EXPECT_EQ(outer->bounds.top, 30);
    EXPECT_EQ(outer->bounds.left, 40);
    EXPECT_EQ(outer->bounds.bottom, 65);
    EXPECT_EQ(outer->bounds.right, 95);
    EXPECT_EQ(outer->origin_h, 40);
    dispose_picture(doc);
}

// A lens layer's plug-in: what it must render again is the whole change.
AIErr lens_entry(const char* selector, void* message) {
    if (std::string(selector) == ai_selector::kFloaterUpdateRect) {
        auto* m = static_cast<PFloaterUpdateMessage*>(message);
        *m->update = *m->changed;
    }
    return kNoErr;
}

TEST_F(PluginFileCallRefresh, EveryLensLayerIsToldTheWholeDocumentChanged) {
    canvas* doc = Current(80, 120);
    ASSERT_NE(doc, nullptr);
    code_module module{};
    module.entry = lens_entry;
    AI_plugin_instance kind{};
    kind.owner = &module;
    kind.kind = kEntryFloater;
    cruiser_plugin* lens = pf_allocate();
    ASSERT_TRUE(make_plugin_floater_picture(lens, 20, 30));
    lens->bounds = Rect{10, 10, 30, 40};
    lens->origin_v = 10;
    lens->origin_h = 10;
    lens->plugin_flags = kPluginLens;
    lens->plugin_instance = &kind;
    lens->plugin_canvas = doc;
    lens->interest_rect = Rect{0, 0, 20, 30};
    ++lensCount;
    doc->AppendChild(lens);

    EXPECT_TRUE(refresh_after_plugin_file_call(false));
    // In the layer's own coordinates: the document's whole area seen from its origin.
    EXPECT_EQ(lens->update_rect.top, -10);
    EXPECT_EQ(lens->update_rect.left, -10);
    EXPECT_EQ(lens->update_rect.bottom, 70);
    EXPECT_EQ(lens->update_rect.right, 110);
    remqueue(&lens->link);
    lens->plugin_instance = nullptr;
    --lensCount;
    delete lens;
    dispose_picture(doc);
}

TEST_F(PluginFileCallRefresh, WithoutADocumentNothingIsRefreshed) {
    EXPECT_FALSE(refresh_after_plugin_file_call(true));
}

// The dynamic-layer palette's controls reach the layers palette's operations of the same role:
// the opacity set and then applied, the method set, the layer moved in the stack.
TEST(DynamicLayerPalette, ItsControlsAreTheLayersPalettesOwn) {
    static std::vector<std::string> calls;
    calls.clear();
    install_operation("set_composite_method", +[](short m) { calls.push_back("method " + std::to_string(m)); });
    install_operation("set_floater_opacity", +[](long v) { calls.push_back("opacity " + std::to_string(v)); });
    install_operation("opacity_floating_respond_proc", +[] { calls.push_back("apply opacity"); });
    for (const char* name : {"front_btn_proc", "back_btn_proc", "forwards_btn_proc", "backwards_btn_proc"})
        install_operation(name, +[] { calls.push_back("stack"); });
    install_dynamic_layer_palette_controls();
    EXPECT_TRUE(call_operation("pf_set_composite_method", short(3)));
    EXPECT_TRUE(call_operation("pf_set_opacity", long(0x8000)));
    for (const char* name : {"pf_front_btn_proc", "pf_back_btn_proc", "pf_forwards_btn_proc", "pf_backwards_btn_proc"})
        EXPECT_TRUE(call_operation(name)) << name;
    EXPECT_EQ(calls, (std::vector<std::string>{"method 3", "opacity 32768", "apply opacity", "stack", "stack",
                                               "stack", "stack"}));
    legacy_operations::clear();
}

}  // namespace
