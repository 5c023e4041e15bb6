/*
 * Saves, restores and runs the commands behind custom palette buttons, and finds the library files
 * they name. Each class writes its base class's lines first and then its own, and reads them back
 * in the same order, so that order is the saved format. Running a brush or material command goes
 * through function tables installed beforehand and kept here as shared pointers. A material
 * command opens its library through find_library_file when another one is current, then selects
 * its item, while a menu command passes its name to the function dispatcher. Objects added to the
 * update tables are taken out again by the same command.
 */
#include "palettes/commands/CustomPalCommands.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <istream>
#include <ostream>
#include <system_error>
#include <vector>

#include "commands/legacy/FunctionDispatcher.h"
#include "commands/table/CommandTable.h"
#include "commands/update/MenuUpdateTable.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"

namespace Vexlo::Lumivar::Commands {

namespace {

// The classic update category that script buttons follow ("Script Playing").
constexpr short kScriptPlayingCategory = 288;

// One entry for each kind, indexed by MaterialKind. These tables are kept as pointers and not
// copied, so whatever is installed must outlive the commands that use it.
const MaterialLibraryOps* g_materials[size_t(MaterialKind::Count)] = {};
const BrushCommandOps* g_brush = nullptr;
std::string (*g_application_folder)() = nullptr;
std::string (*g_user_folder)() = nullptr;
bool (*g_search_abort)() = nullptr;

// A Pascal copy of a text (cut to 255).
struct Pascal {
    explicit Pascal(const std::string& s) {
        // The first byte is the length and no zero follows the text: 5 characters give bytes[0] =
        // 5, and 300 give 255 with the last 45 dropped. Bytes past the length are left unset, so
        // readers must go by bytes[0].
        bytes[0] = UInt8(std::min<size_t>(s.size(), 255));
        std::memcpy(bytes + 1, s.data(), bytes[0]);
    }
    Str255 bytes;
};

// The icon text: "No Icon" leaves none; a damaged picture fails the stream.
bool read_icon(std::istream& in, Handle& icon) {
    icon = nullptr;
    const std::streampos start = in.tellg();
    std::string line;
    if (!read_command_line(in, line, 255)) return false;
    if (line == "No Icon") return true;
    // Going back to the start needs a stream that can report its position; on one that cannot,
    // only "No Icon" is readable.
    if (line != "Has Icon" || start == std::streampos(-1)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    // The line was read only to tell the two cases apart. The stream goes back to its start so
    // that deserialize_pic reads the "Has Icon" line itself, and the state is cleared first
    // because reaching the end of the data while reading that line would otherwise linger.
    in.clear();
    in.seekg(start);
    icon = deserialize_pic(in);
    if (!icon) in.setstate(std::ios::failbit);
    return icon != nullptr;
}

// The lines a library kind writes after the grid position.
void write_line(std::ostream& out, const std::string& text) { out << text << '\r'; }

// A text longer than its field refuses the command rather than being cut to another name.
bool read_field(std::istream& in, std::string& out, size_t limit) {
    // With a limit of 63, a line of 70 characters is read and then refused. The text may already
    // be in out by then, so out counts only when the result is true.
    return read_command_line(in, out, 255) && out.size() <= limit;
}

bool has_extension(const std::filesystem::path& p, const char* const* extensions) {
    // A null or empty list accepts every file. Otherwise the list must end with a null pointer,
    // which is what stops the loop below.
    if (!extensions || !*extensions) return true;
    std::string ext = p.extension().string();
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can be. Only the file's extension is lowered, so the list entries must be lower case
    // already.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* const* e = extensions; *e; ++e)
        if (ext == *e) return true;
    return false;
}

// Indexed by MaterialKind, so the order must follow the enum; the assertion below checks only the
// number of entries. The names are part of saved palettes, and changing one leaves older palettes
// with a name that no longer matches.
constexpr const char* kMaterialClassNames[] = {
    "Vexlo::Lumivar::Commands::CCmdSetPaper",   "Vexlo::Lumivar::Commands::CCmdSetPattern",
    "Vexlo::Lumivar::Commands::CCmdSetGrad",    "Vexlo::Lumivar::Commands::CCmdSetWeave",
    "Vexlo::Lumivar::Commands::CCmdSetNozzle",  "Vexlo::Lumivar::Commands::CCmdSetBrushLook",
    "Vexlo::Lumivar::Commands::CCmdDoScript",
};
static_assert(sizeof kMaterialClassNames / sizeof kMaterialClassNames[0] == size_t(MaterialKind::Count));

}  // namespace

// ---- the custom-palette command

CCustomPalCommand::CCustomPalCommand(const std::string& name, const std::string& display) {
    // A name of 64 characters fails SetName, so the display text is not tried and both stay empty.
    // Derived constructors only ever clear fits_, so a single text that is too long marks the
    // whole command.
    fits_ = SetName(name) && SetToolTip(display);
}

// The command owns its picture, which is why copying is deleted in the class: two copies would
// dispose the same handle.
CCustomPalCommand::~CCustomPalCommand() { dispose_pic(icon_); }

bool CCustomPalCommand::SetName(const std::string& name) {
    if (name.size() > kCommandNameLimit) return false;
    name_ = name;
    return true;
}

bool CCustomPalCommand::SetToolTip(const std::string& display) {
    if (display.size() > kCommandDisplayLimit) return false;
    display_ = display;
    return true;
}

void CCustomPalCommand::SetIcon(Handle icon) {
    // Setting the handle already held must do nothing, or the picture would be disposed and then
    // kept.
    if (icon == icon_) return;
    dispose_pic(icon_);
    icon_ = icon;
}

Handle CCustomPalCommand::GetIcon() {
    if (icon_) return icon_;
    CDropDownListControl* selector = getSelector();
    if (!selector) return nullptr;
    for (unsigned long i = 0; i < selector->GetCellCount(); ++i) {
        ConstStringPtr key = selector->GetKey(i);
        // Keys are Pascal strings, so the length byte is compared before the characters; "Oil"
        // does not match a key "Oil Paper".
        if (key[0] != name_.size() || std::memcmp(key + 1, name_.data(), name_.size()) != 0) continue;
        // The cell's picture belongs to the selector, and this command disposes its own, hence the
        // duplicate. When the matching cell has no picture, icon_ stays null and the next call
        // looks again.
        if (Handle cell = selector->GetIcon(i)) icon_ = duplicate_pic(cell);
        return icon_;
    }
    return nullptr;
}

void CCustomPalCommand::Serialize(std::ostream& out) const {
    CCommand::Serialize(out);
    serialize_pic(icon_, out);
    write_line(out, name_);
    write_line(out, display_);
    // Column comes before row: column 3, row 1, width 2 is written as 3*1*2. Deserialize expects
    // this order.
    out << column << '*' << row << '*' << width << '\r';
}

bool CCustomPalCommand::Deserialize(std::istream& in) {
    if (!CCommand::Deserialize(in)) return false;
    Handle icon = nullptr;
    if (!read_icon(in, icon)) return false;
    SetIcon(icon);
    std::string name, display, position;
    if (!read_field(in, name, kCommandNameLimit) || !read_field(in, display, kCommandDisplayLimit) ||
        !read_command_line(in, position, 255))
        return false;
    short c = 0, r = 0, w = 0;
    char tail = 0;
    // The extra %c catches trailing text. "3*1*2" converts three values and passes, "3*1*2x"
    // converts four and "3*1" only two, and both are refused. Texts and position are assigned only
    // after this check.
    if (std::sscanf(position.c_str(), "%hd*%hd*%hd%c", &c, &r, &w, &tail) != 3) return false;
    name_ = name;
    display_ = display;
    column = c;
    row = r;
    width = w;
    return true;
}

// ---- library kinds

CCustomPalLibCommand::CCustomPalLibCommand(const std::string& library, const std::string& name,
                                           const std::string& display)
    : CCustomPalCommand(name, display) {
    if (library.size() > kCommandNameLimit) fits_ = false;
    else library_ = library;
}

// The library follows the grid position, and a brush adds its variant after that. Lines carry no
// labels, so a new one must be added at the same place in both Serialize and Deserialize.
void CCustomPalLibCommand::Serialize(std::ostream& out) const {
    CCustomPalCommand::Serialize(out);
    write_line(out, library_);
}

bool CCustomPalLibCommand::Deserialize(std::istream& in) {
    return CCustomPalCommand::Deserialize(in) && read_field(in, library_, kCommandNameLimit);
}

CCmdSetBrush::CCmdSetBrush(const std::string& library, const std::string& category, const std::string& display,
                           const std::string& variant)
    : CCustomPalLibCommand(library, category, display) {
    if (variant.size() > kCommandDisplayLimit) fits_ = false;
    else variant_ = variant;
}

void CCmdSetBrush::Serialize(std::ostream& out) const {
    CCustomPalLibCommand::Serialize(out);
    write_line(out, variant_);
}

bool CCmdSetBrush::Deserialize(std::istream& in) {
    return CCustomPalLibCommand::Deserialize(in) && read_command_line(in, variant_, 255);
}

CDropDownListControl* CCmdSetBrush::getSelector() const { return g_brush && g_brush->selector ? g_brush->selector() : nullptr; }

void CCmdSetBrush::Execute() {
    // For a brush, the inherited name holds the category. If the brush cannot be addressed,
    // neither the tool nor the stored variant changes.
    if (!g_brush || !g_brush->address || !g_brush->address(GetLibrary(), GetName(), variant_)) return;
    if (g_brush->brush_tool) g_brush->brush_tool();
    // From now on the command names the variant chosen, not whichever the category offers.
    std::string key, display;
    // Asked only after address has succeeded, so the selector reflects the new brush. A command
    // with an empty variant thus takes one on its first successful run and addresses that same one
    // on later runs.
    if (variant_.empty() && g_brush->selected_variant && g_brush->selected_variant(key, display) &&
        key.size() <= kCommandDisplayLimit) {
        variant_ = key;
        SetToolTip(display);
    }
}

template <MaterialKind K>
const char* CCmdSetMaterial<K>::GetCommandName() const {
    return kMaterialClassNames[size_t(K)];
}

template <MaterialKind K>
CDropDownListControl* CCmdSetMaterial<K>::getSelector() const {
    const MaterialLibraryOps* ops = material_library_ops(K);
    return ops && ops->selector ? ops->selector() : nullptr;
}

template <MaterialKind K>
void CCmdSetMaterial<K>::Execute() {
    const MaterialLibraryOps* ops = material_library_ops(K);
    if (!ops || !ops->select) return;
    // Without a current_library function the library is looked up and opened on each run.
    if (!ops->current_library || ops->current_library() != GetLibrary()) {
        const std::string path = find_library_file(GetLibrary(), ops->extensions);
        const bool opened = !path.empty() && ops->open_library && ops->open_library(path);
        // A script library that cannot be opened still lets a script of the open one play.
        if (!opened && K != MaterialKind::Script) return;
        if (opened && ops->refresh) ops->refresh();
    }
    // Asked after any open, so the item is compared within the right library. An item already
    // current is neither selected nor recorded again, but a script is run each time, since
    // selecting it is what plays it.
    if (K != MaterialKind::Script && ops->current_item && ops->current_item() == GetName()) return;
    if (!ops->select(GetName())) return;
    if (ops->record) ops->record(GetLibrary(), GetName());
}

template <MaterialKind K>
void CCmdSetMaterial<K>::AddToUpdateTable(palette_obj* object) {
    // Only the script kind registers. An object added twice is called twice, so each add needs its
    // own remove.
    if (K == MaterialKind::Script && object) update_table_manager(true, kScriptPlayingCategory, object);
}

template <MaterialKind K>
void CCmdSetMaterial<K>::RemoveFromUpdateTable(palette_obj* object) {
    if (K == MaterialKind::Script && object) update_table_manager(false, kScriptPlayingCategory, object);
}

// The member definitions are in this file alone, so other files can link only to the kinds
// instantiated here. A new kind needs a line here, a class name in the table above and a registrar
// below.
template class CCmdSetMaterial<MaterialKind::Paper>;
template class CCmdSetMaterial<MaterialKind::Pattern>;
template class CCmdSetMaterial<MaterialKind::Gradient>;
template class CCmdSetMaterial<MaterialKind::Weave>;
template class CCmdSetMaterial<MaterialKind::Nozzle>;
template class CCmdSetMaterial<MaterialKind::Look>;
template class CCmdSetMaterial<MaterialKind::Script>;

// ---- menu commands

CCmdMenuCmd::CCmdMenuCmd(const std::string& name, const std::string& display, const std::string& command)
    : CCustomPalCommand(name, display) {
    if (command.size() > kCommandNameLimit) fits_ = false;
    else command_ = current_command_name(command);
}

void CCmdMenuCmd::Serialize(std::ostream& out) const {
    CCustomPalCommand::Serialize(out);
    write_line(out, command_);
}

// A palette saved before its command was renamed runs, and follows, the command's name now.
bool CCmdMenuCmd::Deserialize(std::istream& in) {
    if (!CCustomPalCommand::Deserialize(in) || !read_field(in, command_, kCommandNameLimit))
        return false;
    command_ = current_command_name(command_);
    return true;
}

// The command name is what the command table knows; the label would run nothing.
void CCmdMenuCmd::Execute() { function_dispatcher(Pascal(command_).bytes, nullptr, 0, 0); }

// The object goes into two tables, the one for menu commands and the one for update categories,
// both under the command's name. RemoveFromUpdateTable looks the name up afresh, so command_ must
// not change in between, for example through Deserialize.
void CCmdMenuCmd::AddToUpdateTable(palette_obj* object) {
    if (!object) return;
    const Pascal name(command_);
    menu_update_table_manager(menu_updt_insert, nullptr, 0, object, name.bytes, nullptr);
    update_table_manager(true, name.bytes, object);
}

void CCmdMenuCmd::RemoveFromUpdateTable(palette_obj* object) {
    if (!object) return;
    const Pascal name(command_);
    menu_update_table_manager(menu_updt_remove, nullptr, 0, object, name.bytes, nullptr);
    update_table_manager(false, name.bytes, object);
}

// ---- installed operations

void install_material_library_ops(MaterialKind kind, const MaterialLibraryOps* ops) {
    if (kind < MaterialKind::Count) g_materials[size_t(kind)] = ops;
}
const MaterialLibraryOps* material_library_ops(MaterialKind kind) {
    return kind < MaterialKind::Count ? g_materials[size_t(kind)] : nullptr;
}
void install_brush_command_ops(const BrushCommandOps* ops) { g_brush = ops; }
void install_library_folders(std::string (*application_folder)(), std::string (*user_folder)(),
                             bool (*test_abort)()) {
    // All three are replaced together; a call without test_abort also clears a cancel test
    // installed earlier.
    g_application_folder = application_folder;
    g_user_folder = user_folder;
    g_search_abort = test_abort;
}

namespace {

// The first file of the name (and one of the extensions) in the folder's tree, searched folder
// by folder, at most 199 subfolders a folder; empty when there is none. The user's cancel is
// asked before each entry: a search of a large tree stops when the user asks (aborted is set).
std::string find_in_tree(const std::filesystem::path& root, const std::string& name, const char* const* extensions,
                         bool& aborted) {
    namespace fs = std::filesystem;
    std::deque<fs::path> folders{root};
    std::error_code ec;
    while (!folders.empty()) {
        const fs::path folder = folders.front();
        folders.pop_front();
        std::vector<fs::path> below;
        // A folder that cannot be read ends only its own loop, and the search goes on with the
        // next one.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (g_search_abort && g_search_abort()) {
                aborted = true;
                return std::string();
            }
            const fs::path p = it->path();
            // Links are not followed: a loop of them would search for ever.
            if (it->is_directory(ec) && !it->is_symlink(ec)) {
                // Subfolders past the 199th are not searched, though files in the same folder are
                // still compared.
                if (below.size() < 199) below.push_back(p);
            } else if (p.filename() == name && has_extension(p, extensions)) {
                return p.string();
            }
        }
        ec.clear();
        // Subfolders go to the front of the queue, so a branch is finished before its neighbour
        // begins. With folders A and B in the root and A1 in A, the order is root, A, A1, B, and a
        // file directly in a folder wins over one deeper in it.
        folders.insert(folders.begin(), below.begin(), below.end());
    }
    return std::string();
}

}  // namespace

