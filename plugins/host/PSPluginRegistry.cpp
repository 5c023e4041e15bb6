/*
 * Turns plug-in files into records and answers lookups over them. For each path, read_plugin_file
 * copies the facts and resources into a ps_plugin_file, MakeEntryForFile builds records from it,
 * and CommonSetPluginInfo completes, checks and merges each one at the end of the shared list. A
 * record is therefore appended first and taken off again if it fails. Lookups and iterators hand
 * out plain pointers to records the list owns, which stay good only while the record is in the
 * list.
 */
#include "plugins/host/PSPluginRegistry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/KVErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "plugins/host/PluginMenus.h"

namespace {

constexpr OSType kPiPL = 0x5069504C;  // "PiPL"
constexpr OSType kPiMI = 0x50694D49;  // "PiMI"
constexpr OSType kPWPC = 0x50575043;  // "PWPC"
constexpr OSType kVers = 0x76657273;  // "vers"

// Packs four letters in the order be32 reads them, so code("kind") is 0x6B696E64. The array of
// five takes the closing zero, so a literal of another length does not compile.
constexpr OSType code(const char (&c)[5]) {
    return OSType(uint8_t(c[0])) << 24 | OSType(uint8_t(c[1])) << 16 | OSType(uint8_t(c[2])) << 8 |
           OSType(uint8_t(c[3]));
}

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// The result is signed: bytes FF FE give -2, which is why pimi_read_format tests its counts for
// negative values.
int16_t be16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

// A Pascal string at the start of data, cut at the data's end.
std::string pascal_at(const uint8_t* data, uint32_t length) {
    // A length byte of 5 in a resource of 3 bytes yields only the 2 characters that are there.
    if (length == 0) return {};
    const uint32_t n = std::min<uint32_t>(data[0], length - 1);
    return std::string(reinterpret_cast<const char*>(data + 1), n);
}

// The sizes are compared first because std::equal would otherwise read past a shorter b. The casts
// keep bytes above 127 from reaching tolower as negative numbers.
bool same_text(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Duplicates, and values beyond the eight places of the array, are dropped silently.
void add_unique(OSType value, int32_t& count, OSType* into) {
    if (count >= kPSMaxReadTypes || std::find(into, into + count, value) != into + count) return;
    into[count++] = value;
}

// A property read with its length limit: missing or too long are both "not found".
bool property(const uint8_t* data, size_t size, OSType key, uint32_t most, const uint8_t** out,
              uint32_t* length) {
    // When the value is too long, out and length have already been overwritten, so callers must
    // not use them after false.
    return pipl_find(data, size, key, out, length) && *length <= most;
}

}  // namespace

int32_t num_plugins = 0;

// The bare list, reached without asking for plug-ins to be loaded; the host's destructor needs it
// that way at exit.
static std::vector<std::unique_ptr<sPluginInfo>>& stored_plugin_list() {
    static std::vector<std::unique_ptr<sPluginInfo>> list;
    return list;
}

// Every reader of the records finds them all, loaded late or not.
std::vector<std::unique_ptr<sPluginInfo>>& ps_plugin_list() {
    // Registration reaches the list through here too, so need_plugins is also called while records
    // are being added.
    need_plugins();
    return stored_plugin_list();
}

// A walk over the properties, each a 16-byte header with the data length at offset 12, then data
// padded to a multiple of four. The position never passes size, so size - at cannot wrap around. A
// count of zero is a whole, empty list.
bool pipl_is_whole(const uint8_t* data, size_t size) {
    if (!data || size < 8 || be32(data) != 0) return false;
    const uint32_t count = be32(data + 4);
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        // This also stops a huge count early, as each round needs 16 more bytes.
        if (size - at < 16) return false;
        const uint32_t length = be32(data + at + 12);
        at += 16;
        if (length > size - at) return false;
        const size_t padded = (size_t(length) + 3) & ~size_t(3);
        // In a list of 29 bytes with one property of 5, the data starts at 24 and its padded
        // length is 8. The position would be 32 and is held at 29, so the missing padding does no
        // harm.
        at = std::min(size, at + padded);
    }
    return true;
}

