/*
 * Steps the running program through work with brush libraries, variants and looks, and judges each
 * step once it has acted. The start function searches the user's folder for a saved "Check
 * Variant" and so picks the first or the second run; after that each wait reported to AtWait hands
 * that run's step table to check_steps_wait. FirstRun and SecondRun act, while FirstUnseen and
 * SecondUnseen answer with a text of what was missing, empty when nothing was. The state shared
 * between steps sits in gCheck. The order of the steps matters, because later ones use the
 * variant, looks and files that earlier ones made, and the second run uses what the first left on
 * disk.
 */
#include "tests/checks/BrushLibraryCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "palettes/panels/LookSelector.h"
#include "window/objects/WindowObjects.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "tests/checks/CheckSupport.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushLooks.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "brushes/library/VariantFiles.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionCommands.h"
#include "platform/core/PascalStrings.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/Answerer.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/tablet/TabletEvents.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/PaletteToolTips.h"
#include "platform/ui/MacWindows.h"

namespace {

// Until this tick a step waits with the pointer at rest.
UInt32 gRestUntil = 0;


// Typed into the name dialog, looked up as a list key, and, with ".xml" added, the file name that
// tells the second run from the first. A change here has to suit all three uses.
constexpr const char* kVariant = "Check Variant";
constexpr const char* kLook = "Check Look";
// Both are whole numbers because radii are rounded before they are compared with ==. They differ
// so that restoring the variant shows as a move from 50 back to 37.
constexpr float kSavedRadius = 37, kChangedRadius = 50;
// The top byte is zero: PaintArea ORs the colour into pixels whose top byte it keeps, and the
// steps that look for this colour mask that byte away first.
constexpr UInt32 kLookColour = 0x00C02040;

// State that outlives a single step. OpenShippedLibrary fills category and target with the keys of
// the first two categories, and the step that saves the look fills lookVariant, so steps that read
// these have to come later.
struct Check {
    CheckProgress progress;
    std::string legacy;
    bool second = false;  // the run after the restart
    std::string category, target, lookVariant;
    // The replace step takes this count afresh as well, since there too the number of looks has to
    // come out unchanged.
    short looks = 0;  // listed before the blank import
    bool finished = false;
} gCheck;

// Byte 0 of a Pascal string is its length and the characters start at byte 1, so the bytes 5, G,
// r, a, i, n give "Grain".
std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The 256 is the size of the whole Str255, its length byte included.
void Pascal(const std::string& s, Str255 out) { CopyCStringToPascal(s.c_str(), out, 256); }

// Asks the program's own path function instead of putting a path together here, so the check looks
// where that function places a variant. The path is returned whether or not a file is there.
std::string UserBase(const std::string& category, const std::string& variant) {
    Str255 c, v;
    Pascal(category, c);
    Pascal(variant, v);
    TKVStringUTF8 path;
    compute_base_variant_path(c, v, path, 3);
    return std::string(path);
}

// Being there means that the file can be opened for reading; one that exists but can't be read
// counts as absent.
bool FileExists(const std::string& path) {
    std::ifstream in(path);
    return bool(in);
}

// Reads the variant from the library that is open now, so the shipped library has to be open
// first. The radius starts at -1, so a load that leaves the definition alone yields -1 and can't
// pass for the expected 37. Rounding lets a stored 36.9 count as 37.
float SavedRadius(const std::string& category, const std::string& variant) {
    Str255 c, v;
    Pascal(category, c);
    Pascal(variant, v);
    BrushDefinition d;
    d.radius = -1;
    open_library_variant_file(brush_library_name, c, v, d, true);
    return std::round(d.radius);
}

// Compares keys, which can differ from the names shown, and needs an exact match. A null list
// holds nothing, so the answer is false.
bool Listed(CBrushListControl* list, const std::string& key) {
    for (short i = 0; list && i < list->GetCount(); ++i) {
        Str255 k;
        if (list->GetKey(i, k) && Text(k) == key) return true;
    }
    return false;
}

std::vector<std::string> Keys(CBrushListControl* list) {
    std::vector<std::string> out;
    for (short i = 0; list && i < list->GetCount(); ++i) {
        Str255 k;
        if (list->GetKey(i, k)) out.push_back(Text(k));
    }
    return out;
}

void Run(const std::string& command) { execute_command(command, CMDParams(0, 0, true)); }

// Replaces the answerer of the step before, which destroys it along with its list of questions.
// Each step that expects a question calls this before running its command, so Shown and asked()
// tell of that command alone. The reference is good until the next call.
DialogAnswerer& Answers() {
    gCheck.progress.answers = std::make_unique<DialogAnswerer>();
    return *gCheck.progress.answers;
}

// The texts the last question showed, all of them non-empty.
std::string Shown(const std::string& what) {
    // An empty result means that all was in order. That is why callers test the result with
    // empty() and pass the same call again as the message to report.
    const DialogAnswerer* a = gCheck.progress.answers.get();
    if (!a || a->asked().empty()) return what + " was not asked";
    std::string missing;
    for (const Asked& q : a->asked()) {
        // A pop-up menu may come without a title; every other kind of question must have one.
        if (q.title.empty() && q.kind != AskKind::PopUpMenu)
            missing += "a question without its title; ";
        // A pair of quotes with nothing between them marks an empty text, unless the line also
        // contains "edit": an edit field may be empty, a label may not.
        for (const std::string& line : q.lines)
            if (line.find("\"\"") != std::string::npos && line.find("edit") == std::string::npos)
                missing += "an empty text in \"" + q.title + "\"; ";
    }
    for (const std::string& f : a->failures()) missing += "answered wrongly: " + f + "; ";
    return missing;
}

// Needs at least two categories: the first is where the variant is saved, the second is where it
// is copied. Both runs take them by position, 0 and 1, so after a restart the second run looks in
// the same places as long as the order of the list holds.
bool OpenShippedLibrary() {
    Str255 name;
    Pascal(ContentsManager::GetDefaultFileName(kContentDefaultBrushLibrary), name);
    if (!select_library(name, true)) return false;
    CBrushCategorySelector* c = CBrushCategorySelector::getInstance();
    Str255 first, second;
    if (!c || !c->GetKey(0, first) || !c->GetKey(1, second)) return false;
    gCheck.category = Text(first);
    gCheck.target = Text(second);
    return goto_brush_by_key(first, nullptr);
}

bool ShippedLibraryIsOpen() {
    return Text(brush_library_name) ==
           ContentsManager::GetDefaultFileName(kContentDefaultBrushLibrary);
}

// When the screen can't be grabbed no picture is written, and the step is still judged by its
// other conditions.
void Grab(const std::string& png) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
}

