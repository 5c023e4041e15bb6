#include "fileio/movies/MovieFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/KVStringUTF8.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/MovieLibraries.h"
#include "platform/files/FileReplacement.h"

namespace {

constexpr int kIOBufferBytes = 1 << 15;
// Frames of an opening movie whose disk room is had at once.
constexpr SInt32 kRoomFrames = 16;

// The libraries' entries, reached only once an open has found the libraries.
const MovieLibraries& av() { return *movie_libraries_if_open(); }

// The library's messages are not shown: a failure is reported by the result.
void quiet_libraries() {
    static const bool once = [] {
        av().av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)once;
}

// ---- reading through our stream ------------------------------------------------------------

int read_stream(void* opaque, uint8_t* buffer, int size) {
    auto* in = static_cast<std::istream*>(opaque);
    in->read(reinterpret_cast<char*>(buffer), size);
    const std::streamsize got = in->gcount();
    if (got <= 0) return AVERROR_EOF;
    return int(got);
}

int64_t seek_stream(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<std::istream*>(opaque);
    in->clear();
    if (whence == AVSEEK_SIZE) {
        const std::streampos here = in->tellg();
        in->seekg(0, std::ios::end);
        const std::streampos end = in->tellg();
        in->seekg(here);
        return end < 0 ? -1 : int64_t(end);
    }
    const std::ios::seekdir dir = (whence & 3) == SEEK_CUR ? std::ios::cur
                                  : (whence & 3) == SEEK_END ? std::ios::end
                                                             : std::ios::beg;
    in->seekg(offset, dir);
    if (!*in) return -1;
    return int64_t(in->tellg());
}

bool side_fits(int side) { return side >= 1 && side <= kMaxPictureSide; }

// A conversion at one size, on threads of the library's own (0: one a core), each making its own
// band of the rows of the same result; null when it cannot be had.
SwsContext* threaded_scale(int from_width, int from_height, AVPixelFormat from, int width,
                           int height, AVPixelFormat to, int threads) {
    SwsContext* c = av().sws_alloc_context();
    if (!c) return nullptr;
    const std::pair<const char*, int64_t> settings[] = {
        {"srcw", from_width},       {"srch", from_height},
        {"src_format", from},       {"dstw", width},
        {"dsth", height},           {"dst_format", to},
        {"sws_flags", SWS_BICUBIC}, {"threads", threads}};
    for (const auto& [name, value] : settings)
        if (av().av_opt_set_int(c, name, value, 0) < 0) {
            av().sws_freeContext(c);
            return nullptr;
        }
    if (av().sws_init_context(c, nullptr, nullptr) < 0) {
        av().sws_freeContext(c);
        return nullptr;
    }
    return c;
}

// A frame of the library's own, in which its conversions read and write whole padded rows.
AVFrame* pixel_frame(int width, int height) {
    AVFrame* f = av().av_frame_alloc();
    if (!f) return nullptr;
    f->format = AV_PIX_FMT_RGB32;
    f->width = width;
    f->height = height;
    if (av().av_frame_get_buffer(f, 64) < 0) av().av_frame_free(&f);
    return f;
}

// Frames handed from one stage to the next through a ring of slots: produce fills a slot on a
// thread of its own while consume (on the caller's thread, where progress is told) takes those
// before, so that decoding overlaps storing and loading overlaps encoding; more than two slots
// let either side run ahead through the other's slow frames. produce's false ends the frames,
// consume's false stops both. Without a thread, the stages take turns.
template <class Slot, size_t N, class Produce, class Consume>
void hand_over(Slot (&slots)[N], Produce produce, Consume consume) {
    static_assert(N >= 2);
    std::mutex m;
    std::condition_variable changed;
    bool filled[N] = {}, ended = false, stopped = false;
    std::thread producer;
    try {
        producer = std::thread([&] {
            for (size_t k = 0;; k = (k + 1) % N) {
                {
                    std::unique_lock<std::mutex> lock(m);
                    changed.wait(lock, [&] { return !filled[k] || stopped; });
                    if (stopped) return;
                }
                const bool got = produce(slots[k]);
                {
                    std::lock_guard<std::mutex> lock(m);
                    (got ? filled[k] : ended) = true;
                }
                changed.notify_all();
                if (!got) return;
            }
        });
    } catch (const std::system_error&) {
        while (produce(slots[0]) && consume(slots[0])) {
        }
        return;
    }
    for (size_t k = 0;; k = (k + 1) % N) {
        {
            std::unique_lock<std::mutex> lock(m);
            changed.wait(lock, [&] { return filled[k] || ended; });
            if (!filled[k]) break;
        }
        const bool go = consume(slots[k]);
        {
            std::lock_guard<std::mutex> lock(m);
            filled[k] = false;
            stopped = !go;
        }
        changed.notify_all();
        if (!go) break;
    }
    producer.join();
}

}  // namespace

