// The vector file-format plug-in: three entries of the host's File Format suite (reading an EPS
// file into a new document, reading vector art pasted from the clipboard and writing copied
// shapes for it, and writing the document's shapes as EPS), its selectors, its property blocks, its
// about box, and every error of reading and writing shown from its error list.
#include "plugins/builtin/FileFormatAI/FileFormatAI.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginRuns.h"

namespace FileFormatAI {

namespace {

// List 15370 and alert 15370 are separate resources that share a number: error_message reads the
// list, report_error shows the alert.
constexpr short kNames = 15360, kErrors = 15370, kErrorAlert = 15370, kGradientAlert = 15372, kAbout = 15360;
constexpr uint32_t kVendor = FOUR_CHAR_CODE("ADBE"), kImports = FOUR_CHAR_CODE("impt"),
                   kExports = FOUR_CHAR_CODE("expt");
// go compares the option as a whole, so two of these values added together would match no case and
// do nothing.
enum : int32_t { kReadFile = 1, kWriteFile = 2, kReadClipboard = 8, kWriteClipboard = 16 };

// Filled through the import table at start-up, or from the globals block on reload. Until then the
// block suite is null, which the property calls test for.
vector_suites sSuites;
const AIFileFormatSuite* sFileFormat = nullptr;

// target is the address of the pointer variable to fill, not the suite itself. The export row has
// none, since acquire_property reads just its name and version.
struct suite_import {
    const char* name;
    int32_t version;
    const void** target;
};
// In the order of the globals block.
const suite_import kImportTable[] = {
    {"AI Art Suite", 2, reinterpret_cast<const void**>(&sSuites.art)},
    {"AI Block Suite", 2, reinterpret_cast<const void**>(&sSuites.block)},
    {"AI Document View Suite", 2, reinterpret_cast<const void**>(&sSuites.view)},
    {"AI File Format Suite", 4, reinterpret_cast<const void**>(&sFileFormat)},
    {"AI Group Suite", 2, reinterpret_cast<const void**>(&sSuites.group)},
    {"AI Layer Suite", 4, reinterpret_cast<const void**>(&sSuites.layer)},
    {"AI Matching Art Suite", 2, reinterpret_cast<const void**>(&sSuites.matching)},
    {"AI Path Suite", 2, reinterpret_cast<const void**>(&sSuites.path)},
    {"AI Path Style Suite", 2, reinterpret_cast<const void**>(&sSuites.style)},
    {"AI User Suite", 2, reinterpret_cast<const void**>(&sSuites.user)},
};
constexpr int kImportCount = int(sizeof kImportTable / sizeof kImportTable[0]);
const suite_import kExportTable[] = {{"AI File Format Plug-in", 1, nullptr}};

// The globals block: the suite pointers in the table's order. The host's blocks are aligned to
// 4 bytes only, so the pointers are copied in and out.
constexpr size_t kGlobalsSize = sizeof(void*) * kImportCount;
// The block made at start-up. The host holds the same pointer in head->globals while the plug-in
// is unloaded, and hands it back on reload.
void* g = nullptr;
void store_globals(void* block) {
    for (int i = 0; i < kImportCount; ++i)
        std::memcpy(static_cast<char*>(block) + i * sizeof(void*), kImportTable[i].target, sizeof(void*));
}
// Overwrites every suite pointer, so the block must have been written by store_globals with the
// same table order and pointer size.
void load_globals(const void* block) {
    for (int i = 0; i < kImportCount; ++i)
        std::memcpy(kImportTable[i].target, static_cast<const char*>(block) + i * sizeof(void*), sizeof(void*));
}

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// A Str255 carries its length in byte 0 and has no closing null. The buffer starts zeroed, so a
// list or index that cannot be had gives an empty string.
std::string list_string(short list, short index) {
    Str255 text = {};
    GetIndString(text, list, index);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// out must have room for 256 bytes: the length byte and up to 255 characters. Longer text is cut,
// because the length has to fit in one byte.
void pascal_of(const std::string& s, unsigned char* out) {
    const size_t n = s.size() < 255 ? s.size() : 255;
    out[0] = uint8_t(n);
    std::memcpy(out + 1, s.data(), n);
}

// Small codes print as decimal, -108 as "-108". Codes outside that range are four characters
// packed high byte first, so 0x53544F50 prints as "STOP".
std::string code_text(AIErr code) {
    if (code >= -65536 && code <= 65535) return std::to_string(code);
    std::string t;
    for (int shift = 24; shift >= 0; shift -= 8) t.push_back(char((uint32_t(code) >> shift) & 0xFF));
    return t;
}

// The reverse of code_text for the keys in the error list. "-108" gives -108 and "!IMP" gives
// 0x21494D50; a key shorter than four characters is filled with zero bytes at the low end.
AIErr key_code(const std::string& key) {
    if (!key.empty() && ((key[0] >= '0' && key[0] <= '9') || key[0] == '-'))
        return AIErr(std::strtol(key.c_str(), nullptr, 10));
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | (i < key.size() ? uint8_t(key[i]) : 0);
    return AIErr(v);
}

// The size of a property block's entries: each a distance word, the padded name, the version.
size_t padded(const char* name) { return (std::strlen(name) + 1 + 3) & ~size_t(3); }

// A request for another vendor or key leaves the message untouched and is still no error. The
// block answered belongs to the caller until release_property gets it back.
AIErr acquire_property(AIPropertyMessage* m) {
    if (!m || m->vendor != kVendor || (m->key != kImports && m->key != kExports)) return kNoErr;
    const bool imports = m->key == kImports;
    const suite_import* table = imports ? kImportTable : kExportTable;
    const int count = imports ? kImportCount : 1;
    // Counts what follows the 16-byte header, the count word included. For the export table, the
    // 22-character name pads to 24, so length is 4 + 4 + 24 + 4 = 36 and the block takes 52 bytes.
    size_t length = 4;
    for (int i = 0; i < count; ++i) length += 4 + padded(table[i].name) + 4;
    void* block = nullptr;
    if (!sSuites.block || sSuites.block->AllocateBlock(int32_t(16 + length), &block) != kNoErr || !block)
        return kNoErr;
    auto* bytes = static_cast<uint8_t*>(block);
    // The names are copied below without their closing null, so these zeros both end and pad them.
    std::memset(bytes, 0, 16 + length);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(bytes + at, &v, 4); };
    put(0, kVendor);
    put(4, m->key);
    put(8, 0);
    put(12, uint32_t(length));
    put(16, uint32_t(count));
    size_t at = 20;
    for (int i = 0; i < count; ++i) {
        const size_t name_size = padded(table[i].name);
        // The distance runs from just after this word to the next entry, across name and version:
        // 24 + 4 = 28 for the export row.
        put(at, uint32_t(name_size + 4));
        std::memcpy(bytes + at + 4, table[i].name, std::strlen(table[i].name));
        put(at + 4 + name_size, uint32_t(table[i].version));
        at += 4 + name_size + 4;
    }
    m->block = block;
    m->second = 0;
    return kNoErr;
}

AIErr release_property(AIPropertyMessage* m) {
    if (m && m->block && sSuites.block) sSuites.block->DisposeBlock(m->block);
    // Cleared so that a second release of the same message finds nothing to dispose.
    if (m) m->block = nullptr;
    return kNoErr;
}

AIErr add_filters(AIPluginMessage* head) {
    if (!sFileFormat || !sFileFormat->AddFileFormat) return kSuiteNotFoundErr;
    list_string(kNames, 1);
    const std::string name = list_string(kNames, 2);
    const std::wstring wide(name.begin(), name.end());
    struct entry {
        uint32_t type;
        int32_t options;
    };
    // All three entries share one name. The clipboard entry is kept out of the menu by its flag,
    // and go tells the operations apart by the message's option.
    const entry entries[] = {{FOUR_CHAR_CODE("EPSF"), kFileFormatRead},
                             {FOUR_CHAR_CODE("AICB"), kFileFormatRead | kFileFormatNoMenu},
                             {FOUR_CHAR_CODE("EPSF"), kFileFormatWrite}};
    // Stops at the first refusal. Entries added before it are not withdrawn here.
    for (const entry& e : entries) {
        const AIPlatformAddFileFormatData data{e.type};
        if (const AIErr err = sFileFormat->AddFileFormat(head->plugin_ref, wide.c_str(), &data, e.options, nullptr))
            return err;
    }
    return kNoErr;
}

// The order matters: the block suite must be acquired before the globals block can be allocated,
// and the pointers must all be in place before they are stored in it. Registering the formats
// comes last because it calls the File Format suite.
AIErr startup(AIPluginMessage* head) {
    if (!head->basic || !head->basic->AcquireSuite) return kBadParameterErr;
    for (const suite_import& row : kImportTable)
        if (const AIErr e = head->basic->AcquireSuite(row.name, row.version, row.target)) return e;
    void* block = nullptr;
    if (const AIErr e = sSuites.block->AllocateBlock(int32_t(kGlobalsSize), &block)) return e;
    if (!block) return kOutOfMemoryErr;
    g = block;
    store_globals(g);
    head->globals = g;
    return add_filters(head);
}

AIErr shutdown(AIPluginMessage* head) {
    // Rows still null are skipped, as after a start-up that stopped partway through the table.
    if (head->basic && head->basic->ReleaseSuite)
        for (const suite_import& row : kImportTable)
            if (*row.target) head->basic->ReleaseSuite(*row.target);
    if (g && sSuites.block) sSuites.block->DisposeBlock(g);
    g = nullptr;
    return kNoErr;
}

// Runs the dialog until item 1 or 2 is hit; hits on other items are ignored. Without the dialog it
// beeps and returns -108, the Mac memory-full code, which ENTRYPOINT then reports as well.
AIErr simple_about() {
    DialogRef d = GetNewDialog(kAbout, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        SysBeep(1);
        return -108;
    }
    ShowWindow(GetDialogWindow(d));
    DialogItemIndex hit = 0;
    do ModalDialog(nullptr, &hit);
    while (hit != 1 && hit != 2);
    DisposeDialog(d);
    return kNoErr;
}

// The alert answers with the number of the button hit, or -1 when it cannot be shown, so a missing
// alert counts as cancel.
gradient_way ask_gradient(const unsigned char* name) {
    ParamText(name, nullptr, nullptr, nullptr);
    switch (CautionAlert(kGradientAlert, nullptr)) {
        case 1: return gradient_way::steps;
        case 2: return gradient_way::average;
        default: return gradient_way::cancel;
    }
}

// The slash is added when the parent path lacks one. An empty parent gives the bare name, which is
// then relative to the current directory.
std::string path_of(const FSSpec& spec) {
    std::string path = spec.parentPath;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

// Failures to read are shown from here or through the hooks and answered with kNoErr, so
// ENTRYPOINT does not show them twice. Failures to write are returned for ENTRYPOINT to report.
AIErr go(AIFileFormatMessage* m) {
    const read_hooks hooks{ask_gradient, report_error};
    switch (m->option) {
        case kReadFile: {
            // Binary mode hands the line reader the file's bytes with no translation of line ends.
            std::FILE* f = std::fopen(path_of(m->file).c_str(), "rb");
            if (!f) {
                report_error(kCantOpenErr);
                return kNoErr;
            }
            line_source lines(f);
            read_vector_art(sSuites, hooks, lines, m->file.name);
            std::fclose(f);
            return kNoErr;
        }
        case kReadClipboard: {
            auto h = static_cast<Handle>(m->data);
            // No handle or an emptied one means there is nothing to paste, which is not an error.
            if (!h || !*h) return kNoErr;
            line_source lines(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)));
            // The first byte, 13, is the length of the text after it and must change with it.
            static const unsigned char kPasted[] = "\x0D" "Pasted Shapes";
            read_vector_art(sSuites, hooks, lines, kPasted);
            return kNoErr;
        }
        case kWriteClipboard: {
            // The selected art copied: its text fills the host's handle, which stays empty when
            // nothing is selected. A copy goes on without it, so nothing is reported.
            auto h = static_cast<Handle>(m->data);
            if (!h) return kBadParameterErr;
            std::string text;
            if (const AIErr e = write_vector_art(sSuites, "Copied Shapes", text, true)) return e;
            // The size is read back to learn whether the resize worked. The handle is dereferenced
            // after that, not before, because resizing may move its block.
            SetHandleSize(h, Size(text.size()));
            if (GetHandleSize(h) != Size(text.size())) return kOutOfMemoryErr;
            if (!text.empty()) std::memcpy(*h, text.data(), text.size());
            return kNoErr;
        }
        case kWriteFile:
            return export_vector_file(sSuites, path_of(m->file),
                                      std::string(reinterpret_cast<const char*>(m->file.name + 1), m->file.name[0]));
        default:
            return kNoErr;
    }
}

}  // namespace

