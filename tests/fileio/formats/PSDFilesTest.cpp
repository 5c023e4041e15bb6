// The layered '8BPS' files: the PackBits coder against hand-worked rows, the blend keys, names and
// path points, the length store, the section lengths against the bytes written, documents saved
// and read back whole, layers read back showing through their transparency (ours and one
// psd-tools wrote), the files listed by psd-tools and ImageMagick, files ImageMagick wrote, and
// damaged files refused with their alerts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "FormatFixture.h"
#include "color/management/CMDocument.h"
#include "document/canvas/Guides.h"
#include "document/compositing/Composite.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/PathsToShapes.h"
#include "editing/text/CText.h"
#include "editing/text/TextFonts.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/ImageFiles.h"
#include "fileio/formats/PNGFiles.h"
#include "fileio/formats/PSDFiles.h"
#include "fileio/formats/PSDFormat.h"
#include "fileio/formats/PSDOffsets.h"
#include "painting-aids/grids/GridDefinition.h"
#include "platform/core/ByteOrder.h"
#include "tests/color/management/ProfileFiles.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

using Bytes = std::vector<UInt8>;

// Runs one row through the PackBits coder and returns just the coded bytes. The buffer holds the
// coder's own worst-case estimate plus eight spare bytes, and is then cut to the count the coder
// reports through n.
Bytes Encode(const Bytes& in) {
    Bytes out(psd::packbits_room(in.size()) + 8, 0xEE);
    // An empty vector may give a null data pointer, and the coder refuses null input, as the last
    // check of the next test shows. A row of no bytes is therefore passed as a pointer to this
    // byte with length 0.
    const UInt8 none = 0;
    long n = -1;
    EXPECT_TRUE(psd::CompressRLE(in.empty() ? &none : in.data(), out.data(), long(in.size()), &n));
    out.resize(size_t(n));
    return out;
}

