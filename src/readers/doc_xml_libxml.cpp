// The libxml2 route of the simple XML tree: libxml2 parses, and its tree is
// copied into the same doc_xml the engine's parser fills.
//
// libxml2 is set up once per process, before any other call: its
// allocations go through the engine's allocation wrappers, and its loader of
// external entities refuses everything, so that no DTD or entity is ever
// fetched, from the network or from a file. Documents are read without
// entity substitution or DTD loading; the copy reads the internal entities'
// nodes in place of their references, as the engine's parser expands them.
// Before libxml2 sees a text, the engine's limits are checked over it (depth,
// attributes per element, entity expansion), so that libxml2 never expands
// more than the engine would, and both routes refuse alike; XML_PARSE_HUGE
// is given where libxml2's own limits would refuse sooner.
// xmlCleanupParser is never called while the process may parse again.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "readers/doc_xml.h"
#include "readers/doc_xml_internal.h"
#include "readers/nxml_internal.h"

namespace {

void xml_free(void *p) { kx_free(p); }
void *xml_alloc(size_t n) { return kx_alloc(n); }
void *xml_realloc(void *p, size_t n) { return kx_realloc(p, n); }
char *xml_strdup(const char *s) { return kx_strdup(s); }

xmlParserInputPtr refuse_entity(const char *, const char *, xmlParserCtxtPtr) { return nullptr; }

// libxml2 writes some reports (a redeclared predefined entity, say) to
// standard error past the parse options; they are not the engine's.
void quiet(void *, const char *, ...) {}

void set_up_libxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlMemSetup(xml_free, xml_alloc, xml_realloc, xml_strdup);
    xmlInitParser();
    xmlSetExternalEntityLoader(refuse_entity);
  });
}

// A name with its prefix, as written.
std::string qualified(const xmlChar *name, const xmlNs *ns) {
  std::string q;
  if (ns != nullptr && ns->prefix != nullptr) {
    q = reinterpret_cast<const char *>(ns->prefix);
    q.push_back(':');
  }
  q += reinterpret_cast<const char *>(name);
  return q;
}

// The tree copy: elements, attributes and text pieces in document order.
// Text and CDATA nodes between two element boundaries make one piece, as on
// the engine's route; comments and processing instructions inside a piece
// do not split it. A reference to an internal entity is copied as the
// entity's own nodes (libxml2 parses an entity's text once and keeps the
// nodes with the entity); one to an external or undeclared entity gives
// nothing.
class copier {
 public:
  copier(nxml_doc *doc, const options_xml *options) : doc_(doc), options_(options) {}

  // "" or the reason the copy stopped.
  std::string message;

