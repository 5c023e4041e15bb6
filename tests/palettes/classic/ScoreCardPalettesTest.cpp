// The interface state record and the section palettes built from it: the record's checks,
// defaults and accessors, the default grouping built over a source palette of pages, the layout
// pass, the saved layout, the colour swap, the menu texts, and the header drags, scrolling and
// grow-box resizing driven by injected input.
#include "palettes/classic/ScoreCardPalettes.h"
#include "tests/support/palettes/PalettesTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/PaletteResize.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Rails.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/events/EventTestSupport.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/MemoryTesting.h"
#include "window/display/Monitors.h"

namespace {

const unsigned char* P(const std::string& text) {
    static unsigned char buffer[8][256];
    static int next = 0;
    unsigned char* b = buffer[next++ % 8];
    b[0] = UInt8(text.size());
    std::memcpy(b + 1, text.data(), text.size());
    return b;
}

constexpr short kContent = 40;

class SectionPalettes : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        // The source of the sections: one page of kContent pixels a section index, each with
        // a divider and a radio group.
        source = start_section_palettes(kContent);
        ASSERT_NE(source, nullptr);
        for (short i = 1; i <= 52; ++i) {
            palette_state* s = find_state_in_pal(source, i);
            ASSERT_NE(s, nullptr);
            add_object(source, s, nullptr, kTypeHorizontalDivider, 1, Rect{36, 4, 38, 198}, P("divider"), false, false);
            add_rb_group(source, s, -1, false);
        }
    }
    void TearDown() override {
        dispose_all_palettes();
        CScoreCardMgr::RemoveAll();
        interface_data().clear();
        install_interface_state_services(nullptr);
        install_score_card_hooks(nullptr);
        TestResetAllocationFailures();
        install_classic_palette_services(nullptr);
        EventsFixture::TearDown();
    }
    static std::vector<short> order(palette* p) {
        std::vector<short> out;
        for (score_card_object* s : score_card_sections(p)) out.push_back(s->section_index);
        return out;
    }
    static Rect global(palette* p) { return ContentOf(p->window); }
    // A press at the window point, moved through the others (window points) and released, handed
    // to the palette as its window hands it on.
    static void press(palette* p, Point at, std::initializer_list<Point> moves, UInt32 mods = 0) {
        const Rect g = global(p);
        std::vector<Point> globalMoves;
        for (Point m : moves) globalMoves.push_back(Point{short(m.v + g.top), short(m.h + g.left)});
        FeedMouse(kEventMouseDown, short(at.h + g.left), short(at.v + g.top), mods);
        Point last{short(at.v + g.top), short(at.h + g.left)};
        for (Point m : globalMoves) FeedMouse(kEventMouseDragged, m.h, m.v, mods), last = m;
        FeedMouse(kEventMouseUp, last.h, last.v, mods);
        EventRecord e = Next(mDownMask);
        e.where = Point{short(e.where.v - g.top), short(e.where.h - g.left)};
        e.modifiers = EventModifiers(mods);
        palette_mouse_down(p, &e);
    }
    palette* source = nullptr;
};

TEST(InterfaceRecord, TheDefaultRecordHasFifteenEntriesAndCascades) {
    reset_default_palette_place();
    const std::vector<char> r = create_new_interface_data();
    EXPECT_EQ(r.size(), 7414u);
    interface_data() = r;
    save_interface_data_header h;
    ASSERT_TRUE(get_interface_data_header(h));
    EXPECT_EQ(h.version, 7);
    EXPECT_EQ(h.count, 15);
    Rect first{0, 0, 0, 0}, second{0, 0, 0, 0}, group{1, 1, 1, 1};
    ASSERT_TRUE(get_interface_palette_rect(1, &first));
    ASSERT_TRUE(get_interface_palette_rect(2, &second));
    EXPECT_EQ((std::vector<short>{first.top, first.left, first.bottom, first.right}), (std::vector<short>{100, 100, 200, 200}));
    EXPECT_EQ((std::vector<short>{second.top, second.left, second.bottom, second.right}), (std::vector<short>{118, 94, 218, 194}));
    // A group's entry: placed by its builder, kind 1, shown when a section is, its list ended.
    ASSERT_TRUE(get_interface_palette_rect(15, &group));
    EXPECT_EQ(group.top | group.left | group.bottom | group.right, 0);
    save_palette_state_info e;
    ASSERT_TRUE(get_interface_palette_data(8, &e));
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.shown, 0);
    EXPECT_EQ(int(e.sections[0].index), 4);
    EXPECT_EQ(int(e.sections[4].index), 0);
    ASSERT_TRUE(get_interface_palette_data(17, &e));
    EXPECT_EQ(e.shown, 1);
    EXPECT_EQ(e.sections[0].open, 1);
    // No entry: false, the rectangle as it was.
    Rect kept{1, 2, 3, 4};
    EXPECT_FALSE(get_interface_palette_rect(4, &kept));
    EXPECT_EQ(kept.bottom, 3);
    EXPECT_EQ(arDefaultScoreCards().size(), 56u);
    interface_data().clear();
    EXPECT_FALSE(get_interface_data_header(h));
}

