#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "SourceTree.h"
#include "brushes/wet/WaterColorLayer.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/PaletteContextMenu.h"
#include "document/DocumentFixture.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeMaker.h"
#include "editing/shapes/ShapePoints.h"
#include "document/undo/UndoPerform.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PalettedBuddy.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "document/DocumentServices.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/text/TextSettings.h"
#include "tools/selector/ToolSelector.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/LayersPanel.h"
#include "palettes/panels/PaletteUtilities.h"
#include "palettes/panels/ThumbListSettings.h"
#include "platform/events/EventTestSupport.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TickClock.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/Controls.h"
#include "scripts/ScriptTestSupport.h"
#include "window/display/Monitors.h"

namespace {

// A document whose stack, top first, is: top, preview (private), outer (open group) holding
// inner (open group) holding deep, bottom.
class LayerList : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(40, 40);
        dont_flo_reset = true;
        bottom = Add(doc, "bottom");
        outer = Group(doc, "outer");
        inner = Group(outer, "inner");
        deep = Add(inner, "deep");
        preview = static_cast<layer*>(Add(doc, "preview"));
        preview->setPrivate(true);
        top = Add(doc, "top");
    }
    void TearDown() override {
        FloatersThumbnailModeChange(1);
        dont_flo_reset = false;
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    cruiser* Add(cruiser_group* into, const char* name) {
        layer* l = make_picture_scrap(10, 10, 0xFF000000);
        l->name = TKVStringUTF8(name);
        l->bounds = Rect{0, 0, 10, 10};
        into->AppendChild(l);
        return l;
    }
    cruiser_group* Group(cruiser_group* into, const char* name) {
        cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8(name));
        g->group_open = 1;
        into->AppendChild(g);
        return g;
    }
    canvas* doc = nullptr;
    cruiser *top, *deep, *bottom;
    layer* preview;
    cruiser_group *outer, *inner;
    CFloThumbList list;
};

TEST_F(LayerList, RowsFollowTheIndexSpaceWithoutPrivateLayers) {
    // top, preview, outer, inner, deep, bottom and the canvas.
    EXPECT_EQ(list.GetLastIndex(), 7);
    EXPECT_EQ(list.GetDisplayableItemCount(), 6);
    EXPECT_FALSE(list.IsItemDisplayable(1));
    EXPECT_EQ(list.GetFloatingPictureIndex(1), 2);  // outer, below top
    const Rect area{0, 0, 200, 120};
    unsigned char tip[64];
    ASSERT_TRUE(list.ToolTipText(area, Point{short(38 * 1 + 5), 50}, tip));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tip + 1), tip[0]), "outer");
    EXPECT_EQ(list.GetItemAtPoint(area, Point{199, 50}), -1);  // the frame's last row
    // Closing a group takes its members' rows away.
    outer->group_open = 0;
    EXPECT_EQ(list.GetLastIndex(), 5);
}

TEST_F(LayerList, NestedThumbnailsAreIndentedAndTheListStaysWithinItsRows) {
    FloatersThumbnailModeChange(2);
    EXPECT_EQ(list.GetItemHeight(), 70);
    deep->nest_level = 3;
    const Rect row{0, 10, 70, 300};
    EXPECT_EQ(list.GetLayerThumbnailRect(deep, row).left, 10 + 166);
    EXPECT_EQ(list.GetLayerMaskThumbnailRect(deep, row).left, 10 + 166 + 70);
    // Six rows of 70 pixels; a list room for four pulls the first row up to 2.
    doc->first_visible_row = 4;
    list.OnResizeHeight(280);
    EXPECT_EQ(doc->first_visible_row, 2);
    list.OnResizeHeight(1000);
    EXPECT_EQ(doc->first_visible_row, 0);
}

