#include "framework/xml/XPathProcessor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace TinyXPath {

namespace {

// How deeply the walk over the actions may nest; the decoder's own bound keeps expressions
// below it, this one guards what the decoder does not nest (long additive chains).
constexpr unsigned kMaxEvaluationDepth = 400;

// The links of a node that the processor sets while the source hangs under its own root.
struct node_links : TiXmlNode {
    static TiXmlNode* TiXmlNode::*parent_link() { return &node_links::parent; }
    static TiXmlNode* TiXmlNode::*prev_link() { return &node_links::prev; }
    static TiXmlNode* TiXmlNode::*next_link() { return &node_links::next; }
    static TiXmlNode* TiXmlNode::*first_child_link() { return &node_links::firstChild; }
    static TiXmlNode* TiXmlNode::*last_child_link() { return &node_links::lastChild; }
};

int wrap(long long v) { return int(uint32_t(uint64_t(v))); }

// Spaces and tabs removed at both ends and every inner run of them made one space.
std::string S_remove_lead_trail(const std::string& text) {
    std::string out;
    bool pending = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            pending = !out.empty();
            continue;
        }
        if (pending) out.push_back(' ');
        pending = false;
        out.push_back(c);
    }
    return out;
}

bool o_is_number(const expression_result& r) {
    return r.e_get_type() == e_int || r.e_get_type() == e_double;
}

bool o_equal(expression_result& l, expression_result& r) {
    const bool l_set = l.e_get_type() == e_node_set, r_set = r.e_get_type() == e_node_set;
    if (l_set && r_set) {
        // Two sets are equal when some member of one has the value of some member of the other.
        const node_set& a = *l.nsp_get_node_set();
        const node_set& b = *r.nsp_get_node_set();
        for (unsigned i = 0; i < a.u_get_nb_node_in_set(); ++i)
            for (unsigned j = 0; j < b.u_get_nb_node_in_set(); ++j)
                if (a.S_get_value(i) == b.S_get_value(j)) return true;
        return false;
    }
    if (l_set || r_set) {
        expression_result& set = l_set ? l : r;
        expression_result& other = l_set ? r : l;
        const node_set& s = *set.nsp_get_node_set();
        switch (other.e_get_type()) {
            case e_string: {
                const std::string text = other.S_get_string();
                for (unsigned i = 0; i < s.u_get_nb_node_in_set(); ++i)
                    if (s.S_get_value(i) == text) return true;
                return false;
            }
            case e_int:
            case e_double: {
                const int value = other.i_get_int();
                for (unsigned i = 0; i < s.u_get_nb_node_in_set(); ++i)
                    if (s.i_get_value(i) == value) return true;
                return false;
            }
            case e_bool: return set.o_get_bool() == other.o_get_bool();
            default: return false;
        }
    }
    if (l.e_get_type() == e_bool || r.e_get_type() == e_bool) return l.o_get_bool() == r.o_get_bool();
    if (o_is_number(l) || o_is_number(r)) return l.d_get_double() == r.d_get_double();
    return l.S_get_string() == r.S_get_string();
}

}  // namespace

int i_xml_cardinality(const TiXmlElement* element, bool by_name) {
    const TiXmlNode* parent = element ? element->Parent() : nullptr;
    if (!parent) return -1;
    int place = 0;
    for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (by_name && std::strcmp(e->Value(), element->Value()) != 0) continue;
        ++place;
        if (e == element) return place;
    }
    return -1;
}

int i_xml_family_size(const TiXmlElement* element) {
    const TiXmlNode* parent = element ? element->Parent() : nullptr;
    int n = 0;
    if (parent)
        for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) ++n;
    return n;
}

// --- the stack ---

expression_result* xpath_stack::erp_top() {
    if (values_.empty()) throw execution_error(34);
    return &values_.back();
}

void xpath_stack::v_pop_one() {
    if (values_.empty()) throw execution_error(35);
    values_.pop_back();
}

void xpath_stack::v_pop(unsigned n) {
    if (n > values_.size()) throw execution_error(36);
    values_.resize(values_.size() - n);
}

expression_result xpath_stack::er_pop() {
    if (values_.empty()) throw execution_error(35);
    expression_result r = std::move(values_.back());
    values_.pop_back();
    return r;
}

int xpath_stack::i_top_int() { return erp_top()->i_get_int(); }
int xpath_stack::i_pop_int() { return er_pop().i_get_int(); }
std::string xpath_stack::S_pop_string() { return er_pop().S_get_string(); }
bool xpath_stack::o_pop_bool() { return er_pop().o_get_bool(); }
node_set xpath_stack::ns_pop_node_set() { return *er_pop().nsp_get_node_set(); }

// --- the processor ---

xpath_processor::xpath_processor(const TiXmlNode* source, const char* expression)
    : xpath_stream(expression) {
    if (source && expression) source_ = source;
}

xpath_processor::~xpath_processor() = default;

void xpath_processor::v_action(xpath_construct construct, unsigned sub, unsigned variable,
                               const char* text) {
    actions_.v_add(int(construct), int(sub), int(variable), text);
}

