#include "app/workspace/RecentDocuments.h"

#include <cstring>
#include <filesystem>

#include "app/contents/ContentsManager.h"
#include "app/resources/ResourceFiles.h"
#include "app/workspace/SettingsFile.h"
#include "commands/menus/MenuBars.h"
#include "core/KVStringUTF8.h"
#include "platform/core/MacMemory.h"
#include "platform/core/UTF8.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

recent_documents_list global_recent_documents;
SInt16 current_recent_document_menu_index = -1;
SInt16 current_recent_document = -1;
bool gReopenDocuments = false;

namespace {

// The last part of a path as text to show: a file name is bytes, and one that is not UTF-8 shows
// each byte that begins no character as U+FFFD.
std::wstring file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::wstring shown;
    const UInt8* p = reinterpret_cast<const UInt8*>(name.data());
    const UInt8* end = p + name.size();
    while (p < end) {
        UInt32 c = 0xFFFD;
        const int size = UTF8Decode(p, end, c);
        shown += wchar_t(c);
        p += size ? size : 1;
    }
    return shown;
}

// What the submenu held before the list was put in: the stand-in item's command and how many
// entries were put in last time.
ItemData* gOpenRecentItem = nullptr;
MenuRef gRecentMenu = nullptr;
UInt16 gItemsShown = 0;

bool is_iteration_rest(const std::string& rest) {
    if (rest.size() < 4 || rest[0] != '_') return false;
    for (int i = 1; i <= 3; ++i)
        if (rest[i] < '0' || rest[i] > '9') return false;
    return rest.size() == 4 || (rest[4] == '.' && rest.find('/') == std::string::npos);
}

}  // namespace

std::string recent_documents_text(const recent_documents_list& list) {
    std::string out;
    for (const recent_document& e : list.entries) {
        const std::string& path = e.path;
        if (path.find('\n') != std::string::npos) continue;
        std::string frame = e.frame;
        for (char& c : frame)
            if (c == '\t' || c == '\n') c = ' ';
        out += (e.reopen ? "1\t" : "0\t") + frame + "\t" + path + "\n";
    }
    return out;
}

recent_documents_list parse_recent_documents(const char* bytes, size_t size) {
    recent_documents_list list;
    size_t at = 0;
    while (at < size && list.entries.size() < kMaxRecentDocuments) {
        const char* end = static_cast<const char*>(std::memchr(bytes + at, '\n', size - at));
        const size_t line_end = end ? size_t(end - bytes) : size;
        const std::string line(bytes + at, line_end - at);
        at = line_end + 1;
        const size_t t1 = line.find('\t');
        const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos || t2 + 1 >= line.size() || (line[0] != '0' && line[0] != '1'))
            continue;
        recent_document e;
        e.reopen = line[0] == '1';
        e.frame = line.substr(t1 + 1, t2 - t1 - 1);
        e.path = line.substr(t2 + 1);
        e.name = file_name_of(e.path);
        list.entries.push_back(std::move(e));
    }
    return list;
}

void load_recent_documents() {
    global_recent_documents = {};
    short previous = kResFileNotOpened;
    const short file = open_settings_file(false, &previous);
    if (file == -1) return;
    Handle h = Get1Resource(kRecentDocumentsType, 1);
    if (h && *h)
        global_recent_documents = parse_recent_documents(*h, size_t(GetHandleSize(h)));
    if (h) ReleaseResource(h);
    close_settings_file(file, previous);
}

bool save_recent_documents() {
    short previous = kResFileNotOpened;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return false;
    const std::string text = recent_documents_text(global_recent_documents);
    short id = 1;
    unsigned char name[] = "\x10Recent Documents";
    const bool ok = add_resource(file, long(text.size()), const_cast<char*>(text.data()),
                                 kRecentDocumentsType, id, name, true);
    close_settings_file(file, previous);
    return ok;
}

void add_file_to_recent_documents_list(const TKVStringUTF8& path, const TKVStringUTF8& name,
                                       const TKVStringUTF8& frame, bool reopen) {
    auto& entries = global_recent_documents.entries;
    if (current_recent_document >= 0 && size_t(current_recent_document) < entries.size()) {
        entries[size_t(current_recent_document)].frame = std::string(frame);
        save_recent_documents();
        return;
    }
    const std::string full = path.StrGet();
    if (full.empty()) return;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].path == full) {
            entries.erase(entries.begin() + long(i));
            break;
        }
    recent_document e;
    e.path = full;
    e.name = std::wstring(name);
    if (e.name.empty()) e.name = file_name_of(full);
    e.reopen = reopen;
    e.frame = std::string(frame);
    entries.insert(entries.begin(), std::move(e));
    if (entries.size() > kMaxRecentDocuments) entries.resize(kMaxRecentDocuments);
    save_recent_documents();
    add_recent_documents_list_to_menu();
}

void remove_iterations_from_recent_documents_list(const TKVStringUTF8& prefix) {
    const std::string p = prefix.StrGet();
    auto& entries = global_recent_documents.entries;
    const size_t before = entries.size();
    std::erase_if(entries, [&](const recent_document& e) {
        return e.path.compare(0, p.size(), p) == 0 && is_iteration_rest(e.path.substr(p.size()));
    });
    if (entries.size() == before) return;
    save_recent_documents();
    add_recent_documents_list_to_menu();
}

void add_recent_documents_list_to_menu() {
    MenuRef menu = GetMenuInfo("MenuFile|Recent").menu;
    if (!menu) {
        gRecentMenu = nullptr;
        return;
    }
    if (menu != gRecentMenu) {
        // The first build: the stand-in item gives its command to the entries and goes.
        gRecentMenu = menu;
        gItemsShown = 0;
        gOpenRecentItem = CountMenuItems(menu) ? GetMenuItemData(menu, 1) : nullptr;
        if (gOpenRecentItem) DeleteMenuItem(menu, 1);
    }
    if (gItemsShown) DeleteMenuItems(menu, 1, gItemsShown);
    gItemsShown = 0;
    current_recent_document_menu_index = 0;
    for (const recent_document& e : global_recent_documents.entries) {
        const TKVStringUTF8 name(e.name);
        if (InsertMenuItemTextWithCFString(menu, name.GetCFStringRef(), gItemsShown, 0, 0) != noErr)
            break;
        ++gItemsShown;
        if (gOpenRecentItem)
            SetMenuItemProperty(menu, gItemsShown, kItemDataCreator, kItemDataTag,
                                sizeof gOpenRecentItem, &gOpenRecentItem);
    }
}
