/*
 * Prints a small patterned document through the real Print dialog in several ways, saves it as PDF
 * and EPS, and compares the rendered results with the painted pixels kept in gPixels. run picks
 * the menu item and queues the dialog's answers; unseen reads back what the dialogs showed,
 * fetches the job from a private CUPS queue and renders it. Some steps rely on settings left by
 * earlier ones, so their order matters. A second, two-step check at the end covers the program
 * running without its print-dialog module.
 */
#include "tests/checks/PrintingCheck.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "effects/tonal/Separations.h"
#include "fileio/formats/EPSSettings.h"
#include "fileio/formats/TIFFReading.h"
#include "fileio/print/EPSExport.h"
#include "fileio/print/EPSOptions.h"
#include "fileio/print/Printing.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/PrintRendering.h"
#include "tests/PrivateCups.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr const char* kName = "printing";
// Small enough to fit the page unscaled, so a rendered page can be compared with the picture pixel
// by pixel.
constexpr short kWidth = 120, kHeight = 90;
// The largest difference accepted in a sample between a rendered page and the expected picture.
constexpr int kTolerance = 6;

// The first showing has to come before any print type is chosen, and the restored one directly
// after the separations whose choice it expects back.
enum {
    kNew,
    kPaint,
    kPageSetup,
    kFirstShowing,
    kComposite,
    kGrey,
    kSeparations,
    kRestored,
    kPDF,
    kNoQueue,
    kSaveEPS,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a pattern is painted",
    "File > Page Setup... was answered with A4 paper",
    "File > Print... showed the program's tab and printed what it first offers",
    "File > Print... printed the composite to the test queue",
    "File > Print... printed grey to the test queue",
    "File > Print... printed separations to the test queue",
    "File > Print... printed the restored choice with the tab never shown",
    "File > Print... saved the job as a PDF",
    "File > Print... to a queue that does not exist",
    "File > Save As... an EPS file showed its options and wrote the set with a preview",
};

CheckProgress* gCheck = nullptr;
// Created when the check starts and destroyed in finish. Without a running server the dialogs are
// still checked, but the queued jobs are not.
std::unique_ptr<PrivateCups> gCups;
// The words painted into the document, row by row; each comparison starts from these and not from
// the document.
std::vector<UInt32> gPixels;

// The channels climb at different rates and wrap at 256, so a shifted or swapped picture shows up.
// For x = 10, y = 20 the values are 20, 60 and 150, giving 0x143C96.
UInt32 pattern(int x, int y) {
    return UInt32((x * 2) & 255) << 16 | UInt32((y * 3) & 255) << 8 | UInt32(((x + y) * 5) & 255);
}

// Answers the program's tab with a print type and no scaling, so the picture is printed at its own
// size.
void answer_print(short type, const std::string& destination) {
    check_pick(*gCheck, kName, "File", "Print...");
    gCheck->answers->AnswerPrint(
        {{kPrintTypeKey, std::to_string(type)}, {kSizeToFitKey, "false"}, {"destination", destination}});
}

// The fallback name keeps the dialog steps going when no private server could be started; unseen
// then leaves the job itself unchecked.
std::string queue() { return gCups && gCups->started() ? "printer:" + gCups->queue() : "printer:lumivar-test"; }

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            // The size is offered before the menu pick that opens the New dialog.
            check_offer_new_size(kWidth, kHeight);
            check_pick(*gCheck, kName, "File", "New...");
            break;
        case kPaint: {
            std::vector<UInt32> row(size_t(doc->width));
            // Sized afresh from the document, so nothing of an earlier painting remains.
            gPixels.assign(size_t(doc->width) * size_t(doc->height), 0);
            for (short y = 0; y < doc->height; ++y) {
                for (short x = 0; x < doc->width; ++x) row[size_t(x)] = 0xFF000000u | pattern(x, y);
                RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
                for (short x = 0; x < doc->width; ++x) gPixels[size_t(y) * size_t(doc->width) + size_t(x)] = row[size_t(x)];
            }
            doc->Invalidate();
            break;
        }
        case kPageSetup:
            check_pick(*gCheck, kName, "File", "Page Setup...");
            gCheck->answers->AnswerPrint({{"paper", "A4"}});
            break;
        case kFirstShowing:
            // Nothing chosen: what the panel first offers is what prints.
            check_pick(*gCheck, kName, "File", "Print...");
            gCheck->answers->AnswerPrint({{"destination", queue()}}, gCheck->folder + "/print-dialog.png");
            break;
        case kComposite:
            // In these answers type 2 is the composite, 4 is grey and 3 is separations.
            answer_print(2, queue());
            break;
        case kGrey:
            answer_print(4, queue());
            break;
        case kSeparations:
            answer_print(3, queue());
            break;
        case kRestored:
            check_pick(*gCheck, kName, "File", "Print...");
            // No type is given here, so the job shows whether the separations of the step before
            // were remembered.
            gCheck->answers->AnswerPrint({{"destination", queue()}});
            break;
        case kPDF:
            answer_print(2, "file:" + gCheck->folder + "/saved.pdf");
            break;
        case kNoQueue:
            answer_print(2, "printer:no-such-queue");
            // A second answer is queued for the alert that follows when the job cannot be handed
            // over.
            gCheck->answers->PressButton(AskKind::Alert, 1);
            break;
        case kSaveEPS:
            check_pick(*gCheck, kName, "File", "Save As...");
            // Hexadecimal data and a grey composite.
            // EPS is the type pop-up's tenth entry; the name is the one the dialog then shows.
            gCheck->answers->SaveAsType(9, gCheck->folder + "/")
                .Then(TypedAnswer({}, 1, {kEPSHexItem, kEPSGreyItem}));
            break;
        default:
            break;
    }
}

