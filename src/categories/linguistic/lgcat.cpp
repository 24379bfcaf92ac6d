#include "categories/linguistic/lgcat.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "categories/language_services.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hooks.h"

namespace {

bool starts_with(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A keyword in the three case forms the files use.
bool keyword(const char *text, const char *lower, const char *capital, const char *upper) {
  return starts_with(text, capital) || starts_with(text, upper) || starts_with(text, lower);
}

// The decimal number at the start of text, as atol reads it, kept in 32 bits.
uint32_t leading_number(const char *text) {
  return static_cast<uint32_t>(std::strtol(text, nullptr, 10));
}

// Appends a term of a rule: unquoted when it is itself an expression or a
// field term.
void append_term(d_string *out, const char *term) {
  if (term[0] == '(' || term[0] == '_') {
    fast_strcat_d_string(out, ",");
    fast_strcat_d_string(out, term);
  } else {
    fast_strcat_d_string(out, ",\"");
    fast_strcat_d_string(out, term);
    fast_strcat_d_string(out, "\"");
  }
}

void append_list(d_string *out, const dd_string *list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const char *term = get_at_dd_string(list, static_cast<uint32_t>(i));
    append_term(out, term ? term : "");
  }
}

void append_min(d_string *out, uint32_t n) {
  fast_strcat_d_string(out, ",(MIN_");
  fast_append_ulong_d_string(out, n);
}

void append_to_list(dd_string *list, int32_t *count, const char *term) {
  set_at_dd_string(list, static_cast<uint32_t>(*count), term);
  ++*count;
}

int32_t get_entry(d_string *out, int32_t i, const dd_string *list, int32_t count) {
  const char *term = i >= 0 && i < count ? get_at_dd_string(list, static_cast<uint32_t>(i)) : nullptr;
  strcpy_d_string(out, term ? term : "");
  return 0;
}

// The loaded resources of a conversion.
struct resources {
  mcat_language_set language{};
  thesaurus *thesaurus_obj = nullptr;
};

// Reports every missing path (each test made even after an earlier one);
// false when one was missing.
bool paths_given(const char *package_path, const char *context_path, const char *thesaurus_path) {
  bool ok = true;
  if (!package_path || !context_path) {
    pup_exeption(0, "Stemming data not defined.\n");
    ok = false;
  }
  if (!thesaurus_path) {
    pup_exeption(0, "Thesaurus not defined.\n");
    ok = false;
  }
  return ok;
}

bool load_resources(resources *r, const char *package_path, const char *context_path,
                    const char *thesaurus_path) {
  r->language = load_mcat_language_set(package_path, context_path);
  if (!r->language.package) {
    pup_exeption(0, "Unable to open stemming data.\n");
    return false;
  }
  const mcat_language_services *s = get_mcat_language_services();
  r->thesaurus_obj = s->load_extended_thesaurus ? s->load_extended_thesaurus(thesaurus_path, nullptr) : nullptr;
  if (!r->thesaurus_obj) {
    pup_exeption(0, "Unable to open thesaurus.\n");
    release_mcat_language_set(&r->language);
    return false;
  }
  return true;
}

void release_resources(resources *r) {
  const mcat_language_services *s = get_mcat_language_services();
  if (r->thesaurus_obj && s->rm_thesaurus) s->rm_thesaurus(r->thesaurus_obj);
  r->thesaurus_obj = nullptr;
  release_mcat_language_set(&r->language);
}

// The texts a parsed line is rewritten into before its category is read: an
// OR of the morphological forms of its last word, one standard term per
// thesaurus entry, or the prefix and the term (the marker dropped). A
// widening that finds a single form or entry keeps the line as it was.
std::vector<std::string> widened_texts(const line_lgcat *line, language_pkg *package,
                                       language_pkg_mem_engine *memory,
                                       language_pkg_context *context, thesaurus *thesaurus_obj,
                                       d_string *scratch) {
  const mcat_language_services *s = get_mcat_language_services();
  const std::string whole(line->line->buffer);
  if (line->expand) {
    if (s->set_pos_restriction_language_pkg_context) {
      if (line->expand_noun) s->set_pos_restriction_language_pkg_context(context, 1, 'N');
      else if (line->expand_verb) s->set_pos_restriction_language_pkg_context(context, 1, 'V');
      else s->set_pos_restriction_language_pkg_context(context, 0, 0);
    }
    clear_d_string(scratch);
    const int32_t n = s->generate_morpho_equivalent_language_pkg
                          ? s->generate_morpho_equivalent_language_pkg(scratch, line->last_word->buffer,
                                                                       context, package, memory)
                          : 0;
    if (n < 2) return {whole};
    std::string text = std::string(line->prefix->buffer) + "(OR";
    const char *form = scratch->buffer;
    const char *end = scratch->buffer + scratch->length;
    for (int32_t k = 0; k < n && form < end; ++k) {
      text += ",\"";
      text += line->words_before->buffer;
      text += form;
      text += "\"";
      form += std::strlen(form) + 1;
    }
    return {text + ")"};
  }
  if (line->expand_thesaurus) {
    clear_d_string(scratch);
    const int32_t n = s->lookup_word_thesaurus
                          ? s->lookup_word_thesaurus(scratch, line->last_word->buffer, thesaurus_obj)
                          : 0;
    if (n <= 1) return {whole};
    std::vector<std::string> texts;
    const std::string list(scratch->buffer);
    size_t from = 0;
    while (true) {
      const size_t comma = list.find(',', from);
      texts.push_back(std::string(line->words_before->buffer) + " " +
                      list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    return texts;
  }
  return {std::string(line->prefix->buffer) + line->term->buffer};
}

}  // namespace

line_lgcat *init_line_lgcat() {
  auto *line = static_cast<line_lgcat *>(kx_alloc0(sizeof(line_lgcat)));
  if (!line) return nullptr;
  line->line = init_d_string(100);
  line->words_before = init_d_string(100);
  line->last_word = init_d_string(100);
  line->term = init_d_string(100);
  line->prefix = init_d_string(100);
  return line;
}

void free_line_lgcat(line_lgcat *line) {
  if (!line) return;
  free_d_string(line->line);
  free_d_string(line->words_before);
  free_d_string(line->last_word);
  free_d_string(line->term);
  free_d_string(line->prefix);
  kx_free(line);
}

int32_t clear_line_lgcat(line_lgcat *line) {
  line->expand = line->expand_noun = line->expand_verb = line->expand_thesaurus = 0;
  line->std = line->plus = line->minus = line->minus_minus = 0;
  line->star = line->star_star = line->question = line->raw = 0;
  clear_d_string(line->last_word);
  clear_d_string(line->words_before);
  clear_d_string(line->term);
  return 0;
}

int32_t parse_line_lgcat(line_lgcat *line, const char *text, int32_t default_expansion) {
  clear_line_lgcat(line);
  strcpy_d_string(line->line, text);
  const char *p = text;
  if (*p == '(') {
    line->raw = 1;
    strcpy_d_string(line->term, text);
    clear_d_string(line->prefix);
    return 1;
  }
  struct prefix_kind {
    const char *text;
    int32_t line_lgcat::*flag;
  };
  static const prefix_kind prefixes[] = {
      {"**", &line_lgcat::star_star}, {"*", &line_lgcat::star}, {"--", &line_lgcat::minus_minus},
      {"-", &line_lgcat::minus},      {"+", &line_lgcat::plus}, {"?", &line_lgcat::question},
  };
  clear_d_string(line->prefix);
  bool found = false;
  for (const prefix_kind &k : prefixes) {
    if (starts_with(p, k.text)) {
      line->*k.flag = 1;
      strcpy_d_string(line->prefix, k.text);
      p += std::strlen(k.text);
      found = true;
      break;
    }
  }
  if (!found && *p) line->std = 1;
  const char *term = p;
  while (*p && *p != '!' && *p != '@' && *p != '~') ++p;
  const size_t length = static_cast<size_t>(p - term);
  ncpy_d_string(line->term, term, length);
  size_t cut = 0;  // just past the last blank or hyphen
  for (size_t i = length; i > 0 && cut == 0; --i)
    if (term[i - 1] == ' ' || term[i - 1] == '-') cut = i;
  ncpy_d_string(line->words_before, term, cut);
  ncpy_d_string(line->last_word, term + cut, length - cut);
  const char *prefix = line->prefix->buffer;
  const bool not_widened = std::strcmp(prefix, "+") == 0 || std::strcmp(prefix, "--") == 0;
  if (*p == '@') {
    if (!not_widened) {
      line->expand = 1;
      line->expand_noun = p[1] == 'N' || p[1] == 'n';
      line->expand_verb = p[1] == 'V' || p[1] == 'v';
    }
  } else if (*p == '~') {
    line->expand_thesaurus = 1;
  } else if (*p == 0) {
    line->expand = default_expansion && std::strcmp(prefix, "+") != 0;
  }
  return 1;
}

cat_lgcat *init_cat_lgcat() {
  auto *c = static_cast<cat_lgcat *>(kx_alloc0(sizeof(cat_lgcat)));
  if (!c) return nullptr;
  c->name = init_d_string(100);
  c->raw_text = init_d_string(100);
  c->std = init_dd_string(100);
  c->plus = init_dd_string(100);
  c->minus = init_dd_string(100);
  c->minus_minus = init_dd_string(100);
  c->star = init_dd_string(100);
  c->star_star = init_dd_string(100);
  return c;
}

void free_cat_lgcat(cat_lgcat *c) {
  if (!c) return;
  free_d_string(c->name);
  free_d_string(c->raw_text);
  for (dd_string *list : {c->std, c->plus, c->minus, c->minus_minus, c->star, c->star_star})
    rm_dd_string(list, 0);
  kx_free(c);
}

int32_t clear_cat_lgcat(cat_lgcat *c) {
  c->std_count = c->plus_count = c->minus_count = 0;
  c->minus_minus_count = c->star_count = c->star_star_count = 0;
  c->has_raw = 0;
  clear_d_string(c->raw_text);
  return 0;
}

void add_parsed_line_to_lgcat(line_lgcat *line, cat_lgcat *c) {
  const char *term = line->term->buffer;
  if (line->raw) {
    if (!c->has_raw) {
      c->has_raw = 1;
      strcpy_d_string(c->raw_text, term);
    }
    append_to_list(c->std, &c->std_count, term);
  } else if (line->std || line->question) {
    append_to_list(c->std, &c->std_count, term);
  } else if (line->plus) {
    append_to_list(c->plus, &c->plus_count, term);
  } else if (line->minus) {
    append_to_list(c->minus, &c->minus_count, term);
  } else if (line->minus_minus) {
    append_to_list(c->minus_minus, &c->minus_minus_count, term);
  } else if (line->star) {
    append_to_list(c->star, &c->star_count, term);
  } else if (line->star_star) {
    append_to_list(c->star_star, &c->star_star_count, term);
  }
}

int32_t get_std_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *c) {
  return get_entry(out, i, c->std, c->std_count);
}
int32_t get_plus_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *c) {
  return get_entry(out, i, c->plus, c->plus_count);
}
int32_t get_minus_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *c) {
  return get_entry(out, i, c->minus, c->minus_count);
}
int32_t get_minus_minus_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *c) {
  return get_entry(out, i, c->minus_minus, c->minus_minus_count);
}
int32_t get_star_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *c) {
  return get_entry(out, i, c->star, c->star_count);
}
int32_t get_star_star_cat_lgcat(d_string *out, int32_t i, const cat_lgcat *c) {
  return get_entry(out, i, c->star_star, c->star_star_count);
}

