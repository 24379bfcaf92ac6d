#include "classic_index/general_document.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "classic_index/collection_context.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/process.h"
#include "foundation/tables.h"
#include "readers/doc_xml.h"
#include "readers/html_internal.h"
#include "tokenize/tokenizer_o.h"

namespace {

bool starts_ci(const char *p, const char *word) {
  for (; *word != 0; ++p, ++word)
    if (*p == 0 || std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*word)))
      return false;
  return true;
}

// A byte XML refuses (controls other than tab, line feed, carriage return).
bool forbidden(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

void put_escaped_byte(std::string &out, unsigned char c) {
  if (c == '&') out += "&amp;";
  else if (c == '<') out += "&lt;";
  else if (c == '>') out += "&gt;";
  else if (forbidden(c)) out += ' ';
  else out += static_cast<char>(c);
}

void put_utf8(std::string &out, uint32_t v) {
  if (v == '&' || v == '<' || v == '>' || v < 0x20) {
    put_escaped_byte(out, v < 0x20 && (v == '\t' || v == '\n' || v == '\r') ? ' ' : static_cast<unsigned char>(v));
    return;
  }
  if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
  if (v < 0x80) {
    out += static_cast<char>(v);
  } else if (v < 0x800) {
    out += static_cast<char>(0xC0 | (v >> 6));
    out += static_cast<char>(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    out += static_cast<char>(0xE0 | (v >> 12));
    out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (v & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (v >> 18));
    out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (v & 0x3F));
  }
}

// Text bytes from p: a reference decoded into UTF-8, a bare "&" escaped.
// The bytes taken.
size_t put_text_at(std::string &out, const char *p) {
  if (*p == '&') {
    uint32_t v = 0;
    const size_t n = html_reference_at(reinterpret_cast<const unsigned char *>(p), &v);
    if (n > 0) {
      put_utf8(out, v);
      return n;
    }
  }
  put_escaped_byte(out, static_cast<unsigned char>(*p));
  return 1;
}

// An XML name of ASCII letters, digits, "_", "-", "." (not first) and ":".
bool xml_name(const std::string &s) {
  if (s.empty()) return false;
  const unsigned char f = static_cast<unsigned char>(s[0]);
  if (!(std::isalpha(f) || f == '_' || f == ':')) return false;
  if (s.size() >= 3 && xstrncmp(s.c_str(), "xml", 3) == 0) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':')) return false;
  return true;
}

// The value after ATTR="..." in the tag, "<" and ">" dropped.
std::string attribute(const std::string &tag, const char *attr) {
  const std::string key = std::string(attr) + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  const size_t to = tag.find('"', from);
  std::string v = tag.substr(from, to == std::string::npos ? std::string::npos : to - from);
  std::string r;
  for (char c : v)
    if (c != '<' && c != '>') r += c;
  return r;
}

enum class html_form { pwqd, simple, cleaned };

// The end (past ">") of a tag starting at p[i] == '<', nested "<" and ">"
// counted; the text end when it is not closed.
size_t tag_end(const char *p, size_t i) {
  int depth = 0;
  for (; p[i] != 0; ++i) {
    if (p[i] == '<') ++depth;
    else if (p[i] == '>' && --depth == 0) return i + 1;
  }
  return i;
}

