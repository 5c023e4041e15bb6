/*
 * Gives the format readers and writers their common parts: alerts, progress, buffered input, row
 * packing, size checks, and the making of documents. Alerts and progress go through the table from
 * document_services, whose entries may be null, so each is tested before the call. The size checks
 * weigh a header's claims against the stream's length before a document is made. Writers end with
 * finish_output, which alone commits the file here.
 */
#include "fileio/formats/FormatSupport.h"

#include <algorithm>
#include <cstring>

#include "LumivarRIPLib/Source/Blend/BlendWide.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVStringUTF8.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/formats/ImageFiles.h"
#include "fileio/native/OutputFiles.h"

namespace {
const DocumentServices& svc() { return document_services(); }
}  // namespace

void format_alert(short number) {
    // kFormatNoPictureAlert goes straight to stop_alert; the other numbers use it only when
    // stop_message_alert is not set. With neither set, nothing is shown.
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
    // Set only once wk_start has run, so that step and the destructor act only on a display that
    // was opened.
    shown_ = true;
}

FormatProgress::~FormatProgress() {
    // Closing here covers a reader's early exits from its row loop as well as the normal end.
    if (shown_ && svc().wk_done) svc().wk_done();
}

void FormatProgress::step(long done, long total) {
    if (!shown_ || total <= 0) return;
    // Not offered, a cancel is left for whatever comes after instead of being taken here.
    if (svc().wk_fraction_uncancelled)
        svc().wk_fraction_uncancelled(float(done) / float(total));
    else if (svc().wk_fraction)
        svc().wk_fraction(float(done) / float(total));
}

// At least 64 bytes: an empty buffer would make fill read nothing and look like the end of the
// file.
ByteSource::ByteSource(std::istream& in, size_t buffer_bytes)
    : in_(in), buffer_(std::max<size_t>(buffer_bytes, 64)) {}

// Reads ahead by a whole buffer, so the stream's own position is past the bytes handed out; do not
// mix direct reads with a source in use. A short last block is still served, and false comes only
// when nothing more arrives.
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

// A result below n means the input ended. Callers compare the two to detect a cut-off file.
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

namespace {
UInt8* pack_rgb_common(const UInt32* row, long width, UInt8* out, bool blue_first) {
    // Green stays in the middle, so only the outer shifts change places: 0x112233 gives 33 22 11
    // with blue first and 11 22 33 otherwise.
    const int first = blue_first ? 0 : 16, last = blue_first ? 16 : 0;
    for (long x = 0; x < width; ++x, out += 3) {
        const UInt32 p = row[x];
        out[0] = UInt8(p >> first);
        out[1] = UInt8(p >> 8);
        out[2] = UInt8(p >> last);
    }
    return out;
}

#if RIP_BLEND_WIDE
// Four pixels at a time through one byte shuffle.
[[gnu::target("avx2")]] UInt8* pack_rgb_wide(const UInt32* row, long width, UInt8* out,
                                             bool blue_first) {
    const __m128i order =
        blue_first ? _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)
                   : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    long x = 0;
    for (; x + 4 <= width; x += 4, out += 12) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        // Stores 16 bytes but advances 12, the last four being zeros. The output needs room for 4
        // bytes beyond the samples when width is a multiple of four.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(p, order));
    }
    // The 0 to 3 pixels left over.
    return pack_rgb_common(row + x, width - x, out, blue_first);
}
#endif
}  // namespace

UInt8* pack_rgb_samples(const UInt32* row, long width, UInt8* out, bool blue_first) {
#if RIP_BLEND_WIDE
    // The wide version uses AVX2 instructions, so it is chosen at run time by level.
    if (rip_blend::wide::gLevel >= 1) return pack_rgb_wide(row, width, out, blue_first);
#endif
    return pack_rgb_common(row, width, out, blue_first);
}

bool finish_output(OutputFileStream& out) {
    // Flushing first brings a late write error into the stream's state; commit is then not called
    // on a failed stream.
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
    // Empty or negative sizes pass, as the callers refuse them on their own.
    if (width <= 0 || height <= 0) return true;
    // Sides of a 32-bit header multiply past 64 bits: no file holds such a claim.
    constexpr long long kSide = 1LL << 31;
    if (width > kSide || height > kSide) return length < 0;
    const long long pixels = width * height;
    // 10,000 by 10,000 at 32 pixels a byte needs 3,125,000 bytes. An unknown length (-1) is
    // accepted.
    return length < 0 || pixels <= kAlways || pixels / pixels_per_byte <= length;
}

void give_picture_size(long long height, long long width, short* h, short* w, bool* too_large) {
    if (too_large) *too_large = height > kMaxPictureSide || width > kMaxPictureSide;
    // A refused size leaves *h and *w alone, so callers set them to 0 beforehand.
    if (height < 1 || width < 1 || height > kMaxPictureSide || width > kMaxPictureSide) return;
    *h = short(height);
    *w = short(width);
}

void give_held_picture_size(long long height, long long width, bool held, short* h, short* w,
                            bool* too_large) {
    // A size over the limit goes on to give_picture_size even when not held, so that too_large is
    // still reported.
    if (!held && height <= kMaxPictureSide && width <= kMaxPictureSide) {
        if (too_large) *too_large = false;
        return;
    }
    give_picture_size(height, width, h, w, too_large);
}

long long input_length(std::istream& in) {
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || end < 0) {
        // A stream that cannot seek is made readable again before -1 is returned.
        in.clear();
        return -1;
    }
    return end;
}

bool read_exactly(std::istream& in, void* out, size_t n) {
    in.read(static_cast<char*>(out), std::streamsize(n));
    // A short read leaves the stream failed; clear it before seeking again.
    return in.gcount() == std::streamsize(n);
}

std::vector<user_mask*> channels_of(picture* p) {
    std::vector<user_mask*> out;
    if (!p || !p->masks.next) return out;
    // The list is circular with p->masks as its head, so the walk ends on returning there. The
    // cast relies on the links lying at the start of user_mask. The pointers returned still belong
    // to the picture.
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

namespace {
UInt32 (*g_paper_colour)() = nullptr;
}  // namespace

void install_read_paper_colour(UInt32 (*colour)()) { g_paper_colour = colour; }
// Opaque white until a colour function is installed.
UInt32 read_paper_colour() { return g_paper_colour ? g_paper_colour() : 0xFFFFFFFFu; }

canvas* new_read_document(short height, short width, const TKVStringUTF8& name, bool reverting,
                          UInt32 fill) {
    canvas* doc = nullptr;
    // Reverting refills the current document, and name and fill are then not used.
    if (height >= 1 && width >= 1 && height <= kMaxPictureSide && width <= kMaxPictureSide)
        doc = reverting ? revert_picture(height, width, false)
                        : make_picture(height, width, name, fill, true);
    if (!doc) format_alert(kFormatNoPictureAlert);
    return doc;
}

void discard_read_document(canvas* document, bool reverting) {
    // A reverted document existed before the reader ran, so it is not disposed of here.
    if (document && !reverting) dispose_picture(document);
}

std::wstring wide_file_name(const TKVStringUTF8& path) {
    std::string name(path.StrGet() ? path.StrGet() : "");
    // Without a slash the whole path is the name; a null string counts as empty.
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return std::wstring(name.begin(), name.end());
}
