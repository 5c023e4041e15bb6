// The system's FFmpeg libraries, opened the first time a movie is read, written or captured
// rather than with the program: with what they pull in they are about ninety shared libraries,
// which would otherwise be loaded and bound before the program's first window.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

// Every entry the movie code calls, by the library's own name and type.
struct MovieLibraries {
#define MOVIE_CALL(library, entry) decltype(&::entry) entry = nullptr;
#include "fileio/movies/MovieCalls.def"
#undef MOVIE_CALL
};

// The libraries, opened on the first call (from any thread); null when one of them or one of
// their entries is missing, in which case no movie can be read or written.
const MovieLibraries* movie_libraries();
// The libraries when a call before has opened them, else null (and nothing is opened).
const MovieLibraries* movie_libraries_if_open();
