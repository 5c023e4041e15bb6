/*
 * Writes a canvas as an uncompressed little-endian TIFF and reads TIFF directories of either byte
 * order to find a picture's size. For writing, tiff_layout fixes the place of each block first;
 * create_TIFF then fills one header buffer from that plan and streams composited rows after it
 * through putTIFFscan, so the rows must come out in exactly the size and order the plan assumed.
 * For reading, read_TIFF_size calls find_tiff_image, which walks the directory chain and leaves
 * the chosen directory's entries, already in native order, for the size lookup.
 */
#include "fileio/formats/TIFFFiles.h"

#include <algorithm>
#include <memory>
#include <new>
#include <set>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "color/management/CMDocument.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/native/OutputFiles.h"
#include "platform/core/ByteOrder.h"

namespace {

constexpr short kGeneralList = 1, kWritingTIFFTitle = 28;
constexpr UInt32 kStripTarget = 32000;
constexpr UInt16 kShort = 3, kLong = 4, kRational = 5, kUndefined = 7;

struct Entry {
    UInt16 tag, type;
    UInt32 count, value;
};

// Moves p on by the 12 bytes of one directory entry, so successive calls lay entries end to end.
// Writing the value as 32 little-endian bits also suits a single SHORT: 8 becomes 08 00 00 00,
// with the number in the first two bytes, where TIFF wants it.
void put_entry(UInt8*& p, const Entry& e) {
    put_le16(p, e.tag);
    put_le16(p + 2, e.type);
    put_le32(p + 4, e.count);
    put_le32(p + 8, e.value);
    p += 12;
}

}  // namespace

// Plans the file front to back: 8 header bytes, a 2-byte entry count, the entries, a 4-byte link,
// two 8-byte resolutions, the profile, the sample depths, the two strip tables and then the
// pixels. Each offset builds on the one before, so a block added or resized here must be matched
// in create_TIFF.
TIFFLayout tiff_layout(long width, long height, bool fourth_sample, UInt32 profile_bytes) {
    TIFFLayout l;
    l.sample_count = fourth_sample ? 4 : 3;
    l.row_bytes = UInt32(width) * l.sample_count;
    // A row of 40000 bytes divides to 0, so the outer max keeps one row per strip. The inner max
    // avoids dividing by zero when the width is 0.
    l.rows_per_strip = std::max<UInt32>(1, kStripTarget / std::max<UInt32>(l.row_bytes, 1));
    // Rounds up so a partial strip is counted. With 300-byte rows a strip holds 106 rows, and a
    // height of 250 gives 355 / 106 = 3 strips, of 106, 106 and 38 rows.
    l.strips = UInt32((height + long(l.rows_per_strip) - 1) / long(l.rows_per_strip));
    l.profile_bytes = profile_bytes;
    l.entries = profile_bytes ? 15 : 14;
    l.resolution_offset = 14 + 12 * l.entries;
    l.profile_offset = 30 + 12 * l.entries;
    l.bits_offset = l.profile_offset + profile_bytes;
    l.offsets_offset = l.bits_offset + 2 * l.sample_count;
    l.counts_offset = l.offsets_offset + 4 * l.strips;
    l.data_offset = l.counts_offset + 4 * l.strips;
    const UInt32 full = l.rows_per_strip * l.row_bytes;
    UInt32 at = l.data_offset;
    for (UInt32 s = 0; s < l.strips; ++s) {
        const UInt32 rows =
            std::min<UInt32>(l.rows_per_strip, UInt32(height) - s * l.rows_per_strip);
        l.strip_offsets.push_back(at);
        l.strip_counts.push_back(rows == l.rows_per_strip ? full : rows * l.row_bytes);
        at += l.strip_counts.back();
    }
    return l;
}

// Emits one row from pixels holding red, green and blue below a top byte. The fourth sample is the
// complement of that top byte, so 0x40 is written as 191. The buffer must hold width times the
// sample count, and b ends just past the last sample to give the length written.
void putTIFFscan(std::ostream& out, const UInt32* row, long width, bool fourth_sample,
                 UInt8* buffer) {
    UInt8* b = buffer;
    if (fourth_sample) {
        for (long x = 0; x < width; ++x, b += 4) {
            const UInt32 p = row[x];
            b[0] = UInt8(p >> 16);
            b[1] = UInt8(p >> 8);
            b[2] = UInt8(p);
            b[3] = UInt8(255 - (p >> 24));
        }
    } else {
        b = pack_rgb_samples(row, width, buffer, false);
    }
    out.write(reinterpret_cast<const char*>(buffer), std::streamsize(b - buffer));
}

