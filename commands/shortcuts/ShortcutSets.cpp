/*
 * Carries shortcut sets between the active table, the settings file and exported text files. A
 * save lists the table as KeyMapping pairs, packs them into fixed-size records and adds these as a
 * resource; a load unpacks the records and puts them into the table through replace_table. The
 * settings file holds the sets under kSCKTType by id, the factory set under kSCKDType and the id
 * of the current set under kSCKSType. It is reached through the installed services, with a
 * SettingsFile object around each access, so the services have to be installed before the manager
 * loads the user's keys.
 */
#include "commands/shortcuts/ShortcutSets.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "commands/shortcuts/SCKManager.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

namespace {

CommandSettingsServices g_services;

// The settings file current for one read or write, and put back.
class SettingsFile {
public:
    // Without an installed opener file_ stays -1 and ok() is false. The opener fills previous_,
    // which the destructor hands back on closing.
    explicit SettingsFile(bool write) {
        if (g_services.open_settings_file) file_ = g_services.open_settings_file(write, &previous_);
    }
    // Runs when the enclosing block ends. The resource calls in that block rely on this file being
    // the current one, so they have to be finished, and their data copied out, before then.
    ~SettingsFile() {
        if (file_ >= 0 && g_services.close_settings_file) g_services.close_settings_file(file_, previous_);
    }
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;
    bool ok() const { return file_ >= 0; }
    short ref() const { return file_; }

private:
    short file_ = -1;
    short previous_ = -1;
};

struct PascalName {
    explicit PascalName(const std::string& s) {
        // A Str255 is a length byte followed by the text without a terminator, so 255 bytes fit
        // and a longer name is cut. "Factory" becomes 7 and then its seven letters.
        const size_t n = std::min<size_t>(s.size(), 255);
        text[0] = uint8_t(n);
        std::memcpy(text + 1, s.data(), n);
    }
    Str255 text = {};
};

std::string from_pascal(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::vector<KeyMapping> active_mappings() {
    std::vector<KeyMapping> out;
    if (const CSCKManager::Table* t = CSCKManager::ActiveTable())
        for (const auto& [key, name] : *t) out.emplace_back(name, key);
    return out;
}

std::vector<KeyMapping> handle_mappings(Handle h) {
    // A null master pointer marks a purged block. The mappings returned are copies, so the caller
    // may release the handle right after.
    if (!h || !*h) return {};
    return unpack_key_records(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)));
}

// Adds the records as a resource of the open settings file, written to it unless the caller
// writes the file itself once it has added all it adds.
void add_records(const std::vector<uint8_t>& records, uint32_t type, short id,
                 const std::string& name, bool write = true) {
    Handle h = NewHandle(Size(records.size()));
    if (!h) return;
    if (!records.empty()) std::memcpy(*h, records.data(), records.size());
    AddResource(h, type, id, PascalName(name).text);
    // Until AddResource succeeds the handle belongs to this function, and DisposeHandle frees it;
    // afterwards it belongs to the resource map, hence ReleaseResource below.
    if (ResError() != noErr) {
        DisposeHandle(h);
        return;
    }
    if (write) WriteResource(h);
    ReleaseResource(h);
}

// Whether the current file's resource holds exactly these records under this name.
bool holds_records(const std::vector<uint8_t>& records, uint32_t type, short id, const std::string& name) {
    Handle h = Get1Resource(type, id);
    if (!h) return false;
    ResID stored_id = 0;
    ResType stored_type = 0;
    Str255 stored_name = {0};
    GetResInfo(h, &stored_id, &stored_type, stored_name);
    const PascalName want(name);
    // The name comparison includes the length byte, so a stored "Fact" does not pass for
    // "Factory".
    const bool same = Size(records.size()) == GetHandleSize(h) &&
                      (records.empty() || std::memcmp(*h, records.data(), records.size()) == 0) &&
                      std::memcmp(stored_name, want.text, size_t(want.text[0]) + 1) == 0;
    ReleaseResource(h);
    return same;
}

void remove_resource(uint32_t type, short id) {
    if (Handle h = Get1Resource(type, id)) {
        // RemoveResource takes the entry out of the resource map but leaves its memory allocated,
        // so the handle still has to be disposed of.
        RemoveResource(h);
        DisposeHandle(h);
    }
}

