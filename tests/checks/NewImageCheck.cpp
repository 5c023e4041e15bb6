/*
 * Two state machines work together here. At the main loop's waits at_wait moves through its
 * stages, picking menu commands and judging results, while drive, on a timer, clicks and types in
 * the dialog one step at a time. They meet in the dialog count: stage 1 waits for it to reach 6,
 * stage 2 for 7, and both also wait for the dialog to be gone. The check spans two runs of the
 * program: with an empty recent list it does the whole round and leaves a picture open, otherwise
 * it only tests that the picture came back after the restart.
 */
#include "tests/checks/NewImageCheck.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/workspace/RecentDocuments.h"
#include "commands/menus/MenuBars.h"
#include "document/canvas/Canvas.h"
#include "fileio/formats/ImageFiles.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "window/document/DocumentCreation.h"

namespace {

constexpr const char* kName = "new image";
constexpr short kNewImageItems = 20;
// Item numbers in the New Image dialog; they have to follow its item list if that changes.
constexpr short kWidth = 3, kHeight = 4, kResolution = 5, kWidthUnit = 6, kWidthLabel = 9,
                kResolutionLabel = 11, kSummary = 18;
constexpr const char* kPicture = "Recent Me.png";

struct Check {
    CheckProgress progress;
    bool again = false;
    // Runs 0, 1, 2, 3 and then 9, which marks the end whether the check passed or not.
    int stage = 0;   // of the main loop's waits
    // The next step for drive: 0 to 5 work the first dialog, 6 the second, and 7 means that both
    // are done.
    int dialog = 0;  // of the dialog's timer
    int fires = 0;
    EventLoopTimerRef timer = nullptr;
    std::string summary, typed, offered;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(gCheck->progress, kName, why); }
void say(const std::string& what) { check_say(std::string(kName) + " check: " + what); }

std::string home() {
    const char* h = std::getenv("HOME");
    // A missing HOME gives an empty string, since a std::string must not be made from a null
    // pointer.
    return h ? h : "";
}

void click_item(DialogRef d, short item) {
    const Rect b = check_dialog_item_box(d, item);
    check_click({short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)});
}

// Only the digits the check types: 0, 1 and 2.
void type_number(const char* digits) {
    for (const char* c = digits; *c; ++c) {
        // The key code and the character are sent together and must agree; a digit other than 1 or
        // 2 would go out with the key code of 0.
        const UInt8 code = *c == '1' ? UInt8(kVK_ANSI_1) : *c == '2' ? UInt8(kVK_ANSI_2) : UInt8(kVK_ANSI_0);
        check_key(code, UInt32(*c));
    }
}

void stop_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

std::string fields(DialogRef d) {
    return GetDialogItemString(d, kWidth) + " by " + GetDialogItemString(d, kHeight) + " at " +
           GetDialogItemString(d, kResolution);
}

// The dialog as a user works it: the width unit, the width and the resolution typed, OK; the
// second time its values are read and it is cancelled.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    if (!d) return;
    if (++c.fires > 600) {
        fail("the New Image dialog did not go on");
        check_key(kVK_Escape, 0x1B);
        return;
    }
    // One step is taken on every fourth fire, about 8/60 of a second apart, so the dialog can
    // handle one click or key before the next arrives.
    if (c.fires < 4) return;
    c.fires = 0;
    // The dialog is recognised by its number of items. While another one is in front no step is
    // taken and the count stays where it is.
    if (CountDITL(d) != kNewImageItems) return;
    switch (c.dialog) {
        // The click opens the unit pop-up; the "inches" that at_wait queued beforehand is picked
        // from it.
        case 0: GrabScreenToPNG(c.progress.folder + "/new-image.png"); click_item(d, kWidthUnit); break;
        // The field itself is never clicked, so the digits typed in the next step reach the width
        // only if clicking its label moves the keyboard there.
        case 1: click_item(d, kWidthLabel); break;
        case 2: type_number("2"); break;
        case 3: click_item(d, kResolutionLabel); break;
        case 4: type_number("100"); break;
        case 5:
            GrabScreenToPNG(c.progress.folder + "/new-image-typed.png");
            // Read before OK is clicked, because the items can no longer be read once the dialog
            // has closed.
            c.summary = GetDialogItemString(d, kSummary);
            c.typed = fields(d);
            click_item(d, 1);
            break;
        case 6:
            GrabScreenToPNG(c.progress.folder + "/new-image-again.png");
            c.offered = fields(d);
            // Cancelled, so the second dialog makes no document and only shows what it offered.
            click_item(d, 2);
            stop_timer();
            break;
        default: return;
    }
    ++c.dialog;
}

void start_timer() {
    // Does nothing while a timer is running. The one started for the first dialog is stopped only
    // in step 6, so it normally serves the second dialog too.
    if (!gCheck->timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &gCheck->timer);
}

std::vector<std::string> open_recent_items() {
    std::vector<std::string> items;
    MenuRef menu = GetMenuInfo("MenuFile|Recent").menu;
    // Menu items count from 1. If the Recent menu is not found, the list comes back empty.
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i) {
        Str255 text;
        GetMenuItemText(menu, i, text);
        items.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    return items;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : ", ") + s;
    return out.empty() ? "nothing" : out;
}

bool picture_open() {
    // The list of documents can hold null entries, which are passed over. The file name must match
    // exactly here, while listed accepts it anywhere within a menu item's text.
    for (canvas* doc : buffers)
        if (doc && std::string(doc->getFileName().StrGet()) == kPicture) return true;
    return false;
}

