/*
 * Fills the user's image portfolio with three one-colour items and follows them through the
 * portfolio's section into a document. Each step has two halves: run performs the action, and
 * after it unseen grabs the screen and returns the text of what was missing, empty when all was
 * seen. The shared step driver calls both through kSteps from the main loop's waits. The steps
 * build on each other: the stored items are the ones listed, clicked and at last placed, so their
 * order cannot be changed. Colours serve as the items' identity on the screen.
 */
#include "tests/checks/ImagePortfolioCheck.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "materials/FloatingItems.h"
#include "materials/ImagePortfolio.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ImageList.h"
#include "window/document/EditArea.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/ui/MacWindows.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// The values index kSaid, so both lists must keep the same order; kStepCount also marks a finished
// run.
enum { kNew, kStore, kShow, kNames, kPick, kPlace, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "three layers were stored in the user's image portfolio as listed items",
    "Window > Library Panels > Show Image Portfolio showed the portfolio's items in its list, each cell in its item's colour",
    "the list with names shows each item's name beside its preview",
    "a click on the second item made it the current portfolio image",
    "a double click on the second item placed its image as a new layer in the middle of the document's view",
};

constexpr short kSection = 34;
constexpr short kListId = 2, kCurrentImageId = 4;

// The colour is 0xRRGGBB with a zero top byte. The name is later copied behind a single length
// byte, so it may have at most 255 characters.
struct Item {
    const char* name;
    UInt32 colour;
};
// In storing order. The colours differ from each other by far more than the tolerance of near, so
// no pixel can match two items.
const Item kItems[] = {{"Red Rose", 0xD02020}, {"Green Leaf", 0x20A040}, {"Blue Sky", 0x3050E0}};
// Each record stored takes the end of the free space before it, so the file, and the list,
// hold the items last stored first.
const Item kListed[] = {kItems[2], kItems[1], kItems[0]};

struct Check : CheckProgress {};
Check* gCheck = nullptr;

// Reads a Pascal string, whose first byte is its length; null gives an empty string.
std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// Compares the three low bytes one by one and ignores the top one. 0xC82424 is near 0xD02020, with
// differences of 8, 4 and 4, while 0xC02020 is not, being 16 off in red.
bool near(UInt32 a, UInt32 b) {
    for (int s = 0; s < 24; s += 8) {
        const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        if (d > 12 || d < -12) return false;
    }
    return true;
}

// The list's area in window coordinates, and a cell's middle on the screen.
bool list_area(Rect& area) {
    // When the section has no such object, area is left untouched, so callers must test the result
    // before using it.
    palette_obj* o = check_section_object(kSection, kListId);
    if (!o) return false;
    area = o->rect;
    return true;
}
// index counts from 1, and right shifts the point sideways from the cell's middle. The point is
// left as it was when false is returned.
bool cell_point(unsigned long index, Point& at, short right = 0) {
    CImageListBuddy* list = CImageListBuddy::getInstance();
    Rect area, cell;
    if (!list || !list_area(area) || !list->CellRect(area, index, true, cell)) return false;
    // The cell is revealed before its place on the screen is asked for, because revealing it can
    // move the section's contents.
    check_reveal(kSection, cell);
    at = check_section_point(kSection, short((cell.left + cell.right) / 2 + right), short((cell.top + cell.bottom) / 2));
    return true;
}

// The layers of the document named so.
int layers_named(canvas* doc, const std::string& name) {
    int n = 0;
    // The children form a ring through the document's own list head, so the walk ends when it
    // comes back to that head rather than at a null link.
    for (queue* q = doc ? doc->children.next : nullptr; q && q != &doc->children; q = q->next)
        n += std::string(cruiser::FromLink(q)->name) == name;
    return n;
}

void store() {
    portfolio_port* port = current_image_portfolio();
    // With no portfolio open nothing is stored, and unseen reports it for this step.
    if (!port) return;
    for (const Item& item : kItems) {
        // Height comes before width: 40 rows of 60 pixels, the same shape as the bounds set below
        // and the size tested once the item is placed.
        layer* l = make_picture_scrap(40, 60, 0xFF000000 | item.colour);
        if (!l) continue;
        std::vector<UInt32> row(60, item.colour);
        for (short y = 0; y < 40; ++y) RIP_pb_put(l->pd, y, 0, 60, row.data());
        l->bounds = Rect{0, 0, 40, 60};
        Str255 name;
        // Builds a Pascal string: for "Red Rose" the length byte is 8 and the letters follow
        // without a closing zero.
        name[0] = UInt8(std::strlen(item.name));
        std::memcpy(name + 1, item.name, name[0]);
        attr_pointer at;
        save_floating_item(port, l, name, true, 0, 0, &at);
        // The layer was only needed as the source of the record, so it is disposed of in each
        // round.
        dispose_cruiser(l);
    }
    // The items were stored behind the list's back, so an existing list has to read its data
    // again. There may be none yet, as the section is first shown in the next step.
    if (CImageListBuddy* list = CImageListBuddy::getInstance()) list->ResetData();
    update_void_dispatcher(kImageListCategory, true);
}