void replace_table(const std::vector<KeyMapping>& mappings) {
    const CSCKManager::Table* t = CSCKManager::ActiveTable();
    if (!t) return;
    // DeleteKey erases from the very table walked here, which would invalidate the loop's
    // iterator, so the keys are copied first. The table object stays, and active_ with it. An
    // empty list just clears the table; of two mappings of one key, AddHandler keeps the first.
    std::vector<uint32_t> keys;
    for (const auto& entry : *t) keys.push_back(entry.first);
    for (uint32_t key : keys) CSCKManager::DeleteKey(key);
    for (const auto& [name, key] : mappings) CSCKManager::AddHandler(key, name.c_str());
}

}  // namespace

void install_command_settings_services(const CommandSettingsServices* services) {
    g_services = services ? *services : CommandSettingsServices();
}

const CommandSettingsServices& command_settings_services() { return g_services; }

// Each record is the name, padded with zeros, and then the key in the machine's byte order.
// Sorting by key and zeroing the padding make equal tables give equal bytes, which holds_records
// depends on.
std::vector<uint8_t> pack_key_records(const std::vector<KeyMapping>& mappings) {
    std::vector<KeyMapping> sorted = mappings;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KeyMapping& a, const KeyMapping& b) { return a.second < b.second; });
    std::vector<uint8_t> out;
    for (const auto& [name, key] : sorted) {
        // The name field needs room for a terminating zero, because unpack_key_records finds the
        // end of the name by it. A name that fills the field or contains a zero is left out.
        if (name.size() >= kKeyRecordName || name.find('\0') != std::string::npos) continue;
        uint8_t record[kKeyRecordSize] = {};
        std::memcpy(record, name.data(), name.size());
        std::memcpy(record + kKeyRecordName, &key, sizeof key);
        out.insert(out.end(), record, record + kKeyRecordSize);
    }
    return out;
}

std::vector<KeyMapping> unpack_key_records(const uint8_t* data, size_t size) {
    std::vector<KeyMapping> out;
    if (!data) return out;
    // Bytes after the last whole record are ignored: two records and five bytes give two mappings.
    // A record whose name field has no terminator is skipped, and the rest are still read.
    for (size_t at = 0; size - at >= kKeyRecordSize && at < size; at += kKeyRecordSize) {
        const uint8_t* record = data + at;
        const void* end = std::memchr(record, 0, kKeyRecordName);
        if (!end) continue;
        uint32_t key = 0;
        std::memcpy(&key, record + kKeyRecordName, sizeof key);
        out.emplace_back(std::string(reinterpret_cast<const char*>(record),
                                     size_t(static_cast<const uint8_t*>(end) - record)),
                         key);
    }
    return out;
}

std::vector<KeyMapping> read_set_text(const char* text, size_t size) {
    constexpr size_t kLongestLine = 511, kLongestName = 36;
    std::vector<KeyMapping> out;
    if (!text) return out;
    size_t at = 0;
    while (at < size) {
        const char* start = text + at;
        const void* cr = std::memchr(start, '\r', size - at);
        const size_t length = cr ? size_t(static_cast<const char*>(cr) - start) : size - at;
        // An overlong line ends the reading, but the mappings found before it are returned.
        if (length > kLongestLine) break;
        at += length + (cr ? 1 : 0);
        const std::string line(start, length);
        // The first comma ends the name, and its position is the name's length, so 0 means an
        // empty name. "Name,24592" maps Name to 0x6010.
        const size_t comma = line.find(',');
        if (comma == 0 || comma == std::string::npos || comma > kLongestName) continue;
        // A signed decimal number as the line's reader has always taken one.
        const std::string rest = line.substr(comma + 1);
        const char* digits = rest.c_str();
        char* stop = nullptr;
        errno = 0;
        // strtoll skips leading white space and stops at the first character that is no digit, so
        // "12abc" counts as 12. A line without digits or with a number beyond long long is passed
        // over.
        const long long value = std::strtoll(digits, &stop, 10);
        if (stop == digits || errno == ERANGE) continue;
        // Keeps the low 32 bits, so a key written as a negative number comes back as its unsigned
        // pattern: -1 becomes 0xFFFFFFFF. A result of 0 is dropped next, as 0 stands for no key in
        // GetSCKey.
        const uint32_t key = uint32_t(value);
        if (key == 0) continue;
        out.emplace_back(line.substr(0, comma), key);
    }
    return out;
}

