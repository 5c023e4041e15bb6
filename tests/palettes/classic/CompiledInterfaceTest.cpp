/*
 * Packs palettes into their stored form, reads them back and compares records, groups, pages and
 * objects. Build makes a sample palette whose bytes go straight from pack_palette_data to
 * unpack_palette_data, or through write_compiled_palette_data and a resource file; the later tests
 * use the palettes in the program's own file. Alerts and error texts arrive in two globals through
 * the installed services, which is how a refusal is recognised. The services have to be in place
 * before anything is built, and the palettes go before the services and the files do.
 */
#include "palettes/classic/CompiledInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Rails.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// The service functions capture nothing and write to these globals, so SetUp has to empty them or
// a test would see the entries of the one before.
std::vector<short> g_alerts;
std::vector<std::string> g_errors;

// Makes a length-prefixed string in one of eight static buffers used in turn, so one call can take
// several results, but the ninth call overwrites the first. The length is one byte and text must
// stay within 255 characters: 300 would be stored as 44 and cut there.
const unsigned char* P(const char* text) {
    static unsigned char buffers[8][256];
    static int next = 0;
    unsigned char* b = buffers[next++ % 8];
    b[0] = UInt8(std::strlen(text));
    std::memcpy(b + 1, text, b[0]);
    return b;
}

class CompiledPalettes : public ::testing::Test {
protected:
    void SetUp() override {
        g_alerts.clear();
        g_errors.clear();
        ClassicPaletteServices s;
        s.stop_alert = [](short n) { g_alerts.push_back(n); };
        s.error = [](const char* text) { g_errors.push_back(text); };
        install_classic_palette_services(&s);
        set_palette_windows_enabled(false);
    }
    void TearDown() override {
        // Done while the services are still installed. The settings below outlive a test, so each
        // is put back for the next one.
        dispose_classic_palettes();
        install_classic_palette_services(nullptr);
        set_palette_windows_enabled(true);
        set_application_resource_file(-1);
        CloseAllResFiles();
    }

    // A palette with a group, objects of each built class at palette level and on two pages.
    static palette* Build() {
        // A Rect runs top, left, bottom, right, so this palette is 80 high and 120 wide. Its
        // number is 7 and its collapsed height 16, values the tests look for again.
        palette* p = add_palette(P("Sample"), Rect{0, 0, 80, 120}, 7, 0, 16, false);
        rb_group* g = add_rb_group(p, nullptr, 147, false);
        g->base_id = 2;
        g->member_count = 3;
        // Seven bytes are the length byte and the six letters.
        std::memcpy(g->command_name, P("Choose"), 7);
        g->reserved20[1] = 0x5A;
        // Flags with both anchors, as reading makes them.
        add_object(p, nullptr, nullptr, kTypeVerticalRail, 1, Rect{0, 0, 80, 4}, P("rail"), false, false)
            ->flags = 0xA00;
        add_object(p, nullptr, nullptr, kTypeHorizontalDivider, 2, Rect{40, 4, 42, 116}, P("line"), false, false)
            ->flags = 0x500;
        for (short n : {1, 2}) {
            // The two pages differ in height (30 and 60), group member count and marker byte, so
            // pages swapped or mixed up in reading would show.
            palette_state* s = add_state(p, n == 1 ? P("One") : P("Two"), Rect{0, 0, short(30 * n), 120}, n, 12);
            s->reserved110[3] = UInt8(n);
            add_rb_group(p, s, -1, false)->member_count = n;
            add_object(p, s, nullptr, kTypeHorizontalRail, 3, Rect{10, 2, 14, 100}, P("rail"), false, false)
                ->flags = 0x8000E00;
            add_object(p, s, nullptr, kTypeVerticalDivider, 4, Rect{2, 50, 28, 52}, nullptr, false, false)
                ->flags = 0xF00;
        }
        // A marker in a reserved field: it only comes back if packing and reading carry the
        // reserved bytes along.
        p->reserved138[2] = 0x77;
        return p;
    }
};

// Walks two circular lists in step, each ending at its own head. The loop tests only the first
// list, so the count check must come before it. That check leaves this helper alone when it fails;
// the calling test goes on.
void ExpectSameObjects(TQueue* a, TQueue* b) {
    ASSERT_EQ(a->Count(), b->Count());
    for (TQueue *x = a->next, *y = b->next; x != a; x = x->next, y = y->next) {
        auto* o = static_cast<palette_obj*>(x);
        auto* q = static_cast<palette_obj*>(y);
        EXPECT_EQ(o->id, q->id);
        EXPECT_EQ(o->type, q->type);
        EXPECT_EQ(o->flags, q->flags);
        EXPECT_TRUE(EqualRect(&o->rect, &q->rect));
        EXPECT_TRUE(EqualRect(&o->bounds, &q->bounds));
        // Compares the whole 32-byte field, including what follows the end of the name.
        EXPECT_EQ(std::memcmp(o->name, q->name, 32), 0);
        EXPECT_EQ(o->packsizedeep(), q->packsizedeep());
    }
}

