// The built-in Brightness and Contrast and Equalize modules opened into this program, which
// carries the host's services, and driven through their entry points by a host of fakes: the
// selector dispatch, a refused suite, the globals across unload and reload, the tables their
// renders make from big-endian records, and the update rectangle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/app/builtin/FakeLayerHost.h"

namespace {

using namespace fake_layer_host;

struct BuiltinLayers : ::testing::Test {
    Host h;
    void* globals = nullptr;
    void SetUp() override { host = &h; }
    void TearDown() override {
        if (h.pack) DisposeHandle(h.pack);
        free_held_blocks();
        host = nullptr;
    }
    AIErr send(AIPluginMain entry, const char* selector) { return send(entry, selector, &h.layer); }
    AIErr send(AIPluginMain entry, const char* selector, void* layer) {
        PFloaterMessage m{};
        m.d.globals = globals;
        m.d.basic = &kBasic;
        m.layer = layer;
        const AIErr e = entry(selector, &m);
        globals = m.d.globals;
        return e;
    }
    // Start-up and the unload after it, as the host sends them.
    AIErr start(AIPluginMain entry) {
        const AIErr e = send(entry, ai_selector::kStartup);
        send(entry, ai_selector::kUnload);
        return e;
    }
    void set_record(const std::vector<UInt8>& bytes) {
        if (h.pack) DisposeHandle(h.pack);
        h.pack = NewHandle(Size(bytes.size()));
        std::memcpy(*h.pack, bytes.data(), bytes.size());
    }
    // The render's output of row 0: the table, since column c carries level c in red and blue.
    std::vector<int> rendered_table(AIPluginMain entry) {
        send(entry, ai_selector::kReload);
        EXPECT_EQ(send(entry, ai_selector::kFloaterRender), kNoErr);
        send(entry, ai_selector::kUnload);
        std::vector<int> t;
        for (int c = 0; c < 256; ++c) {
            const uint32_t p = h.out[size_t(c)];
            EXPECT_EQ(p >> 24, 0u) << "the top byte is cleared";
            EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF) << "red and blue share the table";
            t.push_back(int(p & 0xFF));
        }
        return t;
    }
};

std::vector<UInt8> bc_record(Fixed brightness, Fixed contrast) {
    std::vector<UInt8> r(12, 0);
    for (int i = 0; i < 4; ++i) {
        r[size_t(i)] = UInt8(UInt32(brightness) >> (24 - 8 * i));
        r[size_t(4 + i)] = UInt8(UInt32(contrast) >> (24 - 8 * i));
    }
    r[9] = r[11] = 100;  // the dialog's left and top, big-endian
    return r;
}

std::vector<UInt8> eq_record(int black, int white, int position) {
    return {UInt8(black >> 8), UInt8(black), UInt8(white >> 8), UInt8(white), 0, 0, 0x80, 0,
            UInt8(position >> 8), UInt8(position), 0, 100, 0, 100, 0, 0};
}

TEST_F(BuiltinLayers, StartUpAcquiresTheSuitesAndRegistersItsMenuItem) {
    SetUIItemString("Plugins|Brightness_and_Contrast", L"Brightness and Contrast");
    for (const char* name : {"BrightnessContrast", "Equalize"}) {
        SCOPED_TRACE(name);
        AIPluginMain entry = open_module(name);
        ASSERT_NE(entry, nullptr);
        h.items.clear();
        h.acquired.clear();
        globals = nullptr;
        EXPECT_EQ(start(entry), kNoErr);
        const std::vector<std::string> table{"AI Block Suite", "ZVT Plugin Floater Suite", "ZVT Picture Suite",
                                             "AI ZVT User Suite"};
        // Brightness and Contrast acquires around every call as well as at start-up.
        std::vector<std::string> expected = table;
        if (std::string(name) == "BrightnessContrast") expected.insert(expected.begin(), table.begin(), table.end());
        EXPECT_EQ(h.acquired, expected);
        ASSERT_EQ(h.items.size(), 1u);
        const std::string id(reinterpret_cast<const char*>(h.items[0].identifier + 1), h.items[0].identifier[0]);
        EXPECT_EQ(id, std::string(name) == "Equalize" ? "ZVT WNL Equalize Floater" : "ZVT WNL Brightness and Contrast");
        if (std::string(name) == "BrightnessContrast") {
            EXPECT_EQ(std::wstring(h.items[0].name), L"Brightness and Contrast");
        }
        EXPECT_NE(globals, nullptr) << "the unload hands the host the globals block";
    }
}

TEST_F(BuiltinLayers, ARefusedSuiteEndsStartUpWithTheHostsWordAndRegistersNothing) {
    for (const char* name : {"BrightnessContrast", "Equalize"}) {
        SCOPED_TRACE(name);
        AIPluginMain entry = open_module(name);
        ASSERT_NE(entry, nullptr);
        h.items.clear();
        h.refused = "ZVT Picture Suite";
        EXPECT_EQ(send(entry, ai_selector::kStartup), kSuiteNotFoundErr);
        EXPECT_TRUE(h.items.empty());
        h.refused.clear();
    }
}