// The whole list is checked first, so the walk itself needs no bounds tests. Of several properties
// with one key the first is taken, and the outputs are untouched when there is none.
bool pipl_find(const uint8_t* data, size_t size, OSType key, const uint8_t** out,
               uint32_t* length) {
    if (!pipl_is_whole(data, size)) return false;
    const uint32_t count = be32(data + 4);
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        const OSType k = be32(data + at + 4);
        const uint32_t n = be32(data + at + 12);
        if (k == key) {
            *out = data + at + 16;
            *length = n;
            return true;
        }
        at = std::min(size, at + 16 + ((size_t(n) + 3) & ~size_t(3)));
    }
    return false;
}

// A kind and a code location are required, while name, category and the rest are optional. A false
// return can leave the record half filled, so the caller throws it away.
bool pipl_read_record(const uint8_t* data, size_t size, sPluginInfo& r) {
    if (!pipl_is_whole(data, size)) return false;
    const uint8_t* p = nullptr;
    uint32_t n = 0;
    if (!property(data, size, code("kind"), 4, &p, &n) || n == 0) return false;
    r.kind = 0;
    for (uint32_t i = 0; i < n; ++i) r.kind = r.kind << 8 | p[i];
    // A short value is moved to the top: bytes 01 02 03 become 0x01020300. The length is 1 to 4
    // here, so the shift stays within 24 bits.
    r.kind <<= 8 * (4 - n);
    if (pipl_find(data, size, code("name"), &p, &n)) r.name = pascal_at(p, n);
    if (pipl_find(data, size, code("catg"), &p, &n)) r.category = pascal_at(p, n);
    if (!pipl_find(data, size, code("pwpc"), &p, &n) &&
        !pipl_find(data, size, code("ppcb"), &p, &n))
        return false;
    // Offset, length and the entry's name: a location shorter than its two numbers is damaged.
    if (n < 8) return false;
    r.fragment_offset = int32_t(be32(p));
    r.fragment_length = int32_t(be32(p + 4));
    // With exactly 8 bytes the name is empty, and preparation then looks up kPSDefaultEntry.
    r.entry_name = pascal_at(p + 8, n - 8);
    r.has_fragment = 1;
    r.read_type_count = r.read_extension_count = 0;

    if (r.kind == kPSFormatKind) {
        // Flags of 0x20000000 mean reading only, and 0x30000000 both reading and writing. Without
        // this property both stay 0, and CommonSetPluginInfo turns to the "PiMI" resource.
        if (property(data, size, code("fmtf"), 4, &p, &n) && n == 4) {
            const uint32_t flags = be32(p);
            r.can_read = (flags >> 29) & 1;
            r.can_write = (flags >> 28) & 1;
        }
        if (r.can_read) {
            // Entries are 8 bytes, of which the first four are kept. A length of 20 gives two
            // types, and the 4 bytes left over are ignored.
            if (pipl_find(data, size, code("RdTy"), &p, &n))
                for (uint32_t i = 0; i + 8 <= n && r.read_type_count < kPSMaxReadTypes; i += 8)
                    r.read_types[r.read_type_count++] = be32(p + i);
            if (pipl_find(data, size, code("RdEx"), &p, &n))
                for (uint32_t i = 0; i + 4 <= n && r.read_extension_count < kPSMaxReadTypes;
                     i += 4) {
                    OSType e = 0;
                    // Letters are stored in lower case: "TIF " becomes 0x74696620.
                    for (int b = 0; b < 4; ++b) e = e << 8 | uint8_t(std::tolower(p[i + b]));
                    r.read_extensions[r.read_extension_count++] = e;
                }
        }
        if (r.can_write) {
            // The first read type stands in only when the property is missing; one that is present
            // but under 8 bytes gives 0. A format that cannot read has no read types, so it gets 0
            // as well.
            if (pipl_find(data, size, code("WrTy"), &p, &n))
                r.write_type = n >= 8 ? be32(p) : 0;
            else
                r.write_type = r.read_type_count ? r.read_types[0] : 0;
            // Needs the write type settled above, as that is the last resort when there is neither
            // a write extension nor a first read extension.
            if (pipl_find(data, size, code("WrEx"), &p, &n))
                r.write_extension = n >= 4 ? be32(p) : 0;
            else if (r.read_extension_count && r.read_extensions[0])
                r.write_extension = r.read_extensions[0];
            else
                r.write_extension = r.write_type;
        }
        // Bytes 6 and 7 are used, hence the minimum of 8.
        if (property(data, size, code("mxch"), 32, &p, &n))
            r.max_channels = n >= 8 ? be16(p + 6) : 0;
    }

    // A filter's cases count whatever its modes say.
    if (r.kind == kPSFilterKind && property(data, size, code("fici"), 28, &p, &n))
        for (uint32_t c = 0; c < 7 && 4 * c + 4 <= n; ++c) {
            // Case c fills column c + 1, since column 0 is unused. Bits 0 to 3 of the third byte
            // go to rows 2 to 5, so a value of 5 sets rows 2 and 4. Cases beyond a short property
            // keep their defaults.
            const uint8_t* e = p + 4 * c;
            r.filter_cases[0][c + 1] = e[0];
            r.filter_cases[1][c + 1] = e[1];
            for (int f = 0; f < 4; ++f) r.filter_cases[2 + f][c + 1] = (e[2] >> f) & 1;
        }
    // No usable mode property means RGB, and the record is accepted whatever its kind.
    if (!property(data, size, code("mode"), 4, &p, &n) || n < 4) {
        r.image_modes = kPSModeRGB;
        return true;
    }
    r.image_modes = be32(p);
    if (r.kind == kPSExportKind) return (r.image_modes & kPSModeRGB) != 0;
    // As a number, a mask reaches 0x08000000 exactly when one of its top five bits is set, so a
    // mask holding only lower bits is refused.
    return r.image_modes >= kPSModeLowestKnown;
}