// The user's own libraries lie in the kinds' folders below the user folder, so its tree is
// searched too before the name is taken as the user folder's own.
std::string find_library_file(const std::string& name, const char* const* extensions) {
    namespace fs = std::filesystem;
    // A name from a palette file that would lead out of the folders names no file.
    if (!name.empty() && (fs::path(name).filename() != fs::path(name) || name == "." || name == ".."))
        return std::string();
    const fs::path user = g_user_folder ? fs::path(g_user_folder()) : fs::path();
    // With no user folder installed this is the bare name, a relative path.
    const std::string fallback = user / name;
    if (name.empty()) return fallback;
    bool aborted = false;
    std::string found =
        g_application_folder ? find_in_tree(g_application_folder(), name, extensions, aborted) : std::string();
    // A cancel during the first search skips this one as well. An empty user folder is skipped
    // because there is no tree to walk.
    if (found.empty() && !aborted && !user.empty()) found = find_in_tree(user, name, extensions, aborted);
    // The fallback may name a file that does not exist, so a path returned here is no proof of a
    // library; callers learn that when they open it.
    return found.empty() ? fallback : found;
}

// ---- the registry, filled in the classes' order

namespace {
const CCommandRegistrar<CCmdSetBrush> cmdRegCCmdSetBrush;
const CCommandRegistrar<CCmdSetPaper> cmdRegCCmdSetPaper;
const CCommandRegistrar<CCmdSetPattern> cmdRegCCmdSetPattern;
const CCommandRegistrar<CCmdSetGrad> cmdRegCCmdSetGrad;
const CCommandRegistrar<CCmdSetWeave> cmdRegCCmdSetWeave;
const CCommandRegistrar<CCmdSetNozzle> cmdRegCCmdSetNozzle;
const CCommandRegistrar<CCmdSetBrushLook> cmdRegCCmdSetBrushLook;
const CCommandRegistrar<CCmdDoScript> cmdRegCCmdDoScript;
const CCommandRegistrar<CCmdMenuCmd> cmdRegCCmdMenuCmd;
}  // namespace

}  // namespace Vexlo::Lumivar::Commands