expression_result xpath_processor::er_compute_xpath() {
    error_ = e_no_error;
    execution_code_ = 0;
    result_ = expression_result();
    actions_.v_clear();
    stack_ = xpath_stack();
    context_ = nullptr;
    by_name_ = false;
    depth_ = 0;
    try {
        v_build_root();
        v_evaluate();
        v_execute_stack();
        if (stack_.u_get_size() == 1)
            result_ = stack_.er_pop();
        else
            error_ = e_error_stack;
    } catch (const syntax_error&) {
        error_ = e_error_syntax;
    } catch (const syntax_overflow&) {
        error_ = e_error_overflow;
    } catch (const execution_error& e) {
        error_ = e_error_execution;
        execution_code_ = e.code();
    } catch (...) {
        error_ = e_error_execution;
        execution_code_ = -1;
    }
    if (error_ != e_no_error) result_ = expression_result();
    stack_ = xpath_stack();
    context_ = nullptr;
    // The caller may sort the kept set after the synthetic root is gone.
    if (result_.e_get_type() == e_node_set && result_.nsp_get_node_set()->u_get_nb_node_in_set() > 1)
        v_order_now();
    v_order_pending(nullptr);
    v_remove_root();
    return result_;
}

std::string xpath_processor::S_compute_xpath() { return er_compute_xpath().S_get_string(); }
double xpath_processor::d_compute_xpath() { return er_compute_xpath().d_get_double(); }
bool xpath_processor::o_compute_xpath() { return er_compute_xpath().o_get_bool(); }
int xpath_processor::i_compute_xpath() { return er_compute_xpath().i_get_int(); }

unsigned xpath_processor::u_compute_xpath_node_set() {
    er_compute_xpath();
    return result_.e_get_type() == e_node_set ? result_.nsp_get_node_set()->u_get_nb_node_in_set() : 0;
}

void xpath_processor::v_get_xpath_base(unsigned i, const TiXmlBase*& base, bool& is_attribute) {
    base = nullptr;
    is_attribute = false;
    if (result_.e_get_type() != e_node_set) return;
    const node_set& set = *result_.nsp_get_node_set();
    if (i >= set.u_get_nb_node_in_set()) return;
    base = set.XBp_get_base_in_set(i);
    is_attribute = set.o_is_attrib(i);
}

const TiXmlNode* xpath_processor::XNp_get_xpath_node(unsigned i) {
    const TiXmlBase* base;
    bool attribute;
    v_get_xpath_base(i, base, attribute);
    return base && !attribute ? static_cast<const TiXmlNode*>(base) : nullptr;
}

const TiXmlAttribute* xpath_processor::XAp_get_xpath_attribute(unsigned i) {
    const TiXmlBase* base;
    bool attribute;
    v_get_xpath_base(i, base, attribute);
    return base && attribute ? static_cast<const TiXmlAttribute*>(base) : nullptr;
}

void xpath_processor::v_build_root() {
    if (!source_) throw execution_error(1);
    TiXmlNode* source = const_cast<TiXmlNode*>(source_);
    saved_parent_ = source->*node_links::parent_link();
    saved_prev_ = source->*node_links::prev_link();
    saved_next_ = source->*node_links::next_link();
    root_ = std::make_unique<TiXmlElement>("root");
    source->*node_links::parent_link() = root_.get();
    source->*node_links::prev_link() = nullptr;
    source->*node_links::next_link() = nullptr;
    root_.get()->*node_links::first_child_link() = source;
    root_.get()->*node_links::last_child_link() = source;
    context_ = source->ToElement();
    by_name_ = false;
    // Numbering walks the whole tree; most reads yield one member and never ask for an order.
    v_order_pending(root_.get());
}

void xpath_processor::v_remove_root() {
    if (!root_) return;
    TiXmlNode* source = const_cast<TiXmlNode*>(source_);
    source->*node_links::parent_link() = saved_parent_;
    source->*node_links::prev_link() = saved_prev_;
    source->*node_links::next_link() = saved_next_;
    // The root must not delete the source with itself.
    root_.get()->*node_links::first_child_link() = nullptr;
    root_.get()->*node_links::last_child_link() = nullptr;
    root_.reset();
}

void xpath_processor::v_execute_stack() {
    actions_.i_position = actions_.i_get_size() - 1;
    v_execute_one(xpath_expr, false);
}

const action_item& xpath_processor::a_read(xpath_construct expected) {
    if (actions_.i_position < 0 || actions_.i_position >= actions_.i_get_size())
        throw execution_error(2);
    const action_item& a = actions_.get(actions_.i_position--);
    if (a.construct != int(expected)) throw execution_error(2);
    return a;
}

expression_result xpath_processor::er_evaluate(xpath_construct construct) {
    v_execute_one(construct, false);
    return stack_.er_pop();
}

