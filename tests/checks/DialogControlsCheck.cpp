/*
 * Clicks through small test palettes built from a layout folder and compares the bound data
 * sources, and some screen pixels, with fixed expectations. install_dialog_controls_check_layouts
 * has to come first, because it creates the sources and responders that the layouts name and sets
 * gCheck; start_dialog_controls_check then redirects dialog lookups to the folder and registers
 * at_wait, which starts run_check on the tenth wait. run_check goes straight from one control to
 * the next, except that the modal dialog blocks it, so a repeating timer works the dialog through
 * gRun meanwhile. A failed expectation clears gCheck->passed, and nothing sets it again.
 */
#include "tests/checks/DialogControlsCheck.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "app/resources/LocalizedResources.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/Badge.h"
#include "framework/data/DataSource.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacCheckBox.h"
#include "framework/mac/MacColorWheel.h"
#include "framework/mac/MacContainer.h"
#include "framework/mac/MacDialog.h"
#include "framework/mac/MacListBox.h"
#include "framework/mac/MacPalette.h"
#include "framework/mac/MacRadioButton.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace {

namespace FW = Vexlo::Lumivar::Framework;
namespace Mac = FW::Mac;
using FW::IFrameworkObject;
using FW::ItemFactory;

// What the check's layouts bind to, by name, before they are read.
struct Sources {
    FW::DataSource<bool> wet{"controls-check-wet", false, false};
    // Starts on another option than the one clicked later, so that reading "flat" afterwards
    // proves the click wrote it.
    FW::DataSource<std::wstring> tip{"controls-check-tip", L"round", false};
    FW::DataSource<bool> shown{"controls-check-shown", true, false};
    FW::DataSource<long> paper{"controls-check-paper", 0, false};
    // The hue is the top byte: 0x20806400 is hue 0x20 = 32, followed by 0x80 and 0x64. The wheel
    // test expects the hue to become 64 while those two bytes stay.
    FW::DataSource<unsigned long> colour{"controls-check-colour", 0x20806400ul, false};
};

// The palette's "Paper..." button runs the layout folder's dialog, as a feature's button would.
struct OpenDialog : FW::EventResponder {
    OpenDialog() : EventResponder("controls-check-dialog") {}
    void onClick(const FW::IEventSender*, const FW::IEventArguments*) override {
        // Owns the dialog for the length of this call; running only borrows it.
        std::unique_ptr<FW::Dialog> loaded = FW::Dialog::load("Paper");
        running = dynamic_cast<Mac::Dialog*>(loaded.get());
        // Blocks until the dialog ends. Meanwhile drive_dialog finds the dialog through running,
        // which is why that is set first.
        FW::Button* end = running ? loaded->doModal() : nullptr;
        // The ending button is told by comparing pointers with the dialog's own buttons, so this
        // has to happen while loaded is alive.
        ended = !running                         ? "no dialog"
                : end && end == loaded->getOKButton()     ? "OK"
                : end && end == loaded->getCancelButton() ? "Cancel"
                                                          : "nothing";
        // Cleared before loaded is destroyed, so that a timer fire coming later returns early
        // instead of using a dead dialog.
        running = nullptr;
    }
    Mac::Dialog* running = nullptr;
    std::string ended;
};

// The badge's responder flips what it shows, as a layer's visibility badge does.
struct FlipBadge : FW::EventResponder {
    // Keeps a reference, so the source has to outlive the responder; both are statics of the
    // install function.
    explicit FlipBadge(FW::DataSource<bool>& s) : EventResponder("controls-check-flip"), shown(s) {}
    void onClick(const FW::IEventSender*, const FW::IEventArguments*) override {
        shown = !shown.getValue();
    }
    FW::DataSource<bool>& shown;
};

// Counts double-clicks alone, which lets the list test tell a single press (still 0) from the
// second quick one (1).
struct OpenRow : FW::EventResponder {
    OpenRow() : EventResponder("controls-check-open") {}
    void onDoubleClick(const FW::IEventSender*, const FW::IEventArguments*) override { ++times; }
    int times = 0;
};

