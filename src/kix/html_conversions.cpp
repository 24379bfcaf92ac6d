// One byte scanner, five settings. The scanner keeps the text decoded (one
// UTF-8 character per reference); escaping is done once, when the XML is
// written, so a decoded "<" can never be read as markup.
#include "kix/html_conversions.h"

#include <cstring>
#include <string>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "readers/html_internal.h"
#include "readers/html_text.h"

namespace {

enum class line_end { removed, full_stop, blank_rule, single_blank };
enum class blank_rule { always, not_leading, not_doubled };
enum class meta_mode { ordinary, skipped, element, element_unquoted };

struct scan_settings {
  const char *open_tag;     // region opener after '<', e.g. "html"
  bool open_with_attributes;  // "<html" and white space ... ">" opens too
  const char *close_tag;    // e.g. "/html>"
  line_end lf;
  bool bare_script;         // "<script>" is a script
  bool style_and_title;     // style skipped, title collected
  meta_mode meta;
  blank_rule blank;
  bool xml_text;            // control characters become blanks
};

struct scan_result {
  std::string text;
  std::string metas;  // the META elements, already written
  std::string title;  // as written
};

char lower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// p starts with `word` ignoring case (word in lower case).
bool starts_with_nocase(const char *p, const char *word) {
  for (; *word != 0; ++p, ++word)
    if (*p == 0 || lower(static_cast<unsigned char>(*p)) != *word) return false;
  return true;
}

// The first occurrence of `word` (lower case) at or after p, ignoring case.
const char *find_nocase(const char *p, const char *word) {
  for (; *p != 0; ++p)
    if (starts_with_nocase(p, word)) return p;
  return nullptr;
}

void add_blank(std::string &text, blank_rule rule) {
  switch (rule) {
    case blank_rule::always:
      text.push_back(' ');
      break;
    case blank_rule::not_leading:
      if (!text.empty() && text.back() != ' ') text.push_back(' ');
      break;
    case blank_rule::not_doubled:
      if (text.empty() || text.back() != ' ') text.push_back(' ');
      break;
  }
}

// Appends the character of code point v, a blank for a control character.
void put_code_point(std::string &out, uint32_t v) {
  if ((v < 0x20 && v != '\t') || v == 0x7F || (v >= 0x80 && v <= 0x9F)) {
    out.push_back(' ');
    return;
  }
  char bytes[4];
  out.append(bytes, static_cast<size_t>(uni2utf8(bytes, v)));
}

// Appends the byte at p (or the reference starting there) to out and
// returns how many input bytes it took.
size_t put_text_byte(std::string &out, const char *p, bool xml_text) {
  const unsigned char c = static_cast<unsigned char>(*p);
  if (c == '&') {
    uint32_t v = 0;
    const size_t n = html_reference_at(reinterpret_cast<const unsigned char *>(p), &v);
    if (n > 0) {
      put_code_point(out, v);
      return n;
    }
  }
  if (xml_text && ((c < 0x20 && c != '\t') || c == 0x7F))
    out.push_back(' ');
  else
    out.push_back(static_cast<char>(c));
  return 1;
}

// Decodes the references of [p, p + n), dropping '<' and '>'.
std::string decoded(const char *p, size_t n) {
  std::string value(p, n), out;
  for (size_t i = 0; i < value.size();) {
    if (value[i] == '<' || value[i] == '>') {
      ++i;
      continue;
    }
    i += put_text_byte(out, value.c_str() + i, true);
  }
  return out;
}

void append_escaped(std::string &out, const std::string &text) {
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out.push_back(c);
  }
}