// A reference to the live pointers, so a later start-up or reload shows through it.
const vector_suites& received_suites() { return sSuites; }

// The search resumes after each replacement, so a replacement that itself holds the key is not
// expanded again and the loop ends. An empty key would match at every position, so it changes
// nothing.
std::string string_substitute(const std::string& text, const std::string& key, const std::string& replacement) {
    std::string out = text;
    if (!key.empty())
        for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + replacement.size()))
            out.replace(at, key.size(), replacement);
    if (out.size() > 255) out.resize(255);
    return out;
}

// The list alternates keys and messages: item 1 is a key, item 2 its message, item 3 the next key.
// With keys at 1 and 3 and nothing at 5, a code matching item 1 gets item 2 and any other code
// gets item 4.
std::string error_message(AIErr code) {
    std::string last;
    std::string key = list_string(kErrors, 1);
    if (key.empty()) return "";
    for (short i = 1; i < 512; i += 2) {
        const std::string message = list_string(kErrors, short(i + 1));
        const std::string next = list_string(kErrors, short(i + 2));
        last = message;
        if (next.empty()) break;  // the last pair answers every other code
        if (key_code(key) == code) break;
        key = next;
    }
    return string_substitute(last, "^0", code_text(code));
}

void report_error(AIErr code) {
    if (code == kNoErr || code == kUserStopErr) return;
    if (code == kNotImplementedErr) {
        SysBeep(1);
        return;
    }
    // An empty message means the list could not be read; a beep then stands in for an alert with
    // no text.
    const std::string message = error_message(code);
    if (message.empty()) {
        SysBeep(1);
        return;
    }
    Str255 text;
    pascal_of(message, text);
    ParamText(text, nullptr, nullptr, nullptr);
    // A negative answer means the alert could not be shown.
    if (StopAlert(kErrorAlert, nullptr) < 0) SysBeep(1);
}

