/*
 * Writes, reads and plays two script commands for weaves: one names a library and a weave, the
 * other carries the weave's record. When recordings are self-contained, record() puts the body
 * ahead of the change, so on playback the weave is stored before the change looks for it. Playing
 * a change checks the weave through assure_weaving, switches library if needed and then picks the
 * weave. Record bytes are big-endian in script text but in memory order when they are checked and
 * stored. Library names are converted on the way in and on the way out, and the current library
 * and weave are state shared with the weave library code.
 */
#include "materials/WeaveBodies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "brushes/library/CurrentBrush.h"
#include "materials/GradientScripts.h"
#include "materials/ItemNames.h"
#include "materials/LibraryKinds.h"
#include "materials/LostItems.h"
#include "materials/MaterialBodies.h"
#include "materials/WeaveLibrary.h"
#include "materials/WeaveSelector.h"
#include "materials/Weaving.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/EndianFlippers.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

using item_names::copy_name;
using item_names::same;
using item_names::set_text;
using item_names::text_of;

constexpr short kContentNames = 3, kSettingsFileName = 2, kPresetsFileName = 13, kDefaultLibraryName = 7;
// Used in pairs: the name looked for and the name put in its place. The older pair serves only
// names coming in from a script; names going out use the first pair alone.
constexpr short kScriptName = 34, kCommonName = 35, kOlderScriptName = 36, kOlderCommonName = 37;
// Script-list elements of the library's and the weave's names.
constexpr short kLibraryElement = 135, kWeaveElement = 136;

std::string content_string(short index) {
    Str255 s{0};
    GetIndString(s, kContentNames, index);
    return text_of(s);
}

// The weave library's services: only the alerts and the default library's copy are used here.
void stop(short alert) {
    // Without services or a stop_alert entry the alert is skipped silently, so callers must report
    // the failure by their own result too.
    const WeaveLibraryServices* s = weave_library_services();
    if (s && s->stop_alert) s->stop_alert(alert);
}
void no_memory() { stop(kWeaveMemoryAlert); }

// Where a library named in a script lies: the current library, the default one, or a file of
// that name beside the current library; empty for a name that is not one path component.
std::string library_path(ConstStr255Param library) {
    // The current library is tried first because its full path is known, wherever it lies; the
    // guess at a neighbouring file comes last.
    if (GetWeavingFileName()[0] && same(library, GetWeavingFileName())) return GetWeavingFilePath();
    const WeaveLibraryServices* s = weave_library_services();
    if (same(library, content_string(kDefaultLibraryName)) && s && s->default_library) return s->default_library(false);
    if (!plain_library_name(library)) return "";
    const std::string& current = GetWeavingFilePath();
    // With "/Art/Mine" as the current library, the name "Plaid" gives "/Art/Plaid". Without a
    // current path there is no folder to look in, and the result is empty.
    const size_t slash = current.find_last_of('/');
    if (current.empty() || slash == std::string::npos) return "";
    return current.substr(0, slash) + "/" + text_of(library);
}

bool weave_in(short file, ConstStr255Param name) {
    InLibraryFile in(file, false);
    // Get1NamedResource searches the current resource file alone, so a weave of the same name in
    // another open file does not count. The handle is compared with null after its release but no
    // longer dereferenced.
    Handle r = Get1NamedResource(kWeaveResourceType, name);
    if (r) ReleaseResource(r);
    return r != nullptr;
}

// A record that makes a whole weave: its texts end in their slots and its counts fit.
bool weave_record_valid(const std::vector<UInt8>& data) {
    // A short record is turned away before its raw pointer is handed on. The trial unpacking goes
    // into a scratch weave, so a bad record never touches the current one.
    if (data.size() < size_t(kWeaveRecordSize)) return false;
    weaving* scratch = new_weaving();
    const bool ok = scratch && weave_from_record(data.data(), long(data.size()), scratch);
    dispose_weaving(scratch);
    return ok;
}

// The named weave of the current library as files hold it (big-endian); empty without one.
std::vector<UInt8> stored_body(ConstStr255Param name) {
    std::vector<UInt8> out;
    const short file = GetWeavingRsrcid();
    if (file == kResFileNotOpened || !name || !name[0]) return out;
    {
        InLibraryFile in(file, true);
        Handle r = Get1NamedResource(kWeaveResourceType, name);
        if (!r) return out;
        // The bytes are copied out before the release, which gives up the handle's memory.
        if (*r) out.assign(reinterpret_cast<UInt8*>(*r), reinterpret_cast<UInt8*>(*r) + GetHandleSize(r));
        ReleaseResource(r);
    }
    // The final argument says that the bytes are in native order now. Only the copy is flipped;
    // the library's own resource stays as loaded.
    CoreEndianFlipData(kCoreEndianResourceManagerDomain, kWeaveResourceType, 0, out.data(), UInt32(out.size()), true);
    return out;
}

