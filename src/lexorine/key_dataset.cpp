#include "lexorine/key_dataset.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/host.h"
#include "lexorine/parents.h"
#include "lexorine/roles.h"
#include "lexorine/term_case.h"
#include "lexorine/term_table.h"

namespace {

constexpr int32_t kAnswerCountsAsSuccess = static_cast<int32_t>(0x8001f915u);
constexpr int32_t kReopenMode = 0x1c000008;

// Variable numbers of the KEY layout.
enum : int32_t {
  V_TERM = 1, V_ROLE, V_ATTRIBUTE, V_FREQ, V_NUMDOCS, V_KEEP, V_KEY, V_PARENT, V_PARENT_ID, V_ISPAR,
};

int32_t okOr(int32_t rc) { return rc == kAnswerCountsAsSuccess ? 0 : rc; }

// The values of one KEY row, put to one or two data sets.
struct keyRow {
  const char *term;
  int32_t termLength;
  const char *role;  // null: a blank
  int32_t roleLength;
  const char *attribute;
  double freq, numdocs, key, parent, parentId;
  char keep;
  char ispar;
};

int32_t putRow(quv_dataset *ds, const keyRow &r) {
  static const char blank = ' ';
  int32_t rc = okOr(xvput1(ds, V_TERM, r.term, r.termLength));
  if (rc == 0) {
    if (r.role && r.roleLength > 0) rc = okOr(xvput1(ds, V_ROLE, r.role, r.roleLength));
    else rc = okOr(xvput1(ds, V_ROLE, &blank, 1));
  }
  if (rc == 0) rc = okOr(xvput1(ds, V_ATTRIBUTE, r.attribute, ZX_ATTR_WIDTH));
  if (rc == 0) rc = okOr(xvput1(ds, V_FREQ, &r.freq, 8));
  if (rc == 0) rc = okOr(xvput1(ds, V_NUMDOCS, &r.numdocs, 8));
  if (rc == 0) rc = okOr(xvput1(ds, V_KEEP, &r.keep, 1));
  if (rc == 0) rc = okOr(xvput1(ds, V_KEY, &r.key, 8));
  if (rc == 0) rc = okOr(xvput1(ds, V_PARENT, &r.parent, 8));
  if (rc == 0) rc = okOr(xvput1(ds, V_PARENT_ID, &r.parentId, 8));
  if (rc == 0) rc = okOr(xvput1(ds, V_ISPAR, &r.ispar, 1));
  if (rc == 0) rc = okOr(xoadd(ds));
  return rc;
}

bool entryEquals(const selectionList &list, int32_t i, const char *text, int32_t length,
                 bool prefix) {
  const selectionEntry &e = list.entries[i];
  if (e.start < 0 || e.length <= 0 || e.start > list.textLength - e.length) return false;
  if (prefix ? e.length > length : e.length != length) return false;
  return wzbcup(list.text + e.start, text, e.length) == 0;
}

// Whether the drop lists (mode 'D') drop a term with this attribute and
// role: the attribute equal to an entry over the entry's length, or the
// role of an entry's length and equal to it.
bool droppedByLists(const parseOptions *options, const char *attribute, const char *role,
                    int32_t roleLength) {
  const selectionList &attrs = options->attributeList;
  if (attrs.mode == SEL_DROP && attrs.text && attrs.entries)
    for (int32_t i = 0; i < attrs.count; ++i)
      if (entryEquals(attrs, i, attribute, ZX_ATTR_WIDTH, true)) return true;
  const selectionList &roles = options->posList;
  if (roles.mode == SEL_DROP && roles.text && roles.entries && role && roleLength > 0)
    for (int32_t i = 0; i < roles.count; ++i)
      if (entryEquals(roles, i, role, roleLength, false)) return true;
  return false;
}

// The state of one makeKey call, released on every path.
struct keyWriter {
  stepDataSets *sets = nullptr;
  quv_tkb_ext *ext = nullptr;
  quv_tkb_tree *termTable = nullptr;
  quv_tkb_tree *childToParent = nullptr;
  quv_tkb_tree *parentToChildren = nullptr;
  quv_tkb_tree *list = nullptr;  // START= or STOP=
  bool isStart = false;
  parseOptions *options = nullptr;
  poolBuffer parentKey{};
  poolBuffer listKey{};
  int32_t listWidth = 0;
  quv_tkb_cursor *terms = nullptr;
  quv_tkb_cursor *children = nullptr;
  int32_t outIndex = 0;
  int32_t inkeyIndex = 0;
  // The documents of every parent's summary row, counted in one pass over
  // OUT (see countParentDocuments); `counted` once tried, `countedAll`
  // when the pass could count them.
  bool counted = false, countedAll = false;
  std::unordered_map<int32_t, double> parentDocuments;
  const outTermsByDocument *written = nullptr;  // OUT's rows as written, when known

