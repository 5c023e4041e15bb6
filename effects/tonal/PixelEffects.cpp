/*
 * Runs three effects that change pixels row by row: posterizing, negating and limiting colours to
 * a video standard. Each run finds its target, opens undo, hands a row function and its data to
 * effect_rows, and finishes with a recorder only when all rows were done. Posterize and Video
 * Legal Colors show a dialog first unless a script plays, and keep their setting in a global that
 * dialog, recorder and playback share. Their script forms go through one common handler driven by
 * a small description. The video tables exist only during a run and have to be built before any
 * row is processed.
 */
#include "effects/tonal/PixelEffects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "effects/frame/EffectFrame.h"
#include "effects/tonal/ColorRules.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

short posterize_levels = 8;
short vl_system = kVideoNTSC;

namespace {

enum : short { kPosterizeDialog = 68, kVideoLegalDialog = 105 };
// Item 4 occurs twice because the first number belongs to the Posterize dialog and the other two
// to the Video Legal one.
enum : short { kLevelsItem = 4, kStandardLabel = 4, kStandardItem = 5 };
enum : short { kPosterizeTitle = 168, kNegativeTitle = 172, kVideoLegalTitle = 192 };
enum : short { kStandardsMenu = 96, kStandardsListMenu = 124, kLevelsLabel = 232 };
enum : short { kScriptMessages = 10, kTooFewLevels = 15, kTooManyLevels = 16 };
// Header included; the value itself takes the last 2 bytes.
constexpr SInt32 kOneShortLength = 10;

void alert(short list, short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(list, index);
}

// --- Posterize

struct PosterizeTable {
    UInt8 table[256];
};
void posterize_apply(const void* context, UInt32* row, long count, bool mask_byte) {
    // The context must be a PosterizeTable; both callers pass the address of one on their own
    // stack.
    posterize_row(static_cast<const PosterizeTable*>(context)->table, row, count, mask_byte);
}

// The setting as it was when the dialog opened, for Cancel.
short kept_levels = 8;

// The number in a dialog text item; false when it is not one.
bool item_number(DialogRef d, short item, long* value) {
    char c[256];
    effect_item_text(d, item, c);
    if (c[0] == 0) return false;
    char* end = nullptr;
    const long v = std::strtol(c, &end, 10);
    // No digits were found. Text after a number is ignored, so "12abc" gives 12, and a number too
    // large for long comes back as the limit, which the callers' range checks refuse. On false the
    // caller's value is untouched.
    if (end == c) return false;
    *value = v;
    return true;
}

void put_number(DialogRef d, short item, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    effect_set_item_text(d, item, text);
}

const EffectDialog kPosterizeDialogSpec = [] {
    EffectDialog e;
    e.id = kPosterizeDialog;
    e.fill = [](DialogRef d) {
        put_number(d, kLevelsItem, posterize_levels);
        // Selects the whole text, so that typing replaces the old number.
        SelectDialogItemText(d, kLevelsItem, 0, 32767);
    };
    e.keep = [] { kept_levels = posterize_levels; };
    e.restore = [] { posterize_levels = kept_levels; };
    e.item = [](DialogRef d, short item) {
        long v = 0;
        // Half-typed numbers are passed over without an alert: on the way to 16 the field holds 1,
        // which is below 2, and the previous level stays until the 6 arrives.
        if (item != kLevelsItem || !item_number(d, item, &v) || v < 2 || v > 128) return false;
        posterize_levels = short(v);
        return true;
    };
    e.accept = [](DialogRef d) {
        long v = 0;
        // An empty or non-numeric field is treated as 0 and so gets the message for too few
        // levels.
        if (!item_number(d, kLevelsItem, &v)) v = 0;
        if (v < 2) {
            alert(kScriptMessages, kTooFewLevels);
            return false;
        }
        if (v > 128) {
            alert(kScriptMessages, kTooManyLevels);
            return false;
        }
        // Set again from the field, because the item handler skips values out of range and the
        // global may lag behind the text.
        posterize_levels = short(v);
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        posterize(p, &visible, posterize_levels, masked, true);
    };
    return e;
}();

// --- Video Legal Colors

std::unique_ptr<VideoLegalTables> vl_tables;
short kept_system = kVideoNTSC;
void* vl_popup = nullptr;

bool init_video_legal_tables() {
    // The new tables have no content yet; build_tables has to follow before they are used.
    vl_tables.reset(new (std::nothrow) VideoLegalTables);
    return vl_tables != nullptr;
}
void build_tables(short system) {
    if (vl_tables) build_video_legal_tables(*vl_tables, system);
}
void dispose_video_legal_tables() { vl_tables.reset(); }

void video_legal_apply(const void* context, UInt32* row, long count, bool) {
    // The row is both source and destination, so the colours are changed in place.
    enforce_video_legal_colors(*static_cast<const VideoLegalTables*>(context), row, row, count);
}

const EffectDialog kVideoLegalDialogSpec = [] {
    EffectDialog e;
    e.id = kVideoLegalDialog;
    e.fill = [](DialogRef d) {
        // The popup gets the address of vl_system and works on the setting itself; without the
        // service there is no popup and the item handler ignores its item.
        vl_popup = effect_services().popup_install
                       ? effect_services().popup_install(d, kStandardItem, kStandardLabel, kStandardsMenu, &vl_system)
                       : nullptr;
    };
    e.keep = [] { kept_system = vl_system; };
    // Only the number goes back; the tables need no rebuilding because do_video_legal disposes of
    // them on Cancel.
    e.restore = [] { vl_system = kept_system; };
    e.item = [](DialogRef, short item) {
        if (item != kStandardItem || !vl_popup || !effect_services().popup_respond) return false;
        effect_services().popup_respond(vl_popup);
        // Has to follow the popup's response, which may have changed vl_system; the preview looks
        // only at the tables and would otherwise show the old standard.
        build_tables(vl_system);
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        video_legal(p, &visible, vl_system, masked, true);
    };
    e.closing = [](DialogRef d) {
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
        // The popup is gone once terminated, and null makes the item handler refuse it.
        vl_popup = nullptr;
    };
    return e;
}();

// A token of one 16-bit value: its length checked, the value read.
bool read_short(session_channel* c, token_header* h, short* value) {
    if (!h || h->length != kOneShortLength) return token_has_data(nullptr, 0);
    return session_get_bytes(c, reinterpret_cast<char*>(value), 2, kElementShorts) == 0;
}

void write_short_token(session_channel* c, short token, short value) {
    // A null channel is what the recorders pass; the text conversion passes the session's own.
    const token_writer w{c};
    w.header(token, kOneShortLength);
    w.s16(value);
}

// The script form of an effect with one 16-bit parameter: "keyword field N", the value clamped
// to low..high in text; a token's value is played as it came.
struct OneValueEffect {
    short token;
    const char* keyword;
    const char* field;
    // Limits for the text form only; kScriptPlay stores the token's value without looking at them.
    short low, high;
    // Points at the effect's global setting, which playback overwrites and run then reads.
    short* value;
    void (*run)(short played_back);
    // The function to register, needed because one_value_script takes the description as an extra
    // argument and cannot be a handler itself.
    script_handler self;
    void (*list_entry)(session_channel* c);
};

bool one_value_script(const OneValueEffect& e, short mode, session_channel* c, token_header* h, char** text) {
    short v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(e.keyword, e.self);
            register_token(e.token, e.self, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            // Nothing is written unless the field is in range and the line ends there, so a bad
            // line leaves no partial token.
            if (!text || !kw_short(text, e.field, &v, e.low, e.high) || !assure_eol(text)) return false;
            write_short_token(c, e.token, v);
            return true;
        case kScriptTokenToText: {
            if (!read_short(c, h, &v)) return false;
            char line[96];
            std::snprintf(line, sizeof line, "%s %s %d\n", e.keyword, e.field, int(v));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_short(c, h, &v)) return false;
            *e.value = v;
            // The 1 means played back: no dialog, and the setting stored just before is used as it
            // is.
            e.run(1);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // The entry takes the value's offset from the channel, so it has to come before the
            // read that steps over the value.
            e.list_entry(c);
            return session_get_bytes(c, nullptr, 2, kElementShorts) == 0;
        default:
            return true;
    }
}

}  // namespace

