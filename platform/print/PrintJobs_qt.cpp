/*
 * Runs the Page Setup and Print dialogs, either from a test answerer's script or through the print
 * module, and paints raster pages into a PDF. For Print, the extension panels are made and
 * restored from the settings first, so both ways start from the same state. The raster functions
 * share one job object: begin makes it, a new page is asked for before each page's bands, and end
 * finishes and frees it.
 */
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <cstdlib>
#include <memory>

#include "platform/print/PrintDialogExtension.h"
#include "platform/print/PrintJobs.h"
#include "platform/print/PrintModule.h"
#include "platform/ui/DialogAnswering.h"

namespace {

// Sizes are in points, 72 to the inch: Letter is 8.5 by 11 inches, so 612 by 792. An unknown name
// leaves the format as it was.
void apply_paper(PMPageFormat format, const std::string& name) {
    if (name == "A4") {
        format->paper_width = 595;
        format->paper_height = 842;
    } else if (name == "Letter") {
        format->paper_width = 612;
        format->paper_height = 792;
    } else if (name == "Tabloid") {
        format->paper_width = 792;
        format->paper_height = 1224;
    }
}

// The answer's choices set as the dialog would set them.
void apply_answer(const Answer& a, PMPrintSettings settings, PMPageFormat format) {
    // Either record may be null, as the settings are for Page Setup; entries for the missing one
    // are passed over.
    for (const auto& [key, value] : a.printSettings) {
        if (key == "paper") {
            if (format) apply_paper(format, value);
        } else if (key == "orientation") {
            if (format) format->landscape = value == "landscape";
        } else if (key == "destination") {
            if (!settings) continue;
            // rfind from position 0 tests only the start of the text. "printer:" has 8 characters
            // and "file:" 5, so "printer:Office" gives the queue "Office".
            if (value.rfind("printer:", 0) == 0) {
                settings->destination = kPMDestinationPrinter;
                settings->printer = value.substr(8);
            } else if (value.rfind("file:", 0) == 0) {
                settings->destination = kPMDestinationFile;
                settings->output_path = value.substr(5);
                settings->output_format = "application/pdf";
            } else if (value == "preview") {
                settings->destination = kPMDestinationPreview;
            }
        } else if (settings) {
            char* end = nullptr;
            // The type follows from the text: "true" becomes a boolean and "12" a number, while
            // "12a" stays text because end stops at the "a". "40000" also stays text, since
            // numbers are held in 16 bits.
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value == "true" || value == "false")
                PMPrintSettingsSetValue(settings, key.c_str(), PMValue::Boolean(value == "true"));
            else if (!value.empty() && end && !*end && n >= -32768 && n <= 32767)
                PMPrintSettingsSetValue(settings, key.c_str(), PMValue::Number(SInt16(n)));
            else
                PMPrintSettingsSetValue(settings, key.c_str(), PMValue::String(value));
        }
    }
}

// The state of the dialog as text lines for the answerer, such as "paper 595 x 842 portrait",
// followed by one "key = value" line for each setting.
std::vector<std::string> shown(PMPrintSettings settings, PMPageFormat format) {
    std::vector<std::string> lines;
    if (format)
        lines.push_back("paper " + std::to_string(int(format->paper_width)) + " x " +
                        std::to_string(int(format->paper_height)) +
                        (format->landscape ? " landscape" : " portrait"));
    if (settings)
        for (const auto& [key, v] : settings->values)
            lines.push_back(key + " = " +
                            (v.kind == PMValue::kString    ? v.text
                             : v.kind == PMValue::kBoolean ? std::string(v.boolean ? "true" : "false")
                                                           : std::to_string(v.number)));
    return lines;
}

// The print settings of one showing of the Print dialog, as its panels see them.
class DialogHost : public PDEPluginCallback {
public:
    // The host refers to the caller's own record, so what a panel saves through it lands in the
    // settings being edited.
    explicit DialogHost(PMPrintSettings settings) : settings_(settings) {}
    PMPrintSettings printSettings() override { return settings_; }

private:
    PMPrintSettings settings_;
};

using Panels = PrintPanels;