std::string convert_html(const char *text, html_form form) {
  std::string in;
  for (const char *p = text; *p != 0; ++p)
    if (form != html_form::pwqd || (*p != '\n' && *p != '\r')) in += *p;
  const char *p = in.c_str();
  const size_t n = in.size();
  std::string out, body;
  bool inside = false;
  auto separate = [&] {
    if (form == html_form::simple) body += " . ";
    else if (form == html_form::cleaned && !body.empty() && body.back() != ' ') body += ' ';
    else if (form == html_form::pwqd) body += ' ';
  };
  size_t i = 0;
  while (i < n) {
    const char c = p[i];
    if (c == '<') {
      if (std::strncmp(p + i, "<!--", 4) == 0) {
        const char *dash = std::strstr(p + i + 4, "--");
        const char *close = dash != nullptr ? std::strchr(dash + 2, '>') : nullptr;
        i = close != nullptr ? static_cast<size_t>(close - p) + 1 : n;
        separate();
        continue;
      }
      if (starts_ci(p + i, "<meta") && (p[i + 5] == ' ' || p[i + 5] == '\t' || p[i + 5] == '\n' || p[i + 5] == '\r')) {
        const char *close = std::strchr(p + i, '>');
        const size_t end = close != nullptr ? static_cast<size_t>(close - p) + 1 : n;
        const std::string tag = in.substr(i, end - i);
        const std::string name = attribute(tag, "name");
        if (xml_name(name)) {
          const std::string content = attribute(tag, "content");
          std::string value;
          for (size_t k = 0; k < content.size();) k += put_text_at(value, content.c_str() + k);
          out += "<" + name + ">" + value + "</" + name + ">";
        }
        i = end;
        separate();
        continue;
      }
      if (starts_ci(p + i, "<script") && (p[i + 7] == ' ' || p[i + 7] == '>' || p[i + 7] == '\t' || p[i + 7] == '\n' ||
                                          p[i + 7] == '\r')) {
        size_t k = i + 7;
        while (k < n && !starts_ci(p + k, "</script>")) ++k;
        i = k < n ? k + 9 : n;
        separate();
        continue;
      }
      const char *open_name = form == html_form::pwqd ? "<pwq_text" : "<html";
      const size_t open_len = std::strlen(open_name);
      const bool named = starts_ci(p + i, open_name);  // then p[i + open_len] is within the text
      const char after = named ? p[i + open_len] : 0;
      if (named &&
          (after == ' ' || after == '>' || (form != html_form::pwqd && (after == '\t' || after == '\n' || after == '\r')))) {
        const char *close = std::strchr(p + i, '>');
        i = close != nullptr ? static_cast<size_t>(close - p) + 1 : n;
        inside = true;
        continue;
      }
      if (starts_ci(p + i, form == html_form::pwqd ? "</pwq_text>" : "</html>")) {
        i += form == html_form::pwqd ? 11 : 7;
        inside = false;
        continue;
      }
      i = tag_end(p, i);
      separate();
      continue;
    }
    if (form != html_form::pwqd && (c == '\n' || c == '\r')) {
      if (inside) separate();
      ++i;
      continue;
    }
    if (inside && c != '>') {
      i += put_text_at(body, p + i);
      continue;
    }
    ++i;
  }
  const char *element = form == html_form::pwqd ? "pwq_text" : "body";
  out += std::string("<") + element + ">" + body + "</" + element + ">";
  return out;
}

std::string read_whole(const char *path) {
  std::string s;
  if (path == nullptr) return s;
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return s;
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, got);
  std::fclose(f);
  return s;
}

// The text the parsers read: the given text, else the whole file.
std::string source(const char *path, const char *text) { return text != nullptr ? std::string(text) : read_whole(path); }

// A NUL inside the content ends it, as for a text given directly.
std::string up_to_nul(std::string s) {
  const size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

int32_t parse_into(general_document *d, const std::string &xml, options_xml *options) {
  if (d->xml != nullptr) free_doc_xml(d->xml);
  d->xml = init_doc_xml();
  if (d->xml == nullptr) return 0;
  options_xml plain{0, nullptr};
  return parse_with_options_xml(d->xml, xml.c_str(), options != nullptr ? options : &plain) == 1 ? 1 : 0;
}

int32_t parse_converted(general_document *d, const std::string &flat, options_xml *options) {
  return parse_into(d, "<doc>" + flat + "</doc>", options);
}

std::string from(const d_string *s) { return s != nullptr && s->buffer != nullptr ? std::string(s->buffer, s->length) : ""; }

// Appends the encoded value bytes from the first byte that is not white
// (blank_only: not a blank) up to the end without trailing white.
bool encode_value(std::string &out, const char *value, bool blank_only) {
  if (value == nullptr) return false;
  auto white = [&](unsigned char c) { return blank_only ? c == ' ' : std::isspace(c) != 0; };
  size_t end = std::strlen(value);
  while (end > 0 && white(static_cast<unsigned char>(value[end - 1]))) --end;
  size_t start = 0;
  while (start < end && white(static_cast<unsigned char>(value[start]))) ++start;
  if (start >= end) return false;
  for (size_t k = start; k < end; ++k) out += "x" + std::to_string(static_cast<unsigned char>(value[k]));
  return true;
}

int32_t make_term(d_string *out, const char *prefix, const char *field, const char *value, bool blank_only) {
  if (out == nullptr) return 0;
  std::string t = std::string(prefix) + (field != nullptr ? field : "") + "-";
  if (!encode_value(t, value, blank_only)) {
    clear_d_string(out);
    return 0;
  }
  memcpy_d_string(out, t.data(), t.size());
  return 1;
}

// The value part decoded: "x" and digits per byte, ending at anything else.
std::string decode_value(const char *p) {
  std::string v;
  while (*p == 'x' && std::isdigit(static_cast<unsigned char>(p[1]))) {
    ++p;
    unsigned value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)) && value <= 255) value = value * 10 + static_cast<unsigned>(*p++ - '0');
    if (value > 255) break;
    v += static_cast<char>(value);
  }
  return v;
}