// ---- reader ---------------------------------------------------------------------------------

struct MovieReader::State {
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* rgb = nullptr;
    int scale_width = 0, scale_height = 0, scale_format = -1;
    int stream = -1;
    MovieInfo info;
    MovieError error = MovieError::None;
    long given = 0, most = kMostMovieFrames;
    bool draining = false, ended = false;

    ~State() {
        // Nothing of the libraries' was had without them.
        if (!movie_libraries_if_open()) return;
        av().sws_freeContext(scale);
        av().av_frame_free(&rgb);
        av().av_packet_free(&packet);
        av().av_frame_free(&frame);
        av().avcodec_free_context(&codec);
        av().avformat_close_input(&format);
        if (io) av().av_freep(&io->buffer);
        av().avio_context_free(&io);
    }
    bool fail(MovieError e) {
        error = e;
        return false;
    }
    // The header's size and count, refused before anything is had for a frame.
    bool claims_fit(const AVStream* st) {
        const AVCodecParameters* p = st->codecpar;
        if (p->width != 0 || p->height != 0)
            if (!side_fits(p->width) || !side_fits(p->height)) return false;
        if (st->nb_frames > most) return false;
        return true;
    }
};

MovieReader::MovieReader(long most_frames) : s_(new State) { s_->most = most_frames; }
MovieReader::~MovieReader() = default;

const MovieInfo& MovieReader::info() const { return s_->info; }
MovieError MovieReader::error() const { return s_->error; }

bool MovieReader::open(std::istream& in) {
    State& s = *s_;
    if (!movie_libraries()) return s.fail(MovieError::NotAMovie);
    quiet_libraries();
    auto* buffer = static_cast<unsigned char*>(av().av_malloc(kIOBufferBytes));
    if (!buffer) return s.fail(MovieError::Damaged);
    s.io =
        av().avio_alloc_context(buffer, kIOBufferBytes, 0, &in, read_stream, nullptr, seek_stream);
    if (!s.io) {
        av().av_free(buffer);
        return s.fail(MovieError::Damaged);
    }
    s.format = av().avformat_alloc_context();
    if (!s.format) return s.fail(MovieError::Damaged);
    s.format->pb = s.io;
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (av().avformat_open_input(&s.format, nullptr, nullptr, nullptr) < 0) {
        // The context is freed by the failed open.
        s.format = nullptr;
        return s.fail(MovieError::NotAMovie);
    }
    // The video's own claims first: its size and count may be anything a file says.
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        const AVStream* st = s.format->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !s.claims_fit(st))
            return s.fail(MovieError::TooLarge);
    }
    // The decoders that look at the first frames are kept to a document's size as well.
    const std::string most = std::to_string(long(kMaxPictureSide) * kMaxPictureSide);
    std::vector<AVDictionary*> options(s.format->nb_streams, nullptr);
    for (AVDictionary*& d : options) av().av_dict_set(&d, "max_pixels", most.c_str(), 0);
    const int found =
        av().avformat_find_stream_info(s.format, options.empty() ? nullptr : options.data());
    for (AVDictionary*& d : options) av().av_dict_free(&d);
    if (found < 0) return s.fail(MovieError::Damaged);
    const AVCodec* decoder = nullptr;
    s.stream = av().av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s.stream < 0 || !decoder) return s.fail(MovieError::NotAMovie);
    const AVStream* st = s.format->streams[s.stream];
    if (!s.claims_fit(st) || !side_fits(st->codecpar->width) || !side_fits(st->codecpar->height))
        return s.fail(MovieError::TooLarge);
    s.codec = av().avcodec_alloc_context3(decoder);
    if (!s.codec || av().avcodec_parameters_to_context(s.codec, st->codecpar) < 0)
        return s.fail(MovieError::Damaged);
    s.codec->max_pixels = int64_t(kMaxPictureSide) * kMaxPictureSide;
    s.codec->thread_count = 0;
    if (av().avcodec_open2(s.codec, decoder, nullptr) < 0) return s.fail(MovieError::Damaged);
    s.frame = av().av_frame_alloc();
    s.packet = av().av_packet_alloc();
    if (!s.frame || !s.packet) return s.fail(MovieError::Damaged);
    s.info.width = short(st->codecpar->width);
    s.info.height = short(st->codecpar->height);
    s.info.frames = long(std::max<int64_t>(st->nb_frames, 0));
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    s.info.frames_per_second = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    return true;
}

