#include "app/workspace/PreferenceRecords.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "painting-aids/grids/GridDefinition.h"
#include "app/files/FilesPaths.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/ResourceFiles.h"
#include "core/KVStringUTF8.h"
#include "document/undo/UndoStore.h"
#include "editing/shapes/ShapeDefaults.h"
#include "platform/files/FileReplacement.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Volumes.h"
#include "platform/resources/Resources.h"
#include "tools/stroke/BrushTracking.h"

prefs_record prefs = default_prefs_record();
prefs_libs prefs_libraries = {};
shapes_prefs shapes_preferences = default_shapes_prefs();

namespace {

constexpr short kMainId = 2;
constexpr short kShapeId = 1;
constexpr UInt8 kPrefsVersion = 9;
// The general message that says the settings were reset.
constexpr short kMessageSettingsReset = 720;
// The memory share is a percentage: below the least, the tile pool cannot hold a stroke.
constexpr SInt32 kLeastMemoryShare = 10, kMostMemoryShare = 100;

void copy_name(char* field, size_t size, const std::string& name);

// A record read from a file may hold any bits: each value is held to what it can be.
void hold_to_ranges(prefs_record& r) {
    const prefs_record defaults = default_prefs_record();
    const SInt32 share = r.memory_share;
    r.memory_share = std::clamp(share, kLeastMemoryShare, kMostMemoryShare);
    if (!std::isfinite(r.brush_size_step) || r.brush_size_step <= 0) r.brush_size_step = defaults.brush_size_step;
    if (!(r.tracing_opacity >= 0 && r.tracing_opacity <= 1)) r.tracing_opacity = defaults.tracing_opacity;
    if (r.session_days <= 0) r.session_days = 1;
    // Names end inside their fields whatever the file held.
    for (char* name : {r.library_7, r.paging_volume, r.brush_library, r.library_3, r.library_9, r.color_set})
        name[name == r.paging_volume ? sizeof r.paging_volume - 1 : sizeof r.library_7 - 1] = 0;
    // A library name is a file of the workspace folder: one that would lead elsewhere is the
    // default library's (an empty one stands for the default already).
    const std::pair<char*, short> libraries[] = {
        {r.library_7, 7}, {r.brush_library, 16}, {r.library_3, 3}, {r.library_9, 9}, {r.color_set, 14}};
    for (const auto& [field, kind] : libraries)
        if (field[0] && !is_single_name(field)) copy_name(field, sizeof r.library_7, ContentsManager::GetDefaultFileName(kind));
    // Earlier versions stored the nozzle library's name as the selection library and the
    // gradient library's as the image portfolio; neither can be one, so they read as the defaults.
    const std::pair<char*, const char*> misnamed[] = {{r.library_3, "Lumivar Nozzles"},
                                                      {r.library_9, "Lumivar Gradients"}};
    for (const auto& [field, name] : misnamed)
        if (std::strcmp(field, name) == 0)
            copy_name(field, sizeof r.library_7,
                      ContentsManager::GetDefaultFileName(field == r.library_3 ? 3 : 9));
}

void copy_name(char* field, size_t size, const std::string& name) {
    std::memset(field, 0, size);
    std::strncpy(field, name.c_str(), size - 1);
}

// The settings file, open for one read or write and closed again, so that the other code that
// writes the same file between two of them is never overwritten. A file the chain holds already
// stays open.
class SettingsFile {
public:
    explicit SettingsFile(bool create) : previous_(CurResFile()) {
        const std::string path = ContentsManager::GetInstance().GetLumivarSettingsPath();
        for (short f = GetTopResourceFile(); f != kResFileNotOpened; f = GetNextResourceFile(f))
            if (GetResFilePath(f) == path) opened_before_ = true;
        struct stat st;
        if (create && ::stat(path.c_str(), &st) != 0) {
            // Made with the defaults, it is installed again should a crash lose it.
            FSBeginFreshInstall(path);
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
            FSRef parent;
            const std::string folder = std::filesystem::path(path).parent_path().string();
            if (FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &parent, nullptr) ==
                noErr)
                create_resource_file(parent, TKVStringUTF8(std::filesystem::path(path).filename().string()),
                                     FOUR_CHAR_CODE("rsrc"), FOUR_CHAR_CODE("DED1"), true);
        }
        file_ = open_resource_file(TKVStringUTF8(path), fsRdWrPerm, true, false);
        if (file_ == -1 && create && ResError() == mapReadErr) file_ = start_afresh(path);
        if (file_ != -1) UseResFile(file_);
    }
    ~SettingsFile() {
        if (file_ != -1 && !opened_before_) CloseResFile(file_);
        if (previous_ != kResFileNotOpened && previous_ != file_) UseResFile(previous_);
    }
    bool ok() const { return file_ != -1; }
    // Whether the file took the changes: the update replaces the file whole and durably.
    bool update() {
        UpdateResFile(file_);
        return ResError() == noErr;
    }

private:
    // A file that is there but is no settings file (cut short, overwritten, empty) would
    // otherwise be refused at every write for good: it is kept beside as a backup, a fresh one
    // takes its place, and the user is told once.
    static short start_afresh(const std::string& path) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec) ||
            !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
            return -1;
        std::filesystem::rename(path, path + kDamagedSuffix, ec);
        if (ec) return -1;
        const std::filesystem::path file(path);
        FSRef parent;
        const std::string folder = file.parent_path().string();
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &parent, nullptr) != noErr ||
            create_resource_file(parent, TKVStringUTF8(file.filename().string()), FOUR_CHAR_CODE("rsrc"),
                                 FOUR_CHAR_CODE("DED1"), true) != noErr)
            return -1;
        const short f = open_resource_file(TKVStringUTF8(path), fsRdWrPerm, true, false);
        static bool told = false;
        if (f != -1 && !std::exchange(told, true)) {
            const short current = CurResFile();
            note_alert(kMessageSettingsReset);
            UseResFile(current);
        }
        return f;
    }

    short previous_;
    short file_ = -1;
    bool opened_before_ = false;
};

