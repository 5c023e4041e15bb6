// Pictures, program-drawn rectangles, flat colours, picture buttons and quickdraw rectangles of
// a palette, read back from their stored form, drawn in their passes and clicked.
#include "palettes/classic/PictureObjects.h"

#include "PaletteObjectFixture.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PalettedBuddy.h"
#include "palettes/classic/ScoreCards.h"
#include "platform/qd/QDDrawing.h"

namespace {

using Pictures = PaletteObjects;

// Log shared by the callbacks and the recording helper below, in call order. It is a global
// because lambdas turned into plain function pointers cannot capture. It keeps its entries from
// one test to the next, so a test that compares it clears it first.
std::vector<std::string> g_calls;

// Gives the pixel as 0xRRGGBB, made from the high byte of each 16-bit channel. The window's port
// is left current afterwards.
UInt32 WindowPixel(WindowRef w, short h, short v) {
    SetPortWindowPort(w);
    RGBColor c;
    GetCPixel(h, v, &c);
    return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
}

// Makes an object of type T and fills its text fields by name; a refused field is reported by its
// name and the rest are still set. The title is a Pascal string: \x05 is its length, and the
// escape ends there because T is no hex digit. The raw pointer returned goes to Stored, at once or
// after more fields are set.
template <typename T>
T* Authored(palette* p, palette_state* s, const Rect& r, std::initializer_list<std::pair<const char*, const char*>> texts) {
    auto* o = new T(9, 0, kObjAnchorTop | kObjAnchorLeft | kObjTakesClicks, p, s, &r,
                    reinterpret_cast<const unsigned char*>("\x05Thing"));
    for (auto [f, v] : texts) EXPECT_TRUE(o->set_text_field(f, v)) << f;
    return o;
}

TEST_F(Pictures, AProgramDrawnSquareShowsWhatItsComputeProcedureMakes) {
    // The unary plus turns the lambda into a plain function pointer. The procedure logs its pass,
    // the width it was given and its ghost argument, which is null in the window pass, hence the
    // three words. It paints only offscreen, so the pixels checked below can come from pass 2
    // alone.
    install_operation("compute_cur_color", +[](char** pic, Rect* area, short pass, bool* ghost) {
        g_calls.push_back("compute " + std::to_string(pass) + " " + std::to_string(area->right - area->left) +
                          (ghost ? (*ghost ? " ghost" : " plain") : " window"));
        if (pass == kDrawOffscreen) fill_pic_rect(pic, area, 0x00CC2200);
    });
    g_calls.clear();
    rect_program_object* o =
        Stored(Authored<rect_program_object>(&owner, &page, Rect{20, 20, 52, 84}, {{"command", "Set Current Color"},
                                                                                   {"compute", "Current Color"},
                                                                                   {"update", "Current Color"}}));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->picture, nullptr);
    EXPECT_TRUE(o->flags & kObjRegistered);
    // Pass 2 into the offscreen picture of the area, its top-left at the area's.
    Rect area{10, 10, 60, 100};
    // Height first, then width: the area is 60 - 10 = 50 high and 100 - 10 = 90 wide.
    pic_handle pic = make_new_pic(50, 90);
    EXPECT_TRUE(o->draw(pic, &area, kDrawOffscreen));
    // Window coordinates less the area's origin give the index: row 10, column 20, so 10 * 90 + 20
    // = 920. Row 20 of the window is the object's first row. The mask drops the top byte, which is
    // no part of the colour.
    EXPECT_EQ(pic_pixels(pic)[(20 - 10) * 90 + (30 - 10)] & 0xFFFFFF, 0xCC2200u);
    // Row 15 lies above the object's top of 20, so the fill must not have reached it.
    EXPECT_NE(pic_pixels(pic)[(15 - 10) * 90 + (30 - 10)] & 0xFFFFFF, 0xCC2200u);
    // Pass 3 draws straight into the window; pass 1 is not its own.
    EXPECT_TRUE(o->draw(pic, &area, kDrawWindow));
    EXPECT_FALSE(o->draw(pic, &area, kDrawShadows));
    // Three draws leave two entries: the refused shadow pass must not call the procedure at all.
    // The width is the object's own, 84 - 20 = 64, not the area's 90.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"compute 2 64 plain", "compute 3 64 window"}));
    // Disabled: ghosted offscreen, nothing into the window.
    g_calls.clear();
    o->Enable(false, false);
    o->draw(pic, &area, kDrawOffscreen);
    o->draw(pic, &area, kDrawWindow);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"compute 2 64 ghost"}));
    dispose_pic(pic);
}

