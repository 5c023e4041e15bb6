/*
 * Runs the curve dialog on four temporary curves, composes them into the transfer tables, applies
 * those to the target and records the tables. Script text and played tokens skip the curves and
 * carry the 1024 table bytes themselves. The dialog and playback share apply_and_record, which
 * takes the tables as they stand and puts the identity back afterwards. The tables must therefore
 * be complete before it is called.
 */
#include "effects/tonal/CorrectColors.h"

#include <cctype>

#include "LumivarRIPLib/Source/TileToView.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/BrightnessContrast.h"
#include "effects/tonal/CorrectionCurves.h"
#include "effects/tonal/Equalize.h"
#include "effects/tonal/TonalDialogs.h"
#include "effects/tonal/TransferTables.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// The 1024 table bytes plus 8 more that the token's length counts.
constexpr SInt32 kTablesLength = 8 + 1024;
constexpr short kLine = 256;

// Applied from the tables as they are; false when stopped or nothing changed.
bool apply_and_record() {
    const TransferEnd end = apply_correction(kCorrectColorsToken);
    if (end != TransferEnd::Done) {
        // The outcome is kept before the abort flag is cleared. Only a stop returns false; the
        // other ends without Done return true and record nothing.
        const bool stopped = end == TransferEnd::Stopped;
        aborted = false;
        reset_to_unity();
        return !stopped;
    }
    // Recorded before the reset, which would replace the tables being written.
    rec_color_correction();
    reset_to_unity();
    return true;
}

}  // namespace

void do_correction_window(short) {
    if (!canvas::main_buffer) return;
    EffectRun run;
    if (!effect_target(run, false)) return;
    cc_rec own[4];
    // The shared pointers refer to this function's own records, so they are valid only until it
    // returns and are cleared at the end, along with any curve still being dragged.
    for (int i = 0; i < 4; ++i) curves[i] = &own[i];
    init_cc_file();
    comp_screen_transfer();
    cc_color_mode = kCurveMaster;
    const bool channel_view = begin_channel_view();
    const bool ok = tonal_dialogs().correct_colors && tonal_dialogs().correct_colors();
    end_channel_view(channel_view);
    if (ok) {
        // Composed again so that the tables match the final curves whatever the dialog last
        // previewed.
        comp_screen_transfer();
        apply_and_record();
    } else {
        reset_to_normal();
        reset_to_unity();
    }
    end_moving_curve();
    for (cc_rec*& c : curves) c = nullptr;
}

void rec_color_correction() {
    const token_writer w{nullptr};
    w.header(kCorrectColorsToken, kTablesLength);
    // Reads all four tables as one block from red on, so their order and adjacency in memory are
    // part of the token's format.
    w.put(transfer_table_red, 1024, kElementBytes);
}

bool parse_correction_curve(UInt8* table) {
    int count = 0;
    char line[kLine + 2];
    // Lines may be of any split, such as 8 lines of 32 bytes, but the 256th byte must be the last
    // on its line.
    while (count < 256) {
        char* p = nullptr;
        if (!continuation_line(&p, line, "hex_data")) return false;
        for (;;) {
            skwhit(&p);
            if (*p == 0 || *p == '\r' || *p == '\n') break;
            unsigned char byte = 0;
            // A curve holds 256 bytes: more on the line would write into the next table.
            if (count >= 256 || !gethexbyte(&p, &byte)) {
                set_script_text_error(kTextBadHexData);
                return false;
            }
            table[count++] = byte;
        }
    }
    return true;
}

bool proc_color_correction(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("correct_colors", proc_color_correction);
            register_token(kCorrectColorsToken, proc_color_correction, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !assure_eol(text)) return false;
            UInt8 tables[1024];
            // All four curves are parsed before the header is written, so a bad one leaves no
            // partial token.
            for (int t = 0; t < 4; ++t)
                if (!parse_correction_curve(tables + t * 256)) return false;
            const token_writer w{c};
            w.header(kCorrectColorsToken, kTablesLength);
            w.put(tables, 1024, kElementBytes);
            return true;
        }
        case kScriptTokenToText: {
            if (!h || h->length != kTablesLength) return token_has_data(nullptr, 0);
            char tables[1024];
            if (session_get_bytes(c, tables, 1024, kElementBytes) != 0) return false;
            script_output("correct_colors\n");
            write_hex_data(tables, sizeof tables);
            return true;
        }
        case kScriptPlay:
            if (!h || h->length != kTablesLength) return token_has_data(nullptr, 0);
            if (session_get_bytes(c, reinterpret_cast<char*>(transfer_table_red), 1024, kElementBytes) != 0) {
                // The read goes straight into the live tables, so a failure may leave them half
                // replaced; the identity is restored.
                reset_transfer_tables();
                return false;
            }
            // The tables no longer come from the identity, so the flag must not go on saying so.
            unity_transfer = false;
            return apply_and_record();
        default:
            return true;
    }
}

void install_transfer_effects() {
    // The count passed below must match this list.
    static const script_handler handlers[] = {proc_correction, proc_color_correction, proc_equalize};
    add_script_handlers(handlers, 3);
}
