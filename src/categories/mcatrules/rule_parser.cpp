#include "categories/mcatrules/rule_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/rule_code.h"
#include "categories/mcatrules/rule_macros.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/pools.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"

namespace {

struct keyword {
  const char *text;
  int32_t code;
  bool argument;
};

// Tried in this order: a longer keyword before the shorter one it begins
// with.
constexpr keyword kKeywords[] = {
    {"AND", MCAT_OP_AND, false},         {"ORDDIST_", MCAT_OP_ORDDIST, true},
    {"ORD", MCAT_OP_ORD, false},         {"OR", MCAT_OP_OR, false},
    {"NOTINSENT", MCAT_OP_NOTINSENT, false}, {"NOTINPAR", MCAT_OP_NOTINPAR, false},
    {"NOTINDIST_", MCAT_OP_NOTINDIST, true}, {"NOTIN", MCAT_OP_NOTIN, false},
    {"NOT", MCAT_OP_NOT, false},         {"MIN_", MCAT_OP_MIN, true},
    {"DIST_", MCAT_OP_DIST, true},       {"SENT", MCAT_OP_SENT, false},
    {"PARPOS_", MCAT_OP_PARPOS, true},   {"PAR", MCAT_OP_PAR, false},
    {"START_", MCAT_OP_START, true},     {"END_", MCAT_OP_END, true},
    {"MINOC_", MCAT_OP_MINOC, true},     {"MAXOC_", MCAT_OP_MAXOC, true},
    {"MAXPAR_", MCAT_OP_MAXPAR, true},   {"MAXSENT_", MCAT_OP_MAXSENT, true},
};

constexpr float kNoWeight = 100000000.0f;

void set_byte(d_string *s, uint32_t i, unsigned char v) {
  if (s->capacity < static_cast<uint64_t>(i) + 2) d_string_adjust_size(s, (static_cast<uint64_t>(i) + 2) * 2);
  s->buffer[i] = static_cast<char>(v);
  if (s->length < static_cast<uint64_t>(i) + 1) s->length = static_cast<uint64_t>(i) + 1;
}

bool in_range_id(long id) { return id >= 0 && id <= MCAT_MAX_RULE_ID; }

struct parser {
  // inputs and outputs
  dl_tab *code;
  dl_tab *term_numbers;
  int32_t *next_term;
  df_tab *weights;
  dl_tab *weight_types;
  d_string *term_texts;
  dl_tab *term_fields;
  mcat_field_manager *fm;
  mcat_rule_macros *macros;
  const char *line;
  lstack *stack;
  const char *default_fields;
  dl_tab *term_values;
  d_string *position_flags, *output_flags;
  dl_tab *output_offsets;
  d_string *output_pool;
  int32_t *output_pool_length;
  hash_string *defaults_seen;
  hash_long *term_limits;
  // work tables (borrowed)
  dl_tab *child_count, *node_code, *count_slot, *parent;
  d_string *field_name, *text, *id_text, *value_text, *has_value;
  // state
  size_t pos = 0;
  size_t rule_start = 0;
  int32_t id = 0;
  int32_t current = -1;
  int32_t nodes = 0;
  uint32_t code_len = 0;
  uint32_t terms = 0;
  int32_t all_or = 1;
  bool weights_seen = false;
  int32_t open_nw = 0;
  bool inside_f = false;
  bool any_value = false;
  bool failed = false;
  bool complete = false;
  std::string message;
  int32_t mark = 1;

  char at(size_t i = 0) const { return line[pos + i]; }
  int32_t column() const { return static_cast<int32_t>(pos) + 1; }
  void fail(const char *text_) {
    message = text_;
    failed = true;
  }
  void emit(int32_t value) { set_at_dl_tab(code, code_len++, value); }
  int32_t type_of(int32_t node) const { return get_at_dl_tab(weight_types, static_cast<uint32_t>(node)); }
  void set_type(int32_t node, int32_t t) { set_at_dl_tab(weight_types, static_cast<uint32_t>(node), t); }
  float weight_of(int32_t node) const {
    const float *w = get_at_df_tab(weights, static_cast<uint32_t>(node));
    return w ? *w : kNoWeight;
  }
  int32_t parent_of(int32_t node) const { return get_at_dl_tab(parent, static_cast<uint32_t>(node)); }
  void count_child() {
    if (current >= 0)
      set_at_dl_tab(child_count, static_cast<uint32_t>(current),
                    get_at_dl_tab(child_count, static_cast<uint32_t>(current)) + 1);
  }
  void skip_blanks() {
    while (at() == ' ') ++pos;
  }
  void skip_blanks_newlines() {
    while (at() == ' ' || at() == '\n') ++pos;
  }