// --- Posterize

void posterize(picture* target, const Rect* rect, short levels, bool masked, bool preview) {
    PosterizeTable t;
    compute_posterize_table(t.table, levels);
    // The table lives on this stack frame, so it serves only for the length of this call. How the
    // rows ended is dropped, which suits a preview.
    effect_rows(target, *rect, masked, preview, kPosterizeTitle, {posterize_apply, &t, true});
}

void do_posterize(short played_back) {
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    // Cancel leaves here, before undo is opened, so the document has nothing to take back.
    if (!played_back && !run_effect_dialog(kPosterizeDialogSpec, run)) return;
    aborted = false;
    effect_open_undo(run, kPosterizeToken);
    PosterizeTable t;
    compute_posterize_table(t.table, posterize_levels);
    // Calls effect_rows itself and not posterize, because the outcome is needed: a stopped run
    // must not be recorded.
    const RowsEnd end = effect_rows(run.target, run.rect, run.masked, false, kPosterizeTitle,
                                    {posterize_apply, &t, true});
    if (end != RowsEnd::Done) {
        // Cleared so that the stop does not carry over into the next command.
        aborted = false;
        return;
    }
    // The recorder writes posterize_levels as it stands, so the global must still hold the level
    // just applied.
    effect_finish(run, rec_posterize);
}

