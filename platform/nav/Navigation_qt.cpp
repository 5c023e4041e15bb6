/*
 * Builds a Qt file dialog from the fields of a NavRun, runs it, and writes the outcome back into
 * the same record. While it is up, events go to the record's callbacks, and the custom items and
 * the preview are then read again from the record, so those widgets only mirror the caller's
 * state. Paths the dialog reports pass through file_system_path before the caller sees them. A
 * press on a custom button ends the round; its callback runs with the dialog down, and the dialog
 * is shown again unless the callback returns true.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/nav/NavRunning.h"
#include "platform/ui/DialogTemplates.h"
#include "platform/ui/Screen_qt.h"

namespace {

// Declared ahead because the filter calls it before its definition below.
std::string file_system_path(const QString& chosen);

// Lists what the dialog's own rules show; folders are always listed so that they can be
// entered.
class NavFilter : public QSortFilterProxyModel {
public:
    // Only a reference to the record is kept, so the record must outlive the filter.
    explicit NavFilter(const NavRun& run) : run_(run) {}

protected:
    // Asked for each row of the source model; without a shows callback the kind of dialog alone
    // decides.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!model) return true;
        const QModelIndex index = model->index(row, 0, parent);
        const std::string path = file_system_path(model->filePath(index));
        // When files are opened or saved, folders pass unasked. When a folder is being chosen,
        // shows decides on folders too.
        if (model->isDir(index))
            return run_.kind != AskKind::ChooseFolder || !run_.shows || run_.shows(path);
        if (run_.kind == AskKind::ChooseFolder) return false;
        return !run_.shows || run_.shows(path);
    }

private:
    const NavRun& run_;
};

// The bytes of a path the dialog gives as text. The dialog decodes names that are not UTF-8
// with stand-ins, so a part that names nothing is matched against its folder's own names:
// the one name there that decodes to the same text.
std::string file_system_path(const QString& chosen) {
    // Built up one part at a time: "/home/a" gives "/home", then "/home/a". Each part is settled
    // before the next, because the next is looked up inside it.
    std::string path;
    for (const QString& part : chosen.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const std::string folder = path.empty() ? "/" : path;
        std::string next = path + "/" + QFile::encodeName(part).toStdString();
        struct stat st;
        // lstat looks at the name itself, so a link whose target is gone still counts as found and
        // needs no search.
        if (lstat(next.c_str(), &st) != 0) {
            std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
            int matches = 0;
            std::string found;
            // A folder that cannot be opened gives a null dir; the loop is skipped and the encoded
            // name stands.
            while (dir) {
                const dirent* entry = readdir(dir.get());
                if (!entry) break;
                // The first match is kept and later ones are only counted, so that two names
                // decoding to the same text can be told from one.
                if (QFile::decodeName(entry->d_name) == part && ++matches == 1) found = entry->d_name;
            }
            // With no match, as for a file yet to be saved, or with several, the encoded name
            // stays rather than a guess.
            if (matches == 1) next = path + "/" + found;
        }
        path = std::move(next);
    }
    // Text without any parts, such as "/" or an empty string, gives the root.
    return path.empty() ? "/" : path;
}

}  // namespace

// Returns false only when there is no application object to show a dialog with. A cancelled dialog
// returns true with accepted false and no paths, so callers must look at both.
bool RunNavDialogOnScreen(NavRun& run) {
    // Reset first, so that no early return leaves the results of a former run in the record.
    run.accepted = false;
    run.paths.clear();
    if (!QApplication::instance()) return false;
    QFileDialog dialog;
    // Our own dialog, so that the program's filter decides what is listed.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The option is phrased as a negative, hence the inverted flag.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !run.confirmReplace);
    dialog.setWindowTitle(QString::fromStdString(run.title.empty() ? run.message : run.title));
    dialog.setDirectory(QString::fromStdString(run.location));
    switch (run.kind) {
        // AnyFile lets the user type a name that does not exist yet, which the modes for existing
        // files would refuse.
        case AskKind::PutFile:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.selectFile(QString::fromStdString(run.saveName));
            break;
        case AskKind::ChooseFolder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            break;
        // The remaining kinds pick files that must already exist, one or several.
        default:
            dialog.setFileMode(run.multiple ? QFileDialog::ExistingFiles
                                            : QFileDialog::ExistingFile);
            break;
    }
    if (!run.nameFilters.empty()) {
        QStringList filters;
        for (const std::string& f : run.nameFilters) filters << QString::fromStdString(f);
        dialog.setNameFilters(filters);
        // An index outside the list, such as -1, leaves the dialog's own first choice in place.
        if (run.chosenFilter >= 0 && run.chosenFilter < filters.size())
            dialog.selectNameFilter(filters[run.chosenFilter]);
    }
    // Hidden is added to the flags already set; setting it alone would drop those that list files
    // and folders.
    if (run.showInvisible) dialog.setFilter(dialog.filter() | QDir::Hidden);
    // setProxyModel makes the dialog the filter's parent, so it is freed with the dialog, and
    // gives it the dialog's file system model as its source.
    auto* filter = new NavFilter(run);
    dialog.setProxyModel(filter);
    for (const std::string& path : run.selection) dialog.selectFile(QString::fromStdString(path));
    // The custom area, below the browser: each item drawn at its box, read again after every
    // change the caller may have made to them.
    std::vector<std::pair<short, QWidget*>> shown;
    QComboBox* popup = nullptr;
    // A custom button pressed: the dialog ends its round with this code and steps aside while
    // the press runs.
    constexpr int kStepAside = 2;
    // Number of the button that ended the round, 0 when none did; the press lambda sets it and the
    // loop at the end takes it.
    short stepped_aside = 0;
    // Brings the widgets in line with the caller's items. It captures locals by reference, which
    // holds because the dialog runs and is destroyed within this function.
    auto refresh = [&run, &shown] {
        if (!run.items) return;
        for (const NavRun::Item& item : run.items())
            for (auto& [number, widget] : shown) {
                // Matched by number and not by position, since an item of a kind that is not drawn
                // has no widget here.
                if (number != item.number) continue;
                // Static text is disabled only in that it takes no clicks.
                if (!qobject_cast<QLabel*>(widget)) widget->setEnabled(item.enabled);
                const QString text = QString::fromStdString(item.text);
                if (auto* box = qobject_cast<QCheckBox*>(widget)) {
                    box->setText(text);
                    // A click has already toggled the box by itself; this puts back the value the
                    // caller decided. Setting it from code emits no clicked signal, so the press
                    // callback is not run again.
                    box->setChecked(item.value != 0);
                } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
                    button->setText(text);
                } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                    label->setText(text);
                } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                    line->setText(text);
                } else if (auto* menu = qobject_cast<QComboBox*>(widget)) {
                    // A pop-up is shown only while it takes picks: the groups of the types
                    // not picked share its place.
                    menu->setCurrentIndex(item.value - 1);
                    menu->setVisible(item.enabled);
                }
            }
    };
    // The toolkit's own dialog lays itself out in a grid. Should the cast give null, the preview
    // and the custom area are left out and the plain dialog still runs.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    // The preview pane, right of the list: the pixels its port holds, shown again whenever the
    // selection changes.
    QLabel* preview = nullptr;
    // The pointer is captured by reference because the label is made further down; until then this
    // does nothing.
    auto show_preview = [&run, &preview] {
        if (!preview || !run.previewPixels) return;
        const std::vector<UInt32> pixels = run.previewPixels();
        // The copy below reads width times height pixels, so a buffer of another size is not shown
        // and the former picture stays.
        if (pixels.size() != size_t(run.previewWidth) * size_t(run.previewHeight)) return;
        QImage image(run.previewWidth, run.previewHeight, QImage::Format_RGB32);
        // Each row goes to the address the image gives for it, so the copy does not depend on how
        // QImage spaces its rows.
        for (int y = 0; y < run.previewHeight; ++y)
            std::memcpy(image.scanLine(y), pixels.data() + size_t(y) * size_t(run.previewWidth),
                        size_t(run.previewWidth) * sizeof(UInt32));
        preview->setPixmap(QPixmap::fromImage(image));
    };
    if (grid && run.previewWidth > 0 && run.previewHeight > 0) {
        preview = new QLabel(&dialog);
        preview->setObjectName(QStringLiteral("previewPane"));
        preview->setFixedSize(run.previewWidth, run.previewHeight);
        // Columns count from 0, so the column count is the index of the first free one: with 3
        // columns the pane goes into column 3, beside all the rows.
        grid->addWidget(preview, 0, grid->columnCount(), std::max(1, grid->rowCount()), 1,
                        Qt::AlignTop);
        show_preview();
    }
    if (grid && (run.areaWidth > 0 || !run.popup.empty())) {
        auto* column = new QVBoxLayout;
        if (!run.popup.empty()) {
            popup = new QComboBox(&dialog);
            popup->setObjectName(QStringLiteral("typePopup"));
            for (const std::string& entry : run.popup) popup->addItem(QString::fromStdString(entry));
            // The activated signal comes only from a user's pick, so neither this nor a later
            // setCurrentIndex calls back into the caller.
            popup->setCurrentIndex(run.popupChosen);
            QObject::connect(popup, &QComboBox::activated, &dialog,
                             [&dialog, &run, &refresh, filter](int entry) {
                                 if (!run.pickPopup) return;
                                 // This callback takes the entry counted from 0, unlike pick for
                                 // the items' own pop-ups, which counts from 1.
                                 const std::string name = run.pickPopup(entry);
                                 // A save shows its name with the type's extension; an open
                                 // lists the files of the type picked.
                                 if (run.kind == AskKind::PutFile)
                                     dialog.selectFile(QString::fromStdString(name));
                                 else
                                     filter->invalidate();
                                 // The caller may have changed its items to suit the new type.
                                 refresh();
                             });
            auto* row = new QHBoxLayout;
            row->addWidget(popup);
            row->addStretch(1);
            column->addLayout(row);
            // The caller's pop-up picks the type; without name filters the toolkit's own row
            // would only offer "All Files", a second type control that does nothing.
            if (run.nameFilters.empty())
                for (const char* name : {"fileTypeCombo", "fileTypeLabel"})
                    if (auto* own = dialog.findChild<QWidget*>(QLatin1String(name))) own->hide();
        }
        if (run.areaWidth > 0 && run.items) {
            // Read once to size and place the widgets; later changes to an item's box are not
            // followed, only its text, value and enabled state.
            const std::vector<NavRun::Item> items = run.items();
            // The area holds its items whole, one that sticks out (a pop-up widened for its
            // longest entry) included.
            int dx = 0, dy = 0, width = run.areaWidth, height = run.areaHeight;
            // With a width of 300, an item from -5 to 320 gives dx 5 and width 320: the area is
            // 325 wide and the item starts at 0.
            for (const NavRun::Item& item : items) {
                dx = std::max(dx, -int(item.left));
                dy = std::max(dy, -int(item.top));
                width = std::max(width, int(item.right));
                height = std::max(height, int(item.bottom));
            }
            auto* area = new QWidget(&dialog);
            area->setObjectName(QStringLiteral("customArea"));
            area->setFixedSize(width + dx, height + dy);
            for (const NavRun::Item& item : items) {
                QWidget* widget = nullptr;
                // Copied because the lambdas run long after this loop's item is gone.
                const short pressed = item.number;
                const bool is_button = item.kind == kButtonDialogItem;
                // A button ends the round, so its callback runs after exec has returned. Other
                // items run theirs at once, with the dialog still up.
                auto press = [&dialog, &run, &refresh, &stepped_aside, pressed, is_button] {
                    if (is_button) {
                        stepped_aside = pressed;
                        // QFileDialog makes done protected, while QDialog has it public; the call
                        // through the base still reaches the override.
                        static_cast<QDialog&>(dialog).done(kStepAside);
                        return;
                    }
                    // True from the callback means the dialog is finished; rejecting it leaves
                    // accepted false and the paths empty.
                    if (run.press && run.press(pressed)) {
                        dialog.reject();
                        return;
                    }
                    refresh();
                };
                // Tested before the kind, so a pop-up becomes a combo box whatever its kind says.
                if (item.popup) {
                    auto* menu = new QComboBox(area);
                    for (const std::string& entry : item.entries)
                        menu->addItem(QString::fromStdString(entry));
                    // Values count from 1 and combo box entries from 0: value 3 selects index 2,
                    // and value 0 gives -1, which selects nothing.
                    menu->setCurrentIndex(item.value - 1);
                    menu->setEnabled(item.enabled);
                    menu->setVisible(item.enabled);
                    QObject::connect(menu, &QComboBox::activated, &dialog,
                                     [&run, &refresh, pressed](int entry) {
                                         if (run.pick) run.pick(pressed, short(entry + 1));
                                         refresh();
                                     });
                    widget = menu;
                } else switch (item.kind) {
                    case kButtonDialogItem: {
                        auto* button = new QPushButton(area);
                        // In a dialog push buttons are auto-default, and Enter could then press
                        // this one in place of the dialog's own button.
                        button->setAutoDefault(false);
                        QObject::connect(button, &QPushButton::clicked, &dialog, press);
                        widget = button;
                        break;
                    }
                    case kCheckBoxDialogItem: {  // the caller decides its value
                        auto* box = new QCheckBox(area);
                        QObject::connect(box, &QCheckBox::clicked, &dialog, press);
                        widget = box;
                        break;
                    }
                    case statText:
                        widget = new QLabel(area);
                        break;
                    case editText: {
                        auto* line = new QLineEdit(area);
                        line->setReadOnly(true);
                        widget = line;
                        break;
                    }
                    // Any other kind gets no widget and is skipped, though its box has counted
                    // towards the size of the area.
                    default:
                        break;
                }
                if (!widget) continue;
                // The same shift for every item keeps their distances; the size comes from the
                // item's box unchanged.
                widget->setGeometry(item.left + dx, item.top + dy, item.right - item.left,
                                    item.bottom - item.top);
                shown.emplace_back(item.number, widget);
            }
            column->addWidget(area);
        }
        // The row count is the index of the first free row, and the span covers the preview's
        // column as well.
        grid->addLayout(column, grid->rowCount(), 0, 1, grid->columnCount());
        // The widgets were made without text or check marks; this first pass fills them in.
        refresh();
    }
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&run](const QString& folder) {
        if (run.entered) run.entered(file_system_path(folder));
    });
    // The area follows the file the list selects.
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog,
                     [&run, &refresh, &show_preview](const QString& path) {
                         if (!run.selected) return;
                         const std::string chosen = file_system_path(path);
                         struct stat st;
                         // stat follows links, so a link to a folder counts as a folder. The
                         // caller gets an empty string for a folder or for a name that cannot be
                         // read.
                         const bool file = stat(chosen.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
                         run.selected(file ? chosen : std::string());
                         refresh();
                         show_preview();
                     });
    // Shown over the screen window, where its grabs find it.
    if (QWidget* screen = ScreenWidget()) dialog.move(screen->mapToGlobal(QPoint(40, 40)));
    int result = QDialog::Rejected;
    for (;;) {
        result = dialog.exec();
        // QDialog uses 0 for rejected and 1 for accepted, so 2 can only come from a custom button.
        if (result != kStepAside) break;
        // Taken and cleared in one step, so that the next round starts with no button noted.
        const short item = std::exchange(stepped_aside, short(0));
        // The callback has ended the dialog itself: accepted is still false and no paths are
        // given.
        if (run.press && run.press(item)) return true;
        refresh();
    }
    if (result != QDialog::Accepted) return true;
    for (const QString& file : dialog.selectedFiles()) run.paths.push_back(file_system_path(file));
    // Reports which filter was in use at the end, as an index into the same list.
    if (!run.nameFilters.empty())
        run.chosenFilter = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    run.accepted = !run.paths.empty();
    return true;
}
