// The look selector on the brush selector bar: it shows the selected look's icon, and a click
// opens the drop-down list of the open library's looks; the one chosen becomes the selected
// look.
#include "palettes/panels/LookSelector.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "brushes/library/BrushLooks.h"
#include "palettes/PaletteFixture.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/PaletteDrawing.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/FileReplacement.h"
#include "platform/qd/QDDrawing.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/brushes/BrushesTesting.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/TempFolder.h"
#include "window/objects/WindowObjects.h"

namespace {

// The last colour is the grey that the icon shows when no look is selected.
constexpr UInt32 kRed = 0xCC2020, kBlue = 0x2020CC, kNoLook = 0xC8C8C8;
constexpr short kBrushSelectorBar = 2;

// Gives each test an empty looks library on disk, the selector's operations and a window standing
// in for the one that holds the drop-down list. The tests add looks to the library and then click.
class LookSelectorObject : public PaletteFixture {
protected:
    void SetUp() override {
        PaletteFixture::SetUp();
        path = folder / "Looks";
        const std::vector<UInt8> empty = ResForkEmptyFile();
        // The library is opened from a file, so a valid resource file without any looks has to be
        // on disk first.
        ASSERT_EQ(FSReplaceFileContents(path, empty.data(), empty.size()), noErr);
        ASSERT_TRUE(open_brush_looks_file(path));
        install_look_selector_operations();
        owner.number = kBrushSelectorBar;
        const Rect bounds{0, 0, 1, 1};
        ASSERT_EQ(CreateNewWindow(kModalWindowClass, kWindowNoAttributes, &bounds, &listWindow), noErr);
        listObject = new SelectorWindowObject;
        attach_object(listWindow, listObject);
        // The window and its object are published through globals as well as attached to each
        // other; TearDown clears both globals.
        glSelectorWindow = listWindow;
        glpSelectorObject = listObject;
    }
    void TearDown() override {
        // The list goes first, while its window and object still exist. The object is then
        // detached before it is deleted, so the window never points at freed memory.
        CLookDropDown::finalize();
        attach_object(listWindow, nullptr);
        delete listObject;
        glpSelectorObject = nullptr;
        glSelectorWindow = nullptr;
        DisposeWindow(listWindow);
        close_brush_looks_library();
        CLookSelector::finalize();
        PaletteFixture::TearDown();
    }
    // A press on the open list's cell, as the selector window hands it on.
    void PressCell(long index) {
        CLookDropDown* d = CLookDropDown::getInstance();
        const Point size = d->cell_size();
        // Both lower bounds of 1 keep the divisions here and below valid even if the list has no
        // usable cell size, since an empty list is pressed too. The index then splits into row
        // index / columns and column index % columns, and the press lands in the middle of that
        // cell.
        const short columns = short(std::max(1, d->view_rect().right - d->view_rect().left) / std::max<short>(1, size.h));
        EventRecord e{};
        e.what = mouseDown;
        e.where = Point{short(d->view_rect().top + (index / columns) * size.v + size.v / 2),
                        short(d->view_rect().left + (index % columns) * size.h + size.h / 2)};
        // The press and its release where the list shows the cell, for the tracking.
        Rect content{0, 0, 0, 0};
        GetWindowBounds(listWindow, kWindowContentRgn, &content);
        // The event handed to the list is in window coordinates, but mouse input is in screen
        // coordinates, so the content's origin is added.
        Mouse(kEventMouseDown, short(content.left + e.where.h), short(content.top + e.where.v));
        EventRecord taken{};
        // Takes the press off the queue, leaving only the release for the list's tracking to find.
        // Without a queued release the tracking would have nothing to end it.
        GetNextEvent(mDownMask, &taken);
        Mouse(kEventMouseUp, short(content.left + e.where.h), short(content.top + e.where.v));
        d->mouse_down_event(&e);
    }
    // A look of one flat colour, its preview a single pixel.
    void AddLook(short id, const char* name, UInt32 colour) { add_flat_look(GetBrushLooksRsrcid(), id, name, colour); }
    quickdraw_rect_object* Selector() {
        auto* o = new quickdraw_rect_object(3, 0, kObjAnchorTop | kObjAnchorLeft | kObjTakesClicks, &owner, &page,
                                            &kRect, pstr("Look Selector"));
        // The same name goes in all three fields, tying the object's click, update and drawing to
        // the look operations installed in SetUp.
        for (const char* field : {"procedure", "update", "draw"}) EXPECT_TRUE(o->set_text_field(field, "Current Brush Look"));
        return dynamic_cast<quickdraw_rect_object*>(Read(o));
    }
    // The middle of the icon at the selector's left.
    UInt32 IconPixel() {
        Rect all{0, 0, 60, 400};
        selector->draw(nullptr, &all, kDrawWindow);
        // GetCPixel reads from the current port, so the window's port has to be set after drawing
        // and before sampling. The sample is at h = 116 + 16 = 132, v = (7 + 41) / 2 = 24.
        SetPortWindowPort(window);
        RGBColor c;
        GetCPixel(short(kRect.left + 16), short((kRect.top + kRect.bottom) / 2), &c);
        // QuickDraw channels have 16 bits; the upper byte of each gives back the 0xRRGGBB form of
        // the constants.
        return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
    }
    static constexpr Rect kRect{7, 116, 41, 150};
    WindowRef listWindow = nullptr;
    SelectorWindowObject* listObject = nullptr;
    TestTempFolder folder;
    std::string path;
    quickdraw_rect_object* selector = nullptr;
};

TEST_F(LookSelectorObject, ShowsTheSelectedLookAndAppliesTheOnePickedFromItsList) {
    AddLook(200, "Red Look", kRed);
    AddLook(201, "Blue Look", kBlue);
    // Comes after the looks are added, so that the selector used from here on starts from the
    // filled library.
    CLookSelector::finalize();
    selector = Selector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(IconPixel(), kRed);

    // A click on the control, released where it was pressed.
    EventRecord e = Press(Point{24, 130}, {}, Point{24, 130});
    EXPECT_TRUE(selector->hit(&e));
    CLookDropDown* list = CLookDropDown::getInstance();
    ASSERT_TRUE(list->is_open());
    ASSERT_EQ(list->GetCellCount(), 2u);
    // Cells count from 0, so 1 is the second look added.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list->GetKey(1) + 1), list->GetKey(1)[0]), "Blue Look");
    PressCell(1);
    EXPECT_FALSE(list->is_open());
    EXPECT_EQ(CLookSelector::getInstance()->GetSelectedRsrcid(), 201);
    EXPECT_EQ(IconPixel(), kBlue);
}

TEST_F(LookSelectorObject, AnEmptyLibraryShowsNoLookAndAClickListsNothing) {
    CLookSelector::finalize();
    selector = Selector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(IconPixel(), kNoLook);
    EventRecord e = Press(Point{24, 130}, {}, Point{24, 130});
    selector->hit(&e);
    // The list opens empty; a press on it chooses nothing.
    CLookDropDown* list = CLookDropDown::getInstance();
    EXPECT_EQ(list->GetCellCount(), 0u);
    PressCell(0);
    // An index of -1 stands for no selection, both before and after the press.
    EXPECT_EQ(CLookSelector::getInstance()->GetSelectedIndex(), -1);
}

}  // namespace