bool MovieReader::next_frame(std::vector<UInt32>& pixels) {
    State& s = *s_;
    if (!s.codec || s.ended || s.error != MovieError::None) return false;
    for (;;) {
        const int got = av().avcodec_receive_frame(s.codec, s.frame);
        if (got == 0) break;
        if (got == AVERROR_EOF) {
            s.ended = true;
            return false;
        }
        if (got != AVERROR(EAGAIN)) return s.fail(MovieError::Damaged);
        if (s.draining) {
            s.ended = true;
            return false;
        }
        // The next packet of the video, or the decoder drained at the file's end.
        for (;;) {
            const int read = av().av_read_frame(s.format, s.packet);
            if (read < 0) {
                s.draining = true;
                if (av().avcodec_send_packet(s.codec, nullptr) < 0)
                    return s.fail(MovieError::Damaged);
                break;
            }
            if (s.packet->stream_index != s.stream) {
                av().av_packet_unref(s.packet);
                continue;
            }
            const int sent = av().avcodec_send_packet(s.codec, s.packet);
            av().av_packet_unref(s.packet);
            // A damaged packet is skipped, as players do; the frames around it still come.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                return s.fail(MovieError::Damaged);
            break;
        }
    }
    // A frame past the most a stack holds: the movie is too large, not at its end.
    if (s.given >= s.most) {
        av().av_frame_unref(s.frame);
        return s.fail(MovieError::TooLarge);
    }
    const int w = s.info.width, h = s.info.height;
    // Every frame comes at the movie's size, whatever size a frame of its own says.
    if (s.frame->width < 1 || s.frame->height < 1) {
        av().av_frame_unref(s.frame);
        return s.fail(MovieError::Damaged);
    }
    // The conversion is made again only when a frame's size or format changes.
    if (!s.scale || s.scale_width != s.frame->width || s.scale_height != s.frame->height ||
        s.scale_format != s.frame->format) {
        av().sws_freeContext(s.scale);
        // One thread: the decoder's own threads fill the cores while a frame is converted, and
        // bands on threads beside them took three times as long as the one thread does.
        s.scale = threaded_scale(s.frame->width, s.frame->height, AVPixelFormat(s.frame->format), w,
                                 h, AV_PIX_FMT_RGB32, 1);
        s.scale_width = s.frame->width;
        s.scale_height = s.frame->height;
        s.scale_format = s.frame->format;
    }
    if (!s.rgb) s.rgb = pixel_frame(w, h);
    bool scaled = s.scale && s.rgb && av().sws_scale_frame(s.scale, s.rgb, s.frame) >= 0;
    av().av_frame_unref(s.frame);
    try {
        if (scaled) pixels.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        scaled = false;
    }
    if (!scaled) return s.fail(MovieError::Damaged);
    // Copied and made opaque in one pass.
    for (int y = 0; y < h; ++y) {
        UInt32* to = pixels.data() + size_t(y) * size_t(w);
        const uint8_t* from = s.rgb->data[0] + size_t(y) * size_t(s.rgb->linesize[0]);
        for (int x = 0; x < w; ++x) {
            UInt32 v;
            std::memcpy(&v, from + size_t(x) * 4, 4);
            to[x] = v | 0xFF000000u;
        }
    }
    ++s.given;
    return true;
}

// ---- writer ---------------------------------------------------------------------------------

