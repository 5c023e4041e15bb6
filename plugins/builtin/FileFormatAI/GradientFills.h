// Named gradients of a file and their fills turned into flat colour: a blend group of shapes
// shrinking about the path's centre, or one average colour.
#pragma once

#include <string>

#include "plugins/builtin/FileFormatAI/VectorArt.h"

namespace FileFormatAI {

// A stop keeps the numbers of its line right-aligned in seven slots; the first four are read as
// cyan, magenta, yellow and black.
struct gradient_entry {
    char name[64];
    int16_t first_count, second_count;
    int32_t first[7], second[7];
};
struct gradient_table {
    static constexpr int kSize = 64;
    gradient_entry entries[kSize];
    int count = 0;
};

// Up to seven numbers from the line's start, right-aligned; how many were read.
int fill_gradient_stop(int32_t stop[7], const char* line);
// A definition whose name starts at cursor (just after the comment's identifier): its stops
// stored under its name and its lines read past. A definition that does not fit leaves every
// line to the caller.
void read_gradient_definition(const char* cursor, gradient_table& table, line_source& lines);
// The first entry of that exact name, or -1.
int find_gradient(const gradient_table& table, const std::string& name);
// The style becomes a fill of the average of the two stops (unchanged for index -1).
void average_gradient_style(int index, const gradient_table& table, AIPathStyle& style);
// The path takes the second stop's colour; copies of it shrinking 6 points a step, coloured
// towards the first stop, go into a new "Blend Group" inside group. The first host error.
AIErr make_gradient_steps(const vector_suites& s, int index, const gradient_table& table, AIArtHandle path,
                          AIArtHandle group);

}  // namespace FileFormatAI