// The record of that type and id when it has exactly `size` bytes; a record of another size is
// removed from the file.
bool read_record(OSType type, short id, void* out, size_t size) {
    Handle h = Get1Resource(type, id);
    if (!h) return false;
    if (GetHandleSize(h) == Size(size) && *h) {
        std::memcpy(out, *h, size);
        ReleaseResource(h);
        return true;
    }
    // A locked record of a hostile file stays in the map, which still owns it.
    RemoveResource(h);
    if (ResError() == noErr)
        DisposeHandle(h);
    else
        ReleaseResource(h);
    return false;
}

bool write_record(SettingsFile& settings, OSType type, short id, const void* record, size_t size,
                  const unsigned char* name = reinterpret_cast<const unsigned char*>("\0")) {
    Handle h = Get1Resource(type, id);
    if (h && GetHandleSize(h) != Size(size)) {
        RemoveResource(h);
        if (ResError() != noErr) {
            // Locked: the map keeps it, and the record cannot be replaced.
            ReleaseResource(h);
            return false;
        }
        DisposeHandle(h);
        h = nullptr;
    }
    if (h) {
        ChangedResource(h);
    } else {
        h = NewHandle(Size(size));
        if (!h) return false;
        AddResource(h, type, id, name);
        if (ResError() != noErr) {
            DisposeHandle(h);
            return false;
        }
    }
    std::memcpy(*h, record, size);
    // Not written, the record stays in the map, which frees it when the file closes.
    const bool written = settings.update();
    ReleaseResource(h);
    return written;
}

size_t record_size(OSType type) {
    return type == kPrefsType ? sizeof(prefs_record) : type == kPrefsLibsType ? sizeof(prefs_libs) : 0;
}

std::string default_volume_name() {
    Str255 name = {};
    HVolumeParam pb{};
    pb.ioNamePtr = name;
    if (PBHGetVInfoSync(&pb) != noErr) return std::string();
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

void hand_to_raster_processor() {
    IRIP* rip = RIP_instance();
    if (!rip) return;
    char volume[sizeof prefs.paging_volume];
    std::memcpy(volume, prefs.paging_volume, sizeof volume);
    volume[sizeof volume - 1] = 0;
    rip->SetSystemPreferences(volume);
    rip->SetPhysicalMemoryUsage(int(prefs.memory_share));
    Str255 name;
    GetIndexString(name, 3, 16);
    rip->SetTempFileName(name);
}

}  // namespace

bool is_single_name(const char* name) {
    if (!name || !*name) return false;
    const std::string n(name);
    return n != "." && n != ".." && n.find('/') == std::string::npos;
}

prefs_record default_prefs_record() {
    prefs_record r;
    std::memset(&r, 0, sizeof r);
    r.version = kPrefsVersion;
    r.general = 0x0D;
    r.size_factor = 0x14000;
    r.units = 1;
    r.session_days = 1;
    r.tool_tips = 1;
    r.auto_build_brushes = 1;
    r.brush_size_step = 1.0f;
    r.brush_ghost = 1;
    r.enhanced_ghost = 1;
    r.quick_clone = 0x07;
    r.current_color = 0x2A2A2A;
    r.background_color = 0xFFFFFF;
    r.memory_share = 80;
    r.brush_cursor_type = 1;
    r.show_welcome = 1;
    r.first_welcome = 1;
    r.featured_artist = 5;
    r.tracing_opacity = 0.5f;
    r.background_window = 1;
    r.keep_backup = 1;
    r.wheel_mode = 1;
    r.color_tooltip = 1;
    return r;
}

