// The tree builder behind the XML grammar's callbacks, and the parse run.
//
// The grammar hands over whole tokens; the builder keeps the stack of open
// elements itself (so no walk of the tree recurses), decodes references,
// expands entities, turns line ends into LF, checks end tags, duplicate
// attributes and the limits, and stops the parse through the LR run's stop
// message. A reference to an entity whose text holds markup parses that
// text with the same grammar, nested in the running parse (on the same
// engine, which gives a nested parse scratch of its own).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "grammar/tlex/tlex.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"
#include "readers/doc_xml.h"
#include "readers/doc_xml_internal.h"
#include "readers/nxml_internal.h"

namespace {

constexpr size_t kShownName = 200;  // bytes of a name quoted in a message

nxml_builder *builder_of(void *target) { return static_cast<nxml_builder *>(target); }

const tlex_token *token_at(dp_tab *values, uint32_t i) {
  return static_cast<const tlex_token *>(values->cells[i]);
}

// The token's first byte as an offset in the caller's text.
int32_t offset_of(const nxml_builder *b, const tlex_token *t) { return b->base + t->start; }

std::string shown(const char *bytes, size_t length) {
  return std::string(bytes, std::min(length, kShownName));
}

void stop(nxml_builder *b, const std::string &message) {
  b->stopped = true;
  b->message = message;
  set_parse_error_from_callback(message.c_str());
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True while an entity's replacement text is parsed.
bool nested(const nxml_builder *b) { return b->reference_at >= 0; }

// The source offset recorded for a byte at `offset` of the lexed text: its
// own, or inside an entity's text the outermost reference's '&'.
int32_t here(const nxml_builder *b, int32_t offset) {
  return nested(b) ? b->reference_at : offset;
}

// Bytes that all stand at one source offset, appended to the growing piece.
void add_at(nxml_builder *b, int32_t element, const char *bytes, size_t n, int32_t at) {
  b->scratch_positions.assign(n, at);
  b->piece = add_text_nxml_doc(b->doc, element, b->piece, bytes, n, at, b->scratch_positions.data());
}

// The element that text goes to: the innermost open element when it is
// kept, else none.
int32_t text_element(const nxml_builder *b) {
  return b->open.empty() ? NXML_NONE : b->open.back().node;
}

// The nearest kept element among the open ones.
int32_t kept_scope(const nxml_builder *b) {
  for (auto it = b->open.rbegin(); it != b->open.rend(); ++it)
    if (it->node != NXML_NONE) return it->node;
  return NXML_NONE;
}

// A run of source bytes as text: line ends become LF.
void add_run(nxml_builder *b, int32_t offset, int32_t length) {
  const int32_t element = text_element(b);
  if (element == NXML_NONE || length <= 0) return;
  const char *p = b->source + offset;
  const auto n = static_cast<size_t>(length);
  // An entity's text has its line ends made LF when it was declared; a CR
  // left in it came from a character reference and stays.
  if (nested(b)) {
    add_at(b, element, p, n, b->reference_at);
    return;
  }
  if (memchr(p, '\r', n) == nullptr) {
    b->piece = add_text_nxml_doc(b->doc, element, b->piece, p, n, offset, nullptr);
    return;
  }
  b->scratch.clear();
  b->scratch_positions.clear();
  for (size_t i = 0; i < n; ++i) {
    b->scratch_positions.push_back(offset + static_cast<int32_t>(i));
    if (p[i] == '\r') {
      b->scratch.push_back('\n');
      if (i + 1 < n && p[i + 1] == '\n') ++i;
    } else {
      b->scratch.push_back(p[i]);
    }
  }
  b->piece = add_text_nxml_doc(b->doc, element, b->piece, b->scratch.data(), b->scratch.size(),
                               offset, b->scratch_positions.data());
}

// The current tag's attribute names must differ.
bool distinct_attributes(nxml_builder *b) {
  auto &names = b->tag_attributes;
  if (names.size() < 2) return true;
  auto same = [&](const std::pair<int32_t, int32_t> &x, const std::pair<int32_t, int32_t> &y) {
    return x.second == y.second &&
           memcmp(b->source + x.first, b->source + y.first, static_cast<size_t>(x.second)) == 0;
  };
  auto less = [&](const std::pair<int32_t, int32_t> &x, const std::pair<int32_t, int32_t> &y) {
    const int c = memcmp(b->source + x.first, b->source + y.first,
                         static_cast<size_t>(std::min(x.second, y.second)));
    return c != 0 ? c < 0 : x.second < y.second;
  };
  std::sort(names.begin(), names.end(), less);
  for (size_t i = 1; i < names.size(); ++i)
    if (same(names[i - 1], names[i])) {
      stop(b, "Attribute " + shown(b->source + names[i].first, static_cast<size_t>(names[i].second)) +
                  " is given twice.\n");
      return false;
    }
  return true;
}

// Closes the innermost element at the token's last byte (inside an
// entity's text: at the outermost reference's ';').
void close_element(nxml_builder *b, int32_t last) {
  const nxml_open_element &e = b->open.back();
  if (e.node != NXML_NONE) b->doc->nodes[e.node].end = nested(b) ? b->reference_last : last;
  b->names.resize(e.name);
  b->open.pop_back();
  b->piece = NXML_NONE;
}

// Outside the top element only blanks may stand.
bool outside_text(nxml_builder *b, int32_t offset, int32_t length) {
  const char *p = b->source + offset;
  for (int32_t i = 0; i < length; ++i)
    if (!is_blank(p[i])) {
      stop(b, "Text outside the top element.\n");
      return false;
    }
  return true;
}

// A run of text: an element's, or blanks outside the top element. False
// after stopping the parse.
bool text_run(nxml_builder *b, int32_t offset, int32_t length) {
  if (b->open.empty()) return outside_text(b, offset, length);
  add_run(b, offset, length);
  return true;
}

// A tag token begins with the text before the tag: that text is read, and
// the tag's '<' offset given back; -1 after stopping the parse.
int32_t tag_after_text(nxml_builder *b, const tlex_token *t) {
  const int32_t at = offset_of(b, t);
  const char *p = b->source + at;
  const auto n = static_cast<int32_t>(static_cast<const char *>(memchr(p, '<', static_cast<size_t>(t->length))) - p);
  if (n > 0 && !text_run(b, at, n)) return -1;
  return at + n;
}

// The name of a tag token that starts `skip` bytes in ("<" or "</") and
// may go on with blanks, "/" or ">".
size_t tag_name_length(const char *name, size_t room) {
  size_t n = 0;
  while (n < room && !is_blank(name[n]) && name[n] != '>' && name[n] != '/') ++n;
  return n;
}

// Opens an element whose start tag begins at `start`: false after stopping
// the parse.
bool open_element(nxml_builder *b, int32_t start, const char *name, size_t length) {
  b->tag_attributes.clear();
  if (b->open.empty() && b->element_seen) {
    stop(b, "More than one top element.\n");
    return false;
  }
  b->element_seen = true;
  if (b->open.size() >= static_cast<size_t>(NXML_MAX_DEPTH)) {
    stop(b, deep_elements_message_nxml());
    return false;
  }
  int32_t node = NXML_NONE;
  if (element_kept_xml(b->options, name, length, b->scratch)) {
    nxml_doc *doc = b->doc;
    node = add_node_nxml_doc(doc, NXML_ELEMENT, kept_scope(b));
    if (node == NXML_NONE) {
      stop(b, "No memory for the XML document.\n");
      return false;
    }
    const uint32_t at = add_name_nxml_doc(doc, name, length);
    nxml_node &n = doc->nodes[node];
    n.data = at;
    n.length = static_cast<int32_t>(length);
    n.start = here(b, start);
    n.end = n.start;
    n.first = doc->nb_attributes;
    n.count = 0;
    link_node_nxml_doc(doc, node, &b->last_top);
  }
  b->open.push_back({node, static_cast<uint32_t>(b->names.size()), static_cast<int32_t>(length)});
  b->names.append(name, length);
  b->piece = NXML_NONE;
  return true;
}

// ---------------------------------------------------------------------------
// Entities

const nxml_entity *find_entity(const nxml_builder *b, const std::string &name) {
  const auto found = b->entities.general.find(name);
  return found != b->entities.general.end() ? &found->second : nullptr;
}

// Opens the entity for reading: not one being read already, within the
// depth and the expansion budget. False after stopping the parse.
bool enter(nxml_builder *b, const nxml_entity *e, const std::string &name) {
  for (const nxml_entity *open : b->open_entities)
    if (open == e) {
      stop(b, recursive_entity_message_nxml(name));
      return false;
    }
  const std::string refused = enter_entity_nxml(&b->budget, e->length());
  if (!refused.empty()) {
    stop(b, refused);
    return false;
  }
  b->open_entities.push_back(e);
  b->open_names.push_back(name);
  return true;
}

void leave(nxml_builder *b) {
  b->open_entities.pop_back();
  b->open_names.pop_back();
  --b->budget.open;
}

// A reference to an entity that is not internal (or not declared) gives
// nothing where it may, else stops the parse: false then.
bool not_internal(nxml_builder *b, const nxml_entity *e, const std::string &name,
                  bool in_attribute) {
  if (e == nullptr) {
    if (b->entities.undeclared_allowed) return true;
    stop(b, "Entity '" + shown(name.data(), name.size()) + "' is not defined.\n");
    return false;
  }
  if (e->kind == NXML_ENTITY_UNPARSED) {
    stop(b, "Entity '" + shown(name.data(), name.size()) + "' is unparsed: it cannot be referred to.\n");
    return false;
  }
  if (in_attribute) {
    stop(b, "Entity '" + shown(name.data(), name.size()) +
                "' is external: an attribute value cannot refer to it.\n");
    return false;
  }
  return true;
}

bool no_memory(nxml_builder *b) {
  stop(b, "No memory for the XML document.\n");
  return false;
}

// Where an attribute's value goes: the names pool, or nowhere for an
// element that is not kept (the value is still checked). A failed growth
// is remembered.
struct value_sink {
  d_string *pool;  // null: nowhere
  bool failed = false;
  void add(const char *bytes, size_t n) {
    if (pool == nullptr || n == 0) return;
    if (!reserve_pool_nxml_doc(pool, pool->length + n + 1)) {
      failed = true;
      return;
    }
    memcpy(pool->buffer + pool->length, bytes, n);
    pool->length += n;
    pool->buffer[pool->length] = 0;
  }
};

bool attribute_text(nxml_builder *b, const char *p, size_t n, bool document_text,
                    const std::string *entity, value_sink &sink);

// The replacement text of the entity named at an attribute value's
// reference, normalized as the value is. False after stopping the parse.
bool attribute_entity(nxml_builder *b, const std::string &name, value_sink &sink) {
  const nxml_entity *e = find_entity(b, name);
  if (e == nullptr || e->kind != NXML_ENTITY_INTERNAL) return not_internal(b, e, name, true);
  if (!enter(b, e, name)) return false;
  const bool ok = attribute_text(b, e->text.data(), e->length(), false, &name, sink);
  leave(b);
  return ok;
}

// An attribute value's text into the sink: references decoded (entities
// expanded), each blank character a space. Text read from the document
// (not from an entity) has its CR LF pairs as one line end; in an entity's
// text (named by `entity`) a '<' is refused and an '&' must start a
// reference, as its declaration did not check them for this use.
bool attribute_text(nxml_builder *b, const char *p, size_t n, bool document_text,
                    const std::string *entity, value_sink &sink) {
  size_t run = 0;  // the start of the plain bytes not yet added
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (c != '&' && c != '\r' && c != '\n' && c != '\t' && c != '<') continue;
    sink.add(p + run, i - run);
    run = i + 1;
    if (c == '<') {
      const std::string name = entity != nullptr ? shown(entity->data(), entity->size()) : "";
      stop(b, "Entity '" + name + "' holds a '<': an attribute value cannot refer to it.\n");
      return false;
    }
    if (c != '&') {
      sink.add(" ", 1);
      if (c == '\r' && document_text && i + 1 < n && p[i + 1] == '\n') run = ++i + 1;
      continue;
    }
    const void *semicolon = memchr(p + i, ';', n - i);
    size_t length = semicolon != nullptr ? static_cast<size_t>(static_cast<const char *>(semicolon) - (p + i)) + 1 : 0;
    if (entity != nullptr) {
      // The lexer checked the document's references, not those an entity's
      // text gives.
      size_t k = i + 1;
      if (k < n && p[k] == '#') {
        ++k;
        while (k < n && p[k] != ';' && static_cast<unsigned char>(p[k]) < 0x80 &&
               (isalnum(static_cast<unsigned char>(p[k])) != 0))
          ++k;
      } else if (k < n && name_start_byte_nxml(static_cast<unsigned char>(p[k]))) {
        while (k < n && name_byte_nxml(static_cast<unsigned char>(p[k]))) ++k;
      }
      if (k == i + 1 || k >= n || p[k] != ';') {
        stop(b, "XML syntax error in entity '" + shown(entity->data(), entity->size()) + "'.\n");
        return false;
      }
      length = k - i + 1;
    }
    char decoded[4];
    const int32_t count = decode_reference_nxml(p + i, length, decoded);
    if (count < 0) {
      stop(b, "Character reference " + shown(p + i, length) + " is not allowed.\n");
      return false;
    }
    if (count > 0) {
      sink.add(decoded, static_cast<size_t>(count));
    } else if (!attribute_entity(b, std::string(p + i + 1, length - 2), sink)) {
      return false;
    }
    i += length - 1;
    run = i + 1;
  }
  sink.add(p + run, n - run);
  return true;
}

// The replacement text of an entity that holds markup, parsed where its
// reference stands (source offsets `at` to `last`): it must close every
// element it opens and no other. False after stopping the parse.
bool parse_entity(nxml_builder *b, const nxml_entity *e, const std::string &name, int32_t at,
                  int32_t last) {
  // Only an external entity may begin with a text declaration.
  const std::string &t = e->text;
  if (t.compare(0, 5, "<?xml") == 0 && (t.size() == 5 || is_blank(t[5]) || t[5] == '?')) {
    stop(b, "XML syntax error in entity '" + shown(name.data(), name.size()) + "'.\n");
    return false;
  }
  const char *source = b->source;
  const int32_t base = b->base, reference_at = b->reference_at, reference_last = b->reference_last;
  const int32_t sentinel = b->sentinel;
  const size_t entry_depth = b->entry_depth;
  b->source = t.c_str();
  b->base = 0;
  if (!nested(b)) {
    b->reference_at = at;
    b->reference_last = last;
  }
  b->sentinel = static_cast<int32_t>(t.size()) - 1;
  b->entry_depth = b->open.size();
  const int32_t ok = parse_str_ty(b, t.c_str(), b->grammar, b->parser);
  b->source = source;
  b->base = base;
  b->reference_at = reference_at;
  b->reference_last = reference_last;
  b->sentinel = sentinel;
  b->entry_depth = entry_depth;
  if (ok != 0) return true;
  // The stop (or the syntax error) ends the outer parse as well.
  stop(b, b->stopped ? b->message
                     : "XML syntax error in entity '" + shown(name.data(), name.size()) + "'.\n");
  return false;
}

// A reference to a general entity in content, at source offsets `at` to
// `last`. False after stopping the parse.
bool content_entity(nxml_builder *b, const std::string &name, int32_t at, int32_t last) {
  const nxml_entity *e = find_entity(b, name);
  if (e == nullptr || e->kind != NXML_ENTITY_INTERNAL) return not_internal(b, e, name, false);
  if (!enter(b, e, name)) return false;
  bool ok = true;
  if (e->markup) {
    ok = parse_entity(b, e, name, at, last);
  } else if (!e->text.empty()) {
    const int32_t element = text_element(b);
    if (element != NXML_NONE) add_at(b, element, e->text.data(), e->text.size(), here(b, at));
  }
  leave(b);
  return ok;
}

// The attributes of the start tag that ends at `end`, read from its bytes
// (the lexer has checked their form): the limit, the values decoded into
// the document. Read here rather than token by token, so that the parse
// run does not copy a long value. False after stopping the parse.
bool read_attributes(nxml_builder *b, int32_t end) {
  const char *s = b->source;
  int32_t i = b->tag_names_end;
  const int32_t element = b->open.back().node;
  nxml_doc *doc = b->doc;
  int32_t count = 0;
  for (;;) {
    while (i < end && is_blank(s[i])) ++i;
    if (i >= end) return true;
    const int32_t name_at = i;
    while (!is_blank(s[i]) && s[i] != '=') ++i;
    const int32_t name_length = i - name_at;
    while (s[i] != '"' && s[i] != '\'') ++i;
    const char quote = s[i];
    const int32_t value_at = i + 1;
    const auto *close = static_cast<const char *>(memchr(s + value_at, quote, static_cast<size_t>(end - value_at)));
    const auto value_length = static_cast<int32_t>(close - (s + value_at));
    i = value_at + value_length + 1;
    if (++count > NXML_MAX_ATTRIBUTES) {
      const nxml_open_element &e = b->open.back();
      stop(b, wide_element_message_nxml(b->names.data() + e.name, static_cast<size_t>(e.name_length)));
      return false;
    }
    b->tag_attributes.emplace_back(name_at, name_length);
    value_sink sink{element != NXML_NONE ? doc->names : nullptr};
    int32_t a = NXML_NONE;
    uint64_t value = 0;
    if (sink.pool != nullptr) {
      a = add_attribute_nxml_doc(doc);
      if (a == NXML_NONE) return no_memory(b);
      const uint32_t name = add_name_nxml_doc(doc, s + name_at, static_cast<size_t>(name_length));
      // The value is at most as long as its source, entities aside: room for
      // it (and its NUL) at once, not by doubling.
      value = sink.pool->length;
      if (!reserve_pool_nxml_doc(sink.pool, value + static_cast<uint64_t>(value_length) + 2))
        return no_memory(b);
      nxml_attribute &at = doc->attributes[a];
      at.name = name;
      at.name_length = name_length;
      at.start = here(b, name_at);
    }
    if (!attribute_text(b, s + value_at, static_cast<size_t>(value_length), !nested(b), nullptr, sink))
      return false;
    if (sink.pool == nullptr) continue;
    const uint64_t value_end = sink.pool->length;
    sink.add("", 1);
    if (sink.failed) return no_memory(b);
    nxml_attribute &at = doc->attributes[a];
    at.value = static_cast<uint32_t>(value);
    at.value_length = static_cast<int32_t>(value_end - value);
    ++doc->nodes[element].count;
  }
}

// A start tag token (text first): the element opened, false after stopping.
bool open_tag(nxml_builder *b, const tlex_token *t) {
  const int32_t start = tag_after_text(b, t);
  if (start < 0) return false;
  const char *name = b->source + start + 1;
  const auto room = static_cast<size_t>(offset_of(b, t) + t->length - start - 1);
  const size_t length = tag_name_length(name, room);
  b->tag_start = start;
  b->tag_names_end = start + 1 + static_cast<int32_t>(length);
  return open_element(b, start, name, length);
}

}  // namespace