// A variant of the first category other than the one the look was made with.
void ChooseAnotherVariant() {
    Str255 category;
    Pascal(gCheck.category, category);
    CVariantSelector* v = CVariantSelector::getInstance();
    Str255 other = {0};
    // Stops at the first key that differs from lookVariant. Leaving the look's own variant
    // matters, because applying the look while its variant is still the brush would look the same
    // as doing nothing.
    for (short i = 0; i < v->GetCount(); ++i)
        if (v->GetKey(i, other) && Text(other) != gCheck.lookVariant) break;
    goto_brush_by_key(category, other);
}

// The look selector of the brush selector bar, and a point of its icon on the screen.
constexpr short kBrushSelectorBar = 2, kLookSelectorObject = 3;
palette_obj* LookSelector() {
    // The bar and its object are looked up anew on each call, so no pointer is kept from one step
    // to the next. The result is null when the bar or the object isn't there.
    palette* bar = find_palette_using_index(kBrushSelectorBar);
    if (!bar) return nullptr;
    TPaletteObjectIterator it;
    it.Init(bar, nullptr);
    palette_obj* o = nullptr;
    while (it.Next(o))
        if (o->id == kLookSelectorObject) return o;
    return nullptr;
}
Point LookSelectorPoint() {
    palette_obj* o = LookSelector();
    // The object's rectangle is relative to the window's content, so the content's origin on the
    // screen is added. With the content at top 100, left 200 and a rectangle of top 4, bottom 36,
    // left 10, the point is v = 100 + 20 = 120 and h = 200 + 10 + 16 = 226. Without a selector it
    // is -1, -1, which the pick step tests before it reads a pixel.
    if (!o || !o->owner || !o->owner->window) return Point{-1, -1};
    Rect c{0, 0, 0, 0};
    GetWindowBounds(o->owner->window, kWindowContentRgn, &c);
    return Point{short(c.top + (o->rect.top + o->rect.bottom) / 2), short(c.left + o->rect.left + 16)};
}

