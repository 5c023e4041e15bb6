// Hostile scripts in the script list: the input's first two bytes give the length of a token
// stream, stored as a script of a script file and shown in the list; the bytes after it are
// edits, two at a time (what and which row): opening, selecting, copying, cutting, pasting,
// clearing, editing a value through a dialog that types the next bytes, scrolling and clicks.
// Every walk reads the stream through the handlers' list-element mode. Nothing may touch memory
// it does not own, loop or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzFolder.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/list/ScriptList.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/HeaderTokens.h"

namespace {

constexpr size_t kMostScriptBytes = 140000;
const uint8_t* gTyped = nullptr;
size_t gTypedLeft = 0;

// Types the next input bytes into every field, then confirms once or twice.
bool typing_dialog(short, const unsigned char*, char (*fields)[256], short count, const char*, const char*,
                   bool (*accept)(char (*)[256], void*), void* context) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (short i = 0; i < count; ++i) {
            const size_t n = gTypedLeft < 12 ? gTypedLeft : 12;
            std::memcpy(fields[i], gTyped, n);
            fields[i][n] = 0;
            gTyped += n;
            gTypedLeft -= n;
        }
        if (accept(fields, context)) return true;
    }
    return false;
}

scr_file* library() {
    static scr_file* file = [] {
        install_header_token_scripts();
        initialize_scripts();
        const std::string path = FuzzFolder() + "/Scripts";
        Str255 name;
        name[0] = UInt8(path.size());
        std::memcpy(name + 1, path.data(), path.size());
        FSSpec spec{};
        FSMakeFSSpec(0, 0, name, &spec);
        create_script_file(&spec);
        scr_file* f = open_script_file(&spec, 3);
        SetSessionScriptFile(f);
        session_storage_type = 1;
        static const ScriptListServices services{.value_dialog = typing_dialog};
        install_script_list_services(&services);
        scr_n_displayed = 8;
        return f;
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scr_file* f = library();
    if (!f || size < 2) return 0;
    size_t n = ReadBigEndian16(data) * 4u;
    if (n > size - 2) n = size - 2;
    if (n > kMostScriptBytes) n = kMostScriptBytes;
    session_channel* c = token_start(1, 1);
    if (!c) return 0;
    for (size_t at = 0; at < n; at += 30000)
        token_put_inner(c, reinterpret_cast<const char*>(data + 2 + at), short(n - at < 30000 ? n - at : 30000),
                        kElementBytes);
    token_end(c);
    const short slot = c->slot;
    session_free(c);
    show_script(slot);
    const uint8_t* op = data + 2 + n;
    size_t left = size - 2 - n;
    for (int steps = 0; left >= 2 && steps < 64 && current_script >= 0; ++steps, op += 2, left -= 2) {
        // Pasting what was copied doubles a script: past a bound the edits stop.
        if (get_script_size(f, slot) > SInt32(2 * kMostScriptBytes)) break;
        const short row = op[1];
        script_list_element e{};
        gTyped = op + 2;
        gTypedLeft = left - 2 < 24 ? left - 2 : 24;
        switch (op[0] % 12) {
            case 0:
                if (get_indexed_script_element(row, &e)) toggle_open(&e);
                break;
            case 1:
                if (get_indexed_script_element(row, &e)) select_script_element(&e, row);
                break;
            case 2: deselect_script_proc(); break;
            case 3: copy_script_btn_proc(); break;
            case 4: cut_script_btn_proc(); break;
            case 5: paste_script_btn_proc(); break;
            case 6: clear_script_btn_proc(); break;
            case 7: edit_script_element(row); break;
            case 8: scr_scroll_step(short(20 + row % 4), row); break;
            case 9: scr_list_click(Point{short(row * 3), short(row % 200)}, 200, 160, UInt16(row & 1 ? shiftKey : 0), UInt32(steps)); break;
            case 10: select_all_script_proc(); break;
            case 11: accomodate_script_element(row); break;
        }
    }
    close_script_btn_proc();
    if (script_list_scrap) DisposeHandle(script_list_scrap);
    script_list_scrap = nullptr;
    script_list_scrap_length = 0;
    delete_script(f, slot);
    sync_script_file_header(f, false);
    return 0;
}
