// The paper and the gradient as the program binds them: the shipped paper library's first
// paper current after start-up, each document's own paper, and the two-colour gradient the
// brush engine reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/MaterialsHost.h"
#include "brushes/computed/GradientLookup.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "document/pictures/PictureMaker.h"
#include "materials/Gradient.h"
#include "brushes/library/CurrentBrush.h"
#include "framework/mac/MacButton.h"
#include "materials/PaperButton.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperTexture.h"
#include "materials/LibraryMover.h"
#include "materials/LibraryKinds.h"
#include "commands/legacy/LegacyOperations.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/FillState.h"
#include "tools/fill/BucketScripts.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/SourceTree.h"
#include "tests/app/hosts/EngineStartup.h"

namespace {

std::string name_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

Handle tiny_paper(UInt8 a, UInt8 b) {
    Handle r = NewHandleClear(24);
    const SInt16 header[] = {2, 2, 1, 0, 1};
    std::memcpy(*r, header, sizeof header);
    const SInt32 offset = 22;
    std::memcpy(*r + 18, &offset, 4);
    (*r)[22] = char(a);
    (*r)[23] = char(b);
    return r;
}

class Materials : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(start_brush_engine_for_tests()); }
    void TearDown() override {
        // The next test finds the start-up's paper again.
        load_fill_pattern(cur_grain_name);
        end_brush_engine_for_tests();
    }
};

TEST_F(Materials, StartUpMakesTheShippedLibrarysFirstPaperCurrent) {
    EXPECT_EQ(name_of(cur_grain_name), "Basic Paper");
    EXPECT_EQ(name_of(grain_file_name), "Lumivar Papers.rsrc");
    ASSERT_EQ(grain_ncols, 256);
    ASSERT_EQ(grain_nrows, 256);
    EXPECT_EQ(gGrainMin, 0);
    EXPECT_EQ(gGrainMax, 255);
    // The engine reads the paper's own state.
    EXPECT_EQ(glbLumivar.grain_body, &grain_body);
    EXPECT_EQ(glbLumivar.grain_x_ncols, &grain_x_ncols);
    EXPECT_EQ(glbFunc.grain_get, &grain_get);
    // Its body is the stored record's texels (read big-endian through the program's flipper).
    Handle record = get_paper_handle_by_name(cur_grain_name);
    ASSERT_TRUE(record);
    ASSERT_TRUE(paper_record_valid(record, false));
    const auto* texels = reinterpret_cast<const UInt8*>(*record) + 22;
    const auto* body = reinterpret_cast<const UInt8*>(*grain_body);
    for (int r : {0, 17, 255})
        for (int c : {0, 100, 255, 256, 495})
            EXPECT_EQ(body[r * grain_x_ncols + c], texels[r * 256 + c % 256]) << r << " " << c;
    DisposeHandle(record);
    EXPECT_EQ(get_paper_handle_by_name(reinterpret_cast<const unsigned char*>("\x07No such")), nullptr);
}

TEST_F(Materials, EachDocumentBringsItsOwnPaper) {
    canvas* plain = make_picture(20, 20, "", 0x00FFFFFF, false);
    canvas* own = make_picture(20, 20, "", 0x00FFFFFF, false);
    ASSERT_TRUE(plain && own);
    own->setPaperTexture(tiny_paper(10, 90));
    follow_document_paper(own);
    EXPECT_EQ(grain_ncols, 2);
    EXPECT_EQ(gGrainMedian, 90);
    // A document without a paper takes a copy of the current one's record by its name.
    follow_document_paper(plain);
    ASSERT_TRUE(plain->getPaperTexture());
    EXPECT_EQ(grain_ncols, 256);
    follow_document_paper(own);
    EXPECT_EQ(grain_ncols, 2);
    follow_document_paper(nullptr);
    EXPECT_EQ(grain_ncols, 2);
    dispose_picture(plain);
    dispose_picture(own);
}