// State shared by the wait observer, the timer and the responders. The raw pointers borrow statics
// of the install function; answers exists only while run_dialog is at work.
struct Check {
    std::string layouts, shots;
    Sources* sources = nullptr;
    OpenDialog* opener = nullptr;
    OpenRow* rows = nullptr;
    int waits = 0;
    bool passed = true;
    bool done = false;
    std::unique_ptr<DialogAnswerer> answers;
};
Check* gCheck = nullptr;

// Reports one finding, with "not " in front when it failed, so each text is worded to be read as
// what was seen.
void expect(bool ok, const std::string& seen) {
    check_say(std::string(ok ? "" : "not ") + seen + ".");
    if (!ok) gCheck->passed = false;
}

// A grab that cannot be written fails the check; one that succeeds says nothing.
void grab(const std::string& name) {
    const std::string png = gCheck->shots + "/" + name + ".png";
    if (!GrabScreenToPNG(png)) expect(false, "the screen grabbed into " + png);
}

// Walks depth first and adds a child before its descendants, so the result follows the order of
// the layout. run_check relies on this when it takes buttons[0] and buttons[1]. The starting
// object itself is not tested.
template <typename T>
void find_all(IFrameworkObject* object, std::vector<T*>& found) {
    for (IFrameworkObject* child : object->getChildren()) {
        if (auto* t = dynamic_cast<T*>(child)) found.push_back(t);
        find_all(child, found);
    }
}

// Takes null and returns null for it, so run_check can search a palette that was not found and
// test the results together.
template <typename T>
T* find_one(IFrameworkObject* object) {
    std::vector<T*> found;
    if (object) find_all(object, found);
    return found.empty() ? nullptr : found.front();
}

// Gives null for a null button as well as for one that is no Mac::Button, since dynamic_cast
// passes null through.
ControlRef control_of(FW::Button* button) {
    auto* b = dynamic_cast<Mac::Button*>(button);
    return b ? b->getControlRef() : nullptr;
}

std::string text(const std::wstring& w) { return w_to_utf8(w); }

// ---- the dialog, driven from a timer of the event loop while its modal loop runs

struct DialogRun {
    bool toOK = true;
    int step = 0;
    // Counts timer calls from the start of the run, including those before the dialog is up, so
    // the limit also covers a slow opening.
    int fires = 0;
    bool wetWhileShown = false;
    std::string shown;  // the texts it shows
};
DialogRun gRun;

// Does one step per timer fire. A click injected in one fire is handled by the modal loop before a
// later fire reads its effect; doing two steps at once would read the source too early.
void drive_dialog(EventLoopTimerRef, void*) {
    ++gRun.fires;
    Mac::Dialog* dialog = gCheck->opener->running;
    WindowRef w = GetModalLoopWindow();
    // Acts only when the window of the modal loop is the opener's dialog, so fires before it opens
    // or after it closes change nothing.
    if (!dialog || !w || w != dialog->getWindowRef()) return;
    if (gRun.fires > 40) {
        // Whatever went wrong, the loop is not left waiting.
        QuitAppModalLoopForWindow(w);
        return;
    }
    auto* box = find_one<Mac::CheckBox>(dialog);
    // The step advances on entry. After step 2 has clicked the ending button, further fires fall
    // to the default and just wait for the loop to end.
    switch (gRun.step++) {
        case 0: {
            Str255 title;
            GetWTitle(w, title);
            // A Pascal string: title[0] holds the length and the characters start at title + 1,
            // with no terminator to rely on.
            gRun.shown = "\"" + std::string(reinterpret_cast<const char*>(title + 1), title[0]) +
                         "\" with";
            if (box) gRun.shown += " \"" + text(box->getCaption()) + "\",";
            if (dialog->getCancelButton())
                gRun.shown += " \"" + text(dialog->getCancelButton()->getCaption()) + "\"";
            if (dialog->getOKButton())
                gRun.shown += " and \"" + text(dialog->getOKButton()->getCaption()) + "\"";
            if (box) check_click(check_control_centre(box->getControlRef()));
            break;
        }
        case 1:
            // Read while the dialog is still open, to show that the box writes to its source at
            // once and not only on OK.
            gRun.wetWhileShown = gCheck->sources->wet.getValue();
            grab(gRun.toOK ? "dialog-before-ok" : "dialog-before-cancel");
            break;
        case 2: {
            FW::Button* end = gRun.toOK ? dialog->getOKButton() : dialog->getCancelButton();
            // With no such button there is no click, and the limit on fires ends the loop instead.
            if (ControlRef c = control_of(end)) check_click(check_control_centre(c));
            break;
        }
        default:
            break;
    }
}

