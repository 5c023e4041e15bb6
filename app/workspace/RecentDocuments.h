// The recent-documents list: the files last opened or saved, newest first, kept in the settings
// file so that they outlast the session and may be reopened at start-up.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

class TKVStringUTF8;

struct recent_document {
    std::string path;   // full POSIX path, its bytes as the file system has them
    std::wstring name;  // shown in the menu
    bool reopen = false;
    std::string frame;  // the window's frame when it was last saved or opened
};

struct recent_documents_list {
    std::vector<recent_document> entries;
    SInt16 count() const { return SInt16(entries.size()); }
};

constexpr size_t kMaxRecentDocuments = 15;
// Resource 'LRDC' 1 of the settings file: one line an entry, "<reopen 0 or 1>\t<frame>\t<path>".
constexpr ResType kRecentDocumentsType = FOUR_CHAR_CODE("LRDC");

extern recent_documents_list global_recent_documents;
// The File menu item just before the first recent document; -1 until the menu is built.
extern SInt16 current_recent_document_menu_index;
// The entry being opened from the list, whose frame is updated in place; -1 otherwise.
extern SInt16 current_recent_document;
extern bool gReopenDocuments;

// Puts the file at the top (once) and saves the list; while an entry is being opened its frame
// is updated instead.
void add_file_to_recent_documents_list(const TKVStringUTF8& path, const TKVStringUTF8& name,
                                       const TKVStringUTF8& frame, bool reopen);
// Removes the files of a numbered series: `prefix` is the folder and the base name, and an
// entry goes when the rest of its path is "_", three digits and an extension or nothing.
void remove_iterations_from_recent_documents_list(const TKVStringUTF8& prefix);

// Fills the File menu's recent-documents submenu with the list's names, newest first, every
// item running the open-recent command; the submenu's first item stands for the list.
void add_recent_documents_list_to_menu();

// The settings file's list, read within its length; an unreadable list reads as empty.
void load_recent_documents();
bool save_recent_documents();

// The entries as the resource holds them, and back.
std::string recent_documents_text(const recent_documents_list& list);
recent_documents_list parse_recent_documents(const char* bytes, size_t size);