  void release() {
    if (outIndex) xikdrop(sets->out, outIndex);
    if (inkeyIndex) xikdrop(sets->inkey, inkeyIndex);
    outIndex = inkeyIndex = 0;
    if (terms) tkb_cursor_close(terms);
    if (children) tkb_cursor_close(children);
    terms = children = nullptr;
    freePoolBuffer(&parentKey);
    freePoolBuffer(&listKey);
  }

  // The Keep value of a term. A child is looked up by its parent's text
  // (with the parent's role when the list keys carry roles), any other term
  // by its own key.
  char keepOf(const char *key, int32_t keyLength, const termRecord &rec, const parentView *parent) {
    char fallback = isStart ? 'N' : 'Y';
    if (!list) return 'Y';
    const bool withRoles = (options->flags & PO_LIST_ROLES) != 0;
    const char *text = nullptr;
    int32_t length = 0;
    if (parent && (withRoles ? parent->keyLength : parent->termLength) <= listWidth) {
      text = parent->text;
      length = withRoles ? parent->keyLength : parent->termLength;
    } else {
      text = key;
      length = withRoles ? keyLength : rec.termLength;
    }
    if (length <= 0 || length > listWidth) return fallback;
    std::memset(listKey.data, ' ', static_cast<size_t>(listWidth));
    std::memcpy(listKey.data, text, static_cast<size_t>(length));
    lowerTermText(options->sessionEncoding, listKey.data, listWidth);
    if (tkb_find(list, listKey.data, listWidth, nullptr, nullptr) == 0) return isStart ? 'Y' : 'N';
    return fallback;
  }

  // The index on OUT's term numbers is built when a parent's summary row
  // first needs it: building it sorts every OUT row, and most steps write
  // no summary rows at all.
  int32_t indexOut() {
    if (outIndex || !sets->out) return 0;
    const int32_t var = 1;
    int32_t rc = xikdef2(sets->out, "_TERMNUM_", 1, &var, &outIndex);
    if (rc == 0) rc = xoreopn(sets->out, kReopenMode);
    if (rc == 0) rc = xikset(sets->out, outIndex);
    return rc;
  }

  // Adds the documents of one term number's OUT rows to the tree.
  int32_t collectDocuments(int32_t termNum, quv_tkb_tree *docs) {
    if (int32_t rc = indexOut(); rc != 0) return rc;
    if (!outIndex) return 0;
    char k[8];
    int32_t rc = wzcsdbl(static_cast<double>(termNum), k);
    if (rc == 0) rc = xikpnt(sets->out, outIndex, k, QUV_IK_EQ, k, QUV_IK_EQ);
    while (rc == 0) {
      rc = xoget(sets->out);
      if (rc != 0) break;
      double d = 0;
      rc = xvget1f(sets->out, 2, &d);
      if (rc != 0) break;
      // Document numbers reach 2^53: kept as whole doubles, not 32 bits.
      double whole = d < 0 ? -static_cast<double>(static_cast<int64_t>(-d))
                           : static_cast<double>(static_cast<int64_t>(d));
      rc = tkb_insert(docs, &whole, 8, nullptr, 0, 0, nullptr, nullptr);
      if (rc == QUV_TKB_KEY_EXISTS) rc = 0;
    }
    if ((rc & 0x803fffff) == 0x801) rc = 0;
    return rc == QUV_TKB_NO_MEMORY ? QUV_RC_POOL_EXHAUSTED : rc;
  }

  // The term number of a key of the term table, or -1.
  int32_t termNumOf(const void *key, int32_t keyLength) {
    void *data = nullptr;
    int32_t length = 0;
    if (tkb_find(termTable, key, keyLength, &data, &length) != 0 || !data ||
        length < static_cast<int32_t>(sizeof(termRecord)))
      return -1;
    termRecord r;
    std::memcpy(&r, data, sizeof r);
    return r.termNum;
  }