bool is_name_start(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_name_char(unsigned char c) {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_element_name(const std::string &name) {
  if (name.empty() || !is_name_start(static_cast<unsigned char>(name[0]))) return false;
  for (const char c : name)
    if (!is_name_char(static_cast<unsigned char>(c))) return false;
  return true;
}

// The value of `key` (e.g. "name=") in the attribute text: between double
// quotes, or, when unquoted is set and no quote follows, up to a blank.
std::string attribute_value(const std::string &attributes, const char *key, bool unquoted) {
  const size_t key_length = strlen(key);
  for (size_t at = attributes.find(key); at != std::string::npos;
       at = attributes.find(key, at + 1)) {
    const size_t from = at + key_length;
    if (from < attributes.size() && attributes[from] == '"') {
      const size_t end = attributes.find('"', from + 1);
      const size_t stop = end == std::string::npos ? attributes.size() : end;
      return decoded(attributes.data() + from + 1, stop - from - 1);
    }
    if (unquoted) {
      size_t stop = from;
      while (stop < attributes.size() && attributes[stop] != ' ' && attributes[stop] != '"') ++stop;
      return decoded(attributes.data() + from, stop - from);
    }
  }
  return {};
}

void add_meta(scan_result &result, const std::string &attributes, meta_mode mode) {
  const bool unquoted = mode == meta_mode::element_unquoted;
  const std::string name = attribute_value(attributes, "name=", unquoted);
  if (!is_element_name(name)) return;
  const std::string content = attribute_value(attributes, "content=", false);
  result.metas += "<" + name + ">";
  append_escaped(result.metas, content);
  result.metas += "</" + name + ">";
  if (unquoted) result.metas += "\n";
}

// Behind the tag that starts at p (p[0] == '<'): the byte after the '>'
// that closes the first '<', counting nested ones, or the end of the input.
const char *skip_tag(const char *p) {
  int depth = 1;
  for (++p; *p != 0; ++p) {
    if (*p == '<') {
      ++depth;
    } else if (*p == '>' && --depth == 0) {
      return p + 1;
    }
  }
  return p;
}

scan_result scan(const char *html, const scan_settings &s) {
  scan_result r;
  std::string stripped;
  if (s.lf == line_end::removed) {
    for (const char *p = html; *p != 0; ++p)
      if (*p != '\n' && *p != '\r') stripped.push_back(*p);
    html = stripped.c_str();
  }
  const size_t open_length = strlen(s.open_tag);
  bool in_region = false;
  const char *p = html;
  while (*p != 0) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n' || c == '\r') {
      if (in_region) {
        if (s.lf == line_end::full_stop)
          r.text += " . ";
        else if (s.lf == line_end::blank_rule)
          add_blank(r.text, s.blank);
        else
          add_blank(r.text, blank_rule::not_doubled);
      }
      ++p;
      continue;
    }
    if (c != '<') {
      if (in_region && c != '>') {
        p += put_text_byte(r.text, p, s.xml_text);
      } else {
        ++p;
      }
      continue;
    }
    const char *q = p + 1;
    if (strncmp(q, "!--", 3) == 0) {
      const char *dashes = strstr(q + 3, "--");
      const char *end = dashes == nullptr ? nullptr : strchr(dashes + 2, '>');
      add_blank(r.text, s.blank);
      if (end == nullptr) break;
      p = end + 1;
      continue;
    }
    if (starts_with_nocase(q, "script") &&
        (q[6] == ' ' || (s.bare_script && q[6] == '>'))) {
      const char *end = find_nocase(q + 6, "</script>");
      add_blank(r.text, s.blank);
      if (end == nullptr) break;
      p = end + 9;
      continue;
    }
    if (s.style_and_title && starts_with_nocase(q, "style") &&
        (q[5] == '>' || is_space(static_cast<unsigned char>(q[5])))) {
      const char *end = find_nocase(q + 5, "</style>");
      add_blank(r.text, s.blank);
      if (end == nullptr) break;
      p = end + 8;
      continue;
    }
    if (s.style_and_title && starts_with_nocase(q, "title") &&
        (q[5] == '>' || is_space(static_cast<unsigned char>(q[5])))) {
      const char *from = strchr(q + 5, '>');
      if (from == nullptr) break;
      ++from;
      const char *end = find_nocase(from, "</title>");
      r.title.assign(from, end == nullptr ? strlen(from) : static_cast<size_t>(end - from));
      if (end == nullptr) break;
      p = end + 8;
      continue;
    }
    if (s.meta != meta_mode::ordinary && starts_with_nocase(q, "meta") &&
        is_space(static_cast<unsigned char>(q[4]))) {
      const char *end = strchr(q + 5, '>');
      const size_t n = end == nullptr ? strlen(q + 5) : static_cast<size_t>(end - (q + 5));
      if (s.meta != meta_mode::skipped) add_meta(r, std::string(q + 5, n), s.meta);
      add_blank(r.text, s.blank);
      if (end == nullptr) break;
      p = end + 1;
      continue;
    }
    if (starts_with_nocase(q, s.open_tag)) {
      const unsigned char after = static_cast<unsigned char>(q[open_length]);
      if (after == '>') {
        in_region = true;
        p = q + open_length + 1;
        continue;
      }
      // A line end or tab after the name opens the region as a blank does:
      // generated pages break their opening tag across lines.
      if (s.open_with_attributes && is_space(after)) {
        const char *end = strchr(q + open_length, '>');
        in_region = true;
        if (end == nullptr) break;
        p = end + 1;
        continue;
      }
    }
    if (starts_with_nocase(q, s.close_tag)) {
      in_region = false;
      p = q + strlen(s.close_tag);
      continue;
    }
    add_blank(r.text, s.blank);
    p = skip_tag(p);
  }
  return r;
}

