/*
 * Builds a palette from test layouts and works its preset control with injected mouse and key
 * events. install_preset_check_layouts has to run before the framework reads its layouts, since it
 * makes the data sources and points the layout folder at a copy; start_preset_check then hooks the
 * main loop. At the tenth wait run goes through the whole check in one call, each step building on
 * the presets and values the one before left. While the modal dialog holds run up, dialog_step is
 * called repeatedly to work it, and the two share gDialog.
 */
#include "tests/checks/PresetCheck.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/PresetControl.h"
#include "framework/controls/PresetsSerializer.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacCheckBox.h"
#include "framework/mac/MacComboBox.h"
#include "framework/mac/MacGroup.h"
#include "framework/mac/MacPalette.h"
#include "framework/mac/MacSlider.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace {

namespace Fw = Vexlo::Lumivar::Framework;
namespace Mac = Vexlo::Lumivar::Framework::Mac;

// What the check's layout binds to; they live as long as the program.
struct PresetSources {
    Fw::DataSource<std::wstring> current{"preset-check-current", std::wstring(), false};
    // Sizes are held as the number times 65536, so 10 is 655360 and the 30 used later is 1966080.
    Fw::DataSource<long> size{"preset-check-size", 10 * 65536, false};
    Fw::DataSource<long> opacity{"preset-check-opacity", 32768, false};
    Fw::DataSource<bool> wet{"preset-check-wet", false, false};
};

struct Check {
    std::string layouts, shots;
    PresetSources* sources = nullptr;
    int waits = 0;
    bool passed = true;
    bool done = false;
    std::unique_ptr<DialogAnswerer> answers;
};
Check* gCheck = nullptr;

// Marks the check as failed but does not stop it, so the steps after it still run and report.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("preset check: " + why);
}

// The sentence is written to be true on success; on failure it is said with "not " before it and
// again as the reason.
void expect(bool ok, const std::string& seen) {
    check_say(std::string(ok ? "" : "not ") + seen + ".");
    if (!ok) fail("not seen: " + seen);
}

void grab(const std::string& name) {
    if (!GrabScreenToPNG(gCheck->shots + "/" + name + ".png"))
        fail("the screen could not be grabbed for " + name);
}

// Runs the input waiting, then the ticks given, the windows' updates drawn.
void run_ticks(UInt32 ticks) {
    // Makes one pass more than there are delays: run_ticks(2) handles events three times with two
    // single-tick delays between, so what arrives during the last delay is still handled.
    for (UInt32 i = 0; i <= ticks; ++i) {
        EventRecord e;
        // The empty mask asks for no event; the call is there for the input that is handled while
        // it runs.
        GetNextEvent(0, &e);
        // The limit of 50 keeps a window that asks for updates again and again from holding the
        // pass up.
        for (int n = 0; n < 50 && GetNextEvent(updateMask, &e); ++n) {
            // The pair clears the window's update region. Without it the same update event would
            // come back at the next call.
            BeginUpdate(reinterpret_cast<WindowRef>(e.message));
            EndUpdate(reinterpret_cast<WindowRef>(e.message));
        }
        if (i < ticks) Delay(1, nullptr);
    }
}

::Rect content_of(WindowRef w) {
    ::Rect r{0, 0, 0, 0};
    GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
}

// The global point at the middle of a control of a window.
::Point middle_of(WindowRef w, ControlRef c) {
    ::Rect b{0, 0, 0, 0};
    GetControlBounds(c, &b);
    const ::Rect content = content_of(w);
    // The control's bounds count from the window's content corner, so that corner is added. With
    // the content's top at 100 and a control from 10 to 30, the vertical middle is 120.
    return ::Point{short(content.top + (b.top + b.bottom) / 2),
                   short(content.left + (b.left + b.right) / 2)};
}

void click_at(::Point at) {
    // The injected mouse takes the horizontal part first, the reverse of the order in a Point.
    InjectMouse(kEventMouseDown, at.h, at.v);
    InjectMouse(kEventMouseUp, at.h, at.v);
}

