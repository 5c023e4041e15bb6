/*
 * Writes a document as a single GIF image, writes a frame stack as an animated one, and reads the
 * first visible image of a GIF into a document. Both writers build one colour table, emit the
 * header blocks, then hand the rows to ImageWriter, which composites, maps and compresses them one
 * at a time. Reading goes the other way: signature, tables and blocks up to an image, then
 * sub-blocks fed to the decoder until each row is full. The compressor and the decompressor each
 * keep their state between calls, so images must be handled strictly one after another, with the
 * first call of each flagged.
 */
#include "fileio/formats/gif/GIFFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/gif/GIFColorTables.h"
#include "fileio/formats/gif/GIFLZW.h"
#include "fileio/formats/gif/GIFOptions.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "fileio/native/OutputFiles.h"

namespace {

// Until services are installed ask_path is null, and create_GIF_animation then returns
// kGIFCancelled without an alert.
GIFFormatServices g_services;

constexpr short kGeneralList = 1, kUntitled = 6;
constexpr UInt64 kWorkingMemory = 200000;
constexpr OSType kGIFType = FOUR_CHAR_CODE("GIFf");
// The length of a sub-block is stored in one byte and zero ends the list, so 255 is the most one
// block can carry.
constexpr size_t kSubBlock = 255;

void put(std::ostream& out, std::initializer_list<UInt8> bytes) {
    for (UInt8 b : bytes) out.put(char(b));
}
// Low byte first: 640 (0x0280) goes out as 0x80, 0x02.
void put16(std::ostream& out, UInt32 v) { put(out, {UInt8(v), UInt8(v >> 8)}); }

void busy_cursor() {
    if (document_services().set_cursor) document_services().set_cursor(4);
}

// The string service fills a Pascal string: the length is in byte 0 and the text starts at byte 1.
// The buffer is zeroed first, so without the service the result is an empty string.
std::string text_of(short list, short index) {
    unsigned char s[256] = {0};
    if (document_services().get_index_string) document_services().get_index_string(s, list, index);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// In each group of eight rows, row 0 belongs to pass 0, row 4 to pass 1, rows 2 and 6 to pass 2
// and the odd rows to pass 3. This must agree with kPassStart and kPassStep, since the writer and
// next_row combine the two.
int pass_of(int row) {
    return row % 8 == 0 ? 0 : row % 8 == 4 ? 1 : row % 4 == 2 ? 2 : 3;
}
constexpr short kPassStart[4] = {0, 4, 2, 1};
constexpr short kPassStep[4] = {8, 8, 4, 2};

// What one image's rows become: indices compressed row by row and written in full sub-blocks
// as soon as they are, the rest kept for the next row.
class ImageWriter {
public:
    // The compressor refuses code sizes below 2, so a two-colour image is still compressed with
    // size 2 although its colour table has two entries. The tables are held by reference and must
    // outlive the writer.
    ImageWriter(std::ostream& out, canvas* doc, const GIFTables& tables, short bits)
        : out_(out), doc_(doc), tables_(tables), code_size_(std::max<short>(bits, 2)) {}

    // Must succeed before write is called. The pending buffer takes one compressed row on top of
    // what write_full_blocks leaves behind, which is at most 254 bytes.
    bool allocate_buffers() {
        const size_t w = size_t(doc_->width);
        return allocate(pixels_, w + 16) && allocate(indices_, w + 16) &&
               allocate(packed_, size_t(LZW_compress_bound(long(w)))) &&
               allocate(pending_, size_t(LZW_compress_bound(long(w))) + kSubBlock);
    }

    // progress over total rows, done before this image.
    bool write(FormatProgress& progress, long done, long total) {
        // Can be called once per frame on the same writer: the emitted and pending counts start
        // again at zero, so every image begins a new code stream and no bytes carry over from the
        // one before.
        const short width = doc_->width, height = doc_->height;
        out_.put(char(code_size_));
        composite_start();
        GIFRowMapper mapper(tables_, diffuse, GIFtransparent, clear_mask_var);
        long emitted = 0;
        pending_count_ = 0;
        for (int pass = 0; pass < (interlace ? 4 : 1); ++pass) {
            const short start = interlace ? kPassStart[pass] : 0, step = interlace ? kPassStep[pass] : 1;
            // A low image has no rows in some passes: with height 2, passes 1 and 2 would start at
            // rows 4 and 2 and are skipped.
            if (start >= height) continue;
            mapper.begin_pass(width);
            // Diffusion runs over consecutive rows, so every row is mapped and only the pass's
            // rows are written.
            for (short y = diffuse ? 0 : start; y < height; y = short(y + (diffuse ? 1 : step))) {
                // With diffusion and interlacing together every pass composites and maps the whole
                // image, so 100 rows are mapped 400 times in all but written only once each.
                const bool emits = !interlace || pass_of(y) == pass;
                if (!emits && !diffuse) continue;
                pb_get_composited(doc_, y, 0, width, pixels_.data(), false, false, false);
                mapper.map(pixels_.data(), indices_.data(), width);
                if (!emits) continue;
                long n = 0;
                // The first and last flags follow the count of rows emitted, not the row number.
                // Interlaced with height 5 the order is 0, 4, 2, 1, 3, so the stream is closed on
                // row 3. A wrong last flag would leave out the end code or cut the picture short.
                if (!LZW_compress(indices_.data(), width, packed_.data(), &n, code_size_, emitted == 0,
                                  emitted == height - 1)) {
                    format_alert(LZW_store_room() < 1 ? kGIFStoreAlert : kGIFEncodeAlert);
                    return false;
                }
                std::memcpy(pending_.data() + pending_count_, packed_.data(), size_t(n));
                pending_count_ += size_t(n);
                write_full_blocks();
                ++emitted;
                // The first quarter of the bar belongs to building the colour tables. With 100
                // rows in a single image the first row gives 103 of 400 and the last 400 of 400.
                progress.step(total + 3 * (done + emitted), 4 * total);
            }
            mapper.end_pass();
        }
        // What remains is shorter than a full sub-block, so its length fits the one byte. The zero
        // after it ends the image data and is needed even when nothing remains.
        if (pending_count_ > 0) {
            out_.put(char(pending_count_));
            out_.write(reinterpret_cast<const char*>(pending_.data()), std::streamsize(pending_count_));
        }
        out_.put(0);
        return true;
    }

private:
    void write_full_blocks() {
        // Sends out each complete 255-byte block and moves the rest to the front: 600 pending
        // bytes become two blocks with 90 kept. Afterwards the count is always below 255, which
        // both the buffer size and the final short block in write rely on.
        size_t at = 0;
        while (pending_count_ - at >= kSubBlock) {
            out_.put(char(0xFF));
            out_.write(reinterpret_cast<const char*>(pending_.data() + at), kSubBlock);
            at += kSubBlock;
        }
        std::memmove(pending_.data(), pending_.data() + at, pending_count_ - at);
        pending_count_ -= at;
    }

    std::ostream& out_;
    canvas* doc_;
    const GIFTables& tables_;
    short code_size_;
    std::vector<UInt32> pixels_;
    std::vector<UInt8> indices_, packed_, pending_;
    size_t pending_count_ = 0;
};

std::vector<UInt32> palette_of(const GIFTables& t) {
    std::vector<UInt32> p(size_t(t.count));
    for (short i = 0; i < t.count; ++i) p[size_t(i)] = t.rgb(i);
    return p;
}

}  // namespace

// The struct is copied, so the caller's need not stay alive.
void install_gif_format_services(const GIFFormatServices* services) {
    g_services = services ? *services : GIFFormatServices{};
}

namespace {
// An image's rows can pass a document's largest side before the screen clips them.
int next_row(int row, int height, bool interlaced) {
    if (!interlaced) return row + 1 < height ? row + 1 : -1;
    // Steps within the row's pass, and past the bottom goes to the start of the next pass that has
    // a row. With height 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. The loop is needed because
    // several passes can be empty: with height 3, row 0 is followed directly by row 2.
    int pass = pass_of(row);
    int next = row + kPassStep[pass];
    while (next >= height) {
        if (++pass > 3) return -1;
        next = kPassStart[pass];
    }
    return next;
}
}  // namespace

short gif_next_row(short row, short height, bool interlaced) {
    return short(next_row(row, height, interlaced));
}

int output_GIF_header(std::ostream& out, const UInt32* palette, short count, short width,
                      short height, bool transparent, bool interlaced, bool animation) {
    // Finds the smallest table of a power of two that holds count colours, up to 256. Five colours
    // give 3 bits and eight entries, the last three written as black, because the size field can
    // only express powers of two.
    short bits = 1;
    while ((1 << bits) < count && bits < 8) ++bits;
    // The graphic control and looping extensions belong to 89a, so a file that will carry them
    // must announce it.
    out.write(transparent || interlaced || animation ? "GIF89a" : "GIF87a", 6);
    put16(out, UInt16(width));
    put16(out, UInt16(height));
    // The low three bits hold the table size as bits - 1, and the top bit says that a global table
    // follows. The next byte makes index 0 the background; 49 is the pixel aspect, (49 + 15) / 64
    // = 1, for square pixels.
    put(out, {UInt8(0xF8 | (bits - 1)), 0, 49});
    for (short i = 0; i < (1 << bits); ++i) {
        const UInt32 c = i < count ? palette[i] : 0;
        put(out, {UInt8(c >> 16), UInt8(c >> 8), UInt8(c)});
    }
    return 0;
}

int output_GIF_GC_extension(std::ostream& out, UInt8 disposal, UInt16 delay, UInt16 count,
                            bool transparent) {
    // Disposal sits in bits 2 to 4 and the transparency flag in bit 0, so disposal 2 with
    // transparency gives 9.
    put(out, {0x21, 0xF9, 4, UInt8(((disposal & 7) << 2) | (transparent ? 1 : 0))});
    put16(out, delay);
    // The transparent index is the last entry of the table, 255 for 256 colours, so count must be
    // the size the colour tables were built with. The final zero ends the extension.
    put(out, {UInt8(transparent ? count - 1 : 0), 0});
    return 0;
}

int output_GIF_image_descriptor(std::ostream& out, UInt16 width, UInt16 height, bool interlaced) {
    // The image sits at the screen's top left corner. The flag byte written last never announces a
    // local table, so each image uses the colours of the header.
    put(out, {0x2C, 0, 0, 0, 0});
    put16(out, width);
    put16(out, height);
    put(out, {UInt8(interlaced ? 0x40 : 0)});
    return 0;
}

// The data block is three bytes long: the identifier 1 and the count, low byte first. Readers take
// a count of 0 as looping without end.
int output_NS_loop_block(std::ostream& out, UInt16 loop_count) {
    put(out, {0x21, 0xFF, 11});
    out.write("NETSCAPE2.0", 11);
    put(out, {3, 1});
    put16(out, loop_count);
    out.put(0);
    return 0;
}

int create_GIF(canvas* doc, bool show_options, const TKVStringUTF8& real_name) {
    if (!doc) return kGIFFailed;
    if (!RIP_memory_prep(kWorkingMemory)) {
        format_alert(kFormatMemoryAlert);
        return kGIFFailed;
    }
    if (show_options && !save_as_GIF_options(doc)) return kGIFCancelled;
    busy_cursor();
    // Settled only after the options dialog and stored back in the global, because the table size,
    // the header and the compressor's code size must all come from the same value.
    n_bits = gif_bits_for(n_bits, g_use_color_set);
    const short count = short(1 << n_bits);
    if (doc->width < 1 || doc->height < 1) {
        format_alert(kFormatEmptyAlert);
        return kGIFFailed;
    }
    std::unique_ptr<OutputFileStream> out(
        hsave_open(doc, long(doc->width) * doc->height + 1024, kGIFType, kImageCreator));
    if (!out) return kGIFFailed;
    FormatProgress progress(kGIFTexts, kGIFWritingTitle);
    // A frame stack's still picture is its current frame alone: no other frame is loaded.
    GIFTables tables;
    if (gif_tables_for(doc, tables, count, g_use_color_set, GIFtransparent, backgroundWWW, false, &progress) != 0) {
        format_alert(kFormatMemoryAlert);
        return kGIFFailed;
    }
    progress.step(1, 4);
    ImageWriter image(*out, doc, tables, n_bits);
    if (!image.allocate_buffers()) {
        format_alert(kFormatMemoryAlert);
        return kGIFFailed;
    }
    const std::vector<UInt32> palette = palette_of(tables);
    output_GIF_header(*out, palette.data(), count, doc->width, doc->height, GIFtransparent, interlace, false);
    if (GIFtransparent) output_GIF_GC_extension(*out, 0, 0, UInt16(count), true);
    output_GIF_image_descriptor(*out, UInt16(doc->width), UInt16(doc->height), interlace);
    if (!image.write(progress, 0, doc->height)) return kGIFFailed;
    out->put(0x3B);
    // The stream has to finish without error before the map is saved. If SaveMap then fails, the
    // result is kGIFFailed although the image data has been written.
    if (!finish_output(*out)) return kGIFFailed;
    return SaveMap(doc, 0, show_options, real_name) == 0 ? kGIFSaved : kGIFFailed;
}

namespace {

// The name the animation's file is offered under: the document's own, its extension (a frame
// stack's, say) given for ".gif", or the untitled name with it.
std::string animation_name(const canvas* doc) {
    std::string name = doc->getFileName().StrGet();
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "walk.one.stk" becomes "walk.one.gif". A name that merely
    // starts with a dot is kept whole, so ".walk" becomes ".walk.gif".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.empty()) name = text_of(kGeneralList, kUntitled);
    return name + ".gif";
}

}  // namespace

int create_GIF_animation() {
    canvas* doc = canvas::main_buffer;
    multiframe_file* stack = frame_chan;
    // The frames are loaded into the document itself, so the open stack must be the one that
    // belongs to it.
    if (!doc || !stack || stack->document != doc) {
        format_alert(19);
        return kGIFFailed;
    }
    if (!RIP_memory_prep(kWorkingMemory)) {
        format_alert(kFormatMemoryAlert);
        return kGIFFailed;
    }
    if (!g_services.ask_path) return kGIFCancelled;
    const std::string path = g_services.ask_path(animation_name(doc), text_of(kGIFTexts, kGIFAnimationPrompt));
    if (path.empty()) return kGIFCancelled;
    // Both questions come before the document's path is changed, so cancelling either leaves
    // nothing to undo.
    if (!save_as_GIF_anim_options(doc)) return kGIFCancelled;
    // The document stays the frame stack's: it writes the animation under the name chosen and
    // takes its own back afterwards.
    const TKVStringUTF8 own_path = doc->getFullPathPOSIX();
    // Puts the path back on every way out, including the early returns. It is declared before the
    // output stream and therefore destroyed after it, so the document carries the chosen path for
    // as long as the stream exists.
    struct PathBack {
        canvas* doc;
        TKVStringUTF8 path;
        ~PathBack() { doc->setFullPathPOSIX(path); }
    } path_back{doc, own_path};
    doc->setFullPathPOSIX(TKVStringUTF8(path.c_str()));
    busy_cursor();
    n_bits = gif_bits_for(n_bits, g_use_color_set);
    const short count = short(1 << n_bits);
    if (doc->width < 1 || doc->height < 1) {
        format_alert(kFormatEmptyAlert);
        return kGIFFailed;
    }
    std::unique_ptr<OutputFileStream> out(
        hsave_open(doc, long(doc->width) * doc->height + 1024, kGIFType, kImageCreator));
    if (!out) return kGIFFailed;
    FormatProgress progress(kGIFTexts, kGIFWritingTitle);
    // The frame being edited goes into the stack first; if it cannot, nothing is exported.
    if (!save_current_frame(stack)) {
        format_alert(kFrameWriteAlert);
        return kGIFFailed;
    }
    const SInt32 remembered = stack->current_frame;
    // Goes back to the frame that was being edited, on failure as well as success. With three
    // frames and frame 1 remembered, the loop ends on 2 and goto_frame returns to 1; with frame 2
    // remembered it is already loaded and nothing is done.
    struct FrameBack {
        multiframe_file* stack;
        SInt32 frame;
        ~FrameBack() {
            if (stack->current_frame != frame) goto_frame(stack, frame, false);
        }
    } frame_back{stack, remembered};
    GIFTables tables;
    if (gif_tables_for(doc, tables, count, g_use_color_set, GIFtransparent, backgroundWWW, true, &progress) != 0) {
        format_alert(kGIFEncodeAlert);
        return kGIFFailed;
    }
    ImageWriter image(*out, doc, tables, n_bits);
    if (!image.allocate_buffers()) {
        format_alert(kFormatMemoryAlert);
        return kGIFFailed;
    }
    // One palette serves the whole animation, since the header is written once and the frames
    // bring no tables of their own.
    const std::vector<UInt32> palette = palette_of(tables);
    output_GIF_header(*out, palette.data(), count, doc->width, doc->height, GIFtransparent, interlace, true);
    if (loop) output_NS_loop_block(*out, loopCount);
    const SInt32 frames = stack->header.frame_count;
    for (SInt32 i = 0; i < frames; ++i) {
        stack->current_frame = i;
        if (!load_frame_from_file(stack, i, doc)) {
            format_alert(kGIFEncodeAlert);
            return kGIFFailed;
        }
        output_GIF_GC_extension(*out, disposeMethod, frameDelay, UInt16(count), GIFtransparent);
        output_GIF_image_descriptor(*out, UInt16(doc->width), UInt16(doc->height), interlace);
        // Passes the rows of earlier frames as done, so the bar runs on across the animation: in
        // 10 frames of 100 rows, frame 3 starts from 300 of 1000.
        if (!image.write(progress, long(i) * doc->height, long(frames) * doc->height)) return kGIFFailed;
    }
    out->put(0x3B);
    return finish_output(*out) ? kGIFSaved : kGIFFailed;
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

// Sub-blocks up to and including the terminator; false when the data ends first.
bool skip_sub_blocks(ByteSource& in) {
    for (;;) {
        UInt8 n = 0;
        if (!in.get(n)) return false;
        if (n == 0) return true;
        if (in.skip(n) != n) return false;
    }
}

bool read_signature(ByteSource& in, UInt8 header[13], short* alert) {
    // The 13 bytes are the six of the signature and the seven of the screen descriptor. The alert
    // is handed back rather than shown, so that read_GIF_size can fail silently.
    if (in.read(header, 13) != 13 || std::memcmp(header, "GIF", 3) != 0) {
        *alert = kGIFNotGIFAlert;
        return false;
    }
    if (header[3] != '8' || (header[4] != '7' && header[4] != '9') || header[5] != 'a') {
        *alert = kGIFVersionAlert;
        return false;
    }
    return true;
}

bool read_table(ByteSource& in, UInt8 packed, std::array<UInt32, 256>& palette) {
    // Three bits give 2 to 256 entries, which always fit the palette. Entries past n keep their
    // values, so a short local table replaces only the beginning of the global one.
    const size_t n = size_t(1) << ((packed & 7) + 1);
    for (size_t i = 0; i < n; ++i) {
        UInt8 rgb[3];
        if (in.read(rgb, 3) != 3) return false;
        palette[i] = 0xFF000000u | UInt32(rgb[0]) << 16 | UInt32(rgb[1]) << 8 | rgb[2];
    }
    return true;
}

struct ImageHeader {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    short code_size = 0;
    // Index of the transparent colour, or -1 for none.
    int transparent = -1;
};

// The logical screen the file says: the document's size. A screen of no size is taken as
// reaching the first image's far corner.
struct Screen {
    int width = 0, height = 0;
    bool given() const { return width > 0 && height > 0; }
    bool shows(const ImageHeader& i) const {
        // Offsets are read as unsigned values, so only the right and bottom edges can put an image
        // outside. Without a screen size every image counts as shown.
        return !given() || (i.width > 0 && i.height > 0 && i.left < width && i.top < height);
    }
};

// The blocks up to the first image the screen shows, its descriptor and its minimum code size
// read; an image wholly outside the screen is stepped over with its data.
bool read_to_image(ByteSource& in, std::array<UInt32, 256>& palette, ImageHeader& image,
                   bool size_only, const Screen& screen) {
    for (;;) {
        UInt8 introducer = 0;
        if (!in.get(introducer)) return false;
        if (introducer == 0x21) {
            UInt8 label = 0;
            if (!in.get(label)) return false;
            if (label == 0xF9 && !size_only) {
                UInt8 n = 0;
                if (!in.get(n)) return false;
                UInt8 body[255];
                if (n > 0 && in.read(body, n) != n) return false;
                // Needs four bytes, as the index is the last of them. A later control block
                // replaces an earlier one.
                image.transparent = n >= 4 && (body[0] & 1) ? body[3] : -1;
                // A length of zero was itself the terminator; skipping further would swallow the
                // next block.
                if (n > 0 && !skip_sub_blocks(in)) return false;
            } else if (!skip_sub_blocks(in)) {
                return false;
            }
        } else if (introducer == 0x2C) {
            UInt8 d[9];
            if (in.read(d, 9) != 9) return false;
            image.left = get_le16(d);
            image.top = get_le16(d + 2);
            image.width = get_le16(d + 4);
            image.height = get_le16(d + 6);
            image.interlaced = (d[8] & 0x40) != 0;
            const bool shown = screen.shows(image);
            if (size_only && shown) return true;
            // Three bytes per entry: size bits of 7 give 3 << 8 = 768 bytes. It is used only to
            // step over the table of an image that is not shown, so those colours never reach the
            // palette.
            const size_t table = (d[8] & 0x80) ? size_t(3) << ((d[8] & 7) + 1) : 0;
            if (!shown) {
                UInt8 code_size = 0;
                if (in.skip(table) != table || !in.get(code_size) || !skip_sub_blocks(in))
                    return false;
                // A control block applies to the one image after it, so its transparency goes with
                // the image passed over.
                image.transparent = -1;
                continue;
            }
            if ((d[8] & 0x80) && !read_table(in, d[8], palette)) return false;
            UInt8 code_size = 0;
            if (!in.get(code_size) || code_size < 1 || code_size > 8) return false;
            image.code_size = code_size;
            return true;
        } else {
            // The trailer ends up here too: a file that finishes before a shown image has none to
            // give.
            return false;
        }
    }
}

// The header's screen, or none when it gives no size.
Screen screen_of(const UInt8 header[13]) {
    return Screen{get_le16(header + 6), get_le16(header + 8)};
}

}  // namespace

canvas* open_GIF(std::istream& stream, const TKVStringUTF8& name, bool reverting, bool clear_mask_byte) {
    if (!RIP_memory_prep(kWorkingMemory)) {
        format_alert(kFormatMemoryAlert);
        return nullptr;
    }
    const long long length = input_length(stream);
    stream.clear();
    stream.seekg(0);
    ByteSource in(stream, 4096);
    UInt8 header[13];
    short alert = 0;
    if (!read_signature(in, header, &alert)) {
        format_alert(alert);
        return nullptr;
    }
    // Entries the file does not give stay black.
    std::array<UInt32, 256> palette;
    palette.fill(0xFF000000u);
    ImageHeader image;
    const Screen screen = screen_of(header);
    if (((header[10] & 0x80) && !read_table(in, header[10], palette)) ||
        !read_to_image(in, palette, image, false, screen)) {
        format_alert(kGIFNotGIFAlert);
        return nullptr;
    }
    // The document is the screen; the image is clipped to it.
    const int W = screen.given() ? screen.width : image.left + image.width;
    const int H = screen.given() ? screen.height : image.top + image.height;
    const int width = image.width, height = image.height;
    if (W < 1 || H < 1 || W > kMaxPictureSide || H > kMaxPictureSide) {
        format_alert(kFormatNoPictureAlert);
        return nullptr;
    }
    // Compares the claimed size with the length of the file before any buffer or document is made
    // for it.
    if (!input_can_hold(W, H, length, kGIFPixelsPerByte)) {
        format_alert(kFormatClaimsTooMuchAlert);
        return nullptr;
    }
    // The columns both image and screen have. An image at left 10, 50 wide, on a screen of 40
    // gives columns 10 to 39; its last 20 indices are decoded but dropped.
    const int first_x = std::min(image.left, W), last_x = std::min(image.left + width, W);
    std::vector<UInt32> pixels;
    std::vector<UInt8> indices, data;
    // Room for two rows and the longest string the decoder can make at once.
    const size_t index_room = std::max<size_t>(2 * size_t(width) + 64, 30000) + 4096;
    if (!allocate(pixels, size_t(W) + 16) || !allocate(indices, index_room) ||
        !allocate(data, 600)) {
        format_alert(kFormatMemoryAlert);
        return nullptr;
    }
    // Made only once the header, size and buffers are accepted, so a refused file does not disturb
    // the document when reverting. The size limit above comes before the narrowing to short.
    canvas* doc = new_read_document(short(H), short(W), name, reverting);
    if (!doc) return nullptr;
    if (image.transparent >= 0) {
        // The high byte acts as the mask: the transparent colour keeps 0xFF and all others get 0.
        // Without a transparent colour, clear_mask_byte decides whether it is cleared throughout.
        for (int i = 0; i < 256; ++i)
            if (i != image.transparent) palette[size_t(i)] &= 0x00FFFFFFu;
    } else if (clear_mask_byte) {
        for (UInt32& p : palette) p &= 0x00FFFFFFu;
    }
    // What the image leaves of the screen is the first colour, as rows the data does not reach.
    if (first_x > 0 || last_x < W || image.top > 0 || image.top + height < H) {
        std::fill(pixels.begin(), pixels.begin() + W, palette[0]);
        for (int y = 0; y < H; ++y) RIP_pb_put(doc->pd, short(y), 0, short(W), pixels.data());
    }
    FormatProgress progress(kGIFTexts, kGIFReadingTitle);
    size_t pending = 0, have = 0;
    bool data_end = false, decoding = true, first = true;
    int row = 0;
    for (int n = 0; n < height; ++n) {
        const int y = image.top + row;
        // Rows below the screen are decoded only while rows the screen shows follow them.
        if (y < H || image.interlaced) {
            // A string can run across rows, so decoding goes on until a whole row is there and may
            // leave more. With width 100 and 250 indices, this row and the next need no further
            // decoding and 50 stay for the one after.
            while (have < size_t(width) && decoding) {
                while (!data_end && pending < 300) {
                    UInt8 length_byte = 0;
                    if (!in.get(length_byte) || length_byte == 0) {
                        data_end = true;
                        break;
                    }
                    // A block cut short gives what it holds.
                    const size_t got = in.read(data.data() + pending, length_byte);
                    pending += got;
                    if (got < length_byte) data_end = true;
                }
                const UInt8* from = data.data();
                long left = long(pending);
                UInt8* to = indices.data() + have;
                long room = long(index_room - have);
                bool more = true;
                if (!LZW_uncompress(&from, &left, &to, &room, &more, image.code_size, first)) {
                    format_alert(kGIFDecodeAlert);
                    discard_read_document(doc, reverting);
                    return nullptr;
                }
                first = false;
                const size_t made = size_t(to - (indices.data() + have));
                // Input the decoder had no output room for moves to the front, ahead of the next
                // sub-blocks.
                std::memmove(data.data(), from, size_t(left));
                pending = size_t(left);
                have += made;
                // The end code, or data that is used up and gives nothing more: the rest of the
                // picture is the first colour.
                if (!more || (data_end && made == 0)) decoding = false;
            }
            if (have < size_t(width)) {
                // Once decoding has stopped, the missing part of this row and all later rows take
                // index 0, so the picture is still complete.
                std::fill(indices.begin() + long(have), indices.begin() + width, 0);
                have = size_t(width);
            }
            if (y < H) {
                for (int x = first_x; x < last_x; ++x)
                    pixels[size_t(x)] = palette[indices[size_t(x - image.left)]];
                if (last_x > first_x)
                    RIP_pb_put(doc->pd, short(y), short(first_x), short(last_x - first_x),
                               pixels.data() + first_x);
            }
            std::memmove(indices.data(), indices.data() + width, have - size_t(width));
            have -= size_t(width);
        }
        progress.step(n + 1, height);
        row = next_row(row, height, image.interlaced);
        // Without interlacing no later row can be visible once one falls below the screen. With
        // it, later passes return to the top and decoding must continue.
        if (row < 0 || (!image.interlaced && image.top + row >= H)) break;
    }
    // GIF data states no resolution, so every document read gets 72 dpi.
    doc->resolution = float(dpi_to_dpu(72.0));
    doc->resolution_unit = 1;
    return doc;
}

void read_GIF_size(std::istream& stream, short* height, short* width, bool* too_large) {
    if (too_large) *too_large = false;
    if (!height || !width) return;
    const long long length = input_length(stream);
    stream.clear();
    stream.seekg(0);
    ByteSource in(stream, 1024);
    UInt8 header[13];
    short alert = 0;
    if (!read_signature(in, header, &alert)) return;
    const Screen screen = screen_of(header);
    // Held as int because an offset plus a side can reach 131070, too much for a short.
    int w = screen.width, h = screen.height;
    // A given screen is answered from the header alone. Otherwise the global table is stepped over
    // and the first image descriptor supplies the size, without its colours or data being read.
    if (!screen.given()) {
        if ((header[10] & 0x80) &&
            in.skip(size_t(3) << ((header[10] & 7) + 1)) != (size_t(3) << ((header[10] & 7) + 1)))
            return;
        std::array<UInt32, 256> palette{};
        ImageHeader image;
        if (!read_to_image(in, palette, image, true, screen)) return;
        w = image.left + image.width;
        h = image.top + image.height;
    }
    // A size the file cannot hold is none, as opening refuses it.
    if (!input_can_hold(w, h, length, kGIFPixelsPerByte)) return;
    give_picture_size(h, w, height, width, too_large);
}
