// The registry of filter, acquire, export and file-format plug-ins of the property-list
// interface: one record per plug-in, read from the "PiPL" property lists (or, for older
// plug-ins, the "PiMI" information and "PWPC" markers) and "vers" of the resource file beside
// each plug-in's shared object, kept in one process-wide list and found by name, kind and
// subtype.
//
// Resource data is big-endian, as the resource file stores it; every read is bounded by the
// resource's length, and a list or record that overruns its resource is dropped whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

constexpr OSType kPSAcquireKind = 0x3842414D;  // "8BAM"
constexpr OSType kPSExportKind = 0x3842454D;   // "8BEM"
constexpr OSType kPSFilterKind = 0x3842464D;   // "8BFM"
constexpr OSType kPSFormatKind = 0x38424946;   // "8BIF"
constexpr OSType kPSGenericType = 0x38425049;  // "8BPI"
// Subtypes of a lookup: formats that can read, formats that can write.
constexpr OSType kPSReadSubtype = 0x52656164;  // "Read"
constexpr OSType kPSSaveSubtype = 0x53617665;  // "Save"

// Kind-mask bits.
constexpr uint32_t kPSMaskFormatRead = 2;
constexpr uint32_t kPSMaskFormatWrite = 4;
constexpr uint32_t kPSMaskAcquire = 8;
constexpr uint32_t kPSMaskExport = 16;
constexpr uint32_t kPSMaskFilter = 32;

// Image-mode bits, from the top: bitmap, grayscale, indexed, RGB, CMYK.
constexpr uint32_t kPSModeRGB = 0x10000000;
constexpr uint32_t kPSModeLowestKnown = 0x08000000;

constexpr int kPSMaxReadTypes = 8;
constexpr int kPSFilterCases = 8;  // column 0 unused

// The plug-in's entry: selector, parameter block, its persistent word (pointer-sized, so that a
// plug-in may keep an address in it) and its 16-bit result.
typedef void (*PSPluginMain)(int16_t selector, void* block, intptr_t* data, int16_t* result);

struct sPluginInfo {
    std::string file;       // absolute path of the shared object
    std::string resources;  // absolute path of its resource file
    std::string name;
    std::string category;
    OSType kind = 0;
    uint32_t kind_mask = 0;
    int16_t version = 0;
    int64_t modified = 0;  // the shared object's modification time at registration, in ns
    uint32_t image_modes = 0;
    uint8_t valid = 0;
    uint8_t has_fragment = 0;
    uint8_t tried = 0;
    int32_t times_prepared = 0;
    int32_t times_succeeded = 0;
    std::string working_folder;  // the current folder to restore before each call
    int16_t resource_file = 0;   // open resource file, 0 when closed
    int16_t current_resource_file = 0;
    Handle parameters = nullptr;
    void* connection = nullptr;  // the loaded shared object
    std::string entry_name;      // empty: the shared object's default entry
    int32_t fragment_offset = 0, fragment_length = 0;
    PSPluginMain main_entry = nullptr;
    uint8_t meter_shown = 0;
    uint8_t cancelled = 0;
    uint8_t can_read = 0, can_write = 0;
    int32_t max_channels = 0;
    OSType write_type = 0, write_creator = 0, write_extension = 0;
    int32_t read_type_count = 0;
    OSType read_types[kPSMaxReadTypes] = {};
    int32_t read_extension_count = 0;
    OSType read_extensions[kPSMaxReadTypes] = {};
    // Rows: input handling, output handling, don't copy to destination, works with blank data,
    // filters layer masks, writes outside selection; one column per filter case.
    uint8_t filter_cases[6][kPSFilterCases] = {{0, 1, 1, 0, 0, 0, 1, 0}, {0, 1, 1, 0, 0, 0, 1, 0}};
};

// One resource of a plug-in's resource file, as read.
struct ps_resource {
    ResType type = 0;
    int16_t id = 0;
    std::string name;
    std::vector<uint8_t> data;
};

// What registration reads of one plug-in file.
struct ps_plugin_file {
    std::string path;       // the shared object
    std::string resources;  // its resource file
    OSType type = 0;
    uint64_t data_size = 0;
    int64_t modified = 0;
    std::vector<ps_resource> list;  // in the file's order
};

// --- The property list, bounded ------------------------------------------------------------

// Whether a "PiPL" resource is a whole list: version 0 and every property's header and data
// inside the resource (the last one's padding may be cut off).
bool pipl_is_whole(const uint8_t* data, size_t size);
// The first property with the key (vendor not compared) of a whole list; false when missing.
bool pipl_find(const uint8_t* data, size_t size, OSType key, const uint8_t** out, uint32_t* length);
// Steps of a record read from one whole list; false when the record is dropped.
bool pipl_read_record(const uint8_t* data, size_t size, sPluginInfo& record);
// The "PiMI" information taken into a format's record; false when it does not fit its resource.
bool pimi_read_format(const uint8_t* data, size_t size, sPluginInfo& record);

// --- The registry --------------------------------------------------------------------------

std::vector<std::unique_ptr<sPluginInfo>>& ps_plugin_list();
// Accepted records.
extern int32_t num_plugins;

// Reads the shared object's facts and its resource file beside it (the shared object's name
// with ".rsrc" in place of its extension); false when either cannot be read.
bool read_plugin_file(const std::string& path, ps_plugin_file& out);
std::string plugin_resource_file_path(const std::string& shared_object);
// The file's type: its stored one, else "8BPI" for a shared object with a resource file.
bool FileQualifies(const ps_plugin_file& file);
// Registers the records of one file; their count.
int MakeEntryForFile(const ps_plugin_file& file, int32_t flags);
int32_t RegisterPluginsInAnArrayOfFiles(const std::string* files, int count, int32_t flags);

int32_t Get_PluginInfo_Given_Pluginname(const std::string& name, OSType kind, OSType subtype,
                                        sPluginInfo** out);
OSType GetSaveFileType_GivenPluginName(const std::string& name);
// 1 and the first valid matching record at or after index (left at its position), else 0.
int GetNext_PluginInFo(OSType kind, OSType subtype, int32_t& index, sPluginInfo** out);
int32_t ClearPlugin_AlreadyTriedThisOne_Flags();
// A changed plug-in file cannot be read again while the program runs: the caller is told so.
int32_t ReRegisterPlugin(sPluginInfo* record);
// Whether the record serves the kind and subtype (0 any, "Read", "Save").
bool plugin_serves(const sPluginInfo& record, OSType kind, OSType subtype);

class TPSPluginIterator {
public:
    explicit TPSPluginIterator(uint32_t mask) : mask_(mask) {}
    // The next record whose kind mask meets the iterator's, or null when the list is exhausted.
    sPluginInfo* First();
    sPluginInfo* Next();
    bool More() const { return current_ != nullptr; }

private:
    sPluginInfo* Advance();
    uint32_t mask_;
    size_t at_ = 0;
    sPluginInfo* current_ = nullptr;
};

class TPSPluginHost {
public:
    ~TPSPluginHost();
    // Registers every file of the array; the failure code in every case, as callers expect.
    int32_t LoadPlugins(const std::string* files, int count, int32_t flags);
    int32_t GetPluginIter(std::unique_ptr<TPSPluginIterator>& out, uint32_t mask);
};