// Returns true on failure and false once the file is finished, the reverse of the reading
// functions below.
bool create_TIFF(canvas* doc, bool save_alpha, bool) {
    if (document_services().set_cursor) document_services().set_cursor(4);
    user_mask* channel = save_alpha ? first_channel(doc) : nullptr;
    if (!doc || doc->width < 1 || doc->height < 1) {
        format_alert(kFormatEmptyAlert);
        return true;
    }
    const long width = doc->width, height = doc->height;
    CMDocument* cm = doc->getCMDoc();
    UInt32 profile = cm && cm->embedProfile() ? UInt32(cm->getProfileContent(nullptr, 0)) : 0;
    std::vector<UInt8> profile_bytes, head;
    std::vector<UInt32> row;
    std::vector<UInt8> samples;
    TIFFLayout l;
    // All large buffers are allocated before hsave_open is called, so running out of memory is
    // reported before any output is opened.
    try {
        if (profile) {
            profile_bytes.resize(profile);
            // The second call's return value replaces the size first asked for, because the layout
            // and the profile entry must agree with the bytes actually held.
            profile = UInt32(cm->getProfileContent(profile_bytes.data(), profile));
            profile_bytes.resize(profile);
        }
        l = tiff_layout(width, height, channel != nullptr, profile);
        head.assign(l.data_offset, 0);
        row.assign(size_t(width) + 16, 0);
        samples.assign(l.row_bytes + 16, 0);
    } catch (const std::bad_alloc&) {
        format_alert(kFormatMemoryAlert);
        return true;
    }
    std::unique_ptr<OutputFileStream> out(
        hsave_open(doc, width * 306 * height / 100 + 512, FOUR_CHAR_CODE("TIFF"), kImageCreator));
    if (!out) {
        format_alert(kFormatMemoryAlert);
        return true;
    }
    UInt8* p = head.data();
    p[0] = p[1] = 'I';
    put_le16(p + 2, 42);
    put_le32(p + 4, 8);
    put_le16(p + 8, UInt16(l.entries));
    p += 10;
    // A single LONG fits in the entry's own value field, so with one strip the entry holds the
    // offset or byte count itself. With more strips it holds the position of the table.
    const bool one = l.strips == 1;
    // TIFF requires ascending tags, so a new entry must go in its sorted place. The profile entry
    // is last, which lets a count of 14 drop it without disturbing the rest.
    const Entry entries[] = {
        {254, kLong, 1, 0},
        {256, kShort, 1, UInt32(width)},
        {257, kShort, 1, UInt32(height)},
        {258, kShort, l.sample_count, l.bits_offset},
        {259, kShort, 1, 1},
        {262, kShort, 1, 2},
        {273, kLong, l.strips, one ? l.strip_offsets[0] : l.offsets_offset},
        {277, kShort, 1, l.sample_count},
        {278, kLong, 1, l.rows_per_strip},
        {279, kLong, l.strips, one ? l.strip_counts[0] : l.counts_offset},
        {282, kRational, 1, l.resolution_offset},
        {283, kRational, 1, l.resolution_offset + 8},
        {284, kShort, 1, 1},
        {296, kShort, 1, 2},
        {34675, kUndefined, profile, l.profile_offset},
    };
    for (UInt32 i = 0; i < l.entries; ++i) put_entry(p, entries[i]);
    // The loop has left p just past the last entry, where a zero link marks this as the only
    // directory.
    put_le32(p, 0);
    // Stored as a fraction over 10000, rounded to nearest: 72.5 becomes 725000 / 10000.
    const auto resolution = UInt32(double(doc->resolution) * 10000 + 0.5);
    put_le32(head.data() + l.resolution_offset, resolution);
    put_le32(head.data() + l.resolution_offset + 4, 10000);
    put_le32(head.data() + l.resolution_offset + 8, resolution);
    put_le32(head.data() + l.resolution_offset + 12, 10000);
    std::copy(profile_bytes.begin(), profile_bytes.end(), head.begin() + l.profile_offset);
    for (UInt32 s = 0; s < l.sample_count; ++s) put_le16(head.data() + l.bits_offset + 2 * s, 8);
    for (UInt32 s = 0; s < l.strips; ++s) {
        put_le32(head.data() + l.offsets_offset + 4 * s, l.strip_offsets[s]);
        put_le32(head.data() + l.counts_offset + 4 * s, l.strip_counts[s]);
    }
    // The header buffer ends exactly at data_offset, where the first strip begins. Strips follow
    // one another without gaps, so the rows can be written in sequence with no seeking.
    out->write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    {
        // The inner block ends the progress object's life before finish_output runs.
        FormatProgress progress(kGeneralList, kWritingTIFFTitle);
        composite_start();
        // A failed stream stops the loop early, sparing the compositing of rows that cannot be
        // written.
        for (long y = 0; y < height && *out; ++y) {
            pb_get_composited(doc, short(y), 0, short(width), row.data(), false, false, false);
            // The sample is the channel's value as it shows (the complement of an inverted one).
            if (channel)
                RIP_pb_get_mask(channel->pixels, short(y), 0, short(width), row.data(), 3,
                                channel->view_masked == 0);
            putTIFFscan(*out, row.data(), width, channel != nullptr, samples.data());
            progress.step(y, height);
        }
    }
    return !finish_output(*out);
}

// ---- reading directories -----------------------------------------------------------------------

