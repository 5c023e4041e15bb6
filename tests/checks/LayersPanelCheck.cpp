/*
 * Walks the program through a fixed list of steps from the main loop's waits and, after each,
 * compares what the framework panel holds with what the document says. The table kSteps ties it
 * together for check_steps_wait: run sends a step's input, unseen returns what was missing, busy
 * holds a step back and finish ends the check. gCheck carries the progress, and gSeen what one
 * step leaves for a later one. The layer keys read at kSelect serve kHide, kStroke and kTick, so
 * the steps depend on their order.
 */
#include "tests/checks/LayersPanelCheck.h"

#include <string>
#include <vector>

#include "app/hosts/AppliedTexturePreviews.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "core/KVCharacters.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "framework/controls/Badge.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacImageList.h"
#include "framework/mac/MacPalette.h"
#include "materials/PaperTexture.h"
#include "palettes/panels/LayersPanel.h"
#include "platform/core/Ticks.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "window/picture/NativePicture.h"

namespace {

namespace FW = Vexlo::Lumivar::Framework;

constexpr const char* kName = "layers panel";

// The steps in the order they run. kSaid is indexed by them, so a new step needs its sentence at
// the same place; kStepCount sizes that table and, as the step reached, marks the check complete.
enum { kNew, kFirstLayer, kSecondLayer, kShow, kSelect, kHide, kStroke, kTick, kPapers, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Layers > New Layer made a layer",
    "Layers > New Layer made a second layer",
    "the Layers Panel command showed the Layers panel",
    "a click on the first layer's thumbnail selected it",
    "a click on the second layer's badge hid it",
    "a stroke was painted on the selected layer",
    "a second after the stroke the layer's thumbnail showed it",
    "Window > Library Panels > Show Papers showed the paper previews",
};

// Notes carried from one step to a later one. The keys start empty, and the steps test for exactly
// three before they index, so a panel with another count ends in a failed check and not in a read
// past the end.
struct Seen {
    std::vector<std::wstring> keys;  // canvas, first layer, second layer
    std::vector<UInt8> before;       // the first layer's thumbnail before the stroke
    // Tick count taken once the stroke has been sent; busy measures the thumbnail's delay from it.
    UInt32 stroke_end = 0;
    // The current paper and its scale before the previews were drawn, and their recording.
    std::string paper;
    Fixed scale = 0;
    CheckRecording recording;
};

// cur_grain_name is length-prefixed: byte 0 holds the count and the text starts at byte 1, so 5
// followed by the letters of "Paper" gives "Paper". The returned copy keeps the name even if the
// global changes later, which kPapers relies on.
std::string paper_name() { return std::string(reinterpret_cast<const char*>(cur_grain_name + 1), cur_grain_name[0]); }
CheckProgress* gCheck = nullptr;
Seen gSeen;

// Finds an image list by the name of its content source. It looks just at the direct children of
// the palettes among the factory's roots, so a list nested deeper is not found; the first match
// wins, and null means none. Callers look the list up again at each use instead of keeping the
// pointer.
FW::ImageListControl* list_of(const char* source) {
    for (FW::IFrameworkObject* root : FW::ItemFactory::instance()->roots())
        if (auto* p = dynamic_cast<FW::Mac::Palette*>(root))
            for (FW::IFrameworkObject* child : p->getChildren())
                if (auto* l = dynamic_cast<FW::ImageListControl*>(child); l && l->getContentSourceName() == source)
                    return l;
    return nullptr;
}

FW::ImageListControl* layers_list() { return list_of("layers-thumbnail-source"); }

// Goes from the list to its parent palette and that palette's window. A null list, or a parent
// that is no palette, gives null, so results of list_of can be passed straight in.
WindowRef window_of(FW::ImageListControl* list) {
    auto* p = list ? dynamic_cast<FW::Mac::Palette*>(list->getParentPtr()) : nullptr;
    return p ? p->getWindowRef() : nullptr;
}

// A palette can exist while its window is hidden, so both the window and its visibility are
// wanted.
bool shown(FW::ImageListControl* list) {
    WindowRef w = window_of(list);
    return w && IsWindowVisible(w);
}

// Matches a button by the key its user data points to, read as a std::wstring. Nothing checks that
// type, so this holds just for lists whose buttons keep such a pointer there, as the layers list
// does; buttons without user data are skipped.
FW::Button* button_of(const std::wstring& key) {
    FW::ImageListControl* list = layers_list();
    if (!list) return nullptr;
    for (FW::Button* b : list->getThumbnails())
        if (b->getUserData() && *static_cast<const std::wstring*>(b->getUserData()) == key) return b;
    return nullptr;
}

// A dynamic_cast of null gives null, so a button that was not found ends as a null control and the
// callers send no click.
ControlRef control_of(FW::Button* b) {
    auto* mac = dynamic_cast<FW::Mac::Button*>(b);
    return mac ? mac->getControlRef() : nullptr;
}

// The key's thumbnail as the panel holds it now; empty when it has none.
std::vector<UInt8> pixels_of(const std::wstring& key) {
    // The bytes are copied out, so thumbnails taken before and after the stroke can be compared
    // even if the panel draws into the same bitmap again. A matching promise without a picture or
    // bitmap is passed over.
    for (const FW::NativePicturePromise& p : Layers::getInstance()->promises())
        if (p.getKey() == key)
            if (NativePicture* picture = p.getPicture())
                if (const unsigned char* raw = picture->getRawBitmap())
                    return std::vector<UInt8>(raw, raw + picture->getRawBitmapSize());
    return {};
}

// Pixels of the thumbnail darker than mid-grey, the painted ones.
int dark_pixels(const std::vector<UInt8>& raw) {
    // Takes four bytes a pixel and wants the first three all below 128: 10, 10, 10 counts, 10, 10,
    // 200 does not. The bound i + 3 drops an incomplete last pixel, and an empty thumbnail counts
    // 0.
    int n = 0;
    for (size_t i = 0; i + 3 < raw.size(); i += 4)
        if (raw[i] < 128 && raw[i + 1] < 128 && raw[i + 2] < 128) ++n;
    return n;
}

// The path must not be empty, since the failure text names its last item.
void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path))
        check_fail(*gCheck, kName, "no \"" + path.back() + "\" in the " + title + " menu");
}

