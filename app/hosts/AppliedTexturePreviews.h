// The papers of the current library as pictures of each paper reliefed on a white sheet, one
// picture promise a paper in the framework data source "texture-image-source"; a picture is
// rendered only when a list first asks for it. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "framework/data/DataSource.h"
#include "framework/mac/NativePicturePromise.h"

class AppliedTexturePreviews : public Vexlo::Lumivar::Framework::NativePicturePromiseKeeper {
public:
    using Promises = std::vector<Vexlo::Lumivar::Framework::NativePicturePromise>;
    // Made on the first call, with a promise for every cell of the paper selector.
    static AppliedTexturePreviews* getInstance();
    // Empties the list at exit.
    static void finalize();
    std::wstring getReadableString(const std::wstring& key) override { return key; }
    const Promises& promises() const { return source.getValue(); }

protected:
    // The named paper made current, a white 256 x 256 sheet reliefed with Apply Surface
    // Texture's settings, the kept paper current again; null for a name no cell holds.
    NativePicture* createPicture(const std::wstring& key) override;

private:
    AppliedTexturePreviews();
    Vexlo::Lumivar::Framework::DataSource<Promises> source;
};
