#include "fileio/formats/TIFFReading.h"

#include <algorithm>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "color/management/CMConvertFromCMYK.h"
#include "color/management/CMDocument.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/TIFFFiles.h"
#include "fileio/formats/TIFFRows.h"
#include "platform/core/ByteOrder.h"

namespace {

constexpr short kGeneralList = 1, kReadingTIFFTitle = 27;
constexpr UInt16 kShort = 3;

struct Tags {
    SInt32 width = 0, length = 0, rowsperstrip = -1;
    UInt16 spp = 0, photometric = 0, compression = 1, bits = 1, planar = 1, predictor = 1, unit = 2;
    TIFFEntry offsets, counts, bits_array, compression_array;
    bool has_counts = false, bits_is_array = false, compression_is_array = false;
    UInt32 resolution_offset = 0, colormap_offset = 0, profile_offset = 0, profile_length = 0;
};

Tags read_tags(const std::vector<TIFFEntry>& entries) {
    Tags t;
    for (const TIFFEntry& e : entries) {
        const UInt32 v = e.type == kShort ? e.first16() : e.value;
        switch (e.tag) {
            case 256:
                t.width = SInt32(v);
                break;
            case 257:
                t.length = SInt32(v);
                break;
            case 258:
                t.bits_is_array = e.count > 1;
                t.bits_array = e;
                t.bits = UInt16(v);
                break;
            case 259:
                t.compression_is_array = e.count > 1;
                t.compression_array = e;
                t.compression = UInt16(v);
                break;
            case 262:
                t.photometric = UInt16(v);
                break;
            case 273:
                t.offsets = e;
                break;
            case 277:
                t.spp = UInt16(v);
                break;
            case 278:
                t.rowsperstrip = SInt32(v);
                break;
            case 279:
                t.counts = e;
                t.has_counts = true;
                break;
            case 282:
                t.resolution_offset = e.value;
                break;
            case 284:
                t.planar = UInt16(v);
                break;
            case 296:
                t.unit = UInt16(v);
                break;
            case 317:
                t.predictor = UInt16(v);
                break;
            case 320:
                t.colormap_offset = e.value;
                break;
            case 34675:
                t.profile_offset = e.value;
                t.profile_length = e.count;
                break;
            default:
                break;
        }
    }
    return t;
}

// The values of an array entry of SHORTs or LONGs, from its value field when they fit in it;
// false when they lie outside the file.
bool read_values(std::istream& in, bool swap, const TIFFEntry& e, long long file_length,
                 std::vector<UInt32>& out) {
    out.clear();
    const size_t size = e.type == kShort ? 2 : 4;
    if (e.count == 0 || (long long)e.count * (long long)size > file_length) return false;
    if (e.count * size <= 4) {
        if (size == 4) {
            out.push_back(e.value);
        } else if (e.count == 1) {
            out.push_back(e.first16());
        } else {
            // Two SHORTs in the field, in the order stored.
            out.push_back(swap ? e.value >> 16 : e.value & 0xFFFF);
            out.push_back(swap ? e.value & 0xFFFF : e.value >> 16);
        }
        return true;
    }
    std::vector<UInt8> bytes(size_t(e.count) * size);
    in.clear();
    in.seekg(std::streamoff(e.value));
    if ((long long)e.value + (long long)bytes.size() > file_length ||
        !read_exactly(in, bytes.data(), bytes.size()))
        return false;
    out.resize(e.count);
    for (size_t i = 0; i < out.size(); ++i) {
        const UInt8* p = bytes.data() + i * size;
        out[i] = size == 2 ? (swap ? ReadBigEndian16(p) : get_le16(p))
                           : (swap ? ReadBigEndian32(p) : get_le32(p));
    }
    return true;
}

bool read_at(std::istream& in, UInt32 offset, UInt8* out, size_t n, long long file_length) {
    if ((long long)offset + (long long)n > file_length) return false;
    in.clear();
    in.seekg(std::streamoff(offset));
    return read_exactly(in, out, n);
}

UInt16 get16(const UInt8* p, bool swap) { return swap ? ReadBigEndian16(p) : get_le16(p); }
UInt32 get32(const UInt8* p, bool swap) { return swap ? ReadBigEndian32(p) : get_le32(p); }

// The state the row decoder reads from; false after the alert of what the file asks that
// cannot be read.
bool set_up(std::istream& in, bool swap, Tags& t, long long file_length, bool clear_mask_byte,
            double& resolution, std::vector<unsigned char>& profile) {
    TIFFRowState& s = tiff_rows;
    // A value for each sample: two SHORTs lie in the entry itself, more at its offset. The
    // samples are read at one depth, so depths that differ are one that cannot be read.
    std::vector<UInt32> values;
    if (t.bits_is_array) {
        if (!read_values(in, swap, t.bits_array, file_length, values) ||
            std::any_of(values.begin(), values.end(), [&](UInt32 v) { return v != values[0]; })) {
            format_alert(kTIFFDepthAlert);
            return false;
        }
        t.bits = UInt16(std::min<UInt32>(values[0], 0xFFFF));
    }
    if (t.compression_is_array) {
        if (!read_values(in, swap, t.compression_array, file_length, values)) {
            format_alert(kTIFFCompressionAlert);
            return false;
        }
        t.compression = UInt16(std::min<UInt32>(values[0], 0xFFFF));
    }
    if (t.width < 1 || t.length < 1 || t.width > kMaxPictureSide || t.length > kMaxPictureSide ||
        t.rowsperstrip == 0 || t.offsets.count == 0) {
        format_alert(kTIFFNoImageAlert);
        return false;
    }
    // Before anything is had for the image: no coding packs more pixels into a byte.
    if (!input_can_hold(t.width, t.length, file_length, kDeflatePixelsPerByte)) {
        format_alert(kFormatClaimsTooMuchAlert);
        return false;
    }
    resolution = 0;
    UInt8 rational[8];
    if (t.resolution_offset > 0 && read_at(in, t.resolution_offset, rational, 8, file_length)) {
        const auto numerator = SInt32(get32(rational, swap));
        const auto denominator = SInt32(get32(rational + 4, swap));
        if (denominator != 0) resolution = double(numerator / denominator);
    }
    switch (t.compression) {
        case kTIFFNone:
        case kTIFFCCITT:
        case kTIFFPackBits:
        case kTIFFThunderScan:
            break;
        case kTIFFLZW:
            if (t.predictor <= 2) break;
            format_alert(kTIFFCompressionAlert);
            return false;
        case 32865:
            format_alert(kTIFFTwoBitAlert);
            return false;
        default:
            format_alert(kTIFFCompressionAlert);
            return false;
    }
    s.imagewidth = t.width;
    s.imagelength = t.length;
    s.samplesperpixel = t.spp;
    s.photometricinterpretation = t.photometric;
    s.compression = t.compression;
    s.horiz_diff = t.compression == kTIFFLZW && t.predictor == 2;
    s.file_length = file_length;
    s.f_byte = clear_mask_byte ? 0 : 255;
    s.f_mask = clear_mask_byte ? 0 : 0xFF000000u;
    const UInt16 p = t.photometric, spp = t.spp;
    s.inverted = p == 0;
    s.tiff_palette = p == 3;
    s.color_tiff = (p == 2 && spp == 3) || p == 3 || (p == 5 && spp == 4);
    // Grey of 8 bits with an extra sample has it as a channel, as RGB's fourth one.
    const bool grey_masked = (p == 0 || p == 1) && spp >= 2 && t.bits == 8;
    s.color_masked = (p == 2 && spp >= 4) || p == 3 || (p == 5 && spp >= 5) || grey_masked;
    if (p > 3 && p != 5) {
        format_alert(kTIFFPhotometricAlert);
        return false;
    }
    // Samples past the first extra one are skipped.
    // A caution only: the file opens without them.
    if (s.color_masked && ((p == 2 && spp > 4) || (p == 5 && spp > 5) || (grey_masked && spp > 2)) &&
        document_services().caution_alert)
        document_services().caution_alert(kTIFFExtraSamplesAlert);
    const bool colour = s.color_tiff || s.color_masked;
    const bool depth_ok = colour ? (t.bits == 4 || t.bits == 8)
                                 : (t.bits == 1 || t.bits == 4 || t.bits == 6 || t.bits == 8);
    if (!depth_ok) {
        format_alert(kTIFFDepthAlert);
        return false;
    }
    s.bitspixel = t.bits;
    // The colour map only now that the depth bounds it.
    if (s.tiff_palette) {
        const size_t colours = size_t(1) << t.bits;
        std::vector<UInt8> map(colours * 6);
        if (t.colormap_offset == 0 ||
            !read_at(in, t.colormap_offset, map.data(), map.size(), file_length)) {
            format_alert(kTIFFNoImageAlert);
            return false;
        }
        for (size_t i = 0; i < colours; ++i) {
            const UInt32 r = get16(&map[2 * i], swap) >> 8;
            const UInt32 g = get16(&map[2 * (colours + i)], swap) >> 8;
            const UInt32 b = get16(&map[2 * (2 * colours + i)], swap) >> 8;
            // A palette has no transparency: its fourth byte 0 makes the channel covered
            // throughout, as the picture shows (the channel takes 255 less it).
            s.palette_map[i] = r << 16 | g << 8 | b;
        }
    }
    // Planes of extra samples are not read by the row decoder: such a file is refused rather
    // than opened with its samples mixed up.
    if (t.planar == 2 && colour && !s.tiff_palette && !s.color_masked) {
        s.tiff_planar = true;
        s.maxcolor = 2;
    } else if (t.planar != 1) {
        format_alert(kTIFFPlanarAlert);
        return false;
    }
    const SInt32 rows =
        t.rowsperstrip < 0 || t.rowsperstrip >= t.length ? t.length : t.rowsperstrip;
    s.rowsperstrip = rows;
    std::vector<UInt32> offsets, counts;
    if (!read_values(in, swap, t.offsets, file_length, offsets) ||
        (t.has_counts && !read_values(in, swap, t.counts, file_length, counts))) {
        format_alert(kTIFFNoImageAlert);
        return false;
    }
    const int planes = s.maxcolor + 1;
    const UInt32 needed = UInt32((t.length + rows - 1) / rows);
    UInt32 per_plane = offsets.size() > 1 ? UInt32(offsets.size()) : needed;
    if (s.tiff_planar) per_plane = UInt32(offsets.size()) / 3;
    // Every row must lie in some strip: too few offsets is a damaged file.
    if (per_plane < needed || offsets.size() < size_t(per_plane) * size_t(planes)) {
        format_alert(kTIFFNoImageAlert);
        return false;
    }
    s.nstrips = per_plane;
    s.packsize = 0;
    for (int plane = 0; plane < planes; ++plane) {
        s.s_sptr[plane].assign(offsets.begin() + long(plane) * per_plane,
                               offsets.begin() + long(plane + 1) * per_plane);
        s.strip_bytes[plane].clear();
        if (counts.size() >= size_t(per_plane) * size_t(planes))
            s.strip_bytes[plane].assign(counts.begin() + long(plane) * per_plane,
                                        counts.begin() + long(plane + 1) * per_plane);
    }
    if (per_plane == 1 && planes == 1) {
        // One strip: the rest of the file from its offset, whatever its count says.
        s.packsize = offsets[0] < file_length ? UInt32(file_length - offsets[0]) : 0;
        s.strip_bytes[0].clear();
    } else if (t.compression != kTIFFNone) {
        for (UInt32 c : counts) s.packsize = std::max(s.packsize, c);
    }
    if (t.profile_offset > 0 && t.profile_length > 0) {
        if ((long long)t.profile_offset + t.profile_length > file_length) {
            format_alert(kTIFFNoImageAlert);
            return false;
        }
        if (!allocate(profile, size_t(t.profile_length) + 1)) {
            format_alert(kFormatMemoryAlert);
            return false;
        }
        profile.resize(t.profile_length);
        if (!read_at(in, t.profile_offset, profile.data(), profile.size(), file_length))
            profile.clear();
    }
    if (!allocate_TIFF_rows()) {
        format_alert(kFormatMemoryAlert);
        return false;
    }
    return true;
}

// The rows of the image into the document (and its channel); false when the decoder found a
// strip it could not decode.
bool fill_document(canvas* doc, std::istream& in, CMConvertFromCMYK& conversion,
                   user_mask* channel) {
    TIFFRowState& s = tiff_rows;
    std::vector<UInt32> row(size_t(s.imagewidth) + 16);
    FormatProgress progress(kGeneralList, kReadingTIFFTitle);
    for (SInt32 y = 0; y < s.imagelength; ++y) {
        gettiffscan(&conversion, in, row.data());
        if (channel) {
            RIP_pb_put_mask(channel->pixels, short(y), 0, short(s.imagewidth), row.data(), 3, true);
            for (SInt32 x = 0; x < s.imagewidth; ++x) row[size_t(x)] &= 0x00FFFFFFu;
        }
        RIP_pb_put(doc->pd, short(y), 0, short(s.imagewidth), row.data());
        progress.step(y, s.imagelength);
        if (s.tiff_abort) return false;
    }
    return true;
}

}  // namespace

