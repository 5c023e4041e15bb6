/*
 * Tests how a document's settings are stored as typed records in a native file block and read
 * back. Most tests fill `doc`, turn it into file bytes with write_block, then pass those bytes to
 * ReadBack, which loads them into `back`, or pick single records out of them to compare bytes.
 * Records can also be made by hand, to give the reader damaged data or none. The service table and
 * the paths question are shared by the whole program, so a test that installs a question removes
 * it again. The last tests check the rectangle, Pascal text and byte-order helpers without a
 * document.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "brushes/wet/WetLayers.h"
#include "color/management/CMDocument.h"
#include "document/DocumentFixture.h"
#include "document/canvas/Guides.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PackedFrisket.h"
#include "editing/selection/PathsToShapes.h"
#include "fileio/native/DocumentRecords.h"
#include "fileio/native/RiffCodec.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

using Bytes = std::vector<UInt8>;

std::stringstream new_stream() {
    return std::stringstream(std::ios::in | std::ios::out | std::ios::binary);
}

// A header-only block whose resources are the document's records, or the records given.
std::string write_block(canvas* doc, const std::vector<std::pair<OSType, Bytes>>& extra = {}) {
    auto s = new_stream();
    // Zero rows and columns make a block without picture lines, so its records follow straight
    // after the 64-byte header.
    RIFF_IO_Block* b = ro_open(s, 0, 0, 0, 0, false, -1);
    ro_write_header(b);
    // A null document leaves only the records in `extra`, or none, which is how the tests feed the
    // reader damaged or absent records.
    if (doc) write_resources(doc, b, false);
    for (const auto& [type, data] : extra)
        ro_AddResource(b, data.data(), long(data.size()), type, 0, nullptr);
    ro_EndResources(b);
    ro_close(b, true);
    return s.str();
}

// The records of a block in their order, read by hand from the file's bytes.
std::vector<std::pair<OSType, Bytes>> records_of(const std::string& file) {
    std::vector<std::pair<OSType, Bytes>> out;
    const UInt8* f = reinterpret_cast<const UInt8*>(file.data());
    // Byte 52 of the header holds the offset of the first record. A record's head takes 18 bytes
    // before its name: the total length at 0, the type at 4, the offset of the data at 10 and the
    // data length at 12, all big-endian.
    size_t at = ReadBigEndian32(f + 52);
    while (at + 18 <= file.size()) {
        const UInt32 total = ReadBigEndian32(f + at);
        // A total of 0 ends the list; without this stop the loop would add 0 to `at` and never
        // move on.
        if (total == 0) break;
        const size_t data = at + ReadBigEndian16(f + at + 10);
        out.emplace_back(ReadBigEndian32(f + at + 4),
                         Bytes(f + data, f + data + ReadBigEndian32(f + at + 12)));
        at += total;
    }
    return out;
}

// Gives the first record of the type. An empty result can mean no such record or one without data,
// so tests that index into it check its size first.
Bytes record(const std::string& file, OSType type) {
    for (auto& [t, data] : records_of(file))
        if (t == type) return data;
    return {};
}

// Gives each test two documents of 30 rows by 40 columns: `doc` to write from and `back` to read
// into.
class DocumentRecords : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        DocumentServices s{};
        s.create_cm_document = []() -> CMDocument* { return new CMDocument; };
        s.destroy_cm_document = [](CMDocument* d) { delete d; };
        // Installed before the documents are made, so that a colour-management document they ask
        // for comes from the function above and goes back to its matching delete.
        install_document_services(&s);
        doc = make_picture(30, 40, "/tmp/records.lmv", 0, false);
        back = make_picture(30, 40, "/tmp/records.lmv", 0, false);
    }
    void TearDown() override {
        // The queue heads lie inside the documents, so the paths must be freed before
        // dispose_picture.
        free_frisket_queue(&doc->friskets);  // no document services free them here
        free_frisket_queue(&back->friskets);
        dispose_picture(doc);
        dispose_picture(back);
        DocumentTest::TearDown();
    }
    // Reads the block into `back`.
    bool ReadBack(const std::string& file, bool skip = false, bool ask = false, bool reuse = false) {
        std::stringstream s(file, std::ios::in | std::ios::out | std::ios::binary);
        RIFF_IO_Block* r = ri_open(s, 256, 0);
        // The function returns a bool, so a fatal ASSERT cannot be used here; the check records
        // the failure and the return below keeps a null block from being read.
        EXPECT_NE(r, nullptr);
        if (!r) return false;
        // Only read_resources decides the result. The flags and the embedded profile have readers
        // of their own, which run even after a refused read and need the block still open.
        const bool ok = read_resources(back, r, skip, ask, reuse);
        read_document_flags(back, r);
        read_embedded_profile(back, r);
        ri_close(r);
        return ok;
    }
    canvas* doc = nullptr;
    canvas* back = nullptr;
};

// The document's paths as the writer packs them; empty without paths.
Bytes packed_paths(canvas* c) {
    // A queue that was never set up has a null `next`, so that is tested before emptyqueue looks
    // at it.
    if (!c->friskets.next || emptyqueue(&c->friskets)) return {};
    Handle h = pack_frisket_queue(&c->friskets, 0, true);
    if (!h) return {};
    // The bytes are copied out because the handle is freed before returning.
    Bytes out(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
    return out;
}

// Each byte is 7 more than the one before, wrapping at 256: filled(3, 1) is 1, 8, 15. The pattern
// repeats only after 256 bytes, so shifted or swapped data shows up.
Bytes filled(size_t n, UInt8 seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = UInt8(seed + 7 * i);
    return b;
}

TEST_F(DocumentRecords, EveryRecordSurvivesAWriteAndARead) {
    doc->paper_color = 0x00F0E0D0;
    Handle texture = NewHandle(30);
    std::memcpy(*texture, filled(30, 1).data(), 30);
    doc->setPaperTexture(texture);
    Annotation a;
    a.src_v = -3, a.src_h = 300, a.dst_v = 1200, a.dst_h = -32768;
    set_annotation_label(a, "Raw Sienna*");
    doc->annotations = {a, a};
    // An annotation takes 40 bytes in the file, so 32 characters fill the label's share after the
    // four coordinates, with no room for a closing zero.
    set_annotation_label(doc->annotations[1], std::string(32, 'q'));
    doc->note = TKVStringUTF8("Ébauche — 2 couches");
    doc->wrap_around = 1;
    doc->wrap_mode = 3;
    doc->wrap_values[0] = -5;
    doc->wrap_values[2] = 700;
    // The mosaic's record goes through the mosaic's own packing and unpacking.
    static Bytes mosaic_read;
    // Static so that the captureless lambdas below can reach it, and cleared because it outlives
    // one run of the test.
    mosaic_read.clear();
    // Starts from the table now in force, so the colour-management functions from SetUp stay when
    // this one replaces it.
    DocumentServices with_mosaic = document_services();
    with_mosaic.pack_mosaic_tiles = [](canvas*) {
        Handle h = NewHandle(33);
        std::memcpy(*h, filled(33, 3).data(), 33);
        return h;
    };
    with_mosaic.unpack_mosaic_tiles = [](canvas*, Handle h, long) {
        mosaic_read.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
        return true;
    };
    install_document_services(&with_mosaic);
    doc->ruler_info->shown = 1;
    doc->ruler_info->unit = 4;
    doc->ruler_info->values[1] = 0x12345;
    doc->ruler_info->option = 1;  // snap to ruler ticks
    doc->guide_info->shown = 1;
    // Positions are 16.16 fixed point, so 0x28000 is 2.5. The vertical guides go in out of order
    // and are kept sorted by position: 2.5 becomes the first and 25 the last, and the colour set
    // below belongs to the guide at 2.5.
    for (auto [at, vertical] : {std::pair{10 << 16, true}, {25 << 16, true}, {0x28000, true}, {-3, false}})
        ASSERT_TRUE(add_guide_direct(doc, at, vertical));
    guide_of(doc->guide_info->vertical.next)->colour = 0x00FF8000;
    guide_of(doc->guide_info->horizontal.next)->locked = 1;
    // 702 bytes is the whole lighting record; one byte less is reported as damage in a later test.
    doc->kept_impasto_lighting = filled(702, 5);
    doc->golden_grid.shown = 1;
    doc->golden_grid.orientation = 5;
    doc->golden_grid.size = 1.618;
    doc->golden_grid.axis_color = 44;
    doc->golden_grid.offset_y = -0.25;
    doc->golden_grid.opacity = 3;
    doc->autopainting_settings = filled(11812, 6);
    doc->layout_grid.shown = 1;
    doc->layout_grid.horizontal_divisions = 8;
    doc->layout_grid.sizes_linked = 1;
    doc->layout_grid.angle = 2.5;
    doc->layout_grid.horizontal_color = 0xFEDCBA;
    doc->layout_grid.opacity = 1;
    const unsigned char profile[] = {1, 2, 3, 4, 5};
    doc->getCMDoc()->setProfileContent(profile, 5);
    doc->getCMDoc()->embedProfile() = true;
    // This flag comes back through read_document_flags, not read_resources.
    doc->flags |= kCruiserHidden;
    // Two paths drawn on the canvas itself.
    for (SInt32 at : {2, 9}) {
        const BPoint tri[3] = {{at << 16, 3 << 16}, {(at + 8) << 16, 3 << 16}, {at << 16, 12 << 16}};
        frisket* path = make_polygon_frisket(tri, 3);
        ASSERT_NE(path, nullptr);
        // Inserting after `previous` appends to the queue, so the path at 9 stays last, where the
        // bounds check after the read looks for it. The queue now owns the path, and TearDown
        // frees it.
        insqueue(doc->friskets.previous, &path->link);
    }

    ASSERT_TRUE(ReadBack(write_block(doc)));
    // A read can succeed with records skipped, so its result alone does not prove that they were
    // all taken.
    EXPECT_TRUE(last_damaged_records().empty());
    EXPECT_EQ(back->paper_color, 0x00F0E0D0u);
    ASSERT_NE(back->getPaperTexture(), nullptr);
    EXPECT_EQ(Bytes(*back->getPaperTexture(), *back->getPaperTexture() + 30), filled(30, 1));
    EXPECT_EQ(pack_annotations(back->annotations), pack_annotations(doc->annotations));
    EXPECT_EQ(std::string(back->note), std::string(doc->note));
    EXPECT_EQ(back->wrap_around, 1);
    EXPECT_EQ(back->wrap_mode, 3);
    EXPECT_EQ(back->wrap_values[0], -5);
    EXPECT_EQ(back->wrap_values[2], 700);
    EXPECT_EQ(mosaic_read, filled(33, 3));
    EXPECT_EQ(back->ruler_info->unit, 4);
    EXPECT_EQ(back->ruler_info->values[1], 0x12345);
    EXPECT_EQ(back->ruler_info->option, 1);
    EXPECT_EQ(back->guide_info->shown, 1);
    EXPECT_EQ(pack_guides(back), pack_guides(doc));
    ASSERT_EQ(count_guides(back->guide_info), 4u);
    EXPECT_EQ(guide_of(back->guide_info->vertical.next)->position, 0x28000);
    EXPECT_EQ(guide_of(back->guide_info->vertical.next)->colour, 0x00FF8000u);
    EXPECT_EQ(guide_of(back->guide_info->vertical.previous)->position, 25 << 16);
    EXPECT_EQ(guide_of(back->guide_info->horizontal.next)->locked, 1);
    EXPECT_EQ(back->kept_impasto_lighting, doc->kept_impasto_lighting);
    RIFF_Golden_Grid g;
    ASSERT_TRUE(back->SaveGoldenGridSettings(&g));
    EXPECT_EQ(back->golden_grid, doc->golden_grid);
    EXPECT_EQ(back->autopainting_settings, doc->autopainting_settings);
    RIFF_Layout_Grid l;
    ASSERT_TRUE(back->SaveLayoutGridSettings(&l));
    EXPECT_EQ(back->layout_grid, doc->layout_grid);
    EXPECT_EQ(l.flag, 1);
    unsigned char got[5] = {};
    EXPECT_EQ(back->getCMDoc()->getProfileContent(got, 5), 5u);
    EXPECT_EQ(std::memcmp(got, profile, 5), 0);
    EXPECT_TRUE(back->getCMDoc()->embedProfile());
    EXPECT_TRUE(back->IsHidden());
    // A new CMDocument starts with this on, so it is stored although nothing above sets it.
    EXPECT_TRUE(back->getCMDoc()->doNotColorManage());
    ASSERT_EQ(countqueue(&back->friskets), 2);
    EXPECT_EQ(frisket_of(back->friskets.previous)->bounds.min_x, 9 << 16);
    EXPECT_EQ(packed_paths(back), packed_paths(doc));
}

// What the installed question answers and how often it was asked. In these tests 1 is Yes, 3 is No
// and 5 is neither. They are globals because the question is a lambda without captures.
short gAnswer = 0;
int gAsked = 0;

// A null `next` marks a queue that was never set up and counts as 0.
long layers_of(canvas* c) { return c->children.next ? countqueue(&c->children) : 0; }
long paths_of(canvas* c) { return c->friskets.next ? countqueue(&c->friskets) : 0; }

// A reader that asks about stored paths turns them into outline shapes on Yes and leaves them
// out on No; any other answer stops the read. Reused, the last answer is given without asking;
// with no question to ask, the paths stay.
TEST_F(DocumentRecords, StoredPathsAreAskedAboutWhenTheReaderAsks) {
    for (SInt32 at : {2, 9}) {
        const BPoint tri[3] = {{at << 16, 3 << 16}, {(at + 8) << 16, 3 << 16}, {at << 16, 12 << 16}};
        frisket* path = make_polygon_frisket(tri, 3);
        ASSERT_NE(path, nullptr);
        insqueue(doc->friskets.previous, &path->link);
    }
    const std::string file = write_block(doc);
    install_convert_paths_question([] {
        ++gAsked;
        return gAnswer;
    });
    gAsked = 0;
    gAnswer = 1;
    ASSERT_TRUE(ReadBack(file, false, true));
    EXPECT_EQ(paths_of(back), 0);
    // Shapes made by a read join those already in `back`, so the later steps compare with this
    // count instead of expecting 0.
    const long shapes = layers_of(back);
    EXPECT_EQ(shapes, 2);
    gAnswer = 3;
    ASSERT_TRUE(ReadBack(file, false, true));
    EXPECT_EQ(paths_of(back), 0);
    EXPECT_EQ(layers_of(back), shapes) << "No made shapes";
    gAnswer = 1;
    ASSERT_TRUE(ReadBack(file, false, true, true));
    EXPECT_EQ(gAsked, 2) << "a reused answer is not asked again";
    EXPECT_EQ(layers_of(back), shapes) << "the reused answer was No";
    gAnswer = 5;
    EXPECT_FALSE(ReadBack(file, false, true));
    install_convert_paths_question(nullptr);
    ASSERT_TRUE(ReadBack(file, false, true));
    EXPECT_EQ(paths_of(back), 2);
    // The stored paths take the place of those in `back`: a second read still gives two, not four.
    EXPECT_TRUE(ReadBack(file));
    EXPECT_EQ(paths_of(back), 2) << "not asked, the paths are read as they are";
}

// Converting the stored paths tells the painter, with the memory alert, when a path's curve
// could not be made; the paths go all the same and the file still opens.
TEST_F(DocumentRecords, StoredPathsLostInTheirConversionAreAlerted) {
    const BPoint tri[3] = {{2 << 16, 3 << 16}, {10 << 16, 3 << 16}, {2 << 16, 12 << 16}};
    frisket* path = make_polygon_frisket(tri, 3);
    ASSERT_NE(path, nullptr);
    insqueue(doc->friskets.previous, &path->link);
    const std::string file = write_block(doc);
    install_convert_paths_question([] { return short(1); });
    DocumentServices s = document_services();
    static std::vector<short> alerts;
    s.stop_alert = [](short n) {
        alerts.push_back(n);
        return short(1);
    };
    install_document_services(&s);
    // When the curve's memory is refused, no shape is added and alert 11 shows once; otherwise the
    // path becomes one shape and there is no alert.
    const struct {
        bool refused;
        long shapes;
        std::vector<short> alerts;
    } cases[] = {{false, 1, {}}, {true, 0, {11}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        alerts.clear();
        // The shape of the first case is still in `back` during the second, so only the difference
        // is checked.
        const long before = layers_of(back);
        if (c.refused) TestSetAllocationFailure("path curve");
        // The result is held until the allocation failure is lifted, so the checks themselves run
        // with memory working again.
        const bool read = ReadBack(file, false, true);
        TestResetAllocationFailures();
        EXPECT_TRUE(read);
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_EQ(paths_of(back), 0);
        EXPECT_EQ(layers_of(back) - before, c.shapes);
    }
    // The question would otherwise stay installed for the tests that follow.
    install_convert_paths_question(nullptr);
}

// The records converted here, against their bytes in the file (no flippers are installed in
// this program, so the tables' own types keep their memory order).
TEST_F(DocumentRecords, ExplicitRecordsHaveTheirFieldsInTheFilesOrder) {
    doc->wrap_around = 1;
    // The bytes of such a value differ from each other, so a field written in the wrong byte order
    // cannot pass.
    doc->wrap_mode = 0x0203;
    doc->wrap_values[1] = 0x0405;
    doc->golden_grid.shown = 1;
    doc->golden_grid.size = 2.0;  // 0x4000000000000000
    doc->golden_grid.grid_color = 0x0A0B0C;
    doc->golden_grid.levels = 0x0E;
    doc->layout_grid.shown = 1;
    doc->layout_grid.vertical_divisions = 0x15;
    doc->layout_grid.sizes_linked = 1;
    doc->layout_grid.vertical_size = 2.0;
    doc->layout_grid.vertical_color = 0x313233;
    doc->layout_grid.opacity = 0x41;
    Bytes settings(11812, 0);
    const UInt32 word = 0x51525354;
    // The same word goes in at two offsets. The conversion swaps the field at 11772, which comes
    // out as 51 52 53 54, but leaves 11000 in host order, 54 53 52 51.
    std::memcpy(&settings[11772], &word, 4);
    std::memcpy(&settings[11000], &word, 4);
    doc->autopainting_settings = settings;
    Bytes lighting(702, 0);
    const UInt16 half = 0x6162;
    std::memcpy(&lighting[0], &half, 2);
    // A 6-byte head and 32 bytes for the first light put the second light at 38, and this value at
    // 42, where the check below looks.
    std::memcpy(&lighting[6 + 32 + 4], &word, 4);  // the second light's first 32-bit value
    std::memcpy(&lighting[672], &word, 4);         // kept in host order
    doc->kept_impasto_lighting = lighting;
    doc->note = TKVStringUTF8("abc");

    const std::string file = write_block(doc);
    // Each field takes two bytes in host order, low byte first: 1, then 0x0203 as 3, 2, then
    // wrap_values[0] as zeros and wrap_values[1], 0x0405, as 5, 4.
    EXPECT_EQ(record(file, 'WRAP'), (Bytes{1, 0, 3, 2, 0, 0, 5, 4, 0, 0, 0, 0}));
    const Bytes g = record(file, 'GGIO');
    ASSERT_EQ(g.size(), 68u);
    EXPECT_EQ(Bytes(g.begin(), g.begin() + 4), (Bytes{0, 0, 0, 1}));
    // The size starts at byte 8 and is big-endian, so the top byte of 2.0, 0x40, comes first.
    EXPECT_EQ(g[8], 0x40);
    EXPECT_EQ(Bytes(g.begin() + 28, g.begin() + 32), (Bytes{0x00, 0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(Bytes(g.begin() + 66, g.end()), (Bytes{0x00, 0x0E}));
    const Bytes l = record(file, 'LGIO');
    ASSERT_EQ(l.size(), 74u);
    EXPECT_EQ(Bytes(l.begin(), l.begin() + 6), (Bytes{0, 0, 0, 1, 0x00, 0x15}));
    EXPECT_EQ(Bytes(l.begin() + 12, l.begin() + 16), (Bytes{1, 0, 0, 0}));  // little-endian
    // The size lies in bytes 16 to 23 with its low byte first, so 0x40 comes last, the reverse of
    // the golden grid's size.
    EXPECT_EQ(l[23], 0x40);  // a little-endian double
    EXPECT_EQ(Bytes(l.begin() + 60, l.begin() + 64), (Bytes{0x00, 0x31, 0x32, 0x33}));
    EXPECT_EQ(Bytes(l.begin() + 72, l.end()), (Bytes{0x00, 0x41}));
    const Bytes a = record(file, 'APST');
    ASSERT_EQ(a.size(), 11812u);
    EXPECT_EQ(Bytes(a.begin() + 11772, a.begin() + 11776), (Bytes{0x51, 0x52, 0x53, 0x54}));
    EXPECT_EQ(Bytes(a.begin() + 11000, a.begin() + 11004), (Bytes{0x54, 0x53, 0x52, 0x51}));
    const Bytes e = record(file, 'EIMP');
    ASSERT_EQ(e.size(), 702u);
    EXPECT_EQ(Bytes(e.begin(), e.begin() + 2), (Bytes{0x61, 0x62}));
    EXPECT_EQ(Bytes(e.begin() + 42, e.begin() + 46), (Bytes{0x51, 0x52, 0x53, 0x54}));
    EXPECT_EQ(Bytes(e.begin() + 672, e.begin() + 676), (Bytes{0x54, 0x53, 0x52, 0x51}));
    const Bytes n = record(file, 'NOTE');
    // The record is 256 bytes whatever the text: a length byte, the characters, then zeros to the
    // end.
    ASSERT_EQ(n.size(), 256u);
    EXPECT_EQ(Bytes(n.begin(), n.begin() + 5), (Bytes{3, 'a', 'b', 'c', 0}));
    EXPECT_EQ(n[255], 0);
    // Hidden off and colour management off: only bit 2.
    EXPECT_EQ(record(file, 'CFLG'), (Bytes{4, 0, 0, 0}));
}

TEST_F(DocumentRecords, APlainDocumentWritesOnlyItsStandingRecordsInOrder) {
    // Left on, this setting would add a CFLG record to the list; with it off there is no flag to
    // store and the record is left out.
    doc->getCMDoc()->doNotColorManage(false);
    std::vector<OSType> types;
    for (auto& [t, data] : records_of(write_block(doc))) types.push_back(t);
    EXPECT_EQ(types, (std::vector<OSType>{'PCOL', 'WRAP', 'RULR', 'GUID'}));
}

TEST_F(DocumentRecords, DamagedRecordsAreSkippedAndTheRestReads) {
    const UInt32 colour = 0x00ABCDEF;
    Bytes pcol(4);
    std::memcpy(pcol.data(), &colour, 4);
    Bytes note(20, 0);
    note[0] = 200;  // more characters than the record holds
    Bytes wrap(12, 0);
    wrap[2] = 2;  // mode 2
    back->note = TKVStringUTF8("kept");
    back->annotations.resize(3);
    // Several lengths are one byte off a whole record: a golden grid takes 68 bytes, an annotation
    // 40 and the lighting 702. PCOL and WRAP are whole and stand last, so they show that reading
    // goes on past the damage.
    const std::string file = write_block(nullptr, {{'GGIO', Bytes(67, 1)},
                                                   {'ANNO', Bytes(41, 1)},
                                                   {'NOTE', note},
                                                   {'RULR', Bytes(6, 1)},
                                                   {'GUID', Bytes(13, 1)},
                                                   {'EIMP', Bytes(701, 1)},
                                                   {'PCOL', pcol},
                                                   {'WRAP', wrap}});
    ASSERT_TRUE(ReadBack(file));
    // The order is the reader's, not the file's: NOTE is told of first although GGIO leads the
    // file. ANNO is not in the list, since its odd byte is dropped without a report.
    EXPECT_EQ(last_damaged_records(),
              (std::vector<OSType>{'NOTE', 'GUID', 'RULR', 'EIMP', 'GGIO'}));
    EXPECT_EQ(back->paper_color, colour);
    EXPECT_EQ(back->wrap_mode, 2);
    // The length byte claims 200 characters in a 20-byte record, so the note is refused and the
    // document keeps the one it had.
    EXPECT_EQ(std::string(back->note), "kept");
    // The whole record read, the odd byte left; the file's list in place of the one before.
    ASSERT_EQ(back->annotations.size(), 1u);
    EXPECT_EQ(std::string(back->annotations[0].label), std::string(32, '\x01'));
    // No grid was taken from the short record, so there is nothing to save and the null pointer is
    // not written through.
    EXPECT_FALSE(back->SaveGoldenGridSettings(nullptr));
    // The guides likewise: the one whole guide read, the odd byte told of.
    EXPECT_EQ(count_guides(back->guide_info), 1u);
}

// A document saved with its lighting opens with its relief shown and a depth plane to light,
// though it was hidden when saved; without the record it stays as it was.
TEST_F(DocumentRecords, StoredLightingOpensWithImpastoShown) {
    DocumentServices s{};
    s.create_cm_document = []() -> CMDocument* { return new CMDocument; };
    s.destroy_cm_document = [](CMDocument* d) { delete d; };
    s.destroy_impasto_map = [](canvas* c) { delete c->impasto_map; };
    s.create_impasto_db = create_impasto_db;
    // This table replaces the one from SetUp, so the colour-management functions are given again
    // beside those for the depth plane and the lighting map.
    install_document_services(&s);
    doc->impasto_map = new emap_impasto;
    doc->impasto_map->init_lightvec();
    // Hidden before the save, so the 1 found after the read can only come from the reader finding
    // the lighting record.
    doc->impasto_on = 0;
    const std::string with_lighting = write_block(doc);
    ASSERT_FALSE(record(with_lighting, 'EIMP').empty());

    // The block without the record is read first, into the same document, to show that a plain
    // read does not turn the relief on.
    ASSERT_TRUE(ReadBack(write_block(nullptr)));
    EXPECT_EQ(back->impasto_on, 0);
    EXPECT_EQ(back->impasto_map, nullptr);
    ASSERT_TRUE(ReadBack(with_lighting));
    EXPECT_EQ(back->impasto_on, 1);
    ASSERT_NE(back->impasto_map, nullptr);
    EXPECT_EQ(back->impasto_map->light_count, doc->impasto_map->light_count);
    EXPECT_TRUE(back->dd.valid());
}

TEST_F(DocumentRecords, AbsentRecordsLeaveTheDefaults) {
    // These start away from the defaults, so the checks prove that a read without records resets
    // them. The default wrap mode is 1, not 0.
    back->wrap_around = 1;
    back->wrap_mode = 4;
    back->selection_flags[2] = 1;
    ASSERT_TRUE(ReadBack(write_block(nullptr)));
    EXPECT_EQ(back->paper_color, 0xFFFFFFFFu);
    EXPECT_EQ(back->wrap_around, 0);
    EXPECT_EQ(back->wrap_mode, 1);
    EXPECT_EQ(back->selection_rect.bottom, 30);
    EXPECT_EQ(back->selection_rect.right, 40);
    EXPECT_EQ(back->selection_flags[2], 0);
    back->paper_color = 5;
    // A null block counts as one without records: the read succeeds and the defaults are set.
    EXPECT_TRUE(read_resources(back, nullptr, false, false, false));
    EXPECT_EQ(back->paper_color, 0xFFFFFFFFu);
}

TEST(WetPaintRectangle, IsNoneOrInsideTheDocument) {
    struct Case {
        // Top, left, bottom and right, held against 30 rows and 40 columns. All zeros means no wet
        // paint and passes, but another empty rectangle, such as 5, 5, 5, 9, is refused.
        SInt16 r[4];
        bool inside;
    } cases[] = {
        {{0, 0, 0, 0}, true},    {{0, 0, 30, 40}, true},  {{5, 6, 7, 8}, true},
        {{0, 0, 31, 40}, false}, {{0, 0, 30, 41}, false}, {{-1, 0, 5, 5}, false},
        {{5, 5, 5, 9}, false},   {{9, 9, 2, 2}, false},
    };
    for (const Case& c : cases) {
        RIFF_Header h;
        std::copy(c.r, c.r + 4, h.wet_rect);
        EXPECT_EQ(wet_rect_inside(h, 30, 40), c.inside)
            << c.r[0] << " " << c.r[1] << " " << c.r[2] << " " << c.r[3];
    }
}

TEST(PascalText, IsCutAtACharacterBoundaryAndReadAsUTF8OrMacRoman) {
    UInt8 out[8];
    store_pascal_text(TKVStringUTF8("abcdé"), out, 6);  // room for 5 bytes: é would be split
    EXPECT_EQ(out[0], 4);
    // The fifth place is cleared, not left holding the first half of é.
    EXPECT_EQ(Bytes(out + 1, out + 6), (Bytes{'a', 'b', 'c', 'd', 0}));
    const UInt8 roman[] = {3, 'c', 0x8E, 't'};  // é in Mac Roman, not UTF-8
    EXPECT_EQ(std::string(read_pascal_text(roman, 4)), "c\xC3\xA9t");
    const UInt8 utf8[] = {2, 0xC3, 0xA9};
    EXPECT_EQ(std::string(read_pascal_text(utf8, 3)), "\xC3\xA9");
    const UInt8 longer[] = {9, 'x', 'y'};  // the length byte is bounded by the room
    EXPECT_EQ(std::string(read_pascal_text(longer, 3)), "xy");
}

TEST(RecordConversions, AreTheirOwnInverse) {
    for (auto swap : {swap_golden_grid_param, swap_layout_grid_param, swap_packed_emap_impasto,
                      swap_autopainting_settings_param, convert_v9_LIPR_to_v10}) {
        // Long enough for the 11812-byte autopainting settings, the longest record used in these
        // tests.
        Bytes b = filled(11812, 9), before = b;
        swap(b.data());
        // A conversion that does nothing would also be its own inverse, so the bytes must change
        // first.
        EXPECT_NE(b, before);
        swap(b.data());
        EXPECT_EQ(b, before);
    }
    EXPECT_EQ(float_swap(float_swap(1.5f)), 1.5f);
}

}  // namespace
