#include "scripts/library/ScriptLibrary.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/core/MacErrors.h"
#include "platform/resources/Resources.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"

namespace {

constexpr short kCannotOpenLibraryAlert = 174;
Str255 gSessionFileName = {0};

std::string spec_path(const FSSpec* spec) {
    std::string p = spec->parentPath;
    if (!p.empty() && p.back() != '/') p += '/';
    return p + std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
}

bool fail() {
    if (script_services().stop_alert) script_services().stop_alert(kCannotOpenLibraryAlert);
    return false;
}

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
        if (!f) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) return fail();  // there, but unreadable
            create_script_file(spec);
            f = open_script_file(spec, 4);
        }
        if (!f) return fail();
        if (f != old_file) ++f->use_count;
        SetSessionScriptFile(f);
        SetSessionRsrcid(-1);
        session_storage_type = 1;
        std::memcpy(gSessionFileName, spec->name, size_t(spec->name[0]) + 1);
        drop_old(old_file, old_rsrc, f, -1);
        return true;
    }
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
    Str255 name;
    const size_t n = std::strlen(path);
    if (n > 255) return fail();
    name[0] = UInt8(n);
    std::memcpy(name + 1, path, n);
    FSSpec spec{};
    const OSErr err = FSMakeFSSpec(0, 0, name, &spec);
    if (err != noErr && err != fnfErr) return fail();
    return open_session_file(&spec, as_script_file);
}

const unsigned char* GetSessionFileName() { return gSessionFileName; }

void release_session_file() {
    scr_file* f = GetSessionScriptFile();
    if (f) --f->use_count;
}
