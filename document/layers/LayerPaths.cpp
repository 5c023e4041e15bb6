#include "document/layers/LayerPaths.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "scripts/ScriptServices.h"

namespace {

constexpr short kNoSuchLayerAlert = 245;
constexpr short kNotAGroupAlert = 243;
constexpr short kBadCharacterAlert = 244;

void alert(short n) {
    if (script_services().stop_alert) script_services().stop_alert(n);
}

// The members in numbering order, front-most first, with their numbers.
struct numbered {
    cruiser* member;
    long number;
};
std::vector<numbered> members(cruiser_group* g) {
    std::vector<cruiser*> back_to_front;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next)
        back_to_front.push_back(cruiser::FromLink(q));
    std::vector<numbered> out;
    const long n = long(back_to_front.size());
    for (long i = n - 1; i >= 0; --i)
        out.push_back({back_to_front[size_t(i)], i == 0 ? 0 : n - i});
    return out;
}

bool is_group(const cruiser* c) { return c->kind == kCruiserGroup; }

void append(char* text, size_t size, const char* format, long n) {
    const size_t used = std::strlen(text);
    if (used < size) std::snprintf(text + used, size - used, format, n);
}

}  // namespace

bool get_float_path(cruiser_group* group, char* text, size_t size) {
    if (!group || !text || size == 0) return false;
    const std::vector<numbered> list = members(group);
    bool found = false;
    for (const numbered& m : list) {
        char piece[24];
        std::snprintf(piece, sizeof piece, found ? ",%ld" : "/%ld", m.number);
        if (!found) {
            if (!m.member->selected) continue;
            std::snprintf(text, size, "%s", piece);
            found = true;
        } else if (m.member->selected && std::strlen(text) + std::strlen(piece) < size) {
            append(text, size, ",%ld", m.number);
        }
    }
    if (found) return true;
    for (const numbered& m : list) {
        if (!is_group(m.member)) continue;
        std::snprintf(text, size, "/%ld", m.number);
        const size_t used = std::strlen(text);
        if (used + 1 >= size) continue;
        if (get_float_path(static_cast<cruiser_group*>(m.member), text + used, size - used))
            return true;
    }
    if (size) text[0] = 0;
    return false;
}

bool float_select_path(canvas* doc, cruiser_group* group, cruiser* previous, const char* text) {
    if (!group || !text || text[0] != '/' || !std::isdigit(static_cast<unsigned char>(text[1])))
        return false;
    const char* p = text + 1;
    for (;;) {
        long number = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && number < 100000)
            number = number * 10 + (*p++ - '0');
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        cruiser* member = nullptr;
        for (const numbered& m : members(group))
            if (m.number == number) member = m.member;
        if (!member) {
            alert(kNoSuchLayerAlert);
            return false;
        }
        if (*p == '/') {
            if (!is_group(member)) {
                alert(kNotAGroupAlert);
                return false;
            }
            member->group_open = 1;
            return float_select_path(doc, static_cast<cruiser_group*>(member), previous, p);
        }
        if (doc && !doc->floating_picture) set_floating_picture(doc, member);
        member->selected = 1;
        if (*p == 0) return true;
        if (*p != ',') {
            alert(kBadCharacterAlert);
            return false;
        }
        ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    }
}

void clear_all_selected(cruiser_group* group) {
    if (!group) return;
    for (queue* q = group->children.next; q && q != &group->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        c->selected = 0;
        if (is_group(c)) clear_all_selected(static_cast<cruiser_group*>(c));
    }
}

bool set_float_path(const char* text) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    cruiser* previous = doc->floating_picture;
    set_floating_picture(doc, nullptr);
    clear_all_selected(doc);
    if (!text || !*text) return true;
    return float_select_path(doc, doc, previous, text);
}
