// Hostile gradient records read by a colour ramp: any bytes under the ramp's name are refused
// with the ramp left as it was, or read into a ramp whose points lie in order within 0..1 and
// whose table and lookups read only what it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "brushes/CGradient.h"
#include "core/files/KVFile.h"
#include "core/resources/KVResourceFile.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

// One resource file for the whole run: each input is added to its map and taken out again,
// never written. Closed at exit with the registry of resource files.
TKVResourceFile& File() {
    static struct Kept {
        std::unique_ptr<TKVResourceFile> file;
        Kept() {
            const std::string path = FuzzFolder() + "/Ramps.rsrc";
            TKVCountedPtr<TKVFile> f;
            TKVFile::Create(&f);
            f->SetWithFullPathName(TKVStringUTF8(path), false);
            if (TKVResourceFile::Create(f, FOUR_CHAR_CODE("DED1"), FOUR_CHAR_CODE("rsrc"), false))
                std::abort();
            file = std::make_unique<TKVResourceFile>(f, true, false);
            if (!file->IsValid()) std::abort();
        }
        ~Kept() {
            file.reset();
            TKVResourceFile::ShutDown();
        }
    } kept;
    return *kept.file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TKVResourceFile& file = File();
    const TKVString255 name("Fuzzed");
    auto* resource = new TKVResource(nullptr, size, 128, kGradientResourceType, name);
    if (size) std::memcpy(resource->GetData(), data, size);
    if (file.AddResource(resource)) std::abort();

    CGradient ramp;
    const KVErr err = ramp.Open(name, &file);
    if (err) {
        // Refused: still the black-to-white list.
        if (ramp.Kind() != CGradient::kColorList || ramp.Count() != 2 || ramp.Order() != 0)
            std::abort();
    } else if (ramp.Kind() == CGradient::kPointRamp) {
        const CGradientPoint* p = ramp.Points();
        for (SInt32 i = 0; i < ramp.Count(); ++i)
            if (!(p[i].position >= 0 && p[i].position <= 1) ||
                (i > 0 && p[i].position < p[i - 1].position))
                std::abort();
    }
    for (int i = -2; i <= 34; ++i) ramp.Lookup(float(i) / 32);
    for (int i = 0; i <= 16; ++i) ramp.InternalLookup(float(i) / 16);

    resource->Remove();
    resource->ReleaseResource();
    return 0;
}