  // Calls f(key, key length, data, data length) for each entry of a tree,
  // stepping by `step`.
  template <class F>
  static int32_t eachEntry(quv_tkb_tree *tree, int32_t step, F f) {
    quv_tkb_cursor *cursor = nullptr;
    int32_t rc = tkb_cursor_open(tree, &cursor);
    if (rc != 0 || !cursor) return rc == 0 || rc == QUV_TKB_NO_MEMORY ? QUV_RC_POOL_EXHAUSTED : rc;
    for (;;) {
      const void *k = nullptr;
      int32_t kl = 0;
      void *data = nullptr;
      int32_t dl = 0;
      if (tkb_cursor_next(cursor, step, &k, &kl, &data, &dl) != 0) break;
      f(k, kl, data, dl);
    }
    tkb_cursor_close(cursor);
    return 0;
  }

  // The distinct documents of each parent and its children in OUT, for all
  // parents in one pass over OUT in stored order: a look-up per parent
  // through an index on OUT costs a sort of OUT and a random read per row.
  // Counting by the document last seen needs each document's rows together;
  // when a document number comes back after others, countedAll stays false
  // and the parents are counted one by one.
  int32_t countParentDocuments() {
    counted = true;
    parentDocuments.clear();
    if (!sets->out) {
      countedAll = true;
      return 0;
    }
    // Which parents each term number counts for: a parent for itself, a
    // child for its parent.
    std::unordered_multimap<int32_t, int32_t> countsFor;
    int32_t rc = eachEntry(termTable, QUV_TKB_NEXT_KEY, [&](const void *, int32_t, void *data, int32_t dl) {
      if (!data || dl < static_cast<int32_t>(sizeof(termRecord))) return;
      termRecord r;
      std::memcpy(&r, data, sizeof r);
      if (r.flags & TERM_FLAG_PARENT) countsFor.emplace(r.termNum, r.termNum);
    });
    if (rc == 0 && parentToChildren)
      rc = eachEntry(parentToChildren, QUV_TKB_NEXT, [&](const void *k, int32_t kl, void *data, int32_t dl) {
        if (!data || dl <= 0) return;
        const int32_t parentNum = termNumOf(k, kl);
        const char *child = static_cast<const char *>(data);
        const int32_t childNum =
            termNumOf(child, static_cast<int32_t>(strnlen(child, static_cast<size_t>(dl))));
        if (parentNum >= 0 && childNum >= 0) countsFor.emplace(childNum, parentNum);
      });
    if (rc != 0) return rc;
    struct seen {
      double lastDocument = 0;
      bool any = false;
    };
    std::unordered_map<int32_t, seen> last;
    std::unordered_set<double> finished;  // documents whose rows are behind
    double current = 0;
    bool started = false;
    // One row; false when its document's rows are not together.
    auto row = [&](int32_t termNum, double d) {
      // Document numbers reach 2^53: kept as whole doubles, not 32 bits.
      const double document = d < 0 ? -static_cast<double>(static_cast<int64_t>(-d))
                                     : static_cast<double>(static_cast<int64_t>(d));
      if (!started || document != current) {
        if (started) finished.insert(current);
        if (finished.count(document)) return false;
        current = document;
        started = true;
      }
      auto [from, to] = countsFor.equal_range(termNum);
      for (auto it = from; it != to; ++it) {
        seen &s = last[it->second];
        if (s.any && s.lastDocument == document) continue;
        s.any = true;
        s.lastDocument = document;
        parentDocuments[it->second] += 1;
      }
      return true;
    };
    if (written) {
      size_t at = 0;
      for (size_t k = 0; k < written->documents.size() && k < written->ends.size(); ++k) {
        for (; at < written->ends[k] && at < written->terms.size(); ++at)
          if (!row(written->terms[at], written->documents[k])) return 0;
      }
      countedAll = true;
      return 0;
    }
    rc = xoreopn(sets->out, kReopenMode);
    while (rc == 0) {
      rc = xvread(sets->out);
      if (rc != 0) break;
      double termNum = 0, d = 0;
      if ((rc = xvget1f(sets->out, 1, &termNum)) != 0 || (rc = xvget1f(sets->out, 2, &d)) != 0)
        break;
      if (!row(static_cast<int32_t>(termNum), d)) return xoreopn(sets->out, kReopenMode);
    }
    if ((rc & 0x803fffff) != 0x801) return rc;
    countedAll = true;
    return xoreopn(sets->out, kReopenMode);
  }