void xpath_processor::v_skip_one(xpath_construct expected) {
    const action_item& a = a_read(expected);
    switch (expected) {
        case xpath_absolute_location_path:
        case xpath_relative_location_path:
            // Their variable is the index of their first action.
            actions_.i_position = a.variable - 1;
            return;
        case xpath_expr: v_skip_one(xpath_or_expr); return;
        case xpath_or_expr:
            v_skip_one(xpath_and_expr);
            if (a.sub == xpath_or_expr_or) v_skip_one(xpath_and_expr);
            return;
        case xpath_and_expr:
            v_skip_one(xpath_equality_expr);
            if (a.sub == xpath_and_expr_and) v_skip_one(xpath_equality_expr);
            return;
        case xpath_equality_expr:
            v_skip_one(xpath_relational_expr);
            if (a.sub != xpath_equality_expr_simple) v_skip_one(xpath_relational_expr);
            return;
        case xpath_relational_expr:
            v_skip_one(xpath_additive_expr);
            if (a.sub != xpath_relational_expr_simple) v_skip_one(xpath_additive_expr);
            return;
        case xpath_additive_expr:
            v_skip_one(xpath_multiplicative_expr);
            if (a.sub == xpath_additive_expr_plus || a.sub == xpath_additive_expr_minus)
                v_skip_one(xpath_multiplicative_expr);
            else if (a.sub != xpath_additive_expr_mult)
                v_skip_one(xpath_additive_expr);
            return;
        case xpath_multiplicative_expr:
            v_skip_one(xpath_unary_expr);
            if (a.sub != xpath_multiplicative_expr_unary) v_skip_one(xpath_unary_expr);
            return;
        case xpath_unary_expr:
            v_skip_one(a.sub == xpath_unary_expr_minus ? xpath_unary_expr : xpath_union_expr);
            return;
        case xpath_union_expr:
            if (a.sub == xpath_union_expr_union) v_skip_one(xpath_union_expr);
            v_skip_one(xpath_path_expr);
            return;
        case xpath_path_expr:
            if (a.sub == xpath_path_expr_location_path) {
                v_skip_one(xpath_location_path);
                return;
            }
            if (a.sub != xpath_path_expr_filter) v_skip_one(xpath_relative_location_path);
            v_skip_one(xpath_filter_expr);
            return;
        case xpath_filter_expr:
            if (a.sub == xpath_filter_expr_predicate) v_skip_one(xpath_predicate);
            v_skip_one(xpath_primary_expr);
            return;
        case xpath_primary_expr:
            switch (a.sub) {
                case xpath_primary_expr_variable: v_skip_one(xpath_variable_reference); return;
                case xpath_primary_expr_paren_expr: v_skip_one(xpath_expr); return;
                case xpath_primary_expr_function_call: v_skip_one(xpath_function_call); return;
                default: return;
            }
        case xpath_variable_reference: v_skip_one(xpath_xml_q_name); return;
        case xpath_function_call:
            if (a.sub == 1)
                for (int i = 0; i < a.variable; ++i) v_skip_one(xpath_argument);
            v_skip_one(xpath_xml_q_name);
            return;
        case xpath_argument:
        case xpath_predicate_expr: v_skip_one(xpath_expr); return;
        case xpath_predicate: v_skip_one(xpath_predicate_expr); return;
        case xpath_location_path:
            v_skip_one(a.sub == xpath_location_path_abs ? xpath_absolute_location_path
                                                        : xpath_relative_location_path);
            return;
        case xpath_abbreviated_absolute_location_path:
            v_skip_one(xpath_relative_location_path);
            return;
        case xpath_step:
            if (a.sub == xpath_step_abbrev) {
                v_skip_one(xpath_abbreviated_step);
                return;
            }
            for (int i = 0; i < a.variable; ++i) v_skip_one(xpath_predicate);
            v_skip_one(xpath_node_test);
            v_skip_one(xpath_axis_specifier);
            return;
        case xpath_axis_specifier:
            if (a.sub == xpath_axis_specifier_axis_name) v_skip_one(xpath_axis_name);
            return;
        case xpath_node_test:
            if (a.sub == xpath_node_test_name_test) v_skip_one(xpath_name_test);
            return;
        case xpath_name_test:
            if (a.sub == xpath_name_test_qname) v_skip_one(xpath_xml_q_name);
            return;
        case xpath_xml_q_name:
            v_skip_one(xpath_xml_local_part);
            if (a.sub == xpath_xml_q_name_colon) v_skip_one(xpath_xml_prefix);
            return;
        default: return;
    }
}

void xpath_processor::v_execute_one(xpath_construct expected, bool skip) {
    if (depth_ >= kMaxEvaluationDepth) throw execution_error(12);
    ++depth_;
    struct leave {
        unsigned& depth;
        ~leave() { --depth; }
    } guard{depth_};
    if (skip) {
        v_skip_one(expected);
        return;
    }
    const action_item& a = a_read(expected);  // the store does not change during the walk
    switch (expected) {
        case xpath_expr: v_execute_one(xpath_or_expr, false); return;
        case xpath_or_expr:
        case xpath_and_expr: v_execute_logic(a); return;
        case xpath_equality_expr: v_execute_equality(a); return;
        case xpath_relational_expr: v_execute_relational(a); return;
        case xpath_additive_expr: v_execute_additive(a); return;
        case xpath_multiplicative_expr: v_execute_multiplicative(a); return;
        case xpath_unary_expr: v_execute_unary(a); return;
        case xpath_union_expr: v_execute_union(a); return;
        case xpath_path_expr: v_execute_path_expr(a); return;
        case xpath_filter_expr: v_execute_filter(a); return;
        case xpath_primary_expr: v_execute_primary(a); return;
        case xpath_function_call: v_execute_function_call(a); return;
        case xpath_argument:
        case xpath_predicate_expr: v_execute_one(xpath_expr, false); return;
        case xpath_predicate: v_execute_one(xpath_predicate_expr, false); return;
        case xpath_location_path: v_execute_location_path(a); return;
        case xpath_absolute_location_path: v_execute_absolute_path(a); return;
        case xpath_axis_specifier:
            switch (a.sub) {
                case xpath_axis_specifier_at: stack_.v_push_int(1, "attribute axis"); return;
                case xpath_axis_specifier_axis_name: v_execute_one(xpath_axis_name, false); return;
                default: stack_.v_push_int(0, "no axis"); return;
            }
        case xpath_axis_name: stack_.v_push_int(a.variable, "axis"); return;
        case xpath_node_test:
            if (a.sub == xpath_node_test_reserved_keyword) {
                stack_.v_pop_one();
                stack_.v_push_int(a.variable, "node type");
                stack_.v_push_string("*");
                return;
            }
            if (a.sub == xpath_node_test_name_test) {
                v_execute_one(xpath_name_test, false);
                return;
            }
            throw error_not_yet();  // processing-instruction tests
        case xpath_name_test:
            if (a.sub == xpath_name_test_star) {
                stack_.v_push_string("*");
                return;
            }
            if (a.sub == xpath_name_test_qname) {
                v_execute_one(xpath_xml_q_name, false);
                return;
            }
            throw execution_error(12);
        case xpath_xml_q_name:
            if (a.sub != xpath_xml_q_name_simple) throw execution_error(12);
            v_execute_one(xpath_xml_local_part, false);
            return;
        case xpath_xml_local_part: stack_.v_push_string(a.text); return;

        default: throw execution_error(12);
    }
}

