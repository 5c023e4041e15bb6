// Dynamic layers: the suite through which plug-ins register dynamic-layer kinds and compute
// their layers, the render and invalidation protocol of lens layers, the holds that keep a
// layer's plug-in loaded, creation, duplication, commit to an image layer and revert, the
// packed record a document stores for each such layer, and the plug-ins' default settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/host/PluginInterface.h"
#include "platform/core/MacTypes.h"

struct BrushDefinition;

class canvas;
class cruiser;
class cruiser_group;
class cruiser_plugin;
class picture;
struct AI_plugin_instance;

// Lens layers that exist, and dynamic layers made so far (for their default names).
extern int lensCount;
extern int npfloaters;

// The suite, built on first use (21 calls in slot order); null when memory is short.
const ZVTPluginFloaterSuite* zvtFloaterInit();

AIErr zvtNewFloater(void* plugin_ref, void** out_layer, const char* name, int32_t flags, int16_t height,
                    int16_t width, void* pack_data);
AIErr zvtAddMenuItem(void* plugin_ref, const AddFloaterData* data, int32_t options);
AIErr zvtPack(void* layer, void* pack_data, const char* undo_name);
AIErr zvtRender(void* layer, const PFloaterPicture* picture);
AIErr zvtGetBaseFloaterRect(void* layer, const PFloaterRect* rect, PFloaterPicture* picture);
AIErr zvtSetSize(void* layer, const PFloaterRect* amounts);
uint8_t zvtCurrentFloaterIsMine(const unsigned char* identifier);
AIErr zvtInitUndo(const PFloaterControlUndo* undo);
AIErr zvtPicUndo(const PFloaterPictureUndo* undo, void** out);
AIErr zvtSetDefaults(const unsigned char* name, void* handle);
AIErr zvtGetDefaults(const unsigned char* name, void** out);

// 0 when the layer is a dynamic layer found in its own document's tree, else 'PARM'.
AIErr is_valid_pfloater(const void* layer);

// The requests to a layer's plug-in; each does nothing for a layer of another kind. The host's
// current instance is the same afterwards.
void pf_render(cruiser* layer, const Rect* rect);
void pf_update_rect(cruiser* layer, const Rect* changed, Rect* out);
short pf_resize(cruiser* layer, short a, short b, short c, short d);
void pf_options(cruiser* layer);
void pf_lock(cruiser* layer);
void pf_unlock(cruiser* layer);
void pf_private_undo(cruiser* layer, void* data, const Rect& rect, UInt8 flag, bool redo);
// Saves the tiles of rect (layer coordinates) of the operation's layer plane of that type (0
// colour, 3 wet) into the operation's copy before they change.
AIErr pf_tileundorect(void* operation, short layer_type, const Rect* rect);

// An area of the document changed (see DocumentServices::inval_back); the document defaults to
// the current one.
void inval_back(canvas* doc, cruiser* layer, Rect* area, bool redraw, bool include_layer);
// Renders the pending parts of the lens layers of p before drawing; rect grows by them.
void pf_update_lens(picture* p, Rect* rect, bool as_selected);

// The position (from 0) of the current kind in the dynamic-layers menu, or -1; whether it needs
// a selection. A pick in the menu makes its kind current.
bool cur_pfloater_needs_selection();
void set_current_pfloater(const AI_plugin_instance* kind);
// Whether a selected direct member of the group is a dynamic layer.
bool are_plugin_floaters(cruiser_group* group);

// Holds on a layer's plug-in: the first loads it, the last release unloads it.
void take_plugin_hold(AI_plugin_instance* kind);
void release_plugin_hold(AI_plugin_instance* kind);
// What the layer's destructor asks: its lens count and its hold go.
void release_plugin_floater(cruiser_plugin* layer);

cruiser_plugin* pf_allocate();
// The layer's own picture of that size, filled with 0xff000000 and shown as a new layer is.
bool make_plugin_floater_picture(cruiser_plugin* layer, short height, short width);
void make_plugin_floater_name(cruiser_plugin* layer, const char* name);
cruiser_plugin* pf_copy(cruiser_plugin* layer);
AI_plugin_instance* lookup_plugin_floater(const unsigned char* identifier);

// Replaces a dynamic layer by an image layer made from its own picture (from_layer) or its
// original; whether it did.
bool pf_to_floater(cruiser_plugin* layer, bool from_layer);
// The current layer back to its original picture, as one undo step.
bool pf_revert_to_original();

// The original of a layer whose kind keeps one but that came without it (a layer read from a
// file, whose original is not stored): an empty picture of the layer's size in its place. True
// when the layer has an original now.
bool pf_give_original(cruiser_plugin* layer);

// The packed record: 50 bytes of head (two bytes of the document writer, the kind's identifier
// zero-padded to 32 bytes, the plug-in flags, the interest rectangle, the pack data's length,
// all big-endian) and the pack data, then one zero byte.
constexpr size_t kPackedFloaterHead = 50;
std::vector<UInt8> pf_pack_save_obj(const cruiser_plugin* layer, UInt8 first, UInt8 second);
enum class unpack_result { kind_found, legacy_text, unknown_kind, damaged };
// Fills the layer's plug-in fields from a record of size bytes. Any stored length is checked
// against the record: a record cut short or claiming more than it holds is damaged, and the
// layer is left as it was.
unpack_result pf_unpack_save_obj(const UInt8* record, size_t size, cruiser_plugin* layer, UInt8* first,
                                 UInt8* second);

// Hands a brush variant's dynamic-layer settings to their kind's plug-in when the variant
// carries them (its behaviour flags hold 0x200): the kind named by the variant's identifier is
// sent its data. A length the variant's fields cannot hold sends nothing.
void pf_variant_load(const BrushDefinition& variant);

// The default-settings resources live in this file (a resource file reference); the settings
// file when unset.
void set_plugin_defaults_file(short file);

// The icons of the kinds as the layers palette lists them.
struct plugin_layer_icon {
    void* icon;  // as the plug-in gave it
    bool needs_selection;
    unsigned char name[64];  // Pascal string
    const AI_plugin_instance* kind;
    Handle picture;  // the icon's picture block in host order, owned; null when none was given
};
const std::vector<plugin_layer_icon>& plugin_layer_icons();
// The icon of a dynamic layer's kind, or null (another kind of layer, or a kind without one).
Handle plugin_layer_picture(cruiser* c);