bool listed(const std::vector<std::string>& items) {
    for (const std::string& s : items)
        if (s.find(kPicture) != std::string::npos) return true;
    return false;
}

bool dialog_up() {
    WindowRef w = FrontWindow();
    return w && GetDialogFromWindow(w);
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    // A tick is 1/60 of a second, so a stage is late after 3600 ticks, one minute. Each stage sets
    // since anew when it hands over to the next.
    const bool late = TickCount() - c.progress.since > 3600;
    switch (c.stage) {
        case 0:
            // The recent list tells the two runs apart, so the first run must start with none
            // kept.
            c.again = !global_recent_documents.entries.empty();
            if (c.again) {
                const std::vector<std::string> items = open_recent_items();
                say("after the restart Open Recent lists " + joined(items) + "; " + kPicture +
                    (picture_open() ? " is open again" : " is not open"));
                if (!listed(items)) fail("the picture is no longer in Open Recent");
                if (!picture_open()) fail("the picture open at quit did not reopen");
                c.stage = 9;
                check_finish(c.progress, kName);
                return;
            }
            check_pick_menu_by_input(c.progress.answers, "File", {"New..."});
            // Queued before the timer starts, so the answer is ready when drive opens the unit
            // pop-up.
            c.progress.answers->PickPopUpItem({"inches"}).AnswerByInput();
            start_timer();
            c.progress.since = TickCount();
            c.stage = 1;
            return;
        case 1: {
            // The count reaches 6 as soon as OK is clicked, when the dialog may still be up, so
            // both are tested before the document is looked for.
            if (c.dialog < 6 || dialog_up()) {
                if (late) {
                    fail("the New Image dialog did not end");
                    stop_timer();
                    c.stage = 9;
                    check_finish(c.progress, kName);
                }
                return;
            }
            say("File > New showed the New Image dialog; the width in inches and the resolution typed show " +
                c.typed + " and the summary \"" + c.summary + "\"");
            // Two inches at 100 pixels per inch are 200 pixels, by the height of 500. At four
            // bytes a pixel that is 400,000 bytes, or 390.6K, shown as 391K.
            if (c.summary != "Memory needed: 391K") fail("the summary does not show the typed size's memory");
            canvas* doc = check_document();
            say(doc ? "OK made a document of " + std::to_string(doc->width) + " by " + std::to_string(doc->height) +
                          " pixels at " + std::to_string(int(doc->resolution)) + " pixels per inch"
                    : std::string("OK made no document"));
            // The height was never typed; 500 is what the dialog must have kept while the width's
            // unit and the resolution changed.
            if (!doc || doc->width != 200 || doc->height != 500 || int(doc->resolution) != 100)
                fail("the document is not of the typed size");
            check_pick_menu_by_input(c.progress.answers, "File", {"New..."});
            start_timer();
            c.progress.since = TickCount();
            c.stage = 2;
            return;
        }
        case 2: {
            if (c.dialog < 7 || dialog_up()) {
                if (late) {
                    fail("the second New Image dialog did not end");
                    stop_timer();
                    c.stage = 9;
                    check_finish(c.progress, kName);
                }
                return;
            }
            say("the next New offered " + c.offered);
            // The space before "by" and "at" ties each number to its beginning, so a height of
            // 1500 would not pass for 500. The width is only reported.
            if (c.offered.find(" at 100.0") == std::string::npos || c.offered.find(" by 500") == std::string::npos)
                fail("the next New did not offer the accepted values");
            const std::string pictures = home() + "/Pictures";
            std::filesystem::create_directories(pictures);
            // The 64 colours fill the 8 by 8 pixels exactly.
            write_image_file(pictures + "/" + kPicture, ImageFileFormat::PNG, 8, 8, std::vector<UInt32>(64, 0xFF4080C0));
            check_pick_menu(c.progress.answers, "File", "Open...");
            c.progress.answers->OpenFiles({pictures + "/" + kPicture});
            c.progress.since = TickCount();
            // The opening is not awaited here; stage 3 looks for the picture at each later wait
            // until it is there or the minute is over.
            c.stage = 3;
            return;
        }
        case 3: {
            if (!picture_open()) {
                if (late) {
                    std::string names;
                    for (canvas* doc : buffers)
                        if (doc) names += std::string(names.empty() ? "" : ", ") + doc->getFileName().StrGet();
                    // The answerer's own failures are given first, as they may tell why the file
                    // was not opened.
                    for (const std::string& f : c.progress.answers->failures()) fail(f);
                    fail("File > Open did not open the picture; the documents are " + (names.empty() ? std::string("none") : names));
                    c.stage = 9;
                    check_finish(c.progress, kName);
                }
                return;
            }
            const std::vector<std::string> items = open_recent_items();
            say("File > Open opened " + std::string(kPicture) + "; Open Recent lists " + joined(items));
            if (!listed(items)) fail("the opened picture is not in Open Recent");
            for (const std::string& f : c.progress.answers->failures()) fail(f);
            c.stage = 9;
            check_finish(c.progress, kName);
            return;
        }
        // After stage 9 further waits do nothing, so the result is finished only once.
        default: return;
    }
}

}  // namespace

void start_new_image_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check.progress, folder, at_wait);
}

// Stage 9 is also set when the check gives up, so it shows only that the check ended; passed has
// to hold as well.
bool new_image_check_passed() { return gCheck && gCheck->progress.passed && gCheck->stage == 9; }
