// Hostile brush category data: any input is read or refused without touching memory it does not
// own, and a value that reads is written into a file that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzFolder.h"
#include "brushes/BrushCategoryData.h"
#include "brushes/BrushFileServices.h"
#include "core/files/KVFile.h"
#include "tests/brushes/BrushServicesCapture.h"

namespace {

// Opens the file read-only and parses its "Category" value. A failed open and a refused parse both
// give false, so the caller can't tell them apart and treats either as a refused input.
bool read(const std::string& path, Str255 value) {
    TKVCountedPtr<TKVFile> file;
    TKVFile::Create(&file);
    file->SetWithFullPathName(TKVStringUTF8(path), false);
    file->SetPermissions(IKVFile::kFilePermRead);
    if (file->Open() != kKVNoErr) return false;
    const bool ok = open_category_data_from_XML(file, value, "Category");
    file->Close();
    return ok;
}

// A short write or a failed close counts as failure, since buffered bytes may only reach the disk
// at the close. fclose stands left of && so that it runs after a short write too.
bool write(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        // Static, so the installed address stays valid for every later input.
        static BrushFileServices services{};
        services.get_index_string = [](unsigned char* out, short, short) { out[0] = 0; };
        services.param_text = [](ConstStr255Param, ConstStr255Param, ConstStr255Param,
                                 ConstStr255Param) {};
        services.stop_alrt = [](short) { return short(1); };
        services.get_XML_buffer = read_xml_sequentially;
        install_brush_file_services(&services);
        return true;
    }();
    (void)installed;
    const std::string path = FuzzFolder() + "/CategoryData.xml";
    if (!write(path, data, size)) return 0;
    Str255 value;
    value[0] = 0;
    if (!read(path, value)) return 0;
    // Opening with "wb" empties the file, so the second read sees only what was saved and none of
    // the input's bytes.
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    save_category_data_to_XML(out, value);
    if (std::fclose(out) != 0) return 0;
    Str255 again;
    again[0] = 0;
    // Compares the length byte and the text it counts: for "abc" value[0] is 3 and four bytes are
    // compared. What follows in either buffer was not necessarily written and is left out.
    if (!read(path, again) || std::memcmp(value, again, size_t(value[0]) + 1) != 0) std::abort();
    return 0;
}