// A click on the palette's button runs the dialog; the timer clicks its box and then OK or
// Cancel. The check's answerer leaves the dialog to that input.
void run_dialog(ControlRef opener, bool toOK) {
    // Steps, fires and texts start afresh; left over from the first run, they would send the
    // second straight to the default case.
    gRun = DialogRun{};
    gRun.toOK = toOK;
    gCheck->answers = std::make_unique<DialogAnswerer>();
    gCheck->answers->AnswerByInput();
    EventLoopTimerRef timer = nullptr;
    // Installed before the click, because the opener's onClick does not return until the dialog
    // has ended, and it is the timer that ends it.
    InstallEventLoopTimer(GetMainEventLoop(), 3.0 / 60, 3.0 / 60, NewEventLoopTimerUPP(drive_dialog),
                          nullptr, &timer);
    check_click(check_control_centre(opener));
    check_run_ticks(2);
    if (timer) RemoveEventLoopTimer(timer);
    // The answerer's failures are read before it is destroyed, and each one fails the check.
    for (const std::string& f : gCheck->answers->failures()) expect(false, "answered: " + f);
    gCheck->answers.reset();
}

// ---- the check

void finish() {
    // Stops at_wait from running the check again, and lets dialog_controls_check_passed return
    // true.
    gCheck->done = true;
    check_finish("dialog controls", gCheck->passed, gCheck->answers);
}

