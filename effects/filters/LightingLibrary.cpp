/*
 * Keeps one library file of lighting styles open and moves styles between its resources and the
 * live lights. Each style is a big-endian record with a PNG thumbnail stored under the same key,
 * and the list of entries is built from the thumbnails. Open a library before anything else, then
 * list it, which also fills the map that turns shown names back into keys. Choosing an entry
 * decodes its record and rebuilds the lights; saving encodes the lights, renders a thumbnail and
 * updates the file. Resource calls run with the library as the current resource file, and the
 * previous one is put back afterwards.
 */
#include "effects/filters/LightingLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "effects/filters/Lights.h"
#include "effects/frame/EffectFrame.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/PNGImages.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

// The key, not the shown name, of the chosen style. It outlives closing the library, as does
// cl_index.
std::string cur_lighting_style_name;
short cl_index = 0;

namespace {

LightingServices gServices;
// The open library's resource file number, -1 while none is open.
short lighting_rsrcid = -1;
std::string lighting_file_path;
// Sorted by ascending thumbnail id; cl_index is a position in this list.
std::vector<LightingEntry> gEntries;
// Shown names back to their keys, for the list shown now.
std::map<std::string, std::string> gReverse;
DialogRef gNameDialog = nullptr;

enum : short { kOpenFailedAlert = 312, kNameTooLongAlert = 335, kReplaceAlert = 89 };
enum : short { kNameDialog = 88, kNameItem = 3 };
enum : short { kGeneralMessages = 1, kNoMemory = 11, kDefaultName = 6 };
// A style with three lights takes 60 + 3 * 80 = 300 bytes. The header holds the count at byte 2,
// exposure at 4 and the three ambient values from 8. Each light holds eight floats from its byte 4
// and the colour at 36; the other bytes are written as zero.
constexpr size_t kHeaderSize = 60, kLightSize = 80;
constexpr int kThumbMaxSide = 1024;

// Text beyond 255 bytes is cut, since the length has to fit in the first byte.
void pstring(const std::string& s, Str255 out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

// A Pascal string read within its 256 bytes.
std::string from_pstring(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// With no alert service a caution answers 1, which lets save_lighting go on and replace; other
// alerts answer 0.
short alert(short id, bool caution) { return gServices.alert ? gServices.alert(id, caution) : short(caution ? 1 : 0); }

void memory_alert() {
    if (effect_services().stop_alert) effect_services().stop_alert(kGeneralMessages, kNoMemory);
}

std::string shown_of(const std::string& key) {
    return gServices.display_name ? gServices.display_name(key) : key;
}

// A name that is not in the list is its own key, so a newly typed name is stored as typed.
std::string key_of(const std::string& shown) {
    const auto it = gReverse.find(shown);
    return it == gReverse.end() ? shown : it->second;
}

// Runs body with the current library as the current resource file, then restores it.
template <class F>
auto in_library(F body) {
    const short saved = CurResFile();
    UseResFile(lighting_rsrcid);
    // Restoring in the destructor covers each return path of body, early ones included.
    struct Back {
        short saved;
        ~Back() { UseResFile(saved); }
    } back{saved};
    return body();
}

// Looks in the current resource file only, so callers go through in_library.
Handle named(OSType type, const std::string& key) {
    Str255 name;
    pstring(key, name);
    return Get1NamedResource(type, name);
}

UInt32 be32(const UInt8* p) { return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]; }
// The bits are copied rather than converted: bytes 3F 80 00 00 give 1.0.
float bef(const UInt8* p) {
    const UInt32 w = be32(p);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
void put32(UInt8* p, UInt32 w) {
    p[0] = UInt8(w >> 24), p[1] = UInt8(w >> 16), p[2] = UInt8(w >> 8), p[3] = UInt8(w);
}
void putf(UInt8* p, float f) {
    UInt32 w;
    std::memcpy(&w, &f, 4);
    put32(p, w);
}

// Replaces the library's resource of that type and key by bytes under a new id.
bool replace_resource(OSType type, const std::string& key, const UInt8* bytes, size_t size) {
    // The old resource goes first so that the key names only one of this type. Once removed from
    // the file, its handle belongs to this code and must be disposed of here.
    if (Handle old = named(type, key)) {
        RemoveResource(old);
        DisposeHandle(old);
    }
    Handle h = nullptr;
    if (PtrToHand(bytes, &h, long(size)) != noErr || !h) return false;
    Str255 name;
    pstring(key, name);
    AddResource(h, type, Unique1ID(type), name);
    // If adding failed, the file did not take the handle over, so it is still freed here.
    if (ResError() != noErr) {
        DisposeHandle(h);
        return false;
    }
    const OSErr err = WriteAndDetachResource(h);
    DisposeHandle(h);
    return err == noErr;
}

}  // namespace

void install_lighting_services(const LightingServices* services) {
    gServices = services ? *services : LightingServices{};
}
const LightingServices& lighting_services() { return gServices; }

short GetLightingRsrcid() { return lighting_rsrcid; }
std::string GetLightingFileName() {
    const size_t slash = lighting_file_path.find_last_of('/');
    return slash == std::string::npos ? lighting_file_path : lighting_file_path.substr(slash + 1);
}
// Files are named by path here: the volume and folder numbers are always 0.
short GetLightingFileVref() { return 0; }
long GetLightingFileDirID() { return 0; }
std::string GetLightingFilePath() { return lighting_file_path; }

bool open_lighting_file(const std::string& path) {
    // The open service may change the current resource file, so it is noted before the call.
    const short saved = CurResFile();
    const short file = gServices.open_file ? gServices.open_file(path) : -1;
    UseResFile(saved);
    // On failure the library already open stays in use, with its path and entries untouched.
    if (file == -1) {
        alert(kOpenFailedAlert, false);
        return false;
    }
    const short previous = lighting_rsrcid;
    const short presets = gServices.presets_file ? gServices.presets_file() : -1;
    lighting_rsrcid = file;
    lighting_file_path = path;
    // The presets file is left open even when it was the library, and reopening the same file must
    // not close it.
    if (previous != -1 && previous != file && previous != presets) CloseResFile(previous);
    // If the file that was current has just been closed, the new library takes its place. With
    // previous and saved both 5, presets 3 and file 7, file 5 is closed and 7 becomes current.
    UseResFile(saved == previous && previous != presets && previous != file ? file : saved);
    return true;
}

void close_lighting_file() {
    const short presets = gServices.presets_file ? gServices.presets_file() : -1;
    if (lighting_rsrcid != -1 && lighting_rsrcid != presets) CloseResFile(lighting_rsrcid);
    lighting_rsrcid = -1;
    lighting_file_path.clear();
    gEntries.clear();
    gReverse.clear();
}

// Returns false, leaving *out untouched, for null arguments or a record shorter than its header.
bool decode_lighting_style(const UInt8* b, size_t size, LightingStyle* out) {
    if (!b || size < kHeaderSize || !out) return false;
    LightingStyle s;
    // Read as signed, so a count with the top bit set is negative and clamps to no lights.
    const long stored = SInt16(UInt16(b[2] << 8 | b[3]));
    // The count is believed only as far as the record holds its lights.
    const long held = long((size - kHeaderSize) / kLightSize);
    // A 230-byte record has room for (230 - 60) / 80 = 2 lights, so a stored count of 5 yields 2.
    const long count = std::clamp(stored, 0L, held);
    s.exposure = bef(b + 4);
    for (int i = 0; i < 3; ++i) s.ambient[i] = bef(b + 8 + 4 * i);
    for (long i = 0; i < count; ++i) {
        const UInt8* l = b + kHeaderSize + size_t(i) * kLightSize;
        LightingStyle::Light x{bef(l + 4),  bef(l + 8),  bef(l + 12), bef(l + 16),          bef(l + 20),
                               bef(l + 24), bef(l + 28), bef(l + 32), be32(l + 36) & 0x00FFFFFFu};
        s.lights.push_back(x);
    }
    *out = std::move(s);
    return true;
}

std::vector<UInt8> encode_lighting_style(const LightingStyle& s) {
    std::vector<UInt8> b(kHeaderSize + kLightSize * s.lights.size(), 0);
    // Capped at the largest count that decode_lighting_style can read back as a positive signed
    // 16-bit number.
    const UInt16 count = UInt16(std::min<size_t>(s.lights.size(), 32767));
    b[2] = UInt8(count >> 8), b[3] = UInt8(count);
    putf(&b[4], s.exposure);
    for (int i = 0; i < 3; ++i) putf(&b[8 + 4 * size_t(i)], s.ambient[i]);
    for (size_t i = 0; i < count; ++i) {
        UInt8* l = &b[kHeaderSize + i * kLightSize];
        const LightingStyle::Light& x = s.lights[i];
        const float f[8] = {x.x, x.y, x.dist, x.vx, x.vy, x.vz, x.spread, x.brightness};
        for (int k = 0; k < 8; ++k) putf(l + 4 + 4 * k, f[k]);
        put32(l + 36, x.color & 0x00FFFFFFu);
    }
    return b;
}

LightingStyle current_lighting_style() {
    LightingStyle s;
    s.exposure = exposure;
    s.ambient[0] = red_ambient, s.ambient[1] = green_ambient, s.ambient[2] = blue_ambient;
    for (const lighting_record& l : lights)
        s.lights.push_back({l.x, l.y, l.dist, l.vx, l.vy, l.vz, l.spread, l.brightness, l.color & 0x00FFFFFFu});
    return s;
}

void load_lighting_style(const LightingStyle& s) {
    // The old lights go first, so the style replaces them instead of adding to them.
    term_lights();
    exposure = s.exposure;
    red_ambient = s.ambient[0], green_ambient = s.ambient[1], blue_ambient = s.ambient[2];
    // Each goes to the head: the last stored light ends first, and current.
    for (const LightingStyle::Light& x : s.lights)
        create_light(x.x, x.y, x.dist, x.vx, x.vy, x.vz, x.spread, x.brightness, x.color);
}

// Returns false with the lights unchanged when no library is open, no style is chosen, or the
// record is absent or too short.
bool restore_lighting() {
    if (lighting_rsrcid == -1 || cur_lighting_style_name.empty()) return false;
    return in_library([] {
        Handle h = named(kLightingStyleType, cur_lighting_style_name);
        if (!h) return false;
        LightingStyle s;
        const bool ok = decode_lighting_style(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), &s);
        // The style has been copied into s by now, so the resource can go before the lights are
        // rebuilt.
        ReleaseResource(h);
        if (ok) load_lighting_style(s);
        return ok;
    });
}

const std::vector<LightingEntry>& lighting_entries() { return gEntries; }

namespace {

// The current library's styles by ascending thumbnail id.
void read_entries() {
    gEntries.clear();
    gReverse.clear();
    if (lighting_rsrcid != -1) {
        in_library([] {
            // Only ids and names are needed, so the thumbnails' data is not read in. The setting
            // is global to the Resource Manager and must be turned on again before anything loads
            // a resource.
            SetResLoad(false);
            const ResourceCount n = Count1Resources(kLightingThumbType);
            for (ResourceIndex i = 1; i <= n; ++i) {
                Handle h = Get1IndResource(kLightingThumbType, i);
                if (!h) continue;
                ResID id = 0;
                ResType type = 0;
                Str255 key{0};
                GetResInfo(h, &id, &type, key);
                gEntries.push_back({id, from_pstring(key), std::string()});
            }
            SetResLoad(true);
            return true;
        });
    }
    std::sort(gEntries.begin(), gEntries.end(), [](const LightingEntry& a, const LightingEntry& b) { return a.id < b.id; });
    // Runs after the sort, so if two keys show the same name, the one with the higher id is kept
    // in gReverse.
    for (LightingEntry& e : gEntries) {
        e.shown = shown_of(e.key);
        gReverse[e.shown] = e.key;
    }
}

}  // namespace

// Picks by shown name when name is given, otherwise by index. Without a match the earlier choice
// stands, and its style is loaded again if this library has it.
void init_cl_list(const std::string* name, short index) {
    read_entries();
    long picked = -1;
    for (size_t i = 0; i < gEntries.size(); ++i)
        if (name ? gEntries[i].shown == *name : long(i) == index) picked = long(i);
    if (picked >= 0) {
        cur_lighting_style_name = gEntries[size_t(picked)].key;
        cl_index = short(picked);
    }
    restore_lighting();
}

// Finds the chosen key's new position without reloading the lights. Positions can shift because a
// replaced thumbnail gets a new id. If the key is gone, cl_index stays when still in range and
// otherwise becomes 0.
void relist_lighting_styles() {
    read_entries();
    for (size_t i = 0; i < gEntries.size(); ++i)
        if (gEntries[i].key == cur_lighting_style_name) cl_index = short(i);
    if (gEntries.empty() || size_t(cl_index) >= gEntries.size()) cl_index = 0;
}

void choose_lighting_entry(short index) {
    if (gEntries.empty()) return;
    // Out-of-range positions go to the nearest end: with four entries, 9 picks entry 3 and -1
    // picks entry 0.
    const size_t i = size_t(std::clamp<long>(index, 0, long(gEntries.size()) - 1));
    cur_lighting_style_name = key_of(gEntries[i].shown);
    cl_index = short(i);
    restore_lighting();
}

// Runs the name dialog with name as the starting text. name changes only when the result is true.
bool get_lighting_name(std::string& name) {
    DialogRef d = effect_services().centered_dialog ? effect_services().centered_dialog(kNameDialog) : nullptr;
    if (!d) return false;
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, kNameItem, &kind, &h, &box);
    Str255 text;
    pstring(name, text);
    SetDialogItemText(h, text);
    SelectDialogItemText(d, kNameItem, 0, 32767);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    ControlRef ok = nullptr;
    GetDialogItemAsControl(d, 1, &ok);
    gNameDialog = d;
    bool accepted = false;
    for (;;) {
        GetDialogItemText(h, text);
        // Checked before each wait, so OK is dimmed (255) while the field is empty and active (0)
        // otherwise.
        if (ok) HiliteControl(ok, text[0] ? 0 : 255);
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        GetDialogItemText(h, text);
        if (hit == 1 && text[0] > 0) {
            // 31 bytes is the longest name accepted; a longer one brings the alert and leaves the
            // dialog open for editing.
            if (text[0] >= 32) {
                alert(kNameTooLongAlert, false);
                continue;
            }
            name = from_pstring(text);
            accepted = true;
            break;
        }
        // hit starts at 0, so a ModalDialog that returns without setting an item ends the loop as
        // a cancel.
        if (hit == 2 || hit <= 0) break;
    }
    // Cleared before disposal so that lighting_name_dialog does not hand out a dead dialog.
    gNameDialog = nullptr;
    DisposeDialog(d);
    return accepted;
}

