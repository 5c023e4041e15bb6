/*
 * Lays a maze of square blocks over a rectangle of a picture, driven by one global set of settings
 * that the dialog edits, scripts overwrite and the drawing reads. Interactive use goes from
 * create_maze through the dialog, whose preview already calls draw_maze, to a second draw_maze
 * inside an undo step. draw_maze works out the lattice size from the area and thickness, builds
 * and perhaps solves the maze, then lets the frame's row loop call maze_row for the pixels. Script
 * playback fills the same settings from a token and enters create_maze with the dialog left out.
 * Token writing, reading and listing walk the same fields in the same order, so a change to one
 * must be made in the others.
 */
#include "effects/patterns/Maze.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "effects/patterns/MazeBuilder.h"
#include "effects/preview/DialogPreview.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// Shared by the dialog, the preview, the recorder and script playback, so the values a played
// script sets are also those the next dialog opens with.
MazeSettings maze_settings;

namespace {

// The mask spares the top byte of a pixel, which maze_row leaves as it finds it.
constexpr UInt32 kColourBits = 0x00FFFFFF, kSolutionRed = 0x00FF0000;
// The progress titles of the walls' building and of their drawing.
constexpr short kBuildTitle = 398, kProgressTitle = 399;
// Header, three shorts, the seed, the thickness and two colours.
constexpr SInt32 kTokenLength = 8 + 3 * 2 + 4 + 2 + 2 * 4;

void alert(short number) {
    if (document_services().stop_alert) document_services().stop_alert(number);
}

// What maze_row needs for any row, reached through the rule's context pointer. The maze is
// borrowed, not owned, and t is a divisor, so it must be at least 1.
struct Drawing {
    const Maze* maze = nullptr;
    short top = 0, left = 0, t = 1;
    UInt32 wall = 0, passage = 0;
};

// Maps each pixel back to a maze position by dividing its distance from the area's corner by the
// block size. Pixels outside the maze's whole blocks keep their colour, so a strip can stay
// untouched at the right and bottom.
void maze_row(const void* context, UInt32* row, long count, short v, short h) {
    const Drawing& d = *static_cast<const Drawing*>(context);
    const int r = (v - d.top) / d.t;
    // The test on v itself is needed because division truncates toward zero: with top 10 and t 4,
    // row 8 gives -2 / 4 = 0 and would pass for the first maze row.
    if (v < d.top || r >= d.maze->bit_rows()) return;
    for (long i = 0; i < count; ++i) {
        const long x = long(h) + i - d.left;
        // Same truncation as for rows: a small negative x would otherwise land in column 0.
        if (x < 0) continue;
        const long c = x / d.t;
        // Columns only grow along the row, so nothing after this one can be inside either.
        if (c >= d.maze->bit_columns()) break;
        // The path is asked first, so a position marked on it is red whatever the wall bitmap
        // says. Without a solve the path is empty and on_path answers false.
        const UInt32 colour = d.maze->on_path(r, int(c)) ? kSolutionRed
                              : d.maze->wall(r, int(c))  ? d.wall
                                                         : d.passage;
        row[i] = (row[i] & ~kColourBits) | (colour & kColourBits);
    }
}

}  // namespace

