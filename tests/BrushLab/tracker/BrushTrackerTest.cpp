#include "BrushLab/tracker/BrushTracker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/views/BLCommonTab.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CaptureDab.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "core/Base64.h"
#include "framework/FrameworkServices.h"
#include "platform/core/PascalStrings.h"
#include "tests/brushes/BrushServicesCapture.h"
#include "tests/brushes/BrushVariantSample.h"

namespace {

namespace fs = std::filesystem;
using Vexlo::Lumivar::Framework::FrameworkServices;

std::string& Folder() {
    static std::string folder;
    return folder;
}

class BrushTracker : public ::testing::Test {
protected:
    void SetUp() override {
        Folder() = (fs::path(std::getenv("HOME")) / "tracker-user").string();
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        services.user_folder = [] { return Folder(); };
        Vexlo::Lumivar::Framework::install_framework_services(&services);
    }
    void TearDown() override {
        Vexlo::Lumivar::Framework::install_framework_services(nullptr);
        install_brush_tracker_services(nullptr);
    }

    static float O(int n) { return float(n) / 125.0f; }  // what the file keeps exactly
    // A captured brush told apart from the others by its opacity.
    static BLTrackerItem* Item(int n, const char* key = nullptr) {
        BrushDefinition brush = sample_variant();
        brush.opacity = O(n);
        // Loading drops plug-in references.
        brush.zero_pcf_plugin_floater();
        brush.zero_pcf_plugin_brush();
        Str255 style, k, name;
        CopyCStringToPascal("Pens", style, sizeof style);
        const std::string text = key ? key : "Variant " + std::to_string(n);
        CopyCStringToPascal(text.c_str(), k, sizeof k);
        CopyCStringToPascal(text.c_str(), name, sizeof name);
        return new BLTrackerItem(style, k, name, brush);
    }
    static float Opacity(BLTrackerBuddy& list, unsigned long index) {
        return list.GetItem(index)->getBrush().opacity;
    }

