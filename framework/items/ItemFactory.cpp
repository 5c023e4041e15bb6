/*
 * Builds trees of framework objects from XML layouts, using creators registered by element name. A
 * load goes through run, whose parser callbacks make an object at each start tag and finish it at
 * the matching end tag, with current_parent_ linking children to parents. Trees of a collecting
 * load stay in roots_, where notify reaches them until shutdown deletes them; other loads hand
 * their roots back to load or loadLocal. The parsing state belongs to the single factory, so run
 * saves and restores it around each file.
 */
#include "framework/items/ItemFactory.h"

#include <algorithm>
#include <cctype>
#include <tuple>
#include <utility>

#include "core/KVStringUTF8.h"
#include "core/files/KVFile.h"
#include "core/files/MacKVFile.h"
#include "framework/FrameworkServices.h"
#include "framework/items/OptionObjects.h"
#include "framework/objects/Object.h"
#include "framework/xml/XMLDocument.h"
#include "platform/system/Gestalt.h"
#include "platform/system/UserDefaults.h"

namespace Vexlo::Lumivar::Framework {

namespace {

ItemFactory* gFactory = nullptr;

// Registration runs during static initialisation, before any factory, and outlives it.
std::map<std::string, IObjectCreator*>& creators() {
    // A local static exists from the first call, so creators in other units can register whatever
    // the order in which units are initialised.
    static std::map<std::string, IObjectCreator*> map;
    return map;
}

// The option elements live here: a creator in a file of its own would not be linked in.
ObjectCreator<WindowDebugLines> gWindowDebugLines("window-debug-lines");
ObjectCreator<ButtonDebugLines> gButtonDebugLines("button-debug-lines");
ObjectCreator<GhostDebug> gGhostDebug("ghost-debug");
ObjectCreator<ThumbnailDebug> gThumbnailDebug("thumbnail-debug");
ObjectCreator<DontSaveDirtyDocuments> gDontSaveDirtyDocuments("dont-save-dirty-documents");
ObjectCreator<ReopenDocuments> gReopenDocuments("reopen-documents");
ObjectCreator<ClipboardWithAlphaTransparency> gClipboardAlpha("clipboard-alpha-transparency");

bool has_xml_extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    // The dot and three letters make four characters: in "Panel.XML" the dot is at 5 of 9, so the
    // name goes on to the comparison.
    if (dot == std::string::npos || name.size() - dot != 4) return false;
    std::string ext = name.substr(dot + 1);
    // The cast is needed because tolower is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "xml";
}

}  // namespace

ItemFactory* ItemFactory::instance() {
    // A call after finalize() makes a new factory with no roots; the registered creators are still
    // there.
    if (!gFactory) gFactory = new ItemFactory;
    return gFactory;
}

void ItemFactory::finalize() {
    delete gFactory;
    gFactory = nullptr;
}

ItemFactory::~ItemFactory() {
    for (IFrameworkObject* root : roots_) delete root;
}

void ItemFactory::registerObject(const std::string& name, IObjectCreator* creator) {
    // A later registration of the same name replaces the earlier one.
    creators()[name] = creator;
}

void ItemFactory::unregisterObject(const std::string& name, IObjectCreator* creator) {
    auto it = creators().find(name);
    // Erases only the creator's own entry, since another may have replaced it under this name.
    if (it != creators().end() && it->second == creator) creators().erase(it);
}

bool ItemFactory::isRegistered(const std::string& name) {
    const auto it = creators().find(name);
    return it != creators().end() && it->second;
}

IFrameworkObject* ItemFactory::createObject(const std::string& name, IFrameworkObject* parent) {
    const auto it = creators().find(name);
    return it == creators().end() || !it->second ? nullptr : it->second->create(parent);
}

