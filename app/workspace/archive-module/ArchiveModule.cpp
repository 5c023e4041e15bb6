// The module that holds the workspace archives' link to libzip (see ZipCalls.h).
#include "app/workspace/ZipCalls.h"

// Hands out the table of libzip functions through a single exported symbol; C linkage keeps its
// name plain, so it can be looked up by that name. The entries are matched by position and must
// follow the field order of ZipCalls. The table is static, so callers must not free it.
extern "C" __attribute__((visibility("default"))) const ZipCalls* lumivar_archive_module() {
    static const ZipCalls calls{zip_open,
                                zip_close,
                                zip_discard,
                                zip_get_num_entries,
                                zip_stat_init,
                                zip_stat_index,
                                zip_file_get_external_attributes,
                                zip_file_set_external_attributes,
                                zip_fopen_index,
                                zip_fread,
                                zip_fclose,
                                zip_dir_add,
                                zip_file_add,
                                zip_source_file,
                                zip_source_free};
    return &calls;
}