// The look's cell in the open list, and the middle of a cell on the screen.
long LookIndex(const char* name) {
    // Searches the drop-down's cells, not the look selector's own list, and gives -1 when no cell
    // has the key. The step that opens the list asks for an index of 0 or more, and the next step
    // clicks that cell.
    CLookDropDown* list = CLookDropDown::getInstance();
    for (unsigned long i = 0; i < list->GetCellCount(); ++i) {
        ConstStringPtr k = list->GetKey(i);
        if (std::string(reinterpret_cast<const char*>(k + 1), k[0]) == name) return long(i);
    }
    return -1;
}
Point LookCellPoint(long index) { return check_list_cell_point(CLookDropDown::getInstance(), index); }

void GoToVariant(const std::string& category, const std::string& variant) {
    Str255 c, v;
    Pascal(category, c);
    Pascal(variant, v);
    goto_brush_by_key(c, v);
}

// Writes straight into the document's pixels, a row at a time, in columns 10 to 59 and rows 10 to
// 49, cut off at the edges of a smaller canvas. That is at most 50 x 40 = 2000 pixels.
void PaintArea(canvas* doc, UInt32 colour = kLookColour) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 10; y < 50 && y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        // Keeps each pixel's top byte and replaces the other three: 0xFF112233 painted with
        // 0x00C02040 becomes 0xFFC02040.
        for (short x = 10; x < 60 && x < doc->width; ++x)
            row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | colour;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // The pixels were changed without going through a painting command, so the view has to be told
    // to redraw. The service is optional and is tested before the call.
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// The name dialog left to injected input: while it is up the document behind it gets new paint,
// which has to reach the screen before the dialog closes.
constexpr UInt32 kBehindColour = 0x0030C060;
// Passes state between the save step and its timer. Stage 0 waits for the dialog, 1 means the new
// paint is in the document, 2 means the dialog has been answered. Firings are counted in fires
// from the start, in wait only after the paint. The pixel counts stay -1 until they are measured.
struct Behind {
    EventLoopTimerRef timer = nullptr;
    canvas* doc = nullptr;
    int stage = 0, fires = 0, wait = 0;
    long before = -1, after = -1;  // pixels of the new paint on the screen
    bool dialogShown = false;
} gBehind;

// Counts exact matches of the whole 32-bit value, with no mask. A failed grab gives -1, which
// satisfies neither of the save step's tests, 0 before and at least 1000 after.
long ShownPixels(UInt32 colour, const std::string& png) {
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return -1;
    if (!png.empty()) WritePixelsPNG(screen, png);
    return long(std::count(screen.pixels.begin(), screen.pixels.end(), colour));
}