// Compares groups in their packed form, which leaves out list links that must differ between two
// palettes. As memcmp looks at the full record, to_packed has to fill every byte of it.
void ExpectSameGroups(queue* a, queue* b) {
    ASSERT_EQ(countqueue(a), countqueue(b));
    for (queue *x = a->next, *y = b->next; x != a; x = x->next, y = y->next) {
        packed_rb_group pa, pb;
        group_of(x)->to_packed(pa);
        group_of(y)->to_packed(pb);
        EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0);
    }
}

TEST_F(CompiledPalettes, APackedPaletteReadsBackWithItsRecordsGroupsPagesAndObjects) {
    palette* p = Build();
    ASSERT_NE(p, nullptr);
    const std::vector<char> bytes = pack_palette_data(p, 1);
    // One palette record of 146 bytes; three groups of 154, one for the palette and one for each
    // page; two pages of 120; six objects of 76, two for the palette and two for each page. That
    // is 146 + 462 + 240 + 456 = 1304 bytes.
    ASSERT_EQ(long(bytes.size()), 146 + 154 * 3 + 120 * 2 + 76 * 6);
    // Stored big-endian, links and pointers zero.
    EXPECT_EQ(UInt8(bytes[8]), 0);
    // The number takes bytes 8 and 9 with the high byte first, so 7 stands in byte 9 whatever the
    // byte order of the machine.
    EXPECT_EQ(UInt8(bytes[9]), 7);
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);

    palette* q = unpack_palette_data(bytes.data(), bytes.size(), 3);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(g_alerts.empty());
    EXPECT_EQ(q->number, 7);
    EXPECT_EQ(q->flags, 0u);
    EXPECT_EQ(q->changed, 0);
    // The third argument is only recorded in the palette; no file is open here.
    EXPECT_EQ(q->resource_file, 3);
    EXPECT_EQ(q->width, 120);
    EXPECT_EQ(q->height, 80);
    EXPECT_EQ(q->collapsed_height, 16);
    EXPECT_EQ(q->reserved138[2], 0x77);
    EXPECT_EQ(std::memcmp(q->name, p->name, 64), 0);
    ExpectSameGroups(&p->radio_groups, &q->radio_groups);
    ExpectSameObjects(&p->objects, &q->objects);
    ASSERT_EQ(countqueue(&q->states), 2);
    for (queue *x = p->states.next, *y = q->states.next; x != &p->states; x = x->next, y = y->next) {
        palette_state* a = state_of(x);
        palette_state* b = state_of(y);
        EXPECT_EQ(b->number, a->number);
        EXPECT_EQ(b->height, a->height);
        // Pointers are stored as zero, so reading has to set the owner and page links anew, and to
        // q rather than to the palette the bytes came from.
        EXPECT_EQ(b->owner, q);
        EXPECT_EQ(b->reserved110[3], a->reserved110[3]);
        ExpectSameGroups(&a->radio_groups, &b->radio_groups);
        ExpectSameObjects(&a->objects, &b->objects);
        for (TQueue* e = b->objects.next; e != &b->objects; e = e->next) {
            EXPECT_EQ(static_cast<palette_obj*>(e)->state, b);
            EXPECT_EQ(static_cast<palette_obj*>(e)->owner, q);
        }
    }
    // The compiled page 2 was the last made: the one the record names.
    EXPECT_EQ(q->current_state_number, 2);
    ASSERT_NE(q->current_state, nullptr);
    EXPECT_EQ(q->current_state->number, 2);
    // Packed again it is the same, but for what reading sets (changed, flags).
    std::vector<char> again = pack_palette_data(q, 1);
    ASSERT_EQ(again.size(), bytes.size());
    std::vector<char> expected = bytes;
    // Byte 10 belongs to the changed mark and bytes 18 to 21 to the flags. Reading clears both, so
    // they are cleared in the expected bytes too; everything else must match exactly.
    expected[10] = 0;
    std::memset(expected.data() + 18, 0, 4);
    EXPECT_EQ(again, expected);
    dispose_palette(q);
}

