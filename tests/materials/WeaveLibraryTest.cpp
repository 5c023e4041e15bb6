// Weave libraries: records written and read back, refused records that leave the current
// weave alone, icons made and orphans removed, the selector's picks and a weave saved over an
// old name.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "editing/fill/FillState.h"
#include "materials/WeaveLibrary.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "materials/WeaveSelector.h"
#include "materials/Weaving.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tests/materials/LibraryFixture.h"

namespace {

// Reads a Pascal string: the first byte is the length and the text follows without needing a
// terminator.
std::string S(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Builds a temporary weave, writes it to a record and disposes of it, so the caller holds only
// bytes. Only the texts are set, not the sequences derived from them. Fibre type and background
// get fixed values that the round trip test looks for after reading the record back.
std::vector<UInt8> record_of(const char* threading, const char* warp, short shafts = 4) {
    weaving* w = new_weaving(reinterpret_cast<const unsigned char*>("\x01w"));
    w->threading_text = threading;
    w->warp_colour_text = warp;
    w->shafts = shafts;
    w->fibre_type = kWeaveShaded;
    w->background = 0x00123456;
    std::vector<UInt8> r;
    EXPECT_TRUE(weave_to_record(w, r));
    dispose_weaving(w);
    return r;
}

class WeaveLibraryTest : public LibraryFiles {
protected:
    void SetUp() override {
        LibraryFiles::SetUp();
        // Static, because the services are installed by address and the full disk test reads them
        // back through weave_library_services. The first callback answers the request for a name
        // with "Kept", which the Save Weave test relies on.
        static const WeaveLibraryServices library{
            [](unsigned char* name) {
                name[0] = 4;
                std::memcpy(name + 1, "Kept", 4);
                return 1;
            },
            [](short) { return short(1); }, nullptr, nullptr, nullptr, nullptr};
        install_weave_library_services(&library);
        path = tmp / "Weaves";
        file = Library("Weaves", kWeaveLibraryType);
        Add(file, kWeaveResourceType, 1000, "Blue", record_of("1-4 -> 40", "B"));
        Add(file, kWeaveResourceType, 1001, "Red", record_of("4-1", "R"));
        // An orphan: the library has no weave called "Gone", so building the icons has to remove
        // this one.
        Add(file, kWeaveIconType, 77, "Gone", PictureBlock(30, 30, 0));
    }
    // The selector, the open library, the current weave and the services are all global, so each
    // is put back here before the base class cleans up; otherwise the next test would start with
    // this one's weave.
    void TearDown() override {
        CWeaveSelector::finalize();
        close_weaving_file();
        set_global_weaving(nullptr);
        install_weave_library_services(nullptr);
        LibraryFiles::TearDown();
    }
    std::string path;
    // Lets a test look at the stored records directly, beside what the library functions report.
    short file = kResFileNotOpened;
};

TEST(WeaveRecord, RoundTripsEveryFieldAndRefusesWhatPassesItsSlots) {
    std::vector<UInt8> r = record_of("1-4 -> 40", "[R 2 G 1]");
    ASSERT_EQ(r.size(), size_t(kWeaveRecordSize));
    weaving* w = new_weaving(reinterpret_cast<const unsigned char*>("\x01x"));
    ASSERT_TRUE(weave_from_record(r.data(), long(r.size()), w));
    EXPECT_EQ(w->threading_text, "1-4 -> 40");
    EXPECT_EQ(w->threading.size(), 40u);
    EXPECT_EQ(w->fibre_type, kWeaveShaded);
    EXPECT_EQ(w->shafts, 4);
    EXPECT_EQ(w->background, 0x00123456u);
    // "[R 2 G 1]" expands to two reds and one green, so there are three colours and index 2 holds
    // the green.
    ASSERT_EQ(w->warp_colours.size(), 3u);
    EXPECT_EQ(w->warp_colours[2], 0x00FF00u);
    EXPECT_FALSE(w->modified);
    std::vector<UInt8> again;
    ASSERT_TRUE(weave_to_record(w, again));
    // Writing the loaded weave again must give the same bytes, which also covers fields that have
    // no check of their own above.
    EXPECT_EQ(again, r);

    // Takes the record by value and the size apart, so a full buffer can be passed with a shorter
    // length. Besides the refusal it checks that the weave still has its old threading text, since
    // a failed read must not leave it half changed.
    auto refused = [&](std::vector<UInt8> bad, long size) {
        weaving* before = w;
        const std::string kept = before->threading_text;
        EXPECT_FALSE(weave_from_record(bad.data(), size, w));
        EXPECT_EQ(w->threading_text, kept);
    };
    refused(r, kWeaveRecordSize - 1);
    std::vector<UInt8> text = r;
    std::memset(text.data() + 12, '1', 1024);  // the threading runs past its slot
    refused(text, kWeaveRecordSize);
    // The shaft count is a 16-bit value at offset 4108. Zero, a negative count and 33 are each
    // patched into a fresh copy of the good record, so nothing else can be the cause of the
    // refusal.
    for (SInt16 shafts : {SInt16(0), SInt16(33), SInt16(-1)}) {
        std::vector<UInt8> counts = r;
        std::memcpy(counts.data() + 4108, &shafts, 2);
        refused(counts, kWeaveRecordSize);
    }
    std::vector<UInt8> alphabet = r;
    // Fills 256 bytes from offset 5140 with one letter, which is refused as an alphabet.
    std::memset(alphabet.data() + 5140, 'K', 256);
    refused(alphabet, kWeaveRecordSize);
    // A text of 1,024 characters cannot be stored.
    w->threading_text.assign(1024, '1');
    EXPECT_FALSE(weave_to_record(w, again));
    dispose_weaving(w);
}

TEST_F(WeaveLibraryTest, IconsAreMadeOrphansGoAndAPickMakesTheWeaveCurrent) {
    ASSERT_TRUE(open_weaving_file(path));
    // Needs the library to be open. It starts from two weaves and one orphan icon and ends with
    // two icons, so it both adds and removes.
    build_weaving_icons();
    EXPECT_EQ(weaving_icon_names(), (std::vector<std::string>{"Blue", "Red"}));
    EXPECT_EQ(Records(file, kWeaveIconType).size(), 2u);
    const std::vector<UInt8> icon = Bytes(file, kWeaveIconType, 1000);
    // An icon is 8 bytes of header followed by 30 by 30 pixels of 4 bytes, 3,608 bytes in all; the
    // first pixel is therefore read at offset 8.
    ASSERT_EQ(icon.size(), 8u + 30 * 30 * 4);
    UInt32 first;
    std::memcpy(&first, icon.data() + 8, 4);
    EXPECT_EQ(first, 0x0000FFu);  // the blue warp on top at the corner

    update_weave_selector();
    CWeaveSelector* s = CWeaveSelector::getInstance();
    ASSERT_EQ(s->GetCellCount(), 2u);
    EXPECT_EQ(S(s->GetKey(1)), "Red");
    // The cast turns -1 into the largest index, far past the two cells, and the answer has to be
    // null.
    EXPECT_EQ(s->GetCommand(static_cast<unsigned long>(-1)), nullptr);
    ASSERT_TRUE(goto_weaving_by_key(reinterpret_cast<const unsigned char*>("\x03Red")));
    ASSERT_NE(global_weaving, nullptr);
    EXPECT_EQ(S(global_weaving_name), "Red");
    EXPECT_EQ(global_weaving->threading_text, "4-1");
    EXPECT_FALSE(goto_weaving_by_key(reinterpret_cast<const unsigned char*>("\x04None")));
    // A preview of the other cell leaves the current weave alone.
    weaving* current = global_weaving;
    // Making a preview needs the weave of cell 0, "Blue", while "Red" is current; the pointer
    // compared below shows that the current weave was not swapped.
    s->CreatePreviewIcon(*s->GetCell(0), 64, 64);
    EXPECT_NE(s->GetCell(0)->preview_icon, nullptr);
    EXPECT_EQ(global_weaving, current);
}

// The palette object draws the selector in its small square form in the first palette only, and
// in full, its face and button, in every other.
TEST_F(WeaveLibraryTest, TheSelectorIsDrawnSmallOnlyInTheFirstPalette) {
    ASSERT_TRUE(open_weaving_file(path));
    build_weaving_icons();
    update_weave_selector();
    CWeaveSelector* s = CWeaveSelector::getInstance();
    ASSERT_EQ(s->GetCellCount(), 2u);
    // A Rect lists top, left, bottom, right, so the window is 400 wide and 60 high, the same area
    // that is erased before each drawing.
    const Rect content{100, 100, 160, 500};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kFloatingWindowClass, kWindowStandardFloatingAttributes, &content, &window), noErr);
    palette owner;
    owner.window = window;
    palette_state page;
    page.owner = &owner;
    const Rect r{7, 16, 41, 300};
    quickdraw_rect_object object(3, 0, 0, &owner, &page, &r, reinterpret_cast<const unsigned char*>("\x0eWeave Selector"));
    // One row through the middle of the control, as drawn.
    auto row = [&](auto draw) {
        // The port is set before the drawing and again before the pixels are read, so the reading
        // does not depend on which port the drawing left current.
        SetPortWindowPort(window);
        const Rect all{0, 0, 60, 400};
        EraseRect(&all);
        draw();
        SetPortWindowPort(window);
        std::vector<UInt32> out;
        for (short x = r.left; x < r.right; ++x) {
            RGBColor c;
            GetCPixel(x, short((r.top + r.bottom) / 2), &c);
            // Colour components have 16 bits; the high byte of each is kept, so 0xFFFF becomes
            // 0xFF, and the three are packed into one value.
            out.push_back(UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8));
        }
        return out;
    };
    const std::vector<UInt32> small = row([&] { s->OnDraw(window, r, true); });
    const std::vector<UInt32> full = row([&] { s->OnDraw(window, r); });
    // If both forms gave the same row, the comparisons in the loop would prove nothing, so the
    // test stops here.
    ASSERT_NE(small, full);
    for (short number : {short(1), short(2)}) {
        owner.number = number;
        // The owner is in the palette list only while its object is drawn. It lives on the stack,
        // so it has to be unlinked before the test ends.
        insqueue(palettes()->previous, &owner.link);
        const std::vector<UInt32> drawn = row([&] { draw_weave_selector(&object, nullptr); });
        remqueue(&owner.link);
        EXPECT_EQ(drawn, number == 1 ? small : full) << "palette " << number;
    }
    DisposeWindow(window);
}