// A PackBits control byte c up to 127 is followed by c + 1 literal bytes; one from 0x81 up repeats
// the next byte 257 - c times. So 0xFE repeats 3 times and 0x81 repeats 128, the longest run. 200
// equal bytes split as 128 + 72, and 72 is 257 - 0xB9. Pairs stay literal, which is why 130 equal
// bytes end in 0x01, 7, 7.
TEST(PSDPackBits, RowsCodeAsWorkedByHand) {
    const Bytes v200(200, 7), v129(129, 7), v130(130, 7);
    Bytes distinct(300);
    for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = UInt8(i * 7 + i / 256);
    // Neighbouring bytes differ by 7, or by 8 where i / 256 steps up, so no run exists and the
    // whole row must be coded as literals.
    const struct {
        Bytes in, want;
    } cases[] = {
        {{0x41, 0x41, 0x41, 0x42}, {0xFE, 0x41, 0x00, 0x42}},
        {{0x41, 0x41, 0x42, 0x43}, {0x03, 0x41, 0x41, 0x42, 0x43}},
        {{0x41, 0x41, 0x42, 0x42}, {0x01, 0x41, 0x41, 0x01, 0x42, 0x42}},
        {v200, {0x81, 7, 0xB9, 7}},
        {v129, {0x81, 7, 0x00, 7}},
        {v130, {0x81, 7, 0x01, 7, 7}},
        {{9}, {0x00, 9}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Encode(c.in), c.want);
    const Bytes coded = Encode(distinct);
    // 300 literals split into 128 + 128 + 44 with a control byte before each part, giving 303
    // bytes. The control bytes stand at 0, 129 and 258, and the last one is 44 - 1 = 43.
    ASSERT_EQ(coded.size(), 303u);
    EXPECT_EQ(coded[0], 127);
    EXPECT_EQ(coded[129], 127);
    EXPECT_EQ(coded[258], 43);
    long n = 0;
    // The array passed here is merely room for output that is not expected. What is checked is
    // that a null source with a length above zero returns false.
    EXPECT_FALSE(psd::CompressRLE(nullptr, distinct.data(), 3, &n));
}

TEST(PSDPackBits, DecodingGivesTheRowBackAndNeverRunsPastIt) {
    Bytes row;
    // Out of every 37 bytes the first 20 are equal and the other 17 change from byte to byte, so
    // the coder has to switch between runs and literals many times, and both kinds also cross the
    // 128-byte limits of nothing but their own codes.
    for (int i = 0; i < 1000; ++i) row.push_back(UInt8(i % 37 < 20 ? 5 : i * 13));
    const Bytes coded = Encode(row);
    Bytes back(row.size());
    ASSERT_TRUE(psd::unpack_bits(coded.data(), coded.size(), back.data(), back.size()));
    EXPECT_EQ(back, row);
    // A run longer than the row stops at the row's end; a code that runs out is refused.
    Bytes three(3 + 4, 0xAB);
    // The code stands for 128 ones, but the row has room for three. The four 0xAB bytes after the
    // row are guards: they must still be there afterwards, which shows that the run was cut at the
    // row's end and the call still succeeded.
    const Bytes run = {0x81, 1};
    ASSERT_TRUE(psd::unpack_bits(run.data(), run.size(), three.data(), 3));
    EXPECT_EQ(three, (Bytes{1, 1, 1, 0xAB, 0xAB, 0xAB, 0xAB}));
    // 0x05 promises six literal bytes and two follow, so the input ends too early and the call
    // fails. The next check passes the run with length 1, which leaves its control byte without
    // the value to repeat.
    const Bytes literal_short = {0x05, 1, 2};
    EXPECT_FALSE(psd::unpack_bits(literal_short.data(), literal_short.size(), three.data(), 3));
    EXPECT_FALSE(psd::unpack_bits(run.data(), 1, three.data(), 3));
}

TEST(PSDRecords, BlendKeysNamesAndPoints) {
    // Method 1 is the one here whose key depends on the second argument: "mul " when it is true,
    // "dark" when it is false. A method that has no key, such as 20, gives 0.
    EXPECT_EQ(psd::blend_key_of(1, true), FOUR_CHAR_CODE("mul "));
    EXPECT_EQ(psd::blend_key_of(1, false), FOUR_CHAR_CODE("dark"));
    EXPECT_EQ(psd::blend_key_of(12, false), FOUR_CHAR_CODE("scrn"));
    EXPECT_EQ(psd::blend_key_of(20, false), 0u);
    // Each method goes to its key and back. The fallback is -1, which is no method, so a key that
    // the reverse lookup does not know cannot pass by accident.
    for (short m : {8, 9, 11, 12, 13, 14, 15, 17, 18, 19, 21, 22, 23, 24})
        EXPECT_EQ(psd::composite_method_of(psd::blend_key_of(m, false), -1), m) << m;
    EXPECT_EQ(psd::composite_method_of(FOUR_CHAR_CODE("xxxx"), 3), 3);
    // Other writers' blends come in as the nearest method, not as the fallback.
    const std::pair<const char*, short> others[] = {
        {"idiv", 11}, {"lbrn", 11}, {"dkCl", 17}, {"div ", 12}, {"lddg", 12}, {"lgCl", 18},
        {"vLit", 15}, {"lLit", 15}, {"pLit", 15}, {"hMix", 15}, {"smud", 19}, {"fsub", 19},
        {"fdiv", 12}, {"pass", 8}};
    // The keys are plain four-character strings, read as big-endian numbers so that they compare
    // equal to the codes in a file whatever the machine's byte order.
    for (const auto& [key, method] : others)
        EXPECT_EQ(psd::composite_method_of(ReadBigEndian32(key), -1), method) << key;

    unsigned char name[256];
    // Forty characters come back as a count of 32, so the Pascal form shortens long names instead
    // of refusing them.
    psd::pascal_name_of(std::string(40, 'n'), name);
    EXPECT_EQ(psd::PSD_GetNumWideChar(name), 32);
    psd::pascal_name_of("\xC3\xA9t\xC3\xA9", name);  // été
    UInt16 units[256];
    ASSERT_TRUE(psd::PSD_MultiByteToWideChar(name, units));
    // The first unit holds the character count and the text starts at index 1, as in a Pascal
    // string. The three characters of the name count as 3 although their UTF-8 form takes five
    // bytes.
    EXPECT_EQ(units[0], 3);
    EXPECT_EQ(units[1], 0xE9);
    EXPECT_EQ(psd::name_of_pascal(name + 1, name[0]), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(psd::name_of_pascal(reinterpret_cast<const unsigned char*>("\xE9t"), 2), "\xC3\xA9t");

    // Editor points are 16.16 pixels, and file points are 8.24 fractions of the picture's height
    // and width. In a picture 200 high and 300 wide the far corner (300, 200) is 300/300 and
    // 200/200, so both fractions are 1.0, or 1 << 24.
    cpt corner{};
    corner.x = 300 << 16;
    corner.y = 200 << 16;
    psd::RUDPoint p;
    psd::lumivar_to_ps(corner, p, 0, 200, 300);
    EXPECT_EQ(p.v, 1 << 24);
    EXPECT_EQ(p.h, 1 << 24);
    cpt back{};
    // The index argument picks which pair of the point is used. Index 0 above read x and y, while
    // index 1 here fills c1x and c1y.
    psd::ps_to_lumivar(p, back, 1, 200, 300);
    EXPECT_EQ(back.c1x, 300 << 16);
    EXPECT_EQ(back.c1y, 200 << 16);
}

// The store reserves a four-byte length in the stream at the first addition to an entry, adds
// later amounts in memory, and writes the totals back in Store. The offsets checked at the end
// follow from the order of these calls, so moving one of them changes the expected numbers.
TEST(PSDLengthStore, PlaceholdersAreWrittenOnceAndStoredInPlace) {
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    PSD_Offsets_Storage store;
    ASSERT_TRUE(store.Init(2, &s));
    // The store was set up for two layers, so the valid indexes are 0 and 1. An index on either
    // side of that range is refused by returning false.
    EXPECT_FALSE(store.InitLayer(2, 4, 10));
    EXPECT_FALSE(store.AddToLayerEntry(-1, 0, 2));
    s.write("ab", 2);
    store.AddToLayerEntry(1, 0, 2);  // the channel entry's length, at 2
    store.AddToMiscEntry(5);         // at 6
    store.AddToMiscEntry(6);         // no second placeholder
    ASSERT_TRUE(store.InitLayer(1, 1, 10));
    ASSERT_TRUE(store.InitChannel(1, 0, nullptr, false));  // the table at 10
    // The entry already has its placeholder from the first addition, so this one adds 20 to the
    // sum and writes nothing to the stream.
    store.AddToLayerEntry(1, 0, 20);
    // Each row value goes into the row table and is also added to the channel's length, so ten
    // rows of 2 raise the entry from 22 to 42.
    for (long r = 0; r < 10; ++r) ASSERT_TRUE(store.SetLayerCacheValue(1, 0, r, 2));
    s.write("tail", 4);
    ASSERT_TRUE(store.Store());
    // The table fills bytes 10 to 29 and "tail" bytes 30 to 33. Store has to go back to patch the
    // earlier fields, and must then return the write position to the end so that writing can go
    // on.
    EXPECT_EQ(long(s.tellp()), 34);
    const std::string b = s.str();
    ASSERT_EQ(b.size(), 34u);
    EXPECT_EQ(ReadBigEndian32(b.data() + 2), 42u);  // 2 + 20 + 10 rows of 2
    EXPECT_EQ(ReadBigEndian32(b.data() + 6), 11u);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(ReadBigEndian16(b.data() + 10 + 2 * r), 2u);

    // A store that was given no entries must leave both the bytes and the write position alone.
    // The position is set to 2, in the middle of the text, so that a jump to the end would be
    // noticed.
    std::stringstream untouched(std::string("same"), std::ios::in | std::ios::out | std::ios::binary);
    untouched.seekp(2);
    PSD_Offsets_Storage idle;
    ASSERT_TRUE(idle.Init(1, &untouched));
    ASSERT_TRUE(idle.Store());
    EXPECT_EQ(untouched.str(), "same");
    EXPECT_EQ(long(untouched.tellp()), 2);
    // Without Init there is no stream to patch, and Store reports that by returning false.
    PSD_Offsets_Storage none;
    EXPECT_FALSE(none.Store());
}

class PSDFiles : public FormatTest {
protected:
    void SetUp() override {
        FormatTest::SetUp();
        // The installed services are copied and two entries replaced, so whatever the base set-up
        // put there stays in force. The colour document entries are needed by the tests that carry
        // a profile, since getCMDoc is checked for null before it is used.
        DocumentServices s = document_services();
        s.create_cm_document = [] { return new CMDocument; };
        s.destroy_cm_document = [](CMDocument* cm) { delete cm; };
        install_document_services(&s);
    }

    // Builds a layer with bounds r in document coordinates, filled with the shared test pattern
    // mixed with the seed, and appends it to the given group or to the document itself, which is a
    // group too. Column 0 is clear and column 1 half covered, so transparency is exercised by each
    // layer made here.
    layer* Image(canvas* doc, const Rect& r, UInt32 seed, const char* name, cruiser_group* in = nullptr) {
        // The top byte of a pixel is transparency, not coverage: 0xFF is clear and 0 is opaque.
        // The fill is therefore clear black.
        layer* l = make_floating_picture(doc, &r, 0xFF000000);
        l->bounds = r;
        // The pixels need not start at row and column 0 of the buffer. The origin is what must be
        // added to a buffer position to get a document position: with bounds starting at 3 and
        // data starting at 1, the origin is 2. Rows below relies on this when it subtracts the
        // origin.
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        l->opacity = 0xFFFF;
        l->composite_method = 8;
        l->name.FromCPtr(name);
        // Shown through its transparency, as Layers > New Layer makes a layer.
        l->layer_flags[kLayerOwnMaskUsed] = 1;
        for (int y = 0; y < r.bottom - r.top; ++y)
            for (int x = 0; x < r.right - r.left; ++x) {
                // Opaque but for a clear column and a half-covered one.
                const UInt32 alpha = x == 0 ? 0xFF000000u : x == 1 ? 0x80000000u : 0;
                // The exclusive-or with the seed gives each layer its own colours, so layers read
                // back in the wrong order would not match. The mask keeps pattern and seed bits
                // out of the transparency byte.
                Put(l->pd, l->data_top + y, l->data_left + x, ((Pattern(y, x) ^ seed) & 0xFFFFFF) | alpha);
            }
        (in ? in : static_cast<cruiser_group*>(doc))->AppendChild(l);
        return l;
    }

    // A document with every part the file keeps: three layers (one hidden, one screened at
    // half opacity with a mask), a group of two, a channel, a path and guides.
    canvas* Rich(const std::string& name) {
        // Height comes before width: 24 rows of 40 columns. Other tests depend on these numbers,
        // among them the damaged-file cases and the listings of the outside readers.
        canvas* doc = Picture(24, 40, name, 150.0f);
        layer* sky = Image(doc, Rect{2, 3, 14, 20}, 0x102030, "Sky");
        initialize_layer_mask(sky, Rect{1, 2, 9, 12}, Rect{1, 2, 9, 12}, 0x40);
        UInt8 v = 0xC8;
        // One mask pixel, at row 3 and column 4 of the mask, gets a value of its own, so a mask
        // whose rows or columns were shifted on the way would not compare equal. The mask is then
        // switched off, to check that a disabled mask is kept and not dropped.
        RIP_pb_put_mask_packed(sky->mask->pixels, 3, 4, 1, &v);
        sky->mask->enabled = 0;
        // The bounds start three rows above the document and end five columns to the right of it,
        // so the round trip covers negative positions and pixels outside the canvas. The name has
        // characters beyond ASCII for the same kind of reason.
        layer* glow = Image(doc, Rect{-3, 30, 10, 45}, 0x0F0F0F, "Glow \xC3\xA9t\xC3\xA9");
        glow->composite_method = 12;
        // The file has one byte for opacity and the layer sixteen bits. 0x8080 is 128 * 257, so it
        // survives the narrowing exactly.
        glow->opacity = 0x8080;
        cruiser_group* g = make_empty_cruiser_group(nullptr, "Folder");
        g->group_open = 1;
        doc->AppendChild(g);
        Image(doc, Rect{5, 5, 9, 9}, 0x777777, "Inside A", g);
        layer* hidden = Image(doc, Rect{10, 0, 24, 8}, 0x00FF00, "Inside B", g);
        hidden->flags |= kCruiserHidden;
        Image(doc, Rect{0, 0, 4, 4}, 0xABCDEF, "Top");
        user_mask* ch = Channel(doc, [](int y, int x) { return x * 6 + y; });
        ch->name.FromCPtr("Stencil");
        ch->color = 0xFF00FF00u;
        // Points are x then y in 16.16 pixels: (4, 3), (12, 3) and (4, 9).
        const BPoint tri[3] = {{4 << 16, 3 << 16}, {12 << 16, 3 << 16}, {4 << 16, 9 << 16}};
        frisket* path = make_polygon_frisket(tri, 3);
        path->name[0] = 5;
        std::memcpy(path->name + 1, "Route", 5);
        // A queue whose next pointer is null has not been set up yet. It must be made a ring
        // first, because the insertion after previous, which puts the path last, needs a valid
        // link to follow.
        if (!doc->friskets.next) initqueue(&doc->friskets);
        insqueue(doc->friskets.previous, &path->link);
        // True makes a vertical guide, at 10.5 pixels, and false a horizontal one, at 7. The half
        // pixel is there to see what happens to a fraction.
        add_guide_direct(doc, Fixed(10.5 * 65536), true);
        add_guide_direct(doc, Fixed(7 << 16), false);
        if (CMDocument* cm = doc->getCMDoc()) {
            // Thirteen arbitrary bytes rather than an ICC profile: the test that reads them back
            // expects the same bytes, so they must pass through the file without being parsed.
            const unsigned char profile[13] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e'};
            cm->setProfileContent(profile, sizeof profile);
            cm->embedProfile() = true;
        }
        return doc;
    }

    // Writes the document to memory; raw chooses uncompressed data over PackBits. A result of 0
    // means success. A failure is recorded without stopping, so the caller still gets whatever
    // bytes were written.
    std::string Save(canvas* doc, bool raw, bool save_alpha = true) {
        std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
        EXPECT_EQ(write_PhotoShop(s, doc, save_alpha, raw), 0);
        return s.str();
    }
    // Reads a document from memory, giving null when the file is refused. Alerts are cleared
    // first, so those collected belong to this open alone, and callers can print the last one when
    // they get null.
    canvas* Open(const std::string& bytes, std::vector<short>* alerts = nullptr) {
        calls.alerts.clear();
        std::stringstream s(bytes, std::ios::in | std::ios::binary);
        canvas* doc = Keep(open_PhotoShop(s, TKVStringUTF8("read.psd"), false, false, false, false, true));
        if (alerts) *alerts = calls.alerts;
        return doc;
    }
    // Lists the document's contents with each group ahead of its members and nested groups walked
    // in place. The canvas itself is not among them, so a document without layers gives an empty
    // list.
    static std::vector<cruiser*> Items(canvas* doc) {
        std::vector<cruiser*> out;
        CruiserIterator it(&doc->children, true, true);
        while (cruiser* c = it.next_item()) out.push_back(c);
        return out;
    }
    // Reads the pixels of a rectangle given in document coordinates, taking off the picture's
    // origin to reach buffer positions. Clear pixels are all made the same value, so two layers
    // that differ just in the hidden colour under full transparency compare equal.
    static std::vector<UInt32> Rows(picture* p, const Rect& r) {
        std::vector<UInt32> out(size_t(r.right - r.left) * size_t(r.bottom - r.top));
        for (short y = 0; y < r.bottom - r.top; ++y)
            RIP_pb_get(p->pd, short(r.top - p->origin_v + y), short(r.left - p->origin_h),
                       short(r.right - r.left), out.data() + size_t(y) * size_t(r.right - r.left));
        // Where nothing shows, the colour is not kept.
        for (UInt32& px : out)
            if ((px >> 24) == 0xFF) px = 0xFF000000u;
        return out;
    }
    // The document as it is shown: its layers composited over the canvas, without top bytes.
    static std::vector<UInt32> Shown(canvas* doc) {
        // The result is one flat array, row after row, so pixel (y, x) is at y * width + x. The
        // tests that index it rely on this layout.
        std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
        for (short y = 0; y < doc->height; ++y)
            pb_get_composited(doc, y, 0, doc->width, out.data() + size_t(y) * size_t(doc->width),
                              false, false, false);
        for (UInt32& px : out) px &= 0xFFFFFF;
        return out;
    }
    // Where the layer section starts (its length field) in a file the writer made.
    static size_t SectionAt(const std::string& b) {
        // The fixed header is 26 bytes. The colour mode data and the image resources follow, each
        // a four-byte length and then that many bytes, and both are stepped over.
        size_t at = 26;
        at += 4 + ReadBigEndian32(b.data() + at);
        at += 4 + ReadBigEndian32(b.data() + at);
        return at;
    }
};

TEST_F(PSDFiles, SavedDocumentsReadBackWhole) {
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "uncompressed" : "PackBits");
        canvas* doc = Rich("rich.psd");
        canvas* back = Open(Save(doc, raw));
        ASSERT_NE(back, nullptr) << (calls.alerts.empty() ? 0 : calls.alerts.back());
        EXPECT_EQ(back->height, 24);
        EXPECT_EQ(back->width, 40);
        EXPECT_NEAR(back->resolution, 150.0f, 0.01f);
        EXPECT_EQ(Pixels(back), Pixels(doc));
        const std::vector<cruiser*> a = Items(doc), b = Items(back);
        // The lists are walked by a common index below, so unequal sizes have to end the test
        // here.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(a[i]->name.StrGet());
            EXPECT_EQ(b[i]->kind, a[i]->kind);
            EXPECT_EQ(std::string(b[i]->name.StrGet()), std::string(a[i]->name.StrGet()));
            EXPECT_EQ(b[i]->IsHidden(), a[i]->IsHidden());
            EXPECT_EQ(b[i]->nest_level, a[i]->nest_level);
            // Groups have no pixels, bounds or mask to compare, and the casts further down hold
            // for layers alone, so a group leaves the loop after its own check.
            if (a[i]->kind == kCruiserGroup) {
                EXPECT_EQ(b[i]->group_open, a[i]->group_open);
                continue;
            }
            auto* la = static_cast<layer*>(a[i]);
            auto* lb = static_cast<layer*>(b[i]);
            EXPECT_EQ(lb->bounds.top, la->bounds.top);
            EXPECT_EQ(lb->bounds.left, la->bounds.left);
            EXPECT_EQ(lb->bounds.bottom, la->bounds.bottom);
            EXPECT_EQ(lb->bounds.right, la->bounds.right);
            EXPECT_EQ(lb->composite_method, la->composite_method);
            // Dividing by 257 brings the sixteen-bit opacity to the byte the file can hold: 0xFFFF
            // gives 255 and 0x8080 gives 128. Comparing the full values would ask for more
            // precision than is stored.
            EXPECT_EQ(lb->opacity / 257, la->opacity / 257);
            EXPECT_EQ(Rows(lb, lb->bounds), Rows(la, la->bounds));
            ASSERT_EQ(lb->mask != nullptr, la->mask != nullptr);
            if (la->mask) {
                const Rect ra = la->mask->GetFullRect(), rb = lb->mask->GetFullRect();
                EXPECT_EQ(rb.top, ra.top);
                EXPECT_EQ(rb.right, ra.right);
                EXPECT_EQ(lb->mask->outside_value, la->mask->outside_value);
                EXPECT_EQ(lb->mask->enabled, la->mask->enabled);
                // Twenty bytes are enough for a mask row, since the one mask in this document runs
                // from column 2 to column 12 and so is 10 wide. A wider mask in Rich would need
                // larger buffers.
                UInt8 va[20], vb[20];
                for (short y = 0; y < ra.bottom - ra.top; ++y) {
                    RIP_pb_get_mask_packed(la->mask->pixels, y, 0, short(ra.right - ra.left), va, false);
                    RIP_pb_get_mask_packed(lb->mask->pixels, y, 0, short(ra.right - ra.left), vb, false);
                    EXPECT_EQ(0, std::memcmp(va, vb, size_t(ra.right - ra.left)));
                }
            }
        }
        ASSERT_NE(back->getCMDoc(), nullptr);
        EXPECT_EQ(std::string(back->getCMDoc()->profileBytes().begin(), back->getCMDoc()->profileBytes().end()),
                  "not a profile");
        user_mask* ch = first_channel(back);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(std::string(ch->name.StrGet()), "Stencil");
        EXPECT_EQ(ch->color & 0xFFFFFF, 0x00FF00u);
        UInt8 row[40];
        // Row 5 of the channel was filled with x * 6 + 5, which reaches 239 at column 39 and so
        // fits a byte without wrapping.
        RIP_pb_get_mask_packed(ch->pixels, 5, 0, 40, row, false);
        for (int x = 0; x < 40; ++x) EXPECT_EQ(row[x], UInt8(x * 6 + 5));
        // Guides: 10.5 pixels is 336/32 of a pixel, read back at whole pixels.
        ASSERT_NE(back->guide_info, nullptr);
        ASSERT_FALSE(emptyqueue(&back->guide_info->vertical));
        EXPECT_EQ(guide_of(back->guide_info->vertical.next)->position, 10 << 16);
        EXPECT_EQ(guide_of(back->guide_info->horizontal.next)->position, 7 << 16);
        // The path, as its knots.
        ASSERT_TRUE(back->friskets.next && !emptyqueue(&back->friskets));
        frisket* f = frisket_of(back->friskets.next);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(f->name + 1), f->name[0]), "Route");
        ASSERT_EQ(f->cpt_count, 4);  // three corners and the closing point
        // Column 12 of 40 is 0.3, which an 8.24 fraction cannot hold exactly. Equality here
        // therefore also asks that the conversion lands back on the whole pixel instead of just
        // below it.
        EXPECT_EQ(frisket_cpts(f)[1].x, 12 << 16);
        EXPECT_EQ(frisket_cpts(f)[1].y, 3 << 16);
    }
}