void run(canvas*, int step) {
    auto& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        case kStore: store(); break;
        case kShow: {
            // Three cases: a missing or hidden section is shown by the menu, a visible but closed
            // one is opened by its triangle, and one already open is left alone, since the menu
            // command could otherwise hide it.
            score_card_object* s = check_section(kSection);
            if (!s || !score_card_visible(s))
                check_pick_menu(c.answers, "Window", std::vector<std::string>{"Library Panels", "Show Image Portfolio"});
            else if (s->closed)
                check_click(check_section_centre(kSection, s->triangle_rect()));
            break;
        }
        case kNames:
            // The mode is changed by a direct call, not by input; the update that follows makes
            // the section show it.
            if (CImageListBuddy* list = CImageListBuddy::getInstance()) list->ChangeMode(1);
            update_void_dispatcher(kImageListCategory, true);
            break;
        case kPick: {
            Point at{0, 0};
            // Cell 2 is Green Leaf, which is in the middle both in storing and in listing order.
            if (cell_point(2, at)) check_click(at);
            break;
        }
        case kPlace: {
            // Away from the last click, so that only these two make a double click.
            Point at{0, 0};
            if (cell_point(2, at, 6)) {
                check_click(at);
                check_click(at);
            }
            break;
        }
        default: break;
    }
}

