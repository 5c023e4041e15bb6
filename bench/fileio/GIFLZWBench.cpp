// LZW coding and decoding of a 4,000 x 3,000 plane of 8-bit colour indices, ours against giflib
// on the same indices in the same run, each in turn: ours compresses the plane row by row into
// memory as the GIF writer does, giflib writes its image of the plane into memory through its
// output function; decoding reads each one's own stream back into the plane. Counters: ours_ns,
// peer_ns and ours_over_peer (lower is better); the two streams' sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "bench/fileio/PhotoLikePlane.h"
#include "fileio/formats/gif/GIFLZW.h"

#ifdef LUMIVAR_HAVE_GIFLIB
#include <gif_lib.h>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// A photograph's indices: 3 bits of red and green, 2 of blue.
const std::vector<UInt8>& plane() {
    // The plane is built on the first call and kept for the whole run, so whichever caller comes
    // first pays for it.
    static const std::vector<UInt8> indices = [] {
        const std::vector<UInt32> px = photo_like_plane(191, kWidth, kHeight);
        std::vector<UInt8> out(px.size());
        // Pixel 0x00FF8040 gives red 7, green 4 and blue 1, so its index is 7 << 5 | 4 << 2 | 1 =
        // 241.
        for (size_t i = 0; i < px.size(); ++i)
            out[i] = UInt8(((px[i] >> 21) & 7) << 5 | ((px[i] >> 13) & 7) << 2 | ((px[i] >> 6) & 3));
        return out;
    }();
    return indices;
}

double now_ns() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

std::vector<UInt8> ours_encode() {
    const std::vector<UInt8>& p = plane();
    std::vector<UInt8> out(size_t(LZW_compress_bound(kWidth)) * kHeight / 2 + 4096);
    std::vector<UInt8> row(size_t(LZW_compress_bound(kWidth)));
    size_t used = 0;
    for (int y = 0; y < kHeight; ++y) {
        long n = 0;
        // The two flags make the 3000 calls one stream: only row 0 opens it and only row 2999 ends
        // it, so the rows must go in from top to bottom.
        LZW_compress(p.data() + size_t(y) * kWidth, kWidth, row.data(), &n, 8, y == 0, y == kHeight - 1);
        // The first size is an estimate of half the bound for all rows. One doubling is enough,
        // because used never exceeds the old size and a single row's output is far smaller than
        // that.
        if (used + size_t(n) > out.size()) out.resize(out.size() * 2);
        std::memcpy(out.data() + used, row.data(), size_t(n));
        used += size_t(n);
    }
    out.resize(used);
    return out;
}

void ours_decode(const std::vector<UInt8>& data, std::vector<UInt8>& plane_out) {
    const UInt8* in = data.data();
    long count = long(data.size());
    UInt8* out = plane_out.data();
    long room = long(plane_out.size());
    bool more = true, first = true;
    // The call moves both pointers and lowers both counts, which is what ends the loop. It is made
    // only with 4096 bytes of room left, so a buffer of exactly the plane's size could end the
    // loop before the last indices are out.
    while (more && count > 0 && room >= 4096) {
        LZW_uncompress(&in, &count, &out, &room, &more, 8, first);
        first = false;
    }
}

// The in-memory file behind giflib's UserData: put appends to bytes, get reads from at onwards.
struct Memory {
    std::vector<UInt8> bytes;
    size_t at = 0;
};
int put(GifFileType* gif, const GifByteType* data, int n) {
    auto* m = static_cast<Memory*>(gif->UserData);
    m->bytes.insert(m->bytes.end(), data, data + n);
    return n;
}
int get(GifFileType* gif, GifByteType* data, int n) {
    auto* m = static_cast<Memory*>(gif->UserData);
    // Clamping to what is left keeps at within the vector, so the subtraction cannot wrap. At the
    // end the count comes back short, which giflib takes as a failed read.
    const size_t k = std::min(size_t(n), m->bytes.size() - m->at);
    std::memcpy(data, m->bytes.data() + m->at, k);
    m->at += k;
    return int(k);
}

Memory giflib_encode() {
    Memory m;
    int error = 0;
    GifFileType* gif = EGifOpen(&m, put, &error);
    GifColorType colours[256] = {};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
    const std::vector<UInt8>& p = plane();
    std::vector<GifPixelType> line(kWidth);
    for (int y = 0; y < kHeight; ++y) {
        // EGifPutLine takes a non-const pointer, so it gets a copy and the shared plane stays
        // untouched for the other coder and the final comparison.
        std::memcpy(line.data(), p.data() + size_t(y) * kWidth, kWidth);
        EGifPutLine(gif, line.data(), kWidth);
    }
    // Closing appends the GIF trailer through put, so m is complete only after this call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return m;
}

void giflib_decode(Memory& m, std::vector<UInt8>& plane_out) {
    // Rewinding lets the same stream be decoded again in every iteration.
    m.at = 0;
    int error = 0;
    GifFileType* gif = DGifOpen(&m, get, &error);
    GifRecordType type;
    while (DGifGetRecordType(gif, &type) == GIF_OK && type != IMAGE_DESC_RECORD_TYPE && type != TERMINATE_RECORD_TYPE) {
    }
    DGifGetImageDesc(gif);
    for (int y = 0; y < kHeight; ++y) DGifGetLine(gif, plane_out.data() + size_t(y) * kWidth, kWidth);
    DGifCloseFile(gif, &error);
}

void BM_GIFLZWEncodeInTurn(benchmark::State& state) {
    // Builds the plane before the clock starts; otherwise the first ours_encode would be charged
    // for it.
    plane();
    double ours = 0, peer = 0;
    size_t ours_bytes = 0, peer_bytes = 0;
    for (auto _ : state) {
        double t = now_ns();
        const std::vector<UInt8> a = ours_encode();
        ours += now_ns() - t;
        t = now_ns();
        const Memory b = giflib_encode();
        peer += now_ns() - t;
        ours_bytes = a.size();
        // This counts the whole GIF, with its header and 768-byte palette, while ours_bytes counts
        // only what LZW_compress produced.
        peer_bytes = b.bytes.size();
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.bytes.data());
    }
    report_ours_over_peer(state, ours, peer);
    state.counters["ours_bytes"] = double(ours_bytes);
    state.counters["peer_bytes"] = double(peer_bytes);
}
BENCHMARK(BM_GIFLZWEncodeInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

void BM_GIFLZWDecodeInTurn(benchmark::State& state) {
    const std::vector<UInt8> ours_stream = ours_encode();
    Memory peer_stream = giflib_encode();
    // The extra 8192 bytes keep ours_decode above its 4096-byte limit until the plane is full;
    // giflib writes exact rows and needs none.
    std::vector<UInt8> a(plane().size() + 8192), b(plane().size());
    double ours = 0, peer = 0;
    for (auto _ : state) {
        double t = now_ns();
        ours_decode(ours_stream, a);
        ours += now_ns() - t;
        t = now_ns();
        giflib_decode(peer_stream, b);
        peer += now_ns() - t;
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    // Only the plane's length of a is compared, since a is longer by the slack. The check sees the
    // last iteration's output and stays off the clock.
    if (std::memcmp(a.data(), plane().data(), plane().size()) != 0 || b != plane())
        state.SkipWithError("a decoder did not give the plane back");
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_GIFLZWDecodeInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
#endif
