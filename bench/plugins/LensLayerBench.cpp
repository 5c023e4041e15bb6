// A dab painted on a 2000 x 2000 document under a lens layer of the same size, against the same
// dab with no lens: each pass lays a 24 x 24 dab into the document's colour plane, invalidates
// it (the lens is asked for its update rectangle), and renders what is pending before drawing
// (the lens renders through the suite, which takes the whole layer's pixels). The plug-in is an
// in-process one registered as the built-in plug-ins are. "ours_over_peer" is the time with
// the lens over the time without.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/Suites.h"

namespace {

constexpr short kSide = 2000, kDab = 24;
std::vector<uint32_t> g_lens_pixels;

AIErr lens(const char* selector, void* message) {
    const std::string s = selector;
    if (s == ai_selector::kFloaterUpdateRect) {
        auto* m = static_cast<PFloaterUpdateMessage*>(message);
        *m->update = *m->changed;
    } else if (s == ai_selector::kFloaterRender) {
        auto* m = static_cast<PFloaterRenderMessage*>(message);
        for (int y = m->rect->top; y < m->rect->bottom; ++y)
            for (int x = m->rect->left; x < m->rect->right; ++x) g_lens_pixels[size_t(y) * kSide + size_t(x)] ^= 0xFF;
        PFloaterPicture p{1, 0, kSide, kSide, g_lens_pixels.data()};
        zvtFloaterInit()->Render(m->layer, &p);
    }
    return kNoErr;
}

struct Setting {
    canvas* doc = nullptr;
    cruiser_plugin* layer = nullptr;
    AI_plugin_instance* kind = nullptr;
};

Setting& setting() {
    static Setting* s = [] {
        auto* st = new Setting;
        RIP_init();
        g_lens_pixels.assign(size_t(kSide) * kSide, 0x00808080u);
        st->doc = make_picture(kSide, kSide, TKVStringUTF8("bench"), 0x00FFFFFF, false);
        canvas::main_buffer = st->doc;
        static AI_Integrated_Plugin* registration = nullptr;
        registration = new AI_Integrated_Plugin(+[](const char* selector, void* message) -> AIErr {
            if (std::string(selector) == ai_selector::kStartup)
                add_AIplugin(0, 0, kEntryFloater, L"", L"Lens", reinterpret_cast<const unsigned char*>("\x04lens"),
                             6, 0, static_cast<AIPluginMessage*>(message)->plugin_ref, 0);
            return lens(selector, message);
        });
        registration->Add();
        st->kind = lookup_plugin_floater(reinterpret_cast<const unsigned char*>("\x04lens"));
        return st;
    }();
    canvas::main_buffer = s->doc;
    return *s;
}

void lens_on(Setting& s, bool on) {
    if (on && !s.layer) {
        s.layer = pf_allocate();
        make_plugin_floater_picture(s.layer, kSide, kSide);
        s.layer->bounds = Rect{0, 0, kSide, kSide};
        s.layer->plugin_flags = kPluginLens;
        s.layer->plugin_instance = s.kind;
        s.layer->plugin_canvas = s.doc;
        s.layer->interest_rect = Rect{0, 0, kSide, kSide};
        take_plugin_hold(s.kind);
        ++lensCount;
        s.doc->AppendChild(s.layer);
    } else if (!on && s.layer) {
        remqueue(&s.layer->link);
        dispose_cruiser(s.layer);
        s.layer = nullptr;
    }
}

double dabs(Setting& s, int count) {
    std::vector<UInt32> row(kDab, 0x00204080u);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const short x = short((i * 97) % (kSide - kDab)), y = short((i * 61) % (kSide - kDab));
        for (short r = 0; r < kDab; ++r) RIP_pb_put(s.doc->pd, short(y + r), x, kDab, row.data());
        Rect changed{y, x, short(y + kDab), short(x + kDab)};
        inval_back(s.doc, nullptr, &changed, false, true);
        Rect drawn = changed;
        pf_update_lens(s.doc, &drawn, false);
        benchmark::DoNotOptimize(drawn);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DabUnderLensVersusWithout(benchmark::State& state) {
    Setting& s = setting();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        lens_on(s, true);
        ours += dabs(s, 8);
        lens_on(s, false);
        peer += dabs(s, 8);
    }
    report_ours_over_peer(state, ours * 1e9, peer * 1e9);
}
BENCHMARK(BM_DabUnderLensVersusWithout)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));

}  // namespace
