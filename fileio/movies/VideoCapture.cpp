/*
 * Supplies picture frames as 32-bit pixels, either live from a Video4Linux capture device or from
 * a movie file, and turns one frame into a new document. A source is opened once and then asked
 * repeatedly for its next frame; the caller sees the same interface for both kinds. Device frames
 * arrive in driver buffers mapped into memory, are decoded first if they are JPEG, and are then
 * scaled to the device's stated size. Which set of sources the program uses is held in one
 * file-wide pointer, which starts at an empty set until another is installed.
 */
#include "fileio/movies/VideoCapture.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/movies/MovieLibraries.h"
#include "fileio/movies/PixelScaling.h"

namespace {

// The libraries' entries, reached only once a device's open has found the libraries.
const MovieLibraries& av() { return *movie_libraries_if_open(); }

// A signal can interrupt the call before it does its work, so EINTR means try again; other errors
// go back to the caller with errno intact.
int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Streaming is required as well as capture, because frames are taken only through mapped buffers
// and not by read().
bool captures(int fd) {
    v4l2_capability cap{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) return false;
    // One piece of hardware may have several device nodes. The capabilities field covers them all,
    // while device_caps, when the driver fills it, describes just the node opened here; a node
    // carrying only metadata would otherwise pass as a camera.
    const UInt32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// How long a frame may take to come before the device is taken as silent.
constexpr int kFrameWaitMs = 3000;
constexpr unsigned kBuffers = 4;

// Owns the descriptor, the mapped buffers and the decoder objects. open() may stop at any step and
// leave the rest to the destructor, so each member starts at a value that the destructor can
// recognise as not yet acquired.
class DeviceSource : public VideoSource {
public:
    ~DeviceSource() override {
        if (fd_ >= 0) {
            // Streaming stops before the buffers are unmapped, so the driver is no longer filling
            // them, and the descriptor is closed last because the stop request needs it.
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
            for (const Mapped& m : maps_)
                if (m.at != MAP_FAILED) munmap(m.at, m.length);
            close(fd_);
        }
        // Without the libraries open() got no further than its first test, so there is nothing to
        // free and av() would dereference null. With them, the four calls accept members that are
        // still null.
        if (!movie_libraries_if_open()) return;
        av().sws_freeContext(scale_);
        av().av_frame_free(&decoded_);
        av().av_packet_free(&packet_);
        av().avcodec_free_context(&jpeg_);
    }
    bool open(const std::string& path, std::string* why) {
        // Every frame is converted through them.
        if (!movie_libraries()) return said(why, "the movie libraries cannot be opened");
        fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return said(why, "it cannot be opened: " + std::string(std::strerror(errno)));
        if (!captures(fd_)) return said(why, "it does not capture video");
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = 640;
        format.fmt.pix.height = 480;
        format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        // The driver may change the requested size and pixel format to what it supports and writes
        // its choice back into the structure, so all that follows reads the answer and not the
        // request. If setting is refused, the format already in force is used.
        if (xioctl(fd_, VIDIOC_S_FMT, &format) < 0 && xioctl(fd_, VIDIOC_G_FMT, &format) < 0)
            return said(why, "its format cannot be set");
        const v4l2_pix_format& pix = format.fmt.pix;
        if (pix.width < 1 || pix.height < 1 || pix.width > UInt32(kMaxPictureSide) ||
            pix.height > UInt32(kMaxPictureSide))
            return said(why, "its frames are of no size a document can have");
        // Narrowed to short only after the range test above.
        width_ = short(pix.width);
        height_ = short(pix.height);
        stride_ = pix.bytesperline;
        pixel_format_ = pix.pixelformat;
        // Tested before source_format(), which has no entry for the JPEG formats and would reject
        // them. From here on a non-null jpeg_ is what tells convert() to decode first.
        if (pixel_format_ == V4L2_PIX_FMT_MJPEG || pixel_format_ == V4L2_PIX_FMT_JPEG) {
            const AVCodec* codec = av().avcodec_find_decoder(AV_CODEC_ID_MJPEG);
            jpeg_ = codec ? av().avcodec_alloc_context3(codec) : nullptr;
            decoded_ = av().av_frame_alloc();
            packet_ = av().av_packet_alloc();
            if (!jpeg_ || !decoded_ || !packet_ || av().avcodec_open2(jpeg_, codec, nullptr) < 0)
                return said(why, "its Motion JPEG frames cannot be decoded");
        } else if (source_format() == AV_PIX_FMT_NONE) {
            return said(why, "its pixel format is not read");
        }
        v4l2_requestbuffers request{};
        request.count = kBuffers;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &request) < 0 || request.count < 1)
            return said(why, "it gives no frame buffers");
        // The driver may grant a different number of buffers than asked for, so the loop runs to
        // the count it returned.
        for (unsigned i = 0; i < request.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (xioctl(fd_, VIDIOC_QUERYBUF, &b) < 0) return said(why, "its frame buffers cannot be had");
            Mapped m;
            m.length = b.length;
            m.at = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
            // Recorded before the checks, so that a buffer which was mapped but could not be
            // queued is still unmapped by the destructor.
            maps_.push_back(m);
            if (m.at == MAP_FAILED || xioctl(fd_, VIDIOC_QBUF, &b) < 0)
                return said(why, "its frame buffers cannot be had");
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0) return said(why, "it does not start capturing");
        return true;
    }
    short height() const override { return height_; }
    short width() const override { return width_; }
    bool next_frame(std::vector<UInt32>& pixels) override {
        pollfd p{fd_, POLLIN, 0};
        // The descriptor is non-blocking, so the wait happens here, with a limit, and not in the
        // dequeue below.
        if (poll(&p, 1, kFrameWaitMs) <= 0) return false;
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_DQBUF, &b) < 0 || b.index >= maps_.size()) return false;
        const Mapped& m = maps_[b.index];
        const bool ok = convert(static_cast<const uint8_t*>(m.at), std::min<size_t>(b.bytesused, m.length),
                                pixels);
        // Handed back even when the conversion failed; otherwise each bad frame would cost the
        // driver a buffer until none were left to fill. It comes after convert(), which reads
        // straight from the mapped memory.
        xioctl(fd_, VIDIOC_QBUF, &b);
        return ok;
    }