// Each click is followed by check_run_ticks, so that its events are handled before a source is
// read. The order matters: the Cancel run, for one, relies on the OK run having left its source
// true.
void run_check() {
    Sources& s = *gCheck->sources;
    Mac::Palette *controls = nullptr, *wheelPalette = nullptr;
    for (IFrameworkObject* root : ItemFactory::instance()->roots())
        if (auto* p = dynamic_cast<Mac::Palette*>(root)) {
            // The two palettes are told apart by content, whatever order the roots come in: the
            // one holding a colour wheel is the wheel's, any other is the controls'.
            if (find_one<Mac::ColorWheel>(p))
                wheelPalette = p;
            else
                controls = p;
        }
    std::vector<Mac::RadioButton*> radios;
    std::vector<Mac::Button*> buttons;
    if (controls) {
        find_all(controls, radios);
        find_all(controls, buttons);
    }
    auto* groupBox = find_one<Mac::GroupBox>(controls);
    auto* list = find_one<Mac::ListBox>(controls);
    auto* wheel = find_one<Mac::ColorWheel>(wheelPalette);
    // Everything used below is tested here. On a mismatch the check finishes as failed, so none of
    // the later lines meets a null pointer or a missing button.
    if (!controls || !wheel || radios.size() != 3 || buttons.size() != 2 || !groupBox || !list) {
        expect(false, "a palette of a group box, three radio buttons, two buttons and a list, and "
                      "one of a colour wheel, built from the layout folder");
        return finish();
    }
    // Holds the tick count at its present value, so the time between the two presses on the list
    // does not depend on how fast the machine runs.
    TestSetTickCount(TickCount());
    Mac::Button *host = buttons[0], *paperButton = buttons[1];
    // The names tie the badge to FlipBadge and to the shown source. It shows red.png while the
    // source is true, as at the start, and green.png once it is false.
    FW::Badge* badge = host->addBadge(L"red.png", L"green.png", FW::Button::kAlignTopRight, 40, 0,
                                      "event-responder:controls-check-flip",
                                      "controls-check-shown", nullptr);
    host->updateBounds();
    host->redraw();
    check_run_ticks(2);
    std::string captions;
    for (Mac::RadioButton* r : radios) captions += " \"" + text(r->getCaption()) + "\"";
    check_say("the palettes show the group box \"" + text(groupBox->getCaption()) +
              "\" of the options" + captions + ", a list of " +
              std::to_string(list->getItems().size()) + " rows, the button \"" +
              text(paperButton->getCaption()) + "\" and a colour wheel.");
    grab("start");

    // The dialog, to OK and to Cancel: the box's change is kept, then put back.
    run_dialog(paperButton->getControlRef(), true);
    // Copied now, because the next run_dialog resets gRun.
    const std::string shown = gRun.shown;
    expect(gCheck->opener->ended == "OK" && gRun.wetWhileShown && s.wet.getValue(),
           "the dialog " + shown + " ends by OK with the clicked box's source kept true");
    run_dialog(paperButton->getControlRef(), false);
    // The source enters this run as true, the click makes it false while the dialog is shown, and
    // Cancel brings back true. Had the first run left it false, these values would prove nothing.
    expect(gCheck->opener->ended == "Cancel" && !gRun.wetWhileShown && s.wet.getValue(),
           "run again, its box clicked off and ended by Cancel, it puts the source back to true");
    grab("after-dialogs");

    // The radio group: a click on the second option writes its identifier.
    check_click(check_control_centre(radios[1]->getControlRef()));
    check_run_ticks(2);
    expect(s.tip.getValue() == L"flat" && !radios[0]->isChecked() && radios[1]->isChecked() &&
               !radios[2]->isChecked(),
           "a click on \"" + text(radios[1]->getCaption()) + "\" writes \"" + text(s.tip.getValue()) +
               "\" to the group's source and checks that option alone");
    grab("radio");

    // The badge: a press on it flips its source and the host shows the other picture.
    {
        ::Rect bounds{0, 0, 0, 0};
        GetControlBounds(host->getControlRef(), &bounds);
        const short width = short(bounds.right - bounds.left);
        // Three pixels in from the top right corner, where the badge is aligned: on a button 80
        // wide this is x 77, y 3.
        const ::Point corner = check_control_point(host->getControlRef(), short(width - 3), 3);
        ScreenPixels before, after;
        GrabScreen(&before);
        check_click(corner);
        check_run_ticks(2);
        GrabScreen(&after);
        // The top byte is masked off, leaving red, green and blue to compare.
        const UInt32 was = before.at(corner.h, corner.v) & 0xFFFFFF;
        const UInt32 now = after.at(corner.h, corner.v) & 0xFFFFFF;
        expect(badge && !s.shown.getValue() && was == 0xFF0000 && now == 0x00FF00,
               "a press on the badge in the button's corner flips its source to false and the "
               "corner from red to green");
        grab("badge");
    }

    // The list: a press on the third row selects it, a second quick press double-clicks it.
    {
        // Rows are taken as 16 pixels high, so the third covers 32 to 47 and 2 * 16 + 8 = 40 is
        // its middle.
        const ::Point row = check_control_point(list->getControlRef(), 30, 2 * 16 + 8);
        check_click(row);
        check_run_ticks(1);
        // Both values are kept before the second press, to show that the first one selected the
        // row without opening it.
        const long selected = s.paper.getValue();
        const int opened = gCheck->rows->times;
        grab("list-selected");
        check_click(row);
        check_run_ticks(1);
        expect(selected == 2 && opened == 0 && gCheck->rows->times == 1 &&
                   s.paper.getValue() == 2,
               "a press on \"" + text(list->getItems()[2]) +
                   "\" writes row 2 to the list's source, and a second quick press double-clicks it");
        grab("list-opened");
    }

    // The colour wheel: the ring's left picks hue 64, keeping saturation and lightness; the
    // triangle's centre picks both of those under the new hue.
    {
        ControlRef pane = wheel->getControlRef();
        const FW::Rect client = wheelPalette->getClientRect();
        ::Rect content{0, 0, 0, 0};
        GetWindowBounds(GetControlOwner(pane), kWindowContentRgn, &content);
        // The radius halfway across the ring: with radii of 100 and 80 it is 90. The side is then
        // 204 and its centre 102, so the click lands at x 12, y 102.
        const double centre = (wheel->getOuterRadius() + wheel->getInnerRadius()) / 2;
        const double side = 2 * wheel->getOuterRadius() + 4;
        // Wheel coordinates to the screen: the client's origin and the marker's radius on.
        auto global = [&](double x, double y) {
            return ::Point{short(content.top + client.y + 2 + std::lround(y)),
                           short(content.left + client.x + 2 + std::lround(x))};
        };
        const double c = side / 2;
        check_click(global(c - centre, c));
        check_run_ticks(2);
        // Kept before the second click, which overwrites the source.
        const UInt32 ring = UInt32(s.colour.getValue());
        grab("wheel-hue");
        const auto tip = wheel->getTip(), upper = wheel->getUpperLeft(), lower = wheel->getLowerLeft();
        // The screen shows the triangle of the new hue: its left edge, half way down.
        ScreenPixels screen;
        // Four pixels right of the left edge, so the sample lies inside the triangle.
        const ::Point edge = global(lower.x + 4, tip.y);
        const UInt32 want = wheel->GetTriangleRGBAtPosition(lower.x + 4, tip.y);
        // A failed grab counts as black.
        const UInt32 got = GrabScreen(&screen) ? screen.at(edge.h, edge.v) & 0xFFFFFF : 0;
        bool near = true;
        for (int shift : {0, 8, 16})
            near = near && std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) <= 24;
        // Rounded to whole pixels first, so that the click and GetTriangleHSVAtPosition use the
        // same point; a fraction could give a neighbouring colour.
        const double x = std::round((tip.x + upper.x + lower.x) / 3),
                     y = std::round((tip.y + upper.y + lower.y) / 3);
        check_click(global(x, y));
        check_run_ticks(2);
        const UInt32 picked = UInt32(s.colour.getValue());
        const UInt32 expected = wheel->GetTriangleHSVAtPosition(x, y);
        char seen[200];
        std::snprintf(seen, sizeof seen,
                      "a press on the ring's left picks hue %u, keeping 0x%02X and 0x%02X, and "
                      "one in the triangle's middle picks 0x%08X; the triangle shows the hue",
                      ring >> 24, (ring >> 16) & 0xFF, (ring >> 8) & 0xFF, picked);
        // For example, ring 0x40806400 passes: its top byte is 64 and the next two are still 0x80
        // and 0x64. The test picked != ring shows that the second click changed the colour too.
        expect((ring >> 24) == 64 && (ring & 0xFFFF00) == 0x806400 && picked == expected &&
                   (picked >> 24) == 64 && picked != ring && near,
               seen);
        grab("wheel-triangle");
    }
    finish();
}