TEST_F(PSDFiles, ALayerReadBackShowsThroughItsTransparency) {
    // An oval on a clear layer, made as Layers > New Layer makes one: opaque inside, half
    // covered at its rim, clear around it.
    canvas* doc = Picture(20, 24, "oval.psd");
    const Rect r{3, 4, 17, 20};
    layer* l = Image(doc, r, 0, "Oval");
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    for (int y = 0; y < r.bottom - r.top; ++y)
        for (int x = 0; x < r.right - r.left; ++x) {
            // The layer is 16 columns by 14 rows, so its centre is at (7.5, 6.5) and the radii are
            // 8 and 7. d is the squared distance in those units: below 0.6 is opaque, up to 1 is
            // half covered, and the corner, at about 1.74, is clear.
            const double dx = (x - 7.5) / 8, dy = (y - 6.5) / 7, d = dx * dx + dy * dy;
            const UInt32 clear = d < 0.6 ? 0 : d < 1 ? 0x80000000u : 0xFF000000u;
            Put(l->pd, l->data_top + y, l->data_left + x, 0x3080C0u | clear);
        }
    // The picture before saving is the reference for both read-backs. It is checked by hand first,
    // because a wrong reference that the file reproduced faithfully would otherwise pass.
    const std::vector<UInt32> shown = Shown(doc);
    // The corner of the layer's bounds shows the canvas, the middle the oval.
    ASSERT_EQ(shown[size_t(r.top * 24 + r.left)], Pattern(r.top, r.left));
    // Row 10, column 12 of the document is row 7, column 8 of the layer, next to the oval's
    // centre. The factor 24 is the document's width.
    ASSERT_EQ(shown[size_t(10 * 24 + 12)], 0x3080C0u);
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "uncompressed" : "PackBits");
        canvas* back = Open(Save(doc, raw));
        ASSERT_NE(back, nullptr) << (calls.alerts.empty() ? 0 : calls.alerts.back());
        EXPECT_EQ(Shown(back), shown);
    }
}

