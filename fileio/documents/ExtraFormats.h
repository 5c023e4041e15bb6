// File formats that a higher layer adds to Open and Save As while they are available (the
// format plug-ins, say), through a provider installed at start-up. Each format the provider
// lists is a save type of its own, numbered from kFirstExtraSaveType in the provider's order,
// so the Save As pop-up offers it after the program's own types, a name with one of its
// extensions is opened and saved through it, and nothing is offered once the provider lists it
// no longer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class canvas;

struct ExtraFormat {
    std::string name;                     // as the pop-up shows it
    std::vector<std::string> extensions;  // without the dot, the first one appended on a save
    bool reads = true, writes = true;
    // With the name, what a recorded save finds the format by whatever its place in the list.
    uint32_t code = 0;
};

class ExtraFormatProvider {
public:
    virtual ~ExtraFormatProvider() = default;
    // The formats available now.
    virtual std::vector<ExtraFormat> formats() const = 0;
    // The file read by format `index` of the list into a new document without a window (*out);
    // false when it could not be read (after the provider's alert, when errors are reported).
    virtual bool open(size_t index, const std::string& path, canvas** out, bool report_errors) = 0;
    // The document written by format `index` to path, its options asked when ask_options: 0
    // written, 3 cancelled by the user, anything else failed (after the provider's alert).
    virtual short save(size_t index, canvas* document, const std::string& path,
                       bool ask_options) = 0;
};

void install_extra_format_provider(ExtraFormatProvider* provider);  // null removes
ExtraFormatProvider* extra_format_provider();

constexpr short kFirstExtraSaveType = 100;
// In a file dialog's list of types, the files with an extension of an extra format listed now.
constexpr uint32_t kExtraFormatFiles = 0x78666D74;  // "xfmt"

// The formats listed now (none without a provider).
std::vector<ExtraFormat> extra_formats();
// Whether the save type is one of the extra formats listed now that writes files.
bool is_extra_save_type(short save_type);
// Whether it is one of the extra formats listed now that reads files.
bool extra_format_reads(short save_type);
// The save types of the extra formats listed now that write files, in order.
std::vector<short> extra_save_types();
// The save type of the extra format whose extension the name ends with (case aside), -1 when
// none does.
short extra_save_type_of_name(const std::string& name);
// The extension with its dot of an extra save type, "" when it is none listed now.
std::string extra_extension(short save_type);
// The name and code of the extra format listed now under the save type; false when none is.
bool extra_format_identity(short save_type, std::string* name, uint32_t* code);
// The save type of the writing extra format listed now under that name and code, -1 when none
// is (its provider is gone, or no longer lists it).
short extra_save_type_of_identity(const std::string& name, uint32_t code);
