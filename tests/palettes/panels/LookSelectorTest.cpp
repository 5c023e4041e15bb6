// The look selector on the brush selector bar: it shows the selected look's icon, and a click
// lists the looks of the open library and makes the one picked the selected look.
#include "palettes/panels/LookSelector.h"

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
#include "platform/testing/Answerer.h"
#include "platform/testing/TempFolder.h"

namespace {

constexpr UInt32 kRed = 0xCC2020, kBlue = 0x2020CC, kNoLook = 0x787878;
constexpr short kBrushSelectorBar = 2;

class LookSelectorObject : public PaletteFixture {
protected:
    void SetUp() override {
        PaletteFixture::SetUp();
        path = folder / "Looks";
        const std::vector<UInt8> empty = ResForkEmptyFile();
        ASSERT_EQ(FSReplaceFileContents(path, empty.data(), empty.size()), noErr);
        ASSERT_TRUE(open_brush_looks_file(path));
        install_look_selector_operations();
        owner.number = kBrushSelectorBar;
    }
    void TearDown() override {
        close_brush_looks_library();
        CLookSelector::finalize();
        PaletteFixture::TearDown();
    }
    // A look of one flat colour, its preview a single pixel.
    void AddLook(short id, const char* name, UInt32 colour) {
        LookPicture p;
        p.rows = p.columns = 1;
        p.pixels = {colour};
        const std::vector<UInt8> bytes = pikt_bytes(p);
        const short saved = CurResFile();
        UseResFile(GetBrushLooksRsrcid());
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        Str255 n;
        CopyCStringToPascal(name, n, sizeof n);
        AddResource(h, FOUR_CHAR_CODE("PIKT"), id, n);
        WriteResource(h);
        DetachResource(h);
        DisposeHandle(h);
        UseResFile(saved);
    }
    quickdraw_rect_object* Selector() {
        auto* o = new quickdraw_rect_object(3, 0, kObjAnchorTop | kObjAnchorLeft | kObjTakesClicks, &owner, &page,
                                            &kRect, pstr("Look Selector"));
        for (const char* field : {"procedure", "update", "draw"}) EXPECT_TRUE(o->set_text_field(field, "Current Brush Look"));
        return dynamic_cast<quickdraw_rect_object*>(Read(o));
    }
    // The middle of the icon at the selector's left.
    UInt32 IconPixel() {
        Rect all{0, 0, 60, 400};
        selector->draw(nullptr, &all, kDrawWindow);
        SetPortWindowPort(window);
        RGBColor c;
        GetCPixel(short(kRect.left + 16), short((kRect.top + kRect.bottom) / 2), &c);
        return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
    }
    static constexpr Rect kRect{7, 116, 41, 216};
    TestTempFolder folder;
    std::string path;
    quickdraw_rect_object* selector = nullptr;
};

TEST_F(LookSelectorObject, ShowsTheSelectedLookAndAppliesTheOnePickedFromItsList) {
    AddLook(200, "Red Look", kRed);
    AddLook(201, "Blue Look", kBlue);
    CLookSelector::finalize();
    selector = Selector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(IconPixel(), kRed);

    DialogAnswerer answers;
    answers.PickPopUpItem({"Blue Look"});
    EventRecord e{};
    e.where = Point{20, 150};
    EXPECT_TRUE(selector->hit(&e));
    EXPECT_TRUE(answers.failures().empty());
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].kind, AskKind::PopUpMenu);
    // Each item after its mark column.
    EXPECT_EQ(answers.asked()[0].lines, (std::vector<std::string>{"  Red Look", "  Blue Look"}));
    EXPECT_EQ(CLookSelector::getInstance()->GetSelectedRsrcid(), 201);
    EXPECT_EQ(IconPixel(), kBlue);
}

TEST_F(LookSelectorObject, AnEmptyLibraryShowsNoLookAndAClickListsNothing) {
    CLookSelector::finalize();
    selector = Selector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(IconPixel(), kNoLook);
    DialogAnswerer answers;
    EventRecord e{};
    e.where = Point{20, 150};
    selector->hit(&e);
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_EQ(CLookSelector::getInstance()->GetSelectedIndex(), -1);
}

}  // namespace
