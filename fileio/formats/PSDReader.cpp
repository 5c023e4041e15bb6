/*
 * Reads a layered '8BPS' stream into a canvas with its layers, groups, masks, extra channels,
 * paths, guides and resolution. Reader::run takes the sections in file order: header, image
 * resources, layer records, and then the channel data and the merged picture, whose positions are
 * noted first and sought later. Resources and records are parsed into members before the document
 * is made, so much damage is found before a picture is allocated. Any failure throws a Failure,
 * which open_PhotoShop turns into an alert and a null result, while the Reader's destructor gives
 * back what was half built. The row buffers are members shared by the decoding methods, so a
 * decoded row is good only until the next one is read.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "color/management/CMConvertFromCMYK.h"
#include "color/management/CMDocument.h"
#include "color/management/CMSettings.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/Guides.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/PathsToShapes.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/PSDFiles.h"
#include "fileio/formats/PSDFormat.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"

using namespace psd;

namespace {

using i64 = long long;

const DocumentServices& svc() { return document_services(); }

constexpr short kReadingTitle = 1;
// More channels than a record of the format may have.
constexpr long kMostRecordChannels = 56;
// Caps both the planes read beyond the colours and the display records kept for them.
constexpr long kMostExtraChannels = 32;

// Thrown to leave the read from any depth; an alert of 0 ends it without a message, as when the
// user declines a question.
struct Failure {
    short alert;
};

void fail(short alert) { throw Failure{alert}; }

struct ChannelEntry {
    SInt16 id = 0;
    UInt32 length = 0;
};

// One layer record as parsed, without its pixels. The channel lengths are kept because the pixel
// data follows all the records, in the same order, with nothing but these lengths to tell where
// each channel starts.
struct LayerRecord {
    SInt32 top = 0, left = 0, bottom = 0, right = 0;
    std::vector<ChannelEntry> channels;
    UInt32 key = 0;
    UInt8 opacity = 255, flags = 0;
    bool has_mask = false;
    SInt32 mask_top = 0, mask_left = 0, mask_bottom = 0, mask_right = 0;
    UInt8 mask_default = 0, mask_flags = 0;
    std::string name;
    UInt32 section = 0;  // 'lsct' type, 0 none
    // The key of the record's first tagged block, 0 when it has none.
    UInt32 first_block = 0;
    bool transparency = false, mask_channel = false;
};

// A bounded reader over the input: every read is checked against the input's length.
class Input {
public:
    Input(std::istream& in, long long length) : in_(in), length_(length) {}
    long long at() const { return at_; }
    long long length() const { return length_; }
    long long left() const { return length_ - at_; }
    void seek(long long to) {
        if (to < 0 || to > length_) fail(kPSDDamagedAlert);
        // A stream that has met its end refuses to seek until its state is cleared.
        in_.clear();
        in_.seekg(std::streamoff(to));
        at_ = to;
    }
    void skip(long long n) { seek(at_ + n); }
    void read(void* out, size_t n) {
        // The length is tested first, so a read past the end fails before the stream is touched;
        // at_ moves only after a full read and so stays equal to the stream's position.
        if (i64(n) > left() || !read_exactly(in_, out, n)) fail(kPSDDamagedAlert);
        at_ += i64(n);
    }
    UInt8 u8() {
        UInt8 b;
        read(&b, 1);
        return b;
    }
    UInt16 u16() {
        UInt8 b[2];
        read(b, 2);
        return ReadBigEndian16(b);
    }
    UInt32 u32() {
        UInt8 b[4];
        read(b, 4);
        return ReadBigEndian32(b);
    }

private:
    std::istream& in_;
    long long length_, at_ = 0;
};

// Accepts a span whose edges fit a short, since make_layers casts them into a Rect. Equal edges
// pass: an empty layer is legal.
bool side_fits(SInt64 top, SInt64 bottom) {
    return bottom >= top && bottom - top <= kMaxPictureSide && top >= -0x7FFF && bottom <= 0x7FFF;
}

// Holds the state of one read. run is called once; it hands the finished document over by clearing
// doc_, and whatever is still held here belongs to the destructor.
class Reader {
public:
    Reader(std::istream& in, long long length, const TKVStringUTF8& path, bool reverting,
           bool reuse_paths_answer, bool clear_mask_byte, bool placing, bool ask)
        : in_(in, length), path_(path), reverting_(reverting),
          reuse_paths_answer_(reuse_paths_answer), clear_mask_byte_(clear_mask_byte),
          placing_(placing), ask_(ask), conversion_(wide_file_name(path)) {}
    // Reached on success and failure alike: run has cleared doc_ when the document was handed out,
    // and paths already moved to it are no longer in the queue.
    ~Reader() {
        free_frisket_queue(&paths_);
        if (doc_) discard_read_document(doc_, reverting_);
    }
    canvas* run();

private:
    void resources(long long end);
    void path_resource(UInt32 size, const unsigned char* name);
    void layer_records(long long end);
    LayerRecord layer_record();
    void make_layers();
    // at enters as the start of the record's channel data and leaves as the start of the next
    // record's.
    void channel_rows(const LayerRecord& r, picture* target, layer_mask* mask, bool canvas_rows,
                      long long& at);
    void composite(long long at);
    void prepare_cmyk();
    // Rows of 0xCCMMYYKK inks into RGB over the top bytes of out.
    void cmyk_row(UInt32* inks, UInt32* out, long width);
    void decode_channel(long rows, long width, long long end,
                        const std::vector<UInt16>* table, long long data_at,
                        const std::function<void(long y, const UInt8* bytes)>& row);
    void report_row() {
        // Scales the position to 0..65535. The division needs a non-empty input, which holds
        // because the header has been read by then.
        if (progress_) progress_->step(long(std::min<long long>(in_.at(), in_.length()) * 65535 / in_.length()), 65535);
    }

    Input in_;
    // Moved by each row read, as the part of the file read so far.
    FormatProgress* progress_ = nullptr;
    TKVStringUTF8 path_;
    bool reverting_, reuse_paths_answer_, clear_mask_byte_, placing_, ask_;
    // A CMYK file's inks go through the colour engine when a CMYK profile describes them.
    CMConvertFromCMYK conversion_;
    bool converting_ = false;
    std::vector<UInt32> inks_;
    Header header_;
    // base_ is the number of colour planes of the mode (1, 3 or 4); planes after those are extra
    // channels.
    long height_ = 0, width_ = 0, base_ = 3, channels_read_ = 3;
    canvas* doc_ = nullptr;
    // Resources.
    bool have_resolution_ = false;
    UInt32 resolution_ = 0;
    UInt16 resolution_unit_ = 1;
    std::vector<UInt8> channel_names_;
    struct Display {
        UInt16 colour[4];
        UInt16 opacity;
        UInt8 kind;
    };
    std::vector<Display> display_;
    std::vector<UInt8> profile_;
    std::vector<Fixed> vertical_, horizontal_;
    // Linked to itself, which is the empty ring.
    queue paths_{&paths_, &paths_};
    short paths_answer_ = -2;  // not asked yet
    // Layers.
    SInt16 record_count_ = 0;
    std::vector<LayerRecord> records_;
    long long channel_data_ = 0;
    bool bottom_is_canvas_ = false, bottom_transparent_ = false;
    // bytes_ holds the decoded row in decode_channel and the converted RGB row in cmyk_row. The
    // two must not overlap, so cmyk_row is called after decoding and not from within a row
    // callback.
    std::vector<UInt8> coded_, bytes_;
    std::vector<UInt32> pixels_;
    std::vector<UInt16> table_;
};

// Walks the resource blocks up to end, storing what run needs later. A block that claims more than
// is left ends the walk quietly; run seeks to the section's end in either case.
void Reader::resources(long long end) {
    // The smallest block is 12 bytes: signature 4, id 2, an empty name padded to 2, and size 4.
    while (in_.at() + 12 <= end) {
        const UInt32 signature = in_.u32();
        const UInt16 id = in_.u16();
        unsigned char name[257] = {0};
        name[0] = in_.u8();
        in_.read(name + 1, name[0]);
        // The length byte and the text together take an even number of bytes: a name of 4 is
        // followed by a pad byte, a name of 3 is not.
        if ((name[0] & 1) == 0) in_.skip(1);
        const UInt32 size = in_.u32();
        // Data is padded to an even length too, so a size of 5 occupies 6 bytes.
        const long long padded = i64(size) + (size & 1);
        if (padded > end - in_.at()) break;
        const long long next = in_.at() + padded;
        if (signature == kResourceSignature) {
            if (id == kResolutionResource && size >= 16) {
                resolution_ = in_.u32();
                resolution_unit_ = in_.u16();
                have_resolution_ = true;
            } else if (id == kChannelNamesResource) {
                channel_names_.resize(size);
                in_.read(channel_names_.data(), size);
            } else if (id == kProfileResource && size > 0) {
                profile_.resize(size);
                in_.read(profile_.data(), size);
            } else if (id == kDisplayInfoResource) {
                // A record is 14 bytes: colour space 2, four components of 2, opacity 2, kind 1
                // and a pad byte.
                for (UInt32 k = 0; k < size / 14 && display_.size() < size_t(kMostExtraChannels); ++k) {
                    Display d{};
                    for (UInt16& c : d.colour) c = 0;
                    in_.u16();
                    for (UInt16& c : d.colour) c = in_.u16();
                    d.opacity = in_.u16();
                    d.kind = in_.u8();
                    in_.u8();
                    display_.push_back(d);
                }
            } else if (id == kGuidesResource && size >= 16) {
                in_.u32();
                in_.u32();
                in_.u32();
                // The count is bounded by what the resource holds.
                const UInt32 count = std::min<UInt32>(in_.u32(), (size - 16) / 5);
                for (UInt32 k = 0; k < count; ++k) {
                    const SInt32 location = SInt32(in_.u32());
                    const UInt8 direction = in_.u8();
                    // A guide beyond any picture's side has no place to go.
                    const SInt32 pixel = location / 32;
                    if (pixel < -0x7FFF || pixel > 0x7FFF) continue;
                    const Fixed at = Fixed(double(pixel) * 65536.0 + 0.5);
                    (direction == 0 ? vertical_ : horizontal_).push_back(at);
                }
            } else if (id >= kFirstPathResource && id <= kLastPathRead) {
                path_resource(size, name);
            }
        }
        // Seeking to the noted end makes it harmless for a branch to read less than the whole
        // block, or nothing.
        in_.seek(next);
        if (signature == kResourceSignature && id == kEndScanResource) break;
    }
}

// Turns one path resource into friskets on paths_. The resource is a run of 26-byte records: a
// length record (selector 0 closed, 3 open) gives the knot count, then that many knot records
// follow, and finish closes the subpath. Subpaths lying inside one another within the same
// resource become holes.
void Reader::path_resource(UInt32 size, const unsigned char* name) {
    // Asked once, at the first path found, and kept for the rest. An answer of 2 stops the opening
    // without a message, 0 leaves paths out, 1 makes run convert them to shapes, and other answers
    // keep them as friskets.
    if (paths_answer_ == -2) {
        paths_answer_ = convert_paths_answer(reuse_paths_answer_);
        if (paths_answer_ == 2) fail(0);
    }
    if (paths_answer_ == 0) return;
    std::vector<frisket*> this_resource;
    frisket* current = nullptr;
    long knots = 0, knot = 0;
    UInt16 last_selector = 0;
    // Run when the last knot of a subpath has been stored. It converts the control points, names
    // the frisket, and attaches it as a hole or adds it to paths_.
    auto finish = [&]() {
        cpt* c = frisket_cpts(current);
        // Knots of an open subpath carry selectors 4 and 5, those of a closed one 1 and 2.
        if (last_selector >= 3) {
            // An open subpath: its last knot links back to nothing.
            c[knots - 1].fl = SInt32((c[knots - 1].fl & 0xF0) | 0x10000);
        }
        if (!bezier_to_frisket(current)) fail(kFormatMemoryAlert);
        // A path read comes in selected, as one placed from the path library does.
        current->flags = UInt16((current->flags & ~(kFrisketSelected | kFrisketControlPoints)) | kFrisketSelected);
        frisket_bounds(current);
        frisket* parent = nullptr;
        // Looks for an enclosing subpath among the earlier ones, judged by whether this one's
        // first point lies inside. The first match is taken as the parent.
        if (current->flags & kFrisketBezierClosed) {
            const BPoint* p = frisket_points(current);
            for (frisket* earlier : this_resource) {
                const long first[2] = {p ? p[0].x : 0, p ? p[0].y : 0};
                if (p && (earlier->flags & kFrisketBezierClosed) && pt_in_frisket(first, earlier)) {
                    parent = earlier;
                    break;
                }
            }
        }
        const size_t n = std::min<size_t>(name[0], size_t(kFrisketNameLength));
        current->name[0] = UInt8(n);
        std::memcpy(current->name + 1, name + 1, n);
        if (parent) {
            current->flags |= kFrisketInverted;
            add_frisket_hole(parent, current);
        } else {
            // A closed subpath written after the ones it encloses takes them as its holes.
            if (current->flags & kFrisketBezierClosed)
                std::erase_if(this_resource, [&](frisket* earlier) {
                    const BPoint* e = frisket_points(earlier);
                    const long first[2] = {e ? e[0].x : 0, e ? e[0].y : 0};
                    if (!e || !(earlier->flags & kFrisketBezierClosed) || !pt_in_frisket(first, current))
                        return false;
                    // Taken off paths_ before it becomes a hole, so that it does not stay listed
                    // as a path of its own; returning true drops it from this_resource as well.
                    remqueue(&earlier->link);
                    earlier->flags |= kFrisketInverted;
                    add_frisket_hole(current, earlier);
                    return true;
                });
            insqueue(paths_.previous, &current->link);
            this_resource.push_back(current);
        }
        orient_frisket(parent ? parent : current, 0);
        // With no current subpath the next record has to be a length record again.
        current = nullptr;
    };
    // Bytes left after the last whole record are ignored; resources seeks past them.
    const UInt32 records = size / 26;
    for (UInt32 k = 0; k < records; ++k) {
        UInt8 b[26];
        in_.read(b, sizeof b);
        const UInt16 selector = ReadBigEndian16(b);
        if (!current) {
            if (selector == 0 || selector == 3) {
                knots = ReadBigEndian16(b + 2);
                // A subpath of no knots makes nothing and is not an error.
                if (knots < 1) continue;
                current = new_frisket();
                if (!current) fail(kFormatMemoryAlert);
                current->cpts = NewHandleClear(Size(knots) * Size(sizeof(cpt)));
                if (!current->cpts) {
                    // Freed by hand, because the frisket is not on paths_ yet and the destructor
                    // would not find it.
                    freefrisket(current);
                    current = nullptr;
                    fail(kFormatMemoryAlert);
                }
                current->cpt_count = SInt16(knots);
                current->flags = UInt16(kFrisketControlPoints | (selector == 0 ? kFrisketBezierClosed : 0));
                knot = 0;
            } else if (selector < 6) {
                // A knot with no subpath begun is damage. Selectors from 6 up are passed over
                // here, but count as damage in the middle of a subpath.
                fail(kPSDDamagedAlert);
            }
            continue;
        }
        if (selector == 0 || selector == 3 || selector > 5) {
            freefrisket(current);
            current = nullptr;
            fail(kPSDDamagedAlert);
        }
        cpt* c = frisket_cpts(current);
        // A knot record holds three points, each vertical first: the control point arriving at the
        // anchor, the anchor, and the control point leaving it.
        RUDPoint before{SInt32(ReadBigEndian32(b + 2)), SInt32(ReadBigEndian32(b + 6))};
        RUDPoint anchor{SInt32(ReadBigEndian32(b + 10)), SInt32(ReadBigEndian32(b + 14))};
        RUDPoint leaving{SInt32(ReadBigEndian32(b + 18)), SInt32(ReadBigEndian32(b + 22))};
        c[knot].fl = SInt32(0x10000 | (selector == 2 || selector == 5 ? 0x100000 : 0));
        // The program keeps the arriving control point with the previous anchor, so it goes one
        // knot back and wraps round at the start. With 4 knots, knot 0 fills its slot in c[3] and
        // knot 1 in c[0].
        ps_to_lumivar(before, c[knot == 0 ? knots - 1 : knot - 1], 2, height_, width_);
        ps_to_lumivar(anchor, c[knot], 0, height_, width_);
        ps_to_lumivar(leaving, c[knot], 1, height_, width_);
        last_selector = selector;
        if (++knot == knots) finish();
    }
    if (current) {
        // A subpath cut short by the resource's end.
        freefrisket(current);
        fail(kPSDDamagedAlert);
    }
}

// Parses one record and leaves the input exactly at its stated end. Rectangles and nested lengths
// are checked here, so later methods can rely on edges that fit a short and on blocks that stay
// within the record.
LayerRecord Reader::layer_record() {
    LayerRecord r;
    r.top = SInt32(in_.u32());
    r.left = SInt32(in_.u32());
    r.bottom = SInt32(in_.u32());
    r.right = SInt32(in_.u32());
    if (!side_fits(r.top, r.bottom) || !side_fits(r.left, r.right)) fail(kPSDDamagedAlert);
    const UInt16 n = in_.u16();
    if (n > kMostRecordChannels) fail(kPSDDamagedAlert);
    for (UInt16 k = 0; k < n; ++k) {
        ChannelEntry e;
        e.id = SInt16(in_.u16());
        e.length = in_.u32();
        // These two marks let run decide, before any pixel is read, whether the bottom record can
        // be the canvas itself.
        if (e.id == -1) r.transparency = true;
        if (e.id == -2) r.mask_channel = true;
        r.channels.push_back(e);
    }
    if (in_.u32() != kResourceSignature) fail(kPSDDamagedAlert);
    r.key = in_.u32();
    r.opacity = in_.u8();
    // This byte and the one after the flags are read only to step over them.
    in_.u8();
    r.flags = in_.u8();
    in_.u8();
    const UInt32 extra = in_.u32();
    if (extra > in_.left()) fail(kPSDDamagedAlert);
    const long long end = in_.at() + extra;
    const UInt32 mask = in_.u32();
    // When the record is shorter than the field just read, the right side is negative and the test
    // fails as it should.
    if (mask > end - in_.at()) fail(kPSDLayerDataAlert);
    const long long mask_end = in_.at() + mask;
    // A rectangle of 16 bytes, the default value and the flags make 18; a shorter block is skipped
    // and the layer has no mask.
    if (mask >= 18) {
        r.has_mask = true;
        r.mask_top = SInt32(in_.u32());
        r.mask_left = SInt32(in_.u32());
        r.mask_bottom = SInt32(in_.u32());
        r.mask_right = SInt32(in_.u32());
        r.mask_default = in_.u8();
        r.mask_flags = in_.u8();
        if (!side_fits(r.mask_top, r.mask_bottom) || !side_fits(r.mask_left, r.mask_right))
            fail(kPSDDamagedAlert);
    }
    in_.seek(mask_end);
    const UInt32 ranges = in_.u32();
    if (ranges > end - in_.at()) fail(kPSDLayerDataAlert);
    in_.skip(ranges);
    // At least the name's length byte has to follow the ranges.
    if (in_.at() >= end) fail(kPSDLayerDataAlert);
    unsigned char name[256];
    name[0] = in_.u8();
    if (name[0] > end - in_.at()) fail(kPSDLayerDataAlert);
    in_.read(name + 1, name[0]);
    r.name = name_of_pascal(name + 1, name[0]);
    // Length byte and text are padded together to a multiple of 4: a name of 5 gives a field of 8,
    // so 2 pad bytes are skipped, while a name of 3 needs none.
    const long field = (long(name[0]) + 4) & ~3L;
    in_.skip(std::min<long long>(field - 1 - name[0], end - in_.at()));
    // A block's head is 12 bytes: signature, key and length.
    while (end - in_.at() >= 12) {
        const UInt32 signature = in_.u32();
        const UInt32 key = in_.u32();
        if (signature != kResourceSignature && signature != FOUR_CHAR_CODE("8B64"))
            fail(kPSDLayerDataAlert);
        const UInt32 length = in_.u32();
        if (length > end - in_.at()) fail(kPSDLayerDataAlert);
        const i64 next = in_.at() + length;
        if (!r.first_block) r.first_block = key;
        // The section type tells make_layers whether this record is a picture or one of the two
        // ends of a group.
        if (key == FOUR_CHAR_CODE("lsct") && length >= 4) r.section = in_.u32();
        in_.seek(next);
    }
    // Whatever is left over is no block; the record ends at its stated length.
    in_.seek(end);
    return r;
}

// Reads all the records, then adds up the channel lengths to check that the data lies within the
// section and that the claimed rectangles are plausible. It must leave channel_data_ at the first
// channel of the first record, where make_layers starts.
void Reader::layer_records(long long end) {
    // The count may be negative: the magnitude is the number of records, and the sign says that
    // the merged picture's first extra plane is its transparency, which composite looks at.
    const long count = std::abs(long(record_count_));
    // Each record takes at least 34 bytes of the section.
    if (count * 34 > end - in_.at()) fail(kPSDDamagedAlert);
    records_.reserve(size_t(count));
    bool unshown = false;
    for (long k = 0; k < count; ++k) {
        records_.push_back(layer_record());
        const UInt32 first = records_.back().first_block;
        unshown = unshown || (first && first != FOUR_CHAR_CODE("luni") &&
                              first != FOUR_CHAR_CODE("lrFX") && first != FOUR_CHAR_CODE("tySh"));
    }
    channel_data_ = in_.at();
    // A record's pixels come from its channels' data, which must be in the file: a rectangle
    // larger than the document is taken only as far as that data can hold it, so that no claim
    // of a damaged or hostile file is made room for.
    const long long area = i64(height_) * width_;
    long long data = channel_data_;
    for (const LayerRecord& r : records_) {
        long long own = 0, mask = 0;
        for (const ChannelEntry& e : r.channels) {
            own += e.length;
            if (e.id == -2) mask += e.length;
        }
        data += own;
        // Checked for each record in turn, so the running total stays close to the section's size.
        if (data > end) fail(kPSDDamagedAlert);
        auto holds = [&](long long w, long long h, long long bytes) {
            // A rectangle no larger than the document passes outright, since a picture of that
            // size is to be made anyway. A larger one must be backed by its channels' bytes.
            return w * h <= area || input_can_hold(w, h, bytes, kPackBitsPixelsPerByte);
        };
        // Group records make no pictures.
        if (r.section == kGroupOpen || r.section == kGroupClosed || r.section == kGroupEnd) continue;
        if (!holds(i64(r.right) - r.left, i64(r.bottom) - r.top, own - mask))
            fail(kFormatClaimsTooMuchAlert);
        if (r.has_mask && !holds(i64(r.mask_right) - r.mask_left, i64(r.mask_bottom) - r.mask_top, mask))
            fail(kFormatClaimsTooMuchAlert);
    }
    // Content the program cannot show opens as pixels only, if the user agrees.
    if (unshown && svc().caution_alert && svc().caution_alert(kPSDUnshownContentAlert) != 1) fail(0);
}

// Decodes one plane and hands it to row line by line. With a table each line is PackBits code of
// the length the table gives; without one the lines lie raw. end is the limit the data may not
// cross: the channel's own end for a layer, the file's for the merged picture. The bytes passed to
// row are overwritten by the next line.
void Reader::decode_channel(long rows, long width, long long end,
                            const std::vector<UInt16>* table, long long data_at,
                            const std::function<void(long, const UInt8*)>& row) {
    if (size_t(width) + 16 > bytes_.size()) {
        if (!allocate(bytes_, size_t(width) + 16)) fail(kFormatMemoryAlert);
    }
    in_.seek(data_at);
    if (!table) {
        // The whole raw plane is checked at once, before the first line reaches a picture.
        if (i64(rows) * width > end - in_.at()) fail(kPSDDamagedAlert);
        for (long y = 0; y < rows; ++y) {
            in_.read(bytes_.data(), size_t(width));
            row(y, bytes_.data());
            report_row();
        }
        return;
    }
    for (long y = 0; y < rows; ++y) {
        const UInt16 n = (*table)[size_t(y)];
        if (n > end - in_.at()) fail(kPSDDamagedAlert);
        if (n > coded_.size() && !allocate(coded_, n)) fail(kFormatMemoryAlert);
        in_.read(coded_.data(), n);
        // A row whose code runs short is damaged; one that runs long stops at its row.
        if (!unpack_bits(coded_.data(), n, bytes_.data(), size_t(width))) fail(kPSDDamagedAlert);
        row(y, bytes_.data());
        report_row();
    }
}

// Decodes a record's channels into target, and its mask channel into mask when there is one.
// Channels come one after another while pixels are stored together, so each line is read back,
// given one more component and written again.
void Reader::channel_rows(const LayerRecord& r, picture* target, layer_mask* mask,
                          bool canvas_rows, long long& at) {
    const long rows = r.bottom - r.top, width = r.right - r.left;
    const bool grey = header_.mode == 1 || header_.mode == 7;
    const bool cmyk = header_.mode == 4;
    if (size_t(width) + 16 > pixels_.size() && !allocate(pixels_, size_t(width) + 16))
        fail(kFormatMemoryAlert);
    bool first = true;
    // The canvas is filled from its first row and column; a layer's pixels start at its picture's
    // data_top and data_left.
    const short row0 = canvas_rows ? 0 : target->data_top;
    const short col0 = canvas_rows ? 0 : target->data_left;
    if (cmyk && rows > 0 && width > 0) {
        // The inks are gathered whole, then made RGB once all four are known; no ink where a
        // channel is missing, and opaque until the transparency says otherwise.
        if (!allocate(inks_, size_t(rows) * size_t(width))) fail(kFormatMemoryAlert);
        std::fill(inks_.begin(), inks_.end(), 0u);
        // A layer's rows start with a clear top byte. Canvas rows start with 0xFF there unless the
        // caller asked for it to be cleared.
        const UInt32 base = canvas_rows ? (clear_mask_byte_ ? 0 : 0xFF000000u) : 0;
        std::fill(pixels_.begin(), pixels_.begin() + width, base);
        for (long y = 0; y < rows; ++y)
            RIP_pb_put(target->pd, short(row0 + y), col0, short(width), pixels_.data());
        // The rows now exist, so a transparency channel must change them and not start them
        // afresh.
        first = false;
    }
    for (const ChannelEntry& e : r.channels) {
        const long long start = at;
        if (e.length > in_.length() - start) fail(kPSDDamagedAlert);
        // Moved on before anything can skip the channel, so an ignored channel still leaves at on
        // the next one's data.
        at = start + e.length;
        // Colour ids run from 0 to 2, or to 3 with inks; -1 is transparency and -2 the layer's
        // mask.
        const bool valid = grey ? e.id >= -2 : e.id >= -2 && e.id <= (cmyk ? 3 : 2);
        // Fewer than 2 bytes cannot even hold the compression word.
        if (!valid || e.length < 2) continue;
        if (e.id < -1 && !mask) continue;
        if (grey && e.id > 0) continue;  // further grey channels have no place in a layer
        in_.seek(start);
        const UInt16 compression = in_.u16();
        const bool is_mask = e.id == -2;
        // The mask has a rectangle of its own, so its plane may differ in size from the layer's.
        const long h = is_mask ? r.mask_bottom - r.mask_top : rows;
        const long w = is_mask ? r.mask_right - r.mask_left : width;
        if (h <= 0 || w <= 0) continue;
        std::vector<UInt16>* table = nullptr;
        long long data_at = in_.at();
        if (compression == 1) {
            // The table has one 2-byte length per line and comes before the code, all within this
            // channel's length.
            if (i64(h) * 2 > at - in_.at()) fail(kPSDDamagedAlert);
            if (!allocate(table_, size_t(h))) fail(kFormatMemoryAlert);
            for (long y = 0; y < h; ++y) table_[size_t(y)] = in_.u16();
            table = &table_;
            data_at = in_.at();
        } else if (compression != 0) {
            fail(kPSDCompressionAlert);
        }
        // The first plane that is not a mask starts each line from the base value; later ones read
        // the line back. A mask leaves first as it was, because it writes no pixels.
        const bool fill = first;
        first = first && is_mask;
        decode_channel(h, w, at, table, data_at, [&](long y, const UInt8* b) {
            if (is_mask) {
                RIP_pb_put_mask_packed(mask->pixels, short(y), 0, short(w), b);
                return;
            }
            if (cmyk && e.id >= 0) {
                // Inks are stored as their complements: 255 is no ink.
                UInt32* ink = inks_.data() + size_t(y) * size_t(w);
                // Ids 0 to 3 land in bits 24, 16, 8 and 0, giving 0xCCMMYYKK. A stored 55 is thus
                // an ink of 200.
                const int shift = 24 - 8 * e.id;
                for (long x = 0; x < w; ++x) ink[x] |= UInt32(255 - b[x]) << shift;
                return;
            }
            UInt32* px = pixels_.data();
            if (fill) {
                const UInt32 base = canvas_rows ? (clear_mask_byte_ ? 0 : 0xFF000000u) : 0;
                std::fill(px, px + w, base);
            } else {
                RIP_pb_get(target->pd, short(row0 + y), col0, short(w), px);
            }
            for (long x = 0; x < w; ++x) {
                const UInt32 v = b[x];
                UInt32& p = px[x];
                switch (e.id) {
                    // The top byte holds the complement of the stored transparency: 255 in the
                    // file becomes 0, and 0 becomes 0xFF.
                    case -1: p = (p & 0x00FFFFFFu) | ((255 - v) << 24); break;
                    // Grey repeats its one value in red, green and blue; in colour it is the red
                    // byte alone.
                    case 0: p = grey ? (p & 0xFF000000u) | v << 16 | v << 8 | v : (p & 0xFF00FFFFu) | v << 16; break;
                    case 1: p = (p & 0xFFFF00FFu) | v << 8; break;
                    default: p = (p & 0xFFFFFF00u) | v; break;
                }
            }
            RIP_pb_put(target->pd, short(row0 + y), col0, short(w), px);
        });
        if (!is_mask) first = false;
    }
    // Done after the loop because the channels may stand in any order. The line is read back first
    // so that the top byte, set from the transparency, is kept.
    if (cmyk && rows > 0 && width > 0)
        for (long y = 0; y < rows; ++y) {
            RIP_pb_get(target->pd, short(row0 + y), col0, short(width), pixels_.data());
            cmyk_row(inks_.data() + size_t(y) * size_t(width), pixels_.data(), width);
            RIP_pb_put(target->pd, short(row0 + y), col0, short(width), pixels_.data());
        }
}

// Chooses between the colour engine and the formula for a CMYK file. It needs the document, whose
// profile is the target, and must come before any pixel is converted. Returning early leaves
// converting_ false, which selects the formula.
void Reader::prepare_cmyk() {
    CMDocument* cm = doc_->getCMDoc();
    ICMProfile own;
    // The embedded profile counts only if it opens and really describes CMYK; otherwise the
    // default one is used.
    const bool embedded = !profile_.empty() && own.init(profile_.data(), profile_.size()) && own.isCMYK();
    // Without a CMYK profile of the file's or the settings', or an RGB profile of the
    // document's to convert into, the inks are made RGB by formula.
    if (!cm || !cm->getCurrentProfile().isOpen() || (!embedded && getDefaultCMYKProfilePath().empty()))
        return;
    if (!conversion_.prepare(*cm, embedded ? profile_.data() : nullptr, profile_.size(), placing_,
                             ask_))
        fail(0);
    converting_ = true;
}

void Reader::cmyk_row(UInt32* inks, UInt32* out, long width) {
    if (converting_) {
        // bytes_ is measured in bytes and needed here as 32-bit pixels, hence the factor of 4.
        if (size_t(width) + 16 > bytes_.size() / 4 && !allocate(bytes_, (size_t(width) + 16) * 4))
            fail(kFormatMemoryAlert);
        auto* rgb = reinterpret_cast<UInt32*>(bytes_.data());
        // The converter takes its count as a UInt16, so a line goes through in pieces of at most
        // 65535 pixels.
        for (long at = 0; at < width; at += 0xFFFF) {
            const long n = std::min<long>(width - at, 0xFFFF);
            if (!conversion_.performConvert(inks + at, rgb + at, UInt16(n))) fail(kPSDModeAlert);
        }
        for (long x = 0; x < width; ++x) out[x] = (out[x] & 0xFF000000u) | (rgb[x] & 0x00FFFFFFu);
        return;
    }
    for (long x = 0; x < width; ++x) {
        const UInt32 ink = inks[x], k = 255 - (ink & 0xFF);
        // Each colour is what its ink leaves, darkened by what black leaves. Inks of 0x80000080
        // give k = 127, so red is 127 * 127 / 255 = 63, and green and blue are 127.
        auto part = [&](int shift) { return (255 - ((ink >> shift) & 0xFF)) * k / 255; };
        out[x] = (out[x] & 0xFF000000u) | part(24) << 16 | part(16) << 8 | part(8);
    }
}

// Builds the tree of layers and groups from the records, which run from the bottom up. A group
// therefore begins with its kGroupEnd record and is finished by its open or closed record, the one
// with the name. Each branch must move at past its record's channel data, or the following layers
// would decode the wrong bytes.
void Reader::make_layers() {
    std::vector<cruiser_group*> open;
    // The last group record decides whether one is left open.
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
        if (it->section == kGroupEnd) fail(kPSDGroupsAlert);
        if (it->section == kGroupOpen || it->section == kGroupClosed) break;
    }
    long long at = channel_data_;
    for (size_t i = 0; i < records_.size(); ++i) {
        const LayerRecord& r = records_[i];
        if (r.section == kGroupEnd) {
            // Made without a name; name, visibility and open state come with the record that
            // finishes the group.
            cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8(""));
            if (!g) fail(kFormatMemoryAlert);
            if (open.empty())
                doc_->AppendChild(g);
            else
                open.back()->AppendChild(g);
            // Counted before the group is pushed, so one at the top level gets 1 and one inside it
            // 2.
            g->nest_level = short(open.size() + 1);
            if (r.flags & kHiddenFlag) g->flags |= kCruiserHidden;
            open.push_back(g);
            // Group records have channels too, whose data is stepped over.
            for (const ChannelEntry& e : r.channels) at += e.length;
            continue;
        }
        if (r.section == kGroupOpen || r.section == kGroupClosed) {
            // A group's end with no group begun is no group at all.
            if (open.empty()) fail(kPSDGroupsAlert);
            cruiser_group* g = open.back();
            open.pop_back();
            g->name = TKVStringUTF8(r.name.c_str());
            // Replaces the state taken from the kGroupEnd record, in both directions.
            g->flags = (r.flags & kHiddenFlag) ? (g->flags | kCruiserHidden) : (g->flags & ~kCruiserHidden);
            g->group_open = r.section == kGroupOpen ? 1 : 0;
            for (const ChannelEntry& e : r.channels) at += e.length;
            continue;
        }
        // An opaque bottom record without a mask is painted on the canvas instead of becoming a
        // layer.
        if (i == 0 && bottom_is_canvas_) {
            channel_rows(r, doc_, nullptr, true, at);
            if (r.flags & kHiddenFlag) doc_->flags |= kCruiserHidden;
            continue;
        }
        Rect bounds{short(r.top), short(r.left), short(r.bottom), short(r.right)};
        const bool empty = r.bottom <= r.top || r.right <= r.left;
        const Rect whole{0, 0, short(height_), short(width_)};
        // A layer with no area still needs a picture, so it gets one of the document's size, and
        // its bounds are set to zero afterwards. channel_rows then finds no lines to decode for
        // it.
        layer* l = make_floating_picture(doc_, empty ? &whole : &bounds, 0xFF000000);
        if (!l) fail(kPSDLayerNotMadeAlert);
        if (open.empty())
            doc_->AppendChild(l);
        else
            open.back()->AppendChild(l);
        if (empty) bounds = Rect{0, 0, 0, 0};
        l->bounds = bounds;
        // The origin maps the picture's own coordinates to the document's: column data_left falls
        // on bounds.left.
        l->origin_h = short(bounds.left - l->data_left);
        l->origin_v = short(bounds.top - l->data_top);
        // Widens 0..255 to 0..65535: 255 becomes 65535 and 128 becomes 32896.
        l->opacity = UInt16(r.opacity * 257);
        if (r.flags & kHiddenFlag) l->flags |= kCruiserHidden;
        // A key the program does not know leaves the method the new layer came with.
        l->composite_method = composite_method_of(r.key, l->composite_method);
        l->nest_level = short(open.size() + 1);
        l->name = TKVStringUTF8(r.name.c_str());
        // The layer shows through its transparency, as a layer made in the program does: what
        // its transparency channel leaves clear (and all beyond its bounds) shows what is below.
        l->layer_flags[kLayerOwnMaskUsed] = 1;
        if (r.has_mask && r.mask_bottom > r.mask_top && r.mask_right > r.mask_left) {
            const Rect m{short(r.mask_top), short(r.mask_left), short(r.mask_bottom), short(r.mask_right)};
            if (!initialize_layer_mask(l, m, m, r.mask_default)) fail(kPSDMaskNotMadeAlert);
            // Both flag bits are negative in sense: bit 0 set means not linked, bit 1 set means
            // switched off.
            l->mask->linked = (r.mask_flags & 1) ? 0 : 1;
            l->mask->enabled = (r.mask_flags & 2) ? 0 : 1;
        }
        channel_rows(r, l, l->mask, false, at);
    }
    if (!open.empty()) fail(kPSDGroupsAlert);
}

// Reads the merged picture stored at the end of the file. Its colours are used only when no bottom
// layer takes their place; its planes beyond the colours become channel masks of the document
// either way.
void Reader::composite(long long at) {
    in_.seek(at);
    const UInt16 compression = in_.u16();
    // Planes over the limit are left unread, though their row tables must still be skipped.
    const long planes = std::min<long>(header_.channels, base_ + kMostExtraChannels);
    std::vector<UInt16> tables;
    std::vector<long long> starts(size_t(planes) + 1, 0);
    if (compression == 1) {
        // All channels' row tables come first, ahead of any code, so the full channel count is
        // checked here.
        if (i64(height_) * 2 * header_.channels > in_.left()) fail(kPSDDamagedAlert);
        if (!allocate(tables, size_t(height_) * size_t(planes))) fail(kFormatMemoryAlert);
        for (long c = 0; c < planes; ++c)
            for (long y = 0; y < height_; ++y) tables[size_t(c * height_ + y)] = in_.u16();
        // Steps over the tables of the planes not read; the code of the first plane starts behind
        // them.
        in_.skip(i64(height_) * 2 * (header_.channels - planes));
        starts[0] = in_.at();
        // A plane starts where the code of the one before it ends, found by adding its row
        // lengths: rows of 10 and 12 bytes put the next plane 22 bytes on.
        for (long c = 0; c < planes; ++c)
            starts[size_t(c) + 1] = starts[size_t(c)] +
                                    short_vector_sum(tables.data() + size_t(c * height_), height_);
    } else {
        starts[0] = in_.at();
        for (long c = 0; c < planes; ++c)
            starts[size_t(c) + 1] = starts[size_t(c)] + i64(height_) * width_;
    }
    const bool cmyk = header_.mode == 4;
    // A transparent bottom layer or a negative count means the layers carry the picture, and a
    // bottom layer painted on the canvas has already supplied it. Without records the merged
    // colours are all there is.
    const bool colour_used = !(bottom_transparent_ || record_count_ < 0) && !bottom_is_canvas_;
    if (!allocate(pixels_, size_t(width_) + 16)) fail(kFormatMemoryAlert);
    const UInt32 base = clear_mask_byte_ ? 0 : 0xFF000000u;
    // The layers lie over a canvas of plain paper colour.
    if (!colour_used && !bottom_is_canvas_) {
        for (long y = 0; y < height_; ++y) {
            std::fill(pixels_.begin(), pixels_.begin() + width_, (read_paper_colour() & 0x00FFFFFFu) | base);
            RIP_pb_put(doc_->pd, short(y), 0, short(width_), pixels_.data());
        }
    }
    std::vector<UInt16> one;
    // Decodes plane c from its own start, so planes can be read in any order or left out. one
    // holds a copy of that plane's part of the tables, as decode_channel counts rows from 0.
    auto plane = [&](long c, const std::function<void(long, const UInt8*)>& row) {
        if (compression == 1) {
            one.assign(tables.begin() + c * height_, tables.begin() + (c + 1) * height_);
            decode_channel(height_, width_, in_.length(), &one, starts[size_t(c)], row);
        } else {
            decode_channel(height_, width_, in_.length(), nullptr, starts[size_t(c)], row);
        }
    };
    // Inks are gathered for the whole picture before conversion, since the planes follow one
    // another and a pixel needs all four.
    if (colour_used && cmyk) {
        if (!allocate(inks_, size_t(height_) * size_t(width_))) fail(kFormatMemoryAlert);
        std::fill(inks_.begin(), inks_.end(), 0u);
        const long colours = std::min<long>(base_, planes);
        for (long c = 0; c < colours; ++c)
            plane(c, [&](long y, const UInt8* b) {
                UInt32* ink = inks_.data() + size_t(y) * size_t(width_);
                const int shift = 24 - 8 * int(c);
                for (long x = 0; x < width_; ++x) ink[x] |= UInt32(255 - b[x]) << shift;
            });
        for (long y = 0; y < height_; ++y) {
            std::fill(pixels_.begin(), pixels_.begin() + width_, base);
            cmyk_row(inks_.data() + size_t(y) * size_t(width_), pixels_.data(), width_);
            RIP_pb_put(doc_->pd, short(y), 0, short(width_), pixels_.data());
        }
    } else if (colour_used) {
        const long colours = std::min<long>(base_, planes);
        for (long c = 0; c < colours; ++c) {
            plane(c, [&](long y, const UInt8* b) {
                UInt32* px = pixels_.data();
                // The first plane starts the line; the others add their byte to what was written.
                if (c == 0)
                    std::fill(px, px + width_, base);
                else
                    RIP_pb_get(doc_->pd, short(y), 0, short(width_), px);
                for (long x = 0; x < width_; ++x) {
                    const UInt32 v = b[x];
                    if (base_ == 1) {
                        px[x] = base | v << 16 | v << 8 | v;
                    } else {
                        // Planes 0, 1 and 2 go to bits 16, 8 and 0.
                        const int shift = 16 - 8 * int(c);
                        px[x] = (px[x] & ~(0xFFu << shift)) | v << shift;
                    }
                }
                RIP_pb_put(doc_->pd, short(y), 0, short(width_), px);
            });
        }
    }
    // Channels beyond the colours, the merged transparency first when the file says so.
    long first_extra = base_;
    // The merged transparency does not become a mask.
    if (record_count_ < 0) ++first_extra;
    size_t name_at = 0;
    if (record_count_ < 0 && base_ < planes && !channel_names_.empty()) {
        // Its name is stepped over along with it: a first name of 11 characters puts name_at at
        // 12. The names are Pascal strings packed end to end.
        name_at = std::min<size_t>(channel_names_.size(), size_t(channel_names_[0]) + 1);
    }
    for (long c = first_extra; c < planes; ++c) {
        std::string name;
        if (name_at < channel_names_.size()) {
            // A length byte that promises more than the resource holds is cut to what is there.
            const size_t n = std::min<size_t>(channel_names_[name_at], channel_names_.size() - name_at - 1);
            name = name_of_pascal(channel_names_.data() + name_at + 1, n);
            name_at += n + 1;
        }
        unsigned char pascal[kMaskNameLength + 2] = {0};
        pascal[0] = UInt8(std::min<size_t>(name.size(), kMaskNameLength));
        std::memcpy(pascal + 1, name.data(), pascal[0]);
        user_mask* m = new_user_mask(doc_, doc_, pascal[0] ? pascal : nullptr);
        if (!m) fail(kFormatMemoryAlert);
        // Display records are counted from the first plane after the colours, so the merged
        // transparency uses up record 0 when there is one.
        const size_t d = size_t(c - base_);
        if (d < display_.size()) {
            const Display& s = display_[d];
            m->view_masked = s.kind ? 0 : 1;
            // The file has a percentage: 50 becomes 32768, and 100 becomes 65536, which the clamp
            // brings down to 65535.
            const long opacity = long(s.opacity) * 65536 / 100;
            m->opacity = UInt16(std::clamp<long>(opacity, 0, 65535));
            // Components are 16 bits wide; dividing by 257 takes 65535 to 255.
            m->color = 0xFF000000u | UInt32(s.colour[0] / 257) << 16 | UInt32(s.colour[1] / 257) << 8 |
                       UInt32(s.colour[2] / 257);
        }
        unsigned char entry_name[kMaskNameLength + 2] = {0};
        // The name is read back from the mask, so that the list entry agrees with it even when the
        // file supplied none.
        const std::string own(m->name.StrGet() ? m->name.StrGet() : "");
        entry_name[0] = UInt8(std::min<size_t>(own.size(), kMaskNameLength));
        std::memcpy(entry_name + 1, own.data(), entry_name[0]);
        new_mask(doc_, doc_, kMaskCanvasChannel, entry_name, m);
        plane(c, [&](long y, const UInt8* b) {
            RIP_pb_put_mask_packed(m->pixels, short(y), 0, short(width_), b);
        });
    }
}

// Drives the whole read. Everything up to the document's making only parses and checks; after that
// the colour setup must precede the pixels, and the layers precede the merged picture.
canvas* Reader::run() {
    UInt8 head[kHeaderBytes];
    in_.read(head, sizeof head);
    header_ = get_header(head);
    if (header_.signature != kSignature || header_.version != 1) fail(kPSDDamagedAlert);
    // The file's own sizes, never cut: a document cannot be larger than its largest side.
    if (header_.rows < 1 || header_.columns < 1 || header_.rows > UInt32(kMaxPictureSide) ||
        header_.columns > UInt32(kMaxPictureSide))
        fail(kPSDTooLargeAlert);
    // Before anything is had for the picture: packed runs are the densest its planes come.
    if (!input_can_hold(header_.columns, header_.rows, in_.left(), kPackBitsPixelsPerByte))
        fail(kFormatClaimsTooMuchAlert);
    height_ = long(header_.rows);
    width_ = long(header_.columns);
    // Tested ahead of the mode so that a deeper file gets its own message; depths under 8 fall to
    // the mode alert below.
    if (header_.depth > 8) fail(kPSDDepthAlert);
    const UInt16 mode = header_.mode;
    if ((mode != 1 && mode != 3 && mode != 4 && mode != 7) || header_.depth != 8)
        fail(kPSDModeAlert);
    base_ = mode == 3 ? 3 : mode == 4 ? 4 : 1;
    if (header_.channels < base_) fail(kPSDDamagedAlert);
    channels_read_ = std::min<long>(header_.channels, base_ + kMostExtraChannels);

    const UInt32 mode_data = in_.u32();
    // The colour mode data is not used.
    in_.skip(mode_data);
    const UInt32 resource_bytes = in_.u32();
    if (resource_bytes > in_.left()) fail(kPSDDamagedAlert);
    const long long resources_end = in_.at() + resource_bytes;
    resources(resources_end);
    // resources may stop early, at its end marker or at a block that does not fit, so the position
    // is set afresh.
    in_.seek(resources_end);

    const UInt32 section = in_.u32();
    if (section > in_.left()) fail(kPSDDamagedAlert);
    const long long section_end = in_.at() + section;
    if (section >= 4) {
        const UInt32 info = in_.u32();
        if (info > section_end - in_.at()) fail(kPSDDamagedAlert);
        if (info >= 2) {
            record_count_ = SInt16(in_.u16());
            // Layers are read only where their channels map onto the picture's.
            layer_records(in_.at() - 2 + info);
        }
    }
    in_.seek(section_end);
    const long long composite_at = in_.at();
    // Read ahead so that an unknown compression is refused before a document exists; composite
    // reads the word again.
    const UInt16 compression = in_.u16();
    if (compression > 1) fail(kPSDCompressionAlert);

    if (!records_.empty()) {
        bottom_transparent_ = records_[0].transparency;
        // The bottom record can be the canvas only if it is a plain layer: no transparency, no
        // mask channel and no group mark.
        bottom_is_canvas_ = !records_[0].transparency && records_[0].section == 0 &&
                            !records_[0].mask_channel;
    }
    FormatProgress progress(kPSDStrings, kReadingTitle);
    progress_ = &progress;
    doc_ = new_read_document(short(height_), short(width_), path_, reverting_);
    if (!doc_) fail(0);
    if (mode == 3 && !profile_.empty() && doc_->getCMDoc())
        doc_->getCMDoc()->setProfileContent(profile_.data(), profile_.size());
    // Needs the document's colour data, and has to be done before make_layers and composite call
    // cmyk_row.
    if (mode == 4) prepare_cmyk();
    if (!emptyqueue(&paths_)) {
        if (paths_answer_ == 1) {
            convert_frisket_q_to_shapes(&paths_, doc_);
        } else {
            if (!doc_->friskets.next) initqueue(&doc_->friskets);
            // Each path is unlinked before it joins the document's queue. paths_ ends up empty, so
            // the destructor does not free what the document now owns.
            while (!emptyqueue(&paths_)) {
                queue* q = paths_.next;
                remqueue(q);
                insqueue(doc_->friskets.previous, q);
            }
        }
    }
    for (Fixed g : vertical_) add_guide_direct(doc_, g, true);
    for (Fixed g : horizontal_) add_guide_direct(doc_, g, false);
    if (doc_->guide_info && (!vertical_.empty() || !horizontal_.empty())) doc_->guide_info->shown = 1;
    if (have_resolution_) {
        // The value is 16.16 fixed point: 4718592 is 72.0. Unit 2 is taken as per centimetre,
        // anything else as per inch.
        const double r = double(resolution_) / 65536.0;
        doc_->resolution = float(resolution_unit_ == 2 ? dpcm_to_dpu(r) : dpi_to_dpu(r));
        doc_->resolution_unit = resolution_unit_ == 2 ? 2 : 1;
    } else {
        doc_->resolution = 72.0f;
        doc_->resolution_unit = 1;
    }
    if (!records_.empty()) make_layers();
    const bool extras = channels_read_ > base_;
    // The merged picture is passed over only when the canvas already has its pixels and there are
    // no further channels to fetch.
    if (!(bottom_is_canvas_ && record_count_ >= 0 && !extras)) composite(composite_at);
    progress.step(1, 1);
    progress_ = nullptr;
    doc_->paper_color = read_paper_colour();
    doc_->selection_rect = Rect{0, 0, short(height_), short(width_)};
    canvas* done = doc_;
    // Clearing the member hands the document to the caller; otherwise the destructor would discard
    // it.
    doc_ = nullptr;
    return done;
}

}  // namespace

// Opens the file and returns the new document, or null after any failure. With report_errors false
// nothing is shown from here. The reader lives outside the try block, so a half-built document is
// discarded on return, after the alert.
canvas* open_PhotoShop(std::istream& in, const TKVStringUTF8& path, bool reverting,
                       bool reuse_paths_answer, bool clear_mask_byte, bool placing,
                       bool report_errors) {
    const long long length = input_length(in);
    if (length < 0) {
        if (report_errors) format_alert(kFormatMemoryAlert);
        return nullptr;
    }
    Reader reader(in, length, path, reverting, reuse_paths_answer, clear_mask_byte, placing,
                  report_errors);
    try {
        return reader.run();
    } catch (const Failure& f) {
        // An alert of 0 marks a stop that needs no message.
        if (report_errors && f.alert) {
            if (f.alert == kFormatMemoryAlert || f.alert == kFormatClaimsTooMuchAlert)
                format_alert(f.alert);
            else if (svc().stop_alert) {
                // The depth alert names the file, the layer-data alert its path.
                if ((f.alert == kPSDDepthAlert || f.alert == kPSDLayerDataAlert) && svc().param_text) {
                    const std::string whole(path.StrGet() ? path.StrGet() : "");
                    const std::string named =
                        f.alert == kPSDDepthAlert ? whole.substr(whole.rfind('/') + 1) : whole;
                    Str255 p0;
                    CopyCStringToPascal(named.c_str(), p0);
                    svc().param_text(p0, nullptr, nullptr, nullptr);
                }
                svc().stop_alert(f.alert);
            }
        }
    } catch (const std::bad_alloc&) {
        if (report_errors) format_alert(kFormatMemoryAlert);
    }
    return nullptr;
}

// Finds a file's size from its header alone. rows and columns stay 0 when the header cannot be
// read or is not of this format; depth and mode are not looked at, so a size does not promise that
// the file will open.
void read_plopper_size(std::istream& in, short* rows, short* columns, bool* too_large) {
    *rows = *columns = 0;
    if (too_large) *too_large = false;
    UInt8 head[kHeaderBytes];
    const long long length = input_length(in);
    if (!read_exactly(in, head, sizeof head)) return;
    const Header h = get_header(head);
    if (h.signature != kSignature || h.version != 1) return;
    // As opening checks them: no larger than a document, and packed planes the file can hold.
    const long long left = length < 0 ? -1 : length - (long long)kHeaderBytes;
    give_held_picture_size(h.rows, h.columns,
                           input_can_hold(h.columns, h.rows, left, kPackBitsPixelsPerByte), rows,
                           columns, too_large);
}
