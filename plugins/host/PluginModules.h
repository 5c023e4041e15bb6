// The built-in plug-ins' modules: the shared objects named, one a line, by the list in the
// "plugins" folder beside the program, opened in the list's order before the plug-ins start.
// Only the listed files of that folder are opened, by absolute path; a line that is no plain
// file name, a missing file, a link leading out of the folder, a file that others than its
// owner may write, or one that is not a shared object of this machine is left out with a note.
// Nothing else is searched, and no module is ever closed.
#pragma once

#include <functional>
#include <string>
#include <vector>

constexpr const char* kPluginFolderName = "plugins";
constexpr const char* kPluginListName = "load-order.txt";

// The program's own folder's "plugins".
std::string builtin_plugin_folder();

struct plugin_module_outcome {
    std::vector<std::string> loaded;  // absolute paths, in order
    std::vector<std::string> notes;   // one line for each entry left out
    std::vector<std::string> left_out;  // the entries left out, as the list names them
};

// The one line of an alert that names every entry left out ("a, b and c"); empty when none was.
std::string left_out_names(const plugin_module_outcome& outcome);

// Opens the modules listed in folder's list; the notes go to note as well, as they arise.
plugin_module_outcome load_plugin_modules(const std::string& folder,
                                          const std::function<void(const std::string&)>& note = {});

// The files a list of the folder names that pass the rules above, by absolute path, in order;
// a note "<label> "<line>" left out: <why>" for each one left out, to notes and note, and the
// line itself to left_out when given.
std::vector<std::string> listed_plugin_files(
    const std::string& folder, const std::string& list_name, const std::string& label,
    std::vector<std::string>& notes, const std::function<void(const std::string&)>& note = {},
    std::vector<std::string>* left_out = nullptr);
// Empty when the file is a regular file that only its owner may write and a shared object of
// this machine; else why not.
std::string plugin_file_fault(const std::string& path);

// Whether a list line names a plain file of the folder: no separator, not "." or "..", no
// control character, not hidden.
bool is_plain_file_name(const std::string& line);

// The folder the next start-up opens instead of the program's own; for the check program,
// which starts from a test installation. Empty: the program's own.
void set_plugin_folder_for_checks(const std::string& folder);
std::string plugin_folder_for_start_up();
