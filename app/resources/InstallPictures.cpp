/*
 * Reads a PNG from the installation folder into memory and decodes it into an image.
 */
#include "app/resources/InstallPictures.h"

#include <cstdio>
#include <vector>

#include "app/contents/ContentsManager.h"

CGImageRef install_folder_picture(const std::string& name) {
    const std::string path = ContentsManager::GetInstance().GetInstallFolder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    // The program's own small picture; a larger file is not it.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < (1u << 20);)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    // Stays null when no provider can be made or the data do not decode, so both failures look the
    // same to the caller.
    CGImageRef image = nullptr;
    if (CGDataProviderRef data = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr)) {
        image = CGImageCreateWithPNGDataProvider(data, nullptr, true, kCGRenderingIntentDefault);
        // Gives back the reference from the create call; the image's own goes to the caller.
        CGDataProviderRelease(data);
    }
    return image;
}