shapes_prefs default_shapes_prefs() {
    shapes_prefs s;
    std::memset(&s, 0, sizeof s);
    s.switches = 10;
    s.default_flags = 2;
    s.edit_color = 0x6060FF;
    s.filled_hot_color = 0xFF0000;
    s.oval_hot_color = 0x6060FF;
    s.value_a = -1;
    s.value_b = -1;
    s.width_a = 0x70000;
    s.width_b = 0x30000;
    s.value_c = 1;
    s.hit_distance = 0x140000;
    return s;
}

void load_prefs() {
    bool read = false;
    {
        SettingsFile settings(true);
        prefs_record stored;
        if (settings.ok() && read_record(kPrefsType, kMainId, &stored, sizeof stored) &&
            stored.version >= kPrefsVersion) {
            prefs = stored;
            // The automatic dab-building switch is the user's stored choice: kept as read.
            hold_to_ranges(prefs);
            read = true;
        }
    }
    if (!read) {
        prefs = default_prefs_record();
        copy_name(prefs.library_7, sizeof prefs.library_7, ContentsManager::GetDefaultFileName(7));
        copy_name(prefs.brush_library, sizeof prefs.brush_library,
                  ContentsManager::GetDefaultFileName(16));
        copy_name(prefs.library_3, sizeof prefs.library_3, ContentsManager::GetDefaultFileName(3));
        copy_name(prefs.library_9, sizeof prefs.library_9, ContentsManager::GetDefaultFileName(9));
        copy_name(prefs.color_set, sizeof prefs.color_set, ContentsManager::GetDefaultFileName(14));
        copy_name(prefs.paging_volume, sizeof prefs.paging_volume, default_volume_name());
        write_generic_prefs_record(kPrefsType, &prefs);
    }
    hand_to_raster_processor();
    restore_grid_settings();
}

void load_prefs_libs() {
    SettingsFile settings(false);
    prefs_libs stored;
    if (settings.ok() && read_record(kPrefsLibsType, kMainId, &stored, sizeof stored)) {
        prefs_libraries = stored;
        // Every path ends inside its entry whatever the file held.
        for (auto& p : prefs_libraries.paths) p[sizeof p - 1] = 0;
    } else {
        prefs_libraries = prefs_libs{};
    }
}

bool shape_prefs_in_range(const shapes_prefs& p) {
    const bool pick = p.hit_distance >= kMinPickDistance && p.hit_distance <= kMaxPickDistance;
    return pick && p.width_a >= 0 && p.width_b >= 0 && p.value_c >= 0 && p.packed_low >= 0 &&
           p.packed_low <= 15 && p.packed_high >= 0 && p.packed_high <= 15;
}

void load_shape_prefs() {
    SettingsFile settings(true);
    shapes_prefs stored;
    bool read = settings.ok() && read_record(kShapePrefsType, kShapeId, &stored, sizeof stored);
    // A record with a value no shape or tool can take is not used in part.
    if (read && !shape_prefs_in_range(stored)) {
        std::fprintf(stderr, "Lumivar: the shape preferences hold values out of range; the defaults are used.\n");
        read = false;
    }
    if (read) {
        shapes_preferences = stored;
        init_shape_defaults();
        if (!shape_defaults) return;
        UInt32 flags = stored.default_flags;
        if ((flags & 0x3F00000) >= 0x1A00000) flags &= ~UInt32(0x3F00000);
        if ((flags >> 26) >= 26) flags &= ~UInt32(0xFC000000u);
        if (!(flags & 0x6)) flags |= 0x2;
        shape_defaults->flags = flags;
        shape_defaults->fill_color = stored.fill_color;
        shape_defaults->stroke_color = stored.stroke_color;
        shape_defaults->miter_limit = stored.width_a;
        shape_defaults->stroke_width = stored.width_b;
        shape_defaults->fill_opacity = UInt16(stored.value_a & 0xFFFF);
        shape_defaults->stroke_opacity = UInt16(stored.value_b & 0xFFFF);
        shape_defaults->flatness = UInt16(stored.value_c);
        shape_defaults->join_cap = UInt8((stored.packed_low & 0xF) | ((stored.packed_high & 0xF) << 4));
        return;
    }
    shapes_preferences = default_shapes_prefs();
    if (settings.ok()) write_record(settings, kShapePrefsType, kShapeId, &shapes_preferences,
                                    sizeof shapes_preferences);
}

bool save_shape_prefs() {
    SettingsFile settings(true);
    return settings.ok() && write_record(settings, kShapePrefsType, kShapeId, &shapes_preferences,
                                         sizeof shapes_preferences);
}

