/*
 * Runs one of two step lists over the dab preview, the brush sliders and the recording of a
 * variant's choice. The first chooses variants, reads the preview off the screen, drags Size and
 * Opacity, records the return to the round variant and a stroke, and keeps a note and the stroke's
 * pixels in the folder. When that note is found at the start, the second list plays the recording
 * and compares brush and pixels with what was kept. In both, a run function acts and an unseen
 * function judges, sharing their state through gCheck.
 */
#include "tests/checks/VariantPreviewCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/VariantFiles.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ScreenTesting.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

// The steps form a chain: the two clicks count on the preview starting in its first mode, the
// drags on the round variant being the brush, and kRecord on both drags and on kOther having moved
// the brush away. kFirstSaid is indexed by these numbers, so a step added here needs its text at
// the same place.
enum {
    kNew, kGeneral, kSize, kRound, kSqueezeMode, kDabMode, kSqueezed, kBar, kChoose, kDragSize, kDragOpacity,
    kOther, kRecord, kStroke, kKeep, kFirstCount
};
const char* const kFirstSaid[kFirstCount] = {
    "File > New made a document",
    "the General section is shown and open in its section palette",
    "the Size section is shown and open in its section palette",
    "with the shipped library open the round variant is the brush, the preview showing its size footprint",
    "a click on the dab preview showed the round variant's squeeze footprint",
    "a second click showed the round variant's dab as the engine renders it",
    "the squeezed variant's dab previews narrower across than down",
    "the bar variant's dab previews as a bar one pixel high",
    "the round variant is the brush again",
    "a drag of the Size slider's thumb made the brush larger",
    "a drag of the Opacity slider's thumb made the brush fainter",
    "another variant was chosen",
    "while recording, choosing the round variant again recorded its line and exactly its size and opacity",
    "a stroke painted the document",
    "the recording and the stroke are kept for the run after a restart",
};

enum { kAgainNew, kAgainBrush, kPlay, kAgainCount };
const char* const kAgainSaid[kAgainCount] = {
    "after a restart File > New made a document",
    "with the shipped library open another variant is the brush",
    "playing the recording gave the recorded brush and the recorded stroke's pixels",
};

constexpr short kGeneralSection = 24, kSizeSection = 12;
// An object number counts within its section: the preview and the Opacity slider belong to the
// General section, the Size slider to the Size section.
constexpr short kPreviewObject = 4, kOpacityObject = 5, kSizeObject = 2;
const char* const kCategory = "Basics";
const char* const kRoundVariant = "Soft Opacity";
const char* const kOtherVariant = "Felt Subtractive";
const char* const kSqueezedVariant = "Check Squeezed";
const char* const kBarVariant = "Check Bar";

struct Check : CheckProgress {
    // Picks the step list at each wait, so it is set before the first wait and has to stay as it
    // is while the steps run.
    bool again = false;
    float radius = 0, opacity = 0;
    CheckRecording recording;
    std::string recorded;  // the parameter numbers after the variant line
    // In the run after a restart this holds instead whether the recording played to its end.
    bool variant_line = false;
    // Kept from the first run.
    short kept_id = -1;
    float kept_radius = 0, kept_opacity = 0;
};
Check* gCheck = nullptr;

// start_variant_preview_check spells this file name out itself, as it reads the note before
// check_begin; the two names must stay alike.
std::string kept_path() { return gCheck->folder + "/variant-recording.txt"; }

// Writes a length byte and then the text, so "Basics" becomes 6 and its six letters. Longer text
// is cut at 255 bytes, the most the length byte can tell.
void pascal(const std::string& s, Str255 out) {
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
}

// Looks in the Basics category alone. The step functions drop the result; whether the brush
// arrived is judged from bdef afterwards.
bool go_to(const char* variant) {
    Str255 c, v;
    pascal(kCategory, c);
    pascal(variant, v);
    return goto_brush_by_key(c, v);
}

