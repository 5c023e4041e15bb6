// Video capture: still frames from a video source. The source is a V4L2 capture device where
// one exists, or a movie file played through the same frame path; the frame grabbed becomes
// the pixels of a new document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fileio/movies/MovieFiles.h"
#include "platform/core/MacTypes.h"

class canvas;

// A source of frames of one size, 0xFFRRGGBB, rows top to bottom.
class VideoSource {
public:
    virtual ~VideoSource() = default;
    virtual short height() const = 0;
    virtual short width() const = 0;
    // The next frame into pixels (height × width); false when none comes.
    virtual bool next_frame(std::vector<UInt32>& pixels) = 0;
};

// The capture devices under folder ("/dev" on a running system): the paths of video* nodes
// that say they capture video, in name order. Empty where there are none.
std::vector<std::string> find_video_devices(const std::string& folder = "/dev");

// The device opened for capture at a size it offers near 640 × 480, in a pixel format read
// here (YUYV, RGB, BGR or Motion JPEG); null when it cannot be, with *why set.
std::unique_ptr<VideoSource> open_video_device(const std::string& path, std::string* why);

// A movie file's frames as a source, for a capture without a device; null when it is no movie.
std::unique_ptr<VideoSource> open_movie_source(const std::string& path);

// One frame of the source into a new document made by make_document(height, width); null when
// no frame came or no document could be made. The document's pixels are the frame's.
canvas* grab_video_frame(VideoSource& source, canvas* (*make_document)(short height, short width));
// A frame already read (height × width pixels) into a new document, as grab_video_frame does.
canvas* document_of_frame(const std::vector<UInt32>& pixels, short height, short width,
                          canvas* (*make_document)(short height, short width));

// Where Grab Video takes its frames: the sources installed, the program's the capture devices
// (capture_devices(), installed with the movie operations at start-up); none until then, or when
// null is installed.
struct VideoSources {
    bool (*any)() = nullptr;  // a source to capture from
    // The first source opened; null when it cannot be, with *why set.
    std::unique_ptr<VideoSource> (*open_first)(std::string* why) = nullptr;
};
// The first capture device under /dev.
const VideoSources& capture_devices();
void install_video_sources(const VideoSources* sources);
const VideoSources& video_sources();
