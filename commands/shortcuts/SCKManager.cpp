/*
 * Keeps the interface items, command bars and shortcut tables in one shared manager and fills it
 * from XML. A load goes from InitSCKHandlers through ReadSCKTable to ReadConfigFile, whose parser
 * calls start, character_data and end; these gather an element in a ParseState and hand the
 * finished record to AddItem, AddBar or AddHandler. Key edits and key lookups work on the table
 * active_ points to, so NewMap or SwitchTable has to come first; without a table, edits do nothing
 * and lookups find nothing. After a complete load the table is saved as the factory set, then the
 * user's current set replaces its keys.
 */
#include "commands/shortcuts/SCKManager.h"

#include <expat.h>

#include <cstring>
#include <memory>

#include "commands/table/CommandTable.h"
#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "framework/xml/XMLDocument.h"
#include "platform/system/Gestalt.h"
#include "platform/system/UserDefaults.h"

namespace {

// Made on first use, so code that runs before this file's globals are set up can already ask for
// the manager.
std::unique_ptr<CSCKManager>& instance_slot() {
    static std::unique_ptr<CSCKManager> manager;
    return manager;
}

// Every item and bar record ever made: menus keep their addresses for the program's life.
template <typename T>
T* new_record() {
    // One store per record type. When the vector grows it moves the unique_ptrs, not the records,
    // so addresses handed out earlier stay valid. ResetInstance does not touch it.
    static std::vector<std::unique_ptr<T>> records;
    records.push_back(std::make_unique<T>());
    return records.back().get();
}

struct VKName {
    const char* name;
    uint32_t key;  // virtual key << 8 | character
};

// "VK_F5" is 0x6010: virtual key 0x60, character 0x10. A name supplies just the low 16 bits; end
// adds the modifiers above them, so Shift with F5 becomes 0x02006010.
constexpr VKName kVKNames[] = {
    {"VK_F1", 0x7A10},       {"VK_F2", 0x7810},        {"VK_F3", 0x6310},     {"VK_F4", 0x7610},
    {"VK_F5", 0x6010},       {"VK_F6", 0x6110},        {"VK_F7", 0x6210},     {"VK_F8", 0x6410},
    {"VK_F9", 0x6510},       {"VK_F10", 0x6D10},       {"VK_F11", 0x6710},    {"VK_F12", 0x6F10},
    {"VK_TAB", 0x3009},      {"VK_BACKSPACE", 0x3308}, {"VK_INSERT", 0x7205}, {"VK_DELETE", 0x757F},
    {"VK_HOME", 0x7301},     {"VK_END", 0x7704},       {"VK_PAGEUP", 0x740B}, {"VK_PAGEDOWN", 0x790C},
    {"VK_UP", 0x7E1E},       {"VK_DOWN", 0x7D1F},      {"VK_LEFT", 0x7B1C},   {"VK_RIGHT", 0x7C1D},
    {"VK_NUMLOCK", 0x471B},  {"VK_SPACE", 0x3120},
};

}  // namespace

CSCKManager& CSCKManager::Instance() {
    auto& slot = instance_slot();
    if (!slot) slot.reset(new CSCKManager());
    return *slot;
}

ItemData* CSCKManager::NewItem() { return new_record<ItemData>(); }
BarData* CSCKManager::NewBar() { return new_record<BarData>(); }

// The next call of Instance builds an empty manager. Pointers and references obtained from
// ActiveTable, GetBarList, FactoryDefault and LastError end here, while records from NewItem and
// NewBar live on.
void CSCKManager::ResetInstance() { instance_slot().reset(); }

void CSCKManager::NewMap(const std::string& name) {
    CSCKManager& m = Instance();
    // A std::map keeps its elements in place, so active_ stays valid while other tables are added.
    // A name used before gets its old table back, emptied.
    Table& t = m.tables_[name];
    t.clear();
    m.active_ = &t;
}