void *open_element_nxml(void *target, dp_tab *values) {
  nxml_builder *b = builder_of(target);
  return open_tag(b, token_at(values, 0)) ? b : nullptr;
}

void *start_tag_end_nxml(void *target, dp_tab *values) {
  nxml_builder *b = builder_of(target);
  if (!read_attributes(b, offset_of(b, token_at(values, 1)))) return nullptr;
  return distinct_attributes(b) ? b : nullptr;
}

void *empty_tag_end_nxml(void *target, dp_tab *values) {
  nxml_builder *b = builder_of(target);
  const tlex_token *t = token_at(values, 1);
  if (!read_attributes(b, offset_of(b, t)) || !distinct_attributes(b)) return nullptr;
  close_element(b, offset_of(b, t) + t->length - 1);
  return b;
}

namespace {

// The markup of an entity's text must close what it opens and only that.
bool unbalanced(nxml_builder *b) {
  const std::string &name = b->open_names.back();
  stop(b, "The markup of entity '" + shown(name.data(), name.size()) + "' is not balanced.\n");
  return false;
}

// The end tag from `start` to `last` closes the innermost element: false
// after stopping the parse.
bool end_tag(nxml_builder *b, int32_t start, int32_t last) {
  const char *name = b->source + start + 2;
  const size_t length = tag_name_length(name, static_cast<size_t>(last - start - 2));
  if (nested(b) && b->open.size() <= b->entry_depth) return unbalanced(b);
  if (b->open.empty()) {
    stop(b, "End tag " + shown(name, length) + " without a start tag.\n");
    return false;
  }
  const nxml_open_element &e = b->open.back();
  if (static_cast<size_t>(e.name_length) != length ||
      memcmp(b->names.data() + e.name, name, length) != 0) {
    stop(b, "Start tag " + shown(b->names.data() + e.name, static_cast<size_t>(e.name_length)) +
                " doesn't match end tag " + shown(name, length) + ".\n");
    return false;
  }
  close_element(b, last);
  return true;
}

}  // namespace

