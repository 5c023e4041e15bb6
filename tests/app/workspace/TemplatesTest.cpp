/*
 * Covers three sides of templates: shortening long names for display, turning an opened template
 * into an untitled document, and listing the template files of two folders. The opening test puts
 * its own function in place of the real file opening and then checks what open_template_with_path
 * changes on the document. Services, folders, the untitled number and the template list are
 * globals, so the tests that set them put them back at their end.
 */
#include "app/workspace/Templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/files/FileCommands.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "tests/support/platform/TempFolder.h"
#include "window/document/DocumentCreation.h"

namespace {

// truncate_file_name works in place on a C string, so the buffer gets a closing zero of its own,
// and c_str cuts the result at the first zero.
std::string Truncated(std::string name, unsigned length) {
    name.resize(name.size() + 1);
    truncate_file_name(name.data(), length);
    return name.c_str();
}

TEST(Templates, LongNamesLoseTheirMiddle) {
    // The first 11 characters, three dots and the last 11 make 25.
    EXPECT_EQ(Truncated("Watercolor Paper Portrait Large", 25), "Watercolor ...trait Large");
    EXPECT_EQ(Truncated("Watercolor Paper Portrait Large", 25).size(), 25u);
    EXPECT_EQ(Truncated("Short name", 25), "Short name");
    EXPECT_EQ(Truncated("A name of twenty-five chars", 17), "A name of twenty-five chars");  // 17 keeps all
    // Characters, not bytes: a letter of two bytes is never cut.
    EXPECT_EQ(Truncated("\xC3\xA9t\xC3\xA9 \xC3\xA0 la campagne, le matin t\xC3\xB4t", 25),
              "\xC3\xA9t\xC3\xA9 \xC3\xA0 la ca...e matin t\xC3\xB4t");
}

}  // namespace

namespace {

// Lets the open_document lambda, which captures nothing, reach the test's local canvas.
canvas* g_template_doc = nullptr;

// A template opened from the menu is a new document that saving never writes over the template.
TEST(Templates, AnOpenedTemplateIsAnUntitledDocumentOfTheUser) {
    FileCommandServices files;
    files.open_document = [](const TKVStringUTF8* path, bool, const TKVStringUTF8*, const TKVStringUTF8*, bool) {
        // Leaves the document as a plain opening would: it bears the template's path and is marked
        // changed. The checks below show that both are undone.
        g_template_doc->setFullPathPOSIX(*path);
        g_template_doc->changed = true;
        canvas::main_buffer = g_template_doc;
    };
    install_file_command_services(&files);
    ContentsManager::GetInstance().SetUserFolder("/home/someone/Lumivar/");
    install_workspace_templates();
    canvas doc;
    g_template_doc = &doc;
    untitled_index = 4;
    EXPECT_EQ(open_template_with_path("/templates/Portrait.lmv"), 1);
    // The number comes from untitled_index, set to 4 above, and the folder from the user's and not
    // the template's path.
    EXPECT_EQ(std::string(doc.getFileName()), "Untitled-4");
    EXPECT_EQ(std::string(doc.name), "Untitled-4");
    EXPECT_EQ(std::string(doc.getPathPOSIX()), "/home/someone/Lumivar/");
    EXPECT_FALSE(bool(doc.changed));
    // The canvas is a local, so the global must let go of it before the test returns.
    canvas::main_buffer = nullptr;
    install_template_services(nullptr);
    install_file_command_services(nullptr);
    ContentsManager::GetInstance().SetUserFolder("");
    untitled_index = 1;
}

}  // namespace

namespace {

// Open Template lists the shipped templates and the workspace's, by name without the native
// extension; other files and subfolders are not listed.
TEST(Templates, TheListHoldsTheNativeDocumentsOfBothFoldersByName) {
    TestTempFolder install;
    TestTempFolder user;
    ContentsManager& m = ContentsManager::GetInstance();
    m.SetInstallFolder(install.path());
    m.SetUserFolder(user.path());
    EXPECT_EQ(ApplicationTemplatesFolder(), install / "Templates");
    EXPECT_EQ(WorkspaceTemplatesFolder(), user / "Templates");
    // A folder that bears the native extension, so it can be left out only for being a folder.
    std::filesystem::create_directories(install / "Templates/Sub.rif");
    std::filesystem::create_directories(user / "Templates");
    for (const std::string& file :
         {install / "Templates/Portrait.rif", install / "Templates/sketch.RIFF",
          install / "Templates/notes.txt", install / "Templates/.rif",
          user / "Templates/Portrait.RIFF", user / "Templates/Landscape.rif",
          user / "Templates/picture.png"})
        std::ofstream(file) << "x";
    rebuild_template_vector();
    std::vector<std::string> listed;
    for (const template_record& t : template_vector)
        listed.push_back(std::string(t.name) + " " + t.path);
    // The extension is matched in either case. A file named just ".rif" keeps its whole name, and
    // two files called Portrait are both listed, the shipped one first.
    EXPECT_EQ(listed, (std::vector<std::string>{
                          ".rif " + install / "Templates/.rif",
                          "Landscape " + user / "Templates/Landscape.rif",
                          "Portrait " + install / "Templates/Portrait.rif",
                          "Portrait " + user / "Templates/Portrait.RIFF",
                          "sketch " + install / "Templates/sketch.RIFF"}));
    // Without a workspace templates folder, the shipped ones alone.
    std::filesystem::remove_all(user / "Templates");
    rebuild_template_vector();
    // Portrait, sketch and ".rif" are left from the install folder.
    EXPECT_EQ(template_vector.size(), 3u);
    template_vector.clear();
    m.SetUserFolder("");
    m.SetInstallFolder("");
}

}  // namespace
