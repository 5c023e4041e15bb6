/*
 * Turns the host's selector strings into work for one brush module. Start-up gathers the suites,
 * stores them with the random state in a block of the host's and registers the kind's brushes;
 * unload hands that block back, and reload copies it in again and sets brush_suite from it. Lock
 * and unlock find their brush by the number given at registration, which comes back in plugin_ref.
 * Start-up or reload has to run first: while brush_suite is null, a lock answers 0 without calling
 * the brush.
 */
#include "plugins/builtin/brushframe/BrushFrame.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "commands/labels/CommandLabels.h"
#include "core/CRandom.h"

namespace builtin_brush_frame {

brush_globals g{};
const AIBrushSuite* brush_suite = nullptr;

namespace {

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void* g_block = nullptr;

void restore_random() {
    seed = g.seed;
    random_going = g.random_going != 0;
}

AIErr startup(const brush_kind& kind, AIPluginMessage* head) {
    if (!head->basic || !head->basic->AcquireSuite) return kBadParameterErr;
    const void* block = nullptr;
    const void* brush = nullptr;
    const void* picture = nullptr;
    if (const AIErr e = head->basic->AcquireSuite("AI Block Suite", 2, &block)) return e;
    if (const AIErr e = head->basic->AcquireSuite("ZVT Go Plugin Brush", 2, &brush)) return e;
    if (const AIErr e = head->basic->AcquireSuite("ZVT Picture Suite", 2, &picture)) return e;
    if (!block || !brush) return kBadParameterErr;
    // The materials are optional: a host without them paints on flat paper.
    const void* material = nullptr;
    // The error is dropped and the pointer forced to null, so a null test is enough later to tell
    // whether there are materials.
    if (head->basic->AcquireSuite("ZVT Art Material Suite", 1, &material)) material = nullptr;
    auto* blocks = static_cast<const AIBlockSuite*>(block);
    void* record = nullptr;
    if (const AIErr e = blocks->AllocateBlock(int32_t(sizeof(brush_globals)), &record)) return e;
    if (!record) return kBadParameterErr;
    // The values must stay in the order of the struct's fields, since nothing here names them.
    g = brush_globals{blocks,
                      static_cast<const AIBrushSuite*>(brush),
                      static_cast<const ZVTPictureSuite*>(picture),
                      seed,
                      UInt8(random_going ? 1 : 0),
                      static_cast<const ZVTArtMaterialSuite*>(material)};
    std::memcpy(record, &g, sizeof g);
    g_block = record;
    head->globals = record;
    brush_suite = g.brush;
    // Registration stops at the first brush refused; those before it stay.
    for (int i = 0; i < kind.count; ++i) {
        AddBrushData data;
        fill_add_brush_data(kind.brushes[i], &data);
        // The number travels as a pointer-sized value; entry_of turns it back.
        void* number = reinterpret_cast<void*>(intptr_t(kind.brushes[i].number));
        if (const AIErr e = brush_suite->add_brush(number, &data)) return e;
    }
    return kNoErr;
}

const brush_entry* entry_of(const brush_kind& kind, const AIPluginMessage* head) {
    // Only the low 31 bits are kept, so a brush number must not be negative if it is to be found
    // again.
    const int32_t number = int32_t(uint32_t(reinterpret_cast<uintptr_t>(head->plugin_ref)) & 0x7FFFFFFFu);
    for (int i = 0; i < kind.count; ++i)
        if (kind.brushes[i].number == number) return &kind.brushes[i];
    return nullptr;
}

}  // namespace

void fill_add_brush_data(const brush_entry& entry, AddBrushData* data) {
    std::memset(data, 0, sizeof *data);
    std::wstring name;
    if (!GetUIItemString(entry.name_key, name) || name.empty()) {
        // Without a label the key's own text after the bar names the brush.
        const std::string key = entry.name_key;
        // Without a bar, find gives npos and npos + 1 wraps to 0, so the whole key is used. A key
        // "Plugins|Dry_Brush" gives "Dry Brush".
        const std::string tail = key.substr(key.find('|') + 1);
        for (char c : tail) name += wchar_t(c == '_' ? ' ' : c);
    }
    const size_t n = std::min(name.size(), size_t(127));
    for (size_t i = 0; i < n; ++i) data->name[i] = name[i];
    const size_t len = std::min(std::strlen(entry.identifier), sizeof data->identifier - 1);
    // A counted string: byte 0 holds the length, which is why one byte of the array is kept back
    // above.
    data->identifier[0] = static_cast<unsigned char>(len);
    std::memcpy(data->identifier + 1, entry.identifier, len);
    data->options = kBrushIsMethod;
}

AIErr dispatch(const brush_kind& kind, const char* selector, void* message) {
    auto* head = static_cast<AIPluginMessage*>(message);
    if (!selector || !head) return kBadParameterErr;
    if (same(selector, ai_selector::kStartup)) return startup(kind, head);
    if (same(selector, ai_selector::kUnload)) {
        head->globals = g_block;
        return kNoErr;
    }
    if (same(selector, ai_selector::kReload)) {
        // The module's statics may be fresh after a reload, so both g and brush_suite are filled
        // from the block again.
        g_block = head->globals;
        if (!g_block) return kBadParameterErr;
        std::memcpy(&g, g_block, sizeof g);
        brush_suite = g.brush;
        restore_random();
        return kNoErr;
    }
    if (same(selector, ai_selector::kLock)) {
        const brush_entry* e = entry_of(kind, head);
        if (!e || !brush_suite) return kNoErr;
        // Done ahead of the brush's own lock, so that random numbers drawn while locking also
        // start from the saved state.
        restore_random();
        return e->lock ? e->lock() : kNoErr;
    }
    if (same(selector, ai_selector::kUnlock)) {
        const brush_entry* e = entry_of(kind, head);
        return e && e->unlock ? e->unlock() : kNoErr;
    }
    return kNoErr;
}

}  // namespace builtin_brush_frame