private:
    struct Mapped {
        void* at = MAP_FAILED;
        size_t length = 0;
    };
    // Returns false so that a failing step can give its reason and leave in one statement; the
    // reason is dropped when why is null.
    static bool said(std::string* why, const std::string& text) {
        if (why) *why = text;
        return false;
    }
    AVPixelFormat source_format() const {
        switch (pixel_format_) {
            case V4L2_PIX_FMT_YUYV: return AV_PIX_FMT_YUYV422;
            case V4L2_PIX_FMT_RGB24: return AV_PIX_FMT_RGB24;
            case V4L2_PIX_FMT_BGR24: return AV_PIX_FMT_BGR24;
            default: return AV_PIX_FMT_NONE;
        }
    }
    // Makes one raw frame into width_ × height_ pixels. Uncompressed data is a single plane used
    // where it lies; JPEG data is decoded and its planes, strides, format and size replace the
    // initial values.
    bool convert(const uint8_t* bytes, size_t length, std::vector<UInt32>& pixels) {
        const uint8_t* planes[4] = {bytes, nullptr, nullptr, nullptr};
        int strides[4] = {int(stride_), 0, 0, 0};
        AVPixelFormat from = source_format();
        int w = width_, h = height_;
        if (jpeg_) {
            packet_->data = const_cast<uint8_t*>(bytes);
            packet_->size = int(length);
            if (av().avcodec_send_packet(jpeg_, packet_) < 0 ||
                av().avcodec_receive_frame(jpeg_, decoded_) < 0)
                return false;
            for (int i = 0; i < 4; ++i) {
                planes[i] = decoded_->data[i];
                strides[i] = decoded_->linesize[i];
            }
            from = AVPixelFormat(decoded_->format);
            w = decoded_->width;
            // A short frame would make the scaler read past the data. With a stride of 1280 bytes
            // and 480 rows, fewer than 614400 bytes is refused.
            h = decoded_->height;
        } else if (length < size_t(stride_) * size_t(height_)) {
            return false;  // a frame cut short
        }
        // Returns the same context while the parameters stay the same and replaces it when they
        // change, as when a decoded JPEG has another size or format, so the result must be stored
        // back.
        scale_ = av().sws_getCachedContext(scale_, w, h, from, width_, height_, AV_PIX_FMT_RGB32,
                                           SWS_BICUBIC, nullptr, nullptr, nullptr);
        const bool scaled = scale_ && scale_to_pixels(scale_, planes, strides, h, width_, height_, rows_, pixels);
        // Released only after scaling, since planes points into the decoded frame's own buffers.
        if (jpeg_) av().av_frame_unref(decoded_);
        return scaled;
    }

    int fd_ = -1;
    short width_ = 0, height_ = 0;
    UInt32 stride_ = 0, pixel_format_ = 0;
    std::vector<Mapped> maps_;
    SwsContext* scale_ = nullptr;
    PaddedRows rows_;
    AVCodecContext* jpeg_ = nullptr;
    AVFrame* decoded_ = nullptr;
    AVPacket* packet_ = nullptr;
};

