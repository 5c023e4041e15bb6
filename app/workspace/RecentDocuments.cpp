/*
 * Keeps the recent-documents list in one global vector and copies it out to the preferences and
 * the File menu. Loading reads numbered slots, drops empty and repeated paths, then appends what
 * an older settings-file list held. Later calls find an entry by its exact path bytes or by index,
 * change the vector and save it; the menu is rebuilt by the adding and removing calls that change
 * which entries there are or their order, not when just a flag or frame changes. While
 * current_recent_document names an entry, adding updates that entry in place, and
 * gQuittingDocuments stops closing from clearing the reopen mark.
 */
#include "app/workspace/RecentDocuments.h"

#include <cstring>
#include <filesystem>

#include "app/contents/ContentsManager.h"
#include "app/resources/ResourceFiles.h"
#include "app/workspace/SettingsFile.h"
#include "core/KVCharacters.h"
#include "framework/data/DataSourceSerializer.h"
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
bool gQuittingDocuments = false;
const char* const kRecentDocumentsSource = "MostRecentlyUsedList-";

namespace {

// Bytes as text to show: a file name is bytes, and one that is not UTF-8 shows each byte that
// begins no character as U+FFFD.
std::wstring readable_text(const std::string& name) {
    std::wstring shown;
    const UInt8* p = reinterpret_cast<const UInt8*>(name.data());
    const UInt8* end = p + name.size();
    while (p < end) {
        UInt32 c = 0xFFFD;
        const int size = UTF8Decode(p, end, c);
        shown += wchar_t(c);
        // A size of 0 means no character begins here; stepping one byte keeps the loop from
        // stalling.
        p += size ? size : 1;
    }
    return shown;
}

// A path without a slash is its own name, and one that ends in a slash gives an empty name.
std::wstring file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return readable_text(slash == std::string::npos ? path : path.substr(slash + 1));
}

// What the submenu held before the list was put in: the stand-in item's command and how many
// entries were put in last time.
ItemData* gOpenRecentItem = nullptr;
MenuRef gRecentMenu = nullptr;
UInt16 gItemsShown = 0;

// Takes what follows the base name: "_012" and "_012.tif" match, while "_0123" fails because its
// fifth character is not a dot, and "_012.d/x" fails because the slash puts the file in a deeper
// folder.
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
        // A newline ends an entry in this format, so a path that holds one cannot be written and
        // is left out.
        if (path.find('\n') != std::string::npos) continue;
        std::string frame = e.frame;
        // Tabs and newlines in the frame would shift the fields after it. A tab in the path does
        // no harm, since the parser takes everything after the second tab as the path.
        for (char& c : frame)
            if (c == '\t' || c == '\n') c = ' ';
        out += (e.reopen ? "1\t" : "0\t") + frame + "\t" + path + "\n";
    }
    return out;
}

