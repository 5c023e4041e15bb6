/*
 * Moves pixels between a picture and a plug-in, one rectangular section at a time, through a host
 * strip of four interleaved bytes per pixel. A constructor picks the strategy (build, extract or
 * filter) by setting flags and filling the function pointers of sImageInfo, while sAppStruct
 * carries the databases, offsets and buffers that the steps share. The call before the plug-in
 * sets up databases and offsets, the call before the strip loop settles the mode and makes a new
 * picture when building, and then the strips can run. The call after the loop drops the strips,
 * hand-over passes the picture on, and the destructor releases whatever is left.
 */
#include "plugins/host/PSImageStrips.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVErrors.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "plugins/host/PSPixelCopy.h"

namespace {

constexpr int32_t kNoMemory = -108;
constexpr int32_t kPSStripNotSupported = int32_t(0x80010006u);

int32_t positions(const sEntireImageInfo& i) {
    // The larger of the two counts, so a 32-bit pixel with 3 planes has 4 positions. 16 is the
    // length of the codes array.
    return std::min(16, std::max(i.bits_per_pixel / 8, i.planes));
}

void free_handle(Handle& h) {
    if (h) DisposeHandle(h);
    h = nullptr;
}

// A locked block of bytes, after asking the tile pool to make room for it; null when short.
Handle new_locked(int64_t bytes) {
    if (bytes < 0 || bytes > (int64_t(1) << 31) - 1) return nullptr;
    // The result is not tested: room in the pool is a request, and NewHandle below decides whether
    // the memory is there.
    RIP_memory_prep(UInt64(bytes) + UInt64(std::max<long>(RIP_GetDesiredFreeMem(), 0)));
    Handle h = NewHandle(Size(bytes));
    // Locked because callers keep the raw address in a strip's data field across later
    // allocations, which could otherwise move the block.
    if (h) HLock(h);
    return h;
}

// The picture that holds a database, for its position and size.
const picture* owner_of(const picture_database* db) { return db ? db->owner : nullptr; }

// A database without an owning picture is taken to be as large as the host image.
int32_t db_width(const picture_database* db, const sEntireImageInfo& host) {
    const picture* p = owner_of(db);
    return p ? p->width : host.width;
}
int32_t db_height(const picture_database* db, const sEntireImageInfo& host) {
    const picture* p = owner_of(db);
    return p ? p->height : host.height;
}

// The procedures every strategy has.
void common_procedures(sImageInfo& info) {
    info.last_call_before_plugin = PSPI__LastCallBefore_Plugin;
    info.last_call_before_strip_loop = PSPI__LastCallBeforeStripLoop;
    info.read_or_write_strip = PSPI__ReadOrWriteStrip;
    info.first_call_after_strip_loop = PSPI__FirstCallAfterStripLoop;
    info.destructor = PSPI__Destructor;
}

void setup(sImageInfo& info, sAppStruct& state) {
    // Only the address is kept, so the state must live at least as long as the info.
    info.state = &state;
    // The resource file and port current at this moment are what PSPI__Destructor puts back.
    state.application_resource_file = CurResFile();
    GetPort(&state.saved_port);
    for (int i = 0; i < 3; ++i) {
        // Buffers left from an earlier run with the same state are released before the strips
        // start afresh.
        free_handle(state.plugin_buffers[i]);
        state.plugin_row_bytes[i] = state.plugin_rows[i] = 0;
        reset_host_strip(state.host_strips[i]);
        state.host_strips[i].index = i;
    }
}

// The host strip of the plug-in side's index holds width x height pixels.
int32_t AllocateStrip_ToOrFrom_Image(sImageInfo* info) {
    sAppStruct& s = *info->state;
    const int32_t index = info->plugin.index;
    sEntireImageInfo& strip = s.host_strips[index];
    const int32_t width = info->plugin.section.right - info->plugin.section.left;
    const int32_t height = info->plugin.section.bottom - info->plugin.section.top;
    // Four bytes a pixel: a section of 100 by 50 needs 20000 bytes.
    const int64_t bytes = int64_t(width) * height * 4;
    // The size must match exactly. A section of another shape but the same area, such as 50 by
    // 100, reuses the block, which is why width, height and row bytes are all set again at the
    // end.
    if (s.host_buffers[index] && GetHandleSize(s.host_buffers[index]) != bytes) {
        free_handle(s.host_buffers[index]);
        reset_host_strip(strip);
        strip.index = index;
    }
    // A strip prepared for another mode gives up its buffer too, so its old pixels cannot pass for
    // current ones.
    if (strip.mode != s.mode_planes) {
        reset_host_strip(strip);
        strip.index = index;
        free_handle(s.host_buffers[index]);
    }
    if (!s.host_buffers[index]) {
        s.host_buffers[index] = new_locked(bytes);
        if (!s.host_buffers[index]) return kNoMemory;
    }
    strip.data = reinterpret_cast<uint8_t*>(*s.host_buffers[index]);
    strip.data_bytes = GetHandleSize(s.host_buffers[index]);
    strip.width = width;
    strip.height = height;
    strip.row_bytes = width * 4;
    return 0;
}

int32_t GetRectangleFromImage_Into_ImageStrip(sImageInfo* info) {
    sAppStruct& s = *info->state;
    sEntireImageInfo& strip = s.host_strips[info->plugin.index];
    const sSectionInfo& want = info->plugin.section;
    // The strip doubles as a cache of one section: the same rectangle asked for again is served
    // without a read, including pixels written through it in between. The cache ends when the
    // section changes or free_host_strips runs.
    if (strip.data && strip.section.top == want.top && strip.section.left == want.left &&
        strip.section.bottom == want.bottom && strip.section.right == want.right)
        return 0;
    if (int32_t err = AllocateStrip_ToOrFrom_Image(info)) return err;
    // Set before the read, because GetOrPutDataFromOrToImageStrip takes the rectangle from the
    // strip and not from the plug-in's side.
    strip.section = want;
    if (int32_t err = GetOrPutDataFromOrToImageStrip(info, false)) {
        // After a failed read the section is emptied, so that the next request does not mistake
        // the half-filled strip for a cached one.
        strip.section = {};
        return err;
    }
    return 0;
}

int32_t AllocateStripHandle_For_piStrip_data(sImageInfo* info) {
    sAppStruct& s = *info->state;
    // When the host lends no buffers, the module must have supplied its own address already.
    if (!s.host_lends_buffers) return info->plugin.data ? 0 : kKVErrGeneric;
    const int32_t index = info->plugin.index;
    const sEntireImageInfo& side = info->plugin;
    const int32_t rows = side.section.bottom - side.section.top;
    const int32_t columns = side.section.right - side.section.left;
    // The reach computed below assumes steps that go forward; a negative one would make it too
    // small.
    if (side.row_bytes <= 0 || side.column_bytes < 0 || side.plane_bytes < 0) return kKVErrGeneric;
    // Every byte the copy reaches, planar sides' later planes included.
    const int64_t bytes = int64_t(rows - 1) * side.row_bytes +
                          int64_t(columns - 1) * side.column_bytes +
                          int64_t(std::max(positions(side), 1) - 1) * side.plane_bytes + 1;
    // For 10 rows of 20 columns in 3 planes, separate planes (row 20, column 1, plane 200) reach
    // 180 + 19 + 400 + 1 = 600 bytes, and interleaved ones (row 60, column 3, plane 1) reach 540 +
    // 57 + 2 + 1 = 600 as well.
    if (bytes > (int64_t(1) << 31) - 1) return kNoMemory;
    // Here a larger buffer will do, unlike the host strip's, so the smaller sections at an image's
    // edges reuse the block.
    if (!s.plugin_buffers[index] || GetHandleSize(s.plugin_buffers[index]) < bytes) {
        free_handle(s.plugin_buffers[index]);
        // The reach ends at the last pixel; taking whole rows instead includes the padding of the
        // last row.
        s.plugin_buffers[index] =
            new_locked(std::max<int64_t>(bytes, int64_t(side.row_bytes) * rows));
        if (!s.plugin_buffers[index]) return kNoMemory;
        s.plugin_row_bytes[index] = side.row_bytes;
        s.plugin_rows[index] = rows;
    }
    info->plugin.data = reinterpret_cast<uint8_t*>(*s.plugin_buffers[index]);
    info->plugin.data_bytes = GetHandleSize(s.plugin_buffers[index]);
    return 0;
}

void free_host_strips(sAppStruct& s) {
    for (int i = 0; i < 3; ++i) {
        free_handle(s.host_buffers[i]);
        // Strip and buffer go together: a strip left with its old data address and section would
        // pass the cache test and be read after the free.
        reset_host_strip(s.host_strips[i]);
        s.host_strips[i].index = i;
    }
}

}  // namespace

