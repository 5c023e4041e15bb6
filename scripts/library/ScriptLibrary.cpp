/*
 * Opens the session library and lists, finds, measures and deletes its scripts, keeps their
 * thumbnails and finds a script by its key. A library is either a paged script file
 * (session_storage_type 1) or a resource file (0), and most functions branch on that value.
 * open_session_file sets the script file, the resource reference and the storage type together, so
 * it has to succeed before the others have a library to work on. The short id passed around is a
 * header slot in the first kind and a chunk id in the second.
 */
#include "scripts/library/ScriptLibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/resources/Resources.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/list/ScriptList.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptTextOutput.h"

namespace {

constexpr short kCannotOpenLibraryAlert = 174;
constexpr UInt32 kBlankThumbnailPixel = 0x00FFFFFF;  // opaque white
Str255 gSessionFileName = {0};

// The slash is added just where the folder lacks one: "/a" and "lib" give "/a/lib", and so do
// "/a/" and "lib". An empty folder leaves the name alone.
std::string spec_path(const FSSpec* spec) {
    std::string p = spec->parentPath;
    if (!p.empty() && p.back() != '/') p += '/';
    return p + std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
}

// Returns false so that a caller can raise the alert and leave in one statement.
bool fail() {
    if (script_services().stop_alert) script_services().stop_alert(kCannotOpenLibraryAlert);
    return false;
}

// Called once the new library is in place. Reopening the current one must not release it, so equal
// files are passed over; -1 and null mean there was none of that kind.
void drop_old(scr_file* old_file, short old_rsrc, scr_file* new_file, short new_rsrc) {
    if (old_rsrc != -1 && old_rsrc != new_rsrc) CloseResFile(old_rsrc);
    if (old_file && old_file != new_file && --old_file->use_count <= 0) close_script_file(old_file);
}

}  // namespace

bool open_session_file(const FSSpec* spec, bool as_script_file) {
    scr_file* old_file = GetSessionScriptFile();
    const short old_rsrc = GetSessionRsrcid();
    const std::string path = spec_path(spec);
    if (as_script_file) {
        scr_file* f = open_script_file(spec, 4);
        // A library that can be read but not written (a read-only workspace) plays as it is.
        if (!f && ::access(path.c_str(), R_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
            f = open_script_file(spec, 1);
        if (!f) {
            // There but unreadable, it is the user's to see to; empty, it is what a crash left
            // of one made here and not yet on the disk, made again.
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return fail();
            FSBeginFreshInstall(path);
            create_script_file(spec);
            f = open_script_file(spec, 4);
        }
        if (!f) return fail();
        // The count rises just when the file changes, to match drop_old. Going from A (count 1) to
        // B (count 0) leaves B at 1 and takes A to 0, which closes it; opening A again leaves it
        // at 1.
        if (f != old_file) ++f->use_count;
        SetSessionScriptFile(f);
        SetSessionRsrcid(-1);
        session_storage_type = 1;
        // Pascal string: the length byte is copied along with the characters, hence the + 1. It is
        // reached after a successful open, so a failed one keeps the previous name.
        std::memcpy(gSessionFileName, spec->name, size_t(spec->name[0]) + 1);
        drop_old(old_file, old_rsrc, f, -1);
        return true;
    }
    // A reference can be made just for a file that exists, so a missing resource library fails
    // here and is not created, unlike a script file.
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return fail();
    short file = FSOpenResFile(&ref, fsRdWrPerm);
    if (file == kResFileNotOpened) file = FSOpenResFile(&ref, fsRdPerm);
    if (file == kResFileNotOpened) return fail();
    SetSessionRsrcid(file);
    SetSessionScriptFile(nullptr);
    session_storage_type = 0;
    std::memcpy(gSessionFileName, spec->name, size_t(spec->name[0]) + 1);
    drop_old(old_file, old_rsrc, nullptr, file);
    return true;
}

bool open_session_file(const char* path, bool as_script_file) {
    FSSpec spec{};
    const OSErr err = FSPathMakeFSSpec(path, &spec);
    // A missing file is let through, since opening it as a script file creates it.
    if (err != noErr && err != fnfErr) return fail();
    return open_session_file(&spec, as_script_file);
}

bool open_session_file_of_its_type(const char* path) {
    FSRef ref;
    FSCatalogInfo info{};
    struct stat st {};
    // A missing path or a folder stops here, before the open below could create a library under
    // that name.
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return fail();
    OSType type = 0;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path), &ref, nullptr) == noErr &&
        FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) == noErr)
        type = reinterpret_cast<const FileInfo*>(&info.finderInfo)->fileType;
    // A file whose type was never stored is taken for a script file.
    return open_session_file(path, type == 'L4SD' || type == 0);
}

