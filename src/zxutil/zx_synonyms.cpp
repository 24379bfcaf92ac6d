// Synonyms: links added and removed by SYNDATA=, PARENT= with CHILDLIST=
// and UNSET, and the SYN= writer.
#include "zxutil/zx_synonyms.h"

#include <cmath>
#include <string>

#include "zxutil/zx_lookup.h"
#include "zxutil/zx_read.h"

namespace {

void dirty(termDocMatrix *m) { m->invertedDirty = m->weightsDirty = 1; }

bool nonEmpty(const termDocMatrix *m, int64_t i) {
  return i >= 0 && i < m->numTerms && m->terms[i].key >= 0;
}

termEntry *headOf(termEntry *t) {
  while (t->prev) t = t->prev;
  return t;
}

// The SYNDATA= variables. 0, or the code after its message.
struct synVars {
  int32_t child = 0, parent = 0, add = 0;
};

int32_t findSynVars(const zxuInput &in, synVars &v, double *child, double *parent, int32_t typeCode) {
  v.child = in.find({"_TERMNUM_", "CHILD_ID"});
  if (!v.child) {
    xpmlog(710, 850, ZXS("_TERMNUM_"));
    return 530;
  }
  v.parent = in.find({"PARENT_ID", "PARENT"});
  if (!v.parent) {
    xpmlog(710, 850, ZXS("PARENT"));
    return 530;
  }
  for (int32_t var : {v.child, v.parent}) {
    const int32_t type = in.type(var);
    if (type == 0) return 530;
    if (type == QUV_VAR_CHARACTER) {
      xpmlog(710, 843);
      return typeCode;
    }
  }
  if (!in.bindNumber(v.child, child)) {
    xpmlog(710, 850, ZXS("_TERMNUM_"));
    return 530;
  }
  if (!in.bindNumber(v.parent, parent)) {
    xpmlog(710, 850, ZXS("PARENT"));
    return 530;
  }
  v.add = in.find({"ADD"});
  return 0;
}

}  // namespace

int32_t unsetTerm(termDocMatrix *, termEntry *t, termEntry *p) {
  if (p) {
    termEntry *e = t;
    while (e && e != p) e = e->prev;
    if (!e || p->excluded) {
      xpmlog(710, 864, static_cast<int>(t->key));
      return 0;
    }
    if (t->excluded) {
      xpmlog(710, 851, static_cast<int>(t->key), static_cast<int>(p->key));
      return 0;
    }
  } else if (t->excluded) {
    xpmlog(710, 864, static_cast<int>(t->key));
    return 0;
  }
  if (t->next && t->prev) {
    if (headOf(t)->excluded) xpmlog(710, 864, static_cast<int>(t->key));
    t->next->prev = t->prev;
    t->prev->next = t->next;
    t->prev = t->next = nullptr;
  } else if (t->next) {
    termEntry *e = t->next;
    t->next = nullptr;
    while (e) {
      termEntry *after = e->next;
      e->prev = e->next = nullptr;
      e = after;
    }
  } else if (t->prev) {
    if (headOf(t)->excluded) {
      xpmlog(710, 864, static_cast<int>(t->key));
      return 0;
    }
    t->prev->next = nullptr;
    t->prev = nullptr;
  } else {
    xpmlog(710, 851, static_cast<int>(t->key), p ? static_cast<int>(p->key) : 0);
  }
  return 0;
}

int32_t zxursyn(const zxuDataSet *data, termDocMatrix *m) {
  zxuInput in;
  int32_t rc = in.open(*data);
  if (rc != 0) return rc;
  synVars v;
  double child = 0, parent = 0;
  if ((rc = findSynVars(in, v, &child, &parent, 843)) != 0) return rc;
  if (v.add && in.type(v.add) != QUV_VAR_CHARACTER) {
    xpmlog(710, 850, ZXS("add"));
    return 530;
  }
  int64_t obs = 0;
  while (xvread(in.ds) == 0) {
    ++obs;
    if (quv_is_missing(child) || quv_is_missing(parent)) {
      xpmlog(710, 863, static_cast<int>(obs), ZXS("SYNDATA"));
      continue;
    }
    const char add = v.add ? in.firstChar(v.add) : 'Y';
    const int64_t c = zxuIndexOf(child), p = zxuIndexOf(parent);
    if (add == 'Y' || add == 'y') {
      zxuAssign(m, p, c);
    } else if (add == 'N' || add == 'n') {
      if (nonEmpty(m, c) && nonEmpty(m, p)) unsetTerm(m, &m->terms[c], &m->terms[p]);
    } else {
      xpmlog(710, 547, ZXS("ADD"), static_cast<int>(obs), ZXS("synonym"));
    }
  }
  dirty(m);
  return 0;
}