void split_terms(std::string &out, const std::string &text, const char *prefix, const std::string &field,
                 bool blank_only, bool *any) {
  size_t from_pos = 0;
  while (from_pos <= text.size()) {
    size_t semi = text.find(';', from_pos);
    if (semi == std::string::npos) semi = text.size();
    const std::string piece = text.substr(from_pos, semi - from_pos);
    std::string term = std::string(prefix) + field + "-";
    if (encode_value(term, piece.c_str(), blank_only)) {
      out += " " + term + " ";
      if (any != nullptr) *any = true;
    }
    from_pos = semi + 1;
  }
}

bool is_bool_field(const collection_context *c, const std::string &name, d_string *scratch) {
  const int32_t n = get_nb_bln_fields_collection_context(c);
  for (int32_t i = 0; i < n; ++i)
    if (get_bln_field_collection_context(scratch, c, i) && from(scratch) == name) return true;
  return false;
}

std::string element_text(const doc_xml *xml, const std::string &name, d_string *scratch) {
  if (xml == nullptr) return "";
  get_element_data_doc_xml(scratch, xml, name.c_str());
  return from(scratch);
}

int64_t number_at(const char *p) {
  int64_t v = 0;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  while (std::isdigit(static_cast<unsigned char>(*p)) && v < (INT64_MAX - 9) / 10) v = v * 10 + (*p++ - '0');
  return negative ? -v : v;
}

}  // namespace

general_document *init_general_document(tokenizer_o *tokenizer) {
  auto *d = static_cast<general_document *>(kx_alloc0(sizeof(general_document)));
  if (d == nullptr) return nullptr;
  d->current = init_d_string(100);
  d->info = init_d_string(1000);
  d->table = init_dl_tab(1000);
  d->one = 1;
  d->tokenizer = tokenizer;
  if (tokenizer != nullptr) {
    if (tokenizer->owner == 0) add_count_tokenizer_o(tokenizer);
    d->tok = getToken_tokenizer_o(tokenizer);
  }
  d->xml = init_doc_xml();
  if (d->current == nullptr || d->info == nullptr || d->table == nullptr || d->xml == nullptr ||
      (tokenizer != nullptr && d->tok == nullptr)) {
    rm_general_document(d, 0);
    return nullptr;
  }
  return d;
}

void rm_general_document(general_document *d, int32_t owner) {
  if (d == nullptr) return;
  if (d->tokenizer != nullptr) {
    if (d->tok != nullptr) rmToken_tokenizer_o(d->tokenizer, d->tok, owner);
    if (d->tokenizer->owner == 0) rm_tokenizer_o(d->tokenizer, owner);
  }
  if (d->current != nullptr) free_d_string(d->current);
  if (d->info != nullptr) free_d_string(d->info);
  if (d->table != nullptr) free_dl_tab(d->table);
  if (d->xml != nullptr) free_doc_xml(d->xml);
  kx_free(d);
}

void initialize_content_general_document(general_document *d) {
  if (d == nullptr) return;
  clear_d_string(d->current);
  clear_d_string(d->info);
  d->part_kind = 0;
  d->further = 0;
}

void setType_general_document(general_document *d, int32_t part_kind) {
  if (d != nullptr) d->part_kind = part_kind;
}

