#include "fileio/formats/FormatSupport.h"

#include <algorithm>
#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/native/OutputFiles.h"

namespace {
const DocumentServices& svc() { return document_services(); }
}  // namespace

void format_alert(short number) {
    if (number != kFormatNoPictureAlert && svc().stop_message_alert) {
        svc().stop_message_alert(number);
        return;
    }
    if (svc().stop_alert) svc().stop_alert(number);
}

FormatProgress::FormatProgress(short list, short index) {
    if (!svc().wk_start) return;
    unsigned char title[256] = {0};
    if (svc().get_index_string) svc().get_index_string(title, list, index);
    svc().wk_start(title);
    shown_ = true;
}

FormatProgress::~FormatProgress() {
    if (shown_ && svc().wk_done) svc().wk_done();
}

void FormatProgress::step(long done, long total) {
    if (shown_ && svc().wk_fraction && total > 0) svc().wk_fraction(float(done) / float(total));
}

ByteSource::ByteSource(std::istream& in, size_t buffer_bytes)
    : in_(in), buffer_(std::max<size_t>(buffer_bytes, 64)) {}

bool ByteSource::fill() {
    if (at_ < end_) return true;
    at_ = end_ = 0;
    if (!in_) return false;
    in_.read(reinterpret_cast<char*>(buffer_.data()), std::streamsize(buffer_.size()));
    end_ = size_t(std::max<std::streamsize>(in_.gcount(), 0));
    return end_ > 0;
}

bool ByteSource::get(UInt8& byte) {
    if (!fill()) return false;
    byte = buffer_[at_++];
    return true;
}

size_t ByteSource::read(UInt8* out, size_t n) {
    size_t done = 0;
    while (done < n && fill()) {
        const size_t k = std::min(n - done, end_ - at_);
        std::memcpy(out + done, buffer_.data() + at_, k);
        at_ += k;
        done += k;
    }
    return done;
}

size_t ByteSource::skip(size_t n) {
    size_t done = 0;
    while (done < n && fill()) {
        const size_t k = std::min(n - done, end_ - at_);
        at_ += k;
        done += k;
    }
    return done;
}

bool finish_output(OutputFileStream& out) {
    out.flush();
    // Uncommitted, the stream takes what it wrote with it.
    if (out && out.commit()) return true;
    format_alert(kFormatWriteFailedAlert);
    return false;
}

bool input_can_hold(long long width, long long height, long long length,
                    long long pixels_per_byte) {
    // A few million pixels are allowed whatever the file: headers and tiny files of one colour.
    constexpr long long kAlways = 1LL << 22;
    if (width <= 0 || height <= 0) return true;
    const long long pixels = width * height;
    return length < 0 || pixels <= kAlways || pixels / pixels_per_byte <= length;
}

void give_picture_size(long long height, long long width, short* h, short* w, bool* too_large) {
    if (too_large) *too_large = height > kMaxPictureSide || width > kMaxPictureSide;
    if (height < 1 || width < 1 || height > kMaxPictureSide || width > kMaxPictureSide) return;
    *h = short(height);
    *w = short(width);
}

long long input_length(std::istream& in) {
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || end < 0) {
        in.clear();
        return -1;
    }
    return end;
}

bool read_exactly(std::istream& in, void* out, size_t n) {
    in.read(static_cast<char*>(out), std::streamsize(n));
    return in.gcount() == std::streamsize(n);
}

std::vector<user_mask*> channels_of(picture* p) {
    std::vector<user_mask*> out;
    if (!p || !p->masks.next) return out;
    for (queue* q = p->masks.next; q != &p->masks; q = q->next) {
        auto* m = reinterpret_cast<user_mask*>(q);
        if (m->pixels.valid()) out.push_back(m);
    }
    return out;
}

user_mask* first_channel(canvas* document) {
    const std::vector<user_mask*> channels = channels_of(document);
    return channels.empty() ? nullptr : channels.front();
}

void mergeAlphaChannel(canvas* document, short row, short column, short count, UInt32* pixels) {
    user_mask* m = first_channel(document);
    if (!m || !pixels || count <= 0) return;
    std::vector<UInt8> values(static_cast<size_t>(count));
    RIP_pb_get_mask_packed(m->pixels, row, column, count, values.data(), false);
    for (short x = 0; x < count; ++x)
        pixels[x] = (pixels[x] & 0x00FFFFFFu) | UInt32(values[size_t(x)]) << 24;
}

canvas* new_read_document(short height, short width, const TKVStringUTF8& name, bool reverting) {
    canvas* doc = nullptr;
    if (height >= 1 && width >= 1 && height <= kMaxPictureSide && width <= kMaxPictureSide)
        doc = reverting ? revert_picture(height, width, false)
                        : make_picture(height, width, name, 0, true);
    if (!doc) format_alert(kFormatNoPictureAlert);
    return doc;
}

void discard_read_document(canvas* document, bool reverting) {
    if (document && !reverting) dispose_picture(document);
}

std::wstring wide_file_name(const TKVStringUTF8& path) {
    std::string name(path.StrGet() ? path.StrGet() : "");
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return std::wstring(name.begin(), name.end());
}
