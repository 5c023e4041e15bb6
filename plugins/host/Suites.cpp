/*
 * Answers a plug-in's request for a suite, a table of calls, by name and version. Two sources must
 * agree before a table is handed out: the rows read from the resource set the names and highest
 * versions, and the builder map says which names have code behind them. Rows, map and tables are
 * made on first use and kept. The file-format suite's one working call turns a registration into
 * plug-in entries under the current gPluginID and gPluginType, so both must identify the
 * registering plug-in while it runs.
 */
#include "plugins/host/Suites.h"

#include <cstring>
#include <map>
#include <new>

#include "core/KVStringUTF8.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "plugins/host/ArtSuites.h"
#include "plugins/host/HostState.h"
#include "plugins/host/MaterialSuites.h"
#include "plugins/host/PackSuites.h"
#include "plugins/host/PictureSuite.h"
#include "plugins/host/PluginBrushes.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/UserSuites.h"

AIBasicSuite gBasicSuite = {nullptr, nullptr};

namespace suites_state {
// Null until the first suite_rows() call. Being a plain pointer, it has no destructor that could
// empty the table while the program exits.
std::vector<suite_row>* g_rows = nullptr;
}  // namespace suites_state
using namespace suites_state;

namespace {

constexpr ResType kSuiteTableType = FOUR_CHAR_CODE("AIST");
constexpr ResID kSuiteTableID = 14100;

using Builder = const void* (*)();

// The builders of the suites the program has; every other row of the table answers 'STE?'.
const std::map<std::string, Builder>& builders() {
    // Built once and never deleted, so the reference handed out stays valid. Each lambda drops the
    // table's type; the caller has to cast the pointer back to the type that belongs to the name.
    static const auto* b = new std::map<std::string, Builder>{
        {"AI File Format Suite", [] { return static_cast<const void*>(zvtFileFormatInit()); }},
        {"AI Mac File Format Suite", [] { return static_cast<const void*>(zvtMacFileFormatInit()); }},
        {"ZVT Plugin Floater Suite", [] { return static_cast<const void*>(zvtFloaterInit()); }},
        {"ZVT Picture Suite", [] { return static_cast<const void*>(zvtPictureInit()); }},
        {"AI Art Suite", [] { return static_cast<const void*>(zvtArtInit()); }},
        {"AI Group Suite", [] { return static_cast<const void*>(zvtGroupInit()); }},
        {"AI Layer Suite", [] { return static_cast<const void*>(zvtLayerInit()); }},
        {"AI Matching Art Suite", [] { return static_cast<const void*>(zvtMatchingArtInit()); }},
        {"AI Path Suite", [] { return static_cast<const void*>(zvtPathInit()); }},
        {"AI Path Style Suite", [] { return static_cast<const void*>(zvtPathStyleInit()); }},
        {"ZVT Art Material Suite", [] { return static_cast<const void*>(zvtArtMaterialInit()); }},
        {"AI Block Suite", [] { return static_cast<const void*>(zvtBlockInit()); }},
        {"AI Document View Suite", [] { return static_cast<const void*>(zvtDocumentViewInit()); }},
        {"ZVT Output Preview", [] { return static_cast<const void*>(zvtOutputPreviewInit()); }},
        {"ZVT Lumivar Pack Suite", [] { return static_cast<const void*>(zvtLumivarPackInit()); }},
        {"AI Plugin Suite", [] { return static_cast<const void*>(zvtPluginInit()); }},
        {"AI Mac Plugin Suite", [] { return static_cast<const void*>(zvtMacPluginInit()); }},
        {"ZVT Go Plugin Brush", [] { return static_cast<const void*>(zvtBrushInit()); }},
        {"AI User Suite", [] { return static_cast<const void*>(zvtUserInit()); }},
        {"AI Mac User Suite", [] { return static_cast<const void*>(zvtMacUserInit()); }},
        {"AI ZVT User Suite", [] { return static_cast<const void*>(zvtZVTUserInit()); }},
    };
    return *b;
}

}  // namespace