// The lattice always comes from the whole area, while rows only limits what is painted; a partial
// redraw therefore shows the same maze in the same place.
bool draw_maze(picture* target, const Rect& area, const Rect& rows, bool masked, bool preview) {
    const MazeSettings& s = maze_settings;
    // Also keeps the divisions below from a thickness of 0.
    const short t = std::clamp<short>(s.thickness, kMazeLeastThickness, kMazeMostThickness);
    // n wall points take 2n - 1 blocks. 100 pixels at thickness 4 hold 25 blocks, so 13 points; 26
    // pixels hold 6 blocks, so 3 points covering 20 pixels, with 6 left over.
    const short ncols = maze_points(long(area.right) - area.left, t);
    const short nrows = maze_points(long(area.bottom) - area.top, t);
    // Two points each way are the least that enclose a cell, which takes three blocks, or 3t
    // pixels.
    if (ncols < 2 || nrows < 2) {
        if (!preview) alert(kMazeTooSmallAlert);
        return false;
    }
    // -1 stands for no pattern, so that the preview's comparison tells an unpatterned maze from
    // pattern 0.
    const short pattern_number = s.patterned ? std::clamp<short>(s.pattern, 0, 2) : short(-1);
    // The preview's maze is kept while its settings stay, so that panning does not build it again.
    static Maze kept_maze;
    // The key of kept_maze: whatever shapes its bitmaps. Colours, position and thickness are
    // missing on purpose, since they matter only when painting; thickness counts through ncols and
    // nrows. A new setting that changes walls or path must be added here and to the comparison.
    static struct {
        short ncols = 0, nrows = 0, pattern = -1;
        SInt32 seed = 0;
        bool solution = false, made = false;
    } kept;
    Maze own;
    const bool reuse = preview && kept.made && kept.ncols == ncols && kept.nrows == nrows &&
                       kept.pattern == pattern_number && kept.seed == s.seed && kept.solution == s.solution;
    Maze& maze = preview ? kept_maze : own;
    if (!reuse) {
        // Cleared before kept_maze is overwritten, so a build or solve that returns early cannot
        // leave a half-made maze matching the old key.
        kept.made = false;
        // Outside the preview the building has a progress display of its own; a stop asked
        // there is taken by the drawing's first report.
        const DocumentServices& ds = document_services();
        // Both the title and the callback depend on this one flag, so the callback never meets an
        // empty wk_fraction.
        const bool shown = !preview && ds.wk_fraction;
        if (shown) effect_progress_start(kBuildTitle);
        // The plus turns the lambda into a plain function pointer, giving it a common type with
        // nullptr. It can capture nothing, hence the fresh call of document_services inside.
        const MazeEnd built =
            maze.build(ncols, nrows, s.seed, pattern_number < 0 ? nullptr : kMazePatterns[pattern_number],
                       shown ? +[](long joined, long of) { document_services().wk_fraction(float(joined) / float(of)); }
                             : nullptr);
        // Comes before the result is looked at, so the display is ended after a failed build as
        // well.
        if (shown && ds.wk_done) ds.wk_done();
        if (built != MazeEnd::Done) {
            alert(11);
            return false;
        }
        if (s.solution) {
            // Needs the walls just built. The build empties the path, so a preview rebuilt with
            // the solution off shows no old one.
            const MazeEnd end = maze.solve();
            if (end == MazeEnd::NoMemory) {
                alert(11);
                return false;
            }
            // The walk's failures are told, and what it found is drawn.
            if (!preview && end == MazeEnd::PathFull) alert(kMazePathFullAlert);
            if (!preview && end == MazeEnd::NoPath) alert(kMazeNoPathAlert);
        }
        // Reached with NoPath or PathFull too: the partial path is kept and not walked again at
        // each redraw.
        if (preview) kept = {ncols, nrows, pattern_number, s.seed, s.solution, true};
    }
    Drawing d;
    d.maze = &maze;
    d.top = area.top, d.left = area.left, d.t = t;
    d.wall = s.wall, d.passage = s.passage;
    // The rule only points at d, which in turn points at the maze; both live until effect_rows has
    // returned.
    EffectRule rule;
    rule.apply_at = maze_row;
    rule.context = &d;
    return effect_rows(target, rows, masked, preview, kProgressTitle, rule) == RowsEnd::Done;
}

// --- The dialog

