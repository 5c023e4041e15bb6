/*
 * Redirects user-scope QSettings, native and INI, to a temporary folder.
 */
#include "tests/support/platform/ToolkitSettings.h"

#include <QSettings>
#include <QString>

#include "tests/support/platform/TempFolder.h"

void KeepToolkitSettingsInTestFolder() {
    // Static, so the folder lasts until the process exits and repeated calls share it.
    static TestTempFolder folder;
    const QString path = QString::fromStdString(folder.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}