void xpath_processor::v_execute_logic(const action_item& a) {
    const bool is_or = a.construct == xpath_or_expr;
    const xpath_construct part = is_or ? xpath_and_expr : xpath_equality_expr;
    if (a.sub == (is_or ? xpath_or_expr_simple : xpath_and_expr_simple)) {
        v_execute_one(part, false);
        return;
    }
    try {
        const bool right = er_evaluate(part).o_get_bool();
        const bool left = er_evaluate(part).o_get_bool();
        stack_.v_push_bool(is_or ? (left || right) : (left && right));
    } catch (const execution_error&) {
        throw execution_error(is_or ? 3 : 4);
    }
}

void xpath_processor::v_execute_equality(const action_item& a) {
    if (a.sub == xpath_equality_expr_simple) {
        v_execute_one(xpath_relational_expr, false);
        return;
    }
    try {
        expression_result right = er_evaluate(xpath_relational_expr);
        expression_result left = er_evaluate(xpath_relational_expr);
        const bool equal = o_equal(left, right);
        stack_.v_push_bool(a.sub == xpath_equality_expr_equal ? equal : !equal);
    } catch (const execution_error&) {
        throw execution_error(5);
    }
}

void xpath_processor::v_execute_relational(const action_item& a) {
    if (a.sub == xpath_relational_expr_simple) {
        v_execute_one(xpath_additive_expr, false);
        return;
    }
    try {
        expression_result right = er_evaluate(xpath_additive_expr);
        expression_result left = er_evaluate(xpath_additive_expr);
        int order;
        if (left.e_get_type() == e_double || right.e_get_type() == e_double) {
            const double l = left.d_get_double(), r = right.d_get_double();
            order = l < r ? -1 : l > r ? 1 : l == r ? 0 : 2;
        } else {
            const int l = left.i_get_int(), r = right.i_get_int();
            order = l < r ? -1 : l > r ? 1 : 0;
        }
        bool holds = false;
        switch (a.sub) {
            case xpath_relational_expr_lt: holds = order == -1; break;
            case xpath_relational_expr_gt: holds = order == 1; break;
            case xpath_relational_expr_lte: holds = order == -1 || order == 0; break;
            default: holds = order == 1 || order == 0; break;
        }
        stack_.v_push_bool(holds);
    } catch (const execution_error&) {
        throw execution_error(6);
    }
}

void xpath_processor::v_execute_additive(const action_item& a) {
    if (a.sub == xpath_additive_expr_mult) {
        v_execute_one(xpath_multiplicative_expr, false);
        return;
    }
    try {
        // A chain's operators, each with its right operand, from the last back to the first;
        // walked in a loop rather than by recursion, so that its length costs no stack.
        struct operation {
            bool plus;
            expression_result right;
        };
        std::vector<operation> chain;
        int sub = a.sub;
        expression_result left;
        for (;;) {
            const bool plus = sub == xpath_additive_expr_plus || sub == xpath_additive_expr_more_plus;
            chain.push_back({plus, er_evaluate(xpath_multiplicative_expr)});
            if (sub == xpath_additive_expr_plus || sub == xpath_additive_expr_minus) {
                left = er_evaluate(xpath_multiplicative_expr);
                break;
            }
            sub = a_read(xpath_additive_expr).sub;
            if (sub == xpath_additive_expr_mult) throw execution_error(2);
        }
        for (size_t i = chain.size(); i-- > 0;) {
            expression_result& right = chain[i].right;
            const bool plus = chain[i].plus;
            if (left.e_get_type() == e_double || right.e_get_type() == e_double) {
                const double l = left.d_get_double(), r = right.d_get_double();
                left = expression_result::of_double(plus ? l + r : l - r);
            } else {
                const long long l = left.i_get_int(), r = right.i_get_int();
                left = expression_result::of_int(wrap(plus ? l + r : l - r));
            }
        }
        stack_.v_push(std::move(left));
    } catch (const execution_error&) {
        throw execution_error(7);
    }
}

