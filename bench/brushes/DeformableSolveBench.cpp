// The spine's Karush-Kuhn-Tucker solve (three joints: six variables, three active constraints, a
// 9 x 9 system) by the optimiser's Gauss-Jordan inversion, against a partial-pivoting LU
// factorisation of the peer library on the same systems; solves per second and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/SmokeRun.h"
#include "brushes/deformable/Matrix.h"

#if LUMIVAR_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace {

constexpr int kSize = 9, kSystems = 2000;

// A KKT system [B Aᵀ; A 0] with a symmetric positive B and full-rank A, varied per system.
void make_system(int k, matrix& kkt, matrix& rhs) {
    kkt.Resize(kSize, kSize);
    rhs.Resize(kSize, 1);
    kkt.Zero();
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) kkt(i, j) = (i == j ? 4.0 : 0.0) + 0.1 * std::cos(k + i * j);
        rhs(i, 0) = std::sin(k + i);
    }
    for (int a = 0; a < 3; ++a) {
        for (int j = 0; j < 6; ++j) kkt(6 + a, j) = kkt(j, 6 + a) = std::sin(1 + a * 7 + j + k * 0.01);
        rhs(6 + a, 0) = 0.01 * a;
    }
}

void BM_SpineKktSolve(benchmark::State& state) {
    std::vector<matrix> a(kSystems, matrix(0, 0)), b(kSystems, matrix(0, 0));
    for (int k = 0; k < kSystems; ++k) make_system(k, a[k], b[k]);
    double ours = 0, peer = 0, check = 0;
    for (auto _ : state) {
        matrix x(0, 0);
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kSystems; ++k) {
            SolveSystem(a[k], b[k], x);
            check += x(0, 0);
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
#if LUMIVAR_HAVE_EIGEN
        std::vector<Eigen::Matrix<double, kSize, kSize>> ea(kSystems);
        std::vector<Eigen::Matrix<double, kSize, 1>> eb(kSystems);
        for (int k = 0; k < kSystems; ++k)
            for (int i = 0; i < kSize; ++i) {
                eb[k](i) = b[k](i, 0);
                for (int j = 0; j < kSize; ++j) ea[k](i, j) = a[k](i, j);
            }
        const auto t1 = std::chrono::steady_clock::now();
        for (int k = 0; k < kSystems; ++k) {
            const Eigen::Matrix<double, kSize, 1> ex = ea[k].partialPivLu().solve(eb[k]);
            check -= ex(0);
        }
        peer += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
#endif
    }
    benchmark::DoNotOptimize(check);
    const double n = double(state.iterations()) * kSystems;
    state.counters["solves_per_s"] = n / ours;
    if (peer > 0) {
        state.counters["peer_solves_per_s"] = n / peer;
        state.counters["ours_over_peer_time"] = ours / peer;
        // The two agree on the answers: what is left of the sum is rounding.
        state.counters["answer_difference"] = std::fabs(check);
    }
}

}  // namespace

BENCHMARK(BM_SpineKktSolve)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(20));