DialogRef lighting_name_dialog() { return gNameDialog; }

bool save_lighting(const std::string& name) {
    if (lighting_rsrcid == -1) return false;
    const std::string key = key_of(name);
    return in_library([&] {
        if (Handle old = named(kLightingStyleType, key)) {
            // The old record was fetched only to learn whether it exists; replace_resource looks
            // it up again.
            ReleaseResource(old);
            // Answer 2 declines the replacement, and nothing is written.
            if (alert(kReplaceAlert, true) == 2) return false;
        }
        const std::vector<UInt8> bytes = encode_lighting_style(current_lighting_style());
        return replace_resource(kLightingStyleType, key, bytes.data(), bytes.size());
    });
}

void lighting_sample_image(std::vector<UInt32>& pixels) {
    // A pale sphere on a mid-grey checked ground: enough shape and tone for a light to show on.
    const int rows = kLightingThumbRows, columns = kLightingThumbColumns;
    pixels.assign(size_t(rows) * size_t(columns), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            // Distances are in units of the sphere's 20-pixel radius, measured from the middle of
            // the image.
            const float dx = float(x - columns / 2) / 20.0f, dy = float(y - rows / 2) / 20.0f;
            const float r2 = dx * dx + dy * dy;
            UInt32 v;
            // Brightness follows the sphere's height, from 250 at the centre to about 150 at the
            // rim; 12 pixels out it is about 100 * 0.8 + 150 = 230. Outside, 8-pixel squares
            // alternate between 120 and 150.
            if (r2 < 1.0f) v = UInt32(150.0f + 100.0f * std::sqrt(1.0f - r2));
            else v = ((x / 8 + y / 8) & 1) ? 150 : 120;
            pixels[size_t(y) * size_t(columns) + size_t(x)] = 0xFF000000u | v * 0x010101u;
        }
}