// Sends the step's input and judges nothing except a menu or a recording that could not be
// started; the outcome is left to unseen.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kFirstLayer:
        case kSecondLayer: pick("Layers", {"New Layer"}); break;
        // The Window menu lists the layers palette once, as Show/Hide Layers; the framework
        // panel's command is run by its name.
        case kShow: execute_command("MenuWindow|Layers_Panel", CMDParams(0, 0, true)); break;
        case kSelect: {
            // The keys in panel order: the canvas, then the layers as the document lists them.
            gSeen.keys.clear();
            for (const FW::NativePicturePromise& p : Layers::getInstance()->promises()) gSeen.keys.push_back(p.getKey());
            if (gSeen.keys.size() == 3)
                if (ControlRef c = control_of(button_of(gSeen.keys[1]))) check_click(check_control_centre(c));
            break;
        }
        // The click goes to point (8, 8) of the button, where the badge is, and not to its centre,
        // which would select the layer as in kSelect.
        case kHide:
            if (gSeen.keys.size() == 3)
                if (ControlRef c = control_of(button_of(gSeen.keys[2]))) check_click(check_control_point(c, 8, 8));
            break;
        case kStroke: {
            // Must be read before the stroke is sent, as kTick compares against it. Without three
            // keys an empty key is looked up, so nothing is indexed past the end.
            gSeen.before = pixels_of(gSeen.keys.size() == 3 ? gSeen.keys[1] : L"");
            check_pen_stroke(doc, check_column(doc, 0.2), check_column(doc, 0.8), check_row(doc, 0.5));
            gSeen.stroke_end = TickCount();
            break;
        }
        // Sends nothing: the step exists so that busy can let time pass before unseen reads the
        // thumbnail.
        case kTick: break;
        case kPapers:
            // A scale of the painter's own, which drawing the other papers must leave as it is.
            set_paper_scale(Fixed(0x18000));
            // Name and scale are noted after the new scale is set (0x18000 is 1.5 in 16.16 fixed
            // point) and before the menu pick brings up the previews. The scale is read back from
            // the global, so the later comparison is with the value really in force.
            gSeen.paper = paper_name();
            gSeen.scale = paper_scale;
            // Started after set_paper_scale, so that the check's own scale change is not among the
            // tokens, of which unseen wants none.
            if (!check_start_recording(gSeen.recording, gCheck->folder)) check_fail(*gCheck, kName, "no recording");
            pick("Window", {"Library Panels", "Show Papers"});
            break;
        default: break;
    }
}

// Holds kTick alone, for 90 ticks, which is 1.5 seconds at 60 ticks a second. The difference is
// unsigned, so it stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32.
bool busy() {
    // The tick after the stroke wants a second and a bit.
    return gCheck->step == kTick && TickCount() - gSeen.stroke_end < 90;
}

