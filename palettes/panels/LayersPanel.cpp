/*
 * Keeps the layer list of the current document as data sources that the interface can bind to, and
 * turns clicks on its rows into selection and visibility changes. A rebuild walks the document and
 * makes, under each layer's identifier, a visibility source and a picture promise; a promise
 * carries only the key and the panel, and its picture comes from createPicture. Clicks bring back
 * the same key, which is resolved to a layer again before use, because the stored pointers can
 * outlive their layers. Between rebuilds, a timer tick renews just the thumbnails of the document
 * and of the current layer.
 */
#include "palettes/panels/LayersPanel.h"

#include "core/KVCharacters.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Housekeeping.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/Badge.h"
#include "framework/data/DataSourceNames.h"
#include "framework/objects/Object.h"
#include "framework/strings/StringTable.h"
#include "palettes/panels/LayerStacking.h"
#include "palettes/panels/Thumbnails.h"
#include "window/picture/NativePicture.h"

namespace FW = Vexlo::Lumivar::Framework;

namespace {

Layers* gLayers = nullptr;

// Has static lifetime, so it outlasts the panel whose pointer its promises carry; the destructor
// therefore empties it.
FW::DataSource<Layers::Promises> gThumbnails(FW::DataSourceNames::kLayersThumbnailSource, Layers::Promises{}, false);
// Holds the key of the current layer, not its name; empty when there is no document.
FW::DataSource<TKVStringUTF8> gCurrentLayer(FW::DataSourceNames::kCurrentLayer, TKVStringUTF8(""), false);

canvas* doc() { return canvas::main_buffer; }

// Whether the object is still one of the current document's: the model is rebuilt only with the
// layer list, and a layer deleted or a document closed meanwhile must not be reached.
cruiser* gSought = nullptr;
bool gFound = false;
// The walk takes a plain function without captures, so the pointer sought and the result pass
// through the two globals, and a call must not be nested in another. The candidate is only
// compared, never dereferenced, which makes the test usable on a pointer to a deleted layer.
bool in_document(cruiser* c) {
    canvas* d = doc();
    if (!d || !c) return false;
    if (c == d) return true;
    gSought = c;
    gFound = false;
    for_all_floaters([](cruiser* x) {
        if (x == gSought) gFound = true;
    });
    gSought = nullptr;
    return gFound;
}

// The button's user data must point to a wide string holding the layer key. The pointer is
// borrowed; null means that the sender is no button or carries no key.
const std::wstring* key_of_sender(const FW::IEventSender* sender) {
    const auto* button = dynamic_cast<const FW::Button*>(sender);
    return button ? static_cast<const std::wstring*>(button->getUserData()) : nullptr;
}

// The cache's 0x00RRGGBB words as a picture; null without pixels.
NativePicture* picture_of(PixMapHandle map) {
    if (!map || !*map || !(*map)->baseAddr) return nullptr;
    const PixMap& m = **map;
    const int width = m.bounds.right - m.bounds.left, height = m.bounds.bottom - m.bounds.top;
    // The top two bits of rowBytes are flags, not length. A row can be longer than the visible
    // width: 0x80D0 masks to 208 bytes, or 52 pixels, which suits a picture 50 wide, and with 40
    // rows the buffer size passed on is 52 * 40 * 4 = 8320 bytes.
    const int rowPixels = int((m.rowBytes & 0x3FFF) / 4);
    if (width <= 0 || height <= 0 || rowPixels < width) return nullptr;
    return NativePicture::Load(reinterpret_cast<const unsigned char*>(m.baseAddr),
                               height * rowPixels * 4, width, height, rowPixels, false, false);
}

}  // namespace

Layers::SelectLayerEventResponder::SelectLayerEventResponder(Layers& owner)
    : EventResponder(FW::EventResponderNames::kSelectLayerEvent), layers(owner) {}

