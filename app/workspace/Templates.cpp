#include "app/workspace/Templates.h"

#include <cstring>
#include <string>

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
    install_template_services(&s);
}
