#include "tests/checks/CustomTileCheck.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/frame/EffectFrame.h"
#include "effects/generative/CustomTile.h"
#include "effects/preview/DialogPreview.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"
#include "tools/commands/CloneCommands.h"

namespace {

enum {
    kNew,
    kPaint,
    kDialog,
    kUndo,
    kCancel,
    kEscape,
    kPrint,
    kQuickClone,
    kCloneTiles,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted and has a channel",
    ("Effects > Esoterica > Custom Tile showed its dialog with a preview of tiles; each source "
     "picked in its "
     "pop-up by an injected click changed the preview and the sliders it brings, and OK gave the "
     "hand-worked "
     "bricks"),
    "Edit > Undo put the picture back in one step",
    "the hexagons picked, then Cancel, put every setting back and left the picture and the undo "
    "list",
    "an injected Escape stopped Custom Tile mid-run, leaving picture, undo list and recording as "
    "before",
    "the recorded token played to the same pixels, and printed, read back and played to them too",
    "File > Quick Clone made a cleared document with the painted one as its clone source",
    ("Custom Tile with Clone Source picked in its pop-up by an injected click laid its grout where "
     "the clone "
     "source is dark and gave the hand-worked tiles"),
};

enum : short { kOKItem = 1, kSourceItem = 4, kSwatchItem = 8 };
enum : short {
    kBrickWidthLabel = 139,
    kBrickHeightLabel = 140,
    kAngleLabel = 67,
    kScaleLabel = 25,
    kThresholdLabel = 75
};

// The sources picked in turn, and what each must bring.
struct Pick {
    const char* item;  // null: the channel's name
    short source;
    std::vector<short> labels;
};
const Pick kPicks[] = {
    {"Hexagon", kTileHexagon, {kAngleLabel, kScaleLabel}},
    {nullptr, short(kTileFirstChannel + 1), {kThresholdLabel}},
    {"Paper Texture", kTilePaper, {kThresholdLabel}},
    {"Bricks", kTileBricks, {kBrickWidthLabel, kBrickHeightLabel}},
};
constexpr int kPickCount = int(sizeof kPicks / sizeof kPicks[0]);

struct Check : CheckProgress {
    CheckRecording recording, escape_recording;
    std::vector<UInt32> before, after, last_preview;
    EventLoopTimerRef timer = nullptr;
    int fires = 0, stage = 0;
    bool escape_run = false, cancel_run = false, cancel_changed = false, clone_run = false;
    canvas* clone_source = nullptr;
    std::vector<UInt32> clone_colours;  // the clone source's pixels
    short clone_picked = 0;
    bool dialog_seen = false, tiles_shown = false;
    std::string undo_before, channel_name, line, picks_wrong;
    ScreenPixels grab, hexagons;
    bool grabbed = false, hexagons_grabbed = false;
    int tokens_while_stopped = 0, tokens_played = 0;
    bool played_same = false, line_same = false;
    UInt32 grout_picked = 0;
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("custom tile check: " + why);
}

std::vector<UInt32> pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

void put_pixels(canvas* doc, const std::vector<UInt32>& v) {
    for (short y = 0; y < doc->height; ++y) {
        std::vector<UInt32> row(v.begin() + y * doc->width, v.begin() + (y + 1) * doc->width);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

std::vector<UInt32> shown_preview() {
    const PreviewState s = preview_state();
    if (!s.shown) return {};
    return std::vector<UInt32>(s.shown, s.shown + size_t(s.rows) * size_t(s.columns));
}

// Black grout rows every sixth row and flat bricks between: as few colours as there are bricks.
bool preview_has_tiles(const std::vector<UInt32>& shown) {
    std::map<UInt32, int> colours;
    int black = 0;
    for (UInt32 w : shown) {
        ++colours[w & 0xFFFFFF];
        black += (w & 0xFFFFFF) == 0;
    }
    return !shown.empty() && black > int(shown.size()) / 8 && colours.size() < shown.size() / 20;
}

// The grout colour picked by input in the dialog's swatch.
constexpr UInt32 kGroutColour = 0x3060C0u;

// The picture as bricks of 12 x 6 with one-pixel grout of the picked colour and no smoothing
// make it.
std::vector<UInt32> worked_bricks(const std::vector<UInt32>& was, int width, int height) {
    auto brick = [](int x, int y) {
        const int shift = y % 12 < 6 ? 0 : 6;
        return std::make_pair(y / 6, (x + shift) / 12);
    };
    auto grout = [](int x, int y) { return y % 6 == 0 || (x + (y % 12 < 6 ? 0 : 6)) % 12 == 0; };
    std::map<std::pair<int, int>, std::array<UInt32, 4>> sums;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (grout(x, y)) continue;
            const UInt32 c = was[size_t(y) * size_t(width) + size_t(x)];
            auto& s = sums[brick(x, y)];
            s[0] += c >> 16 & 0xFF;
            s[1] += c >> 8 & 0xFF;
            s[2] += c & 0xFF;
            ++s[3];
        }
    std::vector<UInt32> out(was.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            UInt32 colour = kGroutColour;
            if (!grout(x, y)) {
                const auto& s = sums[brick(x, y)];
                colour = (s[0] / s[3]) << 16 | (s[1] / s[3]) << 8 | (s[2] / s[3]);
            }
            out[i] = (was[i] & 0xFF000000u) | colour;
        }
    return out;
}

Point middle(const Rect& r) { return {short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)}; }

// The dialog driven from a timer, one stage every 12 fires once the preview shows.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    if (!d) return;  // the rows are running once OK closed the dialog
    if (++c.fires > 900) {
        fail("the dialog's stages did not finish");
        check_key(kVK_Escape, 0x1B);
        return;
    }
    if (!preview_shown() || c.fires < 12) return;
    c.fires = 0;
    c.dialog_seen = true;
    if (c.cancel_run) {
        if (c.stage == 0) {
            c.answers->PickPopUpItem({"Hexagon"});
            check_click(middle(check_dialog_item_box(d, kSourceItem)));
        } else if (c.stage == 1) {
            c.cancel_changed = ct_settings.using_source == kTileHexagon;
            check_click(middle(check_dialog_item_box(d, 2)));
        }
        ++c.stage;
        return;
    }
    if (c.clone_run) {
        if (c.stage == 0) {
            c.answers->PickPopUpItem({"Clone Source"});
            check_click(middle(check_dialog_item_box(d, kSourceItem)));
        } else if (c.stage == 1) {
            c.clone_picked = ct_settings.using_source;
            c.grabbed = GrabScreen(&c.grab);
            check_click(middle(check_dialog_item_box(d, kOKItem)));
        }
        ++c.stage;
        return;
    }
    if (c.escape_run) {
        if (c.stage++ == 0) {
            // Return presses OK; the Escape after it waits in the queue when the rows begin.
            check_key(kVK_Return, 0x0D);
            check_key(kVK_Escape, 0x1B);
        }
        return;
    }
    const std::vector<UInt32> shown = shown_preview();
    if (c.stage == 0) {
        c.tiles_shown = preview_has_tiles(shown);
    } else if (c.stage <= kPickCount) {
        // The pick of the stage before: its source, its sliders and a changed preview.
        const Pick& p = kPicks[c.stage - 1];
        short labels[3] = {0, 0, 0};
        const int n = custom_tile_group_labels(labels);
        const std::vector<short> got(labels, labels + n);
        const std::string name = p.item ? p.item : c.channel_name;
        if (ct_settings.using_source != p.source)
            c.picks_wrong += " " + name + ": source " + std::to_string(ct_settings.using_source);
        if (got != p.labels) c.picks_wrong += " " + name + ": other sliders";
        if (shown == c.last_preview) c.picks_wrong += " " + name + ": the same preview";
        if (p.source == kTileHexagon) c.hexagons_grabbed = GrabScreen(&c.hexagons);
        check_say("custom tile check: " + name + " picked, source " + std::to_string(ct_settings.using_source) + ", " +
                  std::to_string(n) + " sliders of its own");
    }
    c.last_preview = shown;
    if (c.stage < kPickCount) {
        const Pick& p = kPicks[c.stage];
        c.answers->PickPopUpItem({p.item ? std::string(p.item) : c.channel_name});
        check_click(middle(check_dialog_item_box(d, kSourceItem)));
    } else if (c.stage == kPickCount) {
        // The grout colour from the colour picker the swatch opens.
        c.answers->PickColor(kGroutColour);
        check_click(middle(check_dialog_item_box(d, kSwatchItem)));
    } else if (c.stage == kPickCount + 1) {
        c.grout_picked = ct_settings.grout_color & 0x00FFFFFFu;
        check_say("custom tile check: the swatch's colour picker chose grout " +
                  check_hex(c.grout_picked));
        c.grabbed = GrabScreen(&c.grab);
        check_click(middle(check_dialog_item_box(d, kOKItem)));
    }
    ++c.stage;
}