// Reading the list at start-up makes its selected weave current twice over; that is no pick, and
// the bucket keeps filling with the colour until the painter picks a weave.
TEST_F(WeaveLibraryTest, ReadingTheListLeavesTheFillSourceAndAPickMakesItTheWeave) {
    // The fill source is a global; it is set to a known value first and put back at the end, so
    // that other tests do not inherit the weave.
    fill_with = 0;
    ASSERT_TRUE(open_weaving_file(path));
    build_weaving_icons();
    update_weave_selector();
    update_weave_selector();
    ASSERT_NE(global_weaving, nullptr);
    EXPECT_EQ(fill_with, 0);
    ASSERT_TRUE(goto_weaving_by_key(reinterpret_cast<const unsigned char*>("\x03Red")));
    EXPECT_EQ(fill_with, kFillWithWeave);
    fill_with = 0;
}

TEST_F(WeaveLibraryTest, AWeaveThatCannotLoadLeavesThePreviousCurrent) {
    std::vector<UInt8> bad = record_of("1-4", "K");
    const SInt16 shafts = 40;
    // Patches the shaft count to 40 in an otherwise good record, so the weave is listed in the
    // library but cannot be loaded.
    std::memcpy(bad.data() + 4108, &shafts, 2);
    Add(file, kWeaveResourceType, 1002, "Bad", bad);
    ASSERT_TRUE(open_weaving_file(path));
    ASSERT_TRUE(set_weaving(reinterpret_cast<const unsigned char*>("\x04"
                                                                   "Blue")));
    weaving* blue = global_weaving;
    EXPECT_FALSE(set_weaving(reinterpret_cast<const unsigned char*>("\x03"
                                                                    "Bad")));
    EXPECT_EQ(global_weaving, blue);
    EXPECT_EQ(S(global_weaving_name), "Blue");
    // A weave that does not load gets no icon, and it does not keep the other two from getting
    // theirs.
    build_weaving_icons();
    EXPECT_EQ(weaving_icon_names(), (std::vector<std::string>{"Blue", "Red"}));
}

