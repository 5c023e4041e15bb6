// The factory of the framework's interface objects. Each control class registers a creator under
// its layout element name; the factory reads every layout file of the layout folder at start-up,
// makes one object per element, nests them as the elements nest and keeps the top-level ones
// (the roots), to which it sends broadcast messages. Dialogs load a file of their own without
// its objects becoming roots.
//
// A layout file's document element is "lumivar-ui"; every element inside it names a creator, its
// attributes configure the object and its children become the object's children. "os" and
// "enable-key" can refuse an element: its children then join the enclosing object.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "framework/objects/FrameworkObject.h"

class TKVStringUTF8;

namespace Vexlo::Lumivar::Framework {

class IObjectCreator {
public:
    virtual ~IObjectCreator() = default;
    virtual IFrameworkObject* create(IFrameworkObject* parent) = 0;
};

class ItemFactory {
public:
    using Attributes = IFrameworkObject::Attributes;
    using Listener = std::function<void(const std::string& message)>;

    static ItemFactory* instance();
    // Destroys the factory and its roots; the creators stay registered.
    static void finalize();

    // Enters the creator (not owned) under the name, in place of an earlier one.
    static void registerObject(const std::string& name, IObjectCreator* creator);
    // Takes the name away when that creator holds it.
    static void unregisterObject(const std::string& name, IObjectCreator* creator);
    // Whether a creator holds the name: layout elements of any other name are left out unread.
    static bool isRegistered(const std::string& name);

    // The object of that element name, joined to parent; null for an unknown name.
    IFrameworkObject* createObject(const std::string& name, IFrameworkObject* parent);
    // The same after the "os" and "enable-key" checks, with the attributes read.
    IFrameworkObject* createObject(const std::string& name, IFrameworkObject* parent,
                                   Attributes& attributes);
    // For a start tag of a running load: under the open object, kept as a root at top level.
    IFrameworkObject* createObject(const char* name, const char** attributes);

    // Reads a layout file; with collect its top-level objects become roots. False when the file
    // cannot be read or is not well-formed; the roots made before the error stay. Without
    // collect, what is made is destroyed again.
    bool load(const TKVStringUTF8& path, bool collect);
    // Reads a file for its caller, who owns the tree returned: the topmost object above the
    // last object made. Null when the file does not parse or makes nothing; every other object
    // the file made is destroyed.
    IFrameworkObject* loadLocal(const TKVStringUTF8& path);

    static void readXMLNodeStart(void* factory, const char* name, const char** attributes);
    static void readXMLNodeEnd(void* factory, const char* name);

    // Reads every ".xml" file of the layout folder into roots.
    static void initialize();
    // initialize(), then "application-loaded".
    static void reinitialize();
    // Destroys every root.
    static void shutdown();

    // To every root, in the order they were made, and to the listeners.
    void notify(const std::string& message);
    void notify(const std::string& message, Attributes& arguments);
    const std::list<IFrameworkObject*>& roots() const { return roots_; }

    // Code that is not an object of the tree hears the broadcasts too, until removed by the id
    // it was given.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    ItemFactory() = default;
    ~ItemFactory();
    // A load; a local one hands back its top-level objects and the last object it made.
    bool run(const TKVStringUTF8& path, bool collect, std::list<IFrameworkObject*>* made,
             IFrameworkObject** last);

    std::list<IFrameworkObject*> roots_;  // owned
    IFrameworkObject* current_parent_ = nullptr;
    IFrameworkObject* last_made_ = nullptr;  // by the running load
    std::list<IFrameworkObject*> local_roots_;  // top-level objects of a local load
    // One entry per element open inside the root: the object its start tag made, or null.
    std::vector<IFrameworkObject*> open_;
    bool collect_ = true;
    bool inside_root_ = false;
    std::vector<std::pair<int, Listener>> listeners_;
    int next_id_ = 1;
};

// Registers T under an element name for as long as it lives (objects of static storage).
template <typename T>
class ObjectCreator : public IObjectCreator {
public:
    explicit ObjectCreator(const std::string& name) : name_(name) {
        ItemFactory::registerObject(name, this);
    }
    ~ObjectCreator() override { ItemFactory::unregisterObject(name_, this); }
    IFrameworkObject* create(IFrameworkObject* parent) override { return new T(parent); }

private:
    std::string name_;
};

}  // namespace Vexlo::Lumivar::Framework