void *tags_nxml(void *target, dp_tab *values) {
  nxml_builder *b = builder_of(target);
  const tlex_token *t = token_at(values, 0);
  // The lexer has checked the run: each item is text without '<', '&' and
  // ']', then "<name>", "<name/>" or "</name>" (blanks before '>' allowed).
  int32_t at = offset_of(b, t);
  const int32_t end = at + t->length;
  const char *text = b->source;
  while (at < end) {
    const auto room = static_cast<size_t>(end - at);
    const auto tag = static_cast<int32_t>(static_cast<const char *>(memchr(text + at, '<', room)) - text);
    if (tag > at && !text_run(b, at, tag - at)) return nullptr;
    const auto last = static_cast<int32_t>(
        static_cast<const char *>(memchr(text + tag, '>', static_cast<size_t>(end - tag))) - text);
    if (text[tag + 1] == '/') {
      if (!end_tag(b, tag, last)) return nullptr;
    } else {
      const char *name = text + tag + 1;
      if (!open_element(b, tag, name, tag_name_length(name, static_cast<size_t>(last - tag - 1))))
        return nullptr;
      if (text[last - 1] == '/') close_element(b, last);
    }
    at = last + 1;
  }
  return b;
}

void *text_nxml(void *target, dp_tab *values) {
  nxml_builder *b = builder_of(target);
  const tlex_token *t = token_at(values, 0);
  const int32_t at = offset_of(b, t);
  int32_t length = t->length;
  // The blank that ends an entity's text for its parse is not its text.
  if (nested(b) && at + length - 1 == b->sentinel) --length;
  return text_run(b, at, length) ? b : nullptr;
}