sAppStruct::sAppStruct() {
    // The index ties a strip to its buffers, database and offsets, and reset_host_strip carries it
    // over.
    for (int i = 0; i < 3; ++i) host_strips[i].index = i;
}

ps_strip_services& ps_strip_services_installed() {
    static ps_strip_services services;
    return services;
}

void Set_colorCodes_To_Unity(sEntireImageInfo& i) {
    for (int16_t p = 0; p < 16; ++p) i.codes[p] = p;
}
namespace {
// Sets the first four positions and leaves the other twelve as they are.
void set_codes(sEntireImageInfo& i, int16_t a, int16_t b, int16_t c, int16_t d) {
    i.codes[0] = a;
    i.codes[1] = b;
    i.codes[2] = c;
    i.codes[3] = d;
}
}  // namespace
// A code names the plane stored at each position: 0 red, 1 green, 2 blue, 3 transparency. BGRA
// therefore begins with 2, and ARGB begins with 3.
void Set_colorCodes_To_RGBA(sEntireImageInfo& i) { set_codes(i, 0, 1, 2, 3); }
void Set_colorCodes_To_BGRA(sEntireImageInfo& i) { set_codes(i, 2, 1, 0, 3); }
void Set_colorCodes_To_ARGB(sEntireImageInfo& i) { set_codes(i, 3, 0, 1, 2); }
void Set_colorCodes_To_piPBvalues(const int16_t* plane_map, sEntireImageInfo& i) {
    // Copies 16 entries, so the map must be that long; a null map keeps the present codes.
    if (plane_map) std::copy(plane_map, plane_map + 16, i.codes);
}

