// Evaluates one XPath expression over one node of a TinyXML document: the expression is decoded
// into its actions, which a value stack then walks from the last back to the first. Every
// failure ends as an invalid result with its kind of error; nothing is thrown out of here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "framework/xml/XPathLexer.h"
#include "framework/xml/XPathValues.h"

namespace TinyXPath {

class execution_error {
public:
    explicit execution_error(int code) : code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A construct that is recognised but not evaluated.
class error_not_yet : public execution_error {
public:
    error_not_yet() : execution_error(-2) {}
};

class xpath_stack {
public:
    void v_push(expression_result value) { values_.push_back(std::move(value)); }
    void v_push_string(std::string value) { v_push(expression_result::of_string(std::move(value))); }
    void v_push_int(int value, const char* /*comment*/ = nullptr) { v_push(expression_result::of_int(value)); }
    void v_push_double(double value) { v_push(expression_result::of_double(value)); }
    void v_push_node_set(const node_set* set) { v_push(expression_result::of_node_set(*set)); }
    void v_push_bool(bool value) { v_push(expression_result::of_bool(value)); }
    expression_result* erp_top();
    void v_pop_one();
    void v_pop(unsigned n);
    expression_result er_pop();
    int i_top_int();
    int i_pop_int();
    std::string S_pop_string();
    bool o_pop_bool();
    node_set ns_pop_node_set();
    unsigned u_get_size() const { return unsigned(values_.size()); }

private:
    std::vector<expression_result> values_;
};

enum xpath_error_kind {
    e_no_error = 0,
    e_error_syntax = 1,
    e_error_overflow = 2,
    e_error_execution = 3,
    e_error_stack = 4,
};

class xpath_processor : public xpath_stream {
public:
    // The expression is UTF-8. Nothing else may read or change the document while a compute
    // call runs: its root hangs under a root of the processor's own, and every node's user-data
    // slot receives its place in document order.
    xpath_processor(const TiXmlNode* source, const char* expression);
    ~xpath_processor() override;
    xpath_processor(const xpath_processor&) = delete;
    xpath_processor& operator=(const xpath_processor&) = delete;

    expression_result er_compute_xpath();
    std::string S_compute_xpath();
    double d_compute_xpath();
    bool o_compute_xpath();
    int i_compute_xpath();
    unsigned u_compute_xpath_node_set();

    // Member i of the last result, in the order evaluation made them; null when the result is
    // no node set, i is past its end, or the member is of the other sort.
    const TiXmlNode* XNp_get_xpath_node(unsigned i);
    const TiXmlAttribute* XAp_get_xpath_attribute(unsigned i);
    void v_get_xpath_base(unsigned i, const TiXmlBase*& base, bool& is_attribute);

    xpath_error_kind e_get_error() const { return error_; }
    // The execution error's code when the kind is e_error_execution, for diagnosis.
    int i_get_execution_code() const { return execution_code_; }
    const action_store& as_get_actions() const { return actions_; }

protected:
    void v_action(xpath_construct construct, unsigned sub, unsigned variable,
                  const char* text) override;
    int i_get_action_counter() override { return actions_.i_get_size(); }

private:
    void v_build_root();
    void v_remove_root();
    void v_execute_stack();
    // Reads the action at the current position, which must be of the expected construct, and
    // evaluates it (or only consumes it and its parts when skipping).
    void v_execute_one(xpath_construct expected, bool skip);
    const action_item& a_read(xpath_construct expected);
    void v_skip_one(xpath_construct expected);
    expression_result er_evaluate(xpath_construct construct);

    // One construct each, apart so that the recursive walk's own frame stays small.
    [[gnu::noinline]] void v_execute_logic(const action_item& a);
    [[gnu::noinline]] void v_execute_equality(const action_item& a);
    [[gnu::noinline]] void v_execute_relational(const action_item& a);
    [[gnu::noinline]] void v_execute_additive(const action_item& a);
    [[gnu::noinline]] void v_execute_multiplicative(const action_item& a);
    [[gnu::noinline]] void v_execute_unary(const action_item& a);
    [[gnu::noinline]] void v_execute_union(const action_item& a);
    [[gnu::noinline]] void v_execute_path_expr(const action_item& a);
    [[gnu::noinline]] void v_execute_filter(const action_item& a);
    [[gnu::noinline]] void v_execute_primary(const action_item& a);
    [[gnu::noinline]] void v_execute_function_call(const action_item& a);
    [[gnu::noinline]] void v_execute_location_path(const action_item& a);
    void v_execute_absolute_path(const action_item& a);
    node_set ns_walk_relative(int rel_index, node_set start);
    node_set ns_execute_step(int step_index, const node_set& start);
    bool o_check_predicate(const TiXmlElement* element, bool by_name, int predicate_index);
    node_set ns_filter(const node_set& set, bool by_name, int predicate_index);
    // Whether the predicate is [@name='literal'], with its name and literal.
    bool o_attribute_equals_literal(int predicate_index, std::string& name, std::string& literal) const;
    void v_execute_function(const std::string& name, std::vector<expression_result>& args);

    const TiXmlNode* source_ = nullptr;
    xpath_error_kind error_ = e_no_error;
    int execution_code_ = 0;
    xpath_stack stack_;
    action_store actions_;
    std::unique_ptr<TiXmlElement> root_;
    const TiXmlElement* context_ = nullptr;
    bool by_name_ = false;
    expression_result result_;
    TiXmlNode* saved_parent_ = nullptr;
    TiXmlNode* saved_prev_ = nullptr;
    TiXmlNode* saved_next_ = nullptr;
    unsigned depth_ = 0;
};

// The 1-based place of the element among its parent's child elements (of its own tag name only
// when by_name), -1 when it has no parent; and the number of its parent's child elements.
int i_xml_cardinality(const TiXmlElement* element, bool by_name);
int i_xml_family_size(const TiXmlElement* element);

}  // namespace TinyXPath
