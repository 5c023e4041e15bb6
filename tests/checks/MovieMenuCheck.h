// The Movie menu check of the running program: File > New makes a frame stack of three frames;
// picks in the Movie menu add two frames at the end, delete them, insert a two-frame stack, go
// to a frame, erase a painted frame, apply the last stroke and a recorded script to every frame,
// run ChromaScript Movie with an answered line that inverts the blue and again to put it back
// (each frame's pixels read back from the file), and the nozzle is made from the frames. Save
// As writes numbered PNG files, one a frame, and the movie as MP4 and WebM; opening a file that
// is no movie shows the alert and opens nothing, opening each movie makes a frame stack of its
// frames; Grab Video reads the capture device or says there is none. The grabs and the files
// go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

// folder: the grabs, the inserted frame stack, "movie.mp4", "movie.webm" and the frames
// "movie/frame001.png"...
void start_movie_menu_check(const std::string& folder);
bool movie_menu_check_passed();