void *reference_nxml(void *target, dp_tab *values) {
  nxml_builder *b = builder_of(target);
  const tlex_token *t = token_at(values, 0);
  if (b->open.empty()) {
    stop(b, "Text outside the top element.\n");
    return nullptr;
  }
  const int32_t at = offset_of(b, t);
  const char *p = b->source + at;
  const auto n = static_cast<size_t>(t->length);
  char decoded[4];
  const int32_t count = decode_reference_nxml(p, n, decoded);
  if (count < 0) {
    stop(b, "Character reference " + shown(p, n) + " is not allowed.\n");
    return nullptr;
  }
  if (count == 0)
    return content_entity(b, std::string(p + 1, n - 2), at, at + t->length - 1) ? b : nullptr;
  const int32_t element = text_element(b);
  // Every byte of the decoded character stands at the reference's '&'.
  if (element != NXML_NONE) add_at(b, element, decoded, static_cast<size_t>(count), here(b, at));
  return b;
}

void *cdata_nxml(void *target, dp_tab *values) {
  nxml_builder *b = builder_of(target);
  const tlex_token *t = token_at(values, 0);
  if (b->open.empty()) {
    stop(b, "Text outside the top element.\n");
    return nullptr;
  }
  // "<![CDATA[" is 9 bytes, "]]>" 3.
  add_run(b, offset_of(b, t) + 9, t->length - 12);
  return b;
}