void Layers::SelectLayerEventResponder::onClick(const FW::IEventSender* sender,
                                                const FW::IEventArguments*) {
    // Badge clicks belong to the visibility responder; without this test, hiding a layer could
    // also select it.
    if (dynamic_cast<const FW::Badge*>(sender)) return;
    if (const std::wstring* key = key_of_sender(sender)) layers.SetActiveLayer(*key);
}

Layers::ClickVisibilityBadge::ClickVisibilityBadge(Layers& owner)
    : EventResponder(FW::EventResponderNames::kVisibilityBadgeClickEvent), layers(owner) {}

void Layers::ClickVisibilityBadge::onClick(const FW::IEventSender* sender,
                                           const FW::IEventArguments*) {
    if (!dynamic_cast<const FW::Badge*>(sender)) return;
    if (const std::wstring* key = key_of_sender(sender)) layers.ToggleVisibility(*key);
}

Layers::Layers()
    : mThumbnails(gThumbnails),
      mCurrentLayer(gCurrentLayer),
      mTimer(std::make_unique<FW::Timer>(*this, 1000)) {}

Layers::~Layers() {
    // The timer goes first so that no tick can reach a panel that is being taken apart.
    mTimer.reset();
    mThumbnails.address()->clear();
    mThumbnails.notify();
    mLayers.clear();
    cleanUp();
    if (mLockOverlay) delete mLockOverlay;
    if (gLayers == this) gLayers = nullptr;
}

Layers* Layers::getInstance() {
    if (!gLayers) gLayers = new Layers();
    return gLayers;
}

// Empties the panel but keeps the instance, which getInstance goes on returning. Does nothing if
// no panel was ever made.
void Layers::finalize() {
    if (!gLayers) return;
    gLayers->mThumbnails.address()->clear();
    gLayers->mLayers.clear();
}

std::wstring Layers::keyOf(const cruiser& layer) { return std::wstring(layer.unique_id); }

std::wstring Layers::currentLayer() const { return std::wstring(mCurrentLayer.getValue()); }

// Null for an unknown key as well as for an entry whose layer has left the current document, so
// callers need a single test.
cruiser* Layers::layerOf(const std::wstring& key) const {
    auto it = mLayers.find(key);
    return it == mLayers.end() || !in_document(it->second.layer) ? nullptr : it->second.layer;
}

void Layers::setCurrent(const std::wstring& key) { mCurrentLayer = TKVStringUTF8(key); }

void Layers::Initialize() {
    canvas* d = doc();
    if (!mEnabled) return;
    if (!d) {
        // No document: the panel shows nothing rather than a closed document's layers.
        mThumbnails.address()->clear();
        mThumbnails.notify();
        mLayers.clear();
        setCurrent(L"");
        return;
    }
    // The old promises go before their layers' sources: the list lets go of its badges first.
    mThumbnails.address()->clear();
    mLayers.clear();
    // The document goes in first and so takes index 0, which Tick relies on.
    AddLayer(*d);
    for_all_floaters(AddToLayers);
    mThumbnails.notify();
    // The document is the default; each selected layer visited next overwrites it, so with several
    // selected the last one visited becomes current.
    setCurrent(keyOf(*d));
    for_all_selected_floaters(SetSelectedLayer);
}

void Layers::AddLayer(cruiser& layer) {
    const std::wstring key = keyOf(layer);
    Thumbs& t = mLayers[key];
    t.layer = &layer;
    // The source's name is the prefix followed by the key, giving every row its own source, and it
    // starts out true for a layer that is not hidden.
    t.visibility = std::make_unique<FW::DataSource<bool>>(w_to_utf8(utf8_to_w(kVisibilityPrefix) + key),
                                                         !layer.IsHidden(), false);
    mThumbnails.address()->emplace_back(key, this);
}

void Layers::OnSetSelectedLayer(cruiser& layer) { setCurrent(keyOf(layer)); }

