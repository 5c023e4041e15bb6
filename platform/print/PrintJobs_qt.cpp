#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <memory>

#include "platform/print/PrintJobs.h"
#include "platform/testing/Answerer.h"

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

OSStatus answered(const char* title, PMPrintSettings settings, PMPageFormat format, bool* accepted) {
    DialogAnswerer* answerer = DialogAnswerer::Current();
    Asked q;
    q.kind = AskKind::Dialog;
    q.title = title;
    q.lines = shown(settings, format);
    Answer a;
    if (!answerer->Take(q, &a) || a.cancel || a.button != 1) {
        *accepted = false;
        answerer->Note("cancelled");
        return noErr;
    }
    apply_answer(a, settings, format);
    *accepted = true;
    answerer->Note("accepted");
    return noErr;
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

}  // namespace

OSStatus PMSessionPageSetupDialog(PMPageFormat format, bool* accepted) {
    if (!format || !accepted) return kPMInvalidParameter;
    if (DialogAnswerer::Current()) return answered("Page Setup", nullptr, format, accepted);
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
    if (DialogAnswerer::Current()) return answered("Print", settings, format, accepted);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kPMGeneralError;
    QPrinter printer;
    to_printer(format, printer);
    if (!settings->printer.empty()) printer.setPrinterName(QString::fromStdString(settings->printer));
    QPrintDialog dialog(&printer);
    *accepted = dialog.exec() == QDialog::Accepted;
    if (!*accepted) return noErr;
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
        settings->first_page = 1;
        settings->last_page = 9999;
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