// The first nine waits only count; the tenth runs the check. Once it is done, later waits return
// at once.
void at_wait(const EventRecord&) {
    // A few waits first, so that the windows are drawn.
    if (gCheck->done || ++gCheck->waits < 10) return;
    run_check();
}

}  // namespace

// The objects are statics because the framework's items refer to them by name for as long as the
// program runs. They have to exist before the layouts are read, and flip needs sources before it.
void install_dialog_controls_check_layouts(const std::string& layouts, const std::string& shots) {
    static Check check;
    static Sources sources;
    static OpenDialog opener;
    static FlipBadge flip(sources.shown);
    static OpenRow rows;
    check.layouts = layouts;
    check.shots = shots;
    check.sources = &sources;
    check.opener = &opener;
    check.rows = &rows;
    gCheck = &check;
    std::error_code ec;
    // The error code keeps a failure from throwing; an unusable folder shows later, when a grab
    // cannot be written.
    std::filesystem::create_directories(shots, ec);
    check_use_layout_folder(layouts);
}

void start_dialog_controls_check() {
    // Without installed layouts nothing is registered, and the program runs as usual.
    if (!gCheck) return;
    // The check's dialog is the layout folder's, not one of the program's resources.
    install_localized_resource_lookup([](const TKVStringUTF8& name, TKVStringUTF8& path) {
        const std::string wanted(name.StrGet());
        const std::string prefix = "Framework/Dialogs/";
        // True only when the name begins with the prefix. "Framework/Dialogs/X" becomes
        // "/Dialogs/X" under the layout folder, if a regular file is there.
        if (wanted.rfind(prefix, 0) == 0) {
            const std::string file = gCheck->layouts + "/Dialogs/" + wanted.substr(prefix.size());
            std::error_code ec;
            if (std::filesystem::is_regular_file(file, ec)) {
                path.FromCPtr(file.c_str());
                return true;
            }
        }
        // Other names, and dialogs the folder lacks, go to the program's usual lookup.
        return shell_localized_resource(name, path);
    });
    SetMainLoopWaitObserver(at_wait);
}

bool dialog_controls_check_started() { return gCheck != nullptr; }
// passed is true from the start, so done is needed to tell a finished check from one that has not
// run.
bool dialog_controls_check_passed() { return gCheck && gCheck->passed && gCheck->done; }