struct MovieWriter::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    // Frames in hand: some converted while those before them are encoded.
    AVFrame* frames[kSlots] = {};
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* rgb = nullptr;
    std::string path, codec_name;
    short height = 0, width = 0;
    int64_t next_pts = 0;
    bool file_open = false, header_written = false, finished = false;
    MovieError error = MovieError::None;
    // The movie is written beside its path and renamed over it only once finished, so that a
    // failed or stopped write leaves a movie already there whole.
    std::unique_ptr<FSFileReplacement> replacement;

    ~State() {
        if (!movie_libraries_if_open()) return;
        if (format && file_open) av().avio_closep(&format->pb);
        av().sws_freeContext(scale);
        av().av_frame_free(&rgb);
        av().av_packet_free(&packet);
        for (AVFrame*& f : frames) av().av_frame_free(&f);
        av().avcodec_free_context(&codec);
        av().avformat_free_context(format);
    }
    bool fail(MovieError e) {
        error = e;
        return false;
    }
    // Every packet the encoder has ready goes to the file.
    bool drain() {
        for (;;) {
            const int got = av().avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return fail(MovieError::WriteFailed);
            av().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av().av_interleaved_write_frame(format, packet);
            av().av_packet_unref(packet);
            if (written < 0) return fail(MovieError::WriteFailed);
        }
    }
};

MovieWriter::MovieWriter() : s_(new State) {}
MovieWriter::~MovieWriter() = default;

MovieError MovieWriter::error() const { return s_->error; }
std::string MovieWriter::codec() const { return s_->codec_name; }

namespace {

// The kind's codecs, best first, and the codec's quality setting from 0 to 100.
struct Choice {
    const char* encoder;
    const char* name;
};

const AVCodec* find_encoder(MovieKind kind, std::string* name) {
    static const Choice mp4[] = {{"libx264", "h264"}, {"mpeg4", "mpeg4"}};
    static const Choice webm[] = {{"libvpx-vp9", "vp9"}, {"libvpx", "vp8"}};
    for (const Choice& c : kind == MovieKind::MP4 ? mp4 : webm)
        if (const AVCodec* codec = av().avcodec_find_encoder_by_name(c.encoder)) {
            *name = c.name;
            return codec;
        }
    return nullptr;
}

bool offers(const AVCodec* codec, AVPixelFormat format) {
    if (!codec->pix_fmts) return format == AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format) return true;
    return false;
}

void set_quality(AVCodecContext* c, const std::string& name, int quality) {
    const double q = std::clamp(quality, 0, 100) / 100.0;
    if (name == "h264") {
        // Constant rate factor: 51 the smallest file, 0 lossless; 100 stops at 10.
        av().av_opt_set_int(c->priv_data, "crf", std::lround(51 - q * 41), 0);
        av().av_opt_set(c->priv_data, "preset", "medium", 0);
    } else if (name == "mpeg4") {
        // A fixed quantiser from 31 (coarsest) to 2 (finest).
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = int(FF_QP2LAMBDA * std::lround(31 - q * 29));
    } else {
        // Constant quality from 63 (coarsest) to 4, without a bit rate of its own.
        c->bit_rate = 0;
        av().av_opt_set_int(c->priv_data, "crf", std::lround(63 - q * 59), 0);
        av().av_opt_set(c->priv_data, "deadline", "good", 0);
        av().av_opt_set_int(c->priv_data, "cpu-used", name == "vp9" ? 5 : 4, 0);
        if (name == "vp9") av().av_opt_set_int(c->priv_data, "row-mt", 1, 0);
    }
}

}  // namespace

