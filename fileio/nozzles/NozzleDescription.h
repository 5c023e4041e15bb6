// The text a nozzle picture's note carries to say how its items lie: the item size and up to
// three ranks of item counts, as "image hose 4 by 3 items (height 40, width 30)". Read with
// the script reader's character classes and its upper-case word compare; written in one of
// three forms, by rank count.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

struct NozzleGrid {
    SInt16 item_width = 0, item_height = 0;
    SInt16 index_rank = 1;
    SInt16 rank_items[3] = {1, 1, 1};
    SInt16 cols = 0, rows = 0;  // whole items across and down the picture
};

// The note read against a picture of that size into the grid (what was read before a mismatch
// stays stored). True only for a description that is whole, followed by nothing but blanks,
// with items of at least one pixel, counts of at least 1 and cells enough for the ranks; the
// picture need not be a whole number of items.
bool read_nozzle_description(const std::string& note, short picture_width, short picture_height, NozzleGrid& grid);

// Why a grid cannot serve a picture, as the item-grid dialog checks it: 0 when it can (its
// columns and rows then set), else 1 an item size below 1, 2 a picture that is no whole number of
// items, 3 a rank count other than 1 to 3, 4 a count of items outside 1..1000, 5 fewer cells
// than the ranks index.
int nozzle_grid_fault(NozzleGrid& grid, short picture_width, short picture_height);

// The description of the grid; empty for a rank count other than 1 to 3.
std::string nozzle_description(const NozzleGrid& grid);

// The rows and columns of a sheet of count items made from layers or frames.
void nozzle_sheet_grid(SInt32 count, SInt32* rows, SInt32* columns);