void CSCKManager::SwitchTable(const std::string& name) {
    CSCKManager& m = Instance();
    auto it = m.tables_.find(name);
    m.active_ = it == m.tables_.end() ? nullptr : &it->second;
}

void CSCKManager::AddBar(BarData* bar) {
    if (bar) Instance().bars_.push_back(bar);
}

// The index copies the name now, so an item needs its final name before it is added: start sets
// it, end adds the item. A second item of the same name joins the list, but GetItem keeps finding
// the first.
void CSCKManager::AddItem(ItemData* item) {
    if (!item) return;
    CSCKManager& m = Instance();
    m.items_.push_back(item);
    m.item_index_.emplace(item->name, item);
}

void CSCKManager::AddHandler(uint32_t key, const char* name) {
    CSCKManager& m = Instance();
    if (!name || !m.active_) return;
    // A set stored before a command was renamed maps its key to the command's name now.
    m.active_->emplace(key, current_command_name(name));  // an existing mapping of the key stays
}

// Overwrites, unlike AddHandler: the key goes over to this command, and other keys the command
// already has stay.
void CSCKManager::UpdateSCK(uint32_t key, const std::string& name) {
    CSCKManager& m = Instance();
    if (m.active_) (*m.active_)[key] = current_command_name(name);
}

void CSCKManager::DeleteKey(uint32_t key) {
    CSCKManager& m = Instance();
    if (m.active_) m.active_->erase(key);
}

std::string CSCKManager::GetSCKGuid(uint32_t key) {
    const Table* t = ActiveTable();
    if (!t) return std::string();
    auto it = t->find(key);
    return it == t->end() ? std::string() : it->second;
}

CMDHandler CSCKManager::GetHandler(uint32_t key) {
    const std::string name = GetSCKGuid(key);
    return name.empty() ? nullptr : get_handler(name);
}

unsigned int CSCKManager::GetCommandID(const std::string& name) { return get_command_id(name); }

// Walks the table in ascending key order, so a command with several keys yields the smallest
// packed value: mapped to both 0x6010 and 0x0100004E, it answers 0x6010, since modifiers sit in
// the high bits. 0 means the command has no key.
uint32_t CSCKManager::GetSCKey(const std::string& name) {
    const Table* t = ActiveTable();
    if (!t) return 0;
    const std::string current = current_command_name(name);
    for (const auto& [key, command] : *t)
        if (command == current) return key;
    return 0;
}

ItemData* CSCKManager::GetItem(const std::string& name) {
    const auto& index = Instance().item_index_;
    auto it = index.find(current_command_name(name));
    return it == index.end() ? nullptr : it->second;
}

const std::list<BarData*>& CSCKManager::GetBarList() { return Instance().bars_; }

BarData* CSCKManager::GetBar(const std::string& name) {
    for (BarData* bar : Instance().bars_)
        if (bar->name == name) return bar;
    return nullptr;
}

uint32_t CSCKManager::FindVKey(const std::string& name) {
    for (const VKName& v : kVKNames)
        if (name == v.name) return v.key;
    return 0;
}

const CSCKManager::Table* CSCKManager::ActiveTable() { return Instance().active_; }

bool CSCKManager::HasTable(const std::string& name) { return Instance().tables_.count(name) != 0; }

// --- Reading the interface files ------------------------------------------------------------

