/*
 * Replaces each pixel of an effect target by the colour its inks print as. The command borrows or
 * makes a separation setup, asks through a dialog unless a script runs it, then runs
 * printable_apply over the rows between opening the undo and finishing. The setup has to stay in
 * force from the first preview to the last row, and the ways out after it pass did_setup back so
 * that a borrowed setup survives.
 */
#include "effects/tonal/PrintableColors.h"

#include <cstring>

#include "effects/frame/EffectFrame.h"
#include "effects/tonal/Separations.h"
#include "platform/resources/Resources.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

enum : short { kGeneralMessages = 1, kSettingName = 190, kProgressTitle = 191, kMemory = 11 };

// Held at file level because the preview callback captures nothing; do_enforce_printables sets it
// before the dialog opens.
bool ep_use_mask = false;

// Each pixel's colour becomes what its inks print as; its top byte stays.
void printable_apply(const void*, UInt32* row, long count, bool) {
    // Runs of at most 256 pixels let the ink buffer sit on the stack: 600 pixels go as 256, 256
    // and 88.
    for (long i = 0; i < count;) {
        UInt32 inks[256];
        const long n = count - i < 256 ? count - i : 256;
        colorconvert(row + i, inks, n);
        colorunconvert(inks, inks, n);
        for (long k = 0; k < n; ++k) row[i + k] = (row[i + k] & 0xFF000000u) | (inks[k] & 0x00FFFFFFu);
        i += n;
    }
}

const EffectDialog kDialog = [] {
    EffectDialog e;
    e.id = kPrintableDialog;
    e.preview = [](picture* p, const Rect& visible, bool) { enforce_printables(p, &visible, ep_use_mask, true); };
    return e;
}();

}  // namespace

const unsigned char* printer_setting_name() {
    static unsigned char name[256];
    GetIndString(name, kGeneralMessages, kSettingName);
    // An empty text falls back to a Pascal string of 9 bytes, the length 8 and eight letters. The
    // buffer is static, so the next call writes over it.
    if (!name[0]) std::memcpy(name, "\x08Standard", 9);
    return name;
}

void enforce_printables(picture* target, const Rect* rect, bool use_mask, bool preview) {
    if (!target || !rect || !seps_going()) return;
    effect_rows(target, *rect, use_mask, preview, kProgressTitle, {printable_apply, nullptr, false});
}

void do_enforce_printables(short played_back) {
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    ep_use_mask = run.masked;
    bool did_setup = false;
    if (!temp_separation_setup(printer_setting_name(), &did_setup)) {
        // What the engine has not told already.
        if (!separation_setup_told() && effect_services().stop_alert)
            effect_services().stop_alert(kGeneralMessages, kMemory);
        // did_setup is true even after a failed setup; releasing an idle engine changes nothing.
        temp_separation_terminate(did_setup);
        return;
    }
    if (!played_back && !run_effect_dialog(kDialog, run)) {
        temp_separation_terminate(did_setup);
        return;
    }
    aborted = false;
    effect_open_undo(run, kPrintableToken);
    const RowsEnd end = effect_rows(run.target, run.rect, run.masked, false, kProgressTitle,
                                    {printable_apply, nullptr, false});
    if (end != RowsEnd::Done) {
        // A run that stopped early skips effect_finish, and the flag is lowered so that it does
        // not outlast this command.
        aborted = false;
        temp_separation_terminate(did_setup);
        return;
    }
    effect_finish(run, rec_enforce_printables);
    temp_separation_terminate(did_setup);
}

void rec_enforce_printables() { rec_token(kPrintableToken); }

bool proc_enforce_printables(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kPrintableToken, "enforce_printables", [] { do_enforce_printables(1); },
                        proc_enforce_printables);
}

void install_printable_colors() {
    static const script_handler handlers[] = {proc_enforce_printables};
    add_script_handlers(handlers, 1);
}
