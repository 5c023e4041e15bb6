// The thumbnail cache of a document: small pictures of the whole document, of each layer object
// and of its channels and layer masks, built on demand at the sizes the palettes ask for and
// destroyed whenever what they show changes (the document's changed flag, undo, disposal).
//
// A thumbnail shows its object in the frame of the whole current document: one full-width
// composited source line per output row, sampled by nearest neighbour. Layer, shape and text
// thumbnails lie over a 4 × 4 checkerboard; mask thumbnails are grey levels.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "document/DocumentServices.h"
#include "platform/qd/QDPorts.h"

class cruiser;
class shape;
class text_cruiser;
struct layer_mask;
struct user_mask;

class CThumbnail {
public:
    CThumbnail() = default;
    CThumbnail(const CThumbnail&) = delete;
    CThumbnail& operator=(const CThumbnail&) = delete;

    // The checkerboard under a layer, written only at the count source pixels that sampling
    // with step will read (nothing for documents and masks).
    virtual void SetCheckerPixels(short row, short count, short width, double step, UInt32* line);
    virtual ~CThumbnail() = default;
    // The source row's pixels from column for count into line.
    virtual void CompositeLine(short row, short column, short count, UInt32* line) = 0;
    // Whether the picture shows colours the display transforms (masks show grey levels).
    virtual bool ShowsColours() const { return true; }

    // The picture at size in document's frame, built when the cached one has another size or
    // none; null for no size, an empty document or no memory. The cache owns the picture.
    PixMapHandle Get(short size, canvas* document);
    PixMapHandle picture() { return has_picture_ ? &map_ptr_ : nullptr; }
    short size() const { return size_; }

protected:
    canvas* frame_ = nullptr;  // the document being built against

private:
    void free_picture();

    std::vector<UInt32> pixels_;
    PixMap map_;
    PixMap* map_ptr_ = &map_;
    bool has_picture_ = false;
    short size_ = 0;
};

class CDocumentThumbnail : public CThumbnail {
public:
    explicit CDocumentThumbnail(canvas* c) : source_(c) {}
    void CompositeLine(short row, short column, short count, UInt32* line) override;
    // A new document "Thumbnail" at 72 pixels per inch holding the source reduced to size on its
    // longer side (each side at least 1), no checkerboard; the caller owns it. Null for no
    // source or size, or when it cannot be made.
    static canvas* GetCanvasPreview(short size, canvas* source);

private:
    canvas* source_;
};

// The canvas's own background with its wet paint, no layers.
class CCanvasThumbnail : public CThumbnail {
public:
    explicit CCanvasThumbnail(canvas* c) : source_(c) {}
    void CompositeLine(short row, short column, short count, UInt32* line) override;

private:
    canvas* source_;
};

class CMaskThumbnail : public CThumbnail {
public:
    bool ShowsColours() const override { return false; }

protected:
    // Grey levels from the mask bytes in bits 16-23 of count pixels.
    static void make_grey(UInt32* line, short count);
};

class CUserMaskThumbnail : public CMaskThumbnail {
public:
    explicit CUserMaskThumbnail(user_mask* m) : source_(m) {}
    void CompositeLine(short row, short column, short count, UInt32* line) override;

private:
    user_mask* source_;
};

class CLayerMaskThumbnail : public CMaskThumbnail {
public:
    explicit CLayerMaskThumbnail(layer_mask* m) : source_(m) {}
    void CompositeLine(short row, short column, short count, UInt32* line) override;

private:
    layer_mask* source_;
};

class CLayerThumbnailBase : public CThumbnail {
public:
    explicit CLayerThumbnailBase(cruiser* c) : source_(c) {}
    void SetCheckerPixels(short row, short count, short width, double step, UInt32* line) override;
    void CompositeLine(short row, short column, short count, UInt32* line) override;
    // The part of the row the layer covers: (layerRow, layerColumn) in its own pixels, spanCount
    // long, starting at lineIndex in line.
    virtual void CombineLayerData(short row, short column, short count, int layerRow,
                                  int layerColumn, int spanCount, int lineIndex, UInt32* line) = 0;

protected:
    cruiser* source_;
    std::vector<UInt32> span_;  // one span of the layer's own pixels
};

class CLayerThumbnail : public CLayerThumbnailBase {
public:
    using CLayerThumbnailBase::CLayerThumbnailBase;
    void CombineLayerData(short row, short column, short count, int layerRow, int layerColumn,
                          int spanCount, int lineIndex, UInt32* line) override;
};

class CShapeThumbnail : public CLayerThumbnailBase {
public:
    using CLayerThumbnailBase::CLayerThumbnailBase;
    void CombineLayerData(short row, short column, short count, int layerRow, int layerColumn,
                          int spanCount, int lineIndex, UInt32* line) override;
};

class CTextThumbnail : public CLayerThumbnailBase {
public:
    using CLayerThumbnailBase::CLayerThumbnailBase;
    void CombineLayerData(short row, short column, short count, int layerRow, int layerColumn,
                          int spanCount, int lineIndex, UInt32* line) override;
};

class CThumbnails {
public:
    CThumbnails();
    ~CThumbnails();
    CThumbnails(const CThumbnails&) = delete;
    CThumbnails& operator=(const CThumbnails&) = delete;

    // Null for no object and for groups; the canvas asked for as a layer gives its background.
    PixMapHandle Get(cruiser* layer, short size);
    PixMapHandle Get(layer_mask* mask, short size);
    PixMapHandle Get(user_mask* channel, short size);
    // The whole document composited.
    PixMapHandle Get(canvas* document, short size);

    CThumbnail* Retrieve(const void* object, short size) const;
    // The whole-document thumbnail of that size, or none; never builds.
    CThumbnail* RetrieveCombined(short size) const;
    // Takes ownership.
    void Cache(CThumbnail* thumbnail, const void* object, short size);
    // True when the object is not null and nothing of that size is cached for it (a cached
    // thumbnail whose picture failed counts as clean).
    bool IsDirty(const void* object, short size) const;
    void Dirty(const void* object);
    void DirtyCombined();
    void Empty();
    // Forgets the object altogether (it is being disposed).
    void Forget(const void* object) { objects_.erase(object); }

private:
    using Sizes = std::map<short, std::unique_ptr<CThumbnail>>;
    PixMapHandle build(const void* object, short size, CThumbnail* (*make)(void*));

    std::map<const void*, Sizes> objects_;
    Sizes combined_;
};

// A new container, null on failure.
CThumbnails* CreateThumbnailContainer();

// The changed flag's invalidation on the current document: the whole-document thumbnails, then
// the selected channel or layer mask, else the active layer and every selected layer at any
// depth (with their cached masked renderings), else the canvas.
void invalidate_changed_thumbnails();

// How the display shows a document's colours (its transfer tables and colour transform), applied
// to the rows of every thumbnail but those of masks; installed at start-up, unset none.
extern void (*thumbnail_display_rows)(canvas* document, UInt32* pixels, long count);

// Writes "Cache hit" and "Generating new thumbnail" to the debug log while set.
extern bool gDisplayThumbnailDebug;

// Fills the document services that the cache answers and installs the changed flag's
// invalidation.
void install_thumbnail_document_services(DocumentServices& s);
