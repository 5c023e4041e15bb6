/*
 * Checks that a rectangular selection on the document becomes the captured dab, and that the
 * capture can be stored as a resource, played from a script and recorded. The fixture replaces the
 * dab builder with one that keeps the density maps it is given, and Selected makes a document with
 * known pixels and a selection. The brush, the dab and the script tables are program-wide state,
 * so they are forgotten or torn down around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/library/CaptureDab.h"
#include "brushes/library/CurrentBrush.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"
#include "tests/brushes/BrushServicesCapture.h"
#include "tests/brushes/library/ForgetCurrentBrush.h"
#include "tests/document/undo/UndoFixture.h"

namespace {

class CaptureDabTest : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        forget_current_brush();
        // The hooks are lambdas without captures and find the running test through self, so it is
        // set before they are installed.
        self = this;
        BrushInstallHooks hooks;
        // The dab always counts as out of date, so each successful capture has to go through
        // build_brush.
        hooks.pdef_modified = [] { return true; };
        hooks.build_brush = [](const std::vector<UInt8>& penpic, bool) {
            self->built.push_back(penpic);
            return short(0);
        };
        install_brush_install_hooks(&hooks);
        CaptureDabHooks capture;
        capture.dab_type_shown = [](short type) { self->shown.push_back(type); };
        install_capture_dab_hooks(&capture);
        show_brush = false;
    }
    void TearDown() override {
        // The recording channel and the script tables a test made.
        kill_all_sessions();
        clear_script_handlers();
        terminate_script_tables();
        // The hooks use self without checking it, so they come out before it is cleared.
        install_capture_dab_hooks(nullptr);
        install_brush_install_hooks(nullptr);
        forget_current_brush();
        show_brush = false;
        self = nullptr;
        UndoTest::TearDown();
    }

    // A document of white with a rectangular selection of r, its pixels from f(row, column).
    template <class F>
    canvas* Selected(Rect r, F f, short h = 60, short w = 80) {
        canvas* c = Doc(h, w, 0x00FFFFFF);
        std::vector<UInt32> row(static_cast<size_t>(w));
        for (short y = 0; y < h; ++y) {
            for (short x = 0; x < w; ++x) row[size_t(x)] = f(y, x);
            RIP_pb_put(c->pd, y, 0, w, row.data());
        }
        // Active flag, state 1 and a rectangle together make the plain selection a capture
        // accepts; the refusal test takes the first two away in turn.
        c->selection_flags[kSelSelectionActive] = 1;
        c->selection_state = 1;
        c->selection_rect = r;
        return c;
    }

    inline static CaptureDabTest* self = nullptr;
    std::vector<std::vector<UInt8>> built;
    std::vector<short> shown;
    BrushAlertCapture alerts;
};

// The rectangle is top, left, bottom, right with the far edges left out: rows 10 and 11, columns
// 20 to 22, so two rows of three.
TEST_F(CaptureDabTest, RectangleBecomesTheDensityMapOfACapturedDab) {
    canvas* c = Selected({10, 20, 12, 23}, [](short y, short x) -> UInt32 {
        if (y == 10 && x == 20) return 0xAB000000;  // black, the top byte no matter
        if (y == 10 && x == 21) return 0x00FF0001;  // (255 + 0 + 1) / 3 = 85
        if (y == 11 && x == 22) return 0x00808080;
        return 0x00FFFFFF;
    });
    // Starts from another type and with two flags set, so the test sees the type become 3, flag 4
    // go and flag 1 stay.
    bdef.dab_type = 0;
    bdef.dab_flags = 4 | 1;
    capture_penpic();
    ASSERT_EQ(penpic_nrows, 2);
    ASSERT_EQ(penpic_ncols, 3);
    // Density is 255 less the mean of the three colour bytes: black gives 255, a mean of 85 gives
    // 170, white gives 0 and 0x80 gives 255 - 128 = 127. The values run along the rows.
    const std::vector<UInt8> expected = {255, 170, 0, 0, 0, 127};
    EXPECT_EQ(penpic_body, expected);
    EXPECT_EQ(bdef.dab_type, 3);
    EXPECT_EQ(bdef.dab_flags, 1u);
    EXPECT_TRUE(show_brush);
    EXPECT_EQ(shown, std::vector<short>{3});
    // The dab is built from the captured map.
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0], expected);

    // The record is 20 bytes of header and then one byte a pixel, 26 in all; rows and columns are
    // its first two 16-bit values.
    Handle record = penpic_to_resource();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(GetHandleSize(record), 26);
    SInt16 sizes[2];
    std::memcpy(sizes, *record, 4);
    EXPECT_EQ(sizes[0], 2);
    EXPECT_EQ(sizes[1], 3);
    EXPECT_EQ(std::vector<UInt8>(*record + 20, *record + 26), expected);
    DisposeHandle(record);

    // A one-pixel selection captures one byte; playing the script token captures anew.
    c->selection_rect = {11, 22, 12, 23};
    // The selection is now the single 0x80 pixel, so the old six-byte map must be replaced as a
    // whole and not just at its start.
    ASSERT_TRUE(proc_capture_brush(kScriptPlay, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(penpic_body, std::vector<UInt8>{127});
}

TEST_F(CaptureDabTest, NothingIsCapturedWithoutAPlainRectangleOnTheDocument) {
    capture_penpic();  // no document
    canvas* c = Selected({0, 0, 4, 4}, [](short, short) { return 0u; });
    // A marker dab: a capture that went ahead by mistake would overwrite the 9.
    penpic_body = {9};
    penpic_nrows = penpic_ncols = 1;
    c->selection_state = 0;  // a drawn selection
    capture_penpic();
    c->selection_state = 1;
    c->selection_flags[kSelSelectionActive] = 0;
    capture_penpic();
    c->selection_flags[kSelSelectionActive] = 1;
    c->floating_picture = Layer(c, 10, 10, 0);  // a current layer
    capture_penpic();
    // The layer is taken off again, so that it cannot be the reason for the refusal tested further
    // down.
    c->floating_picture = nullptr;
    EXPECT_EQ(penpic_body, std::vector<UInt8>{9});
    EXPECT_TRUE(built.empty());
    EXPECT_TRUE(shown.empty());

    // Larger than a dab may be: refused with the alert, the old dab kept.
    Doc(2100, 100, 0);
    canvas::main_buffer->selection_flags[kSelSelectionActive] = 1;
    canvas::main_buffer->selection_state = 1;
    // All 2049 rows lie inside the 2100 of the document, so it is the size of the dab that is
    // refused and not its position.
    canvas::main_buffer->selection_rect = {0, 0, 2049, 10};
    capture_penpic();
    EXPECT_EQ(penpic_body, std::vector<UInt8>{9});
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].alert, kCapturedDabTooLargeAlert);
}

TEST_F(CaptureDabTest, ScriptCommandRegistersConvertsAndIsRecordedByACapture) {
    // The command is registered between clearing the handlers and building the tables, so that the
    // lookup by keyword finds it.
    clear_script_handlers();
    install_capture_dab_script();
    ASSERT_TRUE(initialize_scripts());
    script_handler h = script_keyword_handler("capture_brush", nullptr);
    ASSERT_EQ(h, &proc_capture_brush);
    ASSERT_EQ(script_token_entry(kCaptureBrushToken)->handler, h);
    EXPECT_EQ(script_token_entry(kCaptureBrushToken)->requirements, 0x000A);
    char out[32] = {};
    // The token's text goes to a stream over the buffer. It is closed before the comparison, since
    // buffered text need not have arrived earlier, and the zeroed buffer ends the string.
    ochan = fmemopen(out, sizeof out, "w");
    EXPECT_TRUE(h(kScriptTokenToText, nullptr, nullptr, nullptr, false));
    std::fclose(ochan);
    ochan = nullptr;
    EXPECT_EQ(std::string(out), "capture_brush\n");

    session_channel* rec = token_start(0, 1);
    rec->flags |= kChannelReceivesBroadcast;
    capture_penpic();  // no document: nothing recorded
    // Capacity less room is the number of bytes recorded so far.
    EXPECT_EQ(rec->capacity - rec->room, 0);
    Selected({0, 0, 2, 2}, [](short, short) { return 0u; });
    capture_penpic();
    // The rebuild of the captured dab records its "build" token first.
    ASSERT_EQ(rec->capacity - rec->room, 18);
    // Numbers are recorded high byte first. The two tokens stand at offsets 2 and 10, so the
    // capture's entry begins after the first 8 bytes.
    const UInt8* bytes = reinterpret_cast<UInt8*>(*rec->buffer);
    EXPECT_EQ(bytes[0] * 256 + bytes[1], 6);
    EXPECT_EQ(bytes[3], 33);
    EXPECT_EQ(bytes[10] * 256 + bytes[11], kCaptureBrushToken);
}

}  // namespace