std::string title_of(ControlRef c) {
    Str255 t;
    GetControlTitle(c, t);
    // A Pascal string: its length is in byte 0 and its text starts at byte 1.
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

// Knows just the letters of the names typed here, "Dry" and "Wet". The default 0 is itself the
// code of the A key, so a new name needs its letters added.
UInt8 key_code(char c) {
    switch (c) {
        case 'W': case 'w': return kVK_ANSI_W;
        case 'e': return kVK_ANSI_E;
        case 't': return kVK_ANSI_T;
        case 'D': case 'd': return kVK_ANSI_D;
        case 'r': return kVK_ANSI_R;
        case 'y': return kVK_ANSI_Y;
        default: return 0;
    }
}

// A name typed as the keyboard types it, then Return.
void type_name(const std::string& name) {
    for (char c : name) {
        const UInt32 mods = (c >= 'A' && c <= 'Z') ? shiftKey : 0;
        InjectKey(key_code(c), UInt32(UInt8(c)), mods, true);
        InjectKey(key_code(c), UInt32(UInt8(c)), mods, false);
    }
    InjectKey(kVK_Return, 13, 0, true);
    InjectKey(kVK_Return, 13, 0, false);
}

// The user inside the "Add Preset" dialog's modal loop, from the window system's own event
// handling: once the dialog shows it is grabbed and read, the name typed and committed, and the
// button pressed; a dialog that never shows or never ends is given up.
struct InDialog {
    std::string name;
    bool ok = true;
    bool alertExpected = false;
    std::string grabName;
    int calls = 0;
    int stage = 0;
    std::vector<std::string> shown;  // the window's title, then its controls' texts
    std::wstring typed;              // the name source once the name was committed
    bool ended = false;
};
InDialog gDialog;

Fw::DataSource<std::wstring>* name_source() {
    // Gives null when no source of that name is registered or it holds another type, so callers
    // test the result.
    return dynamic_cast<Fw::DataSource<std::wstring>*>(
        Fw::DataSourceRegistry::instance()->find("Add-Preset-Name"));
}

// One firing of the repeated step; returning false ends the repetition. Each firing does at most
// one stage, so that the dialog can handle the injected events between two of them.
bool dialog_step() {
    InDialog& d = gDialog;
    WindowRef w = GetModalLoopWindow();
    // Past 200 firings the modal loop is ended from here; otherwise a dialog that does not close
    // would keep run waiting inside it.
    if (++d.calls > 200) {
        if (w) QuitAppModalLoopForWindow(w);
        return false;
    }
    // Without a visible dialog the repetition goes on only in stage 0, when it may still open.
    // Later it means that the dialog has closed.
    if (!w || !IsWindowVisible(w)) return d.stage == 0;
    if (d.stage == 0) {
        Str255 title;
        GetWTitle(w, title);
        d.shown.push_back(std::string(reinterpret_cast<const char*>(title + 1), title[0]));
        // Control indexes start at 1. With the title put first, shown[0] is the window's title and
        // shown[1] the first control's text.
        for (UInt16 i = 1; i <= CountControls(w); ++i)
            d.shown.push_back(title_of(GetIndexedControl(w, i)));
        type_name(d.name);
        d.stage = 1;
        return true;
    }
    if (d.stage == 1) {
        if (Fw::DataSource<std::wstring>* s = name_source()) d.typed = s->getValue();
        // A loaded machine may not have taken every typed key yet: a few firings more.
        if (d.typed != std::wstring(d.name.begin(), d.name.end()) && d.calls < 100) return true;
        if (!d.grabName.empty()) grab(d.grabName);
        // The buttons are the dialog's first controls: OK, then Cancel.
        ControlRef button = GetIndexedControl(w, d.ok ? 1 : 2);
        // The answer has to be in place before the click, because the alert comes up while that
        // click is being handled.
        if (d.alertExpected) {
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->PressButton(AskKind::Alert, 1);
        }
        if (button) click_at(middle_of(w, button));
        d.stage = 2;
        return true;
    }
    d.ended = true;
    return true;
}

// Clicks the add button and works the dialog that opens; whether it opened and ended.
bool add_through_dialog(Fw::PresetControl* control, WindowRef palette, const std::string& name,
                        bool ok, bool alertExpected, const std::string& grabName) {
    // Starts from a fresh state, so that no stage, text or count of the dialog before is taken for
    // this one's.
    gDialog = InDialog{};
    gDialog.name = name;
    gDialog.ok = ok;
    gDialog.alertExpected = alertExpected;
    gDialog.grabName = grabName;
    auto* add = dynamic_cast<Mac::Button*>(control->getAddButton());
    if (!add || !add->getControlRef()) return false;
    // Set going before the click: the modal loop runs inside run_ticks below, which does not
    // return until the dialog has ended.
    RepeatFromWindowSystem(dialog_step, 40);
    click_at(middle_of(palette, add->getControlRef()));
    run_ticks(2);
    // The step stops itself once the loop has gone.
    gDialog.calls = 1000;
    return gDialog.stage == 2 && !GetModalLoopWindow();
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    // The first text gets a quote mark and the later ones a comma too: OK and Cancel become "OK",
    // "Cancel".
    for (const std::string& t : texts) all += (all.empty() ? "\"" : ", \"") + t + "\"";
    return all;
}

std::vector<std::wstring> stored_names() {
    std::vector<std::wstring> names;
    // Asks the serializer anew at each call, so lists taken before and after a step can be
    // compared.
    Fw::PresetsSerializer::Instance("preset-check")->GetPresetListNames(&names);
    return names;
}

bool holds(const std::vector<std::wstring>& names, const std::wstring& name) {
    for (const std::wstring& n : names)
        if (n == name) return true;
    return false;
}

void finish() {
    // Set on every way out of run, and at_wait looks at it, so the check is run once.
    gCheck->done = true;
    check_finish("preset", gCheck->passed, gCheck->answers);
}

void run() {
    PresetSources* s = gCheck->sources;
    Mac::Palette* palette = nullptr;
    // Takes the first root that is a palette. When none is, the last failed cast leaves the
    // pointer null for the test below.
    for (Fw::IFrameworkObject* root : Fw::ItemFactory::instance()->roots())
        if ((palette = dynamic_cast<Mac::Palette*>(root))) break;
    Fw::PresetControl* control = Fw::g_PresetControl;
    Mac::Group* box = nullptr;
    std::vector<Mac::Slider*> sliders;
    Mac::CheckBox* wetBox = nullptr;
    if (palette)
        for (Fw::IFrameworkObject* child : palette->getChildren())
            if (auto* g = dynamic_cast<Mac::Group*>(child); g && g->hasBorder()) {
                box = g;
                for (Fw::IFrameworkObject* inner : g->getChildren()) {
                    if (auto* slider = dynamic_cast<Mac::Slider*>(inner)) sliders.push_back(slider);
                    if (auto* c = dynamic_cast<Mac::CheckBox*>(inner)) wetBox = c;
                }
            }
    auto* combo = control ? dynamic_cast<Mac::ComboBox*>(control->getComboBox()) : nullptr;
    WindowRef w = palette ? palette->getWindowRef() : nullptr;
    // The steps below use these pointers without asking again, so a missing one ends the check
    // here.
    if (!w || !control || !combo || !box || !box->getControlRef() || sliders.size() != 2 ||
        !wetBox || !control->getLabel()) {
        fail("no palette of a preset control, a bordered group, two sliders and a check box was "
             "built from the layout folder");
        return finish();
    }
    const ::Rect content = content_of(w);
    check_say("the palette shows at (" + std::to_string(content.left) + ", " +
              std::to_string(content.top) + ") with a preset control, two sliders and a check box "
              "of one preset group.");
    run_ticks(2);
    grab("start");

    // Every text the palette shows.
    {
        const std::string caption = w_to_utf8(control->getLabel()->getCaption());
        const std::string addTip = w_to_utf8(control->getAddButton()->getTooltip());
        const std::string deleteTip = w_to_utf8(control->getDeleteButton()->getTooltip());
        expect(caption == "Preset:" && addTip == "Add a preset of the present settings" &&
                   deleteTip == "Delete the selected preset" &&
                   w_to_utf8(sliders[0]->getCaption()) == "Size" &&
                   w_to_utf8(wetBox->getCaption()) == "Wet",
               "the palette reads \"" + caption + "\" before its preset list, its buttons' tags \"" +
                   addTip + "\" and \"" + deleteTip + "\", and its controls \"Size\", \"Opacity\" "
                   "and \"Wet\"");
    }

    // The bordered group's box is drawn around its children.
    {
        ScreenPixels screen;
        ::Rect b{0, 0, 0, 0}, slider{0, 0, 0, 0};
        GetControlBounds(box->getControlRef(), &b);
        GetControlBounds(sliders[0]->getControlRef(), &slider);
        // Looks at the box's left edge halfway down, in screen coordinates. The position is tested
        // against the grabbed picture before a pixel is read.
        const int v = content.top + (b.top + b.bottom) / 2, left = content.left + b.left;
        const bool grabbed = GrabScreen(&screen) && left >= 0 && left < screen.width &&
                             v >= 0 && v < screen.height;
        // The mask drops the top byte and keeps the 24 bits of colour. The edge has to be the grey
        // 0x909090, and the pixel four further in has to differ from it, which a plain filled area
        // would not satisfy.
        const UInt32 edge = grabbed ? screen.at(left, v) & 0xFFFFFF : 0;
        const UInt32 inside = grabbed ? screen.at(left + 4, v) & 0xFFFFFF : 0;
        expect(grabbed && edge == 0x909090 && inside != edge && b.left < slider.left &&
                   b.right > slider.right && b.top < slider.top,
               "the bordered group draws its box around its sliders and check box");
    }

    // Cancel: the name typed and committed inside the dialog is put back.
    {
        // Set before any preset is added: "Wet" below stores this 30, and the drag and the pick
        // after it are measured against it.
        s->size = 30 * 65536;
        const bool ran = add_through_dialog(control, w, "Dry", false, false, "add-preset-dialog");
        const Fw::DataSource<std::wstring>* name = name_source();
        // Five texts are the title and at least four controls. The name source has to be empty
        // again although "Dry" had reached it while the dialog was open.
        expect(ran && gDialog.shown.size() >= 5 && gDialog.shown[0] == "Add Preset" &&
                   gDialog.typed == L"Dry" && name && name->getValue().empty() &&
                   !holds(stored_names(), L"Dry"),
               "a click on the add button opens " + joined(gDialog.shown) + "; \"" +
                   w_to_utf8(gDialog.typed) + "\" typed there is put back when Cancel ends it, "
                   "and no preset is added");
    }

    // OK: the preset is added, listed and chosen, holding the values.
    {
        const bool ran = add_through_dialog(control, w, "Wet", true, false, "");
        run_ticks(2);
        grab("added");
        // The list must hold "Wet" and nothing else, so the check needs to start with no presets
        // stored for its group.
        expect(ran && gDialog.typed == L"Wet" && holds(stored_names(), L"Wet") &&
                   s->current.getValue() == L"Wet" && combo->getSelectedLabel() == L"Wet" &&
                   combo->getItems() == std::vector<std::wstring>{L"Wet"},
               "typing \"Wet\" and OK keep the name: the preset list shows " +
                   (combo->getItems().empty() ? std::string("nothing") : w_to_utf8(combo->getItems()[0])) +
                   " chosen");
    }

    // A slider dragged: the modified preset is made and shown.
    {
        ControlRef c = sliders[0]->getControlRef();
        ::Rect b{0, 0, 0, 0};
        GetControlBounds(c, &b);
        const short v = short(content.top + (b.top + b.bottom) / 2);
        // Pressed 20 pixels in from the slider's left end and let go 30 before its right end, with
        // a drag between, so that the value moves off the stored 30.
        InjectMouse(kEventMouseDown, short(content.left + b.left + 20), v);
        InjectMouse(kEventMouseDragged, short(content.left + b.right - 30), v);
        InjectMouse(kEventMouseUp, short(content.left + b.right - 30), v);
        run_ticks(2);
        grab("modified");
        expect(s->size.getValue() != 30 * 65536 &&
                   combo->getSelectedLabel() == L"Wet (modified)" && control->isModifiedShown(),
               "dragging the size slider shows the preset \"" +
                   w_to_utf8(combo->getSelectedLabel()) + "\"");
    }

    // A pick of the stored preset lets the modified one go and applies it.
    {
        gCheck->answers = std::make_unique<DialogAnswerer>();
        // The pick is prepared before the click, as the pop-up asks for its answer while the click
        // is being handled.
        gCheck->answers->PickPopUpItem({"Wet"});
        click_at(middle_of(w, combo->getControlRef()));
        run_ticks(2);
        grab("applied");
        expect(s->size.getValue() == 30 * 65536 && combo->getSelectedLabel() == L"Wet" &&
                   !holds(stored_names(), L"Wet (modified)") &&
                   gCheck->answers->failures().empty(),
               "picking \"Wet\" in the preset list sets the size back to 30 and lets the "
               "modified preset go");
        // Cleared so that an answerer found after the next dialog can only be the one dialog_step
        // made for the alert.
        gCheck->answers.reset();
    }

    // A taken name: stop alert 604, answered, and nothing stored.
    {
        // The whole list is kept for comparing: looking for "Wet" alone would not show a second
        // entry of that name.
        const std::vector<std::wstring> before = stored_names();
        const bool ran = add_through_dialog(control, w, "Wet", true, true, "");
        std::string alert;
        if (gCheck->answers && !gCheck->answers->asked().empty())
            for (const std::string& line : gCheck->answers->asked()[0].lines) alert += line + " ";
        expect(ran && gCheck->answers && gCheck->answers->failures().empty() &&
                   alert.find("A preset of that name exists already") != std::string::npos &&
                   stored_names() == before,
               "adding \"Wet\" again shows the stop alert " + alert + "and stores nothing");
        gCheck->answers.reset();
    }
    finish();
}

void at_wait(const EventRecord&) {
    // A few waits first, so that the windows are drawn.
    if (gCheck->done || ++gCheck->waits < 10) return;
    run();
}

}  // namespace