TEST_F(Pictures, TwoClicksOnAProgramRectangleCloseInTimeAndPlaceAreADoubleClick) {
    // The first click of a pair runs the hit procedure at once, without waiting to see whether a
    // second follows. A double click is therefore logged as "hit" and then "double", never as
    // "double" alone.
    install_operation("cur_color_hit", +[](rect_program_object*, EventRecord*) { g_calls.push_back("hit"); });
    install_operation("cur_color_dblclick", +[] { g_calls.push_back("double"); });
    rect_program_object* o = Stored(Authored<rect_program_object>(&owner, &page, Rect{20, 20, 52, 84},
                                                                  {{"command", "Set Current Color"}}));
    ASSERT_NE(o, nullptr);
    // The second click, as ticks after the first and pixels away from it. 15 ticks and 2 pixels
    // each way still make a double click; 16 ticks, or 3 pixels on either axis in either
    // direction, make a second single one.
    struct Case {
        UInt32 later;
        short dh, dv;
        const char* second;
    } cases[] = {{15, 2, 2, "double"}, {16, 0, 0, "hit"}, {5, 3, 0, "hit"}, {5, 0, -3, "hit"}};
    UInt32 when = 10000;
    for (const Case& c : cases) {
        g_calls.clear();
        EventRecord e{};
        e.what = mouseDown;
        e.where = Point{30, 30};
        e.when = when;
        EXPECT_TRUE(o->hit(&e));
        // Point holds v before h, so dv comes first.
        e.where = Point{short(30 + c.dv), short(30 + c.dh)};
        e.when = when + c.later;
        o->hit(&e);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"hit", c.second})) << c.later << " " << c.dh << " " << c.dv;
        // Puts the next case's first click far more than 15 ticks after this case's last one.
        // Otherwise the two could pair up and the next case would begin with "double".
        when += 1000;
    }
    // Another switch than -1: clicks do nothing.
    o->procedure_switch = 0;
    EventRecord e{};
    e.when = when;
    EXPECT_FALSE(o->hit(&e));
}