// Plays the dialog from the script. It uses the current answerer without a check, so callers must
// first make sure there is one. Cancelling is no error: it returns noErr with accepted false.
OSStatus answered(const char* title, PMPrintSettings settings, PMPageFormat format, bool* accepted,
                  Panels* panels = nullptr) {
    DialogAnswering* answerer = DialogAnswering::Current();
    Asked q;
    q.kind = AskKind::Dialog;
    q.title = title;
    q.lines = shown(settings, format);
    // The tabs are listed after the settings, so a script can see which panels were offered.
    if (panels)
        for (const auto& p : *panels) q.lines.push_back("tab " + p->panelName());
    Answer a;
    // Only button 1 accepts; no answer, a cancel or any other button leaves the settings and the
    // format untouched.
    if (!answerer->Take(q, &a) || a.cancel || a.button != 1) {
        *accepted = false;
        answerer->Note("cancelled");
        return noErr;
    }
    // Choices a panel offers are made on the panel, as the user's clicks would make them; the
    // panels then save what they hold.
    Answer rest = a;
    rest.printSettings.clear();
    for (const auto& [key, value] : a.printSettings) {
        bool taken = false;
        // The first panel to take the choice ends the asking, so a key known to two panels is set
        // on one only.
        if (panels)
            for (const auto& p : *panels) taken = taken || p->chooseAsClicked(key, value);
        // Kept for apply_answer, which writes it straight into the records.
        if (!taken) rest.printSettings.emplace_back(key, value);
    }
    if (panels) {
        // Drawn after the choices are made, so the picture shows them, and before the panels save.
        if (!a.picture.empty())
            if (const PrintModule* module = print_module())
                module->draw_print_dialog(settings, format, panels, a.picture.c_str());
        for (const auto& p : *panels) p->saveValues();
        std::vector<std::string> after;
        // Collected after saving and grouped by panel, each line in the form "panel: title value".
        for (const auto& p : *panels)
            for (const auto& [k, v] : p->summaryInfo()) after.push_back(p->panelName() + ": " + k + " " + v);
        answerer->ShownAfter(after);
    }
    // The rest after the panels' own: a key no panel offers stands as given.
    apply_answer(rest, settings, format);
    *accepted = true;
    answerer->Note("accepted");
    return noErr;
}

}  // namespace

OSStatus PMSessionPageSetupDialog(PMPageFormat format, bool* accepted) {
    // Refused before accepted is written, so on this error the caller's flag keeps its old value.
    if (!format || !accepted) return kPMInvalidParameter;
    // Page Setup has no print settings and no panels, so only paper and orientation in the answer
    // have an effect.
    if (DialogAnswering::Current()) return answered("Page Setup", nullptr, format, accepted);
    const PrintModule* module = print_module();
    return module ? module->page_setup_dialog(format, accepted) : kPMGeneralError;
}

OSStatus PMSessionPrintDialog(PMPrintSettings settings, PMPageFormat format, bool* accepted) {
    if (!settings || !format || !accepted) return kPMInvalidParameter;
    // Declared before the panels so that it is destroyed after them: they may hold its pointer for
    // as long as they live.
    DialogHost host(settings);
    Panels panels = PMApplicationPanels(&host);
    // Must come before either way of running the dialog, since saving later writes back whatever
    // the panels hold.
    for (const auto& p : panels) p->restoreValues();
    if (DialogAnswering::Current()) return answered("Print", settings, format, accepted, &panels);
    const PrintModule* module = print_module();
    return module ? module->print_dialog(settings, format, &panels, accepted) : kPMGeneralError;
}

// The painter draws on the writer. Members are destroyed in reverse order, so the painter goes
// first, while its device still exists.
struct PMRasterJob {
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    bool first = true;
};

// Returns a job the caller must hand to PMRasterEnd, or null without a format or when painting
// cannot start.
PMRasterJob* PMRasterBegin(PMPageFormat format, const std::string& path) {
    if (!format) return nullptr;
    auto job = std::make_unique<PMRasterJob>();
    job->writer = std::make_unique<QPdfWriter>(QString::fromStdString(path));
    // 72 dots an inch makes one painter unit one point, the unit of the paper size. Resolution and
    // layout are set before painting begins because that opens the first page.
    job->writer->setResolution(72);
    job->writer->setPageLayout(QPageLayout(QPageSize(QSizeF(format->paper_width, format->paper_height), QPageSize::Point),
                                           format->landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                           QMarginsF(format->margin, format->margin, format->margin, format->margin),
                                           QPageLayout::Point));
    job->painter = std::make_unique<QPainter>();
    if (!job->painter->begin(job->writer.get())) return nullptr;
    // Pictures go in without JPEG loss.
    job->painter->setRenderHint(QPainter::LosslessImageRendering);
    // Up to here a failure frees the job by itself; from now on the caller owns it.
    return job.release();
}

bool PMRasterNewPage(PMRasterJob* job) {
    if (!job) return false;
    // The writer already has its first page once painting has begun. Asking for another here would
    // leave a blank page at the front.
    if (job->first) {
        job->first = false;
        return true;
    }
    return job->writer->newPage();
}

bool PMRasterDrawBand(PMRasterJob* job, const UInt32* pixels, int width, int height, double left, double top,
                      double right, double bottom) {
    if (!job || !pixels || width <= 0 || height <= 0) return false;
    // The image wraps the caller's pixels without copying them and expects rows of exactly width
    // times 4 bytes, with no padding.
    QImage band(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
    // The band is scaled to fill the rectangle: 600 by 50 pixels drawn from 0, 0 to 300, 25 come
    // out at half size.
    job->painter->drawImage(QRectF(left, top, right - left, bottom - top), band);
    return true;
}

bool PMRasterEnd(PMRasterJob* job) {
    if (!job) return false;
    // Ending the painter completes the PDF, so its result must be taken before the job is deleted.
    const bool ok = job->painter->end();
    // Freed whether or not the file was completed; the pointer must not be used again.
    delete job;
    return ok;
}