TEST_F(PSDFiles, ALayerIsWrittenAsItIsShown) {
    // The same layer, with clear and half-covered columns and a mask that hides its middle,
    // shown through its transparency, through it as coverage, and with Masking Off, where it
    // covers its whole rectangle and its mask is not shown.
    const struct {
        // The two flags together choose how the top byte is used. With used 0 it is ignored, and
        // with inverted 1 it counts as coverage instead of transparency.
        const char* name;
        UInt8 used, inverted;
    } cases[] = {{"transparency", 1, 0}, {"coverage", 1, 1}, {"masking off", 0, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        canvas* doc = Picture(12, 16, "shown.psd");
        layer* l = Image(doc, Rect{2, 3, 10, 13}, 0x406080, "Shown");
        l->layer_flags[kLayerOwnMaskUsed] = k.used;
        l->layer_flags[kLayerOwnMaskInverted] = k.inverted;
        initialize_layer_mask(l, Rect{2, 3, 10, 13}, Rect{2, 3, 10, 13}, 0xFF);
        const std::vector<UInt8> hide(4, 0);
        // Clears rows 3 and 4, columns 4 to 7, of a mask that is 0xFF elsewhere, which leaves a
        // hole of 4 by 2 pixels inside the layer.
        for (short y = 3; y < 5; ++y) RIP_pb_put_mask_packed(l->mask->pixels, y, 4, 4, hide.data());
        const std::vector<UInt32> shown = Shown(doc);
        for (bool raw : {false, true}) {
            SCOPED_TRACE(raw ? "uncompressed" : "PackBits");
            canvas* back = Open(Save(doc, raw));
            ASSERT_NE(back, nullptr) << (calls.alerts.empty() ? 0 : calls.alerts.back());
            // What is compared is the composited result and not the flags. The layer that is read
            // back may store its transparency another way, as long as the same picture appears.
            EXPECT_EQ(Shown(back), shown);
        }
    }
}

TEST_F(PSDFiles, ALayerPsdToolsWroteShowsThroughItsTransparency) {
    // The script prints nothing when it has written the file, so any text it returns is shown as
    // the reason for the failure.
    ASSERT_EQ(Python("psd_listing.py", "write-psd-tools " + At("tools.psd")), "");
    canvas* doc = Open(Bytes(At("tools.psd")));
    ASSERT_NE(doc, nullptr) << (calls.alerts.empty() ? 0 : calls.alerts.back());
    const std::vector<UInt32> shown = Shown(doc);
    // Over the paper: the oval's clear corner, its middle, its half-covered top pixel.
    const struct {
        int y, x;
        UInt32 colour;
    } cases[] = {{2, 3, 0xFFFFFF}, {5, 7, 0xC8280A}, {2, 7, 0x848A8F}};
    // Red, green and blue are compared one at a time with a tolerance of 3 steps. A single
    // difference of the packed numbers would let a large error in blue hide behind a small one in
    // red.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const UInt32 px = shown[size_t(c.y * doc->width + c.x)];
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(double((px >> shift) & 0xFF), double((c.colour >> shift) & 0xFF), 3.0);
    }
}

// A PSD takes the paper colour new documents get: the canvas of a file whose bottom layer is
// clear is that paper where nothing covers it.
TEST_F(PSDFiles, TheCanvasTakesTheNewDocumentPaperColour) {
    ASSERT_EQ(Python("psd_listing.py", "write-psd-tools " + At("tools.psd")), "");
    // The colour is in force for both opens, the file of another writer and one of our own. The
    // second has no layers, so the paper colour is checked with and without layer records.
    install_read_paper_colour([] { return UInt32(0xFFE0D0C0u); });
    canvas* doc = Open(Bytes(At("tools.psd")));
    canvas* ours = Open(Save(Picture(6, 8, "own.psd"), false));
    // The function is taken out before the first ASSERT, which would leave the test at once and
    // let the colour carry over into later tests. The last open below also needs it gone, as it
    // expects white.
    install_read_paper_colour(nullptr);
    ASSERT_NE(doc, nullptr) << (calls.alerts.empty() ? 0 : calls.alerts.back());
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(doc->paper_color, 0xFFE0D0C0u);
    EXPECT_EQ(ours->paper_color, 0xFFE0D0C0u);
    EXPECT_EQ(Shown(doc)[size_t(2 * doc->width + 3)], 0xE0D0C0u) << "the oval's clear corner";
    canvas* plain = Open(Save(Picture(6, 8, "plain.psd"), false));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->paper_color, 0xFFFFFFFFu) << "white without a colour kept";
}

// A picture with transparency (a layer over a hidden canvas, as a soft-edged PNG another program
// wrote opens) is written with its canvas hidden: psd-tools composites the layers to what the
// document showed, and the file opens with its canvas hidden again, showing the same.
TEST_F(PSDFiles, AHiddenCanvasIsWrittenHiddenAndReadBackSo) {
    const std::string png = SoftEdgedPNG("soft.png");
    std::ifstream in(png, std::ios::binary);
    canvas* doc = Keep(open_PNG(in, TKVStringUTF8(png.c_str()), false, false, false, true));
    ASSERT_NE(doc, nullptr);
    // The rest of the test means nothing unless the PNG opened with its canvas hidden, so this
    // ends the test when it did not.
    ASSERT_TRUE(doc->IsHidden());
    const std::string shown = ShownWithAlpha(doc);
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "uncompressed" : "PackBits");
        const std::string bytes = Save(doc, raw);
        Write(At("soft.psd"), bytes);
        const std::string tools = Python("psd_listing.py", "layered-composite " + At("soft.psd"));
        // Coverage must match exactly, while colours may differ by one step, since two programs
        // can round the same blend differently. The same limits are used for our own read-back
        // below.
        EXPECT_EQ(AlphaOf(tools), AlphaOf(shown)) << tools;
        EXPECT_LE(MostColourStep(shown, tools), 1) << tools;
        canvas* back = Open(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->IsHidden());
        EXPECT_EQ(AlphaOf(ShownWithAlpha(back)), AlphaOf(shown));
        EXPECT_LE(MostColourStep(shown, ShownWithAlpha(back)), 1);
    }
}

// The sizes are worked out three ways: from the formulas here, from psd_section_sizes on the
// document, and from the bytes of a saved file. A change to what a record holds has to be made in
// the writer and in the size calculation together.
TEST_F(PSDFiles, SectionLengthsAreTheFormulasAndTheBytesWritten) {
    canvas* doc = Picture(6, 10, "sizes.psd");
    layer* l = Image(doc, Rect{1, 2, 4, 7}, 0x222222, "Layer one");  // 9 bytes: 8 + luni 20
    initialize_layer_mask(l, Rect{0, 0, 2, 3}, Rect{0, 0, 2, 3}, 0);
    cruiser_group* g = make_empty_cruiser_group(nullptr, "G");
    doc->AppendChild(g);
    const long bg_extra = calc_ed_size(10, 10, false);  // "Background"
    const long layer_extra = calc_ed_size(9, 9, true);
    EXPECT_EQ(layer_extra, 212 + 20 + 8 + 20);
    // A group takes two records, one for its beginning and one for its end, which is why two sizes
    // are added. With the background and the layer this gives the four records expected below.
    const long group = 132 + calc_group_ed_size(1, 1, false) + calc_group_ed_size(1, 1, true);
    // The sizes go in as width then height: the background is 10 by 6, the layer 5 by 3 and its
    // mask 3 by 2.
    const long sum = calc_bg_size(10, 6, bg_extra) + calc_layer_size(5, layer_extra, 5, 3, 3, 2) + group;
    const PSDSectionSizes sizes = psd_section_sizes(doc);
    EXPECT_EQ(sizes.records, 4);
    // The sum is padded to an even length. Of the 10 bytes added, two are the record count in
    // front of the records, and eight are the layer information's own length field and the empty
    // four-byte block after it, so layer_info is 8 less than the section.
    EXPECT_EQ(long(sizes.section), sum + (sum & 1) + 10);
    EXPECT_EQ(sizes.layer_info, sizes.section - 8);
    for (bool raw : {true, false}) {
        const std::string b = Save(doc, raw);
        const size_t at = SectionAt(b);
        const UInt32 section = ReadBigEndian32(b.data() + at);
        // The calculated size is that of uncompressed data. With PackBits the length depends on
        // the pixels, so there the section is checked through its own fields instead.
        if (raw) {
            EXPECT_EQ(section, sizes.section);
        }
        // The section ends where the composite's compression stands.
        ASSERT_LT(at + 4 + section, b.size());
        // The two bytes after the section give the composite's compression, 0 for raw and 1 for
        // PackBits. Finding the right value there shows that the stored length matches what was
        // really written.
        EXPECT_EQ(ReadBigEndian16(b.data() + at + 4 + section), raw ? 0 : 1);
        EXPECT_EQ(ReadBigEndian32(b.data() + at + 4), section - 8);
        EXPECT_EQ(ReadBigEndian16(b.data() + at + 8), 4);
    }
}

TEST_F(PSDFiles, GuidesCarryTheGridSpacingInThirtySecondsOfAPixel) {
    // The grid is one global setting. The destructor puts the old value back on every way out,
    // including an ASSERT that leaves the test early.
    struct Restore {
        grid_def kept = global_grid_definition;
        ~Restore() { global_grid_definition = kept; }
    } restore;
    const struct {
        float x, y;
        UInt32 want_x, want_y;
    } cases[] = {{20, 15, 640, 480}, {12.5f, 7.26f, 400, 232}, {1, 300, 32, 9600}};
    // Spacing is stored as pixels times 32 in whole numbers: 12.5 gives 400, and 7.26 gives
    // 232.32, stored as 232.
    for (const auto& c : cases) {
        global_grid_definition.spacing_x = c.x;
        global_grid_definition.spacing_y = c.y;
        canvas* doc = Picture(6, 8, "grid.psd");
        add_guide_direct(doc, Fixed(3 << 16), true);
        const std::string b = Save(doc, false, false);
        // 0x0408 is 1032, the number of the grid and guides resource. Its data starts 12 bytes
        // after the signature, past the number, the empty name and the length: a version of 1,
        // then the two spacings.
        const size_t at = b.find(std::string("8BIM\x04\x08", 6));
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(ReadBigEndian32(b.data() + at + 12), 1u);
        EXPECT_EQ(ReadBigEndian32(b.data() + at + 16), c.want_x) << c.x;
        EXPECT_EQ(ReadBigEndian32(b.data() + at + 20), c.want_y) << c.y;
    }
}

TEST_F(PSDFiles, ADocumentWithoutLayersIsItsCompositeOnly) {
    canvas* doc = Picture(5, 7, "flat.psd");
    const std::string b = Save(doc, false, false);
    // Bytes 12 and 13 of the header are the channel count, three for plain RGB. The layer section
    // is then an empty one, so not even the canvas gets a record, unlike in documents that have
    // layers.
    EXPECT_EQ(ReadBigEndian16(b.data() + 12), 3);
    EXPECT_EQ(ReadBigEndian32(b.data() + SectionAt(b)), 0u);
    canvas* back = Open(b);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Pixels(back), Pixels(doc));
    EXPECT_TRUE(Items(back).empty());
}

