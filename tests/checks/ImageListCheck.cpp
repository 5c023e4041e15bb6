/*
 * Drives the framework's image list and file dialogs inside the running program and tests what
 * they show, on data it supplies itself. The install call must come first: it creates the static
 * state and the two data sources and names the layout folder. The start call then hooks the main
 * loop, and on the tenth wait run_check goes through the whole script in one pass. The data
 * sources are the link between the script and the list: the list changes them, or the script does,
 * and expect compares the outcome. One failed expectation marks the whole run as failed but does
 * not stop it.
 */
#include "tests/checks/ImageListCheck.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
#include "framework/data/DataSource.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/items/OptionObjects.h"
#include "framework/mac/FileDialog.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacImageList.h"
#include "framework/mac/MacPalette.h"
#include "platform/cg/CGContext.h"
#include "platform/core/Ticks.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TickClock.h"

namespace {

namespace FW = Vexlo::Lumivar::Framework;
namespace Mac = FW::Mac;
using Promises = std::vector<FW::NativePicturePromise>;

// Picture colours come from the three low bits of the key's last digit, so eight is the most
// entries that still get a colour each.
constexpr int kEntries = 8;

// The layers' pictures: one colour each, counted as they are made.
struct Keeper : FW::NativePicturePromiseKeeper {
    std::wstring getReadableString(const std::wstring& key) override { return L"Picture " + key; }
    // For "layer-5" the digit is 5, binary 101, which gives red 0.9, green 0.3 and blue 0.9. An
    // empty key counts as 0. A row takes 320 bytes, 80 pixels of 4 bytes.
    NativePicture* createPicture(const std::wstring& key) override {
        const int n = key.empty() ? 0 : int(key.back() - L'0');
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        CGContextRef c = CGBitmapContextCreate(nullptr, 80, 80, 8, 320, space,
                                               kCGImageAlphaPremultipliedFirst |
                                                   kCGBitmapByteOrder32Host);
        CGColorSpaceRelease(space);
        CGContextSetRGBFillColor(c, (n & 1) ? 0.9 : 0.2, (n & 2) ? 0.8 : 0.3, (n & 4) ? 0.9 : 0.4,
                                 1);
        CGContextFillRect(c, CGRectMake(0, 0, 80, 80));
        CGImageRef image = CGBitmapContextCreateImage(c);
        CGContextRelease(c);
        NativePicture* picture = FW::picture_from_image(image);
        CGImageRelease(image);
        // Counts pictures, not keys: a picture made a second time for the same key would push the
        // total past what run_check expects.
        ++made;
        return picture;
    }
    int made = 0;
};

// Every promise is given the same keeper by plain pointer, so the keeper has to outlive the list
// returned.
Promises entries(Keeper* keeper, int n) {
    Promises out;
    for (int i = 0; i < n; ++i) out.emplace_back(L"layer-" + std::to_wstring(i), keeper);
    return out;
}

// The keeper stands first so that it is constructed before the promises that are given its address
// and destroyed after them.
struct Sources {
    Keeper keeper;
    FW::DataSource<Promises> layers{"imagelist-check-layers", entries(&keeper, kEntries), false};
    FW::DataSource<TKVStringUTF8> selected{"imagelist-check-selected", TKVStringUTF8(""), false};
};

// A click on a thumbnail selects its key, as a panel's responder does.
struct Select : FW::EventResponder {
    explicit Select(FW::DataSource<TKVStringUTF8>& s) : EventResponder("imagelist-check-select"), source(s) {}
    void onClick(const FW::IEventSender* sender, const FW::IEventArguments*) override {
        // A sender that is not a button, or a button without user data, leaves the selection as it
        // is. The user data is read as a pointer to the wide string of the entry's key.
        const auto* b = dynamic_cast<const FW::Button*>(sender);
        if (b && b->getUserData())
            source = TKVStringUTF8(*static_cast<const std::wstring*>(b->getUserData()));
    }
    FW::DataSource<TKVStringUTF8>& source;
};

// State of the one run; passed starts true and is only ever lowered, so it means something only
// together with done.
struct Check {
    std::string layouts, shots;
    Sources* sources = nullptr;
    int waits = 0;
    bool passed = true;
    bool done = false;
    std::unique_ptr<DialogAnswerer> answers;
};
// Null until the layouts are installed, which is how the other entry points tell whether this
// check was asked for.
Check* gCheck = nullptr;

// The text must read as a true statement of the good outcome, since a failure is reported by
// putting "not " before it.
void expect(bool ok, const std::string& seen) {
    check_say(std::string(ok ? "" : "not ") + seen + ".");
    if (!ok) gCheck->passed = false;
}

void grab(const std::string& name) {
    const std::string png = gCheck->shots + "/" + name + ".png";
    if (!GrabScreenToPNG(png)) expect(false, "the screen grabbed into " + png);
}

// Gives null for a button that is not the Mac kind.
ControlRef control_of(FW::Button* b) {
    auto* mac = dynamic_cast<Mac::Button*>(b);
    return mac ? mac->getControlRef() : nullptr;
}

// Keys joined by single spaces, as in "layer-0 layer-1", so that one string comparison tests both
// the order and the number of entries.
std::string order(const Promises& p) {
    std::string out;
    for (const FW::NativePicturePromise& e : p) out += (out.empty() ? "" : " ") + w_to_utf8(e.getKey());
    return out;
}

// done is set first, so a further main-loop wait returns from at_wait without running the script
// again.
void finish() {
    gCheck->done = true;
    check_finish("image list", gCheck->passed, gCheck->answers);
}

// The open, save and choose-folder dialogs, answered by the script.
void run_file_dialogs() {
    const std::string folder = gCheck->shots + "/files";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Both files hold just the letter x, so sketch.png has to be accepted without its contents
    // being a real picture.
    for (const char* name : {"sketch.png", "notes.txt"}) std::ofstream(folder + "/" + name) << "x";
    const UInt32 png = FOUR_CHAR_CODE("PNGf"), jpeg = FOUR_CHAR_CODE("JPEG");
    FW::FileOpenDialog open;
    open.addType(png);
    open.setDefault(png);
    open.setTitle(L"Open a picture");
    // The refusal needs both signs: the dialog returned false and the answerer noted exactly one
    // failure. That failure is wanted, so it stays in an answerer local to its block and does not
    // count against the run.
    bool refused = false, opened = false;
    {
        DialogAnswerer answers;
        answers.OpenFiles({folder + "/notes.txt"});
        refused = !open.doModal(nullptr) && answers.failures().size() == 1;
    }
    {
        DialogAnswerer answers;
        answers.OpenFiles({folder + "/sketch.png"});
        opened = open.doModal(nullptr) && open.getFileName() == L"sketch.png";
    }
    expect(refused && opened,
           "the open dialog for PNG pictures does not list notes.txt and opens sketch.png");
    FW::FileSaveDialog save;
    save.addType(png);
    save.addType(jpeg);
    save.setDefault(png);
    save.setFileName(L"sketch.png");
    save.setTitle(L"Save the picture as:");
    std::string popup;
    bool saved = false;
    {
        DialogAnswerer answers;
        // The type index counts from 0 in the order of the addType calls, so 1 is JPEG. Picking it
        // has to change the file name's ending from .png to .jpg and the dialog's default type
        // with it.
        answers.SaveAsType(1, folder);
        saved = save.doModal(nullptr);
        // The pop-up's line is taken from the first dialog asked. If none was asked, popup stays
        // empty and the expectation below fails.
        if (!answers.asked().empty())
            for (const std::string& line : answers.asked()[0].lines)
                if (line.rfind("pop-up", 0) == 0) popup = line;
    }
    expect(saved && save.getFileName() == L"sketch.jpg" && save.getDefault() == jpeg &&
               popup == "pop-up PNG picture | JPEG picture",
           "the save dialog offers \"" + popup + "\" and, JPEG picked, saves sketch.png as " +
               w_to_utf8(save.getFileName()));
    FW::ChooseFolderDialog choose;
    bool chose = false;
    {
        DialogAnswerer answers;
        answers.Cancel(AskKind::ChooseFolder);
        chose = choose.doModal(nullptr);
    }
    expect(!chose && choose.getLocation().empty(),
           "a cancelled choice of a folder is reported as cancelled");
}

void run_check() {
    // The list is looked for among the direct children of the root palettes; if there were
    // several, the last one found would be used.
    Sources& s = *gCheck->sources;
    Mac::ImageListControl* list = nullptr;
    for (FW::IFrameworkObject* root : FW::ItemFactory::instance()->roots())
        if (auto* p = dynamic_cast<Mac::Palette*>(root))
            for (FW::IFrameworkObject* child : p->getChildren())
                if (auto* l = dynamic_cast<Mac::ImageListControl*>(child)) list = l;
    // Everything below uses the list and both buttons without testing them again, so the run ends
    // here as failed when one is absent.
    if (!list || list->getThumbnails().size() != size_t(kEntries) || !list->getBackButton() ||
        !list->getForwardButton()) {
        expect(false, "a palette of an image list of eight promised pictures, built from the "
                      "layout folder");
        return finish();
    }
    // The tick clock is held at the present count, and time is then moved on by check_run_ticks,
    // so each gesture gets a known number of ticks.
    TestSetTickCount(TickCount());
    check_run_ticks(2);
    FW::Button *back = list->getBackButton(), *forward = list->getForwardButton();
    // layer-3 is the first entry out of view, so its picture having no holders shows that the list
    // does not take pictures ahead of need.
    expect(s.keeper.made == 3 && s.keeper.holders(L"layer-3") == 0 && list->getDrawnCount() == 3 &&
               !back->isEnabled() && forward->isEnabled(),
           "the image list shows 3 of its " + std::to_string(kEntries) +
               " entries, only their pictures made, its back button disabled and its forward "
               "button enabled");
    expect(FW::option_switches().ghost_debug, "the ghost-debug element turned its switch on");
    grab("list-start");

    // A click on the second thumbnail selects it.
    check_click(check_control_centre(control_of(list->getThumbnails()[1])));
    check_run_ticks(2);
    expect(std::string(s.selected.getValue().StrGet()) == "layer-1",
           "a click on the second thumbnail (\"" +
               w_to_utf8(list->getThumbnails()[1]->getTooltip()) + "\") selects layer-1");
    grab("list-selected");

    // The scroll buttons page to the end and back, disabled there.
    for (int i = 0; i < kEntries; ++i) {
        check_click(check_control_centre(control_of(forward)));
        check_run_ticks(1);
    }
    // The end position and button states are read now because the loop below pages the list back
    // to the start.
    const long atEnd = list->getFirstInView();
    const bool endDisabled = !forward->isEnabled() && back->isEnabled();
    grab("list-end");
    for (int i = 0; i < kEntries; ++i) {
        check_click(check_control_centre(control_of(back)));
        check_run_ticks(1);
    }
    // made equal to 8 after the way there and back also shows that no picture was made twice.
    expect(atEnd == kEntries - 3 && endDisabled && list->getFirstInView() == 0 &&
               !back->isEnabled() && forward->isEnabled() && s.keeper.made == kEntries,
           "the forward button pages to entry " + std::to_string(atEnd) +
               " and is disabled there, the back button back to 0, each picture made when first "
               "shown");

    // A drag of the first thumbnail onto the third moves it there.
    {
        const ::Point from = check_control_centre(control_of(list->getThumbnails()[0]));
        const ::Point to = check_control_centre(control_of(list->getThumbnails()[2]));
        // The drag is given in steps, with a first move of 12 pixels while the button is down,
        // then half the way, then the target. The button is released where the last move ended.
        InjectMouse(kEventMouseDown, from.h, from.v);
        InjectMouse(kEventMouseDragged, from.h, short(from.v + 12));
        InjectMouse(kEventMouseDragged, to.h, short((from.v + to.v) / 2));
        InjectMouse(kEventMouseDragged, to.h, to.v);
        InjectMouse(kEventMouseUp, to.h, to.v);
        check_run_ticks(3);
        const std::string now = order(s.layers.getValue());
        // layer-0 leaves place 0 and lands at place 2, so the two entries it passed move up one: 0
        // 1 2 becomes 1 2 0, and the rest keep their places.
        expect(now == "layer-1 layer-2 layer-0 layer-3 layer-4 layer-5 layer-6 layer-7",
               "a drag of the first thumbnail onto the third leaves the source in the order " + now);
        grab("list-dragged");
    }

    // Scrolled to the end, entries removed: the view stays within those left.
    for (int i = 0; i < kEntries; ++i) list->scrollForward();
    s.layers = entries(&s.keeper, 4);
    check_run_ticks(2);
    // Four entries with three in view leave 1 as the furthest start, so the view has to be pulled
    // back from 5 to 1.
    expect(list->getFirstInView() == 1 && list->getDrawnCount() == 3 && !forward->isEnabled(),
           "with 4 entries left the view starts at entry " +
               std::to_string(list->getFirstInView()) + " and shows " +
               std::to_string(list->getDrawnCount()));
    grab("list-removed");
    run_file_dialogs();
    finish();
}

void at_wait(const EventRecord&) {
    // The first nine waits pass untouched and the tenth runs the script.
    if (gCheck->done || ++gCheck->waits < 10) return;
    run_check();
}

}  // namespace

void install_image_list_check_layouts(const std::string& layouts, const std::string& shots) {
    // The statics outlive this call because the framework and the wait observer go on using them.
    // select follows sources since it keeps a reference to the selected source.
    static Check check;
    static Sources sources;
    static Select select(sources.selected);
    check.layouts = layouts;
    check.shots = shots;
    check.sources = &sources;
    gCheck = &check;
    std::error_code ec;
    // An error here is not reported at once; a folder that could not be made shows up later as a
    // failed screen grab.
    std::filesystem::create_directories(shots, ec);
    check_use_layout_folder(layouts);
}

void start_image_list_check() {
    // Does nothing when the layouts were not installed.
    if (gCheck) SetMainLoopWaitObserver(at_wait);
}

bool image_list_check_started() { return gCheck != nullptr; }
// done is required as well, because passed is true from the start and a run cut short would
// otherwise count as a success.
bool image_list_check_passed() { return gCheck && gCheck->passed && gCheck->done; }
