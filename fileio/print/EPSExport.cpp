/*
 * Writes a document as a main EPS file plus four plate files. create_EPS settles sizes and
 * settings, opens the five files and sends numbered texts to them through the route helpers, which
 * pick files by a mode number. write_eps_data then runs once for the plates at full size and, if
 * asked, once more for a composite in the main file. The main file starts with room for a binary
 * header, filled in last, when the end of the PostScript and the size of the TIFF preview are
 * known. Write errors gather in one flag of EPSFiles that decides at the end whether the files
 * stay.
 */
#include "fileio/print/EPSExport.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/TemporaryRasters.h"
#include "effects/tonal/Separations.h"
#include "fileio/formats/EPSSettings.h"
#include "fileio/native/OutputFiles.h"
#include "fileio/print/EPSOptions.h"
#include "fileio/print/PSWriter.h"
#include "fileio/print/Printing.h"
#include "platform/resources/Resources.h"

namespace {

constexpr short kPlateSuffixes = 16200;
constexpr long kPreviewBytes = 512000, kBandBytes = 128000;

// The files of one export: main, then plates 1 to 4.
struct EPSFiles {
    FILE* f[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    bool separated = true;
    // Set by a failed write and never cleared, so writing runs on and create_EPS looks at it near
    // the end.
    bool failed = false;
};

// Which files a routing mode writes to.
void route(EPSFiles& files, const char* text, size_t n, int mode) {
    auto put = [&](int i) {
        // A file that is not open is skipped and does not count as a failure.
        if (files.f[i] && std::fwrite(text, 1, n, files.f[i]) != n) files.failed = true;
    };
    if (!files.separated) {
        put(0);
        return;
    }
    switch (mode) {
        case 0: put(0); break;
        case 1: put(1); break;
        case 3: put(2); break;
        case 2: put(3); break;
        case 4: put(4); break;
        case 7: for (int i = 1; i <= 4; ++i) put(i); break;
        case 8: for (int i = 0; i <= 4; ++i) put(i); break;
        default: break;
    }
}

void routestring(EPSFiles& files, const char* text, int mode) { route(files, text, std::strlen(text), mode); }

// index is an int and not a short because va_start may not name a parameter whose type the default
// argument promotions change.
void routef(EPSFiles& files, int mode, int index, ...) {
    va_list args;
    va_start(args, index);
    const std::string text = post_string_vformat(short(index), args);
    va_end(args);
    routestring(files, text.c_str(), mode);
}

// No formatting is done here, so a per cent sign in the text needs no doubling.
void routeplain(EPSFiles& files, int mode, short index) { routestring(files, get_post_string(index), mode); }

// Each byte becomes two digits, 32 bytes to a line ended by a carriage return, which is why chunk
// holds 64 + 1. A block of 70 bytes gives lines of 32, 32 and 6 bytes, and the next block starts
// on a new line.
void puthex(FILE* f, const UInt8* bytes, long count, bool& failed) {
    static const char digits[] = "0123456789ABCDEF";
    char chunk[65];
    for (long at = 0; at < count; at += 32) {
        const long n = std::min(32L, count - at);
        for (long i = 0; i < n; ++i) {
            chunk[2 * i] = digits[bytes[at + i] >> 4];
            chunk[2 * i + 1] = digits[bytes[at + i] & 15];
        }
        chunk[2 * n] = '\r';
        if (std::fwrite(chunk, 1, size_t(2 * n + 1), f) != size_t(2 * n + 1)) failed = true;
    }
}

void putblock(FILE* f, const UInt8* bytes, long count, bool& failed) {
    if (!f) return;
    if (eps_hex_data) puthex(f, bytes, count, failed);
    else if (std::fwrite(bytes, 1, size_t(count), f) != size_t(count)) failed = true;
}

// The composited row with the clip-to-path whitening.
void source_row(canvas* doc, short y, UInt32* row) {
    pb_get_composited(doc, y, 0, doc->width, row, false, false, true);
    if (!eps_clip_path_frisket) return;
    for (short x = 0; x < doc->width; ++x) {
        const UInt32 a = row[x] >> 24;
        // A top byte of 255 turns the pixel fully white, 0 leaves it as it is, and values between
        // blend.
        if (a == 255) {
            row[x] = 0xFFFFFFFFu;
        } else if (a > 0) {
            // Mixed with white by the top byte.
            const UInt32 keep = 255 - a, p = row[x];
            auto mix = [&](int shift) { return ((((p >> shift) & 255) * keep + 255 * a) / 255) << shift; };
            // With a top byte of 128, a channel of 100 becomes (100 * 127 + 255 * 128) / 255 =
            // 177. The top byte itself is kept.
            row[x] = (p & 0xFF000000u) | mix(16) | mix(8) | mix(0);
        }
    }
}

// One image section: the picture brought to rows x length pixels (nearest source pixel), row
// by row into the routed files. 0, or 1 when memory ran out.
short write_eps_data(EPSFiles& files, canvas* doc, long rows, long length, long wPt, long hPt, bool grey,
                     bool separated) {
    // The flag is switched for this section and put back on both ways out, so the caller's modes
    // keep their meaning.
    const bool was = files.separated;
    files.separated = separated;
    routeplain(files, 7, 11);
    routef(files, 7, 26, int(length));
    routef(files, 7, 27, int(rows));
    routef(files, 7, 28, int(wPt));
    routef(files, 7, 29, int(hPt));
    routef(files, 7, 30, int(SInt16((grey || separated) ? length : 4 * length)));
    routef(files, 7, 31, 0);
    routeplain(files, 7, 25);
    routef(files, 7, 32, int(hPt), double(wPt) / doc->width, double(hPt) / doc->height, 0, 0);
    routef(files, 7, 33, 0, 0, double(doc->width) / double(wPt), double(doc->height) / double(hPt), int(-hPt));
    routeplain(files, 7, 34);
    if (grey || separated) routeplain(files, 7, eps_hex_data ? 65 : 19);
    else routeplain(files, 7, eps_hex_data ? 66 : 18);
    routeplain(files, 7, 20);
    routeplain(files, 7, 25);
    routeplain(files, 7, 69);
    routeplain(files, 7, 89);
    std::vector<UInt32> src, line;
    std::vector<UInt8> bytes;
    // The buffers are taken before the progress display starts, so running out of memory leaves no
    // display open.
    try {
        src.resize(size_t(doc->width));
        line.resize(size_t(length));
        bytes.resize(size_t(length) * 4);
    } catch (const std::bad_alloc&) {
        files.separated = was;
        return 1;
    }
    if (document_services().wk_start) {
        Str255 title{};
        if (document_services().get_index_string) document_services().get_index_string(title, 1, separated ? 79 : 212);
        document_services().wk_start(title);
    }
    // No row is -1, so the first pass always composites. When rows exceeds the picture's height,
    // neighbouring rows share a y and the composited row is reused.
    short last = -1;
    for (long r = 0; r < rows; ++r) {
        // Integer scaling: with 250 picture rows brought to 100, row 40 takes y 100 and row 99
        // takes y 247.
        const short y = short(std::min<long>(doc->height - 1, r * doc->height / rows));
        if (y != last) source_row(doc, y, src.data());
        last = y;
        for (long x = 0; x < length; ++x) line[size_t(x)] = src[size_t(std::min<long>(doc->width - 1, x * doc->width / length))];
        if (separated) {
            colorconvert(line.data(), line.data(), length);
            for (int k = 0; k < 4; ++k) {
                // Plate k takes the k-th byte from the top of the converted pixel, complemented:
                // 0x40 is written as 0xBF. The composite below writes the same bytes
                // uncomplemented.
                for (long x = 0; x < length; ++x) bytes[size_t(x)] = UInt8(~(line[size_t(x)] >> (24 - 8 * k)));
                putblock(files.f[1 + k], bytes.data(), length, files.failed);
            }
        } else if (grey) {
            luminance_extract(line.data(), bytes.data(), length);
            putblock(files.f[0], bytes.data(), length, files.failed);
        } else {
            colorconvert(line.data(), line.data(), length);
            // Four bytes per pixel, top byte first, so a row takes 4 * length bytes; bytes was
            // sized for this case.
            for (long x = 0; x < length; ++x)
                for (int k = 0; k < 4; ++k) bytes[size_t(4 * x + k)] = UInt8(line[size_t(x)] >> (24 - 8 * k));
            putblock(files.f[0], bytes.data(), 4 * length, files.failed);
        }
        if (document_services().wk_fraction) document_services().wk_fraction(float(r + 1) / float(rows));
    }
    if (document_services().wk_done) document_services().wk_done();
    routeplain(files, 7, 24);
    routeplain(files, 7, 71);
    files.separated = was;
    return 0;
}

// Low byte first, as the II mark of the TIFF demands; 0x1234 goes out as 34 12. The binary header
// is built with the same order.
void put16(std::vector<UInt8>& v, UInt32 x) {
    v.push_back(UInt8(x));
    v.push_back(UInt8(x >> 8));
}

void put32(std::vector<UInt8>& v, UInt32 x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// The preview as an uncompressed RGB TIFF of preview.width x preview.height pixels whose
// resolution spreads it over the picture's wPt x hPt points: each pixel the composited pixel at
// its place (nearest, as the image sections take theirs).
std::vector<UInt8> preview_tiff(canvas* doc, const EPSPreview& preview, long wPt, long hPt) {
    const UInt32 w = UInt32(preview.width), h = UInt32(preview.height);
    // The pixels start at a fixed offset: 8 bytes of header, 2 for the entry count, 12 entries of
    // 12 bytes and 4 for the next-directory link make 158. Three 16-bit sample depths bring it to
    // 164, and two 8-byte resolutions to 172 and 180. Adding an entry moves all of these offsets.
    const UInt32 data_at = 180, data_bytes = w * h * 3;
    std::vector<UInt8> t;
    t.reserve(data_at + data_bytes);
    t.insert(t.end(), {'I', 'I', 42, 0});
    put32(t, 8);
    struct Entry {
        UInt16 tag, type;
        UInt32 count, value;
    };
    enum : UInt16 { kShort = 3, kLong = 4, kRational = 5 };
    const Entry entries[] = {
        {256, kLong, 1, w},       {257, kLong, 1, h},       {258, kShort, 3, 158},
        {259, kShort, 1, 1},      {262, kShort, 1, 2},      {273, kLong, 1, data_at},
        {277, kShort, 1, 3},      {278, kLong, 1, h},       {279, kLong, 1, data_bytes},
        {282, kRational, 1, 164}, {283, kRational, 1, 172}, {296, kShort, 1, 2}};
    put16(t, UInt32(std::size(entries)));
    for (const Entry& e : entries) {
        put16(t, e.tag);
        put16(t, e.type);
        put32(t, e.count);
        put32(t, e.value);
    }
    // Zero ends the chain of directories; the values the entries point to follow at once, in
    // offset order.
    put32(t, 0);
    for (int i = 0; i < 3; ++i) put16(t, 8);
    // Pixels per inch: the preview's pixels over the picture's size in inches.
    put32(t, w * 72);
    // For 316 pixels over 612 points the pair is 22752/612, about 37 pixels per inch.
    put32(t, UInt32(wPt));
    put32(t, h * 72);
    put32(t, UInt32(hPt));
    std::vector<UInt32> row(size_t(doc->width));
    short last = -1;
    for (UInt32 py = 0; py < h; ++py) {
        const short y = short(std::min<long>(doc->height - 1, long(py) * doc->height / long(h)));
        if (y != last) pb_get_composited(doc, y, 0, doc->width, row.data(), false, false, true);
        last = y;
        for (UInt32 px = 0; px < w; ++px) {
            const UInt32 p =
                row[size_t(std::min<long>(doc->width - 1, long(px) * doc->width / long(w)))];
            t.insert(t.end(), {UInt8(p >> 16), UInt8(p >> 8), UInt8(p)});
        }
    }
    return t;
}

// Puts the preview after the PostScript of the main file and the binary header naming both in
// front of it. False when the file could not take them.
bool add_preview(FILE* f, long ps_end, const std::vector<UInt8>& tiff) {
    // The fields come to 4 + 6 * 4 + 2 = 30 bytes, and kEPSHeaderBytes must match, since that much
    // room was left at the front. With ps_end at 50030 the PostScript is listed as 50000 bytes
    // from offset 30, and the TIFF as starting at 50030.
    std::vector<UInt8> header{0xC5, 0xD0, 0xD3, 0xC6};
    put32(header, kEPSHeaderBytes);
    put32(header, UInt32(ps_end - kEPSHeaderBytes));
    put32(header, 0);
    put32(header, 0);
    put32(header, tiff.empty() ? 0 : UInt32(ps_end));
    put32(header, UInt32(tiff.size()));
    // All ones in the checksum field means that no checksum is given.
    put16(header, 0xFFFF);
    if (std::fseek(f, ps_end, SEEK_SET) != 0) return false;
    if (!tiff.empty() && std::fwrite(tiff.data(), 1, tiff.size(), f) != tiff.size()) return false;
    if (std::fseek(f, 0, SEEK_SET) != 0) return false;
    return std::fwrite(header.data(), 1, header.size(), f) == header.size();
}

void stop_alert(short n) {
    if (document_services().stop_alert) document_services().stop_alert(n);
}

}  // namespace

std::string eps_plate_name(const std::string& path, int plate) {
    Str255 suffix{};
    GetIndString(suffix, kPlateSuffixes, SInt16(plate));
    static const char* const fallback[4] = {".C", ".M", ".Y", ".K"};
    // The suffix is a Pascal string with its length in the first byte; an empty one selects the
    // built-in list. There the plate is clamped, so 0 gives .C and 9 gives .K.
    const std::string s = suffix[0] ? std::string(reinterpret_cast<const char*>(suffix + 1), suffix[0])
                                    : std::string(fallback[std::clamp(plate, 1, 4) - 1]);
    return path + s;
}

bool eps_preview_size(long wPt, long hPt, EPSPreview* out) {
    if (wPt <= 0 || hPt <= 0 || wPt > 32767 || hPt > 32767) return false;
    EPSPreview p;
    const long long bytes = (long long)wPt * (long long)hPt * 4;
    if (bytes > kPreviewBytes) {
        // numer is a reduction in hundredths, at least 100 because this branch needs bytes above
        // the budget. A page of 612 x 792 points takes 1938816 bytes, so numer is 194 and the
        // preview 316 x 409. Truncating numer and rounding the sides up can end slightly over the
        // budget, here at 516976 bytes.
        p.numer = long(100.0 / std::sqrt(double(kPreviewBytes) / double(bytes)));
        p.denom = 100;
        p.width = long(((long long)wPt * 100 + p.numer - 1) / p.numer);
        p.height = long(((long long)hPt * 100 + p.numer - 1) / p.numer);
    } else {
        p.width = wPt;
        p.height = hPt;
    }
    // Rows of four-byte pixels that fit one band, at least one and at most the whole height:
    // 128000 / (316 * 4) = 101.
    p.band_rows = std::max(1L, std::min(p.height, long(kBandBytes / std::max(1LL, (long long)p.width * 4))));
    *out = p;
    return true;
}

// Returns 0 when written, kEPSCancelled when the setup is declined, 1 for a failure before the
// plates are opened and -1 once opening them has begun. Plate names grow from plate_base, or from
// path when that is empty.
short create_EPS(canvas* doc, const std::string& path, const std::string& plate_base, bool ask) {
    const std::string& base = plate_base.empty() ? path : plate_base;
    if (!doc || doc->width <= 0 || doc->height <= 0) return 1;
    if (ask && eps_do_dialog && !eps_save_setup()) return kEPSCancelled;
    // Points per pixel, taking 72 per inch when the document has no positive resolution. At 300
    // per inch p is 0.24, so 2550 x 3300 pixels become 612 x 792 points.
    const double p = 72.0 / (doc->resolution > 0 ? doc->resolution : 72.0);
    const long wPt = long(doc->width * p + 0.5), hPt = long(doc->height * p + 0.5);
    // Capped at 1 so that a picture below 72 pixels per inch keeps its own pixels in the composite
    // and is not enlarged.
    const double c = std::min(1.0, p);
    const long prevW = eps_main_file_data ? long(doc->width * c) : 0, prevH = eps_main_file_data ? long(doc->height * c) : 0;
    EPSPreview preview;
    if (!eps_preview_size(wPt, hPt, &preview)) {
        stop_alert(kPrintMemoryAlert);
        return 1;
    }
    Str255 setting{};
    if (document_services().get_index_string) document_services().get_index_string(setting, 1, 190);
    // Nine bytes: the length byte 8 and the eight letters of the fallback name.
    if (!setting[0]) std::memcpy(setting, "\x08Standard", 9);
    // Once this succeeds, each way out below calls separation_terminate.
    if (!separation_setup(setting)) {
        if (!separation_setup_told()) stop_alert(kPrintMemoryAlert);
        return 1;
    }
    EPSFiles files;
    std::string names[5] = {path, eps_plate_name(base, 1), eps_plate_name(base, 2), eps_plate_name(base, 3),
                            eps_plate_name(base, 4)};
    auto remove_all = [&] {
        for (FILE*& f : files.f)
            if (f) {
                std::fclose(f);
                f = nullptr;
            }
        for (const std::string& n : names) unlink(n.c_str());
    };
    // The main file needs room for the plates' pixels, the preview and the composite it carries.
    const UInt64 area = UInt64(doc->width) * UInt64(doc->height);
    const UInt64 composite =
        eps_main_file_data ? UInt64(prevW) * UInt64(prevH) * (eps_main_file_color ? 4 : 1) : 0;
    // Four plates hold one byte per pixel each, or two digits per byte in hex, hence 4 or 8 bytes
    // for each picture pixel.
    const UInt64 estimate = area * (eps_hex_data ? 8 : 4) +
                            UInt64(preview.width) * UInt64(preview.height) * 4 + 4096 + composite;
    const size_t slash = path.rfind('/');
    if (!output_room_for(slash == std::string::npos ? std::string() : path.substr(0, slash + 1),
                         estimate)) {
        separation_terminate();
        return 1;
    }
    files.f[0] = std::fopen(names[0].c_str(), "w+b");
    if (!files.f[0]) {
        say_file_not_created(base);
        separation_terminate();
        return 1;
    }
    // Room for the binary header that names the PostScript and the preview.
    const char room[kEPSHeaderBytes] = {};
    if (std::fwrite(room, 1, sizeof room, files.f[0]) != sizeof room) files.failed = true;
    for (int i = 1; i <= 4; ++i) {
        files.f[i] = std::fopen(names[i].c_str(), "wb");
        if (!files.f[i]) {
            say_file_not_created(names[i]);
            separation_terminate();
            remove_all();
            return -1;
        }
    }
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char date[32], clock[16];
    std::strftime(date, sizeof date, "%x", &t);
    std::strftime(clock, sizeof clock, "%H:%M", &t);
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole name is used.
    const std::string title = ps_one_line(base.substr(base.rfind('/') + 1));
    // Shapes and text go in as the pixels of their temporary rasters.
    rasterize_all_shapes_temporary(doc, false);
    routeplain(files, 8, 72);
    routeplain(files, 8, 93);
    routef(files, 8, 74, title.c_str());
    routef(files, 8, 75, date, clock);
    routef(files, 8, 76, int(wPt), int(hPt));
    if (!eps_no_dotgain) routeplain(files, 8, 77);
    routeplain(files, 0, 78);
    routeplain(files, 1, 79);
    routeplain(files, 3, 80);
    routeplain(files, 2, 81);
    routeplain(files, 4, 82);
    // The main file names each plate file, without its folder, using texts 83 to 86.
    for (int i = 1; i <= 4; ++i) {
        const std::string plate = ps_one_line(names[i].substr(names[i].rfind('/') + 1));
        routef(files, 0, short(82 + i), plate.c_str());
    }
    routeplain(files, 8, 90);
    if (eps_hex_data) {
        routeplain(files, 8, 91);
    } else {
        // Text 92 goes to the files that will hold raw bytes and 91 to the others. The main file
        // holds raw bytes only when it carries the composite.
        routeplain(files, 0, eps_main_file_data ? 92 : 91);
        routeplain(files, 7, 92);
    }
    routeplain(files, 8, 87);
    // The plates get the picture pixel for pixel; the composite below uses the reduced size and
    // passes separated as false, which sends all of its text to the main file.
    short failed = write_eps_data(files, doc, doc->height, doc->width, wPt, hPt, false, true);
    if (!failed) {
        if (eps_main_file_data)
            failed = write_eps_data(files, doc, prevH, prevW, wPt, hPt, !eps_main_file_color, false);
        else
            routeplain(files, 0, 88);
    }
    separation_terminate();
    if (!failed && !files.failed) {
        std::vector<UInt8> tiff;
        try {
            tiff = preview_tiff(doc, preview, wPt, hPt);
        } catch (const std::bad_alloc&) {
            failed = 1;
        }
        // The position counts the header room too, so a value no larger than that means there is
        // no PostScript, or that ftell failed with -1.
        const long ps_end = std::ftell(files.f[0]);
        if (!failed && (ps_end <= kEPSHeaderBytes || !add_preview(files.f[0], ps_end, tiff)))
            files.failed = true;
    }
    // Released only now because the preview is composited from the document as well and needs the
    // temporary rasters.
    release_all_shapes_temporary(doc);
    for (FILE*& f : files.f) {
        // Flushing before the close brings out errors of writes still held in the buffer, while
        // the files can still be judged failed.
        if (std::fflush(f) != 0 || std::ferror(f)) files.failed = true;
        std::fclose(f);
        f = nullptr;
    }
    if (failed || files.failed) {
        // Only running out of memory raises an alert here; a write error is told by the return
        // value alone. The files are closed by now, so remove_all just deletes them.
        if (failed) stop_alert(kPrintMemoryAlert);
        remove_all();
        return -1;
    }
    return 0;
}