bool open_shipped_library() {
    Str255 name;
    pascal(ContentsManager::GetDefaultFileName(kContentDefaultBrushLibrary), name);
    return select_library(name, true);
}

// The two variants of the round one's own that the shipped library has not: squeezed across,
// and a rendered dab, saved as the user's variants of its category.
bool save_check_variants() {
    Str255 c, v;
    pascal(kCategory, c);
    pascal(kRoundVariant, v);
    BrushDefinition round;
    // Reads from the library that brush_library_name names at this moment, which is why run_first
    // opens the shipped library before it calls this.
    if (!open_library_variant_file(brush_library_name, c, v, round, true)) return false;
    // Starts from a fresh copy of the round variant at each call, so the squeeze of one variant
    // does not reach the other. The name goes into the definition and, through key, into the
    // file's path.
    auto save = [&](const char* name, void (*change)(BrushDefinition&)) {
        BrushDefinition d = round;
        change(d);
        CopyCStringToPascal(name, d.variant_name, sizeof d.variant_name);
        Str255 key;
        pascal(name, key);
        TKVStringUTF8 path;
        compute_base_variant_path(c, key, path, 3);
        std::error_code ec;
        // ec is not read: a folder that could not be made is left to show in the result of
        // save_variant_file.
        std::filesystem::create_directories(std::filesystem::path(std::string(path)).parent_path(), ec);
        return save_variant_file(d, path);
    };
    // The second variant is not saved when the first fails, but the lists below are read again
    // either way.
    const bool saved = save(kSqueezedVariant,
                [](BrushDefinition& d) {
                    d.radius = 12.0f;
                    // Least and greatest squeeze are set alike, which leaves the dab one squeeze
                    // and no range between two.
                    d.min_x_squeeze = d.max_x_squeeze = 0.35f;
                }) &&
           save(kBarVariant, [](BrushDefinition& d) {
               d.radius = 12.0f;
               d.dab_type = 13;
               d.profile = 0;
           });
    // The lists are read again with the new variants in them.
    SelectorDataCache::finalize();
    CVariantSelector::VariantSetChanged(c);
    return saved;
}

// The dark pixels of the preview on the screen: their bounding box and the grey levels shown.
struct PreviewShape {
    // The starting values lie outside the preview, so the first dark pixel replaces all four. With
    // none found, right stays at -1 and width() gives 0. Otherwise both edges count: left 3 and
    // right 7 make 5 pixels.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, dark = 0;
    std::set<UInt32> levels;
    int width() const { return right < left ? 0 : right - left + 1; }
    int height() const { return bottom < top ? 0 : bottom - top + 1; }
};
// When the grab fails or the preview is not found, the shape comes back empty, with dark and both
// sizes 0, which none of the steps that use it accepts.
PreviewShape preview_shape(const std::string& png) {
    PreviewShape s;
    if (palette_obj* o = check_section_object(kGeneralSection, kPreviewObject)) check_reveal(kGeneralSection, o->rect);
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return s;
    // Written before the object is looked up, so the picture is there also when the preview is not
    // found.
    WritePixelsPNG(screen, png);
    palette_obj* o = check_section_object(kGeneralSection, kPreviewObject);
    if (!o) return s;
    // Asked for after the reveal, which may have moved the section on the screen. The loops add x
    // and y to this corner, while the box is kept relative to the preview itself.
    const Point c = check_section_point(kGeneralSection, o->rect.left, o->rect.top);
    for (int y = 0; y < o->rect.bottom - o->rect.top; ++y)
        for (int x = 0; x < o->rect.right - o->rect.left; ++x) {
            const int h = c.h + x, v = c.v + y;
            if (h < 0 || v < 0 || h >= screen.width || v >= screen.height) continue;
            const UInt32 p = screen.at(h, v) & 0xFFFFFF;
            // Shades are counted before the light pixels are dropped, so the preview's background
            // is among them.
            s.levels.insert(p);
            // Dark means a channel sum of at most 180, as in 0x3C3C3C. A mid grey such as 0x808080
            // sums to 384 and stays out, so the grey ring of the size footprint does not widen the
            // box.
            if (int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255) > 3 * 60) continue;
            ++s.dark;
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, x);
            s.top = std::min(s.top, y);
            s.bottom = std::max(s.bottom, y);
        }
    return s;
}

