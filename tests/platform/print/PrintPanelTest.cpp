// The Print dialog's extension as the dialog drives it: the program's panel from the built-in
// plug-ins folder, its restore and save through the typed print settings, its buttons and
// their page range, and the dialog's answered form with and without the module.
#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/print/PrintDialogExtension.h"
#include "platform/print/PrintJobs.h"
#include "platform/print/PrintModule.h"
#include "platform/system/PlatformApp.h"
#include "tests/SourceTree.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/MappedLibraries.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/TestApplication.h"

namespace {

// Whether Qt's print support is mapped into this process, which links the platform as the
// program does.
bool PrintSupportMapped() { return LibraryMapped("/libQt6PrintSupport.so"); }

// Taken before any test runs: what linking the platform loads at start.
const bool kPrintSupportMappedAtStart = PrintSupportMapped();

constexpr const char* kAppName = "com.vexlo.lumivar.print.appname";
constexpr const char* kFit = "com.vexlo.lumivar.print.sizetofit";
constexpr const char* kType = "com.vexlo.lumivar.print.printtype";

class Host : public PDEPluginCallback {
public:
    Host() : settings(PMCreatePrintSettings()) {}
    ~Host() override { PMRelease(settings); }
    PMPrintSettings printSettings() override { return settings; }
    PMPrintSettings settings;
};

class PrintPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTestApplication());
        PMSetDialogExtensionFolder(LUMIVAR_PLUGIN_FOLDER_FOR_TESTS);
    }
    void TearDown() override {
        PMSetDialogExtensionFolder("");
        PlatformEndApplication();
    }
    std::unique_ptr<PDEPanel> panel(Host& host) {
        auto panels = PMApplicationPanels(&host);
        EXPECT_EQ(panels.size(), 1u);
        return panels.empty() ? nullptr : std::move(panels[0]);
    }
    static PMValue value(Host& host, const char* key) {
        PMValue v;
        EXPECT_EQ(PMPrintSettingsGetValue(host.settings, key, &v), noErr) << key;
        return v;
    }
    static QAbstractButton* row(QWidget* view, int n) {
        return view->findChild<QAbstractButton*>(QString("printTypeMatrix%1").arg(n));
    }
};

// A first showing with nothing stored: the box off, the composite button on, the program's
// name as the tab's title (the default name without one), and the summary in the panel's texts.
TEST_F(PrintPanel, FirstShowingOffersCompositeWithoutFitting) {
    Host host;
    auto p = panel(host);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->panelName(), "Lumivar");
    EXPECT_EQ(p->panelKind(), "com.vexlo.lumivar.print.PDE");
    EXPECT_TRUE(p->restoreValues());
    QWidget* view = p->panelView();
    ASSERT_NE(view, nullptr);
    p->willShow();
    auto* box = view->findChild<QCheckBox*>("sizeToFitButton");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(row(view, 0)->isChecked());
    EXPECT_TRUE(row(view, 1)->isChecked());
    EXPECT_FALSE(row(view, 2)->isChecked());
    const auto summary = p->summaryInfo();
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0], std::make_pair(std::string("Scale to fit the page"), std::string("No")));
    EXPECT_EQ(summary[1], std::make_pair(std::string("Print type"), std::string("PostScript composite")));

    Host named;
    PMPrintSettingsSetValue(named.settings, kAppName, PMValue::String("Lumivar Studio"));
    auto q = panel(named);
    EXPECT_EQ(q->panelName(), "Lumivar Studio");
    // The title is read once a panel.
    PMPrintSettingsSetValue(named.settings, kAppName, PMValue::String("Other"));
    EXPECT_EQ(q->panelName(), "Lumivar Studio");
    EXPECT_TRUE(q->shouldHide());
}

// The alert of a picture too big for the page names the fitting box as the panel labels it.
TEST_F(PrintPanel, TheTooBigAlertNamesTheFittingBoxAsThePanelShowsIt) {
    Host host;
    auto p = panel(host);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->restoreValues());
    p->willShow();
    const auto summary = p->summaryInfo();
    ASSERT_FALSE(summary.empty());
    const std::string label = summary[0].first;
    std::ifstream in(SourceTreePath("resources/program/printing.txt"));
    ASSERT_TRUE(in);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t items = text.find("DITL 214 {");
    ASSERT_NE(items, std::string::npos);
    const std::string alert = text.substr(items, text.find('}', items) - items);
    EXPECT_NE(alert.find("too big for the page"), std::string::npos) << alert;
    EXPECT_NE(alert.find(label), std::string::npos) << label << " not in: " << alert;
}

// Only values of the right type are restored; the rest leave the choice as it was. Saving
// writes a Boolean and a 16-bit number, with the view never loaded.
TEST_F(PrintPanel, RestoresOnlyTypedValuesAndSavesWithoutItsView) {
    struct Case {
        PMValue fit, type;
        bool wantFit;
        SInt16 wantType;
    };
    const Case cases[] = {
        {PMValue::Boolean(true), PMValue::Number(3), true, 3},
        {PMValue::String("true"), PMValue::String("3"), false, 2},
        {PMValue::Number(1), PMValue::Boolean(true), false, 2},
        {PMValue::Boolean(false), PMValue::Number(1), false, 1},
    };
    for (const Case& c : cases) {
        Host from;
        PMPrintSettingsSetValue(from.settings, kFit, c.fit);
        PMPrintSettingsSetValue(from.settings, kType, c.type);
        auto p = panel(from);
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->restoreValues());
        // The same panel saving into another showing's settings.
        from.settings->values.clear();
        EXPECT_TRUE(p->saveValues());
        const PMValue fit = value(from, kFit), type = value(from, kType);
        EXPECT_EQ(fit.kind, PMValue::kBoolean);
        EXPECT_EQ(fit.boolean, c.wantFit);
        EXPECT_EQ(type.kind, PMValue::kNumber);
        EXPECT_EQ(type.number, c.wantType);
    }
}

