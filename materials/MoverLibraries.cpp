/*
 * Carries the mover's library work through one MoverLibrary value, whose form picks the resource,
 * script or container calls in each switch. A library comes from open_mover_library or
 * given_mover_library, is worked on by the item operations, and is ended by close_mover_library.
 * For all three forms file doubles as the open flag, and owned records whether the file was opened
 * here and so may be closed here. The item operations test arguments and write access first, then
 * turn the outcome of the form's own call into a MoverResult.
 */
#include "materials/MoverLibraries.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "fileio/documents/PathNames.h"
#include "materials/ImagePortfolio.h"
#include "materials/LibraryItems.h"
#include "materials/PatternLibrary.h"
#include "materials/PortfolioFile.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"

namespace {

// Cuts at 63 bytes, not characters: a 70-byte name becomes its first 63, so two names that differ
// only after that reach the same item.
void to_pascal(const std::string& s, Str255 out) {
    out[0] = UInt8(std::min<size_t>(s.size(), 63));
    std::memcpy(out + 1, s.data(), out[0]);
}

// Both paths name one file (through links or relative parts alike).
bool same_file(const std::string& a, const std::string& b) {
    // Without this, two libraries with no path would compare equal as strings.
    if (a.empty() || b.empty()) return false;
    char ra[PATH_MAX], rb[PATH_MAX];
    // realpath fails for a file that does not exist; the paths are then compared as plain text,
    // where a link or a relative part does make a difference.
    if (realpath(a.c_str(), ra) && realpath(b.c_str(), rb)) return std::strcmp(ra, rb) == 0;
    return a == b;
}

// The containers the program keeps open: never opened a second time (two ports on one file
// would each write their own idea of its header) and never closed here.
std::vector<portfolio_port*> program_ports() {
    // Entries may be null, so each user of the list tests them.
    return {current_image_portfolio(), pattern_folders().PeekUserPort(),
            pattern_folders().PeekApplicationPort(), nozzle_folders().PeekUserPort(),
            nozzle_folders().PeekApplicationPort()};
}

OSType item_type(short kind) { return get_library_mover_ostype(kind); }

// Only the lookup's success matters; the attributes it fills in are dropped. A null port holds
// nothing.
bool portfolio_has_item(portfolio_port* port, ConstStr255Param name) {
    attr_pointer at;
    return port && lookup_FLOT_resource(port, name, &at);
}

}  // namespace

LibraryForm mover_form(short kind) {
    // For scripts the storage setting outranks the kind's row. The setting is read on each call,
    // so an open library keeps its own form instead of asking again.
    if (kind == kScriptLibrary)
        return session_storage_type == 0 ? LibraryForm::Resource : LibraryForm::Script;
    const LibraryKindRow* row = library_kind(kind);
    return row ? row->form : LibraryForm::Resource;
}

std::vector<OSType> mover_file_types(short kind) {
    const LibraryKindRow* row = library_kind(kind);
    if (!row) return {};
    // Scripts offer the single type that fits the current storage form, while other kinds offer
    // both of the row's types when there is a second.
    if (kind == kScriptLibrary)
        return {mover_form(kind) == LibraryForm::Script ? row->file_type : row->other_type};
    std::vector<OSType> types{row->file_type};
    if (row->other_type) types.push_back(row->other_type);
    return types;
}

