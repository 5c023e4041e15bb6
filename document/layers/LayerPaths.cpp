/*
 * Turns the layer selection into a path text and back, and carries that text through scripts.
 * Writing and reading number a group's members through the same helper, so a path fits only the
 * stacking order it was recorded in. Selecting by path first drops the current layer and all
 * selection flags, then sets flags as the text is parsed, and finally tells the document services.
 * The script token stores the path as a Pascal string; playing it selects the layers and records
 * the path anew from the resulting selection.
 */
#include "document/layers/LayerPaths.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/DocumentServices.h"
#include "document/layers/LayerNames.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

constexpr short kNoSuchLayerAlert = 245;
constexpr short kNotAGroupAlert = 243;
constexpr short kBadCharacterAlert = 244;
constexpr short kFloatSelectToken = 90;
constexpr short kPathLabel = 121;

void alert(short n) {
    if (script_services().stop_alert) script_services().stop_alert(n);
}

// The members in numbering order, front-most first, with their numbers.
struct numbered {
    cruiser* member;
    long number;
};
// The child list runs from back to front, so it is collected first and then read in reverse. Four
// members get 1, 2, 3 and 0 from the front; a lone member is the back-most and gets 0.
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
    // The test keeps size - used from wrapping around; snprintf cuts what doesn't fit and still
    // ends the text with a zero.
    if (used < size) std::snprintf(text + used, size - used, format, n);
}

}  // namespace

// Selected direct members win over deeper ones, and the path names layers of one group only. With
// the front-most and back-most of three selected it is "/1,0"; selected layers inside other groups
// are then left out.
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
    // Reached only when no direct member is selected: each group is tried in turn, its number
    // written first and the deeper path put right behind it, as in "/3/1". A group without a
    // selected layer has its text overwritten by the next one's.
    for (const numbered& m : list) {
        if (!is_group(m.member)) continue;
        std::snprintf(text, size, "/%ld", m.number);
        const size_t used = std::strlen(text);
        if (used + 1 >= size) continue;
        if (get_float_path(static_cast<cruiser_group*>(m.member), text + used, size - used))
            return true;
    }
    // The groups tried have left their numbers in text, so a failed search empties it again.
    if (size) text[0] = 0;
    return false;
}

bool float_select_path(canvas* doc, cruiser_group* group, cruiser* previous, const char* text) {
    if (!group || !text || text[0] != '/' || !std::isdigit(static_cast<unsigned char>(text[1])))
        return false;
    const char* p = text + 1;
    for (;;) {
        long number = 0;
        // Stops adding digits once the number reaches 100000, so it stays below 1000000 and can't
        // overflow; the loop below skips the remaining digits.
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
            // Groups passed on the way down are opened but not selected.
            member->group_open = 1;
            // p still stands on the "/", which the call expects as its first character. The rest
            // of the path belongs to the inner group, with no way back out: "/1,3/2" selects
            // member 1 here, then member 2 of group 3.
            return float_select_path(doc, static_cast<cruiser_group*>(member), previous, p);
        }
        // Only the first layer named can become the current one, since later ones find it set.
        if (doc && !doc->floating_picture) set_floating_picture(doc, member);
        member->selected = 1;
        if (*p == 0) return true;
        if (*p != ',') {
            alert(kBadCharacterAlert);
            return false;
        }
        ++p;
        // A comma without a digit after it fails without an alert; the layers named before it stay
        // selected.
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
    // The current layer must be cleared before the path is parsed, as float_select_path sets one
    // only when the document has none.
    set_floating_picture(doc, nullptr);
    clear_all_selected(doc);
    const bool selected = !text || !*text || float_select_path(doc, doc, previous, text);
    // The channel list holds the current layer's mask and the palette its settings: both follow.
    if (document_services().layers_reselected) document_services().layers_reselected();
    return selected;
}

void rec_float_select() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    char text[256] = {};
    // The buffer's 256 bytes include the zero, so the length is at most 255 and fits the Pascal
    // length byte. With nothing selected the path is empty, and playing it deselects every layer.
    get_float_path(doc, text, sizeof text);
    unsigned char path[256];
    path[0] = UInt8(std::strlen(text));
    std::memcpy(path + 1, text, path[0]);
    rec_pascal_string(kFloatSelectToken, path);
}

bool proc_float_select(short mode, session_channel* c, token_header* h, char** text, bool) {
    unsigned char path[256] = {};
    switch (mode) {
        case kScriptRegister:
            register_keyword("floating_select", proc_float_select);
            register_token(kFloatSelectToken, proc_float_select, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!text || !input_qstring(text, path) || !assure_eol(text)) return false;
            rec_pascal_string_direct(c, kFloatSelectToken, path);
            return true;
        case kScriptTokenToText: {
            // A nonzero result means that the string could not be read.
            if (session_get_pstring(c, h, path)) return false;
            std::string line = "floating_select \"";
            line.append(reinterpret_cast<const char*>(path + 1), path[0]);
            line += "\"\n";
            script_output(line.c_str());
            return true;
        }
        case kScriptPlay: {
            if (session_get_pstring(c, h, path)) return false;
            // The Pascal string has no closing zero of its own, and the path parser relies on one.
            const std::string p(reinterpret_cast<const char*>(path + 1), path[0]);
            if (!set_float_path(p.c_str())) return false;
            // Recorded from the new selection, not copied from the token, so the path written can
            // differ from the one played, for instance in the order of its numbers.
            rec_float_select();
            return true;
        }
        case kScriptListElements:
            // The string is what the token's length holds beyond 8, listed as at most 256 bytes: a
            // length byte and 255 characters. A length of 20 lists 12.
            if (h->length > 8)
                add_sl_pascal_string(kPathLabel, get_session_offset(c),
                                     short(h->length - 8 > 256 ? 256 : h->length - 8));
            return skip_token(c, h);
        default:
            return true;
    }
}

void install_layer_path_scripts() {
    static const script_handler handlers[] = {proc_float_select};
    add_script_handlers(handlers, 1);
}
