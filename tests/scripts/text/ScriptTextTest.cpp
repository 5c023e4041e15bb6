/*
 * Checks the text form of scripts in both directions: the scanner that turns words and numbers
 * into values, the reader that records tokens from text, the writer that turns a recording back
 * into lines, and the elements that describe a script to a list. The fixture tests write text to a
 * temporary file, record it and compare the raw token bytes, or record tokens directly and compare
 * the resulting text. Much of the state is global (err_code, lnumber, ochan, sl_elt_proc, the
 * installed services), so each group of calls has to clear or restore what it relies on.
 */
#include <gtest/gtest.h>

#include <tuple>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"

namespace {

// Alert parameters by index, filled by the param_text service that SetUp installs. The error test
// expects the line number as text under 1 and some non-empty text under 0.
std::map<short, std::string> gParams;

// The script library as a resource file, with every operation registered.
class ScriptTextFiles : public ScriptLibraryFile {
protected:
    // The base fixture comes first, because the services it leaves in place are copied and only
    // param_text is replaced. The handler table is cleared before initialize_scripts fills it
    // again, so handlers from an earlier test cannot stay behind.
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        ScriptServices s = script_services();
        s.param_text = [](short n, const char* text) { gParams[n] = text; };
        install_script_services(&s);
        gParams.clear();
        clear_script_handlers();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    // Reads text into a new recording; the bytes it recorded.
    std::vector<UInt8> Read(const std::string& text, bool* ok = nullptr) {
        const std::string p = tmp / "script.txt";
        WriteWholeFile(p, text);
        session_channel* c = token_start(0, 1);
        const bool done = text_file_to_session(c, p.c_str());
        if (ok) *ok = done;
        std::vector<UInt8> bytes = written_bytes(c);
        token_end(c);
        session_free(c);
        return bytes;
    }
    // Writes the stored script `id` as text.
    std::string Write(short id) {
        const std::string p = tmp / "out.txt";
        // Opened here and handed over as an open stream. It must be closed before ReadWholeFile,
        // since text still in the stdio buffer would be missing from the file.
        std::FILE* f = std::fopen(p.c_str(), "w");
        std::FILE* const was = ochan;
        session_to_text_file(id, 1, f);
        // The caller closes the file: a channel left pointing at it would be closed again later.
        EXPECT_EQ(ochan, was);
        std::fclose(f);
        return ReadWholeFile(p);
    }
};

// Builds the 8 bytes that start a token: token, flags and length, high byte first. The length
// counts the header itself, so a bare token has 8, one with a 16-bit value 10 and one with a
// 32-bit value 12.
std::vector<UInt8> Header(short token, short flags, SInt32 length) {
    return {UInt8(token >> 8),   UInt8(token),        UInt8(flags >> 8),  UInt8(flags),
            UInt8(length >> 24), UInt8(length >> 16), UInt8(length >> 8), UInt8(length)};
}

// Runs a reader on a writable copy of the text, since readers take a char** and move it past what
// they consumed. What follows the moved pointer is copied to rest, which lets a test check how far
// the reader got even when it failed. Text beyond 511 characters would be cut.
template <typename F>
bool Scan(const char* text, F reader, std::string* rest = nullptr) {
    static char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    char* p = buffer;
    const bool ok = reader(&p);
    if (rest) *rest = p;
    return ok;
}

TEST(ScriptScanner, NumbersReadAsTheTextSays) {
    init_parsing();
    short s = 0;
    // 40000 does not fit in a signed 16-bit value and is accepted all the same: it wraps to 40000
    // - 65536 = -25536. A leading plus sign, by contrast, is refused.
    EXPECT_TRUE(Scan("40000", [&](char** p) { return getshort(p, &s); }));
    EXPECT_EQ(s, -25536);
    EXPECT_FALSE(Scan("+5", [&](char** p) { return getshort(p, &s); }));
    struct Long {
        const char* text;
        long value;
        const char* rest;
    };
    // The prefix selects the base: 0x1F is 16 + 15 = 31 and 017 is 8 + 7 = 15. In "09" the leading
    // zero selects octal, so reading stops at the 9 and leaves it. A bare "0x" counts as zero, and
    // 4294967297, which is 2^32 + 1, wraps to 1.
    for (const Long& c : {Long{"0x1F", 31, ""}, Long{"017", 15, ""}, Long{"-12", -12, ""},
                          Long{"09", 0, "9"}, Long{"0x", 0, ""}, Long{"4294967297", 1, ""}}) {
        long v = 99;
        std::string rest;
        EXPECT_TRUE(Scan(
            c.text, [&](char** p) { return getlong(p, &v); }, &rest))
            << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
    struct Double {
        const char* text;
        bool ok;
        double value;
        size_t consumed;
    };
    // A lone minus sign is accepted as zero with one character consumed, while a letter fails. An
    // exponent that is too large is limited to 1e36 instead of becoming infinity, and its digits
    // are still consumed.
    for (const Double& c :
         {Double{"1.5e3", true, 1500.0, 5}, Double{".5", true, 0.5, 2}, Double{"-", true, 0.0, 1},
          Double{"x", false, 0, 0}, Double{"2.5e-2 rest", true, 0.025, 6},
          Double{"1e999", true, 1e36, 5}}) {
        double v = 0;
        std::string rest;
        EXPECT_EQ(Scan(
                      c.text, [&](char** p) { return getdouble(p, &v); }, &rest),
                  c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            EXPECT_EQ(rest.size(), std::strlen(c.text) - c.consumed) << c.text;
        }
    }
    // Room for 62 characters and the terminating zero. A longer identifier is cut to fit but
    // consumed whole, so the 70 letters leave just " x" and the next reader does not start in the
    // middle of a word.
    char id[63];
    const std::string seventy(70, 'a');
    std::string rest;
    EXPECT_TRUE(
        Scan((seventy + " x").c_str(), [&](char** p) { return getid(p, id, true); }, &rest));
    EXPECT_EQ(std::string(id), std::string(62, 'A'));
    EXPECT_EQ(rest, " x");
    EXPECT_FALSE(Scan("9abc", [&](char** p) { return getid(p, id, false); }));
    unsigned char byte = 0;
    // A byte takes exactly two hex digits, in either case; a single digit fails.
    EXPECT_TRUE(Scan("aF", [&](char** p) { return gethexbyte(p, &byte); }));
    EXPECT_EQ(byte, 0xAF);
    EXPECT_FALSE(Scan("a", [&](char** p) { return gethexbyte(p, &byte); }));
    // Each step shifts the sum by three bits and adds the next character, kept to 15 bits so that
    // the result is not negative: 97 * 8 + 98 = 874.
    EXPECT_EQ(scriptin_hash_function("ab"), short((('a' << 3) + 'b') & 0x7FFF));
}

TEST(ScriptScanner, ValueReadersClampAndReportTheirErrors) {
    init_parsing();
    struct Case {
        const char* text;
        short low, high;
        bool ok;
        short value;
        short error;
    };
    // With low 0 and high 100, 150 is clamped to 100. Limits in the wrong order, 5 and 1, switch
    // the clamping off and 150 passes. The errors differ by cause: 6 for a missing value, 7 for a
    // value that is no number, 18 for another keyword and 17 where no word stands at all.
    for (const Case& c :
         {Case{" top 150", 0, 100, true, 100, 0}, Case{" top 150", 5, 1, true, 150, 0},
          Case{" top\r", 0, 9, false, 0, 6}, Case{" top x", 0, 9, false, 0, 7},
          Case{" left 1", 0, 9, false, 0, 18}, Case{" 5", 0, 9, false, 0, 17}}) {
        // err_code keeps its value between calls, so it is cleared for each case; otherwise the
        // zero expected on success could be hidden by the case before.
        clear_script_text_error();
        short v = 0;
        EXPECT_EQ(Scan(c.text, [&](char** p) { return kw_short(p, "top", &v, c.low, c.high); }),
                  c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(err_code, c.error) << c.text;
    }
    clear_script_text_error();
    long fixed = 0;
    // A null keyword means the value comes directly. 2.5 is limited to the upper bound 1, which is
    // 0x10000 in 16.16.
    EXPECT_TRUE(Scan(" 2.5", [&](char** p) { return kw_fixed(p, nullptr, &fixed, 0, 1); }));
    EXPECT_EQ(fixed, 0x10000);
    // Unbounded 16.16 values are rounded; what 16.16 cannot hold fails instead of overflowing.
    for (const auto& [text, ok, value] :
         {std::tuple{" p1x 2.5", true, SInt32(0x28000)}, std::tuple{" p1x -0.00001", true, SInt32(-1)},
          std::tuple{" p1x -32768", true, SInt32(-0x7FFFFFFF - 1)}, std::tuple{" p1x 32768", false, SInt32(0)},
          std::tuple{" p1x 1e300", false, SInt32(0)}, std::tuple{" p1x nan", false, SInt32(0)}}) {
        clear_script_text_error();
        SInt32 v = 0;
        EXPECT_EQ(Scan(text, [&](char** p) { return kw_fixed_in(p, "p1x", &v); }), ok) << text;
        EXPECT_EQ(v, value) << text;
        if (!ok) {
            EXPECT_EQ(err_code, kTextBadValue) << text;
        }
    }
    clear_script_text_error();
    // Receives a Pascal string: the length in byte 0, the characters after it, with room for the
    // full 255.
    unsigned char text[256];
    struct Quoted {
        const char* text;
        bool ok;
        const char* value;
        short error;
    };
    // An empty pair of quotes is a valid empty string. Text that ends before the closing quote
    // gives error 9, and a line with no string on it gives error 8.
    for (const Quoted& c : {Quoted{" \"a b\" ", true, "a b", 0}, Quoted{" \"\"", true, "", 0},
                            Quoted{" \"open", false, "", 9}, Quoted{"  \r", false, "", 8}}) {
        clear_script_text_error();
        EXPECT_EQ(Scan(c.text, [&](char** p) { return input_qstring(p, text); }), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.value);
        }
        EXPECT_EQ(err_code, c.error) << c.text;
    }
    clear_script_text_error();
}

TEST_F(ScriptTextFiles, LinesEndAtEveryLineEndAndTheLastLineRuns) {
    const std::vector<UInt8> undo = Header(35, 0, 8), redo = Header(154, 0, 8);
    std::vector<UInt8> both = undo;
    both.insert(both.end(), redo.begin(), redo.end());
    struct Case {
        const char* text;
        std::vector<UInt8> tokens;
        long lines;
    };
    // After a complete reading lnumber is one more than the number of line ends handled, with the
    // end of the file closing an unfinished line: no lines give 1, two lines give 3. In "\n\n
    // \n" the first two line feeds are one line end and the blank line is the second, hence 3.
    const Case cases[] = {
        {"", {}, 1},
        {"\n\n   \n", {}, 3},
        {"undo\nredo", both, 3},  // the last line has no line end
        {"undo\r\nredo\r\n", both, 3},
        {"undo\n\nredo\n\n", both, 3},  // a line feed after a line end belongs to it
        {"undo\rredo\r", both, 3},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Read(c.text, &ok), c.tokens) << c.text;
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(lnumber, c.lines) << c.text;
    }
}

TEST_F(ScriptTextFiles, ErrorsStopTheReadingWithTheirNumberAndLine) {
    struct Case {
        const char* text;
        short error;
        long line;
        bool alert;
    };
    // Two ways to fail. With an error number set, alert 129 appears with the line number; with
    // err_code still 0, the reading returns false and no alert is shown. Keywords are matched by
    // case, so "Boost_slider" is unknown. In the last case 4 data bytes are announced and 2 are
    // given, so the end of the file is reached while data is still due.
    const Case cases[] = {
        {"undo\n#x\n", 1, 2, true},
        {"undo\nredo\n9 lives\n", 1, 3, true},
        {"Boost_slider 5\n", 2, 1, true},
        {"undo 3\nredo\n", 0, 1, false},  // text after the values: the line's error ends it
        {"random_grain Checked\n", 0, 1, false},
        {"undo data 4\nhex_data 0102\n", 0, 3, false},  // the file ends before the data does
    };
    for (const Case& c : cases) {
        gScriptAlerts.clear();
        gParams.clear();
        // Starts as true so that the expectation proves the reading reported the failure itself.
        bool ok = true;
        Read(c.text, &ok);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(err_code, c.error) << c.text;
        EXPECT_EQ(lnumber, c.line) << c.text;
        if (c.alert) {
            EXPECT_EQ(gScriptAlerts, std::vector<short>{129}) << c.text;
            EXPECT_EQ(gParams[1], std::to_string(c.line)) << c.text;
            EXPECT_FALSE(gParams[0].empty()) << c.text;
        } else {
            EXPECT_TRUE(gScriptAlerts.empty()) << c.text;
        }
    }
}

TEST_F(ScriptTextFiles, ParameterLinesRecordTheirValues) {
    struct Case {
        const char* text;
        std::vector<UInt8> token;
    };
    // The flags field carries the parameter number. Token 5 holds a 32-bit value and token 6 a
    // 16-bit one, so the length is 8 + 4 or 8 + 2.
    std::vector<UInt8> boost = Header(5, 175, 12);
    boost.insert(boost.end(), {0x01, 0xF4, 0x00, 0x00});  // 500 as 16.16
    std::vector<UInt8> grain = Header(6, 45, 10);
    grain.insert(grain.end(), {0, 1});
    std::vector<UInt8> method = Header(6, 3, 10);
    // -2 as a 16-bit two's complement value, high byte first.
    method.insert(method.end(), {0xFF, 0xFE});
    std::vector<UInt8> half = Header(5, 1, 12);
    half.insert(half.end(), {0, 0, 0x80, 0});
    for (const Case& c :
         {Case{"boost_slider 500\n", boost}, Case{"random_grain checked  \n", grain},
          Case{"method -2\n", method}, Case{"penetration_slider 0.5\n", half}}) {
        bool ok = false;
        EXPECT_EQ(Read(c.text, &ok), c.token) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
    // The slider forms of the readers.
    session_channel* ch = token_start(0, 1);
    // Writable arrays ending in a carriage return, the form in which these readers take a line.
    char percent[] = "50 percent\r";
    char degrees[] = "180 degrees\r";
    char whole[] = "-3\r";
    char negative[] = "-5 percent\r";
    char no_unit[] = "50\r";
    EXPECT_TRUE(input_long_parameter(ch, percent, 186, 1));
    EXPECT_TRUE(input_long_parameter(ch, degrees, 28, 2));
    EXPECT_TRUE(input_long_parameter(ch, whole, 175, 4));
    // Taken before the failing calls below, so it holds the three good values alone: 12 bytes
    // each, with the values at offsets 8, 20 and 32.
    const std::vector<UInt8> bytes = written_bytes(ch);
    ASSERT_EQ(bytes.size(), 36u);
    // 50 percent is half of 65536. The 205888 expected for 180 degrees is one above pi in 16.16,
    // which is 205887.4, so a conversion with a more exact pi would not meet this expectation.
    EXPECT_EQ(ReadBigEndian32(bytes.data() + 8), 32768u);
    EXPECT_EQ(SInt32(ReadBigEndian32(bytes.data() + 20)), 205888);
    EXPECT_EQ(SInt32(ReadBigEndian32(bytes.data() + 32)), -3 * 65536);
    clear_script_text_error();
    // A negative percentage has its own error, 13. A number without its unit gives 17, the same as
    // a missing keyword.
    EXPECT_FALSE(input_long_parameter(ch, negative, 186, 1));
    EXPECT_EQ(err_code, 13);
    clear_script_text_error();
    EXPECT_FALSE(input_long_parameter(ch, no_unit, 186, 1));
    EXPECT_EQ(err_code, 17);
    clear_script_text_error();
    // Degrees become radians truncated toward zero, with no rounding term.
    const struct {
        const char* text;
        SInt32 fixed;
    } angles[] = {{"1 degrees\r", 1143}, {"-1 degrees\r", -1143}, {"45 degrees\r", 51472}};
    for (const auto& a : angles) {
        session_channel* c = token_start(0, 1);
        std::string line = a.text;
        EXPECT_TRUE(input_long_parameter(c, line.data(), 28, kSliderDegrees)) << a.text;
        const std::vector<UInt8> written = written_bytes(c);
        token_end(c);
        session_free(c);
        ASSERT_EQ(written.size(), 12u) << a.text;
        EXPECT_EQ(SInt32(ReadBigEndian32(written.data() + 8)), a.fixed) << a.text;
    }
}

// A whole value written reads back as the value that writes it again, in every whole form.
TEST_F(ScriptTextFiles, WholeSliderValuesReadBackAsTheyAreWritten) {
    const struct {
        short form;
        const char* unit;
        int low, high;
    } forms[] = {
        {kSliderPercent, " percent", 0, 1000},
        {kSliderDegrees, " degrees", -720, 720},
        {kSliderWholeNumber, "", -2000, 2000},
    };
    for (const auto& f : forms) {
        session_channel* ch = token_start(0, 1);
        for (int n = f.low; n <= f.high; ++n) {
            std::string line = std::to_string(n) + f.unit + "\r";
            ASSERT_TRUE(input_long_parameter(ch, line.data(), 186, f.form)) << line;
        }
        const std::vector<UInt8> bytes = written_bytes(ch);
        token_end(ch);
        session_free(ch);
        // Checked before indexing: value n sits at 12 * (n - low) + 8, which holds only if each
        // line recorded exactly 12 bytes.
        ASSERT_EQ(bytes.size(), size_t(12 * (f.high - f.low + 1))) << f.unit;
        for (int n = f.low; n <= f.high; ++n) {
            char out[64] = {};
            ochan = fmemopen(out, sizeof out, "w");
            const UInt8* value = bytes.data() + 12 * (n - f.low) + 8;
            // The cast to SInt32 comes first so that negative values keep their sign where long is
            // wider than 32 bits.
            output_slider_change("v", long(SInt32(ReadBigEndian32(value))), f.form);
            // Closing flushes the stream into out, so the comparison has to come after it.
            std::fclose(ochan);
            ochan = nullptr;
            EXPECT_EQ(std::string(out), "v " + std::to_string(n) + f.unit + "\n");
        }
    }
}

TEST_F(ScriptTextFiles, AScriptGoesToTextAndBackTokenForToken) {
    session_channel* c = token_start(0, 1);
    rec_token_direct(c, 35);
    // The flags alone tell these two tokens apart in text: 1 is written as "delete_btn" and 0 as
    // "delete".
    rec_token_and_flags_direct(c, 49, 1);  // "delete_btn"
    rec_token_and_flags_direct(c, 49, 0);
    rec_short_parameter_change_direct(c, 45, 1);
    rec_short_parameter_change_direct(c, 3, -7);
    rec_long_parameter_change_direct(c, 175, 0x00028000);
    // A fraction that must survive the text: 12345 is about 0.18837 in 16.16, and 0.18837 * 65536
    // is 12345.02, so five decimals are enough to get it back.
    rec_long_parameter_change_direct(c, 1, 12345);
    unsigned char name[256] = {5, 'A', 'r', 't', 'i', 's'};
    rec_pascal_string_direct(c, 13, name);
    // 70 bytes of data with values on both sides of 128, for which the bytes must come back from
    // hex text unchanged.
    std::vector<char> big(70, 0);
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    // The length covers header and data, 78, and the data has to follow directly in the same
    // recording.
    const token_header h{260, 0, SInt32(8 + big.size())};
    token_put_inner(c, reinterpret_cast<const char*>(&h), 8, kElementHeader);
    token_put_inner(c, big.data(), short(big.size()), kElementBytes);
    rec_token_direct(c, 14);  // a token that text has no keyword for comes out as nothing
    const std::vector<UInt8> recorded = written_bytes(c);
    token_end(c);
    session_free(c);

    const std::string text = Write(0);
    EXPECT_EQ(text.rfind("undo\ndelete_btn\ndelete\nrandom_grain checked\nmethod -7\n", 0), 0u);
    EXPECT_NE(text.find("boost_slider    2.50000\n"), std::string::npos);
    // A string goes out as raw data: 6 bytes, the length byte 05 and then the five letters.
    EXPECT_NE(text.find("artist_name data 6\nhex_data 054172746973\n"), std::string::npos);
    bool ok = false;
    std::vector<UInt8> back = Read(text, &ok);
    EXPECT_TRUE(ok) << text;
    // The last 8 bytes are the bare header of token 14, which left no text and so cannot come
    // back.
    EXPECT_EQ(back, std::vector<UInt8>(recorded.begin(), recorded.end() - 8));
}

TEST_F(ScriptTextFiles, TheTextEndsAtATokenWithoutHandler) {
    session_channel* c = token_start(0, 1);
    rec_token_direct(c, 35);
    // The writer stops here instead of skipping the token, so the redo recorded after it is absent
    // from the text.
    rec_token_direct(c, 64);  // reserved
    rec_token_direct(c, 154);
    token_end(c);
    session_free(c);
    EXPECT_EQ(Write(0), "undo\n");
    // A parameter change whose size does not match its parameter ends it too.
    c = token_start(0, 1);
    rec_long_parameter_change_direct(c, 3, 1);  // 3 is a 16-bit parameter
    token_end(c);
    // Scripts are numbered in the order they are recorded; this second one has number 1, which
    // Write needs below.
    EXPECT_EQ(c->first_id, 1);
    session_free(c);
    EXPECT_EQ(Write(1), "");
    // Progress is the part done of the total, scaled to 65535. A total of zero gives 0 rather than
    // a division, more than the total is held at 65535, and 25 of 50 gives 32767.5 cut to 32767.
    EXPECT_EQ(text_progress(10, 0), 0);  // an empty script
    EXPECT_EQ(text_progress(100, 50), 65535);
    EXPECT_EQ(text_progress(25, 50), 32767);
}

TEST(ScriptTextOutput, SlidersCheckBoxesAndPopups) {
    char out[512] = {};
    ochan = fmemopen(out, sizeof out, "w");
    output_slider_change("a", 0x8000, kSliderWholeNumber);
    output_slider_change("b", -0x8000, kSliderWholeNumber);
    output_slider_change("c", 0x10000, kSliderPercent);
    output_slider_change("d", 205887, kSliderDegrees);
    output_slider_change("e", 0x18000, kSliderDecimal);
    // No slider has form 9; nothing is written for it, not even the name, so "f" does not appear
    // in the expected text.
    output_slider_change("f", 1, 9);
    // Any value other than zero counts as checked, not just 1.
    output_check_box("g", 2);
    output_check_box("h", 0);
    output_popup("i", -3);
    std::fclose(ochan);
    ochan = nullptr;
    // Percentages, degrees and numbers are written whole, to the nearest: a half goes up.
    EXPECT_STREQ(out,
                 "a 1\nb 0\nc 100 percent\nd 180 degrees\ne    1.50000\ng checked\n"
                 "h unchecked\ni -3\n");
}

// The whole forms round to the nearest, halves up, below zero as above it.
TEST(ScriptTextOutput, SliderValuesAreWrittenWholeToTheNearest) {
    const struct {
        long value;
        short form;
        const char* text;
    } cases[] = {
        {0x8000, kSliderWholeNumber, "v 1\n"},
        {-0x8000, kSliderWholeNumber, "v 0\n"},
        {-0x8001, kSliderWholeNumber, "v -1\n"},
        {0x17FFF, kSliderWholeNumber, "v 1\n"},
        {0x10000, kSliderPercent, "v 100 percent\n"},
        {0x8000, kSliderPercent, "v 50 percent\n"},
        {0x8148, kSliderPercent, "v 51 percent\n"},  // 50.5 percent and a little
        {-0x10000, kSliderPercent, "v -100 percent\n"},
        {205887, kSliderDegrees, "v 180 degrees\n"},
        {-205887, kSliderDegrees, "v -180 degrees\n"},
        {102944, kSliderDegrees, "v 90 degrees\n"},
        {0, kSliderDegrees, "v 0 degrees\n"},
    };
    for (const auto& c : cases) {
        char out[64] = {};
        ochan = fmemopen(out, sizeof out, "w");
        output_slider_change("v", c.value, c.form);
        std::fclose(ochan);
        ochan = nullptr;
        EXPECT_STREQ(out, c.text) << c.value << " in form " << c.form;
    }
}

// Copies of the delivered elements. It sits outside the tests because sl_elt_proc is set from
// lambdas without captures, which can reach only such variables. Each test clears it before use.
std::vector<script_list_element> gElements;

TEST(ScriptListElements, ElementsAreDeliveredOnlyForShownLevels) {
    install_collecting_script_services();
    ScriptServices s = script_services();
    // Names come from string lists by list and item number. List 24 returns 70 characters to force
    // the cut to 63; the others return their own numbers, which shows where a name was looked up.
    s.get_index_string = [](unsigned char* out, short list, short item) {
        const std::string text = list == 24
                                     ? std::string(70, 'v')
                                     : "list" + std::to_string(list) + "/" + std::to_string(item);
        out[0] = UInt8(text.size());
        std::memcpy(out + 1, text.data(), text.size());
    };
    install_script_services(&s);
    gElements.clear();
    sl_elt_proc = [](script_list_element* e, short index) {
        EXPECT_EQ(index, short(gElements.size()));
        gElements.push_back(*e);
    };
    sl_index = 0;
    script_group_level = 0;
    // Indexed by script_group_level: an element is delivered when the entry for the current level
    // is set. Level 1 is off, so the check box added there reaches neither the callback nor
    // sl_index.
    display_element[0] = 1;
    display_element[1] = 0;
    add_sl_command(49, 100, 8, true, true, false);
    add_sl_parameter(175, 108, true, false, true);
    add_sl_slider_double(3, 116, -1.5, 2.0, 0.1, kSliderDecimal);
    script_group_level = 1;
    add_sl_check_box(4, 128);  // not shown, not counted
    script_group_level = 0;
    add_sl_short(5, 130, -2, 9);
    ASSERT_EQ(gElements.size(), 4u);
    EXPECT_EQ(sl_index, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(gElements[0].name + 1), gElements[0].name[0]),
              "list26/49");
    // Of the three switches passed to the add calls, the second sets the expanded flag and the
    // third the selected flag; the first leaves no flag here.
    EXPECT_EQ(gElements[0].flags, kElementExpanded);
    EXPECT_EQ(gElements[1].type, 18);
    EXPECT_EQ(gElements[1].length, 12);
    EXPECT_EQ(gElements[1].flags, kElementSelected);
    EXPECT_EQ(gElements[2].name[0], 63);  // cut to 63 characters
    EXPECT_EQ(gElements[2].type, 7);
    EXPECT_EQ(gElements[2].length, 12);
    // Bounds are converted by adding a half and truncating toward zero, so -1.5 becomes -98303.5
    // and then -98303, not the exact -98304. The real bound is kept beside it unchanged.
    EXPECT_EQ(gElements[2].low, SInt32(-1.5 * 65536 + 0.5));
    EXPECT_EQ(gElements[2].high, 2 * 65536);
    EXPECT_EQ(gElements[2].low_real, -1.5);
    // For a short value the range travels in item and count: the low bound -2 and the high bound
    // 9.
    EXPECT_EQ(gElements[3].item, -2);
    EXPECT_EQ(gElements[3].count, 9);
    sl_elt_proc = nullptr;
    // This test has no fixture to undo its changes, so it removes its own services and callback.
    install_script_services(nullptr);
}

TEST_F(ScriptTextFiles, StandInHandlersDescribeTheirValues) {
    session_channel* c = token_start(0, 1);
    rec_short_parameter_change_direct(c, 45, 1);
    rec_token_direct(c, 35);
    unsigned char name[256] = {3, 'a', 'b', 'c'};
    rec_pascal_string_direct(c, 13, name);
    token_end(c);
    session_free(c);
    gElements.clear();
    sl_elt_proc = [](script_list_element* e, short) { gElements.push_back(*e); };
    sl_index = 0;
    display_element[0] = 1;
    session_channel* r = session_init(0, 0, 1, nullptr);
    ASSERT_NE(r, nullptr);
    // Reads a header, then lets its handler deal with the value. The handler must leave the
    // channel at the next header, otherwise the following read would take value bytes for a
    // header. A nonzero result from session_get_bytes ends the loop.
    for (;;) {
        token_header h{};
        if (session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader)) break;
        script_handler handler = script_handler_for(&h);
        ASSERT_NE(handler, nullptr);
        ASSERT_TRUE(handler(kScriptListElements, r, &h, nullptr, false));
    }
    session_term(r);
    session_free(r);
    sl_elt_proc = nullptr;
    // Three tokens give two elements: the undo token is handled successfully but has no value to
    // show.
    ASSERT_EQ(gElements.size(), 2u);
    EXPECT_EQ(gElements[0].type, 2);  // a check box, at the value after the header
    EXPECT_EQ(gElements[0].offset, 8);
    EXPECT_EQ(gElements[1].type, 20);
    // The check box token takes 10 bytes and undo 8, so the string token starts at 18 and its
    // value at 26. The length 4 is the length byte and three letters.
    EXPECT_EQ(gElements[1].offset, 26);
    EXPECT_EQ(gElements[1].length, 4);
}

}  // namespace