AIErr ENTRYPOINT(const char* selector, void* message) {
    auto* head = static_cast<AIPluginMessage*>(message);
    if (!selector) return kBadParameterErr;
    // The two property selectors carry a different message type and are answered before the null
    // test, since both handlers accept null. Their results bypass report_error.
    if (same(selector, "AI Acquire Property")) return acquire_property(static_cast<AIPropertyMessage*>(message));
    if (same(selector, "AI Release Property")) return release_property(static_cast<AIPropertyMessage*>(message));
    if (!head) return kNoErr;
    if (same(selector, ai_selector::kUnload)) {
        head->globals = g;
        return kNoErr;
    }
    // Reload has to bring back the suite pointers as well as g before any other selector uses
    // them. A null globals field leaves both as they are.
    if (same(selector, ai_selector::kReload)) {
        if (head->globals) {
            g = head->globals;
            load_globals(g);
        }
        return kNoErr;
    }
    AIErr result = kNoErr;
    if (same(selector, ai_selector::kStartup)) result = startup(head);
    else if (same(selector, "AI Shutdown Plug-in")) result = shutdown(head);
    else if (same(selector, ai_selector::kAbout)) result = simple_about();
    else if (same(selector, ai_selector::kGoFileFormat)) result = go(static_cast<AIFileFormatMessage*>(message));
    // The one place where errors from these four handlers are shown. The code still goes back to
    // the host, and an unknown selector arrives here as kNoErr.
    report_error(result);
    return result;
}

}  // namespace FileFormatAI