  // numdocs of a parent's summary row: the distinct documents of the parent
  // and its children in OUT, plus the input key's count of the parent.
  int32_t summaryDocuments(const char *key, int32_t keyLength, const termRecord &rec, double *out) {
    if (!counted) {
      int32_t rc = 0;
      try {
        rc = countParentDocuments();
      } catch (const std::bad_alloc &) {
        rc = QUV_RC_POOL_EXHAUSTED;
      }
      if (rc != 0) return rc;
    }
    if (countedAll) {
      const auto found = parentDocuments.find(rec.termNum);
      return inputKeyDocuments(rec, found == parentDocuments.end() ? 0 : found->second, out);
    }
    quv_tkb_params params{};
    params.key_kind = QUV_TKB_KEY_DOUBLE;
    params.copy_data = 1;
    quv_tkb_tree *docs = nullptr;
    int32_t rc = tkb_create(ext, &params, &docs);
    if (rc != 0 || !docs) return rc == 0 || rc == QUV_TKB_NO_MEMORY ? QUV_RC_POOL_EXHAUSTED : rc;
    rc = collectDocuments(rec.termNum, docs);
    if (rc == 0 && children) {
      rc = growPoolBuffer(&parentKey, keyLength + 1);
      if (rc == 0) {
        std::memcpy(parentKey.data, key, static_cast<size_t>(keyLength));
        parentKey.data[keyLength] = 0;
        const void *k = nullptr;
        int32_t kl = 0;
        void *data = nullptr;
        int32_t dl = 0;
        int32_t step = tkb_cursor_seek(children, parentKey.data, keyLength, &k, &kl, &data, &dl);
        while (rc == 0 && step == 0 && kl == keyLength &&
               std::memcmp(k, parentKey.data, static_cast<size_t>(keyLength)) == 0) {
          if (data && dl > 0) {
            const char *child = static_cast<const char *>(data);
            int32_t childLength = static_cast<int32_t>(strnlen(child, static_cast<size_t>(dl)));
            void *childData = nullptr;
            int32_t childDataLength = 0;
            if (tkb_find(termTable, child, childLength, &childData, &childDataLength) == 0 &&
                childData && childDataLength >= static_cast<int32_t>(sizeof(termRecord))) {
              termRecord c;
              std::memcpy(&c, childData, sizeof c);
              rc = collectDocuments(c.termNum, docs);
            }
          }
          if (rc == 0) step = tkb_cursor_next(children, QUV_TKB_NEXT, &k, &kl, &data, &dl);
        }
      }
    }
    int64_t count = 0;
    if (rc == 0) rc = tkb_count(docs, &count);
    tkb_destroy(docs);
    if (rc != 0) return rc;
    return inputKeyDocuments(rec, static_cast<double>(count), out);
  }

  // The documents of OUT plus the input key's count of the parent.
  int32_t inputKeyDocuments(const termRecord &rec, double numdocs, double *out) {
    int32_t rc = 0;
    if (inkeyIndex) {
      char k[8];
      rc = wzcsdbl(static_cast<double>(rec.termNum), k);
      if (rc == 0) rc = xikpnt(sets->inkey, inkeyIndex, k, QUV_IK_EQ, k, QUV_IK_EQ);
      double last = 0;
      bool any = false;
      while (rc == 0) {
        rc = xoget(sets->inkey);
        if (rc != 0) break;
        double v = 0;
        if (xvget1f(sets->inkey, V_NUMDOCS, &v) == 0 && !quv_is_missing(v)) {
          last = v;
          any = true;
        }
      }
      if ((rc & 0x803fffff) == 0x801) rc = 0;
      if (rc != 0) return rc;
      if (any) numdocs += static_cast<double>(static_cast<int64_t>(last));
    }
    *out = numdocs;
    return 0;
  }