namespace {

TEST_F(ScriptTextFiles, APopupIsNamedAfterItsMenu) {
    // A 'MENU' resource: header, title and two items, then the end of the items.
    std::vector<UInt8> menu(14, 0);
    for (const char* text : {"\x01T", "\x03one", "\x03two"}) {
        // Copies the length byte along with the characters. Entries of length 3 are the items and
        // get four attribute bytes each; the title has none.
        menu.insert(menu.end(), text, text + 1 + text[0]);
        if (text[0] == 3) menu.insert(menu.end(), 4, 0);
    }
    // A zero length byte marks the end of the item list. The header is all zeros, so the count of
    // 2 expected below can come only from walking the items up to this byte.
    menu.push_back(0);
    Handle h = NewHandle(Size(menu.size()));
    std::memcpy(*h, menu.data(), menu.size());
    const unsigned char name[] = {7, 'M', 'e', 't', 'h', 'o', 'd', 's'};
    // AddResource adds to the current resource file, so the library has to be made current first.
    // From then on the handle belongs to the Resource Manager and is not disposed of here.
    UseResFile(library);
    AddResource(h, 'MENU', 300, name);
    ASSERT_EQ(ResError(), noErr);
    gElements.clear();
    sl_elt_proc = [](script_list_element* e, short) { gElements.push_back(*e); };
    display_element[0] = 1;
    script_group_level = 0;
    add_sl_popup(300, 10, 2);
    add_sl_popup(301, 12, 1);  // no such menu: no name, no items
    sl_elt_proc = nullptr;
    ASSERT_EQ(gElements.size(), 2u);
    // The name is that of the resource, "Methods", and not the menu title "T".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(gElements[0].name + 1), gElements[0].name[0]),
              "Methods");
    EXPECT_EQ(gElements[0].type, 4);
    EXPECT_EQ(gElements[0].item, 300);
    EXPECT_EQ(gElements[0].count, 2);
    // The popup's current value, the last argument of add_sl_popup, is delivered in low.
    EXPECT_EQ(gElements[0].low, 2);
    EXPECT_EQ(gElements[0].length, 2);
    EXPECT_EQ(gElements[1].name[0], 0);
    EXPECT_EQ(gElements[1].count, 0);
}

}  // namespace
