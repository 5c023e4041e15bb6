// Maze: a perfect maze of square blocks drawn into the target (the selected layer or the
// document), walls and passages in two colours keeping the target's mask byte, entered at the top
// left and left at the bottom right, its solution optionally in red. One undo step; recorded as
// script token 260 "maze".
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

struct Rect;
class picture;

constexpr short kMazeToken = 260;
// Alerts: too small, a seed of 0, a thickness outside 1 to 32, no room for the path, no path,
// a pattern number outside 1 to 3.
enum : short { kMazeTooSmallAlert = 577, kMazeZeroSeedAlert = 578, kMazeThicknessAlert = 579,
               kMazePathFullAlert = 580, kMazeNoPathAlert = 581, kMazePatternAlert = 582 };
constexpr short kMazeLeastThickness = 1, kMazeMostThickness = 32;

// The settings, kept while the program runs.
struct MazeSettings {
    short thickness = 4;
    UInt32 wall = 0;             // low 24 bits used
    UInt32 passage = 0xFFFFFFFF;  // low 24 bits used
    SInt32 seed = 1;
    bool patterned = false;
    short pattern = 0;  // 0 to 2
    bool solution = false;
};
extern MazeSettings maze_settings;

// Draws the maze of the settings laid over area of target (its coordinates) through the frame's
// row loop, the rows of `rows` only: with preview into the dialog's preview. False when it was not
// drawn (too small, no memory, stopped: every row put back).
bool draw_maze(picture* target, const Rect& area, const Rect& rows, bool masked, bool preview);

// played_back false: the dialog first.
void create_maze(bool played_back);
void rec_maze();
bool proc_maze(short mode, session_channel* c, token_header* h, char** text, bool);
void install_maze();
