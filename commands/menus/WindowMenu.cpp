/*
 * Lists the entries of windows_on_menu in the Window menu and the clone-source submenu, and sets
 * the clone source from a menu pick or a script. A document picked in the menu goes through
 * set_clone_source, which changes the state, records a token and refreshes the check marks.
 * Playback only changes the state, so a played token is not recorded again. In the submenu, item 1
 * is the current pattern and item i + 2 is entry i of windows_on_menu; building and checking both
 * rely on this numbering.
 */
#include "commands/menus/WindowMenu.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "commands/labels/CommandLabels.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/update/LegacyMenuTable.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

short first_window_on_menu = 0;
short first_cust_pal_menu_id = 0;
short first_pal_layout_menu_id = 0;
picture* clone_source = nullptr;
bool clone_movie = false;

namespace {

constexpr UInt32 kCloneSourceChanged = 0x40;
constexpr short kCloneSourceNameElement = 38;

// Makes the Pascal string that AppendMenu takes, with metacharacters in force. The text can be at
// most 7 characters, as the length takes one of the 8 bytes.
void append(MenuRef menu, const char* meta) {
    unsigned char text[8];
    text[0] = static_cast<unsigned char>(std::strlen(meta));
    std::memcpy(text + 1, meta, text[0]);
    AppendMenu(menu, text);
}

void set_text(MenuRef menu, MenuItemIndex item, const TKVStringUTF8& text) {
    SetMenuItemTextWithCFString(menu, item, text.GetCFStringRef());
}

void set_window_title(MenuRef menu, MenuItemIndex item, const LmvrEditArea* area) {
    if (!area->GetWindow()) return;
    Str255 title;
    GetWTitle(area->GetWindow(), title);
    SetMenuItemText(menu, item, title);
}

picture* current_pattern() { return query_operation<picture*>("GetCurrentPatternFromLibrary", nullptr); }

// The items of the clone-source submenu check what is the clone source now.
void check_clone_sources(MenuRef menu) {
    if (!menu || CountMenuItems(menu) < 1) return;
    // The test for null keeps the pattern unchecked when there is neither a clone source nor a
    // current pattern, where the two pointers would be equal.
    CheckMenuItem(menu, 1, clone_source && clone_source == current_pattern());
    // The count of items is a limit too, since windows can have been added after the submenu was
    // built: with 3 windows and 3 items, the third window would be item 4 and is passed over.
    for (size_t i = 0; i < windows_on_menu.size() && i + 2 <= CountMenuItems(menu); ++i) {
        const LmvrEditArea* area = windows_on_menu[i];
        CheckMenuItem(menu, MenuItemIndex(i + 2), area && clone_source && area->GetCanvas() == clone_source);
    }
}

void rebuild_clone_source_menu() {
    MENU_INFO info = GetMenuInfo("MenuFile|Clone_Source");
    MenuRef menu = info.menu;
    if (!menu) return;
    // Rebuilt in place, so that the File menu's item keeps its submenu.
    remove_menu_from_menu_table(info.id);
    DeleteMenuItems(menu, 1, CountMenuItems(menu));
    std::wstring title;
    if (GetUIItemString("MenuFile|Clone_Source", title)) {
        TKVStringUTF8 utf8(title);
        SetMenuTitleWithCFString(menu, utf8.GetCFStringRef());
    }
    parse_a_menu(menu);
    append(menu, " ");
    // Zeroed, the buffer is an empty Pascal string, which item 1 then gets when no string service
    // is installed.
    unsigned char pattern[256] = {0};
    if (document_services().get_index_string) document_services().get_index_string(pattern, 400, 156);
    SetMenuItemText(menu, 1, pattern);
    insert_menu_item_rec(info.id, 1, "Set Clone Source");
    for (size_t i = 0; i < windows_on_menu.size(); ++i) {
        const LmvrEditArea* area = windows_on_menu[i];
        const bool brush_creator = area && area->GetCanvas() && area->GetCanvas()->brush_lab_canvas;
        // A "(" adds the item disabled, so such a canvas is listed but cannot be picked. It still
        // takes a row, as does a null area, which keeps the numbers in step with the index: window
        // 0 is item 2, window 3 is item 5.
        append(menu, brush_creator ? "(" : " ");
        const MenuItemIndex item = MenuItemIndex(i + 2);
        if (area) set_window_title(menu, item, area);
        insert_menu_item_rec(info.id, short(item), "Set Clone Source");
    }
    check_clone_sources(menu);
    InsertMenu(menu, hierMenu);
    call_operation("redo_match_color_menu");
}


// The clone source becomes the document: the state that cloning reads, nothing else.
void take_as_clone_source(picture* source) {
    // Neither records nor touches the menus. A caller that wants the check marks to follow has to
    // call check_clone_sources afterwards.
    clone_source = source;
    changed_mask |= kCloneSourceChanged;
    call_operation("impasto_new_clone");
    call_operation("set_clone_src_cp_to_corners");
    clone_movie = false;
}

// Text beyond 255 bytes is cut, the most a length byte can tell. `out` needs room for 256 bytes.
void pascal_of(const std::string& text, unsigned char* out) {
    const size_t n = text.size() < 255 ? text.size() : 255;
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text.data(), n);
}

}  // namespace