// The layout is 70 fixed bytes, then 8 bytes for each type and 4 for each extension. Two types and
// one extension need 70 + 16 + 4 = 90 bytes.
bool pimi_read_format(const uint8_t* data, size_t size, sPluginInfo& r) {
    if (!data || size < 70) return false;
    const int16_t types = be16(data + 16), extensions = be16(data + 18);
    // Negative counts must be refused before the conversion to size_t, which would turn them into
    // huge sizes.
    if (types < 0 || extensions < 0 ||
        size_t(70) + size_t(types) * 8 + size_t(extensions) * 4 > size)
        return false;
    const bool can_read = data[20] != 0, can_write = data[22] != 0;
    if (!can_read && !can_write) return false;
    for (int i = 0; i < types; ++i)
        add_unique(be32(data + 70 + 8 * i), r.read_type_count, r.read_types);
    for (int i = 0; i < extensions; ++i)
        add_unique(be32(data + 70 + 8 * types + 4 * i), r.read_extension_count, r.read_extensions);
    r.can_read = can_read;
    r.can_write = can_write;
    r.write_type = be32(data + 62);
    r.write_creator = be32(data + 66);
    r.max_channels = be16(data + 32);
    // Modes from a property list take precedence. Otherwise the 15 low bits are mirrored to the
    // top: bit 3 becomes bit 28, which is kPSModeRGB.
    if (r.image_modes == 0) {
        const uint16_t modes = uint16_t(be16(data + 10));
        for (int i = 0; i < 15; ++i)
            if (modes & (1u << i)) r.image_modes |= 1u << (31 - i);
    }
    return true;
}