void *doctype_nxml(void *target, dp_tab *values) {
  nxml_builder *b = builder_of(target);
  if (b->element_seen || b->doctype_seen) {
    stop(b, "Misplaced DOCTYPE declaration.\n");
    return nullptr;
  }
  b->doctype_seen = true;
  const tlex_token *first = token_at(values, 0);
  const tlex_token *last = token_at(values, 1);
  const int32_t from = offset_of(b, first);
  const int32_t to = offset_of(b, last) + last->length;
  const std::string refused =
      read_doctype_nxml(b->source + from, static_cast<size_t>(to - from), from, b->standalone,
                        &b->budget, &b->entities);
  if (!refused.empty()) {
    stop(b, refused);
    return nullptr;
  }
  return b;
}

void *document_end_nxml(void *target, dp_tab *) {
  nxml_builder *b = builder_of(target);
  if (nested(b)) {
    if (b->open.size() != b->entry_depth) unbalanced(b);
    return nullptr;
  }
  if (!b->final_chunk) return nullptr;  // the document goes on in the next chunk
  if (!b->open.empty())
    stop(b, "The XML text ends before its top element does.\n");
  else if (!b->element_seen)
    stop(b, "The XML text has no top element.\n");
  return nullptr;
}

nxml_builder *init_nxml_builder() {
  auto *b = new (std::nothrow) nxml_builder();
  if (b == nullptr) {
    pup_exeption(KX_LEVEL_MEMORY, "Unable to allocate the XML builder");
    return nullptr;
  }
  b->piece = NXML_NONE;
  b->last_top = NXML_NONE;
  b->reference_at = -1;
  b->reference_last = -1;
  b->sentinel = -1;
  b->chunk = init_d_string(256);
  if (b->chunk == nullptr) {
    delete b;
    return nullptr;
  }
  return b;
}

