/*
 * Opens and saves PNG pictures through libpng, handing rows over one at a time between the library
 * and the document's rasters. A read goes through the signature, the header with its
 * transformations, the checks of size and memory, the rows, and last the resolution, note and
 * colour profile. A save composites each row as it is written, so no second copy of the picture is
 * held. A library error jumps back to the setjmp of read_header, read_rows or write_picture_rows,
 * which then returns false. For that reason the buffers and libpng's structs belong to the calling
 * functions and reach those three through a job record.
 */
#include "fileio/formats/PNGFiles.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "color/management/CMDocument.h"
#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "core/Queue.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/layers/TemporaryRasters.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/NewLayer.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "fileio/native/OutputFiles.h"
#include "framework/strings/StringTable.h"

namespace {

constexpr short kDocumentNames = 400, kWritingPNGTitle = 243, kReadingPNGTitle = 244;
constexpr size_t kSignatureBytes = 8;
constexpr double kMetresPerInch = 0.0254;

// ---- callbacks over our streams ----------------------------------------------------------------
// libpng leaves these by long jump: nothing here, nor in the frames that call libpng below, may
// hold an object with a destructor.

void read_data(png_structp png, png_bytep bytes, size_t count) {
    auto* in = static_cast<std::istream*>(png_get_io_ptr(png));
    in->read(reinterpret_cast<char*>(bytes), std::streamsize(count));
    // png_error does not return, so libpng never goes on with a partly filled buffer.
    if (size_t(in->gcount()) != count) png_error(png, "the file ends early");
}

void write_data(png_structp png, png_bytep bytes, size_t count) {
    auto* out = static_cast<std::ostream*>(png_get_io_ptr(png));
    out->write(reinterpret_cast<const char*>(bytes), std::streamsize(count));
    if (!*out) png_error(png, "the file could not be written whole");
}

void flush_data(png_structp png) {
    auto* out = static_cast<std::ostream*>(png_get_io_ptr(png));
    out->flush();
    if (!*out) png_error(png, "the file could not be written whole");
}

// Library messages are not shown: a failure is reported by its caller's result.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

png_structp new_read_struct() {
    return png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
}

bool signature_read(std::istream& in) {
    png_byte signature[kSignatureBytes];
    // A stream that was read to its end before keeps its fail bits, and the seek would then do
    // nothing.
    in.clear();
    in.seekg(0);
    // On success the stream stands just behind the eight bytes; read_header tells libpng so.
    return read_exactly(in, signature, sizeof signature) &&
           png_sig_cmp(signature, 0, sizeof signature) == 0;
}

// ---- reading ----------------------------------------------------------------------------------

struct ReadJob {
    std::istream* in = nullptr;
    png_uint_32 width = 0, height = 0;
    int depth = 0, color_type = 0, passes = 1;
    // The length of a row after the transformations, not as the file packs it.
    size_t row_bytes = 0;
    // Where the rows go: one buffer, or every row's for an interlaced picture.
    png_bytep row = nullptr;
    png_bytepp rows = nullptr;
    void (*deliver)(void* context, png_uint_32 y, png_const_bytep row) = nullptr;
    void* context = nullptr;
    png_uint_32 delivered = 0;
};

// The header and the transformations; false after a library error.
bool read_header(png_structp png, png_infop info, ReadJob* job) {
    // A library error in the calls below comes back here as a second, non-zero return. Each
    // function that can be jumped out of sets its own point, because the jump buffer is dead once
    // the function that set it has returned.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, job->in, read_data);
    // signature_read has already taken these bytes; without this libpng would look for the
    // signature in the header chunk.
    png_set_sig_bytes(png, int(kSignatureBytes));
    png_read_info(png, info);
    // These are the file's own values, taken before the transformations. open_PNG relies on that:
    // an RGB picture gets a fourth byte below but still counts as one without alpha.
    job->width = png_get_image_width(png, info);
    job->height = png_get_image_height(png, info);
    job->depth = png_get_bit_depth(png, info);
    job->color_type = png_get_color_type(png, info);
    if (job->depth == 16) png_set_strip_16(png);
    if (job->color_type == PNG_COLOR_TYPE_RGB || job->color_type == PNG_COLOR_TYPE_RGB_ALPHA) {
        // This filler stays 0xFF, as only RGBA is inverted below. deliver_row then sets clear_seen
        // for a plain RGB picture, which has no effect because open_PNG makes no layer for one.
        if (job->color_type == PNG_COLOR_TYPE_RGB) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Both branches give a 32-bit word with red in bits 16 to 23 and blue in the lowest byte:
        // here as B, G, R, A in memory, on a big-endian machine as A, R, G, B.
        png_set_bgr(png);
#else
        png_set_swap_alpha(png);
#endif
        // A layer's top byte counts transparency, so the file's 255 (opaque) becomes 0.
        if (job->color_type == PNG_COLOR_TYPE_RGB_ALPHA) png_set_invert_alpha(png);
    }
    // Gives 7 for an interlaced picture and 1 otherwise. It has to come before the update below,
    // which fixes the row layout.
    job->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Right only after the update: an 8-bit RGB row of 100 pixels has grown from 300 bytes to 400.
    job->row_bytes = png_get_rowbytes(png, info);
    return true;
}

// The image data and its end; false after a library error.
bool read_rows(png_structp png, ReadJob* job) {
    // The jump point of read_header went with its frame, so the rows need a new one.
    if (setjmp(png_jmpbuf(png))) return false;
    if (job->passes == 1) {
        for (png_uint_32 y = 0; y < job->height; ++y) {
            png_read_row(png, job->row, nullptr);
            job->deliver(job->context, y, job->row);
            job->delivered = y + 1;
        }
    } else {
        // Interlaced passes spread over the whole picture and a row is final only after the last
        // of them, so all rows are held and delivered afterwards.
        png_read_image(png, job->rows);
        for (png_uint_32 y = 0; y < job->height; ++y) {
            job->deliver(job->context, y, job->rows[y]);
            job->delivered = y + 1;
        }
    }
    // Reads on to the end chunk, so a file cut off behind its last row also fails. Chunks met here
    // are not kept, as no info struct is given.
    png_read_end(png, nullptr);
    return true;
}

// What the rows become in the document.
struct Transfer {
    ReadJob* job = nullptr;
    IPictureDatabase* target = nullptr;
    short top = 0, left = 0;  // where the picture's first pixel lies in the target
    bool rgb = false, palette = false, grey_alpha = false, trans_grey = false;
    bool clear_seen = false;  // a pixel not wholly opaque was delivered
    UInt8 depth = 8;
    // Compared with the sample as stored, before it is scaled to 0 to 255.
    unsigned trans_value = 0;
    // Starts as zeros, so an index beyond the file's palette draws black.
    UInt32 colours[256] = {};
    // One row of converted pixels for the kinds that are not RGB; open_PNG may borrow it
    // afterwards for flattening.
    std::vector<UInt32> pixels;
    FormatProgress* progress = nullptr;
};

// Puts one row into the target. RGB rows are already pixels and go straight through; palette and
// grey rows are first built in t->pixels. It runs below read_rows' setjmp, so it must not own
// anything that needs a destructor.
void deliver_row(void* context, png_uint_32 y, png_const_bytep row) {
    auto* t = static_cast<Transfer*>(context);
    const png_uint_32 width = t->job->width;
    const UInt32* out = reinterpret_cast<const UInt32*>(row);
    if (!t->rgb) {
        UInt32* p = t->pixels.data();
        for (png_uint_32 x = 0; x < width; ++x) {
            if (t->palette) {
                // The index is taken unscaled. Transparency was blended into the colours
                // beforehand, so a palette picture never sets clear_seen.
                p[x] = t->colours[getColor(row, x, t->depth, false)];
            } else if (t->grey_alpha) {
                const UInt32 grey = row[2 * x], alpha = row[2 * x + 1];
                // Grey 0x80 with alpha 255 gives 0x00808080, and with alpha 0 it gives 0xFF808080.
                p[x] = (255 - alpha) << 24 | grey * 0x010101u;
                if (alpha != 255) t->clear_seen = true;
            } else if (t->trans_grey && getColor(row, x, t->depth, false) == t->trans_value) {
                // Wholly transparent black, the same value create_layer_hide_canvas passes for its
                // new layer.
                p[x] = 0xFF000000u;
                t->clear_seen = true;
            } else {
                // The multiplication copies the grey into all three colours: a 2-bit sample of 2
                // scales to 170 and gives 0xAAAAAA.
                p[x] = UInt32(getColor(row, x, t->depth, true)) * 0x010101u;
            }
        }
        out = p;
    } else if (!t->clear_seen) {
        // Alpha is inverted on reading: any bit of the top byte is some transparency.
        for (png_uint_32 x = 0; x < width; ++x)
            if (out[x] >> 24) {
                // One such pixel settles it for the picture, so later rows are not searched.
                t->clear_seen = true;
                break;
            }
    }
    RIP_pb_put(t->target, short(t->top + long(y)), t->left, short(width), out);
    if (t->progress) t->progress->step(long(y), long(t->job->height));
}

// The palette's colours, entries with a transparency blended over white.
void palette_colours(png_structp png, png_infop info, UInt32* colours) {
    png_colorp palette = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &palette, &count) || !palette) return;
    png_bytep alphas = nullptr;
    int alpha_count = 0;
    png_color_16p unused = nullptr;
    // A palette without transparency is usual; the count of 0 then leaves every entry as it is.
    if (!png_get_tRNS(png, info, &alphas, &alpha_count, &unused)) alpha_count = 0;
    for (int i = 0; i < std::min(count, 256); ++i) {
        UInt32 c[3] = {palette[i].red, palette[i].green, palette[i].blue};
        // The transparency list may be shorter than the palette; entries past its end are opaque.
        if (alphas && i < alpha_count) {
            const UInt32 a = alphas[i];
            for (UInt32& v : c) {
                // Blends over white and divides by 255 with rounding, using shifts only. For v = 0
                // and a = 128 the sum is 255 × 127 + 128 = 32513, and (32513 + 127) >> 8 gives
                // 127. The sum is at most 65153, so the mask cuts nothing off.
                const UInt32 t = (v * a + 255 * (255 - a) + 128) & 0xFFFF;
                v = (t + (t >> 8)) >> 8;
            }
        }
        colours[i] = c[0] << 16 | c[1] << 8 | c[2];
    }
}