namespace {

// Both searches return a pointer into the file's own list, good only as long as that
// ps_plugin_file lives and is unchanged.
const ps_resource* first_of(const ps_plugin_file& file, ResType type) {
    for (const ps_resource& r : file.list)
        if (r.type == type) return &r;
    return nullptr;
}
const ps_resource* find(const ps_plugin_file& file, ResType type, int16_t id) {
    for (const ps_resource& r : file.list)
        if (r.type == type && r.id == id) return &r;
    return nullptr;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A format that reads and writes gets 2 | 4 = 6. A mask of 0, as for an unknown kind, is matched
// by no iterator.
uint32_t mask_of(const sPluginInfo& r) {
    switch (r.kind) {
        case kPSAcquireKind:
            return kPSMaskAcquire;
        case kPSExportKind:
            return kPSMaskExport;
        case kPSFilterKind:
            return kPSMaskFilter;
        case kPSFormatKind:
            return (r.can_read ? kPSMaskFormatRead : 0) | (r.can_write ? kPSMaskFormatWrite : 0);
        default:
            return 0;
    }
}

// Completes the record just appended at the list's end; 0 when it stays.
int32_t CommonSetPluginInfo(const ps_plugin_file& file) {
    auto& list = ps_plugin_list();
    // The reference is to the record itself, not to its place in the list, and ends when the
    // record is popped.
    sPluginInfo& r = *list.back();
    r.valid = 1;
    r.file = file.path;
    r.resources = file.resources;
    r.modified = file.modified;
    int32_t failure = 0;
    // Reached by formats whose property list grants neither reading nor writing, and by older
    // formats that have no property list.
    if (r.kind == kPSFormatKind && !r.can_read && !r.can_write) {
        const ps_resource* pimi = first_of(file, kPiMI);
        if (!pimi || !pimi_read_format(pimi->data.data(), pimi->data.size(), r))
            failure = kKVErrGeneric;
    }
    if (const ps_resource* vers = find(file, kVers, 1); vers && vers->data.size() >= 2)
        r.version = be16(vers->data.data());
    // The default must come before the two tests below, or a record without modes would lose
    // writing and then be refused.
    if (r.image_modes == 0) r.image_modes = kPSModeRGB;
    // Writing is withdrawn from a plug-in without RGB before the mask is built, so that iterators
    // over writers pass it by.
    if (r.can_write && !(r.image_modes & kPSModeRGB)) r.can_write = 0;
    if (!failure && r.image_modes < kPSModeLowestKnown) failure = 0x80010006;
    if (failure) {
        list.pop_back();
        return failure;
    }
    r.kind_mask = mask_of(r);
    // Of two plug-ins of one kind, name and category the higher version stays, else the first.
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        sPluginInfo& other = *list[i];
        if (!other.valid || other.kind != r.kind || !same_text(other.name, r.name) ||
            !same_text(other.category, r.category))
            continue;
        // The newer record takes the older one's position, and the older one is destroyed along
        // with the use of pointers to it. With equal versions the new record is the one popped.
        // Either way the result is 0 and num_plugins stays as it was.
        if (r.version > other.version) list[i] = std::move(list.back());
        list.pop_back();
        return 0;
    }
    ++num_plugins;
    return 0;
}

// An older plug-in of the kind: no code resources of the kind's type, the file's type is the
// kind and a "PWPC" marker is there.
bool MakeEntryForType_nonPiPL(OSType kind, const ps_plugin_file& file) {
    if (first_of(file, kind) || file.type != kind) return false;
    const ps_resource* marker = first_of(file, kPWPC);
    if (!marker) return false;
    auto record = std::make_unique<sPluginInfo>();
    record->kind = kind;
    record->has_fragment = 1;
    // The information resource belongs to the marker when their ids are equal. Its resource name
    // becomes the plug-in's name, with the file name as the fallback.
    const ps_resource* info = find(file, kPiMI, marker->id);
    record->name = info && !info->name.empty() ? info->name : base_name(file.path);
    // The record must be in the list before the next call, which works on the last one.
    ps_plugin_list().push_back(std::move(record));
    return CommonSetPluginInfo(file) == 0;
}

}  // namespace

