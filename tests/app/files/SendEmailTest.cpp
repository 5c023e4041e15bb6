/*
 * Checks the choices of the send-by-email dialog and the sending itself. The first test looks at
 * image names, file kinds and JPEG settings without writing a file. The others run send_via_email
 * on a small picture, with a shell script standing in for the mail program, and read back what the
 * script recorded. Copies that were handed over stay listed in email_copies until
 * remove_email_copies deletes them, so the fixture calls that after each test.
 */
#include "app/files/SendEmail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "document/DocumentFixture.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "platform/files/TemporaryItems.h"
#include "tests/support/platform/TempFolder.h"

namespace {

TEST(SendEmail, NamesTypesAndJpegSettingsOfTheDialog) {
    for (const wchar_t* good : {L"Sunset", L"a..b", L".hidden", L"Say \"cheese\""})
        EXPECT_TRUE(email_image_name_acceptable(good)) << good;
    // Dots are refused only when they are the whole name or come with a slash, which is why "a..b"
    // and ".hidden" pass above.
    for (const std::wstring& bad : {std::wstring(), std::wstring(L"."), std::wstring(L".."),
                                    std::wstring(L"../x"), std::wstring(L"a/b"),
                                    std::wstring(L"a\0b", 3)})
        EXPECT_FALSE(email_image_name_acceptable(bad));

    struct Kind {
        const wchar_t* type;
        const wchar_t* name;
        short number;
    } kinds[] = {{L"JPEG", L"Sunset.jpg", 9}, {L"PNG", L"Sunset.png", 3},
                 {L"TIFF", L"Sunset.tif", 2}, {L"GIF", L"Sunset", 3}};
    for (const Kind& k : kinds) {
        std::wstring name = L"Sunset";
        // email_file_kind does two things: it returns the number of the format and adds the
        // extension to the name it is given. GIF gets the same 3 as PNG, but its name is left
        // alone.
        EXPECT_EQ(email_file_kind(k.type, name), k.number) << k.type;
        EXPECT_EQ(name, k.name);
    }

    struct Quality {
        double q;
        float value;  // 0: left as it was
    } qualities[] = {{0, 0.3f}, {0.25, 0.5f}, {0.5, 0.65f}, {0.75, 0.8f}, {1, 1.0f}, {0.6, 0}};
    for (const Quality& c : qualities) {
        // Both globals start from a value found nowhere in the table, so a setting that was left
        // alone can be told from one that was written.
        quality_float = smooth_float = 0.123f;
        // The quality is passed as a fixed-point number with 65536 for 1: 0.25 becomes 16384. 0.6
        // becomes 39321, which matches none of the five steps, so neither global changes.
        choose_email_jpeg_settings(long(c.q * 65536));
        const float expected = c.value ? c.value : 0.123f;
        EXPECT_FLOAT_EQ(quality_float, expected) << c.q;
        EXPECT_FLOAT_EQ(smooth_float, expected) << c.q;
    }
    quality_float = 0.65f;
    smooth_float = 0;

    // Choosing JPEG offers the quality.
    SendEmailDialogData data(L"Sunset");
    EXPECT_FALSE(data.jpeg_selected.getValue());
    EXPECT_TRUE(data.jpeg_selected.isPersistent());  // kept as a preference
    // Assigning the type is enough to update jpeg_selected; no other call is made between the two.
    data.file_type = std::wstring(L"JPEG");
    EXPECT_TRUE(data.jpeg_selected.getValue());
    data.file_type = std::wstring(L"TIFF");
    EXPECT_FALSE(data.jpeg_selected.getValue());
}

// The document written as a copy and handed to a recording "xdg-email" put first on the PATH.
class SendEmailCopies : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        Recorder(0);
        // The script's folder goes in front so that its xdg-email is found before an installed
        // one; the old PATH stays behind it because the script itself needs head and od.
        setenv("PATH", (bin_.path() + ":" + path_).c_str(), 1);
    }
    void TearDown() override {
        // PATH belongs to the whole process, so it is put back for the tests that follow.
        setenv("PATH", path_.c_str(), 1);
        remove_email_copies();
        DocumentTest::TearDown();
    }
    // The recorder writes its arguments, one a line, and the first bytes of the file it was
    // given, then exits with status.
    void Recorder(int status) {
        const std::string script = bin_.path() + "/xdg-email";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << bin_.path() << "/args'\nhead -c 4 \"$2\" | od -An -tx1 > '"
                              << bin_.path() << "/head'\nexit " << status << "\n";
        // A newly written file has no execute permission, and without it the script could not be
        // run. The stream is a temporary, already closed by this point.
        chmod(script.c_str(), 0755);
    }
    // A file that does not exist reads as an empty string, which the refusal test relies on.
    std::string Read(const std::string& name) const {
        std::ifstream in(bin_.path() + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TestTempFolder bin_;
    std::string path_;
};

TEST_F(SendEmailCopies, TheCopyIsHandedOverAndTheDocumentKeepsItsOwnFile) {
    canvas* doc = make_picture(20, 30, TKVStringUTF8("Study.rif"), 0xFFFFFFFF, false);
    ASSERT_NE(doc, nullptr);
    doc->setPathPOSIX(TKVStringUTF8("/somewhere/"));
    // Marked as changed beforehand, so that a save of the copy that cleared the mark would be
    // noticed.
    doc->changed = 1;
    const SInt16 type = doc->file_type ? doc->file_type->GetFileType() : -1;
    // 9 is the number email_file_kind gives for JPEG. The space and quotes in the name test that
    // no shell splits or alters it on the way.
    ASSERT_TRUE(send_via_email(doc, TKVStringUTF8("Say \"cheese\".jpg"), 9));
    // The document is as it was.
    EXPECT_EQ(std::string(doc->getFileName().StrGet()), "Study.rif");
    EXPECT_EQ(std::string(doc->getPathPOSIX().StrGet()), "/somewhere/");
    EXPECT_EQ(doc->file_type ? doc->file_type->GetFileType() : -1, type);
    EXPECT_TRUE(doc->changed);
    // The mail program got the path whole, a JPEG file, in the private temporary folder.
    std::string temporary;
    ASSERT_EQ(FindTemporaryItemsFolder(temporary), noErr);
    const std::string args = Read("args");
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(args.rfind("--attach\n" + temporary, 0), 0u) << args;
    EXPECT_NE(args.find("/Say \"cheese\".jpg\n"), std::string::npos) << args;
    // FF D8 opens a JPEG file and FF E0 is the marker of its JFIF header, so the contents are
    // checked and not just the extension.
    EXPECT_EQ(Read("head"), " ff d8 ff e0\n");
    ASSERT_EQ(email_copies().size(), 1u);
    // The path is copied out first, since it is still needed after the removal below.
    const std::string copy = email_copies()[0];
    EXPECT_EQ(access(copy.c_str(), R_OK), 0);
    // Gone at quit, its folder too.
    remove_email_copies();
    EXPECT_NE(access(copy.c_str(), F_OK), 0);
    EXPECT_NE(access(copy.substr(0, copy.rfind('/')).c_str(), F_OK), 0);
    dispose_picture(doc);
}

TEST_F(SendEmailCopies, ARefusedHandOverOrABadNameLeavesNothing) {
    canvas* doc = make_picture(8, 8, TKVStringUTF8("Study.rif"), 0xFFFFFFFF, false);
    ASSERT_NE(doc, nullptr);
    // The script is rewritten to exit with 1, which send_via_email must report as false, deleting
    // the copy it had made.
    Recorder(1);
    EXPECT_FALSE(send_via_email(doc, TKVStringUTF8("Refused.png"), 3));
    EXPECT_TRUE(email_copies().empty());
    std::string temporary;
    ASSERT_EQ(FindTemporaryItemsFolder(temporary), noErr);
    const std::string args = Read("args");
    // The recorded text is "--attach", a newline, the path and a newline; what lies between the
    // first and last newline is the path.
    const std::string handed = args.substr(args.find('\n') + 1, args.rfind('\n') - args.find('\n') - 1);
    EXPECT_NE(access(handed.c_str(), F_OK), 0) << handed;
    // A name reaching out of the copy's folder is refused before anything is written.
    std::remove((bin_.path() + "/args").c_str());
    // With the old record deleted and the script set to succeed again, an empty "args" proves that
    // the mail program was not started.
    Recorder(0);
    EXPECT_FALSE(send_via_email(doc, TKVStringUTF8("../Escaped.png"), 3));
    EXPECT_EQ(Read("args"), "");
    EXPECT_NE(access((temporary + "/Escaped.png").c_str(), F_OK), 0);
    dispose_picture(doc);
}

}  // namespace