namespace {
// RGB in four interleaved planes of 8 bits.
void interleaved_rgb32(sEntireImageInfo& i) {
    i.mode = 3;
    i.depth = 8;
    // One byte on is the next plane and four bytes on the next pixel.
    i.plane_bytes = 1;
    i.bits_per_pixel = 32;
    i.column_bytes = 4;
    i.planes = 4;
}
}  // namespace

// Puts the strip back to its defaults, keeping just its index. The data address is dropped without
// a free, because the block belongs to the host_buffers entry of the same index. The ARGB order is
// the one GetOrPutDataFromOrToImageStrip reads and writes.
void reset_host_strip(sEntireImageInfo& i) {
    const int32_t index = i.index;
    i = sEntireImageInfo{};
    i.index = index;
    interleaved_rgb32(i);
    Set_colorCodes_To_ARGB(i);
}

void Initialize_ImageInfo_For_AppImage(sEntireImageInfo& i) {
    interleaved_rgb32(i);
    Set_colorCodes_To_Unity(i);
}

double GethDPI_From_sEntireImageInfo(const sEntireImageInfo& i) {
    // Resolutions are 16.16 fixed point: 19660800 / 65536 is 300. A resolution that was not set,
    // 0, counts as 72.
    return i.h_resolution ? i.h_resolution / 65536.0 : 72.0;
}
double GetvDPI_From_sEntireImageInfo(const sEntireImageInfo& i) {
    return i.v_resolution ? i.v_resolution / 65536.0 : 72.0;
}

void clear_ImageInfo(sImageInfo& info) {
    info.last_call_before_plugin = [](sImageInfo*) { return int32_t(0); };
    info.last_call_before_strip_loop = [](sImageInfo*) { return int32_t(0); };
    info.read_or_write_strip = [](sImageInfo*) { return int32_t(0); };
    info.save_and_start_new_image = [](sImageInfo*) { return int32_t(0); };
    info.hand_over_image = [](sImageInfo*, canvas** out) {
        if (out) *out = nullptr;
        return int32_t(0);
    };
}

