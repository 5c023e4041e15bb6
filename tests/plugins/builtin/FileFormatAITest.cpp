// The vector file format against hand-written files of each operator family, read into a
// document through the host's real art suites; its writer's text read back; its entry point,
// property blocks and error list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Duplicate.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/Clipboard.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/dnd/Scrap.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "plugins/builtin/FileFormatAI/FileFormatAI.h"
#include "plugins/builtin/FileFormatAI/GradientFills.h"
#include "plugins/host/ArtSuites.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/PluginRuns.h"
#include "plugins/host/Suites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/SourceTree.h"
#include "tests/support/platform/TempFolder.h"

namespace {

using namespace FileFormatAI;

// Converts a decimal to 16.16 fixed point and cuts off the remainder toward zero: F(0.5) is 32768,
// and F(0.9) is 58982 where the exact product is 58982.4.
constexpr int32_t F(double v) { return int32_t(v * 65536.0); }

// The reader's hooks in Read are lambdas without captures, so what they record and what they
// answer lives out here. SetUp resets these three before each test; a test that reads several
// times clears g_reported itself where it matters.
std::vector<AIErr> g_reported;
gradient_way g_answer = gradient_way::steps;
int g_asked = 0;

// Sets up the real host suites and a blank document for each test, then offers helpers that read a
// text into the document and look at the resulting art tree. The helpers go through the suite
// pointers in s and the document in canvas::main_buffer, so both must be in place before one is
// called.
class VectorFormat : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource file comes first because the index_string service below takes its texts
        // from it through GetIndString.
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        forget_suite_rows_for_tests();
        reset_art_suites_for_tests();
        plugin_services() = {};
        plugin_services().index_string = [](short list, short index) {
            Str255 text = {};
            // The buffer starts zeroed, so a lookup that writes nothing leaves a length byte of 0
            // and gives an empty string.
            GetIndString(text, list, index);
            return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
        };
        // Has to be set before the get calls, which acquire through gBasicSuite.
        gBasicSuite = {zvtAcquireSuite, zvtReleaseSuite};
        get("AI Art Suite", 2, &s.art);
        get("AI Group Suite", 2, &s.group);
        get("AI Layer Suite", 4, &s.layer);
        get("AI Matching Art Suite", 2, &s.matching);
        get("AI Path Suite", 2, &s.path);
        get("AI Path Style Suite", 2, &s.style);
        get("AI Block Suite", 2, &s.block);
        g_reported.clear();
        g_answer = gradient_way::steps;
        g_asked = 0;
        NewDocument();
    }
    // Undoes SetUp from the end: the document goes while the services and the resource file are
    // still there.
    void TearDown() override {
        DropDocument();
        plugin_services() = {};
        CloseResFile(file);
        forget_suite_rows_for_tests();
    }
    // A failed ASSERT returns from this function only, so SetUp goes on to the next suite. The
    // failure still counts as fatal, and gtest then skips the test's body.
    template <typename T>
    void get(const char* name, int32_t version, const T** out) {
        const void* p = nullptr;
        ASSERT_EQ(gBasicSuite.AcquireSuite(name, version, &p), kNoErr) << name;
        *out = static_cast<const T*>(p);
    }
    // Replaces the current document with a blank one of the same size. Tests call it between reads
    // so that art from the first read is not counted in the second.
    void NewDocument() {
        DropDocument();
        doc = make_picture(400, 500, TKVStringUTF8("art"), 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
    }
    // Can be called with no document and more than once: doc is set to null after disposal, so the
    // picture is not disposed twice when TearDown or NewDocument follows a test that dropped it.
    void DropDocument() {
        // Comes before the disposal, while the picture is still there.
        plugin_touched_art(nullptr, false, false, true, false);
        if (doc) dispose_picture(doc);
        doc = nullptr;
        canvas::main_buffer = nullptr;
    }
    // Reads a text the way the plug-in does, from memory, and returns the read's error. Errors
    // reported on the way are collected in g_reported, and each question about gradients is
    // counted and answered with g_answer.
    AIErr Read(const std::string& text) {
        read_hooks hooks;
        hooks.report = [](AIErr e) { g_reported.push_back(e); };
        hooks.ask_gradient = [](const unsigned char*) {
            ++g_asked;
            return g_answer;
        };
        line_source lines(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        // A Pascal string: the length byte 8, then eight characters with the space at the end. The
        // literal is split because in one piece the "a" would be taken as a further hex digit of
        // the escape.
        static const unsigned char kName[] = "\x08" "art.eps ";
        return read_vector_art(s, hooks, lines, kName);
    }
    // Stays null when the suite hands back no art.
    AIArtHandle Root() {
        AIArtHandle r = nullptr;
        s.art->GetFirstArtOfLayer(reinterpret_cast<AILayerHandle>(kDummyLayer), &r);
        return r;
    }
    std::vector<AIArtHandle> Children(AIArtHandle a) {
        std::vector<AIArtHandle> out;
        AIArtHandle c = nullptr;
        s.art->GetArtFirstChild(a, &c);
        // The walk ends at a null sibling and also if the walk arrives back at the parent. n
        // starts as null on each step, so a sibling call that writes nothing ends the loop instead
        // of repeating c.
        while (c && c != a) {
            out.push_back(c);
            AIArtHandle n = nullptr;
            s.art->GetArtSibling(c, &n);
            c = n;
        }
        return out;
    }
    std::vector<AIPathSegment> Segments(AIArtHandle a) {
        // A call that writes no count leaves 0, which gives an empty list, and the segments are
        // then not asked for.
        int16_t n = 0;
        s.path->GetPathSegmentCount(a, &n);
        std::vector<AIPathSegment> segs(static_cast<size_t>(n));
        if (n) s.path->GetPathSegments(a, 0, n, segs.data());
        return segs;
    }
    // The name is kept in the path style as a Pascal string, for groups as well as paths, so Tree
    // can use this for both.
    std::string Name(AIArtHandle a) {
        AIPathStyle st{};
        s.style->GetPathStyle(a, &st);
        return std::string(reinterpret_cast<const char*>(st.name + 1), st.name[0]);
    }
    AIPathStyle Style(AIArtHandle a) {
        AIPathStyle st{};
        s.style->GetPathStyle(a, &st);
        return st;
    }
    // The tree as text: groups by name with their members, paths as p<count><o|c><flags>.
    std::string Tree(AIArtHandle a) {
        std::string out;
        for (AIArtHandle c : Children(a)) {
            int16_t type = 0;
            s.art->GetArtType(c, &type);
            if (type == kGroupArt) {
                out += "[" + Name(c) + ":" + Tree(c) + "]";
            } else {
                // Whatever is not kGroupArt is written as a path. A member of type
                // kCompoundPathArt therefore shows as one path, and the holes inside it are not
                // listed.
                uint8_t closed = 0;
                s.path->GetPathClosed(c, &closed);
                const AIPathStyle st = Style(c);
                // A closed triangle with a fill and no stroke gives "p3cf ", an open stroked line
                // of two points "p2os ". The space at the end is part of the text that tests
                // compare.
                out += "p" + std::to_string(Segments(c).size()) + (closed ? "c" : "o") + (st.fill_paint ? "f" : "") +
                       (st.stroke_paint ? "s" : "") + " ";
            }
        }
        return out;
    }
    // Asks for matching art without any criteria and uses only the count. The handle with the
    // matches belongs to the caller and is disposed here; it stays null if none was made.
    int32_t PathCount() {
        int32_t count = 0;
        void* h = nullptr;
        s.matching->GetMatchingArt(nullptr, 0, &h, &count);
        if (h) my_DisposeHandle(h);
        return count;
    }
    // The top group the read made.
    AIArtHandle Top() {
        // The read's group is taken as the last child of the root. Null means that the root has no
        // children.
        const auto kids = Children(Root());
        return kids.empty() ? nullptr : kids.back();
    }

    short file = kResFileNotOpened;
    canvas* doc = nullptr;
    vector_suites s;
};

// A header with the body begun, the box 0 0 100 50 (so points move by -50, -25).
std::string Eps(const std::string& body, const std::string& box = "0 0 100 50") {
    // The middle of the box becomes the origin: a point x, y in the body is stored as x - 50, y -
    // 25 with the default box. The three header lines end in a carriage return, whatever the body
    // uses.
    return "%!PS-Adobe-2.0 EPSF-1.2\r%%BoundingBox: " + box + "\r%%EndSetup\r" + body;
}

TEST_F(VectorFormat, LinesEndAtEveryKindOfEndAndTheLastNeedsNone) {
    // A carriage return with a line feed is one end, so two such pairs in a row give one empty
    // line. A zero byte ends a line too; the explicit length of 3 in that row keeps the bytes
    // after the zero in the std::string.
    struct row {
        std::string data;
        std::vector<std::string> lines;
    } rows[] = {
        {"a\rb\r", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n\r\nc", {"a", "b", "", "c"}},
        {std::string("a\0b", 3), {"a", "b"}},
        {"last", {"last"}},
        {"", {}},
    };
    for (const row& r : rows) {
        // Mode 0 reads from memory and mode 1 from a file, and both must give the same lines.
        for (int mode = 0; mode < 2; ++mode) {
            std::FILE* f = nullptr;
            std::vector<std::string> got;
            std::string line;
            if (mode == 0) {
                line_source src(reinterpret_cast<const uint8_t*>(r.data.data()), r.data.size());
                while (src.next(line)) got.push_back(line);
                EXPECT_EQ(src.error(), kNoErr);
            } else {
                f = std::tmpfile();
                std::fwrite(r.data.data(), 1, r.data.size(), f);
                // Goes back to the start, since the stream stands at the end after the write.
                std::rewind(f);
                line_source src(f);
                while (src.next(line)) got.push_back(line);
                EXPECT_EQ(src.total(), long(r.data.size()));
                std::fclose(f);
            }
            EXPECT_EQ(got, r.lines) << "mode " << mode << " data " << r.data;
        }
    }
}

TEST_F(VectorFormat, AnOverLongLineEndsTheReadInBothModes) {
    const std::string text = Eps("0 0 m\r" + std::string(300, '1') + "\r10 10 l\r");
    EXPECT_EQ(Read(text), kLongLineErr);
    EXPECT_EQ(g_reported, std::vector<AIErr>{kLongLineErr});
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    line_source lines(f);
    std::string line;
    int n = 0;
    while (lines.next(line)) ++n;
    // The three header lines and "0 0 m" come through. The line of 300 digits is not handed out,
    // and next returns false with the error set.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(lines.error(), kLongLineErr);
    std::fclose(f);
}

TEST_F(VectorFormat, ShapesGroupsAndCompoundPathsLandAsShapeLayers) {
    // LF line ends throughout, as many programs write them.
    const std::string text =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Adobe Illustrator(TM) 1.1\n%%BoundingBox: 0 0 100 50\n"
        "%%EndComments\n/x {} def\n%%EndSetup\n"
        "1 0 0 0 k\n0 0 m\n10 0 l\n10 10 l\nf\n0 0 m\n10 0 l\n10 10 10 10 0 0 c\nf\n"
        "u\n0 0 m\n20 0 20 20 0 20 c\n0 10 0 5 v\nS\n.5 g\n0 0 m 5 5 10 10 y 10 0 L F\nU\n"
        "*u\n0 0 m\n40 0 l\n40 40 l\nb\n10 10 m\n20 10 l\n20 20 l\nb\n*U\n";
    EXPECT_EQ(Read(text), kNoErr);
    EXPECT_TRUE(g_reported.empty());
    const AIArtHandle top = Top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Name(top), "art.eps ");
    auto kids = Children(top);
    ASSERT_EQ(kids.size(), 4u) << Tree(top);
    // Back at the start through a curve: two anchors, the curve's second control on the first.
    const auto back = Segments(kids[1]);
    ASSERT_EQ(back.size(), 2u);
    // The curve "10 10 10 10 0 0 c" ends on the first point, so its second control 10, 10 becomes
    // the first anchor's incoming control: 10 - 50 = -40 and 10 - 25 = -15. The unary plus passes
    // a copy, so gtest's reference parameters do not bind to the struct's field itself, which
    // matters for a field that is not aligned.
    EXPECT_EQ(+back[0].in_h, F(-40));
    EXPECT_EQ(+back[0].in_v, F(-15));
    // With the curve-closed path taken out, the indexes below are 0 for the triangle, 1 for the
    // group and 2 for the compound path.
    kids.erase(kids.begin() + 1);
    // The closed triangle: its three corners, closed by a straight side; a last side that
    // comes back to the start shapes the closing side instead.
    const auto tri = Segments(kids[0]);
    ASSERT_EQ(tri.size(), 3u);
    EXPECT_EQ(+tri[0].h, F(-50));
    EXPECT_EQ(+tri[0].v, F(-25));
    EXPECT_EQ(+tri[1].h, F(-40));
    EXPECT_EQ(+tri[2].v, F(-15));
    // The incoming control lies on the anchor, so the closing side is straight.
    EXPECT_EQ(+tri[0].in_h, +tri[0].h);
    const AIPathStyle cyan = Style(kids[0]);
    EXPECT_TRUE(cyan.fill_paint);
    EXPECT_FALSE(cyan.stroke_paint);
    // Checked with a margin, so the ink does not have to come back exactly as 1.
    EXPECT_GT(+cyan.fill.c[0], F(0.9));
    EXPECT_LT(+cyan.fill.c[1], F(0.1));
    // The group's curve: open, three anchors, the control points kept.
    const auto group = Children(kids[1]);
    ASSERT_EQ(group.size(), 2u);
    const auto curve = Segments(group[0]);
    // One anchor from "m", one from "c" and one from "v". The "c" gives the first anchor's
    // outgoing control (20, 0) and the second's incoming one (20, 20).
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_EQ(+curve[0].out_h, F(20 - 50));
    EXPECT_EQ(+curve[1].in_h, F(20 - 50));
    EXPECT_EQ(+curve[1].in_v, F(20 - 25));
    EXPECT_EQ(+curve[1].h, F(-50));
    EXPECT_EQ(+curve[1].v, F(20 - 25));
    EXPECT_EQ(+curve[1].out_h, +curve[1].h);  // "v": the first control is the anchor
    // In "0 10 0 5 v" the first pair is the incoming control and the second pair the new anchor,
    // so the control is at 10 - 25 = -15.
    EXPECT_EQ(+curve[2].in_v, F(10 - 25));
    EXPECT_EQ(Style(group[0]).stroke_paint, 1);
    const auto ypath = Segments(group[1]);
    ASSERT_EQ(ypath.size(), 3u);
    EXPECT_EQ(+ypath[1].in_h, +ypath[1].h);  // "y": the second control is the anchor
    EXPECT_TRUE(+ypath[2].corner);           // "L"
    EXPECT_FALSE(+ypath[1].corner);
    const AIPathStyle grey = Style(group[1]);
    // A grey of .5 is half ink. Taking the sum of black and cyan lets the check hold however that
    // half is divided between the two.
    EXPECT_NEAR(+grey.fill.c[3] + +grey.fill.c[0], F(0.5), F(0.05));
    // The compound path's two closed members, filled and stroked.
    // The compound path: its first member holds the second as a hole.
    EXPECT_EQ(Name(kids[2]), "Compound Path 1");
    EXPECT_EQ(Tree(kids[2]).substr(0, 6), "p3cfs ");
    const auto members = Children(kids[2]);
    ASSERT_FALSE(members.empty());
    int16_t type = 0;
    s.art->GetArtType(members[0], &type);
    // The outer object is a group that carries the name. The compound path proper is its first
    // member.
    EXPECT_EQ(type, kCompoundPathArt);
    // Six paths are painted in the text: two at the top, two in the group and two in the compound
    // path. The hole is not counted on its own, which leaves five.
    EXPECT_EQ(PathCount(), 5);
}

TEST_F(VectorFormat, ErrorsEndTheReadAndKeepWhatWasMade) {
    // Each row gives a text, the error the read returns and the number of paths that remain. In
    // the third row the first line is painted before "-1 w" fails, so one path stays.
    struct row {
        std::string text;
        AIErr error;
        size_t paths;
    } rows[] = {
        {"%%EndSetup\r0 0 m\r10 0 l\r", kNoBoundingBoxErr, 0},
        {"%%BoundingBox: (atend)\r", kBadBoundingBoxErr, 0},
        {Eps("0 0 m 5 5 l S\r-1 w\r0 0 m 5 5 l S\r"), kBadValueErr, 1},
        {Eps("3 j\r"), kBadValueErr, 0},
        {Eps("2 J 1 j 0 0 m 5 0 l S\r"), kNoErr, 1},
        {"%%DocumentData: Clean7Bit\r", kCantOpenErr, 0},
        // Five integer digits are a number of our own writer's tall documents.
        {Eps("12345 0 m 12345 10 l S\r"), kNoErr, 1},
        // 32768 does not fit: no number, and the line's parsing ends.
        {Eps("32768 0 m 0 10 l S\r"), kNoErr, 0},
        // "U" past the top group ends the read; the path begun stays.
        {Eps("0 0 m 5 5 l U U 0 0 m 5 5 l S\r"), kNoErr, 1},
    };
    for (const row& r : rows) {
        // A fresh document for each row, as PathCount counts what the whole document holds.
        NewDocument();
        g_reported.clear();
        EXPECT_EQ(Read(r.text), r.error) << r.text;
        // Exactly one report is expected for a failing row. For rows that end with kNoErr the
        // reports are not looked at.
        if (r.error) {
            EXPECT_EQ(g_reported, std::vector<AIErr>{r.error}) << r.text;
        }
        EXPECT_EQ(size_t(PathCount()), r.paths) << r.text;
        EXPECT_NE(Top(), nullptr) << "the top group stays";
    }
}

TEST_F(VectorFormat, OperandsGroupsAndSpotsStayInsideTheirTables) {
    std::string many;
    // Far more operands than "m" takes, followed by forty nested groups: neither may write past
    // the reader's tables or turn into an error.
    for (int i = 0; i < 40; ++i) many += "1 ";
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "u\r";
    std::string text = Eps(many + "m\r" + deep + "0 0 m 5 0 l 5 5 l f\r");
    for (int i = 0; i < 45; ++i) text += "U\r";
    // Forty-five closes against forty opens go past the top group, which ends the read without an
    // error.
    EXPECT_EQ(Read(text), kNoErr);
    // The spot colours: entries never filled select nothing.
    NewDocument();
    // The spot table is counted from zero: entry 0 is "0 0 0 1", black, and entry 1 is "1 0 0 0",
    // cyan. So "0 1 setcolor" selects cyan.
    const std::string freehand =
        "%%Creator: FreeHand\r%%BoundingBox: 0 0 10 10\r/SPOTS [0 0 0 1\r1 0 0 0\r] def\r%%EndSetup\r"
        "0 1 setcolor 0 0 m 5 0 l 5 5 l f\r0 999 setcolor 0 0 m 5 0 l 5 5 l f\r"
        "[ 0 0 1 0 ] setcolor 0 0 m 5 0 l 5 5 l f\r";
    EXPECT_EQ(Read(freehand), kNoErr);
    const auto kids = Children(Top());
    ASSERT_EQ(kids.size(), 3u);
    const AIPathStyle cyan = Style(kids[0]);
    EXPECT_GT(+cyan.fill.c[0], F(0.9));
    EXPECT_EQ(+Style(kids[1]).fill.c[0], +cyan.fill.c[0]);  // entry 999 was never filled
    EXPECT_GT(+Style(kids[2]).fill.c[2], F(0.9));          // yellow through "]"
}

TEST_F(VectorFormat, PaintAndTextOperatorsFollowTheirRules) {
    const std::string text = Eps(
        "0 0 m 5 0 l 5 5 l f\r0 0 m 5 0 l 5 5 l stroke\r"  // "stroke" after "f" leaves the path
        "0 0 0 1 K 0 0 m 5 0 l 5 5 l S\r"
        "1 To 0 0 m 5 0 l 5 5 l S TO\r"                    // text mode draws nothing
        "(F) *u 0 0 m 9 0 l *U\r");
    EXPECT_EQ(Read(text), kNoErr);
    // The path that "stroke" left is given up unpainted at the next moveto; "(F) *" is no
    // operand of the compound path that follows.
    EXPECT_EQ(Tree(Top()), "p3cf p2of p3os [Compound Path 1:p1os ]") << Tree(Top());
}

TEST_F(VectorFormat, GradientDefinitionsAndStops) {
    gradient_table t;
    int32_t stop[7];
    // Returns how many numbers it found. Four means a single ink value in front, which goes to
    // black at index 3 while cyan is 0; the full form has seven numbers, with four inks in front,
    // and fills the whole array.
    EXPECT_EQ(fill_gradient_stop(stop, "0.5 0 0 100 %_Bs"), 4);
    EXPECT_EQ(stop[3], F(0.5));
    EXPECT_EQ(stop[0], 0);
    const std::string defs =
        "1 0 0 0 1 0 50 %_Bs\r%_\r0 0 0 1 1 100 50 %_BS\rBD\r%AI5_EndGradient\rnext\r"
        "0 1 0 0 1 0 50 %_Bs\r.5 0 0 100 %_Bs\rBD\r%end\rafter\r";
    line_source lines(reinterpret_cast<const uint8_t*>(defs.data()), defs.size());
    // The definition takes its lines from the same source as the rest of the file and must stop
    // just after its end marker. The line read next shows that it took neither too few nor too
    // many.
    read_gradient_definition(": (Sky) 0 2", t, lines);
    std::string line;
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(line, "next");
    read_gradient_definition(":(Sky)", t, lines);  // the same name replaces the stops
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(line, "after");
    // Still one entry after two definitions of "Sky". Its stops are now those of the second: full
    // magenta and half black.
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(find_gradient(t, "Sky"), 0);
    // Names are compared with regard to case.
    EXPECT_EQ(find_gradient(t, "sky"), -1);
    EXPECT_EQ(t.entries[0].first[1], F(1));
    EXPECT_EQ(t.entries[0].second[3], F(0.5));
    // Names of 64 characters, or without a colon, leave the lines alone.
    const std::string rest = "first\r";
    line_source untouched(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    // The 64 letters are one step too long for a name. The definition is then not read at all, and
    // its lines stay for the caller.
    read_gradient_definition((":(" + std::string(64, 'n') + ")").c_str(), t, untouched);
    read_gradient_definition(" (x)", t, untouched);
    ASSERT_TRUE(untouched.next(line));
    EXPECT_EQ(line, "first");
    AIPathStyle st{};
    average_gradient_style(0, t, st);
    // Each ink is the mean of the two stops: magenta (1 + 0) / 2 = 0.5 and black (0 + 0.5) / 2 =
    // 0.25.
    EXPECT_EQ(+st.fill.c[1], F(0.5));
    EXPECT_EQ(+st.fill.c[3], F(0.25));
}

// A gradient from cyan to yellow and four paths: a rectangle of 60 by 30, a thin one of 5 by 100,
// a path with no width, and a plain triangle that selects no gradient.
const char kGradientFile[] =
    "%AI5_BeginGradient: (Fade)\r1 0 0 0 1 0 50 %_Bs\r0 0 1 0 1 100 50 %_Bs\rBD\r%AI5_EndGradient\r"
    "%%EndSetup\r"
    "Bb (Fade) Bg 0 0 m 60 0 l 60 30 l 0 30 l f\r"
    "Bb (Fade) Bg 0 0 m 5 0 l 5 100 l 0 100 l f\r"
    "Bb (Fade) Bg 0 0 m 0 0 l 0 50 l f\r"
    "0 0 m 9 0 l 9 9 l f\r";

TEST_F(VectorFormat, GradientFillsBecomeStepsInABlendGroup) {
    EXPECT_EQ(Read(Eps(kGradientFile)), kNoErr);
    // Three paths use the gradient, but the question is put only once for the read.
    EXPECT_EQ(g_asked, 1);
    const auto kids = Children(Top());
    // Each stepped path, then its blend group; the zero-width path keeps a flat fill.
    ASSERT_EQ(kids.size(), 6u) << Tree(Top());
    EXPECT_EQ(Tree(kids[1]).substr(0, 1), "p");
    EXPECT_EQ(Name(kids[1]), "Blend Group");
    const auto steps = Children(kids[1]);
    // The shorter side decides the number: 30 points at 6 points a step give five steps. The thin
    // rectangle below is only 5 wide, less than one step, so its group stays empty.
    ASSERT_EQ(steps.size(), 5u);
    // The outer path has the second stop (yellow), the copies move toward cyan and shrink 6
    // points a step about the centre.
    EXPECT_GT(+Style(kids[0]).fill.c[2], F(0.9));
    EXPECT_LT(+Style(kids[0]).fill.c[0], F(0.1));
    EXPECT_GT(+Style(steps[4]).fill.c[0], F(0.7));
    const auto outer = Segments(kids[0]), first = Segments(steps[0]), last = Segments(steps[4]);
    EXPECT_EQ(+outer[2].v - +outer[1].v, F(30));
    // The first copy is one step smaller than the outer path: 30 - 6 = 24.
    EXPECT_NEAR(double(+first[2].v - +first[1].v) / 65536, 24.0, 0.01);
    EXPECT_EQ(+last[2].v - +last[1].v, 0);  // 30 points less five steps of 6
    // The midpoint of the lower side has not moved, so the copies shrink about the centre and not
    // toward a corner.
    EXPECT_EQ((+first[0].h + +first[1].h) / 2, (+outer[0].h + +outer[1].h) / 2);
    // The thin rectangle: its colour and an empty blend group.
    EXPECT_EQ(Name(kids[3]), "Blend Group");
    EXPECT_TRUE(Children(kids[3]).empty());
    EXPECT_GT(+Style(kids[2]).fill.c[2], F(0.9));
    // The path that has no width, and the flat path after it.
    EXPECT_EQ(Tree(kids[4]).empty(), true);
    EXPECT_EQ(Segments(kids[4]).size(), 3u);
}

TEST_F(VectorFormat, GradientFillsBecomeAverageOrCancelTheRead) {
    g_answer = gradient_way::average;
    EXPECT_EQ(Read(Eps(kGradientFile)), kNoErr);
    auto kids = Children(Top());
    // One object for each of the four paths, with no blend groups. Cyan and yellow average to half
    // of each ink.
    ASSERT_EQ(kids.size(), 4u) << Tree(Top());
    for (AIArtHandle k : kids) {  // the average stays for the flat path after them
        const AIPathStyle st = Style(k);
        EXPECT_NEAR(+st.fill.c[0], F(0.5), F(0.05));
        EXPECT_NEAR(+st.fill.c[2], F(0.5), F(0.05));
    }
    NewDocument();
    // Cancelling is not an error: the read returns kNoErr and reports nothing, and the top group
    // is left with no children.
    g_answer = gradient_way::cancel;
    EXPECT_EQ(Read(Eps(kGradientFile)), kNoErr);
    EXPECT_TRUE(Children(Top()).empty());
    EXPECT_TRUE(g_reported.empty());
}

TEST_F(VectorFormat, NumbersAreWrittenInTheFilesTextForm) {
    // At most four decimals are written, without a leading zero or trailing zeros. 0x5555 is 21845
    // / 65536 = .33332 and gives ".3333"; 131071 is just under 2 and rounds up to "2"; -3 rounds
    // to nothing and is written without a minus sign.
    const struct {
        int32_t value;
        const char* text;
    } rows[] = {{F(1.5), "1.5"}, {F(0.5), ".5"}, {F(-0.25), "-.25"}, {F(2), "2"}, {0x5555, ".3333"},
                {-3, "0"},       {3, "0"},       {131071, "2"},      {0, "0"}, {F(12000), "12000"}};
    for (const auto& r : rows) EXPECT_EQ(fixed_text(r.value), r.text) << r.value;
}

// What the writer wrote between its start and end comments.
std::string ShapeLines(const std::string& eps) {
    const size_t from = eps.find("%% start of Lumivar Shapes data\r");
    const size_t to = eps.find("% end of Lumivar Shapes data\r");
    // Without both comments the result is "?", so a comparison fails with a readable value instead
    // of an index out of range.
    if (from == std::string::npos || to == std::string::npos) return "?";
    // 32 is the length of the start comment with its carriage return. A change to that text needs
    // the same change here.
    return eps.substr(from + 32, to - from - 32);
}

TEST_F(VectorFormat, TheWriterWritesHeaderPathsAndTrailer) {
    std::string empty;
    EXPECT_EQ(write_vector_art(s, "empty", empty), kNoErr);
    // rfind with position 0 looks only at the start, so a result of 0 means that the text begins
    // with this header.
    EXPECT_EQ(empty.rfind("%!PS-Adobe-2.0 EPSF-1.2\r%%Creator: Lumivar 7\r%%Title: empty\r%%BoundingBox: ", 0), 0u);
    EXPECT_NE(empty.find("%AI5_FileFormat 1.1\r%%EndComments\r/b {closepath gsave fill grestore stroke} bind def\r"), std::string::npos);
    EXPECT_NE(empty.find("%%EndProlog\r\r%%BeginSetup\r2 M\r%%EndSetup\r"), std::string::npos);
    // The host's default style in full: a fill and stroke of all four inks.
    EXPECT_EQ(ShapeLines(empty), "1 1 1 1 k\r0 j\r0 J\r1 w\r1 1 1 1 K\r");
    // The end comment has 29 characters and the trailer 10, each with its carriage return, which
    // makes the 39 taken from the end.
    EXPECT_EQ(empty.substr(empty.size() - 39), "% end of Lumivar Shapes data\r%%Trailer\r");

    // A filled and stroked triangle of straight sides with retracted controls, then one of
    // equal style, in a group.
    AIArtHandle group = nullptr;
    ASSERT_EQ(s.art->NewArt(kGroupArt, 5, nullptr, &group), kNoErr);
    for (int i = 0; i < 2; ++i) {
        AIArtHandle a = nullptr;
        ASSERT_EQ(s.art->NewArt(kPathArt, kPlaceInsideOnTop, group, &a), kNoErr);
        const int32_t pts[3][2] = {{0, 0}, {F(10), 0}, {F(10), F(10)}};
        for (int16_t k = 0; k < 3; ++k) {
            // Both controls lie on the anchor, so the writer can use "l" for each side instead of
            // a curve.
            const AIPathSegment seg{pts[k][0], pts[k][1], pts[k][0], pts[k][1], pts[k][0], pts[k][1], 0, 0};
            ASSERT_EQ(s.path->SetPathSegments(a, k, 1, &seg), kNoErr);
        }
        ASSERT_EQ(s.path->SetPathClosed(a, 1), kNoErr);
        AIPathStyle st{};
        // Starts from the current style, so the fields that are not set below, such as the line
        // width, hold usable values.
        s.style->GetCurrentPathStyle(&st);
        st.fill_paint = st.stroke_paint = 1;
        st.fill.c[0] = st.fill.c[1] = st.fill.c[2] = 0;
        st.stroke.c[0] = st.stroke.c[1] = st.stroke.c[2] = 0;
        ASSERT_EQ(s.style->SetPathStyle(a, &st), kNoErr);
    }
    std::string text;
    EXPECT_EQ(write_vector_art(s, "tri", text), kNoErr);
    // The colours are written once, as the second triangle has the same style. A closed path is
    // written with a last line back to its start, here "0 0 l", and "b" then fills and strokes it.
    EXPECT_EQ(ShapeLines(text),
              "1 1 1 1 k\r0 j\r0 J\r1 w\r1 1 1 1 K\ru\r1 1 1 0 k\r1 1 1 0 K\r"
              "0 0 m\r10 0 l\r10 10 l\r0 0 l\rb\r"
              "0 0 m\r10 0 l\r10 10 l\r0 0 l\rb\rU\r");
}

TEST_F(VectorFormat, WhatTheWriterWritesReadsBackAsEqualShapes) {
    const std::string original = Eps(
        "1 0 0 0 k 0 0 m 10 0 l 10 10 l f\r"
        "u 2 w 0 1 0 0 K 0 0 m 20 0 20 20 0 20 c 0 10 v 5 5 10 10 y S\r"
        "0 0 0 .5 k 0 0 0 1 K 0 0 m 30 0 C 30 30 L 0 30 L B U\r", "0 0 100 50");
    ASSERT_EQ(Read(original), kNoErr);
    std::string written;
    ASSERT_EQ(write_vector_art(s, "round", written), kNoErr);
    // The first document's shapes, then the second's, read from the written text.
    std::vector<std::vector<AIPathSegment>> before, after;
    std::vector<AIPathStyle> before_style, after_style;
    // A std::function and not a plain lambda, because the body calls itself by name for nested
    // groups. It goes through the tree in order, so equal indexes in before and after mean the
    // same shape.
    std::function<void(AIArtHandle, std::vector<std::vector<AIPathSegment>>&, std::vector<AIPathStyle>&)> collect =
        [&](AIArtHandle a, auto& segs, auto& styles) {
            for (AIArtHandle c : Children(a)) {
                int16_t type = 0;
                s.art->GetArtType(c, &type);
                if (type == kGroupArt) collect(c, segs, styles);
                else {
                    segs.push_back(Segments(c));
                    styles.push_back(Style(c));
                }
            }
        };
    collect(Root(), before, before_style);
    // Kept as text because NewDocument drops the art that Tree would walk.
    const std::string tree = Tree(Top());
    NewDocument();
    ASSERT_EQ(Read(written), kNoErr) << written;
    collect(Root(), after, after_style);
    // The written top group is read back inside the read's own top group.
    const auto outer = Children(Top());
    ASSERT_EQ(outer.size(), 1u);
    // Cuts the names out of the tree text, so "[Compound Path 1:p1os ]" becomes "[:p1os ]" and
    // only the structure is compared. The search goes on just after the bracket, so nested groups
    // are found too.
    auto unnamed = [](std::string t) {
        for (size_t at = t.find('['); at != std::string::npos; at = t.find('[', at + 1))
            t.erase(at + 1, t.find(':', at) - at - 1);
        return t;
    };
    EXPECT_EQ(unnamed(Tree(outer[0])), unnamed(tree));
    ASSERT_EQ(after.size(), before.size());
    // The art is centred again on the same view centre, so a fixed offset moves every point.
    const int32_t dx = after[0][0].h - before[0][0].h, dy = after[0][0].v - before[0][0].v;
    for (size_t i = 0; i < before.size(); ++i) {
        // An assertion that stops the test, since the loop below uses the same index in both
        // lists.
        ASSERT_EQ(after[i].size(), before[i].size()) << i;
        for (size_t k = 0; k < before[i].size(); ++k) {
            const AIPathSegment &b = before[i][k], &a = after[i][k];
            EXPECT_EQ(+a.h - dx, +b.h) << i << "," << k;
            EXPECT_EQ(+a.v - dy, +b.v) << i << "," << k;
            EXPECT_EQ(+a.in_h - dx, +b.in_h) << i << "," << k;
            EXPECT_EQ(+a.in_v - dy, +b.in_v) << i << "," << k;
            EXPECT_EQ(+a.out_h - dx, +b.out_h) << i << "," << k;
            EXPECT_EQ(+a.out_v - dy, +b.out_v) << i << "," << k;
            EXPECT_EQ(+a.corner, +b.corner) << i << "," << k;
        }
        EXPECT_EQ(after_style[i].fill_paint, before_style[i].fill_paint);
        EXPECT_EQ(after_style[i].stroke_paint, before_style[i].stroke_paint);
        // Colours are compared byte for byte, but only for a side that is painted; an unpainted
        // colour does not have to survive the round trip.
        if (before_style[i].fill_paint) {
            EXPECT_EQ(std::memcmp(&after_style[i].fill, &before_style[i].fill, 18), 0) << i;
        }
        if (before_style[i].stroke_paint) {
            EXPECT_EQ(std::memcmp(&after_style[i].stroke, &before_style[i].stroke, 18), 0) << i;
            EXPECT_EQ(+after_style[i].stroke_width, +before_style[i].stroke_width);
        }
    }
}

TEST_F(VectorFormat, AClippedGroupStaysClippedThroughTheDocument) {
    // "q" opens a clipped group, "u" a plain one; each keeps its kind when written again.
    ASSERT_EQ(Read(Eps("q 0 0 m 10 0 l 10 10 l f u 0 0 m 5 5 l S U Q\r")), kNoErr);
    const auto kids = Children(Top());
    ASSERT_EQ(kids.size(), 1u);
    uint8_t clipped = 0;
    EXPECT_EQ(s.group->GetGroupClipped(kids[0], &clipped), kNoErr);
    EXPECT_EQ(clipped, 1);
    const auto inside = Children(kids[0]);
    // The path and the plain group, in the order of the file.
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(s.group->GetGroupClipped(inside[1], &clipped), kNoErr);
    EXPECT_EQ(clipped, 0);
    std::string text;
    ASSERT_EQ(write_vector_art(s, "clip", text), kNoErr);
    const std::string lines = ShapeLines(text);
    // The carriage returns around each letter make it a whole line. Each search starts where the
    // one before it ended up, so this checks the nesting q, u, U, Q as well. A search from npos
    // finds nothing, so one missing line fails the later checks too.
    const size_t q = lines.find("\rq\r"), u = lines.find("\ru\r", q),
                 inner_end = lines.find("\rU\r", u), end = lines.find("\rQ\r", inner_end);
    EXPECT_NE(q, std::string::npos) << lines;
    EXPECT_NE(u, std::string::npos) << lines;
    EXPECT_NE(inner_end, std::string::npos) << lines;
    EXPECT_NE(end, std::string::npos) << lines;
}

TEST_F(VectorFormat, AFailedExportLeavesTheOldFile) {
    TestTempFolder tmp;
    const std::string dir = tmp.path();
    const std::string target = dir + "/old.eps";
    {
        // The stream is a temporary that closes at the end of the statement, so the contents are
        // on disk before the first export.
        std::ofstream(target) << "old contents";
    }
    auto contents = [&] {
        std::ifstream in(target);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    // The file beside the target cannot be made: the old one stays.
    ::mkdir((target + ".partial").c_str(), 0700);
    // A folder already has the name of the partial file, so no file can be opened under it.
    EXPECT_EQ(export_vector_file(s, target, "old"), kOpenErr);
    EXPECT_EQ(contents(), "old contents");
    ::rmdir((target + ".partial").c_str());
    // No document: the writer fails before anything is written.
    DropDocument();
    EXPECT_NE(export_vector_file(s, target, "old"), kNoErr);
    EXPECT_EQ(contents(), "old contents");
    NewDocument();
    ASSERT_EQ(Read(Eps("0 0 m 10 0 l 10 10 l f\r")), kNoErr);
    EXPECT_EQ(export_vector_file(s, target, "new"), kNoErr);
    EXPECT_EQ(contents().rfind("%!PS-Adobe-2.0 EPSF-1.2\r", 0), 0u);
    struct stat st{};
    // After a successful export the partial file is gone and only the target remains.
    EXPECT_NE(::stat((target + ".partial").c_str(), &st), 0);
}

TEST_F(VectorFormat, ErrorsAreShownFromTheErrorList) {
    EXPECT_EQ(error_message(kNoBoundingBoxErr),
              "The file draws before it gives its bounding box, so it is not vector EPS. (-102)");
    // This code is shown as its four characters, while the other two are shown as decimal numbers.
    EXPECT_EQ(error_message(kOpenErr), "The EPS file could not be opened for writing. (!OPN)");
    // A code of no pair takes the last pair's message.
    EXPECT_EQ(error_message(4242), "The vector shapes could not be read or written. (4242)");
    EXPECT_EQ(string_substitute("no key here", "^0", "x"), "no key here");
    // Each key is replaced, and the inserted text is not searched again; otherwise a replacement
    // that contains the key would never come to an end.
    EXPECT_EQ(string_substitute("^0 and ^0", "^0", "^0^0"), "^0^0 and ^0^0");
    // 250 + 10 would be 260 characters; the result is cut to 255, the most a Pascal string can
    // hold.
    EXPECT_EQ(string_substitute(std::string(250, 'a') + "^0", "^0", "0123456789").size(), 255u);
}

TEST_F(VectorFormat, TheEntryPointAnswersPropertiesAndIgnoresOtherOptions) {
    AIPluginMessage head{nullptr, nullptr, &gBasicSuite};
    ASSERT_EQ(ENTRYPOINT(ai_selector::kStartup, &head), kNoErr);
    AIPropertyMessage m{};
    m.vendor = FOUR_CHAR_CODE("ADBE");
    m.key = FOUR_CHAR_CODE("impt");
    // Set to something other than 0, so the check below shows that the entry point wrote the
    // field.
    m.second = 7;
    ASSERT_EQ(ENTRYPOINT("AI Acquire Property", &m), kNoErr);
    ASSERT_NE(m.block, nullptr);
    EXPECT_EQ(m.second, 0);
    const auto* b = static_cast<const uint8_t*>(m.block);
    auto word = [&](size_t at) {
        uint32_t v;
        // Copied out byte by byte, which needs no aligned address.
        std::memcpy(&v, b + at, 4);
        return v;
    };
    EXPECT_EQ(word(0), uint32_t(FOUR_CHAR_CODE("ADBE")));
    EXPECT_EQ(word(16), 10u);
    std::vector<std::string> names;
    // The entries start after a head of 20 bytes. Each has a word with the distance to the next
    // entry, then the name padded to a multiple of 4, then the version. length starts at 4 for the
    // count word at 16 and must end up as the length stored at 12.
    size_t at = 20, length = 4;
    for (int i = 0; i < 10; ++i) {
        const uint32_t distance = word(at);
        names.push_back(reinterpret_cast<const char*>(b + at + 4));
        EXPECT_EQ(distance % 4, 0u);
        at += 4 + distance;
        length += 4 + distance;
    }
    EXPECT_EQ(word(12), length);
    EXPECT_EQ(names.front(), "AI Art Suite");
    EXPECT_EQ(names.back(), "AI User Suite");
    // "AI Art Suite" is 12 characters and a zero, padded to 16; with 4 bytes of version that is a
    // distance of 20. The version therefore stands at 20 + 4 + 16 = 40.
    EXPECT_EQ(word(20), 20u);          // "AI Art Suite" and its zero padded to 16, then the version
    EXPECT_EQ(word(20 + 4 + 16), 2u);
    EXPECT_EQ(ENTRYPOINT("AI Release Property", &m), kNoErr);

    AIPropertyMessage e{};
    e.vendor = FOUR_CHAR_CODE("ADBE");
    e.key = FOUR_CHAR_CODE("expt");
    ASSERT_EQ(ENTRYPOINT("AI Acquire Property", &e), kNoErr);
    ASSERT_NE(e.block, nullptr);
    // The first name starts at byte 24, after the 20 bytes of the head and the entry's distance
    // word.
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uint8_t*>(e.block) + 24), "AI File Format Plug-in");
    ENTRYPOINT("AI Release Property", &e);
    AIPropertyMessage other{};
    other.vendor = FOUR_CHAR_CODE("ADBE");
    other.key = FOUR_CHAR_CODE("oops");
    ASSERT_EQ(ENTRYPOINT("AI Acquire Property", &other), kNoErr);
    // A key the plug-in does not provide is no error: the call succeeds and the block stays null.
    EXPECT_EQ(other.block, nullptr);

    AIFileFormatMessage go{};
    go.d = head;
    // An option the plug-in does not handle is answered with kNoErr and nothing else is asked of
    // the message.
    go.option = 4;
    EXPECT_EQ(ENTRYPOINT(ai_selector::kGoFileFormat, &go), kNoErr);
    EXPECT_EQ(ENTRYPOINT(ai_selector::kGetFileFormatParameters, &go), kNoErr);
    EXPECT_EQ(ENTRYPOINT("AI Shutdown Plug-in", &head), kNoErr);
    free_plugin_entries_for_tests();
}

}  // namespace

