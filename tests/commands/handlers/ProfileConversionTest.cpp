#include "commands/handlers/ProfileConversion.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "color/management/CMDocument.h"
#include "color/management/CMOpening.h"
#include "color/management/CMSettings.h"
#include "color/management/ColorProfiles.h"
#include "core/KVCharacters.h"
#include "document/layers/Cruiser.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/text/CText.h"
#include "tests/color/management/ProfileFiles.h"

namespace {

namespace pf = profile_files;

class Converting : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        DocumentServices s{};
        s.create_cm_document = [] { return new CMDocument; };
        s.destroy_cm_document = [](CMDocument* cm) { delete cm; };
        s.destroy_text = [](CText* t) { delete t; };
        install_document_services(&s);
        source = pf::bytes_of(pf::rgb("Check Source", 1.8));
        warm = pf::bytes_of(pf::warm_paper_rgb("Check Warm Target"));
        // One file a process: ctest runs these cases side by side.
        path = std::filesystem::temp_directory_path() / ("convert-target-" + std::to_string(::getpid()) + ".icc");
        pf::write(path, warm);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        UndoTest::TearDown();
    }

    // What the engine itself makes of the pixel, source to target.
    UInt32 engine(UInt32 pixel, int intent) const {
        cmsHPROFILE from = cmsOpenProfileFromMem(source.data(), cmsUInt32Number(source.size()));
        cmsHPROFILE to = cmsOpenProfileFromMem(warm.data(), cmsUInt32Number(warm.size()));
        cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8,
                                             cmsUInt32Number(intent), cmsFLAGS_COPY_ALPHA);
        UInt32 out = 0;
        if (t) cmsDoTransform(t, &pixel, &out, 1);
        if (t) cmsDeleteTransform(t);
        cmsCloseProfile(to);
        cmsCloseProfile(from);
        return out;
    }

    // A document in the source profile holding a raster layer and a group of a shape and a text.
    canvas* Managed() {
        canvas* doc = Doc(300, 260, 0xFF8040C0u);
        doc->getCMDoc()->setProfile(source.data(), source.size());
        doc->getCMDoc()->enabled(true);
        picture_layer = Layer(doc, 20, 30, 0xFF20A060u);
        group = make_empty_cruiser_group(nullptr, TKVStringUTF8("group"));
        doc->AppendChild(group);
        item_shape = new shape;
        item_shape->fill_color = 0x00C08020u;
        item_shape->stroke_color = 0x00102030u;
        group->AppendChild(item_shape);
        item_text = new text_cruiser;
        item_text->text = new CText;
        item_text->text->GetFill()->Put(0xFF3070B0u);
        item_text->text->GetShadowFill()->Put(0xFF404040u);
        group->AppendChild(item_text);
        return doc;
    }

    std::vector<unsigned char> source, warm;
    std::filesystem::path path;
    layer* picture_layer = nullptr;
    cruiser_group* group = nullptr;
    shape* item_shape = nullptr;
    text_cruiser* item_text = nullptr;
};