TEST_F(Materials, TheTwoColourGradientFollowsTheBrushColours) {
    ASSERT_TRUE(global_ramp);
    EXPECT_EQ(reinterpret_cast<const RampRecord*>(*global_ramp)->count, kRampTwoColors);
    EXPECT_EQ(glbLumivar.sample_ramp, &sample_ramp);
    set_brush_colors(0x00FF0000, 0x000000FF);
    EXPECT_EQ(GradientLookup(0.0f), 0x000000FFu);
    EXPECT_EQ(GradientLookup(1.0f), 0x00FF0000u);
    set_brush_colors(0x00000000, 0x00FFFFFF);
    EXPECT_EQ(GradientLookup(0.0f), 0x00FFFFFFu);
    EXPECT_EQ(GradientLookup(1.0f), 0x00000000u);
}

// The bucket's oldest script options: choosing the gradient gives up a library gradient for a
// fresh two-colour one, and the direction turns the current gradient itself (direction 8 keeps
// the angle, and the gradient is still made again).
TEST_F(Materials, TheBucketsOldestOptionsStartAFreshGradientAndTurnTheCurrentOne) {
    install_material_services();
    reset_bucket_settings();
    Handle library = NewHandleClear(Size(sizeof(RampRecord) + 12));
    auto* three = reinterpret_cast<RampRecord*>(*library);
    three->kind = kRampColorList;
    three->count = 3;
    three->type = 2;
    three->order = 1;
    ASSERT_TRUE(set_ramp(library, reinterpret_cast<const unsigned char*>("\x07Library")));
    Vexlo::Lumivar::Tools::set_fill_parms(0, 2, 2);
    EXPECT_EQ(fill_with, kFillWithGradient);
    ASSERT_TRUE(global_ramp);
    const auto now = [] { return reinterpret_cast<const RampRecord*>(*global_ramp); };
    EXPECT_EQ(now()->count, kRampTwoColors);
    EXPECT_EQ(now()->type, 0);
    EXPECT_EQ(now()->order, 0);
    EXPECT_EQ(ramp_angle, 205888);  // half a turn
    EXPECT_EQ(now()->angle, 205888);
    ramp_changed = false;
    Vexlo::Lumivar::Tools::set_fill_parms(0, 2, 8);
    EXPECT_EQ(now()->angle, 205888);
    EXPECT_TRUE(ramp_changed);
    // The next test finds the start-up's gradient, unturned.
    ramp_angle = 0;
    apply_ramp_angle();
    reset_bucket_settings();
}

}  // namespace

// The paper buttons' responder is found under its name; a framework button naming a paper of
// the library makes it current, and a paper the library lacks, a button without a name or
// another sender change nothing.
TEST_F(Materials, APaperButtonsNameMakesThatPaperCurrent) {
    using namespace Vexlo::Lumivar::Framework;
    IEventResponder* responder =
        EventResponderRegistry::instance()->find(EventResponderNames::kPaperTextureClickEvent);
    ASSERT_EQ(responder, &g_ClickPaperButton);
    Str255 first;
    ASSERT_TRUE(first_paper_name(first));
    const std::string name = name_of(first);
    cur_grain_name[0] = 0;
    Mac::Button button(nullptr);
    button.clickEvent()->registerForEvent(responder);
    button.onClick();  // no name
    EXPECT_EQ(cur_grain_name[0], 0);
    const std::wstring missing = L"No Such Paper";
    button.setUserData(const_cast<wchar_t*>(missing.c_str()));
    button.onClick();
    EXPECT_EQ(cur_grain_name[0], 0);
    const std::wstring wide(name.begin(), name.end());
    button.setUserData(const_cast<wchar_t*>(wide.c_str()));
    changed_mask = 0;
    // The current document keeps the paper chosen for it: its file saves that one.
    canvas* doc = make_picture(20, 20, "", 0x00FFFFFF, false);
    ASSERT_NE(doc, nullptr);
    doc->setPaperTexture(tiny_paper(10, 90));
    canvas* const previous = canvas::main_buffer;
    canvas::main_buffer = doc;
    button.onClick();
    canvas::main_buffer = previous;
    EXPECT_EQ(name_of(cur_grain_name), name);
    EXPECT_TRUE(changed_mask & kPaperChanged);
    Handle chosen = get_paper_handle_by_name(first);
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(doc->getPaperTexture(), nullptr);
    EXPECT_EQ(GetHandleSize(doc->getPaperTexture()), GetHandleSize(chosen));
    EXPECT_EQ(std::memcmp(*doc->getPaperTexture(), *chosen, size_t(GetHandleSize(chosen))), 0);
    DisposeHandle(chosen);
    dispose_picture(doc);
    cur_grain_name[0] = 0;
    struct Other : IEventSender {} other;
    responder->onClick(&other, nullptr);
    EXPECT_EQ(cur_grain_name[0], 0);
    button.clickEvent()->unregisterForEvent(responder);
    std::memcpy(cur_grain_name, first, size_t(first[0]) + 1);
}