// Strips go from the plug-in into a picture that does not exist yet; PSPI__LastCallBeforeStripLoop
// makes it once the size is known. The host lends no buffer, so the module's data address has to
// be set before each strip.
void Build_Image_FromStrips__Constructor(sImageInfo& info, sAppStruct& state) {
    setup(info, state);
    info.to_plugin = 0;
    info.plugin.index = info.host.index = kStripOutput;
    info.filter_mode = 0;
    info.build_mode = 1;
    state.host_lends_buffers = 0;
    state.read_composite = 0;
    info.last_image = 1;
    info.image_count = -1;
    common_procedures(info);
    info.save_and_start_new_image = Build_Image_FromStrips__SaveCurrentImageAndStartNewImage;
    info.hand_over_image = PSPI__HandOverImage;
}

namespace {
void extract(sImageInfo& info, sAppStruct& state, bool lends) {
    setup(info, state);
    info.to_plugin = 1;
    info.plugin.index = info.host.index = kStripInput;
    info.filter_mode = 0;
    info.build_mode = 0;
    state.host_lends_buffers = lends;
    // An address left from before must not be used when the host lends the buffer. When it does
    // not, the address is the module's own and is kept.
    if (lends) info.plugin.data = nullptr;
    // Extracted strips show the document's composite, not just the source database.
    state.read_composite = 1;
    common_procedures(info);
}
}  // namespace

void ExtractStrips_FromImage__ConstructoR(sImageInfo& info, sAppStruct& state) {
    extract(info, state, true);
}
void ExtractStripsToExternalBuffer_FromImage__ConstructoR(sImageInfo& info, sAppStruct& state) {
    extract(info, state, false);
}

// Strips run both ways here, so the direction and the strip index are not set: the caller must
// choose to_plugin and plugin.index for each strip.
void FilterStrips_FromImage__ConstructoR(sImageInfo& info, sAppStruct& state) {
    setup(info, state);
    info.filter_mode = 1;
    info.build_mode = 0;
    state.host_lends_buffers = 1;
    state.read_composite = 0;
    info.has_mask = 0;
    common_procedures(info);
    info.hand_over_image = PSPI__HandOverImage;
}

int32_t PSPI__LastCallBefore_Plugin(sImageInfo* info) {
    if (!info || !info->state) return kKVErrGeneric;
    sAppStruct& s = *info->state;
    // When building there is no picture yet to take databases or a size from.
    if (info->build_mode) return 0;
    s.databases[kStripInput] = s.source;
    s.databases[kStripOutput] = s.target;
    // Mask strips come from the source too; the filter command applies the selection itself.
    s.databases[kStripMask] = s.source;
    for (int i = 0; i < 3; ++i) {
        // A filter uses the target's position for all three strips, so input, output and mask line
        // up. Otherwise just the strip in use gets its own picture's position, and the others stay
        // at 0.
        const picture* p = info->filter_mode       ? owner_of(s.target)
                           : i == info->host.index ? owner_of(s.databases[i])
                                                   : nullptr;
        // An offset turns image coordinates into database ones. For a picture at origin 10 it is
        // -10, so image column 10 is column 0 of its database.
        s.column_offsets[i] = p ? -p->origin_h : 0;
        s.row_offsets[i] = p ? -p->origin_v : 0;
    }
    const picture* owner = owner_of(s.source);
    if (owner) {
        info->host.width = owner->width;
        info->host.height = owner->height;
    }
    info->host.depth = 8;
    info->host.bits_per_pixel = 32;
    info->host.mode = 3;
    if (s.document) {
        // Stored in 16.16 fixed point: 300 dots per inch becomes 19660800.
        info->host.h_resolution = int32_t(double(s.document->resolution) * 65536.0);
        info->host.v_resolution = info->host.h_resolution;
    }
    return 0;
}