// Every colour the document holds is the engine's own transform of it, once; one Undo brings
// every one back, and the document is in the target's profile.
TEST_F(Converting, EveryColourIsConvertedOnceAndUndoneInOneStep) {
    canvas* doc = Managed();
    ICMProfile target;
    ASSERT_TRUE(target.init(path.wstring()));
    const int intent = INTENT_PERCEPTUAL;
    ASSERT_TRUE(convert_document_to_profile(doc, target, 0, intent, false));
    // The background tiles past the first row and column of tiles too.
    for (auto [row, x] : {std::pair{0, 0}, std::pair{299, 259}, std::pair{250, 10}})
        EXPECT_EQ(Get(doc->pd, row, x), engine(0xFF8040C0u, intent)) << row << "," << x;
    EXPECT_EQ(Get(picture_layer->pd, 19, 29), engine(0xFF20A060u, intent));
    EXPECT_EQ(item_shape->fill_color & 0xFFFFFF, engine(0x00C08020u, intent) & 0xFFFFFF);
    EXPECT_EQ(item_shape->stroke_color & 0xFFFFFF, engine(0x00102030u, intent) & 0xFFFFFF);
    EXPECT_EQ(item_text->text->GetFill()->Get(), engine(0xFF3070B0u, intent));
    EXPECT_EQ(item_text->text->GetShadowFill()->Get(), engine(0xFF404040u, intent));
    EXPECT_EQ(w_to_utf8(doc->getCMDoc()->getCurrentProfile().getName()), "Check Warm Target");
    EXPECT_TRUE(bool(doc->changed));
    EXPECT_NE(engine(0xFF8040C0u, intent), 0xFF8040C0u);  // the case shows a change

    undo(false);
    EXPECT_EQ(Get(doc->pd, 0, 0), 0xFF8040C0u);
    EXPECT_EQ(Get(doc->pd, 299, 259), 0xFF8040C0u);
    EXPECT_EQ(Get(picture_layer->pd, 19, 29), 0xFF20A060u);
    EXPECT_EQ(item_shape->fill_color, 0x00C08020u);
    EXPECT_EQ(item_shape->stroke_color, 0x00102030u);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    // The document is in its own profile again, the bytes it came with kept for saving.
    CMDocument* cm = doc->getCMDoc();
    EXPECT_EQ(w_to_utf8(cm->getCurrentProfile().getName()), "Check Source");
    EXPECT_EQ(cm->getProfileContent(nullptr, 0), source.size());
    EXPECT_TRUE(cm->enabled());
    EXPECT_FALSE(cm->doNotColorManage());

    redo();
    EXPECT_EQ(Get(doc->pd, 250, 10), engine(0xFF8040C0u, intent));
    EXPECT_EQ(w_to_utf8(cm->getCurrentProfile().getName()), "Check Warm Target");
    EXPECT_EQ(w_to_utf8(cm->getCurrentProfile().getPath()), path.string());
}

// A target made in memory has no path: the pixels convert, the document keeps its profile.
// A target that is not open builds no transform: nothing changes and nothing is marked.
TEST_F(Converting, ATargetWithoutAPathOrNotOpen) {
    canvas* doc = Managed();
    ICMProfile in_memory;
    ASSERT_TRUE(in_memory.init(warm.data(), warm.size()));
    ASSERT_TRUE(in_memory.getPath().empty());
    ASSERT_TRUE(convert_document_to_profile(doc, in_memory, 0, INTENT_PERCEPTUAL, false));
    EXPECT_EQ(Get(doc->pd, 5, 5), engine(0xFF8040C0u, INTENT_PERCEPTUAL));
    EXPECT_EQ(w_to_utf8(doc->getCMDoc()->getCurrentProfile().getName()), "Check Source");

    canvas* other = Managed();
    ICMProfile closed;
    EXPECT_FALSE(convert_document_to_profile(other, closed, 0, INTENT_PERCEPTUAL, false));
    EXPECT_EQ(Get(other->pd, 5, 5), 0xFF8040C0u);
    EXPECT_EQ(item_shape->fill_color, 0x00C08020u);
    EXPECT_FALSE(bool(other->changed));
    EXPECT_TRUE(emptyqueue(&other->undo_queue));
}