// The counterpart of read_set_text: one line per mapping in key order, ended by a carriage return,
// with the packed key in unsigned decimal. Shift with F5, 0x02006010, is written as 33579024.
std::string write_set_text(const std::vector<KeyMapping>& mappings) {
    std::vector<KeyMapping> sorted = mappings;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KeyMapping& a, const KeyMapping& b) { return a.second < b.second; });
    std::string out;
    for (const auto& [name, key] : sorted) out += name + "," + std::to_string(key) + "\r";
    return out;
}

// ---- the manager's sets

void CSCKManager::WriteToSettings(short id) {
    const std::vector<uint8_t> records = pack_key_records(active_mappings());
    if (records.empty()) return;  // an empty table never overwrites a stored set
    SettingsFile file(true);
    if (!file.ok()) return;
    std::string name;
    if (Handle h = Get1Resource(kSCKTType, id)) {
        short old_id = 0;
        ResType type = 0;
        Str255 old_name = {};
        GetResInfo(h, &old_id, &type, old_name);
        // The name has to be read before the old resource goes, since the replacement takes it
        // over. An id not stored before gets an empty name.
        name = from_pascal(old_name);
        RemoveResource(h);
        DisposeHandle(h);
    }
    add_records(records, kSCKTType, id, name);
}

void CSCKManager::ReadFromSettings(short id) {
    std::vector<KeyMapping> mappings;
    {
        SettingsFile file(false);
        if (!file.ok()) return;
        Handle h = Get1Resource(kSCKTType, id);
        if (!h) return;
        // Copied out while the file is open; the table is changed after the block has closed it. A
        // missing set returns earlier and leaves the keys alone.
        mappings = handle_mappings(h);
        ReleaseResource(h);
    }
    replace_table(mappings);
}

void CSCKManager::ReadFromSettings() {
    short id = 0;
    {
        // This block closes the file before the overload below opens it again, so the two openings
        // do not nest.
        SettingsFile file(false);
        if (!file.ok()) return;
        Handle h = Get1Resource(kSCKSType, 1);
        if (!h) return;
        if (GetHandleSize(h) >= Size(sizeof(SInt16))) std::memcpy(&id, *h, sizeof(SInt16));
        ReleaseResource(h);
    }
    ReadFromSettings(id);
}

void CSCKManager::SaveFactoryDefault() {
    CSCKManager& m = Instance();
    // Taken before the early returns, so FactoryDefault has the program's keys even when the
    // settings file cannot be opened.
    m.factory_ = m.active_ ? *m.active_ : Table();
    const std::vector<uint8_t> records = pack_key_records(active_mappings());
    if (records.empty()) return;
    SettingsFile file(true);
    if (!file.ok()) return;
    // Every start gives the same table: the file is written only when it holds another one,
    // and once for both records (a first start adds both).
    bool added = false;
    if (!holds_records(records, kSCKDType, 1, "Factory")) {
        remove_resource(kSCKDType, 1);
        add_records(records, kSCKDType, 1, "Factory", false);
        added = true;
    }
    // An existing set 1 is left as it is, since it may hold the user's own keys; it is created
    // from the factory keys just when missing.
    if (Handle h = Get1Resource(kSCKTType, 1)) {
        ReleaseResource(h);
    } else {
        std::string name;
        if (!g_services.index_string ||
            !g_services.index_string(name, kShortcutStrings, kFirstSetNameItem))
            name = "Factory";
        add_records(records, kSCKTType, 1, name, false);
        added = true;
    }
    // Both records were added with write set to false, so this one call puts them into the file.
    if (added) UpdateResFile(file.ref());
}

// Loads the factory set stored in the settings file, not the copy in factory_, and changes the
// active table alone: the stored sets stay as they are.
void CSCKManager::ResetToFactoryDefault() {
    std::vector<KeyMapping> mappings;
    {
        SettingsFile file(false);
        if (!file.ok()) return;
        Handle h = Get1Resource(kSCKDType, 1);
        if (!h) return;
        mappings = handle_mappings(h);
        ReleaseResource(h);
    }
    replace_table(mappings);
}

