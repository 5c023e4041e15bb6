/*
 * Settles what kind a file is and opens it with the reader for that kind. The type comes from the
 * platform and the installed extension service; open_and_read_buffer turns it into a save type,
 * tries the extra formats by extension when there is none, and looks at the content when the type
 * is still unknown. Most readers open the file through open_regular, and the native, TIFF and PSD
 * ones then settle its colour profile. A document reaches the caller only on full success; on
 * failure *out stays null.
 */
#include "fileio/documents/FileKinds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>

#include "core/KVStringUTF8.h"
#include "core/files/KVFile.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "fileio/documents/ExtraFormats.h"
#include "fileio/formats/FlatImageFiles.h"
#include "fileio/formats/ImageFiles.h"
#include "fileio/formats/PICTFiles.h"
#include "fileio/formats/PNGFiles.h"
#include "fileio/formats/PSDFiles.h"
#include "fileio/formats/TIFFReading.h"
#include "fileio/formats/gif/GIFFormat.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "fileio/native/DocumentRecords.h"
#include "fileio/native/NativeDocument.h"
#include "platform/files/Files.h"

namespace {

FileKindServices g_services;

constexpr short kNative = 1, kTIFF = 2, kPNG = 3, kPSD = 4, kBMP = 5, kPCX = 6, kTarga = 7,
                kGIF = 8, kJPEG = 9, kPICT = 11;
constexpr short kCannotOpenMessage = 2, kUnreadableMessage = 4, kTooManyFilesMessage = 18;
constexpr float kLeastResolution = 0.2f;

// Without an installed stop_message nothing is shown, and the caller learns of the failure from
// the result alone.
void message(short index) {
    if (file_kind_services().stop_message) file_kind_services().stop_message(index);
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A reader's input over a regular file only: a FIFO would hold the program, a folder has
// nothing to read. The descriptor checked is the one read, not the name again.
bool open_regular(std::ifstream& in, const std::string& path, bool report_errors) {
    const int fd = FSOpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Kept at once, because later calls may overwrite errno before the message is chosen.
    int why = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // The stream gets a descriptor of its own from this path, so fd can be closed right after.
        // For a moment two are in use, which is why this open can also run out of them and sets
        // why again.
        in.open("/proc/self/fd/" + std::to_string(fd), std::ios::binary);
        if (!in.is_open()) why = errno;
        close(fd);
    }
    // With no descriptor left the file itself is fine: the user is told to close something.
    if (!in.is_open() && report_errors)
        message(why == EMFILE || why == ENFILE ? kTooManyFilesMessage : kCannotOpenMessage);
    return in.is_open();
}

// The document returned belongs to the caller; null stands for a file that could not be opened,
// one that could not be read and a cancelled profile question alike. The profile step is left out
// when reverting or placing.
canvas* read_native(const std::string& path, bool reverting, bool with_records,
                    bool ask_convert_paths, bool reuse_paths_answer, bool clear_mask_byte,
                    bool placing, bool report_errors) {
    std::ifstream in;
    if (!open_regular(in, path, report_errors)) return nullptr;
    canvas* doc =
        open_RIFF(in, TKVStringUTF8(path.c_str()), reverting, with_records, ask_convert_paths,
                  reuse_paths_answer, clear_mask_byte, placing, report_errors);
    // The file's profile is taken, the default assigned or the user asked; a question
    // cancelled leaves the file unopened.
    if (doc && !reverting && !placing &&
        !take_embedded_profile(doc, TKVStringUTF8(file_name_of(path).c_str()))) {
        // The document is complete by now and this is the only pointer to it, so it has to be
        // disposed of before null is returned.
        dispose_picture(doc);
        return nullptr;
    }
    return doc;
}

// The Targa, PCX and BMP readers.
canvas* read_flat(short save_type, const std::string& path, bool reverting, bool clear_mask_byte,
                  bool report_errors) {
    std::ifstream in;
    if (!open_regular(in, path, report_errors)) return nullptr;
    const TKVStringUTF8 name(path.c_str());
    // Whatever is neither BMP nor PCX is read as Targa, so this may be called only for a type that
    // is_flat accepts.
    return save_type == kBMP   ? open_BMP(in, name, reverting, clear_mask_byte)
           : save_type == kPCX ? open_PCX(in, name, reverting, clear_mask_byte)
                               : open_Targa(in, name, reverting, clear_mask_byte);
}

canvas* read_tiff(const std::string& path, bool reverting, bool clear_mask_byte, bool placing,
                  bool report_errors) {
    std::ifstream in;
    if (!open_regular(in, path, report_errors)) return nullptr;
    canvas* doc = open_TIFF(in, TKVStringUTF8(path.c_str()), reverting, clear_mask_byte, placing,
                            report_errors);
    // The file's RGB profile is settled as a native document's is.
    if (doc && !reverting && !placing &&
        !take_embedded_profile(doc, TKVStringUTF8(file_name_of(path).c_str()))) {
        // Cancelling gives the same null as a failed read, with no message from here.
        dispose_picture(doc);
        return nullptr;
    }
    return doc;
}

canvas* read_psd(const std::string& path, bool reverting, bool reuse_paths_answer,
                 bool clear_mask_byte, bool placing, bool report_errors) {
    std::ifstream in;
    if (!open_regular(in, path, report_errors)) return nullptr;
    canvas* doc = open_PhotoShop(in, TKVStringUTF8(path.c_str()), reverting, reuse_paths_answer,
                                 clear_mask_byte, placing, report_errors);
    // The file's RGB profile is settled as a native document's is.
    if (doc && !reverting && !placing &&
        !take_embedded_profile(doc, TKVStringUTF8(file_name_of(path).c_str()))) {
        dispose_picture(doc);
        return nullptr;
    }
    return doc;
}

// The content is looked at only after the reader has failed. A file that is PNG by content gets no
// message from here, since the second check is for files that merely carry the name.
canvas* read_png(const std::string& path, bool reverting, bool clear_mask_byte, bool placing,
                 bool report_errors) {
    std::ifstream in;
    if (!open_regular(in, path, report_errors)) return nullptr;
    canvas* doc = open_PNG(in, TKVStringUTF8(path.c_str()), reverting, clear_mask_byte, placing,
                           report_errors);
    // A file named as PNG that is none says so, as any other unreadable file does.
    if (!doc && report_errors && image_file_format(path) != ImageFileFormat::PNG)
        message(kUnreadableMessage);
    return doc;
}

// report_errors covers only the opening of the file here; it is not passed on to open_PICT.
canvas* read_pict(const std::string& path, bool reverting, bool clear_mask_byte,
                  bool report_errors) {
    std::ifstream in;
    if (!open_regular(in, path, report_errors)) return nullptr;
    return open_PICT(in, TKVStringUTF8(path.c_str()), reverting, clear_mask_byte);
}

canvas* read_gif(const std::string& path, bool reverting, bool clear_mask_byte, bool report_errors) {
    std::ifstream in;
    if (!open_regular(in, path, report_errors)) return nullptr;
    return open_GIF(in, TKVStringUTF8(path.c_str()), reverting, clear_mask_byte);
}

// Guards read_flat, whose last case takes anything else for Targa; a type added here needs its own
// case there.
bool is_flat(short save_type) {
    return save_type == kBMP || save_type == kPCX || save_type == kTarga;
}

}  // namespace