bool open_mover_library(short kind, const std::string& path, MoverLibrary& out) {
    // Resetting first means every failed return leaves file at -1, so open() is false even though
    // form and path are already filled in. The path argument must not be out's own path, which
    // this clears.
    out = MoverLibrary{};
    out.form = mover_form(kind);
    out.path = path;
    switch (out.form) {
        case LibraryForm::Resource: {
            // A library the program holds open already comes back as that one's reference.
            const short file = open_library_rsrc_file(path);
            if (file == kResFileNotOpened) return false;
            out.file = file;
            out.owned = !is_global_rsrcid(file);
            return true;
        }
        case LibraryForm::Script: {
            // The list is circular with script_files as its head, so the walk ends on coming back
            // to the head. The cast holds only while the queue links are the first thing in
            // scr_file.
            for (queue* q = script_files.next; q && q != &script_files; q = q->next) {
                auto* f = reinterpret_cast<scr_file*>(q);
                if (same_file(path, f->path)) {
                    out.script = f;
                    out.file = 1;
                    return true;
                }
            }
            Str255 full;
            full[0] = UInt8(std::min<size_t>(path.size(), 255));
            std::memcpy(full + 1, path.data(), full[0]);
            scr_file* f = open_script_file(full, 0, 0, 3);
            // The second attempt differs only in its last argument; the open fails only when both
            // do.
            if (!f) f = open_script_file(full, 0, 0, 1);
            if (!f) return false;
            out.script = f;
            out.file = 1;
            out.owned = true;
            return true;
        }
        case LibraryForm::Portfolio: {
            for (portfolio_port* p : program_ports())
                if (p && same_file(path, p->path)) {
                    out.port = p;
                    out.file = 1;
                    return true;
                }
            portfolio_port* p = open_port_file(path);
            if (!p) return false;
            // A container of another kind is turned away. It was opened just above and has no
            // other holder, so it must be closed before leaving.
            if (p->header.file_type != get_library_ostype(kind)) {
                close_port_file(p);
                return false;
            }
            out.port = p;
            out.file = 1;
            out.owned = true;
            return true;
        }
    }
    return false;
}

// Leaves owned false, so closing the side never closes the program's library. The pointers are
// cast unchecked: first must be a scr_file for the script form and a portfolio_port for the
// container form.
MoverLibrary given_mover_library(short kind, short file, void* first, void* second) {
    MoverLibrary out;
    out.form = mover_form(kind);
    switch (out.form) {
        case LibraryForm::Resource:
            out.file = file;
            if (file != kResFileNotOpened) out.path = GetResFilePath(file);
            break;
        case LibraryForm::Script:
            out.script = static_cast<scr_file*>(first);
            if (out.script) {
                out.file = 1;
                out.path = out.script->path;
            }
            break;
        case LibraryForm::Portfolio:
            out.port = static_cast<portfolio_port*>(first);
            out.second = static_cast<portfolio_port*>(second);
            // The same port given twice counts as one library; otherwise its items would be listed
            // again as the second's.
            if (out.second == out.port) out.second = nullptr;
            if (out.port) {
                out.file = 1;
                out.path = out.port->path;
            }
            break;
    }
    return out;
}

void close_mover_library(MoverLibrary& library) {
    if (!library.open()) return;
    switch (library.form) {
        case LibraryForm::Resource:
            if (library.owned)
                close_library_rsrc_file(library.file);
            else
                UpdateResFile(library.file);
            break;
        case LibraryForm::Script:
            // Even a script file opened here stays open while something still uses it; it then
            // only has its header synced, as the program's own files do.
            if (library.owned && library.script && library.script->use_count <= 0)
                close_script_file(library.script);
            else if (library.script)
                sync_script_file_header(library.script, false);
            break;
        case LibraryForm::Portfolio:
            if (library.owned && library.port) close_port_file(library.port);
            break;
    }
    // Clears the pointers to what may now be closed, and makes a second close do nothing.
    library = MoverLibrary{};
}

bool same_mover_library(const MoverLibrary& a, const MoverLibrary& b) {
    if (!a.open() || !b.open()) return false;
    // A pair shows its second library too.
    auto files = [](const MoverLibrary& l) {
        std::vector<std::string> f{l.path};
        if (l.second) f.push_back(l.second->path);
        return f;
    };
    for (const std::string& x : files(a))
        for (const std::string& y : files(b))
            if (same_file(x, y)) return true;
    // Reached when no paths match, as when a library has no path; the open reference or pointer
    // then decides.
    switch (a.form) {
        case LibraryForm::Resource:
            return a.file == b.file;
        case LibraryForm::Script:
            return a.script == b.script;
        case LibraryForm::Portfolio:
            return a.port == b.port;
    }
    return false;
}

std::string mover_library_name(const MoverLibrary& library) {
    if (!library.open()) return std::string();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // returned.
    return library.path.substr(library.path.find_last_of('/') + 1);
}

