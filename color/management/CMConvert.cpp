/*
 * Collects the choices for converting a document to another profile and turns them into a
 * ConvertRequest. The constructor fills the record from the document and the CMSManager, the
 * dialog runs while that record is alive, and request() reads the values back afterwards. Nothing
 * here changes the document.
 */
#include "color/management/CMConvert.h"

#include "color/management/CMDocument.h"
#include "color/management/CMSettings.h"
#include "color/management/ColorProfiles.h"

ConvertDialogData::ConvertDialogData(const CMDocument& document)
    : current(cm_names::kConvertCurrent, std::wstring(), false),
      profiles(cm_names::kConvertList, {}, false),
      selected(cm_names::kConvert, std::wstring(), true),
      engines(cm_names::kConvertEngines, {}, false),
      engine(cm_names::kConvertEngine, std::wstring(), true),
      intent(cm_names::kConvertIntent, 0, true),
      flatten(cm_names::kConvertFlatten, true, true) {
    const std::wstring own = document.getCurrentProfile().getName();
    current = own.empty() ? cm_string(L"CM Convert Dialog", L"Unknown Profile") : own;
    LoadDSFromMap(CMSManager::instance().getRGBProfiles().entries(), profiles, selected);
    LoadDSFromMap(CMSManager::instance().getCMS(), engines, engine);
}

ConvertRequest ConvertDialogData::request() const {
    ConvertRequest r;
    const std::wstring name = selected.getValue();
    // With no name selected the path stays empty, which showConvertToProfileDialog reports as
    // false.
    if (!name.empty()) r.path = CMSManager::instance().getRGBProfiles().lookup(name);
    r.cmm = getCMMSignature(engine.getValue());
    r.intent = remapRenderingIntent(intent.getValue());
    r.flatten = flatten.getValue();
    return r;
}

bool showConvertToProfileDialog(const CMDocument& document, ConvertRequest& request) {
    ConvertDialogData record(document);
    if (!run_cm_dialog("CM Convert To Profile")) return false;
    // Cancelling leaves the caller's request untouched, but OK overwrites it even when the empty
    // path then makes the result false.
    request = record.request();
    return !request.path.empty();
}
