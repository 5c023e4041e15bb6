/*
 * Gives the brush code its alert, string and XML routines and the mask coding functions, in two
 * tables that are static because they are passed on by address.
 */
#include "app/shell/BrushServices.h"

#include "app/shell/Alerts.h"
#include "brushes/BrushFileServices.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "editing/fill/TransparencyMask.h"
#include "framework/XMLFileReading.h"
#include "platform/ui/Dialogs.h"

void install_brush_services() {
    static const BrushFileServices services{GetIndexString, ParamText, stop_alrt, get_XML_buffer};
    install_brush_file_services(&services);
    static const TransparencyCoding coding{trans_mask_decode, trans_mask_load, trans_mask_store};
    install_transparency_coding(&coding);
}