TEST_F(LayerList, ASelectedRowIsHighlightedAndRowsAreParted) {
    FloatersThumbnailModeChange(0);
    EXPECT_EQ(list.GetItemHeight(), 20);
    GWorldPtr world = nullptr;
    const Rect r{0, 0, 160, 120};
    ASSERT_EQ(NewGWorld(&world, 32, &r), noErr);
    GrafPtr saved = CurrentPort();
    SetPort(world);
    top->selected = 1;
    list.OnDraw(nullptr, r);
    auto at = [&](short h, short v) { return GetPixel32(*GetGWorldPixMap(world), h, v) & 0xFFFFFF; };
    EXPECT_EQ(at(60, 10), GetHighlightColor());  // the top row, selected
    EXPECT_EQ(at(60, 20), 0x808080u);            // the line above the second row
    EXPECT_EQ(at(115, 30), 0xFFFFFFu);           // the second row, not selected
    SetPort(saved);
    DisposeGWorld(world);
}

TEST_F(LayerList, ThePaletteKitMakesTheListForItsCategoryAndAPressPicksARow) {
    install_layer_list_operations();
    FloatersThumbnailModeChange(0);  // rows of 20
    const Rect area{0, 0, 100, 120};
    CPalettedBuddy* buddy = create_buddy(nullptr, reinterpret_cast<const unsigned char*>("\x0c" "Floater List"), area);
    ASSERT_NE(dynamic_cast<CFloThumbList*>(buddy), nullptr);
    EXPECT_EQ(gnFloListHeight, 100);
    EXPECT_EQ(create_buddy(nullptr, reinterpret_cast<const unsigned char*>("\x04" "None"), area), nullptr);
    // The list's scroll bar finds its procedures by the same name.
    const auto* bar_name = reinterpret_cast<const unsigned char*>("\x0c" "Floater List");
    EXPECT_NE(sb_metrics_proc_dispatcher(bar_name), nullptr);
    EXPECT_NE(sb_hit_proc_dispatcher(bar_name), nullptr);
    buddy->OnHit(nullptr, area, Point{25, 50}, 0, 0);  // the second row: outer
    EXPECT_EQ(doc->floating_picture, outer);
    unsigned char tip[64] = {5};
    buddy->OnToolTip(area, Point{99, 50}, tip);  // below the rows
    EXPECT_EQ(tip[0], 0);
    delete buddy;
    // A flowing watercolour layer animates its row's icon through the list.
    EXPECT_NE(water_color_layer::flow_indicator, nullptr);
}

// While a watercolour layer's paint flows, its row alone is redrawn with the animation's frame
// in place of the resting icon; the next whole drawing shows the resting icon again, and a row
// scrolled out of the list is not drawn.
TEST_F(LayerList, AFlowingWatercolourRowShowsTheFrameItIsGiven) {
    const ResFileRefNum file = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(file, kResFileNotOpened);
    top->kind = kCruiserWatercolor;
    GWorldPtr world = nullptr, expected = nullptr;
    const Rect r{0, 0, 120, 160};  // three rows of 38
    ASSERT_EQ(NewGWorld(&world, 32, &r), noErr);
    ASSERT_EQ(NewGWorld(&expected, 32, &r), noErr);
    GrafPtr saved = CurrentPort();
    const Rect inner{r.top, r.left, short(r.bottom - 1), short(r.right - 1)};
    const Rect icon = CFloThumbList::kind_picture_rect(list.row_rect(0, inner));
    auto pixels = [&](GWorldPtr w, const Rect& area) {
        std::vector<UInt32> out;
        for (short v = area.top; v < area.bottom; ++v)
            for (short h = area.left; h < area.right; ++h)
                out.push_back(GetPixel32(*GetGWorldPixMap(w), h, v) & 0xFFFFFF);
        return out;
    };
    SetPort(expected);
    PaintRect(nullptr, icon, 0xFFFFFF, false);
    DrawPikt(145, icon, icon, nullptr);
    SetPort(world);
    list.OnDraw(nullptr, r);
    const auto resting = pixels(world, icon);
    ASSERT_NE(resting, pixels(expected, icon));
    list.OnWaterColorFlow(nullptr, r, 145, 0);
    EXPECT_EQ(pixels(world, icon), pixels(expected, icon));
    list.OnDraw(nullptr, r);
    EXPECT_EQ(pixels(world, icon), resting);
    const auto whole = pixels(world, r);
    doc->first_visible_row = 1;
    list.OnWaterColorFlow(nullptr, r, 145, 0);  // above the first row shown
    list.OnWaterColorFlow(nullptr, r, 145, 4);  // below the last
    EXPECT_EQ(pixels(world, r), whole);
    SetPort(saved);
    DisposeGWorld(world);
    DisposeGWorld(expected);
    CloseResFile(file);
}

