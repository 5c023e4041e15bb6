/*
 * Finds a text by list and index by asking one source after another until one answers. The
 * wide-string GetIndexString does the search, and the UTF-8 and Pascal overloads convert what it
 * leaves, the key marker included when nothing was found. The last two functions stand apart: they
 * read and build an in-memory list, a 16-bit count followed by Pascal strings end to end.
 */
#include "app/resources/IndexStrings.h"

#include <cstring>

#include "app/startup/StartUp.h"
#include "app/resources/StringSubstitution.h"
#include "core/KVString.h"
#include "core/KVStringUTF8.h"
#include "core/resources/KVResourceFile.h"
#include "framework/strings/StringTable.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

using Vexlo::Lumivar::Framework::String::Table;

std::wstring FormatIndexString(short list, short index) {
    return std::to_wstring(list) + L"_" + std::to_wstring(index);
}

bool IndexStringExists(short list, short index) {
    return Table::instance().stringExists(L"Str#", FormatIndexString(list, index));
}

namespace {
std::wstring from_pascal(const unsigned char* p) {
    TKVStringUTF8 s;
    s.FromPPtr(p);
    return std::wstring(s);
}
}  // namespace

// A missing table key is recognised by getString returning it between tildes, as "~128_3~" for
// list 128, entry 3; that marker stays in text when the result is false. In the resource lists an
// empty entry counts as missing, because a zero length byte is the test, and the search goes on.
bool GetIndexStringWithoutSubstitution(std::wstring& text, short list, short index) {
    const std::wstring key = FormatIndexString(list, index);
    text = Table::instance().getString(L"Str#", key);
    if (text != L"~" + key + L"~") return true;
    Str255 buffer = {};
    // The program's own files first, whatever file is current: another file of the chain (a
    // settings file just made, the display names' lists) may hold a list of the same number.
    if (main_rsrcid != -1) {
        const short current = CurResFile();
        UseResFile(main_rsrcid);
        GetIndString(buffer, list, index);
        // The caller's current file is put back before the wider search, which starts from it.
        UseResFile(current);
    }
    if (buffer[0] == 0) GetIndString(buffer, list, index);
    if (buffer[0] == 0) {
        // The core library's resource files form a chain of their own.
        TKVString255 core;
        if (KVGetIndString(core, list, index) == kKVNoErr) core.ToPPtr(buffer);
    }
    if (buffer[0] == 0) return false;
    text = from_pascal(buffer);
    return true;
}

bool GetIndexString(std::wstring& text, short list, short index) {
    if (GetIndexStringWithoutSubstitution(text, list, index)) return true;
    Str255 buffer = {};
    if (CStringSubstitution::getInstance()->getDisplayString(list, index, nullptr, buffer) &&
        buffer[0]) {
        text = from_pascal(buffer);
        return true;
    }
    return false;
}

bool GetIndexString(TKVStringUTF8& text, short list, short index) {
    std::wstring w;
    const bool found = GetIndexString(w, list, index);
    text = w;
    return found;
}

std::string index_string_utf8(short list, short index) {
    TKVStringUTF8 s;
    GetIndexString(s, list, index);
    return s.StrGet();
}

bool GetIndexString(unsigned char* text, short list, short index) {
    TKVStringUTF8 s;
    const bool found = GetIndexString(s, list, index);
    if (!s.ToPPtr(text)) {
        // Longer than a Pascal string: the first 255 bytes.
        const char* c = s.StrGet();
        const size_t n = std::min<size_t>(std::strlen(c), 255);
        std::memcpy(text + 1, c, n);
        text[0] = static_cast<unsigned char>(n);
    }
    return found;
}

void get_index_pstring(unsigned char* text, short list, short index) {
    GetIndexString(text, list, index);
}

void our_getindstring(TKVStringUTF8& text, unsigned char** list, short index) {
    if (!list || !*list) return;
    const Size size = GetHandleSize(reinterpret_cast<Handle>(list));
    if (size < Size(sizeof(short))) return;
    short count;
    std::memcpy(&count, *list, sizeof count);
    if (index < 1 || index > count) return;
    Size at = sizeof(short);
    for (short i = 1; i < index; ++i) {
        if (at >= size) return;
        // Each step skips the length byte and the text: with "ab" and "c", entry 2 starts at 2 + 1
        // + 2 = 5.
        at += 1 + (*list)[at];
    }
    if (at >= size || at + 1 + (*list)[at] > size) return;
    text.FromPPtr(*list + at);
}

long build_str_pound_rsrc_handle(unsigned char*** list, short* used, short* allocated,
                                 short* count, unsigned char** cursor, unsigned char* string) {
    if (!list || !used || !allocated || !count || !string) return 0;
    if (!*list) {
        Handle h = NewHandle(1000);
        if (!h) return 0;
        *list = reinterpret_cast<unsigned char**>(h);
        *allocated = 1000;
        *count = 0;
        std::memcpy(**list, count, sizeof(short));
        *used = sizeof(short);
    }
    const short n = string[0];
    // A string takes n + 1 bytes and the test keeps 2 more: with 1000 allocated and 900 used, n =
    // 97 fits and n = 98 grows the block. One step of 1000 is enough, as n is at most 255.
    if (*allocated < *used + n + 3) {
        // The sizes are 16-bit: a list that would pass 32,767 bytes is not grown.
        if (long(*allocated) + 1000 > 32767) return 0;
        SetHandleSize(reinterpret_cast<Handle>(*list), Size(*allocated) + 1000);
        // The recorded size, the bytes used and the count change only after the growth has
        // succeeded.
        if (MemError() != noErr) return 0;
        *allocated = short(*allocated + 1000);
    }
    // Addressed through the handle again, since growing may have moved the block; a cursor from an
    // earlier call can be stale for the same reason.
    std::memcpy(**list + *used, string, size_t(n) + 1);
    *used = short(*used + n + 1);
    ++*count;
    std::memcpy(**list, count, sizeof(short));
    if (cursor) *cursor = **list + *used;
    return *used;
}
