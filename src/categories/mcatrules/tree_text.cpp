#include "categories/mcatrules/tree_text.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "readers/doc_xml.h"
#include "readers/nxml.h"

namespace {

// Names compare without regard to case, as the tree's own getter does.
bool same_name(const char *a, size_t n, const char *b) {
  return std::strlen(b) == n && strncasecmp(a, b, n) == 0;
}

bool has_positions(const nxml_doc *t) {
  for (int32_t i = 0; i < t->nb_nodes; ++i)
    if (t->nodes[i].kind == NXML_TEXT && t->nodes[i].start < 0) return false;
  return true;
}

}  // namespace

void get_element_data_with_char_pos_doc_xml_mcatrules(d_string *out, dl_tab *map, const doc_xml *doc,
                                                      const char *name, const char *separator) {
  if (out == nullptr || map == nullptr) return;
  clear_d_string(out);
  clear_dl_tab(map);
  set_at_dl_tab(map, 0, 0);
  if (doc == nullptr || doc->tree == nullptr || name == nullptr) return;
  const nxml_doc *t = doc->tree;
  const bool every = std::strcmp(name, "all") == 0;
  const bool sourced = has_positions(t);
  const size_t separator_length = separator != nullptr ? std::strlen(separator) : 0;
  bool first = true;
  bool first_of_all = true;
  int64_t whole = 0;  // offset of the piece in the whole-document text
  int32_t last = -1;
  uint32_t at = 0;
  for (int32_t i = 0; i < t->nb_nodes; ++i) {
    const nxml_node &n = t->nodes[i];
    if (n.kind != NXML_TEXT || n.parent == NXML_NONE) continue;
    if (!first_of_all) whole += static_cast<int64_t>(separator_length);
    first_of_all = false;
    const int64_t piece_at = whole;
    whole += n.length;
    const nxml_node &e = t->nodes[n.parent];
    if (!every && !same_name(t->names->buffer + e.data, static_cast<size_t>(e.length), name)) continue;
    if (!first && separator_length > 0) {
      memcat_d_string(out, separator, separator_length);
      for (size_t k = 0; k < separator_length; ++k) set_at_dl_tab(map, at++, last);
    }
    memcat_d_string(out, t->text->buffer + n.data, static_cast<size_t>(n.length));
    for (int32_t k = 0; k < n.length; ++k) {
      last = sourced ? position_nxml_text(t, i, k) : static_cast<int32_t>(piece_at + k);
      set_at_dl_tab(map, at++, last);
    }
    first = false;
  }
  set_at_dl_tab(map, at, at == 0 ? 0 : last + 1);
}