// The document's top-left corner on the page, in points from the paper's corner.
void corner(canvas* doc, short type, PageLayout* L, int* x, int* y) {
    short why = 0;
    layout_page(doc, print_page_format(), type, false, true, L, &why);
    *x = int(print_page_format()->margin) + L->xoff;
    *y = int(print_page_format()->margin) + L->yoff;
}

// Joins the dialogs asked so far into one text, such as "Print" (accepted); followed by the lines
// it showed. A find that must return 0 therefore tests the first dialog.
std::string asked_dialog() {
    std::string out;
    for (const Asked& a : gCheck->answers->asked())
        if (a.kind == AskKind::Dialog) {
            out += "\"" + a.title + "\" (" + a.outcome + ")";
            for (const std::string& line : a.lines) out += "; " + line;
        }
    return out;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Making and painting the document have nothing to examine here; the later comparisons would
    // show a wrong picture.
    if (step < kPageSetup) return out;
    // Answers that could not be given are reported first, since they usually explain the failures
    // after them.
    for (const std::string& f : gCheck->answers->failures()) need(false, f);
    const std::string dialog = asked_dialog();
    if (step == kPageSetup) {
        check_say("the dialog " + dialog);
        need(dialog.find("\"Page Setup\" (accepted)") == 0, "the Page Setup dialog answered");
        // A4 is 595.28 points wide, and the cast drops the fraction.
        need(int(print_page_format()->paper_width) == 595, "A4 paper kept");
        GrabScreenToPNG(png);
        return out;
    }
    if (step == kNoQueue) {
        std::string alert;
        for (const Asked& a : gCheck->answers->asked())
            if (a.kind == AskKind::Alert)
                for (const std::string& line : a.lines) alert += line + " ";
        check_say("a queue that does not exist was answered with: " + alert);
        // The wording of the alert is part of the test, so changing the message in the program
        // means changing it here.
        need(alert.find("could not be handed to the printer") != std::string::npos, "the hand-over alert");
        return out;
    }
    if (step == kSaveEPS) {
        check_say("the dialog " + dialog);
        need(dialog.find("\"EPS Options\" (item 1)") != std::string::npos,
             "the EPS options dialog answered");
        need(eps_hex_data && eps_main_file_data && !eps_main_file_color, "the options chosen kept");
        // Taken from the document, which goes by the saved file's name after Save As.
        const std::string path(doc->getFullPathPOSIX().StrGet());
        check_say("EPS saved as " + path);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // Reads a little-endian 32-bit number, highest byte first: the bytes 1E 00 00 00 give 30.
        // An offset too close to the end of the file gives 0.
        auto at32 = [&](size_t i) {
            UInt32 v = 0;
            for (int k = 3; k >= 0 && i + 4 <= bytes.size(); --k)
                v = (v << 8) | UInt8(bytes[i + size_t(k)]);
            return v;
        };
        const bool header =
            bytes.size() > size_t(kEPSHeaderBytes) && bytes.compare(0, 4, "\xC5\xD0\xD3\xC6") == 0;
        need(header, "the binary header naming the PostScript and the preview");
        // The start and length of the TIFF preview stand at bytes 20 and 24 of that header. Both
        // stay 0 without a header, which makes fits false.
        const UInt32 tiff_at = header ? at32(20) : 0, tiff_size = header ? at32(24) : 0;
        // Added as size_t, so that two large 32-bit values do not wrap round on a 64-bit system
        // and appear to fit.
        const bool fits = header && tiff_size > 0 && size_t(tiff_at) + tiff_size <= bytes.size();
        need(fits, "a preview inside the file");
        // The nullpage device runs the whole file without producing output. Error text is joined
        // to the normal output, so a single word from Ghostscript fails the test.
        const std::string said = check_run_command(
            "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + path + "' 2>&1");
        need(said.empty(), "Ghostscript reads the file (it said: " + said + ")");
        const std::string pgm = gCheck->folder + "/eps.pgm";
        // A rendering left by an earlier run must not be taken for this one if Ghostscript writes
        // nothing.
        std::remove(pgm.c_str());
        // Cropped to the EPS box at 72 dots per inch, one point becomes one pixel, so the result
        // should be 120 by 90.
        check_run_command(
            "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=pgmraw -sOutputFile='" + pgm +
            "' '" + path + "' 2>&1");
        const RenderedPage page = read_pnm(pgm);
        need(page.width == kWidth && page.height == kHeight,
             "Ghostscript renders the picture's size");
        const std::vector<RenderedPage> pages{page};
        // Starts above the tolerance, so a rendering of the wrong size fails without being
        // compared.
        int worst = 999;
        if (page.width == kWidth && page.height == kHeight) {
            std::vector<UInt8> grey(gPixels.size());
            // The file was saved as a grey composite, so the expected values are the luminance of
            // the painted pixels.
            luminance_extract(gPixels.data(), grey.data(), long(gPixels.size()));
            worst = worst_difference(pages[0], 0, 0, grey, kWidth, kHeight, 1);
        }
        need(worst <= kTolerance, "the rendered composite is the picture");
        // Stays -1 when no preview could be opened, which is different from a preview with no
        // wrong pixels.
        int wrong = -1;
        short pw = 0, ph = 0;
        if (fits) {
            // Only the preview's bytes go to the TIFF reader, so offsets inside it count from its
            // own start.
            std::istringstream tiff(bytes.substr(tiff_at, tiff_size));
            canvas* preview =
                open_TIFF(tiff, TKVStringUTF8((gCheck->folder + "/preview.tif").c_str()), false,
                          true, false, false);
            if (preview) {
                pw = preview->width, ph = preview->height;
                wrong = 0;
                // The size is part of the loop condition because gPixels is indexed with the
                // expected width; another size would read the wrong places.
                for (short y = 0; y < ph && pw == kWidth && ph == kHeight; ++y)
                    for (short x = 0; x < pw; ++x) {
                        UInt32 v = 0;
                        RIP_pb_get(preview->pd, y, x, 1, &v);
                        if ((v & 0xFFFFFF) != (gPixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF))
                            ++wrong;
                    }
                // The picture opened here belongs to this check and is given back once compared.
                dispose_picture(preview);
            }
        }
        check_say("EPS: " + std::to_string(bytes.size()) +
                  " bytes, Ghostscript renders the composite within " + std::to_string(worst) +
                  ", the preview " + std::to_string(pw) + " x " + std::to_string(ph) + " with " +
                  std::to_string(wrong) + " pixels unlike the picture");
        need(pw == kWidth && ph == kHeight && wrong == 0, "the preview is the picture");
        // The four plates are written as separate files beside the main one; here they need only
        // exist.
        for (int plate = 1; plate <= 4; ++plate)
            need(std::ifstream(eps_plate_name(path, plate)).good(),
                 "plate " + std::to_string(plate));
        return out;
    }
    need(dialog.find("\"Print\" (accepted)") == 0, "the Print dialog answered");
    need(dialog.find(std::string(kAppNameKey) + " = Lumivar") != std::string::npos, "the application name shown");
    need(dialog.find("; tab Lumivar") != std::string::npos, "the program's tab in the dialog");
    const char* const offered[] = {"", "Non-PostScript printer", "PostScript composite", "PostScript separations"};
    // The type the tab should show and the job should use. The restored step expects 3, although
    // it chose nothing itself.
    const SInt16 chosen = step == kFirstShowing || step == kComposite || step == kPDF ? 2
                          : step == kGrey                                             ? 4
                                                                                      : 3;
    // The table ends at type 3, so for grey the summary is tested without a type name.
    const std::string summary = std::string("then Lumivar: Print type ") + (chosen <= 3 ? offered[chosen] : "");
    need(dialog.find(summary) != std::string::npos, "the tab's summary " + summary);
    need(print_type == chosen, "the printing's print type " + std::to_string(chosen));
    if (step == kFirstShowing) {
        need(dialog.find("then Lumivar: Scale to fit the page No") != std::string::npos, "size to fit off at first");
        check_say("the Print dialog's first showing: " + dialog);
    }
    if (step == kSeparations || step == kRestored)
        need(print_settings()->last_page == kPMPrintAllPages, "every page of the separations");
    if (step == kRestored) check_say("the restored showing: " + dialog);
    const bool pdf = step == kPDF;
    // A PDF is written straight to a file and needs no server, so it is examined in either case.
    if (!pdf && !(gCups && gCups->started())) {
        check_say("no private cupsd here: " + (gCups ? gCups->why() : std::string("none")) + "; the job is not checked");
        return out;
    }
    const std::string path = gCheck->folder + (pdf ? "/saved.pdf" : "/job.ps");
    // The temporary stream is closed at the end of this statement, before the renderer opens the
    // file.
    if (!pdf) std::ofstream(path, std::ios::binary) << gCups->take_job();
    // Separation plates are rendered grey too, because a plate carries the amount of a single ink.
    const bool grey = step != kComposite && step != kPDF && step != kFirstShowing;
    const std::vector<RenderedPage> pages = render_pages(path, gCheck->folder, pdf, grey);
    const short type = step == kSeparations || step == kRestored ? 3 : step == kGrey ? 4 : 2;
    PageLayout L;
    int cx = 0, cy = 0;
    corner(doc, type, &L, &cx, &cy);
    const long n = long(gPixels.size());
    const char* what = step == kComposite      ? "composite"
                       : step == kFirstShowing ? "first composite"
                       : step == kGrey         ? "grey"
                       : pdf                   ? "PDF"
                       : step == kRestored     ? "restored separations"
                                               : "separations";
    // One page is expected for each of the four inks, with registration marks and a colour bar
    // around the picture.
    if (type == 3) {
        need(pages.size() == 4, "four plates");
        std::string report;
        // The name is a Pascal string with its length, 8, in front. The setup must succeed before
        // colours can be split into inks, and did guards both the loop and the closing call.
        const bool did = separation_setup(reinterpret_cast<const unsigned char*>("\x08Standard"));
        need(did, "the separation setting");
        const double m = print_page_format()->margin;
        // The right, bottom and top edges of the printed picture, measured from the paper's
        // corner; the marks and bars are found from these and the two middles.
        const double R = L.xoff + L.dev_width + m, B = L.yoff + L.dev_height + m, T = L.yoff + m;
        const double mcy = (T + B) / 2, mcx = (L.xoff + m + R) / 2;
        for (size_t s = 0; did && s < pages.size() && s < 4; ++s) {
            std::vector<UInt8> ink(gPixels.size());
            colorconvertcomponent(gPixels.data(), ink.data(), n, short(s));
            // Much ink prints dark, while a high sample in the rendering means light, so the
            // amounts are inverted before comparing.
            invertbuf(ink.data(), n);
            const int worst = worst_difference(pages[s], cx, cy, ink, kWidth, kHeight, 1);
            const RenderedPage& p = pages[s];
            // Looks for dark spots 30 points to the right and left of the picture and 24 above it,
            // 3 points off the middle line.
            const bool marks = p.at(int(R + 30), int(mcy + 3), 0) < 64 && p.at(int(L.xoff + m - 30), int(mcy + 3), 0) < 64 &&
                               p.at(int(mcx + 3), int(T - 24), 0) < 64;
            // The bars stand 54 points below the picture, one 81-point place per plate, centred as
            // a row of 324. With the middle at 300, plate 1 starts at 138 and plate 4 at 381.
            const double bx = mcx - 162 + 81 * double(s), by = B + 54;
            // The first sample must be solid ink; the other, 54 points further on, must be a half
            // tone within 12 of 128.
            const bool bar = p.at(int(bx + 6), int(by + 6), 0) < 32 && std::abs(p.at(int(bx + 60), int(by + 6), 0) - 128) < 12;
            report += " plate " + std::to_string(s + 1) + " differs by at most " + std::to_string(worst) +
                      (marks ? ", marks" : ", no marks") + (bar ? " and bar;" : " and no bar;");
            need(worst <= kTolerance, std::string("plate ") + std::to_string(s + 1) + "'s pixels");
            need(marks, "plate " + std::to_string(s + 1) + "'s registration marks");
            need(bar, "plate " + std::to_string(s + 1) + "'s colour bar");
        }
        // Ends the setup made above, and is left out when that setup failed.
        if (did) separation_terminate();
        check_say(std::string(what) + ": " + std::to_string(pages.size()) + " pages;" + report);
        return out;
    }
    need(pages.size() == 1, std::string("one ") + what + " page");
    // The missing page is already reported; returning avoids reading pages[0].
    if (pages.empty()) return out;
    // One byte per pixel for grey and three for colour, matching the channel count given to the
    // comparison below.
    std::vector<UInt8> expected(size_t(n) * (grey ? 1 : 3));
    if (grey) luminance_extract(gPixels.data(), expected.data(), n);
    else convert4to3(gPixels.data(), expected.data(), n);
    const int worst = worst_difference(pages[0], cx, cy, expected, kWidth, kHeight, grey ? 1 : 3);
    check_say(std::string(what) + ": one page, the picture differs by at most " + std::to_string(worst) +
              " (tolerance " + std::to_string(kTolerance) + ")");
    need(worst <= kTolerance, std::string(what) + "'s pixels");
    return out;
}

void finish() {
    // The private server object goes before the check ends, not at some later point during exit.
    gCups.reset();
    check_finish(*gCheck, kName);
}

const CheckSteps kSteps{"printing", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_printing_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
    // The server keeps its files under the check's own folder.
    gCups = std::make_unique<PrivateCups>(folder + "/cups");
}

// Reaching the last step is required as well, so a run cut short is not a pass.
bool printing_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }

