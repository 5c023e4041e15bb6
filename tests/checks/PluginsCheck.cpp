/*
 * Works through the plug-in menus, filters, formats and scripts of the running program in 18 steps
 * and compares what the modules were sent, what the documents hold and what the files contain. run
 * starts a step by picking menus and queuing answers for the dialogs that follow; unseen judges it
 * once it is done and returns the failures as text. Steps build on one another through the globals
 * here: a pixel noted before the filter serves the undo and the replay, and the document saved in
 * one step is copied, opened and saved again in later ones. The order of the steps is therefore
 * fixed.
 */
#include "tests/checks/PluginsCheck.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/dialogs/AlertLog.h"
#include "app/files/DocumentScripts.h"
#include "app/hosts/PluginsHost.h"
#include "app/startup/MainLoop.h"
#include "commands/menus/MenuBars.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/documents/SaveDialog.h"
#include "palettes/panels/CurrentColors.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "plugins/host/PSFilterRunner.h"
#include "plugins/host/PSPluginRegistry.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/CheckSupport.h"

namespace {

// kSaid runs parallel to this list. kDynamic, kAcquire, kExport and kOpened, kOpenedAcquire,
// kOpenedExport must each stay adjacent and in this order, because kPicks is indexed by the
// distance from the first of each three.
enum { kNew, kFilter, kFilterUndo, kFresh, kReplay, kDynamic, kAcquire, kExport, kOpened, kOpenedAcquire, kOpenedExport, kPSAcquire, kPSLayer, kPSExport, kPSSaveAs, kPSOpen, kPSReplaySave, kLog, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Effects > Lumivar Checks opened by clicks lists the property-list filter, and a click on it inverted the document",
    "Edit > Undo took the filter back",
    "File > New made a fresh document",
    "the recorded filter step played back inverts the fresh document",
    "Layers > Dynamic Plugins shows the module's kinds sorted, and Equalize picked reached it",
    "File > Acquire shows the module's format after its own item, and Test Picture picked opened a PostScript file into a document of its bounding box",
    "File > Export shows the module's format, and Test Picture picked wrote the file named in the save dialog",
    "Layers > Dynamic Plugins opened by clicks shows the kinds on the screen, and a click on Glow reached the module",
    "File > Acquire opened by clicks shows the format on the screen, and a click on it reached the module",
    "File > Export opened by clicks shows the format on the screen, and a click on it reached the module",
    "File > Acquire > PS Test Acquire built a document of the module's picture",
    "Layers > New Layer made a layer over it, painted red over its left half",
    "File > Export > PS Test Export wrote the front document, its red layer over the module's picture, into a file that reads back",
    "File > Save As offers PS Test Raw after the program's own types and the other format module's, and saving in it wrote the layered document composited in the module's format",
    "File > Open read a copy of that file through the module into a document of the same pixels",
    "the recorded Save As names the module and its type code, and played back wrote the file again in the module's format",
    "the alert log notes the entries left out, and the program runs on",
};

CheckProgress* gCheck = nullptr;
// Length of the alert log before start-up; the last step reads from here on.
std::streamoff g_log_start = 0;
// Answers the alert that names the entries left out once start-up has ended.
std::unique_ptr<DialogAnswerer> g_start_answers;

// One pick's menu and path, and what the module must have been sent by it.
struct Pick {
    // Title in the menu bar; path holds the item texts from there down, the last being the item
    // picked.
    const char* title;
    std::vector<std::string> path;
    // The name GetMenuInfo finds the submenu by; empty when the submenu is handed over directly.
    const char* menu;
    // The entries expected after the menu's own items, in order.
    std::vector<std::string> items;
    // The requests expected in the module's log, one to a line, with nothing before, between or
    // after them.
    const char* sent;
};
// Serves both groups of three steps: kAcquire - kDynamic and kOpenedAcquire - kOpened are both 1,
// the Acquire entry. Each pick is expected to begin with a reload of the module and end with its
// unload.
const Pick kPicks[] = {
    {"Layers", {"Dynamic Plugins", "Equalize"}, "MenuLayers|Dynamic_Plugins", {"Bevel", "Equalize", "Glow"},
     "AI Reload Plug-in\nPlugin Floater Menu Hit\nAI Unload Plug-in\n"},
    {"File", {"Acquire", "Test Picture"}, "MenuFile|Acquire", {"Test Picture", "PS Test Acquire"},
     "AI Reload Plug-in\nAI Get File Format Parameters\nAI Go File Format\nAI Unload Plug-in\n"},
    {"File", {"Export", "Test Picture"}, "MenuFile|Export", {"Test Picture", "PS Test Export"},
     "AI Reload Plug-in\nAI Get File Format Parameters\nAI Go File Format\nAI Unload Plug-in\n"},
};

// The module's log, its counts left out; empty when the module is not open.
std::string module_log() {
    // Each line is cut at its last " #", so "AI Go File Format #3" becomes "AI Go File Format" and
    // can be compared whatever its count. A line without the mark is kept whole, since rfind then
    // returns npos.
    const std::string text = check_module_log("test_plugin_log");
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) out += line.substr(0, line.rfind(" #")) + "\n";
    return out;
}

