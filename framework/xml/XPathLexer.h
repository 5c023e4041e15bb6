// The first phase of an XPath evaluation: the expression's bytes become tokens, the tokens are
// checked against the evaluator's grammar, and what was recognised is handed on as a flat list of
// actions in postfix order, each construct after its parts.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace TinyXPath {

// The class of one byte and the kind of one token.
enum lexico : int {
    lex_null,
    lex_none,
    lex_space,
    lex_digit,
    lex_bchar,
    lex_extend,
    lex_slash,
    lex_at,
    lex_dot,
    lex_minus,
    lex_under,
    lex_colon,
    lex_scolon,
    lex_2_quote,
    lex_1_quote,
    lex_dollar,
    lex_oparen,
    lex_cparen,
    lex_star,
    lex_plus,
    lex_comma,
    lex_lt,
    lex_gt,
    lex_equal,
    lex_obrack,
    lex_cbrack,
    lex_orchar,
    lex_exclam,
    lex_ncname,
    lex_number,
    lex_literal,
    lex_2_colon,
    lex_2_slash,
    lex_2_dot,
    lex_not_equal,
    lex_lt_equal,
    lex_gt_equal,
    // Keywords: their display names are how they are written.
    lex_or,
    lex_and,
    lex_mod,
    lex_div,
    lex_ancestor,
    lex_ancestor_or_self,
    lex_attribute,
    lex_child,
    lex_descendant,
    lex_descendant_or_self,
    lex_following,
    lex_following_sibling,
    lex_namespace,
    lex_parent,
    lex_preceding,
    lex_preceding_sibling,
    lex_self,
    lex_processing_instruction,
    lex_comment,
    lex_node,
    lex_text,
    lex_count,
};

lexico lex_get_class(unsigned char byte);
bool o_is_axis_name(lexico kind);
// The keyword the name spells, or lex_ncname; "text" only when an opening parenthesis ends it.
lexico lex_test_id(const unsigned char* bytes, unsigned length, lexico next);
const char* cp_disp_class_lex(lexico kind);

// The grammar's constructs, numbered as the productions they follow.
enum xpath_construct {
    xpath_location_path = 1,
    xpath_absolute_location_path = 2,
    xpath_relative_location_path = 3,
    xpath_step = 4,
    xpath_axis_specifier = 5,
    xpath_axis_name = 6,
    xpath_node_test = 7,
    xpath_predicate = 8,
    xpath_predicate_expr = 9,
    xpath_abbreviated_absolute_location_path = 10,
    xpath_abbreviated_step = 12,
    xpath_abbreviated_axis_specifier = 13,
    xpath_expr = 14,
    xpath_primary_expr = 15,
    xpath_function_call = 16,
    xpath_argument = 17,
    xpath_union_expr = 18,
    xpath_path_expr = 19,
    xpath_filter_expr = 20,
    xpath_or_expr = 21,
    xpath_and_expr = 22,
    xpath_equality_expr = 23,
    xpath_relational_expr = 24,
    xpath_additive_expr = 25,
    xpath_multiplicative_expr = 26,
    xpath_unary_expr = 27,
    xpath_variable_reference = 36,
    xpath_name_test = 37,
    xpath_xml_q_name = 206,
    xpath_xml_prefix = 207,
    xpath_xml_local_part = 208,
};

// Which alternative of a construct was recognised.
enum xpath_sub {
    xpath_absolute_location_path_slash_rel = 0,
    xpath_absolute_location_path_slash = 1,
    xpath_absolute_location_path_abbrev = 2,
    xpath_relative_location_path_rel_step_rel = 3,
    xpath_relative_location_path_rel_double_slash_step = 4,
    xpath_relative_location_path_step = 5,
    xpath_step_abbrev = 6,
    xpath_step_full = 7,
    xpath_primary_expr_variable = 8,
    xpath_primary_expr_paren_expr = 9,
    xpath_primary_expr_literal = 10,
    xpath_primary_expr_number = 11,
    xpath_primary_expr_function_call = 12,
    xpath_name_test_star = 13,
    xpath_name_test_ncname_star = 14,
    xpath_name_test_qname = 15,
    xpath_xml_q_name_colon = 16,
    xpath_xml_q_name_simple = 17,
    xpath_axis_specifier_at = 18,
    xpath_axis_specifier_axis_name = 19,
    xpath_axis_specifier_empty = 20,
    xpath_path_expr_location_path = 21,
    xpath_path_expr_filter = 22,
    xpath_path_expr_slash = 23,
    xpath_path_expr_2_slash = 24,
    xpath_filter_expr_primary = 25,
    xpath_filter_expr_predicate = 26,
    xpath_location_path_rel = 27,
    xpath_location_path_abs = 28,
    xpath_node_test_reserved_keyword = 29,
    xpath_node_test_pi = 30,
    xpath_node_test_pi_lit = 31,
    xpath_node_test_name_test = 32,
    xpath_equality_expr_equal = 33,
    xpath_equality_expr_not_equal = 34,
    xpath_equality_expr_simple = 35,
    xpath_union_expr_simple = 36,
    xpath_union_expr_union = 37,
    xpath_additive_expr_mult = 38,
    xpath_additive_expr_plus = 39,
    xpath_additive_expr_minus = 40,
    xpath_additive_expr_more_plus = 41,
    xpath_additive_expr_more_minus = 42,
    xpath_or_expr_simple = 43,
    xpath_or_expr_or = 44,
    xpath_and_expr_simple = 45,
    xpath_and_expr_and = 46,
    xpath_relational_expr_simple = 47,
    xpath_relational_expr_lt = 48,
    xpath_relational_expr_gt = 49,
    xpath_relational_expr_lte = 50,
    xpath_relational_expr_gte = 51,
    xpath_unary_expr_union = 52,
    xpath_unary_expr_minus = 53,
    xpath_multiplicative_expr_unary = 54,
    xpath_multiplicative_expr_star = 55,
    xpath_multiplicative_expr_div = 56,
    xpath_multiplicative_expr_mod = 57,
};

