/*
 * Offers a picture to the window system's drag: DragPictureOut has WriteDraggedOutPicture check
 * and store the PNG data, then hands the bytes and the path to the installed drag function. The
 * calls that reach the window system go through g_system, which holds no functions until
 * InstallDragOutSystem fills it. Writing the file and removing its folder are left to FileDrop's
 * code.
 */
#include "platform/dnd/DragOut.h"

#include <cstdlib>
#include <cstring>

#include "platform/dnd/FileDrop.h"

namespace {

DragOutSystem g_system;

bool is_png(const std::vector<UInt8>& data) {
    static const UInt8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Strictly more than the 8 signature bytes: a bare signature does not pass, and memcmp has
    // enough to read.
    return data.size() > sizeof kSignature &&
           std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

}  // namespace

std::string WriteDraggedOutPicture(const std::vector<UInt8>& png, const std::string& name,
                                   const std::string& parent) {
    if (!is_png(png) || png.size() > kMaxDroppedPictureBytes) return std::string();
    std::string base;
    for (const char c : name) base += c == '/' || c == '\0' ? '-' : c;
    // Kept short enough for any file system's name.
    if (base.size() > 200) base.resize(200);
    if (base.empty() || base == "." || base == "..") base = "Picture";
    return WritePictureInFolderOfItsOwn(std::string(png.begin(), png.end()), parent,
                                        "lumivar-drag-", base + ".png");
}

std::string FileURIOfPath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, so that a byte past ASCII indexes kHex rightly: 0xC3 gives 12 and 3, "%C3".
    for (const unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool PointIsOutsideProgram(Point global) {
    return g_system.outside && g_system.drag && g_system.outside(global);
}

bool DragPictureOut(const std::vector<UInt8>& png, const std::string& name) {
    if (!g_system.drag) return false;
    const std::string path = WriteDraggedOutPicture(png, name, DroppedPicturesParent());
    // A refused drag leaves the file in place; its folder goes with the others in
    // RemovePictureFolders.
    return !path.empty() && g_system.drag(png, path);
}

void InstallDragOutSystem(const DragOutSystem& system) { g_system = system; }