// Separations print every page; the other types one.
TEST_F(PrintPanel, ChoosingATypeSetsTheLastPage) {
    Host host;
    auto p = panel(host);
    ASSERT_TRUE(p);
    p->restoreValues();
    QWidget* view = p->panelView();
    ASSERT_NE(view, nullptr);
    const struct {
        int row;
        UInt32 last;
    } picks[] = {{2, kPMPrintAllPages}, {0, 1}, {2, kPMPrintAllPages}, {1, 1}};
    for (const auto& pick : picks) {
        row(view, pick.row)->click();
        EXPECT_EQ(host.settings->last_page, pick.last) << pick.row;
        p->saveValues();
        EXPECT_EQ(value(host, kType).number, pick.row + 1);
        const char* const titles[] = {"Non-PostScript printer", "PostScript composite", "PostScript separations"};
        EXPECT_EQ(p->summaryInfo()[1].second, titles[pick.row]);
    }
    view->findChild<QCheckBox*>("sizeToFitButton")->click();
    p->saveValues();
    EXPECT_TRUE(value(host, kFit).boolean);
    EXPECT_EQ(p->summaryInfo()[0].second, "Yes");
}

// A stored type the buttons do not offer (the program's grey printing) selects none of them
// and is saved back as it was, until the user picks one.
TEST_F(PrintPanel, ATypeItDoesNotOfferIsKeptUntilOneIsPicked) {
    for (const SInt16 stored : {SInt16(4), SInt16(0), SInt16(-7), SInt16(32767)}) {
        Host host;
        PMPrintSettingsSetValue(host.settings, kType, PMValue::Number(stored));
        auto p = panel(host);
        ASSERT_TRUE(p);
        p->restoreValues();
        QWidget* view = p->panelView();
        ASSERT_NE(view, nullptr);
        p->willShow();
        for (int r = 0; r < 3; ++r) EXPECT_FALSE(row(view, r)->isChecked()) << stored << " row " << r;
        EXPECT_EQ(p->summaryInfo()[1].second, "");
        p->saveValues();
        EXPECT_EQ(value(host, kType).number, stored);
        row(view, 0)->click();
        p->saveValues();
        EXPECT_EQ(value(host, kType).number, 1);
    }
}

// The answered Print dialog shows the panel's tab and makes the answer's choices on the panel;
// without the module there is no tab and the keys are set as given.
TEST_F(PrintPanel, TheAnsweredDialogHasTheTabOnlyWithTheModule) {
    for (const bool module : {true, false}) {
        TestTempFolder empty;
        if (!module) PMSetDialogExtensionFolder(empty.path());
        PMPrintSettings settings = PMCreatePrintSettings();
        PMPageFormat format = PMCreatePageFormat();
        PMPrintSettingsSetValue(settings, kAppName, PMValue::String("Lumivar"));
        DialogAnswerer answers;
        answers.AnswerPrint({{kType, "3"}, {kFit, "true"}});
        bool accepted = false;
        ASSERT_EQ(PMSessionPrintDialog(settings, format, &accepted), noErr);
        EXPECT_TRUE(accepted);
        ASSERT_EQ(answers.asked().size(), 1u);
        const auto& lines = answers.asked()[0].lines;
        const bool tab = std::find(lines.begin(), lines.end(), "tab Lumivar") != lines.end();
        EXPECT_EQ(tab, module);
        const bool summary =
            std::find(lines.begin(), lines.end(), "then Lumivar: Print type PostScript separations") != lines.end();
        EXPECT_EQ(summary, module);
        // Only the panel's button sets every page.
        EXPECT_EQ(settings->last_page, module ? kPMPrintAllPages : 9999u);
        PMValue v;
        ASSERT_EQ(PMPrintSettingsGetValue(settings, kType, &v), noErr);
        EXPECT_EQ(v.number, 3);
        ASSERT_EQ(PMPrintSettingsGetValue(settings, kFit, &v), noErr);
        EXPECT_TRUE(v.boolean);
        PMRelease(settings);
        PMRelease(format);
        Host host;
        for (PDEPlugIn* plugin : PMDialogExtensions())
            EXPECT_TRUE(plugin->panelsForType("some other panel type", &host).empty());
    }
}

// The print module is not loaded with the program; the first dialog drawn opens it, once.
TEST_F(PrintPanel, ThePrintModuleIsOpenedByTheFirstDialogThatNeedsItAndThenOnce) {
    EXPECT_FALSE(kPrintSupportMappedAtStart);
    TestTempFolder folder;
    const std::string picture = folder.path() + "/print dialog.png";
    PMPrintSettings settings = PMCreatePrintSettings();
    PMPageFormat format = PMCreatePageFormat();
    DialogAnswerer answers;
    answers.AnswerPrint({{kFit, "true"}}, picture);
    bool accepted = false;
    ASSERT_EQ(PMSessionPrintDialog(settings, format, &accepted), noErr);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(print_module_open());
    EXPECT_TRUE(PrintSupportMapped());
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(picture, ec), 0u) << "the dialog was not drawn";
    const PrintModule* module = print_module();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(print_module(), module);
    EXPECT_NE(module->print_file, nullptr);
    PMRelease(settings);
    PMRelease(format);
}

}  // namespace