TEST(InterfaceRecord, OnlyARecordOfVersionSevenWhoseLengthHoldsItsEntriesIsUsed) {
    std::vector<char> sound = create_new_interface_data();
    auto with = [&](auto change) {
        std::vector<char> r = sound;
        change(r);
        return r;
    };
    auto header = [](std::vector<char>& r) { return reinterpret_cast<save_interface_data_header*>(r.data()); };
    const struct {
        const char* what;
        std::vector<char> bytes;
        bool used;
    } cases[] = {
        {"sound", sound, true},
        {"version 6", with([&](auto& r) { header(r)->version = 6; }), false},
        {"an entry short", with([&](auto& r) { r.resize(r.size() - 1); }), false},
        {"counting more entries than it holds", with([&](auto& r) { header(r)->count = 16; }), false},
        {"a negative count", with([&](auto& r) { header(r)->count = -1; }), false},
        {"shorter than its header", std::vector<char>(sound.begin(), sound.begin() + 20), false},
        {"a longer tail", with([&](auto& r) { r.resize(r.size() + 3); }), true},
    };
    for (const auto& c : cases) {
        interface_data().clear();
        EXPECT_EQ(load_interface_data(c.bytes.data(), c.bytes.size()), c.used) << c.what;
        EXPECT_EQ(bCallCleanupPalettes, !c.used) << c.what;
        // Refused, the defaults stand in.
        EXPECT_EQ(interface_data().size(), c.used ? c.bytes.size() : sound.size()) << c.what;
    }
    EXPECT_TRUE(load_interface_data(nullptr, 0));
    EXPECT_TRUE(bCallCleanupPalettes);
    EXPECT_EQ(interface_data().size(), 7414u);
    interface_data().clear();
}

TEST(InterfaceRecord, TheDrawerBottomIsTakenOnlyWhenItHoldsAllItsPixels) {
    std::vector<char> r(14 + 2 * 3 * 4, 0);
    const SInt16 rows = 2, columns = 3;
    const UInt32 c1 = 0x112233, c2 = 0x445566;
    std::memcpy(&r[2], &c1, 4);
    std::memcpy(&r[6], &c2, 4);
    std::memcpy(&r[10], &rows, 2);
    std::memcpy(&r[12], &columns, 2);
    r[14] = 7;
    ASSERT_TRUE(restore_drawer_bottom(r.data(), r.size()));
    EXPECT_EQ(pic_height(drawer_bottom), 2);
    EXPECT_EQ(pic_width(drawer_bottom), 3);
    EXPECT_EQ(drawer_bottom_color_2, c2);
    EXPECT_FALSE(drawer_bottom_8_bit);
    pic_handle kept = drawer_bottom;
    EXPECT_FALSE(restore_drawer_bottom(r.data(), r.size() - 1));
    r[0] = 1;  // one byte a pixel: 6 bytes are enough
    EXPECT_TRUE(restore_drawer_bottom(r.data(), 14 + 6));
    EXPECT_NE(drawer_bottom, kept);
    EXPECT_TRUE(drawer_bottom_8_bit);
    const SInt16 huge = 30000;
    std::memcpy(&r[10], &huge, 2);
    EXPECT_FALSE(restore_drawer_bottom(r.data(), r.size()));
    EXPECT_EQ(drawer_bottom_resource_id(true), 8);
    EXPECT_EQ(drawer_bottom_resource_id(false), 7);
}

TEST_F(SectionPalettes, SnapBordersAreWithinTwoPixelsOfTheScreensEdges) {
    const Rect screen = Monitors::instance().findBestMonitor(Rect{100, 100, 200, 200});
    EXPECT_EQ(find_snap_borders(Rect{100, short(screen.left + 2), 200, 300}) & 1, 1);
    EXPECT_EQ(find_snap_borders(Rect{100, short(screen.left + 3), 200, 300}) & 1, 0);
    EXPECT_EQ(find_snap_borders(Rect{short(screen.top + 1), 100, screen.bottom, screen.right}), 2 | 4 | 8);
}

TEST_F(SectionPalettes, ThePropertyBarPlacesItsObjectsInARowCentredInItsHeight) {
    palette* bar = add_palette(P("Bar"), Rect{0, 0, 36, 900}, 3, 0, 0, false);
    palette_state* s = add_state(bar, P("Page"), Rect{0, 0, 36, 900}, 1, 0);
    const short widths[] = {20, 30, 10}, heights[] = {20, 40, 10};
    std::vector<palette_obj*> made;
    for (int i = 0; i < 3; ++i) {
        const Rect r{50, 300, short(50 + heights[i]), short(300 + widths[i])};
        auto* o = new palette_obj(short(i + 1), 99, 0, bar, s, &r, nullptr);
        s->objects.PushBack(o);
        made.push_back(o);
    }
    resize_property_bar();
    EXPECT_EQ(s->width, 900);
    EXPECT_EQ(s->collapsed_height, 36);
    EXPECT_EQ(made[0]->bounds.left, 6);
    EXPECT_EQ(made[1]->bounds.left, 32);
    EXPECT_EQ(made[2]->bounds.left, 68);
    EXPECT_EQ(made[0]->bounds.top, 8);
    EXPECT_EQ(made[1]->bounds.top, 0);
}