void putInfo_general_document(general_document *d, const char *url) {
  if (d == nullptr) return;
  std::string info;
  if (url != nullptr) info += std::string("url=") + url + "\n";
  const collection_context *c = d->context;
  if (c != nullptr) {
    d_string *name = init_d_string(100), *text = init_d_string(1000);
    if (name != nullptr && text != nullptr) {
      const int32_t n = get_nb_info_fields_collection_context(c);
      for (int32_t i = 0; i < n; ++i) {
        if (!get_info_field_collection_context(name, c, i)) continue;
        const std::string raw = element_text(d->xml, from(name), text);
        std::string value;
        bool in_tag = false;
        for (char ch : raw) {
          if (ch == '<') in_tag = true;
          else if (ch == '>' && in_tag) in_tag = false;
          else if (!in_tag) value += ch;
        }
        if (c->max_info_size > 0 && value.size() > static_cast<size_t>(c->max_info_size)) value.resize(c->max_info_size);
        info += from(name) + "=" + value + "\n";
      }
    }
    if (name != nullptr) free_d_string(name);
    if (text != nullptr) free_d_string(text);
  }
  memcpy_d_string(d->info, info.data(), info.size());
}

void get_current_text_general_document(const collection_context *c, int32_t part_kind, const doc_xml *xml,
                                       d_string *out) {
  if (out == nullptr) return;
  std::string text;
  if (c != nullptr) {
    d_string *name = init_d_string(100), *value = init_d_string(1000), *scratch = init_d_string(100);
    if (name != nullptr && value != nullptr && scratch != nullptr) {
      const int32_t fields = get_nb_std_fields_in_type_collection_context(c, part_kind);
      for (int32_t i = 0; i < fields; ++i) {
        if (!get_std_field_in_type_collection_context(name, c, part_kind, i)) continue;
        const std::string field = from(name);
        std::string t = element_text(xml, field, value);
        if (t.empty() && get_default_text_for_type_collection_context(value, c, part_kind, i)) t = from(value);
        text += t + " ";
        if (is_bool_field(c, field, scratch)) split_terms(text, element_text(xml, field, value), "stbt-", field, true, nullptr);
      }
      if (part_kind == 0) {
        const int32_t bools = get_nb_bln_fields_collection_context(c);
        for (int32_t i = 0; i < bools; ++i) {
          if (!get_bln_field_collection_context(name, c, i)) continue;
          const std::string field = from(name);
          bool any = false;
          split_terms(text, element_text(xml, field, value), "xybt-", field, false, &any);
          if (!any && get_default_text_for_bln_field_collection_context(value, c, i) && value->length > 0)
            split_terms(text, from(value), "xybt-", field, false, nullptr);
        }
      }
    }
    if (name != nullptr) free_d_string(name);
    if (value != nullptr) free_d_string(value);
    if (scratch != nullptr) free_d_string(scratch);
  }
  clear_d_string(out);
  memcpy_d_string(out, text.data(), text.size());
}

void update_current_text_general_document(general_document *d) {
  if (d != nullptr) get_current_text_general_document(d->context, d->part_kind, d->xml, d->current);
}

int32_t xml_parser_general_document(general_document *d, const char *path, const char *text, options_xml *options) {
  if (d == nullptr) return 0;
  std::string s = up_to_nul(source(path, text));
  if (text == nullptr)
    for (char &ch : s)
      if (ch == '\n') ch = ' ';
  return parse_into(d, s, options);
}

int32_t tis_xml_parser_general_document(general_document *d, const char *path, const char *text,
                                        options_xml *options) {
  if (d == nullptr) return 0;
  return parse_into(d, up_to_nul(source(path, text)), options);
}

int32_t html_parser_general_document(general_document *d, const char *path, const char *text, options_xml *options) {
  if (d == nullptr) return 0;
  return parse_converted(d, convert_html(up_to_nul(source(path, text)).c_str(), html_form::pwqd), options);
}

int32_t simple_html_parser_general_document(general_document *d, const char *path, const char *text,
                                            options_xml *options) {
  if (d == nullptr) return 0;
  return parse_converted(d, convert_html(up_to_nul(source(path, text)).c_str(), html_form::simple), options);
}

int32_t simple_html_clean_parser_general_document(general_document *d, const char *path, const char *text,
                                                  options_xml *options) {
  if (d == nullptr) return 0;
  return parse_converted(d, convert_html(up_to_nul(source(path, text)).c_str(), html_form::cleaned), options);
}

int32_t text_parser_general_document(general_document *d, const char *path, const char *text, options_xml *options) {
  if (d == nullptr) return 0;
  d_string *out = init_d_string(100);
  if (out == nullptr) return 0;
  parse_text_to_simple_xml(out, up_to_nul(source(path, text)).c_str());
  const std::string xml = from(out);
  free_d_string(out);
  return parse_into(d, xml, options);
}