// A row's tooltip, asked where the pointer rests low in the row, lies at that row's height right
// of the list at every row height: it hides none of the rows.
TEST_F(LayerList, ARowsTooltipHidesNoRowBelowIt) {
    Monitors::instance().recalculate();
    set_palette_windows_enabled(true);
    static const unsigned char kName[] = "\x06" "Layers";
    palette* p = add_palette(kName, Rect{0, 0, 300, 200}, 1, 0, 0, false);
    ASSERT_NE(p, nullptr);
    MoveWindow(p->window, 200, 200, false);
    ShowWindow(p->window);
    static const unsigned char kList[] = "\x0c" "Floater List";
    const Rect area{10, 10, 290, 190};
    auto* o = dynamic_cast<quickdraw_rect_object*>(add_object(p, nullptr, nullptr, kTypeQDrawRect, 1, area, kList, false, false));
    ASSERT_NE(o, nullptr);
    delete o->buddy;
    o->buddy = new CFloThumbList;
    const Rect content = ContentOf(p->window);
    for (short mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        FloatersThumbnailModeChange(mode);
        const short h = list.GetItemHeight();
        // The second row, the pointer two pixels above its foot.
        const Point at{short(area.top + 2 * h - 2), 60};
        WindowRef w = show_tool_tip(p, at);
        ASSERT_NE(w, nullptr);
        Rect tip;
        GetWindowBounds(w, kWindowStructureRgn, &tip);
        DisposeWindow(w);
        EXPECT_GE(tip.top, content.top + area.top + h) << "above its row";
        EXPECT_LE(tip.bottom, content.top + area.top + 2 * h) << "over the row below";
        EXPECT_GE(tip.left, content.left + area.right) << "over the list";
    }
    dispose_all_palettes();
}

// The flowing watercolour's frame reaches the layers palette's list only while the palette
// is shown open: folded to its collapsed size the list is not on screen, and nothing is drawn.
TEST_F(LayerList, AFlowingWatercolourFrameIsNotDrawnIntoAFoldedPalette) {
    const ResFileRefNum file = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(file, kResFileNotOpened);
    install_layer_list_operations();
    ASSERT_NE(water_color_layer::flow_indicator, nullptr);
    Monitors::instance().recalculate();
    set_palette_windows_enabled(true);
    static const unsigned char kName[] = "\x06" "Layers";
    palette* p = add_palette(kName, Rect{0, 0, 300, 200}, 1, 0, 0, false);
    ASSERT_NE(p, nullptr);
    ShowWindow(p->window);
    static const unsigned char kList[] = "\x0c" "Floater List";
    const Rect area{10, 10, 130, 170};
    auto* o = dynamic_cast<quickdraw_rect_object*>(add_object(p, nullptr, nullptr, kTypeQDrawRect, 1, area, kList, false, false));
    ASSERT_NE(o, nullptr);
    delete o->buddy;
    auto* shown = new CFloThumbList;
    o->buddy = shown;
    insert_into_update_array(192, o);
    FloatersThumbnailModeChange(1);
    gnFloListHeight = short(area.bottom - area.top);
    top->kind = kCruiserWatercolor;
    const Rect icon = CFloThumbList::kind_picture_rect(
        shown->row_rect(0, Rect{area.top, area.left, short(area.bottom - 1), short(area.right - 1)}));
    const auto drawn = [&] {
        SetPortWindowPort(p->window);
        PaintRect(nullptr, icon, 0xFFFFFF, false);
        water_color_layer::flow_indicator(reinterpret_cast<water_color_layer*>(top), 145, 0);
        SetPortWindowPort(p->window);
        for (short v = icon.top; v < icon.bottom; ++v)
            for (short h = icon.left; h < icon.right; ++h) {
                RGBColor c;
                GetCPixel(h, v, &c);
                if ((c.red >> 8) != 0xFF || (c.green >> 8) != 0xFF || (c.blue >> 8) != 0xFF) return true;
            }
        return false;
    };
    const struct {
        UInt8 collapsed;
        bool drawn;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.collapsed));
        p->collapsed = c.collapsed;
        EXPECT_EQ(drawn(), c.drawn);
    }
    remove_from_update_array(192, o);
    dispose_all_palettes();
    CloseResFile(file);
}