  void operator_node();
  void close_node();
  void check_after_close();
  void fielded_term();
  void bare_term();
  void quoted_text(int32_t field, const std::string &field_name_text);
  void record_term(const std::string &term_text, int32_t field, int kind);
  void run();
};

void parser::operator_node() {
  mark = column();
  ++pos;  // "("
  const keyword *kw = nullptr;
  for (const keyword &k : kKeywords)
    if (std::strncmp(line + pos, k.text, std::strlen(k.text)) == 0) {
      kw = &k;
      break;
    }
  if (!kw) return fail("Illegal operator.");
  pos += std::strlen(kw->text);
  int32_t argument = 0;
  if (kw->argument) {
    argument = static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(line + pos, nullptr, 10)));
    if (at() != ',' && at() != 0)
      while (at() != ',' && at() != 0) ++pos;
    if (kw->code == MCAT_OP_PARPOS && argument > 0) argument -= 1;
  } else {
    skip_blanks_newlines();
  }
  count_child();
  const int32_t node = nodes++;
  set_at_dl_tab(parent, static_cast<uint32_t>(node), current);
  set_at_dl_tab(child_count, static_cast<uint32_t>(node), 0);
  set_at_df_tab(weights, static_cast<uint32_t>(node), kNoWeight);
  set_type(node, 0);
  current = node;
  push_lstack(stack, node);
  while (at() == '[') {
    ++pos;
    weights_seen = true;
    skip_blanks_newlines();
    const char c = at();
    if ((c >= '0' && c <= '9') || c == '.') {
      float value = 0;
      int used = 0;
      const int got = std::sscanf(line + pos, "%f%n", &value, &used);
      if (inside_f || got != 1 || used == 0 || (open_nw > 0 && (value < 0.0f || !(value < 1.0f))))
        return fail("Illegal node weight.");
      pos += static_cast<size_t>(used);
      set_at_df_tab(weights, static_cast<uint32_t>(node), value);
    } else if (c == 'F') {
      if (type_of(node) != 0) return fail("Node cannot have more than one weight type.");
      if (!inside_f) set_type(node, 1);
      ++pos;
    } else if (c == 'N' && at(1) == 'W') {
      if (type_of(node) != 0) return fail("Node cannot have more than one weight type.");
      set_type(node, 3);
      pos += 2;
    } else {
      return fail("Invalid node weight type.");
    }
    skip_blanks_newlines();
    if (at() != ']') return fail("Invalid node weight type or missing ']'.");
    ++pos;
    skip_blanks_newlines();
  }
  const int32_t type = type_of(node);
  const bool weighted = weight_of(node) != kNoWeight;
  if (weights_seen && (type == 1 || type == 3 || weighted)) {
    if (open_nw > 0) {
      int32_t a = parent_of(node);
      for (int32_t k = 0; k < open_nw; ++k, a = a >= 0 ? parent_of(a) : -1)
        if (a < 0 || type_of(a) != 3)
          return fail("All children of normalized weighted notes must be normalized.");
    } else {
      for (int32_t a = parent_of(node); a >= 0; a = parent_of(a)) set_type(a, 2);
    }
  }
  if (type == 3) ++open_nw;
  if (type == 1) inside_f = true;
  if (!weighted) {
    const int32_t p = parent_of(node);
    if (type != 1 && type != 3 && p >= 0 && type_of(p) == 3)
      return fail("Child nodes of normalized weighted nodes must have weights.");
    set_at_df_tab(weights, static_cast<uint32_t>(node), 1.0f);
  }
  if (at() != ',' && at() != ')') return fail("Illegal operator or missing comma after operator.");
  if (kw->code != MCAT_OP_OR) all_or = 0;
  set_at_dl_tab(node_code, static_cast<uint32_t>(node), kw->code);
  emit(kw->code);
  if (kw->argument) emit(argument);
  if (mcat_fixed_operands(kw->code) == 0) {
    set_at_dl_tab(count_slot, static_cast<uint32_t>(node), static_cast<int32_t>(code_len));
    emit(0);
  } else {
    // No count slot: the slot keeps the column of the node's "(" (negated),
    // where a wrong number of operands is reported.
    set_at_dl_tab(count_slot, static_cast<uint32_t>(node), -mark);
  }
}

