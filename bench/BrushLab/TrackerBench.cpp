// What the brush tracker list file's Base64 costs against the peer's, the two timed in turn in
// every iteration so that a shared machine's load falls on both alike.
//   Base64EncodeOverPeer   a 1 MB captured dab's picture as the list file writes it (line breaks
//                          every 76 characters) against the peer's EVP_EncodeBlock (no breaks)
//   Base64DecodeOverPeer   that text read back against EVP_DecodeBlock of the peer's own text
// Counters: ours_ns and peer_ns (per iteration) and ours_over_peer (1: as fast as the peer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/OursOverPeer.h"
#include "core/Base64.h"

#if LUMIVAR_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// A 1 MB dab: soft noise over a gradient, as a captured picture's bytes are far from uniform.
const std::vector<unsigned char>& dab() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(1u << 20);
        unsigned long x = 12345;
        for (size_t i = 0; i < b.size(); ++i) {
            x = x * 1103515245ul + 12345ul;
            b[i] = (unsigned char)((i / 4096) + ((x >> 16) & 31));
        }
        return b;
    }();
    return bytes;
}

#if LUMIVAR_HAVE_OPENSSL
void Base64EncodeOverPeer(benchmark::State& state) {
    const std::vector<unsigned char>& in = dab();
    std::vector<char> ours_text(size_t(Base64EncodeGetRequiredLength(int(in.size()), 0)) + 1);
    std::vector<unsigned char> peer_text((in.size() + 2) / 3 * 4 + 1);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        int n = int(ours_text.size());
        Base64Encode(in.data(), int(in.size()), ours_text.data(), &n, 0);
        benchmark::DoNotOptimize(n);
        ours += since(start);
        start = Clock::now();
        benchmark::DoNotOptimize(EVP_EncodeBlock(peer_text.data(), in.data(), int(in.size())));
        peer += since(start);
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(Base64EncodeOverPeer)->Unit(benchmark::kMicrosecond);

void Base64DecodeOverPeer(benchmark::State& state) {
    const std::vector<unsigned char>& in = dab();
    std::vector<char> ours_text(size_t(Base64EncodeGetRequiredLength(int(in.size()), 0)) + 1);
    int length = int(ours_text.size());
    Base64Encode(in.data(), int(in.size()), ours_text.data(), &length, 0);
    std::vector<unsigned char> peer_text((in.size() + 2) / 3 * 4 + 1);
    const int peer_length = EVP_EncodeBlock(peer_text.data(), in.data(), int(in.size()));
    std::vector<unsigned char> out(in.size() + 3);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        int n = int(out.size());
        Base64Decode(ours_text.data(), length, out.data(), &n);
        benchmark::DoNotOptimize(n);
        ours += since(start);
        start = Clock::now();
        benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), peer_text.data(), peer_length));
        peer += since(start);
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(Base64DecodeOverPeer)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
