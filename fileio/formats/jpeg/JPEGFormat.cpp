/*
 * Reads a JPEG into a document and writes a document as one, to a file or a stream. Reading moves
 * line by line from the codec through PicPut into the canvas, then takes the density and settles
 * the colour profile. Both writers share write_lines, which feeds composited rows to the codec and
 * reports failure by throwing DiskError. A file save writes to a temporary path, commits it once
 * complete and then writes the image maps asked for. Small owning structs give back files, buffers
 * and temporary shape rasters however a step ends.
 */
#include "fileio/formats/jpeg/JPEGFormat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "color/management/CMDocument.h"
#include "color/management/CMOpening.h"
#include "core/KVCharacters.h"
#include "core/files/KVFile.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/TemporaryRasters.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/documents/FileKinds.h"
#include "fileio/documents/PathNames.h"
#include "fileio/formats/jpeg/JPEGOptions.h"
#include "fileio/formats/jpeg/JpegStream.h"
#include "fileio/native/OutputFiles.h"
#include "fileio/print/ImageMaps.h"
#include "framework/strings/StringTable.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "plugins/host/PluginBlocks.h"
#include "window/document/DocumentCreation.h"

// Quality and smoothing here apply to file saves; the stream version of create_JPEG takes its own
// but still follows progressive.
float quality_float = 0.65f;
float smooth_float = 0.0f;
bool progressive = false;
const float quality_levels[4] = {1.0f, 0.8f, 0.65f, 0.25f};
// Set by open_JPEG for the read that follows and consulted by PicPut for colour rows.
bool jpeg_zero_frisket = false;

