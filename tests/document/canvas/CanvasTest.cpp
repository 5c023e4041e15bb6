#include <sstream>

#include "core/files/KVFile.h"
#include "document/DocumentFixture.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/TempFolder.h"

namespace {

using Document = DocumentTest;

TEST_F(Document, FolderPathEndsWithOneSeparator) {
    canvas* c = make_picture(10, 10, "", 0, false);
    struct Case {
        const char* in;
        const char* stored;
    } cases[] = {{"/Users/a/Art", "/Users/a/Art/"},
                 {"/Users/a/Art/", "/Users/a/Art/"},
                 {"", ""},
                 {"/", ""},
                 {"ab", "ab/"}};
    for (const Case& k : cases) {
        c->setPathPOSIX(k.in);
        EXPECT_EQ(std::string(c->getPathPOSIX()), k.stored) << k.in;
    }
    c->setPathPOSIX("/Users/a/Art");
    c->setFileName(TKVStringUTF8("sky.lmv"));
    EXPECT_EQ(std::string(c->getFullPathPOSIX()), "/Users/a/Art/sky.lmv");
    c->setFullPathPOSIX("/tmp/x/y.png");
    EXPECT_EQ(std::string(c->getPathPOSIX()), "/tmp/x/");
    EXPECT_EQ(std::string(c->getFileName()), "y.png");
    TKVString1023 long_hfs;
    long_hfs.FromCPtr(std::string(300, 'a').c_str());  // no such colon path can be converted
    c->setPathHFS(long_hfs);
    EXPECT_EQ(std::string(c->getPathPOSIX()), "");
    const unsigned char pascal[] = "\x05z.tif";
    c->setFileName(pascal);
    EXPECT_EQ(std::string(c->getFileName()), "z.tif");
    dispose_picture(c);
}

TEST(LmvrFileType, SaveTypesMapToTheirFileTypesAndExtensionsBothWays) {
    struct Case {
        short save_type;
        OSType type;
        const char* extension;
    };
    const Case cases[] = {{1, 'RIFF', ".rif"}, {2, 'TIFF', ".tif"}, {3, 'PNGf', ".png"},
                          {4, '8BPS', ".psd"}, {5, 'BMP ', ".bmp"}, {6, 'PCX ', ".pcx"},
                          {7, 'TPIC', ".tga"}, {8, 'GIFf', ".gif"}, {9, 'JPEG', ".jpg"},
                          {10, 'EPSF', ".eps"}, {11, 'PICT', ".pct"}};
    for (const Case& c : cases) {
        EXPECT_EQ(LmvrFileType::sot2type(c.save_type), c.type) << c.save_type;
        EXPECT_EQ(LmvrFileType::type2sot(c.type), c.save_type) << c.save_type;
        EXPECT_STREQ(LmvrFileType::sot2ext(c.save_type), c.extension);
    }
    for (short other : {short(-1), short(0), short(12)}) {
        EXPECT_EQ(LmvrFileType::sot2type(other), OSType('????'));
        EXPECT_STREQ(LmvrFileType::sot2ext(other), "");
    }
    EXPECT_EQ(LmvrFileType::type2sot('RUD '), -1);
    EXPECT_EQ(LmvrFileType::type2sot('????'), -1);
    LmvrFileType t;
    EXPECT_EQ(t.GetFileType(), 1);
    t.SetFileType(9);
    EXPECT_EQ(t.GetFileType(), 9);
}

TEST_F(Document, WindowlessFrameTextChangesNothing) {
    canvas* c = make_picture(10, 10, "", 0, false);
    const TKVStringUTF8 frame = c->getFrame();
    EXPECT_EQ(std::string(frame), "0,0,0,0");
    const Rect r = c->setFrame(frame);
    EXPECT_EQ(r.top | r.left | r.bottom | r.right, 0);
    for (const char* bad :
         {"1 2 3", "10 20 300 99999", "a b c d", "1 2 3 99999999999999999999", ""}) {
        const Rect none = c->setFrame(bad);
        EXPECT_EQ(none.top | none.left | none.bottom | none.right, 0) << bad;
    }
    window_top_structure_height = 22;
    const Rect moved = c->setFrame("10 20 300 400");
    EXPECT_EQ(moved.left, 10);
    EXPECT_EQ(moved.top, 42);
    EXPECT_EQ(moved.right, 300);
    EXPECT_EQ(moved.bottom, 400);
    window_top_structure_height = 0;
    dispose_picture(c);
}

// Image layer A; group G (closed) holding B and group H (holding C, D); group K holding E.
TEST_F(Document, SelectedContainersGiveTheirMembers) {
    canvas* c = make_picture(10, 10, "", 0, false);
    auto named = [](cruiser* x, const char* n) {
        x->name = TKVStringUTF8(n);
        return x;
    };
    auto group = [&](const char* n) {
        auto* g = new cruiser_group;
        g->kind = kCruiserGroup;
        named(g, n);
        return g;
    };
    cruiser* A = named(make_picture_scrap(2, 2, 0), "A");
    cruiser_group* G = group("G");
    cruiser_group* H = group("H");
    cruiser_group* K = group("K");
    c->AppendChild(A);
    c->AppendChild(G);
    G->AppendChild(named(new shape, "B"));
    G->AppendChild(H);
    H->AppendChild(named(new shape, "C"));
    H->AppendChild(named(new text_cruiser, "D"));
    c->AppendChild(K);
    cruiser* E = named(new shape, "E");
    K->AppendChild(E);
    G->selected = 1;
    E->selected = 1;  // inside an unselected group
    auto names = [&] {
        std::string s;
        TKVPtrArray<cruiser>& l = c->GetSelectedLayers();
        for (UInt32 i = 0; i < l.GetElemCount(); ++i) s += std::string(l[i]->name);
        return s;
    };
    EXPECT_EQ(names(), "BCDHE");  // the nested group right after its members
    A->selected = 1;
    EXPECT_EQ(names(), "ABCDHE");  // refilled, not appended
    dispose_picture(c);
}

// A document with a layer of every kind, taken through its whole life.
TEST_F(Document, StackOfEveryKindFromMakingToDisposal) {
    InstallRecorder();
    canvas* c = Current(480, 640, 0x00FFFFFF);
    ASSERT_NE(c, nullptr);
    layer* image = make_picture_scrap(100, 100, 0xFF000000);
    auto* group = new cruiser_group;
    group->kind = kCruiserGroup;
    group->group_open = 1;
    auto* vector = new shape;
    auto* words = new text_cruiser;
    auto* plugin = new cruiser_plugin;
    plugin->plugin_picture = make_picture_scrap(10, 10, 0);
    plugin->plugin_data = NewHandle(16);
    layer* water = make_picture_scrap(100, 100, 0xFF000000);
    water->kind = kCruiserWatercolor;
    picture_database::new_database(water->wd, water, 100, 100, 0, 0, false, 0, 0);
    layer* ink = make_picture_scrap(100, 100, 0xFF000000);
    ink->kind = kCruiserLiquidInk;
    picture_database::new_database(ink->dd, ink, 100, 100, 0, 0, false, 0, 0);
    c->AppendChild(image);
    c->AppendChild(group);
    group->AppendChild(vector);
    group->AppendChild(words);
    group->AppendChild(plugin);
    c->AppendChild(water);
    c->AppendChild(ink);
    const char* names[] = {"image", "group", "shape", "text", "plug-in", "water", "ink"};
    cruiser* all[] = {image, group, vector, words, plugin, water, ink};
    for (int i = 0; i < 7; ++i) all[i]->name = TKVStringUTF8(names[i]);

    // Walked both ways.
    std::string up, down;
    CruiserIterator it(&c->children, true, true);
    while (cruiser* x = it.next_item()) up += std::string(x->name) + ",";
    EXPECT_EQ(up, "image,group,shape,text,plug-in,water,ink,");
    it.Start(&c->children, false, false);
    while (cruiser* x = it.prev_item()) down += std::string(x->name) + ",";
    EXPECT_EQ(down, "ink,water,plug-in,text,shape,image,");

    // Selected, named, given a file.
    vector->selected = words->selected = 1;
    EXPECT_EQ(c->GetSelectedLayers().GetElemCount(), 2u);
    c->setFullPathPOSIX("/tmp/art/stack.lmv");
    EXPECT_EQ(std::string(c->getFullPathPOSIX()), "/tmp/art/stack.lmv");

    // Filled, bounded and blitted.
    const Rect square{10, 10, 30, 40};
    fill_picture_rect(image, &square, 0x00336699, true, false);
    image->origin_h = 5;
    recompute_mask_bounds(image, false);
    EXPECT_EQ(image->bounds.left, 15);
    EXPECT_EQ(image->bounds.bottom, 30);
    blit_pd(&square, 100, 200, 0xFFFFFFFF, image, c);
    EXPECT_EQ(Get(c->pd, 200, 100), 0x00336699u);
    fill_picture_rect(water, &square, 0x00112233, true, false);
    EXPECT_EQ(Get(water->wd, 15, 15), 0u);

    // Dumped.
    TestTempFolder dir;
    EXPECT_TRUE(c->dump_to_text_file(dir / "doc.txt", "stack", false, false));

    // Reverted to a new size: the layers go, the document stays current.
    EXPECT_EQ(revert_picture(240, 320, true), c);
    EXPECT_FALSE(c->HasChildren());
    EXPECT_EQ(c->bounds.right, 320);

    dispose_picture(c);
    EXPECT_EQ(canvas::main_buffer, nullptr);  // and nothing leaks (checked by the run)
}

TEST_F(Document, OnlyADocumentPictureReleasesTheDocumentRecords) {
    static int thumbnails_gone = 0;
    DocumentServices s{};
    s.create_thumbnail_container = [] { return reinterpret_cast<CThumbnails*>(&thumbnails_gone); };
    s.destroy_thumbnail_container = [](CThumbnails*) { ++thumbnails_gone; };
    install_document_services(&s);
    thumbnails_gone = 0;
    dispose_picture(make_picture(5, 5, "", 0, false));
    EXPECT_EQ(thumbnails_gone, 1);
    auto* bare = new canvas;
    bare->thumbnails = reinterpret_cast<CThumbnails*>(&thumbnails_gone);
    dispose_picture(bare);
    EXPECT_EQ(thumbnails_gone, 1);
}

TEST_F(Document, ChangedFlagTellsTheInterfaceOnlyWhenSet) {
    static int told = 0;
    told = 0;
    CChangesBool::on_set = [] { ++told; };
    canvas* c = make_picture(5, 5, "", 0, false);
    EXPECT_FALSE(c->changed);
    c->changed = false;
    EXPECT_EQ(told, 0);
    c->changed = true;
    EXPECT_TRUE(c->changed);
    EXPECT_EQ(told, 1);
    CChangesBool::on_set = nullptr;
    dispose_picture(c);
}

TEST_F(Document, DuplicateGoesThroughTheNativeFormat) {
    canvas* c = make_picture(5, 5, "", 0, false);
    EXPECT_EQ(c->duplicate(), nullptr);  // no native format installed
    DocumentServices s{};
    s.write_native = [](std::ostream& out, canvas*) {
        out << "doc";
        return short(0);
    };
    s.read_native = [](std::istream& in, const TKVStringUTF8& name) -> canvas* {
        std::string text;
        in >> text;
        return text == "doc" && name.Length() == 0 ? make_picture(5, 5, "", 0, false) : nullptr;
    };
    install_document_services(&s);
    canvas* copy = c->duplicate();
    ASSERT_NE(copy, nullptr);
    s.write_native = [](std::ostream&, canvas*) { return short(-1); };
    install_document_services(&s);
    EXPECT_EQ(c->duplicate(), nullptr);
    dispose_picture(copy);
    dispose_picture(c);
}

TEST_F(Document, PaperTextureReplacesTheOldOne) {
    canvas* c = make_picture(5, 5, "", 0, false);
    const Size before = TestAllocatedBytes();
    c->setPaperTexture(NewHandle(1000));
    c->setPaperTexture(NewHandle(10));
    EXPECT_LT(TestAllocatedBytes(), before + 1000);
    dispose_picture(c);
}

}  // namespace