// Lives in the caller's frame, which no library jump skips, so each early return frees the
// structs. The palette, text and profile pointers fetched from info belong to it and end with it.
struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// The text chunk that carries a document's note (a nozzle's description among others).
constexpr const char* kNoteKey = "Comment";
// A note longer than this is not taken from a file.
constexpr size_t kMostNoteBytes = 4096;

// ---- writing ----------------------------------------------------------------------------------

struct WriteJob {
    std::ostream* out = nullptr;
    canvas* doc = nullptr;
    bool alpha = false;  // written RGBA; else RGB
    UInt32* row = nullptr;
    png_uint_32 pixels_per_metre = 0;
    // Points into create_PNG's buffer, which must outlive the write.
    png_const_bytep profile = nullptr;
    png_uint_32 profile_length = 0;
    const char* profile_name = nullptr;
    FormatProgress* progress = nullptr;
    std::string note;  // the document's note, kept as the picture's comment
};

// Fills job->row with row y of the whole composite; write_picture_rows hands it to libpng before
// asking for the next.
void composited_row(WriteJob* job, short y) {
    canvas* doc = job->doc;
    pb_get_composited(doc, y, 0, doc->width, job->row, false, job->alpha, !job->alpha);
    // Without alpha every pixel is opaque, a hidden background's too.
    if (!job->alpha) set_buffer_alpha(job->row, 0xFF, doc->width);
    if (job->progress) job->progress->step(y, doc->height);
}