int32_t load_from_file_cat_lgcat(cat_lgcat *c, FILE *file, line_lgcat *scratch) {
  clear_cat_lgcat(c);
  d_string *text = init_d_string(200);
  bool named = false, has_ratio = false, has_min = false, ended = false;
  uint32_t ratio = 0, min = 0;
  int32_t counted = 0;
  while (d_string_fgets(text, file)) {
    const char *t = text->buffer;
    if (keyword(t, "category:", "Category:", "CATEGORY:")) {
      strcpy_d_string(c->name, t + 9);
      named = true;
    } else if (keyword(t, "ratio:", "Ratio:", "RATIO:")) {
      ratio = leading_number(t + 6);
      has_ratio = true;
    } else if (keyword(t, "min:", "Min:", "MIN:")) {
      min = leading_number(t + 4);
      has_min = true;
    } else if (keyword(t, "endcategory", "Endcategory", "ENDCATEGORY")) {
      ended = true;
      break;
    } else {
      parse_line_lgcat(scratch, t, 0);
      add_parsed_line_to_lgcat(scratch, c);
      ++counted;
    }
  }
  free_d_string(text);
  if (counted != 1) c->has_raw = 0;
  if (!named || !ended) return 0;
  // A ratio above 100, a min of 0 or a min above the standard terms would
  // leave a divisor of 0: it counts as 1.
  c->ratio = 0;
  if (has_ratio) {
    c->divisor = static_cast<int32_t>(100u / (ratio ? ratio : 1u));
    c->ratio = static_cast<int32_t>(ratio == 0 ? 1u : ratio > 100u ? 100u : ratio);
  } else if (has_min) {
    c->divisor = static_cast<int32_t>(static_cast<uint32_t>(c->std_count) / (min ? min : 1u));
  } else {
    return 0;
  }
  if (c->divisor == 0) c->divisor = 1;
  return 1;
}