canvas* open_TIFF(std::istream& in, const TKVStringUTF8& path, bool reverting, bool clear_mask_byte,
                  bool placing, bool report_errors) {
    tiff_rows = TIFFRowState{};
    const long long file_length = input_length(in);
    bool swap = false;
    UInt32 first = 0;
    if (file_length < 8 || !read_tiff_header(in, swap, first)) {
        format_alert(kTIFFHeaderAlert);
        return nullptr;
    }
    std::vector<TIFFEntry> entries;
    if (!find_tiff_image(in, swap, entries)) {
        format_alert(kTIFFNoImageAlert);
        return nullptr;
    }
    Tags tags = read_tags(entries);
    double resolution = 0;
    std::vector<unsigned char> profile;
    canvas* doc = nullptr;
    user_mask* channel = nullptr;
    CMConvertFromCMYK conversion(wide_file_name(path));
    tiff_separations_begin();
    bool ok = set_up(in, swap, tags, file_length, clear_mask_byte, resolution, profile);
    TIFFRowState& s = tiff_rows;
    if (ok) {
        doc = new_read_document(short(s.imagelength), short(s.imagewidth), path, reverting);
        ok = doc != nullptr;
    }
    const unsigned char* bytes = profile.empty() ? nullptr : profile.data();
    // The conversion is built only when separation tables turn the samples through it; while
    // none load, the rows are made RGB by formula and a missing CMYK profile refuses nothing.
    if (ok && s.photometricinterpretation == 5 && s.tiff_seps != 0 && doc->getCMDoc())
        ok = conversion.prepare(*doc->getCMDoc(), bytes, profile.size(), placing, report_errors);
    // An RGB file's own profile is settled as the document opens, as the program's own
    // documents' are.
    if (ok && s.photometricinterpretation == 2 && bytes && doc->getCMDoc())
        doc->getCMDoc()->setProfileContent(bytes, profile.size());
    if (ok && s.color_masked) {
        channel = new_user_mask(doc, doc, nullptr);
        unsigned char name[kMaskNameLength + 2] = {0};
        if (channel) {
            const std::string text(channel->name.StrGet() ? channel->name.StrGet() : "");
            name[0] = UInt8(std::min<size_t>(text.size(), kMaskNameLength));
            std::copy_n(text.begin(), name[0], name + 1);
        }
        ok = channel && new_mask(doc, doc, kMaskCanvasChannel, name, channel);
    }
    if (ok && !fill_document(doc, in, conversion, channel)) {
        format_alert(kTIFFDecodeAlert);
        ok = false;
    }
    release_TIFF_rows();
    tiff_separations_end();
    if (!ok) {
        discard_read_document(doc, reverting);
        tiff_rows = TIFFRowState{};
        return nullptr;
    }
    if (resolution == 0)
        doc->resolution = 72.0f;
    else
        doc->resolution = float(tags.unit == 3 ? dpcm_to_dpu(resolution) : dpi_to_dpu(resolution));
    doc->resolution_unit = tags.unit == 3 ? 2 : 1;
    if (s.color_masked) {
        doc->selection_state = 0;
        doc->selection_rect = Rect{0, 0, short(s.imagelength), short(s.imagewidth)};
    }
    tiff_rows = TIFFRowState{};
    return doc;
}