int32_t PSPI__LastCallBeforeStripLoop(sImageInfo* info) {
    if (!info || !info->state) return kKVErrGeneric;
    sAppStruct& s = *info->state;
    if (s.read_composite && ps_strip_services_installed().start_composite)
        ps_strip_services_installed().start_composite();
    if (info->build_mode) {
        const std::string name = ps_strip_services_installed().built_picture_name
                                     ? ps_strip_services_installed().built_picture_name()
                                     : std::string("Untitled");
        // An image without a positive width and height ends in the same error as a picture that
        // could not be made.
        canvas* made = info->host.width > 0 && info->host.height > 0
                           ? make_picture(short(info->host.height), short(info->host.width),
                                          TKVStringUTF8(name.c_str()), 0xFFFFFF, false)
                           : nullptr;
        if (!made) return kNoMemory;
        // Marks the picture as this run's own. Until it is handed over, a failure disposes of it;
        // a document that was already there does not carry the mark and is left alone.
        s.image_created = 1;
        s.document = made;
        s.databases[info->host.index] = &made->pd;
        s.column_offsets[info->host.index] = -made->origin_h;
        s.row_offsets[info->host.index] = -made->origin_v;
        info->plugin.planes = 4;
    }
    // Only mode 3 goes on. When building, the picture already exists by the time another mode is
    // refused, so the caller must still run the call after the loop or the destructor to dispose
    // of it.
    switch (info->plugin.mode) {
        case 3:
            s.mode_planes = 3;
            return 0;
        case 0:
        case 1:
            s.mode_planes = 1;
            return kPSStripNotSupported;
        case 4:
            s.mode_planes = 4;
            return kPSStripNotSupported;
        default:
            return kPSStripNotSupported;
    }
}

int32_t PSPI__ReadOrWriteStrip(sImageInfo* info) {
    if (!info || !info->state) return kKVErrGeneric;
    sAppStruct& s = *info->state;
    const sSectionInfo& section = info->plugin.section;
    const int32_t rows = section.bottom - section.top, columns = section.right - section.left;
    // An empty section is a successful strip of nothing.
    if (rows <= 0 || columns <= 0) return 0;
    const int32_t index = info->plugin.index;
    if (index < 0 || index > 2) return kKVErrGeneric;
    // Both sides are addressed from their own first pixel, so the copy uses a rectangle at 0, 0
    // and not the section's place in the image.
    const sSectionInfo whole{0, 0, rows, columns};
    sEntireImageInfo& strip = s.host_strips[index];
    if (info->to_plugin) {
        if (int32_t err = GetRectangleFromImage_Into_ImageStrip(info)) return err;
        if (int32_t err = AllocateStripHandle_For_piStrip_data(info)) return err;
        // A copy, so that the strip's width and height do not overwrite the plug-in's own. It is
        // taken after the buffer call, which may have set the data address.
        sEntireImageInfo side = info->plugin;
        side.width = columns;
        side.height = rows;
        return CopyPixelsRect(strip, whole, side, whole, info->planes);
    }
    // What the plug-in hands back must lie within its buffer before anything is read.
    if (!info->plugin.data || !PSImageFitsItsBuffer(info->plugin, rows, columns))
        return kKVErrGeneric;
    // Planes the request leaves out keep their values: the strip is read first. A request of
    // red, green and blue alone from a three-plane side leaves transparency out too.
    bool all_planes = true;
    for (int16_t code : {kPlaneTransparency, kPlaneRed, kPlaneGreen, kPlaneBlue})
        all_planes =
            all_planes &&
            std::find(info->planes.codes,
                      info->planes.codes + std::clamp<int16_t>(info->planes.count, 0, 16),
                      code) != info->planes.codes + std::clamp<int16_t>(info->planes.count, 0, 16);
    // A request for red alone must not disturb the other three planes, so the present pixels are
    // fetched into the strip and the copy replaces just the red. When all four planes are
    // replaced, the strip is only allocated and its old content does not matter.
    if (info->planes.count < info->plugin.planes || !all_planes) {
        if (int32_t err = GetRectangleFromImage_Into_ImageStrip(info)) return err;
    } else if (int32_t err = AllocateStrip_ToOrFrom_Image(info)) {
        return err;
    }
    // A strip that was only allocated has no section yet, and the write below takes its rectangle
    // from here.
    strip.section = section;
    if (!info->plugin.data) return kKVErrGeneric;
    sEntireImageInfo side = info->plugin;
    side.width = columns;
    side.height = rows;
    if (int32_t err = CopyPixelsRect(side, whole, strip, whole, info->planes)) return err;
    return GetOrPutDataFromOrToImageStrip(info, true);
}