const scan_settings kPwq = {"pwq_text", false, "/pwq_text>", line_end::removed, false, false,
                            meta_mode::element, blank_rule::always, true};
const scan_settings kSimple = {"html", true, "/html>", line_end::full_stop, false, false,
                               meta_mode::skipped, blank_rule::always, true};
const scan_settings kCleaned = {"html", false, "/html>", line_end::blank_rule, false, false,
                                meta_mode::element, blank_rule::not_leading, true};
const scan_settings kChinese = {"html", true, "/html>", line_end::single_blank, true, true,
                                meta_mode::element_unquoted, blank_rule::not_doubled, true};
const scan_settings kTqx = {"html", true, "/html>", line_end::single_blank, true, true,
                            meta_mode::ordinary, blank_rule::not_doubled, false};

void set_output(d_string *out, const std::string &text) {
  if (out != nullptr) memcpy_d_string(out, text.data(), text.size());
}

}  // namespace

void ig_parse_html_to_simple_xml(d_string *out, const char *html) {
  const scan_result r = scan(html == nullptr ? "" : html, kPwq);
  std::string xml = r.metas + "<pwq_text>";
  append_escaped(xml, r.text);
  xml += "</pwq_text>";
  set_output(out, xml);
}

void ig_parse_simple_html_to_simple_xml(d_string *out, const char *html) {
  const scan_result r = scan(html == nullptr ? "" : html, kSimple);
  std::string xml = "<?xml?><body>";
  append_escaped(xml, r.text);
  xml += "</body>";
  set_output(out, xml);
}

void ig_parse_simple_html_to_cleaned_simple_xml(d_string *out, const char *html) {
  const scan_result r = scan(html == nullptr ? "" : html, kCleaned);
  std::string xml = r.metas + "<body>";
  append_escaped(xml, r.text);
  xml += "</body>";
  set_output(out, xml);
}

void chinese_vusksearch_html_to_xml(d_string *out, const char *html) {
  const scan_result r = scan(html == nullptr ? "" : html, kChinese);
  std::string xml = r.metas + "<body>\n";
  append_escaped(xml, r.text);
  xml += "\n</body>\n<title>";
  append_escaped(xml, decoded(r.title.data(), r.title.size()));
  xml += "</title>\n";
  set_output(out, xml);
}

void tqx_html_to_text(d_string *title, d_string *out, const char *html) {
  const scan_result r = scan(html == nullptr ? "" : html, kTqx);
  set_output(title, r.title);
  set_output(out, r.text);
}

void new_tqx_html_to_text(d_string *title, d_string *out, const char *html) {
  if (html == nullptr) html = "";
  const char *open = find_nocase(html, "<title>");
  const char *close = find_nocase(html, "</title>");
  std::string t;
  if (open != nullptr && close != nullptr && open < close && open + 7 <= close)
    t.assign(open + 7, static_cast<size_t>(close - (open + 7)));
  set_output(title, t);
  if (out == nullptr) return;
  static const unsigned char kNothingBlanked[256] = {};
  fast_html_to_text(out, html, 0, kNothingBlanked, 0);
}
