/*
 * Checks the suite table read from the program's resources and the calls that hand suites out. The
 * fixture opens the resource file and forgets the rows already read, so a test does not see rows
 * left by an earlier one; they are forgotten again once the file is closed. zvtAcquireSuite is
 * tried with a list of names and versions, while parse_suite_rows is given byte arrays directly,
 * without the file.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/platform/ProgramResources.h"
#include "plugins/host/Suites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/SourceTree.h"
#include "tests/plugins/host/CaseNames.h"

namespace {

class Suites : public ::testing::Test {
protected:
    void SetUp() override {
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        forget_suite_rows_for_tests();
    }
    void TearDown() override {
        CloseResFile(file);
        forget_suite_rows_for_tests();
    }
    ResFileRefNum file = kResFileNotOpened;
};

TEST_F(Suites, TheTableListsEverySuiteInOrderWithItsHighestVersion) {
    const auto& rows = suite_rows();
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows.front().name, "AI Mac Plugin Suite");
    EXPECT_EQ(rows.back().name, "ZVT Lumivar Pack Suite");
    EXPECT_EQ(rows[13].name, "AI File Format Suite");
    EXPECT_EQ(rows[13].highest_version, 4);
    EXPECT_EQ(rows[18].name, "AI Mac User Suite");
    EXPECT_EQ(rows[18].highest_version, 3);
}

struct Request {
    const char* name;
    int32_t version;
    AIErr result;
};

// Shown as the case, not as the bytes of the name's pointer.
void PrintTo(const Request& r, std::ostream* os) {
    *os << '"' << r.name << "\" version " << r.version;
}

class SuiteRequests : public Suites, public ::testing::WithParamInterface<Request> {};

TEST_P(SuiteRequests, AreServedByExactNameUpToTheHighestVersion) {
    const Request& r = GetParam();
    // Starts as a pointer that is neither null nor a real table, so that a refused request passes
    // only if null was written over it.
    const void* table = reinterpret_cast<const void*>(1);
    EXPECT_EQ(zvtAcquireSuite(r.name, r.version, &table), r.result) << r.name << " " << r.version;
    EXPECT_EQ(table != nullptr, r.result == kNoErr);
}

// Names have to match exactly, so a different case or a closing space is refused. Versions are
// served up to the row's highest, 0 and negative ones included: the file format suite is given for
// 4 and -3 but not for 5.
INSTANTIATE_TEST_SUITE_P(
    Table, SuiteRequests,
    ::testing::Values(
        Request{"AI File Format Suite", 4, kNoErr}, Request{"AI File Format Suite", 0, kNoErr},
        Request{"AI File Format Suite", -3, kNoErr},
        Request{"AI File Format Suite", 5, kSuiteNotFoundErr},
        Request{"AI Mac File Format Suite", 2, kNoErr},
        Request{"AI Mac File Format Suite", 3, kSuiteNotFoundErr},
        Request{"ai file format suite", 1, kSuiteNotFoundErr},
        Request{"AI File Format Suite ", 1, kSuiteNotFoundErr},
        Request{"AI Layer Suite", 5, kSuiteNotFoundErr}, Request{"AI Layer Suite", 4, kNoErr},
        Request{"ZVT Picture Suite", 2, kNoErr}, Request{"ZVT Picture Suite", 3, kSuiteNotFoundErr},
        Request{"AI Art Suite", 2, kNoErr}, Request{"AI Path Style Suite", 2, kNoErr},
        Request{"AI Block Suite", 2, kNoErr}, Request{"AI Block Suite", 3, kSuiteNotFoundErr},
        Request{"ZVT Art Material Suite", 1, kNoErr}, Request{"AI Document View Suite", 2, kNoErr},
        Request{"ZVT Output Preview", 1, kNoErr}, Request{"ZVT Lumivar Pack Suite", 1, kNoErr},
        Request{"AI User Suite", 2, kNoErr}, Request{"AI Mac User Suite", 3, kNoErr},
        Request{"AI ZVT User Suite", 1, kNoErr}, Request{"AI Plugin Suite", 2, kNoErr},
        Request{"AI Mac Plugin Suite", 2, kNoErr}, Request{"ZVT Go Plugin Brush", 2, kNoErr},
        Request{"ZVT Go Plugin Brush", 3, kSuiteNotFoundErr},
        Request{"ZVT Plugin Floater Suite", 1, kNoErr},
        Request{"ZVT Plugin Floater Suite", 2, kSuiteNotFoundErr},
        Request{"No Such Suite", 1, kSuiteNotFoundErr}, Request{"", 1, kSuiteNotFoundErr}),
    [](const ::testing::TestParamInfo<Request>& p) {
        // A test name may hold only letters, digits and underscores, so the sign is spelled out:
        // version -3 ends in _vminus3.
        const int32_t v = p.param.version;
        return case_name(p.param.name) + "_v" + (v < 0 ? "minus" : "") +
               std::to_string(v < 0 ? -v : v);
    });

TEST_F(Suites, TwoRequestsGetTheSameTableAndAMissingOutIsRefused) {
    const void* a = nullptr;
    const void* b = nullptr;
    ASSERT_EQ(zvtAcquireSuite("AI File Format Suite", 1, &a), kNoErr);
    ASSERT_EQ(zvtAcquireSuite("AI File Format Suite", 4, &b), kNoErr);
    // Versions 1 and 4 of this suite share one table, so a caller that asked for the lower version
    // gets the same functions.
    EXPECT_EQ(a, b);
    EXPECT_EQ(zvtReleaseSuite(a), kNoErr);
    // Without a place for the result the request is refused as a bad parameter, even for a name
    // and version that are served.
    EXPECT_EQ(zvtAcquireSuite("AI File Format Suite", 1, nullptr), kBadParameterErr);
    EXPECT_EQ(get_suite(nullptr, 1), nullptr);
    // Converting a table for code fragments leaves it whole.
    AIFileFormatSuite copy = *static_cast<const AIFileFormatSuite*>(a);
    // A copy is converted because the table itself is const and shared between requests.
    ConvertSuiteToCFM(&copy, sizeof copy);
    EXPECT_EQ(copy.AddFileFormat, static_cast<const AIFileFormatSuite*>(a)->AddFileFormat);
}

TEST(SuiteRows, RowsCutShortEndTheTable) {
    // A row is a name, a null and a signed four-byte version, high byte first. The first row takes
    // 7 bytes and the second 6, 13 together; with 12 the second lacks its last byte and is
    // dropped, while the first stays.
    const unsigned char whole[] = {'A', 'B', 0, 0, 0, 0, 2, 'C', 0, 0, 0, 0, 1};
    auto rows = parse_suite_rows(whole, sizeof whole);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "AB");
    EXPECT_EQ(rows[0].highest_version, 2);
    EXPECT_EQ(rows[1].highest_version, 1);
    EXPECT_EQ(parse_suite_rows(whole, sizeof whole - 1).size(), 1u);
    EXPECT_EQ(parse_suite_rows(whole, 2).size(), 0u);  // no terminator
    EXPECT_EQ(parse_suite_rows(nullptr, 10).size(), 0u);
    const unsigned char negative[] = {'N', 0, 0xFF, 0xFF, 0xFF, 0xFE};
    // The four bytes 0xFFFFFFFE, read as a signed number, are -2.
    EXPECT_EQ(parse_suite_rows(negative, sizeof negative).at(0).highest_version, -2);
}

}  // namespace
