#include "fileio/movies/MovieLibraries.h"

#include <dlfcn.h>

#include <atomic>

namespace {

// The file names the headers were built against: the same major versions, as linking would ask.
#define MOVIE_STRINGIFY(x) #x
#define MOVIE_SONAME(stem, major) "lib" stem ".so." MOVIE_STRINGIFY(major)

struct Library {
    const char* soname;
    void* handle = nullptr;
};

std::atomic<const MovieLibraries*> gOpen{nullptr};

const MovieLibraries* open_libraries() {
    // Opened below their users, so that each finds what it needs already there.
    Library avutil{MOVIE_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR)};
    Library swscale{MOVIE_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR)};
    Library avcodec{MOVIE_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR)};
    Library avformat{MOVIE_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
    for (Library* l : {&avutil, &swscale, &avcodec, &avformat}) {
        l->handle = dlopen(l->soname, RTLD_NOW | RTLD_LOCAL);
        if (!l->handle) return nullptr;
    }
    // Kept for the rest of the run, as linked libraries would be.
    static MovieLibraries calls;
    bool complete = true;
#define MOVIE_CALL(library, entry)                                                        \
    calls.entry = reinterpret_cast<decltype(calls.entry)>(dlsym(library.handle, #entry)); \
    complete = complete && calls.entry;
#include "fileio/movies/MovieCalls.def"
#undef MOVIE_CALL
    return complete ? &calls : nullptr;
}

}  // namespace

const MovieLibraries* movie_libraries() {
    static const MovieLibraries* const libraries = [] {
        const MovieLibraries* opened = open_libraries();
        gOpen.store(opened, std::memory_order_release);
        return opened;
    }();
    return libraries;
}

const MovieLibraries* movie_libraries_if_open() { return gOpen.load(std::memory_order_acquire); }
