// The print module: the Page Setup and Print dialogs of Qt's print support, and CUPS for the
// printers' queues. Opened by the program when it first needs one (platform/print/PrintModule).
#include <cups/cups.h>

#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>
#include <algorithm>
#include <string>

#include "platform/print/PrintModule.h"

namespace {

void to_printer(PMPageFormat format, QPrinter& printer) {
    printer.setPageSize(
        QPageSize(QSizeF(format->paper_width, format->paper_height), QPageSize::Point));
    printer.setPageOrientation(format->landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// The page format and the printer the settings name, when they name one.
void to_printer(PMPrintSettings settings, PMPageFormat format, QPrinter& printer) {
    to_printer(format, printer);
    if (!settings->printer.empty())
        printer.setPrinterName(QString::fromStdString(settings->printer));
}

void from_printer(const QPrinter& printer, PMPageFormat format) {
    const QSizeF size = printer.pageLayout().pageSize().size(QPageSize::Point);
    format->paper_width = size.width();
    format->paper_height = size.height();
    format->landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
}

// The extensions' views as the dialog's option tabs, each titled with its panel's name.
void add_tabs(QPrintDialog& dialog, const PrintPanels& panels) {
    QList<QWidget*> tabs;
    for (const auto& p : panels)
        if (QWidget* view = p->panelView()) {
            view->setWindowTitle(QString::fromStdString(p->panelName()));
            tabs << view;
        }
    if (!tabs.isEmpty()) dialog.setOptionTabs(tabs);
    for (const auto& p : panels) p->willShow();
}

void draw_print_dialog(PMPrintSettings settings, PMPageFormat format, const PrintPanels* panels,
                       const char* path) {
    if (!settings || !format || !panels || !path) return;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QPrinter printer;
    to_printer(settings, format, printer);
    QPrintDialog dialog(&printer);
    add_tabs(dialog, *panels);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.show();
    QCoreApplication::processEvents();
    // The options may sit folded behind the dialog's details button: the tabs holding a panel
    // are unfolded and that panel put in front.
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
        for (const auto& p : *panels)
            if (QWidget* view = p->panelView()) {
                const int at = tabs->indexOf(view);
                if (at < 0) continue;
                for (QWidget* w = tabs; w && w != &dialog; w = w->parentWidget())
                    w->setVisible(true);
                tabs->setCurrentIndex(at);
            }
    dialog.adjustSize();
    QCoreApplication::processEvents();
    dialog.grab().save(QString::fromUtf8(path), "PNG");
    dialog.hide();
    // The views go with the dialog; the panels keep their choices.
}

OSStatus page_setup_dialog(PMPageFormat format, bool* accepted) {
    if (!format || !accepted) return kPMInvalidParameter;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kPMGeneralError;
    QPrinter printer;
    to_printer(format, printer);
    QPageSetupDialog dialog(&printer);
    *accepted = dialog.exec() == QDialog::Accepted;
    if (*accepted) from_printer(printer, format);
    return noErr;
}

OSStatus print_dialog(PMPrintSettings settings, PMPageFormat format, const PrintPanels* panels,
                      bool* accepted) {
    if (!settings || !format || !panels || !accepted) return kPMInvalidParameter;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kPMGeneralError;
    QPrinter printer;
    to_printer(settings, format, printer);
    QPrintDialog dialog(&printer);
    add_tabs(dialog, *panels);
    *accepted = dialog.exec() == QDialog::Accepted;
    if (!*accepted) return noErr;
    for (const auto& p : *panels) p->saveValues();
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

int print_file(const char* printer, const char* spool, const char* title, const char* mime) {
    std::string queue = printer ? printer : "";
    if (queue.empty())
        if (const char* d = cupsGetDefault()) queue = d;
    if (queue.empty() || !spool || !title || !mime) return 0;
    cups_option_t* options = nullptr;
    const int count = cupsAddOption("document-format", mime, 0, &options);
    const int job = cupsPrintFile(queue.c_str(), spool, title, count, options);
    cupsFreeOptions(count, options);
    return std::max(job, 0);
}

const PrintModule kModule{page_setup_dialog, print_dialog, draw_print_dialog, print_file};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PrintModule* lumivar_print_module() {
    return &kModule;
}
