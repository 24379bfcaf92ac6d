// Family links of the term table: a parent and the chain of its children.
#include "host/host.h"
#include "zxutil/zx_matrix.h"

namespace {

bool usable(const termDocMatrix *m, int64_t i) {
  return i >= 0 && i < m->numTerms && m->terms[i].key >= 0 && m->terms[i].excluded == 0;
}

}  // namespace

int32_t zxuAssign(termDocMatrix *m, int64_t p, int64_t c) {
  if (!usable(m, p) || !usable(m, c) || c == p || m->terms[c].prev) {
    xpmlog(710, 811, static_cast<int>(c + 1), static_cast<int>(p + 1));
    return 0;
  }
  termEntry *parent = &m->terms[p];
  termEntry *child = &m->terms[c];
  // The new parent inside the child's own family would close a loop: it
  // leaves that family first.
  for (termEntry *e = child->next; e; e = e->next) {
    if (e->key == p + 1) {
      termEntry *before = e->prev;
      before->next = e->next;
      if (e->next) e->next->prev = before;
      e->prev = e->next = nullptr;
      xpmlog(710, 525, static_cast<int>(e->key));
      break;
    }
  }
  child->prev = parent;
  if (!parent->next) {
    parent->next = child;
  } else {
    termEntry *last = parent;
    for (termEntry *e = parent->next; e; e = e->next) {
      if (e == child) return 0;
      last = e;
    }
    last->next = child;
    child->prev = last;
  }
  if (child->keepFlag == 'Y' && parent->keepFlag == 'N')
    xpmlog(710, 878, static_cast<int>(c + 1), static_cast<int>(p + 1));
  for (termEntry *e = child; e; e = e->next) e->keepFlag = parent->keepFlag;
  return 0;
}