void rm_nxml_builder(nxml_builder *builder) {
  if (builder == nullptr) return;
  free_d_string(builder->chunk);
  delete builder;
}

namespace {

void report(const std::string &message) { pup_exeption(KX_LEVEL_WARNING, message.c_str()); }

// A long text is parsed in chunks of about this many bytes, so that the
// parse's scratch (a copy of each token a callback is handed, kept until the
// parse ends) stays that of a chunk, not of the whole text.
constexpr size_t kChunk = 64 * 1024;

// A chunk may end inside a run of text between two bytes that are letters,
// digits, blanks other than CR, or parts of non-ASCII characters (not
// inside one): neither a reference, a CR LF pair nor "]]>" is cut there.
bool text_cut_byte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '\t' || c == '\n' || c >= 0x80;
}

bool text_cut_at(const char *text, size_t at) {
  const auto before = static_cast<unsigned char>(text[at - 1]);
  const auto after = static_cast<unsigned char>(text[at]);
  return text_cut_byte(before) && text_cut_byte(after) && (after < 0x80 || after >= 0xC0);
}

bool tag_start_at(const char *text, size_t length, size_t at) {
  const auto next = static_cast<unsigned char>(at + 1 < length ? text[at + 1] : 0);
  return next == '/' || next == ':' || next == '_' || next >= 0x80 || (next >= 'A' && next <= 'Z') ||
         (next >= 'a' && next <= 'z');
}