int32_t to_boolean_cat_lgcat(d_string *out, const cat_lgcat *c) {
  clear_d_string(out);
  if (c->has_raw) {
    strcpy_d_string(out, c->raw_text->buffer);
    return 1;
  }
  const uint32_t d = c->divisor ? static_cast<uint32_t>(c->divisor) : 1u;
  const auto s = static_cast<uint32_t>(c->std_count), st = static_cast<uint32_t>(c->star_count),
             ss = static_cast<uint32_t>(c->star_star_count), m = static_cast<uint32_t>(c->minus_count);
  // The terms a group of n needs, `halvings` times halved for the weaker
  // kinds. A ratio gives its share of n rounded up: through the integer
  // divisor 100 / ratio every ratio from 51 to 100 would need every term
  // and 40 would need a half. Without one (a min line) n over the divisor.
  const uint64_t ratio = c->ratio <= 0 ? 0u : c->ratio > 100 ? 100u : static_cast<uint64_t>(c->ratio);
  auto needed = [&](uint32_t n, uint32_t halvings) {
    const uint64_t whole = uint64_t{100} << halvings;
    const uint64_t k = ratio > 0 ? (uint64_t{n} * ratio + whole - 1) / whole : (n / d) >> halvings;
    return static_cast<uint32_t>(k ? k : 1u);
  };
  auto choice = [&] {
    if (s || st) {
      if (s >= 3 && st >= 2) {
        append_min(out, needed(s, 0));
        append_list(out, c->std, c->std_count);
        fast_strcat_d_string(out, ")");
        append_min(out, needed(st, 1));
        append_list(out, c->star, c->star_count);
        fast_strcat_d_string(out, ")");
      } else {
        append_min(out, needed(s + st, 0));
        append_list(out, c->std, c->std_count);
        append_list(out, c->star, c->star_count);
        fast_strcat_d_string(out, ")");
      }
    }
    if (ss) {
      append_min(out, needed(ss, 2));
      append_list(out, c->star_star, c->star_star_count);
      fast_strcat_d_string(out, ")");
    }
  };
  if (c->plus_count || c->minus_minus_count || m) {
    fast_strcat_d_string(out, "(AND");
    append_list(out, c->plus, c->plus_count);
    for (int32_t i = 0; i < c->minus_minus_count; ++i) {
      fast_strcat_d_string(out, ",(NOT");
      const char *term = get_at_dd_string(c->minus_minus, static_cast<uint32_t>(i));
      append_term(out, term ? term : "");
      fast_strcat_d_string(out, ")");
    }
    if (m) {
      fast_strcat_d_string(out, ",(NOT");
      append_min(out, needed(m, 0));
      append_list(out, c->minus, c->minus_count);
      fast_strcat_d_string(out, "))");
    }
    if (s || st || ss) {
      fast_strcat_d_string(out, ",(OR");
      choice();
      fast_strcat_d_string(out, ")");
    }
    fast_strcat_d_string(out, ")");
  } else {
    fast_strcat_d_string(out, "(OR");
    choice();
    fast_strcat_d_string(out, ")");
  }
  return s || st || ss ? 1 : 0;
}

