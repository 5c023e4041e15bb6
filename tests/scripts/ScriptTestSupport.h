// Shared by the script tests: a resource file for the library's chunks, the messages and
// scripting errors reported, and readers over what a channel wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/FileTestSupport.h"
#include "core/resources/KVResourceFile.h"
#include "platform/testing/TempFolder.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"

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

// The script library as a resource file of the core library, open for writing.
class ScriptLibraryFile : public ::testing::Test {
protected:
    void SetUp() override {
        install_collecting_script_services();
        TKVResourceFile::InitCurrentRessourceFile();
        path = tmp / "Scripts.rsrc";
        ASSERT_EQ(TKVResourceFile::Create(FileAt(path), 'DED1', 'RSRC', false), kKVNoErr);
        Open();
        initqueue(&session_channels);
        broadcasting_suspended = false;
    }
    void TearDown() override {
        kill_all_sessions();
        delete library;
        TKVResourceFile::ShutDown();
        SetSessionRsrcid(-1);
        install_script_services(nullptr);
    }
    void Open() {
        library = new TKVResourceFile(FileAt(path), true, false);
        ASSERT_TRUE(library->IsValid());
        SetSessionRsrcid(short(library->GetRegistryIndex()));
    }
    // Closes and opens the file again, so that only what was written to disk is there.
    void Reopen() {
        delete library;
        Open();
    }
    // Stores bytes as a script's first chunk, as an older library holds it.
    void StoreChunk(OSType type, short id, const std::vector<UInt8>& bytes) {
        TKVResource* r = new TKVResource(nullptr, bytes.size(), id, type, TKVString255("old"));
        if (!bytes.empty()) std::memcpy(r->GetData(), bytes.data(), bytes.size());
        ASSERT_EQ(library->AddResource(r), kKVNoErr);
        r->ReleaseResource();
        ASSERT_EQ(library->UpdateResFile(nullptr), kKVNoErr);
    }
    static session_channel* Recording(bool broadcast = true) {
        session_channel* c = token_start(0, 1);
        if (c && broadcast) c->flags |= kChannelReceivesBroadcast;
        return c;
    }

    TestTempFolder tmp;
    std::string path;
    TKVResourceFile* library = nullptr;
};