void parser::close_node() {
  ++pos;  // ")"
  if (current < 0) {
    fail("Too many ')'s in rule.");
    check_after_close();
    return;
  }
  const int32_t slot = get_at_dl_tab(count_slot, static_cast<uint32_t>(current));
  const int32_t children = get_at_dl_tab(child_count, static_cast<uint32_t>(current));
  if (slot >= 0) {
    set_at_dl_tab(code, static_cast<uint32_t>(slot), children);
  } else if (static_cast<uint32_t>(children) !=
             mcat_fixed_operands(get_at_dl_tab(node_code, static_cast<uint32_t>(current)))) {
    // Without a count the code cannot say where the operand ends: a NOT of
    // two would be read back as one NOT and a stray operand.
    mark = -slot;
    fail("NOT takes exactly one operand.");
    return;
  }
  if (type_of(current) == 1) inside_f = false;
  if (type_of(current) == 3) --open_nw;
  pop_lstack(stack);
  if (eolstack(stack)) {
    current = -1;
    skip_blanks();
    if (at() == 0 || at() == ':') {
      complete = true;
      mark = column();
      return;
    }
    fail("Extra characters after end of rule (Too many ')'s).");
  } else {
    current = top_lstack(stack);
  }
  check_after_close();
}

void parser::check_after_close() {
  skip_blanks();
  if (at() == ',') {
    ++pos;
    skip_blanks();
    mark = column();
    if (at() != '"' && at() != '(' && at() != '_') fail("Invalid or missing operand.");
  } else if (at() != 0 && at() != ')' && at() != ':') {
    fail("Invalid operand or missing comma.");
  }
}

// kind: 0 quoted text, 1 presence test, 2 numeric comparison
void parser::record_term(const std::string &term_text, int32_t field, int kind) {
  const int32_t t = (*next_term)++;
  emit(1000 + t);
  set_at_dl_tab(term_numbers, terms, t);
  std::string stored = term_text;
  if (kind == 0) {
    // "]_U:<n>" after a concept reference: the limit is cut off the text.
    const size_t u = stored.find("]_U:");
    if (u != std::string::npos) {
      const long limit = std::atol(stored.c_str() + u + 4);
      add_elt_hash_long(term_limits, static_cast<uint32_t>(t), static_cast<uint32_t>(limit));
      stored.resize(u + 1);
    }
  }
  bool has = false;
  int32_t value = KX_ABSENT;
  int32_t offset = KX_ABSENT;
  unsigned char out_flag = 0;
  if (kind == 0 && at() == ':') {
    ++pos;
    const size_t start = pos;
    while (at() != ':' && at() != 0) ++pos;
    strncpy_d_string(value_text, line + start, pos - start);
    value = static_cast<int32_t>(std::atol(value_text->buffer));
    has = true;
    any_value = true;
    if (at() == ':') {
      ++pos;
      if (at() != 0 && at() != ',' && at() != ')') {
        const size_t os = pos;
        while (at() != ':' && at() != 0) ++pos;
        offset = *output_pool_length;
        const std::string out(line + os, pos - os);
        memcpy_pos_d_string(output_pool, static_cast<uint64_t>(*output_pool_length), out.c_str(), out.size() + 1);
        *output_pool_length += static_cast<int32_t>(out.size()) + 1;
        out_flag = 1;
        if (at() == ':') ++pos;
      }
    }
  }
  set_at_dl_tab(term_values, static_cast<uint32_t>(t), value);
  set_byte(position_flags, static_cast<uint32_t>(t), kind == 1 ? 0 : 1);
  set_byte(output_flags, static_cast<uint32_t>(t), out_flag);
  set_at_dl_tab(output_offsets, static_cast<uint32_t>(t), offset);
  set_byte(has_value, terms, has ? 1 : 0);
  memcat_d_string(term_texts, stored.c_str(), stored.size() + 1);
  set_at_dl_tab(term_fields, terms, field);
  ++terms;
  count_child();
}

