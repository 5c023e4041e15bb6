// Brush plug-ins: the brushes they register through the brush suite, the one whose variant is
// current (kept locked while it is), the data a plug-in keeps in brush variants, and the stroke
// loop a plug-in drives with procedures of its own.
#pragma once

#include <cstdint>

#include "brushes/engine/BrushSuite.h"
#include "plugins/host/PluginInterface.h"

struct AI_plugin_instance;
struct BrushDefinition;

// The brush instance of the current variant, or null.
extern AI_plugin_instance* plugin_brush_pcp;

// The suite on first use (the engine fills its slots); null when memory is short.
const AIBrushSuite* zvtBrushInit();
AIErr add_brush(void* plugin_ref, const AddBrushData* data);
AIErr zvtSetBrushEnables(void* brush, int32_t enables);

// The first brush whose identifier (a Pascal string) is this one exactly, or null.
AI_plugin_instance* lookup_plugin_brush(const unsigned char* identifier);
bool plugin_brush_is_loaded(const unsigned char* identifier);
// The active brush from the current variant's method or stroke type; one unlock of the old and
// one lock of the new plug-in when it changes.
void update_plugin_brushes();
bool plugin_brush_is_active();
bool plugin_brush_has_options();
// The update category of the brush controls' Options button, enabled while the active brush
// has options.
constexpr short kPluginBrushOptionsCategory = 495;
bool plugin_brush_options();
// The current variant's method becomes the method brush of the identifier; false when there is
// none.
bool set_plugin_brush_by_identifier(const unsigned char* identifier);
// The variant's stroke type or method becomes the brush's number, by what the variant uses now.
bool set_brush_type(const unsigned char* identifier, BrushDefinition* variant);
bool plugin_brush_is_used(const BrushDefinition* variant);
void plugin_brush_variant_save(BrushDefinition* variant);
void plugin_brush_variant_load(const BrushDefinition* variant);

// The stroke loop: the event's press, then every accepted sample smoothed and handed on in
// document coordinates, then the end. 0, 'DOC?' or 'STOP'.
AIErr track(const void* event, void* document, TrackFirstPointProc first, TrackNextPointProc next,
            TrackEndProc end);

// What the stroke loop needs of the program, installed at start-up. Null samples: the point
// spooler's. Null others: a document counts as having no edit area, points stay where they are,
// the host brush is ready and its procedures are the stroke drawing's.
struct plugin_brush_services {
    // Makes the document's edit area the current port; false when it has none.
    bool (*enter_document)(void* document) = nullptr;
    // A window point (16.16, from the window's origin) of the document made a document point.
    void (*to_document)(void* document, BrushSavePnt* point) = nullptr;
    // The checks the host's own brush passes before it paints (alerts included).
    bool (*host_brush_ready)() = nullptr;
    // The engine's procedures for the current brush.
    void (*choose_procedures)() = nullptr;
    // The pen's samples: the press (window position and ticks), whether the stroke goes on, the
    // next sample (false when there is none now) and the release.
    void (*samples_down)(Point where, uint32_t when) = nullptr;
    bool (*samples_go_on)() = nullptr;
    bool (*next_sample)(BrushSavePnt* point) = nullptr;
    void (*samples_up)() = nullptr;
    // The dynamic layer being painted, and its unlock after a stroke that locked it.
    void* (*painted_dynamic_layer)() = nullptr;
    void (*unlock_dynamic_layer)(void* layer) = nullptr;
};
plugin_brush_services& brush_plugin_services();

// Set by the dynamic-layer code while a stroke paints on a dynamic layer (with the brush
// tool's plugin_floater_locked).
extern bool plugin_floater_base_draw;

// Installs the brush query and the loaded-brush hook of the brush library (start-up).
void install_plugin_brush_hooks();