TEST_F(LayerList, TheScrollBarStepsAndPagesTheFirstRowWithinTheList) {
    FloatersThumbnailModeChange(0);
    gnFloListHeight = 40;  // two rows of six
    unsigned long minimum = 9, total = 0, offset = 9, page = 0;
    flo_scroll_values(&minimum, &total, &offset, &page);
    EXPECT_EQ(minimum, 0u);
    EXPECT_EQ(total, 6u);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(page, 2u);

    WMResetForTests();
    TestResetEvents();
    SetScreenSize(1024, 768, 20);
    WindowRef w = nullptr;
    Rect content{100, 100, 300, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &w), noErr);
    ShowWindow(w);
    SetPortWindowPort(w);
    const Rect r{0, 280, 200, 296};
    ControlRef bar = nullptr;
    ASSERT_EQ(CreateScrollBarControl(w, &r, 0, 0, SInt32(total - page), 2, false, nullptr, &bar), noErr);
    struct Case {
        Point at;       // local to the window
        short first;    // the first row after the click
    } cases[] = {
        {{195, 288}, 1},  // down arrow
        {{195, 288}, 2},
        {{5, 288}, 1},    // up arrow
        {{180, 288}, 3},  // page down: a page of 2, the rows of the list hold
        {{180, 288}, 4},  // clamped at the end
        {{30, 288}, 2},   // page up
    };
    for (const Case& c : cases) {
        ClickWith(FeedMouse, Point{short(c.at.v + 100), short(c.at.h + 100)}, {}, 0);
        EventRecord e;
        ASSERT_TRUE(GetNextEvent(mDownMask, &e));
        EXPECT_TRUE(flo_scroll_track(bar, c.at));
        EXPECT_EQ(doc->first_visible_row, c.first) << c.at.v;
        EXPECT_EQ(GetControlValue(bar), c.first);
        FlushEvents(everyEvent, 0);
    }
    EXPECT_FALSE(flo_scroll_track(bar, Point{5, 10}));  // off the bar
    KillControls(w);
    DisposeWindow(w);
    WMResetForTests();
    TestResetEvents();
}

}  // namespace

namespace {

TEST(LayerListClicks, ADoubleClickIsASecondClickOnTheSameRowSoonAndNearby) {
    struct Case {
        const char* what;
        UInt32 later;  // ticks after the first click
        Point at;
        short row;
        bool twice;
    };
    const UInt32 soon = GetDblTime() - 1;
    const Case cases[] = {
        {"the same point, soon", soon, {10, 20}, 1, true},
        {"two pixels off on each axis", soon, {12, 18}, 1, true},
        {"three pixels down", soon, {13, 20}, 1, false},
        {"three pixels left", soon, {10, 17}, 1, false},
        {"another row", soon, {10, 20}, 2, false},
        {"at the double-click time", GetDblTime(), {10, 20}, 1, false},
    };
    for (const Case& c : cases) {
        CFloThumbList list;
        TestSetTickCount(5000);
        EXPECT_FALSE(list.IsDoubleClick(Point{10, 20}, 1)) << c.what;  // the first click of a list
        TestAdvanceTicks(c.later);
        EXPECT_EQ(list.IsDoubleClick(c.at, c.row), c.twice) << c.what;
    }
    // Each click is remembered: a third one soon after a double click pairs with the second.
    CFloThumbList list;
    TestSetTickCount(5000);
    list.IsDoubleClick(Point{10, 20}, 1);
    list.IsDoubleClick(Point{40, 20}, 2);
    TestAdvanceTicks(2);
    EXPECT_TRUE(list.IsDoubleClick(Point{41, 21}, 2));
    TestUseRealClock();
}

}  // namespace

