// Two temporary folders standing for the installation and user domains, an open library
// "Lib", a plain picture format in place of JPEG ("P <rows> <columns>\n" and the pixels), and
// alerts captured by number.
#pragma once

#include <expat.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brushes/BrushFileServices.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "brushes/library/VariantFiles.h"
#include "core/files/KVFile.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/PascalStrings.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/brushes/BrushServicesCapture.h"
#include "tests/brushes/library/ForgetCurrentBrush.h"
#include "tests/core/resources/KeepResourceFileRegistry.h"

// The first byte is the length and the text follows it, so "\x03Lib" gives "Lib" and a zero first
// byte gives an empty string.
inline std::string P2S(ConstStringPtr p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Builds a length-prefixed string in its own storage. The text must fit in 255 bytes, since one
// byte holds its length. The pointers it converts to are valid only as long as the object lives; a
// temporary passed as an argument lasts until the call returns.
struct PStr {
    explicit PStr(const std::string& s) {
        bytes[0] = UInt8(s.size());
        std::memcpy(bytes + 1, s.data(), s.size());
    }
    operator ConstStringPtr() const { return bytes; }
    operator StringPtr() { return bytes; }
    Str255 bytes;
};

class BrushLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any service is bound: the lambdas below capture nothing and reach this
        // fixture's folders, alerts and answer through current().
        current() = this;
        // Whatever services the test program had bound go back at the end, for the tests after.
        saved_content_ = brush_content_services();
        saved_files_ = brush_file_services();
        // SetUp installs no hooks of its own; they are saved because a test may install some, and
        // TearDown puts these back.
        saved_hooks_ = brush_install_hooks();
        TKVResourceFile::InitCurrentRessourceFile();
        BrushContentServices services{};
        // Domain 0 is the installation folder and any other number the user folder, the same split
        // CategoryFolder makes.
        services.base_folder = [](short domain) {
            return domain == 0 ? current()->install.path() : current()->user.path();
        };
        services.brushes_folder_name = [] { return std::string("brushes"); };
        services.settings_file_path = [] { return current()->user / "Settings"; };
        services.default_library_name = [] { return std::string("Lib"); };
        // Caution and stop alerts go into one list, in the order raised. A caution is answered
        // with caution_answer, which a test can change beforehand, a stop always with 1.
        services.caution_alrt = [](short alert) {
            current()->alerts.push_back(alert);
            return current()->caution_answer;
        };
        services.compress_byte_map = [](const std::string& path, short w, short h,
                                        const UInt8* px) {
            // Each grey byte is widened to 32 bits so that both picture kinds share one file
            // format; decompress_byte_map narrows them again. The service takes width before
            // height, while WritePlain takes height first.
            std::vector<UInt32> wide(px, px + size_t(w) * h);
            return WritePlain(path, h, w, wide);
        };
        services.compress_pix_map = [](const std::string& path, short w, short h,
                                       const UInt32* px) {
            return WritePlain(path, h, w, std::vector<UInt32>(px, px + size_t(w) * h));
        };
        services.decompress_byte_map = [](const std::string& path, short& h, short& w,
                                          std::vector<UInt8>& out, short max_h, short max_w) {
            std::vector<UInt32> wide;
            const short r = ReadPlain(path, h, w, wide, max_h, max_w);
            out.assign(wide.begin(), wide.end());
            return r;
        };
        services.decompress_pix_map = [](const std::string& path, short& h, short& w,
                                         std::vector<UInt32>& out, bool, short max_h,
                                         short max_w) {
            return ReadPlain(path, h, w, out, max_h, max_w);
        };
        install_brush_content_services(&services);
        BrushFileServices files{};
        // A zero length byte makes the result a valid empty string, whichever index is asked for.
        files.get_index_string = [](unsigned char* out, short, short) { out[0] = 0; };
        files.param_text = [](ConstStr255Param, ConstStr255Param, ConstStr255Param,
                              ConstStr255Param) {};
        files.stop_alrt = [](short alert) {
            current()->alerts.push_back(alert);
            return short(1);
        };
        files.get_XML_buffer = read_xml_sequentially;
        install_brush_file_services(&files);
        // The library is made the open one by name alone, without opening it; its folders appear
        // only when a test calls CategoryFolder, PutVariant or PutIcon.
        CopyCStringToPascal("Lib", brush_library_name);
        ResetState();
    }
    void TearDown() override {
        // The brush is forgotten while the fixture's services are still bound. current() is
        // cleared last, because those services dereference it.
        ResetState();
        install_brush_content_services(&saved_content_);
        install_brush_file_services(&saved_files_);
        install_brush_install_hooks(&saved_hooks_);
        brush_library_name[0] = 0;
        current() = nullptr;
    }
    // Resource files other tests keep open for the process stay open and registered.
    KeepResourceFileRegistry resource_files_;
    BrushContentServices saved_content_{};
    BrushFileServices saved_files_{};
    BrushInstallHooks saved_hooks_{};
    static void ResetState() { forget_current_brush(); }

    // Folder of a category in a domain, made.
    std::string CategoryFolder(const std::string& category, short domain) {
        const std::string folder = (domain == 0 ? install : user) / ("brushes/Lib/" + category);
        std::filesystem::create_directories(folder);
        return folder;
    }
    // A variant file whose radius tells it apart.
    void PutVariant(const std::string& category, const std::string& name, short domain,
                    float radius, const std::string& prefix = "") {
        // Only the radius differs from a default brush, so a test can tell which file was read.
        // The prefix goes into the file name alone, and a file already at that path is
        // overwritten.
        BrushDefinition d;
        d.radius = radius;
        std::ofstream out(CategoryFolder(category, domain) + "/" + prefix + name + ".xml");
        d.save_to_XML(out, false);
    }
    void PutIcon(const std::string& category, short domain, short side = 30) {
        CategoryFolder(category, domain);
        // The icon lies beside the category's folder, not in it: "Pens" gives
        // brushes/Lib/Pens.jpg. CategoryFolder is called first because it also makes the library
        // folder the file needs.
        WritePlain((domain == 0 ? install : user) / ("brushes/Lib/" + category + ".jpg"), side,
                   side, std::vector<UInt32>(size_t(side) * side, 0x112233));
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // Returns 0 on success and 1 on failure. A 30 by 30 picture becomes the line "P 30 30" and
    // 3600 bytes of pixels; px has to hold h times w values, as the reader relies on the header
    // for the count.
    static short WritePlain(const std::string& path, short h, short w,
                            const std::vector<UInt32>& px) {
        std::ofstream out(path, std::ios::binary);
        if (!out) return 1;
        out << "P " << h << " " << w << "\n";
        out.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size() * 4));
        return out ? 0 : 1;
    }
    static short ReadPlain(const std::string& path, short& h, short& w, std::vector<UInt32>& px,
                           short max_h, short max_w) {
        std::ifstream in(path, std::ios::binary);
        char tag = 0;
        if (!(in >> tag >> h >> w) || tag != 'P') return 1;
        // The limits are inclusive. On this return h and w already hold the size from the file,
        // while px is left as it was.
        if (h > max_h || w > max_w) return kPictureTooLarge;
        // Extraction stops in front of the newline; without dropping it here every pixel would be
        // read one byte off.
        in.get();
        px.resize(size_t(h) * w);
        in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size() * 4));
        // A file with fewer pixels than its header promises fails the read and gives 1.
        return in ? 0 : 1;
    }
    // A static inside the function gives the header one shared pointer without a definition in a
    // source file. It is null except between SetUp and TearDown.
    static BrushLibraryTest*& current() {
        static BrushLibraryTest* c = nullptr;
        return c;
    }

public:
    TestTempFolder install;
    TestTempFolder user;
    // Starts empty in each test, as the framework builds a new fixture object for every one; a
    // test checking several cases clears it between them.
    std::vector<short> alerts;
    short caution_answer = 1;
};
