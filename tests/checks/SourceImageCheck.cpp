/*
 * Embeds source images in documents in three ways, from the open image, from a picture file and
 * from a painting already open in a window, and checks that tracing, undo, switching documents,
 * saving, closing and reopening treat them rightly. For each step run performs the action and
 * unseen compares canvas, layers, screen and section with what is expected. The shared Check
 * record carries canvases, tracing state and dialog answers from one step to the next. Two flat
 * colours, one for the painted block and one for the picture file, tell which source is being
 * seen. The order is fixed, as steps use the documents, layers and files left by earlier ones.
 */
#include "tests/checks/SourceImageCheck.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "materials/CurrentPattern.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/EditMenu.h"
#include "commands/menus/WindowMenu.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "document/view/DrawPicture.h"
#include "fileio/formats/ImageFiles.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "tests/support/platform/ScreenTesting.h"
#include "window/document/DocumentCreation.h"

namespace {

// The order is the script and must match kSaid. kTracing comes while the block is the source;
// kUndo removes that source and kSelect embeds the file, so kTraceAgain expects the file's colour
// instead.
enum {
    kNew,
    kShow,
    kUseOpen,
    kTracing,
    kUndo,
    kSelect,
    kSecond,
    kCloneSource,
    kReactivate,
    kSave,
    kClose,
    kReopen,
    kTraceAgain,
    kThird,
    kSelectOpen,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document with a coloured block",
    "Window > Show Source Image showed the Source Image section",
    "Use Open Image made the document its own source image and cleared it to paper",
    "Tracing Paper showed the source image through the paper",
    "Edit > Undo took the embedding away and gave the block back",
    "Select Image embedded the picture file the open dialog was answered with",
    "File > New made a second document",
    "File > Clone Source made the second document the clone source",
    "The Window menu made the first document current and its source the clone source again",
    "File > Save As wrote the first document as a native file",
    "File > Close closed it, and its hidden source with it",
    "File > Open read it back with its source image, the clone source again",
    "Tracing Paper showed the file's picture through the reopened document",
    "File > New made a third document",
    "Select Image answered with the painting open in its window embedded it in the third document",
};

constexpr short kSourceSection = 16;
// Given without a top byte, so the canvas and layer readings are masked to 24 bits before an exact
// comparison.
constexpr UInt32 kBlock = 0x00C03010, kFilePicture = 0x001060D0, kPaper = 0x00FFFFFF;
// The block: a quarter of the document in its right half, clear of the palettes at the left.
constexpr double kBlockLeft = 0.55, kBlockRight = 0.8, kBlockTop = 0.15, kBlockBottom = 0.4;

// The canvases are noted as their documents appear and are not deleted here. After kClose the
// first one is gone, and no later step uses that pointer.
struct Check : CheckProgress {
    canvas* first = nullptr;
    canvas* second = nullptr;
    canvas* third = nullptr;
    bool first_tracing = false;  // the first document's tracing paper as Select Image left it
    std::string first_name;
};
Check* gCheck = nullptr;

// Marks the run as failed at once, for trouble met during an action; what unseen finds is returned
// as text instead.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("source image check: " + why);
}

// Fractions are cut down to whole pixels in the same way for painting and for reading, so equal
// fractions of a document meet the same pixel.
int rows(canvas* doc, double f) { return int(doc->height * f); }
int cols(canvas* doc, double f) { return int(doc->width * f); }

// Writes the block row by row straight into the canvas's pixels, then redraws the whole document
// so that the screen shows it too. In a document 1000 wide and 800 high it covers columns 550 to
// 799 and rows 120 to 319.
void paint_block(canvas* doc) {
    const int top = rows(doc, kBlockTop), bottom = rows(doc, kBlockBottom);
    const int left = cols(doc, kBlockLeft), right = cols(doc, kBlockRight);
    std::vector<UInt32> row(size_t(right - left), 0xFF000000u | kBlock);
    for (int r = top; r < bottom; ++r) RIP_pb_put(doc->pd, short(r), short(left), short(right - left), row.data());
    Rect whole{0, 0, doc->height, doc->width};
    Lumivar_draw_picture(doc, &whole, nullptr);
}