  int32_t setUp() {
    if (list) {
      listWidth = tkb_key_width(list);
      if (listWidth <= 0) {
        list = nullptr;
      } else if (growPoolBuffer(&listKey, listWidth) != 0) {
        return QUV_RC_POOL_EXHAUSTED;
      }
    }
    if (growPoolBuffer(&parentKey, 1024) != 0) return QUV_RC_POOL_EXHAUSTED;
    int32_t rc = tkb_cursor_open(termTable, &terms);
    if (rc != 0 || !terms) return rc == 0 || rc == QUV_TKB_NO_MEMORY ? QUV_RC_POOL_EXHAUSTED : rc;
    if (parentToChildren) {
      rc = tkb_cursor_open(parentToChildren, &children);
      if (rc != 0 || !children)
        return rc == 0 || rc == QUV_TKB_NO_MEMORY ? QUV_RC_POOL_EXHAUSTED : rc;
    }
    if (sets->inkey) {
      const int32_t var = V_KEY;
      rc = xoreopn(sets->inkey, kReopenMode);
      if (rc == 0) rc = xikdef2(sets->inkey, "Key", 1, &var, &inkeyIndex);
      if (rc == 0) rc = xoreopn(sets->inkey, kReopenMode);
      if (rc == 0) rc = xikset(sets->inkey, inkeyIndex);
      quv_var_info info;
      if (rc == 0) rc = xvname(sets->inkey, V_ISPAR, &info);
      if (rc == 0) rc = xvname(sets->inkey, V_NUMDOCS, &info);
      if (rc != 0) return rc;
    }
    return 0;
  }

  int32_t writeTerm(const char *key, int32_t keyLength, const termRecord &rec) {
    const double missing = quv_missing();
    const double ownKey = rec.termNum;
    const bool isParent = (rec.flags & TERM_FLAG_PARENT) != 0;
    int32_t termLength = std::clamp(rec.termLength, 0, keyLength);
    const char *role = nullptr;
    int32_t roleLength = 0;
    if (rec.roleLength > 0 && termLength + 1 + rec.roleLength <= keyLength) {
      role = key + termLength + 1;
      roleLength = rec.roleLength;
    }

    // Is the term a child, and is its parent a term?
    parentView parent;
    bool isChild = false;
    void *pdata = nullptr;
    int32_t plen = 0;
    if (childToParent && tkb_find(childToParent, key, keyLength, &pdata, &plen) == 0)
      isChild = readParentRecord(pdata, plen, &parent);
    termRecord parentRec{};
    bool parentIsTerm = false;
    if (isChild) {
      void *tdata = nullptr;
      int32_t tlen = 0;
      parentIsTerm = tkb_find(termTable, parent.text, parent.keyLength, &tdata, &tlen) == 0 &&
                     tdata && tlen >= static_cast<int32_t>(sizeof(termRecord));
      if (parentIsTerm) {
        std::memcpy(&parentRec, tdata, sizeof parentRec);
        if (rec.freq != 0 &&
            droppedByLists(options, parentRec.attribute, parent.role, parent.roleLength))
          return 0;  // nothing at all for this term
      }
    }

    keyRow row{};
    row.term = key;
    row.termLength = termLength;
    row.role = role;
    row.roleLength = roleLength;
    row.attribute = rec.attribute;
    row.keep = keepOf(key, keyLength, rec, isChild ? &parent : nullptr);

    if (rec.freq != 0) {
      row.freq = rec.freq;
      row.numdocs = rec.numDocs;
      row.key = ownKey;
      row.parent = isParent ? ownKey : missing;
      row.ispar = isParent ? '.' : ' ';
      if (isChild) {
        row.ispar = '.';
        if (parentIsTerm) row.parent = parentRec.termNum;
      }
      row.parentId = quv_is_missing(row.parent) ? ownKey : row.parent;
      int32_t rc = putRow(sets->key, row);
      if (rc != 0) return rc;
      if (sets->newkey && (rec.flags & TERM_FLAG_NEW)) {
        rc = putRow(sets->newkey, row);
        if (rc != 0) return rc;
      }
    }

    if (isParent && int64_t{rec.freq} + rec.childFreq > 0) {
      row.freq = static_cast<double>(int64_t{rec.freq} + rec.childFreq);
      int32_t rc = summaryDocuments(key, keyLength, rec, &row.numdocs);
      if (rc != 0) return rc;
      row.key = ownKey;
      row.parent = missing;
      row.parentId = ownKey;
      row.ispar = '+';
      if (droppedByLists(options, rec.attribute, role, roleLength)) return 0;
      rc = putRow(sets->key, row);
      if (rc != 0) return rc;
    }
    return 0;
  }
};

}  // namespace