std::string said(const PreviewShape& s) {
    return "the preview's dark part is " + std::to_string(s.width()) + " x " + std::to_string(s.height()) +
           " pixels, in " + std::to_string(s.levels.size()) + " shades";
}

void grab(const std::string& png) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
}

// Without the object there is no click, the preview stays in its mode, and the step's test of the
// mode tells.
void click_preview() {
    if (palette_obj* o = check_section_object(kGeneralSection, kPreviewObject))
        check_click(check_section_centre(kGeneralSection, o->rect));
}

// The parameter numbers recorded so far after the last variant line, and whether there is one.
void read_recording() {
    // Cleared first, so that a channel missing or without a buffer reads as no variant line and no
    // parameters, not as what was read last.
    gCheck->recorded.clear();
    gCheck->variant_line = false;
    session_channel* c = gCheck->recording.channel;
    if (!c || !c->buffer || !*c->buffer) return;
    const UInt8* b = reinterpret_cast<const UInt8*>(*c->buffer);
    // The bytes filled so far: the buffer's capacity less the room left in it.
    const size_t n = size_t(c->capacity - c->room);
    for (size_t at = 0; at + 8 <= n;) {
        // A record opens with eight bytes: the token in the first two, the parameter number in the
        // fourth, and the record's length in the last four, high byte first.
        const short token = short(b[at] << 8 | b[at + 1]);
        const SInt32 length = SInt32(b[at + 4]) << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
        // A variant line empties the list, so the numbers kept are those after the last such line.
        // Parameters 105, 106, 33 and 2 recorded after it give "105 106 33 2".
        if (token == 4) {
            gCheck->variant_line = true;
            gCheck->recorded.clear();
        } else if (token == 5 || token == 6) {
            gCheck->recorded += (gCheck->recorded.empty() ? "" : " ") + std::to_string(b[at + 3]);
        }
        // The length takes in the eight opening bytes. A smaller one would hold the walk in place
        // at 0 or lead it back into the same record, so the walk ends there.
        if (length < 8) break;
        at += size_t(length);
    }
}

// The stroke's band of the document, its pixels' colours row by row.
std::vector<UInt32> band(canvas* doc) {
    // The band takes an eighth of the height on both sides of the stroke's row and is cut at the
    // document's edges: for a height of 400, 50 rows above and 50 from the row down, 100 in all.
    const int y0 = check_stroke_row(doc, 0, 3), half = doc->height / 8;
    std::vector<UInt32> out, row(size_t(doc->width));
    for (int y = std::max(0, y0 - half); y < std::min(int(doc->height), y0 + half); ++y) {
        RIP_pb_get(doc->pd, SInt16(y), 0, doc->width, row.data());
        for (UInt32 v : row) out.push_back(v & 0xFFFFFF);
    }
    return out;
}
std::string band_path() { return gCheck->folder + "/variant-stroke.bin"; }

// The largest difference of a channel between two bands, 256 when they differ in size.
int band_difference(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    // Two bytes differ by 255 at most, so 256 cannot come from pixels and is sure to fail the
    // limit of 8 in kPlay.
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int(a[i] >> shift & 255) - int(b[i] >> shift & 255)));
    return most;
}

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

// ---- the first run

