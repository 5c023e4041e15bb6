#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/FrameworkServices.h"
#include "framework/mac/NativePicturePromise.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

int gFreed = 0;

// Makes a picture for every key but "broken", counting what it made; pictures are freed
// through the framework's service.
struct Keeper : NativePicturePromiseKeeper {
    std::wstring getReadableString(const std::wstring& key) override { return L"Layer " + key; }
    NativePicture* createPicture(const std::wstring& key) override {
        if (key == L"broken" && !mend) return nullptr;
        ++made;
        return reinterpret_cast<NativePicture*>(new int(0));
    }
    int made = 0;
    bool mend = false;
};

class Promises : public ::testing::Test {
protected:
    void SetUp() override {
        gFreed = 0;
        FrameworkServices s{};
        s.free_picture = [](NativePicture* p) {
            ++gFreed;
            delete reinterpret_cast<int*>(p);
        };
        install_framework_services(&s);
    }
    void TearDown() override { install_framework_services(nullptr); }
};

}  // namespace

TEST_F(Promises, AKeyIsMadeOnceForAllItsHoldersAndDeletedWithTheLast) {
    Keeper keeper;
    auto* first = new NativePicturePromise(L"1", &keeper);
    auto* second = new NativePicturePromise(L"1", &keeper);
    EXPECT_EQ(keeper.made, 0);  // nothing before it is shown
    NativePicture* picture = first->getPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(second->getPicture(), picture);
    EXPECT_EQ(first->getPicture(), picture);  // asked again, still one holding
    EXPECT_EQ(keeper.made, 1);
    EXPECT_EQ(keeper.holders(L"1"), 2);
    EXPECT_EQ(second->getDisplay(), L"Layer 1");
    delete first;
    EXPECT_EQ(keeper.holders(L"1"), 1);
    EXPECT_EQ(gFreed, 0);
    delete second;
    EXPECT_EQ(gFreed, 1);
    EXPECT_FALSE(keeper.holds(L"1"));
    // A later request makes it anew.
    NativePicturePromise again(L"1", &keeper);
    EXPECT_TRUE(again.getPicture());
    EXPECT_EQ(keeper.made, 2);
}

TEST_F(Promises, CopiesHoldNothingUntilAskedAndAssignmentGivesThePictureBack) {
    Keeper keeper;
    NativePicturePromise held(L"a", &keeper);
    NativePicture* picture = held.getPicture();
    {
        NativePicturePromise copy(held);
        EXPECT_EQ(keeper.holders(L"a"), 1);
        EXPECT_EQ(copy, held);
        EXPECT_EQ(copy.getPicture(), picture);
        EXPECT_EQ(keeper.holders(L"a"), 2);
    }
    EXPECT_EQ(keeper.holders(L"a"), 1);
    // Assigned over, the promise gives its old picture back first; the last holder goes.
    held = NativePicturePromise(L"b", &keeper);
    EXPECT_FALSE(keeper.holds(L"a"));
    EXPECT_EQ(gFreed, 1);
    EXPECT_EQ(held.getKey(), L"b");
    EXPECT_FALSE(keeper.holds(L"b"));
    // A picture the keeper does not hold for the key is ignored.
    keeper.returnPicture(L"b", picture);
    keeper.returnPicture(L"none", nullptr);
    EXPECT_EQ(gFreed, 1);
}

TEST_F(Promises, FailuresAndTheDefaultPromiseYieldNoPicture) {
    const NativePicturePromise none;
    EXPECT_EQ(none.getKey(), L"N/A");
    EXPECT_EQ(none.getPicture(), nullptr);
    EXPECT_EQ(none.getDisplay(), L"");
    Keeper keeper, other;
    EXPECT_NE(NativePicturePromise(L"1", &keeper), NativePicturePromise(L"1", &other));
    EXPECT_EQ(NativePicturePromise(L"1", &keeper), NativePicturePromise(L"1", &keeper));
    // A key the keeper cannot make stays without holders and is asked again.
    NativePicturePromise broken(L"broken", &keeper);
    EXPECT_EQ(broken.getPicture(), nullptr);
    EXPECT_TRUE(keeper.holds(L"broken"));
    EXPECT_EQ(keeper.holders(L"broken"), 0);
    keeper.mend = true;
    EXPECT_TRUE(broken.getPicture());
    EXPECT_EQ(keeper.holders(L"broken"), 1);
}

TEST_F(Promises, TheKeepersEndDeletesEveryPicture) {
    auto* keeper = new Keeper;
    std::vector<NativePicturePromise> shown{{L"1", keeper}, {L"2", keeper}, {L"2", keeper}};
    for (const NativePicturePromise& p : shown) p.getPicture();
    EXPECT_EQ(keeper->made, 2);
    keeper->cleanUp();
    EXPECT_EQ(gFreed, 2);
    EXPECT_FALSE(keeper->holds(L"2"));
    // The promises' pictures are gone with it: they give back nothing the keeper holds.
    shown.clear();
    EXPECT_EQ(gFreed, 2);
    delete keeper;
}
