// Every token's text form holds its values exactly: a token read from a line, written as text
// and read again is the same token, byte for byte, whatever fractions its values carry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/files/FileScriptCommands.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/wet/ImpastoLighting.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/PathScripts.h"
#include "editing/text/TextScripts.h"
#include "platform/core/MacMemory.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "tests/scripts/ScriptTestSupport.h"
#include "tools/clone/ClonePoints.h"
#include "tools/shapes/PenTool.h"
#include "tools/shapes/VertexEditing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"
#include "tools/transform/TransformTool.h"

namespace {

// Turns script text into token bytes and token bytes back into text, so that a test can go round
// the circle and compare the two sets of bytes.
class TokenTextForms : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // Starts from an empty handler list, so only the handlers added below answer. They are all
        // in place before initialize_scripts builds the tables from which the parser and the text
        // writer work.
        clear_script_handlers();
        install_brush_controls();
        install_liquid_ink_scripts();
        install_impasto_scripts();
        install_clone_point_scripts();
        install_file_scripts();
        install_path_scripts();
        install_text_scripts();
        Vexlo::Lumivar::Tools::install_stroke_token_scripts();
        Vexlo::Lumivar::Tools::install_stroke_playback_scripts();
        static const script_handler more[] = {proc_feather_mask, Vexlo::Lumivar::Tools::proc_transform,
                                              proc_shape_dig, proc_curve_move};
        add_script_handlers(more, int(std::size(more)));
        // Kept as a flag for the test to assert. If the script tables cannot be built,
        // init_parsing is not called at all.
        ready = initialize_scripts() && init_parsing();
    }
    void TearDown() override {
        clear_script_handlers();
        // Undoes SetUp in reverse: the handlers and tables of this fixture go before the base
        // fixture takes down its own part.
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    bool ready = false;
    // The tokens a script text records; empty when a line is refused.
    std::vector<UInt8> Tokens(const std::string& text) {
        const std::string p = tmp / "script.txt";
        WriteWholeFile(p, text);
        session_channel* c = token_start(0, 1);
        const bool read = text_file_to_session(c, p.c_str());
        // The bytes are copied out while the channel is still open, because ending and freeing it
        // come next. One refused line discards everything, even tokens recorded from lines before
        // it.
        std::vector<UInt8> bytes = written_bytes(c);
        token_end(c);
        session_free(c);
        return read ? bytes : std::vector<UInt8>{};
    }
    // The tokens written as text, each by its handler.
    static std::string Text(const std::vector<UInt8>& bytes) {
        session_channel r;
        open_reading_channel(r, bytes);
        static char out[16384];
        std::memset(out, 0, sizeof out);
        // The handlers write to the global stream ochan, which here points into a fixed buffer of
        // 16384 bytes. The stream must be closed before out is read, since closing flushes the
        // last text into it.
        ochan = fmemopen(out, sizeof out, "w");
        bool ok = true;
        for (;;) {
            token_header h{};
            // Reads the 8-byte header in front of each token; a result other than 0 ends the loop.
            // The handler must read the rest of its token in full, or the next 8 bytes would not
            // be a header.
            if (session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) break;
            script_handler handler = script_handler_for(&h);
            if (!handler || !handler(kScriptTokenToText, &r, &h, nullptr, false)) {
                ok = false;
                break;
            }
        }
        std::fclose(ochan);
        ochan = nullptr;
        session_term(&r);
        return ok ? std::string(out) : "(failed)";
    }
};

TEST_F(TokenTextForms, EveryTokenReadBackFromItsTextIsTheSameToken) {
    // Fractions such as 10.03 or 0.1 have no exact binary form, so text with too few digits would
    // come back as a neighbouring value and change the token's bytes. Very small values such as
    // 6e-07 bring in exponents too. Entries with several lines are commands that need their start,
    // inner and end lines together.
    const char* const lines[] = {
        "text_create x 10.03 y 7.77777",
        "text_curve_change origin x 10.3333333 y -0.1 n_beziers 1 angle 0.123456789 centering 3.1\n"
        " control_point_1 x 1.7 y 2.01 control_point_2 x 3.3 y 4 end_point x 5 y 6e-07 bezier_type 1",
        "frisket_selection top 0 left 0 bottom 9 right 9 count 1 feather 1.00001\n"
        "frisket points 2 holes 0\nfrisket_start_points\n  fpnt x 1.00002 y -2.0625\n"
        "  fpnt x 3.33333 y 7.99999\nfrisket_end_points\nend_frisket\nfrisket_selection_end",
        "stroke_start\npnt x 10.03 y -20.00001 time 5 prs 0.33333 tlt 0.1 brg 0.7 whl 0.2 rot 0.9\n"
        "stroke_end",
        "stroke_playback x 10.00001 y -3.3",
        "pen_point p1x 0.00002 p1y -7.1 p2x 1.23456 p2y 9",
        "wind_direction 1.2345678",
        "liquid_ink_options threshold 0.3333 amount 1.23456",
        "clone_move is_source 0 index 1 dx 0.123456789012 dy -1e-05",
        "transform center x 10.123456789 y -3.3 p0x 1.1 p0y 2.2 p1x 3.3 p1y 4.4 p2x 5.5 p2y 6.6 "
        "p3x 7.7 p3y 8.8",
        "feather_selection feather 2.00002",
        "impasto_lighting amount 120 picture 24.41 shine 0.02 refl 99.9 exposure 1.2345678 nlights 1\n"
        "light brightness -0.0001 conc 200 dir_x 0.3333333 dir_y -1 dir_z 0 red 0.1 green 0.5 "
        "blue 0.0009\nend_impasto_lighting",
        "new width 100 height 80 resolution 72.123456789 width_unit 1 height_unit 1 "
        "resolution_unit 1 paper_color red 1 green 2 blue 3",
        "thinness_slider 40 percent",
        "angle_delta_slider 1 degrees",
        "advance_slider 0.500001",
        "wetness_slider 37",
    };
    ASSERT_TRUE(ready);
    for (const char* line : lines) {
        const std::vector<UInt8> tokens = Tokens(std::string(line) + "\n");
        // Two refused texts would both give empty vectors and compare equal, so an empty first
        // reading has to stop the test here.
        ASSERT_FALSE(tokens.empty()) << line << " " << gScriptErrors.size();
        const std::string text = Text(tokens);
        // Compares tokens rather than text, since the written line may be spaced or spelled
        // differently from the one read.
        EXPECT_EQ(Tokens(text), tokens) << line << "\nwritten as\n" << text;
    }
    // A slider's percentage, degrees or whole number read with decimals is written whole, to
    // the nearest; the decimal form keeps its five places.
    const struct {
        const char* line;
        const char* written;
    } whole[] = {
        {"thinness_slider 40.3 percent", "thinness_slider 40 percent\n"},
        {"angle_delta_slider 1.6 degrees", "angle_delta_slider 2 degrees\n"},
        {"wetness_slider 37.5", "wetness_slider 38\n"},
        {"advance_slider 0.500001", "advance_slider    0.50000\n"},
    };
    // For example, 1.6 degrees is written as 2 and 37.5 as 38. The advance_slider line also passes
    // the round trip above, so 0.500001 and the written 0.50000 must give the same token.
    for (const auto& w : whole) EXPECT_EQ(Text(Tokens(std::string(w.line) + "\n")), w.written) << w.line;
}

}  // namespace