TEST_F(PSDFiles, OutsideReadersListTheSameLayers) {
    canvas* doc = Rich("listed.psd");
    Write(At("listed.psd"), Save(doc, false));
    const std::string tools = Python("psd_listing.py", "layers psd-tools " + At("listed.psd"));
    EXPECT_EQ(tools.find("(failed)"), std::string::npos) << tools;
    std::istringstream lines(tools);
    std::vector<std::string> rows;
    // The last field of each row is a digest of the pixels, which is cut off here and compared
    // separately further down.
    for (std::string line; std::getline(lines, line);) rows.push_back(line.substr(0, line.rfind('|')));
    const std::vector<std::string> want = {
        "layer|Background|0|0|40|24|NORMAL|True",
        "layer|Sky|3|2|20|14|NORMAL|True",
        "layer|Glow \xC3\xA9t\xC3\xA9|30|-3|45|10|SCREEN|True",
        "group-begin|Folder",
        "layer|Inside A|5|5|9|9|NORMAL|True",
        "layer|Inside B|0|10|8|24|NORMAL|False",
        "group-end",
        "layer|Top|0|0|4|4|NORMAL|True",
    };
    ASSERT_EQ(rows.size(), want.size()) << tools;
    // Rows are compared by their beginning, since group rows may carry more fields than the
    // expected text names. psd-tools gives left, top, right and bottom, while ImageMagick below
    // gives the offset, width and height: Sky is 3, 2, 20, 14 in one and +3, +2, 17, 12 in the
    // other.
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i].substr(0, want[i].size()), want[i]) << tools;
    // ImageMagick: the same names, places and pixels.
    const std::string magick = Python("psd_listing.py", "layers magick " + At("listed.psd"));
    EXPECT_EQ(magick.find("(failed)"), std::string::npos) << magick;
    for (const char* name : {"Sky|+3|+2|17|12", "Inside A|+5|+5|4|4", "Inside B|+0|+10|8|14", "Top|+0|+0|4|4"})
        EXPECT_NE(magick.find(name), std::string::npos) << name << "\n" << magick;
    // Finds the first row with the given name and returns the text after its last bar. A name that
    // is not listed gives "none", which keeps the search result from being used as a position.
    auto digest_of = [](const std::string& listing, const std::string& name) {
        const size_t at = listing.find(name + "|");
        if (at == std::string::npos) return std::string("none");
        const size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at);
        return line.substr(line.rfind('|') + 1);
    };
    for (const char* name : {"Sky", "Top", "Inside A"})
        EXPECT_EQ(digest_of(tools, std::string("layer|") + name), digest_of(magick, name)) << name;
    // The composite, without the channel either reader might take for transparency.
    Write(At("merged.psd"), Save(doc, false, false));
    EXPECT_EQ(Python("psd_listing.py", "composite psd-tools " + At("merged.psd")),
              Python("psd_listing.py", "composite magick " + At("merged.psd")));
}

TEST_F(PSDFiles, GroupsInsideGroupsAreWrittenAndReadNested) {
    canvas* doc = Picture(12, 16, "nested.psd");
    cruiser_group* outer = make_empty_cruiser_group(nullptr, "Outer");
    doc->AppendChild(outer);
    Image(doc, Rect{0, 0, 4, 4}, 0x112233, "A", outer);
    cruiser_group* inner = make_empty_cruiser_group(nullptr, "Inner");
    outer->AppendChild(inner);
    Image(doc, Rect{2, 2, 8, 8}, 0x445566, "B", inner);
    Image(doc, Rect{4, 4, 12, 12}, 0x778899, "C");
    Write(At("nested.psd"), Save(doc, false));
    const std::string tools = Python("psd_listing.py", "layers psd-tools " + At("nested.psd"));
    std::istringstream lines(tools);
    std::string shape;
    // Cuts each row after its second field, so that only the kind of row and the name remain and
    // the nesting can be compared as one string.
    for (std::string line; std::getline(lines, line);) {
        const size_t bar = line.find('|');
        shape += line.substr(0, line.find('|', bar + 1)) + "\n";
    }
    EXPECT_EQ(shape,
              "layer|Background\ngroup-begin|Outer\nlayer|A\ngroup-begin|Inner\nlayer|B\n"
              "group-end|Inner\ngroup-end|Outer\nlayer|C\n")
        << tools;
    canvas* back = Open(Bytes(At("nested.psd")));
    ASSERT_NE(back, nullptr);
    std::string read;
    for (cruiser* c : Items(back))
        read += std::string(c->name.StrGet()) + ":" + std::to_string(c->nest_level) + " ";
    // Levels count from 1 for what stands directly in the document. C comes after the nested
    // groups yet is back at level 1, so both groups were closed before it.
    EXPECT_EQ(read, "Outer:1 A:2 Inner:2 B:3 C:1 ");
    const std::vector<cruiser*> before = Items(doc), after = Items(back);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i]->kind == kCruiserGroup) {
            auto* g = static_cast<cruiser_group*>(after[i]);
            // The children form a ring, and an empty group's head points to itself. This must be
            // ruled out before the first link is turned into an item, because the head is no item.
            ASSERT_NE(g->children.next, &g->children);
            // Each group's first member is the one written after its beginning.
            EXPECT_EQ(cruiser::FromLink(g->children.next), after[i + 1]);
            continue;
        }
        auto* a = static_cast<layer*>(before[i]);
        auto* b = static_cast<layer*>(after[i]);
        EXPECT_EQ(Rows(b, b->bounds), Rows(a, a->bounds)) << a->name.StrGet();
    }
}

TEST_F(PSDFiles, FilesImageMagickWroteOpen) {
    const std::string made = Python("psd_listing.py", "write-magick " + At("im.psd"));
    ASSERT_EQ(made, "");
    canvas* doc = Open(Bytes(At("im.psd")));
    ASSERT_NE(doc, nullptr) << (calls.alerts.empty() ? 0 : calls.alerts.back());
    EXPECT_EQ(doc->width, 40);
    EXPECT_EQ(doc->height, 30);
    std::vector<std::string> names;
    for (cruiser* c : Items(doc)) names.push_back(c->name.StrGet());
    // The next checks count back from the end of the list, which needs at least two names. Any
    // entries before those two are left open.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "Gradient");
    EXPECT_EQ(names.back(), "Half");
    auto* half = static_cast<layer*>(Items(doc).back());
    EXPECT_EQ(half->bounds.left, 20);
    EXPECT_EQ(half->bounds.top, 10);
    UInt32 px = 0;
    RIP_pb_get(half->pd, short(half->data_top + 2), short(half->data_left + 2), 1, &px);
    EXPECT_EQ(px & 0xFFFFFF, 0x00FF00u);
    // 255 less the transparency byte is the coverage, so a half-covered pixel is about 128.
    EXPECT_NEAR(double(255 - (px >> 24)), 128.0, 2.0);
    // Grey and CMYK pictures without layers: their composites.
    ASSERT_EQ(Run("/usr/bin/convert -size 9x7 gradient:white-black -depth 8 " + At("grey.psd")), "");
    ASSERT_EQ(Run("/usr/bin/convert -size 8x6 xc:#204080 -colorspace CMYK -depth 8 " + At("cmyk.psd")), "");
    canvas* grey = Open(Bytes(At("grey.psd")));
    ASSERT_NE(grey, nullptr) << (calls.alerts.empty() ? 0 : calls.alerts.back());
    // The gradient runs from white in row 0 to black in row 6, the last of its 7 rows. The column
    // does not matter for it.
    EXPECT_EQ(Get(grey->pd, 0, 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Get(grey->pd, 6, 4) & 0xFFFFFF, 0u);
    canvas* cmyk = Open(Bytes(At("cmyk.psd")));
    ASSERT_NE(cmyk, nullptr) << (calls.alerts.empty() ? 0 : calls.alerts.back());
    const UInt32 c = Get(cmyk->pd, 3, 3);
    EXPECT_NEAR(double((c >> 16) & 255), 0x20, 3);
    EXPECT_NEAR(double((c >> 8) & 255), 0x40, 3);
    EXPECT_NEAR(double(c & 255), 0x80, 3);
}

TEST_F(PSDFiles, ACMYKFileOpensWithItsLayersThroughItsProfile) {
    // The layer's pixel at (row, column) of the layer, RRGGBB, and how much of it shows.
    auto ink_layer = [&](canvas* doc, short row, short column, UInt32* colour, int* cover) {
        const std::vector<cruiser*> items = Items(doc);
        ASSERT_EQ(items.size(), 1u);
        ASSERT_EQ(std::string(items[0]->name.StrGet()), "Ink");
        auto* l = static_cast<layer*>(items[0]);
        EXPECT_EQ(l->bounds.left, 3);
        EXPECT_EQ(l->bounds.top, 2);
        UInt32 px = 0;
        RIP_pb_get(l->pd, short(l->data_top + row), short(l->data_left + column), 1, &px);
        *colour = px & 0xFFFFFF;
        *cover = int(255 - (px >> 24));
    };
    // Without a CMYK profile of its own or the settings', the inks are made RGB by formula:
    // magenta 200 and full yellow give red with a little green.
    ASSERT_EQ(Python("psd_listing.py", "write-cmyk " + At("cmyk-layers.psd")), "");
    canvas* plain = Open(Bytes(At("cmyk-layers.psd")));
    ASSERT_NE(plain, nullptr) << (calls.alerts.empty() ? 0 : calls.alerts.back());
    UInt32 colour = 0;
    int cover = 0;
    ink_layer(plain, 3, 4, &colour, &cover);
    // Red is 255 as there is no cyan, green is 255 - 200 = 55, or 0x37, and blue is 0 under full
    // yellow.
    EXPECT_EQ(colour, 0xFF3700u);
    EXPECT_EQ(cover, 255);
    ink_layer(plain, 3, 0, &colour, &cover);
    EXPECT_EQ(cover, 0);
    // With its profile, through the colour engine into the document's RGB profile: this press's
    // lightness falls with the most ink of any, so full yellow is black, not the formula's red.
    namespace pf = profile_files;
    pf::write(At("press.icc"), pf::bytes_of(pf::cmyk("Test Press")));
    // The service below is a lambda without captures, which cannot reach an ordinary local
    // variable, so the path is static. It is assigned on a separate line so that a repeated run of
    // the test gets its own path.
    static std::string rgb;
    rgb = At("rgb.icc");
    pf::write(rgb, pf::bytes_of(pf::rgb("Test RGB")));
    DocumentServices s = document_services();
    s.create_cm_document = [] {
        auto* cm = new CMDocument;
        cm->setProfile(std::wstring(rgb.begin(), rgb.end()));
        return cm;
    };
    install_document_services(&s);
    ASSERT_EQ(Python("psd_listing.py", "write-cmyk " + At("cmyk-icc.psd") + " " + At("press.icc")), "");
    canvas* managed = Open(Bytes(At("cmyk-icc.psd")));
    ASSERT_NE(managed, nullptr) << (calls.alerts.empty() ? 0 : calls.alerts.back());
    ink_layer(managed, 3, 4, &colour, &cover);
    EXPECT_EQ(cover, 255);
    for (int shift : {16, 8, 0}) EXPECT_LT((colour >> shift) & 255, 0x20u) << std::hex << colour;
    // The background, without ink, is white through the profile as well.
    EXPECT_GT(Get(managed->pd, 0, 0) & 0xFF, 0xF0u);
}

// Subpaths of one path resource nest whichever comes first: a ring whose inner square is
// written before its outer one reads back as one path with a hole, as the other order does.
TEST_F(PSDFiles, AnEnclosedSubpathBecomesAHoleInEitherOrder) {
    // Both are squares, 4 and 16 pixels wide, and the small one lies wholly inside the large one.
    // Their first corners, at 10 and 4, tell them apart after reading.
    const BPoint small[4] = {{10 << 16, 10 << 16}, {14 << 16, 10 << 16}, {14 << 16, 14 << 16}, {10 << 16, 14 << 16}};
    const BPoint big[4] = {{4 << 16, 4 << 16}, {20 << 16, 4 << 16}, {20 << 16, 20 << 16}, {4 << 16, 20 << 16}};
    for (bool inner_first : {false, true}) {
        SCOPED_TRACE(inner_first ? "inner square first" : "outer square first");
        canvas* doc = Picture(24, 40, "ring.psd", 72.0f);
        frisket* first = make_polygon_frisket(inner_first ? small : big, 4);
        frisket* second = make_polygon_frisket(inner_first ? big : small, 4);
        ASSERT_TRUE(first && second);
        first->flags |= kFrisketBezierClosed;  // written as closed subpaths
        second->flags |= kFrisketBezierClosed;
        // The second path is attached as a hole whichever square it is, since this decides the
        // order of the subpaths in the file. With the inner square first the nesting in memory is
        // thus the reverse of the geometry, and the reader has to work it out from the shapes.
        add_frisket_hole(first, second);
        if (!doc->friskets.next) initqueue(&doc->friskets);
        insqueue(doc->friskets.previous, &first->link);
        canvas* back = Open(Save(doc, false));
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->friskets.next && !emptyqueue(&back->friskets));
        frisket* outer = frisket_of(back->friskets.next);
        // In a ring with one entry the link after the first is the head again, so this says that
        // the two subpaths did not become two paths.
        EXPECT_EQ(back->friskets.next->next, &back->friskets) << "one path";
        EXPECT_EQ(frisket_cpts(outer)[0].x, 4 << 16) << "the outer square holds the other";
        ASSERT_FALSE(emptyqueue(&outer->holes));
        frisket* hole = frisket_of(outer->holes.next);
        EXPECT_EQ(frisket_cpts(hole)[0].x, 10 << 16);
        EXPECT_TRUE(hole->flags & kFrisketInverted);
        // Each comes in selected, its outline made from its curve.
        for (frisket* f : {outer, hole}) {
            EXPECT_TRUE(f->flags & kFrisketSelected);
            EXPECT_FALSE(f->flags & kFrisketControlPoints);
        }
    }
}