// For "1\t5 6\t/a/b.tif" the tabs are at 1 and 5, which gives reopen true, frame "5 6", path
// "/a/b.tif" and name "b.tif". Lines that are skipped do not count towards the limit.
recent_documents_list parse_recent_documents(const char* bytes, size_t size) {
    recent_documents_list list;
    size_t at = 0;
    while (at < size && list.entries.size() < kMaxRecentDocuments) {
        const char* end = static_cast<const char*>(std::memchr(bytes + at, '\n', size - at));
        // The last line may lack its newline; it then runs to the end of the bytes.
        const size_t line_end = end ? size_t(end - bytes) : size;
        const std::string line(bytes + at, line_end - at);
        at = line_end + 1;
        const size_t t1 = line.find('\t');
        const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        // Rejects a line with fewer than two tabs, an empty path or another flag character. The
        // tab test comes first, so line[0] is read only from a line that is not empty.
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

namespace {

using Vexlo::Lumivar::Framework::DataSourceSerializer;

constexpr size_t kShownTitle = 25, kTitleEnds = 11;
constexpr wchar_t kEscapedByte = 0x10FF00;

DataSourceSerializer* prefs_store() { return DataSourceSerializer::Instance(std::wstring()); }

// source("count") names "MostRecentlyUsedList-count" and source("path", 3) names
// "MostRecentlyUsedList-path-3". Loading and saving must build the same names, or kept entries are
// not found again.
std::wstring source(const char* field, int index = -1) {
    std::string name = std::string(kRecentDocumentsSource) + field;
    if (index >= 0) name += "-" + std::to_string(index);
    return utf8_to_w(name);
}

// The older list of the settings file, taken once: its entries and whether there was one.
bool take_settings_file_list(recent_documents_list* out) {
    short previous = kResFileNotOpened;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return false;
    // Get1Resource looks only in the current resource file, so the settings file has to be made
    // current first.
    UseResFile(file);
    Handle h = Get1Resource(kRecentDocumentsType, 1);
    bool found = false;
    if (h) {
        if (*h) *out = parse_recent_documents(*h, size_t(GetHandleSize(h)));
        // Set even when the list turns out empty: the result says that the resource was there, not
        // that it held entries.
        found = true;
        RemoveResource(h);
        // Once removed, the handle is an ordinary one that belongs to this function and must be
        // disposed of. If removal failed, it is still the Resource Manager's and is released
        // instead.
        if (ResError() == noErr)
            DisposeHandle(h);
        else
            ReleaseResource(h);
        UpdateResFile(file);
    }
    close_settings_file(file, previous);
    return found;
}

}  // namespace

// A byte E9 that begins no character becomes U+10FFE9. A real U+10FFE9 in a name is escaped too,
// as four code points for its bytes F4 8F BF A9, so reading back restores the same bytes in both
// cases. Zero bytes are also escaped, so the text holds no null character.
std::wstring recent_path_text(const std::string& path) {
    std::wstring text;
    const UInt8* p = reinterpret_cast<const UInt8*>(path.data());
    const UInt8* end = p + path.size();
    while (p < end) {
        UInt32 c = 0;
        const int size = UTF8Decode(p, end, c);
        if (size > 0 && !(c >= UInt32(kEscapedByte) && c <= UInt32(kEscapedByte) + 0xFF) && c != 0) {
            text += wchar_t(c);
            p += size;
            continue;
        }
        // Kept byte by byte: no character, or one that would read back as kept bytes.
        const int take = size > 0 ? size : 1;
        for (int i = 0; i < take; ++i) text += wchar_t(kEscapedByte + p[i]);
        p += take;
    }
    return text;
}

// The inverse of recent_path_text: U+10FFE9 gives back the byte E9, and other characters are
// encoded one at a time. The two must share kEscapedByte, or kept paths stop matching their files.
std::string recent_path_bytes(const std::wstring& text) {
    std::string bytes;
    for (const wchar_t c : text) {
        if (c >= kEscapedByte && c <= kEscapedByte + 0xFF)
            bytes += char(c - kEscapedByte);
        else
            bytes += w_to_utf8(std::wstring(1, c));
    }
    return bytes;
}

// The shortened form is 11 + 3 + 11 = 25 characters, so a title of 26 already loses its middle and
// none comes out longer than 25.
std::wstring shortened_recent_title(const std::wstring& title) {
    if (title.size() <= kShownTitle) return title;
    return title.substr(0, kTitleEnds) + L"..." + title.substr(title.size() - kTitleEnds);
}

void load_recent_documents() {
    // Emptied first, because the duplicate check below searches this same list while it is being
    // filled; the first entry of a path wins.
    global_recent_documents = {};
    DataSourceSerializer* store = prefs_store();
    short count = 0;
    const bool stored = store && store->Read(source("count"), count);
    for (int i = 0; stored && i < count && i < int(kMaxRecentDocuments); ++i) {
        std::wstring path, title, frame;
        bool open = false;
        // The variables are fresh for each slot, so nothing from the slot before can carry over
        // into this one.
        store->Read(source("path", i), path);
        store->Read(source("title", i), title);
        store->Read(source("open", i), open);
        store->Read(source("frame", i), frame);
        recent_document e;
        e.path = recent_path_bytes(path);
        // An empty path is never an entry.
        if (e.path.empty() || find_file_in_recent_documents_list(e.path) >= 0) continue;
        // Without a stored title the whole path is shown, not just the file name.
        e.name = title.empty() ? readable_text(e.path) : title;
        e.reopen = open;
        e.frame = w_to_utf8(frame);
        global_recent_documents.entries.push_back(std::move(e));
    }
    // A list an older run left in the settings file joins the preferences' list once.
    recent_documents_list older;
    if (take_settings_file_list(&older)) {
        // Older entries go after the current ones, and those beyond the fifteenth are dropped. A
        // path already listed keeps its newer title, frame and reopen mark.
        for (recent_document& e : older.entries) {
            if (global_recent_documents.entries.size() >= kMaxRecentDocuments) break;
            if (find_file_in_recent_documents_list(e.path) < 0)
                global_recent_documents.entries.push_back(std::move(e));
        }
        save_recent_documents();
    }
}

bool save_recent_documents() {
    DataSourceSerializer* store = prefs_store();
    if (!store) return false;
    const auto& entries = global_recent_documents.entries;
    store->Write(source("count"), short(entries.size()));
    // Writes all fifteen slots, not just the used ones, so that a list that has shrunk leaves no
    // old paths behind in the preferences.
    for (size_t i = 0; i < kMaxRecentDocuments; ++i) {
        const bool used = i < entries.size();
        store->Write(source("path", int(i)), used ? recent_path_text(entries[i].path) : std::wstring());
        store->Write(source("title", int(i)), used ? entries[i].name : std::wstring());
        store->Write(source("open", int(i)), used && entries[i].reopen);
        store->Write(source("frame", int(i)), used ? utf8_to_w(entries[i].frame) : std::wstring());
    }
    return store->Save();
}

int find_file_in_recent_documents_list(const std::string& path) {
    const auto& entries = global_recent_documents.entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].path == path) return int(i);
    return -1;
}

