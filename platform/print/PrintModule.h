// The print dialogs and the hand-over to a printer's queue live in a module of their own
// (lumivar-print.so, beside the program or in lib/lumivar beside its bin folder), opened the
// first time a dialog runs or a job goes to a printer: Qt's print support and CUPS, with what
// they pull in, are some twenty shared libraries that start-up would otherwise load and bind.
#pragma once

#include <memory>
#include <vector>

#include "platform/print/PrintDialogExtension.h"
#include "platform/print/PrintSettings.h"

using PrintPanels = std::vector<std::unique_ptr<PDEPanel>>;

struct PrintModule {
    // The Page Setup dialog over the format; accepted false when the user cancelled.
    OSStatus (*page_setup_dialog)(PMPageFormat format, bool* accepted);
    // The Print dialog with the extensions' panels as its option tabs; the choices go into the
    // settings and format.
    OSStatus (*print_dialog)(PMPrintSettings settings, PMPageFormat format,
                             const PrintPanels* panels, bool* accepted);
    // The Print dialog laid out as it would show, its first panel's tab in front, drawn into a
    // PNG file at path.
    void (*draw_print_dialog)(PMPrintSettings settings, PMPageFormat format,
                              const PrintPanels* panels, const char* path);
    // The spool file to the printer's queue (the default queue when printer is empty) as mime;
    // the job's number, or 0 when there is no queue or it refused the job.
    int (*print_file)(const char* printer, const char* spool, const char* title, const char* mime);
};

// The module's one entry, by this name.
extern "C" const PrintModule* lumivar_print_module();

// The module, opened on the first call; null when it cannot be found or opened.
const PrintModule* print_module();
// Whether a call before has opened it (nothing is opened).
bool print_module_open();