namespace {

// Counted in bytes: set_command takes a name of 36 and refuses one of 37.
constexpr size_t kMaxCommandName = 36;
constexpr size_t kMaxKeyText = 21;

CSCKManager::UserDefaultLookup g_user_default = nullptr;

// One per file, passed to the callbacks as their user data. bar and item are set between the start
// and end of their elements; an entry's flags are read at its start and used at its end.
struct ParseState {
    std::string command;  // the current command name
    bool control = false, shift = false, option = false, command_key = false;
    bool platform_ok = true, default_ok = true, customizable = true, read_only = false,
         indent = false;
    std::string key_text;
    bool collecting = false;
    BarData* bar = nullptr;
    ItemData* item = nullptr;
    bool name_too_long = false;
};

const char* attribute(const char** attributes, const char* name) {
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
    return nullptr;
}

// Just the exact text "true" counts as set: "TRUE" or "1" reads as false, even where the value for
// a missing attribute is true.
bool flag(const char** attributes, const char* name, bool absent) {
    const char* v = attribute(attributes, name);
    return v ? std::strcmp(v, "true") == 0 : absent;
}

// Names longer than the parse state holds are refused rather than cut, so that a cut name can
// never reach another command.
void set_command(ParseState& s, const char* name) {
    s.command = name ? name : "";
    s.name_too_long = s.command.size() > kMaxCommandName;
    if (s.name_too_long) s.command.clear();
}

bool platform_accepts(const char* os) { return !os || InterfaceOSMatches(os); }

void start(void* user_data, const char* element, const char** attributes) {
    auto& s = *static_cast<ParseState*>(user_data);
    if (std::strcmp(element, "table") == 0) {
        // Becomes the active table, so the key sequences that follow go into it, and the last
        // table read is the one left active after the load.
        if (const char* id = attribute(attributes, "tableID")) CSCKManager::NewMap(id);
    } else if (std::strcmp(element, "itemData") == 0) {
        s.item = CSCKManager::NewItem();
        s.command.clear();
        const char* guid = attribute(attributes, "guid");
        const char* flyout = attribute(attributes, "flyoutBarRef");
        s.item->name = guid ? guid : "";
        s.item->flyout_bar = flyout ? flyout : "";
    } else if (std::strcmp(element, "commandBarData") == 0) {
        s.bar = CSCKManager::NewBar();
        s.command.clear();
        const char* guid = attribute(attributes, "guid");
        s.bar->name = guid ? guid : "";
    } else if (std::strcmp(element, "item") == 0) {
        set_command(s, attribute(attributes, "guidRef"));
        s.platform_ok = platform_accepts(attribute(attributes, "os"));
        const char* key = attribute(attributes, "enable-key");
        // Asked while the file is parsed; a default changed later takes effect when the bars are
        // read again.
        s.default_ok = !key || (g_user_default ? g_user_default(key) : GetUserDefaultBool(key));
        s.customizable = flag(attributes, "customizable", true);
        s.read_only = flag(attributes, "readonly", false);
        s.indent = flag(attributes, "indent", false);
    } else if (std::strcmp(element, "keySequence") == 0) {
        set_command(s, attribute(attributes, "itemRef"));
    } else if (std::strcmp(element, "key") == 0) {
        s.command_key = flag(attributes, "cmd", false);
        s.shift = flag(attributes, "shift", false);
        s.option = flag(attributes, "alt", false);
        s.control = flag(attributes, "ctrl", false);
        // An empty key names no key, rather than the key of the element before it.
        s.key_text.clear();
        s.collecting = true;
    }
}

void end(void* user_data, const char* element) {
    auto& s = *static_cast<ParseState*>(user_data);
    if (std::strcmp(element, "itemData") == 0) {
        CSCKManager::AddItem(s.item);
        s.item = nullptr;
    } else if (std::strcmp(element, "commandBarData") == 0) {
        CSCKManager::AddBar(s.bar);
        s.bar = nullptr;
    } else if (std::strcmp(element, "item") == 0) {
        // An entry outside any bar, or with a refused name, has nowhere to go.
        if (!s.bar || s.name_too_long || !s.platform_ok || !s.default_ok) return;
        // Separators share one name and may repeat in this list. The three sets below go by name,
        // so a flag on one entry holds for every entry of that name in the bar.
        s.bar->items.push_back(s.command);
        if (!s.customizable) s.bar->not_customizable.insert(s.command);
        if (s.read_only) s.bar->read_only.insert(s.command);
        if (s.indent) s.bar->indented.insert(s.command);
    } else if (std::strcmp(element, "keySequence") == 0) {
        if (s.name_too_long || !CSCKManager::ActiveTable()) return;
        // A text of one byte is the character itself: "N" gives 0x4E, and with cmd 0x0100004E. The
        // cast to uint8_t keeps bytes above 0x7F from sign-extending into the modifier bits.
        // Longer text is looked up as a key name.
        uint32_t key = s.key_text.size() <= 1 ? (s.key_text.empty() ? 0 : uint8_t(s.key_text[0]))
                                              : CSCKManager::FindVKey(s.key_text);
        if (s.shift) key |= kSCKShift;
        if (s.option) key |= kSCKOption;
        if (s.command_key) key |= kSCKCommand;
        if (s.control) key |= kSCKControl;
        CSCKManager::AddHandler(key, s.command.c_str());
    } else if (std::strcmp(element, "key") == 0) {
        // Stops white space between elements from replacing the key text, which is still needed
        // when the enclosing keySequence ends.
        s.collecting = false;
    }
}

void character_data(void* user_data, const char* text, int length) {
    auto& s = *static_cast<ParseState*>(user_data);
    if (!s.collecting || length < 0) return;
    // Each chunk replaces the text; a text longer than a key name can be names no key.
    const size_t n = size_t(length);
    s.key_text.assign(text, n > kMaxKeyText + 1 ? kMaxKeyText + 1 : n);
}

}  // namespace