namespace {

enum : short { kDialog = 404, kPreviewItem = 3, kPatternedItem = 4, kPatternItem = 5, kSolutionItem = 6,
               kSeedItem = 7, kThicknessItem = 8, kWallSwatch = 9, kPassageSwatch = 10, kSeedLabel = 11,
               kThicknessLabel = 12 };

// The settings as they stood before the dialog's edits, for restore; not the static of the same
// name inside draw_maze.
MazeSettings kept;
// Points at create_maze's local run while the dialog is up and is null otherwise; the preview
// callback checks it.
EffectRun* g_run = nullptr;

void set_check(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// The true result is handed on by the item callback as the sign that a setting changed.
bool toggle(DialogRef d, short item, bool* value) {
    *value = !*value;
    set_check(d, item, *value);
    return true;
}

void set_number(DialogRef d, short item, long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", v);
    effect_set_item_text(d, item, text);
}

// A whole number typed in the item; false when there is none.
bool item_number(DialogRef d, short item, long* v) {
    char text[256];
    effect_item_text(d, item, text);
    char* end = nullptr;
    *v = std::strtol(text, &end, 10);
    // Refuses an empty field and anything after the digits, so "12a" is no number.
    return end != text && *end == 0;
}

void draw_swatch(DialogRef d, DialogItemIndex item) {
    effect_draw_swatch(d, item, item == kWallSwatch ? maze_settings.wall : maze_settings.passage);
}

// The typed values the preview can use at once; a field being typed that holds no usable value
// leaves its setting as it was.
void take_fields(DialogRef d) {
    // Each field is judged alone, so a bad seed does not hold back a good thickness. The pattern
    // is typed as 1 to 3 and stored as 0 to 2.
    long v = 0;
    if (item_number(d, kSeedItem, &v) && v != 0) maze_settings.seed = SInt32(v);
    if (item_number(d, kThicknessItem, &v) && v >= kMazeLeastThickness && v <= kMazeMostThickness)
        maze_settings.thickness = short(v);
    if (item_number(d, kPatternItem, &v) && v >= 1 && v <= 3) maze_settings.pattern = short(v - 1);
}

// Always false, so accept can return it directly; the offending field is left selected for
// retyping.
bool refused(DialogRef d, short alert_number, short item) {
    alert(alert_number);
    SelectDialogItemText(d, item, 0, 32767);
    return false;
}

// The callbacks capture nothing: their state is in maze_settings, kept and g_run. Items write
// straight into maze_settings, which is why the preview sees edits at once and why restore is
// needed to undo them.
const EffectDialog kDialogSpec = [] {
    EffectDialog e;
    e.id = kDialog;
    e.preview_item = kPreviewItem;
    e.fill = [](DialogRef d) {
        const MazeSettings& s = maze_settings;
        set_check(d, kPatternedItem, s.patterned);
        set_number(d, kPatternItem, s.pattern + 1);
        if (!s.patterned) HideDialogItem(d, kPatternItem);
        set_check(d, kSolutionItem, s.solution);
        set_number(d, kSeedItem, s.seed);
        set_number(d, kThicknessItem, s.thickness);
        effect_user_item(d, kWallSwatch, draw_swatch);
        effect_user_item(d, kPassageSwatch, draw_swatch);
        SelectDialogItemText(d, kSeedItem, 0, 32767);
    };
    e.keep = [] { kept = maze_settings; };
    e.restore = [] { maze_settings = kept; };
    e.item = [](DialogRef d, short item) {
        MazeSettings& s = maze_settings;
        switch (item) {
            case kPatternedItem:
                toggle(d, item, &s.patterned);
                if (s.patterned)
                    ShowDialogItem(d, kPatternItem);
                else
                    HideDialogItem(d, kPatternItem);
                return true;
            case kSolutionItem: return toggle(d, item, &s.solution);
            case kWallSwatch:
            case kPassageSwatch: {
                UInt32 rgb = (item == kWallSwatch ? s.wall : s.passage) & kColourBits;
                // On false neither colour is touched, as rgb is only a copy.
                if (!effect_swatch_click(d, item, &rgb)) return false;
                (item == kWallSwatch ? s.wall : s.passage) = rgb;
                SelectDialogItemText(d, kThicknessItem, 0, 32767);
                return true;
            }
            case kSeedLabel:
            case kThicknessLabel:
                // A label's click puts the typing in its field.
                SelectDialogItemText(d, item == kSeedLabel ? kSeedItem : kThicknessItem, 0, 32767);
                return false;
            case kSeedItem:
            case kThicknessItem:
            case kPatternItem: {
                // Compared afterwards, so typing that leaves the values equal, such as a leading
                // zero, reports no change.
                const MazeSettings before = s;
                take_fields(d);
                return before.seed != s.seed || before.thickness != s.thickness || before.pattern != s.pattern;
            }
            default: return false;
        }
    };
    // Checks all the fields before storing any. The stricter reading is needed because take_fields
    // silently skips unusable text, which may still stand in a field.
    e.accept = [](DialogRef d) {
        long pattern = 0, seed = 0, thickness = 0;
        // With patterns off the field is hidden, so its text is not judged and the stored number
        // stays.
        if (maze_settings.patterned && !(item_number(d, kPatternItem, &pattern) && pattern >= 1 && pattern <= 3))
            return refused(d, kMazePatternAlert, kPatternItem);
        if (!item_number(d, kSeedItem, &seed) || seed == 0 || seed < -2147483647L || seed > 2147483647L)
            return refused(d, kMazeZeroSeedAlert, kSeedItem);
        if (!item_number(d, kThicknessItem, &thickness) || thickness < kMazeLeastThickness ||
            thickness > kMazeMostThickness)
            return refused(d, kMazeThicknessAlert, kThicknessItem);
        if (maze_settings.patterned) maze_settings.pattern = short(pattern - 1);
        maze_settings.seed = SInt32(seed);
        maze_settings.thickness = short(thickness);
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        // The area is the whole target and the visible part is only the rows, which keeps the maze
        // still while the preview pans.
        if (g_run) draw_maze(p, g_run->rect, visible, masked, true);
    };
    return e;
}();

}  // namespace

// Target, dialog, size check, undo, drawing, finish, in that order; each early return before the
// undo leaves the picture untouched.
void create_maze(bool played_back) {
    EffectRun run;
    if (!effect_target(run, played_back)) return;
    if (!played_back) {
        g_run = &run;
        const bool ok = run_effect_dialog(kDialogSpec, run);
        // Cleared on both outcomes, since run dies with this call.
        g_run = nullptr;
        if (!ok) return;
    }
    const short t = std::clamp<short>(maze_settings.thickness, kMazeLeastThickness, kMazeMostThickness);
    // The same arithmetic as in draw_maze, done here so that a target too small is refused before
    // an undo step is opened. It follows the dialog because the thickness can change there.
    if (maze_points(long(run.rect.right) - run.rect.left, t) < 2 ||
        maze_points(long(run.rect.bottom) - run.rect.top, t) < 2) {
        alert(kMazeTooSmallAlert);
        return;
    }
    aborted = false;
    effect_open_undo(run, kMazeToken);
    if (!draw_maze(run.target, run.rect, run.rect, run.masked, false)) {
        // A stop put every row back and closed nothing: nothing to record.
        aborted = false;
        return;
    }
    // Only a completed drawing gets here, with rec_maze passed along as its recorder.
    effect_finish(run, rec_maze);
}

// --- Script form

namespace {

// The token's contents in stored order. Flags are shorts here, and the pattern counts from 0.
struct Fields {
    SInt16 patterned = 0, pattern = 0, solution = 0;
    SInt32 seed = 1;
    SInt16 thickness = 4;
    UInt32 wall = 0, passage = 0xFFFFFF;
};

// 20 bytes follow the 8 of the header: 6 for the shorts, 4 for the seed, 2 for the thickness and 8
// for the colours. kTokenLength must follow any change.
void write_fields(session_channel* c, const Fields& f) {
    const token_writer w{c};
    w.header(kMazeToken, kTokenLength);
    w.s16(f.patterned);
    w.s16(f.pattern);
    w.s16(f.solution);
    w.s32(f.seed);
    w.s16(f.thickness);
    w.put(&f.wall, 4, kElementLongs);
    w.put(&f.passage, 4, kElementLongs);
}

bool read_fields(session_channel* c, token_header* h, Fields& f) {
    // Only the exact length is read; otherwise the fields keep their defaults.
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    auto get = [c](void* to, long bytes, short kind) {
        return session_get_bytes(c, static_cast<char*>(to), bytes, kind) == 0;
    };
    // The chain stops at the first read that fails, so f may be partly filled when the result is
    // false.
    return get(&f.patterned, 2, kElementShorts) && get(&f.pattern, 2, kElementShorts) &&
           get(&f.solution, 2, kElementShorts) && get(&f.seed, 4, kElementLongs) &&
           get(&f.thickness, 2, kElementShorts) && get(&f.wall, 4, kElementLongs) &&
           get(&f.passage, 4, kElementLongs);
}

// The colour is stored only once all three parts are read: 255, 128, 0 gives 0xFF8000.
bool colour_in(char** text, const char* red, const char* green, const char* blue, UInt32* colour) {
    short r = 0, g = 0, b = 0;
    if (!kw_short(text, red, &r, 0, 255) || !kw_short(text, green, &g, 0, 255) || !kw_short(text, blue, &b, 0, 255))
        return false;
    *colour = UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b);
    return true;
}

// Expects the keywords in the order the token-to-text branch prints them. patnum runs from 0 to 2,
// one less than the dialog shows. The token is written only after the end of the line is
// confirmed, so a bad line writes nothing.
bool text_to_token(session_channel* c, char** text) {
    Fields f;
    long seed = 0;
    if (!kw_short(text, "patterned", &f.patterned, 0, 1) || !kw_short(text, "patnum", &f.pattern, 0, 2) ||
        !kw_short(text, "show_solution", &f.solution, 0, 1) || !kw_long(text, "seed", &seed, 1, 0) ||
        !kw_short(text, "thickness", &f.thickness, 1, 0) || !colour_in(text, "red1", "green1", "blue1", &f.wall) ||
        !colour_in(text, "red2", "green2", "blue2", &f.passage) || !assure_eol(text))
        return false;
    f.seed = SInt32(seed);
    write_fields(c, f);
    return true;
}

}  // namespace