// Fires every 0.05 s while the save command waits in its dialog. The first firing that finds the
// dialog counts the colour on the screen and paints the document; a later one counts again, fills
// in the name and clicks OK.
void DriveNameDialog(EventLoopTimerRef, void*) {
    Behind& b = gBehind;
    WindowRef front = FrontWindow();
    DialogRef d = front ? GetDialogFromWindow(front) : nullptr;
    // 1200 firings of 0.05 s are about a minute. After that the waits are skipped and the dialog
    // is answered at once, so the run can go on; if nothing had been painted by then, before is
    // still -1 and the step fails.
    const bool late = ++b.fires > 1200;
    // The dialog can still be in front for a few firings after the click, and the stage test keeps
    // it from being answered twice.
    if (!d || b.stage > 1) return;
    b.dialogShown = true;
    if (b.stage == 0 && !late) {
        b.before = ShownPixels(kBehindColour, "");
        PaintArea(b.doc, kBehindColour);
        b.stage = 1;
        return;
    }
    // Nine firings return here and the tenth goes on, which gives the program about half a second
    // to redraw the document behind the dialog.
    if (++b.wait < 10 && !late) return;
    b.after = ShownPixels(kBehindColour, gCheck.progress.folder + "/behind-the-name-dialog.png");
    // Item 3 is the name field and item 1 the OK button, the same numbers the typed answer for the
    // look's name uses. The text is set directly, but the button gets a real mouse press and
    // release.
    SetDialogItemString(d, 3, kVariant);
    const Point ok = check_dialog_item_centre(d, 1);
    InjectMouse(kEventMouseDown, ok.h, ok.v);
    InjectMouse(kEventMouseUp, ok.h, ok.v);
    b.stage = 2;
}

// ---- the first run

enum {
    // The values are the order in which the steps run and also the indexes into kFirstSaid, so a
    // step added or moved here needs its sentence at the same place there.
    kNew, kOpen, kSave, kCopy, kSelect, kNewLook, kApplyLook, kExportLook, kImportLook, kOpenLooks, kPickLook,
    kImportBlank, kReplaceLook, kLegacy, kLibraryDialog, kFirstCount
};
// A sentence too many won't compile, but one too few leaves a null pointer at the end of the
// array.
const char* const kFirstSaid[kFirstCount] = {
    "File > New made a document",
    "the shipped library is open with its first category's variant as the brush",
    "Save Variant saved the changed brush as \"Check Variant\" in the user's folder, listed",
    "Copy Variant copied it into the second category, the user's own file there",
    "a rectangle selection holds a painted area",
    "Save Look made \"Check Look\" with a preview of the selection",
    "after another variant was chosen, applying the look made its variant the brush again",
    "Export Look wrote the look's recording as script text",
    "Import Look read the text back as a second look",
    "a click on the look selector of the brush selector bar opened its list of both looks",
    "a click on the list's cell of the look made its variant the brush",
    "Import Look of a blank text was refused with its message, the looks as they were",
    "Import Look under a taken name asked to replace it; Replace deleted the old look, one of that name listed",
    "Import Brush Library converted the legacy file and opened it, its categories listed",
    "the library dialog lists the libraries and opens the one chosen",
};