bool read_tiff_header(std::istream& in, bool& swap, UInt32& first) {
    UInt8 h[8];
    // A seek does nothing on a stream whose fail bit is set, so state left by an earlier read is
    // cleared first.
    in.clear();
    in.seekg(0);
    if (!read_exactly(in, h, sizeof h)) return false;
    if (h[0] == 'I' && h[1] == 'I')
        swap = false;
    else if (h[0] == 'M' && h[1] == 'M')
        swap = true;
    else
        return false;
    const UInt16 version = swap ? ReadBigEndian16(h + 2) : get_le16(h + 2);
    first = swap ? ReadBigEndian32(h + 4) : get_le32(h + 4);
    return version == 42;
}

// Replaces entries with one directory's contents and sets next to the following directory's
// offset, 0 at the end. Entries are added only after the whole table has been read, so a failed
// call leaves the list empty.
bool read_tiff_directory(std::istream& in, bool swap, UInt32 offset,
                         std::vector<TIFFEntry>& entries, UInt32& next) {
    entries.clear();
    in.clear();
    in.seekg(std::streamoff(offset));
    UInt8 n[2];
    if (!in || !read_exactly(in, n, 2)) return false;
    const UInt16 count = swap ? ReadBigEndian16(n) : get_le16(n);
    // The 4 spare bytes keep the buffer non-empty when the count is 0.
    std::vector<UInt8> bytes(size_t(count) * 12 + 4);
    if (!read_exactly(in, bytes.data(), size_t(count) * 12)) return false;
    for (UInt16 i = 0; i < count; ++i) {
        const UInt8* e = bytes.data() + size_t(i) * 12;
        TIFFEntry t;
        t.tag = swap ? ReadBigEndian16(e) : get_le16(e);
        t.type = swap ? ReadBigEndian16(e + 2) : get_le16(e + 2);
        t.count = swap ? ReadBigEndian32(e + 4) : get_le32(e + 4);
        // Read as little-endian whatever the file's order, because the right correction depends on
        // the type and count handled below.
        t.value = get_le32(e + 8);
        if (swap) {
            switch (t.type) {
                case 1:
                case 2:
                    if (t.count > 1) t.value = EndianU32_Swap(t.value);
                    break;
                case 3:
                    // A lone big-endian SHORT sits in the first two bytes: 00 08 00 00 reads as
                    // 0x0800, and swapping only the low half gives 8. A full 32-bit swap would put
                    // the 8 in the upper half.
                    t.value = t.count == 1
                                  ? (t.value & 0xFFFF0000u) | EndianU16_Swap(UInt16(t.value))
                                  : EndianU32_Swap(t.value);
                    break;
                case 6:
                    break;
                default:
                    t.value = EndianU32_Swap(t.value);
                    break;
            }
        }
        entries.push_back(t);
    }
    UInt8 link[4] = {};
    // A directory without its link ends the chain.
    next = read_exactly(in, link, 4) ? (swap ? ReadBigEndian32(link) : get_le32(link)) : 0;
    return true;
}

bool find_tiff_image(std::istream& in, bool& swap, std::vector<TIFFEntry>& entries) {
    UInt32 offset = 0;
    if (!read_tiff_header(in, swap, offset)) return false;
    std::set<UInt32> seen;
    // Inserting into seen fails on an offset already visited, so a chain such as 8, 200, 8 ends
    // instead of looping. The depth limit bounds long chains that never repeat.
    for (int depth = 0; offset != 0 && depth < 1000 && seen.insert(offset).second; ++depth) {
        UInt32 next = 0;
        if (!read_tiff_directory(in, swap, offset, entries, next)) return false;
        // These defaults make a directory with neither tag count as a main image.
        SInt32 new_subfile = 0, subfile = 1;
        for (const TIFFEntry& e : entries) {
            if (e.tag == 254) new_subfile = SInt16(e.first16());
            if (e.tag == 255) subfile = SInt16(e.first16());
        }
        // The mask 5 rejects reduced-size copies (bit 0) and transparency masks (bit 2). Bit 1, a
        // page of a multi-page file, is let through, so a value of 2 is accepted while 1 and 4 are
        // skipped.
        if (subfile == 1 && (new_subfile & 5) == 0) return true;
        offset = next;
    }
    entries.clear();
    return false;
}

// Both sides are zeroed first, so a stream with no usable directory reports 0 by 0.
void read_TIFF_size(std::istream& in, short* height, short* width, bool* too_large) {
    *height = *width = 0;
    if (too_large) *too_large = false;
    const long long length = input_length(in);
    bool swap = false;
    std::vector<TIFFEntry> entries;
    if (!find_tiff_image(in, swap, entries)) return;
    // The wider type keeps a LONG side above 2147483647 from turning negative before it is
    // checked. A missing tag leaves its side at 0.
    long long h = 0, w = 0;
    // A side is a SHORT or a LONG, as the reader takes it.
    for (const TIFFEntry& e : entries) {
        const UInt32 v = e.type == kShort ? e.first16() : e.value;
        if (e.tag == 256) w = v;
        if (e.tag == 257) h = v;
    }
    // The claimed sides are weighed against the input's length, so the result depends on more than
    // the directory's word.
    give_held_picture_size(h, w, input_can_hold(w, h, length, kDeflatePixelsPerByte), height, width,
                           too_large);
}