TEST_F(CompiledPalettes, ResourcesThatDoNotHoldTheirCountsAreRefused) {
    palette* p = Build();
    const std::vector<char> bytes = pack_palette_data(p, 1);
    // Cut anywhere: refused, never read past the end.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        std::vector<char> cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_EQ(unpack_palette_data(cut.data(), cut.size(), 0), nullptr) << n;
    }
    // Overwrites one two-byte count in the palette record, high byte first. 0xFFFF reads as -1 in
    // a signed short. The last case claims one page where two are stored, so bytes left over are
    // refused just as missing ones are.
    struct Mend {
        size_t at;
        UInt8 hi, lo;
    } mends[] = {
        {34, 0x7F, 0xFF},  // objects claimed that are not there
        {44, 0xFF, 0xFF},  // a negative page count
        {54, 0x00, 0x09},  // groups claimed that are not there
        {44, 0x00, 0x01},  // fewer pages than the bytes hold
    };
    for (const Mend& m : mends) {
        // Each case starts from a fresh copy and an empty alert list, so the damage does not add
        // up and exactly one alert, number 11, is counted for each.
        std::vector<char> bad = bytes;
        bad[m.at] = char(m.hi);
        bad[m.at + 1] = char(m.lo);
        g_alerts.clear();
        EXPECT_EQ(unpack_palette_data(bad.data(), bad.size(), 0), nullptr) << m.at;
        EXPECT_EQ(g_alerts, std::vector<short>{11}) << m.at;
    }
    // An object of a class the program lacks (a section is only built at run time).
    std::vector<char> unknown = bytes;
    // The palette's only group lies between its record and its objects, so the first object starts
    // at byte 300.
    const size_t firstObject = 146 + 154;
    // Byte 3 of an object record is the low byte of its type code. Type 28 is also the one
    // add_object turns down in the next test.
    unknown[firstObject + 3] = 28;
    g_alerts.clear();
    EXPECT_EQ(unpack_palette_data(unknown.data(), unknown.size(), 0), nullptr);
    EXPECT_EQ(g_alerts, std::vector<short>{11});
}

TEST_F(CompiledPalettes, TheCompilerRefusesWhatDoesNotMatch) {
    palette* p = Build();
    // The name is taken by palette 7, so asking for it with number 8 fails. Pages follow the same
    // rule: \"One\" is page 1, not 5.
    EXPECT_EQ(add_palette(P("Sample"), Rect{0, 0, 10, 10}, 8, 0, 0, false), nullptr);
    EXPECT_EQ(add_state(p, P("One"), Rect{0, 0, 10, 10}, 5, 0), nullptr);
    // A type without a class ends in the same message as a failed allocation.
    EXPECT_EQ(add_object(p, nullptr, nullptr, 28, 9, Rect{0, 0, 1, 1}, nullptr, false, false), nullptr);
    EXPECT_EQ(g_errors, (std::vector<std::string>{"palette names and numbers don't match",
                                                  "state replacement number does not match",
                                                  "no memory for object record"}));
    // The same name and number again makes the palette anew without its objects.
    EXPECT_EQ(add_palette(P("Sample"), Rect{0, 0, 50, 60}, 7, 0, 0, false), p);
    EXPECT_EQ(p->objects.Count(), 0);
    // The new rectangle takes effect (60 wide instead of 120) and the objects are gone, while both
    // pages stay in the list.
    EXPECT_EQ(p->width, 60);
    EXPECT_EQ(countqueue(&p->states), 2);
}

TEST_F(CompiledPalettes, TheWriterStoresTheChangedPalettesInANewFile) {
    TestTempFolder folder;
    // The text is no resource file, so the test passes only if the writer replaces what is there.
    // The unnamed stream closes at the end of the statement, before the writer runs.
    std::ofstream(folder / "CompIntf.rsrc") << "old";
    palette* p = Build();
    write_compiled_palette_data(folder.path());
    // Writing clears the changed mark that building the palette had set.
    EXPECT_EQ(p->changed, 0);
    FSRef ref;
    const std::string path = folder / "CompIntf.rsrc";
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdPerm);
    ASSERT_NE(file, kResFileNotOpened);
    // Opening a resource file makes it the current one, the only one Get1Resource searches. The
    // palette's number serves as its resource id.
    Handle h = Get1Resource(kPaletteResourceType, 7);
    ASSERT_NE(h, nullptr);
    Str255 name;
    ResID id;
    ResType type;
    GetResInfo(h, &id, &type, name);
    EXPECT_EQ(std::memcmp(name, p->name, 7), 0);
    palette* q = unpack_palette_data(*h, size_t(GetHandleSize(h)), file);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(countqueue(&q->states), 2);
    dispose_palette(q);
    CloseResFile(file);
}