short CSCKManager::OpenSet(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    // The whole file is in memory before the table is cleared, so an unreadable path cannot cost
    // the user the current keys.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ActiveTable()) return -1;
    replace_table({});
    for (const auto& [command, key] : read_set_text(text.data(), text.size()))
        AddHandler(key, command.c_str());
    // Packed from the table rather than from the text, so the stored set has one command per key
    // and the commands' present names.
    const std::vector<uint8_t> records = pack_key_records(active_mappings());
    SettingsFile file(true);
    if (!file.ok()) return -1;
    // An id no other set in this file uses. The new set is not recorded as the current one; that
    // takes a call of set_current_set_id.
    const short id = Unique1ID(kSCKTType);
    add_records(records, kSCKTType, id, name);
    return id;
}

bool CSCKManager::SaveSet(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string text = write_set_text(active_mappings());
    out.write(text.data(), std::streamsize(text.size()));
    out.close();
    // Tested after close, because buffered text may reach the disk, and fail to, just then.
    if (!out) return false;
    FSRef ref;
    FSCatalogInfo info{};
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr &&
        FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) == noErr) {
        // The Finder info was fetched first so that its other fields are written back unchanged.
        // Failing to set the type and creator does not fail the export.
        info.finderInfo.fileType = FOUR_CHAR_CODE("ZKYS");
        info.finderInfo.fileCreator = FOUR_CHAR_CODE("DED1");
        FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
    }
    return true;
}

// ---- the stored sets

std::vector<StoredSet> stored_sets() {
    std::vector<StoredSet> out;
    SettingsFile file(false);
    if (!file.ok()) return out;
    // Ids and names come from the resource map, so the sets' data need not be loaded. The setting
    // is global: it has to be turned on again before this function returns, or later resource
    // calls would get empty handles.
    SetResLoad(false);
    const ResourceCount n = Count1Resources(kSCKTType);
    for (ResourceIndex i = 1; i <= n; ++i) {
        Handle h = Get1IndResource(kSCKTType, i);
        if (!h) continue;
        short id = 0;
        ResType type = 0;
        Str255 name = {};
        GetResInfo(h, &id, &type, name);
        out.push_back({id, from_pascal(name)});
        ReleaseResource(h);
    }
    SetResLoad(true);
    return out;
}

// Answers 1, the id SaveFactoryDefault gives the first set, when the file cannot be opened or
// holds no usable id.
short current_set_id() {
    SettingsFile file(false);
    if (!file.ok()) return 1;
    Handle h = Get1Resource(kSCKSType, 1);
    if (!h) return 1;
    SInt16 id = 1;
    if (GetHandleSize(h) >= Size(sizeof id)) std::memcpy(&id, *h, sizeof id);
    ReleaseResource(h);
    return id;
}

// Records the choice without loading the set; ReadFromSettings() follows the stored id.
void set_current_set_id(short id) {
    SettingsFile file(true);
    if (!file.ok()) return;
    remove_resource(kSCKSType, 1);
    Handle h = NewHandle(sizeof(SInt16));
    if (!h) return;
    const SInt16 value = id;
    std::memcpy(*h, &value, sizeof value);
    AddResource(h, kSCKSType, 1, PascalName("Current Set").text);
    if (ResError() != noErr) {
        DisposeHandle(h);
        return;
    }
    WriteResource(h);
    ReleaseResource(h);
}

// Leaves the active table and the recorded current id untouched, even when they belong to the
// deleted set.
bool delete_stored_set(short id) {
    SettingsFile file(true);
    if (!file.ok()) return false;
    Handle h = Get1Resource(kSCKTType, id);
    if (!h) return false;
    RemoveResource(h);
    DisposeHandle(h);
    return true;
}

void DeleteAllSets() {
    SettingsFile file(true);
    if (!file.ok()) return;
    // Counts down because removing a resource renumbers those after it. Counting up through three
    // sets would remove the first, then find the third at index 2 and miss the second.
    for (ResourceIndex i = ResourceIndex(Count1Resources(kSCKTType)); i >= 1; --i) {
        Handle h = Get1IndResource(kSCKTType, i);
        if (!h) continue;
        RemoveResource(h);
        DisposeHandle(h);
    }
}

// Works because the factory set has a resource type of its own, which DeleteAllSets does not
// touch. No set is stored afterwards; the next SaveFactoryDefault adds set 1 again.
void fall_back_to_factory_shortcuts() {
    DeleteAllSets();
    CSCKManager::ResetToFactoryDefault();
}