TEST_F(WeaveLibraryTest, SavingOverANameReplacesTheWeaveWithItsIcon) {
    ASSERT_TRUE(open_weaving_file(path));
    build_weaving_icons();
    update_weave_selector();
    ASSERT_TRUE(goto_weaving_by_key(reinterpret_cast<const unsigned char*>("\x04"
                                                                           "Blue")));
    global_weaving->warp_colour_text = "G";
    // Changing a text does not touch the sequences made from it; they are derived again before the
    // weave is stored.
    derive_weaving(global_weaving);
    ASSERT_TRUE(store_weaving(reinterpret_cast<const unsigned char*>("\x03Red")));
    const auto records = Records(file, kWeaveResourceType);
    // Still two records: the new "Red" took the place of the old one and "Blue" stayed.
    ASSERT_EQ(records.size(), 2u);
    short red = 0;
    for (const auto& [id, name] : records)
        if (name == "Red") red = id;
    // The replacement carries an id from the range for saved weaves. The variable stays 0 if no
    // record has the name.
    EXPECT_GE(red, kFirstSavedWeaveId);
    EXPECT_EQ(S(global_weaving_name), "Red");
    EXPECT_EQ(global_weaving->warp_colour_text, "G");
    EXPECT_EQ(weaving_icon_names().size(), 2u);
    EXPECT_EQ(Records(file, kWeaveIconType).size(), 2u);
    // The Save Weave command under a new name adds it.
    save_weaving_btn();
    // The name comes from the callback installed in SetUp; it is new to the library, so the count
    // goes from two to three.
    EXPECT_EQ(S(global_weaving_name), "Kept");
    EXPECT_EQ(Records(file, kWeaveResourceType).size(), 3u);
}