// Without the print-dialog module the Print dialog has no tab of the program's: nothing sets
// the print type, and the job prints as the printing's own default, the composite.
namespace {

// A separate short run with its own progress object, so its result cannot mix with that of the
// full check.
enum { kBareNew, kBarePrint, kBareCount };
const char* const kBareSaid[kBareCount] = {"File > New made a document",
                                           "File > Print... without the program's tab saved a PDF"};
CheckProgress* gBare = nullptr;

void bare_run(canvas*, int step) {
    if (step == kBareNew) {
        check_offer_new_size(kWidth, kHeight);
        check_pick(*gBare, "printing without panel", "File", "New...");
    } else {
        check_pick(*gBare, "printing without panel", "File", "Print...");
        gBare->answers->AnswerPrint({{"destination", "file:" + gBare->folder + "/bare.pdf"}});
    }
}

std::string bare_unseen(canvas*, int step, const std::string&) {
    std::string out;
    if (step != kBarePrint) return out;
    for (const std::string& f : gBare->answers->failures()) check_need(out, false, f);
    std::string lines;
    for (const Asked& a : gBare->answers->asked())
        for (const std::string& line : a.lines) lines += line + "; ";
    // Either the tab's name or its summary line would show that the module is present after all.
    const bool tab = lines.find("tab ") != std::string::npos || lines.find("then Lumivar") != std::string::npos;
    check_say(std::string("without the print-dialog module the Print dialog showed ") +
              (tab ? "the program's tab" : "no tab of the program's") + " and printed type " +
              std::to_string(print_type));
    check_need(out, !tab, "no tab without the module");
    // Nothing in this run sets the type, so the value must be the default.
    check_need(out, print_type == 2, "the composite by default");
    // Tests that the file can be opened; its content is not compared here.
    check_need(out, std::ifstream(gBare->folder + "/bare.pdf").good(), "the PDF written");
    return out;
}

void bare_finish() { check_finish(*gBare, "printing without panel"); }

const CheckSteps kBareSteps{"printing-bare", kBareSaid, kBareCount, bare_run, bare_unseen, bare_finish};

void bare_wait(const EventRecord&) { check_steps_wait(*gBare, kBareSteps); }

}  // namespace

void start_printing_without_panel_check(const std::string& folder) {
    static CheckProgress check;
    gBare = &check;
    check_begin(check, folder, bare_wait);
}

bool printing_without_panel_check_passed() { return gBare && gBare->passed && gBare->step == kBareCount; }