int32_t defineKeyVariables(quv_dataset *ds, int32_t longestTerm, int32_t longestRole) {
  const int32_t L = longestTerm;
  const int32_t R = longestRole > 0 ? longestRole : 1;
  if (L <= 0) return QUV_RC_FAILURE;
  struct def {
    const char *name;
    int32_t type, length, position;
  };
  const def defs[] = {
      {"Term", QUV_VAR_CHARACTER, L, 0},
      {"Role", QUV_VAR_CHARACTER, R, L},
      {"Attribute", QUV_VAR_CHARACTER, 8, L + R},
      {"Freq", QUV_VAR_NUMERIC, 8, L + R + 8},
      {"numdocs", QUV_VAR_NUMERIC, 8, L + R + 16},
      {"Keep", QUV_VAR_CHARACTER, 1, L + R + 24},
      {"Key", QUV_VAR_NUMERIC, 8, L + R + 25},
      {"Parent", QUV_VAR_NUMERIC, 8, L + R + 33},
      {"Parent_id", QUV_VAR_NUMERIC, 8, L + R + 41},
      {"_ispar", QUV_VAR_CHARACTER, 1, L + R + 49},
  };
  int32_t rc = xvputi(ds, 9, 16);
  quv_var_info info;
  if (rc == 0) rc = xvnamei(&info);
  for (const def &d : defs) {
    if (rc != 0) break;
    rc = xvputd(ds, d.name, static_cast<int32_t>(std::strlen(d.name)), d.type, d.length,
                d.position, nullptr);
  }
  if (rc == 0) rc = okOr(xvpute(ds));
  return rc;
}

int32_t makeKey(quv_tkb_ext *ext, stepDataSets *sets, quv_tkb_tree *termTable,
                quv_tkb_tree *childToParent, quv_tkb_tree *parentToChildren, int32_t longestTerm,
                int32_t longestRole, quv_tkb_tree *startList, quv_tkb_tree *stopList,
                parseOptions *options, const outTermsByDocument *written) {
  if (!sets || !termTable || !options) return QUV_RC_FAILURE;
  keyWriter w;
  w.written = written;
  w.sets = sets;
  w.ext = ext;
  w.termTable = termTable;
  w.childToParent = childToParent;
  w.parentToChildren = parentToChildren;
  w.list = startList ? startList : stopList;
  w.isStart = startList != nullptr;
  w.options = options;

  int32_t rc = 0;
  if (!sets->key) {
    xpmlog(842, 107);
    rc = QUV_RC_FAILURE;
  }
  if (rc == 0) rc = defineKeyVariables(sets->key, longestTerm, longestRole);
  if (rc == 0 && sets->newkey) rc = defineKeyVariables(sets->newkey, longestTerm, longestRole);
  if (rc == 0) rc = w.setUp();

  while (rc == 0) {
    const void *key = nullptr;
    int32_t keyLength = 0;
    void *data = nullptr;
    int32_t dataLength = 0;
    if (tkb_cursor_next(w.terms, QUV_TKB_NEXT_KEY, &key, &keyLength, &data, &dataLength) != 0)
      break;
    if (!data || dataLength < static_cast<int32_t>(sizeof(termRecord)) || keyLength <= 0) continue;
    termRecord rec;
    std::memcpy(&rec, data, sizeof rec);
    rc = w.writeTerm(static_cast<const char *>(key), keyLength, rec);
  }

  w.release();
  if (rc != 0) xprrlog(0, rc);
  return rc;
}

int32_t closeStepOutputs(stepDataSets *sets, bool keep) {
  if (!sets) return 0;
  int32_t first = 0;
  for (quv_dataset **ds : {&sets->key, &sets->newkey, &sets->out, &sets->outoffset}) {
    if (!*ds) continue;
    const bool keepThis = keep && first == 0;
    if (keepThis) xomsg(*ds);
    int32_t rc = xoclose(*ds, keepThis ? QUV_DS_CLOSE_KEEP : QUV_DS_CLOSE_DISCARD);
    *ds = nullptr;
    if (rc != 0 && keepThis) {
      xprrlog(0, rc);
      first = rc;
    }
  }
  return first;
}
