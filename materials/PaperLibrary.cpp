#include "materials/PaperLibrary.h"

#include <algorithm>
#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "materials/LibraryKinds.h"
#include "materials/PaperTexture.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

namespace {

ResFileRefNum gLibrary = kResFileNotOpened;

OSType record_type() { return grain_old_style ? kOldPaperRecordType : kPaperRecordType; }

// Runs f with the library as the current resource file, and puts the previous one back.
template <typename F>
auto in_library(F f) {
    const ResFileRefNum saved = CurResFile();
    UseResFile(gLibrary);
    auto result = f();
    UseResFile(saved);
    return result;
}

}  // namespace

bool open_paper_library(const std::string& path) {
    FSRef ref{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return false;
    const ResFileRefNum saved = CurResFile();
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdPerm);
    if (file == kResFileNotOpened) return false;
    UseResFile(saved == gLibrary ? file : saved);
    if (gLibrary != kResFileNotOpened && gLibrary != file) CloseResFile(gLibrary);
    gLibrary = file;
    library_file_name(path, grain_file_name);
    return true;
}

void close_paper_library() {
    if (gLibrary == kResFileNotOpened) return;
    CloseResFile(gLibrary);
    gLibrary = kResFileNotOpened;
    grain_file_name[0] = 0;
}

short GetGrainRsrcid() { return gLibrary; }

Handle get_paper_handle_by_name(ConstStr255Param name) {
    if (gLibrary == kResFileNotOpened || !name) return nullptr;
    return in_library([&]() -> Handle {
        SetResLoad(false);
        Handle r = Get1NamedResource(record_type(), name);
        SetResLoad(true);
        if (!r) return nullptr;
        if (!*r) RIP_memory_prep(0x20000 + UInt64(std::max(0L, GetResourceSizeOnDisk(r))));
        LoadResource(r);
        if (!*r) {
            ReleaseResource(r);
            return nullptr;
        }
        DetachResource(r);
        return r;
    });
}

bool first_paper_name(Str255 name) {
    name[0] = 0;
    if (gLibrary == kResFileNotOpened) return false;
    return in_library([&] {
        SetResLoad(false);
        Handle r = Get1IndResource(record_type(), 1);
        SetResLoad(true);
        if (!r) return false;
        ResID id;
        ResType type;
        GetResInfo(r, &id, &type, name);
        ReleaseResource(r);
        return name[0] > 0;
    });
}

std::vector<std::string> paper_names() {
    std::vector<std::string> out;
    if (gLibrary == kResFileNotOpened) return out;
    in_library([&] {
        const ResourceCount n = Count1Resources(record_type());
        SetResLoad(false);
        for (ResourceIndex i = 1; i <= n; ++i) {
            Handle r = Get1IndResource(record_type(), i);
            if (!r) continue;
            ResID id;
            ResType type;
            Str255 name{0};
            GetResInfo(r, &id, &type, name);
            ReleaseResource(r);
            if (name[0]) out.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
        }
        SetResLoad(true);
        return true;
    });
    return out;
}