const unsigned char* GetSessionFileName() { return gSessionFileName; }

// Lowers the count without closing the file or clearing it as the session's. drop_old tests for <=
// 0, so it still closes a file whose count is already 0.
void release_session_file() {
    scr_file* f = GetSessionScriptFile();
    if (f) --f->use_count;
}

void pathname_to_script(unsigned char* path) {
    if (!path) return;
    // The index is an int because the length may be 255, which an unsigned char could never pass
    // to end the loop.
    for (int i = 1; i <= path[0]; ++i)
        if (path[i] == '/') path[i] = ':';
}

bool pathname_to_cfs(const unsigned char* path, FSSpec* spec) {
    if (!path || !spec) return false;
    Str255 posix;
    // The separators are changed in a copy, so the caller's path stays as it was.
    std::memcpy(posix, path, size_t(path[0]) + 1);
    for (int i = 1; i <= posix[0]; ++i)
        if (posix[i] == ':') posix[i] = '/';
    FSSpec made{};
    const OSErr err = FSMakeFSSpec(0, 0, posix, &made);
    // A file yet to be written is named too.
    if (err != noErr && err != fnfErr) return false;
    *spec = made;
    return true;
}

namespace {
// Byte by byte, bytes as signed numbers, a prefix first.
bool name_before(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    // Signed order puts bytes from 0x80 up before ASCII: 0xC3 counts as -61 and sorts ahead of
    // 'A', 65.
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<signed char>(a[i]) < static_cast<signed char>(b[i]);
    return a.size() < b.size();
}
}  // namespace

std::vector<library_entry> library_entries(const std::string& background) {
    std::vector<library_entry> out;
    if (session_storage_type == 1) {
        scr_file* file = GetSessionScriptFile();
        const short count = file ? get_number_scripts(file) : 0;
        for (short i = 0; i < count; ++i) {
            const short slot = get_scriptid_ind(file, i);
            dsf_script_header h{};
            // An empty position or unreadable header is skipped, so the list may be shorter than
            // the count.
            if (slot < 0 || !get_script_header(file, slot, &h)) continue;
            // The script that always_chan is writing is listed under the caller's `background`
            // text instead of its stored name.
            const bool writing = always_chan && always_chan->kind == 1 &&
                                 always_chan->file == file && always_chan->slot == slot;
            const bool recording = (h.flags & kScriptBeingRecorded) != 0;
            // The field holds 31 characters after its length byte; the cap keeps a larger length
            // from reading past it.
            std::string name(reinterpret_cast<const char*>(h.name + 1), h.name[0] > 31 ? 31 : h.name[0]);
            out.push_back({writing ? background : name, slot, recording});
        }
    } else {
        for (const auto& [id, name] : list_stream_chunks(GetSessionRsrcid(), 'RECS'))
            out.push_back({name, id, false});
    }
    // Stable, so scripts of equal name keep their index order, and find_library_entry returns the
    // first of them.
    std::stable_sort(out.begin(), out.end(), [](const library_entry& a, const library_entry& b) {
        return name_before(a.name, b.name);
    });
    return out;
}

// The match is exact, case included. When nothing matches, the entry carries the name asked for
// and id -1, so callers test the id.
library_entry find_library_entry(const std::string& name, const std::string& background) {
    for (const library_entry& e : library_entries(background))
        if (e.name == name) return e;
    return {name, -1, false};
}

long library_script_size(short id) { return get_session_size(id, 1); }

bool delete_library_script(short id) {
    if (session_storage_type == 1) {
        scr_file* file = GetSessionScriptFile();
        dsf_script_header h{};
        // The script open in the script list stays: the list reads and edits its slot.
        if (!file || id == current_script || !get_script_header(file, id, &h)) return false;
        delete_script(file, id);
        sync_script_file_header(file, false);
        return true;
    }
    const short file = GetSessionRsrcid();
    // The 'RECS' chunk decides: if it cannot be removed, the rest is left alone. A script without
    // a 'SESP' chunk is still deleted.
    if (!remove_stream_chunk(file, 'RECS', id)) return false;
    remove_stream_chunk(file, 'SESP', id);
    // The 'RECC' chunks follow the script's id without gaps, and the first missing one ends the
    // loop: for id 200 with 201 and 202 present, it stops at 203. `next` is an int so that it can
    // pass 32767.
    for (int next = id + 1; next <= 32767 && remove_stream_chunk(file, 'RECC', short(next)); ++next) {
    }
    return true;
}