// Length of module_log() just before a pick, so that the text from there on is what the pick
// caused. It has to be measured on the text without counts, as the judging cuts that same text.
size_t g_log_seen = 0;

// The label is a Pascal string: byte 0 holds the length and the text starts at byte 1.
std::string text_of(MenuRef menu, UInt16 item) {
    Str255 label;
    GetMenuItemText(menu, item, label);
    return std::string(reinterpret_cast<const char*>(label + 1), label[0]);
}

// The menus opened for real: clicks on the menu's title, on the submenu's item and on the
// submenu's last item (the module's), each once the menu before it shows; the screen grabbed
// while the submenu shows. Menus that do not come in time are closed by a click outside them.
enum class Opening { Menu, Submenu, Picked, GaveUp };
// Set up by open_by_clicks, advanced by opening_step and read by unseen, which accepts nothing but
// Picked.
Opening g_opening = Opening::Menu;
int g_opening_calls = 0;
std::string g_opened_png;
// Points into kPicks or at kFilterPick, which last as long as the program.
const Pick* g_opened = nullptr;
// The submenu of the filter pick, which no menu name finds.
MenuRef g_opened_sub = nullptr;
// The empty menu name and request list go unused: the submenu is passed in as a MenuRef, and the
// filter step has its own judgement.
const Pick kFilterPick{"Effects", {"Lumivar Checks", "PS Invert"}, "", {"PS Invert"}, ""};

// The front document's pixel in the middle, its colour alone.
UInt32 middle_pixel() {
    // Without a valid document the result is 0xADBEEF, what the mask leaves of the marker. That is
    // still a possible colour, so callers compare with an exact expected value.
    canvas* doc = canvas::main_buffer;
    UInt32 v = 0xDEADBEEF;
    if (doc && doc->pd.valid()) RIP_pb_get(doc->pd, short(doc->height / 2), short(doc->width / 2), 1, &v);
    return v & 0xFFFFFF;
}
// Noted before the filter runs; the filter, undo and replay steps all measure against it.
UInt32 g_before_filter = 0;
std::vector<WindowRef> g_floating_before_filter;

// Lists visible windows from front to back, so comparing two of these lists also compares the
// stacking order.
std::vector<WindowRef> shown_floating_windows() {
    std::vector<WindowRef> out;
    for (WindowRef w = GetFrontWindowOfClass(kFloatingWindowClass, true); w;
         w = GetNextWindowOfClass(w, kFloatingWindowClass, true))
        out.push_back(w);
    return out;
}
CheckRecording g_recording;
constexpr short kFilterToken = 77;
// Adds 1 for a step that played and 1000 for one that did not, so exactly 1 means a single step
// that succeeded; one success and one failure would give 1001.
int g_replayed = 0;
// Kept just to tell the fresh document from the filtered one.
canvas* g_filtered = nullptr;

