/*
 * Chooses variants, methods, dab types and a size through the program's own controls, then
 * compares the current brush with what the General section and the property bar show. The check
 * support gets run to act and unseen to judge through one step table. A session recording is open
 * from the step that selects the brush until the playback step, which changes the brush and
 * expects the recording to restore it, so the steps between belong to it and cannot be moved
 * freely. The Check object carries the recording, the remembered variant and the token counts from
 * step to step.
 */
#include "tests/checks/BrushKindsCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "commands/table/CommandTable.h"
#include "framework/controls/DrawerBrushes.h"
#include "palettes/classic/BrushPropertyBar.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "scripts/channels/SessionChannels.h"
#include "tools/selector/ToolSelector.h"

namespace {

// The order is the order of the run and indexes kSaid, so kMethod, which is 4, has the fifth
// sentence. The steps from kVariant to kDabType must stay between kBrush and kPlayback, where the
// recording opens and ends.
enum { kNew, kGeneral, kBrush, kVariant, kMethod, kTypeSize, kDabType, kEraser, kPlayback, kOilTool, kBlendFlat, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the General section is shown and open in its section palette",
    "the brush is the current tool and the property bar shows its size and opacity fields and the labels of a cover method",
    "choosing the second variant of the drawer's category, as a click on its row does, made it the brush",
    "a click on the Method pop-up chose Drip: the method is a drip one, its variety pop-up lists the drip methods and the property bar adds the grain field",
    "30 typed into the property bar's Size field with Return made the brush 30 pixels across, the Size slider following",
    "a click on the Dab Type pop-up chose Camel Hair: the brush is computed, the method pop-ups and the grain slider are greyed and the property bar shows the camel hair's items",
    "the eraser's page of the property bar shows its own size and opacity fields",
    "the recording holds the variant, the method, the dab type and the size and plays them back onto the brush",
    "a click on the Dab Type pop-up chose Oil Tool: the property bar shows the digital oil's items, every one whole inside the bar",
    "a click on the Dab Type pop-up chose Blend Flat: the property bar shows the blender's items, every one whole inside the bar",
};

constexpr short kGeneralSection = 24;
// The first is the palette's index in its manager; the other two are numbers of pages within that
// palette, which page() compares with a state's number and not with its position.
constexpr short kPropertyBar = 3, kBrushPage = 4, kEraserPage = 22;

// Derives from the progress record, so one object serves the check support and these steps alike.
struct Check : CheckProgress {
    CheckRecording recording;
    std::string variant;
    // Set by recorded() as a side effect while it walks the tokens, and not cleared again.
    bool variant_recorded = false;
    // A copy of the parameter numbers, taken before the recording is ended, because recorded()
    // reads them from the channel's live buffer.
    std::vector<short> tokens;
    // Counted by the playback's callback, one or the other for a token it reports.
    int played = 0, refused = 0;
};
Check* gCheck = nullptr;

// Replacing the answerer drops any answer an earlier step left unused, so it cannot be given to
// the wrong pop-up. The reference is good until the next replacement.
DialogAnswerer& fresh_answers() {
    gCheck->answers = std::make_unique<DialogAnswerer>();
    return *gCheck->answers;
}

// Reads a Pascal string: a first byte of 4 followed by the letters of Drip gives "Drip". The
// pointer must not be null.
std::string text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

score_card_object* general() { return CScoreCardMgr::GetAt(kGeneralSection); }

// Searches the General section for the first object that has both the class and the exact name; an
// object of another class under the same name is passed over. Null when the section or the object
// is missing, so callers test it.
template <typename T>
T* section_object(const char* name) {
    score_card_object* s = general();
    if (!s) return nullptr;
    TPaletteObjectIterator it;
    it.Init(s->owner, nullptr, s);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (auto* t = dynamic_cast<T*>(o); t && text(o->name) == name) return t;
    return nullptr;
}

// Turns a rectangle of the section into a point on the screen. With the window's content starting
// 200 down, a rectangle from 10 to 30 gives 220. Without a window the corner stays at 0, 0.
Point section_point(const Rect& r) {
    Rect c{0, 0, 0, 0};
    if (score_card_object* s = general(); s && s->owner && s->owner->window)
        GetWindowBounds(s->owner->window, kWindowContentRgn, &c);
    return Point{short(c.top + (r.top + r.bottom) / 2), short(c.left + (r.left + r.right) / 2)};
}

palette* bar() { return CPaletteMgr::GetAt(kPropertyBar); }
// The states form a ring whose head, p->states, is not an entry itself, so the walk ends on coming
// back to it. Null if the bar or a page of that number is missing.
palette_state* page(short number) {
    palette* p = bar();
    if (!p) return nullptr;
    for (queue* q = p->states.next; q && q != &p->states; q = q->next)
        if (state_of(q)->number == number) return state_of(q);
    return nullptr;
}

// The temporary controls of a property-bar page: labels by their text, fields by their update
// category's name, and the labels that stand before no control.
struct Shown {
    // Labels and fields stand in the order in which the page's iterator meets them. An entry in
    // bare_labels is a finding, which unseen reports on whatever step it turns up.
    std::vector<std::string> labels, fields, bare_labels;
    // Gives one line for the report, the labels before the bar and the fields after it, such as
    // "Size: Opacity: | Brush Size Brush Opacity".
    std::string all() const {
        std::string out;
        for (const std::string& l : labels) out += (out.empty() ? "" : " ") + l;
        out += " |";
        for (const std::string& f : fields) out += " " + f;
        return out;
    }
    bool field(const std::string& name) const {
        for (const std::string& f : fields)
            if (f == name) return true;
        return false;
    }
    bool label(const std::string& name) const {
        for (const std::string& l : labels)
            if (l == name) return true;
        return false;
    }
};
// A missing page gives an empty result, so the tests for a field or a label fail on it.
Shown shown_on(short number) {
    Shown s;
    palette_state* st = page(number);
    if (!st) return s;
    TPaletteObjectIterator it;
    it.Init(bar(), st);
    palette_obj* o = nullptr;
    // The label still waiting for its control; the next temporary object decides. In the order
    // "Size:", field, "Grain:", "Bleed:", field, only "Grain:" is bare, because another label
    // follows it.
    std::string pending;
    while (it.Next(o)) {
        // The page's permanent objects are passed over, so they neither count nor come between a
        // label and its control.
        if (!(o->flags & kObjTemporaryBrushControl)) continue;
        if (!pending.empty() && !dynamic_cast<edit_text_object*>(o) && !dynamic_cast<check_box_object*>(o))
            s.bare_labels.push_back(pending);
        // Cleared before the next label is taken, so a label already judged is not reported again
        // after the loop.
        pending.clear();
        if (auto* t = dynamic_cast<text_object*>(o)) s.labels.push_back(pending = text(t->name));
        if (auto* f = dynamic_cast<edit_text_object*>(o)) s.fields.push_back(text(f->update_name));
    }
    // A label at the very end of the page has nothing after it to judge it in the loop.
    if (!pending.empty()) s.bare_labels.push_back(pending);
    return s;
}
// The temporary objects of a page that the bar's window would cut: their right or bottom edge past
// its content, or a label whose text is wider than its place.
std::string cut_on(short number) {
    // Empty means nothing is cut, and is also the answer when there is no page or window to
    // measure.
    palette_state* st = page(number);
    palette* p = bar();
    if (!st || !p || !p->window) return "";
    Rect port{0, 0, 0, 0};
    GetWindowPortBounds(p->window, &port);
    std::string out;
    TPaletteObjectIterator it;
    it.Init(p, st);
    palette_obj* o = nullptr;
    while (it.Next(o)) {
        if (!(o->flags & kObjTemporaryBrushControl)) continue;
        auto* field = dynamic_cast<edit_text_object*>(o);
        // Names the object for the report: a field by its update name, others by their text in
        // quotes, and one without a name as a divider.
        const std::string what = field ? text(field->update_name) : o->name[0] ? "\"" + text(o->name) + "\"" : "a divider";
        // An edge exactly on the bar's edge is still whole: with the bar ending at 600, an object
        // ending at 600 passes and one at 601 is reported. The text's width is measured only for
        // labels inside the bar, so an object gets one complaint at most.
        if (o->bounds.right > port.right || o->bounds.bottom > port.bottom)
            out += (out.empty() ? "" : ", ") + what + " ends at " + std::to_string(o->bounds.right) + "," +
                   std::to_string(o->bounds.bottom) + " past the bar's " + std::to_string(port.right) + "," +
                   std::to_string(port.bottom);
        else if (dynamic_cast<text_object*>(o) && label_width(o->name) > o->rect.right - o->rect.left)
            out += (out.empty() ? "" : ", ") + what + " needs " + std::to_string(label_width(o->name)) + " px";
    }
    return out;
}

// The property bar's own Size slider of the brush page.
slider_object* bar_size_slider() {
    // Found by its update name, whereas section_object goes by an object's own name.
    palette_state* st = page(kBrushPage);
    if (!st) return nullptr;
    TPaletteObjectIterator it;
    it.Init(bar(), st);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (auto* s = dynamic_cast<slider_object*>(o); s && text(s->update_name) == "Brush Size") return s;
    return nullptr;
}
bool grab(const std::string& png) {
    ScreenPixels s;
    return GrabScreen(&s) && WritePixelsPNG(s, png);
}

// Parameter numbers of the tokens recorded so far.
std::vector<short> recorded() {
    // The buffer is reached through two pointers, and both are tested. No channel or buffer gives
    // an empty list.
    std::vector<short> out;
    session_channel* c = gCheck->recording.channel;
    if (!c || !c->buffer || !*c->buffer) return out;
    const UInt8* b = reinterpret_cast<const UInt8*>(*c->buffer);
    // The bytes in use are the capacity less the room left: 1000 with 960 free leaves 40 to read.
    const size_t n = size_t(c->capacity - c->room);
    // Goes on only while a whole eight-byte header fits. Written as a sum because n - 8 would wrap
    // round for fewer than eight bytes.
    for (size_t at = 0; at + 8 <= n;) {
        // Read high byte first: 00 05 is token 5. The length in bytes 4 to 7 is read the same way
        // and includes the header, so a length of 12 moves the walk from 0 to 12.
        const short token = short(b[at] << 8 | b[at + 1]);
        const SInt32 length = SInt32(b[at + 4]) << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
        // Tokens 5 and 6 carry the parameter's number in byte 3, and token 4 marks a variant. The
        // playback lets through the same three kinds.
        if (token == 5 || token == 6) out.push_back(short(b[at + 3]));
        if (token == 4) gCheck->variant_recorded = true;
        // A length shorter than the header, zero or negative would hold the walk in place or throw
        // it off, so the walk ends there.
        if (length < 8) break;
        at += size_t(length);
    }
    return out;
}
bool holds(const std::vector<short>& v, short n) {
    for (short x : v)
        if (x == n) return true;
    return false;
}

// The answer is laid ready before the click, because the pop-up which the click opens takes it
// from there. If the pop-up is missing nothing is clicked, and the step's tests show the unchanged
// brush.
void pick_in(const char* popup, const char* item) {
    fresh_answers().PickPopUpItem({item});
    if (popup_object* p = section_object<popup_object>(popup)) check_click(section_point(p->record.item_rect));
}

// A variant of the drawer's category chosen as a click on its row chooses it.
void choose(short index) {
    // The index counts from zero, while variant_index, which unseen reads, counts from one:
    // choose(1) should give 2. The service is tested because it may not be set.
    const auto& d = Vexlo::Lumivar::Framework::drawer_brush_services();
    if (d.choose_variant) d.choose_variant(index);
}

void run(canvas*, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kGeneral:
            // Acts only on what is wrong: a hidden section is shown through the menu, a shown but
            // closed one is opened by its triangle, and an open one is left alone, since a click
            // would close it.
            if (score_card_object* s = general(); s && !score_card_visible(s))
                check_pick_menu(gCheck->answers, "Window", "Show General");
            else if (s && s->closed)
                check_click(section_point(s->triangle_rect()));
            break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            // Begun before the next step, so that the variant, the method, the size and the dab
            // type all land in it.
            check_start_recording(gCheck->recording, gCheck->folder);
            break;
        case kVariant: {
            // The drawer's first tab, as a painter clicks it: the library opens at start-up on the
            // default brush's category, whose second variant rakes.
            const auto& d = Vexlo::Lumivar::Framework::drawer_brush_services();
            if (d.switch_category) d.switch_category(0);
            choose(1);
            break;
        }
        case kMethod: pick_in("Method", "Drip"); break;
        case kTypeSize: check_type_bar_field(kBrushPage, "Brush Size", "30"); break;
        case kDabType: pick_in("Dab Type", "Camel Hair"); break;
        case kEraser: execute_command("Toolbox|Eraser", CMDParams(0, 0, true)); break;
        case kPlayback:
            // The eraser is still current from the step before, and the changes and tests below
            // concern the brush.
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            gCheck->tokens = recorded();
            // The recording is ended before the settings are changed below. Otherwise those
            // changes would become part of what is played back.
            check_end_recording(gCheck->recording, false);
            // Another variant and other settings, which the playback must take back.
            choose(0);
            // Both values and the radius set next differ from the 5, 17 and 15 that unseen
            // expects, so a playback that does nothing cannot pass.
            bdef.dab_type = 0;
            bdef.pen_type = 2;
            set_max_radius(3 << 16, false);
            // Only the variant and parameter tokens are played, so other recorded tokens, such as
            // a change of tool, are held back. The callback captures nothing and counts through
            // gCheck.
            check_play_recording(
                gCheck->recording, [](short token) { return token == 4 || token == 5 || token == 6; },
                [](short, bool played) { played ? ++gCheck->played : ++gCheck->refused; });
            check_end_recording(gCheck->recording, true);
            break;
        case kOilTool: pick_in("Dab Type", "Oil Tool"); break;
        case kBlendFlat: pick_in("Dab Type", "Blend Flat"); break;
        default: break;
    }
}

