/*
 * Numbers the formats of an installed provider as save types, by adding the place in its list to
 * kFirstExtraSaveType, and translates back. Nothing is cached: the lookups ask the provider for
 * its list again, so a save type holds only while the list keeps its order. The provider is kept
 * as a plain pointer and not owned, so it must live until it is replaced or removed.
 */
#include "fileio/documents/ExtraFormats.h"

#include <cctype>

namespace {

ExtraFormatProvider* g_provider = nullptr;

std::string lower(std::string text) {
    // The cast matters: std::tolower is undefined for a negative char, which a byte of 128 or more
    // can be.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void install_extra_format_provider(ExtraFormatProvider* provider) { g_provider = provider; }

ExtraFormatProvider* extra_format_provider() { return g_provider; }

std::vector<ExtraFormat> extra_formats() {
    return g_provider ? g_provider->formats() : std::vector<ExtraFormat>{};
}

bool is_extra_save_type(short save_type) {
    if (save_type < kFirstExtraSaveType) return false;
    const std::vector<ExtraFormat> formats = extra_formats();
    // Save type 102 is entry 2; with only two formats listed it is past the end and the answer is
    // false.
    const size_t i = size_t(save_type - kFirstExtraSaveType);
    return i < formats.size() && formats[i].writes;
}

bool extra_format_reads(short save_type) {
    if (save_type < kFirstExtraSaveType) return false;
    const std::vector<ExtraFormat> formats = extra_formats();
    const size_t i = size_t(save_type - kFirstExtraSaveType);
    return i < formats.size() && formats[i].reads;
}

std::vector<short> extra_save_types() {
    std::vector<short> out;
    const std::vector<ExtraFormat> formats = extra_formats();
    // Formats that do not write still use up their number: if entry 1 of three only reads, the
    // result is 100 and 102.
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].writes) out.push_back(short(kFirstExtraSaveType + i));
    return out;
}

short extra_save_type_of_name(const std::string& name) {
    const size_t dot = name.rfind('.');
    // Only what follows the last dot counts, and a name with no dot or ending in one has no
    // extension.
    if (dot == std::string::npos || dot + 1 == name.size()) return -1;
    const std::string ext = lower(name.substr(dot + 1));
    const std::vector<ExtraFormat> formats = extra_formats();
    // The first format with the extension wins, whether it reads or writes, so a caller has to
    // check the direction it needs.
    for (size_t i = 0; i < formats.size(); ++i)
        for (const std::string& e : formats[i].extensions)
            if (!e.empty() && lower(e) == ext) return short(kFirstExtraSaveType + i);
    return -1;
}

std::string extra_extension(short save_type) {
    if (save_type < kFirstExtraSaveType) return {};
    const std::vector<ExtraFormat> formats = extra_formats();
    const size_t i = size_t(save_type - kFirstExtraSaveType);
    if (i >= formats.size() || formats[i].extensions.empty()) return {};
    return "." + lower(formats[i].extensions.front());
}

bool extra_format_identity(short save_type, std::string* name, uint32_t* code) {
    if (save_type < kFirstExtraSaveType) return false;
    const std::vector<ExtraFormat> formats = extra_formats();
    const size_t i = size_t(save_type - kFirstExtraSaveType);
    // On false neither output is written; on success either pointer may be null.
    if (i >= formats.size()) return false;
    if (name) *name = formats[i].name;
    if (code) *code = formats[i].code;
    return true;
}

short extra_save_type_of_identity(const std::string& name, uint32_t code) {
    const std::vector<ExtraFormat> formats = extra_formats();
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].writes && formats[i].name == name && formats[i].code == code)
            return short(kFirstExtraSaveType + i);
    return -1;
}