namespace {

// Clicks through the real input path into a window whose content starts at (100, 100); rows of
// 20 pixels, top first: top, outer, inner, deep, bottom, the canvas.
class LayerListPress : public LayerList {
protected:
    void SetUp() override {
        LayerList::SetUp();
        WMResetForTests();
        TestResetEvents();
        SetScreenSize(1024, 768, 20);
        FloatersThumbnailModeChange(0);
        Rect content{100, 100, 300, 400};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &w), noErr);
        ShowWindow(w);
        SetPortWindowPort(w);
    }
    void TearDown() override {
        DisposeWindow(w);
        WMResetForTests();
        TestResetEvents();
        LayerList::TearDown();
    }
    // A press at local at, moved through moves and let go at the last.
    void Press(Point at, std::initializer_list<Point> moves = {}, unsigned short mods = 0) {
        std::vector<Point> global;
        for (Point p : moves) global.push_back(Point{short(p.v + 100), short(p.h + 100)});
        FeedMouse(kEventMouseDown, short(at.h + 100), short(at.v + 100), mods);
        for (Point p : global) FeedMouse(kEventMouseDragged, p.h, p.v, mods);
        const Point last = global.empty() ? Point{short(at.v + 100), short(at.h + 100)} : global.back();
        FeedMouse(kEventMouseUp, last.h, last.v, mods);
        EventRecord e;
        ASSERT_TRUE(GetNextEvent(mDownMask, &e));
        list.OnHit(w, area, at, 0, mods);
        FlushEvents(everyEvent, 0);
    }
    std::vector<std::string> Stack() {
        std::vector<std::string> names;
        for (queue* q = doc->children.next; q != &doc->children; q = q->next)
            names.push_back(std::string(cruiser::FromLink(q)->name));
        return names;
    }
    const Rect area{0, 0, 141, 121};
    WindowRef w = nullptr;
};

TEST_F(LayerListPress, AnEyeBoxDragMakesTheRangeUniformAndTheLockAndDisclosureFlip) {
    outer->flags |= kCruiserHidden;
    Press(Point{10, 5}, {Point{50, 5}, Point{90, 5}});  // top's eye, let go on bottom's
    for (cruiser* c : {top, static_cast<cruiser*>(outer), static_cast<cruiser*>(inner), deep, bottom})
        EXPECT_TRUE(c->IsHidden()) << std::string(c->name);
    EXPECT_FALSE(doc->IsHidden());
    EXPECT_FALSE(top->selected);  // an eye box selects nothing

    Press(Point{115, 110});  // the canvas row's lock box
    EXPECT_EQ(doc->flags & kCruiserLocked, 0u);
    Press(Point{35, 110});  // outer's lock box: its members too
    EXPECT_NE(outer->flags & kCruiserLocked, 0u);
    EXPECT_NE(deep->flags & kCruiserLocked, 0u);

    const Rect thumb = list.GetLayerThumbnailRect(outer, Rect{20, 0, 40, 120});
    Press(Point{short(thumb.top + 1), short(thumb.left + 1)});
    EXPECT_EQ(outer->group_open, 0);
}

// A painter undoes a hidden layer as any other change: the eye drag is one step, and redo hides
// the rows again.
TEST_F(LayerListPress, AnEyeBoxDragIsOneUndoStep) {
    outer->flags |= kCruiserHidden;
    auto hidden = [&] {
        std::vector<bool> out;
        for (cruiser* c : {top, static_cast<cruiser*>(outer), static_cast<cruiser*>(inner), deep,
                           bottom, static_cast<cruiser*>(doc)})
            out.push_back(c->IsHidden());
        return out;
    };
    // The Layers panel's badges (its buttons are the layers and the canvas), as the list's
    // rebuild after the press leaves them, against the layers' own switches.
    const std::vector<cruiser*> buttons{top, deep, bottom, doc};
    auto badges_follow = [&] {
        for (cruiser* c : buttons) {
            auto* shown = Layers::getInstance()->VisibilityDataSource(Layers::keyOf(*c));
            if (!shown || shown->getValue() == c->IsHidden()) return false;
        }
        return true;
    };
    const std::vector<bool> before = hidden();
    Press(Point{10, 5}, {Point{50, 5}, Point{90, 5}});  // top's eye, let go on bottom's
    const std::vector<bool> after = hidden();
    ASSERT_NE(after, before);
    Layers::getInstance()->Initialize();
    undo(false);
    EXPECT_EQ(hidden(), before);
    EXPECT_TRUE(badges_follow());
    redo();
    EXPECT_EQ(hidden(), after);
    EXPECT_TRUE(badges_follow());
    Layers::finalize();
    // The canvas row's own eye too.
    undo(false);
    Press(Point{110, 5});
    EXPECT_TRUE(doc->IsHidden());
    undo(false);
    EXPECT_EQ(hidden(), before);
}