bool CSCKManager::ReadConfigFile(const std::string& name) {
    // A failure sets error_, but a success leaves it as it was, so clearing it beforehand is the
    // caller's part, as in ReadSCKTable.
    CSCKManager& m = Instance();
    TKVStringUTF8 path;
    if (!getLocalizedResource(TKVStringUTF8(name), path)) {
        m.error_ = "\"" + name + "\" was not found among the program's resources";
        return false;
    }
    ParseState state;
    Vexlo::Lumivar::XML::ParseFailure failure;
    const bool ok = Vexlo::Lumivar::XML::parseXMLFile(nullptr, path, start, end, character_data,
                                                      &state, &failure);
    if (!ok) {
        // A failure that carries no XML error code is reported as a reading problem; with a code,
        // the message gives the line and expat's own description.
        const auto code = XML_Error(failure.code);
        if (failure.no_parser)
            m.error_ = "no XML parser for \"" + name + "\"";
        else if (code == XML_ERROR_NONE)
            m.error_ = "\"" + name + "\" could not be read";
        else
            m.error_ = "\"" + name + "\", line " + std::to_string(failure.line) + ": " +
                       XML_ErrorString(code);
    }
    // Records made before an error stay where they were added; one left half-built is kept
    // alive by the record store and simply not listed.
    return ok;
}

bool CSCKManager::ReadSCKTable() {
    Instance().error_.clear();
    bool ok = true;
    std::string first_error;
    for (const char* name : {"ItemData.xml", "CommandBars.xml", "ShortcutKeyTable.xml"}) {
        if (!ReadConfigFile(name)) {
            // Each failing file overwrites error_, so the first message is put aside here and
            // restored after the loop.
            if (ok) first_error = Instance().error_;
            ok = false;
        }
    }
    if (!ok) {
        Instance().error_ = first_error;
        return false;
    }
    // The order matters: ReadFromSettings replaces the keys of the active table, so the factory
    // copy has to be taken before it, or the user's keys would be stored as the factory set. A
    // failed read skips both, which keeps a partly read table out of the settings file.
    SaveFactoryDefault();
    ReadFromSettings();
    return true;
}

bool CSCKManager::InitSCKHandlers() {
    ResetInstance();
    return ReadSCKTable();
}

const std::string& CSCKManager::LastError() { return Instance().error_; }

// Held outside the manager, so ResetInstance leaves it installed. It has to be set before the
// files are read, because start calls it during parsing; null goes back to the user's own
// defaults.
void CSCKManager::SetUserDefaultLookup(UserDefaultLookup lookup) { g_user_default = lookup; }

const CSCKManager::Table& CSCKManager::FactoryDefault() { return Instance().factory_; }