void store_shape_defaults_in_prefs() {
    if (shape_defaults) {
        const shape& d = *shape_defaults;
        shapes_preferences.default_flags = d.flags;
        shapes_preferences.fill_color = d.fill_color;
        shapes_preferences.stroke_color = d.stroke_color;
        shapes_preferences.value_a = SInt32(d.fill_opacity == 0xFFFF ? -1 : d.fill_opacity);
        shapes_preferences.value_b = SInt32(d.stroke_opacity == 0xFFFF ? -1 : d.stroke_opacity);
        shapes_preferences.width_a = d.miter_limit;
        shapes_preferences.width_b = d.stroke_width;
        shapes_preferences.value_c = SInt16(d.flatness);
        shapes_preferences.packed_low = SInt16(d.join_cap & 0xF);
        shapes_preferences.packed_high = SInt16(d.join_cap >> 4);
    }
    save_shape_prefs();
}

bool write_generic_prefs_record(OSType type, const void* record) {
    const size_t size = record_size(type);
    if (!size || !record) return false;
    SettingsFile settings(true);
    return settings.ok() && write_record(settings, type, kMainId, record, size);
}

bool read_first_settings_record(OSType type, void* out, size_t size) {
    SettingsFile settings(false);
    if (!settings.ok() || !out) return false;
    Handle h = Get1IndResource(type, 1);
    if (!h) return false;
    const bool fits = GetHandleSize(h) == Size(size) && *h;
    if (fits) std::memcpy(out, *h, size);
    ReleaseResource(h);
    return fits;
}

bool replace_first_settings_record(OSType type, const void* record, size_t size) {
    if (!record) return false;
    SettingsFile settings(true);
    if (!settings.ok()) return false;
    Handle h = NewHandle(Size(size));
    if (!h) return false;
    std::memcpy(*h, record, size);
    // The new one is added before the old one goes, so that a refusal leaves the old one.
    Handle old = Get1IndResource(type, 1);
    const short id = Unique1ID(type);
    unsigned char name[5] = {4, UInt8(type >> 24), UInt8(type >> 16), UInt8(type >> 8), UInt8(type)};
    AddResource(h, type, id, name);
    if (ResError() != noErr) {
        DisposeHandle(h);
        if (old) ReleaseResource(old);
        return false;
    }
    if (old) {
        RemoveResource(old);
        if (ResError() == noErr)
            DisposeHandle(old);
        else
            ReleaseResource(old);
    }
    const bool written = settings.update();
    ReleaseResource(h);
    return written;
}

bool write_prefs_records() {
    bool written = write_generic_prefs_record(kPrefsType, &prefs);
    written = write_generic_prefs_record(kPrefsLibsType, &prefs_libraries) && written;
    return save_grid_settings() && written;
}

bool save_grid_settings() {
    grid_def record;
    grid_def_packer(&record);
    SettingsFile settings(true);
    return settings.ok() &&
           write_record(settings, kGridSettingsType, kGridSettingsId, &record, sizeof record,
                        reinterpret_cast<const unsigned char*>("\013CurrentGrid"));
}

bool restore_grid_settings() {
    SettingsFile settings(false);
    grid_def record;
    if (!settings.ok() ||
        !read_record(kGridSettingsType, kGridSettingsId, &record, sizeof record))
        return false;
    grid_def_unpacker(&record);
    return true;
}

bool get_prefs_preserve_transparency() { return prefs.preserve_transparency != 0; }

bool write_undo_max_level(UInt8 levels) {
    SettingsFile settings(true);
    return settings.ok() &&
           write_record(settings, kUndoMaxLevelType, 0, &levels, 1,
                        reinterpret_cast<const unsigned char*>("\016Undo Max Level"));
}

short read_undo_max_level() {
    SettingsFile settings(false);
    Handle h = settings.ok() ? Get1Resource(kUndoMaxLevelType, 0) : nullptr;
    const short levels =
        undo_levels_from_setting(h ? *h : nullptr, h ? long(GetHandleSize(h)) : 0);
    if (h) ReleaseResource(h);
    return levels;
}

bool put_BTST_resource() {
    BTST_resource record{};
    read_brushtracking_settings(&record);
    SettingsFile settings(true);
    return settings.ok() && write_record(settings, kBrushTrackingType, 0, &record, sizeof record);
}

void get_BTST_resource() {
    SettingsFile settings(false);
    Handle h = settings.ok() ? Get1Resource(kBrushTrackingType, 0) : nullptr;
    if (h && *h) {
        use_brushtracking_record(*h, long(GetHandleSize(h)));
        ReleaseResource(h);
    } else {
        use_brushtracking_record(nullptr, 0);
    }
}