void converts_linguistics_mcat(const char *output_path, const char *input_path,
                               const char *package_path, const char *context_path,
                               const char *thesaurus_path, int32_t default_expansion) {
  bool ok = paths_given(package_path, context_path, thesaurus_path);
  if (!input_path) {
    pup_exeption(0, "No input file specified.\n");
    ok = false;
  }
  if (!ok) return;
  resources r;
  if (!load_resources(&r, package_path, context_path, thesaurus_path)) return;
  FILE *in = std::fopen(input_path, "rb");
  if (!in) {
    d_string *m = init_sprintf_d_string("Unable to open %s.\n", input_path);
    pup_exeption(0, m->buffer);
    free_d_string(m);
    release_resources(&r);
    return;
  }
  const std::string temporary = std::string(input_path) + ".tmplgcat1";
  FILE *tmp = std::fopen(temporary.c_str(), "wb");
  if (!tmp) {
    std::fprintf(stderr, "Unable to open %s for writing.\n", temporary.c_str());
    std::fclose(in);
    release_resources(&r);
    return;
  }
  line_lgcat *line = init_line_lgcat();
  d_string *text = init_d_string(200), *scratch = init_d_string(200);
  while (d_string_fgets(text, in)) {
    const char *t = text->buffer;
    if (keyword(t, "category", "Category", "CATEGORY") || keyword(t, "ratio", "Ratio", "RATIO") ||
        keyword(t, "endcategory", "Endcategory", "ENDCATEGORY")) {
      std::fprintf(tmp, "%s\n", t);
      continue;
    }
    parse_line_lgcat(line, t, default_expansion);
    for (const std::string &w : widened_texts(line, r.language.package, r.language.memory,
                                              r.language.context, r.thesaurus_obj, scratch))
      std::fprintf(tmp, "%s\n", w.c_str());
  }
  std::fclose(in);
  std::fclose(tmp);
  tmp = std::fopen(temporary.c_str(), "rb");
  FILE *out = tmp ? std::fopen(output_path, "wb") : nullptr;
  if (tmp && out) {
    cat_lgcat *c = init_cat_lgcat();
    for (int32_t index = 0; load_from_file_cat_lgcat(c, tmp, line) == 1; ++index) {
      to_boolean_cat_lgcat(text, c);
      std::fprintf(out, "%d:%s:%s\n", index, c->name->buffer, text->buffer);
    }
    free_cat_lgcat(c);
  }
  if (out) std::fclose(out);
  if (tmp) std::fclose(tmp);
  free_d_string(text);
  free_d_string(scratch);
  free_line_lgcat(line);
  release_resources(&r);
}