TEST_F(BuiltinLayers, SelectorsAreMatchedExactlyAndUnknownOnesDoNothing) {
    AIPluginMain entry = open_module("BrightnessContrast");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(start(entry), kNoErr);
    set_record(bc_record(20000, 0));
    h.items.clear();
    for (const char* s : {"ai startup plug-in", "AI Startup Plug-in ", "Plugin Floater Render ", "AI About Plug-in",
                          "Something Else"}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(send(entry, s), kNoErr);
    }
    EXPECT_TRUE(h.items.empty()) << "no near miss started the plug-in again";
    EXPECT_EQ(h.out[0], 0xDEADBEEFu) << "no near miss rendered";
    EXPECT_EQ(send(entry, ai_selector::kFloaterOptions, nullptr), kBadParameterErr) << "Options needs a layer";
}

TEST_F(BuiltinLayers, TheGlobalsBlockOutlivesUnloadAndReload) {
    AIPluginMain entry = open_module("Equalize");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(start(entry), kNoErr);
    void* block = globals;
    // Equalize keeps its suites in the block: a reload with no basic suite still renders.
    set_record(eq_record(0, 255, 86));
    PFloaterMessage m{};
    m.d.globals = block;
    m.layer = &h.layer;
    entry(ai_selector::kReload, &m);
    EXPECT_EQ(entry(ai_selector::kFloaterRender, &m), kNoErr);
    entry(ai_selector::kUnload, &m);
    EXPECT_EQ(m.d.globals, block);
    EXPECT_EQ(h.out[128] & 0xFF, 128u);
}

TEST_F(BuiltinLayers, BrightnessAndContrastTablesMatchHandWorkedValues) {
    AIPluginMain entry = open_module("BrightnessContrast");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(start(entry), kNoErr);
    set_record(bc_record(0, 0));
    std::vector<int> t = rendered_table(entry);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[size_t(i)], i) << "0, 0 is the identity";
    // Contrast ln 2 (e^c = 2, brightness 0): (2x)^2 / 2 below the middle, 1 - (2 - 2x)^2 / 2 above.
    set_record(bc_record(0, 45426));
    t = rendered_table(entry);
    EXPECT_EQ(t[64], 32);
    EXPECT_EQ(t[192], 224);
    EXPECT_NEAR(t[128], 128, 1);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
    // The extremes keep the ends and the middle where they are, and stay monotone.
    for (Fixed c : {-90832, 90832}) {
        set_record(bc_record(0, c));
        t = rendered_table(entry);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[255], 255);
        EXPECT_NEAR(t[128], 128, 1);
        for (int i = 1; i < 256; ++i) EXPECT_GE(t[size_t(i)], t[size_t(i - 1)]);
    }
    // Stored values beyond the sliders' range are taken at its ends.
    set_record(bc_record(-90832, 90832));
    const std::vector<int> at_limits = rendered_table(entry);
    set_record(bc_record(INT32_MIN, INT32_MAX));
    EXPECT_EQ(rendered_table(entry), at_limits);
    // Positive brightness lifts the middle tones.
    set_record(bc_record(45426, 0));
    EXPECT_GT(rendered_table(entry)[128], 150);
}

TEST_F(BuiltinLayers, EqualizeTablesAndUnsoundRecords) {
    AIPluginMain entry = open_module("Equalize");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(start(entry), kNoErr);
    set_record(eq_record(0, 255, 86));
    std::vector<int> t = rendered_table(entry);
    EXPECT_EQ(t[128], 128);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
    set_record(eq_record(100, 101, 86));
    t = rendered_table(entry);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[size_t(i)], i <= 100 ? 0 : 255) << i;
    // Points outside the table or out of order show the picture beneath unchanged.
    const std::vector<std::vector<UInt8>> unsound = {eq_record(200, 100, 0), eq_record(-5, 255, 0),
                                                     eq_record(0, 300, 0), eq_record(40, 40, 0),
                                                     eq_record(0, 255, 30000)};
    for (size_t k = 0; k < unsound.size(); ++k) {
        SCOPED_TRACE(k);
        set_record(unsound[k]);
        t = rendered_table(entry);
        if (k == 4) {
            // A thumb beyond the track is taken at its end: still a sound table.
            EXPECT_EQ(t[255], 255);
            continue;
        }
        for (int i = 0; i < 256; ++i) ASSERT_EQ(t[size_t(i)], i);
    }
    // A record cut short renders the picture beneath unchanged too.
    set_record(std::vector<UInt8>(5, 0xFF));
    t = rendered_table(entry);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[size_t(i)], i);
}

TEST_F(BuiltinLayers, TheUpdateRectangleIsTheChangeWithinTheLayer) {
    AIPluginMain entry = open_module("BrightnessContrast");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(start(entry), kNoErr);
    struct Case {
        PFloaterRect changed, expected;
    };
    const Case cases[] = {{{1, -5, 2, 10}, {1, 0, 2, 10}},
                          {{-3, 250, 9, 300}, {0, 250, kRows, kColumns}},
                          {{10, 0, 20, 5}, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        PFloaterUpdateMessage m{};
        m.d.basic = &kBasic;
        m.d.globals = globals;
        m.layer = &h.layer;
        m.changed = &c.changed;
        PFloaterRect out{-1, -1, -1, -1};
        m.update = &out;
        EXPECT_EQ(entry(ai_selector::kFloaterUpdateRect, &m), kNoErr);
        EXPECT_EQ(std::memcmp(&out, &c.expected, sizeof out), 0)
            << out.top << "," << out.left << "," << out.bottom << "," << out.right;
    }
}

}  // namespace