namespace {

// The registered plug-in shut down, its globals given back, and the host's entries gone.
void ShutDown() {
    AIPluginMessage head{nullptr, nullptr, &gBasicSuite};
    // The plug-in gets its shutdown message while the host's entries still exist. The check does
    // not stop the function, so the host is reset even when the plug-in returns an error.
    EXPECT_EQ(ENTRYPOINT("AI Shutdown Plug-in", &head), kNoErr);
    reset_plugin_host_for_tests();
}

// Pasted vector art reaches the plug-in's paste entry through the host, as option 8 with the
// data in a handle.
TEST_F(VectorFormat, PastedVectorArtIsReadByThePasteEntry) {
    // Clears entries of earlier tests, so the paste below can reach only the plug-in registered
    // here.
    reset_plugin_host_for_tests();
    AI_Integrated_Plugin registration(ENTRYPOINT);
    registration.Add();
    const std::string art = Eps("0 0 m 10 0 l 10 10 l f\n0 0 m 5 5 l S\n");
    const auto* bytes = reinterpret_cast<const UInt8*>(art.data());
    // The type selects the paste entry. The group made by the read gets its name from the paste,
    // not from a file.
    EXPECT_EQ(invoke_AIpaste(FOUR_CHAR_CODE("AICB"), bytes, art.size()), kNoErr);
    const AIArtHandle top = Top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Name(top), "Pasted Shapes");
    EXPECT_EQ(Tree(top), "p3cf p2os ");
    // No entry reads another type, and empty data is no paste.
    EXPECT_EQ(invoke_AIpaste(FOUR_CHAR_CODE("EPSF"), bytes, art.size()), -1);
    EXPECT_EQ(invoke_AIpaste(FOUR_CHAR_CODE("AICB"), bytes, 0), -1);
    ShutDown();
}

