// tree_to_nfa_treg: the automaton of a pattern tree, Thompson style. The
// tree is visited in post-order with an explicit stack (patterns can nest
// deeper than the C stack allows); each node builds one fragment (a start
// and an end state) from its children's; the root's fragment is joined to
// state 0 as the anchors ask; then the empty moves are removed in place.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/dt_ntree.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/det_fsobject.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_l13.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_tree.h"

namespace {

constexpr uint32_t kUnbounded = 100000000u;

dt_ntree_node *child(dt_ntree_node *node, uint32_t k) {
  return static_cast<dt_ntree_node *>(get_at_dp_tab(node->children, k));
}

std::string info(dt_ntree_node *node, const char *name, d_string *scratch) {
  clear_d_string(scratch);
  if (get_info_dt_ntree_node(scratch, name, node) == 0) return std::string();
  return std::string(scratch->buffer, scratch->length);
}

uint32_t bound(const std::string &text) {
  if (text == "infinity") return kUnbounded;
  unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  return v >= kUnbounded ? kUnbounded : static_cast<uint32_t>(v);
}

class builder {
 public:
  builder(treg_nfa_set *set, const treg_context *context) : set_(set), context_(context) {
    scratch_ = init_d_string(32);
  }
  ~builder() { free_d_string(scratch_); }
  builder(const builder &) = delete;
  builder &operator=(const builder &) = delete;

  // The fragment of a node whose children all have theirs; false when it
  // cannot have one (the node is then left without).
  bool build(dt_ntree_node *node) {
    const uint32_t id = node->id;
    const int32_t type = get_type_dt_ntree_node(node);
    uint32_t s = 0, e = 0;
    switch (type) {
      case TREG_TEXT: {
        const std::string text = info(node, "STRING", scratch_);
        // An empty text (a decoded byte 0) or the empty-move byte would
        // match the empty string where a byte was written: refused.
        if (text.empty() || text.find(static_cast<char>(TREG_EPSILON)) != std::string::npos)
          return false;
        s = fresh(), e = fresh();
        const std::string kind = info(node, "TYPE", scratch_);
        if (!ok(add_string_trans_treg_nfa_set(set_, s, text.c_str(), e, kind.c_str(), context_)))
          return false;
        break;
      }
      case TREG_SET:
      case TREG_NOT_SET: {
        const std::string text = info(node, "STRING", scratch_);
        s = fresh(), e = fresh();
        const char *kind = type == TREG_SET ? "regset" : "notregset";
        if (!ok(add_string_trans_treg_nfa_set(set_, s, text.c_str(), e, kind, context_)))
          return false;
        break;
      }
      case TREG_SPECIAL: {
        const std::string name = info(node, "STRING", scratch_);
        s = fresh(), e = fresh();
        if (!ok(add_special_char_trans_treg_nfa_set(set_, s, name.c_str(), e))) return false;
        break;
      }
      case TREG_FILENAME: {
        const std::string name = info(node, "STRING", scratch_);
        if (add_fso_treg_nfa_set(set_, &s, &e, name.c_str(), TREG_EPSILON) == 0) return false;
        break;
      }
      case TREG_CAT: {
        if (node->nb_children == 0) return false;
        uint32_t previous_end = 0;
        for (uint32_t k = 0; k < node->nb_children; ++k) {
          uint32_t cs = 0, ce = 0;
          get_info_treg_nfa_set(set_, child(node, k)->id, &cs, &ce);
          if (k == 0) s = cs;
          else if (!eps(previous_end, cs)) return false;
          previous_end = ce;
        }
        e = previous_end;
        break;
      }
      case TREG_OR: {
        if (node->nb_children == 0) return false;
        s = fresh(), e = fresh();
        for (uint32_t k = 0; k < node->nb_children; ++k) {
          uint32_t cs = 0, ce = 0;
          get_info_treg_nfa_set(set_, child(node, k)->id, &cs, &ce);
          if (!eps(s, cs) || !eps(ce, e)) return false;
        }
        break;
      }
      case TREG_STAR:
      case TREG_PLUS:
      case TREG_QMARK:
      case TREG_MIN_NUM: {
        if (node->nb_children != 1) return false;
        if (!unary(node, type, &s, &e)) return false;
        break;
      }
      default: {
        const std::string text = "Unknown operator (" + std::to_string(type) + ")\n";
        pup_exeption(KX_LEVEL_ERROR, text.c_str());
        return false;
      }
    }
    add_nfa_treg_nfa_set(set_, id, s, e);
    return true;
  }

 private:
  uint32_t fresh() { return get_new_state_treg_nfa_set(set_); }
  bool ok(int32_t r) { return r != 0; }
  bool eps(uint32_t from, uint32_t to) {
    return add_trans_treg_nfa_set(set_, from, TREG_EPSILON, to) != 0;
  }

  bool star(uint32_t cs, uint32_t ce, uint32_t *s, uint32_t *e) {
    *s = fresh(), *e = fresh();
    return eps(*s, cs) && eps(ce, *e) && eps(ce, cs) && eps(*s, *e);
  }

