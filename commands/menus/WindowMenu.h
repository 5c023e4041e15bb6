// The Window menu's list of open documents, the clone-source submenu that lists the same
// documents, and the command that makes a document the clone source, with its script token.
#pragma once

#include <string>

#include "platform/ui/Menus.h"

class picture;
class canvas;
struct session_channel;
struct token_header;

// Item numbers where the dynamic parts of the Window menu start, set when the menus load.
extern short first_window_on_menu;
extern short first_cust_pal_menu_id;
extern short first_pal_layout_menu_id;

// What cloning copies from: a document or the current pattern; none at start.
extern picture* clone_source;
// The clone source is a movie's frame sequence.
extern bool clone_movie;

constexpr short kSetCloneSourceToken = 76;

// Rebuilds the documents of the Window menu and, while any are open, the clone-source submenu.
void redo_windows_menu();
// Makes the document the clone source, records it and checks its item; 0 for no document.
short set_clone_source(canvas* document);
void rec_set_clone_source(const std::string& file_name);
bool proc_set_clone_source(short mode, session_channel* channel, token_header* token, char** text, bool flag);
// A script command that names an open document by its file name, recorded as a Pascal string
// token: registered under its keyword, read from and written as `keyword "name"`, listed as
// one element, and played by handing `play` the first open document of exactly that name (null
// when none has it) and the name, unless `keeps` says the playback keeps things as they are.
struct DocumentNameCommand {
    const char* keyword;
    short token;
    short token_flags;
    short list_element;
    bool (*handler)(short, session_channel*, token_header*, char**, bool);
    void (*play)(canvas* match, const unsigned char* name);
    // Given the playback state as play mode receives it; null plays every token.
    bool (*keeps)(char** state) = nullptr;
};
bool proc_document_name_command(const DocumentNameCommand& command, short mode,
                                session_channel* channel, token_header* token, char** text);
// Start-up: the script handler and the operations the legacy dispatcher runs by name.
void install_clone_source_command();