// Pictures made from a document's layers have no id yet: the writer stores each in the file,
// those without an id under the next of their palette's range, so that the written palette
// reads back with its pictures.
TEST_F(CompiledPalettes, TheWriterStoresThePalettesPicturesWithThem) {
    TestTempFolder folder;
    palette* p = Build();
    // An id of -1 means none yet. Palette 7 has its range from 7 * 150 = 1050: object 23 is
    // written first and gets 1050, object 20 then gets 1051. Object 21 keeps its 12, and object 22
    // has no picture and stays at -1.
    struct Case {
        short object, id;
        bool picture;
        short stored;  // the id read back
    };
    // Objects made from layers go to the front of their list, so 23 is written first.
    const Case cases[] = {{20, -1, true, 7 * 150 + 1}, {21, 12, true, 12}, {22, -1, false, -1}, {23, -1, true, 7 * 150}};
    for (const Case& c : cases) {
        // The cast relies on kTypeRectPicture making a rect_picture_object.
        auto* o = static_cast<rect_picture_object*>(
            add_object(p, nullptr, nullptr, kTypeRectPicture, c.object, Rect{0, 0, 4, 4}, P("pic"), false, false));
        ASSERT_NE(o, nullptr);
        o->picture_id = c.id;
        if (c.picture) {
            o->picture = make_new_pic(2, 3);
            // The first pixel carries the object's number, such as 0xFF000017 for 23, so a picture
            // stored under the wrong id is noticed.
            pic_pixels(o->picture)[0] = 0xFF000000u | UInt32(c.object);
        }
    }
    write_compiled_palette_data(folder.path());
    const std::string path = folder / "CompIntf.rsrc";
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    const ResFileRefNum file = FSOpenResFile(&ref, fsRdPerm);
    ASSERT_NE(file, kResFileNotOpened);
    EXPECT_EQ(Count1Resources(FOUR_CHAR_CODE("L3PC")), 3);
    Handle h = Get1Resource(kPaletteResourceType, 7);
    ASSERT_NE(h, nullptr);
    // The assertions in the loop can leave the test early; the smart pointer disposes of the
    // palette on that way out too.
    std::unique_ptr<palette, void (*)(palette*)> q(unpack_palette_data(*h, size_t(GetHandleSize(h)), file),
                                                   dispose_palette);
    ASSERT_NE(q, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        rect_picture_object* back = nullptr;
        // Looks the object up by id, because the order of the list is not that of the cases.
        for (TQueue* e = q->objects.next; e != &q->objects; e = e->next)
            if (static_cast<palette_obj*>(e)->id == c.object) back = static_cast<rect_picture_object*>(e);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->picture_id, c.stored);
        if (c.stored == -1) continue;
        Handle pic = Get1Resource(FOUR_CHAR_CODE("L3PC"), c.stored);
        ASSERT_NE(pic, nullptr);
        // A purgeable resource may be dropped from memory when space is short and read again from
        // its file.
        EXPECT_TRUE(GetResAttrs(pic) & resPurgeable);
        EXPECT_EQ(pic_pixels(pic)[0], 0xFF000000u | UInt32(c.object));
    }
    EXPECT_TRUE(g_errors.empty());
}

// The program's own palettes as the build compiled them from their text.
class ProgramPalettes : public CompiledPalettes {
protected:
    void SetUp() override {
        CompiledPalettes::SetUp();
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        // Needs no TearDown of its own: the base one resets the application's file and closes all
        // resource files.
        set_application_resource_file(file);
    }
    ResFileRefNum file = kResFileNotOpened;
};

TEST_F(ProgramPalettes, EachAuthoredPaletteReadsAndPacksToTheSameBytes) {
    UseResFile(file);
    const ResourceCount count = Count1Resources(kPaletteResourceType);
    // The start-up test below needs palettes 1 to 4.
    ASSERT_GE(count, 4);
    for (ResourceCount i = 1; i <= count; ++i) {
        // Get1IndResource searches only the current file, so the file is chosen again on each
        // turn, after the calls of the turn before.
        UseResFile(file);
        Handle h = Get1IndResource(kPaletteResourceType, i);
        ASSERT_NE(h, nullptr);
        // A copy, because the bytes are edited below and the resource must stay as it is.
        std::vector<char> stored(*h, *h + GetHandleSize(h));
        palette* p = unpack_palette_data(stored.data(), stored.size(), file);
        ASSERT_NE(p, nullptr) << i;
        std::vector<char> packed = pack_palette_data(p, 1);
        stored[10] = 0;  // what reading sets
        std::memset(stored.data() + 18, 0, 4);
        EXPECT_EQ(packed, stored) << "palette " << p->number;
        // Read again, it packs the same: nothing drifts between runs.
        palette* again = unpack_palette_data(packed.data(), packed.size(), file);
        ASSERT_NE(again, nullptr) << i;
        std::vector<char> repacked = pack_palette_data(again, 1);
        // The flags are left out of this second comparison, whereas the changed mark is compared
        // as packed.
        std::memset(packed.data() + 18, 0, 4);
        std::memset(repacked.data() + 18, 0, 4);
        EXPECT_EQ(repacked, packed) << "palette " << p->number;
        dispose_palette(again);
        dispose_palette(p);
    }
}

