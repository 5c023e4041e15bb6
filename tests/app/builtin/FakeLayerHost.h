// A host of fakes for the built-in layers' modules: the four suites over one layer of kRows by
// kColumns whose composite beneath is a grey ramp (column c carries level c in red and blue, and
// c + row in green), the rows rendered kept in `out`, and each module opened once from the build's
// plug-in folder. Shared by the modules' tests and their fuzz target.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/NumericFields.h"
#include "palettes/classic/LegacyPopup.h"
#include "platform/system/Sound.h"
#include "app/resources/IndexStrings.h"
#include "commands/labels/CommandLabels.h"
#include "core/FixedMath.h"
#include "core/KVUtils.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/core/MacMemory.h"
#include "plugins/host/PluginHost.h"

namespace fake_layer_host {

// The services the modules call, kept in this program so that opening them finds each one.
inline const void* const kServices[] = {
    reinterpret_cast<const void*>(&GetUIItemString),
    reinterpret_cast<const void*>(&get_undo_checkpoint),
    reinterpret_cast<const void*>(&revert_to_undo_checkpoint),
    reinterpret_cast<const void*>(static_cast<bool (*)(unsigned char*, short, short)>(&GetIndexString)),
    reinterpret_cast<const void*>(&GetCarbonDialog),
    reinterpret_cast<const void*>(&SetDialogPosition),
    reinterpret_cast<const void*>(&GetDialogPosition),
    reinterpret_cast<const void*>(&FixExp),
    reinterpret_cast<const void*>(&FixedPower),
    reinterpret_cast<const void*>(&long_swap),
    reinterpret_cast<const void*>(static_cast<void (*)(short*)>(&short_swap)),
    reinterpret_cast<const void*>(&track_slider),
    reinterpret_cast<const void*>(&dispose_slider),
    reinterpret_cast<const void*>(&set_slider),
    reinterpret_cast<const void*>(static_cast<slider* (*)(const Rect*, long, long, SInt32*, DialogRef,
                                                          slider_action_proc, const char*, slider_report_proc, long)>(
        &make_slider)),
    reinterpret_cast<const void*>(&GetLongIText),
    reinterpret_cast<const void*>(&SysBeep),
    reinterpret_cast<const void*>(&popup_install),
    reinterpret_cast<const void*>(static_cast<bool (*)(popup_record*)>(&popup_respond)),
    reinterpret_cast<const void*>(&popup_remove),
    reinterpret_cast<const void*>(&recheck_popup),
    reinterpret_cast<const void*>(&apply_slider_space),
    reinterpret_cast<const void*>(&slider_space_string),
    reinterpret_cast<const void*>(&f41_report_proc),
    reinterpret_cast<const void*>(&f42_report_proc),
    reinterpret_cast<const void*>(&tenths_percent_text),
    reinterpret_cast<const void*>(&tenths_percent_report_proc),
    reinterpret_cast<const void*>(&GetDialogItemString),
    reinterpret_cast<const void*>(&SetDialogItemString),
};

constexpr int kRows = 3, kColumns = 256;

// The fake host: one layer of kRows by kColumns over a grey ramp (column c has level c), or of
// rows by columns over the pixels of `beneath` when a test sizes it so.
struct Host {
    std::string refused;
    std::vector<std::string> acquired;
    std::vector<AddFloaterData> items;
    Handle pack = nullptr;
    int rows = kRows, columns = kColumns;
    std::vector<uint32_t> out = std::vector<uint32_t>(size_t(kRows) * kColumns, 0xDEADBEEFu);
    std::vector<uint32_t> beneath;    // rows x columns, when not empty
    std::vector<uint32_t> canvas;     // the canvas plane (its top byte the selection), rows x columns
    std::vector<uint8_t> paper;       // grain, rows x (columns + 1), when not empty
    std::vector<uint32_t> working;    // the working plane while one is allocated
    PFloaterRect interest{0, 0, 0, 0};
    int layer = 0;
    void size(int r, int c) {
        rows = r;
        columns = c;
        out.assign(size_t(r) * size_t(c), 0xDEADBEEFu);
        beneath.assign(size_t(r) * size_t(c), 0xFF000000u);
        canvas.assign(size_t(r) * size_t(c), 0u);
    }
};
inline Host* host = nullptr;

// The blocks a plug-in holds; the globals blocks, which it never frees, go with the test.
inline std::set<void*> g_blocks;
inline AIErr allocate(int32_t size, void** out) {
    *out = std::malloc(size_t(size));
    if (*out) g_blocks.insert(*out);
    return *out ? kNoErr : kOutOfMemoryErr;
}
inline AIErr dispose(void* b) {
    g_blocks.erase(b);
    std::free(b);
    return kNoErr;
}
inline AIErr new_handle(int32_t size, void** out) {
    *out = NewHandle(size);
    return *out ? kNoErr : kOutOfMemoryErr;
}
inline AIErr dispose_handle(void* h) {
    DisposeHandle(static_cast<Handle>(h));
    return kNoErr;
}
inline const AIBlockSuite kBlock{allocate, dispose, nullptr, nullptr, nullptr, nullptr, new_handle, dispose_handle, nullptr};

inline AIErr add_item(void*, const AddFloaterData* d, int32_t) {
    host->items.push_back(*d);
    return kNoErr;
}
inline AIErr get_pack(void*, void** out) {
    *out = host->pack;
    return kNoErr;
}
inline AIErr get_size(void*, PFloaterRect* r) {
    *r = PFloaterRect{0, 0, int16_t(host->rows), int16_t(host->columns)};
    return kNoErr;
}
inline AIErr global_rect(void*, PFloaterRect* r) {
    *r = PFloaterRect{0, 0, int16_t(host->rows), int16_t(host->columns)};
    return kNoErr;
}
inline AIErr set_interest(void*, const PFloaterRect* r) {
    host->interest = *r;
    return kNoErr;
}
inline ZVTPluginFloaterSuite floater_suite() {
    ZVTPluginFloaterSuite s{};
    s.AddMenuItem = add_item;
    s.GetPackData = get_pack;
    s.GetSize = get_size;
    s.GetGlobalRect = global_rect;
    s.SetInterestRect = set_interest;
    return s;
}
inline const ZVTPluginFloaterSuite kFloater = floater_suite();

inline AIErr result_picture(void* layer, void** out) {
    *out = layer;
    return kNoErr;
}
// The picture beneath at (row, column): white outside the layer.
inline uint32_t beneath_at(int row, int column) {
    if (row < 0 || column < 0 || row >= host->rows || column >= host->columns) return 0xFFFFFFFFu;
    if (host->beneath.empty()) {
        const uint32_t g = uint32_t(column) & 0xFF;
        return 0xFF000000u | (g << 16) | (((g + uint32_t(row)) & 0xFF) << 8) | g;
    }
    return host->beneath[size_t(row) * size_t(host->columns) + size_t(column)];
}
inline AIErr composite_column(void*, int16_t row, int16_t column, int16_t count, uint32_t* buffer) {
    for (int i = 0; i < count; ++i) buffer[i] = beneath_at(row + i, column);
    return kNoErr;
}
inline std::vector<uint32_t>* plane_of(ZVTPlaneType plane) {
    return plane == 0 ? &host->out : plane == 3 && !host->working.empty() ? &host->working : plane == 5 ? &host->canvas : nullptr;
}
inline AIErr get_row(void*, ZVTPlaneType plane, int16_t row, int16_t column, int16_t count, uint32_t* buffer) {
    std::vector<uint32_t>* p = plane_of(plane);
    if (!p) return kBadParameterErr;
    const bool whole = p->size() == size_t(host->rows) * size_t(host->columns);
    for (int i = 0; i < count; ++i) {
        const int c = column + i;
        buffer[i] = whole && row >= 0 && row < host->rows && c >= 0 && c < host->columns
                        ? (*p)[size_t(row) * size_t(host->columns) + size_t(c)]
                        : 0u;  // nothing selected beyond the canvas
    }
    return kNoErr;
}
inline AIErr get_pixel(void*, ZVTPlaneType plane, uint32_t* out, int16_t h, int16_t v) {
    if (h < 0 || v < 0 || h >= host->columns || v >= host->rows) std::abort();  // the plug-in clamps
    return get_row(nullptr, plane, v, h, 1, out);
}
inline AIErr no_base(void*, void** out) {
    *out = nullptr;
    return kNoErr;
}
inline AIErr allocate_temp(void*, uint8_t) {
    host->working.assign(size_t(host->rows) * size_t(host->columns), 0u);
    return kNoErr;
}
inline AIErr dispose_temp(void*) {
    host->working.clear();
    return kNoErr;
}
inline AIErr composite_row(void*, int16_t row, int16_t column, int16_t count, uint32_t* buffer) {
    if (!host->beneath.empty()) {
        for (int i = 0; i < count; ++i) buffer[i] = beneath_at(row, column + i);
        return kNoErr;
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t g = uint32_t(column + i) & 0xFF;
        buffer[i] = 0xFF000000u | (g << 16) | (((g + row) & 0xFF) << 8) | g;
    }
    return kNoErr;
}
inline AIErr put_row(void*, ZVTPlaneType plane, int16_t row, int16_t column, int16_t count, const uint32_t* buffer) {
    std::vector<uint32_t>* p = plane == 5 ? nullptr : plane_of(plane);
    if (!p) return kBadParameterErr;
    if (row < 0 || row >= host->rows || column < 0 || column + count > host->columns) std::abort();
    std::memcpy(&(*p)[size_t(row) * size_t(host->columns) + size_t(column)], buffer, size_t(count) * 4);
    return kNoErr;
}
inline ZVTPictureSuite picture_suite() {
    ZVTPictureSuite s{};
    s.GetFloaterResultPicture = result_picture;
    s.GetCompositeRow = composite_row;
    s.PutPictureRow = put_row;
    s.GetPictureRow = get_row;
    s.GetPicturePixel = get_pixel;
    s.GetCompositeColumn = composite_column;
    s.AllocateTempLayer = allocate_temp;
    s.GetFloaterBasePicture = no_base;
    s.DisposeTempLayer = dispose_temp;
    return s;
}
inline const ZVTPictureSuite kPicture = picture_suite();

// The paper's grain, one column further than the layer; no clone source.
inline AIErr get_paper(AM1Data* d) {
    if (host->paper.empty()) return kNoDocumentErr;
    for (int r = d->top; r < d->bottom; ++r)
        for (int c = d->left; c < d->right; ++c) {
            const size_t at = size_t(std::clamp(r, 0, host->rows - 1)) * size_t(host->columns + 1) +
                              size_t(std::clamp(c, 0, host->columns));
            d->values[size_t(r - d->top) * size_t(d->right - d->left) + size_t(c - d->left)] = host->paper[at];
        }
    return kNoErr;
}
inline AIErr no_clone(AM4Data*) { return kNoDocumentErr; }
inline ZVTArtMaterialSuite art_suite() {
    ZVTArtMaterialSuite s{};
    s.GetPaper = get_paper;
    s.GetCloneLum = no_clone;
    return s;
}
inline const ZVTArtMaterialSuite kArt = art_suite();
inline const ZVTUserSuite kUser{};

inline AIErr acquire(const char* name, int32_t, const void** out) {
    const std::string n = name;
    if (n == host->refused) return kSuiteNotFoundErr;
    host->acquired.push_back(n);
    if (n == "AI Block Suite") *out = &kBlock;
    else if (n == "ZVT Plugin Floater Suite") *out = &kFloater;
    else if (n == "ZVT Picture Suite") *out = &kPicture;
    else if (n == "AI ZVT User Suite") *out = &kUser;
    else if (n == "ZVT Art Material Suite") *out = &kArt;
    else return kSuiteNotFoundErr;
    return kNoErr;
}
inline AIErr release(const void*) { return kNoErr; }
inline const AIBasicSuite kBasic{acquire, release};

// Each module once, its entry the one it registered.
inline AIPluginMain open_module(const std::string& name) {
    static std::map<std::string, AIPluginMain> opened;
    if (auto it = opened.find(name); it != opened.end()) return it->second;
    // The services are kept in the program only while something uses them.
    for (const void* service : kServices)
        if (!service) return nullptr;
    const size_t before = registered_builtin_entries().size();
    const std::string path = std::string(LUMIVAR_BUILTIN_PLUGINS) + "/" + name + ".so";
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        std::fprintf(stderr, "%s\n", dlerror());
        return nullptr;
    }
    const std::vector<AIPluginMain> after = registered_builtin_entries();
    if (after.size() != before + 1) return nullptr;
    return opened[name] = after.back();
}


// Frees the blocks the plug-ins still hold (their globals blocks).
inline void free_held_blocks() {
    for (void* b : g_blocks) std::free(b);
    g_blocks.clear();
}

}  // namespace fake_layer_host
