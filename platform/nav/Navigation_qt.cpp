#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSortFilterProxyModel>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/nav/NavRunning.h"

namespace {

std::string file_system_path(const QString& chosen);

// Lists what the dialog's own rules show; folders are always listed so that they can be
// entered.
class NavFilter : public QSortFilterProxyModel {
public:
    explicit NavFilter(const NavRun& run) : run_(run) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!model) return true;
        const QModelIndex index = model->index(row, 0, parent);
        const std::string path = file_system_path(model->filePath(index));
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
    std::string path;
    for (const QString& part : chosen.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const std::string folder = path.empty() ? "/" : path;
        std::string next = path + "/" + QFile::encodeName(part).toStdString();
        struct stat st;
        if (lstat(next.c_str(), &st) != 0) {
            std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
            int matches = 0;
            std::string found;
            while (dir) {
                const dirent* entry = readdir(dir.get());
                if (!entry) break;
                if (QFile::decodeName(entry->d_name) == part && ++matches == 1) found = entry->d_name;
            }
            if (matches == 1) next = path + "/" + found;
        }
        path = std::move(next);
    }
    return path.empty() ? "/" : path;
}

}  // namespace

bool RunNavDialogOnScreen(NavRun& run) {
    run.accepted = false;
    run.paths.clear();
    if (!QApplication::instance()) return false;
    QFileDialog dialog;
    // Our own dialog, so that the program's filter decides what is listed.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !run.confirmReplace);
    dialog.setWindowTitle(QString::fromStdString(run.title.empty() ? run.message : run.title));
    dialog.setDirectory(QString::fromStdString(run.location));
    switch (run.kind) {
        case AskKind::PutFile:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.selectFile(QString::fromStdString(run.saveName));
            break;
        case AskKind::ChooseFolder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            break;
        default:
            dialog.setFileMode(run.multiple ? QFileDialog::ExistingFiles
                                            : QFileDialog::ExistingFile);
            break;
    }
    if (!run.nameFilters.empty()) {
        QStringList filters;
        for (const std::string& f : run.nameFilters) filters << QString::fromStdString(f);
        dialog.setNameFilters(filters);
        if (run.chosenFilter >= 0 && run.chosenFilter < filters.size())
            dialog.selectNameFilter(filters[run.chosenFilter]);
    }
    if (run.showInvisible) dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setProxyModel(new NavFilter(run));
    for (const std::string& path : run.selection) dialog.selectFile(QString::fromStdString(path));
    // The custom area: its buttons in a row of their own below the browser.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid && !run.buttons.empty()) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        for (const auto& [item, title] : run.buttons) {
            auto* button = new QPushButton(QString::fromStdString(title), &dialog);
            button->setAutoDefault(false);
            const short pressed = item;
            QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &run, pressed] {
                if (run.press && run.press(pressed)) dialog.reject();
            });
            row->addWidget(button);
        }
        grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted) return true;
    for (const QString& file : dialog.selectedFiles()) run.paths.push_back(file_system_path(file));
    if (!run.nameFilters.empty())
        run.chosenFilter = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    run.accepted = !run.paths.empty();
    return true;
}