// Only acts; what came of a step is judged in FirstUnseen under the same step number.
void FirstRun(canvas* doc, int step) {
    Check& c = gCheck;
    switch (step) {
        case kNew:
            check_pick_menu(c.progress.answers, "File", "New...");
            break;
        case kOpen:
            OpenShippedLibrary();
            break;
        case kSave:
            // Changes the current brush in memory only. The saved file can hold 37 only if the
            // command wrote the changed brush.
            bdef.radius = kSavedRadius;
            gBehind.doc = doc;
            // Leaves the dialog on the screen for injected clicks. The timer has to be installed
            // before the command runs, because it is what closes the dialog.
            Answers().AnswerByInput();
            InstallEventLoopTimer(GetMainEventLoop(), 0.05, 0.05, NewEventLoopTimerUPP(DriveNameDialog), nullptr,
                                  &gBehind.timer);
            Run("MenuFile|Save_Variant");
            // By now the dialog is closed. Removing the timer keeps it from firing into the
            // dialogs of later steps.
            if (gBehind.timer) RemoveEventLoopTimer(gBehind.timer);
            gBehind.timer = nullptr;
            break;
        case kCopy: {
            Str255 target;
            GoToVariant(c.category, kVariant);
            CBrushCategorySelector* cats = CBrushCategorySelector::getInstance();
            // The pop-up's item is picked by the category's display name, while c.target holds its
            // key, which the file path needs. Both belong to position 1 of the same list.
            cats->GetDisplayName(1, target);
            Answers().Then(TypedAnswer({}, 1, {4})).PickPopUpItem({Text(target)});
            Run("MenuFile|Copy_Variant");
            break;
        }
        case kSelect:
            PaintArea(doc);
            // Top 10, left 10, bottom 50, right 60 is exactly the area PaintArea fills, so the
            // selection holds nothing but the look's colour and the preview can be tested for it.
            make_new_rect_selection(doc, Rect{10, 10, 50, 60}, true);
            break;
        case kNewLook:
            // Noted before the look is saved; the apply and pick steps later compare the current
            // brush with it.
            c.lookVariant = Text(CurrentBrushSelection::getVariantKey());
            Answers().Then(TypedAnswer({{3, kLook}}, 1));
            Run("MenuOther|Save_Look");
            break;
        case kApplyLook: {
            ChooseAnotherVariant();
            Str255 look;
            Pascal(kLook, look);
            goto_brush_look_by_key(look);
            break;
        }
        case kExportLook:
            Answers().SaveAs(c.progress.folder + "/Check Look.txt");
            Run("MenuOther|Export_Look");
            break;
        case kImportLook:
            // The look name dialog proposes the file's name; OK takes it.
            Answers().OpenFiles({c.progress.folder + "/Check Look.txt"}).Then(TypedAnswer({}, 1));
            Run("MenuOther|Import_Look");
            break;
        case kOpenLooks: {
            // The apply step made the look's variant the brush, so another one is chosen again;
            // otherwise the later click in the list would have nothing to change.
            ChooseAnotherVariant();
            const Point at = LookSelectorPoint();
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseUp, at.h, at.v);
            // The pointer rests on the selector, as a painter's does, past a tooltip's wait.
            gRestUntil = TickCount() + 40;
            break;
        }
        case kPickLook: {
            const Point at = LookCellPoint(LookIndex(kLook));
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseUp, at.h, at.v);
            break;
        }
        case kImportBlank: {
            c.looks = CLookSelector::getInstance()->GetCount();
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the import reads it. It holds only spaces, a tab and line ends.
            std::ofstream(c.progress.folder + "/Blank.txt") << "  \n\t\n";
            Answers().OpenFiles({c.progress.folder + "/Blank.txt"}).PressButton(AskKind::Alert, 1);
            Run("MenuOther|Import_Look");
            break;
        }
        case kReplaceLook:
            // At this point there are two looks, "Check Look" and "Check Look.txt". Replacing
            // deletes one and adds one, so the count has to be the same afterwards.
            c.looks = CLookSelector::getInstance()->GetCount();
            Answers()
                .OpenFiles({c.progress.folder + "/Check Look.txt"})
                .Then(TypedAnswer({{3, kLook}}, 1))
                .PressButton(AskKind::Alert, 1);
            Run("MenuOther|Import_Look");
            break;
        case kLegacy:
            Answers().OpenFiles({c.legacy});
            Run("MenuFile|Import_Brush_Library");
            break;
        case kLibraryDialog:
            // Presses the button without choosing another library, so the converted one that was
            // open has to be open still.
            Answers().PressButton(AskKind::Dialog, 1);
            Run("MenuBrushPalette|Load_Brush_Library");
            break;
        default:
            break;
    }
}