// A page made taller than the bar keeps a row for every 28 pixels more: each object goes to the
// row its top lies in, the later rows starting right of the first row's divider.
TEST_F(SectionPalettes, ATallerPropertyBarPageLaysItsObjectsInRows) {
    palette* bar = add_palette(P("Bar"), Rect{0, 0, 36, 900}, 3, 0, 0, false);
    palette_state* s = add_state(bar, P("Page"), Rect{0, 0, 92, 900}, 1, 0);
    struct Made {
        short type, top, width;
        short left, placed_top;  // where it goes
    };
    const Made made[] = {
        {kTypeVerticalDivider, 4, 2, 6, 0},
        {99, 8, 40, 14, 8},
        {99, 12, 30, 60, 8},
        {99, 40, 50, 14, 36},
        {99, 66, 20, 14, 64},
        {99, 38, 10, 70, 36},
    };
    std::vector<palette_obj*> objects;
    for (const Made& m : made) {
        const Rect r{m.top, 300, short(m.top + (m.type == kTypeVerticalDivider ? 84 : 20)),
                     short(300 + m.width)};
        auto* o = new palette_obj(short(objects.size() + 1), m.type, 0, bar, s, &r, nullptr);
        s->objects.PushBack(o);
        objects.push_back(o);
    }
    resize_property_bar();
    EXPECT_EQ(s->height, 92);
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i]->bounds.left, made[i].left) << i;
        EXPECT_EQ(objects[i]->bounds.top, made[i].placed_top) << i;
    }
}

TEST_F(SectionPalettes, TheDefaultGroupingBuildsEachGroupsPaletteWithThePagesObjects) {
    build_new_brush_controls_palette();
    palette* colours = CPaletteMgr::GetAt(6);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(order(colours), (std::vector<short>{1, 2, 9, 10, 11}));
    score_card_object* first = CScoreCardMgr::GetAt(1);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->closed);
    EXPECT_EQ(first->content_height, kContent);
    EXPECT_EQ(first->menu_id, 17);
    // The page's objects and group moved into the section, below its header.
    palette* S = nullptr;
    palette_state* T = nullptr;
    ASSERT_TRUE(find_palette_state_objects(4, 1, S, T));
    EXPECT_EQ(T->objects.next, &T->objects);
    EXPECT_TRUE(emptyqueue(&T->radio_groups));
    EXPECT_FALSE(emptyqueue(&first->radio_groups));
    auto* divider = static_cast<palette_obj*>(first->objects.next);
    EXPECT_EQ(divider->owner, colours);
    EXPECT_EQ(divider->rect.top, first->rect.bottom + 36);
    EXPECT_EQ(CScoreCardMgr::GetAt(2)->rect.top, first->bounds.bottom);
    // Metrics: four closed headers and one open section, less one.
    short minimum = 1, total = 0, offset = 1, shown = 0;
    score_card_list_metrics(colours, minimum, total, offset, shown);
    EXPECT_EQ(total, 5 * 17 + kContent - 1);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(offset, 0);
    EXPECT_GE(shown, total);
    EXPECT_TRUE(colours->flags & kPaletteSectionOpen);
    // Every group made its palette; one without a shown section is hidden.
    for (short n = 6; n <= 17; ++n) EXPECT_NE(CPaletteMgr::GetAt(n), nullptr) << n;
    EXPECT_FALSE(IsWindowVisible(CPaletteMgr::GetAt(8)->window));
    EXPECT_TRUE(IsWindowVisible(colours->window));
    EXPECT_EQ(order(CPaletteMgr::GetAt(15)).size(), 19u);
    // A list naming its last section twice keeps it once, where it was.
    score_card_element_descriptor twice[3];
    twice[0].index = 47;
    twice[1].index = 48;
    twice[2].index = 48;
    palette* repeated = build_new_score_card_palette(20, 3, twice);
    ASSERT_NE(repeated, nullptr);
    EXPECT_EQ(order(repeated), (std::vector<short>{47, 48}));
    // An empty list builds nothing.
    EXPECT_EQ(build_new_score_card_palette(30, 0, nullptr), nullptr);
}

TEST_F(SectionPalettes, TheLayoutPassHidesAnEmptyStackAndFitsALoneSection) {
    build_new_brush_controls_palette();
    palette* p = CPaletteMgr::GetAt(7);  // sections 30 (open) and 31
    ASSERT_NE(p, nullptr);
    // Closed, the stack is 17 a shown section.
    for (score_card_object* s : score_card_sections(p)) s->close(false);
    score_card_synch(p, true, true);
    short minimum, total, offset, shown;
    score_card_list_metrics(p, minimum, total, offset, shown);
    EXPECT_EQ(total, 34);
    // One shown section: the window is its size, at least 200 wide, unscrolled.
    set_score_card_scroll_offset(p, 9);
    CScoreCardMgr::GetAt(31)->Hide(false);
    CScoreCardMgr::GetAt(30)->open(false);
    EXPECT_TRUE(score_card_synch(p, true, true));
    Rect content;
    palette_get_content_rect(p, &content);
    EXPECT_EQ(content.bottom - content.top, 17 + kContent);
    EXPECT_EQ(content.right - content.left, 200);
    EXPECT_EQ(score_card_scroll_offset(p), 0);
    // Section 30 keeps its size: its palette may be resized.
    EXPECT_TRUE(p->flags & kPaletteResizable);
    CScoreCardMgr::GetAt(30)->Hide(false);
    EXPECT_TRUE(score_card_synch(p, true, true));
    EXPECT_FALSE(IsWindowVisible(p->window));
}