void install_file_kind_services(const FileKindServices* services) {
    // The set is copied, so the caller's structure need not live on; null puts the default set
    // back.
    g_services = services ? *services : FileKindServices{};
}

// The reference is to the one live set, so a later install shows through it.
const FileKindServices& file_kind_services() { return g_services; }

Vexlo::OSType::OSType(UInt32 finder_type, const TKVStringUTF8& name) : type_(finder_type) {
    // The service may replace the type through the pointer. Without one the given type stands, so
    // a 0 stays 0 and leads open_and_read_buffer to look at the file's content.
    if (g_services.type_from_extension) g_services.type_from_extension(name, &type_);
}

UInt32 settled_file_type(const std::string& path) {
    unsigned long type = 0;
    TKVFile* file = nullptr;
    TKVFile::Create(&file);
    if (file) {
        // The type is asked for only once the path has been accepted. If either step fails it goes
        // back to 0, so nothing half set is used and the name alone decides.
        if (file->SetWithFullPathName(TKVStringUTF8(path.c_str()), false) != 0 ||
            file->GetPlatformFileType(type) != 0)
            type = 0;
        // Gives back the reference that Create handed out, on success and failure alike.
        file->Release();
    }
    return Vexlo::OSType(UInt32(type), TKVStringUTF8(file_name_of(path).c_str())).GetType();
}

short get_file_type(const TKVStringUTF8& name) {
    // Only the name is used, so the file need not exist. The program's own types are tried first
    // and an extra format cannot take over an extension they know; -1 means that neither side
    // knows it.
    const short own = LmvrFileType::type2sot(Vexlo::OSType(0, name).GetType());
    return own >= 0 ? own : extra_save_type_of_name(std::string(name.StrGet()));
}

bool is_right_extension(const TKVStringUTF8& name, short save_type) {
    // The name has to settle to exactly this type; one that settles to -1 matches no real save
    // type.
    return get_file_type(name) == save_type;
}