TEST_F(LayerListPress, APlainClickSelectsOneShiftAddsAndBelowTheRowsLetsGo) {
    Press(Point{10, 60});
    EXPECT_TRUE(top->selected);
    EXPECT_EQ(doc->floating_picture, top);
    Press(Point{90, 60}, {}, 0x200);
    EXPECT_TRUE(top->selected);
    EXPECT_TRUE(bottom->selected);
    Press(Point{90, 60}, {}, 0x200);
    EXPECT_FALSE(bottom->selected);
    Press(Point{130, 60}, {}, 0x200);  // below the rows with shift: kept
    EXPECT_TRUE(top->selected);
    Press(Point{130, 60});
    EXPECT_FALSE(top->selected);
}

// With the layer adjuster current, a layer picked in the list shows the adjuster's layer page;
// a text layer picked is edited as its text (not its shadow) and its indicators are drawn
// again as the switch stands.
TEST_F(LayerListPress, PickingWithTheAdjusterShowsTheLayerPageAndATextAsItsText) {
    using Vexlo::Lumivar::Tools::CToolSelector;
    set_palette_windows_enabled(true);
    static const unsigned char kName[] = "\x0c" "Tool Options", kLayer[] = "\x05" "Layer", kOther[] = "\x05" "Other";
    palette* options = add_palette(kName, Rect{0, 0, 100, 100}, 3, 0, 0, false);
    ASSERT_NE(options, nullptr);
    add_state(options, kLayer, Rect{0, 0, 100, 100}, 7, 0);
    add_state(options, kOther, Rect{0, 0, 100, 100}, 1, 0);
    ASSERT_EQ(options->current_state_number, 1);
    auto* text = new text_cruiser;
    text->name = TKVStringUTF8("text");
    doc->AppendChild(text);  // the top row
    const short tool = CToolSelector::CurrentTool();
    CToolSelector::Instance().SetNewTool(2);
    const bool marquee = display_item_marquee;
    display_item_marquee = true;
    update_bool_dispatcher(197, false, false);
    set_text_settings_for(1);
    Press(Point{10, 60});
    EXPECT_EQ(doc->floating_picture, text);
    EXPECT_EQ(options->current_state_number, 7);
    EXPECT_EQ(GetTextSettingsFor(), 0);
    EXPECT_EQ(last_update_value(197), 1);
    change_palette_state(options, 1, false);
    set_text_settings_for(1);
    CToolSelector::Instance().SetNewTool(tool);
    Press(Point{30, 60});  // top, an image layer
    EXPECT_EQ(doc->floating_picture, top);
    EXPECT_EQ(GetTextSettingsFor(), 1) << "only a text layer's controls change";
    set_text_settings_for(0);
    display_item_marquee = marquee;
    dispose_all_palettes();
}

// A layer's area is drawn again through the layer stack, so that lens layers above it render
// what changed: the current layer after a pick, the layer shown or hidden by its eye box (itself
// changed), a plain layer locked by its lock box (after the current one).
TEST_F(LayerListPress, APickAnEyeOrALockBoxDrawsTheLayerAgainThroughTheStack) {
    static std::vector<std::pair<cruiser*, bool>> told;
    const DocumentServices kept = document_services();
    DocumentServices s = kept;
    s.inval_back = [](canvas*, cruiser* layer, Rect*, bool redraw, bool include) {
        if (redraw) told.emplace_back(layer, include);
    };
    install_document_services(&s);
    using Told = std::vector<std::pair<cruiser*, bool>>;
    const struct {
        Point at;
        Told expected;
    } cases[] = {
        {{90, 60}, {{bottom, false}}},                  // bottom's name
        {{10, 5}, {{top, true}}},                       // top's eye
        {{70, 110}, {{bottom, false}, {deep, false}}},  // deep's lock
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expected.back().first->name));
        told.clear();
        Press(c.at);
        EXPECT_EQ(told, c.expected);
    }
    EXPECT_NE(deep->flags & kCruiserLocked, 0u);
    install_document_services(&kept);
}