void xpath_processor::v_execute_multiplicative(const action_item& a) {
    if (a.sub == xpath_multiplicative_expr_unary) {
        v_execute_one(xpath_unary_expr, false);
        return;
    }
    try {
        expression_result right = er_evaluate(xpath_unary_expr);
        expression_result left = er_evaluate(xpath_unary_expr);
        const bool doubles =
            left.e_get_type() == e_double || right.e_get_type() == e_double;
        switch (a.sub) {
            case xpath_multiplicative_expr_star:
                if (doubles)
                    stack_.v_push_double(left.d_get_double() * right.d_get_double());
                else
                    stack_.v_push_int(wrap((long long)left.i_get_int() * right.i_get_int()));
                break;
            case xpath_multiplicative_expr_div: {
                const double divisor = right.d_get_double();
                if (!(std::fabs(divisor) >= 1e-6)) throw execution_error(33);
                stack_.v_push_double(left.d_get_double() / divisor);
                break;
            }
            default: {
                const long long dividend = left.i_get_int(), divisor = right.i_get_int();
                // A divisor of 0 is refused as division is; the widened remainder
                // also settles the least int divided by -1.
                if (divisor == 0) throw execution_error(33);
                const int rest = wrap(dividend % divisor);
                if (doubles)
                    stack_.v_push_double(double(rest));
                else
                    stack_.v_push_int(rest);
                break;
            }
        }
    } catch (const execution_error&) {
        throw execution_error(8);
    }
}

void xpath_processor::v_execute_unary(const action_item& a) {
    if (a.sub == xpath_unary_expr_union) {
        v_execute_one(xpath_union_expr, false);
        return;
    }
    expression_result value = er_evaluate(xpath_unary_expr);
    if (value.e_get_type() == e_double)
        stack_.v_push_double(-value.d_get_double());
    else
        stack_.v_push_int(wrap(-(long long)value.i_get_int()));
}

void xpath_processor::v_execute_union(const action_item& a) {
    if (a.sub == xpath_union_expr_simple) {
        v_execute_one(xpath_path_expr, false);
        return;
    }
    expression_result right = er_evaluate(xpath_union_expr);
    if (right.e_get_type() != e_node_set) throw execution_error(9);
    node_set left = *er_evaluate(xpath_path_expr).nsp_get_node_set();
    node_set joined = *right.nsp_get_node_set();
    for (unsigned i = 0; i < left.u_get_nb_node_in_set(); ++i)
        joined.v_add_base_in_set(left.XBp_get_base_in_set(i), left.o_is_attrib(i));
    stack_.v_push_node_set(&joined);
}

void xpath_processor::v_execute_path_expr(const action_item& a) {
    if (a.sub == xpath_path_expr_location_path) {
        v_execute_one(xpath_location_path, false);
        return;
    }
    if (a.sub == xpath_path_expr_filter) {
        v_execute_one(xpath_filter_expr, false);
        return;
    }
    // A filter expression followed by a path: the path walks from the filter's set.
    const int rel_index = actions_.i_position;
    v_skip_one(xpath_relative_location_path);
    expression_result start = er_evaluate(xpath_filter_expr);
    if (start.e_get_type() != e_node_set) throw execution_error(12);
    const int after = actions_.i_position;
    node_set from = *start.nsp_get_node_set();
    if (a.sub == xpath_path_expr_2_slash) {
        node_set below;
        for (unsigned i = 0; i < from.u_get_nb_node_in_set(); ++i) {
            const TiXmlNode* n = from.XNp_get_node_in_set(i);
            if (!n || !n->ToElement()) continue;
            below.v_add_base_in_set(n, false);
            below.v_copy_selected_node_recursive_no_attrib(n, nullptr);
        }
        from = below;
    }
    node_set result = ns_walk_relative(rel_index, from);
    actions_.i_position = after;
    stack_.v_push_node_set(&result);
}

void xpath_processor::v_execute_filter(const action_item& a) {
    if (a.sub == xpath_filter_expr_primary) {
        v_execute_one(xpath_primary_expr, false);
        return;
    }
    const int predicate_index = actions_.i_position;
    v_skip_one(xpath_predicate);
    expression_result value = er_evaluate(xpath_primary_expr);
    if (value.e_get_type() != e_node_set) throw execution_error(12);
    const int after = actions_.i_position;
    node_set kept = ns_filter(*value.nsp_get_node_set(), false, predicate_index);
    actions_.i_position = after;
    stack_.v_push_node_set(&kept);
}

void xpath_processor::v_execute_primary(const action_item& a) {
    switch (a.sub) {
        case xpath_primary_expr_paren_expr: v_execute_one(xpath_expr, false); return;
        case xpath_primary_expr_literal: stack_.v_push_string(a.text); return;
        case xpath_primary_expr_number:
            if (a.text.find('.') != std::string::npos)
                stack_.v_push_double(d_text_to_double(a.text.c_str()));
            else
                stack_.v_push_int(i_text_to_int(a.text.c_str()));
            return;
        case xpath_primary_expr_function_call:
            v_execute_one(xpath_function_call, false);
            return;
        default: throw execution_error(12);  // variables are not supported
    }
}

void xpath_processor::v_execute_function_call(const action_item& a) {
    const int count = a.sub == 1 ? a.variable : 0;
    std::vector<expression_result> args(size_t(count < 0 ? 0 : count));
    try {
        for (int i = count - 1; i >= 0; --i) {
            v_execute_one(xpath_argument, false);
            if (!stack_.u_get_size()) throw execution_error(10);
            args[size_t(i)] = stack_.er_pop();
        }
        const std::string name = er_evaluate(xpath_xml_q_name).S_get_string();
        v_execute_function(name, args);
    } catch (const execution_error&) {
        throw execution_error(11);
    }
}

