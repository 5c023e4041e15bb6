/*
 * Reads and writes JPEG data one row at a time through libjpeg, behind a JpegInfo record. A create
 * call makes the record, connects a file, memory block or stream to the codec and reads the header
 * or starts compression; the scanline calls then move rows, and the destroy call finishes a
 * complete picture and frees everything. Callbacks report fatal errors by jumping to the point
 * armed by the entry that is running, so they may run only beneath one. Create calls pass failure
 * on in the record's error field, the later calls in their results, and a codec marked broken is
 * afterwards only destroyed.
 */
#include "fileio/formats/jpeg/JpegStream.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "core/files/KVFile.h"

// The codec calls error_exit for a fatal error and must not come back from it: it jumps to the
// point the running entry armed. Every entry that arms it keeps only plain values in its frame,
// so the jump skips no destructor.
struct JpegErrors {
    // Must stay the first member: the handlers receive a pointer to the manager and cast it to
    // JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool data_lost;
};

// Owned by its JpegInfo. A reader sets decompress and a writer sets compress, while the other
// stays null. JpegInfoFree deletes both and the sink, but not profile, which belongs to the
// caller.
struct JpegCodec {
    JpegErrors errors;
    jpeg_compress_struct* compress;
    jpeg_decompress_struct* decompress;
    std::string* profile_sink;  // the collected profile (reader), or none
    const unsigned char* profile;  // to embed (writer); the caller's
    uint32_t profile_length;
    jpeg_progress_mgr progress;
    // Stays false after a header-only read, a size refusal or an unsupported colour space, and
    // JpegReadScanline then refuses to read.
    bool started;  // decompression started
    bool broken;   // a fatal error left the codec's state unusable
};

namespace {

// A decoder's memory, whatever the file claims.
constexpr long kDefaultDecoderMemory = 1L << 30;
// Progressive files may hold any number of scans, each a pass over the whole picture.
constexpr int kMostScans = 256;
// An ICC profile's chunks are counted in a byte.
constexpr size_t kMostProfileBytes = 255 * kJpegProfileChunk;
// Twelve bytes with the closing zero. The chunk's number and the count of chunks follow, which
// makes the 14-byte header that get_app2 and write_profile share.
const char kICCName[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};

JpegCodec* codec_of(j_common_ptr info) { return reinterpret_cast<JpegCodec*>(info->client_data); }

[[noreturn]] void my_error_exit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Replaces the default handler, which prints to stderr.
void quiet_output(j_common_ptr) {}

// Warnings are counted as the codec counts them; the two that mean the picture's data ran out are
// remembered.
void note_message(j_common_ptr info, int level) {
    // Warnings have a negative level; the rest is tracing. Because this replaces the codec's own
    // handler, it must do the counting itself, and JpegWriteDestroy relies on that count.
    if (level >= 0) return;
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    ++errors->manager.num_warnings;
    const int code = errors->manager.msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) errors->data_lost = true;
}

// The codec calls this as its progress monitor, also while it takes in all the scans of a
// progressive file inside jpeg_start_decompress, where no caller could step in. Scan 257 ends the
// read. The error code is never shown; it merely brings on the jump.
void limit_scans(j_common_ptr common) {
    if (!common->is_decompressor) return;
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > kMostScans) ERREXIT(common, JERR_NOT_COMPILED);
}

jpeg_error_mgr* install_errors(JpegErrors& errors) {
    // Fills in every handler with its default, so the replacements have to come after it.
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = my_error_exit;
    errors.manager.output_message = quiet_output;
    errors.manager.emit_message = note_message;
    errors.data_lost = false;
    return &errors.manager;
}

// Sources.

struct TFileRead {
    // First member, because the codec keeps a jpeg_source_mgr pointer that the callbacks cast back
    // to the whole record.
    jpeg_source_mgr pub;
    TKVFile* file;
    JOCTET* buffer;
    boolean start_of_file;
};

// The caller's bytes are used in place, so they must live as long as the reader. They are const,
// so the end-of-image marker needs its own two bytes here.
struct StreamRead {
    jpeg_source_mgr pub;
    const JOCTET* data;
    long length;
    boolean start_of_file;
    JOCTET end_of_image[2];
};

// The end of the data: fatal before any byte came, else a warning and an end-of-image marker.
void supply_end_of_image(j_decompress_ptr info, JOCTET* into, boolean start_of_file) {
    if (start_of_file) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    into[0] = 0xFF;
    into[1] = JPEG_EOI;
    info->src->next_input_byte = into;
    info->src->bytes_in_buffer = 2;
}

