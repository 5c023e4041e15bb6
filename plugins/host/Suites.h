// The basic suite and the table that maps a suite's name and version to its calls. The names
// and the highest version each serves are the program's data ('AIST' 14100); a name is matched
// exactly, letter case included, at its first row. A suite the program does not build yet
// answers as an unknown one, so that no plug-in ever calls a suite that is not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/host/PluginInterface.h"

extern AIBasicSuite gBasicSuite;

struct suite_row {
    std::string name;
    int32_t highest_version;
};
// The rows as the program's resources give them, read once; a row cut short ends the table.
const std::vector<suite_row>& suite_rows();
// Reads the rows from a resource's bytes: each a zero-terminated name, then a big-endian
// 32-bit version. Stops at the first row the bytes do not hold whole.
std::vector<suite_row> parse_suite_rows(const unsigned char* bytes, size_t size);

// The table of the name for the version, or null.
const void* get_suite(const char* name, int32_t version);
AIErr zvtAcquireSuite(const char* name, int32_t version, const void** out);
AIErr zvtReleaseSuite(const void* suite);
// Code-fragment glue does not exist on this system: a table stays as it is. (Replacing
// "size / 4" words would corrupt a table of 8-byte pointers.)
void ConvertSuiteToCFM(void* table, size_t size);

// The suites that exist, built on first request and never freed.
const AIFileFormatSuite* zvtFileFormatInit();
const AIMacFileFormatSuite* zvtMacFileFormatInit();