IFrameworkObject* ItemFactory::createObject(const std::string& name, IFrameworkObject* parent,
                                            Attributes& attributes) {
    // Both conditions are tested before anything is constructed. An element they refuse returns
    // null, just as an unregistered name does.
    const std::string& os = attributes["os"];
    if (!os.empty() && !InterfaceOSMatches(os.c_str())) return nullptr;
    const std::string& key = attributes["enable-key"];
    if (!key.empty() && !GetUserDefaultBool(key)) return nullptr;
    IFrameworkObject* object = createObject(name, parent);
    if (!object) return nullptr;
    try {
        object->initializeAttributes(attributes);
    } catch (...) {
        // The object joined its parent when it was made; it must not stay there half made.
        if (parent) parent->removeChild(object);
        delete object;
        throw;
    }
    return object;
}

IFrameworkObject* ItemFactory::createObject(const char* name, const char** attributes) {
    Attributes map;
    XML::NodeAttributes::getAttributes(attributes, &map);
    IFrameworkObject* object = createObject(name, current_parent_, map);
    if (!object) return nullptr;
    // Without a parent the object is a root: a collecting load puts it with the factory's lasting
    // roots, any other load in the list that run hands back.
    if (!current_parent_) (collect_ ? roots_ : local_roots_).push_back(object);
    // Elements nested in this one become its children until its end tag moves current_parent_ back
    // up.
    current_parent_ = object;
    return object;
}

bool ItemFactory::load(const TKVStringUTF8& path, bool collect) {
    // Roots made before a parse failure stay in roots_ as well; the result only tells whether the
    // parse succeeded.
    if (collect) return run(path, true, nullptr, nullptr);
    // The objects of a load that keeps none go again at once.
    std::list<IFrameworkObject*> made;
    const bool ok = run(path, false, &made, nullptr);
    for (IFrameworkObject* root : made) delete root;
    return ok;
}

IFrameworkObject* ItemFactory::loadLocal(const TKVStringUTF8& path) {
    std::list<IFrameworkObject*> made;
    IFrameworkObject* last = nullptr;
    const bool ok = run(path, false, &made, &last);
    // The tree of the last object made is the caller's; nothing else of the file may stay.
    IFrameworkObject* top = last;
    while (top && top->getParentPtr()) top = top->getParentPtr();
    // With top null the loop below deletes every root, so a failed load returns nothing and leaves
    // nothing behind.
    if (!ok) top = nullptr;
    for (IFrameworkObject* root : made)
        if (root != top) delete root;
    return top;
}

bool ItemFactory::run(const TKVStringUTF8& path, bool collect, std::list<IFrameworkObject*>* made,
                      IFrameworkObject** last) {
    // An object made by this load may load a file of its own: the outer load goes on after it.
    auto outer = std::make_tuple(current_parent_, last_made_, collect_, inside_root_,
                                 std::move(open_), std::move(local_roots_));
    current_parent_ = nullptr;
    last_made_ = nullptr;
    collect_ = collect;
    inside_root_ = false;
    // The move above leaves the containers in an unspecified state, so they are emptied
    // explicitly. roots_ is not saved, because collected roots add up across loads.
    open_.clear();
    local_roots_.clear();
    const bool ok = XML::parseXML(nullptr, path, readXMLNodeStart, readXMLNodeEnd, this);
    // The results must be taken before the restore below overwrites them with the outer load's
    // state.
    if (made) *made = std::move(local_roots_);
    if (last) *last = last_made_;
    std::tie(current_parent_, last_made_, collect_, inside_root_, open_, local_roots_) =
        std::move(outer);
    return ok;
}