// Called by the codec when header reading begins. The buffer comes from the image pool, so the
// codec frees it, and the seek makes reading start at the file's first byte wherever its position
// was.
void file_init_source(j_decompress_ptr info) {
    auto* src = reinterpret_cast<TFileRead*>(info->src);
    src->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kJpegIOBuffer));
    src->start_of_file = TRUE;
    src->file->Seek(0, TKVFile::kSeekFromStart);
}

boolean file_fill_input_buffer(j_decompress_ptr info) {
    auto* src = reinterpret_cast<TFileRead*>(info->src);
    unsigned long got = 0;
    const KVErr err = src->file->Read(src->buffer, kJpegIOBuffer, &got);
    // An end-of-file result may come with a last short block, which is still used; the next read
    // then brings 0 bytes and the end-of-image marker. Any other error is fatal, even in
    // mid-picture.
    if (err != kKVNoErr && err != kKVErrEOF) ERREXIT(info, JERR_INPUT_EMPTY);
    if (got == 0 || got > kJpegIOBuffer) {
        supply_end_of_image(info, src->buffer, src->start_of_file);
    } else {
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = got;
    }
    src->start_of_file = FALSE;
    return TRUE;
}

void memory_init_source(j_decompress_ptr info) {
    reinterpret_cast<StreamRead*>(info->src)->start_of_file = TRUE;
}

// The first call hands over the whole block. Another call means the codec wants more than there
// is, so it gets the end-of-image marker. With an empty block the first call is already fatal.
boolean memory_fill_input_buffer(j_decompress_ptr info) {
    auto* src = reinterpret_cast<StreamRead*>(info->src);
    if (src->start_of_file && src->length > 0) {
        src->pub.next_input_byte = src->data;
        src->pub.bytes_in_buffer = size_t(src->length);
    } else {
        supply_end_of_image(info, src->end_of_image, src->start_of_file);
    }
    src->start_of_file = FALSE;
    return TRUE;
}

// The count may go beyond the buffer: with 300 bytes left and 1000 to skip, a refill follows and
// 700 remain. Past the end of the data each refill supplies two filler bytes, so the loop still
// ends. Zero and negative counts do nothing, which get_app2 needs for markers whose length is 2 or
// less.
void skip_input_data(j_decompress_ptr info, long n) {
    if (n <= 0) return;
    jpeg_source_mgr* src = info->src;
    while (n > long(src->bytes_in_buffer)) {
        n -= long(src->bytes_in_buffer);
        (*src->fill_input_buffer)(info);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= size_t(n);
}

void term_source(j_decompress_ptr) {}

void jpeg_tfile_src(j_decompress_ptr info, TKVFile* file) {
    if (!info->src)
        info->src = static_cast<jpeg_source_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(TFileRead)));
    auto* src = reinterpret_cast<TFileRead*>(info->src);
    src->pub.init_source = file_init_source;
    src->pub.fill_input_buffer = file_fill_input_buffer;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    // An empty buffer makes the codec call the fill function before it takes its first byte.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->file = file;
    src->buffer = nullptr;
}

void jpeg_buffer_src(j_decompress_ptr info, const char* data, int length) {
    if (!info->src)
        info->src = static_cast<jpeg_source_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(StreamRead)));
    auto* src = reinterpret_cast<StreamRead*>(info->src);
    src->pub.init_source = memory_init_source;
    src->pub.fill_input_buffer = memory_fill_input_buffer;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->data = reinterpret_cast<const JOCTET*>(data);
    // A null block counts as empty and so fails on the first fill.
    src->length = data ? length : 0;
}

// The profile sink: appends what it is given; 0 when it cannot.
int WriteProfileToMyBuffer(std::string* sink, const unsigned char* bytes, int count) {
    if (!sink || !bytes || count <= 0) return 0;
    if (sink->size() + size_t(count) > kMostProfileBytes) return 0;
    // An exception must not travel through the codec's C frames, so running out of memory becomes
    // a 0, which get_app2 turns into a fatal error.
    try {
        sink->append(reinterpret_cast<const char*>(bytes), size_t(count));
    } catch (...) {
        return 0;
    }
    return count;
}