std::string unseen(canvas*, int step, const std::string& png) {
    auto& c = *gCheck;
    ScreenPixels screen;
    // One grab serves the saved picture and all pixel tests of the step, so both speak of the same
    // moment.
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    // An action that the answerer could not carry out counts as a failure of the step in progress.
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    CImageListBuddy* list = CImageListBuddy::getInstance();
    switch (step) {
        case kStore: {
            portfolio_port* port = current_image_portfolio();
            need(port != nullptr, "the user's image portfolio open");
            check_say("  the portfolio holds " + std::to_string(port ? port->header.items : 0) + " items");
            need(port && port->header.items == 3, "three items in the portfolio");
            break;
        }
        case kShow:
        case kNames: {
            score_card_object* card = check_section(kSection);
            need(card && score_card_visible(card) && !card->closed, "the Image Portfolio section open");
            need(list != nullptr, "the image list");
            std::string names;
            // Item counts from 0 while CellRect below counts from 1, so Item(0) belongs to cell 1
            // and to kListed[0].
            for (size_t i = 0; list && i < list->ItemCount(); ++i)
                names += (i ? ", " : "") + text_of(list->Item(i)->key);
            check_say("  the list shows " + names);
            need(names == "Blue Sky, Green Leaf, Red Rose", "the three items listed in file order");
            for (unsigned long i = 1; list && grabbed && i <= 3; ++i) {
                Rect area, cell;
                if (!list_area(area) || !list->CellRect(area, i, true, cell)) {
                    need(false, "cell " + std::to_string(i) + " in view");
                    // The remaining cells are still looked at, so one report names every cell that
                    // is wrong.
                    continue;
                }
                // The preview's middle, inside the cell's icon square.
                const short side = short(list->CellSize());
                const Point at = check_section_point(kSection, short(cell.left + side / 2), short(cell.top + side / 2));
                // A point off the screen is read as white, which is near none of the item colours.
                // The test then fails instead of reading outside the grab.
                const UInt32 seen = (at.h >= 0 && at.v >= 0 && at.h < screen.width && at.v < screen.height)
                                        ? screen.at(at.h, at.v) : 0xFFFFFFFF;
                const Item& item = kListed[i - 1];
                check_say("  cell " + std::to_string(i) + " shows " + check_hex(seen) + " for " + item.name);
                need(near(seen, item.colour), std::string("the preview of ") + item.name);
                if (step == kNames) {
                    // The name is drawn right of the icon: dark text pixels in that band.
                    int dark = 0;
                    // Only the blue byte is tested for darkness, and the red and green previews
                    // have blue values of 0x20 and 0x40, below the limit of 0x60. The band
                    // therefore starts 4 pixels past the icon, or their pixels would be counted as
                    // text.
                    for (short x = short(cell.left + side + 4); x < cell.right - 12; ++x)
                        for (short y = short(cell.top + 3); y < cell.bottom - 3; ++y) {
                            const Point p = check_section_point(kSection, x, y);
                            if (p.h >= 0 && p.v >= 0 && p.h < screen.width && p.v < screen.height &&
                                (screen.at(p.h, p.v) & 0xFF) < 0x60)
                                ++dark;
                        }
                    // Zeroed so that a list which writes no tip yields an empty string and fails
                    // the comparison.
                    unsigned char tip[256] = {0};
                    // A Point holds the vertical coordinate first, hence top and bottom before
                    // left and right.
                    const Point mid{short((cell.top + cell.bottom) / 2), short((cell.left + cell.right) / 2)};
                    list->OnToolTip(area, mid, tip);
                    check_say("  row " + std::to_string(i) + " has " + std::to_string(dark) +
                              " dark text pixels; its tip reads \"" + text_of(tip) + "\"");
                    need(dark > 20, std::string("the name of ") + item.name + " drawn");
                    need(text_of(tip) == item.name, std::string("the tip of ") + item.name);
                }
            }
            break;
        }
        case kPick: {
            const std::string current = text_of(current_portfolio_item_name());
            check_say("  the current portfolio image is \"" + current + "\"");
            need(list && list->Selected() == 2, "the second item selected");
            need(current == "Green Leaf", "Green Leaf the current portfolio image");
            // Name and record are tested separately, since the name alone would not show that the
            // item can be found again.
            need(!current_portfolio_item().null(), "its record known");
            // The Current Image square under the list shows the chosen item's thumbnail.
            const std::vector<UInt32> shown = check_section_screen(screen, kSection, kCurrentImageId);
            size_t same = 0, others = 0;
            for (UInt32 v : shown) {
                same += near(v, kItems[1].colour);
                others += near(v, kItems[0].colour) || near(v, kItems[2].colour);
            }
            check_say("  " + std::to_string(same) + " of the Current Image square's " + std::to_string(shown.size()) +
                      " pixels are Green Leaf's colour, " + std::to_string(others) + " another item's");
            // The thumbnail keeps the item's shape, with white above and below.
            need(!shown.empty() && same * 2 >= shown.size() && others == 0, "the Current Image square showing Green Leaf");
            // Tested before the double click, so that the single layer found in the next step must
            // come from that double click.
            need(layers_named(canvas::main_buffer, "Green Leaf") == 0, "nothing placed by a single click");
            break;
        }
        case kPlace: {
            canvas* doc = canvas::main_buffer;
            const int placed = layers_named(doc, "Green Leaf");
            check_say("  the document holds " + std::to_string(placed) + " Green Leaf layers");
            need(placed == 1, "one Green Leaf layer placed");
            cruiser* l = doc ? doc->floating_picture : nullptr;
            need(l && std::string(l->name) == "Green Leaf", "the placed layer current");
            if (l && doc->edit_area && doc->edit_area->GetWindow()) {
                Rect port{0, 0, 0, 0};
                // The middle of the window's port is turned into document coordinates, because the
                // layer's bounds are in those.
                GetWindowPortBounds(doc->edit_area->GetWindow(), &port);
                const Point middle{short((port.top + port.bottom) / 2), short((port.left + port.right) / 2)};
                Point want{0, 0};
                doc->edit_area->window_point_to_picture_point(&middle, &want);
                const short v = short((l->bounds.top + l->bounds.bottom) / 2), h = short((l->bounds.left + l->bounds.right) / 2);
                check_say("  its middle lies at " + std::to_string(h) + "," + std::to_string(v) + ", the view's at " +
                          std::to_string(want.h) + "," + std::to_string(want.v));
                // One pixel of slack covers the rounding of the halvings and of the conversion.
                need(std::abs(v - want.v) <= 1 && std::abs(h - want.h) <= 1, "the layer in the middle of the view");
                need(l->bounds.bottom - l->bounds.top == 40 && l->bounds.right - l->bounds.left == 60, "the image's own size");
            }
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "image portfolio"); }

const CheckSteps kSteps{"image-portfolio", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_image_portfolio_check(const std::string& folder) {
    // Static because the wait observer goes on using it after this call returns.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// passed alone is not enough: the step counter must also have gone through every step.
bool image_portfolio_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