void remove_file_from_recent_documents_list(int index) {
    auto& entries = global_recent_documents.entries;
    // Also takes the -1 that a failed search returns: nothing is changed, saved or rebuilt.
    if (index < 0 || size_t(index) >= entries.size()) return;
    entries.erase(entries.begin() + index);
    save_recent_documents();
    add_recent_documents_list_to_menu();
}

void remove_current_file_from_recent_documents_list() {
    if (current_recent_document >= 0) remove_file_from_recent_documents_list(current_recent_document);
}

void add_file_to_recent_documents_list(const TKVStringUTF8& path, const TKVStringUTF8& title,
                                       const TKVStringUTF8& frame, bool move_to_top) {
    auto& entries = global_recent_documents.entries;
    const std::string full = path.StrGet();
    // The entry being opened from the menu keeps its place.
    const bool opening = current_recent_document >= 0 && size_t(current_recent_document) < entries.size();
    if (!opening && full.empty()) return;
    // While an entry is being opened from the menu its index decides, and the given path and title
    // are not used. Otherwise the path must match byte for byte.
    const int index = opening ? current_recent_document : find_file_in_recent_documents_list(full);
    if (index >= 0) {
        entries[size_t(index)].reopen = true;
        entries[size_t(index)].frame = std::string(frame);
        if (opening) save_recent_documents();
        // Neither the order nor the titles have changed here, so the menu can stay as it is.
        if (opening || !move_to_top) return;
        // Taken out and inserted again at the front, which also gives the entry the new title. The
        // index is not valid after this.
        entries.erase(entries.begin() + index);
    }
    recent_document e;
    e.path = full;
    e.name = std::wstring(title);
    if (e.name.empty()) e.name = readable_text(full);
    e.reopen = true;
    e.frame = std::string(frame);
    entries.insert(entries.begin(), std::move(e));
    // The new entry is at the front, so the one cut off is the last in the list.
    if (entries.size() > kMaxRecentDocuments) entries.resize(kMaxRecentDocuments);
    save_recent_documents();
    add_recent_documents_list_to_menu();
}

void close_file_recent_documents_list(const TKVStringUTF8& path, const TKVStringUTF8& frame) {
    const int index = find_file_in_recent_documents_list(path.StrGet());
    if (index < 0) return;
    recent_document& e = global_recent_documents.entries[size_t(index)];
    e.frame = std::string(frame);
    if (!gQuittingDocuments) e.reopen = false;
    save_recent_documents();
}

void leave_recent_document(const TKVStringUTF8& old_path) {
    const int index = find_file_in_recent_documents_list(old_path.StrGet());
    // An entry that is already unmarked needs no write to the preferences.
    if (index < 0 || !global_recent_documents.entries[size_t(index)].reopen) return;
    global_recent_documents.entries[size_t(index)].reopen = false;
    save_recent_documents();
}

void remove_iterations_from_recent_documents_list(const TKVStringUTF8& prefix) {
    const std::string p = prefix.StrGet();
    auto& entries = global_recent_documents.entries;
    const size_t before = entries.size();
    std::erase_if(entries, [&](const recent_document& e) {
        // The comparison fails for a path shorter than the prefix, so substr never starts beyond
        // the end. With the prefix "/a/pic", "/a/pic_003.tif" goes and "/a/picture.tif" stays.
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
    // The entries sit at the top of the menu, so deleting as many as were put in last time leaves
    // any items below them alone.
    if (gItemsShown) DeleteMenuItems(menu, 1, gItemsShown);
    gItemsShown = 0;
    current_recent_document_menu_index = 0;
    for (const recent_document& e : global_recent_documents.entries) {
        const TKVStringUTF8 title(shortened_recent_title(e.name));
        // Each title goes in after the gItemsShown items already there, which keeps the list's
        // order. A failure ends the filling, and the count then covers just the items really
        // inserted, as the next rebuild's deletion needs.
        if (InsertMenuItemTextWithCFString(menu, title.GetCFStringRef(), gItemsShown, 0, 0) != noErr)
            break;
        ++gItemsShown;
        // Menu items count from 1, so after the increment gItemsShown is the number of the item
        // just inserted.
        if (gOpenRecentItem)
            SetMenuItemProperty(menu, gItemsShown, kItemDataCreator, kItemDataTag,
                                sizeof gOpenRecentItem, &gOpenRecentItem);
    }
}
