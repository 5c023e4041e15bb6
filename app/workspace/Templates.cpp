/*
 * Gathers the templates of the installation folder and the user folder into one sorted list, and
 * hands the Open Template menu the functions it works with. rebuild_template_vector empties and
 * refills the shared template_vector, so pointers to its records do not outlive a rebuild.
 * install_workspace_templates gives out the address of that same vector but does not fill it; that
 * takes a rebuild.
 */
#include "app/workspace/Templates.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/contents/ContentsManager.h"
#include "app/files/FileTypes.h"
#include "app/files/FileCommands.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

std::vector<template_record> template_vector;

namespace {

// Byte offsets of the characters of a UTF-8 text, and its length at the end.
std::vector<size_t> character_starts(const std::string& text) {
    // Continuation bytes, whose top bits are 10, are passed over. A one-byte letter followed by a
    // two-byte one gives 0, 1 and 3: the number of characters is the size less one.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// The name without its native extension; ".rif" alone keeps its name.
std::string display_name(const std::string& file) {
    // Only the last dot counts: "a.b.RIF" becomes "a.b", while "notes.txt" stays whole.
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0) return file;
    const char* ext = file.c_str() + dot + 1;
    return strcasecmp(ext, "rif") == 0 || strcasecmp(ext, "riff") == 0 ? file.substr(0, dot) : file;
}

void add_templates_of(const std::string& folder) {
    if (folder.empty()) return;
    // A folder that is missing or cannot be read sets ec and ends the loop without an exception;
    // what was listed before stays.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string name = it->path().filename().string();
        OSType type = 0;
        GetFileTypeFromExt(TKVStringUTF8(name.c_str()), &type);
        // The type is taken from the file's name alone; its contents are not looked at here.
        if (type != FOUR_CHAR_CODE("RIFF")) continue;
        const std::string path = it->path().string();
        // A path the record cannot hold whole would open another file: it is left out.
        template_record t{};
        // A path of exactly the field's size is refused too, as the closing NUL needs a byte.
        if (path.size() >= sizeof t.path) continue;
        std::snprintf(t.path, sizeof t.path, "%s", path.c_str());
        std::snprintf(t.name, sizeof t.name, "%s", display_name(name).c_str());
        template_vector.push_back(t);
    }
}

}  // namespace

std::string ApplicationTemplatesFolder() {
    const std::string install = ContentsManager::GetInstance().GetInstallFolder();
    return install.empty() ? install : install + "/" + ContentsManager::GetDefaultFileName(kContentTemplatesFolder);
}

std::string WorkspaceTemplatesFolder() {
    const std::string user = ContentsManager::GetInstance().GetUserFolder();
    return user.empty() ? user : user + "/" + ContentsManager::GetDefaultFileName(kContentTemplatesFolder);
}

void rebuild_template_vector() {
    template_vector.clear();
    // The order of these two calls matters: the stable sort keeps it among equal names.
    add_templates_of(ApplicationTemplatesFolder());
    add_templates_of(WorkspaceTemplatesFolder());
    // Of two of one name, the shipped one comes first.
    std::stable_sort(template_vector.begin(), template_vector.end(),
                     [](const template_record& a, const template_record& b) {
                         return strcasecmp(a.name, b.name) < 0;
                     });
}

char* truncate_file_name(char* name, unsigned length) {
    if (!name || length <= 17) return name;
    // Lengths are counted in characters, not bytes, so a cut never falls inside a UTF-8 character.
    const std::string text = name;
    const std::vector<size_t> at = character_starts(text);
    const size_t count = at.size() - 1;
    if (count <= length) return name;
    // With length 18 and a name of 30 characters, tail is 15 / 2 = 7 and head is 8: characters 0
    // to 7, the dots, then 23 to 29, which makes 18. An odd remainder goes to the head.
    const size_t tail = (length - 3) / 2;
    const size_t head = length - 3 - tail;
    const std::string shortened = text.substr(0, at[head]) + "..." + text.substr(at[count - tail]);
    // At least four characters were dropped, each of one byte or more, for three dots, so the
    // result fits the caller's buffer.
    std::memcpy(name, shortened.c_str(), shortened.size() + 1);  // never longer than before
    return name;
}

void install_workspace_templates() {
    TemplateServices s;
    s.templates = [] { return &template_vector; };
    s.truncate_file_name = truncate_file_name;
    s.file_open = [](const char* path) {
        const FileCommandServices& files = file_command_services();
        // Returns 0 when there is nothing to open with or no path; 1 says only that the opening
        // was asked for, not that it succeeded.
        if (!files.open_document || !path) return short(0);
        const TKVStringUTF8 file(path);
        files.open_document(&file, false, nullptr, nullptr, true);
        return short(1);
    };
    // Saving the new document must never write over the template: it gets a name and place of
    // its own, in the user's content folder.
    s.untitle = [](canvas* doc) {
        const TKVStringUTF8 name = get_untitled_name();
        doc->name = name;
        doc->setFileName(name);
        doc->setPathPOSIX(TKVStringUTF8(ContentsManager::GetInstance().GetUserFolder().c_str()));
        doc->changed = false;
        // Follows the renaming, so that the title can take up the new name; a document without an
        // edit area has no title to update.
        if (doc->edit_area) doc->edit_area->UpdateWindowTitle();
    };
    install_template_services(&s);
}