// Writes the complete file: first the chunks that describe the picture, then the rows, then the
// end. False after a library error, when part of the file may already be in the stream.
bool write_picture_rows(png_structp png, png_infop info, WriteJob* job) {
    if (setjmp(png_jmpbuf(png))) return false;
    canvas* doc = job->doc;
    png_set_write_fn(png, job->out, write_data, flush_data);
    png_set_IHDR(png, info, png_uint_32(doc->width), png_uint_32(doc->height), 8,
                 job->alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, job->pixels_per_metre, job->pixels_per_metre, PNG_RESOLUTION_METER);
    if (job->profile && job->profile_length > 0)
        png_set_iCCP(png, info, job->profile_name, PNG_COMPRESSION_TYPE_BASE, job->profile,
                     job->profile_length);
    png_text comment{};
    if (!job->note.empty()) {
        // Stored as plain text under the key that open_PNG looks for.
        comment.compression = PNG_TEXT_COMPRESSION_NONE;
        comment.key = const_cast<png_charp>(kNoteKey);
        comment.text = const_cast<png_charp>(job->note.c_str());
        comment.text_length = job->note.size();
        png_set_text(png, info, &comment, 1);
    }
    // Everything set so far goes out here, ahead of the image data. The transformations below
    // concern only the layout of the rows in memory, not the header.
    png_write_info(png, info);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The rows are 32-bit words, so on this byte order blue comes first in memory.
    png_set_bgr(png);
#else
    png_set_swap_alpha(png);
#endif
    // The reverse of the reader's inversion: a top byte of 0 is written as alpha 255.
    if (job->alpha)
        png_set_invert_alpha(png);
    else
        png_set_filler(png, 0, PNG_FILLER_AFTER);  // the rows' fourth byte is not written
    composite_start();
    for (short y = 0; y < doc->height; ++y) {
        composited_row(job, y);
        png_write_row(png, reinterpret_cast<png_const_bytep>(job->row));
    }
    png_write_end(png, info);
    return true;
}

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