// Copying selected shapes puts the writer's text of them on the clipboard as vector art, through
// the paste entry's copy option; the paste entry reads it back as those shapes, and art outside
// the selection stays out of it.
TEST_F(VectorFormat, CopiedShapesAreVectorArtOnTheClipboardThatPastesBack) {
    reset_plugin_host_for_tests();
    AI_Integrated_Plugin registration(ENTRYPOINT);
    registration.Add();
    // Only the address of this local object is installed, as with d below, so both have to be
    // taken out again before the test returns.
    ClipboardServices c;
    c.copy_vector_art = [](std::vector<UInt8>& art) {
        invoke_AIcopy(kScrapFlavorTypeVectorArt, art);
    };
    install_clipboard_services(&c);
    // The program's copy of a shape, for the scrap.
    DuplicateServices d;
    d.copy_vector = [](cruiser* v) -> cruiser* { return copyshape(static_cast<shape*>(v)); };
    install_duplicate_services(&d);
    ASSERT_EQ(
        Read(Eps("u 0 0 m 10 0 l 10 10 l f\r0 0 m 5 5 l S\rU\r0 0 m 20 0 l 20 20 l 0 20 l s\r")),
        kNoErr);
    const std::vector<AIArtHandle> read = Children(Top());
    // The group with two paths, then the square. Only the group is selected, so the square must
    // not turn up in the copied art.
    ASSERT_EQ(read.size(), 2u);
    ASSERT_EQ(s.art->SetArtUserAttr(read[0], kArtSelected, kArtSelected), kNoErr);
    // Copy acts on a document with a window.
    static char edit_area;
    // Any address that is not null stands for the window here. It is taken back right after copy
    // and before the check, so the document is never disposed with it.
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&edit_area);
    const bool copied = copy();
    doc->edit_area = nullptr;
    ASSERT_TRUE(copied);
    ScrapRef scrap = nullptr;
    ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
    // The size is asked for first, so that the buffer can be made to fit before the data is
    // fetched.
    Size size = 0;
    ASSERT_EQ(GetScrapFlavorSize(scrap, kScrapFlavorTypeVectorArt, &size), noErr)
        << "no vector art";
    std::vector<UInt8> art(static_cast<size_t>(size));
    ASSERT_EQ(GetScrapFlavorData(scrap, kScrapFlavorTypeVectorArt, &size, art.data()), noErr);
    const std::string text(art.begin(), art.end());
    EXPECT_EQ(text.rfind("%!PS-Adobe-2.0 EPSF-1.2\r", 0), 0u);
    // The box is the selected group's, not the document's.
    AIFixedRect b{};
    ASSERT_EQ(s.art->GetArtBounds(read[0], &b), kNoErr);
    // The bounding box is written as left, bottom, right, top, in the writer's own number form.
    const std::string box = "%%BoundingBox: " + fixed_text(b.left) + " " + fixed_text(b.bottom) +
                            " " + fixed_text(b.right) + " " + fixed_text(b.top) + "\r";
    EXPECT_NE(text.find(box), std::string::npos) << text;

    NewDocument();
    ASSERT_EQ(invoke_AIpaste(kScrapFlavorTypeVectorArt, art.data(), art.size()), kNoErr);
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Name(Top()), "Pasted Shapes");
    // The two paths of the group; a third would be the square from outside the selection.
    EXPECT_EQ(PathCount(), 2);
    const std::vector<AIArtHandle> pasted = Children(Top());
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(Tree(pasted[0]), "p3cf p2os ");

    // The scrap and its flags are global and would otherwise carry over into later tests.
    dispose_cruiser(scrap_cruiser);
    scrap_cruiser = nullptr;
    private_scrap_write = false;
    ClearCurrentScrap();
    install_clipboard_services(nullptr);
    install_duplicate_services(nullptr);
    ShutDown();
}

}  // namespace