  bool run(xmlNode *root) {
    // Where the walk goes on when a node's children are done: the node
    // itself (its `next`), and whether it was an element or an entity.
    struct frame {
      xmlNode *node;
      bool element;
    };
    std::vector<frame> resume;
    xmlNode *n = root;
    for (;;) {
      if (n == nullptr) {
        if (resume.empty()) break;
        const frame f = resume.back();
        resume.pop_back();
        if (f.element)
          leave();
        else
          entities_.pop_back();
        n = f.node == root ? nullptr : f.node->next;
        continue;
      }
      if (n->type == XML_ELEMENT_NODE) {
        if (!enter(n)) return false;
        resume.push_back({n, true});
        n = n->children;
        continue;
      }
      if (n->type == XML_ENTITY_REF_NODE) {
        xmlEntity *e = internal_entity(n);
        // Plain text is taken from the replacement text itself: libxml2
        // reads it again as input for the nodes, where a CR that a
        // character reference gave becomes a line end.
        if (e != nullptr && e->content != nullptr &&
            strpbrk(reinterpret_cast<const char *>(e->content), "<&") == nullptr) {
          piece_ += reinterpret_cast<const char *>(e->content);
        } else if (e != nullptr && e->children != nullptr) {
          if (!open_entity(e)) return false;
          resume.push_back({n, false});
          n = e->children;
          continue;
        }
      } else if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        if (n->content != nullptr) piece_ += reinterpret_cast<const char *>(n->content);
      }
      n = n == root ? nullptr : n->next;
    }
    return flush();
  }

 private:
  static xmlEntity *internal_entity(xmlNode *reference) {
    auto *e = reinterpret_cast<xmlEntity *>(reference->children);
    if (e == nullptr || e->type != XML_ENTITY_DECL || e->etype != XML_INTERNAL_GENERAL_ENTITY)
      return nullptr;
    return e;
  }

  // libxml2 has refused a loop already; the check keeps the copy finite.
  bool open_entity(xmlEntity *e) {
    for (const xmlEntity *open : entities_)
      if (open == e) {
        message = recursive_entity_message_nxml(reinterpret_cast<const char *>(e->name));
        return false;
      }
    entities_.push_back(e);
    return true;
  }

  // An attribute's value: its text nodes, and an internal entity's nodes in
  // place of a reference to it, each blank character of an entity's text a
  // space (libxml2 normalizes the value's own text only).
  bool attribute_value(xmlNode *children, std::string *value, bool in_entity) {
    for (xmlNode *c = children; c != nullptr; c = c->next) {
      if (c->type == XML_TEXT_NODE && c->content != nullptr) {
        const size_t from = value->size();
        *value += reinterpret_cast<const char *>(c->content);
        if (in_entity)
          for (size_t i = from; i < value->size(); ++i)
            if ((*value)[i] == '\t' || (*value)[i] == '\n' || (*value)[i] == '\r') (*value)[i] = ' ';
      } else if (c->type == XML_ENTITY_REF_NODE) {
        xmlEntity *e = internal_entity(c);
        if (e == nullptr) continue;
        if (!open_entity(e)) return false;
        const bool ok = attribute_value(e->children, value, true);
        entities_.pop_back();
        if (!ok) return false;
      }
    }
    return true;
  }

  bool flush() {
    if (piece_.empty() || open_.empty() || open_.back() == NXML_NONE) {
      piece_.clear();
      return true;
    }
    const int32_t t = add_text_nxml_doc(doc_, open_.back(), NXML_NONE, piece_.data(), piece_.size(),
                                        -1, nullptr);
    piece_.clear();
    return t != NXML_NONE || no_memory();
  }

  int32_t scope() const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
      if (*it != NXML_NONE) return *it;
    return NXML_NONE;
  }

  bool enter(xmlNode *n) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content != nullptr) piece_ += reinterpret_cast<const char *>(n->content);
      return true;
    }
    if (n->type != XML_ELEMENT_NODE) return true;
    if (!flush()) return false;
    if (open_.size() >= static_cast<size_t>(NXML_MAX_DEPTH)) {
      message = deep_elements_message_nxml();
      return false;
    }
    const std::string name = qualified(n->name, n->ns);
    int32_t node = NXML_NONE;
    if (element_kept_xml(options_, name.data(), name.size(), scratch_)) {
      node = add_node_nxml_doc(doc_, NXML_ELEMENT, scope());
      if (node == NXML_NONE) return no_memory();
      const uint32_t at = add_name_nxml_doc(doc_, name.data(), name.size());
      nxml_node &e = doc_->nodes[node];
      e.data = at;
      e.length = static_cast<int32_t>(name.size());
      e.start = e.end = -1;
      e.first = doc_->nb_attributes;
      link_node_nxml_doc(doc_, node, &last_top_);
      // Namespace declarations are attributes as written, put first:
      // libxml2 keeps them apart from the others.
      for (xmlNs *ns = n->nsDef; ns != nullptr; ns = ns->next) {
        std::string declared = "xmlns";
        if (ns->prefix != nullptr) {
          declared.push_back(':');
          declared.append(reinterpret_cast<const char *>(ns->prefix));
        }
        const char *href = ns->href != nullptr ? reinterpret_cast<const char *>(ns->href) : "";
        if (!add_attribute(node, declared, href)) return no_memory();
      }
      for (xmlAttr *a = n->properties; a != nullptr; a = a->next) {
        std::string value;
        if (!attribute_value(a->children, &value, false)) return false;
        if (!add_attribute(node, qualified(a->name, a->ns), value)) return no_memory();
      }
    }
    open_.push_back(node);
    return true;
  }

  bool add_attribute(int32_t element, const std::string &name, const std::string &value) {
    const int32_t i = add_attribute_nxml_doc(doc_);
    if (i == NXML_NONE) return false;
    nxml_attribute &at = doc_->attributes[i];
    at.name = add_name_nxml_doc(doc_, name.data(), name.size());
    at.name_length = static_cast<int32_t>(name.size());
    at.value = add_name_nxml_doc(doc_, value.data(), value.size());
    at.value_length = static_cast<int32_t>(value.size());
    at.start = -1;
    ++doc_->nodes[element].count;
    return true;
  }

  void leave() {
    flush();
    open_.pop_back();
  }

  bool no_memory() {
    message = "No memory for the XML document.\n";
    return false;
  }

  nxml_doc *doc_;
  const options_xml *options_;
  std::vector<int32_t> open_;
  std::string piece_;
  std::string scratch_;  // a name lower-cased
  std::vector<const xmlEntity *> entities_;  // the entities being copied, outermost first
  int32_t last_top_ = NXML_NONE;
};

}  // namespace

int32_t parse_with_options_xml_libxml(doc_xml *doc, const char *text, const options_xml *options) {
  if (doc == nullptr || doc->tree == nullptr) return 0;
  clear_nxml_doc(doc->tree);
  if (!header_ok_xml(text, options)) return 0;
  const size_t length = strlen(text);
  if (length > static_cast<size_t>(INT_MAX)) {
    pup_exeption(KX_LEVEL_WARNING, "The XML text is too long.\n");
    return 0;
  }
  bool huge = false;
  if (const std::string refused = check_limits_xml(text, length, &huge); !refused.empty()) {
    pup_exeption(KX_LEVEL_WARNING, refused.c_str());
    return 0;
  }
  set_up_libxml();
  xmlSetGenericErrorFunc(nullptr, quiet);  // the calling thread's
  xmlResetLastError();
  xmlDocPtr parsed =
      xmlReadMemory(text, static_cast<int>(length), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA |
                        (huge ? XML_PARSE_HUGE : 0));
  xmlNode *root = parsed != nullptr ? xmlDocGetRootElement(parsed) : nullptr;
  if (root == nullptr) {
    const xmlError *e = xmlGetLastError();
    std::string message = "libxml2: ";
    message += e != nullptr && e->message != nullptr ? e->message : "no document\n";
    if (message.back() != '\n') message.push_back('\n');
    if (parsed != nullptr) xmlFreeDoc(parsed);
    pup_exeption(KX_LEVEL_WARNING, message.c_str());
    return 0;
  }
  copier copy(doc->tree, options);
  const bool ok = copy.run(root);
  xmlFreeDoc(parsed);
  if (!ok) {
    clear_nxml_doc(doc->tree);
    pup_exeption(KX_LEVEL_WARNING, copy.message.c_str());
    return 0;
  }
  doc->tree->source_length = static_cast<int32_t>(length);
  return 1;
}