TEST_F(SectionPalettes, ASavedLayoutKeepsWithinItsEntryAndRestoresAcrossPalettes) {
    build_new_brush_controls_palette();
    palette* big = CPaletteMgr::GetAt(15);
    // Six custom sections beside the 44 of the default grouping.
    score_card_element_descriptor custom[6];
    for (short i = 0; i < 6; ++i) custom[i].index = short(47 + i);
    ASSERT_NE(build_new_score_card_palette(20, 6, custom), nullptr);
    // Every section in one palette: more than an entry has room for.
    std::vector<save_score_card_state> all;
    for (short i = 1; i <= 52; ++i) all.push_back(save_score_card_state{i, 0, 1, -1, kContent});
    all.push_back(save_score_card_state{0, 0, 0, 0, 0});
    score_card_restore_layout(big, all.data(), int(all.size()));
    EXPECT_EQ(order(big).size(), 50u);
    EXPECT_EQ(CScoreCardMgr::GetAt(1)->owner, big);
    EXPECT_EQ(static_cast<palette_obj*>(CScoreCardMgr::GetAt(1)->objects.next)->owner, big);
    save_palette_state_info entry;
    std::memset(&entry, 0x5A, sizeof entry);
    score_card_save_state(big, entry.sections, kEntrySectionRecords);
    EXPECT_EQ(int(entry.sections[46].index), 0);
    EXPECT_EQ(int(entry.sections[45].index), order(big)[45]);
    EXPECT_EQ(entry.scroll_offset, 0x5A5A);  // the next field untouched
    // A palette without sections writes the terminator only.
    palette* other = create_empty_score_card_palette(Rect{300, 300, 400, 517});
    ASSERT_NE(other, nullptr);
    score_card_save_state(other, entry.sections, kEntrySectionRecords);
    EXPECT_EQ(int(entry.sections[0].index), 0);
    // The packed record holds every palette, sections from byte 18 of their entries.
    const std::vector<char> packed = pack_interface_data();
    ASSERT_TRUE(verify_PLOC(packed.data(), packed.size()));
    interface_data() = packed;
    save_palette_state_info saved;
    ASSERT_TRUE(get_interface_palette_data(15, &saved));
    EXPECT_EQ(saved.kind, 1);
    EXPECT_EQ(int(saved.sections[0].index), order(big)[0]);
    EXPECT_EQ(saved.sections[0].height, kContent);
    // The frame-stack window never left where it first opens: no place is kept for it, so the
    // next start opens it beside its movie again.
    Rect stack{1, 1, 1, 1};
    get_frame_stack_rect(&stack);
    EXPECT_TRUE(stack.top == 0 && stack.left == 0 && stack.bottom == 0 && stack.right == 0)
        << stack.top << "," << stack.left << "," << stack.bottom << "," << stack.right;
}

TEST_F(SectionPalettes, TheColourSectionsSwapAndSwapBack) {
    build_new_brush_controls_palette();
    score_card_object* standard = CScoreCardMgr::GetAt(1);
    score_card_object* compact = CScoreCardMgr::GetAt(7);
    palette* shown = standard->owner;
    palette* hidden = compact->owner;
    UInt8 bits = 0;
    InterfaceStateServices s;
    static UInt8* kind = nullptr;
    kind = &bits;
    s.color_palette_kind = [] { return *kind; };
    s.set_color_palette_kind = [](UInt8 b) { *kind = b; };
    install_interface_state_services(&s);
    ASSERT_TRUE(set_small_colors());
    EXPECT_EQ(bits, 0x20);
    EXPECT_EQ(CScoreCardMgr::GetAt(1), compact);
    EXPECT_EQ(compact->owner, shown);
    EXPECT_TRUE(compact->Visible());
    EXPECT_EQ(standard->owner, hidden);
    EXPECT_FALSE(set_small_colors());
    ASSERT_TRUE(set_standard_colors());
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(CScoreCardMgr::GetAt(1), standard);
    EXPECT_EQ(standard->section_index, 1);
    EXPECT_EQ(compact->section_index, 7);
    EXPECT_EQ(standard->owner, shown);
    EXPECT_FALSE(SwapScoreCards(1, 29, true));
}

TEST_F(SectionPalettes, TheWindowMenuShowsAndHidesSectionsByCategory) {
    build_new_brush_controls_palette();
    std::wstring text = L"kept";
    EXPECT_FALSE(reset_show_hide_score_card(164, &text));
    EXPECT_EQ(text, L"kept");
    EXPECT_EQ(score_card_index_of_category(126), 1);
    EXPECT_EQ(score_card_index_of_category(169), 46);
    EXPECT_EQ(score_card_index_of_category(125), -1);
    EXPECT_TRUE(reset_show_hide_score_card(126, &text));
    // A hidden palette's section shows with its window.
    score_card_object* papers = CScoreCardMgr::GetAt(3);
    EXPECT_FALSE(score_card_visible(papers));
    EXPECT_FALSE(reset_show_hide_score_card(154, &text));
    ToggleScoreCard(3);
    EXPECT_TRUE(score_card_visible(papers));
    EXPECT_TRUE(IsWindowVisible(papers->owner->window));
    EXPECT_FALSE(papers->closed);
    ToggleScoreCard(3);
    EXPECT_FALSE(score_card_visible(papers));
    ToggleScoreCard(29);  // no such section
}

