/*
 * Turns two 16.16 parameters into one tone curve in the transfer tables, applies it to the target
 * and records it as a token. Values run from the parameters through the derived terms into the
 * tables, and cw_changeproc keeps the three in step, so it has to follow a change of either
 * parameter. The dialog path and the played-back path meet at apply_correction. Once a run has its
 * target, both paths end with the parameters at 0 and the identity tables back in place.
 */
#include "effects/tonal/BrightnessContrast.h"

#include <cstdio>

#include "LumivarRIPLib/Source/TileToView.h"
#include "core/FixedMath.h"
#include "core/ToneTables.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/TonalDialogs.h"
#include "effects/tonal/TransferTables.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

Fixed bc_brightness = 0, bc_contrast = 0;
Fixed bc_con = 65536, bc_bri = 65536, bc_bricon = 65536;

namespace {

TonalDialogs gDialogs;
// The length counts 8 bytes besides the two 4-byte values: 8 + 2 * 4 = 16.
constexpr SInt32 kTwoFixedLength = 16;
enum : short { kBrightnessLabel = 71, kContrastLabel = 72 };

}  // namespace

void install_tonal_dialogs(const TonalDialogs* dialogs) { gDialogs = dialogs ? *dialogs : TonalDialogs{}; }
const TonalDialogs& tonal_dialogs() { return gDialogs; }

// Reads the derived globals, not the parameters, so its answer is current only after cw_changeproc
// has run.
Fixed cw_function(Fixed x) { return bc_curve(x, bc_curve_terms{bc_con, bc_bri, bc_bricon}); }

void cw_changeproc() {
    const bc_curve_terms t = bc_terms(bc_brightness, bc_contrast);
    bc_con = t.con;
    bc_bri = t.bri;
    bc_bricon = t.bricon;
    if (bc_contrast == 0 && bc_brightness == 0) {
        reset_transfer_tables();
    } else {
        unity_transfer = false;
        bc_fill_table(transfer_table_alpha, bc_brightness, bc_contrast);
        // The three colour tables are filled as one run of 768 bytes starting at red, so they must
        // stay adjacent in memory.
        for (int t3 = 0; t3 < 3; ++t3)
            for (int i = 0; i < 256; ++i) transfer_table_red[t3 * 256 + i] = transfer_table_alpha[i];
    }
    inval_transfer_preview(false);
}

void reset_to_unity() {
    bc_brightness = bc_contrast = 0;
    cw_changeproc();
}

void bc_selection(bool played_back, const Fixed* b, const Fixed* c) {
    if (!canvas::main_buffer) return;
    EffectRun run;
    if (!effect_target(run, played_back)) return;
    if (played_back) {
        // A null pointer stands for 0, no change in that parameter.
        bc_brightness = b ? *b : 0;
        bc_contrast = c ? *c : 0;
        cw_changeproc();
    } else {
        reset_to_unity();
        const bool channel_view = begin_channel_view();
        // With no dialog installed this counts as a cancel. The channel view is ended before the
        // answer is looked at, so both outcomes restore it.
        const bool ok = gDialogs.brightness_contrast && gDialogs.brightness_contrast();
        end_channel_view(channel_view);
        if (!ok) {
            reset_to_unity();
            return;
        }
    }
    if (apply_correction(kBrightnessContrastToken) != TransferEnd::Done) {
        aborted = false;
        reset_to_unity();
        return;
    }
    // Recording has to come before the reset, which sets both parameters to 0.
    rec_correction(bc_brightness, bc_contrast);
    reset_to_unity();
}

void rec_correction(Fixed b, Fixed c) {
    const token_writer w{nullptr};
    w.header(kBrightnessContrastToken, kTwoFixedLength);
    w.s32(b);
    w.s32(c);
}

bool proc_correction(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt32 v[2] = {0, 0};
    auto read = [&] {
        // The length is checked first, so the 8 bytes read below are exactly the two values the
        // token carries.
        if (!h || h->length != kTwoFixedLength) return token_has_data(nullptr, 0);
        return session_get_bytes(c, reinterpret_cast<char*>(v), 8, kElementLongs) == 0;
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("brightness_contrast", proc_correction);
            register_token(kBrightnessContrastToken, proc_correction, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // Beyond the range a 16.16 value holds, a number is taken at its limit.
            double b = 0, k = 0;
            if (!text || !kw_double(text, "brightness", &b, -32767.0, 32767.0) ||
                !kw_double(text, "contrast", &k, -32767.0, 32767.0) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kBrightnessContrastToken, kTwoFixedLength);
            // 0.5 becomes 32768. The limit of 32767 gives 2147418112, which still fits a signed
            // 32-bit value.
            w.s32(truncInt(b * 65536.0 + 0.5));
            w.s32(truncInt(k * 65536.0 + 0.5));
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[96];
            std::snprintf(line, sizeof line, "brightness_contrast brightness %7.5f contrast %7.5f\n", v[0] / 65536.0,
                          v[1] / 65536.0);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read()) return false;
            bc_selection(true, &v[0], &v[1]);
            return !aborted;
        case kScriptListElements: {
            if (!h) return false;
            // The slider takes the channel's offset before its value is read past; swapping the
            // two steps would tie it to the wrong bytes. The step 65536 / 50 is 1310, about 0.02.
            add_sl_slider_fixed(kBrightnessLabel, get_session_offset(c), -kBCLimit, kBCLimit, 65536 / 50, 2);
            if (session_get_bytes(c, nullptr, 4, kElementLongs) != 0) return false;
            add_sl_slider_fixed(kContrastLabel, get_session_offset(c), -kBCLimit, kBCLimit, 65536 / 50, 2);
            return session_get_bytes(c, nullptr, 4, kElementLongs) == 0;
        }
        default:
            return true;
    }
}
