#include "kix/ig_doc.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "kix/coll_context.h"
#include "kix/html_conversions.h"
#include "readers/doc_xml.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

char g_separator = ';';

bool is_c_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads the whole file; false when it cannot be opened.
bool read_whole(const char *path, std::string &bytes) {
  bytes.clear();
  FILE *f = path == nullptr ? nullptr : fopen(path, "rb");
  if (f == nullptr) return false;
  char chunk[65536];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  fclose(f);
  return true;
}

void drop_byte(std::string &s, char c) {
  std::string out;
  out.reserve(s.size());
  for (const char b : s)
    if (b != c) out.push_back(b);
  s.swap(out);
}

// The input of a parser: the given text, else the file's bytes with CR
// removed (an unreadable file gives "").
std::string input_of(const char *path, const char *text) {
  if (text != nullptr) return text;
  std::string bytes;
  read_whole(path, bytes);
  drop_byte(bytes, '\r');
  return bytes;
}

std::string text_of(const d_string *s) { return std::string(s->buffer, s->length); }

void encode(std::string &out, const char *value, bool all_spaces) {
  const size_t n = value == nullptr ? 0 : strlen(value);
  size_t from = 0, to = n;
  auto trimmed = [all_spaces](unsigned char c) { return all_spaces ? is_c_space(c) : c == ' '; };
  while (from < to && trimmed(static_cast<unsigned char>(value[from]))) ++from;
  while (to > from && trimmed(static_cast<unsigned char>(value[to - 1]))) --to;
  char group[8];
  for (size_t i = from; i < to; ++i) {
    snprintf(group, sizeof group, "x%d", static_cast<unsigned char>(value[i]));
    out += group;
  }
}

int32_t make_term(d_string *out, const char *prefix, const char *field, const char *value,
                  bool all_spaces) {
  std::string term = std::string(prefix) + (field == nullptr ? "" : field) + "-";
  const size_t head = term.size();
  encode(term, value, all_spaces);
  if (out != nullptr) memcpy_d_string(out, term.data(), term.size());
  return term.size() > head ? 1 : 0;
}

// Decodes "x%d" groups from p; stops at any other byte or a group past 255.
std::string decode_groups(const char *p) {
  std::string value;
  while (*p == 'x') {
    const char *q = p + 1;
    uint32_t v = 0;
    while (*q >= '0' && *q <= '9' && v <= 255) v = v * 10 + static_cast<uint32_t>(*q++ - '0');
    if (q == p + 1 || v > 255) break;
    value.push_back(static_cast<char>(v));
    p = q;
  }
  return value;
}

