// Library files for the tests: resource libraries made in a temporary folder with records of
// chosen types, ids and names, and script files holding scripts of chosen bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "materials/LibraryKinds.h"
#include "materials/PortfolioFile.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/SourceTree.h"

// Builds a Pascal string: a length byte, then the characters, with no terminator. "Wet" becomes 3,
// 'W', 'e', 't'. The length is held in one byte, so a name may have at most 255 characters; 256
// would be stored as length 0.
inline std::vector<UInt8> Pascal(const std::string& s) {
    std::vector<UInt8> p(s.size() + 1);
    p[0] = UInt8(s.size());
    std::memcpy(p.data() + 1, s.data(), s.size());
    return p;
}

// A picture block of rows x columns pixels of one colour, native order.
inline std::vector<UInt8> PictureBlock(short rows, short columns, UInt32 colour) {
    // Eight bytes of bounds come first, then four bytes a pixel, so a 2 x 2 block is 8 + 16 = 24
    // bytes. The size_t casts keep the product out of short range.
    std::vector<UInt8> b(8 + size_t(rows) * size_t(columns) * 4);
    const SInt16 r[4] = {0, 0, rows, columns};
    std::memcpy(b.data(), r, 8);
    for (size_t i = 0; i < size_t(rows) * size_t(columns); ++i) std::memcpy(b.data() + 8 + 4 * i, &colour, 4);
    return b;
}

// A one-tile image item of 10 x 12 pixels, its colour from its name.
inline void PortfolioItem(portfolio_port* port, const std::string& name) {
    const SInt32 tile = alloc_port_tile(port, 1);
    // In a helper an ASSERT returns from the helper alone: the calling test is marked failed but
    // carries on without the item.
    ASSERT_GT(tile, 0);
    // The buffer covers a whole tile, not just 10 x 12 pixels, because the write below is given no
    // length. An item named "Alpha" gets the value 65 in each pixel.
    std::vector<UInt32> pixels(kPortDataBytes / 4, UInt32(name[0]));
    ASSERT_TRUE(write_data_tile(port, tile, pixels.data()));
    // The four bytes past the fixed record make room for one tile number, which matches the single
    // row and column set below.
    std::vector<UInt8> body(kItemRecordSize + 4, 0);
    set_item_u32(body.data(), kItemFlags, kItemTopLevel);
    set_item_u16(body.data(), kItemHeight, 10);
    set_item_u16(body.data(), kItemWidth, 12);
    set_item_u16(body.data(), kItemRows, 1);
    set_item_u16(body.data(), kItemColumns, 1);
    for (UInt32 at : {kItemPaths, kItemPreview, kItemReserved})
        set_item_pointer(body.data(), at, kNullAttr);
    // The name is stored in Pascal form inside the record: length byte, then characters.
    body[kItemName] = UInt8(name.size());
    std::memcpy(body.data() + kItemName + 1, name.data(), name.size());
    set_item_u32(body.data(), kItemArray, UInt32(tile));
    attr_pointer at;
    add_attr_record(port, body.data(), UInt32(body.size()), &at, kRecordItem);
    ASSERT_FALSE(at.null());
    // The count is raised in memory first so that the header written next includes the new item.
    ++port->header.items;
    write_port_header(port);
}