void run_first(canvas* doc, int step) {
    // Taken before the step acts, so that unseen_first can set the dragged size and opacity
    // against the ones from before the drag.
    gCheck->radius = bdef.radius;
    gCheck->opacity = bdef.opacity;
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kGeneral: check_open_section(gCheck->answers, kGeneralSection, "Show General"); break;
        case kSize: check_open_section(gCheck->answers, kSizeSection, "Show Size"); break;
        case kRound:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            // The round variant is chosen last, after the two new variants are saved and the lists
            // read again.
            if (open_shipped_library() && save_check_variants()) go_to(kRoundVariant);
            break;
        case kSqueezeMode:
        // One click moves the preview one mode on: to the squeeze footprint in the first of these
        // steps, to the rendered dab in the second.
        case kDabMode: click_preview(); break;
        case kSqueezed: go_to(kSqueezedVariant); break;
        case kBar: go_to(kBarVariant); break;
        case kChoose: go_to(kRoundVariant); break;
        // The sign gives the thumb's direction: positive here for a larger brush, negative in the
        // next step for a fainter one.
        case kDragSize: check_drag_thumb(kSizeSection, kSizeObject, 8); break;
        case kDragOpacity: check_drag_thumb(kGeneralSection, kOpacityObject, -15); break;
        case kOther: go_to(kOtherVariant); break;
        case kRecord:
            gCheck->radius = bdef.radius;
            if (check_start_recording(gCheck->recording, gCheck->folder)) go_to(kRoundVariant);
            // Read at once, while the channel holds the variant's choice alone; the stroke of the
            // next step is recorded into the same channel.
            read_recording();
            break;
        case kStroke: check_paint_row(doc, 0, 3); break;
        case kKeep: check_end_recording(gCheck->recording, true); break;
        default: break;
    }
}