bool MovieWriter::open(const std::string& path, short height, short width,
                       const MovieOptions& options) {
    State& s = *s_;
    if (!side_fits(width) || !side_fits(height) || !(options.frames_per_second > 0) ||
        options.frames_per_second > 120)
        return s.fail(MovieError::TooLarge);
    if (!movie_libraries()) return s.fail(MovieError::NoEncoder);
    quiet_libraries();
    s.path = path;
    s.height = height;
    s.width = width;
    const AVCodec* encoder = find_encoder(options.kind, &s.codec_name);
    if (!encoder) return s.fail(MovieError::NoEncoder);
    const char* container = options.kind == MovieKind::MP4 ? "mp4" : "webm";
    if (av().avformat_alloc_output_context2(&s.format, nullptr, container, path.c_str()) < 0 ||
        !s.format)
        return s.fail(MovieError::WriteFailed);
    s.stream = av().avformat_new_stream(s.format, nullptr);
    s.codec = av().avcodec_alloc_context3(encoder);
    for (AVFrame*& f : s.frames) f = av().av_frame_alloc();
    s.packet = av().av_packet_alloc();
    if (!s.stream || !s.codec || !std::all_of(std::begin(s.frames), std::end(s.frames), [](AVFrame* f) { return f; }) || !s.packet)
        return s.fail(MovieError::WriteFailed);
    AVCodecContext* c = s.codec;
    c->width = width;
    c->height = height;
    const AVRational rate = av().av_d2q(options.frames_per_second, 100000);
    c->time_base = av_inv_q(rate);
    c->framerate = rate;
    c->gop_size = std::max(1, int(std::lround(options.frames_per_second)) * 2);
    c->thread_count = 0;
    // Half-size colour where the sides allow it, as players expect; full-size colour for odd
    // sides where the codec needs even ones for halving.
    const bool even = width % 2 == 0 && height % 2 == 0;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    if (!even && s.codec_name == "h264" && offers(encoder, AV_PIX_FMT_YUV444P))
        c->pix_fmt = AV_PIX_FMT_YUV444P;
    if (!offers(encoder, c->pix_fmt)) return s.fail(MovieError::NoEncoder);
    c->color_range = AVCOL_RANGE_MPEG;
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    set_quality(c, s.codec_name, options.quality);
    if (av().avcodec_open2(c, encoder, nullptr) < 0) return s.fail(MovieError::NoEncoder);
    if (av().avcodec_parameters_from_context(s.stream->codecpar, c) < 0)
        return s.fail(MovieError::WriteFailed);
    s.stream->time_base = c->time_base;
    s.stream->avg_frame_rate = rate;
    s.replacement = std::make_unique<FSFileReplacement>(path);
    if (s.replacement->Begin() != noErr ||
        av().avio_open(&s.format->pb, s.replacement->TemporaryPath().c_str(), AVIO_FLAG_WRITE) < 0)
        return s.fail(MovieError::WriteFailed);
    s.file_open = true;
    if (av().avformat_write_header(s.format, nullptr) < 0) return s.fail(MovieError::WriteFailed);
    s.header_written = true;
    for (AVFrame* f : s.frames) {
        f->format = c->pix_fmt;
        f->width = width;
        f->height = height;
        if (av().av_frame_get_buffer(f, 0) < 0) return s.fail(MovieError::WriteFailed);
    }
    s.scale = threaded_scale(width, height, AV_PIX_FMT_RGB32, width, height, c->pix_fmt, 0);
    s.rgb = pixel_frame(width, height);
    if (!s.scale || !s.rgb) return s.fail(MovieError::WriteFailed);
    return true;
}

bool MovieWriter::add_frame(const UInt32* pixels) {
    State& s = *s_;
    if (!s.header_written || s.finished || s.error != MovieError::None) return false;
    if (!convert_frame(0, pixels)) return s.fail(MovieError::WriteFailed);
    return add_converted(0);
}

bool MovieWriter::convert_frame(int slot, const UInt32* pixels) {
    State& s = *s_;
    // Only what open made and nothing the encoding side changes, so that it may run beside it.
    if (slot < 0 || slot >= kSlots || !s.scale || !s.rgb) return false;
    AVFrame* f = s.frames[slot];
    if (av().av_frame_make_writable(f) < 0) return false;
    for (int y = 0; y < s.height; ++y)
        std::memcpy(s.rgb->data[0] + size_t(y) * size_t(s.rgb->linesize[0]),
                    pixels + size_t(y) * size_t(s.width), size_t(s.width) * 4);
    return av().sws_scale_frame(s.scale, f, s.rgb) >= 0;
}

bool MovieWriter::add_converted(int slot) {
    State& s = *s_;
    if (slot < 0 || slot >= kSlots || !s.header_written || s.finished || s.error != MovieError::None)
        return false;
    if (s.next_pts >= kMostMovieFrames) return s.fail(MovieError::TooLarge);
    AVFrame* f = s.frames[slot];
    f->pts = s.next_pts++;
    if (av().avcodec_send_frame(s.codec, f) < 0) return s.fail(MovieError::WriteFailed);
    return s.drain();
}

bool MovieWriter::finish() {
    State& s = *s_;
    if (!s.header_written || s.finished || s.error != MovieError::None) return false;
    if (av().avcodec_send_frame(s.codec, nullptr) < 0 || !s.drain())
        return s.fail(MovieError::WriteFailed);
    if (av().av_write_trailer(s.format) < 0) return s.fail(MovieError::WriteFailed);
    const int closed = av().avio_closep(&s.format->pb);
    s.file_open = closed < 0;
    if (closed < 0 || s.replacement->Commit() != noErr) return s.fail(MovieError::WriteFailed);
    s.finished = true;
    return true;
}

