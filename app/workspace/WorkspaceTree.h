// The workspace element tree: which items the selectors show and in which order, kept in the
// workspace's "Workspace.xml". An element has a class (its element name in the file), a key,
// a visible flag and the name the user gave it; the fixed containers are made with the root, the
// rest is what the file named or what was set since. Elements the selectors do not have stay
// in the tree and are written back.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CWSMElement {
public:
    CWSMElement(std::string className, std::string key, bool visible = true)
        : fClass(std::move(className)), fKey(std::move(key)), fVisible(visible) {}
    const std::string& getClass() const { return fClass; }
    const std::string& getKey() const { return fKey; }
    // What the element's kind allows. A list element stands for one item of a selector (a
    // brush category, a variant, a material or a portfolio's item): it can be named, hidden
    // and moved among its neighbours. A stub can be named and keeps the visibility it was
    // read with. The root, its containers and the brush libraries are always shown, cannot be
    // named, and open into their children.
    bool isListElement() const;
    bool canRename() const { return fStub || isListElement(); }
    bool isOrderingSupported() const { return !fStub && isListElement(); }
    bool isExpandable() const { return !fStub && !isListElement() && !isMaterialList(); }
    // The height of the element's row among its parent's children: a portfolio's items show
    // their thumbnails; a stub is not shown.
    short getChildHeight() const;
    // How the Customize dialog's preview shows the element's item: 0 its natural size, 1 twice
    // that, 2 fitted to the preview; a press on the preview steps 0, 1, 2 and round again.
    unsigned char getPreviewDisplay() const { return fPreviewDisplay; }
    void togglePreviewDisplay() { fPreviewDisplay = static_cast<unsigned char>((fPreviewDisplay + 1) % 3); }
    bool isVisible() const { return fVisible || !canRename(); }
    void setVisible(bool visible) {
        if (canRename()) fVisible = visible;
    }
    const std::string& getName() const { return fName; }
    // What the element is called on the screen: the name the user gave it; else a container's
    // name from the workspace messages, a brush category's from the category lookup, or the
    // key.
    std::string getDisplayName() const;
    void setName(const std::string& name) { fName = name == fKey ? std::string() : name; }
    short table = -1, index = -1;

    // An element only the file named: no live item of the program stands for it (yet). It is
    // written back as it was read, but neither shown nor counted among the viewable children.
    bool isStubElement() const { return fStub; }
    size_t getNumViewableChildren() const;

    size_t getNumChildren() const { return fChildren.size(); }
    CWSMElement* getChild(size_t i) const { return i < fChildren.size() ? fChildren[i].get() : nullptr; }
    // The child of that class and key for a live item, made (visible, at the end) when there
    // is none; a stub the file named becomes the item's, keeping its place, visibility and name.
    CWSMElement* child(const std::string& className, const std::string& key);
    // The child the file names: the one there is, else a stub at the end.
    CWSMElement* stubChild(const std::string& className, const std::string& key);
    CWSMElement* findChild(const std::string& className, const std::string& key) const;
    // This element or the first below it of that class and key (any key when empty).
    CWSMElement* FindInTree(const std::string& className, const std::string& key);
    void cleanUp() { fChildren.clear(); }
    // The two children change places; false when either is not a child.
    bool swapChildren(CWSMElement* a, CWSMElement* b);

private:
    // The six material lists and the two portfolios: their items show in the Customize
    // dialog's list, not as branches of its tree.
    bool isMaterialList() const;
    std::string fClass, fKey, fName;
    bool fVisible;
    bool fStub = false;
    unsigned char fPreviewDisplay = 0;
    std::vector<std::unique_ptr<CWSMElement>> fChildren;
};

class CWSMRootElement : public CWSMElement {
public:
    // The root with its fixed containers: brushes, holding one element for each brush library;
    // libraries with the six material lists; portfolios with the image and selection portfolios.
    CWSMRootElement();
    static const char* getCurrentVersion() { return "Vexlo Lumivar 11"; }
    const std::string& getSerializedVersion() const { return fVersion; }
    // Back to the fixed containers alone.
    void reset();
    // Reads the file into the tree (made fresh first); false, with the fixed tree, for a file
    // that is missing, not a workspace file, deeper than the tree or larger than its caps.
    bool Load(const std::string& path);
    // The text Save writes.
    std::string Text() const;
    // Replaces the file whole; false (the old file left as it was) when it cannot be written.
    bool Save(const std::string& path);

private:
    std::string fVersion;
};

// How the brush libraries' names are found, in the order their enumeration gives (false: none
// can be); a fresh tree's brushes container holds one library element for each. Without one
// the container starts empty.
void set_workspace_brush_libraries(bool (*enumerate)(std::vector<std::string>& names));

// The most elements a workspace file may name, and its largest size.
constexpr size_t kWorkspaceFileElements = 200000;
constexpr size_t kWorkspaceFileBytes = size_t(64) << 20;

// Orders and filters a selector's cell keys by the element of (className, itemKey): keys the
// element's children name come first in their order, hidden ones are left out (the first one
// hidden stays when all would go), the others follow in their own order. The positions kept, in
// order.
std::vector<size_t> WorkspaceOrder(const CWSMElement* element, const std::string& childClass,
                                   const std::vector<std::string>& keys);
