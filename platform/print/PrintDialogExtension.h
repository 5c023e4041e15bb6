// Print-dialog extensions: modules in the built-in plug-ins folder ("<Name>.plugin/<Name>.so")
// that add panels to the Print dialog. Each showing of the dialog asks every extension for the
// panels of the application panel type, has them restore their choices from the print
// settings, shows each panel's view as an option tab titled with its name, and on acceptance
// has them save back into the settings. Without an extension the dialog has no extra tab.
//
// The module links none of the program's libraries: it calls the print-settings functions the
// program exports, and hands back its objects through one C entry point.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/PrintSettings.h"

class QWidget;

// The panel type of the application's own Print dialog.
constexpr const char* kPDEApplicationPanelType = "BCB07250-E57F-11D3-8CA6-0050E4603277";
// The entry point each module exports: the plug-in object for the module's own folder (where
// its resources lie), or null.
constexpr const char* kPDECreatePlugInSymbol = "PDECreatePlugIn";

// What the dialog offers its panels: the print settings of this showing.
class PDEPluginCallback {
public:
    virtual ~PDEPluginCallback() = default;
    virtual PMPrintSettings printSettings() = 0;
};

class PDEPanel {
public:
    virtual ~PDEPanel() = default;
    // Made on first use; null when the panel has none. The dialog may take it as its own child.
    virtual QWidget* panelView() = 0;
    virtual std::string panelName() = 0;
    virtual std::string panelKind() = 0;
    virtual void willShow() = 0;
    virtual bool shouldHide() = 0;
    virtual bool restoreValues() = 0;
    virtual bool saveValues() = 0;
    // Title and value lines for the dialog's summary.
    virtual std::vector<std::pair<std::string, std::string>> summaryInfo() = 0;
    // The choice for the settings key given, made as the user's click on the panel would make it
    // ("true"/"false", a whole number), as a dialog answered without the user takes it; false
    // when the panel has no such choice.
    virtual bool chooseAsClicked(const std::string& key, const std::string& value) = 0;
};

class PDEPlugIn {
public:
    virtual ~PDEPlugIn() = default;
    // Panels of that type, none for other types; the caller owns them.
    virtual std::vector<std::unique_ptr<PDEPanel>> panelsForType(const std::string& type,
                                                                 PDEPluginCallback* host) = 0;
};

extern "C" {
typedef PDEPlugIn* (*PDECreatePlugInProc)(const char* bundleFolder);
}

// The folder the extensions are looked for in; set at start-up. Empty (the default): none.
void PMSetDialogExtensionFolder(const std::string& folder);
// The extensions found there, each opened once; what was left out and why goes to notes.
std::vector<PDEPlugIn*> PMDialogExtensions(std::vector<std::string>* notes = nullptr);
// Panels of every extension for the application panel type.
std::vector<std::unique_ptr<PDEPanel>> PMApplicationPanels(PDEPluginCallback* host);
