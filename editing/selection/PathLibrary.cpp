/*
 * Reads, measures, scales and draws path data held in resources, and keeps one resource file open
 * as the current library. The open file, its path and the chosen item are shared variables, reset
 * together when a library is opened or closed. stored_paths turns stored bytes into a queue of
 * polygons; bounds and crossings are worked out from that queue, scaling from the queue or
 * straight from a point array, and the preview drawing is built on these three. Item lookups and
 * changes run inside in_file, so helpers such as add_item and make_preview act on whatever file is
 * current when they are called.
 */
#include "editing/selection/PathLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/PackedFrisket.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/ByteOrder.h"
#include "scripts/tokens/ScriptTokens.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"

namespace {

PathLibraryServices gServices;
short gFile = -1;
std::string gPath;
short gCurrentItem = 0;
std::string gCurrentName;

// The limit stands in the scanning loop's own condition, so once 50 are found the remaining
// segments and polygons add nothing. It is even, so a full list still pairs up into spans.
constexpr size_t kMaxCrossings = 50;
constexpr UInt32 kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// A stored point array holds whole points, at least a segment's worth.
bool point_array(const std::vector<UInt8>& d) {
    return d.size() >= 16 && d.size() % 8 == 0 && !(d.size() >= 4 && ReadBigEndian32(d.data()) == kPackedFrisketCode);
}
bool packed(const std::vector<UInt8>& d) { return d.size() >= 8 && ReadBigEndian32(d.data()) == kPackedFrisketCode; }

BPoint point_at(const std::vector<UInt8>& d, size_t i) {
    return {SInt32(ReadBigEndian32(d.data() + 8 * i)), SInt32(ReadBigEndian32(d.data() + 8 * i + 4))};
}

// Every polygon of the list (holes and members too), each given to the visitor.
template <typename F>
void each_polygon(queue* paths, F&& visit) {
    for (queue* q = paths->next; q && q != paths; q = q->next) {
        frisket* f = frisket_of(q);
        // The visitor gets one point more than point_count, the closing one, so the handle must
        // hold that many before it is read. A path that fails this test is passed over, but its
        // holes are still visited.
        if (!f->group && frisket_points(f) && f->point_count > 0 &&
            GetHandleSize(f->points) >= Size(f->point_count + 1) * Size(sizeof(BPoint)))
            visit(frisket_points(f), size_t(f->point_count) + 1);
        each_polygon(&f->holes, visit);
    }
}

void flatten_all(queue* paths) {
    for (queue* q = paths->next; q && q != paths; q = q->next) {
        frisket* f = frisket_of(q);
        // A path without usable points, or whose points are still control points, is made a
        // polygon here, because each_polygon reads points as corners. A group is not converted
        // itself, but its members hang in its holes list and are reached below.
        if (!f->group && (!frisket_points(f) || f->point_count < 1 || (f->flags & kFrisketControlPoints)))
            bezier_to_frisket(f);
        flatten_all(&f->holes);
    }
}

// The items' data in its stored form: the Resource Manager's copy converted.
bool loaded_data(Handle h, std::vector<UInt8>& data) {
    if (!h || !*h) return false;
    const Size n = GetHandleSize(h);
    if (n < 0 || AllocationRefused("path item data")) return false;
    try {
        data.assign(reinterpret_cast<const UInt8*>(*h), reinterpret_cast<const UInt8*>(*h) + n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (gServices.to_stored_form && !data.empty())
        gServices.to_stored_form(kPathItemType, data.data(), UInt32(data.size()));
    return true;
}

// A handle of stored data in the form the Resource Manager takes.
Handle native_handle(OSType type, const void* bytes, size_t size) {
    Handle h = NewHandle(Size(size));
    if (!h) return nullptr;
    if (size) std::memcpy(*h, bytes, size);
    if (gServices.to_native_form && size) gServices.to_native_form(type, *h, UInt32(size));
    return h;
}

std::string name_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
void pascal(const std::string& s, Str255 out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

// A resource's id and name.
path_item info_of(Handle h) {
    ResID id = 0;
    ResType type = 0;
    Str255 name{};
    GetResInfo(h, &id, &type, name);
    return {short(id), name_of(name)};
}

// The preview resource: its frame (0, 0, side, side), then the pixels row by row, in memory's
// byte order.
std::vector<UInt8> preview_bytes(const std::vector<UInt32>& pixels, short side) {
    std::vector<UInt8> out(8 + 4 * pixels.size());
    const SInt16 frame[4] = {0, 0, side, side};
    std::memcpy(out.data(), frame, 8);
    std::memcpy(out.data() + 8, pixels.data(), 4 * pixels.size());
    return out;
}

// Replaces the preview of this id in the file current now. The drawing's result is not looked at:
// refused data gives an all-white square, which still counts as a preview, so friskets_to_fspi
// does not make it anew while its name matches.
void make_preview(short id, const std::string& name, const std::vector<UInt8>& data) {
    std::vector<UInt32> pixels;
    render_stored_paths(data, kPathPreviewSide, pixels);
    Str255 pname;
    pascal(name, pname);
    if (Handle old = Get1Resource(kPathPreviewType, id)) RemoveResource(old);
    const std::vector<UInt8> bytes = preview_bytes(pixels, kPathPreviewSide);
    Handle h = NewHandle(Size(bytes.size()));
    if (!h) return;
    std::memcpy(*h, bytes.data(), bytes.size());
    AddResource(h, kPathPreviewType, id, pname);
    // Until AddResource succeeds the handle is ours to dispose of. Afterwards it belongs to the
    // resource file and is let go with ReleaseResource, once WriteResource has stored it.
    if (ResError() != noErr) {
        DisposeHandle(h);
        return;
    }
    WriteResource(h);
    ReleaseResource(h);
}

// Runs with the file current, the current file restored afterwards.
template <typename F>
auto in_file(short file, F&& f) {
    const short saved = CurResFile();
    UseResFile(file);
    // The result is held while the earlier file is put back, so the work passed in must return a
    // value; friskets_to_fspi returns a 0 for this reason alone.
    auto r = f();
    UseResFile(saved);
    return r;
}

void items_changed() {
    if (gServices.items_changed) gServices.items_changed();
}

// Adds the stored data as an item of the file current now, with an id of 1024 or more; the id,
// or 0.
short add_item(const std::string& name, const std::vector<UInt8>& data) {
    Str255 pname;
    pascal(name, pname);
    // Ids below 1024 are left to the program's own items.
    short id = 0;
    // With loading off, the probes below look only at the resource map and read no data from disk.
    // An early return between the two SetResLoad calls would leave loading off for later callers.
    SetResLoad(false);
    // The counter is an int because a short could not pass 0x7FFF to end the loop. An id must be
    // free under both types, since the preview takes the item's id.
    for (int candidate = 1024; candidate <= 0x7FFF && !id; ++candidate)
        if (!Get1Resource(kPathItemType, short(candidate)) && !Get1Resource(kPathPreviewType, short(candidate)))
            id = short(candidate);
    SetResLoad(true);
    if (!id) return 0;
    Handle h = native_handle(kPathItemType, data.data(), data.size());
    if (!h) return 0;
    AddResource(h, kPathItemType, id, pname);
    if (ResError() != noErr) {
        DisposeHandle(h);
        return 0;
    }
    WriteResource(h);
    ReleaseResource(h);
    make_preview(id, name, data);
    UpdateResFile(CurResFile());
    return id;
}

// The file at a full path as the file routines name it; false for a path they cannot hold.
bool spec_of(const std::string& path, FSSpec& spec) {
    const size_t slash = path.rfind('/');
    // For "/a/b/lib" the last slash is at 4: the folder becomes "/a/b" and the name "lib". A path
    // without a slash or with nothing after it is refused, as is a folder that would leave no room
    // for its ending zero.
    if (slash == std::string::npos || slash + 1 >= path.size() || path.size() - slash - 1 > 255 ||
        slash + 1 > sizeof spec.parentPath)
        return false;
    spec = FSSpec{};
    std::memcpy(spec.parentPath, path.data(), slash);
    spec.parentPath[slash] = 0;
    pascal(path.substr(slash + 1), spec.name);
    return true;
}

short open_file(const std::string& path, SInt8 permission) {
    FSSpec spec;
    if (!spec_of(path, spec)) return -1;
    return FSpOpenResFile(&spec, permission);
}

bool safe_library_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
           name.size() < 200;
}

}  // namespace

void install_path_library_services(const PathLibraryServices* services) {
    gServices = services ? *services : PathLibraryServices{};
}

bool stored_paths(const std::vector<UInt8>& data, queue* paths) {
    if (!paths) return false;
    // A queue of two null links is made ready here, which lets callers start from queue{nullptr,
    // nullptr}. The paths added are the caller's to free.
    if (!paths->next) initqueue(paths);
    if (packed(data)) {
        // The block is read into a list of its own, so a refusal partway cannot leave some of its
        // paths in the caller's.
        queue read;
        initqueue(&read);
        if (!unpack_frisket_block(&read, reinterpret_cast<const char*>(data.data()), long(data.size()), false, nullptr))
            return false;
        flatten_all(&read);
        while (!emptyqueue(&read)) {
            queue* q = read.next;
            remqueue(q);
            insqueue(paths->previous, q);
        }
        return true;
    }
    if (!point_array(data)) return false;
    // The stored last point repeats the first and is left off: 40 bytes give 5 points, of which 4
    // are passed on.
    const size_t n = data.size() / 8 - 1;
    // The count goes through a short, and with the closing point added 32766 becomes 32767, the
    // most it can hold.
    if (n > 32766) return false;
    std::vector<BPoint> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = point_at(data, i);
    frisket* f = make_polygon_frisket(p.data(), short(n));
    if (!f) return false;
    insqueue(paths->previous, &f->link);
    return true;
}

bool stored_paths_bounds(const std::vector<UInt8>& data, Bounds* bounds) {
    queue paths{nullptr, nullptr};
    if (!bounds || !stored_paths(data, &paths)) return false;
    null_bounds(bounds);
    each_polygon(&paths, [&](const BPoint* p, size_t n) {
        for (size_t i = 0; i < n; ++i) add_point_to_bounds(&p[i], bounds);
    });
    free_frisket_queue(&paths);
    return bounds->min_x <= bounds->max_x;
}

std::vector<Fixed> stored_paths_crossings(const std::vector<UInt8>& data, Fixed y) {
    std::vector<Fixed> out;
    queue paths{nullptr, nullptr};
    if (!stored_paths(data, &paths)) return out;
    // Every polygon's stored segments are scanned, its points as the re-packed block keeps them.
    each_polygon(&paths, [&](const BPoint* p, size_t n) {
        for (size_t i = 0; i + 1 < n && out.size() < kMaxCrossings; ++i) {
            BPoint a = p[i], b = p[i + 1];
            if (a.y < b.y) std::swap(a, b);  // a the lower end on screen
            // Only one end of the range is included. At y = 10 a segment from 0 to 10 counts and
            // the next, from 10 to 20, does not, so an outline running on through that corner is
            // crossed once. A level segment has a.y equal to b.y and fails the test, which also
            // keeps the division below from being by zero.
            if (!(b.y < y && y <= a.y)) continue;
            // In doubles: stored points may lie far apart, beyond what a 32-bit difference holds.
            const double t = (double(y) - double(a.y)) / (double(b.y) - double(a.y));
            // The share of the way from a to b is cut to a multiple of 1/65536. From (0, 10) to
            // (30, 0) at y = 7, t is 0.3, cut to 19660/65536, and x comes to about 8.9996 instead
            // of 9.
            const double x = double(a.x) + std::trunc(t * 65536.0) * (double(b.x) - double(a.x)) / 65536.0;
            out.push_back(Fixed(std::clamp(x, -2147483648.0, 2147483647.0)));
        }
    });
    free_frisket_queue(&paths);
    return out;
}

bool scale_stored_paths(std::vector<UInt8>& data, Fixed scale, BPoint from, BPoint to) {
    auto moved = [&](SInt32 v, SInt32 f, SInt32 t) {
        // The 64-bit product has room for the widest difference times the scale. The limits keep
        // the distance between two results within 32 bits, as 2 x 0x3FFFFFFF is 0x7FFFFFFE. With
        // scale 0x8000, from 1.0 and to 10.0, a value of 3.0 becomes 11.0.
        return SInt32(std::clamp<SInt64>(t + (SInt64(v) - f) * scale / 65536, -0x3FFFFFFF, 0x3FFFFFFF));
    };
    if (point_array(data)) {
        for (size_t i = 0; i < data.size() / 8; ++i) {
            const BPoint p = point_at(data, i);
            WriteBigEndian32(data.data() + 8 * i, UInt32(moved(p.x, from.x, to.x)));
            WriteBigEndian32(data.data() + 8 * i + 4, UInt32(moved(p.y, from.y, to.y)));
        }
        return true;
    }
    queue paths{nullptr, nullptr};
    if (!stored_paths(data, &paths)) return false;
    each_polygon(&paths, [&](const BPoint* cp, size_t n) {
        BPoint* p = const_cast<BPoint*>(cp);
        for (size_t i = 0; i < n; ++i) p[i] = {moved(p[i].x, from.x, to.x), moved(p[i].y, from.y, to.y)};
    });
    // The caller's data is replaced only after packing has worked, so a failure here leaves the
    // old bytes. The new block holds the flattened polygons, not the curves.
    Handle h = pack_frisket_queue(&paths, 0, false);
    free_frisket_queue(&paths);
    if (!h) return false;
    data.assign(reinterpret_cast<const UInt8*>(*h), reinterpret_cast<const UInt8*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
    return true;
}

bool path_record_data(Handle record, std::vector<UInt8>& data) { return loaded_data(record, data); }

bool render_stored_paths(const std::vector<UInt8>& data, short side, std::vector<UInt32>& pixels) {
    pixels.assign(size_t(std::max<short>(side, 0)) * size_t(std::max<short>(side, 0)), kWhite);
    Bounds b;
    if (side <= 0 || !stored_paths_bounds(data, &b)) return false;
    const double w = double(b.max_x) - b.min_x, h = double(b.max_y) - b.min_y;
    // Paths with no width or no height enclose nothing, and either would divide by zero below; the
    // white square counts as a success.
    if (w <= 0 || h <= 0) return true;
    const SInt64 box = SInt64(side) << 16;
    // The smaller scale fits both ways. Paths 60 wide and 30 high in a side of 30 give sx 0.5 and
    // sy 1.0; s is then 0.5, the height becomes 15, and to.y is (30 - 15) / 2 = 7.5.
    const SInt64 sx = SInt64(65536.0 * double(box) / w), sy = SInt64(65536.0 * double(box) / h);
    BPoint to{0, 0};
    SInt64 s;
    if (sy < sx) {
        s = sy;
        to.x = SInt32((box - SInt64(double(s) * w / 65536.0)) / 2);
    } else {
        s = sx;
        to.y = SInt32((box - SInt64(double(s) * h / 65536.0)) / 2);
    }
    std::vector<UInt8> scaled = data;
    if (!scale_stored_paths(scaled, Fixed(std::min<SInt64>(s, 0x7FFFFFFF)), {b.min_x, b.min_y}, to)) return false;
    for (short y = 0; y < side; ++y) {
        std::vector<Fixed> x = stored_paths_crossings(scaled, Fixed(y) << 16);
        // Spans need pairs, so a crossing left over is dropped. This happens before the sort, so
        // it is the last one found, not the rightmost.
        if (x.size() % 2) x.pop_back();
        std::sort(x.begin(), x.end());
        // Each pair of sorted crossings is filled and the gap to the next pair left white, so a
        // hole lying within an outline shows white.
        for (size_t i = 0; i + 1 < x.size(); i += 2) {
            // Edges are rounded to the nearest pixel, the right one exclusive: crossings at 7.5
            // and 22.5 fill columns 8 to 22.
            const long l = std::max<long>((long(x[i]) + 0x8000) >> 16, 0);
            const long r = std::min<long>((long(x[i + 1]) + 0x8000) >> 16, side);
            for (long c = l; c < r; ++c) pixels[size_t(y) * size_t(side) + size_t(c)] = kBlack;
        }
    }
    return true;
}

void friskets_to_fspi(short file) {
    if (file == -1) return;
    in_file(file, [] {
        SetResLoad(false);
        const short items = Count1Resources(kPathItemType);
        // Two passes: the first compares ids and names with loading off, the second turns loading
        // on and reads the data of just the items listed here.
        std::vector<path_item> wanted;
        for (short i = 1; i <= items; ++i) {
            Handle h = Get1IndResource(kPathItemType, i);
            if (!h) continue;
            const path_item item = info_of(h);
            Handle preview = Get1Resource(kPathPreviewType, item.id);
            if (!preview || info_of(preview).name != item.name) wanted.push_back(item);
        }
        SetResLoad(true);
        for (const path_item& w : wanted) {
            std::vector<UInt8> data;
            if (Handle h = Get1Resource(kPathItemType, w.id)) {
                loaded_data(h, data);
                ReleaseResource(h);
            }
            make_preview(w.id, w.name, data);
        }
        // Previews whose item is gone, last first.
        SetResLoad(false);
        // Removing a resource moves the later ones down by one index; counting down, those still
        // to be looked at keep theirs.
        for (short i = Count1Resources(kPathPreviewType); i >= 1; --i) {
            Handle p = Get1IndResource(kPathPreviewType, i);
            if (p && !Get1Resource(kPathItemType, info_of(p).id)) RemoveResource(p);
        }
        SetResLoad(true);
        UpdateResFile(CurResFile());
        return 0;
    });
}

bool open_path_library(const std::string& path) {
    if (path.empty()) return false;
    const short saved = CurResFile();
    short ref = open_file(path, fsRdWrPerm);
    if (ref == -1) ref = open_file(path, fsRdPerm);
    UseResFile(saved);
    if (ref == -1) return false;
    // Opening a file that is open already can give back the same reference, and closing that would
    // shut the library just opened. The old library is not touched before this point, so a failed
    // opening leaves it in use.
    if (gFile != -1 && gFile != ref) CloseResFile(gFile);
    UseResFile(saved);
    gFile = ref;
    gPath = path;
    gCurrentItem = 0;
    gCurrentName.clear();
    friskets_to_fspi(gFile);
    items_changed();
    return true;
}

void close_path_library() {
    if (gFile != -1) {
        const short saved = CurResFile();
        CloseResFile(gFile);
        if (saved != gFile) UseResFile(saved);
    }
    gFile = -1;
    gPath.clear();
    gCurrentItem = 0;
    gCurrentName.clear();
}

short path_library_file() { return gFile; }
const std::string& path_library_path() { return gPath; }

std::vector<path_item> path_library_items() {
    std::vector<path_item> out;
    if (gFile == -1) return out;
    return in_file(gFile, [&] {
        SetResLoad(false);
        const short n = Count1Resources(kPathItemType);
        for (short i = 1; i <= n; ++i) {
            if (Handle h = Get1IndResource(kPathItemType, i)) out.push_back(info_of(h));
        }
        SetResLoad(true);
        return out;
    });
}

bool path_item_data(short id, std::vector<UInt8>& data) {
    if (gFile == -1) return false;
    return in_file(gFile, [&] {
        Handle h = Get1Resource(kPathItemType, id);
        const bool ok = loaded_data(h, data);
        if (h) ReleaseResource(h);
        return ok;
    });
}

bool path_item_preview(short id, std::vector<UInt32>& pixels) {
    if (gFile == -1) return false;
    return in_file(gFile, [&] {
        Handle h = Get1Resource(kPathPreviewType, id);
        bool ok = false;
        if (h && *h) {
            const Size n = GetHandleSize(h);
            constexpr Size kWhole = 8 + 4 * kPathPreviewSide * kPathPreviewSide;
            SInt16 frame[4] = {0, 0, 0, 0};
            if (n >= 8) std::memcpy(frame, *h, 8);
            // Only a preview of exactly the side, its pixels all there, is shown.
            if (n == kWhole && frame[0] == 0 && frame[1] == 0 && frame[2] == kPathPreviewSide &&
                frame[3] == kPathPreviewSide) {
                pixels.resize(size_t(kPathPreviewSide) * kPathPreviewSide);
                std::memcpy(pixels.data(), *h + 8, pixels.size() * 4);
                ok = true;
            }
        }
        if (h) ReleaseResource(h);
        return ok;
    });
}

short path_item_named(const std::string& name) {
    if (gFile == -1 || name.empty() || name.size() > 255) return 0;
    return in_file(gFile, [&] {
        Str255 pname;
        pascal(name, pname);
        SetResLoad(false);
        Handle h = Get1NamedResource(kPathItemType, pname);
        SetResLoad(true);
        return h ? info_of(h).id : short(0);
    });
}

bool is_legacy_frisket(std::string& name) {
    std::string key;
    if (!gServices.legacy_key || !gServices.legacy_key(name, key) || key.empty() || key == name) return false;
    name = key;
    return true;
}

std::string path_item_display_name(const std::string& name) {
    return gServices.display_name ? gServices.display_name(name) : name;
}

short current_path_item() { return gCurrentItem; }
const std::string& current_path_item_name() { return gCurrentName; }

bool set_path(short id) {
    for (const path_item& item : path_library_items())
        if (item.id == id) {
            gCurrentItem = id;
            gCurrentName = item.name;
            return true;
        }
    return false;
}

short save_path_item(canvas* c, const std::string& name) {
    if (!c || gFile == -1 || name.empty() || name.size() > size_t(kPathItemNameLength) ||
        !are_selected_friskets(c))
        return 0;
    Handle block = pack_frisket_queue(&c->friskets, kFrisketSelected, true);
    if (!block) return 0;
    std::vector<UInt8> data(reinterpret_cast<const UInt8*>(*block),
                            reinterpret_cast<const UInt8*>(*block) + GetHandleSize(block));
    DisposeHandle(block);
    const short id = in_file(gFile, [&] {
        Str255 pname;
        pascal(name, pname);
        if (Handle old = Get1NamedResource(kPathItemType, pname)) {
            // The id is read before the removal, as it is needed to find the preview and the
            // handle stops being a resource afterwards.
            const short old_id = info_of(old).id;
            RemoveResource(old);
            if (Handle preview = Get1Resource(kPathPreviewType, old_id)) RemoveResource(preview);
        }
        return add_item(name, data);
    });
    if (id) items_changed();
    return id;
}

bool assure_path_item(bool check_only, const std::string& folder, const std::string& library,
                      const std::string& given, const std::vector<UInt8>& data) {
    std::string name = given;
    if (name.empty() || name.size() > 255) return false;
    if (!safe_library_name(library) || folder.empty()) return false;
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + library;
    const bool current = gFile != -1 && path == gPath;
    const short saved = CurResFile();
    short file = gFile;
    if (!current) {
        file = open_file(path, fsRdWrPerm);
        if (file == -1) {
            FSSpec spec;
            if (check_only || !spec_of(path, spec) ||
                FSpCreateResFile(&spec, kPathLibraryCreator, kPathLibraryType, 0) != noErr) {
                UseResFile(saved);
                return false;
            }
            file = open_file(path, fsRdWrPerm);
        }
        UseResFile(saved);
        if (file == -1) return false;
    }
    const bool there = in_file(file, [&] {
        // The name is captured by reference, so the second call searches for the key that
        // is_legacy_frisket has put in its place. An item that has to be added after that also
        // goes in under the key.
        auto has = [&] {
            Str255 pname;
            pascal(name, pname);
            SetResLoad(false);
            const bool found = Get1NamedResource(kPathItemType, pname) != nullptr;
            SetResLoad(true);
            return found;
        };
        if (has()) return true;
        // An older script names the item by the display string its key now stands for.
        if (is_legacy_frisket(name) && has()) return true;
        // Only data the reader takes is added.
        queue check{nullptr, nullptr};
        if (check_only || !stored_paths(data, &check)) return false;
        free_frisket_queue(&check);
        return add_item(name, data) != 0;
    });
    if (!current) {
        CloseResFile(file);
        UseResFile(saved);
    } else if (there && !check_only) {
        items_changed();
    }
    return there;
}

bool install_path_item(canvas* c, const BPoint& offset, short id) {
    std::vector<UInt8> data;
    if (!c || !path_item_data(id, data)) return false;
    std::string name;
    for (const path_item& item : path_library_items())
        if (item.id == id) name = item.name;
    queue paths{nullptr, nullptr};
    if (!stored_paths(data, &paths)) return false;
    // The steps that can refuse the item come before this line, so a refusal leaves the document
    // and its undo as they were.
    save_frisket_only_undo(c, kPlacePathUndo);
    // The old selection goes before its paths do: its hotspots and marquee are hidden first. The
    // placing is recorded as one step by its caller, so nothing of this is.
    const bool broadcasting = temp_suspend_broadcasting();
    set_frisket_hotspot_display(c, false);
    do_selection_none(c);
    if (c->edit_area) set_marquee_state(c, false);
    fri_derender_all_friskets(c);
    clear_selection(c);
    Str255 pname;
    pascal(name.substr(0, kFrisketNameLength), pname);
    long move[2] = {offset.x, offset.y};
    // Only the top-level paths are marked and named. A path that has a name keeps it; the item's
    // name, cut to fit, goes to those without one.
    for (queue* q = paths.next; q && q != &paths; q = q->next) {
        frisket* f = frisket_of(q);
        f->flags |= kFrisketRendered | kFrisketSelected;
        if (!f->name[0]) std::memcpy(f->name, pname, size_t(pname[0]) + 1);
    }
    // The move is made while the new paths are still in their own list, so paths already in the
    // document stay where they are.
    translate_frisket_queue(&paths, move);
    if (!c->friskets.next) initqueue(&c->friskets);
    while (!emptyqueue(&paths)) {
        queue* q = paths.next;
        remqueue(q);
        insqueue(c->friskets.previous, q);
    }
    frisket_bounds_queue(&c->friskets, false);
    change_friskets(c);
    c->selection_flags[kSelSelectionActive] = 1;
    c->changed = true;
    temp_resume_broadcasting(broadcasting);
    return true;
}