// Looked up at each use instead of being kept, so callers have to allow for null.
score_card_object* section() { return CScoreCardMgr::GetAt(kSourceSection); }

palette_obj* object_named(const std::string& name) {
    score_card_object* card = section();
    if (!card) return nullptr;
    // The list is circular and ends where it comes back to its head. Names are Pascal strings: the
    // length is in byte 0 and the text starts at byte 1.
    for (TQueue* e = card->objects.next; e != &card->objects; e = e->next) {
        auto* o = static_cast<palette_obj*>(e);
        if (std::string(reinterpret_cast<const char*>(o->name + 1), o->name[0]) == name) return o;
    }
    return nullptr;
}

// Hidden objects stand far to the right of their palette.
bool object_shown(const palette_obj* o) { return o && o->bounds.left < 5000; }

void click_object(const std::string& name) {
    score_card_object* card = section();
    palette_obj* o = object_named(name);
    // A missing section or button fails the run and returns before any click is made.
    if (!card || !o) return fail("the Source Image section has no \"" + name + "\"");
    // The sections above it may have scrolled it out of view: it is brought in first.
    check_click(check_section_centre(kSourceSection, o->rect));
}

// The answerer in gCheck is passed along with the pick; kSave and kReopen then tell it which file
// to give.
void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) fail("no menu \"" + title + "\" in the menu bar");
}

std::string picture_file() { return gCheck->folder + "/source-picture.png"; }
std::string painting_file() { return gCheck->folder + "/painting.rif"; }

// Performs the action of one step. Its effect is judged separately in unseen, so apart from a
// missing menu or button, or a file that cannot be written, nothing is tested here.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kShow:
            // Picking File > New hands back no canvas, so the new document is noted one step
            // later; kCloneSource and kSelectOpen do the same for the second and third.
            gCheck->first = doc;
            // The block has to be there before Use Open Image, as it is the content later looked
            // for in the source layer.
            paint_block(doc);
            // A section shown and open already (as the last run left it) is not hidden again.
            if (!section() || !score_card_visible(section()) || section()->closed) pick("Window", {"Show Source Image"});
            break;
        case kUseOpen: click_object("Use Open Image"); break;
        case kTracing: click_object("Tracing Paper"); break;
        case kTraceAgain:
            // The button switches tracing over, so a reopened document that already traces is left
            // alone.
            if (!query_operation("clone_tracing", false)) click_object("Tracing Paper");
            break;
        case kUndo:
            // The undo item's wording depends on the last action, so the menu state is refreshed
            // before the text is fetched and picked by name.
            undo_paste_enables();
            pick("Edit", {check_undo_item()});
            break;
        case kSelect: {
            // A picture half the document's size in one colour, written where the dialog finds it.
            const short w = short(doc->width / 2), h = short(doc->height / 2);
            std::vector<UInt32> pixels(size_t(w) * size_t(h), kFilePicture);
            if (write_image_file(picture_file(), ImageFileFormat::PNG, w, h, pixels) != kImageReadNoErr)
                fail("the picture file could not be written");
            // The file is queued before the click, so the answer is ready when the dialog asks. A
            // new answerer has no earlier dialogs on record, which lets unseen take the first
            // entry of asked() as this one.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->OpenFiles({picture_file()});
            click_object("Select Image");
            break;
        }
        case kSecond:
        case kThird: pick("File", {"New..."}); break;
        case kSelectOpen:
            gCheck->third = doc;
            gCheck->answers = std::make_unique<DialogAnswerer>();
            // This painting is already open in a window since kReopen, which is the case being
            // tried here.
            gCheck->answers->OpenFiles({painting_file()});
            // The section hides its buttons while the clone source is an embedded one: the
            // command the button gives.
            execute_command("MenuUnknown|SourceImageSelect", CMDParams(0, 0, true));
            break;
        case kCloneSource: {
            gCheck->second = doc;
            // The submenu names each document by its window's title.
            const std::string name(doc->getFileName().StrGet());
            // If no listed item begins with the title, the bare title is picked.
            std::string item = name;
            MenuRef menu = GetMenuInfo("MenuFile|Clone_Source").menu;
            // Menu items are numbered from 1. A missing menu ends the loop before its first turn.
            for (MenuItemIndex i = 1; menu && i <= CountMenuItems(menu); ++i) {
                Str255 t;
                GetMenuItemText(menu, i, t);
                const std::string text(reinterpret_cast<const char*>(t + 1), t[0]);
                check_say("  File > Clone Source lists \"" + text + "\"");
                // rfind with position 0 is a prefix test, so an item that carries more text after
                // the title still matches and is then picked by its full text.
                if (text.rfind(name, 0) == 0) item = text;
            }
            pick("File", {"Clone Source", item});
            break;
        }
        case kReactivate:
            // The title is read at this moment, because embedding a source has changed the
            // document's name since it was made.
            gCheck->first_name = std::string(gCheck->first->getFileName().StrGet());
            pick("Window", {gCheck->first_name});
            break;
        case kSave:
            pick("File", {"Save As..."});
            // kReopen and kSelectOpen read this same file, and kReopen also expects its name as
            // the document's title.
            gCheck->answers->SaveAs(painting_file());
            break;
        case kClose: pick("File", {"Close"}); break;
        case kReopen:
            pick("File", {"Open..."});
            gCheck->answers->OpenFiles({painting_file()});
            break;
        default: break;
    }
}

