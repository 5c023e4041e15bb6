// Where a file dialog starts and what it remembers: per kind of file, the folder the user last
// confirmed (kept in the workspace's preferences, so from one run to the next), else a default.
#pragma once

#include <cstddef>
#include <string>

#include "fileio/documents/RememberedFolders.h"

class IFileDialogLocations {
public:
    virtual ~IFileDialogLocations() = default;
    // A folder path.
    virtual std::wstring get() = 0;
    virtual void set(const std::wstring& path) = 0;
};

// The documents folder a "user-dirs.dirs" text names (its XDG_DOCUMENTS_DIR line, "$HOME/..." or
// absolute, quoted); empty when it names none or only the home folder.
std::string ParseDocumentsFolder(const char* text, size_t count, const std::string& home);
// The user's documents folder: the one "$XDG_CONFIG_HOME/user-dirs.dirs" names when it is there,
// else the home folder. Never made.
std::string DocumentsFolder();

// The remembered folders: every kind to its default, then the settings file's record over them
// (start-up); the record written into the settings file (quit; nothing when start-up did not
// read them). False when it could not be written.
void read_remembered_folders();
bool save_remembered_folders();

// Remembers the folder of its kind in the remembered folders' record, a kind that has none
// there under "Lumivar/FileIO/IOLocations/" and the kind's name (where the older preferences
// also kept the others); a remembered folder that is gone gives the documents folder. The Save
// dialog's kind starts in the Open dialog's folder while it has none of its own.
class FileDialogLocation_DefaultsToDocumentFolder : public IFileDialogLocations {
public:
    explicit FileDialogLocation_DefaultsToDocumentFolder(const std::string& kind);
    std::wstring get() override;
    void set(const std::wstring& path) override;
    const std::string& key() const { return mKey; }

private:
    std::string mKey;
    SavedSFState::Kind mKind;
};

// Always the user's content folder; remembers nothing.
class FileDialogLocation_SupportFolder : public IFileDialogLocations {
public:
    std::wstring get() override;
    void set(const std::wstring&) override {}
};

// One policy per kind of file, made on first use.
namespace FileLocationMgr {
IFileDialogLocations& ColorSets();
IFileDialogLocations& Libraries();
IFileDialogLocations& BrushLibrary();
IFileDialogLocations& FileOpen();
IFileDialogLocations& FileSaveAs();
IFileDialogLocations& Movies();
// Image-hose nozzle files.
IFileDialogLocations& ImageHose();
IFileDialogLocations& ColorMixerColors();
IFileDialogLocations& ColorMixerPad();
IFileDialogLocations& WorkspaceArchives();
IFileDialogLocations& BrushLooks();
IFileDialogLocations& Sessions();
// Shortcut set files and the shortcut summary.
IFileDialogLocations& KeySets();
// A numbered library kind: 1 papers, 2 friskets, 3 brush looks, 4 sessions, 5 image portfolio,
// 6 gradations, 7 weavings, 8 lightings, 9 patterns, 10 nozzles; any other number papers.
IFileDialogLocations& GetDefaultFolder(int kind);
}  // namespace FileLocationMgr
