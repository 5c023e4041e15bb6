// Hostile resource files through the core library: open the file, load every resource, read
// every string list and rewrite the file; nothing may touch memory it does not own or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "core/files/KVFile.h"
#include "core/resources/KVResourceFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzFolder() + "/input.rsrc";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TKVResourceFile::InitCurrentRessourceFile();
    {
        TKVCountedPtr<TKVFile> file;
        TKVFile::Create(&file);
        file->SetWithFullPathName(TKVStringUTF8(path), false);
        TKVResourceFile rf(file, true, true);
        if (rf.IsValid()) {
            for (long t = 1; t <= rf.CountTypes(); ++t) {
                unsigned long type = 0;
                rf.GetIndType(type, t);
                for (long i = 1; i <= rf.CountResources(type); ++i) {
                    TKVResource* r = nullptr;
                    if (rf.GetIndResource(type, i, &r, true) == kKVNoErr) {
                        long id = r->GetID();
                        TKVString255 s;
                        for (short k = 1; k < 4; ++k) rf.GetIndString(s, short(id), k, true);
                        r->Changed();
                        r->ReleaseResource();
                    }
                }
            }
            rf.UpdateResFile(nullptr);
        }
    }
    TKVResourceFile::ShutDown();
    unlink(path.c_str());
    return 0;
}