// One decimal, the same form as the slider's readout: 30 gives "30.0".
std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

std::string unseen(canvas*, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Reads the page that belongs to the step: the eraser's for kEraser, the brush's otherwise.
    // The tests up to the switch run on every step, so each set of items that a method or dab type
    // brings is looked at for bare labels and fit.
    const Shown s = shown_on(step == kEraser ? kEraserPage : kBrushPage);
    // Every label of the bar's brush items names a control beside it.
    for (const std::string& label : s.bare_labels) need(false, "the property bar's label \"" + label + "\" has no control");
    const std::string cut = cut_on(step == kEraser ? kEraserPage : kBrushPage);
    need(cut.empty(), "the property bar cuts " + cut);
    switch (step) {
        case kGeneral: {
            score_card_object* g = general();
            need(g && score_card_visible(g) && !g->closed, "the General section is not shown open");
            break;
        }
        case kBrush:
            check_say("the property bar shows " + s.all());
            // The tool has its own number here: 1 after the Brush command, and 28 after the Eraser
            // command in the later step.
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 1, "another tool is current");
            need(s.field("Brush Size") && s.field("Brush Opacity"), "the size or opacity field is missing");
            need(s.label("Size:") && s.label("Opacity:") && s.label("Resat:") && s.label("Bleed:") && s.label("Jitter:"),
                 "labels are missing");
            break;
        case kVariant:
            // Remembered as the name which the playback must bring back.
            gCheck->variant = text(CurrentBrushSelection::getVariantKey());
            check_say("the brush is the variant \"" + gCheck->variant + "\" of \"" +
                      text(CurrentBrushSelection::getCategoryKey()) + "\"");
            need(!gCheck->variant.empty() && variant_index == 2, "the second variant is not the brush");
            break;
        case kMethod: {
            popup_object* variety = section_object<popup_object>("Variety");
            // Starts as zeros, so without a pop-up the length byte is 0 and the text comes out
            // empty.
            unsigned char shown[256] = {0};
            if (variety) variety->GetString(shown);
            check_say("the method is " + std::to_string(bdef.pen_type) + ", the variety pop-up shows \"" + text(shown) +
                      "\"; the property bar shows " + s.all());
            need(get_methods_category() == 3 && bdef.pen_type == 17, "the method is not the first drip one");
            // The menu's number shows that the variety pop-up changed its whole list with the
            // method, not only the text it displays.
            need(variety && variety->record.menu_id == 2153, "the variety pop-up does not list the drip methods");
            need(text(shown) == "Soft Drip", "the variety pop-up does not show Soft Drip");
            need(s.field("Brush Grain") && s.label("Grain:"), "the grain field is missing");
            // "Resat:" was required in the kBrush step, so its absence shows that the bar was laid
            // out anew for the drip method, while "Jitter:" must have stayed.
            need(!s.label("Resat:") && s.label("Jitter:"), "the drip items are not shown");
            break;
        }
        case kTypeSize: {
            // Without a slider the readout is empty, which does not equal "30.0".
            slider_object* slider = bar_size_slider();
            const std::string readout = slider ? slider->readout(false) : "";
            check_say("the brush is " + num(2.0 * bdef.radius) + " pixels across; the Size slider reads " + readout);
            // The field takes the size across, the brush holds the radius, so 30 typed gives 15. A
            // radius of 14.95 passes, 14.8 does not.
            need(std::fabs(bdef.radius - 15.0f) < 0.1f, "the brush's radius is " + num(bdef.radius));
            need(readout == "30.0", "the Size slider reads \"" + readout + "\"");
            // Either of the two parameter numbers counts as the size.
            need(holds(recorded(), 105) || holds(recorded(), 25), "no size token was recorded");
            break;
        }
        case kDabType: {
            popup_object* method = section_object<popup_object>("Method");
            slider_object* grain = section_object<slider_object>("Grain");
            slider_object* opacity = section_object<slider_object>("Opacity");
            check_say("the dab type is " + std::to_string(bdef.dab_type) + "; the property bar shows " + s.all());
            need(bdef.dab_type == 5, "the dab type is " + std::to_string(bdef.dab_type));
            need(method && method->disabled, "the Method pop-up is not greyed");
            need(grain && grain->disabled, "the Grain slider is not greyed");
            // An enabled Opacity slider shows that the greying is particular to the Method and
            // Grain controls and has not taken the whole section.
            need(opacity && !opacity->disabled, "the Opacity slider is greyed");
            // "Resat:" is back after the drip method had taken it away.
            need(s.label("Resat:") && s.label("Bleed:") && s.label("Feature:"), "the camel hair's labels are missing");
            need(s.field("Feature Size"), "the camel hair's Feature field is missing");
            need(!s.field("Brush Grain"), "a grain field is shown for a brush without grain");
            break;
        }
        case kEraser:
            check_say("the eraser's page shows " + s.all());
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 28, "the eraser is not the current tool");
            need(s.field("Brush Size") && s.field("Brush Opacity"), "the eraser's page lacks its fields");
            break;
        case kPlayback: {
            std::string list;
            for (short t : gCheck->tokens) list += (list.empty() ? "" : " ") + std::to_string(t);
            check_say("the recording holds parameters " + list + " and played " + std::to_string(gCheck->played) +
                      " of them");
            need(holds(gCheck->tokens, 3) && holds(gCheck->tokens, 57), "the method or dab type was not recorded");
            need(gCheck->variant_recorded, "no variant was recorded");
            // Compared with the name noted in the kVariant step, since choose(0) has made another
            // variant current in the meantime.
            need(text(CurrentBrushSelection::getVariantKey()) == gCheck->variant,
                 "the played variant is \"" + text(CurrentBrushSelection::getVariantKey()) + "\"");
            // The number of tokens played is only reported. A single refused one fails the step.
            need(gCheck->refused == 0, std::to_string(gCheck->refused) + " tokens were refused");
            // These are the values the recorded steps had reached, so they must match the tests of
            // those steps.
            need(bdef.dab_type == 5, "the played dab type is " + std::to_string(bdef.dab_type));
            need(bdef.pen_type == 17, "the played method is " + std::to_string(bdef.pen_type));
            need(std::fabs(bdef.radius - 15.0f) < 0.1f, "the played radius is " + num(bdef.radius));
            break;
        }
        case kOilTool:
            check_say("the dab type is " + std::to_string(bdef.dab_type) + "; the property bar shows " + s.all());
            // Shows that the item picked by its name led to this dab type; its fit in the bar was
            // already tested above the switch.
            need(bdef.dab_type == 26, "the dab type is " + std::to_string(bdef.dab_type));
            need(s.label("Viscosity:") && s.label("Blend:") && s.label("Wetness:"), "the digital oil's labels are missing");
            break;
        case kBlendFlat:
            check_say("the dab type is " + std::to_string(bdef.dab_type) + "; the property bar shows " + s.all());
            need(bdef.dab_type == 25, "the dab type is " + std::to_string(bdef.dab_type));
            need(s.label("Feature:") && s.label("Blend:"), "the blender's labels are missing");
            break;
        default: break;
    }
    // Taken after the tests, and its result is not looked at: the picture is for the reader and
    // does not decide the step.
    grab(png);
    return out;
}

void finish() {
    // If the run stops between the kBrush and kPlayback steps, the recording's file is still open,
    // and it is closed here; -1 means that there is none.
    if (gCheck->recording.file != -1) check_end_recording(gCheck->recording, true);
    check_finish("brush kinds", gCheck->passed, gCheck->answers);
}

const CheckSteps kSteps{"brush-kinds", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_brush_kinds_check(const std::string& folder) {
    // Static, since the waits go on using it through gCheck after this function has returned.
    // gCheck must be set before check_begin registers at_wait, which dereferences it.
    static Check check;
    gCheck = &check;
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

// False before the start, and also while steps remain: the step must have reached kStepCount,
// which is 11.
bool brush_kinds_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