bool save_blank_thumbnail(short id) {
    // The new thumbnail starts uninitialised, so the rectangle and all the pixels are filled
    // before it is stored.
    std::unique_ptr<script_thumbnail> t(new (std::nothrow) script_thumbnail);
    if (!t) return false;
    t->top = t->left = 0;
    t->bottom = t->right = 64;
    std::fill(std::begin(t->pixels), std::end(t->pixels), kBlankThumbnailPixel);
    return store_script_thumbnail(id, t.get());
}

namespace {
// A thumbnail not written is told with the folder its library is in; the script stays.
bool told_unless_kept(bool kept, const std::string& folder) {
    // Passes `kept` through, so it can wrap the write itself. With no folder known, the failure is
    // just returned.
    if (!kept && !folder.empty() && script_services().not_kept) script_services().not_kept(folder);
    return kept;
}
}  // namespace

bool store_script_thumbnail(scr_file* file, short slot, const script_thumbnail* t) {
    if (!file || !t) return false;
    return told_unless_kept(add_script_thumbnail(file, slot, t), file->path);
}

bool store_script_thumbnail(short id, const script_thumbnail* t) {
    if (!t) return false;
    if (session_storage_type == 1) return store_script_thumbnail(GetSessionScriptFile(), id, t);
    // A resource library keeps it big-endian under the script's id.
    std::vector<UInt8> bytes(sizeof(script_thumbnail));
    // Four 2-byte edges, then 4096 pixels of 4 bytes: 8 + 16384 = 16392 bytes, the size of the
    // vector. An edge of 64 is written as 00 40.
    UInt8* b = bytes.data();
    for (SInt16 v : {t->top, t->left, t->bottom, t->right}) {
        *b++ = UInt8(UInt16(v) >> 8);
        *b++ = UInt8(v);
    }
    for (UInt32 p : t->pixels)
        for (int shift = 24; shift >= 0; shift -= 8) *b++ = UInt8(p >> shift);
    const short file = GetSessionRsrcid();
    // The old chunk goes first so that the id is free for the new one; on a first save there is
    // none, and the result is ignored.
    remove_stream_chunk(file, 'SESP', id);
    const std::string path = GetResFilePath(file);
    return told_unless_kept(add_stream_chunk(file, 'SESP', id, bytes.data(), SInt32(bytes.size())),
                            path.substr(0, path.rfind('/')));
}

bool load_library_thumbnail(short id, script_thumbnail* t) {
    if (!t) return false;
    if (session_storage_type == 1) return load_script_thumbnail(GetSessionScriptFile(), id, t);
    if (session_storage_type != 0) return false;
    Handle h = convertSESP(load_stream_chunk(GetSessionRsrcid(), 'SESP', id, nullptr));
    if (!h) return false;
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    // The size is tested first, so the reads after it stay inside the handle. Any rectangle but 0,
    // 0, 64, 64 is refused, and `t` is then left untouched.
    const bool whole = GetHandleSize(h) >= Size(sizeof(script_thumbnail)) && ReadBigEndian16(p) == 0 &&
                       ReadBigEndian16(p + 2) == 0 && ReadBigEndian16(p + 4) == 64 &&
                       ReadBigEndian16(p + 6) == 64;
    if (whole) {
        t->top = t->left = 0;
        t->bottom = t->right = 64;
        // Pixels start after the 8-byte rectangle; the last, i = 4095, is at 16388 and ends at
        // 16392.
        for (int i = 0; i < 64 * 64; ++i) t->pixels[i] = ReadBigEndian32(p + 8 + 4 * i);
    }
    DisposeHandle(h);
    return whole;
}

// A script's key is the last character of its name, after a backslash: "Patrol\k" answers to 'k'
// and 'K'. Just ASCII letters are folded. The first match in stored order wins, not the first in
// the sorted list, and -1 means none.
short script_for_key(char key) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    const char want = upper(key);
    const auto matches = [&](const std::string& n) {
        // The length test comes first because an empty or one-character name has no second-last
        // character.
        return n.size() >= 2 && n[n.size() - 2] == '\\' && upper(n.back()) == want;
    };
    if (session_storage_type == 1) {
        scr_file* file = GetSessionScriptFile();
        const short count = file ? get_number_scripts(file) : 0;
        for (short i = 0; i < count; ++i) {
            const short slot = get_scriptid_ind(file, i);
            dsf_script_header h{};
            if (slot < 0 || !get_script_header(file, slot, &h)) continue;
            if (matches(std::string(reinterpret_cast<const char*>(h.name + 1), h.name[0] > 31 ? 31 : h.name[0])))
                return slot;
        }
        return -1;
    }
    for (const auto& [id, name] : list_stream_chunks(GetSessionRsrcid(), 'RECS'))
        if (matches(name)) return id;
    return -1;
}
