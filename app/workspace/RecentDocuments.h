// The recent-documents list: the fifteen files last opened or saved, newest first, each with the
// title its menu item shows, whether it was open when the program last quit, and its window's
// frame, so that start-up can reopen what was open. The list is kept entry by entry as named
// data sources of the preferences file ("MostRecentlyUsedList-..."); a list that an older run
// left in the settings file ('LRDC' 1) is read into them once and then removed.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

class TKVStringUTF8;

struct recent_document {
    std::string path;   // full POSIX path, its bytes as the file system has them
    std::wstring name;  // the title; the menu shows it shortened
    bool reopen = false;  // open when the entry was last updated
    std::string frame;  // the window's frame when it was last saved, opened or closed
};

struct recent_documents_list {
    std::vector<recent_document> entries;
    SInt16 count() const { return SInt16(entries.size()); }
};

constexpr size_t kMaxRecentDocuments = 15;
// The older list of the settings file: one line an entry, "<reopen 0 or 1>\t<frame>\t<path>".
constexpr ResType kRecentDocumentsType = FOUR_CHAR_CODE("LRDC");
// The data sources' common start.
extern const char* const kRecentDocumentsSource;

extern recent_documents_list global_recent_documents;
// The File menu item just before the first recent document; -1 until the menu is built.
extern SInt16 current_recent_document_menu_index;
// The entry being opened from the list, which is updated in place; -1 otherwise.
extern SInt16 current_recent_document;
extern bool gReopenDocuments;
// Set by the quit check while it closes the documents: they stay marked open.
extern bool gQuittingDocuments;

// Records that a document was opened or saved: marked open with its frame; moved to the top
// (saved) with move_to_top or when it is new. An empty path is never recorded.
void add_file_to_recent_documents_list(const TKVStringUTF8& path, const TKVStringUTF8& title,
                                       const TKVStringUTF8& frame, bool move_to_top);
// A document window closes: its frame is kept, and it is no longer open unless the program is
// quitting.
void close_file_recent_documents_list(const TKVStringUTF8& path, const TKVStringUTF8& frame);
// A document was saved under another file: the entry of the file it stood for is no longer open
// (not reopened at the next start), whether or not the program is quitting.
void leave_recent_document(const TKVStringUTF8& old_path);
// The first entry of exactly that path, or -1.
int find_file_in_recent_documents_list(const std::string& path);
void remove_file_from_recent_documents_list(int index);
// Removes the entry being opened through the menu (an open that failed).
void remove_current_file_from_recent_documents_list();
// Removes the files of a numbered series: `prefix` is the folder and the base name, and an
// entry goes when the rest of its path is "_", three digits and an extension or nothing.
void remove_iterations_from_recent_documents_list(const TKVStringUTF8& prefix);

// Fills the File menu's recent-documents submenu with the list's titles, newest first, every
// item running the open-recent command; the submenu's first item stands for the list.
void add_recent_documents_list_to_menu();
// A title as the menu shows it: longer than 25 characters, its first 11, "..." and its last 11.
std::wstring shortened_recent_title(const std::wstring& title);

// The list from the preferences (after taking in and removing an older settings-file list);
// values that cannot be used are left out.
void load_recent_documents();
// The list into the preferences, written at once; false when the file could not be written.
bool save_recent_documents();

// The older list's entries as the resource holds them, and back.
std::string recent_documents_text(const recent_documents_list& list);
recent_documents_list parse_recent_documents(const char* bytes, size_t size);
// A path's bytes as the text the preferences keep, and back: bytes that begin no UTF-8
// character are kept as code points of the last private-use plane.
std::wstring recent_path_text(const std::string& path);
std::string recent_path_bytes(const std::wstring& text);
