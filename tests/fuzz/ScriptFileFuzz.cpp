// Hostile script files: a sound file with a few scripts, a thumbnail and a freed slot is
// damaged by the input (16-bit values written at header offsets, then an optional cut of the
// file) and opened; an opened file is read whole, changed and closed. Nothing may touch memory
// it does not own, loop or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "platform/core/ByteOrder.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"

namespace {

// Builds one sound script file through the script-file calls and keeps its bytes; each input then
// patches a copy, writes it to disk and opens it. If it opens, each listed script is read to its
// end along with its thumbnail, then one is deleted and another recorded. The recording helper
// serves both the sound file and the damaged one.
FSSpec SpecOf(const std::string& path) {
    Str255 name;
    // The first byte holds the length, so a path must be at most 255 bytes to fit.
    name[0] = UInt8(path.size());
    std::memcpy(name + 1, path.data(), path.size());
    FSSpec spec{};
    FSMakeFSSpec(0, 0, name, &spec);
    return spec;
}

void Record(scr_file* f, SInt32 bytes) {
    SetSessionScriptFile(f);
    session_channel* c = token_start(1, 1);
    if (!c) return;
    std::vector<char> chunk(20000, 'r');
    // The length is passed as a short, so the data goes in pieces of at most 20000: 70000 bytes
    // make three full pieces and one of 10000.
    for (SInt32 done = 0; done < bytes; done += 20000)
        token_put_inner(c, chunk.data(), short(bytes - done < 20000 ? bytes - done : 20000),
                        kElementBytes);
    token_end(c);
    session_free(c);
}

const std::string& SoundFile() {
    // Built once per process; if the file could not be opened the string stays empty and every
    // input returns early.
    static std::string bytes = [] {
        const std::string path = FuzzFolder() + "/base";
        const FSSpec spec = SpecOf(path);
        create_script_file(&spec);
        scr_file* f = open_script_file(&spec, 3);
        if (!f) return std::string();
        Record(f, 70000);
        Record(f, 10);
        Record(f, 300);
        script_thumbnail t{};
        add_script_thumbnail(f, 0, &t);
        add_script_thumbnail(f, 1, &t);
        delete_script(f, 1);
        close_script_file(f);
        SetSessionScriptFile(nullptr);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes = SoundFile();
    // Offsets are 16-bit: at this size even the highest one, 0xFFFE, has both its bytes inside the
    // file.
    if (bytes.size() < 65536) return 0;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        const UInt16 at = ReadBigEndian16(data + i);
        if (at == 0xFFFF) break;  // then the length to cut the file to, in 256-byte units
        if (size_t(at) + 2 <= bytes.size())
            WriteBigEndian16(bytes.data() + at, ReadBigEndian16(data + i + 2));
    }
    // True only when the loop stopped at the marker: FF FF 00 02 cuts the file to 512 bytes, while
    // a cut at or past the end leaves it whole.
    if (i + 4 <= size) {
        const size_t cut = size_t(ReadBigEndian16(data + i + 2)) * 256;
        if (cut < bytes.size()) bytes.resize(cut);
    }
    const std::string path = FuzzFolder() + "/input";
    {
        // The inner scope closes the stream, so all bytes are written before the file is opened
        // below.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const FSSpec spec = SpecOf(path);
    scr_file* f = open_script_file(&spec, 3);
    if (f) {
        SetSessionScriptFile(f);
        const short n = get_number_scripts(f);
        for (short k = 0; k < n; ++k) {
            const short slot = get_scriptid_ind(f, k);
            unsigned char name[256];
            session_channel* r = session_init(1, slot, 1, name);
            if (r) {
                char buffer[4096];
                while (script_session_get_bytes(r, buffer, sizeof buffer)) {
                }
                script_session_address(r, 3);
                session_term(r);
                session_free(r);
            }
            script_thumbnail t;
            load_script_thumbnail(f, slot, &t);
        }
        if (n > 0) delete_script(f, get_scriptid_ind(f, 0));
        Record(f, 66000);
        script_thumbnail t{};
        // The slot is looked up again, since the deletion and the new recording may have changed
        // which script comes first.
        add_script_thumbnail(f, get_scriptid_ind(f, 0), &t);
        kill_all_sessions();
        close_script_file(f);
        // Cleared so that the next input doesn't start with a pointer to a closed file.
        SetSessionScriptFile(nullptr);
    }
    unlink(path.c_str());
    return 0;
}
