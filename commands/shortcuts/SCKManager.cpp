#include "commands/shortcuts/SCKManager.h"

#include <memory>

#include "commands/table/CommandTable.h"

namespace {

std::unique_ptr<CSCKManager>& instance_slot() {
    static std::unique_ptr<CSCKManager> manager;
    return manager;
}

// Every item and bar record ever made: menus keep their addresses for the program's life.
template <typename T>
T* new_record() {
    static std::vector<std::unique_ptr<T>> records;
    records.push_back(std::make_unique<T>());
    return records.back().get();
}

struct VKName {
    const char* name;
    uint32_t key;  // virtual key << 8 | character
};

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

void CSCKManager::ResetInstance() { instance_slot().reset(); }

void CSCKManager::NewMap(const std::string& name) {
    CSCKManager& m = Instance();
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

void CSCKManager::AddItem(ItemData* item) {
    if (item) Instance().items_.push_back(item);
}

void CSCKManager::AddHandler(uint32_t key, const char* name) {
    CSCKManager& m = Instance();
    if (!name || !m.active_) return;
    m.active_->emplace(key, name);  // an existing mapping of the key stays
}

void CSCKManager::UpdateSCK(uint32_t key, const std::string& name) {
    CSCKManager& m = Instance();
    if (m.active_) (*m.active_)[key] = name;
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

uint32_t CSCKManager::GetSCKey(const std::string& name) {
    const Table* t = ActiveTable();
    if (!t) return 0;
    for (const auto& [key, command] : *t)
        if (command == name) return key;
    return 0;
}

ItemData* CSCKManager::GetItem(const std::string& name) {
    for (ItemData* item : Instance().items_)
        if (item->name == name) return item;
    return nullptr;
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