std::string plugin_resource_file_path(const std::string& shared_object) {
    const size_t slash = shared_object.rfind('/');
    const size_t dot = shared_object.rfind('.');
    // "/p/blur.so" gives "/p/blur.rsrc". A dot in a folder name or at the start of the file name
    // is no extension: "/p.d/blur" gives "/p.d/blur.rsrc" and "/p/.blur" gives "/p/.blur.rsrc".
    const bool has_extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (has_extension ? shared_object.substr(0, dot) : shared_object) + ".rsrc";
}

bool read_plugin_file(const std::string& path, ps_plugin_file& out) {
    // Starts from an empty value, so nothing of an earlier file survives; after a false return it
    // may be partly filled.
    out = ps_plugin_file{};
    out.path = path;
    out.resources = plugin_resource_file_path(path);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.data_size = uint64_t(st.st_size);
    out.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    FSRef ref{};
    out.type = kPSGenericType;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr) {
        FSCatalogInfo info{};
        if (FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) ==
            noErr) {
            // Only the four known kinds replace the generic type; other stored types are ignored.
            const OSType t = info.finderInfo.fileType;
            if (t == kPSAcquireKind || t == kPSExportKind || t == kPSFilterKind ||
                t == kPSFormatKind)
                out.type = t;
        }
    }
    FSRef resources{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(out.resources.c_str()), &resources, nullptr) !=
        noErr)
        return false;
    const ResFileRefNum previous = CurResFile();
    const ResFileRefNum file = FSOpenResFile(&resources, fsRdPerm);
    if (file == kResFileNotOpened) {
        UseResFile(previous);
        return false;
    }
    // With resource loading off, the handles would come back without data. The setting is shared
    // by the process, so it is saved here and restored after the loop.
    const bool saved_load = LMGetResLoad();
    SetResLoad(true);
    // The Count1 and Get1 calls look only in the current file, which is the one just opened, and
    // their indexes start at 1.
    for (ResourceCount t = 1, types = Count1Types(); t <= types; ++t) {
        ResType type = 0;
        Get1IndType(&type, t);
        for (ResourceCount i = 1, n = Count1Resources(type); i <= n; ++i) {
            Handle h = Get1IndResource(type, i);
            if (!h) continue;
            ps_resource r;
            Str255 name{};
            GetResInfo(h, &r.id, &r.type, name);
            r.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
            const Size size = GetHandleSize(h);
            // An empty resource is still listed, with no data, as its type and id alone can
            // matter: "PWPC" is only looked for.
            if (size > 0 && *h)
                r.data.assign(reinterpret_cast<uint8_t*>(*h),
                              reinterpret_cast<uint8_t*>(*h) + size);
            ReleaseResource(h);
            out.list.push_back(std::move(r));
        }
    }
    SetResLoad(saved_load);
    CloseResFile(file);
    UseResFile(previous);
    return true;
}

bool FileQualifies(const ps_plugin_file& file) {
    return file.type == kPSAcquireKind || file.type == kPSExportKind ||
           file.type == kPSFilterKind || file.type == kPSFormatKind || file.type == kPSGenericType;
}

int MakeEntryForFile(const ps_plugin_file& file, int32_t) {
    int made = 0;
    bool any_list = false;
    for (const ps_resource& res : file.list) {
        if (res.type != kPiPL) continue;
        // Set even when the list turns out to be damaged, so that such a file is not then read as
        // an older plug-in.
        any_list = true;
        auto record = std::make_unique<sPluginInfo>();
        if (!pipl_read_record(res.data.data(), res.data.size(), *record)) continue;
        if (record->has_fragment && file.data_size == 0) continue;
        ps_plugin_list().push_back(std::move(record));
        if (CommonSetPluginInfo(file) == 0) ++made;
    }
    // At most one of these kinds can succeed, since the file's type must equal the kind.
    if (!any_list)
        for (OSType kind : {kPSFormatKind, kPSAcquireKind, kPSExportKind, kPSFilterKind})
            if (MakeEntryForType_nonPiPL(kind, file)) ++made;
    return made;
}