void rec_maze() {
    const MazeSettings& s = maze_settings;
    // The masks matter: the default passage 0xFFFFFFFF is recorded as 0x00FFFFFF.
    write_fields(nullptr, {SInt16(s.patterned), s.pattern, SInt16(s.solution), s.seed, s.thickness,
                           s.wall & kColourBits, s.passage & kColourBits});
}

bool proc_maze(short mode, session_channel* c, token_header* h, char** text, bool) {
    Fields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("maze", proc_maze);
            register_token(kMazeToken, proc_maze, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: return text && text_to_token(c, text);
        case kScriptTokenToText: {
            if (!read_fields(c, h, f)) return false;
            // Ample: the fixed words and the widest numbers together stay under 200 characters.
            char line[300];
            std::snprintf(line, sizeof line,
                          "maze patterned %d patnum %d show_solution %d seed %ld thickness %d red1 %d green1 %d "
                          "blue1 %d red2 %d green2 %d blue2 %d\n",
                          int(f.patterned), int(f.pattern), int(f.solution), long(f.seed), int(f.thickness),
                          int(f.wall >> 16 & 0xFF), int(f.wall >> 8 & 0xFF), int(f.wall & 0xFF),
                          int(f.passage >> 16 & 0xFF), int(f.passage >> 8 & 0xFF), int(f.passage & 0xFF));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_fields(c, h, f)) return false;
            MazeSettings& s = maze_settings;
            s.patterned = f.patterned != 0;
            s.pattern = std::clamp<SInt16>(f.pattern, 0, 2);
            s.solution = f.solution != 0;
            // Taken as it is; the builder replaces a seed of 0 by its fallback.
            s.seed = f.seed;
            // A script's thickness is held to the dialog's range.
            s.thickness = std::clamp<SInt16>(f.thickness, kMazeLeastThickness, kMazeMostThickness);
            s.wall = f.wall & kColourBits;
            s.passage = f.passage & kColourBits;
            create_maze(true);
            // Says that the token was read, not that a maze was drawn, since create_maze reports
            // nothing back.
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            auto skip = [c](long bytes, short kind) { return session_get_bytes(c, nullptr, bytes, kind) == 0; };
            // Each offset is taken before its field is passed over, so it marks where that field
            // starts. The order and sizes are those of write_fields.
            add_sl_check_box(387, get_session_offset(c));
            if (!skip(2, kElementShorts)) return false;
            add_sl_short(388, get_session_offset(c), 0, 2);
            if (!skip(2, kElementShorts)) return false;
            add_sl_check_box(389, get_session_offset(c));
            if (!skip(2, kElementShorts)) return false;
            add_sl_long(390, get_session_offset(c), 1, 0);
            if (!skip(4, kElementLongs)) return false;
            add_sl_short(391, get_session_offset(c), kMazeLeastThickness, kMazeMostThickness);
            if (!skip(2, kElementShorts)) return false;
            add_sl_Pixel(427, get_session_offset(c));
            if (!skip(4, kElementLongs)) return false;
            add_sl_Pixel(178, get_session_offset(c));
            return skip(4, kElementLongs);
        }
        default: return true;
    }
}

void install_maze() { install_effect_script(proc_maze); }