void ItemFactory::readXMLNodeStart(void* data, const char* name, const char** attributes) {
    auto* f = static_cast<ItemFactory*>(data);
    if (!f->inside_root_) {
        // Elements before the "lumivar-ui" element are skipped and push nothing; their end tags
        // find open_ empty and return.
        if (std::string(name) != "lumivar-ui") return;
        f->inside_root_ = true;
        // The root element makes no object, but its end tag pops an entry like any other, so it
        // needs a null one.
        f->open_.push_back(nullptr);
        return;
    }
    // The element is open (closing nothing at its end) until it has made its object.
    f->open_.push_back(nullptr);
    IFrameworkObject* object = f->createObject(name, attributes);
    // The null entry stays for an element without an object. Its children are still read and
    // attach to the nearest enclosing object, or become roots if there is none.
    if (!object) return;
    f->last_made_ = object;
    f->open_.back() = object;
    // preCreate and create run at the start tag, before any nested element is read; postCreate
    // waits for the end tag, when the nested objects have been made.
    object->preCreate();
    object->create();
}

void ItemFactory::readXMLNodeEnd(void* data, const char*) {
    auto* f = static_cast<ItemFactory*>(data);
    if (f->open_.empty()) return;
    IFrameworkObject* object = f->open_.back();
    f->open_.pop_back();
    // Only the object this element's own start tag made is closed here.
    if (!object) return;
    // A null parent here means that the next element starts a new root.
    f->current_parent_ = object->getParentPtr();
    object->postCreate();
}

void ItemFactory::initialize() {
    FSRef ref;
    TKVStringUTF8 folder;
    // Without a layout folder nothing is loaded, and the caller is not told.
    if (!layout_folder_ref(&ref) || !GetPathFromFSRef(folder, &ref)) return;
    std::string base(folder);
    if (base.empty()) return;
    if (base.back() != '/') base += '/';
    // The paths are gathered first and loaded once the iterator is gone, so object code run by a
    // load never works inside an open folder walk.
    std::vector<std::string> files;
    TKVFileIterator* it = TKVFileIterator::Create(folder, nullptr, false);
    if (!it) return;
    TKVFile* entry = nullptr;
    TKVFile::Create(&entry);
    if (entry) {
        for (it->First(entry); it->More(); it->Next(entry)) {
            TKVStringUTF8 name;
            entry->GetFileName(name);
            const std::string n(name);
            if (!entry->IsDirectory() && has_xml_extension(n)) files.push_back(base + n);
        }
        entry->Release();
    }
    delete it;
    // A file that fails keeps what it made and does not stop the others.
    for (const std::string& path : files) instance()->load(TKVStringUTF8(path.c_str()), true);
}

void ItemFactory::reinitialize() {
    // This adds to the roots already kept; they go only if shutdown() is called first. The message
    // is sent after the last file, so objects from all the files can hear it.
    initialize();
    instance()->notify("application-loaded");
}

void ItemFactory::shutdown() {
    ItemFactory* f = instance();
    // Moving the roots out first means that a notify made from a destructor walks an empty list
    // and not objects being deleted. Listeners and creators are kept.
    auto roots = std::move(f->roots_);
    f->roots_.clear();
    for (IFrameworkObject* root : roots) delete root;
}

void ItemFactory::notify(const std::string& message) {
    Attributes none;
    notify(message, none);
}

void ItemFactory::notify(const std::string& message, Attributes& arguments) {
    // Roots hear the message before the listeners do, and a root that is not an Object is passed
    // over. Listeners get the message without the arguments.
    for (IFrameworkObject* root : roots_)
        if (auto* object = dynamic_cast<Object*>(root)) object->notify(message, arguments);
    // A listener may remove itself while it hears the message.
    const auto listeners = listeners_;
    // The copy fixes who is called: a listener removed during this message may still hear it, and
    // one added now waits for the next.
    for (const auto& [id, listener] : listeners) listener(message);
}

int ItemFactory::addListener(Listener listener) {
    listeners_.emplace_back(next_id_, std::move(listener));
    // The counter is not turned back on removal, so an old id cannot come to remove a newer
    // listener.
    return next_id_++;
}

void ItemFactory::removeListener(int id) {
    // An unknown id matches nothing and leaves the list as it is.
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const auto& l) { return l.first == id; }),
                     listeners_.end());
}

}  // namespace Vexlo::Lumivar::Framework
