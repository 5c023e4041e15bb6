#include "tests/checks/ColorSetCheck.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/table/CommandTable.h"
#include "palettes/panels/ColorSets.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr const char* kName = "color set";
constexpr UInt32 kAdded = 0x3366CC;

std::string gFolder;
bool gPassed = false;
std::unique_ptr<DialogAnswerer> gAnswers;

void fail(const std::string& why) {
    check_say(std::string(kName) + " check: " + why);
    gPassed = false;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string describe() {
    const SInt16 n = colors_in_current_set();
    const ColorSetLayout& l = color_set_layout();
    std::string text = std::to_string(n) + " colours in " + std::to_string(l.rows) + " x " + std::to_string(l.cols);
    if (n > 0)
        text += ", the first " + check_hex(color_set_color(0)) + " \"" + color_set_name(0) + "\", the last " +
                check_hex(color_set_color(SInt16(n - 1)));
    return text;
}

void run_command(const char* name) { execute_command(name, CMDParams(0, 0, true)); }

void first_run() {
    const std::string picked = gFolder + "/picked colours.txt", saved = gFolder + "/saved colours.txt",
                      more = gFolder + "/more colours.txt";
    std::ofstream(picked, std::ios::binary) << "ROWS 1\nCOLS 3\nR:255,G:0,B:0 Red\nR:0,G:255,B:0 Green\n"
                                               "R:0,G:0,B:255 AR:9,AG:9,AB:9 Blue\n";
    std::ofstream(more, std::ios::binary) << "ROWS 9\nR:16,G:32,B:48 Dusk\nR:64,G:80,B:96 Slate\n";
    gAnswers = std::make_unique<DialogAnswerer>();
    gAnswers->OpenFiles({picked});
    run_command("MenuColorSetPal|Open_Color_Set");
    if (colors_in_current_set() != 3 || color_set_name(2) != "Blue")
        return fail("the file opened through the dialog is not the set: " + describe());
    check_say("opened through the open dialog: " + describe());
    if (read_text(color_set_default_path()) != color_set_text())
        return fail("the default file does not hold the set opened");
    check_say("the default file holds the set opened");
    gAnswers->SaveAs(saved);
    run_command("MenuColorSetPal|Save_Color_Set");
    ParsedColorSet back;
    const std::string text = read_text(saved);
    if (parse_color_set_text(text.data(), text.size(), &back).error != ColorSetTextError::None ||
        back.entries.size() != 3 || back.entries[0].color != 0xFF0000 || back.entries[2].name != "Blue")
        return fail("the file saved through the save dialog does not read back as the set");
    check_say("saved through the save dialog and read back: 3 colours, the last \"Blue\"");
    gAnswers->OpenFiles({more});
    run_command("MenuColorSetPal|Append_Color_Set");
    if (colors_in_current_set() != 5 || long(color_set_layout().rows) * color_set_layout().cols < 5)
        return fail("the appended file did not add its colours where they show: " + describe());
    check_say("appended through the open dialog: " + describe());
    if (!add_color_to_color_set(kAdded)) return fail("a colour could not be added");
    check_say("added " + check_hex(kAdded) + ": " + describe() + ", changed");
    for (const std::string& f : gAnswers->failures()) fail(f);
    if (gAnswers->pending()) fail("answers were left unused");
}

void again_run() {
    if (colors_in_current_set() != 6 || color_set_color(5) != kAdded || color_set_name(3) != "Dusk")
        return fail("the set changed in the last run is not back: " + describe());
    check_say("the changed set came back at the start");
}

void at_wait(const EventRecord&) {
    SetMainLoopWaitObserver(nullptr);
    gPassed = true;
    std::error_code ec;
    const bool again = std::filesystem::exists(gFolder + "/picked colours.txt", ec);
    check_say(std::string(again ? "again" : "first") + " run, the set at start: " + describe());
    if (again) again_run();
    else first_run();
    check_finish(kName, gPassed, gAnswers);
}

}  // namespace

void start_color_set_check(const std::string& folder) {
    gFolder = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    SetMainLoopWaitObserver(at_wait);
}

bool color_set_check_passed() { return gPassed; }
