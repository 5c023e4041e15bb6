/*
 * Tests how one category value is stored as XML and read back, using real files in a temporary
 * folder. SetUp puts read_xml_sequentially into the installed brush file services and TearDown
 * replaces the services with an empty table, so a test may swap the routine freely. A test writes
 * a document and calls read(), then judges the return value, the Pascal string and the captured
 * alert codes together. A refused file has to leave the output string exactly as it was before the
 * call.
 */
#include <expat.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "brushes/BrushCategoryData.h"
#include "core/files/FileTestSupport.h"
#include "core/files/KVFile.h"
#include "platform/core/PascalStrings.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/SourceTree.h"
#include "tests/brushes/BrushServicesCapture.h"

namespace {

// A routine that never delivers anything.
void read_nothing(XML_ParserStruct*, TKVFile*, void*, unsigned long, unsigned long&,
                  unsigned long& read_length, unsigned long) {
    // Only the length is set and the buffer stays untouched, so a caller that looped until data
    // arrived would never finish.
    read_length = 0;
}

class CategoryData : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = tmp_ / "CategoryData.xml";
        install(read_xml_sequentially);
    }
    void TearDown() override {
        // Clears whatever routine SetUp or the test itself put in place, so that nothing carries
        // over into the next test.
        BrushFileServices none{};
        install_brush_file_services(&none);
    }
    static void install(decltype(BrushFileServices::get_XML_buffer) routine) {
        // Starts from the current table so that only get_XML_buffer changes and the other services
        // stay as they are.
        BrushFileServices services = brush_file_services();
        services.get_XML_buffer = routine;
        install_brush_file_services(&services);
    }
    void write(const std::string& text) { WriteWholeFile(path_, text); }
    std::string contents() const { return ReadWholeFile(path_); }
    // Reads the file: true with the value, or false; alerts are captured.
    bool read(std::string& value, std::vector<int>& codes) {
        // Declared before the file is read, so that the alerts the read raises are gathered for
        // the lookup below.
        BrushAlertCapture alerts;
        TKVCountedPtr<TKVFile> file = FileAt(path_);
        file->SetPermissions(IKVFile::kFilePermRead);
        EXPECT_EQ(file->Open(), kKVNoErr);
        Str255 out;
        // The marker shows whether a failed read touched the output.
        CopyCStringToPascal("unchanged", out);
        const bool ok = open_category_data_from_XML(file, out, "Category");
        file->Close();
        // Byte 0 of a Pascal string is its length and the text starts at byte 1, which holds for
        // lengths 0 and 255 alike.
        value = std::string(reinterpret_cast<const char*>(out + 1), out[0]);
        codes = alerts.codes(kCategoryDataErrorList);
        return ok;
    }
    TestTempFolder tmp_;
    std::string path_;
};

std::string fixture(const char* name) {
    return ReadWholeFile(TestDataPath(std::string("brushes/") + name));
}

std::string document(const std::string& value) {
    // The value goes in unescaped, so callers pass plain letters without quotes, ampersands or
    // angle brackets.
    return "<?xml version=\"1.0\"?>\n<lumivar-brush-category-data>\n\t<status-parameters\n"
           "\t\tcurrent-variant=\"" +
           value + "\">\n\t</status-parameters>\n</lumivar-brush-category-data>\n";
}

}  // namespace

TEST_F(CategoryData, WritesSevenLinesAndReadsThemBack) {
    FILE* out = std::fopen(path_.c_str(), "w");
    ASSERT_NE(out, nullptr);
    Str255 value;
    CopyCStringToPascal("ebec", value);  // the key "AB", two letters a byte
    save_category_data_to_XML(out, value);
    // Closed before the comparison so that buffered output has reached the file that contents()
    // reads.
    std::fclose(out);
    EXPECT_EQ(contents(), fixture("CategoryData.xml"));
    std::string read_value;
    std::vector<int> codes;
    EXPECT_TRUE(read(read_value, codes));
    EXPECT_EQ(read_value, "ebec");
    EXPECT_TRUE(codes.empty());
}

TEST_F(CategoryData, ValuesOfEveryLengthUpTo255) {
    // 255 is the most that the length byte of a Str255 can express; 256 appears in RefusedFiles as
    // too long.
    for (size_t n : {size_t(0), size_t(31), size_t(32), size_t(40), size_t(254), size_t(255)}) {
        const std::string value(n, 'k');
        write(document(value));
        std::string read_value;
        std::vector<int> codes;
        EXPECT_TRUE(read(read_value, codes)) << n;
        EXPECT_EQ(read_value, value);
    }
}

TEST_F(CategoryData, RefusedFiles) {
    struct Case {
        const char* what;
        std::string text;
        int code;
    } cases[] = {
        {"value too long", document(std::string(256, 'a')), 3},
        {"variant not the first attribute",
         "<lumivar-brush-category-data><status-parameters other=\"x\" current-variant=\"ab\"/>"
         "</lumivar-brush-category-data>",
         2},
        {"no status element", "<lumivar-brush-category-data/>", 2},
        {"another root",
         "<brush-category-data><status-parameters current-variant=\"ab\"/>"
         "</brush-category-data>",
         2},
        {"not well-formed", "<lumivar-brush-category-data><status-parameters>", 0},
        {"empty", "", 0},
    };
    // Each refusal raises exactly one alert: 3 for a value that is too long, 2 for well-formed XML
    // with the wrong structure, 0 for text that is no complete document.
    for (const Case& c : cases) {
        write(c.text);
        std::string value;
        std::vector<int> codes;
        EXPECT_FALSE(read(value, codes)) << c.what;
        EXPECT_EQ(value, "unchanged") << c.what;
        EXPECT_EQ(codes, std::vector<int>{c.code}) << c.what;
    }
}

TEST_F(CategoryData, OtherElementsBeforeTheStatusDoNotHideIt) {
    // The history element has a child of its own, so the reader has to get past a nested subtree
    // before it meets the status element.
    write(
        "<lumivar-brush-category-data>\n\t<history><entry/></history>\n"
        "\t<status-parameters current-variant=\"fafb\"/>\n</lumivar-brush-category-data>\n");
    std::string value;
    std::vector<int> codes;
    EXPECT_TRUE(read(value, codes));
    EXPECT_EQ(value, "fafb");
}

TEST_F(CategoryData, AReadThatDeliversNothingEnds) {
    write(document("ebec"));
    // The file on disk is valid, so the failure can come only from the missing bytes.
    install(read_nothing);
    std::string value;
    std::vector<int> codes;
    EXPECT_FALSE(read(value, codes));
    EXPECT_EQ(codes, std::vector<int>{0});
}

TEST_F(CategoryData, NothingIsReadWithoutTheFrameworkRoutine) {
    write(document("ebec"));
    // With no routine at all the read fails silently, whereas a routine that delivers zero bytes
    // leads to alert 0.
    install(nullptr);
    std::string value;
    std::vector<int> codes;
    EXPECT_FALSE(read(value, codes));
    EXPECT_TRUE(codes.empty());
}