TEST_F(Pictures, AFlatColourSplitsWhileHighlighted) {
    rect_flat_color_object* o = Stored(Authored<rect_flat_color_object>(&owner, &page, Rect{10, 20, 30, 60}, {}));
    ASSERT_NE(o, nullptr);
    o->colour = 0x0000FF;
    o->second_colour = 0xFF0000;
    // The split is a window coordinate, not an offset into the object: 40 is the middle of columns
    // 20 to 59.
    o->split = 40;
    Rect all{0, 0, 200, 300};
    SetPortWindowPort(owner.window);
    EXPECT_TRUE(o->draw(nullptr, &all, kDrawWindow));
    // Without the highlight flag the split is ignored and column 25 has the first colour, though
    // it lies left of 40.
    EXPECT_EQ(WindowPixel(owner.window, 25, 20), 0x0000FFu);
    o->flags |= kObjHighlighted;
    SetPortWindowPort(owner.window);
    o->draw(nullptr, &all, kDrawWindow);
    EXPECT_EQ(WindowPixel(owner.window, 25, 20), 0xFF0000u);
    // The boundary to the pixel: 39 is the last column in the second colour and 40 the first in
    // the other. 59 is the last column painted, since a Rect's right edge is exclusive.
    EXPECT_EQ(WindowPixel(owner.window, 39, 20), 0xFF0000u);
    EXPECT_EQ(WindowPixel(owner.window, 40, 20), 0x0000FFu);
    EXPECT_EQ(WindowPixel(owner.window, 59, 20), 0x0000FFu);
    // A split left of the object (one made from a layer splits at 0) paints the object in the
    // colour and nothing beside it.
    const UInt32 beside = WindowPixel(owner.window, 10, 20);
    // Without this the later comparison would prove nothing: a pixel already in the object's
    // colour would look the same after a stray fill.
    EXPECT_NE(beside, 0x0000FFu);
    // The object begins at column 20, so a fill running from the split to the right edge without
    // regard to the left one would cover column 10.
    o->split = 0;
    SetPortWindowPort(owner.window);
    o->draw(nullptr, &all, kDrawWindow);
    EXPECT_EQ(WindowPixel(owner.window, 20, 20), 0x0000FFu);
    EXPECT_EQ(WindowPixel(owner.window, 10, 20), beside);
    EXPECT_FALSE(o->draw(nullptr, &all, kDrawOffscreen));
}

TEST_F(Pictures, APictureButtonRunsItsCommandWhenReleasedOnIt) {
    auto* layer = Authored<rect_picture_object>(&owner, &page, Rect{40, 40, 72, 72}, {{"command", "Zoom In"}});
    // Set before storing, so that the object read back has a picture to load.
    layer->set_picture_id(0, 1031);
    rect_picture_object* o = Stored(layer);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->picture, nullptr);
    Rect all{0, 0, 200, 300};
    SetPortWindowPort(owner.window);
    EXPECT_TRUE(o->draw(nullptr, &all, kDrawWindow));
    EventRecord e = Press(Point{50, 50}, {}, optionKey);
    EXPECT_TRUE(o->hit(&e));
    ASSERT_EQ(g_ran_commands.size(), 1u);
    // The command runs with the modifiers of the press, and the button is no longer marked as
    // pressed once hit returns.
    EXPECT_EQ(g_ran_commands[0].command, "Zoom In");
    EXPECT_EQ(g_ran_commands[0].modifiers, optionKey);
    EXPECT_FALSE(o->pressed);
    // Dragged off before the release: nothing.
    e = Press(Point{50, 50}, {Point{50, 150}});
    // The release at h = 150 is past the right edge of 72. The click still counts as taken, so hit
    // returns true, but the number of commands run stays at 1.
    EXPECT_TRUE(o->hit(&e));
    EXPECT_EQ(g_ran_commands.size(), 1u);
    EventRecord shifted{};
    shifted.modifiers = shiftKey;
    EXPECT_EQ(o->GetCursor(&shifted), 205);
    // A new picture id: a missing one is told; -1 is refused.
    std::vector<std::string> errors;
    // The error callback cannot capture, so it reaches the local vector through this static
    // pointer. The services are taken out again before the vector goes out of scope.
    static std::vector<std::string>* said = nullptr;
    said = &errors;
    ClassicPaletteServices services;
    services.error = +[](const char* text) { said->push_back(text); };
    install_classic_palette_services(&services);
    // Only the first two calls report an error. 1001 loads quietly and leaves the button with a
    // picture, so a failed change does not prevent a later good one.
    o->SetPicId(4999, false);
    o->SetPicId(-1, false);
    o->SetPicId(1001, false);
    install_classic_palette_services(nullptr);
    EXPECT_EQ(errors, (std::vector<std::string>{"L3PC loaded failed, id = 4999",
                                                "rect_picture_object: rcid not valid, id = -1"}));
    EXPECT_NE(o->picture, nullptr);
    o->Enable(false, false);
    e = Press(Point{50, 50});
    EXPECT_FALSE(o->hit(&e));
    TestResetEvents();
    // Two buttons showing one picture share its resource: either may go first.
    auto* twin = Authored<rect_picture_object>(&owner, &page, Rect{80, 40, 104, 64}, {{"command", "Zoom Out"}});
    twin->set_picture_id(0, 1001);
    rect_picture_object* other = Stored(twin);
    ASSERT_NE(other, nullptr);
    // Both were given id 1001, and the pointers themselves are equal: one picture, not two copies.
    EXPECT_EQ(other->picture, o->picture);
    // Drops the twin, the last object made, so other must not be used after this. The remaining
    // button still has to draw from the shared picture.
    made.pop_back();
    SetPortWindowPort(owner.window);
    o->Enable(true, false);
    EXPECT_TRUE(o->draw(nullptr, &all, kDrawWindow));
}