// Big-endian fields of files patched or laid out by hand.
std::string be16s(unsigned v) { return std::string{char(v >> 8), char(v)}; }
std::string be32s(unsigned v) { return be16s(v >> 16) + be16s(v & 0xFFFF); }

TEST_F(PSDFiles, DamagedFilesAreRefusedWithTheirAlerts) {
    canvas* doc = Rich("hostile.psd");
    const std::string good = Save(doc, false);
    // Overwrites as many bytes as it is given in a copy of the good file. The length stays the
    // same, so each case has one damaged field and all other offsets still hold.
    auto with = [&](size_t at, const std::string& bytes) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const size_t section = SectionAt(good);
    // The first record's channel count stands after the count and the rectangle.
    const size_t first_record = section + 4 + 4 + 2;
    // The first six cases patch the 26-byte header: version at 4, channels at 12, rows at 14,
    // columns at 18, depth at 22 and mode at 24. 0x10018 rows is 65536 + 24, whose low sixteen
    // bits are the true height, so a reader that cut the number short would not notice.
    const struct {
        const char* what;
        std::string bytes;
        short alert;
    } cases[] = {
        {"no signature", with(0, "8BPX"), kPSDDamagedAlert},
        {"version 2", with(4, be16s(2)), kPSDDamagedAlert},
        {"rows beyond 16 bits", with(14, be32s(0x10018)), kPSDTooLargeAlert},
        {"sixteen bits", with(22, be16s(16)), kPSDDepthAlert},
        {"Lab", with(24, be16s(9)), kPSDModeAlert},
        {"two channels of RGB", with(12, be16s(2)), kPSDDamagedAlert},
        {"a huge channel count", with(first_record + 16, be16s(0xFFFF)), kPSDDamagedAlert},
    };
    for (const auto& c : cases) {
        std::vector<short> alerts;
        EXPECT_EQ(Open(c.bytes, &alerts), nullptr) << c.what;
        EXPECT_EQ(alerts, std::vector<short>{c.alert}) << c.what;
    }
    // A guide count beyond what its resource holds reads the guides there are.
    const size_t guides = good.find(std::string("8BIM\x04\x08", 6));
    ASSERT_NE(guides, std::string::npos);
    // The guide count stands 24 bytes after the signature: 12 bytes of resource header, 4 of
    // version and 8 of grid spacing. The two guides written by Rich are still found.
    canvas* counted = Open(with(guides + 24, be32s(0xFFFFFFFF)));
    ASSERT_NE(counted, nullptr);
    size_t kept = 0;
    for (queue* list : {&counted->guide_info->vertical, &counted->guide_info->horizontal})
        for (queue* q = list->next; q != list; q = q->next) ++kept;
    EXPECT_EQ(kept, 2u);
    // Every truncation is refused, none read past its end.
    for (size_t n = 0; n < good.size(); n += std::max<size_t>(1, good.size() / 300))
        EXPECT_EQ(Open(good.substr(0, n)), nullptr) << n;
    short rows = -1, cols = -1;
    std::istringstream probe(good);
    read_plopper_size(probe, &rows, &cols);
    EXPECT_EQ(rows, 24);
    EXPECT_EQ(cols, 40);
    // 70000 columns do not fit the short results, and both are then set to 0. They hold 24 and 40
    // from the call before, so the zeros must really have been stored.
    std::istringstream large(with(18, be32s(70000)));
    read_plopper_size(large, &rows, &cols);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 0);
}

TEST_F(PSDFiles, ASaveThatWouldDropTheDrawingModesPathsCanBeCancelled) {
    canvas* doc = Rich("paths.psd");
    doc->selection_flags[kSelDrawModeOn] = 1;
    DocumentServices s = document_services();
    // Static, because the lambda captures nothing, and set to 0 on a line of its own so that a
    // repeated run starts afresh.
    static int asked;
    asked = 0;
    s.caution_alert = [](short number) -> short {
        asked = number;
        return 2;
    };
    install_document_services(&s);
    // The caution answer 2 cancels the save, which is reported as 3. The question comes before the
    // file is made, so nothing may exist at the path afterwards.
    EXPECT_EQ(create_PhotoShop(doc, 1, true, true), 3);
    EXPECT_EQ(asked, kPSDUnrenderedPathsAlert);
    EXPECT_FALSE(std::ifstream(At("paths.psd")).good());
}

class PSDTextFiles : public PSDFiles {
protected:
    void SetUp() override {
        PSDFiles::SetUp();
        DocumentServices s = document_services();
        install_text_document_services(s);
        install_document_services(&s);
    }
    // As a member it is constructed before SetUp runs and lives until the test is over, so the
    // fonts are there as long as the text services are in use.
    TextFonts fonts;
};

TEST_F(PSDTextFiles, TextIsWrittenAsItsPixelsAndEmptyTextNotAtAll) {
    canvas* doc = Picture(40, 80, "text.psd");
    text_cruiser* t = new_text(Fixed(3 << 16), Fixed(20 << 16), doc, &doc->transforms);
    t->text->ChangeText("Hi there");
    t->text->SetPointSize(14);
    t->text->UpdateFloaterBounds();
    t->name.FromCPtr("Greeting");
    doc->AppendChild(t);
    text_cruiser* empty = new_text(Fixed(3 << 16), Fixed(5 << 16), doc, &doc->transforms);
    doc->AppendChild(empty);
    // Two records: the background and the text with characters in it. The empty text is not
    // counted, and the counting agrees with the single item found on reading back.
    EXPECT_EQ(psd_section_sizes(doc).records, 2);
    canvas* back = Open(Save(doc, false));
    ASSERT_NE(back, nullptr);
    const std::vector<cruiser*> items = Items(back);
    ASSERT_EQ(items.size(), 1u);
    // The layer is named after the text itself, not after the name "Greeting" given to the object
    // above.
    EXPECT_EQ(std::string(items[0]->name.StrGet()), "Hi there");
    EXPECT_EQ(items[0]->kind, kCruiserPicture);
    // Some of its pixels are covered.
    auto* l = static_cast<layer*>(items[0]);
    int covered = 0;
    std::vector<UInt32> row(size_t(l->bounds.right - l->bounds.left));
    for (short y = 0; y < l->bounds.bottom - l->bounds.top; ++y) {
        RIP_pb_get(l->pd, short(l->data_top + y), l->data_left, short(row.size()), row.data());
        // Counts pixels that are more than half covered, which have a top byte below 0x80. The
        // exact number would depend on the font, so a low bound is used.
        for (UInt32 p : row) covered += (p >> 24) < 0x80;
    }
    EXPECT_GT(covered, 10);
}

