// Hostile movie files through the movie reader: a file opens with a size a document can have and
// gives at most a few frames of that size, or is refused; nothing it claims is allocated first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "document/pictures/PictureMaker.h"
#include "fileio/movies/MovieFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    MovieReader reader;
    if (!reader.open(in)) return 0;
    const MovieInfo& info = reader.info();
    if (info.width < 1 || info.height < 1 || info.width > kMaxPictureSide ||
        info.height > kMaxPictureSide || info.frames > kMostMovieFrames)
        std::abort();
    std::vector<UInt32> pixels;
    for (int k = 0; k < 8 && reader.next_frame(pixels); ++k)
        if (pixels.size() != size_t(info.width) * size_t(info.height)) std::abort();
    return 0;
}