void Layers::SetActiveLayer(const std::wstring& key) {
    canvas* d = doc();
    if (!d) return;
    if (cruiser* layer = layerOf(key)) {
        // Initialize returns at once while this is false, so a rebuild requested during the
        // selection cannot replace the map and the list in the middle of this call.
        mEnabled = false;
        if (layer->is_document)
            activate_canvas(d, true);
        else
            select_floater(d, layer, false, false, true);
        mEnabled = true;
    }
    setCurrent(key);
}

// Changes the layer only; the source that shows its state is written by SetVisible.
void Layers::ToggleVisibility(const std::wstring& key) {
    if (!doc()) return;
    if (cruiser* layer = layerOf(key)) toggle_cruiser_visibility(layer);
}

void Layers::SetVisible(cruiser& layer, bool visible) {
    auto it = mLayers.find(keyOf(layer));
    // The pointer must match too: an entry held under the same key by another layer object is left
    // alone.
    if (it == mLayers.end() || it->second.layer != &layer || !it->second.visibility) return;
    it->second.visibility->setValue(visible);
}

// The source remains owned by the map entry, so the pointer is good only until the next rebuild or
// clearing of the map.
FW::DataSource<bool>* Layers::VisibilityDataSource(const std::wstring& key) {
    if (!doc()) return nullptr;
    auto it = mLayers.find(key);
    return it == mLayers.end() || !in_document(it->second.layer) ? nullptr : it->second.visibility.get();
}

std::wstring Layers::getReadableString(const std::wstring& key) {
    // A layer's key is its identifier, which no table holds: its tooltip is then its name.
    if (cruiser* layer = layerOf(key)) {
        const std::wstring name(layer->name);
        return name.empty() && layer->is_document ? std::wstring(L"Canvas") : name;
    }
    return FW::String::Table::instance().getString(key, L'|');
}

const NativePicture* Layers::getLockOverlay() {
    if (!mLockLoaded) {
        // Set before loading, so a failed load is not tried again on every thumbnail; the overlay
        // then stays null and locked layers are drawn without it.
        mLockLoaded = true;
        mLockOverlay = FW::load_picture(FW::Object::getImagePath(L"LayersPalette/Lock.png"), 0);
    }
    return mLockOverlay;
}

NativePicture* Layers::createPicture(const std::wstring& key) {
    canvas* d = doc();
    if (!d || !d->thumbnails) return nullptr;
    // The document is matched by its key directly, which spares it the walk that layerOf makes for
    // other layers.
    cruiser* layer = keyOf(*d) == key ? d : layerOf(key);
    if (!layer) return nullptr;
    NativePicture* picture = picture_of(d->thumbnails->Get(layer, kThumbnailSize));
    if (picture && layer != d && (layer->flags & kCruiserLocked))
        if (const NativePicture* lock = getLockOverlay()) picture->ApplyOverlay(lock, 0.5f, 1.0f);
    return picture;
}

void Layers::Tick() {
    // While suspended, the changed flag stays set, so the refresh is postponed to a later tick
    // rather than lost.
    if (!mThumbnailsChanged || mSuspended) return;
    Promises& list = *mThumbnails.address();
    const std::wstring current = currentLayer();
    for (size_t i = 0; i < list.size(); ++i) {
        // Index 0 is always renewed, then the current layer, and the loop ends there. With keys A,
        // B, C, D and C current, A and C are renewed, B is skipped and D is not reached; with A
        // current, only A is renewed.
        if (i > 0 && list[i].getKey() != current) continue;
        // A fresh copy holds nothing: the list asks for the picture again and gets a new one.
        list[i] = FW::NativePicturePromise(list[i].getKey(), this);
        if (i > 0) break;
    }
    mThumbnails.notify();
    mThumbnailsChanged = false;
}

void AddToLayers(cruiser* layer) {
    if (layer) Layers::getInstance()->AddLayer(*layer);
}

void SetSelectedLayer(cruiser* layer) {
    if (layer) Layers::getInstance()->OnSetSelectedLayer(*layer);
}