void install_preset_check_layouts(const std::string& layouts, const std::string& shots) {
    // Static, because the main loop's observer and the layout service go on using them after this
    // function has returned.
    static Check check;
    static PresetSources sources;
    check.sources = &sources;
    check.shots = shots;
    check.layouts = shots + "/layouts";
    gCheck = &check;
    // The layout files given, with the program's own preset pictures beside them.
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(check.layouts + "/Images", ec);
    // With the error code given, a folder that cannot be read yields no entries instead of
    // throwing. The copies' errors are not reported here either; missing layouts show up when run
    // finds no palette.
    for (const auto& entry : fs::directory_iterator(layouts, ec))
        if (entry.path().extension() == ".xml")
            fs::copy_file(entry.path(), check.layouts + "/" + entry.path().filename().string(),
                          fs::copy_options::overwrite_existing, ec);
    fs::copy(ContentsManager::GetInstance().GetInstallFolder() + "/Interface/Images/Presets",
             check.layouts + "/Images/Presets",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    // Starts from the services in use and replaces just the layout folder, so the others stay as
    // they were.
    Fw::FrameworkServices services = Fw::framework_services();
    services.layout_folder = [](FSRef* folder) {
        // snprintf returns the length the whole path needs without its closing null. A length
        // equal to the array's size means it was cut short, so only a smaller one counts as
        // success.
        return std::snprintf(folder->path, sizeof folder->path, "%s", gCheck->layouts.c_str()) <
               int(sizeof folder->path);
    };
    Fw::install_framework_services(&services);
}

void start_preset_check() {
    // Without the installing call there is no check to run, and the main loop is left alone.
    if (gCheck) SetMainLoopWaitObserver(at_wait);
}

bool preset_check_started() { return gCheck != nullptr; }
// passed starts out true, so done is needed to tell a finished check from one that has not run.
bool preset_check_passed() { return gCheck && gCheck->passed && gCheck->done; }