// name serves only to find the key. No style is passed in, so call this while the lights being
// saved are still the live ones.
bool compute_lighting_thumbnail(const std::string& name) {
    if (lighting_rsrcid == -1) return false;
    std::vector<UInt32> sample, lit;
    lighting_sample_image(sample);
    lit.resize(sample.size());
    compute_subsamples(sample.data(), lit.data(), kLightingThumbRows, kLightingThumbColumns);
    std::vector<UInt8> png;
    if (!EncodePNG(kLightingThumbColumns, kLightingThumbRows, false,
                   [&](int y, UInt32* row) {
                       for (int x = 0; x < kLightingThumbColumns; ++x)
                           row[x] = 0xFF000000u | lit[size_t(y) * kLightingThumbColumns + size_t(x)];
                   },
                   png)) {
        memory_alert();
        return false;
    }
    const std::string key = key_of(name);
    return in_library([&] { return replace_resource(kLightingThumbType, key, png.data(), png.size()); });
}

// Returns the accepted name through name. The entries are not read again here;
// relist_lighting_styles does that.
bool lighting_save(std::string& name) {
    unsigned char untitled[256] = {0};
    GetIndString(untitled, kGeneralMessages, kDefaultName);
    name = untitled[0] ? from_pstring(untitled) : std::string("Untitled");
    if (!get_lighting_name(name)) return false;
    if (!save_lighting(name)) return false;
    // Its result does not change the outcome: the style's record is already stored.
    compute_lighting_thumbnail(name);
    UpdateResFile(lighting_rsrcid);
    return true;
}

