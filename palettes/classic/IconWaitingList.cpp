/*
 * Keeps a circular queue of icon records in memory and passes each new icon to an installed store
 * function, if there is one. Records are allocated when added and freed by init_waiting_list, so
 * pointers handed out earlier end there.
 */
#include "palettes/classic/IconWaitingList.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "palettes/classic/CompiledInterface.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

queue gList = {&gList, &gList};
WaitingIconStore gStore = nullptr;

constexpr ResType kDefaultIconType = FOUR_CHAR_CODE("PICH");
constexpr short kDefaultIconId = 1;

// The program's own default icon, detached so that it outlives its file.
Handle default_icon() {
    const short before = CurResFile();
    const short app = application_resource_file();
    // Get1Resource looks in the current file alone, hence the switch; the earlier file is put back
    // afterwards for the caller.
    if (app != -1) UseResFile(app);
    Handle h = Get1Resource(kDefaultIconType, kDefaultIconId);
    if (h) DetachResource(h);
    UseResFile(before);
    return h;
}

}  // namespace

void install_waiting_icon_store(WaitingIconStore store) { gStore = store; }

queue* waiting_list() { return &gList; }

void init_waiting_list() {
    while (!emptyqueue(&gList)) {
        // The cast from queue entry to record holds because link is the first member of
        // waiting_icon.
        auto* record = reinterpret_cast<waiting_icon*>(gList.next);
        remqueue(&record->link);
        delete record;
    }
    initqueue(&gList);
}

waiting_icon* add_icon_to_waiting_list(Handle icon, bool flag, const unsigned char* name) {
    auto* record = new (std::nothrow) waiting_icon{};
    if (!record) return nullptr;
    if (!icon) icon = default_icon();
    record->icon = icon;
    record->flag = flag ? 1 : 0;
    // The name is a Pascal string: byte 0 is its length, cut to the 63 characters the record can
    // hold. A null name becomes an empty one.
    const unsigned length = name ? std::min<unsigned>(name[0], 63) : 0;
    record->name[0] = UInt8(length);
    if (length) std::memcpy(record->name + 1, name + 1, length);
    // The id is taken before the record is queued, so with two records waiting the new icon gets
    // 3.
    if (icon && gStore) gStore(icon, short(countqueue(&gList) + 1), record->name);
    insqueue(&gList, &record->link);
    return record;
}
