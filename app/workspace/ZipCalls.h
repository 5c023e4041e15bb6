// The calls of libzip the workspace archives make, reached through a module of their own
// (lumivar-archive.so, app/workspace/archive-module), opened at the first archive: libzip and
// the cryptography and compression libraries it needs would otherwise be loaded and bound at
// every start.
#pragma once

#include <zip.h>

struct ZipCalls {
    decltype(&zip_open) open;
    decltype(&zip_close) close;
    decltype(&zip_discard) discard;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_stat_init) stat_init;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_file_get_external_attributes) file_get_external_attributes;
    decltype(&zip_file_set_external_attributes) file_set_external_attributes;
    decltype(&zip_fopen_index) fopen_index;
    decltype(&zip_fread) fread;
    decltype(&zip_fclose) fclose;
    decltype(&zip_dir_add) dir_add;
    decltype(&zip_file_add) file_add;
    decltype(&zip_source_file) source_file;
    decltype(&zip_source_free) source_free;
};

// The module's one entry, by this name.
extern "C" const ZipCalls* lumivar_archive_module();