// Merging first and converting are one step: Undo brings the layers back.
TEST_F(Converting, MergingFirstIsUndoneWithTheConversion) {
    canvas* doc = Doc(60, 60, 0xFF8040C0u);
    doc->getCMDoc()->setProfile(source.data(), source.size());
    Layer(doc, 20, 30, 0xFF20A060u);
    ICMProfile target;
    ASSERT_TRUE(target.init(path.wstring()));
    ASSERT_TRUE(convert_document_to_profile(doc, target, 0, INTENT_PERCEPTUAL, true));
    EXPECT_FALSE(doc->HasChildren());
    undo(false);
    EXPECT_EQ(countqueue(&doc->children), 1);
    EXPECT_EQ(Get(doc->pd, 5, 5), 0xFF8040C0u);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

// The place question's answer the test gives.
short gPlaceAnswer = kCancelOpening;

// An image carrying the source profile placed into a document in the target's: the document's
// profile kept converts the image into it; the image's winning converts the document, undone
// with its profile in one step; a cancel places nothing.
TEST_F(Converting, APlacedImageAndTheDocumentSettleOnOneProfile) {
    ProfileQuestions q;
    q.placeMismatch = [](const std::wstring&, const std::wstring&) { return gPlaceAnswer; };
    install_profile_questions(q);
    install_document_conversion(convert_current_document_into);
    canvas* doc = Doc(50, 50, 0xFF20A060u);
    doc->getCMDoc()->setProfile(path.wstring());
    doc->getCMDoc()->enabled(true);
    // An image read as a reader keeps its profile, the document staying current.
    auto image = [&] {
        canvas* read = Doc(30, 30, 0xFF8040C0u);
        read->getCMDoc()->setProfileContent(source.data(), (unsigned long)source.size());
        canvas::main_buffer = doc;
        return read;
    };

    gPlaceAnswer = kKeepDocumentProfile;
    canvas* kept = image();
    ASSERT_TRUE(take_placed_image_profile(kept, L"photo.png"));
    EXPECT_EQ(Get(kept->pd, 10, 10), engine(0xFF8040C0u, getRenderingIntent()));
    EXPECT_EQ(Get(doc->pd, 10, 10), 0xFF20A060u);
    EXPECT_TRUE(emptyqueue(&kept->undo_queue));
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));

    gPlaceAnswer = kCancelOpening;
    EXPECT_FALSE(take_placed_image_profile(image(), L"photo.png"));

    // The image's profile: the document is converted from the target into the source.
    gPlaceAnswer = kUseEmbeddedProfile;
    ASSERT_TRUE(take_placed_image_profile(image(), L"photo.png"));
    CMDocument* cm = doc->getCMDoc();
    EXPECT_EQ(w_to_utf8(cm->getCurrentProfile().getName()), "Check Source");
    EXPECT_NE(Get(doc->pd, 10, 10), 0xFF20A060u);
    EXPECT_EQ(cm->getProfileContent(nullptr, 0), source.size());
    undo(false);
    EXPECT_EQ(Get(doc->pd, 10, 10), 0xFF20A060u);
    EXPECT_EQ(w_to_utf8(cm->getCurrentProfile().getName()), "Check Warm Target");
    install_document_conversion(nullptr);
    install_profile_questions(ProfileQuestions{});
}

// A preview takes its document's profile and, when the document embeds it, is converted into
// the target, unrecorded; otherwise it keeps the document's pixels.
TEST_F(Converting, APreviewIsConvertedOnlyWhenItsDocumentEmbedsItsProfile) {
    ICMProfile target;
    ASSERT_TRUE(target.init(path.wstring()));
    canvas* doc = Managed();
    for (bool embeds : {false, true}) {
        doc->getCMDoc()->embedProfile() = embeds;
        canvas* preview = Doc(20, 20, 0xFF8040C0u);
        canvas::main_buffer = doc;
        convert_preview_to(doc, preview, target);
        const UInt32 wanted = embeds ? engine(0xFF8040C0u, getRenderingIntent()) : 0xFF8040C0u;
        EXPECT_EQ(Get(preview->pd, 5, 5), wanted) << embeds;
        EXPECT_EQ(w_to_utf8(preview->getCMDoc()->getCurrentProfile().getName()),
                  embeds ? "Check Warm Target" : "Check Source")
            << embeds;
        EXPECT_TRUE(emptyqueue(&preview->undo_queue));
    }
    EXPECT_EQ(w_to_utf8(doc->getCMDoc()->getCurrentProfile().getName()), "Check Source");
}

}  // namespace
