#include "painting-aids/grids/GridDefinition.h"

#include <cstring>

grid_def global_grid_definition;

void grid_def_packer(void* record) {
    std::memcpy(record, &global_grid_definition, sizeof global_grid_definition);
}

void grid_def_unpacker(const void* record) {
    std::memcpy(&global_grid_definition, record, sizeof global_grid_definition);
}