void xpath_processor::v_execute_location_path(const action_item& a) {
    if (a.sub == xpath_location_path_abs) {
        v_execute_one(xpath_absolute_location_path, false);
    } else {
        // A relative path walks from the context element, from nothing without one.
        const int rel_index = actions_.i_position;
        const action_item& rel = a_read(xpath_relative_location_path);
        const int first = rel.variable;
        node_set start;
        if (context_) start.v_add_base_in_set(context_, false);
        node_set result = ns_walk_relative(rel_index, start);
        actions_.i_position = first - 1;
        stack_.v_push_node_set(&result);
    }
}

void xpath_processor::v_execute_absolute_path(const action_item& a) {
    node_set start;
    switch (a.sub) {
        case xpath_absolute_location_path_slash:
            // "/" alone gives nothing.
            actions_.i_position = a.variable - 1;
            return;
        case xpath_absolute_location_path_slash_rel: start.v_add_base_in_set(root_.get(), false); break;
        default:
            a_read(xpath_abbreviated_absolute_location_path);
            start.v_copy_selected_node_recursive(root_.get());
            break;
    }
    node_set result = ns_walk_relative(actions_.i_position, start);
    actions_.i_position = a.variable - 1;
    stack_.v_push_node_set(&result);
}

node_set xpath_processor::ns_walk_relative(int rel_index, node_set start) {
    for (;;) {
        actions_.i_position = rel_index;
        const action_item rel = a_read(xpath_relative_location_path);
        if (rel.sub == xpath_relative_location_path_step) return ns_execute_step(rel_index - 1, start);
        // The nested path's first action follows this step's last.
        const int nested = rel_index - 1;
        actions_.i_position = nested;
        const action_item inner = a_read(xpath_relative_location_path);
        start = ns_execute_step(inner.variable - 1, start);
        if (rel.sub == xpath_relative_location_path_rel_double_slash_step) {
            node_set below;
            for (unsigned i = 0; i < start.u_get_nb_node_in_set(); ++i) {
                const TiXmlNode* n = start.XNp_get_node_in_set(i);
                if (!n || !n->ToElement()) continue;
                below.v_add_base_in_set(n, false);
                below.v_copy_selected_node_recursive_no_attrib(n, nullptr);
            }
            start = below;
        }
        rel_index = nested;
    }
}

node_set xpath_processor::ns_execute_step(int step_index, const node_set& start) {
    actions_.i_position = step_index;
    const action_item step = a_read(xpath_step);
    node_set out;
    const TiXmlNode* root = root_.get();
    if (step.sub == xpath_step_abbrev) {
        const bool parent = a_read(xpath_abbreviated_step).sub == 1;
        for (unsigned i = 0; i < start.u_get_nb_node_in_set(); ++i) {
            const TiXmlNode* n = start.XNp_get_node_in_set(i);
            if (!n || !n->ToElement()) continue;
            const TiXmlNode* picked = parent ? n->Parent() : n;
            if (picked && picked != root) out.v_add_base_in_set(picked, false);
        }
        return out;
    }
    std::vector<int> predicates(size_t(step.variable < 0 ? 0 : step.variable));
    for (size_t i = predicates.size(); i-- > 0;) {
        predicates[i] = actions_.i_position;
        v_skip_one(xpath_predicate);
    }
    const int node_test = actions_.i_position;
    v_skip_one(xpath_node_test);
    v_execute_one(xpath_axis_specifier, false);
    const int before = actions_.i_position;
    actions_.i_position = node_test;
    v_execute_one(xpath_node_test, false);
    const std::string name = stack_.S_pop_string();
    const int axis = stack_.i_pop_int();
    const bool by_name = name != "*";
    const char* tag = by_name ? name.c_str() : nullptr;

    for (unsigned i = 0; i < start.u_get_nb_node_in_set(); ++i) {
        const TiXmlNode* node = start.XNp_get_node_in_set(i);
        const TiXmlElement* e = node ? node->ToElement() : nullptr;
        if (!e) continue;
        switch (axis) {
            case 0:
            case lex_child:
                for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
                    out.v_add_node_in_set_if_name_or_star(c, name);
                break;
            case 1:
            case lex_attribute:
                for (const TiXmlAttribute* at = e->FirstAttribute(); at; at = at->Next())
                    out.v_add_attrib_in_set_if_name_or_star(at, name);
                break;
            case lex_ancestor_or_self:
            case lex_ancestor:
                if (axis == lex_ancestor_or_self && e != root) out.v_add_node_in_set_if_name_or_star(e, name);
                for (const TiXmlNode* p = e->Parent(); p && p != root; p = p->Parent())
                    out.v_add_node_in_set_if_name_or_star(p, name);
                break;
            case lex_descendant_or_self:
            case lex_descendant:
                if (axis == lex_descendant_or_self && e != root) out.v_add_node_in_set_if_name_or_star(e, name);
                out.v_copy_selected_node_recursive_no_attrib(e, tag);
                break;
            case lex_following: out.v_add_all_foll_node(e, name); break;
            case lex_following_sibling:
                for (const TiXmlElement* s = e->NextSiblingElement(); s; s = s->NextSiblingElement())
                    out.v_add_node_in_set_if_name_or_star(s, name);
                break;
            case lex_parent:
                if (e->Parent() && e->Parent() != root) out.v_add_node_in_set_if_name_or_star(e->Parent(), name);
                break;
            case lex_preceding: out.v_add_all_prec_node(e, name); break;
            case lex_preceding_sibling:
                for (const TiXmlNode* s = e->PreviousSibling(); s; s = s->PreviousSibling())
                    if (s->ToElement()) out.v_add_node_in_set_if_name_or_star(s, name);
                break;
            case lex_self:
                if (e != root) out.v_add_node_in_set_if_name_or_star(e, name);
                break;
            case lex_comment:
            case lex_node:
            case lex_text:
                // A node-type test looks at the children, whatever axis came before it.
                for (const TiXmlNode* c = e->FirstChild(); c; c = c->NextSibling()) {
                    const int type = c->Type();
                    if (axis == lex_node || (axis == lex_comment && type == TiXmlNode::TINYXML_COMMENT) ||
                        (axis == lex_text && type == TiXmlNode::TINYXML_TEXT))
                        out.v_add_base_in_set(c, false);
                }
                break;
            default: break;  // the namespace axis selects nothing
        }
    }
    for (int predicate : predicates) out = ns_filter(out, by_name, predicate);
    actions_.i_position = before;
    return out;
}