    FrameworkServices services{};
};

TEST_F(BrushTracker, KeepsTwentyFiveEntriesWithTheLockedOnesOnTop) {
    BLTrackerBuddy list("", nullptr);
    for (int n = 1; n <= 25; ++n) list.addTrackerItem(Item(n), true, true, true);
    ASSERT_EQ(list.Count(), 25u);
    EXPECT_FLOAT_EQ(Opacity(list, 1), O(25));  // the newest leads
    EXPECT_EQ(list.changeCounter().getValue(), 25);

    // Locking item 5 while it is selected moves it and the selection to the top.
    list.SetSelected(5);
    ASSERT_TRUE(list.Lock(5));
    EXPECT_FLOAT_EQ(Opacity(list, 1), O(21));
    EXPECT_EQ(list.GetSelected(), 1);
    list.Lock(3);
    list.Lock(9);
    EXPECT_EQ(list.FindLastLocked(), 3u);
    // A new entry goes just below the locked run, and the 26th goes.
    const float last = Opacity(list, 25);
    list.addTrackerItem(Item(40), true, true, true);
    EXPECT_EQ(list.Count(), 25u);
    EXPECT_FLOAT_EQ(Opacity(list, 4), O(40));
    EXPECT_NE(Opacity(list, 25), last);
    // Unlocking the first of three locked entries puts it third.
    const float first = Opacity(list, 1);
    list.SetSelected(1);
    ASSERT_TRUE(list.Unlock(1));
    EXPECT_FLOAT_EQ(Opacity(list, 3), first);
    EXPECT_EQ(list.GetSelected(), 3);
    EXPECT_EQ(list.FindLastLocked(), 2u);
    // Clearing all keeps the locked ones.
    list.clearAll(false);
    EXPECT_EQ(list.Count(), 2u);

    // A list full of locked entries refuses a new one.
    BLTrackerBuddy full("", nullptr);
    for (int n = 1; n <= 25; ++n) {
        full.addTrackerItem(Item(n), true, false, true);
        full.Lock(full.Count());
    }
    full.addTrackerItem(Item(50), true, true, true);
    EXPECT_EQ(full.Count(), 25u);
    for (unsigned long i = 1; i <= 25; ++i) EXPECT_NE(Opacity(full, i), O(50));

    EXPECT_EQ(list.GetItem(0), nullptr);
    EXPECT_EQ(list.GetItem(0xFFFFFFFF), nullptr);
    EXPECT_FALSE(list.SetSelected(0));
    EXPECT_FALSE(list.DeleteItem(9));
}

TEST_F(BrushTracker, RefusesDuplicatesUnlessAllowed) {
    BLTrackerBuddy main("", nullptr);
    BLTrackerBuddy favorites("", nullptr);
    favorites.AllowDuplicates();
    main.addTrackerItem(Item(1), !main.DuplicatesAllowed(), true, true);
    // The same brush but for its radius, colours and clone-sample flag.
    BLTrackerItem* twin = Item(1);
    BrushDefinition changed = twin->getBrush();
    changed.radius += 5;
    changed.foreground_color ^= 0xFF;
    changed.background_color ^= 0xFF00;
    changed.clone_sample = !changed.clone_sample;
    twin->UpdateBrush(changed);
    main.addTrackerItem(twin, !main.DuplicatesAllowed(), true, true);
    EXPECT_EQ(main.Count(), 1u);
    EXPECT_EQ(main.changeCounter().getValue(), 1);
    EXPECT_FALSE(main.CheckForDuplicate(changed));
    EXPECT_TRUE(main.CheckForDuplicate(main.GetItem(1)->getBrush()));

    favorites.addTrackerItem(Item(1), !favorites.DuplicatesAllowed(), true, true);
    favorites.addTrackerItem(Item(1), !favorites.DuplicatesAllowed(), true, true);
    EXPECT_EQ(favorites.Count(), 2u);

    // Nothing is recorded while the tool paints with a brush of its own.
    BrushTrackerServices substituted;
    substituted.substituted_brush_tool = [] { return true; };
    install_brush_tracker_services(&substituted);
    main.addTrackerItem(Item(2), true, true, true);
    EXPECT_EQ(main.Count(), 1u);
}

TEST_F(BrushTracker, SavesAndLoadsItsFile) {
    TKVStringUTF8 name("Favorites.xml");
    BLTrackerBuddy list("", &name);
    list.addTrackerItem(Item(1, "Odd & <Name> \"1\""), true, false, true);
    list.addTrackerItem(Item(2, "Caf\xe9"), true, false, true);
    list.Lock(2);
    ASSERT_TRUE(list.SaveList());
    EXPECT_EQ(list.filePath(), Folder() + "/Favorites.xml");

    BLTrackerBuddy again("", &name);
    again.LoadList(true);
    ASSERT_EQ(again.Count(), 2u);
    EXPECT_TRUE(again.IsLocked(1));
    EXPECT_FALSE(again.IsLocked(2));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetItem(1)->getKey() + 1),
                          again.GetItem(1)->getKey()[0]),
              "Caf\xe9");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetItem(2)->getKey() + 1),
                          again.GetItem(2)->getKey()[0]),
              "Odd & <Name> \"1\"");
    // The file keeps the radius through its logarithm.
    EXPECT_TRUE(again.GetItem(2)->brushIsEqual(list.GetItem(2)->getBrush()));
    // A byte above 0x7F in the brush's own variant name comes back as it went, save after save.
    {
        BLTrackerItem* item = Item(3);
        BrushDefinition brush = item->getBrush();
        CopyCStringToPascal("Old \x9e" "lat", brush.variant_name, sizeof brush.variant_name);
        delete item;
        Str255 style, key;
        CopyCStringToPascal("Pens", style, sizeof style);
        CopyCStringToPascal("Old", key, sizeof key);
        TKVStringUTF8 highName("High.xml");
        BLTrackerBuddy high("", &highName);
        high.addTrackerItem(new BLTrackerItem(style, key, key, brush), true, false, true);
        ASSERT_TRUE(high.SaveList());
        for (int round = 0; round < 2; ++round) {
            BLTrackerBuddy back("", &highName);
            back.LoadList(false);
            ASSERT_EQ(back.Count(), 1u) << round;
            EXPECT_TRUE(back.GetItem(1)->brushIsEqual(brush)) << round;
            ASSERT_TRUE(back.SaveList());
        }
    }

    EXPECT_EQ(again.changeCounter().getValue(), 1);

    // Thirty entries load as the first twenty-five, in the file's order.
    BLTrackerBuddy many("", &name);
    for (int n = 1; n <= 25; ++n) many.addTrackerItem(Item(n), true, false, false);
    std::ostringstream text;
    many.writeList(text);
    std::string doc = text.str();
    const std::string items = doc.substr(doc.find("<!--"), doc.rfind("</lumivar-tracker-list>") - doc.find("<!--"));
    doc.insert(doc.rfind("</lumivar-tracker-list>"), items.substr(0, items.size() / 5));
    std::ofstream(Folder() + "/Favorites.xml") << doc;
    many.LoadList(false);
    ASSERT_EQ(many.Count(), 25u);
    EXPECT_FLOAT_EQ(Opacity(many, 1), O(1));
    EXPECT_FLOAT_EQ(Opacity(many, 25), O(25));

    // A file cut short keeps the entries read before the cut; a missing one loads empty.
    std::ofstream(Folder() + "/Favorites.xml") << doc.substr(0, doc.find("<lumivar-tracker-item>", doc.find("</lumivar-tracker-item>")) + 100);
    BrushAlertCapture alerts;
    many.LoadList(false);
    EXPECT_EQ(many.Count(), 1u);
    fs::remove(Folder() + "/Favorites.xml");
    many.LoadList(false);
    EXPECT_EQ(many.Count(), 0u);
}