bool is_brush_library_kind(UInt32 type) {
    return type == FOUR_CHAR_CODE("FSPB") || type == FOUR_CHAR_CODE("FSBL");
}

// out must not be null, while type_out may be. On success the caller owns the document in *out,
// which has its path and, where it keeps a file type, its save type set.
bool open_and_read_buffer(const TKVStringUTF8& path, bool reverting, bool with_records,
                          canvas** out, short* type_out, bool ask_convert_paths,
                          bool reuse_paths_answer, bool clear_mask_byte, bool placing,
                          bool report_errors) {
    *out = nullptr;
    if (path.Length() == 0) return false;
    const std::string file(path.StrGet());
    const UInt32 type = settled_file_type(file);
    short save_type = LmvrFileType::type2sot(type);
    // A kind the program does not read itself may be an extra format's, by its extension.
    if (save_type < 0) {
        // Only the last path component is passed: for /a.b/c the full path would give an extension
        // of b/c, taken from the folder's dot.
        const short extra = extra_save_type_of_name(file_name_of(file));
        if (extra >= 0) {
            // The lookup by extension also finds formats that only write. Such a file is refused
            // as an unknown kind and its content is not tried.
            if (!extra_format_reads(extra)) {
                if (report_errors) message(kUnknownKindMessage);
                return false;
            }
            if (type_out) *type_out = extra;
            // Starts null and is tested along with the result, so a provider that answers true
            // without a document still counts as a failure.
            canvas* doc = nullptr;
            // The provider is there, since a type of 0 or more comes only from a list it gave. Its
            // index is the distance from the first extra type: 101 is entry 1.
            if (!extra_format_provider()->open(size_t(extra - kFirstExtraSaveType), file, &doc,
                                               report_errors) ||
                !doc)
                return false;
            doc->setFullPathPOSIX(path);
            if (doc->file_type) doc->file_type->SetFileType(extra);
            *out = doc;
            return true;
        }
    }
    // Nothing says what the file is: its first bytes do.
    if (save_type < 0 && (type == 0 || type == FOUR_CHAR_CODE("????"))) {
        // Content that is neither PNG nor JPEG goes to the native reader, which accepts or refuses
        // it. A file with a definite type that the program does not know skips this step and is
        // refused below.
        const ImageFileFormat format = image_file_format(file);
        save_type = format == ImageFileFormat::PNG    ? kPNG
                    : format == ImageFileFormat::JPEG ? kJPEG
                                                      : kNative;
    }
    const bool readable = save_type == kNative || save_type == kJPEG || save_type == kTIFF ||
                          save_type == kPNG || save_type == kPICT || save_type == kPSD ||
                          save_type == kGIF || is_flat(save_type);
    if (!readable) {
        if (report_errors && save_type != 10) message(kUnknownKindMessage);  // EPS is write-only
        return false;
    }
    // Set before reading begins, so the caller knows the kind even when the read then fails.
    if (type_out) *type_out = save_type;
    if (document_services().set_cursor) document_services().set_cursor(4);
    // The last case relies on the readable test above to leave only BMP, PCX and Targa. A new kind
    // needs both an entry in that test and a case here, or it would end up in read_flat. JPEG is
    // given the path itself and does not pass through open_regular here.
    canvas* doc =
        save_type == kNative
            ? read_native(file, reverting, with_records, ask_convert_paths, reuse_paths_answer,
                          clear_mask_byte, placing, report_errors)
        : save_type == kJPEG ? open_JPEG(path, reverting, clear_mask_byte, placing, report_errors)
        : save_type == kTIFF ? read_tiff(file, reverting, clear_mask_byte, placing, report_errors)
        : save_type == kPSD  ? read_psd(file, reverting, reuse_paths_answer, clear_mask_byte, placing,
                                        report_errors)
        : save_type == kPNG  ? read_png(file, reverting, clear_mask_byte, placing, report_errors)
        : save_type == kPICT ? read_pict(file, reverting, clear_mask_byte, report_errors)
        : save_type == kGIF  ? read_gif(file, reverting, clear_mask_byte, report_errors)
                             : read_flat(save_type, file, reverting, clear_mask_byte, report_errors);
    if (!doc) return false;
    doc->setFullPathPOSIX(path);
    if (doc->file_type) doc->file_type->SetFileType(save_type);
    // A missing or tiny resolution would spoil any size worked out from it: 0 becomes 72, while
    // 0.2 is kept.
    if (doc->resolution < kLeastResolution) doc->resolution = 72.0f;
    *out = doc;
    return true;
}
