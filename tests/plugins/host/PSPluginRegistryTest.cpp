/*
 * Checks how resources held in memory become records in the plug-in registry and how those records
 * are then found. The helpers build a file description around hand-made property lists,
 * MakeEntryForFile turns it into zero or more sPluginInfo records, and the tests read the result
 * through ps_plugin_list(), num_plugins, the lookup calls and the host's iterator. The registry is
 * global state, so the fixture empties it around each of its tests, and a test that registers
 * several independent inputs resets it again in between. Where a record is dereferenced, the list
 * size is asserted first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins/host/PSPluginRegistry.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/plugins/host/PSPropertyLists.h"

namespace {

using namespace ps_lists;

// The reset before a test guards against records left by other tests in the same program, and the
// one after it keeps this test's records from reaching them. A loop inside one test gets neither,
// so it must call the reset itself.
class PSRegistry : public ::testing::Test {
protected:
    void SetUp() override { reset_ps_plugins_for_tests(); }
    void TearDown() override { reset_ps_plugins_for_tests(); }
};

// Describes a plug-in file without needing one on disk: the resources are given directly in the
// list, and the path only supplies names. The default type leaves the kind to be read from the
// property list; a test passes a specific kind to exercise files that have no such list.
ps_plugin_file file_with(std::vector<ps_resource> resources, OSType type = kPSGenericType,
                         const std::string& path = "/plugins/test-filter.so") {
    ps_plugin_file f;
    f.path = path;
    f.resources = plugin_resource_file_path(path);
    f.type = type;
    f.data_size = 4096;
    f.modified = 1;
    f.list = std::move(resources);
    return f;
}

// The reference to an array of five accepts only a four-character literal with its closing null,
// so a type code of the wrong length fails to compile.
ps_resource res(const char (&type)[5], int16_t id, std::vector<uint8_t> data,
                const std::string& name = "") {
    return {fourcc(type), id, name, std::move(data)};
}

// The smallest list that registers a filter. Tests change entries by position, 0 for the kind and
// 3 for the code location, so the order here must stay; additions belong at the end.
std::vector<prop> filter_props(const std::string& name) {
    return {{"kind", text("8BFM")},
            {"name", pstring(name)},
            {"catg", pstring("Tests")},
            {"pwpc", location("Entry")}};
}

TEST_F(PSRegistry, RecordsFollowTheirPropertyLists) {
    struct Case {
        const char* what;
        std::vector<prop> props;
        // When this is false the remaining numbers are not compared, and the rows simply hold
        // zeros there.
        bool registered;
        uint32_t mask, modes;
        uint8_t can_read, can_write;
    };
    std::vector<prop> unmoded = filter_props("Plain");
    std::vector<prop> moded = filter_props("Gray");
    moded.push_back({"mode", be32s({0x40000000})});
    // The mode property is present here, so the RGB default for a missing one does not apply. The
    // stated mode is not one the registry accepts, and the filter is refused.
    std::vector<prop> odd = filter_props("Odd");
    odd.push_back({"mode", be32s({0x00010000})});
    std::vector<prop> no_kind = {{"name", pstring("x")}, {"pwpc", location("")}};
    std::vector<prop> no_code = {{"kind", text("8BFM")}, {"name", pstring("x")}};
    std::vector<prop> ppc = {
        {"kind", text("8BAM")}, {"name", pstring("Scanner")}, {"ppcb", location("")}};
    std::vector<prop> export_cmyk = {
        {"kind", text("8BEM")}, {"pwpc", location("")}, {"mode", be32s({0x08000000})}};
    // The format flags ask for both reading and writing, 0x30000000 being the reader's 0x20000000
    // plus 0x10000000. The modes leave out RGB, so the write half is dropped from the mask and
    // from can_write while reading stays.
    std::vector<prop> writer = {{"kind", text("8BIF")},
                                {"name", pstring("Writer")},
                                {"pwpc", location("")},
                                {"fmtf", be32s({0x30000000})},
                                {"mode", be32s({0x40000000})}};
    std::vector<prop> reader = {{"kind", text("8BIF")},
                                {"name", pstring("Reader")},
                                {"pwpc", location("")},
                                {"fmtf", be32s({0x20000000})}};
    // Two words make eight bytes where a mode property has four. The first word alone would give
    // 0x40000000, so getting kPSModeRGB shows that the whole property was ignored, not truncated.
    std::vector<prop> too_long_mode = filter_props("Long");
    too_long_mode.push_back({"mode", be32s({0x40000000, 0})});
    const Case cases[] = {
        {"a filter stating no modes is RGB only", unmoded, true, kPSMaskFilter, kPSModeRGB, 0, 0},
        {"a grayscale filter", moded, true, kPSMaskFilter, 0x40000000, 0, 0},
        {"a filter of no known mode", odd, false, 0, 0, 0, 0},
        {"no kind", no_kind, false, 0, 0, 0, 0},
        {"no code location", no_code, false, 0, 0, 0, 0},
        {"the other code location", ppc, true, kPSMaskAcquire, kPSModeRGB, 0, 0},
        {"an export without RGB", export_cmyk, false, 0, 0, 0, 0},
        {"a writing format without RGB only reads", writer, true, kPSMaskFormatRead, 0x40000000, 1,
         0},
        {"a reading format", reader, true, kPSMaskFormatRead, kPSModeRGB, 1, 0},
        {"a mode word longer than its reader allows counts as missing", too_long_mode, true,
         kPSMaskFilter, kPSModeRGB, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so without this the records of earlier rows would
        // add to the size checked below.
        reset_ps_plugins_for_tests();
        MakeEntryForFile(file_with({res("PiPL", 16000, pipl(c.props))}), 0);
        // This has to be an ASSERT: the first element is read further down, which would be out of
        // bounds if a record expected here were absent.
        ASSERT_EQ(ps_plugin_list().size(), c.registered ? 1u : 0u);
        EXPECT_EQ(num_plugins, c.registered ? 1 : 0);
        if (!c.registered) continue;
        const sPluginInfo& r = *ps_plugin_list()[0];
        EXPECT_EQ(r.kind_mask, c.mask);
        EXPECT_EQ(r.image_modes, c.modes);
        EXPECT_EQ(r.can_read, c.can_read);
        EXPECT_EQ(r.can_write, c.can_write);
        EXPECT_TRUE(r.valid);
    }
}

TEST_F(PSRegistry, AFilterKeepsItsNamesCodeLocationAndCases) {
    std::vector<prop> props = filter_props("Invert Test");
    // Replaces the plain location with one whose two numbers differ, so that a mix-up of offset
    // and length would show.
    props[3].data = location("PluginMain", 12, 34);
    // Case 1: handling 2 and 3, writes outside the selection; case 3 made possible.
    props.push_back({"fici", {2, 3, 0x08, 0, 1, 1, 0, 0, 1, 2, 0x03, 0}});
    MakeEntryForFile(
        file_with({res("PiPL", 16000, pipl(props)), res("vers", 1, {0x01, 0x02, 0, 0})}), 0);
    ASSERT_EQ(ps_plugin_list().size(), 1u);
    const sPluginInfo& r = *ps_plugin_list()[0];
    EXPECT_EQ(r.name, "Invert Test");
    EXPECT_EQ(r.category, "Tests");
    EXPECT_EQ(r.entry_name, "PluginMain");
    EXPECT_EQ(r.fragment_offset, 12);
    EXPECT_EQ(r.fragment_length, 34);
    // The first two bytes of the version resource are read high byte first: 0x01, 0x02 gives
    // 0x0102.
    EXPECT_EQ(r.version, 0x0102);
    EXPECT_EQ(r.file, "/plugins/test-filter.so");
    EXPECT_EQ(r.resources, "/plugins/test-filter.rsrc");
    // Columns are filter cases and column 0 stays zero. Each group of four bytes in the list fills
    // one column from 1 on: 2, 3, 0x08 puts 2 and 3 in rows 0 and 1 and a 1 in row 5, while 1, 2,
    // 0x03 in column 3 sets rows 2 and 3 as well. The list has only three groups, yet column 6 is
    // also expected to hold 1 and 1.
    const uint8_t expected[6][kPSFilterCases] = {
        {0, 2, 1, 1, 0, 0, 1, 0}, {0, 3, 1, 2, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0, 0},
        {0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(std::memcmp(r.filter_cases, expected, sizeof expected), 0);
}

TEST_F(PSRegistry, FormatsCollectTheirTypesAndExtensions) {
    std::vector<uint8_t> types, extensions;
    // Nine entries of each sort are offered to test the limit on stored ones. A type entry is
    // eight bytes, a type and then a creator, and an extension entry is four.
    for (int i = 0; i < 9; ++i) {
        const std::vector<uint8_t> t = {'T', 'Y', 'P', uint8_t('0' + i), 'C', 'R', 'E', 'A'};
        types.insert(types.end(), t.begin(), t.end());
        const std::vector<uint8_t> e = {'E', 'X', uint8_t('0' + i), ' '};
        extensions.insert(extensions.end(), e.begin(), e.end());
    }
    const std::vector<prop> props = {{"kind", text("8BIF")}, {"name", pstring("Nine")},
                                     {"pwpc", location("")}, {"fmtf", be32s({0x30000000})},
                                     {"RdTy", types},        {"RdEx", extensions}};
    MakeEntryForFile(file_with({res("PiPL", 16000, pipl(props))}), 0);
    ASSERT_EQ(ps_plugin_list().size(), 1u);
    const sPluginInfo& r = *ps_plugin_list()[0];
    // Entries beyond the limit are dropped without rejecting the plug-in.
    EXPECT_EQ(r.read_type_count, kPSMaxReadTypes);
    EXPECT_EQ(r.read_extension_count, kPSMaxReadTypes);
    // Only the first half of an entry is stored, so TYP7CREA becomes TYP7. Types keep their case,
    // while extensions are lowered: EX0 is stored as ex0.
    EXPECT_EQ(r.read_types[7], fourcc("TYP7"));
    EXPECT_EQ(r.read_extensions[0], fourcc("ex0 "));
    // Without write properties: the first read type and extension.
    EXPECT_EQ(r.write_type, fourcc("TYP0"));
    EXPECT_EQ(r.write_extension, fourcc("ex0 "));
    EXPECT_EQ(r.kind_mask, uint32_t(kPSMaskFormatRead | kPSMaskFormatWrite));
    // The menu name is matched without regard to case.
    EXPECT_EQ(GetSaveFileType_GivenPluginName("nine"), fourcc("TYP0"));
}

TEST_F(PSRegistry, OlderPluginsAndFormatInformation) {
    // A format without capabilities in its list takes them from its information, repeated
    // types stored once.
    const std::vector<prop> props = {
        {"kind", text("8BIF")}, {"name", pstring("Old Format")}, {"pwpc", location("")}};
    MakeEntryForFile(
        file_with({res("PiPL", 16000, pipl(props)),
                   res("PiMI", 16000, pimi(0x000A, {"GIFf", "GIFf", "PNGf"}, {"gif "}, 1, 1))}),
        0);
    ASSERT_EQ(ps_plugin_list().size(), 1u);
    // GIFf, GIFf, PNGf leaves two types, and the first of them also serves as the write type.
    EXPECT_EQ(ps_plugin_list()[0]->read_type_count, 2);
    EXPECT_EQ(ps_plugin_list()[0]->write_type, fourcc("GIFf"));
    EXPECT_EQ(ps_plugin_list()[0]->kind_mask, uint32_t(kPSMaskFormatRead | kPSMaskFormatWrite));

    // Without a list: the file's type names the kind, the marker's information the name.
    reset_ps_plugins_for_tests();
    // The marker and the information share the id 16001, and the name comes from the information
    // resource's own name, not from its data.
    MakeEntryForFile(file_with({res("PWPC", 16001, {0}),
                                res("PiMI", 16001, pimi(0x0008, {}, {}, 0, 0), "Old Blur")},
                               kPSFilterKind),
                     0);
    ASSERT_EQ(ps_plugin_list().size(), 1u);
    EXPECT_EQ(ps_plugin_list()[0]->name, "Old Blur");
    EXPECT_EQ(ps_plugin_list()[0]->kind, kPSFilterKind);
    EXPECT_EQ(ps_plugin_list()[0]->image_modes, kPSModeRGB);

    // No marker, or a file of another type: nothing.
    reset_ps_plugins_for_tests();
    MakeEntryForFile(
        file_with({res("PiMI", 16001, pimi(0x0008, {}, {}, 0, 0), "Old Blur")}, kPSFilterKind), 0);
    // Both calls run before the check, so one empty list proves that neither the missing marker
    // nor the generic type produced a record.
    MakeEntryForFile(file_with({res("PWPC", 16001, {0})}, kPSGenericType), 0);
    EXPECT_TRUE(ps_plugin_list().empty());
}

TEST_F(PSRegistry, DamagedListsAreDropped) {
    const std::vector<uint8_t> sound = pipl(filter_props("Sound"));
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> more_counted = sound;
    // The count is a big-endian number in bytes 4 to 7. Raising its last byte claims one property
    // more than the data holds; the huge case below sets its first byte instead.
    more_counted[7] += 1;
    std::vector<uint8_t> overrun = sound;
    // The last property's length reaches past the resource.
    overrun[overrun.size() - 4 * 4 - 1] = 0x7F;
    std::vector<uint8_t> cut = sound;
    // Six bytes is more than padding to a multiple of four could account for, so real data is
    // lost.
    cut.resize(cut.size() - 6);
    std::vector<uint8_t> versioned = sound;
    versioned[3] = 1;
    std::vector<prop> short_location = filter_props("Short");
    // Four bytes cannot hold the two four-byte numbers that begin a code location.
    short_location[3].data = {0, 0, 0, 0};
    std::vector<prop> empty_kind = filter_props("Empty");
    empty_kind[0].data.clear();
    std::vector<uint8_t> huge = sound;
    huge[4] = 0xFF;
    const Case cases[] = {
        {"more properties counted than held", more_counted},
        {"a property longer than the resource", overrun},
        {"a list cut short", cut},
        {"a list of another version", versioned},
        {"a code location shorter than its numbers", pipl(short_location)},
        {"a count far past the resource", huge},
        {"a kind of no bytes", pipl(empty_kind)},
        {"a resource shorter than the list's head", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_ps_plugins_for_tests();
        // A second, intact list follows the damaged one. The result of 1 and the single record
        // named Next show that the damage costs only its own entry and does not stop the rest of
        // the file from being read.
        EXPECT_EQ(MakeEntryForFile(file_with({res("PiPL", 16000, c.data),
                                              res("PiPL", 16001, pipl(filter_props("Next")))}),
                                   0),
                  1);
        ASSERT_EQ(ps_plugin_list().size(), 1u);
        EXPECT_EQ(ps_plugin_list()[0]->name, "Next");
    }
    // Format information whose counts reach past its resource rejects the format.
    reset_ps_plugins_for_tests();
    std::vector<uint8_t> info = pimi(0x0008, {"GIFf"}, {}, 1, 0);
    info[17] = 40;
    const std::vector<prop> format = {
        {"kind", text("8BIF")}, {"name", pstring("F")}, {"pwpc", location("")}};
    // The property list itself is sound but states no format capabilities, so the registry has to
    // turn to the damaged information, and no record results.
    MakeEntryForFile(file_with({res("PiPL", 16000, pipl(format)), res("PiMI", 16000, info)}), 0);
    EXPECT_TRUE(ps_plugin_list().empty());
}

TEST_F(PSRegistry, LookupsByNameKindAndSubtype) {
    const std::vector<prop> reader = {{"kind", text("8BIF")},
                                      {"name", pstring("Pictures")},
                                      {"pwpc", location("")},
                                      {"fmtf", be32s({0x20000000})}};
    // Has the same kind and menu name as the reader but only the writing flag. Both records are
    // kept, and the category tells them apart in the checks below.
    const std::vector<prop> writer = {{"kind", text("8BIF")},        {"name", pstring("Pictures")},
                                      {"catg", pstring("W")},        {"pwpc", location("")},
                                      {"fmtf", be32s({0x10000000})}, {"WrTy", text("WRTYCREA")}};
    MakeEntryForFile(file_with({res("PiPL", 16000, pipl(filter_props("Blur"))),
                                res("PiPL", 16001, pipl(reader)), res("PiPL", 16002, pipl(writer))},
                               kPSGenericType, "/p/Many Things.so"),
                     0);
    ASSERT_EQ(ps_plugin_list().size(), 3u);
    sPluginInfo* found = nullptr;
    EXPECT_EQ(Get_PluginInfo_Given_Pluginname("BLUR", kPSFilterKind, 0, &found), 0);
    EXPECT_EQ(found->name, "Blur");
    EXPECT_EQ(Get_PluginInfo_Given_Pluginname("Blur", kPSExportKind, 0, &found),
              int32_t(0x80010001));
    // The subtype chooses between the two records called Pictures: saving finds the writer,
    // reading finds the one without a category. A subtype neither supports is a failure, even
    // though name and kind match.
    EXPECT_EQ(Get_PluginInfo_Given_Pluginname("pictures", kPSFormatKind, kPSSaveSubtype, &found),
              0);
    EXPECT_EQ(found->category, "W");
    EXPECT_EQ(Get_PluginInfo_Given_Pluginname("Pictures", kPSFormatKind, kPSReadSubtype, &found),
              0);
    EXPECT_EQ(found->category, "");
    EXPECT_NE(Get_PluginInfo_Given_Pluginname("Pictures", kPSFormatKind, fourcc("Else"), &found),
              0);
    // The file's name when no menu name matches.
    EXPECT_EQ(Get_PluginInfo_Given_Pluginname("many things.so", kPSFilterKind, 0, &found), 0);
    // The reader was registered first and has no write type, so the answer must come from the
    // writer's own property.
    EXPECT_EQ(GetSaveFileType_GivenPluginName("Pictures"), fourcc("WRTY"));

    int32_t index = 0;
    std::vector<std::string> formats;
    // The index counts matching records, not places in the whole list: 0 gives the reader, 1 the
    // writer, and 2 ends the loop.
    while (GetNext_PluginInFo(kPSFormatKind, 0, index, &found)) {
        formats.push_back(found->category);
        ++index;
    }
    EXPECT_EQ(formats, (std::vector<std::string>{"", "W"}));

    TPSPluginHost host;
    std::unique_ptr<TPSPluginIterator> it;
    ASSERT_EQ(host.GetPluginIter(it, kPSMaskFilter | kPSMaskFormatWrite), 0);
    std::vector<std::string> seen;
    // First must come before More, which tells whether the record just returned is a real one. The
    // reader is passed over because its mask has only the reading bit.
    for (sPluginInfo* r = it->First(); it->More(); r = it->Next())
        seen.push_back(r->name + "/" + r->category);
    EXPECT_EQ(seen, (std::vector<std::string>{"Blur/Tests", "Pictures/W"}));

    ps_plugin_list()[0]->tried = 1;
    ClearPlugin_AlreadyTriedThisOne_Flags();
    EXPECT_EQ(ps_plugin_list()[0]->tried, 0);
}

// Versions arrive as 1, 3, 2, so both directions are covered: 3 replaces the stored 1, and the
// later 2 does not replace 3. The names differ only in case and still count as the same plug-in,
// even from different files.
TEST_F(PSRegistry, OfTwoLikePluginsTheHigherVersionStays) {
    MakeEntryForFile(
        file_with({res("PiPL", 16000, pipl(filter_props("Same"))), res("vers", 1, {0, 1})}), 0);
    MakeEntryForFile(
        file_with({res("PiPL", 16000, pipl(filter_props("same"))), res("vers", 1, {0, 3})},
                  kPSGenericType, "/p/newer.so"),
        0);
    MakeEntryForFile(
        file_with({res("PiPL", 16000, pipl(filter_props("SAME"))), res("vers", 1, {0, 2})},
                  kPSGenericType, "/p/older.so"),
        0);
    ASSERT_EQ(ps_plugin_list().size(), 1u);
    EXPECT_EQ(num_plugins, 1);
    EXPECT_EQ(ps_plugin_list()[0]->file, "/p/newer.so");
}

TEST(PSRegistryFiles, ResourceFileSitsBesideTheSharedObject) {
    EXPECT_EQ(plugin_resource_file_path("/a/b/filter.so"), "/a/b/filter.rsrc");
    // Only a dot in the last path component can start an extension, so the one in the folder name
    // is left alone and the suffix is appended.
    EXPECT_EQ(plugin_resource_file_path("/a.b/filter"), "/a.b/filter.rsrc");
    // A dot that begins the file name is part of the name, so the suffix is added after it and
    // nothing is replaced.
    EXPECT_EQ(plugin_resource_file_path("/a/.hidden"), "/a/.hidden.rsrc");
}

}  // namespace