// The iCCP chunk's profile name, made once.
const std::string& profile_chunk_name() {
    // Static, so that the c_str() kept in a WriteJob stays valid for the whole write.
    static const std::string name = [] {
        std::string text = w_to_utf8(Vexlo::Lumivar::Framework::String::Table::instance().getString(
            L"Color Management", L"PNG Chunk Name"));
        // A keyword is 1 to 79 Latin-1 characters.
        if (text.empty()) text = "ICC Profile";
        if (text.size() > 79) text.resize(79);
        return text;
    }();
    return name;
}

}  // namespace

// Depths of 1, 2, 4 and 8 keep a sample within one byte. For depth 2 and index 5 the sample starts
// at bit 10, that is byte 1, bit 2 from the left; the shift is 8 - 2 - 2 = 4 and the mask is 3.
UInt8 getColor(const UInt8* row, unsigned long index, UInt8 depth, bool scale) {
    if (depth == 0 || depth > 8) return 0;
    const unsigned long bit = index * depth;
    const unsigned shift = 8 - depth - unsigned(bit % 8);
    const unsigned sample = (row[bit / 8] >> shift) & ((1u << depth) - 1);
    if (!scale) return UInt8(sample);
    // Stretches the largest sample to 255 and rounds: at depth 4 a sample of 7 gives 7 × 255 / 15
    // = 119.
    return UInt8(int(sample * 255.0 / double((1u << depth) - 1) + 0.5));
}