// A shape picked in the list has all its points picked, so its points show and move with it;
// shift-clicking it away lets them go.
TEST_F(LayerListPress, PickingAShapesRowPicksAllItsPointsAndShiftLetsThemGo) {
    shape* s = shape_maker::Polygon({{0, 0}, {0, 10}, {10, 10}});
    s->name = TKVStringUTF8("shape");
    doc->AppendChild(s);  // the top row
    auto all_picked = [&] {
        for (short i = 0; i < s->count; ++i)
            if (!(shape_points(s)[i].flags & kCPSelected)) return false;
        return true;
    };
    Press(Point{10, 60});
    ASSERT_TRUE(s->selected);
    EXPECT_TRUE(all_picked());
    Press(Point{30, 60}, {}, 0x200);  // top added
    EXPECT_TRUE(all_picked());
    Press(Point{10, 60}, {}, 0x200);
    EXPECT_FALSE(s->selected);
    EXPECT_FALSE(any_selected_cpts_in(s));
}

// Presses in the list while a script records.
class LayerListRecording : public LayerListPress {
protected:
    struct Library : ScriptLibraryFile {
        void TestBody() override {}
        using ScriptLibraryFile::RecordedTokens;
        using ScriptLibraryFile::SetUp;
        using ScriptLibraryFile::TearDown;
    };
    void SetUp() override {
        LayerListPress::SetUp();
        library.SetUp();
    }
    void TearDown() override {
        library.TearDown();
        LayerListPress::TearDown();
    }
    std::vector<short> Recorded(Point at, unsigned short mods = 0) {
        return Library::RecordedTokens([&] { Press(at, {}, mods); });
    }
    Library library;
};

// A script picks the layers a press in the list picked: a press on a row records the selection
// by its places, one that lets every layer go records the deselection.
TEST_F(LayerListRecording, APressOnARowRecordsTheSelectionAndBelowTheRowsTheDeselection) {
    constexpr short kItemSelectionPath = 218, kDeselect = 30;
    static_cast<layer*>(top)->layer_flags[kLayerOwnMaskUsed] = 1;
    EXPECT_EQ(Recorded(Point{10, 60}), (std::vector<short>{kItemSelectionPath}));
    EXPECT_EQ(doc->floating_picture, top);
    EXPECT_TRUE(doc->mask_used);  // the picked layer's masking switches are the document's
    EXPECT_FALSE(doc->mask_inverted);
    EXPECT_EQ(Recorded(Point{90, 60}, 0x200), (std::vector<short>{kItemSelectionPath}));  // shift adds
    EXPECT_TRUE(bottom->selected);
    EXPECT_EQ(Recorded(Point{130, 60}), (std::vector<short>{kDeselect}));
    EXPECT_FALSE(top->selected);
    EXPECT_TRUE(Recorded(Point{130, 60}).empty());  // nothing left to let go
}

TEST_F(LayerListPress, ADragMovesTheLayerWithOneUndoStepAndNoneWhenItEndsWhereItBegan) {
    const auto before = Stack();
    Press(Point{10, 60}, {Point{30, 60}, Point{95, 60}});  // top down to the canvas row: the bottom
    EXPECT_EQ(Stack(), (std::vector<std::string>{"top", "bottom", "outer", "preview"}));
    undo(false);
    EXPECT_EQ(Stack(), before);

    const size_t steps = [&] { size_t n = 0; for (queue* q = doc->undo_queue.next; q && q != &doc->undo_queue; q = q->next) ++n; return n; }();
    Press(Point{90, 60}, {Point{70, 60}, Point{90, 60}});  // bottom up a row and back
    EXPECT_EQ(Stack(), before);
    size_t after = 0;
    for (queue* q = doc->undo_queue.next; q && q != &doc->undo_queue; q = q->next) ++after;
    EXPECT_EQ(after, steps);
}