TEST_F(SectionPalettes, AHeaderDraggedReordersMovesToAnotherPaletteAndTearsOff) {
    build_new_brush_controls_palette();
    palette* p = CPaletteMgr::GetAt(6);
    arrange_palettes_by_default();
    CScoreCardMgr::GetAt(1)->close(false);
    score_card_synch(p, true, true);
    ASSERT_EQ(order(p), (std::vector<short>{1, 2, 9, 10, 11}));
    auto header = [&](short index) { return CScoreCardMgr::GetAt(index)->rect; };
    // Section 2 dropped on the lower half of section 10: after it.
    const Rect h2 = header(2), h10 = header(10);
    press(p, Point{short(h2.top + 8), 100}, {Point{short(h2.top + 20), 100}, Point{short(h10.top + 12), 100}});
    EXPECT_EQ(order(p), (std::vector<short>{1, 9, 10, 2, 11}));
    // Dropped on its own upper half: nothing changes.
    const Rect h9 = header(9);
    press(p, Point{short(h9.top + 8), 100}, {Point{short(h9.top + 4), 100}});
    EXPECT_EQ(order(p), (std::vector<short>{1, 9, 10, 2, 11}));
    // Dropped into another section palette.
    palette* layers = CPaletteMgr::GetAt(7);
    const Rect into = global(layers), from = global(p);
    const Rect h11 = header(11);
    const short v = short(into.top - from.top + CScoreCardMgr::GetAt(30)->rect.top + 3);
    const short hh = short(into.left - from.left + 100);
    press(p, Point{short(h11.top + 8), 100}, {Point{short(h11.top + 30), 120}, Point{v, hh}});
    EXPECT_EQ(order(layers).front(), 11);
    EXPECT_EQ(CScoreCardMgr::GetAt(11)->owner, layers);
    // Dropped where no section palette is: a palette of its own at the drop.
    const long before = countqueue(palettes());
    const Rect h1 = header(1);
    press(p, Point{short(h1.top + 8), 100}, {Point{short(h1.top + 40), 100}, Point{400, -500}});
    EXPECT_EQ(countqueue(palettes()), before + 1);
    palette* torn = CScoreCardMgr::GetAt(1)->owner;
    EXPECT_NE(torn, p);
    EXPECT_EQ(order(torn), (std::vector<short>{1}));
    EXPECT_TRUE(IsWindowVisible(torn->window));
    EXPECT_EQ(static_cast<palette_obj*>(CScoreCardMgr::GetAt(1)->objects.next)->owner, torn);
    // The last section taken out of a palette disposes of it.
    const short number = torn->number;
    const Rect t = CScoreCardMgr::GetAt(1)->rect;
    const Rect tg = global(torn), pg = global(p);
    press(torn, Point{short(t.top + 8), 100},
          {Point{short(t.top + 30), 100}, Point{short(pg.top - tg.top + header(9).top + 12), short(pg.left - tg.left + 100)}});
    EXPECT_EQ(CPaletteMgr::GetAt(number), nullptr);
    EXPECT_EQ(CScoreCardMgr::GetAt(1)->owner, p);
}

TEST_F(SectionPalettes, TheStackScrollsByTheBarAndTheHandWithinItsLength) {
    build_new_brush_controls_palette();
    palette* p = CPaletteMgr::GetAt(15);
    for (short i : {24, 12, 13}) CScoreCardMgr::GetAt(i)->open(false);
    score_card_synch(p, false, true);
    short minimum, total, offset, shown;
    score_card_list_metrics(p, minimum, total, offset, shown);
    ASSERT_GT(total, shown);
    const short top = CScoreCardMgr::GetAt(24)->rect.top;
    score_card_new_scroll_offset(p, 30);
    EXPECT_EQ(score_card_scroll_offset(p), 30);
    EXPECT_EQ(CScoreCardMgr::GetAt(24)->rect.top, top - 30);
    // The hand: dragged down past the top, it stops at 0; dragged far up, at the end.
    press(p, Point{100, 100}, {Point{200, 100}, Point{400, 100}}, 0x800);
    EXPECT_EQ(score_card_scroll_offset(p), 0);
    press(p, Point{300, 100}, {Point{200, 100}, Point{-900, 100}}, 0x800);
    EXPECT_EQ(score_card_scroll_offset(p), total - shown);
    // Without the option key, a press on no control of an open section drags the stack too.
    Point empty{-1, -1};
    for (short index : {13, 12, 24}) {
        const score_card_object* s = CScoreCardMgr::GetAt(index);
        for (short v = std::max<short>(short(s->rect.bottom + 1), 0); v < s->ro_rect.bottom && empty.v < 0; ++v)
            for (short h = short(s->ro_rect.left + 1); h < s->ro_rect.right - 20 && empty.v < 0; ++h) {
                bool onObject = false;
                for (const TQueue* e = s->objects.next; e != &s->objects && !onObject; e = e->next)
                    onObject = PtInRect(Point{v, h}, &static_cast<const palette_obj*>(e)->bounds);
                if (!onObject) empty = Point{v, h};
            }
    }
    ASSERT_GE(empty.v, 0);
    press(p, empty, {Point{short(empty.v + 400), empty.h}});
    EXPECT_EQ(score_card_scroll_offset(p), 0);
    score_card_new_scroll_offset(p, short(total - shown));
    // The bar's up arrow steps back by 10.
    scroll_bar_object* bar = score_card_get_main_scroll_bar(p);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->control, nullptr);
    EXPECT_EQ(GetControlValue(bar->control), total - shown);
    press(p, Point{short(bar->rect.top + 5), short(bar->rect.left + 7)}, {});
    EXPECT_EQ(score_card_scroll_offset(p), total - shown - 10);
}