// Where the chunk that starts at `from` may end, `room` bytes on or more:
// at the first tag's '<' (a name or '/' after it), reference's '&' or place
// to cut a text run in the next `room` bytes, else at the next tag after them;
// `length` when the rest is short (it then goes with this chunk, read in
// place) or has no tag. A text run is cut only after a '>' (not inside a
// tag). The flat grammar leaves the parse between two nodes there, unless
// the place lies inside a comment, a CDATA section, a processing
// instruction, the DOCTYPE or an attribute value holding '>': then the
// chunk fails and is parsed again with more room (see below).
size_t chunk_end(const char *text, size_t length, size_t from, size_t room) {
  if (length - from <= room + kChunk) return length;
  const size_t start = from + room;
  const size_t window = start + room < length ? start + room : length;
  // Inside a tag or not, by the last '<' or '>' before the window.
  bool in_text = true;
  for (size_t k = start; k > from; --k)
    if (text[k - 1] == '<' || text[k - 1] == '>') {
      in_text = text[k - 1] == '>';
      break;
    }
  size_t cut = length;
  for (size_t k = start; k < window; ++k) {
    const char c = text[k];
    if (c == '<') {
      if (tag_start_at(text, length, k)) {
        cut = k;
        break;
      }
      in_text = false;
    } else if (c == '>') {
      in_text = true;
    } else if (in_text && (c == '&' || text_cut_at(text, k))) {
      cut = k;
      break;
    }
  }
  for (size_t at = window; cut == length && at < length;) {
    const void *lt = memchr(text + at, '<', length - at);
    if (lt == nullptr) break;
    at = static_cast<size_t>(static_cast<const char *>(lt) - text);
    if (tag_start_at(text, length, at)) cut = at;
    ++at;
  }
  return length - cut < kChunk ? length : cut;
}

void take_snapshot(nxml_builder *b) {
  const nxml_doc *doc = b->doc;
  nxml_snapshot &s = b->snapshot;
  s.nb_nodes = doc->nb_nodes;
  s.nb_attributes = doc->nb_attributes;
  s.nb_positions = doc->nb_positions;
  s.top = doc->top;
  s.nb_top = doc->nb_top;
  s.names_length = doc->names->length;
  s.text_length = doc->text->length;
  s.open = b->open;
  s.links.clear();
  for (const nxml_open_element &e : b->open)
    if (e.node != NXML_NONE) {
      const nxml_node &n = doc->nodes[e.node];
      s.links.push_back({e.node, n.first_child, n.last_child, n.end});
    }
  s.builder_names = b->names;
  s.piece = b->piece;
  if (b->piece != NXML_NONE) {
    const nxml_node &t = doc->nodes[b->piece];
    s.piece_length = t.length;
    s.piece_first = t.first;
    s.piece_end = t.end;
  }
  s.last_top = b->last_top;
  s.element_seen = b->element_seen;
  s.doctype_seen = b->doctype_seen;
  s.expanded = b->budget.expanded;
}

// Puts the builder and the document back as the snapshot found them: the
// nodes made since are dropped, the older ones get their links back.
void restore_snapshot(nxml_builder *b) {
  nxml_doc *doc = b->doc;
  const nxml_snapshot &s = b->snapshot;
  doc->nb_nodes = s.nb_nodes;
  doc->nb_attributes = s.nb_attributes;
  doc->nb_positions = s.nb_positions;
  doc->top = s.top;
  doc->nb_top = s.nb_top;
  doc->names->length = s.names_length;
  doc->names->buffer[s.names_length] = 0;
  doc->text->length = s.text_length;
  doc->text->buffer[s.text_length] = 0;
  for (const nxml_open_links &l : s.links) {
    nxml_node &n = doc->nodes[l.node];
    n.first_child = l.first_child;
    n.last_child = l.last_child;
    n.end = l.end;
    if (l.last_child != NXML_NONE) doc->nodes[l.last_child].next = NXML_NONE;
  }
  if (s.last_top != NXML_NONE) doc->nodes[s.last_top].next = NXML_NONE;
  if (s.piece != NXML_NONE) {
    nxml_node &t = doc->nodes[s.piece];
    t.length = s.piece_length;
    t.first = s.piece_first;
    t.end = s.piece_end;
  }
  b->open = s.open;
  b->names = s.builder_names;
  b->piece = s.piece;
  b->last_top = s.last_top;
  b->element_seen = s.element_seen;
  b->doctype_seen = s.doctype_seen;
  if (!b->doctype_seen) b->entities.clear();
  b->budget.expanded = s.expanded;
  b->tag_attributes.clear();
  b->stopped = false;
}

// Where the parse's error text starts, as an offset in the lexed text: a
// grammar error's text follows its prefix line.
int64_t error_offset(ty_engine *parser, size_t length) {
  const char *rest = get_str_at_parse_error_point_ty(parser);
  if (get_parse_error_tp_ty(parser) == 2) {
    const char *line_end = strstr(rest, ":\n");
    if (line_end != nullptr) rest = line_end + 2;
  }
  const size_t tail = strlen(rest);
  return tail <= length ? static_cast<int64_t>(length - tail) : 0;
}

// The reason of a failed parse of the text from b->base to `end`.
std::string failure(nxml_builder *b, ty_engine *parser, size_t end) {
  if (b->stopped) return b->message;
  const size_t lexed = end - static_cast<size_t>(b->base);
  if (end == static_cast<size_t>(b->base))
    return "The XML text is empty.\n";
  const int64_t at = error_offset(parser, lexed);
  if (static_cast<size_t>(at) >= lexed) return "The XML text ends before its top element does.\n";
  return "XML syntax error at byte " + std::to_string(at + b->base) + ".\n";
}