// The actions of [@name='literal'] from the predicate back: the equality, its right operand (the
// literal) and its left (one attribute step by name, without predicates). -1: any sub.
bool xpath_processor::o_attribute_equals_literal(int predicate_index, std::string& name,
                                                 std::string& literal) const {
    static constexpr struct {
        int construct, sub;
    } kShape[] = {
        {xpath_predicate, -1},
        {xpath_predicate_expr, -1},
        {xpath_expr, -1},
        {xpath_or_expr, xpath_or_expr_simple},
        {xpath_and_expr, xpath_and_expr_simple},
        {xpath_equality_expr, xpath_equality_expr_equal},
        {xpath_relational_expr, xpath_relational_expr_simple},
        {xpath_additive_expr, xpath_additive_expr_mult},
        {xpath_multiplicative_expr, xpath_multiplicative_expr_unary},
        {xpath_unary_expr, xpath_unary_expr_union},
        {xpath_union_expr, xpath_union_expr_simple},
        {xpath_path_expr, xpath_path_expr_filter},
        {xpath_filter_expr, xpath_filter_expr_primary},
        {xpath_primary_expr, xpath_primary_expr_literal},
        {xpath_relational_expr, xpath_relational_expr_simple},
        {xpath_additive_expr, xpath_additive_expr_mult},
        {xpath_multiplicative_expr, xpath_multiplicative_expr_unary},
        {xpath_unary_expr, xpath_unary_expr_union},
        {xpath_union_expr, xpath_union_expr_simple},
        {xpath_path_expr, xpath_path_expr_location_path},
        {xpath_location_path, xpath_location_path_rel},
        {xpath_relative_location_path, xpath_relative_location_path_step},
        {xpath_step, xpath_step_full},
        {xpath_node_test, xpath_node_test_name_test},
        {xpath_name_test, xpath_name_test_qname},
        {xpath_xml_q_name, xpath_xml_q_name_simple},
        {xpath_xml_local_part, -1},
        {xpath_axis_specifier, xpath_axis_specifier_at},
    };
    constexpr int n = int(sizeof kShape / sizeof kShape[0]);
    if (predicate_index - (n - 1) < 0 || predicate_index >= actions_.i_get_size()) return false;
    for (int k = 0; k < n; ++k) {
        const action_item& a = actions_.get(predicate_index - k);
        if (a.construct != kShape[k].construct || (kShape[k].sub >= 0 && a.sub != kShape[k].sub)) return false;
    }
    const int axis = predicate_index - (n - 1);
    // The path is that one step (it starts at the axis) and the step has no predicates.
    if (actions_.get(axis + 6).variable != axis || actions_.get(axis + 5).variable != 0) return false;
    name = actions_.get(axis + 1).text;
    literal = actions_.get(predicate_index - 13).text;
    return true;
}

node_set xpath_processor::ns_filter(const node_set& set, bool by_name, int predicate_index) {
    node_set kept;
    // The preference store's reads filter by one attribute: compared here, not evaluated for
    // every element. An element keeps when an attribute of that name has the literal's value.
    std::string name, literal;
    if (o_attribute_equals_literal(predicate_index, name, literal)) {
        for (unsigned i = 0; i < set.u_get_nb_node_in_set(); ++i) {
            const TiXmlNode* n = set.XNp_get_node_in_set(i);
            const TiXmlElement* e = n ? n->ToElement() : nullptr;
            if (!e) continue;
            for (const TiXmlAttribute* at = e->FirstAttribute(); at; at = at->Next())
                if (name == at->Name() && literal == at->Value()) {
                    kept.v_add_base_in_set(e, false);
                    break;
                }
        }
        return kept;
    }
    for (unsigned i = 0; i < set.u_get_nb_node_in_set(); ++i) {
        const TiXmlNode* n = set.XNp_get_node_in_set(i);
        const TiXmlElement* e = n ? n->ToElement() : nullptr;
        if (e && o_check_predicate(e, by_name, predicate_index)) kept.v_add_base_in_set(e, false);
    }
    return kept;
}