std::string unseen_first(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kGeneral:
        case kSize: {
            score_card_object* s = check_section(step == kGeneral ? kGeneralSection : kSizeSection);
            need(s && score_card_visible(s) && !s->closed, "the section is not shown open");
            break;
        }
        case kRound: {
            need(bdef.dab_type == 0 && std::fabs(bdef.radius - 12.0f) < 0.01f, "the round variant is not the brush");
            // The clicks of the next two steps are counted from this mode. A preview left in
            // another one would put both of them off.
            need(dab_preview_mode() == kPreviewProfile, "the preview is not in its first mode");
            const PreviewShape s = preview_shape(png);
            check_say("size footprint: " + said(s));
            // Black inside the smallest dab, mid grey out to the largest, ramps between.
            need(s.dark > 0 && s.levels.size() >= 4, "the footprint shows no ring round a dark middle");
            break;
        }
        case kSqueezeMode:
        case kDabMode: {
            const PreviewShape s = preview_shape(png);
            check_say((step == kDabMode ? "round dab: " : "squeeze footprint: ") + said(s));
            need(dab_preview_mode() == (step == kDabMode ? kPreviewDab : kPreviewSqueeze), "the preview's mode is wrong");
            // One pixel of difference is allowed, as a round dab's edges need not fall alike on
            // the pixel grid in both directions.
            need(s.dark > 0 && std::abs(s.width() - s.height()) <= 1, "the picture is not round");
            if (step == kDabMode) need(s.levels.size() >= 4, "the dab has no soft edge");
            break;
        }
        case kSqueezed: {
            const PreviewShape s = preview_shape(png);
            check_say("squeezed dab: " + said(s));
            need(bdef.uses_squeeze(), "the squeezed variant is not the brush");
            // Asks for a width under six tenths of the height, in whole numbers: a dab 24 pixels
            // high passes at 14 across, as 140 < 144, and fails at 15.
            need(s.dark > 0 && s.width() * 10 < s.height() * 6, "the dab is not narrower across than down");
            break;
        }
        case kBar: {
            const PreviewShape s = preview_shape(png);
            check_say("bar dab: " + said(s));
            need(bdef.dab_type == 13, "the bar variant is not the brush");
            need(s.height() == 1 && s.width() > 10, "the dab is not a bar one pixel high");
            break;
        }
        case kChoose:
            need(bdef.dab_type == 0 && !bdef.uses_squeeze(), "the round variant is not the brush");
            break;
        case kDragSize:
            // From the round variant's radius of 12 this asks for more than 14.4; the bound of 14
            // in kRecord rests on it.
            need(bdef.radius > gCheck->radius * 1.2f, "the size went from " + num(gCheck->radius) + " to " + num(bdef.radius));
            break;
        case kDragOpacity:
            need(bdef.opacity < gCheck->opacity - 0.1f, "the opacity went from " + num(gCheck->opacity) + " to " + num(bdef.opacity));
            break;
        case kOther: need(bdef.pen_type != 0 && bdef.radius < 20.0f, "the other variant is not the brush"); break;
        case kRecord:
            check_say("the recording holds " + std::string(gCheck->variant_line ? "a variant line" : "no variant line") +
                      " and then parameters \"" + gCheck->recorded + "\"");
            need(gCheck->variant_line, "no variant line was recorded");
            // The list is compared as a whole, so an extra parameter, a missing one or another
            // order fails.
            need(gCheck->recorded == "105 106 33 2", "the parameters are not size, its fraction, the rebuild and opacity");
            // The round variant has to come back as the sliders left it, not as its file has it:
            // the file's radius is 12, which fails here, while the drag took it past 14.4.
            need(bdef.radius > 14.0f && bdef.opacity < 0.5f && bdef.opacity > 0.05f, "the round variant came back without its size and opacity");
            break;
        case kStroke: {
            const CheckStroke s = check_measure_row(doc, 0, 3);
            check_write_row(doc, 0, gCheck->folder + "/variant-stroke.png", 3);
            need(s.width > 0, "the stroke painted nothing");
            grab(png);
            break;
        }
        case kKeep: {
            // This note makes the next start in the same folder the run after a restart.
            std::ofstream f(kept_path());
            // Nine significant digits bring a float back exactly. With a stream's usual six, a
            // size of 15.12345 would come back off by about 0.00005, more than the 2 / 65536,
            // about 0.00003, that kPlay allows.
            f.precision(9);
            f << gCheck->recording.recorded << ' ' << bdef.radius << ' ' << bdef.opacity << '\n';
            const std::vector<UInt32> pixels = band(doc);
            std::ofstream b(band_path(), std::ios::binary);
            // The pixels are written as they lie in memory, four bytes each and with no header;
            // unseen_again reads them back in the same way.
            b.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * sizeof(UInt32)));
            need(bool(f) && bool(b), "the recording's note or the stroke could not be written");
            check_say("recorded script " + std::to_string(gCheck->recording.recorded) + ", brush size " +
                      num(bdef.radius) + " and opacity " + num(bdef.opacity));
            break;
        }
        default: break;
    }
    return out;
}

// ---- the run after a restart

// Plays the kept recording through the playback of scripts, from its version mark on.
bool play_kept() {
    const std::string path = gCheck->folder + "/Recorded.rsrc";
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return false;
    const ResFileRefNum current = CurResFile();
    // Opening a resource file makes it the current one. The former current file is put back at
    // once, also after a failed open, so that later resource calls look where they did before.
    const SInt16 file = FSOpenResFile(&ref, fsRdPerm);
    UseResFile(current);
    if (file == kResFileNotOpened) return false;
    const short saved = GetSessionRsrcid();
    // Points the session calls at the recording's file. The former number is put back before the
    // file is closed, so the session is not left with the number of a closed file.
    SetSessionRsrcid(file);
    // Stays false when the recording cannot be opened, and the cleanup below still runs.
    bool played = false;
    if (session_channel* in = session_init(0, gCheck->kept_id, 1, nullptr)) {
        auto* state = new playback_state;
        state->canvas = check_document();
        state->channel = in;
        playback_start(state);
        // Plays to the end inside this one call, so the stroke is finished when unseen_again reads
        // the document.
        while (playback_step(state, true)) {
        }
        played = playback_stop(true);
    }
    SetSessionRsrcid(saved);
    CloseResFile(file);
    return played;
}

