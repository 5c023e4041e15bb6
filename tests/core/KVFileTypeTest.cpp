/*
 * Exercises file types, the ordered lists that look them up and the process-wide registry of
 * families. A type carries an ID, a family and a set of platform codes; a list finds a type by ID,
 * by code or by a file whose code it works out. Registered families outlive the objects that a
 * test creates, so the fixture shuts the registry down after each test.
 */
#include <gtest/gtest.h>

#include "core/KVFileType.h"
#include "core/files/FileTestSupport.h"
#include "tests/support/platform/TempFolder.h"

namespace {

struct FileTypes : testing::Test {
    void TearDown() override { TKVFileType::ShutDown(); }
};

TKVFileType MakeType(unsigned long id, long family, std::initializer_list<unsigned long> codes) {
    TKVFileType t;
    t.SetID(id);
    t.SetFileTypeFamilyID(family);
    for (unsigned long c : codes) t.AddPlatformType(c);
    return t;
}

TEST_F(FileTypes, PlatformTypesAreListedOnce) {
    // The second 'RIFF' is dropped, so index 2 is past the end and answers 0.
    TKVFileType t = MakeType('RIFF', 0, {'RIFF', 'TIFF', 'RIFF'});
    EXPECT_EQ(t.GetPlatformTypeByIndex(0), (unsigned long)'RIFF');
    EXPECT_EQ(t.GetPlatformTypeByIndex(1), (unsigned long)'TIFF');
    EXPECT_EQ(t.GetPlatformTypeByIndex(2), 0u);
    TKVFileType copy(t);
    EXPECT_TRUE(copy.ContainsPlatformType('TIFF'));
    EXPECT_FALSE(copy.ContainsPlatformType('JPEG'));
    EXPECT_EQ(copy.GetID(), (unsigned long)'RIFF');
}

TEST_F(FileTypes, ListsAnswerInTheOrderTypesWereAdded) {
    TKVFileTypeList list;
    // An empty list counts as a single family; only the third type, in family 4 beside two in
    // family 3, breaks that.
    EXPECT_TRUE(list.IsSingleFileFamily());
    list.AddElem(MakeType(1, 3, {'TEXT', 'PICT'}));
    list.AddElem(MakeType(2, 3, {'PICT'}));
    EXPECT_TRUE(list.IsSingleFileFamily());
    // Both types contain 'PICT'; the one added first wins.
    EXPECT_EQ(list.FindKVFileTypeThatContainsPlatformType('PICT')->GetID(), 1u);
    EXPECT_EQ(list.FindKVFileTypeByID(2)->GetID(), 2u);
    EXPECT_EQ(list.FindKVFileTypeByID(7), nullptr);
    EXPECT_EQ(list.FindKVFileTypeThatContainsPlatformType('JPEG'), nullptr);
    list.AddElem(MakeType(3, 4, {}));
    EXPECT_FALSE(list.IsSingleFileFamily());
    EXPECT_EQ(list.GetElemCount(), 3u);
}

TEST_F(FileTypes, AFileIsKnownByItsPlatformType) {
    TestTempFolder tmp;
    TKVFileTypeList list;
    list.AddElem(MakeType('RIFF', 1, {'RIFF'}));
    list.AddElem(MakeType('PNGf', 1, {'PNGf', 'RSRC'}));
    // The type code rides in a user attribute, or else follows the extension: PNGf either way.
    TKVCountedPtr<TKVFile> file = FileAt(tmp / "picture.png");
    // 'RSRC' and 'PNGf' both belong to the second type, so the lookup has the same answer
    // whichever source supplies the code.
    ASSERT_EQ(file->SetPlatformFileType('RSRC'), kKVNoErr);
    ASSERT_EQ(file->CreateOnDisk(), kKVNoErr);
    ASSERT_NE(list.FindKVFileType(*file), nullptr);
    EXPECT_EQ(list.FindKVFileTypeID(*file), (unsigned long)'PNGf');
    TKVCountedPtr<TKVFile> other = FileAt(tmp / "notes.txt");
    ASSERT_EQ(other->SetPlatformFileType('JPEG'), kKVNoErr);
    ASSERT_EQ(other->CreateOnDisk(), kKVNoErr);
    EXPECT_EQ(list.FindKVFileType(*other), nullptr);
    EXPECT_EQ(list.FindKVFileTypeID(*other), 0u);
}

TEST_F(FileTypes, FamiliesAreRegisteredProcessWide) {
    EXPECT_FALSE(TKVFileType::IsFileFamily(5));
    TKVFileType::RegisterFileFamily(5, TKVString63("A family name longer than thirty-one bytes"));
    TKVFileType::RegisterFileFamily(5, TKVString15("again"));
    EXPECT_TRUE(TKVFileType::IsFileFamily(5));
    EXPECT_FALSE(TKVFileType::IsFileFamily(6));
    // Registering a family adds no file type, so the type list is still null.
    EXPECT_EQ(TKVFileType::GetAllTypes(), nullptr);
    TKVFileType::ShutDown();
    EXPECT_FALSE(TKVFileType::IsFileFamily(5));
    TKVFileType::ShutDown();  // a second shut-down does nothing

    TKVFileTypeFamily f;
    f.SetName(TKVString63("A family name longer than thirty-one bytes"));
    // The 42-byte name fits TKVString63 but is cut to 31 bytes when the family stores it.
    EXPECT_EQ(f.GetName().ByteLength(), 31u);
}

}  // namespace