// atol: leading white space, optional sign, digits; cut to 32 bits.
int64_t read_long(const char *p) {
  while (is_c_space(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint64_t>(*p - '0');
  // Negated in unsigned arithmetic: the value is cut to 32 bits anyway.
  return static_cast<int64_t>(negative ? 0 - v : v);
}

uint32_t as_uint32(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }

// The value after `key` at the start of a line of info, or null.
const char *line_value(const ig_doc *doc, const char *key) {
  if (doc == nullptr || doc->info == nullptr || key == nullptr || key[0] == 0) return nullptr;
  const char *info = doc->info->buffer;
  const size_t n = strlen(key);
  for (const char *line = info; line != nullptr && *line != 0;) {
    if (strncmp(line, key, n) == 0) return line + n;
    const char *end = strchr(line, '\n');
    line = end == nullptr ? nullptr : end + 1;
  }
  return nullptr;
}

void append_term(d_string *text, const d_string *term) {
  strcat_d_string(text, " ");
  memcat_d_string(text, term->buffer, term->length);
  strcat_d_string(text, " ");
}

std::vector<std::string> split(const std::string &v, char sep) {
  std::vector<std::string> pieces;
  size_t from = 0;
  for (;;) {
    const size_t at = v.find(sep, from);
    pieces.push_back(v.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return pieces;
    from = at + 1;
  }
}

// Keeps at most n bytes of s without splitting a UTF-8 sequence.
void cut_at_character(std::string &s, size_t n) {
  if (s.size() <= n) return;
  size_t cut = n;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  s.resize(cut);
}

int32_t parse_converted(ig_doc *doc, const std::string &xml, void *options, bool with_options,
                        bool any_nonzero) {
  if (doc == nullptr || doc->xml == nullptr) return 0;
  const options_xml *given = with_options ? static_cast<const options_xml *>(options) : nullptr;
  int32_t r = 0;
  if (xml.compare(0, 7, "<?xml?>") == 0) {
    // The conversions' bare "<?xml?>" marks the text as XML, but the reader
    // takes only a full declaration: the rest is read with no header asked
    // for (and, without options, every element kept).
    options_xml headerless = {0, nullptr};
    if (given != nullptr) headerless.restrict_tags = given->restrict_tags;
    r = parse_with_options_xml(doc->xml, xml.c_str() + 7, &headerless);
  } else {
    r = parse_with_options_xml(doc->xml, xml.c_str(), given);
  }
  return any_nonzero ? (r != 0 ? 1 : 0) : (r == 1 ? 1 : 0);
}

std::string simple_xml_of_text(const std::string &text) {
  d_string *out = init_d_string(text.size() + 64);
  ig_parse_text_to_simple_xml(out, text.c_str());
  std::string xml = text_of(out);
  free_d_string(out);
  return xml;
}

using html_conversion = void (*)(d_string *, const char *);

int32_t html_parse(ig_doc *doc, const char *path, const char *text, void *options,
                   html_conversion convert, bool with_options) {
  const std::string html = input_of(path, text);
  d_string *out = init_d_string(html.size() + 64);
  convert(out, html.c_str());
  const std::string xml = text_of(out);
  free_d_string(out);
  return parse_converted(doc, xml, options, with_options, false);
}

}  // namespace

ig_doc *init_ig_doc(tokenizer_o *tokenizer) {
  ig_doc *doc = static_cast<ig_doc *>(kx_alloc0(sizeof(ig_doc)));
  if (doc == nullptr) return nullptr;
  if (tokenizer != nullptr) {
    add_count_tokenizer_o(tokenizer);
    doc->tokenizer = tokenizer;
    doc->token = getToken_tokenizer_o(tokenizer);
  }
  doc->xml = init_doc_xml();
  doc->text = init_d_string(100);
  doc->info = init_d_string(1000);
  doc->url = init_d_string(100);
  doc->concordance = init_d_string(100);
  doc->wildcard_text = init_d_string(100);
  doc->int_values = init_dl_tab(100);
  return doc;
}

void rm_ig_doc(ig_doc *doc, int32_t) {
  if (doc == nullptr) return;
  if (doc->tokenizer != nullptr) {
    if (doc->token != nullptr) rmToken_tokenizer_o(doc->tokenizer, doc->token, doc->token->owner);
    rm_tokenizer_o(doc->tokenizer, doc->tokenizer->owner);
  }
  for (d_string *s : {doc->text, doc->info, doc->url, doc->concordance, doc->wildcard_text})
    if (s != nullptr) free_d_string(s);
  if (doc->sentence_tokenizer != nullptr) {
    if (doc->sentence != nullptr)
      rm_token_sentence_tkzo(doc->sentence, doc->sentence_tokenizer, doc->sentence_tokenizer->owner);
    rm_sentence_tkzo(doc->sentence_tokenizer, doc->sentence_tokenizer->owner);
  }
  if (doc->xml != nullptr) free_doc_xml(doc->xml);
  if (doc->int_values != nullptr) free_dl_tab(doc->int_values);
  kx_free(doc);
}

void initialize_content_ig_doc(ig_doc *doc) {
  if (doc == nullptr) return;
  for (d_string *s : {doc->text, doc->info, doc->concordance, doc->wildcard_text}) clear_d_string(s);
  clear_dl_tab(doc->int_values);
  doc->type = 0;
  doc->next_type = 0;
  doc->int_sorter = 0;
}

void set_url_ig_doc(ig_doc *doc, const char *url) {
  if (doc != nullptr) strcpy_d_string(doc->url, url == nullptr ? "" : url);
}

void set_type_ig_doc(ig_doc *doc, uint32_t type) {
  if (doc != nullptr) doc->type = type;
}

void set_boolean_term_separator_ig_doc(char c) { g_separator = c; }
char get_boolean_term_separator_ig_doc() { return g_separator; }

doc_xml *get_xml_doc_ig_doc(ig_doc *doc) { return doc == nullptr ? nullptr : doc->xml; }

void set_info_ig_doc(ig_doc *doc) {
  if (doc == nullptr) return;
  clear_d_string(doc->info);
  const coll_context *cc = doc->config;
  if (cc == nullptr) return;
  d_string *element = init_d_string(100);
  d_string *fallback = init_d_string(100);
  std::string info;
  for (int32_t i = 0; i < cc->nb_info_fields; ++i) {
    const char *name = get_info_field_coll_context(cc, i);
    get_element_data_doc_xml(element, doc->xml, name);
    std::string value;
    bool in_markup = false;
    for (uint64_t k = 0; k < element->length; ++k) {
      const char c = element->buffer[k];
      if (c == '<') {
        in_markup = true;
      } else if (c == '>') {
        in_markup = false;
      } else if (!in_markup) {
        // A line end in a value would start a line of its own, which the
        // look-ups by line start would then read as a field.
        value.push_back(c == '\n' || c == '\r' ? ' ' : c);
      }
    }
    if (cc->max_info_size > 0) cut_at_character(value, static_cast<size_t>(cc->max_info_size));
    if (value.empty()) {
      get_default_text_for_info_field_coll_context(fallback, cc, i);
      value = text_of(fallback);
    }
    info += name;
    info += "=";
    info += value;
    info += "\n";
  }
  memcpy_d_string(doc->info, info.data(), info.size());
  clear_dl_tab(doc->int_values);
  for (int32_t i = 0; i < cc->nb_int_fields; ++i) {
    get_element_data_doc_xml(element, doc->xml,
                             get_at_d_strings(nullptr, cc->int_fields, static_cast<uint32_t>(i)));
    set_at_dl_tab(doc->int_values, static_cast<uint32_t>(i),
                  static_cast<int32_t>(as_uint32(read_long(element->buffer))));
  }
  free_d_string(element);
  free_d_string(fallback);
}

void update_current_text_ig_doc(ig_doc *doc) {
  if (doc == nullptr) return;
  clear_d_string(doc->text);
  clear_d_string(doc->concordance);
  const coll_context *cc = doc->config;
  if (cc == nullptr) return;
  const int32_t t = static_cast<int32_t>(doc->type);
  const char sep_text[2] = {g_separator, 0};
  const bool tqx = t >= 0 && static_cast<uint64_t>(t) < cc->tqx_types->length &&
                   cc->tqx_types->buffer[t] == '1';
  const bool wildcard = is_wildcard_field_coll_context(cc, t) != 0;
  d_string *name = init_d_string(100);
  d_string *value = init_d_string(100);
  d_string *term = init_d_string(100);
  const int32_t nb_fields = get_nb_std_fields_in_type_coll_context(cc, t);
  for (int32_t i = 0; i < nb_fields; ++i) {
    get_std_field_in_type_coll_context(name, cc, t, i);
    get_element_data_with_separator_doc_xml(value, doc->xml, name->buffer, sep_text);
    if (value->length == 0) get_default_text_for_type_coll_context(value, cc, t, i);
    if (value->length > 0) strcat_d_string(value, " ");
    memcat_d_string(doc->text, value->buffer, value->length);
    if (!tqx) memcat_d_string(doc->concordance, value->buffer, value->length);
    if (wildcard && value->length > 0) {
      memcat_d_string(doc->wildcard_text, value->buffer, value->length);
      strcat_d_string(doc->wildcard_text, " ");
    }
    bool is_boolean = false;
    for (int32_t b = 0; b < cc->nb_bln_fields && !is_boolean; ++b)
      is_boolean = strcmp(get_boolean_field_coll_context(cc, b), name->buffer) == 0;
    if (!is_boolean) continue;
    for (const std::string &piece : split(text_of(value), g_separator))
      if (get_std_boolean_term_ig_doc(term, name->buffer, piece.c_str()) != 0)
        append_term(doc->text, term);
  }
  for (uint64_t k = 0; k < doc->concordance->length; ++k)
    if (doc->concordance->buffer[k] == '\n' || doc->concordance->buffer[k] == '\r')
      doc->concordance->buffer[k] = ' ';
  if (doc->fresh == 1) {
    for (int32_t b = 0; b < cc->nb_bln_fields; ++b) {
      const char *field = get_boolean_field_coll_context(cc, b);
      get_element_data_doc_xml(value, doc->xml, field);
      int32_t made = 0;
      for (const std::string &piece : split(text_of(value), g_separator)) {
        if (get_boolean_term_ig_doc(term, field, piece.c_str()) == 0) continue;
        append_term(doc->text, term);
        ++made;
      }
      if (made > 0) continue;
      get_default_text_for_bln_field_coll_context(value, cc, b);
      if (get_boolean_term_ig_doc(term, field, value->buffer) != 0) append_term(doc->text, term);
    }
  }
  free_d_string(name);
  free_d_string(value);
  free_d_string(term);
}

int32_t xml_parser_ig_doc(ig_doc *doc, const char *path, const char *text, void *options) {
  std::string input;
  if (text != nullptr) {
    input = text;
  } else {
    if (!read_whole(path, input)) {
      const std::string message = std::string("Unable to open ") + (path == nullptr ? "" : path) + ".";
      pup_exeption(KX_LEVEL_ERROR, message.c_str());
      return 0;
    }
    drop_byte(input, '\r');
  }
  for (char &c : input)
    if (c == '\n') c = ' ';
  return parse_converted(doc, input, options, true, true);
}

int32_t xml_parser_no_replace_ig_doc(ig_doc *doc, const char *path, const char *text, void *options) {
  return parse_converted(doc, input_of(path, text), options, true, false);
}

int32_t xml_parser_no_replace_libxml2_ig_doc(ig_doc *doc, const char *path, const char *text,
                                             void *options) {
  if (doc == nullptr || doc->xml == nullptr) return 0;
  const std::string input = input_of(path, text);
  return parse_with_options_xml_libxml(doc->xml, input.c_str(),
                                       static_cast<const options_xml *>(options)) == 1
             ? 1
             : 0;
}

int32_t txt_parser_ig_doc(ig_doc *doc, const char *path, const char *text, void *options) {
  return parse_converted(doc, simple_xml_of_text(input_of(path, text)), options, false, false);
}

int32_t line_txt_parser_ig_doc(ig_doc *doc, const char *path, const char *text, void *options) {
  std::string input;
  if (text != nullptr)
    input = text;
  else
    read_whole(path, input);
  for (char &c : input)
    if (c == '\n' || c == '\r') c = ' ';
  return parse_converted(doc, simple_xml_of_text(input), options, true, false);
}

int32_t simple_html_parser_ig_doc(ig_doc *doc, const char *path, const char *text, void *options) {
  return html_parse(doc, path, text, options, ig_parse_simple_html_to_simple_xml, false);
}

int32_t html_parser_ig_doc(ig_doc *doc, const char *path, const char *text, void *options) {
  return html_parse(doc, path, text, options, ig_parse_html_to_simple_xml, true);
}

int32_t simple_html_clean_parser_ig_doc(ig_doc *doc, const char *path, const char *text,
                                        void *options) {
  return html_parse(doc, path, text, options, ig_parse_simple_html_to_cleaned_simple_xml, true);
}

uint32_t time_stamp_ig_doc(ig_doc *doc) {
  // At a line start only: "pdate=" inside a longer name (xpdate=) is
  // another field.
  const char *v = line_value(doc, "pdate=");
  return v == nullptr ? 0 : as_uint32(read_long(v));
}

uint32_t int_sorter_ig_doc(ig_doc *doc) {
  if (doc == nullptr || doc->config == nullptr || doc->config->int_sorter_key->length == 0)
    return 0;
  const char *at = strstr(doc->info->buffer, doc->config->int_sorter_key->buffer);
  return at == nullptr ? 0 : as_uint32(read_long(at + doc->config->int_sorter_key->length));
}

uint32_t get_number_from_info_field_ig_doc(ig_doc *doc, const char *name) {
  if (name == nullptr || name[0] == 0) return 0;
  const std::string key = std::string(name) + "=";
  const char *v = line_value(doc, key.c_str());
  return v == nullptr ? 0 : as_uint32(read_long(v));
}

float get_float_from_info_field_ig_doc(ig_doc *doc, const char *name) {
  if (name == nullptr || name[0] == 0) return 0.0f;
  const std::string key = std::string(name) + "=";
  const char *v = line_value(doc, key.c_str());
  if (v == nullptr) return 0.0f;
  // Read in the C locale's form whatever the process locale: sign, digits,
  // an optional '.' and digits.
  while (is_c_space(static_cast<unsigned char>(*v))) ++v;
  bool negative = false;
  if (*v == '+' || *v == '-') negative = *v++ == '-';
  double x = 0;
  for (; *v >= '0' && *v <= '9'; ++v) x = x * 10 + (*v - '0');
  if (*v == '.')
    for (double scale = 0.1; *++v >= '0' && *v <= '9'; scale /= 10) x += (*v - '0') * scale;
  if (x > FLT_MAX) x = HUGE_VALF;
  return static_cast<float>(negative ? -x : x);
}

uint32_t get_document_id_ig_doc(void *, uint32_t id) { return id; }

int32_t get_boolean_term_ig_doc(d_string *out, const char *field, const char *value) {
  return make_term(out, "xybt-", field, value, true);
}

int32_t get_std_boolean_term_ig_doc(d_string *out, const char *field, const char *value) {
  return make_term(out, "stbt-", field, value, false);
}

int32_t get_original_boolean_string_ig_doc(d_string *out, const char *term, int32_t lower) {
  if (out != nullptr) clear_d_string(out);
  if (term == nullptr || strncmp(term, "xybt-", 5) != 0) return 1;
  const char *dash = strchr(term + 5, '-');
  std::string value = dash == nullptr ? std::string() : decode_groups(dash + 1);
  if (lower != 0)
    for (char &c : value)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (out != nullptr) memcpy_d_string(out, value.data(), value.size());
  return 0;
}

void ig_parse_text_to_simple_xml(d_string *out, const char *text) {
  if (out == nullptr) return;
  std::string xml = "<?xml?><body><![CDATA[";
  // "]]>" would end the section and let the rest be read as markup.
  for (const char *p = text == nullptr ? "" : text; *p != 0; ++p) {
    if (p[0] == ']' && p[1] == ']' && p[2] == '>') {
      xml += "]]]]><![CDATA[>";
      p += 2;
    } else {
      xml.push_back(*p);
    }
  }
  xml += "]]></body>";
  memcpy_d_string(out, xml.data(), xml.size());
}