TEST_F(ProgramPalettes, StartUpShowsTheToolboxPageAndKeepsTheSectionsHiddenAndCollapsed) {
    ASSERT_TRUE(restore_new_interface_data(file));
    EXPECT_TRUE(g_alerts.empty());
    palette* toolbox = CPaletteMgr::GetAt(1);
    ASSERT_NE(toolbox, nullptr);
    ASSERT_NE(toolbox->current_state, nullptr);
    EXPECT_EQ(toolbox->current_state_number, 1);
    // The default height comes from the page shown at start-up, not from the whole palette.
    EXPECT_EQ(gToolboxDefaultHeight, toolbox->current_state->height);
    palette* sections = CPaletteMgr::GetAt(4);
    ASSERT_NE(sections, nullptr);
    EXPECT_EQ(sections->collapsed, 1);
    EXPECT_EQ(sections->current_state, nullptr);
    EXPECT_EQ(countqueue(&sections->states), 46);
    palette* bar = CPaletteMgr::GetAt(3);
    ASSERT_NE(bar, nullptr);
    // Pages 1 to 27 must all exist in this palette, as a change to a missing one would not give
    // its number.
    for (short page = 1; page <= 27; ++page) {
        change_palette_state(bar, page, false);
        EXPECT_EQ(bar->current_state_number, page);
    }
    ASSERT_NE(CPaletteMgr::GetAt(2), nullptr);
}

TEST_F(ProgramPalettes, AFailingPaletteIsRefusedAndTheOthersStillRead) {
    // A resource file of the program's palettes with one broken among them.
    FSSpec spec{};
    std::strcpy(spec.parentPath, std::getenv("HOME"));
    spec.name[0] = 11;
    std::memcpy(spec.name + 1, "Broken.rsrc", 11);
    ASSERT_EQ(FSpCreateResFile(&spec, 'LMVR', 'rsrc', 0), noErr);
    const ResFileRefNum out = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_NE(out, kResFileNotOpened);
    palette* p = Build();
    pack_palette(p, out, 1);
    // Disposed of after packing, so that finding palette 7 later proves it was read from the file.
    dispose_palette(p);
    p = add_palette(P("Broken"), Rect{0, 0, 10, 10}, 9, 0, 0, false);
    add_object(p, nullptr, nullptr, kTypeVerticalRail, 1, Rect{0, 0, 10, 4}, nullptr, false, false);
    std::vector<char> broken = pack_palette_data(p, 1);
    dispose_palette(p);
    // This palette has no groups, so its first object follows the 146-byte record directly and its
    // type code ends at byte 149.
    broken[146 + 3] = 10;  // a type code without a class
    Handle h = NewHandle(Size(broken.size()));
    std::memcpy(*h, broken.data(), broken.size());
    UseResFile(out);
    // The resource goes into the current file, which is why UseResFile comes first. From here the
    // handle belongs to that file and must not be disposed of by the test.
    AddResource(h, kPaletteResourceType, 9, P("Broken"));
    WriteResource(h);
    UpdateResFile(out);
    set_application_resource_file(out);
    ASSERT_TRUE(restore_new_interface_data(out));
    EXPECT_EQ(g_alerts, std::vector<short>{11});
    EXPECT_NE(CPaletteMgr::GetAt(7), nullptr);
    // The refused palette is not left behind half read under its number.
    EXPECT_EQ(CPaletteMgr::GetAt(9), nullptr);
    // A file other than the program's holds no palettes the program takes.
    dispose_classic_palettes();
    // The same file now counts as foreign, since the application's file is another one. Even
    // palette 7, accepted a moment ago, is left out, yet the call still returns true.
    set_application_resource_file(file);
    ASSERT_TRUE(restore_new_interface_data(out));
    EXPECT_EQ(CPaletteMgr::GetAt(7), nullptr);
    EXPECT_NE(std::find(g_errors.begin(), g_errors.end(), "Custom palettes are dead"), g_errors.end());
    CloseResFile(out);
}

}  // namespace
