// The Open Template submenu: one item per document template of the workspace, and opening a
// template as a new, untitled document.
#pragma once

#include <vector>

class canvas;

// A template as the workspace lists it: the file's full path, then its display name (C
// strings of the system encoding, 1,024 bytes in all).
struct template_record {
    char path[512];
    char name[512];
};

// What the menu asks of the workspace and the documents, installed at start-up; unset entries
// give no templates and open nothing.
struct TemplateServices {
    std::vector<template_record>* (*templates)() = nullptr;
    // Shortens a name in its middle to at most `length` characters, in place.
    char* (*truncate_file_name)(char* name, unsigned length) = nullptr;
    // Opens the file as a document; nonzero when it was opened.
    short (*file_open)(const char* path) = nullptr;
    // Makes the opened template a new document: an untitled name for document and file, the
    // user's content folder, no file of its own (saving asks), unchanged, its title shown.
    void (*untitle)(canvas* doc) = nullptr;
};
void install_template_services(const TemplateServices* services);  // null clears

void build_templates_menu();
// Item numbers from 1; one outside the list does nothing.
void open_template_file_from_menu(int item);
short open_template_with_path(const char* path);
