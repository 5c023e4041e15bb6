// Times ours and a peer in alternate rounds of one run, so both see the same machine load, and
// reports each side's median and spread with the ratio of the medians.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchTiming.h"
#include "SmokeRun.h"

struct RoundsSummary {
    double median = 0;
    double spread = 0;  // (slowest - fastest) / median
};

inline RoundsSummary summarise_rounds(std::vector<double> ns) {
    RoundsSummary s;
    if (ns.empty()) return s;
    std::sort(ns.begin(), ns.end());
    const size_t n = ns.size();
    s.median = n % 2 ? ns[n / 2] : (ns[n / 2 - 1] + ns[n / 2]) / 2;
    s.spread = s.median > 0 ? (ns.back() - ns.front()) / s.median : 0;
    return s;
}

// The counters of the rounds' times: ours_ns and peer_ns (medians), ours_spread and
// peer_spread, ours_over_peer and peer_over_ours.
inline void report_rounds(benchmark::State& state, std::vector<double> o, std::vector<double> p) {
    const RoundsSummary so = summarise_rounds(std::move(o));
    const RoundsSummary sp = summarise_rounds(std::move(p));
    state.counters["ours_ns"] = so.median;
    state.counters["peer_ns"] = sp.median;
    state.counters["ours_spread"] = so.spread;
    state.counters["peer_spread"] = sp.spread;
    state.counters["ours_over_peer"] = sp.median > 0 ? so.median / sp.median : 0;
    state.counters["peer_over_ours"] = so.median > 0 ? sp.median / so.median : 0;
}

// Each benchmark iteration runs `rounds` pairs (ours, then the peer), with after_ours and
// after_peer, untimed, after each side's run. Counters as report_rounds.
template <class Ours, class Peer, class AfterOurs, class AfterPeer>
void alternate_rounds_around(benchmark::State& state, Ours&& ours, Peer&& peer,
                             AfterOurs&& after_ours, AfterPeer&& after_peer, int rounds = 5) {
    std::vector<double> o, p;
    // CI's smoke run proves the pair runs: one round is enough.
    rounds = int(SmokeIterations(rounds));
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            o.push_back(nanoseconds(ours));
            after_ours();
            p.push_back(nanoseconds(peer));
            after_peer();
        }
    }
    report_rounds(state, std::move(o), std::move(p));
}

// alternate_rounds_around with `between` after ours (to put back what ours changed).
template <class Ours, class Peer, class Between>
void alternate_rounds_between(benchmark::State& state, Ours&& ours, Peer&& peer, Between&& between,
                              int rounds = 5) {
    alternate_rounds_around(
        state, ours, peer, between, [] {}, rounds);
}

// alternate_rounds_around with `back` after each side's run (both change what the other would
// start from).
template <class Ours, class Peer, class Back>
void alternate_rounds_each_put_back(benchmark::State& state, Ours&& ours, Peer&& peer, Back&& back,
                                    int rounds = 5) {
    alternate_rounds_around(state, ours, peer, back, back, rounds);
}

// Each benchmark iteration runs `rounds` pairs (ours, then the peer). Counters as
// report_rounds.
template <class Ours, class Peer>
void alternate_rounds(benchmark::State& state, Ours&& ours, Peer&& peer, int rounds = 5) {
    alternate_rounds_between(
        state, ours, peer, [] {}, rounds);
}

// The first round of an operation on a freshly made document against its next round on the same
// document: each benchmark iteration runs `rounds` times make() (untimed: the document afresh),
// op (timed: the first round), between() (untimed: what op changed put back), op (timed: the
// later round) and done() (untimed: the document gone). Counters as report_rounds, ours being
// the first rounds and the peer the later ones; the label lists each round's pair in ms in
// order (the process's very first round pays for memory no round had before).
template <class Make, class Op, class Between, class Done>
void first_and_later_rounds(benchmark::State& state, Make&& make, Op&& op, Between&& between,
                            Done&& done, int rounds = 5) {
    std::vector<double> first, later;
    rounds = int(SmokeIterations(rounds));
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            state.PauseTiming();
            make();
            state.ResumeTiming();
            first.push_back(nanoseconds(op));
            between();
            later.push_back(nanoseconds(op));
            done();
        }
    }
    std::string label = "rounds first/later ms:";
    for (size_t i = 0; i < first.size(); ++i)
        label += " " + std::to_string(int(first[i] / 1e6 + 0.5)) + "/" +
                 std::to_string(int(later[i] / 1e6 + 0.5));
    state.SetLabel(label);
    report_rounds(state, std::move(first), std::move(later));
}