void parser::quoted_text(int32_t field, const std::string &fname) {
  if (at() != '"') {
    mark = column();
    fail("Expecting quotes.");
    record_term("", field, 0);
    return;
  }
  ++pos;
  if (at() == '@' && fname == "tmac") ++pos;
  std::string body;
  while (at() != 0 && at() != '"') {
    if (at() == '\\' && at(1) == '"') {
      body += '"';
      pos += 2;
      continue;
    }
    body += at();
    ++pos;
  }
  if (body.find("???") != std::string::npos) fail("Undefined macro.");
  if (field == fm->macro_field_id && in_range_id(id))
    add_mcat_rule_macros(macros, id, static_cast<int32_t>(std::atol(body.c_str())));
  if (at() == 0) {
    mark = static_cast<int32_t>(rule_start) + 1;
    fail("Unexpected end of rule. Missing close quote.");
  } else {
    ++pos;
    if (!failed) {
      skip_blanks();
      if (at() != ',' && at() != ':' && at() != ')') fail("Syntax Error.");
    }
  }
  record_term(body, field, 0);
}

void parser::fielded_term() {
  ++pos;  // "_"
  std::string name;
  while (true) {
    const char c = at();
    if (c == 0 || c == '"' || c == ')' || c == ',' || c == ':' || c == '<' || c == '>') break;
    if (c == '\\') {
      bool closed = false;
      while (at() != 0 && at() != ':' && at() != '>' && at() != '<') {
        if (at() == '=') {
          name += '=';
          ++pos;
          if (at() != '"') fail("Quotes must follow fieldname\\attribute name= ");
          if (at() != 0) name += at(), ++pos;
          while (at() != 0 && at() != '"') name += at(), ++pos;
          if (at() == 0) {
            // The text ended inside the name: nothing follows to read.
            fail("attribute value must end with quotes ");
            return;
          } else {
            name += '"';
            ++pos;
          }
          closed = true;
          break;
        }
        name += at();
        ++pos;
      }
      (void)closed;
      break;
    }
    name += c;
    ++pos;
  }
  const char c = at();
  if (c == ':') {
    const int32_t field = in_add_field_name(fm, name.c_str());
    ++pos;
    if (at() == '1' || at() == '0') {
      const char *text_ = at() == '1' ? "FIELDEXIST" : "FIELDNOTEXIST";
      ++pos;
      record_term(text_, field, 1);
      return;
    }
    quoted_text(field, name);
  } else if (c == '>' || c == '<') {
    const int32_t field = in_add_field_name(fm, name.c_str());
    ++pos;
    mark = column();
    std::string body = c == '>' ? "KXNUMGT" : "KXNUMLT";
    bool bad = false;
    while (at() != 0 && at() != ',' && at() != ')') {
      if (!((at() >= '0' && at() <= '9') || at() == '.')) bad = true;
      body += at();
      ++pos;
    }
    if (bad && !failed) fail("Expecting a number.");
    record_term(body, field, 2);
  } else {
    fail("Expecting colon.");
    const int32_t field = in_add_field_name(fm, name.c_str());
    quoted_text(field, name);
  }
}

void parser::bare_term() {
  int32_t field;
  if (default_fields) {
    field = KX_ABSENT;
    std::string last;
    const char *p = default_fields;
    while (true) {
      std::string piece;
      while (*p && *p != ',') {
        if (*p != ' ') piece += *p;
        ++p;
      }
      last = piece;
      field = in_add_default_field_name(fm, piece.c_str(), defaults_seen);
      if (!*p) break;
      ++p;
    }
    if (field == KX_ABSENT) field = in_add_field_name(fm, last.c_str());
  } else {
    field = in_add_field_name(fm, "all");
  }
  quoted_text(field, "");
}

void parser::run() {
  while (!failed && !complete) {
    const char c = at();
    switch (c) {
      case 0:
        mark = static_cast<int32_t>(rule_start) + 1;
        fail("Unexpected end of rule. (Perhaps missing ')'.)");
        break;
      case ' ':
        ++pos;
        break;
      case '"':
        bare_term();
        break;
      case '(':
        operator_node();
        break;
      case ')':
        close_node();
        break;
      case ',':
        ++pos;
        mark = column();
        break;
      case '_':
        fielded_term();
        break;
      default:
        mark = column();
        fail("Syntax Error.");
        break;
    }
  }
}

}  // namespace

int32_t rule_id_mcatrules(const char *line, int32_t *has_colon) {
  const char *p = line[0] == 'R' ? line + 1 : line;
  const char *colon = std::strchr(p, ':');
  if (has_colon) *has_colon = colon != nullptr;
  const std::string digits = colon ? std::string(p, colon) : std::string(p);
  return static_cast<int32_t>(std::atol(digits.c_str()));
}