class MovieSource : public VideoSource {
public:
    bool open(const std::string& path) {
        in_.open(path, std::ios::binary);
        return in_ && reader_.open(in_);
    }
    short height() const override { return reader_.info().height; }
    short width() const override { return reader_.info().width; }
    bool next_frame(std::vector<UInt32>& pixels) override { return reader_.next_frame(pixels); }

private:
    // Declared before reader_, so the stream is destroyed after the reader that was opened on it.
    std::ifstream in_;
    MovieReader reader_;
};

}  // namespace

// Lists the nodes that open and can stream video; a folder that cannot be read gives an empty
// list.
std::vector<std::string> find_video_devices(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("video", 0) != 0) continue;
        // A separate error code, because the loop ends as soon as ec is set and one unreadable
        // entry should not hide the rest.
        std::error_code kind;
        if (!it->is_character_file(kind)) continue;
        const int fd = ::open(it->path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (captures(fd)) out.push_back(it->path().string());
        close(fd);
    }
    // Directory order is arbitrary, so sorting keeps the first device stable. The order is that of
    // text: video10 comes before video2.
    std::sort(out.begin(), out.end());
    return out;
}

std::unique_ptr<VideoSource> open_video_device(const std::string& path, std::string* why) {
    auto source = std::make_unique<DeviceSource>();
    if (!source->open(path, why)) return nullptr;
    return source;
}

std::unique_ptr<VideoSource> open_movie_source(const std::string& path) {
    auto source = std::make_unique<MovieSource>();
    if (!source->open(path)) return nullptr;
    return source;
}

canvas* grab_video_frame(VideoSource& source, canvas* (*make_document)(short height, short width)) {
    std::vector<UInt32> pixels;
    if (!make_document || !source.next_frame(pixels)) return nullptr;
    return document_of_frame(pixels, source.height(), source.width(), make_document);
}

// Needs exactly h × w pixels, rows packed from the top without padding; 640 × 480 means 307200. A
// document made in any other size is refused before a row is written.
canvas* document_of_frame(const std::vector<UInt32>& pixels, short h, short w,
                          canvas* (*make_document)(short height, short width)) {
    if (!make_document || h <= 0 || w <= 0 || pixels.size() != size_t(h) * size_t(w))
        return nullptr;
    canvas* doc = make_document(h, w);
    if (!doc || doc->height != h || doc->width != w) return nullptr;
    for (short y = 0; y < h; ++y) RIP_pb_put(doc->pd, y, 0, w, pixels.data() + size_t(y) * size_t(w));
    doc->changed = true;
    return doc;
}

namespace {

// Both entries search the folder afresh, so devices plugged in or removed since the last call are
// noticed. Opening takes the first device in sorted order.
const VideoSources kDevices{[] { return !find_video_devices().empty(); },
                            [](std::string* why) -> std::unique_ptr<VideoSource> {
                                const std::vector<std::string> devices = find_video_devices();
                                if (devices.empty()) {
                                    if (why) *why = "no capture device";
                                    return nullptr;
                                }
                                return open_video_device(devices.front(), why);
                            }};
const VideoSources kNone{};
const VideoSources* gSources = &kNone;

}  // namespace

const VideoSources& capture_devices() { return kDevices; }
// Keeps the pointer without copying, so the set must outlive its use. Null restores the empty set,
// which keeps gSources fit to dereference.
void install_video_sources(const VideoSources* sources) { gSources = sources ? sources : &kNone; }
const VideoSources& video_sources() { return *gSources; }