// The brush content folders of these tests: both domains under the test's folder.
class CapturedDabs : public BrushTracker {
protected:
    void SetUp() override {
        BrushTracker::SetUp();
        content.base_folder = [](short domain) {
            return Folder() + (domain == 0 ? "/install" : "/user");
        };
        content.brushes_folder_name = [] { return std::string("brushes"); };
        install_brush_content_services(&content);
        CopyCStringToPascal("Library", brush_library_name, sizeof brush_library_name);
    }
    void TearDown() override {
        install_brush_content_services(nullptr);
        brush_library_name[0] = 0;
        BrushTracker::TearDown();
    }
    static BLTrackerItem* Captured(const char* key) {
        BLTrackerItem* item = Item(7, key);
        BrushDefinition brush = item->getBrush();
        brush.dab_type = kCapturedDab;
        item->UpdateBrush(brush);
        return item;
    }
    static std::string Picture(const char* key, short domain) {
        Str255 style, k;
        CopyCStringToPascal("Pens", style, sizeof style);
        CopyCStringToPascal(key, k, sizeof k);
        TKVStringUTF8 path;
        compute_pen_picture_path(style, k, path, domain);
        return std::string(path);
    }
    static void Write(const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string Text(const std::string& bytes) {
        std::vector<char> out(size_t(Base64EncodeGetRequiredLength(int(bytes.size()), 0)));
        int n = int(out.size());
        Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                     out.data(), &n, 0);
        return std::string(out.data(), size_t(n));
    }

    BrushContentServices content{};
};

