// The older code's open and save dialogs: classic file specifications, the file types they
// show and the folder they start in and remember.
#pragma once

#include <string>
#include <vector>

#include "app/files/FileTypes.h"
#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"
#include "platform/nav/Navigation.h"

// Called with the update events of other windows while a dialog runs.
typedef bool (*FileDialogUpdateProc)(EventRecord* event);

// True when a file was chosen; its type (Finder type, else from its extension) in *type and its
// folder remembered in `dir`. numTypes 0 shows every file. The caller's event procedure (when
// given) is called with every event of the dialog after the dialog's own handling.
bool POpenFileDialog(FSSpec* spec, OSType* type, const unsigned char* prompt, short numTypes,
                     const OSType* types, FileDialogUpdateProc update, NavEventUPP eventProc,
                     SFDirectory* dir);
// True when a name was chosen; names longer than the limit lose characters before their
// extension as they are typed. With kinds, the dialog offers those kinds of file (type first),
// a name without an extension takes the chosen kind's, and *chosen is the kind saved as.
bool PSaveFileDialog(FSSpec* spec, const unsigned char* prompt, const unsigned char* defaultName,
                     FileDialogUpdateProc update, NavEventUPP eventProc, OSType type,
                     SFDirectory* dir, const OSType* kinds = nullptr, short kindCount = 0,
                     OSType* chosen = nullptr);

class IFileDialogLocations;
class TKVStringUTF8;

// The same dialogs starting in the folder a kind of file remembers (or its default), telling the
// kind the chosen file's folder once the user confirmed; a cancelled dialog changes nothing.
bool POpenFileDialog(FSSpec* spec, OSType* type, const unsigned char* prompt, short numTypes,
                     const OSType* types, IFileDialogLocations& kind);
// The open dialog letting more than one file be chosen; the full paths chosen. With a type
// pop-up the user may list the files of one of the types alone.
bool POpenFilesDialog(std::vector<std::string>& paths, const unsigned char* prompt, short numTypes,
                      const OSType* types, IFileDialogLocations& kind,
                      NavEventUPP eventProc = nullptr, bool typePopup = false);
bool PSaveFileDialog(FSSpec* spec, const unsigned char* prompt, const unsigned char* defaultName,
                     OSType type, IFileDialogLocations& kind, const OSType* kinds = nullptr,
                     short kindCount = 0, OSType* chosen = nullptr,
                     NavEventUPP eventProc = nullptr);

// The framework's dialogs with paths: they start where `locations` says and tell it the folder
// chosen. The open dialog shows the types (the first the default) and gives the chosen file's
// path and the dialog's default type; the save dialog offers the default name and saves as
// `type` (any with '????').
bool POpenFileDialogEx(TKVStringUTF8& path, UInt32& type, const TKVStringUTF8& title,
                       int numTypes, const UInt32* types, IFileDialogLocations& locations);
bool PSaveFileDialogEx(TKVStringUTF8& path, const TKVStringUTF8& title,
                       const TKVStringUTF8& defaultName, UInt32 type,
                       IFileDialogLocations& locations);