// Choosing another paper library while the one in use has papers added first offers the Paper
// Mover: Cancel keeps the library and asks nothing more, Paper Mover opens the mover instead of
// the library browser.
TEST_F(Materials, AModifiedPaperLibraryIsOfferedToThePaperMoverBeforeAnotherIsChosen) {
    // The alert's and the mover's resources are the program's.
    const ResFileRefNum before = CurResFile();
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    // The command as start-up installs it, whatever an earlier test left in its place.
    install_material_services();
    grain_modified = true;
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 2);
        call_operation("do_paper_library");
        ASSERT_EQ(answers.asked().size(), 1u);
        const Asked& a = answers.asked()[0];
        std::string shown;
        for (const std::string& line : a.lines) shown += line + "\n";
        EXPECT_NE(shown.find(name_of(grain_file_name)), std::string::npos) << shown;
        EXPECT_NE(shown.find("Paper Mover"), std::string::npos) << shown;
        EXPECT_TRUE(answers.failures().empty());
    }
    {
        // The mover as the Paper Mover command opens it, watched here.
        static short opened = 0;
        install_operation("mv_dialog", +[](short kind, void*, void*) {
            opened = kind;
            return false;
        });
        DialogAnswerer answers;
        answers.PressButton(AskKind::Alert, 3);
        call_operation("do_paper_library");
        install_operation("mv_dialog",
                          +[](short kind, void* first, void* second) { return mv_dialog(kind, first, second); });
        EXPECT_EQ(opened, kPaperLibrary) << "the Paper Mover, not the library browser";
        EXPECT_EQ(answers.asked().size(), 1u);
        EXPECT_TRUE(answers.failures().empty());
    }
    grain_modified = false;
    CloseResFile(program);
    UseResFile(before);
}

namespace {

// The Capture Paper dialog's OK is dimmed while the name is empty: the proposed name or the one
// typed decides, and a dimmed OK cannot be chosen (the dialog then ends as cancelled).
TEST(CapturePaperDialog, OkIsDimmedWhileTheNameIsEmpty) {
    struct Case {
        const char* what;
        const char* proposed;
        bool retype;          // the name typed over, the field then clicked as typing does
        const char* typed;
        bool offered;         // OK choosable when the dialog opens
        int result;
        const char* named;
    };
    const Case cases[] = {
        {"the proposed name taken", "Paper 1", false, "", true, 1, "Paper 1"},
        {"no name proposed", "", false, "", false, 0, ""},
        {"the proposed name deleted", "Paper 1", true, "", true, 0, "Paper 1"},
        {"a name typed where none was", "", true, "Sand", false, 1, "Sand"},
    };
    const ResFileRefNum before = CurResFile();
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Str255 name{0};
        name[0] = UInt8(std::strlen(c.proposed));
        std::memcpy(name + 1, c.proposed, name[0]);
        short crossfade = 16;
        DialogAnswerer answers;
        if (c.retype)
            answers.Then(TypedAnswer({{3, c.typed}}, 1, {3}));
        else
            answers.PressButton(AskKind::Dialog, 1);
        EXPECT_EQ(ask_capture(name, &crossfade), c.result);
        EXPECT_EQ(name_of(name), c.named);
        ASSERT_EQ(answers.asked().size(), 1u);
        ASSERT_FALSE(answers.asked()[0].lines.empty());
        const std::string& ok = answers.asked()[0].lines[0];
        EXPECT_EQ(ok.find("(disabled)") == std::string::npos, c.offered) << ok;
        const bool refused = c.result == 0;
        ASSERT_EQ(answers.failures().size(), refused ? 1u : 0u);
        if (refused) EXPECT_NE(answers.failures()[0].find("item 1 cannot be chosen"), std::string::npos) << answers.failures()[0];
    }
    CloseResFile(program);
    UseResFile(before);
}

}  // namespace
