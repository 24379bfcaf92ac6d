#include "encodings/html/unihtml.h"

#include <cstring>

#include "encodings/html/fast_html.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"

namespace {

// Index just past the first closer (either spelling) at or after i, or the
// index of the terminating 0 when there is none.
uint32_t skip_past(const uint16_t *u, uint32_t i, const char *closer, const char *closer2) {
  const auto n = static_cast<int32_t>(strlen(closer));
  for (; u[i] != 0; ++i)
    if (d_ustring_ncompare(u + i, closer, n) || (closer2 && d_ustring_ncompare(u + i, closer2, n)))
      return i + static_cast<uint32_t>(n);
  return i;
}

}  // namespace

int d_ustring_ncompare(const uint16_t *units, const char *bytes, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (units[i] != static_cast<unsigned char>(bytes[i])) return 0;
  return 1;
}

void replace_special_char_unihtml(d_ustring *out, const d_ustring *in) {
  static const char *const kDropped[] = {"&nbsp", "&lt", "&gt", "&amp", "&quot", "&copy"};
  clear_d_ustring(out);
  const uint16_t *u = in->units;
  uint32_t i = 0;
  while (u[i] != 0) {
    bool dropped = false;
    if (u[i] == '&') {
      for (const char *name : kDropped) {
        const auto n = static_cast<int32_t>(strlen(name));
        if (!d_ustring_ncompare(u + i, name, n)) continue;
        i += static_cast<uint32_t>(n);
        if (u[i] == ';') ++i;
        dropped = true;
        break;
      }
    }
    if (!dropped) d_ustring_add_char(out, u[i++]);
  }
}

void clear_tag_unihtml(d_ustring *out, const d_ustring *in) {
  clear_d_ustring(out);
  const uint16_t *u = in->units;
  uint32_t i = 0;
  while (u[i] != 0) {
    if (u[i] != '<') {
      d_ustring_add_char(out, u[i++]);
      continue;
    }
    if (d_ustring_ncompare(u + i, "<SCRIPT", 7) || d_ustring_ncompare(u + i, "<script", 7))
      i = skip_past(u, i + 7, "</SCRIPT>", "</script>");
    else if (d_ustring_ncompare(u + i, "<STYLE", 6) || d_ustring_ncompare(u + i, "<style", 6))
      i = skip_past(u, i + 6, "</STYLE>", "</style>");
    else if (d_ustring_ncompare(u + i, "<!--", 4))
      i = skip_past(u, i + 4, "-->", nullptr);
    else
      i = skip_past(u, i + 1, ">", nullptr);
  }
}

void fast_unihtml_to_txt(d_ustring *out, const uint16_t *input) {
  d_string *utf8 = init_d_string(1000);
  d_string *text = init_d_string(1000);
  unsigned char control[256];
  memset(control, 1, sizeof(control));
  if (utf8 != nullptr && text != nullptr) {
    ucs2_to_utf8_d_string(utf8, input);
    fast_html_to_text_loc(text, utf8->buffer, 1, control);
    utf8_to_ucs2_d_ustring(out, text->buffer);
  }
  free_d_string(utf8);
  free_d_string(text);
}