bool decode_lighting_thumbnail(const UInt8* bytes, size_t size, std::vector<UInt32>& pixels, int* rows, int* columns) {
    pixels.clear();
    int w = 0, h = 0;
    // The size callback must run before any row, as it sets w and allocates the pixels that the
    // row callback fills.
    const PNGReadResult r = ReadPNGRowsFromMemory(
        bytes, size, kThumbMaxSide, 1 << 20,
        [&](int width, int height) {
            w = width, h = height;
            pixels.assign(size_t(w) * size_t(h), 0);
            return true;
        },
        [&](int y, const UInt32* row) { std::copy(row, row + w, pixels.begin() + long(y) * w); });
    // Rows may already have been copied when reading fails, so they are dropped; *rows and
    // *columns are then left unset.
    if (r != PNGReadResult::Read) {
        pixels.clear();
        return false;
    }
    *rows = h, *columns = w;
    return true;
}

// Takes a key, not a shown name. The pixels are decoded into the caller's vector, so they outlast
// the released resource.
bool lighting_thumbnail(const std::string& key, std::vector<UInt32>& pixels, int* rows, int* columns) {
    if (lighting_rsrcid == -1) return false;
    return in_library([&] {
        Handle h = named(kLightingThumbType, key);
        if (!h) return false;
        const bool ok = decode_lighting_thumbnail(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), pixels,
                                                  rows, columns);
        ReleaseResource(h);
        return ok;
    });
}