// Files laid out by hand, every channel uncompressed: the header, the resources, the layer
// records with their channel data, and the composite's planes.
struct HandLaid {
    // The defaults make the smallest useful file: three channels in RGB mode, which is number 3,
    // over 4 rows of 6 columns. Tests change just the fields they are about.
    UInt16 channels = 3, mode = 3;
    UInt32 rows = 4, columns = 6;
    std::string resources;  // whole resources
    SInt16 count = 0;       // layer records
    std::string records, channel_data;
    // Plane c's byte at (y, x); the composite holds every channel of the header.
    UInt8 (*plane)(int c, int y, int x) = [](int c, int y, int x) { return UInt8(c * 40 + y * 7 + x); };

    // One resource: signature, number, an empty name, length and data. The length is that of the
    // data alone, and odd data is followed by a zero byte that the length does not count.
    static std::string Resource(UInt16 id, const std::string& data) {
        std::string r = "8BIM" + be16s(id) + std::string(2, '\0') + be32s(UInt32(data.size())) + data;
        if (data.size() & 1) r += '\0';
        return r;
    }
    // One record over top, left, bottom, right with a channel per id, each of its rows filled
    // with value(id) (or only `bytes` of it); blocks are whole additional-information blocks.
    void Record(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right, const std::vector<short>& ids,
                UInt8 (*value)(short id), const std::string& blocks = "", UInt8 flags = 0x08,
                const std::string& mask_block = std::string(4, '\0'), long bytes = -1) {
        // With bytes given, the record still claims its full rectangle while each channel holds
        // just that many bytes. This is how a test makes a layer claim more than its data can
        // fill.
        const UInt32 n = bytes >= 0 ? UInt32(bytes) : UInt32(bottom - top) * UInt32(right - left);
        records += be32s(UInt32(top)) + be32s(UInt32(left)) + be32s(UInt32(bottom)) + be32s(UInt32(right));
        records += be16s(UInt32(ids.size()));
        for (short id : ids) {
            // A channel's length includes the two bytes of its compression, hence 2 + n. The
            // pixels go to a separate string because in the file all records come before the first
            // channel's data.
            records += be16s(UInt16(id)) + be32s(2 + n);
            channel_data += be16s(0) + std::string(n, char(value(id)));
        }
        // The name is a length byte and three characters, four bytes together, so it needs no
        // padding before the blocks that follow. A name of another length would.
        const std::string name = std::string(1, '\x03') + "Ink";
        const std::string extra = mask_block + be32s(0) + name + blocks;
        records += "8BIMnorm" + std::string(1, '\xFF') + '\0' + char(flags) + '\0' + be32s(UInt32(extra.size())) + extra;
        ++count;
    }
    std::string Bytes() const {
        std::string b = "8BPS" + be16s(1) + std::string(6, '\0') + be16s(channels) + be32s(rows) +
                        be32s(columns) + be16s(8) + be16s(mode);
        b += be32s(0) + be32s(UInt32(resources.size())) + resources;
        if (count == 0) {
            b += be32s(0);
        } else {
            // The layer information is padded to an even length, and that padded length is the one
            // stored. The section is 8 longer, for the inner length field and the empty block at
            // its end.
            std::string info = be16s(UInt16(count)) + records + channel_data;
            if (info.size() & 1) info += '\0';
            b += be32s(UInt32(info.size() + 8)) + be32s(UInt32(info.size())) + info + be32s(0);
        }
        b += be16s(0);
        // The composite is stored plane by plane, not pixel by pixel, after a compression of 0.
        for (int c = 0; c < channels; ++c)
            for (UInt32 y = 0; y < rows; ++y)
                for (UInt32 x = 0; x < columns; ++x) b += char(plane(c, int(y), int(x)));
        return b;
    }
};

UInt8 Nine(short) { return 9; }

TEST_F(PSDFiles, HandLaidFilesKeepTheirChannelsAndGuides) {
    // Forty channels of RGB keep 32 extra ones; a grey file's second channel is its one channel.
    for (const auto& [mode, channels, kept, grey] :
         {std::tuple{3, 40, 32u, false}, std::tuple{1, 2, 1u, true}, std::tuple{7, 3, 2u, true}}) {
        // Three of the 40 RGB planes are colour, which leaves 37, of which 32 are kept. In modes 1
        // and 7 the first plane is the picture and the others are channels, so 2 planes keep 1 and
        // 3 planes keep 2.
        HandLaid f;
        f.mode = UInt16(mode);
        f.channels = UInt16(channels);
        canvas* doc = Open(f.Bytes());
        ASSERT_NE(doc, nullptr) << mode;
        EXPECT_EQ(channels_of(doc).size(), kept) << mode;
        // Row 1, column 1 of plane 0 (and of planes 1, 2 in RGB).
        EXPECT_EQ(Pixels(doc)[7] & 0xFFFFFF, grey ? 0x080808u : 0x083058u) << mode;
    }
    // Forty display records before the guides: the channels take the first ones' colours and the
    // guide after them, at 337/32 of a pixel, stands at pixel 10.
    HandLaid f;
    f.channels = 5;
    // Each display record is 14 bytes: a colour space, four sixteen-bit components, an opacity in
    // percent and two more bytes. Red is k * 257, so its high byte is k, and the first two colours
    // come out as 008000 and 018000. The 50 percent becomes 32768.
    std::string display;
    for (unsigned k = 0; k < 40; ++k)
        display += be16s(0) + be16s(k * 257) + be16s(0x8080) + be16s(0) + be16s(0) + be16s(50) +
                   std::string(2, '\0');
    f.resources = HandLaid::Resource(1007, display) +
                  HandLaid::Resource(1032, be32s(1) + be32s(32) + be32s(32) + be32s(1) + be32s(337) +
                                               std::string(1, '\0'));
    canvas* doc = Open(f.Bytes());
    ASSERT_NE(doc, nullptr);
    const std::vector<user_mask*> kept = channels_of(doc);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->color, 0xFF008000u);
    EXPECT_EQ(kept[1]->color, 0xFF018000u);
    EXPECT_EQ(kept[1]->opacity, 32768);
    ASSERT_FALSE(emptyqueue(&doc->guide_info->vertical));
    EXPECT_EQ(guide_of(doc->guide_info->vertical.next)->position, 10 << 16);
}

TEST_F(PSDFiles, ARecordClaimingMoreThanItsDataCanHoldIsRefusedBeforeRoomIsMade) {
    // A layer of 16,000 x 16,000 whose channels hold 40 bytes each, and a layer whose mask block
    // claims that size without a mask channel: neither is made room for.
    HandLaid huge;
    // A first record that covers the document and has no transparency channel becomes the canvas,
    // not an item. The record after it is the one under test.
    huge.Record(0, 0, 4, 6, {0, 1, 2}, Nine);
    huge.Record(0, 0, 16000, 16000, {-1, 0, 1, 2}, Nine, "", 0x08, std::string(4, '\0'), 40);
    // The same layer with a section block of a kind that makes no group: it is a layer still.
    HandLaid sectioned;
    sectioned.Record(0, 0, 4, 6, {0, 1, 2}, Nine);
    sectioned.Record(0, 0, 16000, 16000, {-1, 0, 1, 2}, Nine, "8BIMlsct" + be32s(4) + be32s(5), 0x08,
                     std::string(4, '\0'), 40);
    HandLaid masked;
    masked.Record(0, 0, 4, 6, {0, 1, 2}, Nine);
    // The mask block is 20 bytes: a rectangle of four numbers and four more bytes. The record
    // lists channels -1 to 2 and none for a mask, so no data stands behind the claimed size.
    masked.Record(0, 0, 4, 6, {-1, 0, 1, 2}, Nine, "", 0x08,
                  be32s(20) + be32s(0) + be32s(0) + be32s(16000) + be32s(16000) + std::string(4, '\0'));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"a layer", huge.Bytes()}, {"a layer of another section kind", sectioned.Bytes()},
                 {"a layer mask", masked.Bytes()}};
    for (const auto& c : cases) {
        std::vector<short> alerts;
        EXPECT_EQ(Open(c.bytes, &alerts), nullptr) << c.what;
        EXPECT_EQ(alerts, std::vector<short>{kFormatClaimsTooMuchAlert}) << c.what;
    }
    // A layer reaching past the document with its data whole opens.
    HandLaid wide;
    wide.Record(0, 0, 4, 6, {0, 1, 2}, Nine);
    // Each channel really holds 302 * 402 = 121,404 bytes. Size beyond the document is therefore
    // no reason to refuse a layer, as long as its data is there.
    wide.Record(-2, -2, 300, 400, {-1, 0, 1, 2}, Nine);
    canvas* doc = Open(wide.Bytes());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Items(doc).size(), 1u);
    EXPECT_EQ(static_cast<layer*>(Items(doc)[0])->bounds.right, 400);
}