void put_change(session_channel* channel, ConstStr255Param library, ConstStr255Param name) {
    Str255 lib;
    // The conversion works in place, so it needs a copy of the constant name. It must come before
    // the header, whose length counts the converted name that is actually written.
    copy_name(lib, library);
    Common2Mac_weaving_library(lib);
    const token_writer w{channel};
    w.header(kWeavingToken, 8 + padded_name_size(lib) + padded_name_size(name));
    w.pstring(lib);
    w.pstring(name);
}

// A null channel is passed on to the writers as it is and stands for every channel. The change
// mask is set only once the change has been written, so the early returns leave it alone.
void record(session_channel* channel, ConstStr255Param library, ConstStr255Param name) {
    if (!library || !name || !name[0]) return;
    if (script_fully_self_contained) {
        // Without its body the change would name what a player may lack: nothing is recorded.
        const std::vector<UInt8> body = stored_body(name);
        if (body.empty()) return;
        // The library's name is converted here for the body. put_change converts its own copy,
        // which is why it is given the unconverted name below.
        Str255 lib;
        copy_name(lib, library);
        Common2Mac_weaving_library(lib);
        put_material_body(channel, kWeaveBodyToken, lib, name, body);
    }
    put_change(channel, library, name);
    changed_mask |= kWeaveChanged;
}

bool play_change(Str255 library, Str255 name) {
    // This check may replace a legacy name by its key in place, and the picks further down rely on
    // that key.
    if (!assure_weaving(true, library, name, nullptr)) {
        if (!handle_lost_lib_item(kWeaveLibrary, text_of(name), 0)) {
            aborted = true;
            return false;
        }
        // The lost weave was dealt with, so the weave that is now current is recorded instead of
        // the one the script named, and playback goes on.
        rec_weaving_change(GetWeavingFileName(), global_weaving_name);
        return true;
    }
    // assure_weaving converted only its own copy of the library name. Without the same two steps
    // here, the default library's script name would not match the open file's name and the library
    // would be opened again.
    Preprocess_weaving_library(library);
    Mac2Common_weaving_library(library);
    if (!same(library, GetWeavingFileName())) {
        const std::string path = library_path(library);
        if (path.empty() || !open_weaving_file(path)) {
            stop(kScriptWeaveLibraryAlert);
            aborted = true;
            return false;
        }
        build_weaving_icons();
        update_weave_selector();
    }
    // The pick records the change; a weave without its icon yet is made current by name.
    if (!goto_weaving_by_key(name)) {
        build_weaving_icons();
        update_weave_selector();
        if (!goto_weaving_by_key(name) && !set_weaving(name)) return false;
    }
    return true;
}

}  // namespace

void Preprocess_weaving_library(unsigned char* name) {
    if (!name) return;
    if (same(name, content_string(kSettingsFileName)) || same(name, content_string(kPresetsFileName)))
        set_text(name, content_string(kDefaultLibraryName));
}

void Mac2Common_weaving_library(unsigned char* name) {
    if (!name) return;
    convert_default_name(name, kScriptName, kCommonName);
    convert_default_name(name, kOlderScriptName, kOlderCommonName);
}

void Common2Mac_weaving_library(unsigned char* name) {
    if (name) convert_default_name(name, kCommonName, kScriptName);
}

