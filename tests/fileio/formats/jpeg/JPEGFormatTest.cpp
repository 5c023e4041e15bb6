/*
 * Saves documents as JPEG and opens JPEG files through the program's format code, then checks
 * pixels, resolution, colour profile, messages, alerts and files left on disk. Files the program
 * would not write itself, such as CMYK or odd density units, are made with libjpeg directly or by
 * patching bytes of a finished file. The fixture gives each test a temporary folder, resets the
 * global save options and replaces the message service with one that records into a shared list.
 * Tests read or clear that list between steps, so the order of opens and checks within a test
 * matters.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "color/management/CMDocument.h"
#include "color/management/ProfileFiles.h"
#include "document/layers/LayerURLs.h"
#include "document/compositing/TestLayers.h"
#include "fileio/formats/JPEGMaps.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "fileio/formats/jpeg/JPEGOptions.h"
#include "fileio/formats/jpeg/JpegStream.h"
#include "fileio/native/Thumbnails.h"
#include "fileio/print/ImageMaps.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file written by libjpeg itself: a colour space, a density, one grey or colour pattern.
void LibraryJPEG(const std::string& path, int width, int height, J_COLOR_SPACE space, int unit, int density) {
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    info.in_color_space = space;
    // jpeg_set_defaults picks the file's colour space from in_color_space, so that is set first.
    // It also resets the density fields, so those are filled in afterwards.
    jpeg_set_defaults(&info);
    info.density_unit = UINT8(unit);
    info.X_density = info.Y_density = UINT16(density);
    jpeg_start_compress(&info, TRUE);
    // One mid-level row serves for the whole picture, its length counted in samples: 12 RGB pixels
    // take 36.
    std::vector<JSAMPLE> row(size_t(width) * size_t(info.input_components), 128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes what libjpeg still buffers into the stream, so it has to come before
    // fclose.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
}

// Tests assign the document they save to the inherited doc, while documents read back are held in
// opened.
class JPEGDocuments : public CompositeDocumentTest {
protected:
    void SetUp() override {
        CompositeDocumentTest::SetUp();
        InstallRecorder();
        // Documents carry their colour-management records, as the program's do.
        static DocumentServices with_records;
        // Starts from the services in force and replaces just the two colour-management entries.
        // The record is static, so the pointer installed below stays valid after SetUp returns.
        with_records = document_services();
        with_records.create_cm_document = []() -> CMDocument* { return new CMDocument; };
        with_records.destroy_cm_document = [](CMDocument* d) { delete d; };
        install_document_services(&with_records);
        messages.clear();
        JPEGFormatServices s{};
        s.message = [](const std::wstring& text, const std::wstring& detail) {
            // Text and detail are joined with a bar, so a message without detail ends in '|'. Each
            // wide character is narrowed to one byte, which is enough for the ASCII the tests look
            // for.
            messages.push_back(std::string(text.begin(), text.end()) + "|" + std::string(detail.begin(), detail.end()));
        };
        install_jpeg_format_services(&s);
        // These options are globals that outlive a test, so each test starts from the same values
        // whatever the one before it set.
        quality_float = 0.65f;
        smooth_float = 0;
        progressive = false;
        saveNCSAMap = saveCERNMap = saveClientSideMap = false;
    }
    void TearDown() override {
        install_jpeg_format_services(nullptr);
        // Only documents that came through Open are disposed of here, before the base fixture is
        // torn down.
        for (canvas* c : opened) dispose_picture(c);
        CompositeDocumentTest::TearDown();
    }
    // A document at tmp/name with a pattern in its colour plane.
    canvas* Document(const std::string& name, short h, short w) {
        canvas* c = make_picture(h, w, TKVStringUTF8((tmp.path() + "/" + name).c_str()), 0, false);
        std::vector<UInt32> row(static_cast<size_t>(w));
        for (short y = 0; y < h; ++y) {
            // Red follows the column, green the row, and blue is fixed, so a swapped axis or
            // channel shows up. Column 20 of row 10 gives 0xFF281E40: red 40, green 30, blue 64.
            for (short x = 0; x < w; ++x) row[size_t(x)] = 0xFF000000u | UInt32(x * 2) << 16 | UInt32(y * 3) << 8 | 0x40;
            RIP_pb_put(c->pd, y, 0, w, row.data());
        }
        return c;
    }
    // Returns null when the file is refused, and records nothing for TearDown in that case.
    canvas* Open(const std::string& path, bool clear_mask = false) {
        canvas* c = open_JPEG(TKVStringUTF8(path.c_str()), false, clear_mask, false, true);
        if (c) opened.push_back(c);
        return c;
    }
    // Static because the recording lambda captures nothing and so has no fixture object to reach.
    // It therefore lasts from test to test and is emptied in SetUp.
    inline static std::vector<std::string> messages;
    std::vector<canvas*> opened;
    TestTempFolder tmp;
};

TEST_F(JPEGDocuments, ADocumentIsSavedWithItsResolutionAndProfileAndOpensBack) {
    doc = Document("study.jpg", 30, 40);
    doc->resolution = 150;
    const std::vector<unsigned char> profile = profile_files::bytes_of(profile_files::rgb("Test RGB"));
    doc->getCMDoc()->setProfile(profile.data(), profile.size());
    doc->getCMDoc()->embedProfile() = true;
    ASSERT_EQ(create_JPEG(doc, false, doc->getFileName()), kJPEGSaved);
    const std::string file = tmp.path() + "/study.jpg";
    const std::string data = Bytes(file);
    JpegInfo* r = JpegReadCreate(data.data(), int(data.size()), nullptr);
    ASSERT_EQ(r->error, kJpegFine);
    // Density unit 1 means dots per inch, so the document's 150 stands in the header unscaled.
    EXPECT_EQ(r->density_unit, 1);
    EXPECT_EQ(r->x_density, 150);
    JpegReadDestroy(r);
    JpegReadLimits collect;
    r = JpegReadCreate(data.data(), int(data.size()), &collect);
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(JpegReadGetColorProfileBuffer(r, &bytes, &size), 1);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + size), profile);
    JpegReadDestroy(r);

    canvas* back = Open(file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->height, 30);
    EXPECT_EQ(back->width, 40);
    EXPECT_FLOAT_EQ(back->resolution, 150);
    EXPECT_EQ(back->getCMDoc()->profileBytes(), profile) << "the file's profile taken";
    UInt32 p = 0;
    RIP_pb_get(back->pd, 10, 20, 1, &p);
    EXPECT_EQ(p >> 24, 0xFFu) << "a colour file is read with the mask byte set";
    // Row 10, column 20 was drawn as 40, 30, 64; the margin of 8 allows for the lossy compression.
    EXPECT_NEAR(int((p >> 16) & 0xFF), 40, 8);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 30, 8);
    EXPECT_NEAR(int(p & 0xFF), 0x40, 8);
    canvas* cleared = Open(file, true);
    RIP_pb_get(cleared->pd, 10, 20, 1, &p);
    EXPECT_EQ(p >> 24, 0u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(JPEGDocuments, AProfileNotToBeEmbeddedIsNotWritten) {
    doc = Document("plain.jpg", 8, 8);
    const std::vector<unsigned char> profile = profile_files::bytes_of(profile_files::rgb("Test RGB"));
    doc->getCMDoc()->setProfile(profile.data(), profile.size());
    doc->getCMDoc()->embedProfile() = false;
    ASSERT_EQ(create_JPEG(doc, false, doc->getFileName()), kJPEGSaved);
    // ICC_PROFILE is the identifier that opens each embedded profile segment, so its absence shows
    // that no profile was written.
    EXPECT_EQ(Bytes(tmp.path() + "/plain.jpg").find("ICC_PROFILE"), std::string::npos);
}

// Unit 2 counts dots per centimetre: 118 * 2.54 = 299.72 per inch. Unit 0 gives no physical size,
// and the document then gets 72. Unit 1 is taken as it is.
TEST_F(JPEGDocuments, DensityUnitsAndGreyFilesReadAsTheirKindSays) {
    struct Case {
        J_COLOR_SPACE space;
        int unit, density;
        float resolution;
        UInt32 mask;
    } cases[] = {{JCS_RGB, 2, 118, 299.72f, 0xFF}, {JCS_RGB, 0, 1, 72, 0xFF}, {JCS_GRAYSCALE, 1, 200, 200, 0}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = tmp.path() + "/case" + std::to_string(n++) + ".jpg";
        LibraryJPEG(path, 12, 10, c.space, c.unit, c.density);
        canvas* back = Open(path);
        ASSERT_NE(back, nullptr) << path;
        EXPECT_NEAR(back->resolution, c.resolution, 0.01) << path;
        UInt32 p = 0;
        RIP_pb_get(back->pd, 5, 5, 1, &p);
        EXPECT_EQ(p >> 24, c.mask) << path << ": grey files always load with the mask byte clear";
        EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 3);
    }
}

TEST_F(JPEGDocuments, CMYKDamagedAndOversizedFilesOpenNothingAndSaySo) {
    const std::string cmyk = tmp.path() + "/cmyk.jpg";
    LibraryJPEG(cmyk, 8, 8, JCS_CMYK, 1, 72);
    EXPECT_EQ(Open(cmyk), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("CMYK"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].back(), '|') << "no detail";
    messages.clear();

    // A header claiming 20000 pixels across: refused before decoding, the size probe untouched.
    const std::string big = tmp.path() + "/big.jpg";
    LibraryJPEG(big, 16, 16, JCS_RGB, 1, 72);
    std::string data = Bytes(big);
    // FF C0 starts the baseline frame header. After the marker come two bytes of length, one of
    // precision and two of height, which puts the width at offsets 7 and 8, high byte first: 20000
    // is 4E 20.
    const size_t sof = data.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    data[sof + 7] = char(20000 >> 8);
    data[sof + 8] = char(20000 & 0xFF);
    std::ofstream(big, std::ios::binary) << data;
    EXPECT_EQ(Open(big), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // Leaving out the first letter lets the check match both "Large" and "large".
    EXPECT_NE(messages[0].find("arge"), std::string::npos) << messages[0];
    // The -1 values are no possible size, so finding them unchanged shows that the probe wrote
    // nothing. The CMYK file, which does not open as a document, still gives its size.
    short h = -1, w = -1;
    read_JPEG_size(TKVStringUTF8(big.c_str()), &h, &w);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(w, -1);
    read_JPEG_size(TKVStringUTF8(cmyk.c_str()), &h, &w);
    EXPECT_EQ(h, 8);
    messages.clear();

    const std::string text = tmp.path() + "/text.jpg";
    std::ofstream(text) << "plain text, not a picture";
    EXPECT_EQ(Open(text), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // The bar in the search text ties the match to the start of the detail.
    EXPECT_NE(messages[0].find("|1, text.jpg"), std::string::npos) << messages[0];
    EXPECT_EQ(Open(tmp.path() + "/none.jpg"), nullptr);
    EXPECT_FALSE(calls.alerts.empty()) << "a file that is not there is said too";
}

TEST_F(JPEGDocuments, AWriteThatRunsOutOfRoomFailsTheSaveAndLeavesNoFile) {
    doc = Document("full.jpg", 400, 400);
    UInt32 seed = 1;
    scatter(doc->pd, {0, 0, 400, 400}, seed);
    // Passing the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write returns an error that the save can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    // Only the soft limit is lowered, so the process may raise it again. The picture has to
    // compress to more than 20000 bytes for the write to fail.
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const short result = create_JPEG(doc, false, doc->getFileName());
    // The limit holds for every file the process writes, so it is lifted before the checks run,
    // and the result is kept until then.
    setrlimit(RLIMIT_FSIZE, &was);
    EXPECT_EQ(result, kJPEGFailed) << "a write failure is no cancel";
    EXPECT_NE(result, kJPEGCancelled);
    EXPECT_EQ(calls.alerts, std::vector<short>{20});
    EXPECT_NE(access((tmp.path() + "/full.jpg").c_str(), F_OK), 0);
}

TEST_F(JPEGDocuments, TheStreamFormWritesThePreviewOfANativeFile) {
    doc = Document("native.rif", 300, 600);
    mystringbuf out;
    // Without a preview maker there is no reduced copy to write.
    EXPECT_FALSE(createJPEGPreview(doc, out));
    std::ostringstream stream;
    ASSERT_EQ(create_JPEG(stream, doc, 0.55f, 0.55f), kJPEGSaved);
    const std::string data = stream.str();
    JpegInfo* r = JpegReadCreate(data.data(), int(data.size()), nullptr);
    EXPECT_EQ(r->error, kJpegFine);
    // The stream form writes the document at its full width of 600, not reduced.
    EXPECT_EQ(r->output_width, 600);
    JpegReadDestroy(r);
}

TEST_F(JPEGDocuments, TheOptionsAreKeptAndOnlyTheirOwnEntriesChangeThem) {
    // Higher slider values give lower quality numbers, from 6 at 0.25 down to 2 at 1.2. A step
    // lies between 0.65 and 0.7, which give 5 and 4.
    EXPECT_EQ(QualityFromSlider(0.65f), 5);
    EXPECT_EQ(QualityFromSlider(0.81f), 3);
    EXPECT_EQ(QualityFromSlider(0.25f), 6);
    EXPECT_EQ(QualityFromSlider(0.7f), 4);
    EXPECT_EQ(QualityFromSlider(1.2f), 2);
    // All three start as true, so finding them false below shows that set_JPEG_options cleared
    // them.
    saveNCSAMap = saveCERNMap = saveClientSideMap = true;
    set_JPEG_options(0.5f, 0.2f, true);
    EXPECT_FLOAT_EQ(quality_float, 0.5f);
    EXPECT_FLOAT_EQ(smooth_float, 0.2f);
    EXPECT_TRUE(progressive);
    EXPECT_FALSE(saveNCSAMap || saveCERNMap || saveClientSideMap);
    // Saving a brush picture leaves the user's choice as it was.
    std::vector<UInt32> pixels(16 * 16, 0x00808080);
    ASSERT_EQ(jCompressPixMap(tmp.path() + "/icon.jpg", 16, 16, pixels.data()), kJPEGNoErr);
    EXPECT_FLOAT_EQ(quality_float, 0.5f);
    EXPECT_TRUE(progressive);
}

TEST_F(JPEGDocuments, TheImageMapsAskedForAreWrittenBesideTheSavedFile) {
    doc = Document("web.jpg", 50, 80);
    layer* l = make_picture_scrap(4, 4, 0);
    // The order is top, left, bottom, right: the maps list x before y, so the far corner 25, 45
    // comes out as 45,25.
    l->bounds = {5, 5, 25, 45};
    l->flags = kCruiserURLActive | kCruiserMapRectangle;
    set_cruiser_url(l, TKVStringUTF8("http://example.com/"));
    doc->AppendChild(l);
    saveNCSAMap = saveClientSideMap = true;
    ASSERT_EQ(create_JPEG(doc, false, TKVStringUTF8("web.jpg")), kJPEGSaved);
    EXPECT_NE(Bytes(tmp.path() + "/web.jpg.NCSA.map").find("rect http://example.com/ 5,5 45,25"), std::string::npos);
    EXPECT_NE(Bytes(tmp.path() + "/web.jpg.CS.htm").find("coords=\"5,5,45,25\""), std::string::npos);
    // The CERN map was not asked for, so no file of that kind may appear.
    EXPECT_NE(access((tmp.path() + "/web.jpg.CERN.map").c_str(), F_OK), 0);
}

}  // namespace