TEST(LayerListTransparency, CommandClicksRightOfTheEyeBoxChooseTheOperation) {
    const Rect row{20, 0, 40, 120};
    const struct {
        unsigned short modifiers;
        short h;
        short mode;
    } cases[] = {
        {0x100, 60, 0}, {0x300, 60, 1}, {0x900, 60, 2}, {0xB00, 60, 3},
        {0x200, 60, -1},  // no command
        {0x100, 10, -1},  // inside the eye box
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTransparencyMode(c.modifiers, Point{30, c.h}, row), c.mode) << c.modifiers << " " << c.h;
}

// The list's clicks that ask the program's menus and dialogs.
class LayerListAsking : public LayerListPress {
protected:
    void SetUp() override {
        LayerListPress::SetUp();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        install_palette_context_menus();
    }
    void TearDown() override {
        CloseAllResFiles();
        LayerListPress::TearDown();
    }
};

TEST_F(LayerListAsking, ControlClickOpensTheLayerMenuAndADoubleClickTheOptionsByKind) {
    {
        DialogAnswerer answers;
        answers.Cancel(AskKind::PopUpMenu);
        Press(Point{90, 60}, {}, 0x1000);  // bottom's name, control held
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].kind, AskKind::PopUpMenu);
        ASSERT_FALSE(answers.asked()[0].lines.empty());
        EXPECT_NE(answers.asked()[0].lines[0].find("Layer Attributes..."), std::string::npos);
    }
    EXPECT_FALSE(bottom->selected);  // the menu alone selects nothing
    {
        DialogAnswerer answers;
        answers.Cancel(AskKind::Dialog);
        Press(Point{90, 60});
        Press(Point{90, 60});
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, "Layer Attributes");
    }
    // A text layer has no options.
    bottom->kind = kCruiserText;
    TestAdvanceTicks(600);
    {
        DialogAnswerer answers;
        Press(Point{90, 60});
        Press(Point{90, 60});
        EXPECT_TRUE(answers.asked().empty());
    }
    TestUseRealClock();
    bottom->kind = kCruiserPicture;
}

// Over a row, right of its eye box, command shows the transparency cursor of the operation a
// press would do (replace, shift adding, option subtracting, both intersecting); the program
// carries those cursors.
TEST_F(LayerListAsking, CommandOverARowShowsTheCursorOfTheTransparencyOperation) {
    const struct {
        unsigned short modifiers;
        Point at;
        short cursor;
    } cases[] = {
        {0x100, {30, 60}, 407}, {0x300, {30, 60}, 408}, {0x900, {30, 60}, 409}, {0xB00, {30, 60}, 410},
        {0x000, {30, 60}, -1},   // no command
        {0x100, {30, 5}, -1},    // in the eye box
        {0x100, {130, 60}, -1},  // below the rows
    };
    for (const auto& c : cases) {
        EventRecord e{};
        e.where = c.at;
        e.modifiers = c.modifiers;
        EXPECT_EQ(list.GetCursor(area, &e), c.cursor) << c.modifiers << " " << c.at.v << "," << c.at.h;
        if (c.cursor != -1) EXPECT_NE(Get1Resource(FOUR_CHAR_CODE("CURS"), c.cursor), nullptr) << c.cursor;
    }
    EXPECT_EQ(list.GetCursor(area, nullptr), -1);
}

TEST_F(LayerListAsking, CommandClickLoadsTheTransparencyButInTheEyeBoxItToggles) {
    const UInt32 solid = 0;
    for (short y = 0; y < 5; ++y)
        for (short x = 0; x < 5; ++x) RIP_pb_put(static_cast<layer*>(bottom)->pd, y, x, 1, &solid);
    Press(Point{90, 60}, {}, 0x100);
    UInt32 p = 0;
    RIP_pb_get(doc->pd, 2, 2, 1, &p);
    EXPECT_EQ(p >> 24, 0u);
    RIP_pb_get(doc->pd, 20, 20, 1, &p);
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_FALSE(bottom->selected);
    Press(Point{90, 5}, {}, 0x100);
    EXPECT_TRUE(bottom->IsHidden());
}
}  // namespace