void rec_posterize() { write_short_token(nullptr, kPosterizeToken, posterize_levels); }

bool proc_posterize(short mode, session_channel* c, token_header* h, char** text, bool) {
    static const OneValueEffect e{kPosterizeToken, "posterize", "levels", 1, 255, &posterize_levels,
                                  do_posterize, proc_posterize,
                                  [](session_channel* ch) { add_sl_short(kLevelsLabel, get_session_offset(ch), 2, 128); }};
    return one_value_script(e, mode, c, h, text);
}

// --- Negative

namespace {
// Needs no context: a negative depends on the pixel alone, hence the null in the rule.
void negate_apply(const void*, UInt32* row, long count, bool mask_byte) { negate_row(row, count, mask_byte); }
}  // namespace

bool negate(picture* target, const Rect* rect, bool masked) {
    const RowsEnd end = effect_rows(target, *rect, masked, false, kNegativeTitle, {negate_apply, nullptr, true});
    // The stop flag is cleared here whatever the outcome, so callers learn of a stop only from the
    // result.
    aborted = false;
    return end == RowsEnd::Done;
}

void do_negative() {
    EffectRun run;
    // The commit question is asked even while a script plays.
    if (!effect_target(run, false, true)) return;
    effect_open_undo(run, kNegativeToken);
    // Leaves without effect_finish after a stop, so no token is recorded.
    if (!negate(run.target, &run.rect, run.masked)) return;
    effect_finish(run, rec_negative);
}

void rec_negative() { rec_token(kNegativeToken); }

bool proc_negative(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kNegativeToken, "negative", do_negative, proc_negative);
}

// --- Video Legal Colors

void video_legal(picture* target, const Rect* rect, short, bool masked, bool preview) {
    // The standard passed in is ignored: the result depends on what build_tables last put into the
    // tables, and without tables nothing happens.
    if (!vl_tables) return;
    EffectRule rule{video_legal_apply, vl_tables.get(), false};
    effect_rows(target, *rect, masked, preview, kVideoLegalTitle, rule);
}

void do_video_legal(short played_back) {
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    // Made only once there is a target, and before the dialog, whose preview already draws with
    // them. Each way out below disposes of them.
    if (!init_video_legal_tables()) {
        alert(1, 11);
        return;
    }
    build_tables(vl_system);
    if (!played_back && !run_effect_dialog(kVideoLegalDialogSpec, run)) {
        dispose_video_legal_tables();
        return;
    }
    aborted = false;
    effect_open_undo(run, kVideoLegalToken, false);
    const RowsEnd end = effect_rows(run.target, run.rect, run.masked, false, kVideoLegalTitle,
                                    {video_legal_apply, vl_tables.get(), false});
    // Before the outcome is checked, so that a finished and a stopped run both release the tables.
    dispose_video_legal_tables();
    if (end != RowsEnd::Done) {
        aborted = false;
        return;
    }
    effect_finish(run, rec_video_legal);
}

void rec_video_legal() { write_short_token(nullptr, kVideoLegalToken, vl_system); }

bool proc_video_legal(short mode, session_channel* c, token_header* h, char** text, bool) {
    // The lambda captures nothing, which is what lets it be stored as the plain function pointer
    // list_entry.
    static const OneValueEffect e{kVideoLegalToken, "enforce_video_legal", "system", 1, 2, &vl_system,
                                  do_video_legal, proc_video_legal,
                                  [](session_channel* ch) { add_sl_popup(kStandardsListMenu, get_session_offset(ch), 0); }};
    return one_value_script(e, mode, c, h, text);
}

void install_pixel_effects() {
    static const script_handler handlers[] = {proc_posterize, proc_negative, proc_video_legal};
    // The count is written by hand and has to match the array when a handler is added.
    add_script_handlers(handlers, 3);
}