void click_at(const Rect& r) {
    const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
    InjectMouse(kEventMouseMoved, h, v);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

// Called repeatedly while the menus are up, advancing by at most one menu a call, because an
// item's bounds can be had only once its menu shows. True asks for another call, false ends the
// repetition.
bool opening_step() {
    // Calls 101 to 110 each click outside and the last returns false, so nested menus get ten
    // chances to close. The Rect is top, left, bottom, right, which puts the click at h 6, v 901.
    if (++g_opening_calls > 100) {
        Rect outside{900, 5, 902, 7};
        click_at(outside);
        g_opening = Opening::GaveUp;
        return g_opening_calls < 110;
    }
    Rect r{};
    // The submenu is identified by its reference, so the parent's item is found by what it opens
    // and not by its text.
    MenuRef sub = g_opened_sub ? g_opened_sub : GetMenuInfo(g_opened->menu).menu;
    if (g_opening == Opening::Menu) {
        MenuRef menu = FindMenuBarMenuByTitle(g_opened->title);
        for (UInt16 i = 1; menu && sub && i <= CountMenuItems(menu); ++i) {
            MenuRef hier = nullptr;
            // The bounds are missing until the parent menu is on the screen; the click then waits
            // for a later call.
            if (GetMenuItemHierarchicalMenu(menu, i, &hier) == noErr && hier == sub && ScreenPopUpMenuItemBounds(i, &r)) {
                click_at(r);
                g_opening = Opening::Submenu;
                break;
            }
        }
        return true;
    }
    if (g_opening == Opening::Submenu) {
        // The submenu shows when the menu in front holds as many items as it, and no more.
        const int count = sub ? CountMenuItems(sub) : 0;
        // With three items in the submenu, item 3 must have bounds and item 4 must not. This keeps
        // a longer parent menu, still in front, from being taken for the submenu.
        if (!count || !ScreenPopUpMenuItemBounds(count, &r) || ScreenPopUpMenuItemBounds(count + 1, nullptr)) return true;
        // Grabbed before the click, since picking an item closes the menus.
        GrabScreenToPNG(g_opened_png);
        // The pick's own item, which need not be the last.
        for (UInt16 i = 1; i <= count; ++i)
            if (text_of(sub, i) == g_opened->path.back()) ScreenPopUpMenuItemBounds(i, &r);
        // The test above left the last item's bounds in r, so that item is clicked if none has the
        // wanted text.
        click_at(r);
        g_opening = Opening::Picked;
        return false;
    }
    return false;
}

// The PostScript file the Acquire picks open, 0 0 612 792 points, and the files the Export picks
// write.
std::string page_file() { return gCheck->folder + "/page.eps"; }
// Named by step, so the two Export picks write to different files, exported-7.eps and
// exported-10.eps, and neither can pass on the other's output.
std::string exported_file(int step) { return gCheck->folder + "/exported-" + std::to_string(step) + ".eps"; }

// The file dialogs an Acquire or Export pick leads to.
void answer_file_dialogs(int step) {
    // Steps other than these four lead to no file dialog and get no answer queued.
    if (step == kAcquire || step == kOpenedAcquire) {
        std::ofstream(page_file()) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n%%EOF\n";
        gCheck->answers->OpenFiles({page_file()});
    } else if (step == kExport || step == kOpenedExport) {
        // A file left by an earlier run must not pass for this one's output.
        std::remove(exported_file(step).c_str());
        gCheck->answers->SaveAs(exported_file(step));
    }
}

// Acquire made the front document from the file's bounding box; Export wrote its file.
void need_file_outcome(int step, const std::function<void(bool, const std::string&)>& need) {
    // The box is 612 by 792 points and the document is expected 20 pixels larger each way: 632 by
    // 812.
    if (step == kAcquire || step == kOpenedAcquire) {
        canvas* doc = canvas::main_buffer;
        check_say("the acquired document is " + (doc ? std::to_string(doc->width) + " x " + std::to_string(doc->height) : "missing"));
        need(doc && doc->width == 632 && doc->height == 812, "Acquire did not open a document of the bounding box plus 20 pixels");
    } else if (step == kExport || step == kOpenedExport) {
        std::ifstream written(exported_file(step));
        std::string line;
        std::getline(written, line);
        check_say("the exported file holds: " + line);
        need(line == "test picture", "Export did not write the file named in the save dialog");
    }
}

// Opens the pick's menus by clicks on the screen, the menu's title first.
void open_by_clicks(const Pick& pick, MenuRef sub, const std::string& png) {
    // Destroyed first on purpose: the assignment alone would construct the new answerer while the
    // old one still existed.
    gCheck->answers.reset();
    gCheck->answers = std::make_unique<DialogAnswerer>();
    // Without this the answerer could pick from the menus itself, and the clicks would prove
    // nothing.
    gCheck->answers->LeaveMenusToInput();
    g_opened = &pick;
    g_opened_sub = sub;
    g_opening = Opening::Menu;
    g_opening_calls = 0;
    g_opened_png = png;
    // Started before the title is clicked, because the stepping has to go on while the program is
    // tracking the open menu.
    RepeatFromWindowSystem(opening_step, 60);
    Rect title{};
    MenuRef menu = FindMenuBarMenuByTitle(pick.title);
    // When the title cannot be found nothing opens, and opening_step gives up after its 100 calls,
    // which unseen reports.
    if (!menu || !GetMenuTitleBounds(menu, &title)) return;
    const short h = short(title.left + 2), v = short((title.top + title.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

// The file the export module writes, and the pixel of the module's picture at (x, y).
std::string ps_export_file() { return gCheck->folder + "/ps-export.ppm"; }
// Red is twice x, green is y and blue is 200. At 10, 5 that is 0x1405C8 and at 80, 5 it is
// 0xA005C8; across a width of 96, red reaches 190 and still fits its byte.
UInt32 module_picture(int x, int y) { return UInt32(x * 2) << 16 | UInt32(y) << 8 | 200; }
// The document Save As saved in the format module's type, its file, and the copy Open reads.
canvas* g_saved_from = nullptr;
// Filled in by the judgement of kPSSaveAs, and needed by kPSOpen for its copy and by kPSReplaySave
// for the file it deletes and reads again.
std::string g_saved_path;
std::string ps_opened_file() { return gCheck->folder + "/ps-opened.lrw"; }
// The recording of that Save As, in a folder of its own beside the filter's.
CheckRecording g_save_recording;
std::vector<std::string> g_save_lines;
// The acquired picture with the new layer's red over its left half.
UInt32 layered_picture(int x, int y) { return x < 48 ? 0xFF0000u : module_picture(x, y); }

// The new layer opaque red over the left half of the document, transparent elsewhere. The
// layer lies where it was made, in its own coordinates.
bool paint_left_half_red(canvas* doc) {
    // Refuses unless the floating picture is a layer that covers columns 0 to 47 and every row of
    // the document, because the writes below would otherwise run outside the layer's pixels.
    layer* l = doc ? dynamic_cast<layer*>(doc->floating_picture) : nullptr;
    if (!l || l->origin_h > 0 || l->origin_v > 0 || l->origin_h + l->width < 48 ||
        l->origin_v + l->height < doc->height)
        return false;
    // The top byte is the layer's own mask, and the inverted flag decides whether FF or 0 stands
    // for opaque.
    const UInt32 opaque = l->layer_flags[kLayerOwnMaskInverted] ? 0xFF000000u : 0u;
    std::vector<UInt32> row(48, opaque | 0xFF0000u);
    // Document rows and columns become layer ones by subtracting the origin: with origin_h at -10,
    // document column 0 is layer column 10.
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_put(l->pd, short(y - l->origin_v), short(-l->origin_h), 48, row.data());
    // The mask counts only once it is marked as used, and its bounds are computed after the pixels
    // are written because they depend on them.
    l->layer_flags[kLayerOwnMaskUsed] = true;
    recompute_mask_bounds(l, false);
    doc->Invalidate();
    return true;
}

// The file's pixel at (x, y) as the raw format holds it after its 8 bytes of head, or a value
// no pixel has.
UInt32 raw_pixel(const std::string& bytes, int x, int y) {
    // Three bytes a pixel in rows of 96: the pixel at 10, 5 starts at 8 + (5 * 96 + 10) * 3 =
    // 1478.
    const size_t at = 8 + (size_t(y) * 96 + size_t(x)) * 3;
    if (bytes.size() < at + 3) return 0xDEADBEEF;
    // Each byte passes through uint8_t, as a negative char would otherwise spread its sign over
    // the higher channels.
    return UInt32(uint8_t(bytes[at])) << 16 | UInt32(uint8_t(bytes[at + 1])) << 8 | uint8_t(bytes[at + 2]);
}

// Starts a step and leaves the judging to unseen. Steps with work of their own return early; the
// end of the function indexes kPicks by step - kDynamic and so must be reached by kDynamic,
// kAcquire and kExport alone.
void run(canvas*, int step) {
    if (step == kFresh) {
        // Ends the recording begun at kFilter, which therefore spans the filter and its undo,
        // before File > New could be recorded too.
        check_end_recording(g_recording, false);
        g_filtered = canvas::main_buffer;
        gCheck->answers.reset();
        gCheck->answers = std::make_unique<DialogAnswerer>();
        check_pick_menu(gCheck->answers, "File", std::string("New..."));
        return;
    }
    if (step == kReplay) {
        // Cleared before playing, as the callback adds to it.
        g_replayed = 0;
        check_play_recording(
            g_recording, [](short token) { return token == kFilterToken; },
            [](short, bool played) { g_replayed += played ? 1 : 1000; });
        return;
    }
    if (step == kFilter) {
        // The recording has to run before the filter is picked, and the pixel and the floating
        // windows have to be noted before the filter changes them.
        if (!check_start_recording(g_recording, gCheck->folder)) check_say("plug-ins check: no recording");
        g_before_filter = middle_pixel();
        g_floating_before_filter = shown_floating_windows();
        open_by_clicks(kFilterPick, GetMenuHandle(kFirstFilterMenuID + 1),
                       gCheck->folder + "/plugins-filter-menu.png");
        return;
    }
    if (step == kFilterUndo) {
        gCheck->answers.reset();
        gCheck->answers = std::make_unique<DialogAnswerer>();
        check_pick_menu(gCheck->answers, "Edit", check_undo_item());
        return;
    }
    g_opened_sub = nullptr;
    if (step == kPSLayer) {
        gCheck->answers.reset();
        gCheck->answers = std::make_unique<DialogAnswerer>();
        if (!check_pick_menu(gCheck->answers, "Layers", std::string("New Layer"))) check_say("plug-ins check: no Layers menu");
        return;
    }
    if (step == kPSReplaySave) {
        // This recording ran from the Save As through the Open, so the lines are narrowed to those
        // with the Save As token.
        check_end_recording(g_save_recording, false);
        g_save_lines = check_recorded_lines(g_save_recording, [](short token) { return token == kSaveAsToken; });
        // The file goes; the played save writes it again, from the front document (the copy
        // Open read, of the same pixels).
        std::remove(g_saved_path.c_str());
        // The outcome given to the callback is ignored: the file, deleted just above, shows
        // whether the save played.
        check_play_recording(
            g_save_recording, [](short token) { return token == kSaveAsToken; }, [](short, bool) {});
        return;
    }
    if (step == kPSAcquire || step == kPSExport) {
        // Painted before the pick, so that the export meets a document whose composite differs
        // from the acquired picture.
        if (step == kPSExport && !paint_left_half_red(canvas::main_buffer)) check_say("plug-ins check: no layer to paint");
        gCheck->answers.reset();
        gCheck->answers = std::make_unique<DialogAnswerer>();
        // Passes the output path to the export module through the environment, so it must be set
        // before the module runs; the old file is removed so that a stale one cannot pass.
        setenv("LUMIVAR_PS_EXPORT_FILE", ps_export_file().c_str(), 1);
        std::remove(ps_export_file().c_str());
        const std::vector<std::string> path{step == kPSAcquire ? "Acquire" : "Export",
                                            step == kPSAcquire ? "PS Test Acquire" : "PS Test Export"};
        if (!check_pick_menu(gCheck->answers, "File", path)) check_say("plug-ins check: no File menu");
        return;
    }
    if (step >= kOpened && step <= kOpenedExport) {
        // Nobody answers the menus: they show as they do to the user. The file dialogs the picks
        // lead to are answered.
        g_log_seen = module_log().size();
        open_by_clicks(kPicks[step - kOpened], nullptr,
                       gCheck->folder + "/plugins-open-" + std::to_string(step - kOpened + 1) + ".png");
        answer_file_dialogs(step);
        return;
    }
    if (step == kPSSaveAs || step == kPSOpen) {
        gCheck->answers.reset();
        gCheck->answers = std::make_unique<DialogAnswerer>();
        if (step == kPSSaveAs) {
            // Noted before the dialog opens, as the document the save must leave in front.
            g_saved_from = canvas::main_buffer;
            const std::string recorded = gCheck->folder + "/save-as";
            std::filesystem::create_directories(recorded);
            if (!check_start_recording(g_save_recording, recorded)) check_say("plug-ins check: no recording of the save");
            // The format module's type is the pop-up's entry after the program's ten and the
            // other format module's.
            if (!check_pick_menu(gCheck->answers, "File", std::string("Save As...")))
                check_say("plug-ins check: no File menu");
            gCheck->answers->SaveAsType(kSaveTypeListCount + 1, gCheck->folder + "/");
            // The layers are flattened in the file, as the question asks first.
            gCheck->answers->PressButton(AskKind::Alert, 1);
        } else {
            // A copy: the saved file itself is open already and would only be brought forward.
            std::remove(ps_opened_file().c_str());
            // Copied in binary so the bytes stay unchanged; the output stream is a temporary and
            // is closed before the file dialog is answered with its name.
            std::ifstream in(g_saved_path, std::ios::binary);
            std::ofstream(ps_opened_file(), std::ios::binary) << in.rdbuf();
            if (!check_pick_menu(gCheck->answers, "File", std::string("Open...")))
                check_say("plug-ins check: no File menu");
            gCheck->answers->OpenFiles({ps_opened_file()});
        }
        return;
    }
    if (step == kNew) {
        if (!check_pick_menu(gCheck->answers, "File", std::string("New..."))) check_say("plug-ins check: no File menu");
        return;
    }
    // Nothing to start: the last step only reads what start-up and the earlier steps left behind.
    if (step == kLog) return;
    // Measured before the pick, or the module's first requests could be missed.
    g_log_seen = module_log().size();
    const Pick& p = kPicks[step - kDynamic];
    if (!check_pick_menu(gCheck->answers, p.title, p.path))
        check_say(std::string("plug-ins check: no menu \"") + p.title + "\"");
    answer_file_dialogs(step);
}

// Judges one step and returns its failures, an empty string meaning it passed. Each judged value
// is also said, so a failing run shows what was found beside what was expected.
std::string unseen(canvas*, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    // One grab serves both the saved picture and the filter step's look at the screen, so the two
    // show the same moment.
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    if (step == kNew) return out;
    if (step == kFilter) {
        need(g_opening == Opening::Picked, "the filter's menus did not open one after the other");
        MenuRef sub = GetMenuHandle(kFirstFilterMenuID + 1);
        std::string shown;
        for (UInt16 i = 1; sub && i <= CountMenuItems(sub); ++i)
            shown += (shown.empty() ? "" : ", ") + text_of(sub, i);
        check_say("Effects > Lumivar Checks shows: " + shown);
        need(shown == "PS Invert", "the filter's submenu does not list it alone");
        const UInt32 after = middle_pixel();
        char said[80];
        std::snprintf(said, sizeof said, "the filter turned %06X into %06X", unsigned(g_before_filter),
                      unsigned(after));
        check_say(said);
        // Exclusive or with FFFFFF inverts every channel, so white FFFFFF must become 000000.
        need(after == (g_before_filter ^ 0xFFFFFFu), "the filter did not invert the document");
        // The run puts the palettes away and brings back those that were shown.
        check_say("floating windows shown before the filter: " +
                  std::to_string(g_floating_before_filter.size()) +
                  ", after: " + std::to_string(shown_floating_windows().size()));
        // An empty list would equal another empty list and prove nothing, so at least one window
        // must have been shown beforehand.
        need(!g_floating_before_filter.empty() &&
                 shown_floating_windows() == g_floating_before_filter,
             "the floating windows shown before the filter are not shown after it");
        canvas* doc = canvas::main_buffer;
        const UInt32 on_screen =
            doc ? check_shown_pixel(screen, doc, doc->width / 2, doc->height / 2, 0xFF000000u) : 0;
        std::snprintf(said, sizeof said, "the screen shows %06X there", unsigned(on_screen));
        check_say(said);
        // The pixels are checked a second time on the screen, since a document may change without
        // being redrawn; a difference of 2 is tolerated.
        need(check_near(on_screen, after, 2), "the screen did not show the filtered pixels");
        // The block handed the plug-in the current colours, each channel widened to 16 bits.
        const PSFilterRecord& b = ps_filter_block();
        const UInt32 fore = fore_rgb_color & 0xFFFFFF, back = back_rgb_color & 0xFFFFFF;
        bool colours = true;
        // k takes red, green and blue by shifts of 16, 8 and 0. Multiplying by 257 repeats the
        // byte, so 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
        for (int k = 0; k < 3; ++k)
            colours = colours && b.foreground[k] == ((fore >> (16 - 8 * k)) & 0xFF) * 257 &&
                      b.background[k] == ((back >> (16 - 8 * k)) & 0xFF) * 257;
        std::snprintf(said, sizeof said, "the filter was handed %04X%04X%04X and %04X%04X%04X",
                      b.foreground[0], b.foreground[1], b.foreground[2], b.background[0],
                      b.background[1], b.background[2]);
        check_say(said);
        need(colours, "the filter was not handed the current colours");
        return out;
    }
    if (step == kPSAcquire) {
        canvas* doc = canvas::main_buffer;
        UInt32 v = 0;
        // The row comes before the column, so 5, 10 reads the pixel at x 10, y 5. Without a
        // document v stays 0, which does not match the picture.
        if (doc && doc->pd.valid()) RIP_pb_get(doc->pd, 5, 10, 1, &v);
        char said[120];
        std::snprintf(said, sizeof said, "the acquired document is %d x %d, its pixel at 10, 5 %06X",
                      doc ? doc->width : 0, doc ? doc->height : 0, unsigned(v & 0xFFFFFF));
        check_say(said);
        need(doc && doc->width == 96 && doc->height == 64 && (v & 0xFFFFFF) == module_picture(10, 5),
             "File > Acquire did not build the module's picture");
        return out;
    }
    if (step == kPSExport) {
        std::ifstream in(ps_export_file(), std::ios::binary);
        std::string magic;
        int width = 0, height = 0, most = 0;
        in >> magic >> width >> height >> most;
        // The header of a binary PPM ends in a single whitespace byte. Just that byte is taken,
        // because a pixel byte may look like whitespace too.
        in.get();
        // If the header cannot be read the sizes are 0; a negative product is raised to 0 so that
        // it does not become a huge allocation.
        std::vector<char> bytes(size_t(std::max(width * height * 3, 0)));
        in.read(bytes.data(), std::streamsize(bytes.size()));
        // The file must hold exactly the promised pixels: no fewer, by the count read, and no
        // more, by the end of file right after.
        const bool whole = in.gcount() == std::streamsize(bytes.size()) && in.peek() == EOF;
        UInt32 v = 0;
        // The offset (5 * width + 10) * 3 lies inside the data only if the picture is wider than
        // 10 and higher than 5.
        if (whole && width > 10 && height > 5) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + (5 * width + 10) * 3;
            v = UInt32(p[0]) << 16 | UInt32(p[1]) << 8 | p[2];
        }
        char said[120];
        std::snprintf(said, sizeof said, "the export module wrote %s %d x %d, its pixel at 10, 5 %06X",
                      magic.c_str(), width, height, unsigned(v));
        check_say(said);
        UInt32 right = 0;
        if (whole && width > 80 && height > 5) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + (5 * width + 80) * 3;
            right = UInt32(p[0]) << 16 | UInt32(p[1]) << 8 | p[2];
        }
        std::snprintf(said, sizeof said, "the exported pixel at 80, 5 is %06X", unsigned(right));
        check_say(said);
        // One pixel is taken from each half: FF0000 at 10, 5 shows the layer and A005C8 at 80, 5
        // the picture beneath it, so exporting either alone fails.
        need(magic == "P6" && width == 96 && height == 64 && whole && v == layered_picture(10, 5) &&
                 right == layered_picture(80, 5),
             "File > Export did not write the front document composited, its red layer over the picture");
        return out;
    }
    if (step == kPSSaveAs) {
        std::string popup;
        // The last line that starts with "pop-up" is kept, should the dialog have reported
        // several.
        for (const Asked& q : gCheck->answers->asked())
            for (const std::string& line : q.lines)
                if (line.rfind("pop-up", 0) == 0) popup = line;
        check_say("the Save As dialog shows: " + popup);
        const std::string tail = " | PS Test Raw";
        // The type must close the list and have something before it; the size test also keeps the
        // subtraction from wrapping below zero.
        need(popup.size() > tail.size() && popup.compare(popup.size() - tail.size(), tail.size(), tail) == 0,
             "the Save As pop-up does not end with the format module's type");
        canvas* doc = g_saved_from;
        // The path counts only while the saved document is still in front; otherwise it stays
        // empty and the tests of name and content below fail.
        g_saved_path = doc && canvas::main_buffer == doc ? std::string(doc->getFullPathPOSIX().StrGet()) : std::string();
        std::ifstream in(g_saved_path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        check_say("the document was saved as " + g_saved_path + ", " + std::to_string(bytes.size()) + " bytes");
        // More than four characters, so that the extension alone does not count as a name.
        need(g_saved_path.size() > 4 && g_saved_path.compare(g_saved_path.size() - 4, 4, ".lrw") == 0,
             "the saved name does not take the format's extension");
        // 8 bytes of head and 96 * 64 * 3 = 18432 of pixels make 18440, and the file has to open
        // with the type code.
        need(bytes.size() == 8 + size_t(96) * 64 * 3 && bytes.compare(0, 4, "LRW1") == 0,
             "the file is not the module's format of the 96 x 64 document");
        char said[120];
        std::snprintf(said, sizeof said, "the saved pixels at 10, 5 and 80, 5 are %06X and %06X",
                      unsigned(raw_pixel(bytes, 10, 5)), unsigned(raw_pixel(bytes, 80, 5)));
        check_say(said);
        need(raw_pixel(bytes, 10, 5) == layered_picture(10, 5) && raw_pixel(bytes, 80, 5) == layered_picture(80, 5),
             "the file does not hold the document composited, its red layer over the picture");
        // Dialogs the answerer could not handle as told count as failures of the step, even when
        // the file came out right.
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
        return out;
    }
    if (step == kPSOpen) {
        canvas* doc = canvas::main_buffer;
        UInt32 v = 0;
        if (doc && doc->pd.valid()) RIP_pb_get(doc->pd, 5, 10, 1, &v);
        char said[160];
        std::snprintf(said, sizeof said, "the opened document is %d x %d, its pixel at 10, 5 %06X",
                      doc ? doc->width : 0, doc ? doc->height : 0, unsigned(v & 0xFFFFFF));
        check_say(said);
        // The copy must be a document of its own under the copy's path; bringing the saved
        // document forward would hold the same pixels and prove nothing.
        need(doc && doc != g_saved_from && std::string(doc->getFullPathPOSIX().StrGet()) == ps_opened_file(),
             "File > Open did not open the copy in a document of its own");
        need(doc && doc->width == 96 && doc->height == 64 && (v & 0xFFFFFF) == layered_picture(10, 5),
             "the opened document does not hold the saved pixels");
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
        return out;
    }
    if (step == kPSLayer) {
        canvas* doc = canvas::main_buffer;
        need(doc && doc->floating_picture && dynamic_cast<layer*>(doc->floating_picture),
             "Layers > New Layer made no layer");
        return out;
    }
    if (step == kPSReplaySave) {
        for (const std::string& line : g_save_lines) check_say("recorded: " + line);
        // Exactly one line, so a save that was recorded twice fails as well.
        need(g_save_lines.size() == 1 &&
                 g_save_lines[0].find(" format \"PS Test Raw\" code \"LRW1\"") != std::string::npos,
             "the recorded Save As does not name the module and its type code");
        std::ifstream in(g_saved_path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        char said[160];
        std::snprintf(said, sizeof said, "played back, the file holds %zu bytes, its pixel at 10, 5 %06X", bytes.size(),
                      unsigned(raw_pixel(bytes, 10, 5)));
        check_say(said);
        // The file was deleted before playing, so its size, code and pixel can only come from the
        // played save.
        need(bytes.size() == 8 + size_t(96) * 64 * 3 && bytes.compare(0, 4, "LRW1") == 0 &&
                 raw_pixel(bytes, 10, 5) == layered_picture(10, 5),
             "the played Save As did not write the file again in the module's format");
        return out;
    }
    if (step == kFresh) {
        need(canvas::main_buffer && canvas::main_buffer != g_filtered, "File > New made no fresh document");
        return out;
    }
    if (step == kReplay) {
        char said[80];
        std::snprintf(said, sizeof said, "played back, the fresh document's pixel is %06X",
                      unsigned(middle_pixel()));
        check_say(said);
        need(g_replayed == 1, "the recording did not hold one filter step that played");
        // Both documents came from File > New, so the pixel noted in the first one also stands for
        // the fresh one before the filter.
        need(middle_pixel() == (g_before_filter ^ 0xFFFFFFu), "the played filter did not invert the fresh document");
        return out;
    }
    if (step == kFilterUndo) {
        char said[80];
        std::snprintf(said, sizeof said, "undone, the pixel is %06X", unsigned(middle_pixel()));
        check_say(said);
        need(middle_pixel() == g_before_filter, "Edit > Undo did not restore the document");
        return out;
    }
    if (step >= kOpened && step <= kOpenedExport) {
        need(g_opening == Opening::Picked, "the menus did not open one after the other");
        ScreenPixels opened;
        // The grab is made inside opening_step, so reading it back confirms that the submenu was
        // really on the screen.
        need(ReadPixelsPNG(g_opened_png, &opened) && opened.width > 0, "no grab of the open menus");
        check_say("the open menus were grabbed to " + g_opened_png);
        // From the noted length on, this is what the click caused. Line ends become semicolons in
        // both texts, which keeps the report on one line and the comparison fair.
        std::string said = module_log().substr(g_log_seen);
        for (char& c : said)
            if (c == '\n') c = ';';
        check_say("the module was sent: " + said);
        std::string sent = kPicks[step - kOpened].sent;
        for (char& c : sent)
            if (c == '\n') c = ';';
        need(said == sent, "the click did not reach the module with its requests");
        need_file_outcome(step, need);
        return out;
    }
    if (step == kLog) {
        std::ifstream log(alert_log_path());
        // Skips what earlier runs wrote, whose notes would otherwise satisfy the tests below.
        log.seekg(g_log_start);
        std::string line, notes;
        while (std::getline(log, line))
            if (line.find("plug-in module") != std::string::npos ||
                line.find("Alert: plug-in \"") != std::string::npos) {
                check_say("the alert log notes: " + line);
                notes += line + "\n";
            }
        need(notes.find("Alert: plug-in module \"missing-plugin.so\" left out: there is no such file") !=
                 std::string::npos,
             "no note of the missing module");
        need(notes.find("Alert: plug-in module \"../outside.so\" left out: the line is not a plain file name") !=
                 std::string::npos,
             "no note of the line naming a file outside the folder");
        // The entries left out must not be among the opened modules, so one is the right count.
        need(started_plugin_modules().loaded.size() == 1, "not exactly the listed module was opened");
        need(notes.find(
                 "Alert: plug-in \"../outside.so\" left out: the line is not a plain file name") !=
                 std::string::npos,
             "no note of the second list's line naming a file outside the folder");
        // The second list's filter is registered, not loaded.
        std::string registered;
        for (const auto& r : ps_plugin_list())
            registered += (registered.empty() ? "" : ", ") + r->name + " (" + r->category + ")" +
                          (r->valid && !r->connection ? "" : " [not as registered]");
        check_say("the property-list plug-ins registered: " + registered);
        // Order counts as well as content. Plug-ins without a category show empty brackets, and
        // one that is invalid or already has a connection would carry the extra mark and fail.
        need(registered == "Test Invert (Lumivar Tests), PS Invert (Lumivar Checks), PS Test Acquire (), PS Test Export (), PS Test Raw Two (), PS Test Raw ()",
             "the second list's filters were not registered alone");
        // After start-up one alert named both entries left out.
        std::string said;
        size_t alerts = 0;
        for (const Asked& a : g_start_answers->asked())
            if (a.kind == AskKind::Alert) {
                ++alerts;
                for (const std::string& l : a.lines) said += l + " ";
            }
        check_say("after start-up " + std::to_string(alerts) + " alert said: " + said);
        // Both names have to stand in the same alert; one alert for each entry fails on the count.
        need(alerts == 1 && said.find("\"missing-plugin.so\" and \"../outside.so\"") != std::string::npos,
             "no one alert named the entries left out");
        return out;
    }
    // From here on the step is kDynamic, kAcquire or kExport, the others having returned.
    const Pick& p = kPicks[step - kDynamic];
    MenuRef menu = GetMenuInfo(p.menu).menu;
    need(menu != nullptr, std::string("no submenu ") + p.menu);
    std::vector<std::string> items;
    std::string shown;
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        items.push_back(text_of(menu, i));
        shown += (shown.empty() ? "" : ", ") + items.back() + (IsMenuItemEnabled(menu, i) ? "" : " (greyed)");
    }
    check_say(std::string(p.title) + " > " + p.path[0] + " shows: " + shown);
    // The menu's own items come first, then the plug-ins' entries.
    const size_t own = step == kAcquire ? size_t(acquire_start - 1) : step == kExport ? size_t(export_start - 1) : 0;
    // If the plug-ins' entries start at item 2, one item is the menu's own and is skipped. The
    // size is tested first because a start beyond the end would make an invalid range.
    need(items.size() >= own && std::vector<std::string>(items.begin() + long(own), items.end()) == p.items,
         p.path[0] + " does not show the module's entries in order after its own");
    std::string outcome;
    // The answerer's record tells what became of the menu pick; the last one counts, and it must
    // begin with "chose ".
    for (const Asked& q : gCheck->answers->asked())
        if (q.kind == AskKind::MenuPick) outcome = q.outcome;
    check_say(p.path.back() + " picked: " + outcome);
    need(outcome.rfind("chose ", 0) == 0, p.path.back() + " was not chosen");
    const std::string sent = module_log().substr(g_log_seen);
    std::string said = sent;
    for (char& c : said)
        if (c == '\n') c = ';';
    check_say("the module was sent: " + said);
    // An exact match, so a request too many fails just as a missing one does.
    need(sent == p.sent, "the pick did not reach the module with its requests");
    for (const std::string& f : gCheck->answers->failures()) need(false, f);
    need_file_outcome(step, need);
    return out;
}

void finish() { check_finish(*gCheck, "plug-ins"); }

const CheckSteps kSteps{"plugins", kSaid, kStepCount, run, unseen, finish};

// Runs at the program's waits for events and holds the steps back until start-up is over;
// otherwise the first menu pick could collide with the start-up alert.
void at_wait(const EventRecord&) {
    // Start-up's own work of the first input (the plug-ins' load and the alert naming what it
    // left out, answered by the start-up answerer) goes before the check's first step.
    if (!FirstInputWorkDone()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

void prepare_plugins_check(const std::string& installation) {
    set_plugin_folder_for_checks(installation + "/" + kPluginFolderName);
    // Must exist before start-up shows its alert, and is kept to the end because the last step
    // reads what the alert said.
    g_start_answers = std::make_unique<DialogAnswerer>();
    g_start_answers->PressButton(AskKind::Alert, 1);
    // Only what this run notes counts.
    std::ifstream log(alert_log_path(), std::ios::ate);
    // The stream was opened at its end, so its position is the file's length; with no log yet,
    // reading starts at 0.
    g_log_start = log ? std::streamoff(log.tellg()) : 0;
}

void start_plugins_check(const std::string& folder) {
    // Static, because gCheck and the steps use it long after this function has returned.
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False until the check has started, and true only when it passed and got through all its steps.
bool plugins_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
