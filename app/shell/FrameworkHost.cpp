/*
 * Fills one table of callbacks with which the framework asks the shell for screens, folders,
 * category names, palette proxies and pictures, then installs it. The picture services are added
 * to the same table, so the install call has to come last.
 */
#include "app/shell/FrameworkHost.h"

#include "app/contents/ContentsManager.h"
#include "commands/legacy/NameTables.h"
#include "framework/FrameworkServices.h"
#include "palettes/classic/PaletteObjectProxy.h"
#include "window/display/Monitors.h"
#include "window/picture/PictureServices.h"

void install_framework_host_services() {
    Vexlo::Lumivar::Framework::FrameworkServices s{};
    s.main_screen = [](bool whole) { return Monitors::instance().getMain(whole); };
    s.dpi = [](int monitor) {
        // A negative monitor number is taken as monitor 0; cast to size_t unchanged, -1 would
        // become a huge index.
        return Monitors::instance().getDPI(size_t(monitor < 0 ? 0 : monitor));
    };
    s.base_unit = [] { return Monitors::instance().getBaseUnit(); };
    s.name_to_category = NameToCategory;
    s.layout_folder = [](FSRef* folder) {
        return ContentsManager::GetInstance().GetFSRef(kContentLayoutDomain, folder);
    };
    s.user_folder = [] { return ContentsManager::GetInstance().GetFolder(kContentUserDomain); };
    s.content_file_name = ContentsManager::GetDefaultFileName;
    s.make_palette_proxy = Vexlo::Lumivar::Framework::PaletteObjectProxy::make;
    add_picture_services(s);
    Vexlo::Lumivar::Framework::install_framework_services(&s);
}
