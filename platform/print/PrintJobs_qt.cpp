#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>

#include <cstdlib>
#include <memory>

#include "platform/print/PrintDialogExtension.h"
#include "platform/print/PrintJobs.h"
#include "platform/ui/DialogAnswering.h"

namespace {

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
    for (const auto& [key, value] : a.printSettings) {
        if (key == "paper") {
            if (format) apply_paper(format, value);
        } else if (key == "orientation") {
            if (format) format->landscape = value == "landscape";
        } else if (key == "destination") {
            if (!settings) continue;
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

void to_printer(PMPageFormat format, QPrinter& printer) {
    printer.setPageSize(QPageSize(QSizeF(format->paper_width, format->paper_height), QPageSize::Point));
    printer.setPageOrientation(format->landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void from_printer(const QPrinter& printer, PMPageFormat format) {
    const QSizeF size = printer.pageLayout().pageSize().size(QPageSize::Point);
    format->paper_width = size.width();
    format->paper_height = size.height();
    format->landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
}

// The print settings of one showing of the Print dialog, as its panels see them.
class DialogHost : public PDEPluginCallback {
public:
    explicit DialogHost(PMPrintSettings settings) : settings_(settings) {}
    PMPrintSettings printSettings() override { return settings_; }

private:
    PMPrintSettings settings_;
};

using Panels = std::vector<std::unique_ptr<PDEPanel>>;

// The extensions' views as the dialog's option tabs, each titled with its panel's name.
void add_tabs(QPrintDialog& dialog, const Panels& panels) {
    QList<QWidget*> tabs;
    for (const auto& p : panels)
        if (QWidget* view = p->panelView()) {
            view->setWindowTitle(QString::fromStdString(p->panelName()));
            tabs << view;
        }
    if (!tabs.isEmpty()) dialog.setOptionTabs(tabs);
    for (const auto& p : panels) p->willShow();
}

// The dialog laid out as it would show, the first extension's tab in front, drawn into a file.
void draw_dialog(PMPrintSettings settings, PMPageFormat format, const Panels& panels, const std::string& path) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QPrinter printer;
    to_printer(format, printer);
    if (!settings->printer.empty()) printer.setPrinterName(QString::fromStdString(settings->printer));
    QPrintDialog dialog(&printer);
    add_tabs(dialog, panels);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.show();
    QCoreApplication::processEvents();
    // The options may sit folded behind the dialog's details button: the tabs holding a panel
    // are unfolded and that panel put in front.
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
        for (const auto& p : panels)
            if (QWidget* view = p->panelView()) {
                const int at = tabs->indexOf(view);
                if (at < 0) continue;
                for (QWidget* w = tabs; w && w != &dialog; w = w->parentWidget()) w->setVisible(true);
                tabs->setCurrentIndex(at);
            }
    dialog.adjustSize();
    QCoreApplication::processEvents();
    dialog.grab().save(QString::fromStdString(path), "PNG");
    dialog.hide();
    // The views go with the dialog; the panels keep their choices.
}

OSStatus answered(const char* title, PMPrintSettings settings, PMPageFormat format, bool* accepted,
                  Panels* panels = nullptr) {
    DialogAnswering* answerer = DialogAnswering::Current();
    Asked q;
    q.kind = AskKind::Dialog;
    q.title = title;
    q.lines = shown(settings, format);
    if (panels)
        for (const auto& p : *panels) q.lines.push_back("tab " + p->panelName());
    Answer a;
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
        if (panels)
            for (const auto& p : *panels) taken = taken || p->chooseForTest(key, value);
        if (!taken) rest.printSettings.emplace_back(key, value);
    }
    if (panels) {
        if (!a.picture.empty()) draw_dialog(settings, format, *panels, a.picture);
        for (const auto& p : *panels) p->saveValues();
        std::vector<std::string> after;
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
    if (!format || !accepted) return kPMInvalidParameter;
    if (DialogAnswering::Current()) return answered("Page Setup", nullptr, format, accepted);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kPMGeneralError;
    QPrinter printer;
    to_printer(format, printer);
    QPageSetupDialog dialog(&printer);
    *accepted = dialog.exec() == QDialog::Accepted;
    if (*accepted) from_printer(printer, format);
    return noErr;
}

OSStatus PMSessionPrintDialog(PMPrintSettings settings, PMPageFormat format, bool* accepted) {
    if (!settings || !format || !accepted) return kPMInvalidParameter;
    DialogHost host(settings);
    Panels panels = PMApplicationPanels(&host);
    for (const auto& p : panels) p->restoreValues();
    if (DialogAnswering::Current()) return answered("Print", settings, format, accepted, &panels);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kPMGeneralError;
    QPrinter printer;
    to_printer(format, printer);
    if (!settings->printer.empty()) printer.setPrinterName(QString::fromStdString(settings->printer));
    QPrintDialog dialog(&printer);
    add_tabs(dialog, panels);
    *accepted = dialog.exec() == QDialog::Accepted;
    if (!*accepted) return noErr;
    for (const auto& p : panels) p->saveValues();
    from_printer(printer, format);
    if (!printer.outputFileName().isEmpty()) {
        settings->destination = kPMDestinationFile;
        settings->output_path = printer.outputFileName().toStdString();
        settings->output_format = "application/pdf";
    } else {
        settings->destination = kPMDestinationPrinter;
        settings->printer = printer.printerName().toStdString();
    }
    if (printer.printRange() == QPrinter::PageRange) {
        settings->first_page = UInt32(std::max(1, printer.fromPage()));
        settings->last_page = UInt32(std::max(printer.fromPage(), printer.toPage()));
    } else {
        // The last page a panel set (all pages for separations) stands.
        settings->first_page = 1;
    }
    return noErr;
}

struct PMRasterJob {
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    bool first = true;
};

PMRasterJob* PMRasterBegin(PMPageFormat format, const std::string& path) {
    if (!format) return nullptr;
    auto job = std::make_unique<PMRasterJob>();
    job->writer = std::make_unique<QPdfWriter>(QString::fromStdString(path));
    job->writer->setResolution(72);
    job->writer->setPageLayout(QPageLayout(QPageSize(QSizeF(format->paper_width, format->paper_height), QPageSize::Point),
                                           format->landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                           QMarginsF(format->margin, format->margin, format->margin, format->margin),
                                           QPageLayout::Point));
    job->painter = std::make_unique<QPainter>();
    if (!job->painter->begin(job->writer.get())) return nullptr;
    // Pictures go in without JPEG loss.
    job->painter->setRenderHint(QPainter::LosslessImageRendering);
    return job.release();
}

bool PMRasterNewPage(PMRasterJob* job) {
    if (!job) return false;
    if (job->first) {
        job->first = false;
        return true;
    }
    return job->writer->newPage();
}

bool PMRasterDrawBand(PMRasterJob* job, const UInt32* pixels, int width, int height, double left, double top,
                      double right, double bottom) {
    if (!job || !pixels || width <= 0 || height <= 0) return false;
    QImage band(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
    job->painter->drawImage(QRectF(left, top, right - left, bottom - top), band);
    return true;
}

bool PMRasterEnd(PMRasterJob* job) {
    if (!job) return false;
    const bool ok = job->painter->end();
    delete job;
    return ok;
}
