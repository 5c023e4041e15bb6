/*
 * Converts the values of an XPath evaluation into one another and collects nodes and attributes of
 * a TinyXML document into sets without repeats. The axis builders walk the tree and pass what fits
 * the name test to v_add_base_in_set, which drops null and repeated pointers. Document order rests
 * on numbers in the nodes' user data: v_order_pending names a tree, the next sort of two or more
 * members writes the numbers, and later sorts reuse them until a tree is named again. A result
 * reads a node set as text by sorting it and taking the first member.
 */
#include "framework/xml/XPathValues.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TinyXPath {

int i_text_to_int(const char* text) {
    if (!text) return 0;
    // strtoll skips leading blanks and stops at the first character that does not belong to the
    // number: "12px" gives 12, "px" gives 0.
    const long long v = std::strtoll(text, nullptr, 10);
    // The wider type still holds what an int cannot, so "3000000000" is clamped to 2147483647
    // instead of wrapping.
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

double d_text_to_double(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }

int i_double_to_int(double value) {
    // NaN compares false with both bounds below and would reach the cast, which is undefined for
    // it. What passes all three tests is cut towards zero: -2.7 gives -2.
    if (std::isnan(value)) return 0;
    if (value <= double(INT_MIN)) return INT_MIN;
    if (value >= double(INT_MAX)) return INT_MAX;
    return int(value);
}

void v_assign_int_to_string(std::string& out, int value) { out = std::to_string(value); }

void v_assign_double_to_string(std::string& out, double value) {
    // Called with no buffer, snprintf only reports the length. For 2.5 the text is "2.500000", so
    // n is 8; the string gets 9 bytes because the second call also writes a terminating zero, and
    // the resize drops that byte again.
    const int n = std::snprintf(nullptr, 0, "%f", value);
    out.assign(size_t(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%f", value);
    out.resize(size_t(n > 0 ? n : 0));
    // Only a fractional part loses its zeros: "100.000000" keeps the zeros before its point.
    if (out.find('.') == std::string::npos) return;
    while (!out.empty() && out.back() == '0') out.pop_back();
    // 3.0 has lost its zeros down to "3." by now, and the point goes too. With six decimals from
    // "%f", 0.0000001 ends as "0".
    if (!out.empty() && out.back() == '.') out.pop_back();
}

// --- node_set ---

namespace {
// Up to this many members index_ stays empty and lookups scan the vector; above it index_ holds
// every member's pointer. Both the lookup and the insertion depend on this same limit.
constexpr size_t kScannedMembers = 32;
}

bool node_set::o_exist_in_set(const TiXmlBase* base) const {
    if (members_.size() > kScannedMembers) return index_.count(base) != 0;
    return std::any_of(members_.begin(), members_.end(),
                       [base](const member& m) { return m.base == base; });
}

void node_set::v_add_base_in_set(const TiXmlBase* base, bool is_attribute) {
    if (!base || o_exist_in_set(base)) return;
    members_.push_back({base, is_attribute});
    // The 33rd member has just been appended, so this one pass puts all 33 pointers into the
    // index; from the 34th on, one insertion per member keeps it complete.
    if (members_.size() == kScannedMembers + 1)
        for (const member& m : members_) index_.insert(m.base);
    else if (members_.size() > kScannedMembers + 1)
        index_.insert(base);
}

const TiXmlNode* node_set::XNp_get_node_in_set(unsigned i) const {
    if (i >= members_.size() || members_[i].is_attribute) return nullptr;
    // The cast is unchecked: it relies on the flag given when the member was added matching what
    // the pointer really is.
    return static_cast<const TiXmlNode*>(members_[i].base);
}

const TiXmlAttribute* node_set::XAp_get_attribute_in_set(unsigned i) const {
    if (i >= members_.size() || !members_[i].is_attribute) return nullptr;
    return static_cast<const TiXmlAttribute*>(members_[i].base);
}

namespace {

// The tree whose numbering is owed; evaluation runs on the main thread only.
const TiXmlNode* g_pending_top = nullptr;

void v_set_order(const TiXmlBase* base, uintptr_t order) {
    // The number itself is stored as the pointer value and is not an address to follow. It
    // overwrites whatever the slot held before.
    const_cast<TiXmlBase*>(base)->SetUserData(reinterpret_cast<void*>(order));
}

// Every node below and including the top in pre-order, each element's attributes right after
// it, numbered from 1; without recursion, so that the document's depth does not matter.
void v_number_nodes(const TiXmlNode* top) {
    // For <a x="1"><b/>t</a> the numbers are a 1, x 2, b 3 and the text 4. Starting at 1 keeps
    // numbered nodes apart from an empty slot, which reads as 0 and sorts first.
    uintptr_t order = 0;
    const TiXmlNode* n = top;
    while (n) {
        v_set_order(n, ++order);
        if (const TiXmlElement* e = n->ToElement())
            for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
                v_set_order(a, ++order);
        if (n->FirstChild()) {
            n = n->FirstChild();
            continue;
        }
        while (n && n != top && !n->NextSibling()) n = n->Parent();
        // Reaching the top while climbing ends the walk, so the siblings of the top are not
        // numbered.
        n = (n && n != top) ? n->NextSibling() : nullptr;
    }
}

}  // namespace

// Just the pointer is kept, so the tree has to outlive the numbering or be cancelled with null. A
// second call before any sort replaces the first tree.
void v_order_pending(const TiXmlNode* top) { g_pending_top = top; }

void v_order_now() {
    if (!g_pending_top) return;
    v_number_nodes(g_pending_top);
    g_pending_top = nullptr;
}

void node_set::v_document_sort() {
    // Nothing to order, and a pending numbering stays pending, which spares the walk over the tree
    // for sets this small.
    if (members_.size() < 2) return;
    v_order_now();
    // A key of each member's own, so that the ordering is strict weak whatever the set holds.
    auto order = [](const member& m) { return uintptr_t(m.base->GetUserData()); };
    // Members with equal numbers keep their insertion order. The index needs no update, since it
    // holds pointers and not positions.
    std::stable_sort(members_.begin(), members_.end(),
                     [&order](const member& a, const member& b) { return order(a) < order(b); });
}

std::string node_set::S_get_value(unsigned i) const {
    if (i >= members_.size()) return {};
    if (members_[i].is_attribute)
        return static_cast<const TiXmlAttribute*>(members_[i].base)->Value();
    return static_cast<const TiXmlNode*>(members_[i].base)->Value();
}

double node_set::d_get_value(unsigned i) const { return d_text_to_double(S_get_value(i).c_str()); }

int node_set::i_get_value(unsigned i) const { return i_text_to_int(S_get_value(i).c_str()); }

std::string node_set::S_get_string_value() const {
    std::string out;
    for (const member& m : members_) {
        if (m.is_attribute) continue;
        const TiXmlNode* n = static_cast<const TiXmlNode*>(m.base);
        if (n->Type() == TiXmlNode::TINYXML_TEXT) out += n->Value();
    }
    return out;
}

void node_set::v_dump() const {
    std::printf("-- start node set (%d items) --\n", int(members_.size()));
    for (size_t i = 0; i < members_.size(); ++i) {
        if (members_[i].is_attribute) {
            const TiXmlAttribute* a = static_cast<const TiXmlAttribute*>(members_[i].base);
            std::printf("   [%d] : Attribute : %s=%s\n", int(i), a->Name(), a->Value());
        } else {
            std::printf("   [%d] : Node : %s\n", int(i),
                        static_cast<const TiXmlNode*>(members_[i].base)->Value());
        }
    }
    std::printf("-- end node set --\n");
}

namespace {

bool name_or_star(const char* value, const std::string& name) {
    return name == "*" || name == value;
}

// Null is the wildcard here, while "*" would be compared as a literal tag name; callers holding a
// "*" test must pass null instead.
bool tag_is(const TiXmlNode* node, const char* name) {
    return !name || std::strcmp(node->Value(), name) == 0;
}

}  // namespace

void node_set::v_add_node_in_set_if_name_or_star(const TiXmlNode* node, const std::string& name) {
    if (node && name_or_star(node->Value(), name)) v_add_base_in_set(node, false);
}

void node_set::v_add_attrib_in_set_if_name_or_star(const TiXmlAttribute* attrib,
                                                   const std::string& name) {
    if (attrib && name_or_star(attrib->Name(), name)) v_add_base_in_set(attrib, true);
}

void node_set::v_copy_node_children(const TiXmlNode* node, const char* name) {
    for (const TiXmlElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement())
        if (tag_is(e, name)) v_add_base_in_set(e, false);
}

void node_set::v_copy_selected_node_recursive_no_attrib(const TiXmlNode* node, const char* name) {
    // Depth first without recursion, so that a deep document cannot exhaust the stack.
    const TiXmlNode* n = node->FirstChildElement();
    while (n) {
        if (tag_is(n, name)) v_add_base_in_set(n, false);
        // Descends through elements only. The start node is not added, and the climb below stops
        // at it so that its own siblings stay out.
        if (const TiXmlElement* child = n->FirstChildElement()) {
            n = child;
            continue;
        }
        while (n && n != node && !n->NextSiblingElement()) n = n->Parent();
        n = (n && n != node) ? n->NextSiblingElement() : nullptr;
    }
}

void node_set::v_copy_selected_node_recursive(const TiXmlNode* node, const char* name) {
    // The node, then its first child and the first child's following sibling elements, each
    // handled the same way: a walk whose step from a node is its first child, else the next
    // sibling element of it or of its nearest ancestor below the start.
    const TiXmlNode* n = node;
    while (n) {
        if (tag_is(n, name)) v_add_base_in_set(n, false);
        // Attributes are added whether or not their element passed the name test.
        if (const TiXmlElement* e = n->ToElement())
            for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
                v_add_base_in_set(a, true);
        // The first child may be a text node, but steps sideways go to elements: <a>t<b/>u</a>
        // with a null name adds a, t and b, not u.
        if (n->FirstChild()) {
            n = n->FirstChild();
            continue;
        }
        while (n && n != node && !n->NextSiblingElement()) n = n->Parent();
        n = (n && n != node) ? n->NextSiblingElement() : nullptr;
    }
}

void node_set::v_add_all_prec_node(const TiXmlNode* node, const std::string& name) {
    // Walking backwards gives nearest first, so the set is not in document order until it is
    // sorted.
    for (const TiXmlNode* s = node->PreviousSibling(); s; s = s->PreviousSibling()) {
        if (!s->ToElement()) continue;
        v_add_node_in_set_if_name_or_star(s, name);
        v_copy_node_children(s, name == "*" ? nullptr : name.c_str());
    }
}

void node_set::v_add_all_foll_node(const TiXmlNode* node, const std::string& name) {
    // The climb ends at the document, which is not an element; a start node that is not an element
    // adds nothing.
    for (const TiXmlNode* n = node; n && n->ToElement(); n = n->Parent()) {
        for (const TiXmlElement* s = n->NextSiblingElement(); s; s = s->NextSiblingElement()) {
            v_add_node_in_set_if_name_or_star(s, name);
            v_copy_node_children(s, name == "*" ? nullptr : name.c_str());
        }
    }
}

// --- expression_result ---

expression_result expression_result::of_bool(bool value) {
    // A new result is e_invalid; each factory sets the tag and the one field that goes with it, so
    // the other fields keep their defaults and type_ decides which one counts.
    expression_result r;
    r.type_ = e_bool;
    r.bool_ = value;
    return r;
}

expression_result expression_result::of_string(std::string value) {
    expression_result r;
    r.type_ = e_string;
    r.string_ = std::move(value);
    return r;
}

expression_result expression_result::of_int(int value) {
    expression_result r;
    r.type_ = e_int;
    r.int_ = value;
    return r;
}

expression_result expression_result::of_double(double value) {
    expression_result r;
    r.type_ = e_double;
    r.double_ = value;
    return r;
}

expression_result expression_result::of_node_set(node_set value) {
    expression_result r;
    r.type_ = e_node_set;
    r.set_ = std::move(value);
    return r;
}

bool expression_result::o_get_bool() const {
    switch (type_) {
        case e_bool: return bool_;
        // Any text that is not empty is true, "false" and "0" included.
        case e_string: return !string_.empty();
        case e_int: return int_ != 0;
        case e_double: return double_ != 0.0 && !std::isnan(double_);
        case e_node_set: return set_.u_get_nb_node_in_set() != 0;
        case e_invalid: break;
    }
    return false;
}

int expression_result::i_get_int() {
    switch (type_) {
        case e_bool: return bool_ ? 1 : 0;
        case e_int: return int_;
        case e_double: return i_double_to_int(double_);
        // Strings, node sets and invalid results go through their text. A node set is therefore
        // sorted here too, and an invalid result gives "" and so 0.
        default: return i_text_to_int(S_get_string().c_str());
    }
}

double expression_result::d_get_double() {
    switch (type_) {
        case e_bool: return bool_ ? 1.0 : 0.0;
        case e_int: return double(int_);
        case e_double: return double_;
        default: return d_text_to_double(S_get_string().c_str());
    }
}

std::string expression_result::S_get_string() {
    std::string out;
    switch (type_) {
        case e_bool: return bool_ ? "true" : "false";
        case e_string: return string_;
        case e_int: v_assign_int_to_string(out, int_); return out;
        case e_double: v_assign_double_to_string(out, double_); return out;
        case e_node_set:
            if (!set_.u_get_nb_node_in_set()) return out;
            // Member 0 must be the first in the document, not the first added: a set from
            // v_add_all_prec_node starts with the nearest sibling. Positions read from the set
            // earlier may differ afterwards.
            set_.v_document_sort();
            return set_.S_get_value(0);
        case e_invalid: break;
    }
    return out;
}

}  // namespace TinyXPath
