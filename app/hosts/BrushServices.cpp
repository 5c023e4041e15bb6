/*
 * Supplies the brush code with alerts, XML reading, transparency mask coding and the refresh after
 * a dab capture, and owns the brush resource file. The service tables are installed once and stay
 * in static storage. The resource file is opened on request, and gBrushResources is null until
 * that succeeds; brush_resource_file reads its number through that pointer, so
 * open_brush_resources has to come first.
 */
#include "app/hosts/BrushServices.h"

#include <memory>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "brushes/BrushFileServices.h"
#include "brushes/library/CaptureDab.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "core/files/KVFile.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/resources/KVResourceFile.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/TransparencyMask.h"
#include "framework/XMLFileReading.h"
#include "palettes/classic/ClassicPalettes.h"
#include "platform/ui/Dialogs.h"
#include "tools/selector/Tool.h"
#include "tools/selector/ToolSelector.h"

namespace {

constexpr short kDabTypeCategory = 155, kDabPreviewCategory = 23;
// The bristle controls, enabled for static bristles (dab type 2) alone.
constexpr short kBristleCategories[] = {5, 6, 8, 9};

// Brings the palettes in line with a newly captured dab of the given type: the type control, the
// bristle controls and then the preview.
void captured_dab_shown(short type) {
    update_short_dispatcher(kDabTypeCategory, type, false);
    for (short category : kBristleCategories)
        enable_disable_objects_in_updt_cat(type == 2, category, false);
    update_void_dispatcher(kDabPreviewCategory, false);
    canvas* doc = canvas::main_buffer;
    Vexlo::Lumivar::Tools::CTool* tool = Vexlo::Lumivar::Tools::CToolSelector::GetCurrentTool();
    // The current tool's ghost is erased from the front document, which needs a document, its edit
    // area and a tool; with one of them absent there is nothing to erase.
    if (doc && doc->edit_area && tool) tool->EraseGhost(doc->edit_area, true);
}

}  // namespace

void install_brush_services() {
    static const BrushFileServices services{get_index_pstring, ParamText, stop_alrt, get_XML_buffer};
    install_brush_file_services(&services);
    static const TransparencyCoding coding{trans_mask_decode, trans_mask_load, trans_mask_store};
    install_transparency_coding(&coding);
    static const CaptureDabHooks capture{captured_dab_shown};
    install_capture_dab_hooks(&capture);
    install_operation("capture_penpic", capture_penpic);
    install_capture_dab_script();
}

// Made after the first resource file, so that it goes before the resource files' registry at
// exit.
std::unique_ptr<TKVResourceFile>* gBrushResources = nullptr;

bool open_brush_resources() {
    // A repeated call keeps the file already open.
    if (gBrushResources && *gBrushResources) return true;
    TKVCountedPtr<TKVFile> file;
    TKVFile::Create(&file);
    const std::string path = ContentsManager::GetInstance().GetInstallFolder() +
                             "/brushes/Speckles.rsrc";
    file->SetWithFullPathName(TKVStringUTF8(path), false);
    auto resources = std::make_unique<TKVResourceFile>(file, false, false);
    // A failed open leaves gBrushResources null and destroys the local object, so a later call
    // tries again.
    if (!resources->IsValid()) return false;
    // Closed at exit before the registry of resource files is let go.
    static struct Kept {
        std::unique_ptr<TKVResourceFile> file;
        // The file is reset by hand because a member is otherwise destroyed only after the
        // destructor's body, which would be after ShutDown.
        ~Kept() {
            file.reset();
            TKVResourceFile::ShutDown();
        }
    } kept;
    kept.file = std::move(resources);
    gBrushResources = &kept.file;
    return true;
}

// The number is narrowed to short, the type in which -1 marks no file.
short brush_resource_file() {
    return gBrushResources && *gBrushResources ? short((*gBrushResources)->GetRegistryIndex())
                                               : short(-1);
}
