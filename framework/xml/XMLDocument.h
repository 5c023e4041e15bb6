// An XML file read whole into a tree of elements with their attributes, for the small layout
// files of the interface.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vexlo::Lumivar::XML {

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<Element>> children;
    // An attribute's text; empty when it is absent.
    std::string attribute(const std::string& key) const;
    // The first child of that name, or null.
    const Element* child(const std::string& key) const;
};

class Document {
public:
    // False when the file cannot be read or is not well-formed XML; the document is then empty.
    bool load(const std::string& path);
    // The top-level element, null before a successful load.
    const Element* root() const { return root_.get(); }

private:
    std::unique_ptr<Element> root_;
};

}  // namespace Vexlo::Lumivar::XML