int32_t simple_pdf_parser_general_document(general_document *d, const char *path, const char *, options_xml *options) {
  if (d == nullptr || path == nullptr) return 0;
  d_string *out = init_d_string(1000);
  if (out == nullptr) return 0;
  parse_simple_pdf_to_simple_xml(out, path);
  const std::string xml = from(out);
  free_d_string(out);
  return parse_converted(d, xml, options);
}

void parse_html_to_simple_xml(d_string *out, const char *text) {
  if (out == nullptr) return;
  const std::string s = convert_html(text != nullptr ? text : "", html_form::pwqd);
  clear_d_string(out);
  memcpy_d_string(out, s.data(), s.size());
}

void parse_simple_html_to_simple_xml(d_string *out, const char *text) {
  if (out == nullptr) return;
  const std::string s = convert_html(text != nullptr ? text : "", html_form::simple);
  clear_d_string(out);
  memcpy_d_string(out, s.data(), s.size());
}

void parse_simple_html_to_cleaned_simple_xml(d_string *out, const char *text) {
  if (out == nullptr) return;
  const std::string s = convert_html(text != nullptr ? text : "", html_form::cleaned);
  clear_d_string(out);
  memcpy_d_string(out, s.data(), s.size());
}

void parse_text_to_simple_xml(d_string *out, const char *text) {
  if (out == nullptr) return;
  std::string s = "<body>";
  if (text != nullptr)
    for (const char *p = text; *p != 0; ++p) put_escaped_byte(s, static_cast<unsigned char>(*p));
  s += "</body>";
  clear_d_string(out);
  memcpy_d_string(out, s.data(), s.size());
}

int32_t parse_simple_pdf_to_simple_xml(d_string *out, const char *path) {
  if (out == nullptr) return 0;
  clear_d_string(out);
  const char *root = std::getenv("QUVROOT");
  if (path == nullptr || root == nullptr || root[0] != '/') return 0;
  std::string program = std::string(root) + "/bin/kxpdf2xml";
  std::string document = path[0] == '-' ? std::string("./") + path : std::string(path);
  std::string dash = "-";
  char *argv[] = {program.data(), document.data(), dash.data(), nullptr};
  FILE *output = nullptr;
  if (kxpopen_a(nullptr, &output, nullptr, argv) == 0 || output == nullptr) {
    if (output != nullptr) std::fclose(output);
    return 0;
  }
  std::string text;
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, output)) > 0) text.append(buf, got);
  std::fclose(output);
  clean_up_xml_document(out, up_to_nul(text).c_str());
  return 1;
}

void clean_up_xml_document(d_string *out, const char *text) {
  if (out == nullptr) return;
  std::string r, open;
  bool inside = false;
  const char *p = text != nullptr ? text : "";
  while (*p != 0) {
    if (!inside) {
      if (*p == '<') {
        const char *close = std::strchr(p, '>');
        const char *end = close != nullptr ? close + 1 : p + std::strlen(p);
        r.append(p, end);
        open.assign(p + 1, close != nullptr ? close : end);
        inside = true;
        p = end;
        continue;
      }
      r += *p++;
      continue;
    }
    if (p[0] == '<' && p[1] == '/' && std::strncmp(p + 2, open.c_str(), open.size()) == 0) {
      const char *close = std::strchr(p, '>');
      const char *end = close != nullptr ? close + 1 : p + std::strlen(p);
      r.append(p, end);
      inside = false;
      p = end;
      continue;
    }
    if (*p != '<' && *p != '>') r += *p;
    ++p;
  }
  clear_d_string(out);
  memcpy_d_string(out, r.data(), r.size());
}

int64_t time_stamp_general_document(const general_document *d) {
  if (d == nullptr || d->info == nullptr || d->info->buffer == nullptr) return 0;
  const char *at = std::strstr(d->info->buffer, "pdate=");
  return at != nullptr ? number_at(at + 6) : 0;
}

int64_t get_number_from_info_field_general_document(const general_document *d, const char *name) {
  if (d == nullptr || name == nullptr || name[0] == 0 || d->info == nullptr || d->info->buffer == nullptr) return 0;
  const size_t n = std::strlen(name);
  for (const char *line = d->info->buffer; *line != 0;) {
    if (std::strncmp(line, name, n) == 0 && line[n] == '=') return number_at(line + n + 1);
    const char *next = std::strchr(line, '\n');
    if (next == nullptr) break;
    line = next + 1;
  }
  return 0;
}

