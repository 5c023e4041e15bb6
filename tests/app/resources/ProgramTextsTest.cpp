// Every message, title and name the program shows from its string lists has its text there, and
// every alert and dialog it opens has its template with the template's item list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/resources/IndexStrings.h"
#include "app/dialogs/Progress.h"
#include "app/workspace/NewPictureDialog.h"
#include "app/workspace/RecentDocuments.h"
#include "brushes/BrushFileServices.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "core/KVStringUTF8.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/pictures/PictureMaker.h"
#include "editing/transform/SetTransformDialog.h"
#include "editing/transform/PlaceImage.h"
#include "framework/strings/StringTable.h"
#include "tests/framework/strings/ProgramStrings.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/DialogTemplates.h"
#include "platform/ui/TextEdit.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/SourceTree.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/DocumentCreation.h"
#include "materials/Gradient.h"
#include "materials/PaperTexture.h"

namespace {

using Vexlo::Lumivar::Framework::String::Table;

// Entries first..last of one list.
struct Entries {
    // Goes only into the failure trace, to say which part of the program wants the text. It plays
    // no part in the lookup, so several rows may share one name.
    const char* shown_by;
    // Both ends are included, so 2 to 4 checks three texts. A last below first would check nothing
    // and still pass, so a row for one text repeats its number.
    short list, first, last;
};

// A user of several separate numbers has a row for each run: the brush looks need 240, 243 and
// 500, and nothing is claimed about the numbers between. When the program starts to show another
// text from a list, its number belongs here, or the tests below won't notice that the text is
// missing.
const Entries kMessages[] = {
    // The one-message alert's texts, list 1 by message number.
    {"document files", 1, 2, 4},
    {"out of memory", 1, kAlertNoMemoryForWindow, kAlertNoMemoryForWindow},
    {"paper texture", 1, kAlertBadPaper, kAlertBadPaper},
    {"two-colour gradient", 1, kTwoColorNameIndex, kTwoColorNameIndex},
    {"brush building", 1, kBuildBrushNoMemory, kBuildBrushNoMemory},
    {"brush building", 1, kBuildBrushNoCapturedDab, kBuildBrushNoCapturedDab},
    {"numeric fields", 1, 12, 13},
    {"command-line files", 1, 14, 14},
    {"numeric fields", 1, 87, 87},
    {"brush tool: locked layer", 1, 606, 606},
    {"brush tool, stroke selection, auto-playback: no nozzle", 1, 136, 136},
    {"mosaic: a start without memory", 1, 21, 21},
    {"Make Tessellation: its progress", 1, 480, 480},
    {"Place Elements: the slider titles", 2, 145, 149},
    {"Sketch: its progress", 400, 159, 159},
    {"stored strokes: the default name", 1, 6, 6},
    {"stored strokes: the delete question", 33, 6, 6},
    {"stroke drawing: undo errors", 1, 249, 249},
    {"settings file reset", 1, 720, 720},
    // Titles and labels.
    {"progress: filling a picture", 1, 47, 47},
    {"progress: property-list plug-in runs", 1, 59, 61},
    {"progress: writing a script as text", 1, 241, 241},
    {"progress: reading a script text", 1, 242, 242},
    {"window titles", 1, 368, 369},
    {"progress: building the brush", 1, 376, 376},
    {"angle sliders' readout", 1, 373, 373},
    {"new picture: memory line and units", 1, 522, 522},
    {"new picture: memory line and units", 1, 83, 84},
    {"selection rectangle labels", 1, 268, 271},
    // Names.
    {"new resource file", 1, 6, 7},
    {"watercolour layer", 1, 631, 631},
    {"first mask", 400, 22, 22},
    {"clone source menu", 400, 156, 156},
    {"splash screen", 400, 222, 222},
    {"file of the same name", 400, 228, 228},
    {"variant commands", 1, 129, 129},
    {"variant commands", 400, 225, 227},
    {"brush libraries", 400, 137, 137},
    {"lost library items: every kind", 9300, 1, 12},
    {"brush looks", 1, 240, 240},
    {"brush looks", 1, 243, 243},
    {"brush looks", 1, 500, 500},
    {"Brush Creator", kBrushCreatorNameStrings, 1, 1},
    {"paging file and localised resources", 3, 16, 16},
    {"paging file and localised resources", 3, 67, 67},
    {"display names file", 4000, 3, 3},
    {"welcome page", 9880, 4, 4},
    {"pen end brushes", 29, 1, 4},
    {"pen end brushes", 29, 7, 8},
    {"default brush and cloner brushes", 1004, 1, 5},
    {"unimplemented function", 27, 3, 3},
    // Start-up failures.
    {"start-up", 9876, 1, 1},
    {"start-up", 9876, 3, 3},
    {"start-up", 9876, 5, 12},
    // Reading errors: brush files, script texts.
    {"brush definitions", kBrushDefinitionErrorList, 1, 1},
    {"brush definitions", kBrushDefinitionErrorList, 4, 54},  // every code the readers report
    {"brush categories", kCategoryDataErrorList, 1, 3},
    {"XML reader", kXMLParserErrorList, 1, 43},
    {"script texts", 10, 1, 2},
    // The script list's labels of recorded values: new picture, save as, subtool.
    {"script list labels", 24, 87, 95},
    {"script list labels", 24, 250, 250},
    {"script list labels", 24, 343, 344},
    {"script list labels: a transform's corners", 24, 74, 81},
    {"script list labels: a transform's centre", 24, 299, 299},
    {"script list labels: a transform's centre", 24, 322, 323},
};

// Templates id to last (or id alone).
struct Template {
    const char* shown_by;
    // Decides more than the lookup: the offset of the item list's id and the parser for the bounds
    // both depend on it.
    ResType type;
    // Left at 0, last is below id, and the loop's std::max(id, last) then covers id alone. With
    // 458 and 463 it covers six templates.
    short id, last = 0;
};

// The two resource types the rows choose between. The label tests further down also fetch their
// dialogs with kDialog.
constexpr ResType kAlert = FOUR_CHAR_CODE("ALRT"), kDialog = FOUR_CHAR_CODE("DLOG");

// One row for each template or unbroken run of ids. A row proves that the template and its item
// list exist and that the items fit the window; whether the labels fit their items is left to the
// later tests.
const Template kTemplates[] = {
    {"message alerts", kAlert, kMessageAlert},
    {"message alerts", kAlert, kMessageCancelAlert},
    {"closing a changed document", kAlert, 10},
    {"revert", kAlert, 34},
    {"brightness and contrast over tracing paper", kAlert, 81},
    {"default library", kAlert, 322},
    {"rebuilding a layer's mask without a selected path", kAlert, 359},
    {"picture not made", kAlert, kRevertFailedAlert},
    {"picture not made", kAlert, kAlertCannotMakeDocument},
    {"paging file", kAlert, kAlertTempFileOverflow},
    {"paging file", kAlert, kAlertDiskError},
    {"paging file", kAlert, 603},
    {"memory statistics", kAlert, kMemoryInfoAlert},
    {"selection rectangle", kAlert, 140},
    {"brush tool: no clone source", kAlert, 30},
    {"stroke selection: the brush to build", kAlert, 3},
    {"brush tool: layer group", kAlert, 219},
    {"script texts", kAlert, 129},
    {"script registry", kAlert, 458, 463},
    {"brush files", kAlert, kBrushFileErrorAlert},
    {"brush choice", kAlert, 566},
    {"brush choice", kAlert, 344},
    {"brush categories", kAlert, 630},
    {"saving a variant", kAlert, 28},
    {"variant commands", kAlert, 85, 86},
    {"variant commands", kAlert, 8},
    {"variant commands", kAlert, 31},
    {"variant commands", kAlert, 335},
    {"variant commands", kAlert, 529},
    {"stored strokes", kAlert, 319},
    {"stored strokes", kAlert, 317},
    {"stored strokes", kDialog, 318},
    {"variant commands", kAlert, 559},
    {"variant commands", kAlert, 623},
    {"variant commands", kDialog, 7},
    {"variant commands", kDialog, 27},
    {"variant commands", kDialog, 151},
    {"brush libraries", kAlert, 117},
    {"brush libraries", kAlert, 143},
    {"brush libraries", kAlert, 152},
    {"brush libraries", kAlert, 198},
    {"brush libraries", kAlert, 217},
    {"brush libraries", kAlert, 628},
    {"brush libraries", kDialog, 541},
    {"brush looks", kAlert, 501},
    {"brush looks", kAlert, 622},
    {"brush looks", kAlert, 621},
    {"start-up", kAlert, 251},
    {"start-up", kAlert, 637},
    {"start-up", kAlert, 288},
    {"workspace reset", kAlert, 320},
    {"progress", kDialog, kProgressDialog},
    {"new picture", kDialog, kNewPictureDialog},
    {"place", kDialog, kPlaceDialog},
    {"selection rectangle", kDialog, 150},
    {"set transform", kDialog, kSetTransformDialog},
};

// Gives each test the program's resource file and its loaded strings. Both are process-wide state,
// so they are set up afresh and taken down around every test.
class ProgramTexts : public ::testing::Test {
protected:
    // A failed open ends SetUp before the strings are loaded, and GoogleTest then skips the test
    // body, so no test reports hundreds of missing texts for one missing file.
    void SetUp() override {
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        LoadProgramStrings();
    }
    // Closes every open resource file, which includes one a test opened itself, such as the
    // display names file. The string table is static, so it is cleared here and does not carry
    // over into the next test.
    void TearDown() override {
        CloseAllResFiles();
        Table::finalize();
    }
};

// Shared by two tests that differ only in which files are open and what ran before. It uses EXPECT
// throughout, so one run lists every missing text and does not stop at the first.
void ExpectEveryText() {
    for (const Entries& e : kMessages) {
        for (short index = e.first; index <= e.last; ++index) {
            // Names the row and the item in each failure, since the expectations below are the
            // same two lines for every text.
            SCOPED_TRACE(std::string(e.shown_by) + ": list " + std::to_string(e.list) + " item " +
                         std::to_string(index));
            // A new string for each item, so text left from the one before can't make an empty
            // result pass.
            TKVStringUTF8 text;
            EXPECT_TRUE(GetIndexString(text, e.list, index));
            // A lookup that succeeds with an empty text also counts as a failure, as the user
            // would see a blank message.
            EXPECT_GT(text.Length(), 0u);
        }
    }
}

TEST_F(ProgramTexts, EveryTextTheProgramShowsIsInItsResources) { ExpectEveryText(); }

// In the running program the display names file, with a list 1 of its own, lies above the
// program's resources, and the settings file is opened and closed over them as the recent
// documents are read and written: the texts are still the program's.
TEST_F(ProgramTexts, EveryTextResolvesOverTheFilesTheRunningProgramOpens) {
    // Remembered before anything else is opened, so that it can be made current again and compared
    // after the recent documents are handled.
    const short program = CurResFile();
    const std::string built = ProgramResourcesPath();
    // Swaps the file name for a path beside it: "/out/Program.rsrc" would give
    // "/out/resources/Substitutions.rsrc".
    const std::string names = built.substr(0, built.rfind('/')) + "/resources/Substitutions.rsrc";
    const short substitutions = OpenProgramResourcesForTest(names);
    ASSERT_NE(substitutions, kResFileNotOpened);
    // Opening a file makes it the current one, and the Resource Manager searches from the current
    // file down to those opened earlier. Going back to the program's file therefore keeps the list
    // 1 of the newer file out of the search.
    UseResFile(program);
    TestTempFolder user;
    // Points the user folder at a temporary one before the recent documents are saved and loaded.
    ContentsManager::GetInstance().SetUserFolder(user.path());
    // The list lives in the preferences; taking in an older settings-file list opens that file.
    save_recent_documents();
    load_recent_documents();
    // The save and the load must both leave the current file as they found it. If either left
    // another one current, the searches in the check below would start from the wrong place.
    EXPECT_EQ(CurResFile(), program);
    ExpectEveryText();
    // The manager is a singleton and outlives this test, so the temporary path is taken out before
    // its folder object goes out of scope.
    ContentsManager::GetInstance().SetUserFolder("");
}

// Checks in a chain: template, item list id, item list, bounds, items. Each link uses the one
// before, so those checks are ASSERTs and end the test; only the final checks let it go on to the
// next item.
TEST_F(ProgramTexts, EveryAlertAndDialogTheProgramOpensHasItsTemplateAndItems) {
    for (const Template& t : kTemplates)
        for (short id = t.id; id <= std::max(t.id, t.last); ++id) {
            SCOPED_TRACE(std::string(t.shown_by) + ": " + std::to_string(id));
            Handle h = GetResource(t.type, id);
            ASSERT_NE(h, nullptr);
            // The item list's id follows the bounds in an alert and the bounds, proc, visible,
            // go-away and reference words in a dialog.
            const Size at = t.type == kAlert ? 8 : 18;
            // The bounds take 8 bytes, so an alert's id is at 8. In a dialog three 2-byte words
            // and a 4-byte reference follow, 8 + 6 + 4 = 18. The two extra bytes are the id
            // itself, so the read below stays inside the resource.
            ASSERT_GE(GetHandleSize(h), at + 2);
            // Resource data is big-endian whatever the machine, so the id is put together from its
            // bytes and not read as a native short.
            const short items = short(ReadBigEndian16(reinterpret_cast<const UInt8*>(*h) + at));
            Handle list = GetResource(FOUR_CHAR_CODE("DITL"), items);
            ASSERT_NE(list, nullptr) << "item list " << items;
            // An item list starts with a 2-byte count, so anything shorter can't be one.
            EXPECT_GE(GetHandleSize(list), 2);
            // Every item lies inside the window: none is cut off by its edge.
            Rect window{};
            // Taken from the handle only after the item list is fetched, since under the Memory
            // Manager's rules a handle's block may move when memory is allocated.
            const auto* bytes = reinterpret_cast<const UInt8*>(*h);
            if (t.type == kAlert) {
                AlertTemplate a;
                ASSERT_TRUE(ParseAlertTemplate(bytes, size_t(GetHandleSize(h)), a));
                window = a.bounds;
            } else {
                DialogTemplate d;
                ASSERT_TRUE(ParseDialogTemplate(bytes, size_t(GetHandleSize(h)), d));
                window = d.bounds;
            }
            std::vector<DialogItemTemplate> parsed;
            ASSERT_TRUE(ParseItemList(reinterpret_cast<const UInt8*>(*list),
                                      size_t(GetHandleSize(list)), parsed));
            // Item bounds count from the window's own top left corner, so its size is what matters
            // and not its place on the screen. A window from 40 to 440 is 400 wide, and its items
            // must lie in 0 to 400.
            const short width = short(window.right - window.left);
            const short height = short(window.bottom - window.top);
            for (size_t i = 0; i < parsed.size(); ++i) {
                const Rect& r = parsed[i].bounds;
                // A right or bottom edge equal to the size still fits, because a Rect's far edges
                // lie just outside it. The message counts items from 1, as the Dialog Manager
                // does.
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height)
                    << "item " << i + 1 << " \"" << parsed[i].text << "\" at " << r.top << " "
                    << r.left << " " << r.bottom << " " << r.right << " in " << width << " x "
                    << height;
            }
        }
}

}  // namespace