void redo_windows_menu() {
    if (MenuRef window = GetMenuInfo("MenuWindow|Window").menu; window && first_window_on_menu > 1) {
        // The separator stands just before the first document, hence the - 1: with
        // first_window_on_menu 12, items 11 and up go, the new separator becomes item 11 and the
        // first document item 12. Requiring more than 1 above keeps the lower bound at 1 or more,
        // so the unsigned index ends the loop at 0 instead of wrapping. Going from the end, a
        // deletion does not renumber the items still to be deleted.
        for (MenuItemIndex i = CountMenuItems(window); i >= MenuItemIndex(first_window_on_menu - 1); --i)
            DeleteMenuItem(window, i);
        if (windows_on_menu.empty()) return;
        append(window, "(-");
        ItemData* select = CSCKManager::GetItem("MenuWindow|SetCurrentImage");
        for (size_t i = 0; i < windows_on_menu.size(); ++i) {
            LmvrEditArea* area = windows_on_menu[i];
            if (!area) continue;
            append(window, " ");
            // Null areas get no row here, unlike in the submenu, so the number is read from the
            // menu and not worked out from i.
            const MenuItemIndex item = CountMenuItems(window);
            set_window_title(window, item, area);
            // The canvas's file name replaces the window title; the title stays only for an area
            // without a canvas.
            if (area->GetCanvas()) set_text(window, item, area->GetCanvas()->getFileName());
            // The property holds the pointer and not a copy of the record, so the ItemData has to
            // outlive the menu item.
            if (select)
                SetMenuItemProperty(window, item, kItemDataCreator, kItemDataTag, sizeof select, &select);
            CheckMenuItem(window, item, area == LmvrEditArea::GetCurrent());
        }
    } else if (windows_on_menu.empty()) {
        return;
    }
    rebuild_clone_source_menu();
}

short set_clone_source(canvas* document) {
    if (!document) return 0;
    take_as_clone_source(document);
    rec_set_clone_source(std::string(document->getFileName()));
    call_operation("update_void_dispatcher", short(138), false);
    // Comes after the state is set, since the marks are worked out from clone_source.
    check_clone_sources(GetMenuInfo("MenuFile|Clone_Source").menu);
    if (query_operation("clone_tracing", false)) inval_all_buffers();
    return 1;
}

void rec_set_clone_source(const std::string& file_name) {
    unsigned char name[256];
    pascal_of(file_name, name);
    rec_pascal_string(kSetCloneSourceToken, name);
}

