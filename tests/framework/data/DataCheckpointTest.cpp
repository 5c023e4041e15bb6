#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/DataCheckpoint.h"
#include "framework/objects/Object.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;

class NativePicture;

namespace {

std::vector<std::string> gHeard;

// Follows the named source and logs every value it hears, under its own name.
struct Follower : Object {
    Follower(IFrameworkObject* parent, std::string n, const std::string& source)
        : Object(parent), name(std::move(n)) {
        Attributes a{{"data-source", source}};
        initializeAttributes(a);
        create();
    }
    void onSourceChanged(const IDataSource* s) override {
        std::wstring text;
        if (auto* v = dynamic_cast<const IDataSourceSerializable*>(s))
            const_cast<IDataSourceSerializable*>(v)->toString(text);
        gHeard.push_back(name + "=" + w_to_utf8(text));
    }
    std::string name;
};

}  // namespace

// Sources bound in the tree go back to their captured values, children before their parent,
// each once, and only those that changed say so.
TEST(DataCheckpoint, RestoringSetsEveryChangedSourceBackOnce) {
    FrameworkTestServices services;
    DataSource<short> size("ck-size", 4, false);
    DataSource<bool> flag("ck-flag", false, false);
    DataSource<std::wstring> name("ck-name", L"a", false);
    auto root = std::make_unique<Follower>(nullptr, "root", "ck-flag");
    auto* group = new Follower(root.get(), "group", "ck-name");
    new Follower(group, "first", "ck-size");
    new Follower(group, "second", "ck-size");  // the same source, captured once
    DataCheckpoint checkpoint(root.get());
    checkpoint.Restore();  // nothing held yet
    checkpoint.MakeSnapshot();
    size = 9;
    flag = true;
    gHeard.clear();
    checkpoint.Restore();
    EXPECT_EQ(size.getValue(), 4);
    EXPECT_FALSE(flag.getValue());
    // The two followers of one source hear it in the source's order (by address), before root.
    ASSERT_EQ(gHeard.size(), 3u);
    std::sort(gHeard.begin(), gHeard.begin() + 2);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"first=4", "second=4", "root=0"}));
    gHeard.clear();
    checkpoint.Restore();  // again: the same values, nobody told
    EXPECT_TRUE(gHeard.empty());
    // A later snapshot replaces the first; an object added after it is left alone.
    name = L"b";
    checkpoint.MakeSnapshot();
    DataSource<short> later("ck-later", 1, false);
    new Follower(root.get(), "later", "ck-later");
    later = 2;
    name = L"c";
    checkpoint.Restore();
    EXPECT_EQ(name.getValue(), L"b");
    EXPECT_EQ(later.getValue(), 2);
    checkpoint.RemoveSnapshot();
    name = L"d";
    checkpoint.Restore();
    EXPECT_EQ(name.getValue(), L"d");
    DataCheckpoint none(nullptr);
    none.MakeSnapshot();
    none.Restore();
}

// Reads its text as a number, as a source whose type changed since the snapshot would.
struct NowANumber : DataSource<std::wstring> {
    using DataSource<std::wstring>::DataSource;
    void fromString(const std::wstring& text) override {
        setValue(std::to_wstring(VxlPref::FromString<short>(text)));
    }
};

// A picture has no text form: a Cancel must not set it to null. A captured text that no longer
// converts leaves its source as it is instead of throwing out of the restore.
TEST(DataCheckpoint, SourcesWithoutTextFormOrThatNoLongerReadTheirTextKeepTheirValues) {
    FrameworkTestServices services;
    auto* picture = reinterpret_cast<NativePicture*>(0x1000);
    DataSource<NativePicture*> shown("ck-picture", picture, false);
    NowANumber changed("ck-changed", L"words", false);
    auto root = std::make_unique<Follower>(nullptr, "root", "ck-picture");
    new Follower(root.get(), "child", "ck-changed");
    DataCheckpoint checkpoint(root.get());
    checkpoint.MakeSnapshot();
    shown = nullptr;
    shown = picture;
    changed.setValue(L"7");
    gHeard.clear();
    checkpoint.Restore();
    EXPECT_EQ(shown.getValue(), picture);
    EXPECT_EQ(changed.getValue(), L"7");
    EXPECT_TRUE(gHeard.empty());
}