// The window's pixels, row by row: what its port holds, or what the screen shows of it (the
// port's flushed pixels).
std::vector<UInt32> window_pixels(WindowRef w, bool shown) {
    WMShowFlushed();
    const PixMap* pm = *GetWindowPort(w)->portPixMap;
    if (shown)
        for (const WindowPaintInfo& i : WMVisibleWindowsBackToFront())
            if (i.window == w) pm = i.pixels;
    std::vector<UInt32> out;
    for (short v = pm->bounds.top; v < pm->bounds.bottom; ++v) {
        const UInt32* row = reinterpret_cast<const UInt32*>(
            pm->baseAddr + SInt64(v - pm->bounds.top) * (pm->rowBytes & kPixMapRowBytesMask));
        // The colour only: the top byte is not shown.
        for (short h = 0; h < pm->bounds.right - pm->bounds.left; ++h)
            out.push_back(row[h] & 0xFFFFFFu);
    }
    return out;
}

// The first row at which two pictures of a window differ, -1 where they agree.
int first_differing_row(const std::vector<UInt32>& a, const std::vector<UInt32>& b, int width) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return int(i / size_t(width));
    return -1;
}

TEST_F(SectionPalettes, AScrolledStackShowsWhatAWholeRedrawAtItsOffsetShows) {
    // The screen keeps what the ports flush.
    struct Screen {
        Screen() {
            SetScreenHooks(ScreenHooks{[](const Rect&) {}, nullptr});
        }
        ~Screen() { SetScreenHooks(ScreenHooks{}); }
    } screen;
    build_new_brush_controls_palette();
    palette* p = CPaletteMgr::GetAt(15);
    for (short i : {24, 12, 13}) CScoreCardMgr::GetAt(i)->open(false);
    score_card_synch(p, false, true);
    score_card_redo_scroll_bar(p, false);
    short minimum, total, offset, shown;
    score_card_list_metrics(p, minimum, total, offset, shown);
    ASSERT_GT(total, shown + 20);
    Rect port;
    GetWindowPortBounds(p->window, &port);
    const int width = port.right - port.left;
    // What the window's paint would draw, as the event loop has it drawn.
    auto paint = [&](bool whole) {
        if (whole) InvalWindowRect(p->window, &port);
        BeginUpdate(p->window);
        draw_palette(p, nullptr, 0);
        EndUpdate(p->window);
    };
    paint(true);
    scroll_bar_object* bar = score_card_get_main_scroll_bar(p);
    ASSERT_NE(bar, nullptr);
    const Point up{short(bar->rect.top + 5), short(bar->rect.left + 7)},
        down{short(bar->rect.bottom - 5), short(bar->rect.left + 7)};
    const struct {
        const char* how;
        std::function<void()> scroll;
    } cases[] = {
        {"the down arrow", [&] { press(p, down, {}); }},
        {"the down arrow again", [&] { press(p, down, {}); }},
        {"the up arrow", [&] { press(p, up, {}); }},
        {"the stack's end revealed",
         [&] { score_card_new_scroll_offset(p, short(total - shown)); }},
        {"the last section opened, and scrolled into view",
         [&] { CScoreCardMgr::GetAt(order(p).back())->open(true); }},
        {"the top revealed", [&] { score_card_new_scroll_offset(p, 3); }},
    };
    for (const auto& c : cases) {
        const short before = score_card_scroll_offset(p);
        c.scroll();
        ASSERT_NE(score_card_scroll_offset(p), before) << c.how;
        paint(false);
        const std::vector<UInt32> held = window_pixels(p->window, false),
                                  seen = window_pixels(p->window, true);
        paint(true);
        EXPECT_EQ(first_differing_row(held, window_pixels(p->window, false), width), -1)
            << c.how << ": the port";
        EXPECT_EQ(first_differing_row(seen, window_pixels(p->window, true), width), -1)
            << c.how << ": the screen";
    }
}

