// The layers palette's options: the "current-merge-mode" data source through which a framework
// control picks the current layer's composite method by name; the layer-options command (name,
// position and composite method) and its script command; the option dialogs of image layers and
// groups, watercolour layers and liquid-ink layers, each confirmed as one undo step and recorded;
// the document information dialog; and a layer's or group's transparency as the selection.
#pragma once

#include <string>

#include "core/KVStringUTF8.h"
#include "framework/data/DataSource.h"
#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
struct session_channel;
struct token_header;

namespace Vexlo::Lumivar::Framework {

class MergeModeDataSource : public IDataListener {
public:
    MergeModeDataSource();
    ~MergeModeDataSource() override;
    // The named method shown in the palette and applied to the current layer with undo.
    void onSourceChanged(const IDataSource* source) override;
    // The method's name into the source (methods without a name give "alg_opacity").
    static void setMergeMode(short method);
    DataSource<std::wstring>& source() { return mSource; }

private:
    DataSource<std::wstring> mSource;
};

}  // namespace Vexlo::Lumivar::Framework

// The composite method of a merge-mode name; an unknown name gives 0.
short merge_mode_method(const std::wstring& name);
const wchar_t* merge_mode_name(short method);

// Renames item, moves it (a group with its members) by left and top and, for image, watercolour
// and liquid-ink layers, sets the method; the list is redrawn and the document marked changed.
void change_float_item(cruiser* item, const TKVStringUTF8& name, short top, short left, short method);
// Token 91: the deltas, the method and the name.
void rec_float_name(const unsigned char* name, short delta_top, short delta_left, short method);
bool proc_float_name(short mode, session_channel* c, token_header* h, char** text, bool alternate);

// The options dialog of the layer's kind; true when confirmed (applied as one undo step and
// recorded). Nothing for a null layer or when the dialog cannot be made.
bool do_floater_options(cruiser* layer);
bool do_water_color_layer_options(cruiser* layer);
bool do_liquid_ink_layer_options(cruiser* layer);

// The document information dialog: its note and its option (bit 0x800 of its flags).
void get_picture_info();
constexpr UInt32 kDocumentInfoOption = 0x800;

// The selected layers' merged transparency (or the item's, with at most one selected) into the
// selection with mask operation 0 replace, 1 add, 2 subtract, 3 intersect; false when there is
// nothing to load.
bool select_layer_or_group_transparency(canvas* document, cruiser* item, short operation);

void install_layer_option_scripts();
void install_layer_option_operations();