// Both fill functions either leave at least one byte or jump away, so the count cannot drop below
// zero.
unsigned int next_byte(j_decompress_ptr info) {
    jpeg_source_mgr* src = info->src;
    if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(info);
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// The APP2 marker processor: the data of every "ICC_PROFILE" chunk is appended to the sink in file
// order; any other APP2 marker is passed over.
boolean get_app2(j_decompress_ptr info) {
    JpegCodec* codec = codec_of(reinterpret_cast<j_common_ptr>(info));
    // The length is big-endian and counts its own two bytes. With the 14-byte chunk header, a
    // marker of 15 or less holds no profile data and is skipped whole.
    long length = long(next_byte(info)) << 8;
    length |= long(next_byte(info));
    if (length <= 15) {
        skip_input_data(info, length - 2);
        return TRUE;
    }
    unsigned char head[14];
    for (unsigned char& b : head) b = static_cast<unsigned char>(next_byte(info));
    // What is left after the length and the header: a chunk carrying 1000 profile bytes has a
    // length of 1016.
    long remaining = length - 16;
    if (std::memcmp(head, kICCName, sizeof kICCName) != 0 || !codec->profile_sink) {
        skip_input_data(info, remaining);
        return TRUE;
    }
    unsigned char piece[kJpegProfilePiece];
    while (remaining > 0) {
        const int n = int(remaining < long(sizeof piece) ? remaining : long(sizeof piece));
        for (int i = 0; i < n; ++i) piece[i] = static_cast<unsigned char>(next_byte(info));
        // Bytes past the end of the data are the source's own filler, no profile: the header is cut.
        if (codec->errors.data_lost) {
            // Half a profile must not be handed out: with the sink empty,
            // JpegReadGetColorProfileBuffer returns 0.
            codec->profile_sink->clear();
            ERREXIT(info, JERR_INPUT_EOF);
        }
        // A sink that cannot keep the piece stops the read like any broken header.
        if (WriteProfileToMyBuffer(codec->profile_sink, piece, n) != n) ERREXIT(info, JERR_OUT_OF_MEMORY);
        remaining -= n;
    }
    return TRUE;
}

// Destinations.

struct TFileSave {
    // First member for the same cast as in the sources. JpegWriteCreate sees to it that exactly
    // one of file and stream is set.
    jpeg_destination_mgr pub;
    TKVFile* file;
    std::ostream* stream;
    JOCTET* buffer;
};

// A write that stores fewer bytes than asked counts as failed, even without an error code.
bool put(TFileSave* dest, size_t count) {
    if (count == 0) return true;
    if (dest->file) {
        unsigned long done = 0;
        return dest->file->Write(dest->buffer, count, &done) == kKVNoErr && done == count;
    }
    dest->stream->write(reinterpret_cast<const char*>(dest->buffer), std::streamsize(count));
    return bool(*dest->stream);
}

void init_destination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<TFileSave*>(info->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kJpegIOBuffer));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegIOBuffer;
}

boolean empty_output_buffer(j_compress_ptr info) {
    auto* dest = reinterpret_cast<TFileSave*>(info->dest);
    // Writes the full buffer without looking at free_in_buffer, which the codec need not have
    // brought up to date when it calls this.
    if (!put(dest, kJpegIOBuffer)) ERREXIT(info, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegIOBuffer;
    return TRUE;
}

// Runs inside jpeg_finish_compress. It writes the used part of the buffer, its size less what is
// still free, and flushes; a failure of either jumps, so finish_compress returns false.
void term_destination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<TFileSave*>(info->dest);
    if (!put(dest, kJpegIOBuffer - dest->pub.free_in_buffer)) ERREXIT(info, JERR_FILE_WRITE);
    const bool flushed = dest->file ? dest->file->Flush() == kKVNoErr : bool(dest->stream->flush());
    if (!flushed) ERREXIT(info, JERR_FILE_WRITE);
}

void jpeg_dest(j_compress_ptr info, TKVFile* file, std::ostream* stream) {
    if (!info->dest)
        info->dest = static_cast<jpeg_destination_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(TFileSave)));
    auto* dest = reinterpret_cast<TFileSave*>(info->dest);
    dest->pub.init_destination = init_destination;
    dest->pub.empty_output_buffer = empty_output_buffer;
    dest->pub.term_destination = term_destination;
    dest->file = file;
    dest->stream = stream;
    dest->buffer = nullptr;
}