void start_dialog(bool escape_run, bool cancel_run = false, bool clone_run = false) {
    Check& c = *gCheck;
    c.stage = c.fires = 0;
    c.escape_run = escape_run;
    c.cancel_run = cancel_run;
    c.clone_run = clone_run;
    c.dialog_seen = false;
    if (!check_pick_menu_by_input(c.answers, "Effects", {"Esoterica", "Custom Tile"}))
        fail("no Effects menu in the menu bar");
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = UInt32((x * 3) & 0xFF) << 16 | UInt32((y * 2) & 0xFF) << 8 | UInt32((x + y) & 0xFF);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

bool is_custom_tile(short token) { return token == kCustomTileToken; }

// The tiles the clone source's luminance gives over the target: grout (in the grout colour)
// where the clone pixel's (R + 2G + B) / 4 lies below the threshold, every 4-connected region of
// the rest one tile of its pixels' mean colour.
std::vector<UInt32> worked_clone_tiles(const std::vector<UInt32>& target,
                                       const std::vector<UInt32>& source, int width, int height,
                                       int threshold, UInt32 grout_colour) {
    const size_t n = target.size();
    std::vector<int> tile(n, -1);
    std::vector<UInt32> out(n);
    auto grout = [&](size_t i) {
        const UInt32 c = source[i];
        return int(((c >> 16 & 0xFF) + 2 * (c >> 8 & 0xFF) + (c & 0xFF)) / 4) < threshold;
    };
    for (size_t start = 0; start < n; ++start) {
        if (grout(start)) {
            out[start] = (target[start] & 0xFF000000u) | grout_colour;
            continue;
        }
        if (tile[start] >= 0) continue;
        std::vector<size_t> members{start}, todo{start};
        tile[start] = int(start);
        UInt32 r = 0, g = 0, b = 0;
        while (!todo.empty()) {
            const size_t i = todo.back();
            todo.pop_back();
            const int x = int(i % size_t(width)), y = int(i / size_t(width));
            const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const size_t k = size_t(ny) * size_t(width) + size_t(nx);
                if (tile[k] >= 0 || grout(k)) continue;
                tile[k] = int(start);
                members.push_back(k);
                todo.push_back(k);
            }
        }
        for (size_t i : members) {
            r += target[i] >> 16 & 0xFF;
            g += target[i] >> 8 & 0xFF;
            b += target[i] & 0xFF;
        }
        const UInt32 m = UInt32(members.size());
        const UInt32 mean = (r / m) << 16 | (g / m) << 8 | (b / m);
        for (size_t i : members) out[i] = (target[i] & 0xFF000000u) | mean;
    }
    return out;
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint: {
            paint(doc);
            do_new_mask();
            mask_entry* m = get_scripted_mask(kMaskCanvasChannel, 1);
            if (!m || !m->mask) {
                fail("no new channel");
                break;
            }
            c.channel_name = std::string(m->name);
            std::vector<UInt8> values(size_t(doc->width));
            for (short y = 0; y < doc->height; ++y) {
                for (short x = 0; x < doc->width; ++x) values[size_t(x)] = UInt8(((x / 16 + y / 16) & 1) ? 220 : 30);
                RIP_pb_put_mask_packed(m->mask->pixels, y, 0, doc->width, values.data());
            }
            select_mask(doc, get_scripted_mask(kMaskCanvas, 1));
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        }
        case kDialog:
            c.before = pixels(doc);
            ct_settings = CustomTileSettings{};
            ct_settings.passes = 0;  // bare bricks, so that OK can be worked by hand
            start_dialog(false);
            break;
        case kUndo:
            stop_dialog_timer();
            c.after = pixels(doc);
            check_end_recording(c.recording, false);
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kCancel:
            menu_update();
            c.undo_before = check_undo_item();
            start_dialog(false, true);
            break;
        case kEscape: {
            stop_dialog_timer();
            menu_update();
            c.undo_before = check_undo_item();
            const std::string folder = c.folder + "/escape";
            mkdir(folder.c_str(), 0755);
            if (!check_start_recording(c.escape_recording, folder)) fail("no second recording could be started");
            start_dialog(true);
            break;
        }
        case kPrint: {
            stop_dialog_timer();
            check_end_recording(c.escape_recording, false);
            c.tokens_while_stopped = 0;
            for (const auto& t : check_recorded_tokens(c.escape_recording))
                if (is_custom_tile(t.first)) ++c.tokens_while_stopped;
            check_end_recording(c.escape_recording, true);
            ct_settings = CustomTileSettings{};
            check_play_recording(c.recording, is_custom_tile, [](short, bool played) {
                if (!played) fail("the recorded token did not play");
                ++gCheck->tokens_played;
            });
            c.played_same = pixels(doc) == c.after;
            put_pixels(doc, c.before);
            const std::string folder = c.folder + "/played";
            mkdir(folder.c_str(), 0755);
            const std::vector<std::string> lines = check_recorded_lines(c.recording, is_custom_tile);
            c.line = lines.size() == 1 ? lines[0] : std::string();
            if (!c.line.empty() && c.line.back() == '\n') c.line.pop_back();
            check_say("custom tile check: the token printed \"" + c.line + "\"");
            ct_settings = CustomTileSettings{};
            if (c.line.empty() || !check_play_line(folder, c.line)) fail("the printed line did not play");
            c.line_same = pixels(doc) == c.after;
            check_end_recording(c.recording, true);
            break;
        }
        case kQuickClone:
            // The painted picture is the clone source of a cleared document.
            put_pixels(doc, c.before);
            c.clone_source = doc;
            c.clone_colours = pixels(doc);
            prefs.quick_clone = Vexlo::Lumivar::Tools::kQuickCloneClearImage;
            if (!check_pick_menu(c.answers, "File", "Quick Clone")) fail("no File menu");
            break;
        case kCloneTiles: {
            // Colours of the target's own, which its tiles average.
            std::vector<UInt32> row(size_t(doc->width));
            for (short y = 0; y < doc->height; ++y) {
                for (short x = 0; x < doc->width; ++x)
                    row[size_t(x)] =
                        UInt32((200 - y) & 0xFF) << 16 | UInt32((x * 5) & 0xFF) << 8 | 0x40;
                RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
            }
            doc->Invalidate();
            c.before = pixels(doc);
            ct_settings = CustomTileSettings{};
            ct_settings.passes = 0;
            start_dialog(false, false, true);
            break;
        }
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kDialog: {
            need(c.dialog_seen, "no dialog with its preview was seen");
            need(c.tiles_shown, "the preview shows no bricks");
            need(c.stage > kPickCount && c.picks_wrong.empty(), "the picks went wrong:" + c.picks_wrong);
            need(c.grout_picked == kGroutColour, "the swatch did not take the picked grout colour");
            const std::vector<UInt32> now = pixels(doc);
            const std::vector<UInt32> worked = worked_bricks(c.before, doc->width, doc->height);
            int wrong = 0;
            for (size_t i = 0; i < now.size(); ++i) wrong += now[i] != worked[i];
            char text[160];
            std::snprintf(text, sizeof text, "OK: %zu pixels compared with hand-worked bricks, %d differ", now.size(),
                          wrong);
            check_say(std::string("custom tile check: ") + text);
            need(wrong == 0, text);
            break;
        }
        case kUndo: need(pixels(doc) == c.before, "undo did not put the pixels back"); break;
        case kCancel:
            need(c.dialog_seen, "no dialog was seen");
            need(c.cancel_changed, "the pop-up did not change the source");
            need(ct_settings.using_source == kTileBricks && ct_settings.passes == 0,
                 "Cancel did not put the settings back");
            need(pixels(doc) == c.before, "the picture changed");
            menu_update();
            need(check_undo_item() == c.undo_before, "the undo list changed: " + check_undo_item());
            break;
        case kEscape:
            need(c.dialog_seen, "no dialog was seen");
            need(pixels(doc) == c.before, "the picture changed");
            menu_update();
            need(check_undo_item() == c.undo_before, "the undo list changed: " + check_undo_item());
            break;
        case kQuickClone: {
            picture* source = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
            need(doc != c.clone_source, "no new document");
            need(source == c.clone_source, "the painted document is not the clone source");
            break;
        }
        case kCloneTiles: {
            stop_dialog_timer();
            need(c.dialog_seen, "no dialog was seen");
            need(c.clone_picked == kTileClone, "the pop-up did not pick the clone source");
            const std::vector<UInt32> now = pixels(doc);
            const std::vector<UInt32> worked =
                c.clone_colours.size() == now.size()
                    ? worked_clone_tiles(c.before, c.clone_colours, doc->width, doc->height, 128, 0)
                    : std::vector<UInt32>{};
            int wrong = 0, grout = 0;
            for (size_t i = 0; i < now.size() && i < worked.size(); ++i) {
                wrong += (now[i] & 0xFFFFFFu) != (worked[i] & 0xFFFFFFu);
                grout += (worked[i] & 0xFFFFFFu) == 0;
            }
            char text[200];
            std::snprintf(text, sizeof text,
                          "OK with the clone source: %zu pixels compared with hand-worked tiles, "
                          "%d of grout, %d differ",
                          now.size(), grout, wrong);
            check_say(std::string("custom tile check: ") + text);
            need(!worked.empty() && wrong == 0 && grout > 0, text);
            break;
        }
        case kPrint:
            need(c.tokens_while_stopped == 0,
                 "the stopped run recorded " + std::to_string(c.tokens_while_stopped) + " tokens");
            need(c.tokens_played == 1 && c.played_same, "the recorded token did not play to the pixels of OK");
            need(c.line.rfind("custom_tile using 1 red1 48 green1 96 blue1 192 use_grout 1 "
                              "blur_radius 2 blur_passes 0 ",
                              0) == 0,
                 "the printed line is not the settings used: " + c.line);
            need(c.line_same, "the line read back did not play to the pixels of OK");
            break;
        default: break;
    }
    if (c.hexagons_grabbed && step == kDialog) WritePixelsPNG(c.hexagons, c.folder + "/custom-tile-hexagons.png");
    if (c.grabbed && step == kCloneTiles) {
        WritePixelsPNG(c.grab, c.folder + "/custom-tile-clone-dialog.png");
        c.grabbed = false;
    }
    if (c.grabbed && step == kDialog) {
        WritePixelsPNG(c.grab, png);
        c.grabbed = false;
        return out;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    stop_dialog_timer();
    check_finish(*gCheck, "custom tile");
}

const CheckSteps kSteps{"custom-tile", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) {
    if (effect_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

void start_custom_tile_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool custom_tile_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