// After a text longer than this the engine's parse scratch and chunk copy
// are made anew: the parse run keeps the room of its token copies for the
// next parse, and a long text run or value may have made one of many
// megabytes.
constexpr size_t kRenewal = 16 * kChunk;

// The chunk copy made small again after a long chunk: false when no
// memory could be had.
bool shrink_chunk(nxml_builder *b) {
  if (b->chunk->capacity <= 4 * kChunk) return true;
  d_string *fresh = init_d_string(256);
  if (fresh == nullptr) return false;
  free_d_string(b->chunk);
  b->chunk = fresh;
  return true;
}

void renew(nxml_engine *engine) {
  if (ty_engine *fresh = init_ty_engine(); fresh != nullptr) {
    rm_ty_engine(engine->parser, engine->parser->owner_tag);
    engine->parser = fresh;
  }
  shrink_chunk(engine->builder);
}

}  // namespace

int32_t run_parse_nxml(nxml_doc *doc, const char *text, size_t length, nxml_engine *engine,
                       const options_xml *options) {
  if (doc == nullptr) return 0;
  clear_nxml_doc(doc);
  if (text == nullptr || engine == nullptr || engine->parser == nullptr ||
      engine->builder == nullptr) {
    report("No XML text or parse engine.\n");
    return 0;
  }
  nxml_repository *repository = get_nxml_repository();
  ty *grammar = repository != nullptr ? repository->grammar : process_grammar_nxml();
  if (grammar == nullptr) {
    report("The XML grammar could not be built.\n");
    return 0;
  }
  // Offsets are 32-bit throughout the lexer and the document.
  if (length >= 0x7FFFFFF0u) {
    report("The XML text is too long.\n");
    return 0;
  }
  if (const int64_t bad = first_bad_char_nxml(text, length); bad >= 0) {
    report("The XML text is not UTF-8 or holds a character XML does not allow, at byte " +
           std::to_string(bad) + ".\n");
    return 0;
  }
  nxml_builder *b = engine->builder;
  b->doc = doc;
  b->options = options;
  b->open.clear();
  b->names.clear();
  b->tag_attributes.clear();
  b->piece = NXML_NONE;
  b->last_top = NXML_NONE;
  b->element_seen = false;
  b->doctype_seen = false;
  b->stopped = false;
  b->grammar = grammar;
  b->parser = engine->parser;
  b->standalone = standalone_nxml(text, length);
  b->entities.clear();
  b->budget = nxml_expansion{};
  b->budget.limit = expansion_limit_nxml(length);
  b->open_entities.clear();
  b->open_names.clear();
  b->reference_at = -1;
  b->reference_last = -1;
  b->entry_depth = 0;
  b->sentinel = -1;
  b->source = text;
  size_t from = length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  // A short text is parsed in place; a long one chunk by chunk, each but the
  // last from a copy ended by a NUL (the last is the text's own end).
  const bool chunked = length - from > 2 * kChunk;
  size_t room = kChunk;
  std::string message;
  for (;;) {
    const size_t end = chunked ? chunk_end(text, length, from, room) : length;
    b->base = static_cast<int32_t>(from);
    b->final_chunk = end == length;
    take_snapshot(b);
    const char *lexed = text + from;
    if (end < length) {
      // Room for the chunk exactly (d_string's own growth doubles).
      if (d_string_adjust_size(b->chunk, end - from + 2) == 0 ||
          memcpy_d_string(b->chunk, text + from, end - from) == nullptr) {
        message = "No memory for the XML document.\n";
        break;
      }
      lexed = b->chunk->buffer;
    }
    const int32_t ok = parse_str_ty(b, lexed, grammar, engine->parser);
    if (ok != 0 && b->final_chunk) break;
    if (ok != 0) {
      // A long chunk's copy goes before the document grows on.
      if (!shrink_chunk(b)) {
        message = "No memory for the XML document.\n";
        break;
      }
      from = end;
      room = kChunk;
      continue;
    }
    if (b->final_chunk || b->stopped) {
      message = failure(b, engine->parser, end);
      break;
    }
    // The chunk may have ended inside a construct: again, with more room.
    restore_snapshot(b);
    room *= 2;
  }
  b->doc = nullptr;
  b->source = nullptr;
  b->entities.clear();
  if (length > kRenewal) renew(engine);
  if (!message.empty()) {
    clear_nxml_doc(doc);
    report(message);
    return 0;
  }
  doc->source_length = static_cast<int32_t>(length);
  return 1;
}