TEST_F(SectionPalettes, TheGrowBoxResizesALoneSectionWithinItsLimits) {
    build_new_brush_controls_palette();
    palette* p = CPaletteMgr::GetAt(13);  // section 37 alone, open but hidden
    CScoreCardMgr::GetAt(37)->Show(false);
    ASSERT_TRUE(score_card_synch(p, true, true));
    ASSERT_TRUE(p->flags & kPaletteResizable);
    Rect port;
    GetWindowPortBounds(p->window, &port);
    const short width = short(port.right - port.left), height = short(port.bottom - port.top);
    const Rect grow = palette_grow_box(p);
    const Point at{short(grow.top + 5), short(grow.left + 5)};
    // Wider and taller.
    press(p, at, {Point{short(at.v + 30), short(at.h + 20)}});
    GetWindowPortBounds(p->window, &port);
    EXPECT_EQ(port.right - port.left, width + 20);
    EXPECT_EQ(port.bottom - port.top, height + 30);
    EXPECT_EQ(CScoreCardMgr::GetAt(37)->content_height, kContent + 30);
    // Far back past the start: down to the minimum and no further.
    const Rect grow2 = palette_grow_box(p);
    const Point at2{short(grow2.top + 5), short(grow2.left + 5)};
    press(p, at2, {Point{short(at2.v - 300), short(at2.h - 300)}});
    GetWindowPortBounds(p->window, &port);
    Rect content;
    palette_get_content_rect(p, &content);
    EXPECT_EQ(content.right - content.left, kSectionWidth);
    EXPECT_EQ(CScoreCardMgr::GetAt(37)->content_height, kContent);
    // A palette of fixed minimum never narrows below the scroll bar and 211 pixels.
    Rect minimum;
    calculate_min_pal_rect(p, &minimum);
    EXPECT_EQ(minimum.right, kSystemScrollBar + 211);
}

// A resizable palette without sections: the edge follows the pointer back only once the pointer
// passes where the minimum was reached, and no drag makes it larger than it was at the press.
TEST_F(SectionPalettes, APlainPaletteShrinksToItsObjectsAndNeverGrowsPastItsSizeAtThePress) {
    palette* p = add_palette(P("Plain"), Rect{0, 0, 120, 150}, 30, 0, 0, false);
    ASSERT_NE(p, nullptr);
    p->flags |= kPaletteResizable;
    add_object(p, nullptr, nullptr, kTypeVerticalRail, 1, Rect{10, 10, 60, 14}, P("rail"), false, false);
    ShowWindow(p->window);
    Rect minimum;
    calculate_min_pal_rect(p, &minimum);
    EXPECT_EQ(minimum.bottom, 60 + 12);
    EXPECT_EQ(minimum.right, 14 + 12);
    auto size = [&] {
        Rect port;
        GetWindowPortBounds(p->window, &port);
        return Point{short(port.bottom - port.top), short(port.right - port.left)};
    };
    auto corner = [&] {
        const Rect grow = palette_grow_box(p);
        return Point{short(grow.top + 5), short(grow.left + 5)};
    };
    // 300 up and left, then 100 back: still short of where the minimum was met, so no growth.
    Point at = corner();
    press(p, at, {Point{short(at.v - 300), short(at.h - 300)}, Point{short(at.v - 200), short(at.h - 200)}});
    EXPECT_EQ(size().v, 72);
    EXPECT_EQ(size().h, 26);
    // Larger than at the press it does not get.
    at = corner();
    press(p, at, {Point{short(at.v + 80), short(at.h + 80)}});
    EXPECT_EQ(size().v, 72);
    EXPECT_EQ(size().h, 26);
    EXPECT_EQ(p->height, 72);
    EXPECT_EQ(p->width, 26);
}

// Over an open section its objects give their tooltips; a closed section shows none for the
// objects it hides.
TEST_F(SectionPalettes, AClosedSectionShowsNoTooltipForItsObjects) {
    add_object(source, find_state_in_pal(source, 37), nullptr, kTypeRectProgram, 2, Rect{4, 4, 30, 60}, P("Grain"),
               false, false);
    build_new_brush_controls_palette();
    score_card_object* section = CScoreCardMgr::GetAt(37);
    ASSERT_NE(section, nullptr);
    palette* p = section->owner;
    ASSERT_NE(p, nullptr);
    section->Show(false);
    section->open(false);
    ASSERT_TRUE(score_card_synch(p, true, true));
    palette_obj* grain = nullptr;
    for (TQueue* e = section->objects.next; e != &section->objects; e = e->next)
        if (static_cast<palette_obj*>(e)->type == kTypeRectProgram) grain = static_cast<palette_obj*>(e);
    ASSERT_NE(grain, nullptr);
    const Point at{short((grain->rect.top + grain->rect.bottom) / 2),
                   short((grain->rect.left + grain->rect.right) / 2)};
    WindowRef tip = show_tool_tip(p, at);
    ASSERT_NE(tip, nullptr);
    set_global_tool_tip(tip);
    EXPECT_EQ(global_tool_tip_text(), "Grain");
    dispose_global_tool_tip();
    section->close(false);
    ASSERT_TRUE(score_card_synch(p, true, true));
    EXPECT_EQ(show_tool_tip(p, at), nullptr);
}

TEST_F(SectionPalettes, DisposingForgetsThePaletteOnlyWhereItIsStored) {
    palette* a = create_empty_score_card_palette(Rect{100, 100, 200, 317});
    ASSERT_NE(a, nullptr);
    const short number = a->number;
    EXPECT_GE(number, 6);
    palette* b = create_empty_score_card_palette(Rect{100, 400, 200, 617});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->number, number + 1);
    CPaletteMgr::SetAt(number, b);
    DisposePalette(a);
    EXPECT_EQ(CPaletteMgr::GetAt(number), b);
    CPaletteMgr::SetAt(number, nullptr);
    DisposePalette(b);
    EXPECT_EQ(CPaletteMgr::GetAt(number + 1), nullptr);
}


