/*
 * Exercises three parts of the plug-in host: reading a PostScript bounding box, the plugin_filter
 * script command, and the runs that acquire and export files. The script tests turn text into
 * token bytes and feed those bytes back, to be written as text or played. The file tests register
 * FormatPlugin and look at the last message it got and at the document that came out. File
 * choosers, alerts, new documents and filter runs go through run_services(), where a test puts its
 * own functions; the fixtures empty that table before and after, so none stays for the next test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "tests/editing/shapes/ShapeMaker.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/PluginRuns.h"
#include "plugins/host/Suites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/SourceTree.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

// ---- the bounding box

std::string box_text(const Fixed box[4]) {
    // Halves are expected to round upwards, not away from zero: below, -10.5 gives -10, -0.5 gives
    // 0 and 20000.5 gives 20001.
    char s[96];
    std::snprintf(s, sizeof s, "%d %d %d %d", round_box(box[0]), round_box(box[1]), round_box(box[2]),
                  round_box(box[3]));
    return s;
}

int16_t box_of(const std::string& file, Fixed box[4]) {
    std::string copy = file;
    std::FILE* f = fmemopen(copy.data(), copy.size(), "rb");
    const int16_t r = bounding_box_of_stream(f, box);
    std::fclose(f);
    return r;
}

TEST(PluginBoundingBox, IsReadFromTheHeaderOfPostScriptOnly) {
    struct Case {
        const char* file;
        int16_t result;
        const char* box;
    };
    // Result 0 means that a box was found and 10 that none could be read; a null box text skips
    // the comparison. Lines may end in a carriage return, and a tab may follow the colon. The
    // values are 16.16 numbers, whose integer part ends at 32767, so 20000.5 fits and 40000 does
    // not.
    const Case cases[] = {
        {"%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: x\n%%BoundingBox: 0 0 612 792\n", 0, "0 0 612 792"},
        {"%!PS\r%%BoundingBox:\t-10.5 2.49999 100.75 -0.5\r", 0, "-10 2 101 0"},
        // Our own writer's large pages: five integer digits.
        {"%!PS\n%%BoundingBox: 0 0 12000 20000.5\n", 0, "0 0 12000 20001"},
        {"%!PS\n%%BoundingBox: 0 0 40000 10\n", 10, nullptr},   // beyond 16.16
        {"%!PS\n%%BoundingBox: 0 0 123456 10\n", 10, nullptr},  // six digits
        {"%!PS\n%%BoundingBox: (atend)\n", 10, nullptr},
        {"%!PS\n%%BoundingBox: 1 2 3\n", 10, nullptr},
        {"%!PS\n%%Title: none\n", 10, nullptr},
        {"GIF89a\n%%BoundingBox: 0 0 1 1\n", 10, nullptr},
        {"", 10, nullptr},
    };
    for (const Case& c : cases) {
        Fixed box[4] = {};
        EXPECT_EQ(box_of(c.file, box), c.result) << c.file;
        if (c.box) {
            EXPECT_EQ(box_text(box), c.box) << c.file;
        }
    }
    // A line longer than 254 characters ends the reading.
    Fixed box[4];
    // The percent sign and 300 letters make a line of 301 characters, so the good box on the next
    // line is not reached.
    EXPECT_EQ(box_of("%!PS\n%" + std::string(300, 'x') + "\n%%BoundingBox: 0 0 1 1\n", box), 10);
    FSSpec missing{};
    std::snprintf(missing.parentPath, sizeof missing.parentPath, "/nonexistent-folder");
    // The name is a length byte followed by its characters. A file that cannot be opened gives 1,
    // as distinct from the 10 of a file without a usable box.
    missing.name[0] = 1;
    missing.name[1] = 'x';
    EXPECT_EQ(getBoundingBox(&missing, box), 1);
}

TEST(PluginBoundingBox, NumbersStopWhereTheyEnd) {
    const char* text = "-0.00005 12.3456789x";
    const char* p = text;
    Fixed v = 1;
    ASSERT_TRUE(getfixed(&p, &v));
    // Only four decimals count, so -0.00005 is read as -0.0000, which is 0. The fifth digit still
    // has to be stepped over for the next number to be found.
    EXPECT_EQ(v, 0);
    skwhit_plugin(&p);
    ASSERT_TRUE(getfixed(&p, &v));
    // The fraction keeps 3456 and drops 789: 3456 times 65536 divided by 10000 is 22649 after
    // truncation, so the value is 786432 + 22649 = 809081. The dropped digits are still consumed,
    // which leaves p at the x.
    EXPECT_EQ(v, (12 << 16) + int32_t((int64_t(3456) << 16) / 10000));
    EXPECT_EQ(*p, 'x');
    const char* nothing = "-.";
    EXPECT_FALSE(getfixed(&nothing, &v));
    // The first text ends after 7 of the 14 characters to compare and gives 7; a match over the
    // whole count gives 0, whatever follows it.
    EXPECT_EQ(cmpstrn("%%Bound", "%%BoundingBox:", 14), 7);
    EXPECT_EQ(cmpstrn("%!PS-Adobe", "%!PS", 4), 0);
}

// ---- the script command

class PluginFilterScript : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        ASSERT_TRUE(init_parsing());
        run_services() = {};
        nfilters = 0;
    }
    void TearDown() override {
        run_services() = {};
        nfilters = 0;
        ScriptLibraryFile::TearDown();
    }
    // The line and its continuation lines made into a token.
    static std::vector<UInt8> Token(const std::string& line, const std::string& continuation) {
        std::string rest = continuation;
        // The length takes in the closing null, so the stream has a byte to give even when there
        // are no continuation lines.
        std::FILE* stream = fmemopen(rest.data(), rest.size() + 1, "r");
        init_scriptin_stream(stream);
        session_channel* c = token_start(0, 1);
        std::string text = line + "\r";
        char* p = text.data();
        char word[64];
        std::vector<UInt8> out;
        // getid takes the command word off the line and leaves p at the operands for proc_plugin,
        // and the data lines come from the stream set above. The bytes are copied out before the
        // channel is freed. If either call fails the result stays empty, which is how the tests
        // see a refusal.
        if (getid(&p, word, false) && proc_plugin(kScriptTextToToken, c, nullptr, &p, false)) out = written_bytes(c);
        clear_script_text_error();
        token_end(c);
        session_free(c);
        term_scriptin_stream();
        std::fclose(stream);
        return out;
    }
    static bool Handle(const std::vector<UInt8>& token, short mode) {
        session_channel r;
        open_reading_channel(r, token);
        token_header h{};
        bool ok = false;
        // The eight header bytes are read first because proc_plugin takes them as an argument of
        // their own and goes on in the channel behind them. If they cannot be read, the answer is
        // false without a call.
        if (!session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader))
            ok = proc_plugin(mode, &r, &h, nullptr, false);
        DisposeHandle(r.buffer);
        return ok;
    }
    static std::string Text(const std::vector<UInt8>& token) {
        char* out = nullptr;
        size_t n = 0;
        ochan = open_memstream(&out, &n);
        const bool ok = Handle(token, kScriptTokenToText);
        // open_memstream settles out and n only on a flush or close, so the stream is closed
        // before they are read. The buffer then belongs to this function, which frees it below.
        std::fclose(ochan);
        ochan = nullptr;
        std::string text = ok ? std::string(out, n) : "(failed)";
        std::free(out);
        return text;
    }
};

std::string hex_lines(const std::string& bytes) {
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 64) {
        out += "  hex_data  ";
        for (size_t i = at; i < bytes.size() && i < at + 64; ++i) {
            char two[3];
            // Where char is signed, a byte such as 0x80 would without the cast be widened with its
            // sign and come out as FF, the first two digits of FFFFFF80.
            std::snprintf(two, 3, "%2.2X", static_cast<unsigned char>(bytes[i]));
            out += two;
        }
        out += "\n";
    }
    return out;
}

TEST_F(PluginFilterScript, TheTwoFormsRoundTripWithShortAndLongLengths) {
    struct Case {
        long size;
        std::vector<UInt8> length_bytes;  // after the header
    };
    // The three short lengths are held in two bytes. 40000 is held as 0xFFFF followed by four
    // bytes, 0x00009C40, high byte first.
    const Case cases[] = {{0, {0, 0}}, {3, {0, 3}}, {64, {0, 64}}, {40000, {0xFF, 0xFF, 0, 0, 0x9C, 0x40}}};
    for (const Case& c : cases) {
        std::string data;
        for (long i = 0; i < c.size; ++i) data.push_back(char(i * 7 + 1));
        const std::string line = "plugin_filter \"Blur\" \"Soft Edge\" size " + std::to_string(c.size);
        const std::vector<UInt8> token = Token(line, hex_lines(data));
        ASSERT_FALSE(token.empty()) << c.size;
        // Eight header bytes, the length field, each name as a length byte and its characters made
        // even (Blur 5 to 6, Soft Edge exactly 10), and the data made even. Size 3 gives 8 + 2 + 6
        // + 10 + 4 = 30, and size 40000 gives 40030.
        const long padded = 8 + long(c.length_bytes.size()) + 6 + 10 + ((c.size + 1) & ~1L);
        ASSERT_EQ(long(token.size()), padded) << c.size;
        // The header's own length, high byte first in bytes 4 to 7, counts the whole token,
        // padding included.
        EXPECT_EQ(long((token[4] << 24) | (token[5] << 16) | (token[6] << 8) | token[7]), padded) << c.size;
        EXPECT_EQ((token[0] << 8) | token[1], kPluginFilterToken);
        EXPECT_TRUE(std::equal(c.length_bytes.begin(), c.length_bytes.end(), token.begin() + 8)) << c.size;
        const std::string text = Text(token);
        EXPECT_EQ(text, line + "\n" + hex_lines(data)) << c.size;
        if (c.size == 40000) {
            size_t lines = 0;
            for (size_t at = text.find("hex_data"); at != std::string::npos; at = text.find("hex_data", at + 1)) ++lines;
            EXPECT_EQ(lines, 625u);
        }
    }
}

TEST_F(PluginFilterScript, BadTextIsRefused) {
    const struct {
        const char* line;
        const char* continuation;
    } cases[] = {
        {"plugin_filter \"Blur\" \"Soft\" size 16000001", ""},
        {"plugin_filter \"Blur\" \"Soft\" size -1", ""},
        {"plugin_filter \"Blur\" \"Soft\" size 2", "  hex_data  0G\n"},
        {"plugin_filter \"Blur\" \"Soft\" size 2", ""},  // the data line is missing
        {"plugin_filter \"Blur\" \"Soft\" size 1", "  hex_data  0101\n"},
        {"plugin_filter \"Blur\" size 1", ""},
    };
    for (const auto& c : cases) EXPECT_TRUE(Token(c.line, c.continuation).empty()) << c.line;
    // A token whose length is too short for what it says it holds is refused, not read past.
    std::vector<UInt8> token = Token("plugin_filter \"Blur\" \"Soft\" size 4", "  hex_data  01020304\n");
    ASSERT_FALSE(token.empty());
    // The token is 8 + 2 + 6 + 6 + 4 = 26 bytes long. Taking 2 from the low byte of the header's
    // length makes it claim 24, while the size field still says 4 data bytes, of which only 2 are
    // then left.
    token[7] = UInt8(token[7] - 2);
    EXPECT_EQ(Text(token), "(failed)");
}

// The service functions below capture nothing, so they leave what they were given in these
// variables for the test to check.
std::vector<std::string> g_alert_texts;
void* g_parameters = nullptr;
std::string g_parameter_bytes;
int16_t g_item = 0, g_menu = 0;

TEST_F(PluginFilterScript, PlayingAFilterThatIsNotThereShowsTheStopAlertAndFreesNothing) {
    // nfilters is still 0 from SetUp, so no filter can be found. Alert 132 gets the item name
    // first and the submenu name second, the reverse of their order in the script line.
    run_services().stop_alert = [](short id, const unsigned char* first, const unsigned char* second) {
        g_alert_texts = {std::to_string(id), std::string(reinterpret_cast<const char*>(first + 1), first[0]),
                         std::string(reinterpret_cast<const char*>(second + 1), second[0])};
    };
    for (long size : {0L, 5L}) {
        g_alert_texts.clear();
        // The counter is a running total, so only its growth during this turn is compared.
        const long freed = my_handles_disposed();
        const std::vector<UInt8> token =
            Token("plugin_filter \"Blur\" \"Soft\" size " + std::to_string(size), hex_lines(std::string(size_t(size), 'z')));
        EXPECT_FALSE(Handle(token, kScriptPlay));
        EXPECT_EQ(g_alert_texts, (std::vector<std::string>{"132", "Soft", "Blur"}));
        // Only the handle of the data, when there was data.
        EXPECT_EQ(my_handles_disposed() - freed, size ? 1 : 0) << size;
    }
}

TEST_F(PluginFilterScript, PlayingFindsTheFilterBySubmenuAndItemAndHandsOverTheData) {
    nfilters = 2;
    // Submenus are numbered from 0 and items from 1. The menu number handed to the run is 60 plus
    // the submenu's index, so Blur and Soft are expected as menu 61, item 2, and Sharpen as menu
    // 60.
    run_services().filter_menu_title = [](int16_t index, unsigned char* title) {
        const char* t = index == 0 ? "Sharpen" : "Blur";
        title[0] = UInt8(std::strlen(t));
        std::memcpy(title + 1, t, title[0]);
        return true;
    };
    run_services().filter_item_text = [](int16_t, int16_t item, unsigned char* text) {
        const char* items[] = {"Hard", "Soft"};
        if (item < 1 || item > 2) return false;
        text[0] = UInt8(std::strlen(items[item - 1]));
        std::memcpy(text + 1, items[item - 1], text[0]);
        return true;
    };
    run_services().run_filter = [](int16_t item, int16_t menu, void* parameters) -> int16_t {
        g_item = item;
        g_menu = menu;
        g_parameters = parameters;
        g_parameter_bytes.clear();
        // The pointer value -1 stands for no data and must not be locked or freed. Any other value
        // is a handle that now belongs to the filter run, which copies the bytes out before it
        // disposes the handle.
        if (parameters != reinterpret_cast<void*>(intptr_t(-1))) {
            g_parameter_bytes.assign(static_cast<char*>(my_HLock(parameters)), 3);
            my_DisposeHandle(parameters);
        }
        return 0;
    };
    EXPECT_TRUE(Handle(Token("plugin_filter \"Blur\" \"Soft\" size 3", "  hex_data  414243\n"), kScriptPlay));
    EXPECT_EQ(g_item, 2);
    EXPECT_EQ(g_menu, 61);
    EXPECT_EQ(g_parameter_bytes, "ABC");
    EXPECT_TRUE(Handle(Token("plugin_filter \"Sharpen\" \"Hard\" size 0", ""), kScriptPlay));
    EXPECT_EQ(g_menu, 60);
    EXPECT_EQ(g_parameters, reinterpret_cast<void*>(intptr_t(-1)));
}

// ---- acquire and export

struct FormatPlugin {
    // The entry point is a plain function without an object, so what it records and what it is
    // told to do are kept in function-local statics. They outlive a test, and SetUp clears only
    // the list of selectors.
    static std::vector<std::string>& seen() {
        static std::vector<std::string> s;
        return s;
    }
    // What reading the file does to the new document; none when null.
    static std::function<void()>& reading() {
        static std::function<void()> f;
        return f;
    }
    static AIFileFormatMessage& last() {
        static AIFileFormatMessage m{};
        return m;
    }
    // At start-up it acquires the file format suite and adds one EPSF format that can read and
    // write, which the tests then pick as item 1 for both acquiring and exporting. On the go call
    // it copies the message before it runs reading(). Every selector is answered with no error.
    static AIErr entry(const char* selector, void* message) {
        seen().push_back(selector);
        auto* head = static_cast<AIPluginMessage*>(message);
        if (std::string(selector) == ai_selector::kStartup) {
            const void* suite = nullptr;
            head->basic->AcquireSuite("AI File Format Suite", 4, &suite);
            const AIPlatformAddFileFormatData data{FOUR_CHAR_CODE("EPSF")};
            static_cast<const AIFileFormatSuite*>(suite)->AddFileFormat(head->plugin_ref, L"Shapes", &data,
                                                                       kFileFormatRead | kFileFormatWrite, nullptr);
        } else if (std::string(selector) == ai_selector::kGoFileFormat) {
            last() = *static_cast<AIFileFormatMessage*>(message);
            if (reading()) reading()();
        }
        return kNoErr;
    }
};

class PluginFileRuns : public ::testing::Test {
protected:
    void SetUp() override {
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        forget_suite_rows_for_tests();
        reset_plugin_host_for_tests();
        plugin_services() = {};
        run_services() = {};
        // The plug-in's start-up handler acquires its suite through the basic suite, so this table
        // is filled before the plug-in is added.
        gBasicSuite = {zvtAcquireSuite, zvtReleaseSuite};
        registration = std::make_unique<AI_Integrated_Plugin>(FormatPlugin::entry);
        registration->Add();
        FormatPlugin::seen().clear();
    }
    void TearDown() override {
        run_services() = {};
        reset_plugin_host_for_tests();
        CloseResFile(file);
        forget_suite_rows_for_tests();
    }
    ResFileRefNum file = kResFileNotOpened;
    std::unique_ptr<AI_Integrated_Plugin> registration;
    TestTempFolder tmp;
};

int32_t g_width = 0, g_height = 0;
std::vector<OSType> g_types;
std::string g_chosen_folder;
std::vector<std::string> g_notes;

TEST_F(PluginFileRuns, AcquireMakesADocumentOfTheBoundingBoxAndExportWritesTheFront) {
    std::ofstream(tmp.path() + "/page.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n";
    std::ofstream(tmp.path() + "/plain.txt") << "hello\n";
    g_chosen_folder = tmp.path();
    // Static, so that a function without captures can read it; the test changes it later to choose
    // the second file.
    static const char* chosen_name = "page.eps";
    run_services().choose_file_to_open = [](const unsigned char*, const OSType* types, FSSpec* out) {
        g_types.assign(types, types + 2);
        std::snprintf(out->parentPath, sizeof out->parentPath, "%s", g_chosen_folder.c_str());
        out->name[0] = UInt8(std::strlen(chosen_name));
        std::memcpy(out->name + 1, chosen_name, out->name[0]);
        return true;
    };
    run_services().new_document = [](int32_t w, int32_t h) {
        g_width = w;
        g_height = h;
        return true;
    };
    run_services().note_alert = [](short id, const std::string& text) { g_notes.push_back(std::to_string(id) + " " + text); };
    plugin_services().index_string = [](short list, short index) {
        return list == 27 && index == 13 ? std::string("No bounding box in %s.") : std::string("Export as:");
    };

    EXPECT_EQ(invoke_AIacquire(1, 0), kNoErr);
    // The document is 20 larger than the box each way: 612 + 20 and 792 + 20.
    EXPECT_EQ(g_width, 632);
    EXPECT_EQ(g_height, 812);
    EXPECT_EQ(g_types, (std::vector<OSType>{FOUR_CHAR_CODE("EPSF"), FOUR_CHAR_CODE("TEXT")}));
    EXPECT_EQ(FormatPlugin::last().option, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(FormatPlugin::last().file.name + 1), 8), "page.eps");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(gFileSpec.name + 1), gFileSpec.name[0]), "");

    chosen_name = "plain.txt";
    g_width = 0;
    // plain.txt holds no box, so the run stops before a document is made: g_width keeps the 0 set
    // above, and the alert shows string 13 of list 27 with the file's name in place of %s.
    EXPECT_EQ(invoke_AIacquire(1, 0), kUserStopErr);
    EXPECT_EQ(g_width, 0);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"6 No bounding box in plain.txt."}));
    EXPECT_EQ(invoke_AIacquire(3, 0), -1);

    // Export: only into the front document's window.
    static int front = 0;
    run_services().front_window = [] { return front; };
    run_services().choose_file_to_save = [](const std::string& prompt, const unsigned char*, OSType type, FSSpec* out) {
        EXPECT_EQ(prompt, "Export as:");
        EXPECT_EQ(type, FOUR_CHAR_CODE("EPSF"));
        out->name[0] = 3;
        std::memcpy(out->name + 1, "out", 3);
        return true;
    };
    // The window that succeeds comes last, so that the message and gSaveAsSpec checked after the
    // loop are those its export left.
    for (const auto& [window, result] : std::vector<std::pair<int, AIErr>>{{0, kUserStopErr}, {2, kUserStopErr},
                                                                           {3, kNoDocumentErr}, {1, kNoErr}}) {
        front = window;
        FormatPlugin::last() = {};
        EXPECT_EQ(invoke_AIexport(1, 0), result) << window;
    }
    EXPECT_EQ(FormatPlugin::last().option, 2);
    EXPECT_EQ(gSaveAsSpec.name[0], 3);
    EXPECT_EQ(invoke_plugin(7, 1, 0, nullptr), 1);
}

// What the reader built through the suites comes out with its bounds: every shape, at any depth,
// and each group around its members.
TEST_F(PluginFileRuns, AnAcquiredDocumentsShapesAndGroupsGetTheirBounds) {
    // The tile manager is ended and set up again once the memory size is set, so that it does not
    // go on from the state an earlier test left.
    TestSetPhysicalMemorySize(256L << 20);
    ITileManager::finalize();
    ASSERT_TRUE(ITileManager::instance()->init_tiles());
    std::ofstream(tmp.path() + "/page.eps") << "%!PS\n%%BoundingBox: 0 0 100 80\n";
    g_chosen_folder = tmp.path();
    run_services().choose_file_to_open = [](const unsigned char*, const OSType*, FSSpec* out) {
        std::snprintf(out->parentPath, sizeof out->parentPath, "%s", g_chosen_folder.c_str());
        out->name[0] = 8;
        std::memcpy(out->name + 1, "page.eps", 8);
        return true;
    };
    run_services().new_document = [](int32_t w, int32_t h) {
        // make_picture takes the height before the width, the other way round from new_document.
        // The picture becomes main_buffer, to which the reader below appends its shapes.
        canvas::main_buffer = make_picture(short(h), short(w), TKVStringUTF8(""), 0xFFFFFFFFu, false);
        return canvas::main_buffer != nullptr;
    };
    // The reader's shapes, left with the bounds they were made with.
    FormatPlugin::reading() = [] {
        const Rect stale{0, 0, 1, 1};
        cruiser_group* g = make_empty_cruiser_group(&stale, TKVStringUTF8("group"));
        shape* inside = shape_maker::Polygon({{10, 20}, {30, 20}, {30, 50}});
        shape* top = shape_maker::Polygon({{60, 5}, {90, 5}, {90, 15}});
        // Both shapes get a 1 by 1 box that fits neither, so the bounds checked below have to come
        // from the acquire run.
        for (shape* s : {inside, top}) s->bounds = stale;
        g->AppendChild(inside);
        canvas::main_buffer->AppendChild(g);
        canvas::main_buffer->AppendChild(top);
    };
    EXPECT_EQ(invoke_AIacquire(1, 0), kNoErr);
    // The function is kept in a static and would otherwise run again in later tests.
    FormatPlugin::reading() = nullptr;
    canvas* doc = canvas::main_buffer;
    ASSERT_NE(doc, nullptr);
    // The children hang in a ring on the parent's link: next is the first child, here the group,
    // and previous the last, here top.
    auto* g = static_cast<cruiser_group*>(cruiser::FromLink(doc->children.next));
    cruiser* inside = cruiser::FromLink(g->children.next);
    cruiser* top = cruiser::FromLink(doc->children.previous);
    // The bounds may be wider than the points, which span x 10 to 30 and y 20 to 50, but not
    // narrower. The group has one member, so its bounds have to equal that member's exactly.
    EXPECT_LE(inside->bounds.left, 10);
    EXPECT_GE(inside->bounds.right, 30);
    EXPECT_LE(inside->bounds.top, 20);
    EXPECT_GE(inside->bounds.bottom, 50);
    EXPECT_TRUE(g->bounds.top == inside->bounds.top && g->bounds.left == inside->bounds.left &&
                g->bounds.bottom == inside->bounds.bottom && g->bounds.right == inside->bounds.right);
    EXPECT_LE(top->bounds.left, 60);
    EXPECT_GE(top->bounds.right, 90);
    // The picture is disposed while the tile manager is still up, and main_buffer is cleared so
    // that it does not point at a disposed picture.
    dispose_picture(doc);
    canvas::main_buffer = nullptr;
    ITileManager::instance()->cleanupTiles();
    ITileManager::finalize();
    TestSetPhysicalMemorySize(-1);
}

}  // namespace