// Global so that the callback, which captures nothing, can record the folders it is told.
std::vector<std::string> g_not_kept;

// A weave saved into a library whose disk is full is not kept, and the user is told so with the
// library's folder.
TEST_F(WeaveLibraryTest, AWeaveSavedOnAFullDiskIsToldNotKept) {
    SmallFileSystem volume(tmp.path(), "size=256k");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    // Library wants a path relative to the temporary folder, so that folder and the slash after it
    // are cut off: with "/t/a" and "/t/a/v" the result is "v/Weaves".
    const short full = Library(volume.path().substr(tmp.path().size() + 1) + "/Weaves", kWeaveLibraryType);
    Add(full, kWeaveResourceType, 1000, "Blue", record_of("1-4 -> 40", "B"));
    // Copies the fixture's services and replaces only the callback for a weave that was not kept.
    WeaveLibraryServices services = *weave_library_services();
    services.not_kept = [](const std::string& folder) { g_not_kept.push_back(folder); };
    install_weave_library_services(&services);
    g_not_kept.clear();
    ASSERT_TRUE(open_weaving_file(volume.path() + "/Weaves"));
    build_weaving_icons();
    update_weave_selector();
    // The weave is loaded while there is still room, because storing writes the current weave.
    ASSERT_TRUE(goto_weaving_by_key(reinterpret_cast<const unsigned char*>("\x04" "Blue")));
    {
        std::ofstream filler(volume.path() + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Flushing after every block brings the full disk to light at once, and the first failed
        // write ends the loop. The file stays behind, so the space remains taken after the stream
        // closes.
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    EXPECT_FALSE(store_weaving(reinterpret_cast<const unsigned char*>("\x04" "Kept")));
    EXPECT_EQ(g_not_kept, std::vector<std::string>{volume.path()});
    // Both uses of the library end here because the volume goes away with this function, before
    // TearDown runs.
    close_weaving_file();
    CloseResFile(full);
}

TEST(WeaveNames, LegacyDisplayNamesBecomeKeys) {
    // The first element is the length byte. A name that is not a legacy one is left as it was.
    Str255 name = {4, 'N', 'o', 'n', 'e'};
    EXPECT_FALSE(is_legacy_weaving(name));
    EXPECT_EQ(S(name), "None");
}

// The fourth fill source is named for the weave while one is current, in the bucket's pop-up too.
TEST_F(WeaveLibraryTest, TheFourthFillSourceIsNamedForTheCurrentWeave) {
    // Loaded as the bucket's palette loads it.
    MenuRef sources = GetMenu(kBucketSourcesMenu);
    ASSERT_TRUE(sources);
    InsertMenu(sources, hierMenu);
    Str255 title;
    // The order matters: the round without a weave comes second and shows that the name goes back
    // after having been "Weave".
    for (const bool weave : {true, false}) {
        set_global_weaving(weave ? new_weaving(reinterpret_cast<const unsigned char*>("\x04Test"))
                                 : nullptr);
        weave_source_title(title);
        EXPECT_EQ(S(title), weave ? "Weave" : "Paper Color");
        // Reuses the buffer, so this text comes from the menu item itself and not from the call
        // above.
        GetMenuItemText(sources, kBucketWeaveItem, title);
        EXPECT_EQ(S(title), weave ? "Weave" : "Paper Color");
    }
    // The menu is taken out of the menu list before it is disposed of, so the list never holds a
    // released menu.
    DeleteMenu(kBucketSourcesMenu);
    DisposeMenu(sources);
}

// The shipped display names of older weaves are found and become their keys.
TEST_F(WeaveLibraryTest, ShippedLegacyWeaveNamesBecomeKeys) {
    const std::string built = ProgramResourcesPath();
    // Cuts the file name off the program resources' path and looks in the resources folder beside
    // it.
    const short names = OpenProgramResourcesForTest(built.substr(0, built.rfind('/')) +
                                                    "/resources/Substitutions.rsrc");
    ASSERT_NE(names, kResFileNotOpened);
    Str255 name = {6, 'T', 'a', 'r', 't', 'a', 'n'};
    EXPECT_TRUE(is_legacy_weaving(name));
    // The name is replaced in place and grows from 6 to 19 characters, so the caller has to pass a
    // buffer with room for the key, such as a Str255.
    EXPECT_EQ(S(name), "<str t=17504 i=003>");
    Str255 other = {5, 'N', 'o', 'n', 'e', '!'};
    EXPECT_FALSE(is_legacy_weaving(other));
    CloseResFile(names);
}

}  // namespace