int32_t parse_rule_mcatrules(dl_tab *code, int32_t *code_length, dl_tab *term_numbers,
                             int32_t *term_count, int32_t *next_term, df_tab *weights,
                             dl_tab *weight_types, int32_t *node_count, d_string *term_texts,
                             dl_tab *term_fields, mcat_field_manager *fm,
                             mcat_rule_macros *macros, int32_t *all_or, const char *line,
                             lstack *stack, dl_engine *tables, ds_engine *strings,
                             const char *default_fields, dl_tab *term_values,
                             d_string *position_flags, d_string *output_flags,
                             dl_tab *output_offsets, d_string *output_pool, dl_tab *rule_values,
                             int32_t *output_pool_length, hash_string *defaults_seen,
                             hash_long *term_limits, d_string *error, int32_t *error_pos) {
  clear_lstack(stack);
  clear_dl_tab(weight_types);
  clear_d_string(term_texts);
  parser p{};
  p.code = code;
  p.term_numbers = term_numbers;
  p.next_term = next_term;
  p.weights = weights;
  p.weight_types = weight_types;
  p.term_texts = term_texts;
  p.term_fields = term_fields;
  p.fm = fm;
  p.macros = macros;
  p.line = line;
  p.stack = stack;
  p.default_fields = default_fields;
  p.term_values = term_values;
  p.position_flags = position_flags;
  p.output_flags = output_flags;
  p.output_offsets = output_offsets;
  p.output_pool = output_pool;
  p.output_pool_length = output_pool_length;
  p.defaults_seen = defaults_seen;
  p.term_limits = term_limits;
  p.child_count = get_dl_dl_engine(tables);
  p.node_code = get_dl_dl_engine(tables);
  p.count_slot = get_dl_dl_engine(tables);
  p.parent = get_dl_dl_engine(tables);
  p.field_name = get_ds_ds_engine(strings);
  p.text = get_ds_ds_engine(strings);
  p.id_text = get_ds_ds_engine(strings);
  p.value_text = get_ds_ds_engine(strings);
  p.has_value = get_ds_ds_engine(strings);

  if (line[0] == 'R') p.pos = 1;
  int32_t has_colon = 0;
  p.id = rule_id_mcatrules(line, &has_colon);
  if (!has_colon) {
    p.mark = 1;
    p.fail("Expecting ':'.");
  } else {
    p.pos = static_cast<size_t>(std::strchr(line + p.pos, ':') - line) + 1;
    p.rule_start = p.pos;
    p.run();
  }
  if (has_colon) {
    int32_t rule_value = KX_ABSENT;
    if (p.at() == ':') {
      const char *start = line + p.pos + 1;
      const char *end = std::strchr(start, ':');
      const std::string digits = end ? std::string(start, end) : std::string(start);
      rule_value = static_cast<int32_t>(std::atol(digits.c_str()));
    }
    if (in_range_id(p.id)) set_at_dl_tab(rule_values, static_cast<uint32_t>(p.id), rule_value);
  }
  if (p.any_value)
    for (uint32_t k = 0; k < p.terms; ++k)
      set_byte(position_flags, static_cast<uint32_t>(get_at_dl_tab(term_numbers, k)),
               get_at_d_string(p.has_value, k) == 1 ? 1 : 0);
  *term_count = static_cast<int32_t>(p.terms);
  *code_length = static_cast<int32_t>(p.code_len);
  *all_or = p.all_or;
  *node_count = p.weights_seen ? p.nodes : 0;
  if (!has_colon) {
    *code_length = 0;
    *term_count = 0;
    *node_count = 0;
    *all_or = 1;
  }
  if (p.failed) {
    strcpy_d_string(error, p.message.c_str());
    *error_pos = p.mark;
  } else {
    *error_pos = p.mark;
  }
  release_dl_dl_engine(tables, p.child_count);
  release_dl_dl_engine(tables, p.node_code);
  release_dl_dl_engine(tables, p.count_slot);
  release_dl_dl_engine(tables, p.parent);
  for (d_string *s : {p.field_name, p.text, p.id_text, p.value_text, p.has_value})
    release_ds_ds_engine(strings, s);
  return p.failed ? 0 : 1;
}