std::string FirstUnseen(canvas*, int step, const std::string& png) {
    Check& c = gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // The picture is taken before any condition is tested, so a failed step has one too.
    Grab(png);
    switch (step) {
        case kOpen: {
            need(ShippedLibraryIsOpen(), "the shipped library is not open");
            need(get_variant_count() > 0 && !c.target.empty(), "no variants or a single category");
            // The names shown are those of the lookup file beside the library, not the folders'.
            CBrushCategorySelector* cats = CBrushCategorySelector::getInstance();
            std::string shown;
            for (short i = 0; cats && i < cats->GetCount(); ++i) {
                Str255 k, n;
                if (cats->GetKey(i, k) && Text(k) == "Grain" && cats->GetDisplayName(i, n)) shown = Text(n);
            }
            check_say("brush library check: the category Grain is shown as \"" + shown + "\"");
            need(shown == "Grainy Media", "the category Grain is not shown by its name from the lookup file");
            break;
        }
        case kSave:
            need(Shown("the name dialog").empty(), Shown("the name dialog"));
            need(gBehind.dialogShown, "the name dialog was not on the screen");
            check_say("brush library check: paint put in the document behind the name dialog showed in " +
                      std::to_string(gBehind.after) + " screen pixels (" + std::to_string(gBehind.before) +
                      " before)");
            // The painted area is at most 2000 canvas pixels. At one screen pixel to each, asking
            // for 1000 lets the dialog or a window's edge hide up to half of it.
            need(gBehind.before == 0 && gBehind.after >= 1000, "the document was not redrawn behind the name dialog");
            need(SavedRadius(c.category, kVariant) == kSavedRadius,
                 "no user file of the changed brush");
            need(Listed(CVariantSelector::getInstance(), kVariant), "the variant is not listed");
            break;
        case kCopy:
            need(Shown("the copy dialog").empty(), Shown("the copy dialog"));
            need(FileExists(UserBase(c.target, kVariant)), "no copy in " + c.target);
            break;
        case kSelect:
            need(check_selected_at(check_document(), 20, 20), "the area is not selected");
            break;
        case kNewLook: {
            need(Shown("the look's name").empty(), Shown("the look's name"));
            CLookSelector* s = CLookSelector::getInstance();
            need(Listed(s, kLook), "the look is not listed");
            bool coloured = false;
            for (short i = 0; i < s->GetCount(); ++i) {
                Str255 k;
                const CBrushCellInfo* cell = s->GetCell(i);
                // Tests only the first pixel of the preview, with the top byte masked off.
                if (s->GetKey(i, k) && Text(k) == kLook && cell && !cell->preview_icon.empty())
                    coloured = (cell->preview_icon[0] & 0x00FFFFFF) == kLookColour;
            }
            need(coloured, "the preview is not the selection's colour");
            break;
        }
        case kApplyLook:
            need(Text(CurrentBrushSelection::getVariantKey()) == c.lookVariant,
                 "the look's variant is not the brush (it is \"" +
                     Text(CurrentBrushSelection::getVariantKey()) + "\")");
            need(Text(current_brush_look_name()) == kLook, "the look is not the current one");
            break;
        case kExportLook: {
            std::ifstream in(c.progress.folder + "/Check Look.txt");
            std::stringstream text;
            text << in.rdbuf();
            need(text.str().find("variant") != std::string::npos,
                 "the text holds no variant line: \"" + text.str() + "\"");
            break;
        }
        case kImportLook:
            need(Listed(CLookSelector::getInstance(), "Check Look.txt"),
                 "the imported look is not listed");
            break;
        case kOpenLooks: {
            need(LookSelector() != nullptr, "the brush selector bar has no look selector");
            CLookDropDown* list = CLookDropDown::getInstance();
            need(list->is_open() && glSelectorWindow && IsWindowVisible(glSelectorWindow), "the looks' list is not open");
            // The two are the saved look and the one imported from its text, so this run counts on
            // there being no other looks when it starts.
            need(list->GetCellCount() == 2 && LookIndex(kLook) >= 0, "the list does not hold the two looks");
            need(get_global_tool_tip() == nullptr,
                 "the selector's tooltip \"" + global_tool_tip_text() + "\" lies over its open list");
            break;
        }
        case kPickLook: {
            need(!CLookDropDown::getInstance()->is_open(), "the looks' list stayed open");
            need(Text(CurrentBrushSelection::getVariantKey()) == c.lookVariant,
                 "the look's variant is not the brush (it is \"" +
                     Text(CurrentBrushSelection::getVariantKey()) + "\")");
            need(Text(current_brush_look_name()) == kLook, "the look picked is not the current one");
            ScreenPixels screen;
            const Point at = LookSelectorPoint();
            // Rejects the -1, -1 of a missing selector and any point outside the grab. The colour
            // then stays 0, which isn't the look's colour, so the step fails with 000000 in its
            // message.
            const bool grabbed = GrabScreen(&screen) && at.h >= 0 && at.v >= 0 && at.h < screen.width &&
                                 at.v < screen.height;
            const UInt32 shown = grabbed ? screen.at(at.h, at.v) & 0x00FFFFFF : 0;
            char hex[16];
            std::snprintf(hex, sizeof hex, "%06X", unsigned(shown));
            need(shown == kLookColour, std::string("the selector's icon shows ") + hex + ", not the look's preview");
            break;
        }
        case kImportBlank: {
            need(Shown("the empty look's message").empty(), Shown("the empty look's message"));
            const DialogAnswerer* a = c.progress.answers.get();
            std::string said;
            // Exactly two questions are expected, the file dialog first and the alert second. With
            // any other number the text stays empty and the search below fails.
            if (a && a->asked().size() == 2)
                for (const std::string& line : a->asked()[1].lines) said += line;
            need(said.find("records nothing") != std::string::npos,
                 "the alert said \"" + said + "\"");
            need(!Listed(CLookSelector::getInstance(), "Blank.txt"), "the blank text is a look");
            need(CLookSelector::getInstance()->GetCount() == c.looks, "the looks changed");
            break;
        }
        case kReplaceLook: {
            need(Shown("the replace question").empty(), Shown("the replace question"));
            const DialogAnswerer* a = c.progress.answers.get();
            std::string said;
            if (a && a->asked().size() >= 2)
                for (const std::string& line : a->asked().back().lines) said += line;
            need(said.find("exists already") != std::string::npos, "the question said \"" + said + "\"");
            CLookSelector* s = CLookSelector::getInstance();
            // Counts the matches instead of asking Listed, which would also be content with the
            // old look and the new one side by side.
            short named = 0;
            for (short i = 0; i < s->GetCount(); ++i) {
                Str255 k;
                if (s->GetKey(i, k) && Text(k) == kLook) ++named;
            }
            need(named == 1, "\"Check Look\" is listed " + std::to_string(named) + " times");
            need(s->GetCount() == c.looks, "the number of looks changed");
            break;
        }
        case kLegacy: {
            const std::vector<std::string> keys = Keys(CBrushCategorySelector::getInstance());
            need(Text(brush_library_name) == "Legacy Pens Brushes",
                 "the open library is \"" + Text(brush_library_name) + "\"");
            // Either order of the two categories is accepted, and the test below accepts either of
            // two variants, since which category is current depends on that order.
            need(keys == (std::vector<std::string>{"Oils", "Pens"}) ||
                     keys == (std::vector<std::string>{"Pens", "Oils"}),
                 "the categories listed are not Pens and Oils");
            need(Listed(CVariantSelector::getInstance(), "Soft-Ink") ||
                     Listed(CVariantSelector::getInstance(), "Flat"),
                 "the variant list is not the category's");
            break;
        }
        case kLibraryDialog:
            need(Shown("the library dialog").empty(), Shown("the library dialog"));
            need(Text(brush_library_name) == "Legacy Pens Brushes", "another library was opened");
            break;
        default:
            break;
    }
    return out;
}

