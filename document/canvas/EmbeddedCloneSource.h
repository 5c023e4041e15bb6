// A document's own source image. It is kept in the document as a hidden floating layer marked as
// the embedded source, so that it is saved and undone with the document; for cloning and the
// tracing paper a hidden document of the document's size mirrors it, in an invisible window of
// its own that is never shown, listed or asked to save. The parts that belong to the editing,
// window and cloning code are reached through services installed at start-up.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
class layer;
class picture;

struct EmbeddedSourceServices {
    // Every floating layer dropped onto the canvas, with undo.
    void (*drop_all)(canvas* doc) = nullptr;
    // The document's wet paint dried, when it has any.
    void (*dry_wet_paint)(canvas* doc) = nullptr;
    // A new image layer over the rectangle filled with fill, with undo; null when it cannot be
    // made.
    layer* (*create_layer)(canvas* doc, short left, short top, short width, short height, UInt32 fill) = nullptr;
    // The layer taken out of the document, with undo.
    void (*kill_layer)(canvas* doc, cruiser* layer) = nullptr;
    // The channel list and the layer list read the document again.
    void (*layers_changed)(canvas* doc) = nullptr;
    void (*tracing_paper_state)() = nullptr;
    void (*auto_painting_style)() = nullptr;
    void (*underpainting)() = nullptr;
    void (*update_void_dispatcher)(short category, bool now) = nullptr;
    // The hidden document of doc's size, filled with its paper colour, in its invisible window;
    // null when either cannot be made (nothing is left behind).
    canvas* (*make_hidden_document)(canvas* doc) = nullptr;
    // Closes the hidden document's window, and the document with it, without asking.
    void (*close_hidden_document)(canvas* source) = nullptr;
    picture* (*clone_source)() = nullptr;
    // Makes p the clone source, its points on the corners; null: no clone source.
    void (*set_clone_source)(picture* p) = nullptr;
    // The current pattern becomes the clone source; false when there is none.
    bool (*clone_from_pattern)() = nullptr;
    std::wstring (*text)(const std::wstring& table, const std::wstring& key) = nullptr;
    // Resamples a layer and what it holds by the factor, without undo; false when it could not.
    bool (*resize_layer)(layer* l, double scale) = nullptr;
    // The document filled with its paper colour through its selection, with undo; false when
    // it was not (the whole canvas is then filled here).
    bool (*fill_with_paper)(canvas* doc) = nullptr;
    // The document's name changed: its window title and the Window menu follow.
    void (*document_renamed)(canvas* doc) = nullptr;
};

void install_embedded_source_services(const EmbeddedSourceServices* services);  // null clears
const EmbeddedSourceServices& embedded_source_services();

// The document's first layer marked as the embedded source (groups are looked into), or null.
layer* find_embedded_source_layer(canvas* doc);
