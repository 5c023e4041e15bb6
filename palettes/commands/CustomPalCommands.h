// The commands a custom palette's buttons carry: a brush variant, a material or a look chosen
// from its named library, a script played from its library, or a menu command run by name.
// Each is written as lines of text (class name, icon, name, display text, grid position, then
// its library, variant or command line) and read back by its class name. Main thread only.
#pragma once

#include <string>

#include "commands/objects/Command.h"
#include "platform/core/MacTypes.h"

struct palette_obj;
class CDropDownListControl;

namespace Vexlo::Lumivar::Commands {

// The longest texts the fields hold.
constexpr size_t kCommandNameLimit = 63, kCommandDisplayLimit = 255;

class CCustomPalCommand : public CCommand {
public:
    CCustomPalCommand() = default;
    CCustomPalCommand(const std::string& name, const std::string& display);
    ~CCustomPalCommand() override;
    CCustomPalCommand(const CCustomPalCommand&) = delete;
    CCustomPalCommand& operator=(const CCustomPalCommand&) = delete;

    void Serialize(std::ostream& out) const override;
    bool Deserialize(std::istream& in) override;
    virtual void AddToUpdateTable(palette_obj*) {}
    virtual void RemoveFromUpdateTable(palette_obj*) {}
    // The icon, fetched once from the selector's cell of the same key; none while there is none.
    virtual Handle GetIcon();
    virtual CDropDownListControl* getSelector() const { return nullptr; }

    const std::string& GetName() const { return name_; }
    const std::string& GetToolTip() const { return display_; }
    // False (nothing changed) for a text longer than its field.
    bool SetName(const std::string& name);
    bool SetToolTip(const std::string& display);
    // Takes the picture (owned from now on).
    void SetIcon(Handle icon);
    Handle icon() const { return icon_; }
    // A command whose texts did not fit their fields is refused by its makers.
    bool fits() const { return fits_; }

    short row = -1, column = -1, width = 0;

protected:
    bool fits_ = true;

private:
    Handle icon_ = nullptr;
    std::string name_, display_;
};

class CCustomPalLibCommand : public CCustomPalCommand {
public:
    CCustomPalLibCommand() = default;
    CCustomPalLibCommand(const std::string& library, const std::string& name, const std::string& display);
    void Serialize(std::ostream& out) const override;
    bool Deserialize(std::istream& in) override;
    const std::string& GetLibrary() const { return library_; }

private:
    std::string library_;
};

class CCmdSetBrush : public CCustomPalLibCommand {
public:
    CCmdSetBrush() = default;
    CCmdSetBrush(const std::string& library, const std::string& category, const std::string& display,
                 const std::string& variant);
    const char* GetCommandName() const override { return "Vexlo::Lumivar::Commands::CCmdSetBrush"; }
    void Execute() override;
    void Serialize(std::ostream& out) const override;
    bool Deserialize(std::istream& in) override;
    CDropDownListControl* getSelector() const override;
    const std::string& GetVariant() const { return variant_; }

private:
    std::string variant_;
};

// The six material kinds and the script kind share their shape; what differs is the library
// operations of their material (installed by its subsystem, see below).
enum class MaterialKind { Paper, Pattern, Gradient, Weave, Nozzle, Look, Script, Count };

template <MaterialKind K>
class CCmdSetMaterial : public CCustomPalLibCommand {
public:
    using CCustomPalLibCommand::CCustomPalLibCommand;
    const char* GetCommandName() const override;
    void Execute() override;
    CDropDownListControl* getSelector() const override;
    void AddToUpdateTable(palette_obj* object) override;
    void RemoveFromUpdateTable(palette_obj* object) override;
};
using CCmdSetPaper = CCmdSetMaterial<MaterialKind::Paper>;
using CCmdSetPattern = CCmdSetMaterial<MaterialKind::Pattern>;
using CCmdSetGrad = CCmdSetMaterial<MaterialKind::Gradient>;
using CCmdSetWeave = CCmdSetMaterial<MaterialKind::Weave>;
using CCmdSetNozzle = CCmdSetMaterial<MaterialKind::Nozzle>;
using CCmdSetBrushLook = CCmdSetMaterial<MaterialKind::Look>;
using CCmdDoScript = CCmdSetMaterial<MaterialKind::Script>;

class CCmdMenuCmd : public CCustomPalCommand {
public:
    CCmdMenuCmd() = default;
    CCmdMenuCmd(const std::string& name, const std::string& display, const std::string& command);
    const char* GetCommandName() const override { return "Vexlo::Lumivar::Commands::CCmdMenuCmd"; }
    void Execute() override;
    void Serialize(std::ostream& out) const override;
    bool Deserialize(std::istream& in) override;
    void AddToUpdateTable(palette_obj* object) override;
    void RemoveFromUpdateTable(palette_obj* object) override;
    const std::string& GetFunc() const { return command_; }

private:
    std::string command_;
};

// What a material's subsystem gives the commands of its kind; a kind whose operations are not
// installed (its library subsystem is not there) does nothing when run, as a missing library.
struct MaterialLibraryOps {
    // The file name of the library open now.
    std::string (*current_library)() = nullptr;
    // Opens the library file at the path; false when it cannot be opened.
    bool (*open_library)(const std::string& path) = nullptr;
    // The selector refreshed after an open.
    void (*refresh)() = nullptr;
    std::string (*current_item)() = nullptr;
    // Selects the item by its key (the script kind plays it); false when there is none.
    bool (*select)(const std::string& key) = nullptr;
    // The change recorded for scripts (none: not recorded).
    void (*record)(const std::string& library, const std::string& key) = nullptr;
    // The selector whose cells give the icons.
    CDropDownListControl* (*selector)() = nullptr;
    // The file name extensions its libraries have (lower case, with the dot).
    const char* const* extensions = nullptr;
};
void install_material_library_ops(MaterialKind kind, const MaterialLibraryOps* ops);
const MaterialLibraryOps* material_library_ops(MaterialKind kind);

// Where a library of that name lies: the first file of the name (and one of the extensions,
// when any are given) in the application's folder tree, searched folder by folder, at most 199
// subfolders a folder, then likewise in the user content folder's tree; else that name in the
// user content folder. A name that is no plain file name gives an empty path. The user's cancel
// (test_abort) is asked before each entry of the search; when the user cancels, the search stops
// with that name in the user content folder. The folders and the cancel are installed at start-up.
std::string find_library_file(const std::string& name, const char* const* extensions);
void install_library_folders(std::string (*application_folder)(), std::string (*user_folder)(),
                             bool (*test_abort)() = nullptr);

// What the brush kind runs, installed at start-up (the brush selection and the tool).
struct BrushCommandOps {
    bool (*address)(const std::string& library, const std::string& category, const std::string& variant) = nullptr;
    void (*brush_tool)() = nullptr;
    // The variant selector's selected key and display name; false without one.
    bool (*selected_variant)(std::string& key, std::string& display) = nullptr;
    CDropDownListControl* (*selector)() = nullptr;
};
void install_brush_command_ops(const BrushCommandOps* ops);

}  // namespace Vexlo::Lumivar::Commands