TEST_F(PSDFiles, ReadingMovesTheProgressRowByRowWithoutTakingACancel) {
    RecordProgress();
    HandLaid f;
    f.rows = 30;
    f.Record(0, 0, 30, 6, {0, 1, 2}, Nine);
    f.Record(2, 1, 12, 5, {-1, 0, 1, 2}, Nine);
    ASSERT_NE(Open(f.Bytes()), nullptr);
    EXPECT_EQ(progress_seen.cancellable, 0);
    // Every row of the layers' channels (3 x 30 + 4 x 10), then the end.
    const std::vector<float>& reported = progress_seen.uncancelled;
    // 90 rows of the first record and 40 of the second make 130 reports, and the end is one more.
    ASSERT_GE(reported.size(), 131u);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_GT(reported.front(), 0.0f);
    // The middle report must still be short of 0.9, which shows that the progress is spread over
    // the rows and does not jump to the end early.
    EXPECT_LT(reported[reported.size() / 2], 0.9f);
    EXPECT_EQ(reported.back(), 1.0f);
}

TEST_F(PSDFiles, TheDepthAndLayerDataAlertsNameTheFile) {
    static std::string named;
    named.clear();
    DocumentServices s = document_services();
    // The first parameter is a Pascal string, so the text starts after its length byte, and the
    // length comes from that byte.
    s.param_text = [](ConstStr255Param p0, ConstStr255Param, ConstStr255Param, ConstStr255Param) {
        named.assign(reinterpret_cast<const char*>(p0 + 1), p0[0]);
    };
    install_document_services(&s);
    HandLaid deep;
    std::string b = deep.Bytes();
    // Byte 23 is the low byte of the depth field at 22, so the file now claims 16 bits a channel.
    b[23] = 16;
    HandLaid long_extra;
    // A block whose length runs past its record's extra data.
    long_extra.Record(0, 0, 4, 6, {0, 1, 2}, Nine, "8BIMluni" + be32s(400) + be32s(0));
    // The two alerts name the file differently: the depth alert gives the file name alone, and the
    // layer data alert the whole path that was passed to the open.
    const struct {
        std::string bytes;
        short alert;
        std::string name;
    } cases[] = {{b, kPSDDepthAlert, "deep.psd"}, {long_extra.Bytes(), kPSDLayerDataAlert, "/art/deep.psd"}};
    for (const auto& c : cases) {
        named.clear();
        calls.alerts.clear();
        std::stringstream in(c.bytes, std::ios::in | std::ios::binary);
        EXPECT_EQ(open_PhotoShop(in, TKVStringUTF8("/art/deep.psd"), false, false, false, false, true), nullptr);
        EXPECT_EQ(calls.alerts, std::vector<short>{c.alert});
        EXPECT_EQ(named, c.name);
    }
}

TEST_F(PSDFiles, ThePathsAnswerIsKeptForARecordedOpenAndGivenAgainWhenOneIsPlayed) {
    static int asked;
    asked = 0;
    // The question, the kept answer and the replay flag are all global. They are put back on every
    // way out, so that a failure here cannot change how later tests read paths.
    struct Restore {
        ~Restore() {
            install_convert_paths_question(nullptr);
            convert_paths_reply = 0;
            reusing_paths_answer = false;
        }
    } restore;
    install_convert_paths_question([]() -> short {
        ++asked;
        return 1;
    });
    const std::string b = Save(Rich("paths.psd"), false);
    auto shapes = [](canvas* doc) {
        long n = 0;
        for (cruiser* c : Items(doc)) n += c->kind == kCruiserShape;
        return n;
    };
    // Asked, the answer is what a recorded open then carries.
    convert_paths_reply = 0;
    canvas* asking = Open(b);
    ASSERT_NE(asking, nullptr);
    EXPECT_EQ(asked, 1);
    // The answer 1 turns the one path of the document into a shape object, so it is counted among
    // the items.
    EXPECT_EQ(shapes(asking), 1);
    EXPECT_EQ(convert_paths_reply, 1);
    // A played open that recorded "drop them" is not asked and drops them.
    convert_paths_reply = 0;
    reusing_paths_answer = true;
    canvas* played = Open(b);
    // The flag is cleared right after the open and ahead of the ASSERT, and the count of questions
    // asked must still be 1 from the first open.
    reusing_paths_answer = false;
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shapes(played), 0);
    EXPECT_TRUE(!played->friskets.next || emptyqueue(&played->friskets));
}

TEST_F(PSDFiles, AnOpenSubpathReadsBackOpenItsLastKnotLinkedToNothing) {
    // Knots at a quarter and three quarters of the picture (8.24 fractions), the second one
    // unlinked.
    const auto knot = [](UInt16 selector, unsigned at) {
        std::string r = be16s(selector);
        for (int k = 0; k < 3; ++k) r += be32s(at) + be32s(at);
        return r;
    };
    HandLaid f;
    f.rows = 8;
    f.columns = 8;
    // Selector 3 begins an open subpath and is followed by its number of knots, 2, with zeros
    // filling the record to 26 bytes. Selector 4 marks a linked knot and 5 an unlinked one.
    const std::string records = be16s(3) + be16s(2) + std::string(22, '\0') + knot(4, 0x400000) + knot(5, 0xC00000);
    f.resources = HandLaid::Resource(2000, records);
    canvas* doc = Open(f.Bytes());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->friskets.next && !emptyqueue(&doc->friskets));
    frisket* path = frisket_of(doc->friskets.next);
    EXPECT_EQ(doc->friskets.next->next, &doc->friskets) << "one path";
    EXPECT_FALSE(path->flags & kFrisketBezierClosed);
    ASSERT_EQ(path->cpt_count, 2);
    EXPECT_EQ(frisket_cpts(path)[0].fl, 0x10000);
    EXPECT_EQ(frisket_cpts(path)[1].fl, 0x10000) << "the open end is no unlinked knot";
    // 0xC00000 is three quarters of 1 << 24, and three quarters of 8 columns is 6.
    EXPECT_EQ(frisket_cpts(path)[1].x, 6 << 16);
    EXPECT_GT(path->point_count, 0);
}

// The caution questions' numbers as asked, each given the same answer.
struct Question {
    // A static function, because the service takes a plain function pointer. The numbers and the
    // answer are therefore shared by all calls, and each case has to clear and set them before it
    // opens a file.
    static short ask(short n) {
        numbers.push_back(n);
        return answer;
    }
    inline static std::vector<short> numbers;
    inline static short answer = 1;
};

TEST_F(PSDFiles, ContentThatCannotBeShownIsOpenedOnlyWhenTheUserAgrees) {
    DocumentServices services = document_services();
    services.caution_alert = &Question::ask;
    install_document_services(&services);
    // A layer whose first block the program cannot show, and one whose first block it can.
    const auto with_first_block = [](const char* key) {
        HandLaid f;
        f.Record(0, 0, 4, 6, {0, 1, 2}, Nine);
        f.Record(1, 1, 3, 5, {-1, 0, 1, 2}, Nine, std::string("8BIM") + key + be32s(4) + be32s(7));
        return f.Bytes();
    };
    const struct {
        const char* key;
        short answer;
        bool report_errors, asks, opens;
    } cases[] = {
        {"lyid", 1, true, true, true},  {"lyid", 2, true, true, false},
        {"lyid", 2, false, true, false}, {"luni", 2, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " answered " + std::to_string(c.answer));
        Question::numbers.clear();
        Question::answer = c.answer;
        calls.alerts.clear();
        std::stringstream in(with_first_block(c.key), std::ios::in | std::ios::binary);
        canvas* doc = Keep(open_PhotoShop(in, TKVStringUTF8("shown.psd"), false, false, false, false, c.report_errors));
        EXPECT_EQ(doc != nullptr, c.opens);
        EXPECT_EQ(Question::numbers, c.asks ? std::vector<short>{kPSDUnshownContentAlert} : std::vector<short>{});
        // Declining is no failure to tell of.
        EXPECT_TRUE(calls.alerts.empty());
    }
}

TEST_F(PSDFiles, ALayerOrLayerMaskThatCannotBeMadeIsSaidByItsOwnAlert) {
    // The allocation failures are global too, so they are lifted when the test ends in any way.
    struct Reset {
        ~Reset() { TestResetAllocationFailures(); }
    } reset;
    // The file is saved before any failure is set, so the refusals strike the reading and not the
    // making of the document.
    const std::string b = Save(Rich("short.psd"), false);
    const struct {
        const char* refused;
        short alert;
    } cases[] = {{"floating picture", kPSDLayerNotMadeAlert}, {"layer mask", kPSDMaskNotMadeAlert}};
    for (const auto& c : cases) {
        // Lifts the failure of the case before, so that one kind of allocation is refused at a
        // time and the alert can be traced to it.
        TestResetAllocationFailures();
        TestSetAllocationFailure(c.refused);
        std::vector<short> alerts;
        EXPECT_EQ(Open(b, &alerts), nullptr) << c.refused;
        EXPECT_EQ(alerts, std::vector<short>{c.alert}) << c.refused;
    }
}

TEST_F(PSDFiles, AGroupEndWithoutItsBeginningIsRefused) {
    canvas* doc = Picture(6, 6, "groups.psd");
    cruiser_group* g = make_empty_cruiser_group(nullptr, "G");
    doc->AppendChild(g);
    std::string b = Save(doc, true);
    // Records: background, divider ('lsct' 3), folder ('lsct' 1 or 2); make the divider a folder.
    const size_t lsct = b.find("lsct");
    ASSERT_NE(lsct, std::string::npos);
    ASSERT_EQ(ReadBigEndian32(b.data() + lsct + 8), 3u);
    // The group now has two folder records and no divider, so the reader meets a folder with no
    // open group to finish.
    b[lsct + 11] = 1;
    std::vector<short> alerts;
    EXPECT_EQ(Open(b, &alerts), nullptr);
    EXPECT_EQ(alerts, std::vector<short>{kPSDGroupsAlert});
}

}  // namespace
