#include "app/workspace/Templates.h"

#include <cstring>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/files/FileCommands.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

std::vector<template_record> template_vector;

namespace {

// Byte offsets of the characters of a UTF-8 text, and its length at the end.
std::vector<size_t> character_starts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

}  // namespace

char* truncate_file_name(char* name, unsigned length) {
    if (!name || length <= 17) return name;
    const std::string text = name;
    const std::vector<size_t> at = character_starts(text);
    const size_t count = at.size() - 1;
    if (count <= length) return name;
    const size_t tail = (length - 3) / 2;
    const size_t head = length - 3 - tail;
    const std::string shortened = text.substr(0, at[head]) + "..." + text.substr(at[count - tail]);
    std::memcpy(name, shortened.c_str(), shortened.size() + 1);  // never longer than before
    return name;
}

void install_workspace_templates() {
    TemplateServices s;
    s.templates = [] { return &template_vector; };
    s.truncate_file_name = truncate_file_name;
    s.file_open = [](const char* path) {
        const FileCommandServices& files = file_command_services();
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
        if (doc->edit_area) doc->edit_area->UpdateWindowTitle();
    };
    install_template_services(&s);
}