  bool unary(dt_ntree_node *node, int32_t type, uint32_t *s, uint32_t *e) {
    const uint32_t c = child(node, 0)->id;
    uint32_t cs = 0, ce = 0;
    get_info_treg_nfa_set(set_, c, &cs, &ce);
    if (type == TREG_STAR) return star(cs, ce, s, e);
    if (type == TREG_PLUS) {
      *s = cs, *e = ce;
      return eps(ce, cs);
    }
    if (type == TREG_QMARK) {
      *s = fresh(), *e = fresh();
      return eps(*s, cs) && eps(ce, *e) && eps(*s, *e);
    }
    const uint32_t m = bound(info(node, "min", scratch_));
    const uint32_t n = bound(info(node, "max", scratch_));
    if (n == kUnbounded) {
      if (m == 0) return star(cs, ce, s, e);
      if (m == 1) {
        *s = cs, *e = ce;
        return eps(ce, cs);
      }
    }
    if (n == 0) {
      *s = fresh(), *e = fresh();
      return eps(*s, *e);
    }
    // Occurrence 1 is the child's own fragment; the copies are all taken
    // before anything connects it, so each copy holds the body alone.
    const uint32_t count = n == kUnbounded ? m : n;
    std::vector<uint32_t> starts{cs}, ends{ce};
    for (uint32_t k = 2; k <= count; ++k) {
      uint32_t ks = 0, ke = 0;
      if (clone_part_treg_nfa_set(&ks, &ke, c, set_) == 0) return false;
      starts.push_back(ks);
      ends.push_back(ke);
    }
    *e = fresh();
    for (uint32_t k = 1; k < count; ++k)
      if (!eps(ends[k - 1], starts[k])) return false;
    if (n == kUnbounded) {
      if (!eps(ends.back(), *e) || !eps(ends.back(), starts.back())) return false;
      *s = cs;
      return true;
    }
    for (uint32_t k = 1; k <= count; ++k)
      if (k >= m && !eps(ends[k - 1], *e)) return false;
    if (m == 0) {
      *s = fresh();
      return eps(*s, cs) && eps(*s, *e);
    }
    *s = cs;
    return true;
  }

  treg_nfa_set *set_;
  const treg_context *context_;
  d_string *scratch_;
};

// Post-order over the pattern's nodes; false at the first node that has no
// fragment.
bool build_fragments(builder &b, treg_nfa_set *set, dt_ntree_node *root) {
  std::vector<dt_ntree_node *> stack{root};
  while (!stack.empty()) {
    dt_ntree_node *node = stack.back();
    dt_ntree_node *waiting = nullptr;
    for (uint32_t k = 0; k < node->nb_children && waiting == nullptr; ++k)
      if (has_nfa_treg_nfa_set(set, child(node, k)->id) == kUnbounded) waiting = child(node, k);
    if (waiting != nullptr) {
      stack.push_back(waiting);
      continue;
    }
    if (!b.build(node)) return false;
    stack.pop_back();
  }
  return true;
}

}  // namespace

int32_t tree_to_nfa_treg(treg *reg, const treg_context *context, treg_engine *) {
  if (reg == nullptr || reg->tree == nullptr) return 0;
  dt_ntree_node *root = root_treg_tree(reg->tree);
  if (root == nullptr) return 0;
  treg_nfa_set *set = init_treg_nfa_set(nb_nodes_dt_ntree(reg->tree->tree));
  if (set == nullptr) return 0;
  bool done;
  {
    builder b(set, context);
    done = build_fragments(b, set, root);
  }
  uint32_t rs = 0, re = 0;
  if (done) done = get_info_treg_nfa_set(set, root->id, &rs, &re) != 0;
  const bool ignore = get_ignore_anchors_treg_context(context) != 0;
  const int32_t a = ignore ? 0 : reg->tree->start_anchor;
  const int32_t z = ignore ? 0 : reg->tree->end_anchor;
  if (done) {
    const uint32_t first = a != 0 ? TREG_START_MARK : TREG_EPSILON;
    done = add_trans_treg_nfa_set(set, 0, first, rs) != 0;
    if (done && z != 0) {
      const uint32_t f = get_new_state_treg_nfa_set(set);
      done = add_trans_treg_nfa_set(set, re, TREG_END_MARK, f) != 0 &&
             set_state_type_treg_nfa_set(set, f, TREG_FINAL) != 0;
    } else if (done) {
      done = set_state_type_treg_nfa_set(set, re, TREG_FINAL) != 0;
    }
  }
  if (!done) {
    rm_treg_nfa_set(set, 0);
    return 0;
  }
  FSOBJECT *fso = set->fso;
  props *p = fso->props(fso);
  const bool anchored = a != 0 || z != 0;
  p->start_anchor = anchored ? a : 0;
  p->end_anchor = anchored ? z : 0;
  p->anchor_mark = anchored ? 1 : 0;
  p->tree = PROP_UNKNOWN;
  p->acyclic = PROP_UNKNOWN;
  p->pruned = PROP_UNKNOWN;
  fso->nb_states = set->aut->nb_states;
  fso->nb_transitions = set->aut->nb_trans;
  supp_epsi_fsobject(fso, nullptr);
  set->fso = nullptr;
  set->aut = nullptr;
  rm_treg_nfa_set(set, 0);
  release_fso_treg(reg);
  // The record comes without holdings; the object keeps one.
  ++fso->ref_count;
  reg->fso = fso;
  reg->determinised = 0;
  return 1;
}