// Base for tests that work on real files in a temporary folder. The library code reaches the
// outside through a table of callbacks, which this class fills and installs; the helpers then make
// files, fill them and read them back. The helpers that change the current resource file put the
// former one back, so tests can mix them with their own UseResFile calls.
class LibraryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        program = OpenProgramResourcesForTest(ProgramResourcesPath());
        // A fatal failure here keeps the test body from running; TearDown still runs.
        ASSERT_NE(program, kResFileNotOpened);
        // Gives the two extensions of a library type. For a type not in the table it returns false
        // and leaves both strings untouched.
        services.type_extensions = [](OSType type, std::string& a, std::string& b) {
            struct Row { OSType t; const char* a; const char* b; };
            static const Row rows[] = {{FOUR_CHAR_CODE("FSPP"), "PAP", "papers"},
                                       {FOUR_CHAR_CODE("FSGZ"), "GRD", "gradients"},
                                       {FOUR_CHAR_CODE("FSBL"), "BLK", "looks"},
                                       {FOUR_CHAR_CODE("L4SD"), "SSD", "scripts"},
                                       {FOUR_CHAR_CODE("PICD"), "POR", "portfolio"},
                                       {FOUR_CHAR_CODE("PATL"), "PTL", "patterns"},
                                       {FOUR_CHAR_CODE("NOZL"), "NZL", "nozzles"}};
            for (const Row& r : rows)
                if (r.t == type) {
                    a = r.a;
                    b = r.b;
                    return true;
                }
            return false;
        };
        services.type_from_extension = [](const std::string& name) -> OSType {
            // For "from.papers" the last dot is at 4, so the extension is "papers". With no dot,
            // rfind gives npos, and npos + 1 wraps to 0: the whole name is taken as the extension.
            const std::string ext = name.substr(name.rfind('.') + 1);
            if (ext == "papers" || ext == "PAP") return FOUR_CHAR_CODE("FSPP");
            if (ext == "gradients" || ext == "GRD") return FOUR_CHAR_CODE("FSGZ");
            if (ext == "scripts") return FOUR_CHAR_CODE("L4SD");
            return 0;
        };
        // Records the alert number instead of showing anything, and answers 1 so the caller goes
        // on without a user.
        services.stop_alert = [this](short alert) {
            alerts.push_back(alert);
            return short(1);
        };
        services.program_file = [this] { return program; };
        // The table is a member and its callbacks capture this fixture, so it must be uninstalled
        // before the fixture goes away. TearDown does that first.
        install_library_services(&services);
    }
    void TearDown() override {
        install_library_services(nullptr);
        // The list is circular with script_files as its head, and it is empty when the head points
        // to itself. Closing a file has to unlink it, or this loop would not end. The cast relies
        // on the link being at the start of scr_file.
        while (script_files.next != &script_files)
            close_script_file(reinterpret_cast<scr_file*>(script_files.next));
        CloseAllResFiles();
    }

    // A new, empty resource library of the type, open read and write.
    short Library(const std::string& name, OSType type) {
        // The full path, folder included, must fit the 255 characters of a Str255.
        const std::string path = tmp / name;
        Str255 full;
        full[0] = UInt8(path.size());
        std::memcpy(full + 1, path.data(), path.size());
        FSSpec spec{};
        FSMakeFSSpec(0, 0, full, &spec);
        EXPECT_EQ(FSpCreateResFile(&spec, FOUR_CHAR_CODE("DED1"), type, 0), noErr);
        // Opening a resource file makes it the current one. The former file is put back so that
        // making a library does not redirect a test's later calls.
        const short saved = CurResFile();
        FSRef ref;
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
        const short file = FSOpenResFile(&ref, fsRdWrPerm);
        EXPECT_NE(file, kResFileNotOpened);
        UseResFile(saved);
        return file;
    }

    // Writes one record straight to the file: a new handle is filled, added under the type and id,
    // written, detached and disposed of, and the map is then updated. Empty bytes give a record of
    // length zero.
    void Add(short file, OSType type, short id, const std::string& name, std::vector<UInt8> bytes) {
        const short saved = CurResFile();
        UseResFile(file);
        Handle h = NewHandle(Size(bytes.size()));
        ASSERT_TRUE(h);
        if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
        const std::vector<UInt8> n = Pascal(name);
        AddResource(h, type, id, n.data());
        ASSERT_EQ(ResError(), noErr);
        // Once detached, the handle no longer belongs to the resource map, which is what allows
        // the dispose below.
        ASSERT_EQ(WriteAndDetachResource(h), noErr);
        DisposeHandle(h);
        UpdateResFile(file);
        UseResFile(saved);
    }

    // The file's records of the type: id and name, in index order.
    std::vector<std::pair<short, std::string>> Records(short file, OSType type) {
        std::vector<std::pair<short, std::string>> out;
        const short saved = CurResFile();
        UseResFile(file);
        // With loading off, the loop reads ids and names from the map without bringing in the
        // data. The setting is global, so it must be switched on again before returning, or later
        // reads such as Bytes would get empty handles.
        SetResLoad(false);
        for (ResourceIndex i = 1; i <= Count1Resources(type); ++i) {
            Handle h = Get1IndResource(type, i);
            if (!h) continue;
            ResID id;
            ResType t;
            Str255 name{0};
            GetResInfo(h, &id, &t, name);
            out.emplace_back(id, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
        }
        SetResLoad(true);
        UseResFile(saved);
        return out;
    }

    // A missing record and a record without data both come back as an empty vector. The handle
    // stays with the resource file, so it is copied from and not disposed of.
    std::vector<UInt8> Bytes(short file, OSType type, short id) {
        const short saved = CurResFile();
        UseResFile(file);
        Handle h = Get1Resource(type, id);
        std::vector<UInt8> out;
        if (h && *h) out.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
        UseResFile(saved);
        return out;
    }

    // A new script file, open read and write.
    scr_file* ScriptFile(const std::string& name) {
        const std::string path = tmp / name;
        Str255 full;
        full[0] = UInt8(path.size());
        std::memcpy(full + 1, path.data(), path.size());
        create_script_file(full, 0, 0);
        scr_file* f = open_script_file(full, 0, 0, 3);
        EXPECT_TRUE(f);
        return f;
    }

    // A script of those bytes under the name; its slot.
    short Script(scr_file* file, const std::string& name, const std::vector<UInt8>& bytes) {
        // Drives a recording session by hand: allocate, start, put the bytes, flush, then clear
        // the recording flag and free the buffers. The name is given only after that, and the
        // header is written last so that it takes in the finished script.
        session_channel c{};
        EXPECT_TRUE(script_session_allocate(&c, file));
        c.flags |= kChannelMayWrite;
        EXPECT_TRUE(script_session_recordinit(file, &c));
        // The length is passed as a short, so the bytes go in pieces of at most 200: 450 bytes are
        // put as 200, 200 and 50.
        for (size_t at = 0; at < bytes.size(); at += 200)
            script_session_put_bytes(&c, bytes.data() + at, short(std::min<size_t>(200, bytes.size() - at)));
        script_session_flush_modified(&c);
        clear_script_flags(file, c.slot, kScriptBeingRecorded);
        // The session is ended by hand, so its use of the file is taken off the count here, as
        // ScriptBytes also does after reading.
        --file->use_count;
        script_session_free_buffers(&c);
        const std::vector<UInt8> n = Pascal(name);
        set_script_name(file, c.slot, n.data());
        sync_script_file_header(file, false);
        return c.slot;
    }

    // Reads a script back through a play session. An unknown name has a negative slot and gives an
    // empty vector, the same as a script without bytes.
    std::vector<UInt8> ScriptBytes(scr_file* file, const std::string& name) {
        const std::vector<UInt8> n = Pascal(name);
        const short slot = lookup_named_script(file, n.data());
        if (slot < 0) return {};
        session_channel c{};
        script_session_allocate(&c, file);
        script_session_playinit(file, &c, slot, nullptr);
        // A negative size is raised to 0 first; converted directly to size_t it would ask for an
        // enormous vector.
        std::vector<UInt8> out(size_t(std::max<SInt32>(0, get_script_size(file, slot))));
        if (!out.empty()) script_session_get_bytes(&c, out.data(), SInt32(out.size()));
        --file->use_count;
        script_session_free_buffers(&c);
        return out;
    }

    TestTempFolder tmp;
    short program = kResFileNotOpened;
    LibraryServices services;
    // The alert numbers raised during the test, in order.
    std::vector<short> alerts;
};
