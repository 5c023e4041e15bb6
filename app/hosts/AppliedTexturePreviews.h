// The papers of the current library as pictures of each paper reliefed on a white sheet, one
// picture promise a paper in the framework data source "texture-image-source"; a picture is
// rendered when a list first asks for it, or ahead of the list while start-up is idle (see
// makeAheadStep). The list follows every change of the paper library. A click on a preview
// ("texture-preview-click") makes its paper current, and its name is the value of
// "texture-preview-selection". Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/data/DataSource.h"
#include "framework/events/EventResponder.h"
#include "framework/mac/NativePicturePromise.h"

class AppliedTexturePreviews : public Vexlo::Lumivar::Framework::NativePicturePromiseKeeper {
public:
    using Promises = std::vector<Vexlo::Lumivar::Framework::NativePicturePromise>;
    // The list made on the first call, with a promise for every cell of the paper selector.
    static AppliedTexturePreviews* getInstance();
    // One step of making the list piece by piece, for start-up's idle waits: each step makes
    // the next cell's picture ahead, held until the list is made; the step after the last makes
    // the list, whose previews then find their pictures made, and the pictures no preview took
    // go. True once the list is made (by a step or by getInstance). Pictures made ahead for the
    // papers of a library that has since changed are dropped and the steps start again.
    static bool makeAheadStep();
    // Empties the list at exit; the pictures made ahead go.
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
    static AppliedTexturePreviews* made();
    void dropMadeAhead();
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
    // The list has been made once; it follows the paper library from then on.
    bool built = false;
    // The pictures made ahead, by key, and the next cell to make one for.
    std::vector<std::pair<std::wstring, NativePicture*>> madeAhead;
    unsigned long nextAhead = 0;
};