// The profile as a run of APP2 markers of at most kJpegProfileChunk bytes each, numbered from 1,
// each with the run's count.
void write_profile(j_compress_ptr info, const unsigned char* profile, uint32_t length) {
    // Rounds up: a profile of exactly one chunk gives 1, one byte more gives 2. Above 255 the
    // number and the count would no longer fit their bytes.
    const size_t count = (size_t(length) + kJpegProfileChunk - 1) / kJpegProfileChunk;
    if (count > 255) ERREXIT(info, JERR_BAD_LENGTH);
    // One buffer serves all chunks, since each marker is written out before the next is built. It
    // lies in the image pool and needs no free here.
    auto* marker = static_cast<JOCTET*>((*info->mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kJpegProfileChunk + 14));
    size_t done = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t n = std::min(size_t(length) - done, kJpegProfileChunk);
        std::memcpy(marker, kICCName, sizeof kICCName);
        marker[12] = JOCTET(i + 1);
        marker[13] = JOCTET(count);
        std::memcpy(marker + 14, profile + done, n);
        jpeg_write_marker(info, JPEG_APP0 + 2, marker, static_cast<unsigned int>(n + 14));
        done += n;
    }
}

// Gives a record with its codec or null, never a record without one. Both are zeroed, so cleaning
// up a half-built record meets null pointers rather than stray ones.
JpegInfo* new_record() {
    auto* info = new (std::nothrow) JpegInfo{};
    if (!info) return nullptr;
    info->codec = new (std::nothrow) JpegCodec{};
    if (!info->codec) {
        delete info;
        return nullptr;
    }
    return info;
}

// The reader once its source is set: the header, the size check, then decompression. Called
// with the jump point armed.
void read_start(JpegInfo* info, const JpegReadLimits* limits) {
    JpegCodec* codec = info->codec;
    jpeg_decompress_struct* d = codec->decompress;
    // Has to come before the header is read, because that is when APP2 markers go by.
    if (codec->profile_sink) jpeg_set_marker_processor(d, JPEG_APP0 + 2, get_app2);
    jpeg_read_header(d, TRUE);
    info->components = d->num_components;
    info->color_space = d->jpeg_color_space <= JCS_YCCK ? int32_t(d->jpeg_color_space) : 0;
    if (d->saw_JFIF_marker) {
        info->density_unit = d->density_unit;
        info->x_density = d->X_density;
        info->y_density = d->Y_density;
    }
    // The claimed size decides what decoding would take: refused before any of it.
    if (limits && ((limits->max_width >= 0 && long(d->image_width) > limits->max_width) ||
                   (limits->max_height >= 0 && long(d->image_height) > limits->max_height))) {
        // A negative limit means none. The codec is still in order here, so broken stays clear.
        info->error = kJpegTooLarge;
        return;
    }
    if (limits && limits->header_only) {
        info->output_width = int32_t(d->image_width);
        info->output_height = int32_t(d->image_height);
        return;
    }
    // Grey rows have one byte per pixel, colour rows four in the order blue, green, red, filler.
    // Other colour spaces leave started false without setting an error, so the caller has to look
    // at color_space.
    switch (d->jpeg_color_space) {
        case JCS_GRAYSCALE: d->out_color_space = JCS_GRAYSCALE; break;
        case JCS_RGB:
        case JCS_YCbCr: d->out_color_space = JCS_EXT_BGRX; break;
        default: return;  // the caller refuses the colour space
    }
    // For a file of several scans this takes in the whole file, so the memory and scan limits set
    // by read_create apply here.
    jpeg_start_decompress(d);
    codec->started = true;
    info->output_width = int32_t(d->output_width);
    info->output_height = int32_t(d->output_height);
    // The least a row passed to JpegReadScanline must hold: a colour picture 100 pixels wide needs
    // 400 bytes.
    info->row_bytes = int32_t(d->output_width) * d->output_components;
}