int32_t zxuapplyParentSyn(synonymOptions *syn, termDocMatrix *m, termLookup *lookup) {
  int64_t p = static_cast<int64_t>(syn->parentKey) - 1;
  if (syn->parentKey <= 0 && syn->parentTermLength > 0) {
    const int64_t key = lookup ? findTermKey(lookup, syn->parentTerm, syn->parentTermLength) : -1;
    if (key < 1) {
      xpslog("NOTE: The parent term %.*s is not in the term table; the children are not linked.",
             syn->parentTermLength, syn->parentTerm);
      return 0;
    }
    p = key - 1;
  }
  for (int64_t j = 0; j < syn->childCount; ++j) zxuAssign(m, p, zxuIndexOf(syn->childList[j]));
  dirty(m);
  return 0;
}

int32_t runset(synonymOptions *syn, termDocMatrix *m) {
  zxuInput in;
  int32_t rc = in.open(syn->synData);
  if (rc != 0) return rc;
  synVars v;
  double child = 0, parent = 0;
  if ((rc = findSynVars(in, v, &child, &parent, 530)) != 0) return rc;
  if (v.add) xpmlog(710, 549);
  while (xvread(in.ds) == 0) {
    const bool hasChild = !quv_is_missing(child), hasParent = !quv_is_missing(parent);
    const int64_t c = hasChild ? zxuIndexOf(child) : -1, p = hasParent ? zxuIndexOf(parent) : -1;
    if (hasChild && hasParent) {
      if (nonEmpty(m, c) && nonEmpty(m, p)) unsetTerm(m, &m->terms[c], &m->terms[p]);
    } else if (hasParent) {
      if (!nonEmpty(m, p)) continue;
      termEntry &t = m->terms[p];
      if (t.next && !t.prev) unsetTerm(m, &t, nullptr);
      else xpmlog(710, 849, static_cast<int>(t.key));
    } else if (hasChild) {
      if (!nonEmpty(m, c)) continue;
      termEntry &t = m->terms[c];
      if (t.prev) unsetTerm(m, &t, nullptr);
      else xpmlog(710, 849, static_cast<int>(t.key));
    }
  }
  dirty(m);
  return 0;
}

int32_t unsetSyns(synonymOptions *syn, termDocMatrix *m) {
  if (zxuNamed(syn->synData)) return runset(syn, m);
  if (syn->parentKey > 0) {
    const int64_t p = static_cast<int64_t>(syn->parentKey) - 1;
    if (!nonEmpty(m, p)) return 0;
    termEntry &t = m->terms[p];
    if (!t.next || t.prev) {
      xpmlog(710, 849, syn->parentKey);
      return 0;
    }
    if (syn->childCount > 0) {
      for (int64_t j = 0; j < syn->childCount; ++j) {
        const int64_t c = zxuIndexOf(syn->childList[j]);
        if (nonEmpty(m, c)) unsetTerm(m, &m->terms[c], &t);
      }
    } else {
      unsetTerm(m, &t, nullptr);
    }
  } else {
    for (int64_t j = 0; j < syn->childCount; ++j) {
      const int64_t c = zxuIndexOf(syn->childList[j]);
      if (!nonEmpty(m, c)) continue;
      termEntry &t = m->terms[c];
      if (!t.prev) xpmlog(710, 849, static_cast<int>(t.key));
      else if (t.excluded) xpmlog(710, 864, static_cast<int>(t.key));
      else unsetTerm(m, &t, nullptr);
    }
  }
  dirty(m);
  return 0;
}

int32_t zxuwsyn(const zxuDataSet *data, termDocMatrix *m) {
  quv_dataset *ds = nullptr;
  int32_t rc = xoopen(data->spec, data->length, QUV_DS_OUTPUT, &ds);
  if (rc == 0) rc = xvputd(ds, "_TERMNUM_", 9, QUV_VAR_NUMERIC, 8, -1, "");
  if (rc == 0) rc = xvputd(ds, "PARENT", 6, QUV_VAR_NUMERIC, 8, -1, "");
  if (rc == 0) rc = xvpute(ds);
  if (rc != 0) {
    if (ds) xoclose(ds, QUV_DS_CLOSE_DISCARD);
    xpmlog(710, 22);
    return rc;
  }
  for (int64_t i = 0; i < m->numTerms && rc == 0; ++i) {
    const termEntry &t = m->terms[i];
    if (t.key < 0 || t.prev || !t.next) continue;
    const double parent = static_cast<double>(t.key);
    for (const termEntry *e = t.next; e && rc == 0; e = e->next) {
      const double child = static_cast<double>(e->key);
      rc = xvput1(ds, 1, &child, 8);
      if (rc == 0) rc = xvput1(ds, 2, &parent, 8);
      if (rc == 0) rc = xoadd(ds);
    }
  }
  return zxuCloseOutput(ds, rc);
}