// Moves the host strip's section to the database (put) or from it. Sections may extend past the
// image or the database: a put drops the outside part, and a get fills it. One row at a time
// passes through an array of 32-bit words.
int32_t GetOrPutDataFromOrToImageStrip(sImageInfo* info, bool put) {
    sAppStruct& s = *info->state;
    const int32_t index = info->plugin.index;
    sEntireImageInfo& strip = s.host_strips[index];
    picture_database* dbh = s.databases[index];
    IPictureDatabase* db = dbh && dbh->valid() ? dbh->get() : nullptr;
    // The composite is for reading only; a put needs a valid database and fails without one.
    const bool composite = !put && s.read_composite && s.document;
    if (index != kStripMask && (s.mode_planes != 3 || strip.column_bytes != 4)) return -1;
    if (!db && !composite) return -1;
    if (!strip.data) return kKVErrGeneric;
    const sSectionInfo& sec = strip.section;
    const int32_t rows = sec.bottom - sec.top, columns = sec.right - sec.left;
    if (rows <= 0 || columns <= 0) return 0;
    const int32_t roff = s.row_offsets[index], coff = s.column_offsets[index];
    // What the database itself holds, in image coordinates.
    const int32_t db_left = -coff, db_top = -roff;
    const int32_t db_right = db_left + (composite ? info->host.width : db_width(dbh, info->host));
    const int32_t db_bottom = db_top + (composite ? info->host.height : db_height(dbh, info->host));

    if (put) {
        // Clips to the section, the image and the database at once. With a section from -5 and a
        // database from 0, first is 0 and the source pointer skips 5 pixels, 20 bytes, of each
        // row.
        const int32_t first = std::max({sec.left, 0, db_left});
        const int32_t end = std::min({sec.right, info->host.width, db_right});
        // No overlap is not an error: there is nothing to store.
        if (end <= first) return 0;
        std::vector<UInt32> words;
        try {
            words.resize(size_t(end - first));
        } catch (const std::bad_alloc&) {
            return kNoMemory;
        }
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t row = sec.top + i;
            if (row < 0 || row >= info->host.height || row < db_top || row >= db_bottom) continue;
            const uint8_t* p =
                strip.data + int64_t(i) * strip.row_bytes + int64_t(first - sec.left) * 4;
            // The first byte is complemented on its way in, so 255 in the strip is stored as 0 in
            // the word's top byte. The get below reverses this.
            for (int32_t x = 0; x < end - first; ++x, p += 4)
                words[size_t(x)] =
                    UInt32(uint8_t(~p[0])) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
            RIP_pb_put(db, short(row + roff), short(first + coff), short(end - first),
                       words.data());
        }
        return 0;
    }

    const uint8_t fill = uint8_t(strip.fill == -1 ? 0 : strip.fill);
    std::vector<UInt32> words(static_cast<size_t>(columns));
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t row = sec.top + i;
        uint8_t* out = strip.data + int64_t(i) * strip.row_bytes;
        // Filled with the complement because the loop at the end of each row complements again.
        // With fill 0, pixels outside the database end as 0 in the first byte and 255 in the
        // colours; in a mask strip all four bytes end as 0.
        std::memset(out, uint8_t(~fill), size_t(columns) * 4);
        const int32_t first = std::max(sec.left, db_left), end = std::min(sec.right, db_right);
        if (row >= db_top && row < db_bottom && end > first) {
            const int32_t n = end - first;
            // The composite is addressed in image coordinates, without the offsets that the two
            // database reads below add. The output strip skips the saved state and reads the
            // database itself, so planes kept during a write are the current ones.
            if (composite) {
                if (ps_strip_services_installed().read_composite)
                    ps_strip_services_installed().read_composite(s.document, row, first, n,
                                                                 words.data());
                else if (s.document->pd.valid())
                    RIP_pb_get(s.document->pd, short(row), short(first), short(n), words.data());
            } else if (index != kStripOutput && s.saved && s.saved->valid()) {
                (*s.saved)->pb_get_combined(db, short(row + roff), short(first + coff), short(n),
                                            words.data());
            } else {
                RIP_pb_get_extended(db, short(row + roff), short(first + coff), short(n),
                                    words.data());
            }
            uint8_t* p = out + int64_t(first - sec.left) * 4;
            // The words are taken apart by shifts, so the byte order in the strip does not depend
            // on the processor's.
            for (int32_t x = 0; x < n; ++x, p += 4) {
                const UInt32 v = words[size_t(x)];
                p[0] = uint8_t(v >> 24);
                p[1] = uint8_t(v >> 16);
                p[2] = uint8_t(v >> 8);
                p[3] = uint8_t(v);
            }
        }
        // Covers the whole row, fill included. A mask has its colour bytes complemented too, so a
        // black mask pixel, 0, reaches the plug-in as 255.
        for (int32_t x = 0; x < columns; ++x) {
            uint8_t* p = out + int64_t(x) * 4;
            p[0] = uint8_t(~p[0]);
            if (index == kStripMask)
                for (int b = 1; b < 4; ++b) p[b] = uint8_t(~p[b]);
        }
    }
    return 0;
}