// ---- the second run

enum { kNew2, kOpen2, kFound, kRestore, kDelete, kSecondCount };
const char* const kSecondSaid[kSecondCount] = {
    "File > New made a document",
    "the shipped library is open again",
    "after the restart the saved variant, its copy and the look are there",
    "Restore Default Variant threw away a change and brought back the saved version",
    "Delete Variant, confirmed, removed the user's variant from the folder and the list",
};

// The step kFound has no case here: it does nothing and is judged purely on what the first run
// left on disk.
void SecondRun(canvas*, int step) {
    Check& c = gCheck;
    switch (step) {
        case kNew2:
            check_pick_menu(c.progress.answers, "File", "New...");
            break;
        case kOpen2:
            OpenShippedLibrary();
            break;
        case kRestore:
            GoToVariant(c.category, kVariant);
            // The change to 50 is also put through the brush cache before the restore, since the
            // step wants both the brush back at 37 and the working copy's file gone.
            bdef.radius = kChangedRadius;
            update_brush_cache();
            Run("MenuFile|Restore_Default_Variant");
            break;
        case kDelete:
            Answers().PressButton(AskKind::Alert, 1);
            Run("MenuFile|Delete_Variant");
            break;
        default:
            break;
    }
}

std::string SecondUnseen(canvas*, int step, const std::string& png) {
    Check& c = gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    Grab(png);
    switch (step) {
        case kOpen2:
            need(ShippedLibraryIsOpen(), "the shipped library is not open");
            break;
        case kFound:
            need(Listed(CVariantSelector::getInstance(), kVariant), "the variant is not listed");
            // Needs the step that opens the library before it, which sets the category and makes
            // the shipped library the one SavedRadius reads from.
            need(SavedRadius(c.category, kVariant) == kSavedRadius, "its saved size is lost");
            need(FileExists(UserBase(c.target, kVariant)), "the copy is lost");
            need(Listed(CLookSelector::getInstance(), kLook), "the look is lost");
            break;
        case kRestore: {
            Str255 category, variant;
            Pascal(c.category, category);
            Pascal(kVariant, variant);
            TKVStringUTF8 cached;
            compute_cached_variant_path(category, variant, cached);
            need(std::round(bdef.radius) == kSavedRadius, "the brush keeps its change");
            need(!FileExists(std::string(cached)), "the working copy is still there");
            break;
        }
        case kDelete:
            need(Shown("the delete question").empty(), Shown("the delete question"));
            need(!FileExists(UserBase(c.category, kVariant)), "the user's file is still there");
            need(!Listed(CVariantSelector::getInstance(), kVariant), "the variant is still listed");
            break;
        default:
            break;
    }
    return out;
}

