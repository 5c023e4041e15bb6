#include "tests/checks/MatchColorCheck.h"

#include <cmath>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "effects/colour/MatchColor.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr UInt32 kBlue = 0x2040C0, kOrange = 0xE08020;

enum { kNew, kPaintFirst, kNewSecond, kPaintSecond, kMatch, kUndo, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the first document is painted blue",
    "File > New made a second document",
    "the second document is painted orange",
    "Match Palette from Effects > Tonal Control, its dialog answered OK, moved the second document's colours to the "
    "first's",
    "Edit > Undo put the second document back",
};

CheckProgress* gCheck = nullptr;
canvas* gFirst = nullptr;

void fill(canvas* doc, UInt32 rgb) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (UInt32& p : row) p = (p & 0xFF000000u) | rgb;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

// The mean colour of the document, channel by channel.
UInt32 mean(canvas* doc) {
    double sum[3] = {0, 0, 0};
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        for (UInt32 p : row)
            for (int c = 0; c < 3; ++c) sum[c] += (p >> (16 - 8 * c)) & 0xFF;
    }
    const double n = double(doc->width) * doc->height;
    UInt32 out = 0;
    for (int c = 0; c < 3; ++c) out |= UInt32(std::lround(sum[c] / n)) << (16 - 8 * c);
    return out;
}

int distance(UInt32 a, UInt32 b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)));
    return d;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
        case kNewSecond:
            if (step == kNewSecond) gFirst = doc;
            if (!check_pick_menu(gCheck->answers, "File", "New...")) check_fail(*gCheck, "match color", "no File menu");
            break;
        case kPaintFirst: fill(doc, kBlue); break;
        case kPaintSecond: fill(doc, kOrange); break;
        case kMatch: {
            // The amounts the sliders would be set to: colour and brightness fully the source's.
            MatchColorParams& p = match_color_params();
            p.CbCr = p.Y = p.intensity = 1.0;
            p.CbCr_std = p.Y_std = 0;
            p.using_item = 1;
            if (!check_pick_menu(gCheck->answers, "Effects", std::vector<std::string>{"Tonal Control", "Match Palette"}))
                check_fail(*gCheck, "match color", "no Effects menu");
            gCheck->answers->PressButton(AskKind::Dialog, 1);
            break;
        }
        case kUndo:
            if (!check_pick_menu(gCheck->answers, "Edit", check_undo_item()))
                check_fail(*gCheck, "match color", "no Edit menu");
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    const UInt32 m = mean(doc);
    const UInt32 shown = grabbed ? check_shown_pixel(screen, doc, doc->width / 2, doc->height / 2, 0xFF000000u) : 0xFF000000u;
    check_say("the current document's mean colour is " + check_hex(m) + ", the screen shows " + check_hex(shown));
    switch (step) {
        case kPaintFirst: need(m == kBlue, "the first document is not blue"); break;
        case kNewSecond: need(doc != gFirst, "no second document is current"); break;
        case kPaintSecond: need(m == kOrange, "the second document is not orange"); break;
        case kMatch: {
            std::string dialog;
            for (const Asked& a : gCheck->answers->asked())
                if (a.kind == AskKind::Dialog && a.title == "Match Color")
                    for (const std::string& l : a.lines) dialog += l + " ";
            check_say("the Match Color dialog showed: " + dialog);
            const UInt32 source = gFirst ? mean(gFirst) : 0;
            check_say("the source's mean is " + check_hex(source) + ", off by " + std::to_string(distance(m, source)) +
                      " from the matched, which was " + std::to_string(distance(kOrange, source)) + " off");
            need(dialog.find("Source") != std::string::npos, "the dialog was not shown");
            need(distance(m, source) <= 6, "the colours did not move to the source's");
            need(check_near(shown, m, 10), "the screen does not show the matched colours");
            need(source == kBlue, "the source document changed");
            break;
        }
        case kUndo: need(m == kOrange, "Undo did not put the orange back"); break;
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "match color"); }

const CheckSteps kSteps{"match", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_match_color_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool match_color_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