// A captured dab's picture travels inside the list file: moved to a home without the picture,
// the list recreates it in the user folder. The user's picture goes before the installed one.
TEST_F(CapturedDabs, TravelInsideTheListFile) {
    std::string bytes(3000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + 3);
    Write(Picture("Dab", 0), "installed");
    Write(Picture("Dab", 3), bytes);
    TKVStringUTF8 name("Tracker.xml");
    BLTrackerBuddy list("", &name);
    list.addTrackerItem(Captured("Dab"), true, false, false);
    list.addTrackerItem(Item(2, "Round"), true, false, false);  // not captured: no dab element
    ASSERT_TRUE(list.SaveList());
    const std::string file = Read(list.filePath());
    EXPECT_NE(file.find("<captured-dab size=\"3000\" data=\"\n\t\t"), std::string::npos);
    EXPECT_EQ(file.find("<captured-dab"), file.rfind("<captured-dab"));

    fs::remove_all(Folder() + "/user");
    fs::remove_all(Folder() + "/install");
    BLTrackerBuddy again("", &name);
    again.LoadList(false);
    ASSERT_EQ(again.Count(), 2u);
    EXPECT_EQ(again.GetItem(1)->getBrush().dab_type, kCapturedDab);
    EXPECT_EQ(Read(Picture("Dab", 3)), bytes);

    // Read while no library is open, the dab is kept and written once one is; saved
    // meanwhile, it travels from memory.
    fs::remove_all(Folder() + "/user");
    brush_library_name[0] = 0;
    BLTrackerBuddy early("", &name);
    early.LoadList(false);
    ASSERT_TRUE(early.GetItem(1) && early.GetItem(1)->holdsDab());
    EXPECT_FALSE(fs::exists(Folder() + "/user"));
    ASSERT_TRUE(early.SaveList());
    CopyCStringToPascal("Library", brush_library_name, sizeof brush_library_name);
    BLTrackerBuddy later("", &name);
    later.LoadList(false);
    EXPECT_EQ(Read(Picture("Dab", 3)), bytes);
    fs::remove(Picture("Dab", 3));
    ASSERT_TRUE(later.GetItem(1)->restorePenPic());
    EXPECT_EQ(Read(Picture("Dab", 3)), bytes);

    // Without a user picture the installed one travels.
    Write(Picture("Other", 0), "installed dab");
    BLTrackerBuddy installed("", &name);
    installed.addTrackerItem(Captured("Other"), true, false, false);
    ASSERT_TRUE(installed.SaveList());
    installed.LoadList(false);
    EXPECT_EQ(Read(Picture("Other", 3)), "installed dab");
    // Neither: the entry is written without a dab and still loads.
    BLTrackerBuddy none("", &name);
    none.addTrackerItem(Captured("Missing"), true, false, false);
    ASSERT_TRUE(none.SaveList());
    EXPECT_EQ(Read(none.filePath()).find("<captured-dab"), std::string::npos);
    none.LoadList(false);
    EXPECT_EQ(none.Count(), 1u);
}

// A captured dab whose text does not decode to exactly its stated size, or whose names are no
// single names of the library, writes nothing and keeps the picture there; the entry stays.
TEST_F(CapturedDabs, RefuseTextsThatDoNotHoldTheirStatedSize) {
    const std::string text = Text("abcdefgh");
    BLTrackerItem* item = Captured("Dab");
    Write(Picture("Dab", 3), "kept");
    struct Row {
        std::string text;
        long long size;
    };
    const Row rows[] = {{text, 9},  {text, 7},    {text, 0},   {text, -8},
                        {text, 1ll << 40}, {"!!!!", 3}, {"", 8}};
    for (const Row& r : rows) {
        EXPECT_FALSE(item->DecodePenPic(r.text.data(), r.text.size(), r.size)) << r.size;
        EXPECT_EQ(Read(Picture("Dab", 3)), "kept") << r.size;
    }
    EXPECT_TRUE(item->DecodePenPic(text.data(), text.size(), 8));
    EXPECT_EQ(Read(Picture("Dab", 3)), "abcdefgh");
    delete item;
    for (const char* key : {"..", "a/b", "."}) {
        BLTrackerItem* hostile = Captured(key);
        EXPECT_FALSE(hostile->DecodePenPic(text.data(), text.size(), 8)) << key;
        delete hostile;
    }
    EXPECT_FALSE(fs::exists(Folder() + "/user/brushes/Library/abcdefgh"));

    // In a file: a size claiming far more than its text, and hostile names, load the entries
    // without writing a picture.
    TKVStringUTF8 name("Tracker.xml");
    BLTrackerBuddy list("", &name);
    list.addTrackerItem(Captured("Big"), true, false, false);
    std::ostringstream out;
    list.writeList(out);
    std::string doc = out.str();
    const std::string dab = "\t<captured-dab size=\"99999999999\" data=\"" + text + "\"></captured-dab>\n";
    doc.insert(doc.find("</lumivar-tracker-item>"), dab);
    std::ofstream(list.filePath()) << doc;
    list.LoadList(false);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_FALSE(fs::exists(Picture("Big", 3)));
}