LibrarySource mover_library_source(short kind, const MoverLibrary& library) {
    LibrarySource s = library_source(kind, library.file, library.script);
    // The form fixed when the library was opened wins over whatever library_source worked out, and
    // a resource library carries no script pointer.
    s.form = library.form;
    if (library.form == LibraryForm::Resource) s.script = nullptr;
    s.port = library.port;
    s.second = library.second;
    return s;
}

bool mover_library_writable(const MoverLibrary& library) {
    if (!library.open()) return false;
    // A file its owner may not write is read only, whatever the open reference allows.
    FSRef ref;
    // A path that no longer leads to a file counts as not writable too. A library without a path
    // skips this test and rests on its open reference alone.
    if (!library.path.empty() &&
        (FSPathMakeRef(reinterpret_cast<const UInt8*>(library.path.c_str()), &ref, nullptr) !=
             noErr ||
         FSIsFileReadOnly(ref)))
        return false;
    switch (library.form) {
        case LibraryForm::Resource:
            return !(GetResFileAttrs(library.file) & mapReadOnly);
        case LibraryForm::Script:
            return library.script && library.script->permission != fsRdPerm;
        case LibraryForm::Portfolio:
            return port_writable(library.port);
    }
    return false;
}

MoverResult copy_mover_item(short kind, const MoverLibrary& from, const MoverLibrary& to,
                            const std::string& name) {
    // The forms are compared before same_mover_library, which switches on the first side's form
    // only. These tests also precede the write check, so copying a read-only library onto itself
    // gives Refused, not ReadOnly.
    if (!from.open() || !to.open() || from.form != to.form || name.empty() ||
        same_mover_library(from, to))
        return MoverResult::Refused;
    if (!mover_library_writable(to)) return MoverResult::ReadOnly;
    Str255 n;
    to_pascal(name, n);
    bool done = false;
    switch (to.form) {
        case LibraryForm::Resource:
            done = copy_item(from.file, to.file, kind, item_type(kind), n);
            break;
        case LibraryForm::Script:
            // Results from 0 up count as copied; only a negative one is a failure.
            done = sc_copy_item(from.script, to.script, n) >= 0;
            break;
        case LibraryForm::Portfolio:
            // Both source ports are passed, since the side also lists the second library's items.
            done = pf_copy_item(from.port, from.second, to.port, n);
            break;
    }
    return done ? MoverResult::Done : MoverResult::Refused;
}

MoverResult rename_mover_item(short kind, const MoverLibrary& library, const std::string& old_name,
                              const std::string& new_name) {
    if (!library.open() || old_name.empty() || new_name.empty()) return MoverResult::Refused;
    if (!mover_library_writable(library)) return MoverResult::ReadOnly;
    Str255 from, to;
    to_pascal(old_name, from);
    to_pascal(new_name, to);
    bool done = false;
    switch (library.form) {
        case LibraryForm::Resource:
            done = change_item_name(library.file, kind, item_type(kind), from, to);
            break;
        case LibraryForm::Script:
            done = change_data_sc_item_name(library.script, from, to);
            break;
        case LibraryForm::Portfolio:
            // Only the side's first port is changed; second is never written.
            done = change_data_pf_item_name(library.port, from, to);
            break;
    }
    return done ? MoverResult::Done : MoverResult::Refused;
}

MoverResult remove_mover_item(short kind, const MoverLibrary& library, const std::string& name) {
    if (!library.open() || name.empty()) return MoverResult::Refused;
    Str255 n;
    to_pascal(name, n);
    // An item listed from the second library only is not this side's to remove.
    if (library.form == LibraryForm::Portfolio && !portfolio_has_item(library.port, n))
        return MoverResult::Refused;
    if (!mover_library_writable(library)) return MoverResult::ReadOnly;
    bool done = false;
    switch (library.form) {
        case LibraryForm::Resource:
            done = delete_item(library.file, kind, item_type(kind), n);
            break;
        case LibraryForm::Script:
            done = sc_delete_item(library.script, n);
            break;
        case LibraryForm::Portfolio:
            delete_data_portfolio_item(library.port, n);
            // The outcome is found by looking the name up again: the item is removed when it can
            // no longer be found.
            done = !portfolio_has_item(library.port, n);
            break;
    }
    return done ? MoverResult::Done : MoverResult::Refused;
}
