// Shared by the script tests: a resource file for the library's chunks, the messages and
// scripting errors reported, and readers over what a channel wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/files/FileTestSupport.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"

inline std::vector<std::string> gScriptMessages;
inline std::vector<short> gScriptErrors;
inline std::vector<short> gScriptAlerts;

// Installs reporters that collect what the scripts code reports.
inline void install_collecting_script_services() {
    gScriptMessages.clear();
    gScriptErrors.clear();
    gScriptAlerts.clear();
    ScriptServices s{};
    s.stop_alert = [](short n) { gScriptAlerts.push_back(n); };
    s.error = [](const char* m) { gScriptMessages.push_back(m); };
    s.error_scripting = [](short n) { gScriptErrors.push_back(n); };
    install_script_services(&s);
}

// The bytes a resource channel holds in its buffer, not yet stored.
inline std::vector<UInt8> written_bytes(const session_channel* c) {
    return {reinterpret_cast<UInt8*>(*c->buffer),
            reinterpret_cast<UInt8*>(*c->buffer) + (c->capacity - c->room)};
}

// A channel that reads the token bytes given, as a stored stream's last chunk.
inline void open_reading_channel(session_channel& r, const std::vector<UInt8>& bytes) {
    r = session_channel{};
    r.readable = r.room = r.capacity = SInt32(bytes.size());
    r.buffer = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*r.buffer, bytes.data(), bytes.size());
    r.cursor = *r.buffer;
    r.flags = kChannelLastChunk | kChannelHoldsChunk;
    r.next_id = 1;
}

// Makes "Scripts.rsrc" in the folder, the script library's resource file; its path.
inline std::string create_script_library(const TestTempFolder& folder) {
    const std::string path = folder / "Scripts.rsrc";
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", folder.path().c_str());
    spec.name[0] = UInt8(std::strlen("Scripts.rsrc"));
    std::memcpy(spec.name + 1, "Scripts.rsrc", spec.name[0]);
    EXPECT_EQ(FSpCreateResFile(&spec, 'DED1', 'RSRC', 0), noErr);
    return path;
}

// Opens the library for writing and records into it.
inline ResFileRefNum open_script_library(const std::string& path) {
    FSRef ref;
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    const ResFileRefNum library = FSOpenResFile(&ref, fsRdWrPerm);
    EXPECT_NE(library, kResFileNotOpened);
    SetSessionRsrcid(library);
    return library;
}

// A library made and opened with no channel yet and broadcasting on, the script reports
// collected; undone by close_script_library.
inline ResFileRefNum start_script_library(const TestTempFolder& folder, std::string* path = nullptr) {
    install_collecting_script_services();
    const std::string made = create_script_library(folder);
    if (path) *path = made;
    const ResFileRefNum library = open_script_library(made);
    initqueue(&session_channels);
    broadcasting_suspended = false;
    return library;
}

inline void close_script_library() {
    kill_all_sessions();
    CloseAllResFiles();
    SetSessionRsrcid(-1);
    install_script_services(nullptr);
}

// The token numbers of a stream of whole tokens.
inline std::vector<short> token_numbers(const std::vector<UInt8>& bytes) {
    std::vector<short> out;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const UInt8* b = bytes.data() + at;
        const SInt32 length = SInt32(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
        out.push_back(short(b[0] << 8 | b[1]));
        if (length < 8) break;
        at += size_t(length);
    }
    return out;
}

// The bytes broadcast while f runs.
template <class F>
std::vector<UInt8> recorded_bytes(F f) {
    session_channel* c = token_start(0, 1);
    if (c) c->flags |= kChannelReceivesBroadcast;
    f();
    std::vector<UInt8> bytes = c ? written_bytes(c) : std::vector<UInt8>{};
    if (c) {
        token_end(c);
        session_free(c);
    }
    return bytes;
}