TEST_F(SectionPalettes, OpeningAllFitsTheStackOnceAndFocusKeepsItsSectionInView) {
    // Sixteen sections of 200 pixels: open, more than a screen holds.
    std::vector<score_card_element_descriptor> d(16);
    for (short i = 0; i < 16; ++i) {
        d[size_t(i)].index = short(20 + i);
        d[size_t(i)].height = 200;
    }
    palette* p = build_new_score_card_palette(6, short(d.size()), d.data());
    ASSERT_NE(p, nullptr);
    ShowHidePaletteWindow(p, true, true, false);
    short minimum, total, offset, shown;
    score_card_open_all(p);
    for (score_card_object* s : score_card_sections(p)) EXPECT_FALSE(s->closed) << s->section_index;
    score_card_list_metrics(p, minimum, total, offset, shown);
    EXPECT_GT(total, shown);
    // The stack still shows its top: opening them all scrolls to none of them.
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(CScoreCardMgr::GetAt(20)->rect.top, 0);
    // Focusing the last opens it alone, in view.
    score_card_object* last = CScoreCardMgr::GetAt(35);
    score_card_focus(last);
    for (score_card_object* s : score_card_sections(p)) EXPECT_EQ(s->closed, s != last) << s->section_index;
    score_card_list_metrics(p, minimum, total, offset, shown);
    EXPECT_GE(last->bounds.top, 0);
    // (The stack's height leaves out the last open section's bottom row.)
    EXPECT_LE(last->bounds.bottom, shown + 1);
    score_card_close_all(p);
    for (score_card_object* s : score_card_sections(p)) EXPECT_TRUE(s->closed) << s->section_index;
    score_card_list_metrics(p, minimum, total, offset, shown);
    EXPECT_EQ(total, 16 * 17);
    EXPECT_EQ(offset, 0);
}

TEST_F(SectionPalettes, ASavedPlaceComesBackOnItsScreenAgainstTheEdgesItKept) {
    const Rect screen = Monitors::instance().findBestMonitor(Rect{100, 100, 200, 200});
    const short top = short(screen.top + 100), right = short(screen.right - 30);
    struct Case {
        short borders, index, right, top;
    } cases[] = {
        {0, 20, right, top},
        {4, 21, screen.right, top},
        {2 | 4, 22, screen.right, screen.top},
    };
    for (const Case& c : cases) {
        // The saved entry of palette 6 says where it was and which edges it kept.
        std::vector<char>& record = interface_data();
        save_interface_data_header h;
        ASSERT_TRUE(get_interface_data_header(h));
        bool found = false;
        for (int i = 0; i < h.count && !found; ++i) {
            char* at = record.data() + sizeof h + size_t(i) * sizeof(save_palette_state_info);
            save_palette_state_info e;
            std::memcpy(&e, at, sizeof e);
            if (e.number != 6) continue;
            e.rect = Rect{top, short(right - 230), short(top + 200), right};
            e.snap_borders = c.borders;
            std::memcpy(at, &e, sizeof e);
            found = true;
        }
        ASSERT_TRUE(found);
        score_card_element_descriptor d;
        d.index = c.index;
        palette* p = build_new_score_card_palette(6, 1, &d);
        ASSERT_NE(p, nullptr);
        const Rect g = global(p);
        EXPECT_EQ(g.right, c.right) << c.borders;
        EXPECT_EQ(g.top, c.top) << c.borders;
        EXPECT_EQ(g.right - g.left, 230) << c.borders;
        DisposePalette(p);
    }
}


TEST_F(SectionPalettes, RefusedMemoryBuildsNoPaletteAndSaysWhy) {
    static std::vector<std::string> errors;
    errors.clear();
    ClassicPaletteServices services;
    services.error = [](const char* text) { errors.emplace_back(text); };
    install_classic_palette_services(&services);
    struct Case {
        const char* what;
        const char* told;
    } cases[] = {
        {"palette record", "no memory for palette record"},
        {"compiled interface object", "insufficient memory to create compiled interface object"},
    };
    const long palettesBefore = CPaletteMgr::GetCount();
    for (const Case& c : cases) {
        errors.clear();
        TestSetAllocationFailure(c.what);
        score_card_element_descriptor d;
        d.index = 20;
        EXPECT_EQ(build_new_score_card_palette(6, 1, &d), nullptr) << c.what;
        EXPECT_EQ(create_empty_score_card_palette(Rect{100, 100, 200, 317}), nullptr) << c.what;
        TestResetAllocationFailures();
        EXPECT_EQ(errors, (std::vector<std::string>{c.told, c.told})) << c.what;
        // Nothing else changed: no palette, no section, the page keeps its objects.
        EXPECT_EQ(CPaletteMgr::GetAt(6), nullptr) << c.what;
        EXPECT_EQ(CPaletteMgr::GetCount(), palettesBefore) << c.what;
        EXPECT_EQ(CScoreCardMgr::GetAt(20), nullptr) << c.what;
        palette* S = nullptr;
        palette_state* T = nullptr;
        ASSERT_TRUE(find_palette_state_objects(4, 20, S, T));
        EXPECT_NE(T->objects.next, &T->objects) << c.what;
        EXPECT_EQ(palettes()->previous, &source->link) << c.what;
    }
    install_classic_palette_services(nullptr);
    score_card_element_descriptor d;
    d.index = 20;
    EXPECT_NE(build_new_score_card_palette(6, 1, &d), nullptr);
}

}  // namespace
