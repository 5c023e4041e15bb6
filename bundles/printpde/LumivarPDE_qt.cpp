// The print-dialog panel: a size-to-fit check box and three print-type buttons (non-PostScript,
// PostScript composite, separations). The program reads both choices back from the print
// settings after the dialog; they travel only as the three print-settings keys below. The
// panel's layout and texts are files of its own folder.

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/print/PrintDialogExtension.h"

namespace {

constexpr const char* kAppNameKey = "com.vexlo.lumivar.print.appname";
constexpr const char* kSizeToFitKey = "com.vexlo.lumivar.print.sizetofit";
constexpr const char* kPrintTypeKey = "com.vexlo.lumivar.print.printtype";
constexpr const char* kPanelKind = "com.vexlo.lumivar.print.PDE";
constexpr const char* kDefaultTitle = "Lumivar";
constexpr int kPrintTypes = 3;

// The module's folder, set once by the first plug-in made.
std::string g_bundle_folder;

// The table is filled by the first call made once the folder is known. An earlier call returns it
// empty without marking it read, so a later one can still load it. A file that does not open is
// not tried again, and texts then fall back to their keys.
std::map<std::string, std::string>& strings() {
    static std::map<std::string, std::string> table;
    static bool read = false;
    if (!read && !g_bundle_folder.empty()) {
        read = true;
        std::ifstream in(g_bundle_folder + "/LumivarPDE.strings");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            // The split is at the first tab, so a text may hold more of them; a line without a tab
            // is skipped, and a repeated key takes the later text.
            const size_t tab = line.find('\t');
            if (tab != std::string::npos) table[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    return table;
}

// A missing key is its own text.
std::string localized(const std::string& key) {
    const auto& table = strings();
    const auto it = table.find(key);
    return it == table.end() ? key : it->second;
}

// The two choices live in sizeToFit_ and printType_, not in the buttons, which mirror and change
// them. Restoring, saving and the summary therefore work even when the view could not be loaded.
class LumivarPDE : public PDEPanel {
public:
    explicit LumivarPDE(PDEPluginCallback* callback) : callback_(callback) {}
    ~LumivarPDE() override {
        // A view the dialog did not take goes with the panel.
        if (view_ && !view_->parent()) delete view_.data();
    }

    QWidget* panelView() override {
        // One attempt only: after a failed load, later calls return null without reading the
        // layout or printing the message again.
        if (!tried_view_) {
            tried_view_ = true;
            load_view();
            if (!view_) std::fprintf(stderr, "LumivarPDE: Couldn't load view from nib file!\n");
        }
        return view_;
    }

    std::string panelName() override {
        // The name is looked up once and then kept, the default included, so a name put into the
        // settings after the first call goes unnoticed.
        if (!named_) {
            named_ = true;
            name_ = kDefaultTitle;
            PMValue v;
            if (callback_ && PMPrintSettingsGetValue(callback_->printSettings(), kAppNameKey, &v) == noErr &&
                v.kind == PMValue::kString && !v.text.empty())
                name_ = v.text;
        }
        return name_;
    }

    std::string panelKind() override { return kPanelKind; }
    void willShow() override { updateUI(); }
    bool shouldHide() override { return true; }

    bool restoreValues() override {
        PMPrintSettings settings = callback_ ? callback_->printSettings() : nullptr;
        PMValue v;
        // Values of another type leave the choice as it is.
        if (PMPrintSettingsGetValue(settings, kSizeToFitKey, &v) == noErr && v.kind == PMValue::kBoolean)
            sizeToFit_ = v.boolean;
        if (PMPrintSettingsGetValue(settings, kPrintTypeKey, &v) == noErr && v.kind == PMValue::kNumber)
            printType_ = v.number;
        // Without a view only the fields change; willShow brings the buttons in line later.
        if (view_) updateUI();
        return true;
    }

    bool saveValues() override {
        PMPrintSettings settings = callback_ ? callback_->printSettings() : nullptr;
        PMPrintSettingsSetValue(settings, kSizeToFitKey, PMValue::Boolean(sizeToFit_));
        // A type the buttons do not offer is kept as it was stored.
        PMPrintSettingsSetValue(settings, kPrintTypeKey, PMValue::Number(printType_));
        return true;
    }

    std::vector<std::pair<std::string, std::string>> summaryInfo() override {
        // A type outside 1 to 3 is summarised as an empty text; looking up "PrintType7" would show
        // the bare key, since a missing key is its own text.
        const bool offered = printType_ >= 1 && printType_ <= kPrintTypes;
        return {{localized("SizeToFitTitle"), localized(sizeToFit_ ? "SizeToFitYes" : "SizeToFitNo")},
                {localized("PrintType"), offered ? localized("PrintType" + std::to_string(printType_)) : std::string()}};
    }

    // Makes a choice through the real button, so the same signals and handlers run as for a user's
    // click; when there is no button the handler is called directly. An unknown key or unsuitable
    // value returns false before anything is changed.
    bool chooseAsClicked(const std::string& key, const std::string& value) override {
        if (key == kSizeToFitKey && (value == "true" || value == "false")) {
            panelView();
            if (QCheckBox* box = sizeToFitButton_) {
                // click() toggles the box, so it is sent only when the state differs; otherwise
                // asking for "true" twice would switch the choice off again.
                if (box->isChecked() != (value == "true")) box->click();
            } else {
                handleSizeToFitButton(value == "true");
            }
            return true;
        }
        if (key == kPrintTypeKey) {
            char* end = nullptr;
            const long type = std::strtol(value.c_str(), &end, 10);
            // The test of *end refuses trailing text such as "2x". An empty value needs its own
            // test, because there too strtol stops at the terminating null.
            if (value.empty() || *end || type < 1 || type > kPrintTypes) return false;
            panelView();
            // Button ids count from 0 and types from 1: the value "3" clicks id 2, and
            // handlePrintTypeMatrix(2) stores type 3.
            if (printTypeMatrix_ && printTypeMatrix_->button(int(type - 1)))
                printTypeMatrix_->button(int(type - 1))->click();
            else
                handlePrintTypeMatrix(int(type - 1));
            return true;
        }
        return false;
    }

private:
    void updateUI() {
        // A changed state emits toggled, which merely writes the same value back into sizeToFit_.
        if (sizeToFitButton_) sizeToFitButton_->setChecked(sizeToFit_);
        if (!printTypeMatrix_) return;
        // A stored type outside the offered ones selects no button.
        printTypeMatrix_->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, hence the switch around
        // this loop. setChecked does not emit idClicked either, so showing a stored type leaves
        // the last page in the settings alone.
        for (QAbstractButton* b : printTypeMatrix_->buttons())
            b->setChecked(printTypeMatrix_->id(b) == printType_ - 1);
        printTypeMatrix_->setExclusive(true);
    }

    void handleSizeToFitButton(bool on) { sizeToFit_ = on; }

    void handlePrintTypeMatrix(int row) {
        printType_ = SInt16(row + 1);
        // Type 3 sets the last page to all pages, the other types set it to 1. This goes into the
        // settings at once, while the type itself waits for saveValues.
        PMSetLastPage(callback_ ? callback_->printSettings() : nullptr, printType_ == 3 ? kPMPrintAllPages : 1, false);
    }

    // The view from the layout file: the check box, the label and the matrix's rows in order.
    void load_view() {
        if (g_bundle_folder.empty()) return;
        std::ifstream in(g_bundle_folder + "/LumivarPDE.layout");
        if (!in) return;
        auto* view = new QWidget;
        auto* column = new QVBoxLayout(view);
        auto* matrix = new QButtonGroup(view);
        QCheckBox* box = nullptr;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string outlet, key;
            // A line needs an outlet and a text key; further words on it are ignored, and so is an
            // outlet that none of the branches below knows.
            if (line.empty() || line[0] == '#' || !(words >> outlet >> key)) continue;
            const QString text = QString::fromStdString(localized(key));
            if (outlet == "sizeToFitButton" && !box) {
                box = new QCheckBox(text, view);
                box->setObjectName("sizeToFitButton");
                column->addWidget(box);
            } else if (outlet == "printTypeLabel") {
                column->addWidget(new QLabel(text, view));
            } else if (outlet == "printTypeMatrix" && matrix->buttons().size() < kPrintTypes) {
                auto* row = new QRadioButton(text, view);
                row->setObjectName(QString("printTypeMatrix%1").arg(matrix->buttons().size()));
                // The number of buttons made so far becomes the id, so the rows get 0, 1 and 2 in
                // file order. Reordering them in the layout therefore changes which type each one
                // stands for.
                matrix->addButton(row, int(matrix->buttons().size()));
                column->addWidget(row);
            }
        }
        column->addStretch(1);
        // An incomplete layout is dropped whole: deleting view takes its child widgets and the
        // button group along, and view_ stays null.
        if (!box || matrix->buttons().size() != kPrintTypes) {
            delete view;
            return;
        }
        // The view is the context of both connections, so they end when it is destroyed.
        QObject::connect(box, &QCheckBox::toggled, view, [this](bool on) { handleSizeToFitButton(on); });
        QObject::connect(matrix, &QButtonGroup::idClicked, view, [this](int row) { handlePrintTypeMatrix(row); });
        view_ = view;
        sizeToFitButton_ = box;
        printTypeMatrix_ = matrix;
    }

    PDEPluginCallback* callback_;
    std::string name_;
    bool named_ = false;
    bool tried_view_ = false;
    // These pointers turn null when Qt deletes the widgets, for instance together with a dialog
    // that took the view, so the tests on them hold and the destructor does not delete the view
    // twice.
    QPointer<QWidget> view_;
    QPointer<QCheckBox> sizeToFitButton_;
    QPointer<QButtonGroup> printTypeMatrix_;
    bool sizeToFit_ = false;
    // Counts from 1, unlike the button ids; 2, the middle button, stands until the settings hold
    // another number.
    SInt16 printType_ = 2;
};

class LumivarPDEPlugIn : public PDEPlugIn {
public:
    explicit LumivarPDEPlugIn(const char* folder) {
        if (g_bundle_folder.empty() && folder) g_bundle_folder = folder;
    }
    std::vector<std::unique_ptr<PDEPanel>> panelsForType(const std::string& type, PDEPluginCallback* host) override {
        std::vector<std::unique_ptr<PDEPanel>> panels;
        if (type == kPDEApplicationPanelType) panels.push_back(std::make_unique<LumivarPDE>(host));
        return panels;
    }
};

}  // namespace

// Unmangled and exported, so that the loader can find it by name; the caller receives the new
// plug-in and with it the duty to delete it.
extern "C" __attribute__((visibility("default"))) PDEPlugIn* PDECreatePlugIn(const char* bundleFolder) {
    return new LumivarPDEPlugIn(bundleFolder);
}