namespace {

// A picture that could have held transparency but showed none: its layer's pixels become the
// background's and the layer goes, so a flat picture reopens flat.
void flatten_opaque_layer(canvas* doc, layer* l, std::vector<UInt32>& row) {
    for (short y = 0; y < doc->height; ++y) {
        // data_top and data_left say where the document's corner lies in the layer's raster, the
        // same offsets deliver_row wrote to.
        RIP_pb_get(l->pd, short(y + l->data_top), l->data_left, doc->width, row.data());
        for (short x = 0; x < doc->width; ++x) row[size_t(x)] |= 0xFF000000u;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // Must go before the layer is disposed of, or the document would keep a pointer to freed
    // memory.
    if (doc->floating_picture == l) doc->floating_picture = nullptr;
    // A null next means the layer is in no queue, and there is nothing to unlink.
    if (l->link.next) remqueue(&l->link);
    l->link = {nullptr, nullptr};
    dispose_cruiser(l);
    // Undoes what create_layer_hide_canvas set, so the background that now holds the pixels is
    // shown.
    doc->flags &= ~kCruiserHidden;
}

}  // namespace

layer* create_layer_hide_canvas(canvas* document) {
    if (!document) return nullptr;
    // The flag stays set when the layer cannot be made; open_PNG discards the document in that
    // case.
    document->flags |= kCruiserHidden;
    return create_floater(document, 0, 0, document->width, document->height, false, true,
                          0xFF000000u, true, false, true);
}

bool create_PNG(canvas* doc, bool save_alpha, bool) {
    if (document_services().set_cursor) document_services().set_cursor(4);
    if (!doc || doc->width < 1 || doc->height < 1) {
        format_alert(kFormatEmptyAlert);
        return true;
    }
    std::unique_ptr<OutputFileStream> out(hsave_open(
        doc, long(doc->width) * long(doc->height) * 2, FOUR_CHAR_CODE("PNGf"), kImageCreator));
    if (!out) return true;
    std::vector<UInt32> row;
    std::vector<unsigned char> profile;
    if (!allocate(row, size_t(doc->width) + 16)) {
        format_alert(kFormatMemoryAlert);
        return true;
    }
    WriteJob job;
    job.out = out.get();
    job.doc = doc;
    job.alpha = save_alpha && doc->IsHidden();
    job.row = row.data();
    job.note = doc->note.StrGet();
    // The fraction is cut off: 72 gives 2834 pixels per metre, which is 71.98 per inch when read
    // back.
    job.pixels_per_metre = png_uint_32(double(doc->resolution) / kMetresPerInch);
    CMDocument* cm = doc->getCMDoc();
    if (cm && cm->embedProfile()) {
        // The call without a buffer asks for the size, the second fetches the bytes. If memory
        // fails or the two sizes differ, the picture is saved without a profile and without an
        // alert.
        const unsigned long size = cm->getProfileContent(nullptr, 0);
        if (size > 0 && size <= 0x7FFFFFFFul && allocate(profile, size) &&
            cm->getProfileContent(profile.data(), size) == size) {
            job.profile = profile.data();
            job.profile_length = png_uint_32(size);
            job.profile_name = profile_chunk_name().c_str();
        }
    }
    WriteStructs s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (s.png) s.info = png_create_info_struct(s.png);
    // Covers both failures, since info stays null when the first struct could not be made.
    if (!s.info) {
        format_alert(kFormatMemoryAlert);
        return true;
    }
    bool written;
    {
        // The inner scope ends the progress display before an alert can come up.
        FormatProgress progress(kDocumentNames, kWritingPNGTitle);
        job.progress = &progress;
        // The shapes' temporary rasters must exist while the rows are composited. They are
        // released after a failure too, because a library error ends inside write_picture_rows and
        // returns normally.
        rasterize_all_shapes_temporary(doc, false);
        written = write_picture_rows(s.png, s.info, &job);
        release_all_shapes_temporary(doc);
    }
    if (!written) {
        // The stream is dropped uncommitted: the old file stays.
        format_alert(kFormatWriteFailedAlert);
        return true;
    }
    // finish_output tells success, while this function returns true for failure.
    return !finish_output(*out);
}

// The tests on header, size and memory all come before the document is made, so a refusal there
// leaves nothing to undo. Once new_read_document has succeeded, each failure must go through
// discard_read_document.
canvas* open_PNG(std::istream& in, const TKVStringUTF8& path, bool reverting, bool, bool placing,
                 bool report_errors) {
    if (!signature_read(in)) return nullptr;
    ReadStructs s;
    s.png = new_read_struct();
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.info) return nullptr;
    ReadJob job;
    job.in = &in;
    if (!read_header(s.png, s.info, &job)) {
        if (report_errors) format_alert(kPNGDamagedAlert);
        return nullptr;
    }
    // The size is checked whole before any row is made: a document side is a short.
    if (job.width > png_uint_32(kMaxPictureSide) || job.height > png_uint_32(kMaxPictureSide)) {
        if (report_errors) format_alert(kPNGTooLargeAlert);
        return nullptr;
    }
    // Four bytes for each pixel, multiplied in 64 bits so that large sides cannot overflow.
    if (!RIP_memory_prep(UInt64(job.width) * job.height * 4)) {
        if (report_errors) format_alert(kFormatMemoryAlert);
        return nullptr;
    }
    const bool rgb =
        job.color_type == PNG_COLOR_TYPE_RGB || job.color_type == PNG_COLOR_TYPE_RGB_ALPHA;
    Transfer t;
    layer* picture_layer = nullptr;
    t.job = &job;
    t.rgb = rgb;
    // Samples of 16 bits arrive as 8, as read_header strips them.
    t.depth = UInt8(std::min(job.depth, 8));
    t.palette = job.color_type == PNG_COLOR_TYPE_PALETTE;
    t.grey_alpha = job.color_type == PNG_COLOR_TYPE_GRAY_ALPHA;
    png_color_16p trans_colour = nullptr;
    if (job.color_type == PNG_COLOR_TYPE_GRAY &&
        png_get_tRNS(s.png, s.info, nullptr, nullptr, &trans_colour) && trans_colour) {
        t.trans_grey = true;
        // The transparent grey is cut to its high byte as the samples are: 0x1234 becomes 0x12.
        t.trans_value = job.depth == 16 ? trans_colour->gray >> 8 : trans_colour->gray;
    }
    if (t.palette) palette_colours(s.png, s.info, t.colours);
    const bool layered = job.color_type == PNG_COLOR_TYPE_RGB_ALPHA || t.grey_alpha || t.trans_grey;
    // Rows of the library's size, one or all of them, and a row of pixels for the grey kinds.
    const size_t least = rgb ? size_t(job.width) * 4 : t.grey_alpha ? size_t(job.width) * 2
                                                                     : (size_t(job.width) * t.depth + 7) / 8;
    // deliver_row reads this many bytes of each row, so a shorter row must not reach it. A 1-bit
    // picture 10 pixels wide needs (10 + 7) / 8 = 2.
    if (job.row_bytes < least) {
        if (report_errors) format_alert(kPNGDamagedAlert);
        return nullptr;
    }
    std::vector<png_byte> rows;
    std::vector<png_bytep> row_pointers;
    const size_t buffered_rows = job.passes == 1 ? 1 : job.height;
    if (!allocate(rows, job.row_bytes * buffered_rows) ||
        (job.passes > 1 && !allocate(row_pointers, job.height)) ||
        (!rgb && !allocate(t.pixels, size_t(job.width) + 16))) {
        if (report_errors) format_alert(kFormatMemoryAlert);
        return nullptr;
    }
    // Does nothing for a picture without interlacing, whose pointer list is empty.
    for (size_t y = 0; y < row_pointers.size(); ++y) row_pointers[y] = &rows[y * job.row_bytes];
    job.row = rows.data();
    job.rows = row_pointers.empty() ? nullptr : row_pointers.data();
    // The casts keep the values, as both sides were checked against kMaxPictureSide.
    canvas* doc = new_read_document(short(job.height), short(job.width), path, reverting,
                                    read_paper_colour());
    if (!doc) return nullptr;
    t.target = doc->pd;
    if (layered) {
        layer* l = create_layer_hide_canvas(doc);
        if (!l) {
            discard_read_document(doc, reverting);
            format_alert(kFormatMemoryAlert);
            return nullptr;
        }
        picture_layer = l;
        // From here the rows go to the layer, shifted by its data offsets; the background stays
        // hidden beneath.
        t.target = l->pd;
        t.top = l->data_top;
        t.left = l->data_left;
    }
    job.deliver = deliver_row;
    job.context = &t;
    bool whole;
    {
        FormatProgress progress(kDocumentNames, kReadingPNGTitle);
        t.progress = &progress;
        whole = read_rows(s.png, &job);
    }
    // A picture cut short or damaged in its rows is refused whole: half a picture under the
    // file's name would pass for all of it.
    if (!whole) {
        if (report_errors) format_alert(kPNGDamagedAlert);
        discard_read_document(doc, reverting);
        return nullptr;
    }
    // Without a row to move pixels through the picture stays layered, as it shows the same.
    if (picture_layer && !t.clear_seen &&
        (t.pixels.size() >= size_t(job.width) || allocate(t.pixels, size_t(job.width) + 16)))
        flatten_opaque_layer(doc, picture_layer, t.pixels);
    // Stands when the file gives no resolution, or only a ratio of the sides without a unit.
    // Otherwise the horizontal value serves for both directions.
    double dpi = 72.0;
    png_uint_32 x_ppu = 0, y_ppu = 0;
    int unit = 0;
    if (png_get_pHYs(s.png, s.info, &x_ppu, &y_ppu, &unit) && unit == PNG_RESOLUTION_METER &&
        x_ppu > 0)
        dpi = double(x_ppu) * kMetresPerInch;
    doc->resolution = float(dpi_to_dpu(dpi));
    doc->resolution_unit = 1;
    png_textp texts = nullptr;
    const int text_count = png_get_text(s.png, s.info, &texts, nullptr);
    for (int i = 0; texts && i < text_count; ++i)
        if (texts[i].key && std::strcmp(texts[i].key, kNoteKey) == 0 && texts[i].text) {
            // Limited by kMostNoteBytes, and through c_str() the note also ends at a zero byte.
            // The first matching chunk wins.
            const size_t n = std::min(texts[i].text_length, kMostNoteBytes);
            doc->note = TKVStringUTF8(std::string(texts[i].text, n).c_str());
            break;
        }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profile_length = 0;
    if (!png_get_iCCP(s.png, s.info, &name, &compression, &profile, &profile_length))
        profile = nullptr, profile_length = 0;
    // Called while s still holds the profile's bytes. A false result gives up the document even
    // though its picture is complete.
    if (!settle_read_profile(doc, profile, profile_length, path, placing, report_errors)) {
        discard_read_document(doc, reverting);
        return nullptr;
    }
    return doc;
}

// Follows open_PNG as far as the header, so no row is decoded; the results are set only after each
// step has succeeded.
void read_PNG_size(std::istream& in, short* height, short* width) {
    if (!signature_read(in)) return;
    ReadStructs s;
    s.png = new_read_struct();
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.info) return;
    ReadJob job;
    job.in = &in;
    if (!read_header(s.png, s.info, &job)) return;
    *height = short(job.height);
    *width = short(job.width);
}
