// Test hook: the settings the window system's toolkit remembers for itself (the file dialog's
// history and last folder) kept in a folder of the test process, removed when it exits, instead
// of in the user's own configuration.
#pragma once

void KeepToolkitSettingsInTestFolder();
