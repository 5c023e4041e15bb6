// File kinds and reading a file by its kind: a file's four-character type is settled from its
// file-system type and its name's extension, turned into the document's save-type number
// (1 native, 3 PNG, 9 JPEG, … as LmvrFileType numbers them) and the file handed to that kind's
// reader. Kinds without a reader here are refused with stop message 19.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

class canvas;
class TKVStringUTF8;

namespace Vexlo {

// A four-character type settled from a file's own type and its name: the type is kept when it
// is one of the extension table's, else the extension's type is taken, else the type is kept.
class OSType {
public:
    OSType(UInt32 finder_type, const TKVStringUTF8& name);
    UInt32 GetType() const { return type_; }
    bool operator==(UInt32 other) const { return type_ == other; }

private:
    UInt32 type_;
};

}  // namespace Vexlo

// Stop messages of the general list.
constexpr short kUnknownKindMessage = 19;
constexpr short kLibraryKindMessage = 50;
// A library or script file in a print request.
constexpr short kPrintLibraryMessage = 44;

struct FileKindServices {
    // The stop alert whose message is item `index` of the general messages.
    short (*stop_message)(short index) = nullptr;
    // The two-button question of the string table's key; 1 when the user goes on.
    short (*ask)(const char* key) = nullptr;
    // Sets *type from the name's extension unless it is one of the table's types already.
    void (*type_from_extension)(const TKVStringUTF8& name, UInt32* type) = nullptr;
};
void install_file_kind_services(const FileKindServices* services);  // null clears
const FileKindServices& file_kind_services();

// The file's type from the file system (0 when it has none or cannot be read), settled with
// its name.
UInt32 settled_file_type(const std::string& path);
// The save-type number the name's extension gives, -1 when none.
short get_file_type(const TKVStringUTF8& name);
bool is_right_extension(const TKVStringUTF8& name, short save_type);
// The brush libraries and looks files, opened from their own panels, not as documents.
bool is_brush_library_kind(UInt32 type);

// Reads the file at path by its kind into a document without a window (*out; null when none,
// after the reader's alert). *type_out, when given, receives the save-type number. A file of
// no known type and no known extension is read by what its first bytes are: a PNG or JPEG
// picture, else a native document. reverting reads a native document into the current one.
bool open_and_read_buffer(const TKVStringUTF8& path, bool reverting, bool with_records,
                          canvas** out, short* type_out, bool ask_convert_paths,
                          bool reuse_paths_answer, bool clear_mask_byte, bool placing,
                          bool report_errors);