// Returns null when the record itself could not be made; any other failure returns a record with
// error set, which the caller must still destroy. A file's profile is always collected, a memory
// block's only on request.
JpegInfo* read_create(TKVFile* file, const char* data, int length, const JpegReadLimits* limits) {
    JpegInfo* info = new_record();
    if (!info) return nullptr;
    JpegCodec* codec = info->codec;
    codec->decompress = new (std::nothrow) jpeg_decompress_struct{};
    const bool collect = file || (limits && limits->collect_profile);
    if (collect) codec->profile_sink = new (std::nothrow) std::string;
    if (!codec->decompress || (collect && !codec->profile_sink)) {
        info->error = kJpegFatal;
        return info;
    }
    // The handlers must be in place first, because creating the codec can itself fail.
    // jpeg_create_decompress clears the structure but keeps err and client_data; the memory limit
    // and the progress monitor would be lost if set before it.
    codec->decompress->err = install_errors(codec->errors);
    codec->decompress->client_data = codec;
    // Neither info nor codec is changed after this, so both still hold definite values when a jump
    // lands here.
    if (setjmp(codec->errors.jump)) {
        info->error = kJpegFatal;
        info->codec->broken = true;
        return info;
    }
    jpeg_create_decompress(codec->decompress);
    codec->decompress->mem->max_memory_to_use =
        limits && limits->max_memory > 0 ? limits->max_memory : kDefaultDecoderMemory;
    codec->progress.progress_monitor = limit_scans;
    codec->decompress->progress = &codec->progress;
    if (file)
        jpeg_tfile_src(codec->decompress, file);
    else
        jpeg_buffer_src(codec->decompress, data, length);
    read_start(info, limits);
    info->data_lost = codec->errors.data_lost;
    return info;
}

}  // namespace

JpegInfo* JpegReadCreateTFile(TKVFile* file, const JpegReadLimits* limits) {
    if (!file) {
        JpegInfo* info = new_record();
        if (info) info->error = kJpegFatal;
        return info;
    }
    return read_create(file, nullptr, 0, limits);
}

JpegInfo* JpegReadCreate(const char* data, int length, const JpegReadLimits* limits) {
    return read_create(nullptr, data, length, limits);
}

int JpegReadScanline(JpegInfo* info, unsigned char* row) {
    if (!info || !info->codec || !row) return 1;
    JpegCodec* codec = info->codec;
    jpeg_decompress_struct* d = codec->decompress;
    if (!d || !codec->started || codec->broken || d->output_scanline >= d->output_height) return 1;
    // Armed anew in each entry: the point set by the create call died when that function returned.
    if (setjmp(codec->errors.jump)) {
        info->codec->broken = true;
        return 1;
    }
    JSAMPROW rows[1] = {row};
    const JDIMENSION got = jpeg_read_scanlines(d, rows, 1);
    // A file cut short still delivers rows and a 0 result, filled in by the codec, so the caller
    // must check data_lost to tell them from real ones.
    info->data_lost = codec->errors.data_lost;
    return got == 1 ? 0 : 1;
}

int JpegReadGetColorProfileBuffer(JpegInfo* info, const unsigned char** data, size_t* size) {
    if (!info || !info->codec || !info->codec->decompress || !info->codec->profile_sink || !data || !size)
        return 0;
    // The pointer handed out refers to the reader's own string and is good until JpegReadDestroy.
    // When the result is 0 the outputs are untouched.
    const std::string& sink = *info->codec->profile_sink;
    if (sink.empty()) return 0;
    *data = reinterpret_cast<const unsigned char*>(sink.data());
    *size = sink.size();
    return 1;
}

namespace {

// Each step under its own jump point; a fatal error in it is reported, never resumed.
bool finish_decompress(JpegCodec* codec) {
    if (setjmp(codec->errors.jump)) return false;
    jpeg_finish_decompress(codec->decompress);
    return true;
}

bool finish_compress(JpegCodec* codec) {
    if (setjmp(codec->errors.jump)) return false;
    jpeg_finish_compress(codec->compress);
    return true;
}

// Serves both codec structures, since jpeg_destroy needs just their common beginning. It releases
// every pool, and with them the source or destination record and its buffer.
template <typename Info>
bool destroy(JpegCodec* codec, Info* info) {
    if (setjmp(codec->errors.jump)) return false;
    jpeg_destroy(reinterpret_cast<j_common_ptr>(info));
    return true;
}

}  // namespace

int JpegReadDestroy(JpegInfo* info) {
    if (!info) return 0;
    JpegCodec* codec = info->codec;
    if (codec && codec->decompress) {
        jpeg_decompress_struct* d = codec->decompress;
        // Only a decoder that read every line is finished: the rest need not be read.
        if (codec->started && !codec->broken && d->output_scanline >= d->output_height)
            finish_decompress(codec);
        // Null when the codec was never created, for instance because the profile sink could not
        // be allocated.
        if (d->mem) destroy(codec, d);
    }
    JpegInfoFree(info);
    delete info;
    return 0;
}

// Frees the plain allocations alone, so jpeg_destroy must have released the codec's pools before.
// Clearing the pointer makes a second call do nothing.
void JpegInfoFree(JpegInfo* info) {
    if (!info || !info->codec) return;
    JpegCodec* codec = info->codec;
    delete codec->compress;
    delete codec->decompress;
    delete codec->profile_sink;
    delete codec;
    info->codec = nullptr;
}