// A disabled masked picture shows faint, and so does its indicator; enabled, both are whole.
TEST_F(Pictures, ADisabledMaskedPictureShowsItsIndicatorFaintToo) {
    const Rect r{10, 10, 30, 30};
    auto* o = Kept(new masked_24_bit_object(1, 0, kObjAnchorTop | kObjAnchorLeft | kObjShowsIndicator, &owner,
                                            &page, &r, reinterpret_cast<const unsigned char*>("\x01m")));
    // The indicator is drawn here, below the picture's own rectangle, so the two can be sampled
    // apart.
    o->shadow_rect = Rect{40, 10, 44, 14};
    auto solid = [](short h, short w, UInt32 colour) {
        pic_handle pic = make_new_pic(h, w);
        const Rect all{0, 0, h, w};
        fill_pic_rect(pic, &all, colour);
        return pic;
    };
    o->main_picture = solid(20, 20, 0x00FF0000);
    o->indicator_picture = solid(4, 4, 0x000000FF);
    struct Case {
        bool enabled;
        bool whole;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        o->Enable(c.enabled, false);
        Rect area{0, 0, 60, 60};
        // A fresh white picture for each case, so that a faint result is not mixed with what the
        // case before it drew.
        pic_handle pic = solid(60, 60, 0x00FFFFFF);
        EXPECT_TRUE(o->draw(pic, &area, kDrawOffscreen));
        // Here the area starts at 0, 0, so window coordinates index directly. Row 20, column 20 is
        // inside the main picture; row 42, column 12 is inside the indicator's rectangle.
        const UInt32 ring = pic_pixels(pic)[20 * 60 + 20] & 0xFFFFFF, mark = pic_pixels(pic)[42 * 60 + 12] & 0xFFFFFF;
        EXPECT_EQ(ring == 0xFF0000u, c.whole) << c.enabled;
        EXPECT_EQ(mark == 0x0000FFu, c.whole) << c.enabled;
        // Faint must not mean absent: even when disabled, the indicator has to change the white
        // beneath it.
        EXPECT_NE(mark, 0xFFFFFFu) << c.enabled;
        dispose_pic(pic);
    }
}

