// The values an XPath evaluation yields: a tagged result of one of five kinds with its
// conversions, and ordered sets of nodes and attributes of a TinyXML document.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include <tinyxml.h>

namespace TinyXPath {

// Text read as the C library reads numbers, but never beyond what an int or a double holds: an
// out-of-range text or double saturates instead of being undefined.
int i_text_to_int(const char* text);
double d_text_to_double(const char* text);
int i_double_to_int(double value);

// "%d", and "%f" with its trailing zeros and then a trailing point removed (2.5, 3, -0.25).
void v_assign_int_to_string(std::string& out, int value);
void v_assign_double_to_string(std::string& out, double value);

// The tree under top is numbered in document order into each node's and attribute's user-data
// slot the first time a set is sorted (or v_order_now is called), not before; null cancels.
void v_order_pending(const TiXmlNode* top);
void v_order_now();

class node_set {
public:
    unsigned u_get_nb_node_in_set() const { return unsigned(members_.size()); }
    bool o_exist_in_set(const TiXmlBase* base) const;
    // Appends unless the pointer is already a member, whose flag then stays as it was.
    void v_add_base_in_set(const TiXmlBase* base, bool is_attribute);
    const TiXmlBase* XBp_get_base_in_set(unsigned i) const { return members_[i].base; }
    bool o_is_attrib(unsigned i) const { return members_[i].is_attribute; }
    const TiXmlNode* XNp_get_node_in_set(unsigned i) const;
    const TiXmlAttribute* XAp_get_attribute_in_set(unsigned i) const;

    // Into document order by the numbers written into each node's and attribute's user-data slot
    // (an attribute follows its element and comes before the element's children).
    void v_document_sort();

    // A member's value: an attribute's value, or the node's value (an element's tag name, a text
    // node's text), read as text, a double or an int.
    std::string S_get_value(unsigned i) const;
    double d_get_value(unsigned i) const;
    int i_get_value(unsigned i) const;
    // The values of the members that are text nodes, joined in set order.
    std::string S_get_string_value() const;
    void v_dump() const;

    // Builders of the evaluator's axes. A name test is "*" or a name compared exactly.
    void v_add_node_in_set_if_name_or_star(const TiXmlNode* node, const std::string& name);
    void v_add_attrib_in_set_if_name_or_star(const TiXmlAttribute* attrib, const std::string& name);
    // Child elements of the node with that tag name (any when null), in order.
    void v_copy_node_children(const TiXmlNode* node, const char* name = nullptr);
    // Every descendant element with that tag name (any when null), in document order.
    void v_copy_selected_node_recursive_no_attrib(const TiXmlNode* node, const char* name);
    // The node when its value is the name (or the name is null), an element's attributes, then
    // the same for its first child and that child's following sibling elements.
    void v_copy_selected_node_recursive(const TiXmlNode* node, const char* name = nullptr);
    // Each preceding sibling element (nearest first) passing the name test, and its child
    // elements of that name (all for "*").
    void v_add_all_prec_node(const TiXmlNode* node, const std::string& name);
    // For the node and then each ancestor element: its following sibling elements passing the
    // name test, and their child elements of that name (all for "*").
    void v_add_all_foll_node(const TiXmlNode* node, const std::string& name);

private:
    struct member {
        const TiXmlBase* base;
        bool is_attribute;
    };
    std::vector<member> members_;
    // The member pointers, kept once the set is large enough for a scan to cost more.
    std::unordered_set<const TiXmlBase*> index_;
};

enum result_type {
    e_bool = 0,
    e_string = 1,
    e_int = 2,
    e_double = 3,
    e_node_set = 4,
    e_invalid = 5,
};

class expression_result {
public:
    expression_result() = default;
    static expression_result of_bool(bool value);
    static expression_result of_string(std::string value);
    static expression_result of_int(int value);
    static expression_result of_double(double value);
    static expression_result of_node_set(node_set value);

    result_type e_get_type() const { return type_; }
    bool o_get_bool() const;
    int i_get_int();
    double d_get_double();
    // A node set is sorted into document order (in place) and gives its first member's value.
    std::string S_get_string();
    // The result's own set, empty unless the result is a node set.
    node_set* nsp_get_node_set() { return &set_; }
    const node_set* nsp_get_node_set() const { return &set_; }

private:
    result_type type_ = e_invalid;
    std::string string_;
    bool bool_ = false;
    int int_ = 0;
    double double_ = 0.0;
    node_set set_;
};

}  // namespace TinyXPath