JpegInfo* JpegWriteCreate(TKVFile* file, std::ostream* stream, int width, int height,
                          int components, int color_space, bool progressive, float quality,
                          float smoothing, uint16_t dpi, uint32_t profile_length,
                          const void* profile) {
    JpegInfo* info = new_record();
    if (!info) return nullptr;
    JpegCodec* codec = info->codec;
    codec->compress = new (std::nothrow) jpeg_compress_struct{};
    const bool grey = components == 1 && color_space == JCS_GRAYSCALE;
    const bool colour = components == 3 && color_space == JCS_RGB;
    // Comparing the two null tests refuses both a missing target and two targets at once.
    if (!codec->compress || (!file) == (!stream) || width <= 0 || height <= 0 || (!grey && !colour) ||
        (profile_length > 0 && !profile)) {
        info->error = kJpegFatal;
        return info;
    }
    codec->profile = static_cast<const unsigned char*>(profile);
    codec->profile_length = profile_length;
    jpeg_compress_struct* c = codec->compress;
    c->err = install_errors(codec->errors);
    c->client_data = codec;
    if (setjmp(codec->errors.jump)) {
        info->error = kJpegFatal;
        info->codec->broken = true;
        return info;
    }
    jpeg_create_compress(c);
    jpeg_dest(c, file, stream);
    c->image_width = JDIMENSION(width);
    c->image_height = JDIMENSION(height);
    // A colour picture is announced with 3 components, yet its rows must be 4 bytes per pixel,
    // blue, green, red, filler.
    c->input_components = grey ? 1 : 4;
    c->in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    // Derives its settings from in_color_space, so that must be set already. It also resets
    // quality, smoothing and density, which is why they follow it.
    jpeg_set_defaults(c);
    // Cuts off rather than rounds: 0.257 gives 25 and 0.999 gives 99, while 1 or more gives 100.
    const auto percent = [](float v) { return v <= 0 ? 0 : v >= 1 ? 100 : int(v * 100); };
    jpeg_set_quality(c, percent(quality), TRUE);
    c->smoothing_factor = percent(smoothing);
    c->dct_method = JDCT_ISLOW;
    // Unit 1 is dots per inch.
    c->density_unit = 1;
    c->X_density = c->Y_density = dpi;
    // Working out the best Huffman tables takes a pass over the whole picture, so the codec holds
    // it back until the finish. A full disk may therefore show up first in JpegWriteDestroy, not
    // in the scanline calls.
    c->optimize_coding = TRUE;
    if (progressive) jpeg_simple_progression(c);
    jpeg_start_compress(c, TRUE);
    // Markers must go between the start, which writes the file header, and the first row.
    if (codec->profile_length > 0) write_profile(c, codec->profile, codec->profile_length);
    return info;
}

int JpegWriteScanline(JpegInfo* info, const unsigned char* row) {
    if (!info || !info->codec || !row) return 1;
    JpegCodec* codec = info->codec;
    jpeg_compress_struct* c = codec->compress;
    if (!c || info->error || codec->broken || c->next_scanline >= c->image_height) return 1;
    if (setjmp(codec->errors.jump)) {
        info->codec->broken = true;
        return 1;
    }
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row)};
    return jpeg_write_scanlines(c, rows, 1) == 1 ? 0 : 1;
}

// The result must be checked before the file counts as saved. If rows are missing or an error came
// earlier, the codec is not finished, the file stays incomplete and kJpegWriteUnfinished is set.
// Both flags can be set together.
int JpegWriteDestroy(JpegInfo* info) {
    if (!info) return 0;
    int result = 0;
    JpegCodec* codec = info->codec;
    if (codec && codec->compress) {
        jpeg_compress_struct* c = codec->compress;
        const bool whole = !info->error && !codec->broken && c->mem && c->next_scanline >= c->image_height;
        if (!whole || !finish_compress(codec)) result |= kJpegWriteUnfinished;
        // Read before the memory is freed, as err points into the codec record. It is null when
        // JpegWriteCreate refused its arguments.
        if (c->err && c->err->num_warnings != 0) result |= kJpegWriteWarned;
        if (c->mem) destroy(codec, c);
    } else {
        result |= kJpegWriteUnfinished;
    }
    JpegInfoFree(info);
    delete info;
    return result;
}