int32_t convert_linguistic_rule_to_boolean_preloaded_data(
    d_string *out, const char *rule_text, language_pkg *package, language_pkg_mem_engine *memory,
    language_pkg_context *context, thesaurus *thesaurus_obj, int32_t default_expansion,
    int32_t ratio) {
  cat_lgcat *c = init_cat_lgcat();
  line_lgcat *line = init_line_lgcat(), *again = init_line_lgcat();
  d_string *scratch = init_d_string(200);
  int32_t counted = 0;
  const char *p = rule_text ? rule_text : "";
  while (*p) {
    const size_t length = std::strcspn(p, "\r\n");
    if (length > 0) {
      parse_line_lgcat(line, std::string(p, length).c_str(), default_expansion);
      for (const std::string &w : widened_texts(line, package, memory, context, thesaurus_obj, scratch)) {
        parse_line_lgcat(again, w.c_str(), 0);
        add_parsed_line_to_lgcat(again, c);
        ++counted;
      }
    }
    p += length;
    while (*p == '\r' || *p == '\n') ++p;
  }
  if (counted != 1) c->has_raw = 0;
  // A ratio above 100 would leave a divisor of 0: it counts as 1.
  c->divisor = 100 / (ratio ? ratio : 10);
  if (c->divisor == 0) c->divisor = 1;
  c->ratio = ratio == 0 ? 10 : ratio < 1 ? 1 : ratio > 100 ? 100 : ratio;
  to_boolean_cat_lgcat(out, c);
  free_d_string(scratch);
  free_line_lgcat(line);
  free_line_lgcat(again);
  free_cat_lgcat(c);
  return 1;
}

int32_t convert_linguistic_rule_to_boolean(d_string *out, const char *rule_text,
                                           const char *package_path, const char *context_path,
                                           const char *thesaurus_path, int32_t default_expansion,
                                           int32_t ratio) {
  if (!paths_given(package_path, context_path, thesaurus_path)) return 0;
  resources r;
  if (!load_resources(&r, package_path, context_path, thesaurus_path)) return 0;
  convert_linguistic_rule_to_boolean_preloaded_data(out, rule_text, r.language.package,
                                                    r.language.memory, r.language.context,
                                                    r.thesaurus_obj, default_expansion, ratio);
  release_resources(&r);
  return 1;
}
