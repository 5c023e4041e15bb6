// The papers of the current library as pictures of each paper reliefed on a white sheet, one
// picture promise a paper in the framework data source "texture-image-source"; a picture is
// rendered only when a list first asks for it. The list follows every change of the paper
// library. A click on a preview ("texture-preview-click") makes its paper current, and its name
// is the value of "texture-preview-selection". Main thread only.
#pragma once

#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/data/DataSource.h"
#include "framework/events/EventResponder.h"
#include "framework/mac/NativePicturePromise.h"

class AppliedTexturePreviews : public Vexlo::Lumivar::Framework::NativePicturePromiseKeeper {
public:
    using Promises = std::vector<Vexlo::Lumivar::Framework::NativePicturePromise>;
    // Made on the first call, with a promise for every cell of the paper selector.
    static AppliedTexturePreviews* getInstance();
    // Empties the list at exit.
    static void finalize();
    // A name "group_key" reads as the string table's text of that group and key; any other
    // name, or one the table lacks, as itself.
    std::wstring getReadableString(const std::wstring& key) override;
    const Promises& promises() const { return source.getValue(); }
    // The list made again from the paper selector's cells; listeners told once.
    void rebuild();

protected:
    // The named paper made current with its own settings, a white 256 x 256 sheet reliefed
    // with Apply Surface Texture's settings, the kept paper current again with its settings;
    // nothing is recorded. Null for a name no cell holds.
    NativePicture* createPicture(const std::wstring& key) override;

private:
    AppliedTexturePreviews();
    struct Click : Vexlo::Lumivar::Framework::EventResponder {
        explicit Click(AppliedTexturePreviews& owner);
        void onClick(const Vexlo::Lumivar::Framework::IEventSender* sender,
                     const Vexlo::Lumivar::Framework::IEventArguments*) override;
        AppliedTexturePreviews& previews;
    };
    // Made before the program's entry, so that the layouts find them as they load.
    Vexlo::Lumivar::Framework::DataSource<Promises>& source;
    Vexlo::Lumivar::Framework::DataSource<TKVStringUTF8>& selection;
    Click click{*this};
};
