// The framework Layers panel's controller: the document's layers (the canvas first) as picture
// promises in "layers-thumbnail-source", the current layer's key in "current-layer", one
// Boolean visibility source per layer for the buttons' badges, and the panel's two responders
// ("onSelectLayer" selects a layer, "visibility-badge-click" shows or hides it). Thumbnails are
// 256 pixels from the document's thumbnail cache, a locked layer's with the lock laid over it;
// a one-second tick refreshes the canvas's and the current layer's once something changed, not
// while a stroke is being painted. One instance for the program; main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/data/DataSource.h"
#include "framework/events/EventResponder.h"
#include "framework/events/Timer.h"
#include "framework/mac/NativePicturePromise.h"

class cruiser;
class NativePicture;

class Layers : public Vexlo::Lumivar::Framework::NativePicturePromiseKeeper,
               public Vexlo::Lumivar::Framework::ITimerClient {
public:
    using Promises = std::vector<Vexlo::Lumivar::Framework::NativePicturePromise>;
    // What the badges bind to: this prefix and the layer's key name its visibility source.
    static constexpr const char kVisibilityPrefix[] = "layer-visibility:";
    static constexpr short kThumbnailSize = 256;

    static Layers* getInstance();
    // At quit: the promises and layers let go.
    static void finalize();
    ~Layers() override;

    // The model rebuilt from the current document; nothing without one or while a selection
    // made from the panel is being applied.
    void Initialize();
    void AddLayer(cruiser& layer);
    void OnSetSelectedLayer(cruiser& layer);
    // The layer of the key made current (the canvas activated, a layer selected and recorded);
    // the key becomes "current-layer" even when it names no layer.
    void SetActiveLayer(const std::wstring& key);
    // Shows or hides the key's layer as the layer list does.
    void ToggleVisibility(const std::wstring& key);
    void SetVisible(cruiser& layer, bool visible);
    Vexlo::Lumivar::Framework::DataSource<bool>* VisibilityDataSource(const std::wstring& key);
    // Any change: the next tick refreshes the thumbnails shown.
    void UpdateLayerThumb(cruiser&) { mThumbnailsChanged = true; }
    void SuspendUpdates() { mSuspended = true; }
    void ResumeUpdates() { mSuspended = false; }
    bool thumbnailsChanged() const { return mThumbnailsChanged; }
    bool suspended() const { return mSuspended; }

    std::wstring getReadableString(const std::wstring& key) override;
    const NativePicture* getLockOverlay();
    void Tick() override;

    const Promises& promises() const { return mThumbnails.getValue(); }
    std::wstring currentLayer() const;
    // The layer of the key in the model, or null.
    cruiser* layerOf(const std::wstring& key) const;
    static std::wstring keyOf(const cruiser& layer);

protected:
    NativePicture* createPicture(const std::wstring& key) override;

private:
    Layers();

    struct SelectLayerEventResponder : Vexlo::Lumivar::Framework::EventResponder {
        explicit SelectLayerEventResponder(Layers& owner);
        void onClick(const Vexlo::Lumivar::Framework::IEventSender* sender,
                     const Vexlo::Lumivar::Framework::IEventArguments*) override;
        Layers& layers;
    };
    struct ClickVisibilityBadge : Vexlo::Lumivar::Framework::EventResponder {
        explicit ClickVisibilityBadge(Layers& owner);
        void onClick(const Vexlo::Lumivar::Framework::IEventSender* sender,
                     const Vexlo::Lumivar::Framework::IEventArguments*) override;
        Layers& layers;
    };
    struct Thumbs {
        cruiser* layer = nullptr;
        std::unique_ptr<Vexlo::Lumivar::Framework::DataSource<bool>> visibility;
    };
    void setCurrent(const std::wstring& key);

    // Made before the program's entry, so that the layouts find them as they load.
    Vexlo::Lumivar::Framework::DataSource<Promises>& mThumbnails;
    Vexlo::Lumivar::Framework::DataSource<TKVStringUTF8>& mCurrentLayer;
    SelectLayerEventResponder mSelectResponder{*this};
    ClickVisibilityBadge mBadgeResponder{*this};
    std::map<std::wstring, Thumbs> mLayers;
    std::unique_ptr<Vexlo::Lumivar::Framework::Timer> mTimer;
    bool mEnabled = true;
    bool mThumbnailsChanged = false;
    bool mSuspended = false;
    NativePicture* mLockOverlay = nullptr;
    bool mLockLoaded = false;
};

void AddToLayers(cruiser* layer);
void SetSelectedLayer(cruiser* layer);