int32_t PSPI__FirstCallAfterStripLoop(sImageInfo* info, int32_t status) {
    if (!info || !info->state) return status;
    sAppStruct& s = *info->state;
    free_host_strips(s);
    // On failure the run's own picture goes as well. The image_created test protects a document
    // that this run did not make.
    if (status != 0 && (info->build_mode || info->filter_mode) && s.image_created && s.document) {
        dispose_picture(s.document);
        s.document = nullptr;
        s.image_created = 0;
    }
    // The lent buffer itself stays for the next loop and is freed by the destructor; only the
    // address is withdrawn, and the next strip to the plug-in sets it again.
    if (s.host_lends_buffers) info->plugin.data = nullptr;
    // The status passes through unchanged, so a caller can return this call's result directly.
    return status;
}

int32_t Build_Image_FromStrips__SaveCurrentImageAndStartNewImage(sImageInfo* info) {
    if (!info || !info->state || !info->build_mode) return kKVErrGeneric;
    sAppStruct& s = *info->state;
    // Only a built image is saved; without a window to open it in, it would have no owner.
    if (!s.image_created || !s.document || !ps_strip_services_installed().open_document_window)
        return kKVErrGeneric;
    canvas* shown = nullptr;
    // Hand-over clears the state's document and its mark, which lets the next strip-loop
    // preparation make a new picture without touching this one.
    if (int32_t err = PSPI__HandOverImage(info, &shown)) return err;
    // The next image's picture is made when its strips start.
    s.databases[info->host.index] = nullptr;
    return 0;
}

int32_t PSPI__HandOverImage(sImageInfo* info, canvas** out) {
    if (out) *out = nullptr;
    if (!info || !info->state) return kKVErrGeneric;
    sAppStruct& s = *info->state;
    if (info->build_mode && s.image_created && s.document) {
        if (ps_strip_services_installed().open_document_window &&
            !ps_strip_services_installed().open_document_window(s.document)) {
            // A picture whose window could not be opened has no other owner, so it is disposed of
            // here, and the output stays null.
            dispose_picture(s.document);
            s.document = nullptr;
            s.image_created = 0;
            return -1;
        }
        // The user's new picture: on the new pictures' paper, and changed, so that closing it
        // asks to save it.
        if (ps_strip_services_installed().new_picture_paper_color)
            s.document->paper_color = ps_strip_services_installed().new_picture_paper_color();
        s.document->changed = true;
        // From here the picture is no longer this run's, and the later cleanup must not dispose of
        // it.
        s.image_created = 0;
    }
    if (out) *out = s.document;
    // The state gives up its pointer as the caller receives it, for a filter's document as much as
    // for a built one.
    s.document = nullptr;
    return 0;
}

int32_t PSPI__Destructor(sImageInfo* info) {
    if (!info || !info->state) return 0;
    sAppStruct& s = *info->state;
    // Passing an error makes this dispose of a picture that was made but not handed over. After a
    // successful hand-over the mark is 0 and just the strips are freed.
    PSPI__FirstCallAfterStripLoop(info, kKVErrGeneric);
    free_host_strips(s);
    for (int i = 0; i < 3; ++i) {
        free_handle(s.plugin_buffers[i]);
        s.plugin_row_bytes[i] = s.plugin_rows[i] = 0;
    }
    s.databases[0] = s.databases[1] = nullptr;
    // Undoes what setup saved, so a constructor must have run on this state first.
    UseResFile(s.application_resource_file);
    SetPort(s.saved_port);
    return 0;
}