// A list saved a second time replaces its file only when the file does not hold it already:
// the quit saves both lists and their closing saves them again. Each case changes something
// between the two saves; a file replaced is a new node, told from the node a second name keeps.
TEST_F(BrushTracker, SavedAgainReplacesTheFileOnlyWhenItDiffers) {
    struct Case {
        const char* what;
        void (*between)(BLTrackerBuddy& list, const std::string& path);
        bool replaced;
    };
    const Case cases[] = {
        {"nothing changed", [](BLTrackerBuddy&, const std::string&) {}, false},
        {"an entry added",
         [](BLTrackerBuddy& list, const std::string&) { list.addTrackerItem(Item(7), true, false, true); },
         true},
        {"the file removed", [](BLTrackerBuddy&, const std::string& path) { fs::remove(path); }, true},
        {"the file changed outside",
         [](BLTrackerBuddy&, const std::string& path) { std::ofstream(path) << "<?xml"; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKVStringUTF8 name("Saved Twice.xml");
        BLTrackerBuddy list("", &name);
        list.addTrackerItem(Item(1), true, false, true);
        ASSERT_TRUE(list.SaveList());
        const std::string path = list.filePath(), first = path + ".first";
        fs::create_hard_link(path, first);
        c.between(list, path);
        ASSERT_TRUE(list.SaveList());
        struct stat before {}, after {};
        ASSERT_EQ(::stat(first.c_str(), &before), 0);
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        std::ostringstream expected;
        list.writeList(expected);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream held;
        held << in.rdbuf();
        EXPECT_EQ(held.str(), expected.str());
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
        fs::remove(path);
        fs::remove(first);
    }
}

TEST_F(BrushTracker, SavesTheSelectedBrushAsAVariantAndKeepsTheUsers) {
    static BrushDefinition saved;
    static int saves = 0;
    static std::string category, variant;
    BrushTrackerServices services;
    services.save_variant = [] {
        saved = bdef;
        ++saves;
        const ConstStringPtr c = CurrentBrushSelection::getCategoryKey(), v = CurrentBrushSelection::getVariantKey();
        category.assign(reinterpret_cast<const char*>(c + 1), c[0]);
        variant.assign(reinterpret_cast<const char*>(v + 1), v[0]);
    };
    install_brush_tracker_services(&services);
    BLTrackerBuddy list("", nullptr);
    list.addTrackerItem(Item(9), true, false, false);
    list.clearAll(false);
    list.saveVariant();  // no selection: nothing
    EXPECT_EQ(saves, 0);
    list.addTrackerItem(Item(9), true, false, false);
    ASSERT_TRUE(list.SetSelected(1));
    bdef.opacity = O(3);  // the user's brush since
    // The entry was painted with a category other than the one shown now, chosen since.
    CurrentBrushSelection::setCategory((ConstStr255Param) "\x08" "Acrylics");
    CurrentBrushSelection::setVariant((ConstStr255Param) "\x04Wash");
    list.saveVariant();
    EXPECT_EQ(saves, 1);
    EXPECT_FLOAT_EQ(saved.opacity, O(9));
    EXPECT_FLOAT_EQ(bdef.opacity, O(3));
    EXPECT_EQ(BLBrushController::instance().saveDepth(), 0);
    EXPECT_EQ(category, "Pens") << "saved into the entry's own category";
    EXPECT_EQ(variant, "Variant 9");
    EXPECT_EQ(CurrentBrushSelection::getCategoryKey()[0], 8) << "the category shown comes back";
    EXPECT_EQ(CurrentBrushSelection::getVariantKey()[0], 4);
}

TEST_F(BrushTracker, NamedSlotsAreTheirOwn) {
    BLTrackerBuddy** main = get_tracker_buddy("main");
    BLTrackerBuddy** favorites = get_tracker_buddy("favorites");
    ASSERT_TRUE(main && favorites);
    EXPECT_NE(main, favorites);
    EXPECT_EQ(get_tracker_buddy("other"), nullptr);
    {
        BLTrackerBuddy list("", nullptr);
        *main = &list;
        list.addTrackerItem(Item(3), true, true, true);
        save_tracker_list();
        EXPECT_TRUE(fs::exists(list.filePath()));
    }
    // A list that goes empties its slot.
    EXPECT_EQ(*main, nullptr);
}

}  // namespace

// Where a dragged brush would land stands a placeholder: a full list makes room for it without
// pushing an entry out, and taking it away leaves the list as it was; a real insertion into a
// full list does push out the last entry.
TEST_F(BrushTracker, PlaceholderNeverPushesAnEntryOut) {
    BLTrackerBuddy list("", nullptr);
    list.AllowDuplicates();
    for (int n = 1; n <= 25; ++n) list.insertTrackerItem(Item(n), n);
    ASSERT_EQ(list.Count(), 25u);
    list.insertPlaceholder(Item(99), 3);
    EXPECT_EQ(list.Count(), 26u);
    EXPECT_FLOAT_EQ(Opacity(list, 3), O(99));
    EXPECT_FLOAT_EQ(Opacity(list, 26), O(25));
    ASSERT_TRUE(list.DeleteItem(3));
    ASSERT_EQ(list.Count(), 25u);
    for (int n = 1; n <= 25; ++n) EXPECT_FLOAT_EQ(Opacity(list, unsigned(n)), O(n)) << n;
    list.insertTrackerItem(Item(77), 1);
    EXPECT_EQ(list.Count(), 25u);
    EXPECT_FLOAT_EQ(Opacity(list, 1), O(77));
    EXPECT_FLOAT_EQ(Opacity(list, 25), O(24));
}

namespace {

// The context menu's items need a selected entry: position 0 and positions past the end are none.
// A shown Brush Creator panel with its selector row, and what its category selector tells.
struct ShownPanel : BLCommonTab {
    ShownPanel() : BLCommonTab(Rect{0, 0, 60, 300}) {
        createBrushSelectors(Rect{0, 0, 30, 300});
        if (mBrushSelector) mBrushSelector->addListener(this);
        show(false);
        show(true);  // the current panel
    }
    void listenToMessage(int message, void* data) override {
        if (data && data == static_cast<void*>(static_cast<BLSelectorView*>(mBrushSelector)) &&
            message == kBLMsgBrushCategoryChosen)
            ++told;
    }
    int told = 0;
};

// Picking an entry of another category or variant brings the Brush Creator's selector row to it.
TEST_F(BrushTracker, PickingAnotherVariantRefreshesTheBrushCreatorsSelectors) {
    BLTrackerBuddy list("", nullptr);
    list.addTrackerItem(Item(1), true, true, true);
    ShownPanel panel;
    ASSERT_EQ(BLCommonTab::currentTab(), static_cast<BLCommonTab*>(&panel));
    ASSERT_NE(panel.brushSelector(), nullptr);
    panel.told = 0;
    ASSERT_TRUE(list.SetSelected(1));
    EXPECT_GE(panel.told, 1);
}

TEST_F(BrushTracker, ASelectionIsAPositionOfAnEntry) {
    BLTrackerBuddy list("", nullptr);
    EXPECT_FALSE(list.HasSelection());  // position 1 of an empty list
    list.addTrackerItem(Item(1), true, true, true);
    list.addTrackerItem(Item(2), true, true, true);
    ASSERT_TRUE(list.SetSelected(2));
    EXPECT_TRUE(list.HasSelection());
    list.clearAll(true);
    EXPECT_FALSE(list.HasSelection());
}

// The colour drawn at a point of the window.
UInt32 PixelAt(WindowRef window, short h, short v) {
    SetPortWindowPort(window);
    RGBColor c{};
    GetCPixel(h, v, &c);
    return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
}

TEST_F(BrushTracker, DrawsEachModeWithTheLockedRunSetOffAndItsPicturesMadeOnce) {
    const Rect bounds{100, 100, 300, 300};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    BLTrackerBuddy list("", nullptr);
    for (int n = 1; n <= 6; ++n) list.appendItem(Item(n));
    for (unsigned long i = 1; i <= 3; ++i) list.GetItem(i)->Lock();
    const BrushDefinition before = bdef;
    Str255 category, variant;
    std::memcpy(category, CurrentBrushSelection::getCategoryKey(), 256);
    std::memcpy(variant, CurrentBrushSelection::getVariantKey(), 256);
    const Rect area{0, 0, 140, 182};
    constexpr UInt32 kSeparator = 0x2E2E2E;

    // Thumbnails: five columns of 35 at a pitch of 34; the last row of the locked run gets a line
    // under it and the third item one at its right (the next cell's frame takes the line's
    // second row or column).
    ASSERT_TRUE(list.ChangeMode(2));
    list.OnDraw(window, area);
    EXPECT_EQ(PixelAt(window, 10, 33), kSeparator);
    EXPECT_EQ(PixelAt(window, 80, 33), kSeparator);
    EXPECT_EQ(PixelAt(window, 101, 10), kSeparator);
    EXPECT_NE(PixelAt(window, 120, 33), kSeparator);
    EXPECT_NE(PixelAt(window, 10, 67), kSeparator);
    char** nib = list.GetItem(1)->nibPicture();
    EXPECT_TRUE(list.GetItem(1)->picturesMade());

    // Stroke rows of 30 at a pitch of 29: the third row has the line, inset 1 inside the frame.
    ASSERT_TRUE(list.ChangeMode(3));
    EXPECT_EQ(list.Columns(), 1u);
    EXPECT_EQ(list.CellSize(), 30u);
    list.OnDraw(window, area);
    EXPECT_EQ(PixelAt(window, 50, 86), kSeparator);
    EXPECT_NE(PixelAt(window, 50, 57), kSeparator);
    EXPECT_EQ(list.GetItem(1)->nibPicture(), nib);  // made once

    // The lock goes 6 pixels inside the right edge, only where it fits 2 pixels inside the item.
    EXPECT_TRUE(BLTrackerBuddy::DrawLockIcon(Rect{0, 0, 25, 182}, window));
    EXPECT_FALSE(BLTrackerBuddy::DrawLockIcon(Rect{0, 0, 16, 182}, window));
    EXPECT_FALSE(BLTrackerBuddy::DrawLockIcon(Rect{0, 0, 25, 20}, window));

    // The user's brush and selection are as they were; names show as tips.
    EXPECT_TRUE(bdef == before);
    EXPECT_EQ(std::memcmp(category, CurrentBrushSelection::getCategoryKey(), size_t(category[0]) + 1), 0);
    EXPECT_EQ(std::memcmp(variant, CurrentBrushSelection::getVariantKey(), size_t(variant[0]) + 1), 0);
    unsigned char text[256] = {0};
    list.GetItemString(1, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Variant 2");
    list.GetItemString(6, text);
    EXPECT_EQ(text[0], 0);
    DisposeWindow(window);
}

}  // namespace