// Half the paper, half the source: what the tracing paper shows at its usual opacity.
UInt32 half_over_paper(UInt32 c) {
    // The mask drops the bit that each channel's shift pushes into the one below, and two halves
    // of at most 7F cannot carry. The block C03010 becomes 601808, and with 7F7F7F for the paper
    // gives DF9787. Halves round down, so callers compare with a small tolerance.
    return ((c >> 1) & 0x7F7F7F) + ((kPaper >> 1) & 0x7F7F7F);
}

// Returns what the step failed to show. The screen is grabbed and written before the tests, so a
// picture is kept for a failing step as well.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    // A failed need only adds to the text and the tests go on, so each later one must guard its
    // own pointers.
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // pixel reads the canvas and shown reads the screen grab. Tracing paper alters only what is
    // displayed, so comparing the two separates it from the document's own content.
    auto pixel = [&](double x, double y) { return check_canvas_pixel(doc, cols(doc, x), rows(doc, y)) & 0x00FFFFFF; };
    auto shown = [&](double x, double y) {
        return check_shown_pixel(screen, doc, cols(doc, x), rows(doc, y), 0x00FFFFFF);
    };
    auto source_layer = [&]() { return find_embedded_source_layer(doc); };
    need(grabbed, "no screen grab");
    // Trouble the answerer met with its dialogs counts against the step as well.
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    // The middle of the block, 0.675 across and 0.275 down: column 675 and row 220 in a document
    // of 1000 by 800.
    const double mx = (kBlockLeft + kBlockRight) / 2, my = (kBlockTop + kBlockBottom) / 2;
    switch (step) {
        case kShow: {
            score_card_object* card = section();
            check_say(std::string("  the Source Image section is ") + (!card ? "missing" : !score_card_visible(card) ? "hidden" : card->closed ? "closed" : "open"));
            need(card && score_card_visible(card) && !card->closed, "the Source Image section open");
            for (const char* name : {"Source Image", "Select Image", "Use Open Image", "Tracing Paper", "Opacity"}) {
                palette_obj* o = object_named(name);
                need(o != nullptr, std::string("its \"") + name + "\"");
                if (o) check_say(std::string("  the section shows \"") + name + "\"");
            }
            // Being in the section's list is not enough, since a hidden button stays listed; its
            // position has to be tested as well.
            need(object_shown(object_named("Select Image")) && object_shown(object_named("Use Open Image")),
                 "the buttons that choose a source");
            break;
        }
        case kUseOpen: {
            layer* l = source_layer();
            undo_paste_enables();  // as the Edit menu is brought up to date when it is opened
            check_say("  the document now shows " + check_hex(pixel(mx, my)) + " where the block was; its name \"" +
                      std::string(doc->getFileName().StrGet()) + "\"; Edit menu \"" + check_undo_item() + "\"");
            need(pixel(mx, my) == kPaper && check_near(shown(mx, my), kPaper, 2), "paper where the block was");
            need(l && (l->flags & kCruiserHidden), "a hidden source layer");
            UInt32 kept = 0;
            // The layer's buffer is read directly, with data_top and data_left leading to the
            // image's first pixel. This source has the document's own extent, so document
            // positions serve without subtracting the layer's bounds. With no layer, kept stays 0
            // and the test fails.
            if (l)
                RIP_pb_get(l->pd, short(l->data_top + rows(doc, my)), short(l->data_left + cols(doc, mx)), 1, &kept);
            need((kept & 0xFFFFFF) == kBlock, "the block kept in the source layer");
            need(std::string(doc->getFileName().StrGet()).find(" Painting") != std::string::npos, "the painting's name");
            need(check_undo_item() == "Undo Source Image", "the undo item \"Undo Source Image\"");
            break;
        }
        case kTracing:
        case kTraceAgain: {
            const UInt32 colour = step == kTracing ? kBlock : kFilePicture;
            // Each case samples where the document itself is bare paper, as half_over_paper
            // assumes: the cleared block's middle for the first, the centre for the second. The
            // block starts at 0.55 across, so 0.5 misses it.
            const double x = step == kTracing ? mx : 0.5, y = step == kTracing ? my : 0.5;
            const UInt32 seen = shown(x, y);
            check_say("  the tracing paper shows " + check_hex(seen) + " over the paper " + check_hex(pixel(x, y)));
            need(clone_source && doc->GetEmbeddedCloneSource() == clone_source, "the embedded source as clone source");
            need(check_near(seen, half_over_paper(colour), 4), "the source half through the paper");
            score_card_object* card = section();
            // The cast gives null for a missing object and for one of another kind alike. The
            // count is then 0, no pixel matches, and the step reports it.
            auto* picture = dynamic_cast<masked_24_bit_object*>(object_named("Source Image"));
            UInt32* pixels = picture && picture->main_picture ? pic_pixels(picture->main_picture) : nullptr;
            long coloured = 0;
            const long count = pixels ? long(pic_height(picture->main_picture)) * pic_width(picture->main_picture) : 0;
            for (long i = 0; i < count; ++i)
                if (check_near(pixels[i], colour, 4)) ++coloured;
            check_say("  the section's picture shows the source's colour in " + std::to_string(coloured) + " of its " +
                      std::to_string(count) + " pixels");
            need(card && coloured > 0, "the source image in the section's picture");
            break;
        }
        case kUndo:
            // Both halves of the embedding must be undone: the added layer gone, and the cleared
            // pixels back on canvas and screen.
            need(source_layer() == nullptr, "no source layer");
            need(pixel(mx, my) == kBlock && check_near(shown(mx, my), kBlock, 2), "the block back");
            break;
        case kSelect: {
            layer* l = source_layer();
            // The list is tested for being empty before its first entry is read.
            need(gCheck->answers && !gCheck->answers->asked().empty() &&
                     gCheck->answers->asked()[0].title == "Select Source Image",
                 "the open dialog titled \"Select Source Image\"");
            UInt32 kept = 0;
            if (l)
                RIP_pb_get(l->pd, short(l->data_top + (l->bounds.bottom - l->bounds.top) / 2),
                           short(l->data_left + (l->bounds.right - l->bounds.left) / 2), 1, &kept);
            check_say("  the source layer holds " + check_hex(kept) + "; the document keeps " + check_hex(pixel(mx, my)));
            need(l && (kept & 0xFFFFFF) == kFilePicture, "the picture file in the source layer");
            need(pixel(mx, my) == kBlock, "the document's own block");
            // Kept for kReactivate, which expects the same state after the second document has
            // been current.
            gCheck->first_tracing = query_operation("clone_tracing", false);
            // The tracing paper, left on, shows the new source at once.
            if (gCheck->first_tracing) {
                // A point left of the block and below it, where the document is still paper.
                const UInt32 seen = shown(0.4, 0.6);
                check_say("  the tracing paper, still on, shows " + check_hex(seen) + " over the new source");
                need(check_near(seen, half_over_paper(kFilePicture), 4), "the new source through the paper");
            }
            break;
        }
        case kSecond: {
            need(doc && doc != gCheck->first, "a second document");
            // Each document keeps its own tracing paper: the new one shows none.
            const bool tracing = query_operation("clone_tracing", false);
            check_say(std::string("  the second document's tracing paper is ") + (tracing ? "on" : "off") +
                      "; it shows " + check_hex(shown(0.5, 0.5)));
            need(!tracing && check_near(shown(0.5, 0.5), kPaper, 2), "no tracing paper over the new document");
            break;
        }
        case kSelectOpen: {
            // The file open in its window is read again and embedded, not brought forward.
            layer* source = doc ? source_layer() : nullptr;
            UInt32 kept = 0;
            if (source)
                RIP_pb_get(source->pd, short(source->data_top + rows(doc, my) - source->bounds.top),
                           short(source->data_left + cols(doc, mx) - source->bounds.left), 1, &kept);
            kept &= 0xFFFFFF;
            // Goes into the log only; no test depends on it.
            UInt32 middle = 0;
            if (source)
                RIP_pb_get(source->pd, short(source->data_top + (source->bounds.bottom - source->bounds.top) / 2),
                           short(source->data_left + (source->bounds.right - source->bounds.left) / 2), 1, &middle);
            check_say("  its source layer is " + std::string(source ? "there" : "missing") + ", its middle " +
                      check_hex(middle));
            check_say("  the third document is " + std::string(doc == gCheck->third ? "" : "not ") +
                      "current; its source holds " + check_hex(kept) + "; " + std::to_string(buffers.size()) +
                      " documents are open");
            need(doc && doc == gCheck->third, "the third document still current");
            need(source && kept == kBlock, "the painting's block in its source");
            // The second document, the reopened painting and the third make three. A fourth would
            // mean the painting had been opened again, while the test of the current document
            // rules out its being brought forward.
            need(buffers.size() == 3, "the painting still open beside it");
            break;
        }
        case kCloneSource: need(clone_source == gCheck->second, "the second document as clone source"); break;
        case kReactivate:
            need(doc == gCheck->first, "the first document current");
            need(query_operation("clone_tracing", false) == gCheck->first_tracing, "its own tracing paper back");
            // clone_source is tested for null first, because two null pointers would compare equal
            // and pass.
            need(doc && clone_source && clone_source == doc->GetEmbeddedCloneSource(), "its own source as clone source");
            break;
        case kSave: need(std::filesystem::exists(painting_file()), "the file written"); break;
        case kClose:
            // Two documents were open before, and the hidden source must not be left in the list
            // as one of its own.
            need(buffers.size() == 1 && doc == gCheck->second, "only the second document left");
            // The current pattern may take over as the source; the closed one may not stay it.
            need(clone_source == nullptr || clone_source == GetCurrentPatternFromLibrary(), "no clone source left behind");
            break;
        case kReopen: {
            layer* l = doc ? source_layer() : nullptr;
            need(doc && std::string(doc->getFileName().StrGet()) == "painting.rif", "the painting open again");
            need(l && (l->flags & kCruiserHidden), "its hidden source layer");
            need(doc && clone_source && clone_source == doc->GetEmbeddedCloneSource(), "its source as clone source");
            // Read through the embedded source's own canvas this time, which shows that the file
            // carried the picture's pixels and not just a layer.
            if (doc && doc->GetEmbeddedCloneSource())
                need((check_canvas_pixel(doc->GetEmbeddedCloneSource(), cols(doc, 0.5), rows(doc, 0.5)) & 0xFFFFFF) ==
                         kFilePicture,
                     "the picture file in the hidden source");
            // The visible canvas must keep the block after saving and reading, unmixed with the
            // hidden source.
            need(doc && pixel(mx, my) == kBlock, "the document's own block");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "source image"); }

const CheckSteps kSteps{"source-image", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_source_image_check(const std::string& folder) {
    // Static, since the waits reach this record through gCheck long after the start call has
    // returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Needs both a clean record and the last step behind it, so a run still under way or never started
// does not count as passed.
bool source_image_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
