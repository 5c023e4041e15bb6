// The library browser: the open dialog for art-material libraries of one kind. It lists only
// that kind's library files (by Finder type, else by the type table's extensions), previews the
// items of the selected library as a grid of icons with names, and has two buttons of its own
// below the list: one makes a new, empty library instead, one opens the page where more
// materials can be had. It only chooses or makes the file; the caller opens it.
#pragma once

#include <functional>
#include <string>

#include "materials/LibraryList.h"

struct LibraryBrowserServices {
    // Asks where a new library goes (the save dialog, in the kind's remembered folder); its path.
    std::function<bool(const std::string& prompt, const std::string& name, OSType type,
                       short kind, std::string& path)>
        ask_new_library;
    // The kind's remembered folder, and remembering one.
    std::function<std::string(short kind)> remembered_folder;
    std::function<void(short kind, const std::string& folder)> remember_folder;
    std::function<void(const std::string& address)> open_web;
    std::string client_name;
};
void install_library_browser_services(const LibraryBrowserServices* services);

// True with the chosen or newly made library's path; false for cancel, the web button or an
// unknown kind.
bool library_browser(short kind, std::string& path);
// Asks for a name and makes an empty library of the kind there; true with its path.
bool new_library(short kind, std::string& path);

// Whether the browser shows a file: folders always; files by type or extension.
bool library_browser_shows(short kind, const std::string& path);

// What the browser previews now, for the checks and tests.
struct LibraryBrowserPreview {
    std::string file;          // the previewed library; empty for none
    std::vector<std::string> names;  // its items as listed
    int opened = 0;            // libraries opened for preview in this run
    ListHandle list = nullptr;
};
const LibraryBrowserPreview& library_browser_preview();
