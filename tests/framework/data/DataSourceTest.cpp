/*
 * Checks the contract between a data source and its listeners: when a change is announced, who
 * hears it, and what happens when either side ends first. Listeners that count or record their
 * calls are registered on sources, the sources are changed by assignment, by text or in place, and
 * the counts are compared. The same change check runs for each value type through one template.
 * Named sources are also looked up in the shared registry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/data/DataSource.h"
#include "framework/mac/NativePicturePromise.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// The cast leaves last null when the caller is not a bool source, so comparing it with the
// source's address checks both type and identity.
struct Counter : IDataListener {
    void onSourceChanged(const IDataSource* s) override {
        ++calls;
        last = dynamic_cast<const DataSource<bool>*>(s);
    }
    int calls = 0;
    const DataSource<bool>* last = nullptr;
};

TEST(DataSource, OnlyARealChangeReachesTheListeners) {
    DataSource<bool> flag(false);
    Counter c;
    // With false the listener is not called on registering, so the count starts at 0 and later
    // calls come from changes alone.
    flag.registerForChangeNotifications(&c, false);
    flag = false;
    EXPECT_EQ(c.calls, 0);
    flag = true;
    flag = true;
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.last, &flag);
    EXPECT_TRUE(bool(flag));
}

TEST(DataSource, RegisteringTwiceKeepsOneEntry) {
    DataSource<bool> flag(false);
    Counter c;
    // With true the listener is called at once, even when it is registered already: two calls
    // here. The change then brings the count to 3; a second entry would have made it 4.
    flag.registerForChangeNotifications(&c, true);
    flag.registerForChangeNotifications(&c, true);
    EXPECT_EQ(c.calls, 2);
    flag = true;
    EXPECT_EQ(c.calls, 3);
    EXPECT_EQ(c.getDataSource(), &flag);
}

TEST(DataSource, UnregisteringLeavesAnotherSourcesPointer) {
    DataSource<bool> a(false), b(false);
    Counter c;
    a.registerForChangeNotifications(&c, false);
    // A listener remembers one source, the latest it registered with. Leaving a must clear that
    // pointer only if it still names a, or the listener would lose its link to b.
    b.registerForChangeNotifications(&c, false);
    a.unregisterForChangeNotifications(&c);
    EXPECT_EQ(c.getDataSource(), &b);
    a = true;
    EXPECT_EQ(c.calls, 0);
}

TEST(DataSource, NamedSourcesAreFoundUntilTheyEnd) {
    // On the heap, so that it outlives the source in the block and is destroyed at a chosen
    // moment. The source must clear the listener's pointer as it ends, or reset would reach into a
    // dead source.
    auto c = std::make_unique<Counter>();
    {
        DataSource<bool> named("test-named-source", false, false);
        EXPECT_EQ(DataSourceRegistry::instance()->find("test-named-source"), &named);
        named.registerForChangeNotifications(c.get(), false);
    }
    EXPECT_EQ(DataSourceRegistry::instance()->find("test-named-source"), nullptr);
    EXPECT_EQ(c->getDataSource(), nullptr);  // destroying the listener touches no source
    c.reset();
}

// The reverse order of ending: the listener takes itself off the source's list when destroyed.
// There is no count left to check; the test passes if the assignment reaches no dead object.
TEST(DataSource, ListenersGoneBeforeTheSourceLeaveIt) {
    DataSource<bool> flag(false);
    {
        Counter c;
        flag.registerForChangeNotifications(&c, false);
    }
    flag = true;  // would call a destroyed listener
}

}  // namespace

// Every value type: an equal value announces nothing, a different one once, and each type's
// source is told apart from the others at run time.
namespace {

struct AnyCounter : IDataListener {
    void onSourceChanged(const IDataSource*) override { ++calls; }
    int calls = 0;
};

// Takes the equal value as a separate argument, so that a source comparing identity instead of
// content would fail for strings and lists. The trace text names the type in a failure message,
// since the lines are shared by every type.
template <typename T>
void ChangesOnlyOnADifference(const T& first, const T& equal, const T& other, const char* what) {
    SCOPED_TRACE(what);
    DataSource<T> source(first);
    AnyCounter c;
    source.registerForChangeNotifications(&c, false);
    source = equal;
    EXPECT_EQ(c.calls, 0);
    source = other;
    EXPECT_EQ(c.calls, 1);
    EXPECT_TRUE(source.getValue() == other);
    // Through the base pointer the value type is known only at run time, so the casts below test
    // that each DataSource<T> has type information of its own.
    const IDataSource* erased = &source;
    EXPECT_NE(dynamic_cast<const DataSource<T>*>(erased), nullptr);
    // Left out for bool itself, where the cast would rightly succeed; the same goes for long
    // below.
    if constexpr (!std::is_same_v<T, bool>) {
        EXPECT_EQ(dynamic_cast<const DataSource<bool>*>(erased), nullptr);
    }
    if constexpr (!std::is_same_v<T, long>) {
        EXPECT_EQ(dynamic_cast<const DataSource<long>*>(erased), nullptr);
    }
}

}  // namespace

TEST(DataSource, EveryValueTypeAnnouncesOnlyARealChange) {
    // These two only lend distinct addresses to the pointer types; no picture or formatter stands
    // behind them, so the pointers must not be followed.
    int a = 0, b = 0;
    auto* pa = reinterpret_cast<NativePicture*>(&a);
    auto* pb = reinterpret_cast<NativePicture*>(&b);
    auto* fa = reinterpret_cast<IDataFormatter*>(&a);
    auto* fb = reinterpret_cast<IDataFormatter*>(&b);
    ChangesOnlyOnADifference<bool>(false, false, true, "bool");
    ChangesOnlyOnADifference<short>(3, 3, -3, "short");
    ChangesOnlyOnADifference<int>(3, 3, 4, "int");
    ChangesOnlyOnADifference<long>(216, 216, 217, "long");
    ChangesOnlyOnADifference<unsigned long>(0x55FF8000ul, 0x55FF8000ul, 1ul, "unsigned long");
    ChangesOnlyOnADifference<std::wstring>(L"a", L"a", L"b", "wide string");
    // A precomposed and a decomposed accented letter are the same text.
    ChangesOnlyOnADifference<TKVStringUTF8>(TKVStringUTF8(std::wstring(L"caf\u00e9")),
                                            TKVStringUTF8(std::wstring(L"cafe\u0301")),
                                            TKVStringUTF8(std::wstring(L"cafe")), "Unicode string");
    ChangesOnlyOnADifference<std::vector<std::wstring>>({L"a", L"b"}, {L"a", L"b"}, {L"a"},
                                                        "list of wide strings");
    // The lists differ only in the case of one letter, so the entries must compare
    // case-sensitively.
    ChangesOnlyOnADifference<std::vector<TKVDynamicString>>(
        {TKVDynamicString("Arial")}, {TKVDynamicString("Arial")}, {TKVDynamicString("arial")},
        "list of core strings");
    // Two keepers of one kind: promises with the same text "one" are equal with the same keeper
    // and differ between ka and kb.
    struct Keeper : NativePicturePromiseKeeper {
        std::wstring getReadableString(const std::wstring&) override { return L""; }
        NativePicture* createPicture(const std::wstring&) override { return nullptr; }
    } ka, kb;
    ChangesOnlyOnADifference<std::vector<NativePicturePromise>>(
        {NativePicturePromise(L"one", &ka)}, {NativePicturePromise(L"one", &ka)},
        {NativePicturePromise(L"one", &kb)}, "list of picture promises");
    ChangesOnlyOnADifference<NativePicture*>(pa, pa, pb, "picture");
    ChangesOnlyOnADifference<IDataFormatter*>(fa, fa, fb, "formatter");
}

TEST(DataSource, EditsInPlaceAreAnnouncedOnlyByNotify) {
    DataSource<std::vector<TKVDynamicString>> fonts(std::vector<TKVDynamicString>{});
    DataSource<long> width(216);
    AnyCounter f, w;
    fonts.registerForChangeNotifications(&f, false);
    width.registerForChangeNotifications(&w, false);
    // The arrow and address() hand out the stored value itself, so the source cannot notice the
    // edit. Whoever edits this way must call notify, which announces without comparing.
    fonts->push_back(TKVDynamicString("Helvetica"));
    *width.address() = 300;
    EXPECT_EQ(f.calls + w.calls, 0);
    EXPECT_EQ(fonts.getValue().size(), 1u);
    EXPECT_EQ(long(width), 300);
    fonts.notify();
    width.notify();
    EXPECT_EQ(f.calls, 1);
    EXPECT_EQ(w.calls, 1);
    DataSource<long> other(300);
    // Compared with the current value, 300 from the edit in place, not with the 216 it was built
    // with.
    width = other;  // the same value: nothing
    EXPECT_EQ(w.calls, 1);
}

TEST(DataSource, TheTextFormSetsTheValueLikeAnAssignment) {
    DataSource<bool> flag(false);
    AnyCounter c;
    flag.registerForChangeNotifications(&c, false);
    std::wstring text;
    flag.toString(text);
    EXPECT_EQ(text, L"0");
    flag.fromString(L"0");
    EXPECT_EQ(c.calls, 0);
    flag.fromString(L"1");
    EXPECT_EQ(c.calls, 1);
    // Text that does not convert throws before the value is touched, so the flag keeps the true
    // set by "1".
    EXPECT_THROW(flag.fromString(L"true"), VxlPref::Detail::BadConversion);
    EXPECT_TRUE(flag.getValue());

    int picture = 0;
    DataSource<NativePicture*> shown(reinterpret_cast<NativePicture*>(&picture));
    AnyCounter p;
    shown.registerForChangeNotifications(&p, false);
    shown.toString(text);
    EXPECT_EQ(text, L"");
    shown.fromString(L"anything");  // no text form: it reads as null
    EXPECT_EQ(shown.getValue(), nullptr);
    // Already null, so this second reading changes nothing and the count stays at 1.
    shown.fromString(L"anything");
    EXPECT_EQ(p.calls, 1);

    DataSource<std::vector<std::wstring>> list(std::vector<std::wstring>{L"ab", L""});
    // Each entry is written as its length in angle brackets, then its characters, so an empty one
    // is "<0>".
    list.toString(text);
    EXPECT_EQ(text, L"<2>ab<0>");
    // The length decides where an entry ends, so brackets may occur inside: 3 characters give
    // "a<b", then 1 character gives ">".
    list.fromString(L"<3>a<b<1>>");
    EXPECT_EQ(list.getValue(), (std::vector<std::wstring>{L"a<b", L">"}));
}

// A listener called may add and remove others: one added after it is called in the same walk,
// one added before it is not, one removed is not called.
TEST(DataSource, ListenersMayComeAndGoDuringAWalk) {
    struct Walker : IDataListener {
        void onSourceChanged(const IDataSource*) override {
            order->push_back(index);
            if (action) action();
        }
        int index = 0;
        std::vector<int>* order = nullptr;
        std::function<void()> action;
    };
    DataSource<short> source(0);
    std::vector<int> order;
    Walker w[5];  // addresses rise with the index, and so does the walk
    for (int i = 0; i < 5; ++i) {
        w[i].index = i;
        w[i].order = &order;
    }
    // Runs inside the call to w[1]: w[0] lies behind the walk, w[3] ahead of it, and w[2] is
    // removed just before its turn.
    w[1].action = [&] {
        source.registerForChangeNotifications(&w[0], false);
        source.registerForChangeNotifications(&w[3], false);
        source.unregisterForChangeNotifications(&w[2]);
    };
    for (int i : {1, 2, 4}) source.registerForChangeNotifications(&w[i], false);
    source = 1;
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(w[2].getDataSource(), nullptr);
    // With no more changes during the walk, the second one shows the set the first left behind,
    // now including w[0].
    w[1].action = nullptr;
    order.clear();
    source = 2;
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4}));
}

TEST(DataSource, RemoveNotifyDetachesEveryListenerWithoutACall) {
    DataSource<bool> flag(false);
    Counter a, b;
    flag.registerForChangeNotifications(&a, false);
    flag.registerForChangeNotifications(&b, false);
    // Unlike the end of a source, this leaves it usable: the assignment below still works but
    // finds nobody to call.
    flag.removeNotify();
    EXPECT_EQ(a.getDataSource(), nullptr);
    EXPECT_EQ(b.getDataSource(), nullptr);
    flag = true;
    EXPECT_EQ(a.calls + b.calls, 0);
}
