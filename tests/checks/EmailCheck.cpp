/*
 * Works the Email Image dialog by injected input, then tells the program of a narrower screen and
 * asks it to quit while a movie plays. For the mail step a shell script is put first on PATH, and
 * the repeating timer drive fills in and confirms the dialog twice, once with a name to be refused
 * and once with a good one. The script writes down what it was given, and unseen reads those files
 * back. run acts and unseen judges, sharing gCheck, gDriven and a few globals; the changed screen
 * size is put back before the quit is tried.
 */
#include "tests/checks/EmailCheck.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup/MainLoop.h"
#include "commands/handlers/IrregularCommands.h"
#include "framework/data/DataSource.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/items/ItemFactory.h"
#include "platform/events/CarbonEvents.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/QuitRequests.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "window/display/Monitors.h"

namespace Fw = Vexlo::Lumivar::Framework;

namespace {

constexpr const char* kName = "email";

enum { kNew, kEmail, kDisplays, kQuit, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "File > Email Image... showed its dialog; a name with \"/\" was refused and a good one with JPEG handed on",
    "a change of the displays was told to the program",
    "a desktop quit was asked while a movie played",
};

CheckProgress* gCheck = nullptr;

// phase says what drive does next: 0 and 2 fill the dialog in, 1 and 3 press OK, 4 is the end.
// fires counts timer calls since the last action.
struct Driven {
    int phase = 0, fires = 0, rounds = 0;
    EventLoopTimerRef timer = nullptr;
    std::string title, texts;
};
Driven gDriven;

// A file that cannot be opened gives an empty string, which then fails the comparisons in unseen.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The mail helper the program is to hand the copy to: it writes its arguments and the copy's
// first bytes beside itself.
void put_recorder() {
    const std::string bin = gCheck->folder + "/bin";
    mkdir(bin.c_str(), 0700);
    // The script writes one argument to a line, and the first three bytes of the file named by its
    // second argument as hex. Reading them at once means the copy need not outlast the call.
    std::ofstream(bin + "/xdg-email") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                      << bin << "/args'\nhead -c 3 \"$2\" | od -An -tx1 > '" << bin
                                      << "/head'\n";
    chmod((bin + "/xdg-email").c_str(), 0755);
    const char* path = std::getenv("PATH");
    // In front of the old PATH, so this script is found before an installed one. The change holds
    // for the whole process, and a usual path is used when none was set.
    setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
}

template <class T>
void set_source(const char* name, const T& value) {
    // The type must match exactly. A name not found, or a source of another type, is passed over
    // in silence, and the dialog then keeps its old value.
    if (auto* s = dynamic_cast<Fw::DataSource<T>*>(Fw::DataSourceRegistry::instance()->find(name))) *s = value;
}

void stop() {
    // Called both when the dialog is done and from finish; the null set below keeps the timer from
    // being removed twice.
    if (gDriven.timer) RemoveEventLoopTimer(gDriven.timer);
    gDriven.timer = nullptr;
}

std::string title_of(ControlRef c) {
    Str255 t;
    GetControlTitle(c, t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

// The dialog as a user works it: looked at, given a name and a type, and OK clicked; twice.
void drive(EventLoopTimerRef, void*) {
    Driven& c = gDriven;
    WindowRef w = GetModalLoopWindow();
    // At two sixtieths of a second a call, 900 calls without an action are 30 seconds. The modal
    // loop is then ended, since it would keep the program from going on.
    if (++c.fires > 900) {
        check_say(std::string(kName) + " check: the dialog did not go on");
        if (w) QuitAppModalLoopForWindow(w);
        stop();
        return;
    }
    // At least eight calls, about a quarter of a second, pass between actions, so that the dialog
    // can be drawn and take in the last change.
    if (!w || !IsWindowVisible(w) || c.fires < 8) return;
    c.fires = 0;
    if (c.phase == 0 || c.phase == 2) {
        Str255 title;
        GetWTitle(w, title);
        c.title = std::string(reinterpret_cast<const char*>(title + 1), title[0]);
        if (c.phase == 0) {
            // Controls are numbered from 1. Their titles are gathered on the first round alone,
            // and unseen looks for OK and Cancel among them.
            for (UInt16 i = 1; i <= CountControls(w); ++i) {
                const std::string t = title_of(GetIndexedControl(w, i));
                if (!t.empty()) c.texts += (c.texts.empty() ? "\"" : ", \"") + t + "\"";
            }
            GrabScreenToPNG(gCheck->folder + "/email-dialog.png");
        }
        set_source("Dialog-SendEmail-ImageName", std::wstring(c.phase == 0 ? L"Sun/set" : L"Sunset"));
        set_source("Dialog-SendEmail-FileType", std::wstring(L"JPEG"));
        // OK is left to a later call, so that the dialog's loop runs in between with the new name
        // and type.
        ++c.phase;
        return;
    }
    if (c.phase == 1 || c.phase == 3) {
        if (c.phase == 3) GrabScreenToPNG(gCheck->folder + "/email-jpeg.png");
        // The dialog's first control is its OK button.
        if (ControlRef ok = GetIndexedControl(w, 1)) check_click(check_control_centre(ok));
        // After the first OK the phase is 2 and the dialog is expected again; after the second the
        // timer has nothing left to do.
        if (++c.phase == 4) stop();
    }
}

int gLoaded = 0;
size_t gMonitorWidth = 0;
// Both start at 1 and gQuitGranted at true, so the quit step fails unless run really stored other
// values.
UInt8 gQuitCanQuit = 1, gQuitDone = 1;
bool gQuitGranted = true;

void run(canvas*, int step) {
    switch (step) {
        case kNew:
            check_pick(*gCheck, kName, "File", "New...");
            break;
        case kEmail:
            // The script has to be on PATH before the command can look for a mail helper.
            put_recorder();
            check_pick(*gCheck, kName, "File", "Email Image...");
            // The dialog by input, the refusal's message answered, the dialog again by input.
            gCheck->answers->AnswerByInput().PressButton(AskKind::Alert, 1).AnswerByInput();
            // The timer belongs to the main event loop, so it outlasts this call and can fire
            // while the dialog is up.
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr,
                                  &gDriven.timer);
            break;
        case kDisplays: {
            // Added before the change is posted, so gLoaded counts loads from here on and one is
            // expected.
            Fw::ItemFactory::instance()->addListener([](const std::string& message) {
                if (message == "application-loaded") ++gLoaded;
            });
            // The desktop the program finds is narrower now.
            Rect screen;
            GetScreenBounds(&screen);
            // Narrower by 200 with the height kept. The program hears of it through the notice
            // posted next.
            SetScreenSize(short(screen.right - 200), screen.bottom, GetMBarHeight());
            PostAvailableBoundsChanged(kAvailableBoundsChangedForDisplays);
            break;
        }
        case kQuit:
            movie_playing = true;
            gQuitGranted = PlatformTestQuitRequest(1);
            // Both flags are read right after the request, and movie_playing is cleared again so
            // that the program can quit at the end.
            gQuitCanQuit = can_quit;
            gQuitDone = gDoneLumivar;
            movie_playing = false;
            break;
        default:
            break;
    }
}

std::string unseen(canvas*, int step, const std::string&) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    const std::string bin = gCheck->folder + "/bin";
    if (step == kEmail) {
        const Driven& c = gDriven;
        check_say("the dialog \"" + c.title + "\" showed " + c.texts);
        // A lower phase means that drive gave up or the dialog did not come back after the
        // refusal.
        need(c.phase == 4, "the dialog was not worked to its end");
        need(c.title == "Email Image", "the dialog's title");
        need(c.texts.find("OK") != std::string::npos && c.texts.find("Cancel") != std::string::npos,
             "its OK and Cancel buttons");
        std::string alert;
        for (const Asked& a : gCheck->answers->asked())
            if (a.kind == AskKind::Alert)
                for (const std::string& line : a.lines) alert += line + " ";
        check_say("the name \"Sun/set\" was answered with: " + alert);
        need(alert.find("cannot hold \"/\"") != std::string::npos, "the refusal's message");
        const std::string args = read_file(bin + "/args"), head = read_file(bin + "/head");
        std::string shown = args;
        for (char& ch : shown)
            if (ch == '\n') ch = ' ';
        check_say("the mail helper was given: " + shown + "and a file beginning" + head);
        // rfind from position 0 tests for a beginning. The name must have gained .jpg, which comes
        // from choosing JPEG.
        need(args.rfind("--attach\n", 0) == 0 && args.find("/Sunset.jpg\n") != std::string::npos,
             "the copy handed on with its name");
        need(args.find("Sun/set") == std::string::npos, "the refused name kept out");
        // ff d8 ff opens a JPEG file; the spaces and the line end are od's.
        need(head == " ff d8 ff\n", "a JPEG copy");
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    } else if (step == kDisplays) {
        Rect screen;
        GetScreenBounds(&screen);
        // With no monitor the rectangle stays empty, and the comparison of right edges fails
        // instead of reading an entry that is not there.
        const Rect monitor = Monitors::instance().getNumber() ? Monitors::instance().getRect(0) : Rect{};
        check_say("the monitor is now " + std::to_string(monitor.right - monitor.left) + " wide, the screen " +
                  std::to_string(screen.right - screen.left) + "; the interface was loaded again " +
                  std::to_string(gLoaded) + " time(s)");
        need(monitor.right == screen.right, "the monitors recomputed");
        need(gLoaded == 1, "the interface rebuilt once");
        need(!Fw::ItemFactory::instance()->roots().empty(), "the framework's windows made again");
        // The old width goes back, and the monitors are recalculated directly with no second
        // notice posted.
        SetScreenSize(short(screen.right + 200), screen.bottom, GetMBarHeight());
        Monitors::instance().recalculate();
    } else if (step == kQuit) {
        check_say(std::string("the quit was ") + (gQuitGranted ? "granted" : "refused") +
                  (gQuitCanQuit ? ", can_quit left set" : ", can_quit left clear"));
        // Three things must hold: the request answered no, can_quit cleared, and the program not
        // marked as done.
        need(!gQuitGranted && !gQuitCanQuit && !gQuitDone, "the quit refused while the movie played");
    }
    return out;
}

void finish() {
    // A check that ends early may leave the timer running, and drive would go on acting on
    // dialogs.
    stop();
    check_finish(*gCheck, kName);
}

const CheckSteps kSteps{"email", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_email_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// True only when the steps ran through to the end with nothing failed.
bool email_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