// Returns the list of what was missing, empty when the step passed. Each need adds its text and
// goes on, so one pass reports every mismatch; for that reason later conditions test their
// pointers again.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    if (!GrabScreenToPNG(png)) check_need(out, false, "no screen grab");
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    Layers* layers = Layers::getInstance();
    FW::ImageListControl* list = layers_list();
    switch (step) {
        case kShow: {
            const size_t buttons = list ? list->getThumbnails().size() : 0;
            std::string tips;
            if (list)
                for (FW::Button* b : list->getThumbnails()) tips += (tips.empty() ? "" : ", ") + w_to_utf8(b->getTooltip());
            check_say("the Layers panel shows " + std::to_string(buttons) + " thumbnails: " + tips);
            need(shown(list), "no Layers panel window on the screen");
            need(buttons == 3 && layers->promises().size() == 3, "not the canvas and two layers in the panel");
            // The drawn count is asked for apart from the buttons, because a button in the list
            // does not prove that its picture was drawn.
            need(list && list->getDrawnCount() == 3, "not all thumbnails drawn");
            break;
        }
        // The selection is checked on both sides: the document's floating_picture and the panel's
        // own current key. A non-null first implies three keys, so keys[1] can be read after it.
        case kSelect: {
            cruiser* first = gSeen.keys.size() == 3 ? layers->layerOf(gSeen.keys[1]) : nullptr;
            check_say(std::string("the click made ") + (first && doc->floating_picture == first ? "the first layer" : "another layer") +
                      " current; \"current-layer\" is " + (layers->currentLayer() == (first ? gSeen.keys[1] : L"") ? "its key" : "another key"));
            need(first && doc->floating_picture == first, "the clicked layer not current");
            need(first && layers->currentLayer() == gSeen.keys[1], "\"current-layer\" not the clicked layer's key");
            break;
        }
        case kHide: {
            cruiser* second = gSeen.keys.size() == 3 ? layers->layerOf(gSeen.keys[2]) : nullptr;
            // The badge's source holds true for a visible layer, so a hidden one needs IsHidden()
            // true and getValue() false.
            FW::DataSource<bool>* badge = second ? layers->VisibilityDataSource(gSeen.keys[2]) : nullptr;
            check_say(std::string("the badge click left the second layer ") + (second && second->IsHidden() ? "hidden" : "shown") +
                      ", its badge " + (badge && !badge->getValue() ? "hidden" : "shown"));
            need(second && second->IsHidden(), "the second layer not hidden in the layers palette");
            need(badge && !badge->getValue(), "the badge not showing the layer hidden");
            break;
        }
        case kStroke:
            need(!layers->suspended(), "the panel's updates still suspended after the stroke");
            break;
        case kTick: {
            const std::vector<UInt8> after = pixels_of(gSeen.keys.size() == 3 ? gSeen.keys[1] : L"");
            check_say("a second after the stroke the layer's thumbnail has " + std::to_string(dark_pixels(after)) +
                      " painted pixels, " + std::to_string(dark_pixels(gSeen.before)) + " before");
            // A change of bytes alone is not enough: the dark pixels must also have grown in
            // number, so a thumbnail redrawn without the paint fails.
            need(after != gSeen.before && dark_pixels(after) > dark_pixels(gSeen.before), "the thumbnail not showing the stroke");
            break;
        }
        case kPapers: {
            FW::ImageListControl* papers = list_of("texture-image-source");
            const size_t count = AppliedTexturePreviews::getInstance()->promises().size();
            int drawn = 0, levels = 0;
            for (const FW::NativePicturePromise& p : AppliedTexturePreviews::getInstance()->promises())
                if (NativePicture* picture = p.getPicture()) {
                    ++drawn;
                    // Marks each value that the pixels' first bytes take and counts the marks. An
                    // evenly coloured picture gives 1 and a missing bitmap 0; above 8 the preview
                    // counts as reliefed.
                    std::vector<int> seen(256, 0);
                    const unsigned char* raw = picture->getRawBitmap();
                    for (long i = 0; raw && i + 3 < picture->getRawBitmapSize(); i += 4) seen[raw[i]] = 1;
                    int n = 0;
                    for (int v : seen) n += v;
                    if (n > 8) ++levels;
                }
            // Ended after the pictures were read, so whatever was recorded up to here is counted.
            check_end_recording(gSeen.recording, true);
            const size_t recorded = check_recorded_tokens(gSeen.recording).size();
            check_say("the paper previews show " + std::to_string(papers ? papers->getThumbnails().size() : 0) + " of " +
                      std::to_string(count) + " papers, " + std::to_string(levels) + " of them reliefed; " +
                      std::to_string(recorded) + " tokens recorded, the paper " + (paper_name() == gSeen.paper ? "kept" : "changed") +
                      " with " + (paper_scale == gSeen.scale ? "its scale" : "another scale"));
            need(recorded == 0, "drawing the previews recorded paper changes");
            need(paper_name() == gSeen.paper && paper_scale == gSeen.scale, "the current paper or its scale not put back");
            need(shown(papers), "no paper previews window on the screen");
            // Without count > 0 an empty list of papers would pass, 0 buttons matching 0 promises.
            need(count > 0 && papers && papers->getThumbnails().size() == count, "not one preview a paper");
            need(drawn == int(count) && levels == drawn, "previews without a relief");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, kName); }

const CheckSteps kSteps{"layers-panel", kSaid, kStepCount, run, unseen, finish, -1, busy};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_layers_panel_check(const std::string& folder) {
    // Static, because gCheck and the later waits use it after this function has returned. gCheck
    // is set before at_wait is handed over, since at_wait dereferences it.
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Needs both: a check that stopped halfway may have no failure noted yet has not reached
// kStepCount. Before the start it is false.
bool layers_panel_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