namespace {

JPEGFormatServices g_services;

constexpr UInt64 kWorkingMemory = 2097152;
constexpr short kNoMemoryAlert = 11, kWriteFailedAlert = 20, kCannotOpenMessage = 2;
constexpr short kGeneralList = 1, kWritingProgress = 443, kReadingProgress = 444;
constexpr OSType kJPEGType = FOUR_CHAR_CODE("JPEG");

// A failed step of a writer: 20 the file or a codec step, 11 the row buffer, 563 the path.
struct DiskError {
    // jCompress gives the memory alert for 11 and the write alert for the other codes; the stream
    // writer ignores the code.
    unsigned code;
};

// The stop alert of the general message, as the other file kinds give it.
void stop(short alert) {
    if (file_kind_services().stop_message)
        file_kind_services().stop_message(alert);
    else if (document_services().stop_message_alert)
        document_services().stop_message_alert(alert);
}

bool memory_ready() { return RIP_memory_prep(kWorkingMemory); }

// The message of the "Error Messages" table under key; the detail the code (none for 0) and the
// file's name.
void j_alert2(int code, const char* key, const TKVStringUTF8* path) {
    // Without an installed message service nothing is shown. A key the table has no text for is
    // shown itself, and code 1 with a path ending in photo.jpg gives the detail "1, photo.jpg".
    if (!g_services.message) return;
    const std::wstring text =
        Vexlo::Lumivar::Framework::String::Table::instance().getString(L"Error Messages", utf8_to_w(key));
    std::wstring detail;
    if (code != 0) {
        detail = std::to_wstring(code);
        if (path) detail += L", " + utf8_to_w(GetFileNameFromPathName(*path).StrGet());
    }
    g_services.message(text.empty() ? utf8_to_w(key) : text, detail);
}

void progress_start(short id) {
    const DocumentServices& s = document_services();
    if (!s.wk_start) return;
    // Zeroed so that it is an empty Pascal string when there is no string service to fill it.
    unsigned char title[256] = {0};
    if (s.get_index_string) s.get_index_string(title, kGeneralList, id);
    s.wk_start(title);
}
void progress_frac(long i, long n) {
    if (document_services().wk_fraction && n > 0) document_services().wk_fraction(float(i) / float(n));
}
void progress_end() {
    if (document_services().wk_done) document_services().wk_done();
}

// Row buffers from the plug-in host's blocks, zero-filled.
struct Block {
    // data stays null for a negative size, one above INT32_MAX or a failed allocation. The
    // constructor reports nothing, so callers must test data before use.
    explicit Block(long size) {
        if (size >= 0 && size <= INT32_MAX && zvtAllocateBlock(int32_t(size), &data) == 0)
            std::memset(data, 0, size_t(size));
    }
    ~Block() { zvtDisposeBlock(data); }
    // A copy would dispose of the same block twice.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    template <typename T>
    T* as() const { return static_cast<T*>(data); }
    void* data = nullptr;
};

// The file and its reader, given back whatever way the read ends.
struct OpenFile {
    // The reader works on the file, so it is destroyed before the file is closed.
    ~OpenFile() {
        if (reader) JpegReadDestroy(reader);
        if (file) {
            file->Close();
            file->Release();
        }
    }
    TKVFile* file = nullptr;
    JpegInfo* reader = nullptr;
};

// A regular file opened for reading: a FIFO or device named like a picture must not hold the
// program.
bool open_for_reading(const TKVStringUTF8& path, OpenFile& f) {
    const int fd = FSOpenRegularFile(path.StrGet(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    // From here f owns the file object, so the failures below need no clean-up of their own.
    TKVFile::Create(&f.file);
    if (!f.file) return false;
    f.file->SetPermissions(TKVFile::kFilePermRead);
    return f.file->SetWithFullPathName(path, false) == 0 && f.file->Open() == 0;
}

// The mask byte of a decoded row: colour rows set or cleared as the open asked, grey rows always
// cleared (their samples were widened with it set, and it is turned over).
void PicPut(canvas* doc, short row, short width, UInt32* pixels, bool colour) {
    // The pixels are changed in place. A colour pixel 0x00123456 becomes 0xFF123456, or stays as
    // it is with jpeg_zero_frisket set; a grey pixel 0xFF808080 becomes 0x00808080 either way.
    for (short x = 0; x < width; ++x) {
        if (colour)
            pixels[x] = jpeg_zero_frisket ? pixels[x] & 0x00FFFFFFu : pixels[x] | 0xFF000000u;
        else
            pixels[x] ^= 0xFF000000u;
    }
    RIP_pb_put(doc->pd, row, 0, width, pixels);
}

void PicGet(canvas* doc, short row, short width, UInt32* out) {
    pb_get_composited(doc, row, 0, width, out, false, false, false);
}

int GetDPI(canvas* doc) {
    const int dpi = int(doc->resolution);
    return dpi < 1 ? 1 : dpi > 65535 ? 65535 : dpi;
}

// Null means failure. f is declared first and so destroyed last, which keeps the reader alive
// while its rows and profile are in use. On a failure after the document is made, a new one is
// disposed of but one being reverted is not.
canvas* jpCPP1(const TKVStringUTF8& path, bool reverting, bool placing, bool report_errors) {
    OpenFile f;
    if (!open_for_reading(path, f)) {
        if (report_errors) stop(kCannotOpenMessage);
        return nullptr;
    }
    JpegReadLimits limits;
    // A picture over the limit gets a message of its own. The narrowing of height and width to
    // short below relies on this limit.
    limits.max_width = limits.max_height = kJPEGLargestSide;
    f.reader = JpegReadCreateTFile(f.file, &limits);
    JpegInfo* info = f.reader;
    if (!info || info->error) {
        if (report_errors) {
            if (info && info->error == kJpegTooLarge)
                j_alert2(0, "JPEG Too Large", nullptr);
            else
                j_alert2(1, "JPEG Decoding Error", &path);
        }
        return nullptr;
    }
    const bool grey = info->color_space == kJpegGrey;
    // Grey, RGB and YCbCr are taken; any other colour space is refused before a document is made.
    if (!grey && info->color_space != kJpegRGB && info->color_space != kJpegYCbCr) {
        if (report_errors) j_alert2(0, "CMYK Not Supported", nullptr);
        return nullptr;
    }
    const short height = short(info->output_height), width = short(info->output_width);
    // A grey row holds one byte a sample and needs line to widen it to 32-bit pixels. A colour row
    // is used in place as 32-bit pixels, so line is then a token 4 bytes that lets both cases
    // share one null test.
    Block row(info->row_bytes), line(grey ? 4L * width : 4);
    if (!row.data || !line.data) {
        if (report_errors) stop(kNoMemoryAlert);
        return nullptr;
    }
    canvas* doc = reverting ? revert_picture(height, width, false)
                            : new_canvas(width, height, 72.0, 1, 1, 1, 0, path, true);
    if (!doc) return nullptr;
    progress_start(kReadingProgress);
    for (short y = 0; y < height; ++y) {
        progress_frac(y, height);
        if (JpegReadScanline(info, row.as<unsigned char>()) != 0) {
            progress_end();
            if (!reverting) dispose_picture(doc);
            if (report_errors) j_alert2(1, "JPEG Decoding Error", &path);
            return nullptr;
        }
        if (grey) {
            const auto* in = row.as<const UInt8>();
            UInt32* out = line.as<UInt32>();
            // Multiplying by 0x010101 copies the sample into red, green and blue, so 0x80 becomes
            // 0x808080. The top byte is set here and turned over by PicPut.
            for (short x = 0; x < width; ++x) out[x] = 0xFF000000u | UInt32(in[x]) * 0x010101u;
            PicPut(doc, y, width, out, false);
        } else {
            PicPut(doc, y, width, row.as<UInt32>(), true);
        }
    }
    // The horizontal density is the document's resolution; no density keeps the new document's.
    if (info->density_unit == 1)
        doc->resolution = float(info->x_density);
    else if (info->density_unit == 2)
        doc->resolution = float(info->x_density * 2.54);
    // Density unit 2 counts dots per centimetre, so 118 became 299.72 per inch above.
    doc->resolution_unit = 1;
    progress_end();
    const unsigned char* profile = nullptr;
    size_t length = 0;
    if (!JpegReadGetColorProfileBuffer(info, &profile, &length)) profile = nullptr, length = 0;
    if (!settle_read_profile(doc, profile, length, path, placing, report_errors)) {
        if (!reverting) dispose_picture(doc);
        return nullptr;
    }
    return doc;
}

// The profile a write embeds: the document's, while it is to be embedded and its size holds.
struct ProfileToEmbed {
    // Any early return leaves length 0, and the picture is then written without a profile. The
    // size is asked for first and must match what the second call delivers, so a partly filled
    // buffer is not embedded. Running out of memory here costs the profile and not the save.
    explicit ProfileToEmbed(canvas* doc) {
        CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
        if (!cm || !cm->embedProfile()) return;
        const unsigned long size = cm->getProfileContent(nullptr, 0);
        if (size == 0 || size > 0xFFFFFFFFul) return;
        bytes.reset(new (std::nothrow) unsigned char[size]);
        if (bytes && cm->getProfileContent(bytes.get(), size) == size) length = UInt32(size);
    }
    UInt32 length = 0;
    std::unique_ptr<unsigned char[]> bytes;
};

// Writes the document through the writer record made for it: every line, then the trailer. The
// record is gone afterwards. Throws DiskError.
void write_lines(JpegInfo* writer, canvas* doc, int width, int height) {
    // This function owns the writer as soon as it is called, so one that starts out in error is
    // still destroyed before the throw.
    if (!writer || writer->error) {
        if (writer) JpegWriteDestroy(writer);
        throw DiskError{20};
    }
    Block row(4L * width);
    if (!row.data) {
        JpegWriteDestroy(writer);
        throw DiskError{11};
    }
    bool written = true;
    progress_start(kWritingProgress);
    // Stops at the first line the codec refuses; the writer is still destroyed afterwards.
    for (int y = 0; y < height && written; ++y) {
        progress_frac(y, height);
        PicGet(doc, short(y), short(width), row.as<UInt32>());
        written = JpegWriteScanline(writer, row.as<unsigned char>()) == 0;
    }
    progress_end();
    // Destroying the writer also finishes the output, so its result counts. A warning shows a
    // message and, being nonzero, fails the save as well.
    const int finished = JpegWriteDestroy(writer);
    if (finished & kJpegWriteWarned) j_alert2(kJpegWriteWarned, "JPEG Encoding Error", nullptr);
    // A trailer or flush that failed leaves a file that is not whole: no save.
    if (!written || finished != 0) throw DiskError{20};
}

// Keeps the shapes laid down as temporary rasters while rows are composited. The destructor
// releases them, also when write_lines throws.
struct ShapesLaid {
    explicit ShapesLaid(canvas* doc) : doc_(doc) { rasterize_all_shapes_temporary(doc, false); }
    ~ShapesLaid() { release_all_shapes_temporary(doc_); }
    ShapesLaid(const ShapesLaid&) = delete;
    ShapesLaid& operator=(const ShapesLaid&) = delete;
    canvas* doc_;
};

// Writes the whole file at path, which create_JPEG gives as the temporary one. A DiskError from
// any step ends in the handler below, which gives back the file, shows one alert and returns
// kJPEGFailed.
short jCompress(const std::string& path, int width, int height, canvas* doc) {
    TKVFile* file = nullptr;
    try {
        TKVFile::Create(&file);
        if (!file || file->SetWithFullPathName(TKVStringUTF8(path.c_str()), false) != 0) throw DiskError{563};
        if (!file->Exists() && file->CreateOnDisk() != 0) throw DiskError{20};
        file->SetPermissions(TKVFile::kFilePermReadWrite);
        if (file->Open() != 0) throw DiskError{20};
        // profile owns the bytes handed to the writer, so it has to outlive write_lines, which
        // destroys that writer.
        const ProfileToEmbed profile(doc);
        write_lines(JpegWriteCreate(file, nullptr, width, height, 3, kJpegRGB, progressive, quality_float,
                                    smooth_float, UInt16(GetDPI(doc)), profile.length, profile.bytes.get()),
                    doc, width, height);
        // Cuts the file at the last position written, so that nothing of an earlier, longer
        // content is left behind the trailer.
        unsigned long end = 0;
        if (file->GetPosition(end) != 0 || file->SetEOF(end) != 0) throw DiskError{20};
        // A close that fails may have lost what the system still held.
        if (file->Close() != 0) throw DiskError{20};
        file->Release();
        return kJPEGSaved;
    } catch (const DiskError& e) {
        if (file) {
            file->Close();
            file->Release();
        }
        stop(e.code == 11 ? kNoMemoryAlert : kWriteFailedAlert);
        return kJPEGFailed;
    }
}

}  // namespace

void install_jpeg_format_services(const JPEGFormatServices* services) {
    // The services are copied, so the caller's struct need not live on. Null clears them, which
    // silences j_alert2.
    g_services = services ? *services : JPEGFormatServices{};
}

bool settle_read_profile(canvas* doc, const unsigned char* profile, size_t length,
                         const TKVStringUTF8& path, bool placing, bool report_errors) {
    // A document without a colour management part has nothing to settle, and that counts as
    // success.
    CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
    if (!cm) return true;
    // A picture being placed keeps the profile it came with: the place weighs it against the
    // document's once (settling it here too converted the picture twice).
    if (placing) {
        if (profile && length > 0) cm->setProfile(profile, length);
        return true;
    }
    bool convert = false;
    const std::wstring file = utf8_to_w(GetFileNameFromPathName(path).StrGet());
    // A false result makes jpCPP1 give up the read and return null.
    return loadingRGBProfile(*cm, nullptr, profile, length, file, convert, false, report_errors);
}

canvas* open_JPEG(const TKVStringUTF8& path, bool reverting, bool clear_mask_byte, bool placing,
                  bool report_errors) {
    if (!memory_ready()) {
        if (report_errors) stop(kNoMemoryAlert);
        return nullptr;
    }
    jpeg_zero_frisket = clear_mask_byte;
    return jpCPP1(path, reverting, placing, report_errors);
}

void read_JPEG_size(const TKVStringUTF8& path, short* height, short* width, double* resolution) {
    // On failure the results are left untouched and no alert is shown, so a caller should set its
    // defaults beforehand.
    if (!height || !width || !memory_ready()) return;
    OpenFile f;
    if (!open_for_reading(path, f)) return;
    JpegReadLimits limits;
    limits.max_width = limits.max_height = kJPEGLargestSide;
    limits.header_only = true;
    f.reader = JpegReadCreateTFile(f.file, &limits);
    if (!f.reader || f.reader->error) return;
    *height = short(f.reader->output_height);
    *width = short(f.reader->output_width);
    // resolution may be null. A file without a density gives 0.0 here, whereas opening it keeps
    // the document's own resolution.
    if (resolution)
        *resolution = f.reader->density_unit == 1   ? double(f.reader->x_density)
                      : f.reader->density_unit == 2 ? f.reader->x_density * 2.54
                                                    : 0.0;
}

// Writes the chosen maps under name. The map writers are given just the document, so its file name
// is swapped for the calls and put back whatever they return. The first nonzero result skips the
// maps that remain.
short SaveMap(canvas* doc, int, bool, const TKVStringUTF8& name) {
    if (!doc) return 0;
    const TKVStringUTF8 was = doc->getFileName();
    doc->setFileName(name);
    short result = 0;
    if (saveNCSAMap) result = save_NCSA_map_data(doc);
    if (result == 0 && saveCERNMap) result = save_CERN_map_data(doc);
    if (result == 0 && saveClientSideMap) result = save_client_side_map_data(doc);
    doc->setFileName(was);
    return result;
}

short create_JPEG(canvas* doc, bool interactive, const TKVStringUTF8& name) {
    if (!doc) return kJPEGFailed;
    if (!memory_ready()) {
        stop(kNoMemoryAlert);
        return kJPEGFailed;
    }
    // The dialog comes before validate_file and the writing, so a cancel ends the save before
    // output is made.
    if (interactive && !JPEG_options(&saveNCSAMap, &saveCERNMap, &saveClientSideMap, doc)) return kJPEGCancelled;
    // The new file is made beside the document's path and only takes its place once written whole.
    std::unique_ptr<FSFileReplacement> output;
    if (!validate_file(doc, 0, kJPEGType, kLumivarCreator, output) || !output) return kJPEGFailed;
    composite_start();
    short result;
    {
        // The enclosing block ends before the commit, so the temporary rasters are gone by the
        // time the file is put in place.
        const ShapesLaid laid(doc);
        result = jCompress(output->TemporaryPath(), doc->width, doc->height, doc);
    }
    if (result != kJPEGSaved) return result;
    if (output->Commit() != noErr) {
        stop(kWriteFailedAlert);
        return kJPEGFailed;
    }
    // The picture has been committed by now, so a nonzero result from here concerns a map and does
    // not undo the save.
    return SaveMap(doc, 0, interactive, name);
}

// Uses neither a temporary file nor maps, so a failure can leave part of a JPEG in out. A
// DiskError gives kJPEGFailed without a stop alert, though a codec warning still shows its
// message.
short create_JPEG(std::ostream& out, canvas* doc, float quality, float smoothing) {
    if (!doc) return kJPEGFailed;
    if (!memory_ready()) {
        stop(kNoMemoryAlert);
        return kJPEGFailed;
    }
    composite_start();
    try {
        // Made inside the try, so that the shapes are released before the handler returns.
        const ShapesLaid laid(doc);
        const ProfileToEmbed profile(doc);
        write_lines(JpegWriteCreate(nullptr, &out, doc->width, doc->height, 3, kJpegRGB, progressive, quality,
                                    smoothing, UInt16(GetDPI(doc)), profile.length, profile.bytes.get()),
                    doc, doc->width, doc->height);
        return kJPEGSaved;
    } catch (const DiskError&) {
        return kJPEGFailed;
    }
}
