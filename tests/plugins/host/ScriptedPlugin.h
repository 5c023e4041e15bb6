// A plug-in for the host's tests whose answers and start-up registrations the test sets: it
// keeps every selector it is sent, with the lock count of the moment, and counts its calls in
// its globals word.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"

struct ScriptedPlugin {
    std::vector<std::string> seen;
    std::vector<int32_t> lock_counts;
    std::vector<uintptr_t> globals_seen;
    std::map<std::string, AIErr> answers;
    std::function<void(AIPluginMessage*)> at_startup;
    // Runs inside the call for the selector.
    std::map<std::string, std::function<void()>> during;

    static ScriptedPlugin*& current() {
        static ScriptedPlugin* p = nullptr;
        return p;
    }
    static AIErr entry(const char* selector, void* message) {
        ScriptedPlugin* p = current();
        auto* head = static_cast<AIPluginMessage*>(message);
        if (!p) return kNoErr;
        p->seen.push_back(selector);
        p->lock_counts.push_back(gPcp && gPcp->owner ? gPcp->owner->lock_count : -1);
        const auto calls = reinterpret_cast<uintptr_t>(head->globals);
        p->globals_seen.push_back(calls);
        head->globals = reinterpret_cast<void*>(calls + 1);
        if (std::string(selector) == ai_selector::kStartup && p->at_startup) p->at_startup(head);
        auto d = p->during.find(selector);
        if (d != p->during.end()) d->second();
        auto a = p->answers.find(selector);
        return a == p->answers.end() ? kNoErr : a->second;
    }
};

// Registers one output preview, the plainest entry, so that the plug-in is kept.
inline void register_preview(AIPluginMessage* head) {
    add_AIplugin(0, 0, kEntryOutputPreview, L"", L"Preview", nullptr, 8, 0, head->plugin_ref, 0);
}

inline std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
}