// The script library as a resource file, open for writing.
class ScriptLibraryFile : public ::testing::Test {
protected:
    void SetUp() override { library = start_script_library(tmp, &path); }
    void TearDown() override { close_script_library(); }
    void Open() { library = open_script_library(path); }
    // Closes and opens the file again, so that only what was written to disk is there.
    void Reopen() {
        CloseResFile(library);
        Open();
    }
    // Stores bytes as a script's first chunk, as an older library holds it.
    void StoreChunk(OSType type, short id, const std::vector<UInt8>& bytes) {
        const ResFileRefNum saved = CurResFile();
        UseResFile(library);
        Handle h = NewHandle(Size(bytes.size()));
        if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
        const unsigned char name[] = {3, 'o', 'l', 'd'};
        AddResource(h, type, id, name);
        ASSERT_EQ(ResError(), noErr);
        WriteResource(h);
        ASSERT_EQ(ResError(), noErr);
        UseResFile(saved);
    }
    // One line of script text made into a token by its keyword's handler; none when the line
    // is refused.
    static std::vector<UInt8> ToToken(const std::string& line) {
        session_channel* c = token_start(0, 1);
        std::string text = line + "\r";
        char* p = text.data();
        char word[64];
        std::vector<UInt8> out;
        if (getid(&p, word, false)) {
            script_handler h = script_keyword_handler(word, nullptr);
            EXPECT_NE(h, nullptr) << word;
            if (h && h(kScriptTextToToken, c, nullptr, &p, false)) out = written_bytes(c);
        }
        clear_script_text_error();
        token_end(c);
        session_free(c);
        return out;
    }
    // Stores a token as a script, reads it back and hands it to its handler in `mode`.
    static bool Run(const std::vector<UInt8>& token, short mode) {
        session_channel* w = token_start(0, 1);
        token_put_inner(w, reinterpret_cast<const char*>(token.data()), short(token.size()),
                        kElementBytes);
        token_end(w);
        const short id = w->first_id;
        session_free(w);
        session_channel* r = session_init(0, id, 1, nullptr);
        EXPECT_NE(r, nullptr);
        if (!r) return false;
        token_header h{};
        bool ok = false;
        if (!session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader)) {
            script_handler handler = script_handler_for(&h);
            ok = handler && handler(mode, r, &h, nullptr, false);
        }
        session_term(r);
        session_free(r);
        return ok;
    }
    // The script-list elements a token's handler gives, its top level shown; ok says whether
    // the handler took the token.
    static std::vector<script_list_element> Listed(const std::vector<UInt8>& token, bool* ok = nullptr) {
        static std::vector<script_list_element>* into = nullptr;
        std::vector<script_list_element> out;
        into = &out;
        sl_elt_proc = [](script_list_element* e, short) { into->push_back(*e); };
        sl_index = 0;
        display_element[0] = 1;
        const bool listed = Run(token, kScriptListElements);
        sl_elt_proc = nullptr;
        into = nullptr;
        if (ok) *ok = listed;
        return out;
    }
    // The text a token prints.
    static std::string ToText(const std::vector<UInt8>& token) {
        char out[2048] = {};
        ochan = fmemopen(out, sizeof out, "w");
        const bool ok = Run(token, kScriptTokenToText);
        std::fclose(ochan);
        ochan = nullptr;
        return ok ? out : "(failed)";
    }
    static session_channel* Recording(bool broadcast = true) {
        session_channel* c = token_start(0, 1);
        if (c && broadcast) c->flags |= kChannelReceivesBroadcast;
        return c;
    }
    // The token numbers recorded while f runs.
    template <class F>
    static std::vector<short> RecordedTokens(F f) {
        return token_numbers(recorded_bytes(f));
    }

    TestTempFolder tmp;
    std::string path;
    ResFileRefNum library = kResFileNotOpened;
};

// The script library with the tables built from the handlers the test names alone, or from
// those a subsystem's installer adds.
class ScriptHandlersFile : public ScriptLibraryFile {
protected:
    explicit ScriptHandlersFile(std::vector<script_handler> handlers) : handlers_(std::move(handlers)) {}
    explicit ScriptHandlersFile(void (*install)()) : install_(install) {}
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        clear_script_handlers();
        add_script_handlers(handlers_.data(), int(handlers_.size()));
        if (install_) install_();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }

private:
    std::vector<script_handler> handlers_;
    void (*install_)() = nullptr;
};
