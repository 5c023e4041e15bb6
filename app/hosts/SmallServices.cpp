/*
 * Creates and deletes the tablet object, loads resources once memory has been prepared, makes a
 * document current by name for a script command, and tells whether a selection can be brought
 * back. The tablet functions share the globals tablet and wacom_available: test_wacom sets both
 * and close_wacom clears both. A maker set through set_tablet_maker counts only if it is set
 * before test_wacom runs.
 */
#include "app/hosts/SmallServices.h"

#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/tablet/KVTablet.h"
#include "platform/resources/Resources.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/tokens/ScriptTokens.h"
#include "window/objects/WindowObjects.h"

namespace {
TKVTablet* (*tablet_maker)(long, long) = nullptr;
}  // namespace

void set_tablet_maker(TKVTablet* (*maker)(long, long)) { tablet_maker = maker; }

bool test_wacom() {
    wacom_available = false;
    tablet = tablet_maker ? tablet_maker(250, 10000) : TKVTablet::Create(250, 10000);
    if (!tablet) return false;  // no tablet service: painting goes on with the mouse
    wacom_available = tablet->HasTablet();
    return wacom_available;
}

void close_wacom() {
    // Deleting null does nothing, so this also works when test_wacom could not make an object.
    delete tablet;
    tablet = nullptr;
    wacom_available = false;
}

Handle BetterGet1Resource(ResType type, short id) {
    const Boolean loading = LMGetResLoad();
    // With loading off, Get1Resource gives a handle without reading the data, so the size can be
    // asked first. The caller's setting is put back before the null check, so both outcomes leave
    // it unchanged.
    SetResLoad(false);
    Handle h = Get1Resource(type, id);
    SetResLoad(loading);
    if (!h) return nullptr;
    const long size = GetResourceSizeOnDisk(h);
    if (size > 0 && !RIP_memory_prep(UInt64(size))) return nullptr;
    LoadResource(h);
    return h;
}

bool AppHandleSpecialKey(short, bool, bool, bool, bool) { return false; }

WindowRef* GetSelectorWindow() { return &glSelectorWindow; }
SelectorWindowObject* GetSelectorWindowObject() { return glpSelectorObject; }

namespace {
constexpr short kChangeFileElement = 93;

void change_to(canvas* match, const unsigned char* name) {
    if (match) {
        if (match->window) SelectWindow(match->window);
        canvas::main_buffer = match;
    }
    // A recording in progress takes the command too.
    Str255 copy;
    // The length byte is copied along with the characters: a name of 5 characters takes 6 bytes.
    std::memcpy(copy, name, size_t(name[0]) + 1);
    rec_pascal_string(kChangeFileToken, copy);
}
}  // namespace

bool proc_change_file(short mode, session_channel* channel, token_header* token, char** text, bool) {
    static const DocumentNameCommand command = {"change_file", kChangeFileToken, 1,
                                                kChangeFileElement, proc_change_file, change_to};
    return proc_document_name_command(command, mode, channel, token, text);
}

void install_change_file_script() {
    static const script_handler handlers[] = {proc_change_file};
    add_script_handlers(handlers, 1);
}

bool can_reselect() {
    canvas* doc = canvas::main_buffer;
    if (!doc || doc->no_reselect) return false;
    // When there is a backup record, it alone decides; the queue and path_flag count only without
    // one.
    if (doc->frisket_backup_record) return doc->frisket_backup_record->can_reselect();
    return !emptyqueue(&doc->friskets) || doc->path_flag;
}