namespace {

// The labels of these dialogs show whole: every radio button's and check box's title beside its
// mark, and every one-line static text, within its item's width in the system font.
TEST_F(ProgramTexts, TheFrameStackAndMovieDialogsShowEveryLabelWhole) {
    struct Shown {
        const char* name;
        short dialog;
    };
    // These three are looked up by id and must exist and parse, so a missing one fails here.
    const Shown dialogs[] = {{"New Frame Stack", 169}, {"Open Frame Stack", 170}, {"Movie Options", 182}};
    for (const Shown& s : dialogs) {
        SCOPED_TRACE(s.name);
        Handle h = GetResource(kDialog, s.dialog);
        ASSERT_NE(h, nullptr);
        DialogTemplate d;
        ASSERT_TRUE(ParseDialogTemplate(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), d));
        Handle list = GetResource(FOUR_CHAR_CODE("DITL"), d.itemsID);
        ASSERT_NE(list, nullptr);
        std::vector<DialogItemTemplate> items;
        ASSERT_TRUE(ParseItemList(reinterpret_cast<const UInt8*>(*list), size_t(GetHandleSize(list)), items));
        for (const DialogItemTemplate& item : items) {
            // The disable flag shares the type byte with the kind. A disabled static text is 136,
            // and with the 128 taken off it is the 8 of statText.
            const short kind = short(item.type & ~itemDisable);
            const bool toggle = kind == ctrlItem + chkCtrl || kind == ctrlItem + radCtrl;
            // Up to 20 pixels high counts as one line. A taller text may wrap, so its width on one
            // line says nothing about whether it shows whole.
            const bool label = kind == statText && item.bounds.bottom - item.bounds.top <= 20;
            if (!toggle && !label) continue;
            // The mark and its gap take 22 pixels before a toggle's title.
            const int needed = ThemeFontTextWidth(kThemeSystemFont, item.text) + (toggle ? 22 : 0);
            // A check box title 100 pixels wide needs an item of at least 122, while a static text
            // of that width needs 100. An exact fit passes.
            EXPECT_LE(needed, item.bounds.right - item.bounds.left) << "\"" << item.text << "\"";
        }
    }
}

}  // namespace