// Marks that the last step was reached. The result counts as passed only together with this mark,
// so a run cut short isn't a pass.
void Finish() {
    gCheck.finished = true;
    check_finish(gCheck.progress, "brush library");
}

// A step that lets the pointer rest is judged once the rest is over.
bool Resting() { return TickCount() < gRestUntil; }
// Resting holds back the judging of a step until gRestUntil. The step that opens the looks' list
// sets it 40 ticks ahead, about two thirds of a second at 60 ticks a second, so a tooltip has had
// time to appear before the step tests that there is none.
const CheckSteps kFirst{"library", kFirstSaid,  kFirstCount, FirstRun,
                        FirstUnseen, Finish,      -1,          Resting};
const CheckSteps kSecond{"library-again", kSecondSaid, kSecondCount, SecondRun, SecondUnseen, Finish};

// The event itself isn't used; each wait is just a chance to move the current run's steps on.
void AtWait(const EventRecord&) {
    check_steps_wait(gCheck.progress, gCheck.second ? kSecond : kFirst);
}

}  // namespace

void start_brush_library_check(const std::string& folder, const std::string& legacyLibrary) {
    gCheck.legacy = legacyLibrary;
    // The second run is the one that finds the first run's variant in the user's folder.
    const std::string shipped = ContentsManager::GetDefaultFileName(kContentDefaultBrushLibrary);
    // With an error code, a user's folder that doesn't exist yet gives an empty walk instead of an
    // exception, and the run counts as the first.
    std::error_code ec;
    gCheck.second = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(
             ContentsManager::GetInstance().GetUserFolder() + "/brushes/" + shipped, ec))
        if (e.path().filename() == std::string(kVariant) + ".xml") gCheck.second = true;
    check_say(gCheck.second ? "brush library check: the second run, after a restart"
                            : "brush library check: the first run");
    // Comes last because AtWait reads gCheck.second to choose its step table, so the run has to be
    // settled before waits are reported to it.
    check_begin(gCheck.progress, folder, AtWait);
}

// False while the steps are still going, whatever the progress says so far.
bool brush_library_check_passed() { return gCheck.finished && gCheck.progress.passed; }