// True means the library holds the weave on return, whether it was found or has just been stored.
// An empty name, a library without a path and a file that cannot be opened all give false.
bool assure_weaving(bool check_only, ConstStr255Param library, unsigned char* name, const std::vector<UInt8>* data) {
    if (!library || !name || !name[0]) return false;
    Str255 lib;
    copy_name(lib, library);
    Preprocess_weaving_library(lib);
    Mac2Common_weaving_library(lib);
    const std::string path = library_path(lib);
    if (path.empty()) return false;
    // A legacy name is tried once more under its key.
    for (int tries = 0; tries < 2; ++tries) {
        const bool current = path == GetWeavingFilePath() && GetWeavingRsrcid() != kResFileNotOpened;
        short file = current ? GetWeavingRsrcid() : kResFileNotOpened;
        bool opened_here = false;
        if (!current) {
            // A missing file is made only when storing is allowed, so a mere check leaves the disk
            // as it was.
            file = open_or_make_library_file(path, kWeaveCreator, kWeaveLibraryType, !check_only);
            if (file == kResFileNotOpened) return false;
            // A file that is_global_rsrcid recognises is in use elsewhere and must stay open, so
            // done() closes only what this call opened. Every exit below goes through done().
            opened_here = !is_global_rsrcid(file);
        }
        auto done = [&](bool result) {
            if (opened_here) CloseResFile(file);
            return result;
        };
        if (weave_in(file, name)) return done(true);
        // A legacy name has now been replaced by its key, so the file is closed and the second
        // pass starts afresh. Two passes are the limit; a name still legacy after them gives
        // false.
        if (is_legacy_weaving(name)) {
            done(false);
            continue;
        }
        if (check_only || !data || !weave_record_valid(*data)) return done(false);
        const bool stored = add_weave_record(file, name, *data);
        if (!opened_here && stored) {
            // The current library shows the new weave with its icon; the weave current before stays.
            Str255 kept;
            // Copied out of the global before the rebuild, so the pick afterwards does not depend
            // on what the rebuild leaves there.
            copy_name(kept, global_weaving_name);
            build_weaving_icons();
            update_weave_selector();
            if (kept[0]) goto_weaving_by_key(kept);
        }
        return done(stored);
    }
    return false;
}

void rec_weaving_change(ConstStr255Param library, ConstStr255Param name) { record(nullptr, library, name); }

void rec_weaving_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param name) {
    // A null channel is refused here, because for the writers it would mean every channel.
    if (!channel || !library || !name || !name[0]) return;
    put_change(channel, library, name);
    changed_mask |= kWeaveChanged;
}

void rec_weaving_state_direct(session_channel* channel) {
    // Goes through record() and not the direct form, so that the body comes along when recordings
    // are self-contained.
    if (channel && global_weaving && global_weaving_name[0] && GetWeavingFileName()[0])
        record(channel, GetWeavingFileName(), global_weaving_name);
}

bool proc_weaving_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    static const ChangeCommandKind kind{"weaving", kWeavingToken, proc_weaving_change, put_change, play_change,
                                        kLibraryElement, kWeaveElement};
    return change_command(kind, mode, c, h, text);
}

bool proc_weave_body(short mode, session_channel* c, token_header* h, char** text, bool) {
    Str255 library{0}, name{0};
    std::vector<UInt8> data;
    switch (mode) {
        case kScriptRegister:
            register_keyword("weave_body", proc_weave_body);
            register_token(kWeaveBodyToken, proc_weave_body, 1);
            return true;
        case kScriptTextToToken: {
            long size = 0;
            if (!c || !text || !input_qstring(text, library) || !input_qstring(text, name) ||
                !kw_long(text, "size", &size, 0, kLargestMaterialBody) || !assure_eol(text))
                return false;
            std::string bytes;
            // A size of 0 reads no hex data and makes an empty body.
            if (size > 0 && !read_hex_data(bytes, size)) return false;
            Common2Mac_weaving_library(library);
            put_material_body(c, kWeaveBodyToken, library, name, std::vector<UInt8>(bytes.begin(), bytes.end()));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_material_body(c, h, kWeaveResourceType, library, name, data, no_memory)) return false;
            // The token's body was read into memory order; the text carries it big-endian. The
            // size printed below is the number of bytes the text reader will expect.
            CoreEndianFlipData(kCoreEndianResourceManagerDomain, kWeaveResourceType, 0, data.data(), UInt32(data.size()), true);
            char line[600];
            std::snprintf(line, sizeof line, "weave_body \"%s\" \"%s\" size %ld\n", text_of(library).c_str(),
                          text_of(name).c_str(), long(data.size()));
            script_output(line);
            write_hex_data(reinterpret_cast<const char*>(data.data()), data.size(), 64);
            return true;
        }
        case kScriptPlay:
            if (!read_material_body(c, h, kWeaveResourceType, library, name, data, no_memory)) return false;
            // A body that is no whole weave is refused, and nothing is stored.
            if (!weave_record_valid(data)) {
                err_code = kTextBadHexData;
                return false;
            }
            // A weave the library already holds is kept, and the body is then ignored; it only
            // fills a gap.
            assure_weaving(false, library, name, &data);
            return true;
        case kScriptListElements: {
            // Both positions count from here. With a session offset of 100 the library's name
            // starts at 102, and if its padded size is 10 the weave's name starts at 112.
            const long at = get_session_offset(c) + 2;
            if (!read_material_body(c, h, kWeaveResourceType, library, name, data, no_memory)) return false;
            add_sl_pascal_string(kLibraryElement, at, padded_name_size(library));
            add_sl_pascal_string(kWeaveElement, at + padded_name_size(library), padded_name_size(name));
            return true;
        }
        default:
            return true;
    }
}