int32_t RegisterPluginsInAnArrayOfFiles(const std::string* files, int count, int32_t flags) {
    for (int i = 0; files && i < count; ++i) {
        ps_plugin_file file;
        // A file that cannot be read is passed over, and the rest are still registered.
        if (read_plugin_file(files[i], file) && FileQualifies(file)) MakeEntryForFile(file, flags);
    }
    return kKVErrGeneric;
}

bool plugin_serves(const sPluginInfo& r, OSType kind, OSType subtype) {
    if (r.kind != kind) return false;
    return subtype == 0 || (subtype == kPSReadSubtype && r.can_read) ||
           (subtype == kPSSaveSubtype && r.can_write);
}

int32_t Get_PluginInfo_Given_Pluginname(const std::string& name, OSType kind, OSType subtype,
                                        sPluginInfo** out) {
    // The plug-in names are all tried before the file names, so a match by name wins even when an
    // earlier record's file has that name.
    for (int by_file = 0; by_file < 2; ++by_file)
        for (auto& r : ps_plugin_list())
            if (r->valid && plugin_serves(*r, kind, subtype) &&
                same_text(by_file ? base_name(r->file) : r->name, name)) {
                if (out) *out = r.get();
                return 0;
            }
    return kKVErrGeneric;
}

OSType GetSaveFileType_GivenPluginName(const std::string& name) {
    sPluginInfo* r = nullptr;
    return Get_PluginInfo_Given_Pluginname(name, kPSFormatKind, kPSSaveSubtype, &r) == 0
               ? r->write_type
               : 0;
}

// The index stays on the record found, so a caller must add one before asking for the next. A
// negative index starts at 0, and a failed search leaves it unchanged.
int GetNext_PluginInFo(OSType kind, OSType subtype, int32_t& index, sPluginInfo** out) {
    auto& list = ps_plugin_list();
    for (size_t i = size_t(std::max(index, 0)); i < list.size(); ++i)
        if (list[i]->valid && plugin_serves(*list[i], kind, subtype)) {
            index = int32_t(i);
            if (out) *out = list[i].get();
            return 1;
        }
    return 0;
}

int32_t ClearPlugin_AlreadyTriedThisOne_Flags() {
    // Undoes the mark that PreparePluginForExecution sets at each attempt.
    for (auto& r : ps_plugin_list())
        if (r->valid) r->tried = 0;
    return 0;
}

int32_t ReRegisterPlugin(sPluginInfo*) { return kKVErrGeneric; }

sPluginInfo* TPSPluginIterator::Advance() {
    auto& list = ps_plugin_list();
    current_ = nullptr;
    while (at_ < list.size()) {
        // The position moves on before the test, so the next call starts after the record
        // returned. Records invalidated by a failed preparation are skipped.
        sPluginInfo* r = list[at_++].get();
        if (r->valid && (r->kind_mask & mask_)) return current_ = r;
    }
    return nullptr;
}

sPluginInfo* TPSPluginIterator::First() {
    at_ = 0;
    return Advance();
}

sPluginInfo* TPSPluginIterator::Next() { return Advance(); }

// The host goes at the program's end, its records with it.
TPSPluginHost::~TPSPluginHost() {
    // Going through ps_plugin_list here could start loading plug-ins while the program is ending.
    stored_plugin_list().clear();
    num_plugins = 0;
}

int32_t TPSPluginHost::LoadPlugins(const std::string* files, int count, int32_t flags) {
    return RegisterPluginsInAnArrayOfFiles(files, count, flags);
}

int32_t TPSPluginHost::GetPluginIter(std::unique_ptr<TPSPluginIterator>& out, uint32_t mask) {
    // The new iterator stands on no record, so More() is false until First() has found one.
    out = std::make_unique<TPSPluginIterator>(mask);
    return 0;
}