int64_t get_document_id_general_document(general_document *, int64_t id) { return id; }
int64_t get_document_external_id_general_document(general_document *, int64_t id) { return id; }
doc_xml *get_xml_doc_general_document(const general_document *d) { return d != nullptr ? d->xml : nullptr; }

int32_t xstrncmp(const char *a, const char *b, uint64_t n) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : 1;
  for (uint64_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

int32_t get_boolean_term_general_document(d_string *out, const char *field, const char *value) {
  return make_term(out, "xybt-", field, value, false);
}
int32_t get_boolean_term_general_document_old(d_string *out, const char *field, const char *value) {
  return make_term(out, "xybt-", field, value, true);
}
int32_t get_std_boolean_term_general_document(d_string *out, const char *field, const char *value) {
  return make_term(out, "stbt-", field, value, true);
}

int32_t get_boolean_string_general_document(d_string *out, const char *term) {
  if (out == nullptr) return 0;
  clear_d_string(out);
  if (term == nullptr || std::strncmp(term, "xybt-", 5) != 0) return 0;
  const char *field = term + 5;
  const char *dash = std::strchr(field, '-');
  std::string r(field, dash != nullptr ? dash : field + std::strlen(field));
  r += ":";
  if (dash != nullptr) r += decode_value(dash + 1);
  memcpy_d_string(out, r.data(), r.size());
  return 1;
}

int32_t get_original_boolean_string_general_document(d_string *out, const char *term, int32_t lower_case) {
  if (out == nullptr) return 1;
  clear_d_string(out);
  if (term == nullptr || std::strncmp(term, "xybt-", 5) != 0) return 1;
  const char *dash = std::strchr(term + 5, '-');
  std::string v = dash != nullptr ? decode_value(dash + 1) : "";
  if (lower_case)
    for (char &ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  memcpy_d_string(out, v.data(), v.size());
  return 0;
}

collection_context_parsers general_document_parsers() {
  collection_context_parsers p{};
  p.xml = reinterpret_cast<void *>(&xml_parser_general_document);
  p.pwqd_html = reinterpret_cast<void *>(&html_parser_general_document);
  p.simple_html = reinterpret_cast<void *>(&simple_html_parser_general_document);
  p.simple_pdf = reinterpret_cast<void *>(&simple_pdf_parser_general_document);
  p.text = reinterpret_cast<void *>(&text_parser_general_document);
  return p;
}

int64_t document_id_of_file_general_document(const collection_context *c, tokenizer_o *tokenizer, const char *path,
                                             int32_t entry) {
  if (c == nullptr || path == nullptr || c->parsers == nullptr || entry < 0 ||
      static_cast<uint32_t>(entry) >= c->parsers->size)
    return -1;
  auto parser = reinterpret_cast<general_document_parser>(c->parsers->cells[entry]);
  if (parser == nullptr) return -1;
  options_xml *options = c->parser_options != nullptr && static_cast<uint32_t>(entry) < c->parser_options->size
                             ? static_cast<options_xml *>(c->parser_options->cells[entry])
                             : nullptr;
  // Reading an id takes no token: the document holds no reference, so a
  // tokenizer whose holder does not count it (a loaded index's) stays.
  (void)tokenizer;
  general_document *d = init_general_document(nullptr);
  if (d == nullptr) return -1;
  d->context = const_cast<collection_context *>(c);
  int64_t id = -1;
  if (parser(d, path, nullptr, options) == 1) {
    putInfo_general_document(d, nullptr);
    bool has = false;
    for (const char *line = d->info->buffer; line != nullptr && *line != 0;) {
      if (std::strncmp(line, "id=", 3) == 0 && std::isdigit(static_cast<unsigned char>(line[3]))) has = true;
      const char *next = std::strchr(line, '\n');
      line = next != nullptr ? next + 1 : nullptr;
    }
    if (has) {
      const int64_t number = get_number_from_info_field_general_document(d, "id");
      auto hook = reinterpret_cast<general_document_id_function>(c->document_id);
      id = hook != nullptr ? hook(d, number) : number;
    }
  }
  rm_general_document(d, 0);
  return id;
}
