// Movie files through the system's FFmpeg libraries: a movie's video read frame by frame as
// the program's pixels, and frames written as an MP4 (H.264 where that encoder is present, else
// MPEG-4 Part 2) or WebM (VP9, else VP8) movie at a frame rate and quality.
//
// Nothing is trusted from a file: a size above a document's side or a frame count the frame
// stack could not hold is refused from the header, before any frame is decoded.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// Frames a movie may claim or hold.
constexpr long kMostMovieFrames = 99999;

enum class MovieKind { MP4, WebM };

// How a movie is written: frames a second (above 0, at most 120) and a quality from 0 (the
// smallest file) to 100 (the best the codec gives).
struct MovieOptions {
    MovieKind kind = MovieKind::MP4;
    double frames_per_second = 15.0;
    int quality = 75;
};

// Why a movie could not be read or written.
enum class MovieError {
    None,
    NotAMovie,    // no container or no video the libraries know
    TooLarge,     // a frame side above a document's, or more frames than a stack may hold
    Damaged,      // the video cannot be decoded
    NoEncoder,    // none of the kind's codecs is present
    WriteFailed,  // the file could not be made or written whole
    Stopped,      // the caller's frame source or sink said to stop
};

struct MovieInfo {
    short height = 0, width = 0;
    long frames = 0;  // as the header claims; 0 when it does not say
    double frames_per_second = 0;
};

// Reads a movie from a stream that can seek. Frames come as height × width pixels of
// 0xFFRRGGBB, rows top to bottom.
class MovieReader {
public:
    // most_frames: the frames a movie may claim or hold, kMostMovieFrames unless said.
    explicit MovieReader(long most_frames = kMostMovieFrames);
    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    // The container and its first video stream opened and checked; false with error() set.
    bool open(std::istream& in);
    const MovieInfo& info() const;
    // The next frame into pixels (resized to height × width); false at the end (error() None)
    // or on a failure. A movie holding more frames than the most gives those, then fails with
    // TooLarge where the next one would come, whatever its header said.
    bool next_frame(std::vector<UInt32>& pixels);
    MovieError error() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Writes a movie to a file; the frames are height × width pixels of 0x??RRGGBB.
class MovieWriter {
public:
    MovieWriter();
    ~MovieWriter();  // an unfinished movie's file is removed
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    bool open(const std::string& path, short height, short width, const MovieOptions& options);
    bool add_frame(const UInt32* pixels);
    // add_frame in two steps, for kSlots frames in hand (slot 0 to kSlots - 1): frames may be
    // converted on another thread while those before them are encoded, never both steps on one
    // slot at once.
    static constexpr int kSlots = 4;
    bool convert_frame(int slot, const UInt32* pixels);
    bool add_converted(int slot);
    // The encoder emptied and the file closed; false when it could not be written whole.
    bool finish();
    MovieError error() const;
    // The codec chosen ("h264", "mpeg4", "vp9", "vp8"); empty before open.
    std::string codec() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Whether the path's extension names a movie the program reads: .mp4, .m4v, .mov, .webm, .mkv,
// .avi (any case).
bool is_movie_file_name(const std::string& path);

struct multiframe_file;
class TKVStringUTF8;

// Progress of a long conversion: frames done of the whole (0 when not known); false stops.
using MovieProgress = bool (*)(void* context, long done, long whole);

// Every frame of the movie into a new 32-bit frame-stack file at frame_stack (made afresh).
// A movie whose video breaks off keeps the frames before the break; one that gives no frame,
// or a stop, leaves no file, and so does one of more frames than a frame stack holds (TooLarge,
// as when its header says so; never cut short unsaid). *frames gets the frames stored. The stack keeps the movie's rate.
MovieError import_movie(std::istream& in, const TKVStringUTF8& frame_stack, long* frames,
                        MovieProgress progress = nullptr, void* context = nullptr,
                        long most_frames = kMostMovieFrames);
// Every frame of the frame stack into a movie at path.
MovieError export_frame_stack(multiframe_file* file, const std::string& path,
                              const MovieOptions& options, MovieProgress progress = nullptr,
                              void* context = nullptr);