bool is_movie_file_name(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    for (const char* known : {"mp4", "m4v", "mov", "webm", "mkv", "avi"})
        if (ext == known) return true;
    return false;
}

MovieError import_movie(std::istream& in, const TKVStringUTF8& frame_stack, long* frames,
                        MovieProgress progress, void* context, long most_frames) {
    if (frames) *frames = 0;
    MovieReader reader(most_frames);
    if (!reader.open(in)) return reader.error();
    const MovieInfo& info = reader.info();
    const std::string path(frame_stack.StrGet() ? frame_stack.StrGet() : "");
    if (!make_multiframe_file(frame_stack, info.height, info.width, kDepth32, 0, false,
                              info.frames_per_second))
        return MovieError::WriteFailed;
    multiframe_file* file = open_multiframe_file(frame_stack, false, 1, 0);
    if (!file) {
        unlink(path.c_str());
        return MovieError::WriteFailed;
    }
    // Four frames in hand, so that a stall of the store (the system making room for its writes)
    // or of the decoder does not hold the other.
    std::vector<UInt32> pixels[4];
    MovieError result = MovieError::None;
    long stored = 0;
    hand_over(
        pixels, [&](std::vector<UInt32>& frame) { return reader.next_frame(frame); },
        [&](std::vector<UInt32>& frame) {
            // Room for the frames ahead, a few at a time so that a short movie takes little more
            // than its own; what is left over is given back at the end.
            if (stored % kRoomFrames == 0) reserve_frame_room(file, SInt32(stored), kRoomFrames);
            if (!store_pixels_to_file(file, SInt32(stored), frame.data()) ||
                !increment_number_of_frames(file)) {
                result = MovieError::WriteFailed;
                return false;
            }
            ++stored;
            if (progress && !progress(context, stored, info.frames)) {
                result = MovieError::Stopped;
                return false;
            }
            return true;
        });
    // A break in the video keeps what came before it; a movie with no frame at all is none, and
    // one of more frames than a stack holds is refused whole, as its header's claim would be.
    if (result == MovieError::None && reader.error() == MovieError::TooLarge)
        result = MovieError::TooLarge;
    if (result == MovieError::None && stored == 0)
        result = reader.error() == MovieError::None ? MovieError::Damaged : reader.error();
    if (result == MovieError::None && !trim_frame_room(file)) result = MovieError::WriteFailed;
    close_multiframe_file(file);
    delete file;
    if (result != MovieError::None) {
        unlink(path.c_str());
        return result;
    }
    if (frames) *frames = stored;
    return MovieError::None;
}

MovieError export_frame_stack(multiframe_file* file, const std::string& path,
                              const MovieOptions& options, MovieProgress progress, void* context) {
    if (!file || file->header.frame_count < 1) return MovieError::NotAMovie;
    MovieWriter writer;
    if (!writer.open(path, file->header.height, file->header.width, options)) return writer.error();
    // Each frame is loaded and converted on the producing side, and only encoded on this one.
    std::vector<UInt32> pixels;
    // The slots' numbers; the producing side may run up to all of them ahead of the encoding.
    int slots[MovieWriter::kSlots];
    for (int k = 0; k < MovieWriter::kSlots; ++k) slots[k] = k;
    const SInt32 count = file->header.frame_count;
    SInt32 loaded = 0, added = 0;
    bool unreadable = false;
    MovieError result = MovieError::None;
    hand_over(
        slots,
        [&](int slot) {
            if (loaded == count) return false;
            unreadable = !load_pixels_from_file(file, loaded, pixels) ||
                         !writer.convert_frame(slot, pixels.data());
            if (unreadable) return false;
            ++loaded;
            return true;
        },
        [&](int slot) {
            if (!writer.add_converted(slot)) {
                result = writer.error();
                return false;
            }
            ++added;
            if (progress && !progress(context, added, count)) {
                result = MovieError::Stopped;
                return false;
            }
            return true;
        });
    if (result != MovieError::None) return result;
    if (unreadable || added != count) return MovieError::WriteFailed;
    return writer.finish() ? MovieError::None : writer.error();
}
