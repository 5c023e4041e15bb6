/*
 * Drives the host side of brush plug-ins with a scripted plug-in and scripted pen input. One
 * fixture registers brushes through the plug-in's start-up message, changes the global bdef and
 * checks which lock, pack and unpack messages come back. A second fixture, built on it, replaces
 * the sample source of the stroke loop with a queue, so that the points given to the callbacks can
 * be compared with worked values. The last test leaves that queue out and feeds tablet packets
 * through a real window instead. Hooks and callbacks are plain functions without context, so test
 * state reaches them through global or static pointers that must be set before use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "core/tablet/KVTablet.h"
#include "platform/events/Events.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginBrushes.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/Suites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/SourceTree.h"

namespace {

const unsigned char* id(const char* pascal) { return reinterpret_cast<const unsigned char*>(pascal); }

// The value-initialised struct leaves zeros after the name. The identifier is a Pascal string: its
// first byte gives the length, so "\x06relief" copies seven bytes.
AddBrushData brush_data(const wchar_t* name, const char* pascal, int32_t options) {
    AddBrushData d{};
    std::wcsncpy(d.name, name, 127);
    std::memcpy(d.identifier, pascal, size_t(pascal[0]) + 1);
    d.options = options;
    return d;
}

// A brush plug-in that registers the test's brushes, keeps the selectors it is sent, answers
// Pack with the test's string and keeps what Unpack brought.
struct BrushPlugin {
    std::vector<AddBrushData> brushes;
    std::vector<std::string> seen;
    std::string pack_answer;
    std::string unpacked;
    // The host calls entry as a plain function, so the instance it works on is kept here. It must
    // be set before any message arrives; entry uses it without a null check.
    static BrushPlugin*& current() {
        static BrushPlugin* p = nullptr;
        return p;
    }
    static AIErr entry(const char* selector, void* message) {
        BrushPlugin* p = current();
        auto* head = static_cast<AIPluginMessage*>(message);
        const std::string s = selector;
        // Noted before the selector is handled, so the start-up message is recorded too; Start
        // empties the list afterwards.
        p->seen.push_back(s);
        if (s == ai_selector::kStartup) {
            const void* suite = nullptr;
            // Without the suite no brush is registered and the plug-in still reports success; a
            // test sees this in its count of brushes.
            if (head->basic->AcquireSuite("ZVT Go Plugin Brush", 2, &suite) != kNoErr) return kNoErr;
            for (const AddBrushData& d : p->brushes)
                static_cast<const AIBrushSuite*>(suite)->add_brush(head->plugin_ref, &d);
        } else if (s == ai_selector::kBrushPack) {
            auto* m = static_cast<PluginBrushDataMessage*>(message);
            // The length goes into one byte, so an answer can have at most 255 characters. The
            // text follows without a terminator.
            m->data[0] = UInt8(p->pack_answer.size());
            std::memcpy(m->data + 1, p->pack_answer.data(), p->pack_answer.size());
        } else if (s == ai_selector::kBrushUnpack) {
            auto* m = static_cast<PluginBrushDataMessage*>(message);
            // Built from the length byte and not up to a terminator, so zero bytes in the data
            // survive.
            p->unpacked.assign(reinterpret_cast<char*>(m->data + 1), m->data[0]);
        }
        return kNoErr;
    }
    std::string locks() const {
        std::string out;
        for (const std::string& s : seen)
            if (s == ai_selector::kLock || s == ai_selector::kUnlock) out += (out.empty() ? "" : ", ") + s;
        return out;
    }
};

class PluginBrushes : public ::testing::Test {
protected:
    void SetUp() override {
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        forget_suite_rows_for_tests();
        reset_plugin_host_for_tests();
        // Starts with empty hooks, because a test may install some that write into its own local
        // variables.
        plugin_services() = {};
        gBasicSuite = {zvtAcquireSuite, zvtReleaseSuite};
        // The tests change the global brush definition, so a full copy is kept for TearDown.
        // Method 2 with stroke type 0 selects no plug-in brush.
        saved = std::make_unique<BrushDefinition>(bdef);
        bdef.pen_type = 2;
        bdef.stroke_type = 0;
        BrushPlugin::current() = &plugin;
    }
    void TearDown() override {
        BrushPlugin::current() = nullptr;
        bdef = *saved;
        reset_plugin_host_for_tests();
        CloseResFile(file);
        forget_suite_rows_for_tests();
    }
    // The brush list has to be in place before Add, because the start-up message reads it. The
    // messages seen up to then are dropped, so tests see just their own.
    void Start(std::vector<AddBrushData> brushes) {
        plugin.brushes = std::move(brushes);
        registration = std::make_unique<AI_Integrated_Plugin>(BrushPlugin::entry);
        registration->Add();
        plugin.seen.clear();
    }
    // Reads the first module in the queue, which is enough as the tests register one plug-in. An
    // empty queue gives -1, distinct from a module with no locks.
    int32_t lock_count() const {
        return emptyqueue(&code_modules) ? -1 : reinterpret_cast<code_module*>(code_modules.next)->lock_count;
    }
    ResFileRefNum file = kResFileNotOpened;
    BrushPlugin plugin;
    std::unique_ptr<AI_Integrated_Plugin> registration;
    std::unique_ptr<BrushDefinition> saved;
};

TEST_F(PluginBrushes, TheCurrentVariantsBrushIsLockedUntilAnotherIsCurrent) {
    // Methods are numbered from 100 and stroke types from 10 in order of registration: Relief is
    // 100, Liquid 101 and Rope 10.
    Start({brush_data(L"Relief", "\x06relief", kBrushIsMethod), brush_data(L"Liquid", "\x06liquid", kBrushIsMethod),
           brush_data(L"Rope", "\x04rope", kBrushIsStrokeType)});
    ASSERT_EQ(countqueue(&plugin_brushes), 3);
    EXPECT_TRUE(plugin_brush_is_loaded(id("\x06liquid")));
    EXPECT_FALSE(plugin_brush_is_loaded(id("\x05liqui")));

    struct Step {
        short method, stroke_type;
        const char* locks;   // sent by this change
        const char* active;  // identifier of the active brush, or null
        int32_t lock_count;  // of the plug-in afterwards
    };
    // The steps build on one another, as the locks sent depend on the brush the step before left
    // active. Going from 100 to 101 therefore unlocks first and then locks, and the count stays at
    // 1.
    const Step steps[] = {
        {100, 0, "AI Lock Plug-in", "relief", 1},
        {100, 0, "", "relief", 1},  // the same brush: nothing
        {101, 0, "AI Unlock Plug-in, AI Lock Plug-in", "liquid", 1},
        {2, 12, "AI Unlock Plug-in", nullptr, 0},  // no stroke-type brush numbered 12
        {2, 10, "AI Lock Plug-in", "rope", 1},
        {2, 0, "AI Unlock Plug-in", nullptr, 0},
    };
    for (const Step& s : steps) {
        plugin.seen.clear();
        bdef.pen_type = s.method;
        bdef.stroke_type = s.stroke_type;
        update_plugin_brushes();
        EXPECT_EQ(plugin.locks(), s.locks) << s.method << " " << s.stroke_type;
        EXPECT_EQ(lock_count(), s.lock_count) << s.method << " " << s.stroke_type;
        if (s.active) {
            ASSERT_NE(plugin_brush_pcp, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(plugin_brush_pcp->identifier + 1),
                                  plugin_brush_pcp->identifier[0]),
                      s.active);
        } else {
            EXPECT_EQ(plugin_brush_pcp, nullptr);
        }
    }

    EXPECT_TRUE(set_plugin_brush_by_identifier(id("\x06liquid")));
    EXPECT_EQ(bdef.pen_type, 101);
    EXPECT_TRUE(plugin_brush_is_active());
    EXPECT_FALSE(set_plugin_brush_by_identifier(id("\x04rope")));  // a stroke type, no method
    // set_brush_type works on the definition it is given, so a copy with another stroke type is
    // passed and must come back with Rope's 10.
    BrushDefinition v = bdef;
    v.stroke_type = 11;
    EXPECT_TRUE(set_brush_type(id("\x04rope"), &v));
    EXPECT_EQ(v.stroke_type, 10);
}

TEST_F(PluginBrushes, AVariantKeepsPackedDataOf44CharactersAtMost) {
    Start({brush_data(L"Relief", "\x06relief", kBrushIsMethod | kBrushKeepsData)});
    bdef.pen_type = 100;
    update_plugin_brushes();
    // Empty, exactly the limit, one past it, and the longest answer the length byte can state.
    for (size_t length : {size_t(0), size_t(44), size_t(45), size_t(255)}) {
        BrushDefinition v = bdef;
        std::memset(v.private_data, 0, sizeof v.private_data);
        // A marker that tells whether the save replaced the data. The identifier and flags are
        // emptied as well, so that the checks below see what the save itself filled in.
        v.private_data[0] = 'k';
        v.identifier[0] = 0;
        v.pen_control_flags = 0;
        plugin.pack_answer = std::string(length, 'x');
        plugin_brush_variant_save(&v);
        EXPECT_TRUE(v.pen_control_flags & kPenControlPluginBrush);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(v.identifier + 1), v.identifier[0]), "relief");
        const std::string kept(reinterpret_cast<char*>(v.private_data), length == 44 ? 44 : 1);
        if (length == 44) {
            EXPECT_EQ(kept, std::string(length, 'x')) << "44 bytes fill the field as they always did";
        } else if (length > 44) {
            EXPECT_EQ(kept, "k") << "a longer answer leaves the data as it was: " << length;
        }
        // What was kept goes back to the plug-in as it was packed.
        plugin.unpacked = "?";
        plugin_brush_variant_load(&v);
        // For 45 or 255 characters the packed answer was not kept, so the plug-in gets the old
        // marker back and not a shortened answer.
        EXPECT_EQ(plugin.unpacked, length <= 44 ? std::string(length, 'x') : "k") << length;
    }
}

TEST_F(PluginBrushes, AVariantKeepsDataHoldingZeroBytesWholeAndReadsOlderVariants) {
    Start({brush_data(L"Relief", "\x06relief", kBrushIsMethod | kBrushKeepsData)});
    bdef.pen_type = 100;
    update_plugin_brushes();
    using namespace std::string_literals;
    // The s suffix keeps the full length of literals with zero bytes in them; as plain C strings
    // the first would be empty and the second just "ab". Trailing zeros, zeros alone and no data
    // at all must also come back with their exact length.
    for (const std::string& data : {"\0\0\x03"s, "ab\0cd"s, "xyz\0\0"s, std::string(43, '\0'), ""s}) {
        BrushDefinition v = bdef;
        plugin.pack_answer = data;
        plugin_brush_variant_save(&v);
        // Through a variant file and back.
        std::stringstream file;
        v.save_to_XML(file, false);
        // A fresh definition, so whatever is unpacked afterwards has come through the written
        // text.
        BrushDefinition read;
        ASSERT_TRUE(read.open_from_XML(file, "variant")) << data.size();
        plugin.unpacked = "?";
        plugin_brush_variant_load(&read);
        EXPECT_EQ(plugin.unpacked, data) << data.size();
    }
    // A variant written before keeps its characters zero-padded: they go back as they were.
    BrushDefinition older = bdef;
    // With res_type 0 the data is taken as characters ending at the zero padding, so five
    // characters come back and not the whole field.
    older.res_type = 0;
    std::memset(older.private_data, 0, sizeof older.private_data);
    std::memcpy(older.private_data, "older", 5);
    plugin_brush_variant_load(&older);
    EXPECT_EQ(plugin.unpacked, "older");
}

TEST_F(PluginBrushes, ABrushWithoutIdentifierIsRefusedAndEnablesAreNoted) {
    std::vector<std::pair<int32_t, std::string>> notes;
    // The hooks can't capture, so they reach the local lists through static pointers.
    static auto* g = &notes;
    plugin_services().note_alert = [](int32_t code, const std::string& text) { g->push_back({code, text}); };
    plugin_services().index_string = [](short, short) { return std::string("%s is not there yet."); };
    std::vector<std::string> reports;
    static auto* r = &reports;
    plugin_services().report_error = [](const std::string& text) { r->push_back(text); };
    // A length byte of zero makes the identifier empty while the name is still set, so the refusal
    // rests on the identifier alone.
    AddBrushData unnamed = brush_data(L"Nameless", "\x00", kBrushIsMethod);
    Start({unnamed});
    EXPECT_EQ(countqueue(&plugin_brushes), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "floater/brush plugin missing identifier");
    const AIBrushSuite* s = zvtBrushInit();
    ASSERT_NE(s, nullptr);
    // The call reports success to the plug-in although it does nothing; the missing function shows
    // up just in the note, whose %s is filled with the function's name.
    EXPECT_EQ(s->zvtSetBrushEnables(nullptr, 3), kNoErr);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].first, kNotImplementedErr);
    EXPECT_EQ(notes[0].second, "SetBrushEnables is not there yet.");
}

// The stroke loop over scripted samples: each sample is a window point the document sees at
// the same place.
struct Samples {
    // The queue and next feed the stroke loop; the other members record what it calls back with
    // and how often.
    std::vector<BrushSavePnt> queue;
    size_t next = 0;
    std::vector<BrushSavePnt> firsts, nexts;
    int ends = 0, ups = 0;
};
Samples* g_samples = nullptr;

class PluginBrushTrack : public PluginBrushes {
protected:
    void SetUp() override {
        PluginBrushes::SetUp();
        g_samples = &samples;
        plugin_brush_services& s = brush_plugin_services();
        s.enter_document = [](void* d) { return d != nullptr; };
        // The stroke ends when the queue is used up, which stands for lifting the pen. next_sample
        // reads without a bounds check and relies on this being asked first.
        s.samples_go_on = [] { return g_samples->next < g_samples->queue.size(); };
        s.next_sample = [](BrushSavePnt* p) {
            *p = g_samples->queue[g_samples->next++];
            return true;
        };
        s.samples_up = [] { ++g_samples->ups; };
        s.samples_down = [](Point, uint32_t) {};
    }
    void TearDown() override {
        g_samples = nullptr;
        PluginBrushes::TearDown();
    }
    AIErr Track(std::vector<BrushSavePnt> points) {
        samples.queue = std::move(points);
        EventRecord event{};
        int document = 0;
        // The document is the address of a local int: the enter_document hook installed here
        // merely checks that it isn't null.
        return track(
            &event, &document, [](BrushSavePnt* p, UInt16) { g_samples->firsts.push_back(*p); },
            [](BrushSavePnt* p) { g_samples->nexts.push_back(*p); }, [] { ++g_samples->ends; });
    }
    Samples samples;
};

// Takes whole pixels and shifts them to 16.16; the default pressure is half of 0x10000.
BrushSavePnt at(SInt32 x, SInt32 y, SInt32 time, SInt32 pressure = 0x8000) {
    return BrushSavePnt{x << 16, y << 16, time, pressure, 0, 0, 0, 0};
}

TEST_F(PluginBrushTrack, APenLiftedBeforeASecondSampleGivesOneFirstOneNextAndTheEnd) {
    // The second sample is too near and too soon to be taken.
    ASSERT_EQ(Track({at(10, 10, 100), at(11, 11, 101)}), kNoErr);
    ASSERT_EQ(samples.firsts.size(), 1u);
    ASSERT_EQ(samples.nexts.size(), 1u);
    EXPECT_EQ(samples.nexts[0].h, samples.firsts[0].h);
    EXPECT_EQ(samples.nexts[0].time, 100);
    EXPECT_EQ(samples.ends, 1);
    EXPECT_EQ(samples.ups, 1);
    int document = 0;
    (void)document;
    EXPECT_EQ(track(nullptr, nullptr, nullptr, nullptr, nullptr), kNoDocumentErr);
}

TEST_F(PluginBrushTrack, TheMiddleOfThreePointsIsSmoothedTowardsTheChordWhenNearIt) {
    struct Case {
        SInt32 middle_y;  // A (0, 0), B (20, y), C (40, 0)
        bool moved;
    };
    // The chord from A to C lies on y 0, so the middle point's distance from it is the size of y:
    // 4 is smoothed and 5 is not.
    for (const Case c : {Case{4, true}, Case{5, false}, Case{-4, true}, Case{30, false}}) {
        // All cases share one Samples object, so the queue position and recorded points are
        // cleared before each stroke.
        samples = {};
        ASSERT_EQ(Track({at(0, 0, 0, 0x4000), at(20, c.middle_y, 10, 0x8000), at(40, 0, 30, 0x10000)}), kNoErr);
        ASSERT_EQ(samples.nexts.size(), 2u) << c.middle_y;
        const BrushSavePnt& b = samples.nexts[0];
        EXPECT_EQ(b.h, 20 << 16);
        // Smoothing weighs the points 1, 2, 1 and divides by 4: for y 4 that is (0 + 8 + 0) / 4 =
        // 2 pixels. Horizontally (0 + 40 + 40) / 4 leaves 20.
        EXPECT_EQ(b.v, c.moved ? (2 * c.middle_y << 16) >> 2 : c.middle_y << 16) << c.middle_y;
        // Time and pressure are averaged whether or not the point moves: 50 >> 2 is 12, and the
        // pressure comes to 0x9000.
        EXPECT_EQ(b.time, (0 + 20 + 30) >> 2);
        EXPECT_EQ(b.pressure, (0x4000 + 0x10000 + 0x10000) >> 2);
        EXPECT_EQ(samples.nexts[1].h, 40 << 16);  // the newest point ends the stroke
    }
}

// Without sample hooks the stroke loop reads the tablet's packets through the point spooler. The
// press record's point is global, as an event's is; the tablet must be asked for that same global
// point, and the stroke's points come back in the document window's coordinates.
class PressedTablet : public TKVTablet {
public:
    PressedTablet() {
        mHasTablet = true;
        mPressureLevels = 1024;
    }
    // Accepts the press at exactly one point and keeps each point it was asked for, so a caller
    // passing window coordinates is both refused and visible in the list. Point holds v before h,
    // hence the swap.
    bool SyncOSMouseDown(long, long h, long v) override {
        asked.push_back(Point{short(v), short(h)});
        return h == press.h && v == press.v;
    }
    // Packets are handed out in order; false after the last one means there are no more.
    bool ReadPacket(TKVTabletPacket& packet) override {
        if (next >= packets.size()) return false;
        packet = packets[next++];
        return true;
    }
    bool ReadHoverPacket(TKVTabletPacket&) override { return false; }
    Point press{0, 0};
    std::vector<Point> asked;
    std::vector<TKVTabletPacket> packets;
    size_t next = 0;
};

WindowRef g_track_window = nullptr;

TEST_F(PluginBrushes, APressAtAWindowPointIsFoundThroughTheSpoolerAndItsStrokeFollowed) {
    const plugin_brush_services saved_services = brush_plugin_services();
    brush_plugin_services() = {};
    // Makes the test's window the current port, which the conversion between global and window
    // coordinates depends on.
    brush_plugin_services().enter_document = [](void*) {
        SetPortWindowPort(g_track_window);
        return true;
    };
    const Rect bounds{120, 200, 420, 600};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &g_track_window), noErr);
    SetPortWindowPort(g_track_window);
    const Point local{40, 30};  // v, h within the window
    Point global = local;
    LocalToGlobal(&global);
    // If the window's content began at the screen's origin, global and local points would be equal
    // and the test couldn't tell them apart.
    ASSERT_NE(global.h, local.h);
    TKVTablet* const saved_tablet = tablet;
    PressedTablet pen;
    tablet = &pen;
    pen.press = global;
    auto packet = [](Point at, bool down) {
        TKVTabletPacket k{};
        k.kind = kKVMousePacket;
        k.buttonDown = down;
        k.h = at.h;
        k.v = at.v;
        return k;
    };
    // The press, a move 20 pixels right, and the release there.
    const Point moved{global.v, short(global.h + 20)};
    pen.packets = {packet(global, true), packet(moved, true), packet(moved, false)};

    // Both callbacks add to this one list, so the first entry is the start of the stroke and the
    // last its end.
    static std::vector<BrushSavePnt>* points = nullptr;
    std::vector<BrushSavePnt> seen;
    points = &seen;
    EventRecord press{};
    press.what = mouseDown;
    press.where = global;
    int document = 0;
    const AIErr e = track(
        &press, &document, [](BrushSavePnt* p, UInt16) { points->push_back(*p); },
        [](BrushSavePnt* p) { points->push_back(*p); }, [] {});
    // The global tablet points at a local object and the services were replaced, so both are
    // restored before the assertions below, which may leave the test early.
    tablet = saved_tablet;
    brush_plugin_services() = saved_services;
    DisposeWindow(g_track_window);
    g_track_window = nullptr;

    ASSERT_EQ(e, kNoErr);
    ASSERT_EQ(pen.asked.size(), 1u);
    EXPECT_EQ(pen.asked[0].h, global.h);
    EXPECT_EQ(pen.asked[0].v, global.v);
    // The exact number of points is left open; just the two ends are fixed.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().h, SInt32(local.h) << 16);
    EXPECT_EQ(seen.front().v, SInt32(local.v) << 16);
    // The 20 pixel move in global coordinates must appear as the same 20 pixels within the window,
    // from 30 to 50.
    EXPECT_EQ(seen.back().h, SInt32(local.h + 20) << 16);
    EXPECT_EQ(seen.back().v, SInt32(local.v) << 16);
}

}  // namespace