void run_again(canvas*, int step) {
    switch (step) {
        case kAgainNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kAgainBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            // Chooses a variant other than the recorded one, so the playback has a brush to
            // change.
            if (open_shipped_library()) go_to(kOtherVariant);
            break;
        case kPlay: gCheck->variant_line = play_kept(); break;
        default: break;
    }
}

std::string unseen_again(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kAgainBrush:
            // If the brush had the recorded size already, a playback that changed nothing could
            // pass the test of the size in kPlay.
            need(std::fabs(bdef.radius - gCheck->kept_radius) > 1.0f, "the brush already has the recorded size");
            break;
        case kPlay: {
            std::vector<UInt32> kept;
            std::ifstream b(band_path(), std::ios::binary);
            // Reads four bytes at a time until a read falls short. A missing file leaves kept
            // empty, which band_difference then reports as 256.
            for (UInt32 v; b.read(reinterpret_cast<char*>(&v), sizeof v);) kept.push_back(v);
            const int difference = band_difference(kept, band(doc));
            check_write_row(doc, 0, gCheck->folder + "/variant-stroke-played.png", 3);
            check_say("played: brush size " + num(bdef.radius) + " and opacity " + num(bdef.opacity) +
                      ", the stroke's pixels within " + std::to_string(difference) + " of the recorded ones");
            need(gCheck->variant_line, "the recording did not play to its end");
            // The values travel as 16.16 numbers.
            need(std::fabs(bdef.radius - gCheck->kept_radius) < 2.0f / 65536 &&
                     std::fabs(bdef.opacity - gCheck->kept_opacity) < 2.0f / 65536,
                 "the brush is not the recorded one");
            // The smallest dab's fraction comes back to within a 16.16 step, which moves the
            // pens' radii by a ten-thousandth of a pixel: over the stroke's many dabs that sums
            // to a few levels of a channel at most, where another size or opacity shows as tens.
            need(difference <= 8, "the stroke's pixels differ from the recorded ones");
            grab(png);
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    // A run that stops after kRecord and before kKeep still has its recording open; -1 stands for
    // no file. Ending it here closes the recording before the result is told.
    if (gCheck->recording.file != -1) check_end_recording(gCheck->recording, true);
    check_finish("variant preview", gCheck->passed, gCheck->answers);
}

const CheckSteps kFirstSteps{"variant-preview", kFirstSaid, kFirstCount, run_first, unseen_first, finish};
const CheckSteps kAgainSteps{"variant-preview-again", kAgainSaid, kAgainCount, run_again, unseen_again, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, gCheck->again ? kAgainSteps : kFirstSteps); }

}  // namespace

void start_variant_preview_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    std::ifstream kept(folder + "/variant-recording.txt");
    // True when all three values could be read; a missing or cut note means the first run. The
    // second run does not remove the note, so later starts in this folder repeat it until the note
    // is taken away.
    check.again = bool(kept >> check.kept_id >> check.kept_radius >> check.kept_opacity);
    check_say(check.again ? "the run after a restart" : "the first run");
    // A tooltip shown where the pointer rests would cover the dab preview the check reads.
    set_tool_tips_on(false);
    // Comes last, as at_wait needs gCheck and again to be set when the first wait comes.
    check_begin(check, folder, at_wait);
}

// Stays true from the start call on, also after the check has ended.
bool variant_preview_check_started() { return gCheck != nullptr; }
// The step counter is held against the count of the list in use: 15 for the first run, 3 for the
// run after a restart. Before a start the answer is false.
bool variant_preview_check_passed() {
    return gCheck && gCheck->passed && gCheck->step == (gCheck->again ? int(kAgainCount) : int(kFirstCount));
}