// What `text` points to depends on the mode: the script text being read for kScriptTextToToken,
// the playback state for kScriptPlay, where only `keeps` looks at it. In the modes that need a
// name, false means that it could not be read or, for script text, that the line did not end after
// it. A mode not handled here succeeds without doing anything.
bool proc_document_name_command(const DocumentNameCommand& command, short mode,
                                session_channel* channel, token_header* token, char** text) {
    unsigned char name[256];
    switch (mode) {
        case kScriptRegister:
            register_keyword(command.keyword, command.handler);
            register_token(command.token, command.handler, command.token_flags);
            return true;
        case kScriptTextToToken:
            // The line end is checked before anything is recorded, so a malformed line leaves no
            // token behind.
            if (!text || !input_qstring(text, name) || !assure_eol(text)) return false;
            rec_pascal_string_direct(channel, command.token, name);
            return true;
        case kScriptTokenToText: {
            if (!session_get_pascal_string(channel, token, name)) return false;
            const std::string s(reinterpret_cast<const char*>(name + 1), name[0]);
            script_output((std::string(command.keyword) + " \"" + s + "\"\n").c_str());
            return true;
        }
        case kScriptPlay: {
            if (!session_get_pascal_string(channel, token, name)) return false;
            if (command.keeps && command.keeps(text)) return true;
            // The first open document whose file name is exactly the one recorded.
            canvas* match = nullptr;
            for (canvas* doc : buffers) {
                unsigned char candidate[256];
                // Cut at 255 bytes just as rec_set_clone_source cuts the name it records, so a
                // longer file name still finds its document.
                pascal_of(std::string(doc->getFileName()), candidate);
                // The length byte is compared along with the characters, so a recorded "Map"
                // (length 3) does not match "Map 2" (length 5). The bytes after the string are
                // left out because neither buffer is cleared.
                if (std::memcmp(candidate, name, size_t(name[0]) + 1) == 0) {
                    match = doc;
                    break;
                }
            }
            command.play(match, name);
            return true;
        }
        case kScriptListElements: {
            // Taken before the string is read, to mark where it starts. The element spans the
            // length byte and the characters: a name of 5 bytes takes 6.
            const long offset = get_session_offset(channel);
            if (!session_get_pascal_string(channel, token, name)) return false;
            add_sl_pascal_string(command.list_element, offset, short(name[0] + 1));
            return true;
        }
        default:
            return true;
    }
}

bool proc_set_clone_source(short mode, session_channel* channel, token_header* token, char** text, bool) {
    static const DocumentNameCommand command = {
        "set_clone_source", kSetCloneSourceToken, 2, kCloneSourceNameElement, proc_set_clone_source,
        [](canvas* match, const unsigned char*) {
            // Without an open document of that name the clone source stays as it was, and the
            // token still counts as played.
            if (match) take_as_clone_source(match);
        },
        // A script applied to a movie's frames leaves a movie that is the clone source as it is.
        [](char** state) {
            const playback_state* playing = state ? playing_state(state) : nullptr;
            return playing && playing->mode == 3 && clone_movie;
        }};
    return proc_document_name_command(command, mode, channel, token, text);
}

void install_clone_source_command() {
    static const script_handler handlers[] = {proc_set_clone_source};
    add_script_handlers(handlers, 1);
    // The clone-source submenu's picks, through the legacy dispatcher.
    install_operation("set_clone_source", +[](LmvrEditArea* area) {
        if (area) set_clone_source(area->GetCanvas());
    });
    // Unlike a document, the pattern is taken without recording a set_clone_source token. The
    // leading + turns the lambda into a plain function pointer.
    install_operation("set_clone_to_pattern", +[] {
        if (picture* pattern = current_pattern()) {
            take_as_clone_source(pattern);
            check_clone_sources(GetMenuInfo("MenuFile|Clone_Source").menu);
        }
    });
    install_operation("redo_windows_menu", redo_windows_menu);
}