bool xpath_processor::o_check_predicate(const TiXmlElement* element, bool by_name,
                                        int predicate_index) {
    // The outer context comes back afterwards, so that a nested predicate does not leave the
    // rest of its own predicate without one.
    const TiXmlElement* saved_context = context_;
    const bool saved_by_name = by_name_;
    context_ = element;
    by_name_ = by_name;
    actions_.i_position = predicate_index;
    struct restore {
        xpath_processor& p;
        const TiXmlElement* context;
        bool by_name;
        ~restore() {
            p.context_ = context;
            p.by_name_ = by_name;
        }
    } guard{*this, saved_context, saved_by_name};
    expression_result value = er_evaluate(xpath_predicate);
    if (o_is_number(value)) return value.i_get_int() == i_xml_cardinality(element, by_name);
    return value.o_get_bool();
}

void xpath_processor::v_execute_function(const std::string& name,
                                         std::vector<expression_result>& args) {
    const size_t n = args.size();
    auto require = [](bool ok, int code) {
        if (!ok) throw execution_error(code);
    };
    if (name == "ceiling" || name == "floor") {
        const bool ceiling = name == "ceiling";
        require(n == 1, ceiling ? 14 : 19);
        expression_result& v = args[0];
        int out = 0;
        switch (v.e_get_type()) {
            case e_double:
                out = i_double_to_int(ceiling ? std::ceil(v.d_get_double()) : std::floor(v.d_get_double()));
                break;
            case e_bool:
            case e_int: out = v.i_get_int(); break;
            default: break;
        }
        stack_.v_push_int(out);
    } else if (name == "concat") {
        require(n >= 1, 15);
        std::string out;
        for (expression_result& v : args) out += v.S_get_string();
        stack_.v_push_string(out);
    } else if (name == "contains" || name == "starts-with") {
        const bool contains = name == "contains";
        require(n == 2, contains ? 16 : 27);
        const std::string text = args[0].S_get_string(), part = args[1].S_get_string();
        stack_.v_push_bool(contains ? text.find(part) != std::string::npos
                                    : text.compare(0, part.size(), part) == 0);
    } else if (name == "count") {
        require(n >= 1, 17);
        stack_.v_push_int(args[0].e_get_type() == e_node_set
                              ? int(args[0].nsp_get_node_set()->u_get_nb_node_in_set())
                              : 0);
    } else if (name == "false" || name == "true") {
        require(n == 0, name == "false" ? 18 : 32);
        stack_.v_push_bool(name == "true");
    } else if (name == "last") {
        require(n == 0, 20);
        require(context_ != nullptr, 21);
        stack_.v_push_int(i_xml_family_size(context_));
    } else if (name == "position") {
        require(n == 0, 25);
        require(context_ != nullptr, 26);
        stack_.v_push_int(i_xml_cardinality(context_, by_name_));
    } else if (name == "name") {
        require(n == 1, 22);
        std::string out;
        if (args[0].e_get_type() == e_node_set && args[0].nsp_get_node_set()->u_get_nb_node_in_set()) {
            const node_set& s = *args[0].nsp_get_node_set();
            out = s.o_is_attrib(0) ? s.XAp_get_attribute_in_set(0)->Name() : s.S_get_value(0);
        }
        stack_.v_push_string(out);
    } else if (name == "normalize-space") {
        require(n == 1, 23);
        stack_.v_push_string(S_remove_lead_trail(args[0].S_get_string()));
    } else if (name == "not") {
        require(n == 1, 24);
        stack_.v_push_bool(!args[0].o_get_bool());
    } else if (name == "string-length") {
        require(n == 1, 28);
        stack_.v_push_int(int(std::min<size_t>(args[0].S_get_string().size(), INT_MAX)));
    } else if (name == "substring") {
        require(n == 2 || n == 3, 29);
        const std::string text = args[0].S_get_string();
        const long long start = args[1].i_get_int();
        std::string out;
        if (start >= 1 && start <= (long long)text.size()) {
            const size_t from = size_t(start - 1), rest = text.size() - from;
            if (n == 2) {
                out = text.substr(from);
            } else {
                const long long length = args[2].i_get_int();
                if (length >= (long long)rest)
                    out = text.substr(from);
                else if (length > 0)
                    out = text.substr(from, size_t(length));
            }
        }
        stack_.v_push_string(out);
    } else if (name == "sum") {
        require(n == 1, 30);
        require(args[0].e_get_type() == e_node_set, 31);
        const node_set& s = *args[0].nsp_get_node_set();
        bool doubles = false;
        for (unsigned i = 0; i < s.u_get_nb_node_in_set() && !doubles; ++i)
            doubles = s.S_get_value(i).find('.') != std::string::npos;
        if (doubles) {
            double total = 0;
            for (unsigned i = 0; i < s.u_get_nb_node_in_set(); ++i) total += s.d_get_value(i);
            stack_.v_push_double(total);
        } else {
            long long total = 0;
            for (unsigned i = 0; i < s.u_get_nb_node_in_set(); ++i) total = wrap(total + s.i_get_value(i));
            stack_.v_push_int(int(total));
        }
    } else if (name == "text") {
        require(n == 0, 38);
        require(context_ != nullptr, 39);
        std::string out;
        for (const TiXmlNode* c = context_->FirstChild(); c; c = c->NextSibling())
            if (c->Type() == TiXmlNode::TINYXML_TEXT) out += c->Value();
        stack_.v_push_string(out);
    } else {
        throw execution_error(13);
    }
}

}  // namespace TinyXPath