namespace {

// Every dialog the program ships shows its labels whole: a radio button's or check box's title
// beside its mark, and a one-line static text, within its item's width in the system font.
TEST_F(ProgramTexts, EveryShippedDialogShowsItsLabelsWhole) {
    const ResourceCount count = CountResources(kDialog);
    // Without any dialog the loop would check nothing and the test would pass, so an empty count
    // is a failure.
    ASSERT_GT(count, 0);
    // Resource indexes run from 1 to the count, both included.
    for (ResourceIndex i = 1; i <= count; ++i) {
        Handle h = GetIndResource(kDialog, i);
        ASSERT_NE(h, nullptr);
        ResID id = 0;
        ResType type = 0;
        Str255 name;
        // The index is only a position among the resources. The id is fetched so that a failure
        // names the dialog as the resource file does.
        GetResInfo(h, &id, &type, name);
        DialogTemplate d;
        // Only labels are judged here, so a dialog whose template or item list can't be read is
        // passed over. For the dialogs in kTemplates the test above insists on both.
        if (!ParseDialogTemplate(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), d)) continue;
        Handle list = GetResource(FOUR_CHAR_CODE("DITL"), d.itemsID);
        if (!list) continue;
        std::vector<DialogItemTemplate> items;
        if (!ParseItemList(reinterpret_cast<const UInt8*>(*list), size_t(GetHandleSize(list)), items)) continue;
        for (size_t n = 0; n < items.size(); ++n) {
            const DialogItemTemplate& item = items[n];
            const short kind = short(item.type & ~itemDisable);
            const bool toggle = kind == ctrlItem + chkCtrl || kind == ctrlItem + radCtrl;
            const short width = short(item.bounds.right - item.bounds.left);
            const short height = short(item.bounds.bottom - item.bounds.top);
            // A caret marks a place such as ^0 that ParamText fills when the dialog is shown, so
            // the final width can't be known here. Items without width or text have nothing to
            // measure.
            if (width <= 0 || item.text.empty() || item.text.find('^') != std::string::npos) continue;
            const std::string where = "dialog " + std::to_string(id) + " item " + std::to_string(n + 1) +
                                      " \"" + item.text + "\"";
            // The limit matches the test above: 20 pixels is still one line and 21 is treated as a
            // wrapping box.
            if (kind == statText && height > 20) {
                // A taller text wraps: all its lines lie inside its box.
                EXPECT_LE(TETextBoxHeight(item.text.data(), long(item.text.size()), width, 0, 12, normal), height)
                    << where;
                // A wrapped text is judged by its height alone. Going on would measure it as one
                // long line and fail it for being wider than its box.
                continue;
            }
            // Push buttons, edit fields, pictures and the like are left out. Check boxes and radio
            // buttons are measured as one line whatever their height.
            if (!toggle && kind != statText) continue;
            // The mark and its gap take 22 pixels before a toggle's title.
            const int needed = ThemeFontTextWidth(kThemeSystemFont, item.text) + (toggle ? 22 : 0);
            EXPECT_LE(needed, width) << where;
        }
    }
}

}  // namespace