// The expression's bytes with a read position.
class byte_stream {
public:
    explicit byte_stream(const char* expression);
    virtual ~byte_stream() = default;
    bool o_is_more() const { return pos_ + 1 < buffer_.size(); }
    unsigned char b_top() const { return (unsigned char)buffer_[pos_]; }
    // The byte after the current one, or 0 when fewer than two remain before the end.
    unsigned char b_forward() const { return pos_ + 2 < buffer_.size() ? (unsigned char)buffer_[pos_ + 1] : 0; }
    void v_skip() {
        if (o_is_more()) ++pos_;
    }
    const unsigned char* bp_get_top() const { return (const unsigned char*)buffer_.data() + pos_; }
    void v_rewind() { pos_ = 0; }

private:
    std::string buffer_;  // the expression and its terminating NUL
    size_t pos_ = 0;
};

struct lex_token {
    lex_token(lexico of_kind, const unsigned char* bytes, unsigned length)
        : text((const char*)bytes, length), kind(of_kind) {}
    void v_set(lexico new_kind, const char* new_text) {
        kind = new_kind;
        text = new_text;
    }
    std::string text;
    lexico kind;
};

class token_list {
public:
    virtual ~token_list() = default;
    void v_add_token(lexico kind, const unsigned char* bytes, unsigned length);
    // Spaces removed and the two-byte operators merged from directly adjacent tokens.
    void v_tokenize_expression();
    void v_clear();
    // The token n places after the current one, or null at the end of the list.
    const lex_token* ltp_get(unsigned n) const;
    lexico lex_get(unsigned n) const;
    void v_inc_current(unsigned n);
    size_t u_get_current() const { return current_; }
    void v_set_current(size_t at) { current_ = at; }
    const std::vector<lex_token>& tokens() const { return tokens_; }

private:
    std::vector<lex_token> tokens_;
    size_t current_ = 0;
};

class token_syntax_decoder : public token_list {
public:
    // Recognises one whole expression and records its actions; throws syntax_error or
    // syntax_overflow.
    void v_syntax_decode();
    bool o_recognize(xpath_construct construct, bool final);
    virtual void v_action(xpath_construct construct, unsigned sub, unsigned variable,
                          const char* text) = 0;
    virtual int i_get_action_counter() = 0;

private:
    bool o_recognize_construct(xpath_construct construct, bool final);
    // Looks ahead: true when the construct is recognised here; the position is put back.
    bool o_trial(xpath_construct construct);
    void v_record(bool final, xpath_construct construct, unsigned sub, unsigned variable = 0,
                  const char* text = "") {
        if (final) v_action(construct, sub, variable, text);
    }

    unsigned u_nb_recurs_ = 0;
    unsigned u_depth_ = 0;
};

class xpath_stream;

class token_redef : public token_syntax_decoder {
public:
    explicit token_redef(xpath_stream* stream) : stream_(stream) {}
    void v_action(xpath_construct construct, unsigned sub, unsigned variable,
                  const char* text) override;
    int i_get_action_counter() override;

private:
    xpath_stream* stream_;
};

class xpath_stream : public byte_stream {
public:
    explicit xpath_stream(const char* expression);
    // Lexes and decodes the whole expression; each call starts again from its first byte.
    void v_evaluate();
    void v_lexico_decode();
    virtual void v_action(xpath_construct construct, unsigned sub, unsigned variable,
                          const char* text) = 0;
    virtual int i_get_action_counter() = 0;
    token_redef& tokens() { return *tlp_list_; }

private:
    std::unique_ptr<token_redef> tlp_list_;
};

struct action_item {
    action_item(int of_construct, int of_sub, int of_variable, const char* of_text)
        : construct(of_construct), sub(of_sub), variable(of_variable), text(of_text ? of_text : "") {}
    int construct, sub, variable;
    std::string text;
};

class action_store {
public:
    int v_add(int construct, int sub, int variable, const char* text);
    void v_get(int index, int& construct, int& sub, int& variable, std::string& text) const;
    const action_item& get(int index) const { return items_[size_t(index)]; }
    int i_get_size() const { return int(items_.size()); }
    void v_clear() { items_.clear(); }
    int i_position = 0;  // the next action the processor reads

private:
    std::vector<action_item> items_;
};

class syntax_error {
public:
    explicit syntax_error(const char* text);
    const char* message() const { return message_; }

private:
    char message_[200];
};

class syntax_overflow {};

}  // namespace TinyXPath