TEST_F(Pictures, AMaskedPictureOutsideAnySectionRedrawsAndMovesWithItsAnchors) {
    // Static so that the captureless hook can count in it, and set to 0 again because a static
    // keeps its value if the test is repeated in one process.
    static int drawn = 0;
    drawn = 0;
    g_draw_palette_area = +[](palette*, const Rect&) { ++drawn; };
    const Rect r{10, 10, 40, 40};
    auto* o = Kept(new masked_24_bit_object(1, 0, kObjAnchorTop | kObjAnchorLeft, &owner, &page, &r,
                                            reinterpret_cast<const unsigned char*>("\x01m")));
    o->shadow_rect = Rect{12, 12, 16, 16};
    o->has_draw_procedure = 1;
    // No indicator name the dispatchers know: the bounds are the rectangle. In no section, the
    // picture its procedure draws is redrawn.
    o->Update(true);
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(EqualRect(&o->bounds, &o->rect));
    // Both flags of a side move it by half of the change; the following flag alone by all.
    o->flags = kObjFollowRight | kObjAnchorLeft | kObjFollowBottom;
    o->overlay_rect = Rect{0, 0, 4, 4};
    // Across, both flags are set: 11 / 2 gives 5, so left goes from 10 to 15. Down, only the
    // following flag is set: top goes from 10 to 16. The width stays 30, so the object moves and
    // does not stretch, and the overlay and shadow rectangles move with it.
    o->OnParentResize(11, 6);
    EXPECT_EQ(o->rect.left, 15);
    EXPECT_EQ(o->rect.top, 16);
    EXPECT_EQ(o->rect.right - o->rect.left, 30);
    EXPECT_EQ(o->overlay_rect.left, 5);
    EXPECT_EQ(o->shadow_rect.top, 18);
    // The hook is global and would otherwise stay installed for later tests.
    g_draw_palette_area = nullptr;
}

// Stands in for a real helper and logs each call with a single value, enough to show which calls
// the object passes on and with what. It offers no tool tip, and takes every key.
class RecordingBuddy : public CPalettedBuddy {
public:
    void OnHit(WindowRef, const Rect&, Point where, long, unsigned short) override {
        g_calls.push_back("hit " + std::to_string(where.h));
    }
    void OnDraw(WindowRef, const Rect& r) override { g_calls.push_back("draw " + std::to_string(r.left)); }
    bool OnToolTip(const Rect&, Point, unsigned char* text) override {
        text[0] = 0;
        return false;
    }
    void ResetData() override {}
    bool OnKeyDown(unsigned char key, unsigned long) override {
        g_calls.push_back(std::string("key ") + char(key));
        return true;
    }
};

TEST_F(Pictures, AQuickdrawRectangleDrawsAndTakesClicksThroughItsHelper) {
    g_calls.clear();
    const Rect r{10, 10, 80, 120};
    auto* o = Kept(new quickdraw_rect_object(2, 0, kObjAnchorTop | kObjAnchorLeft, &owner, &page, &r,
                                             reinterpret_cast<const unsigned char*>("\x01q")));
    o->set_text_field("update", "Floater List");
    o->buddy = new RecordingBuddy;
    Rect all{0, 0, 200, 300};
    EXPECT_FALSE(o->draw(nullptr, &all, kDrawOffscreen));
    EXPECT_TRUE(o->draw(nullptr, &all, kDrawWindow));
    EventRecord e{};
    // v is 40 and h is 50, which is why the log says "hit 50". The same event then serves as the
    // key press, its character in message.
    e.where = Point{40, 50};
    e.message = 'x';
    EXPECT_TRUE(o->hit(&e));
    EXPECT_TRUE(o->keydown(&e));
    // The bottom strip of a layer list shows the resize cursor, and dragging it resizes the
    // palette, the list's own helper not asked.
    e.where = Point{78, 50};
    EXPECT_EQ(o->GetCursor(&e), 119);
    owner.flags |= kPaletteResizable;
    page.width = owner.width = 300, page.height = owner.height = 200;
    // The pointer goes up from 78 to 48, 30 pixels, so the height falls from 200 to 170. The width
    // stays at 300.
    EventRecord drag = Press(Point{78, 50}, {Point{60, 50}, Point{48, 50}});
    EXPECT_TRUE(o->hit(&drag));
    Rect port;
    GetWindowPortBounds(owner.window, &port);
    EXPECT_EQ(port.bottom - port.top, 170);
    EXPECT_EQ(port.right - port.left, 300);
    // One "hit 50" only: the drag in the strip was not passed on. One "draw 10" as well, since the
    // offscreen pass never reached the helper.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"draw 10", "hit 50", "key x"}));
    o->Enable(false, false);
    EXPECT_FALSE(o->hit(&e));
}

}  // namespace