std::vector<suite_row> parse_suite_rows(const unsigned char* bytes, size_t size) {
    std::vector<suite_row> rows;
    size_t at = 0;
    while (bytes && at < size) {
        const void* end = std::memchr(bytes + at, 0, size - at);
        if (!end) break;
        const size_t length = size_t(static_cast<const unsigned char*>(end) - (bytes + at));
        // The zero was found inside the bytes, so at + length + 1 is at most size and the
        // subtraction cannot wrap. A two-letter name in 7 bytes leaves 7 - 0 - 2 - 1 = 4, just
        // enough for the version; in 6 bytes it leaves 3 and the reading stops.
        if (size - at - length - 1 < 4) break;
        suite_row row;
        row.name.assign(reinterpret_cast<const char*>(bytes + at), length);
        at += length + 1;
        // Put together unsigned, since shifting a high byte into the sign bit of a signed int is
        // not portable. The bytes 00 01 00 02 give 65538.
        row.highest_version = int32_t((uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) |
                                      (uint32_t(bytes[at + 2]) << 8) | uint32_t(bytes[at + 3]));
        at += 4;
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::vector<suite_row>& suite_rows() {
    if (!g_rows) {
        // Set before the resource is asked for: if that is missing, the table stays empty, every
        // suite is refused and no later call tries again.
        g_rows = new std::vector<suite_row>;
        Handle h = GetResource(kSuiteTableType, kSuiteTableID);
        if (h && *h) {
            *g_rows = parse_suite_rows(reinterpret_cast<const unsigned char*>(*h), size_t(GetHandleSize(h)));
            // The rows hold their own copies of the names, so the resource can go once it is
            // parsed.
            ReleaseResource(h);
        }
    }
    return *g_rows;
}

const void* get_suite(const char* name, int32_t version) {
    if (!name) return nullptr;
    for (const suite_row& row : suite_rows()) {
        if (row.name != name) continue;
        // Any version up to the highest gets the same table. A version above it ends the search,
        // even if a later row has the same name.
        if (version > row.highest_version) return nullptr;
        auto it = builders().find(row.name);
        // The builder runs only now, after name and version have passed. It may itself give null
        // when memory is short, which zvtAcquireSuite reports as a suite not found.
        return it == builders().end() ? nullptr : it->second();
    }
    return nullptr;
}

AIErr zvtAcquireSuite(const char* name, int32_t version, const void** out) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
    *out = get_suite(name, version);
    return *out ? kNoErr : kSuiteNotFoundErr;
}

// Tables are shared by all callers and live on, so there is no use count to lower.
AIErr zvtReleaseSuite(const void*) { return kNoErr; }

void ConvertSuiteToCFM(void*, size_t) {}

namespace {

// Everything of the File Format suites but the registration is accepted and ignored.
AIErr accept_anything(...) { return kNoErr; }

AIErr zvtAddFileFormat(void* plugin_ref, const wchar_t* name, const AIPlatformAddFileFormatData* data,
                       int32_t options, void**) {
    const std::wstring submenu = TKVStringUTF8(plugin_index_string(27, 5));
    const uint32_t type = data ? data->type : 0;
    // The two flags are tested separately: a format that both reads and writes gets two entries
    // with the same name and plugin_ref. kFileFormatNoMenu changes the kind of the read entry
    // only. The 1 and 2 passed equal the read and write options of AIFileFormatMessage.
    if (options & kFileFormatRead)
        add_AIplugin(gPluginID, gPluginType, (options & kFileFormatNoMenu) ? kEntryReadNoMenu : kEntryAcquire,
                     submenu.c_str(), name, nullptr, 1, type, plugin_ref, 0);
    if (options & kFileFormatWrite)
        add_AIplugin(gPluginID, gPluginType, kEntryExport, submenu.c_str(), name, nullptr, 2, type,
                     plugin_ref, 0);
    return kNoErr;
}

AIFileFormatSuite* g_file_format_suite = nullptr;
AIMacFileFormatSuite* g_mac_file_format_suite = nullptr;

}  // namespace

const AIFileFormatSuite* zvtFileFormatInit() {
    if (!g_file_format_suite) {
        // When the allocation fails the pointer stays null, and the next request tries again.
        g_file_format_suite = new (std::nothrow) AIFileFormatSuite{
            zvtAddFileFormat, accept_anything, accept_anything, accept_anything,
            accept_anything,  accept_anything, accept_anything};
    }
    return g_file_format_suite;
}

const AIMacFileFormatSuite* zvtMacFileFormatInit() {
    if (!g_mac_file_format_suite) {
        g_mac_file_format_suite = new (std::nothrow)
            AIMacFileFormatSuite{accept_anything, accept_anything, accept_anything, accept_anything};
    }
    return g_mac_file_format_suite;
}
