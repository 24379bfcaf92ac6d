#include "lexorine/out_dataset.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "lexorine/doc_fold.h"
#include "lexorine/term_table.h"

namespace {

constexpr int32_t kDefineEndOk = 0x210b0;

// Variable numbers of one data set's layout; 0 when the variable is absent.
struct outLayout {
  bool detail = false;
  int32_t termnum = 0, document = 0, paragraph = 0, sentence = 0, count = 0, offset = 0,
          length = 0, term = 0, parent = 0, tag = 0;
};

outLayout layoutOf(const quv_dataset *ds, const parseOptions *options, const stepDataSets *sets) {
  outLayout l;
  const uint32_t flags = options->flags;
  l.detail = outDetailForm(ds, options, sets);
  int32_t n = 0;
  l.termnum = ++n;
  l.document = ++n;
  if (l.detail && (flags & PO_PARAGRAPHS)) l.paragraph = ++n;
  if (l.detail && (flags & PO_SENTENCES)) l.sentence = ++n;
  l.count = ++n;
  if (l.detail) l.offset = ++n;
  if (sets && ds == sets->outoffset) l.length = ++n;
  if (flags & PO_TERM_COLUMN) l.term = ++n;
  if (flags & PO_PARENT_COLUMN) l.parent = ++n;
  if (flags & PO_TAG_COLUMN) l.tag = ++n;
  return l;
}

int32_t putNumber(quv_dataset *ds, int32_t var, double value) {
  return var ? xvput1(ds, var, &value, 8) : 0;
}

int32_t putText(quv_dataset *ds, int32_t var, const char *text, int32_t length) {
  if (!var) return 0;
  if (length < 0) length = 0;
  if (length > OUT_TEXT_WIDTH) length = OUT_TEXT_WIDTH;
  return xvput1(ds, var, text, length);
}

// Puts and adds one row: the group's values, with the occurrence's offset,
// sentence and paragraph.
int32_t putOutRow(quv_dataset *ds, const outLayout &l, const outRowRecord &group, int32_t offset,
                  int32_t sentence, int32_t paragraph) {
  int32_t rc = putNumber(ds, l.termnum, group.termNum);
  if (rc == 0) rc = putNumber(ds, l.document, static_cast<double>(group.docNum));
  if (rc == 0) rc = putNumber(ds, l.paragraph, paragraph);
  if (rc == 0) rc = putNumber(ds, l.sentence, sentence);
  if (rc == 0) rc = putNumber(ds, l.count, group.count);
  if (rc == 0) rc = putNumber(ds, l.offset, offset);
  if (rc == 0) rc = putNumber(ds, l.length, group.spanLength);
  if (rc == 0) rc = putText(ds, l.term, group.termText, group.termLength);
  if (rc == 0) rc = putText(ds, l.parent, group.parentText, group.parentLength);
  if (rc == 0) rc = putText(ds, l.tag, group.tagText, group.tagLength);
  if (rc != 0) return rc;
  rc = xoadd(ds);
  if (rc != 0) xprrlog(0, rc);
  return rc;
}

}  // namespace

int32_t foldRecords(const docFold &fold, const int32_t *termNums, const quv_dataset *ds,
                    const parseOptions *options, const stepDataSets *sets,
                    std::vector<char> &records) {
  records.clear();
  if (!ds || !options) return 0;
  const outLayout l = layoutOf(ds, options, sets);
  const uint32_t flags = options->flags;
  // The rows as whole observation records: the variables lie one after the
  // other as openOut defines them.
  const int32_t numbers = 2 + (l.paragraph ? 1 : 0) + (l.sentence ? 1 : 0) + 1 + (l.offset ? 1 : 0) +
                          (l.length ? 1 : 0);
  const int32_t texts = (l.term ? 1 : 0) + (l.parent ? 1 : 0) + (l.tag ? 1 : 0);
  const size_t width = static_cast<size_t>(numbers) * 8 + static_cast<size_t>(texts) * OUT_TEXT_WIDTH;
  int32_t count = 0;
  outRowRecord group{};
  auto row = [&](int32_t offset, int32_t sentence, int32_t paragraph) {
    const size_t at = records.size();
    records.resize(at + width);
    char *r = records.data() + at;
    auto number = [&r](double v) {
      std::memcpy(r, &v, 8);
      r += 8;
    };
    auto text = [&r](const char *t, int32_t length) {
      const int32_t n = std::clamp(length, 0, OUT_TEXT_WIDTH);
      std::memcpy(r, t, static_cast<size_t>(n));
      std::memset(r + n, ' ', static_cast<size_t>(OUT_TEXT_WIDTH - n));
      r += OUT_TEXT_WIDTH;
    };
    number(group.termNum);
    number(static_cast<double>(group.docNum));
    if (l.paragraph) number(paragraph);
    if (l.sentence) number(sentence);
    number(group.count);
    if (l.offset) number(offset);
    if (l.length) number(group.spanLength);
    if (l.term) text(group.termText, group.termLength);
    if (l.parent) text(group.parentText, group.parentLength);
    if (l.tag) text(group.tagText, group.tagLength);
    ++count;
  };
  for (uint32_t i : fold.order) {
    const foldedTerm &t = fold.terms[i];
    group.termNum = termNums[i];
    group.docNum = fold.documentNumber;
    group.count = t.count;
    if (l.term || l.parent || l.tag) fillOutTexts(fold, t, &group);
    else group.termLength = t.rowTermLength;
    group.spanLength = t.spanLength;
    row(t.offset, t.sentence, t.paragraph);
    if (!l.detail) continue;
    for (int32_t o = t.firstOcc; o >= 0; o = fold.occurrences[static_cast<size_t>(o)].next) {
      const int32_t *v = fold.occurrences[static_cast<size_t>(o)].values;
      int32_t k = 1;
      const int32_t sentence = (flags & PO_SENTENCES) ? v[k++] : 0;
      const int32_t paragraph = (flags & PO_PARAGRAPHS) ? v[k++] : 0;
      row(v[0], sentence, paragraph);
    }
  }
  return count;
}

int32_t addRecords(quv_dataset *ds, const std::vector<char> &records, int32_t count) {
  if (count == 0) return 0;
  int32_t rc = xoaddn(ds, records.data(), count);
  if (rc != 0) xprrlog(0, rc);
  return rc;
}

int32_t appendFold(const docFold &fold, const int32_t *termNums, quv_dataset *ds,
                   parseOptions *options, stepDataSets *sets) {
  if (!ds || !options) return QUV_RC_FAILURE;
  thread_local std::vector<char> records;
  const int32_t count = foldRecords(fold, termNums, ds, options, sets, records);
  return addRecords(ds, records, count);
}

bool outDetailForm(const quv_dataset *ds, const parseOptions *options, const stepDataSets *sets) {
  if (!ds || !options) return false;
  if (sets && sets->outoffset) return ds == sets->outoffset;
  return (options->flags & PO_OFFSETS) != 0;
}

int32_t openOut(quv_dataset *ds, parseOptions *options, stepDataSets *sets) {
  if (!ds) {
    xpmlog(842, 108);
    xprrlog(0, QUV_RC_FAILURE);
    return QUV_RC_FAILURE;
  }
  if (!options) return QUV_RC_FAILURE;
  const outLayout l = layoutOf(ds, options, sets);
  struct def {
    int32_t present;
    const char *name;
    int32_t type;
    int32_t length;
  };
  const def defs[] = {
      {l.termnum, "_TERMNUM_", QUV_VAR_NUMERIC, 8},  {l.document, "_DOCUMENT_", QUV_VAR_NUMERIC, 8},
      {l.paragraph, "_PARAGRAPH_", QUV_VAR_NUMERIC, 8}, {l.sentence, "_SENTENCE_", QUV_VAR_NUMERIC, 8},
      {l.count, "_COUNT_", QUV_VAR_NUMERIC, 8},      {l.offset, "_OFFSET_", QUV_VAR_NUMERIC, 8},
      {l.length, "_LENGTH_", QUV_VAR_NUMERIC, 8},    {l.term, "_TERM_", QUV_VAR_CHARACTER, OUT_TEXT_WIDTH},
      {l.parent, "_PARENT_", QUV_VAR_CHARACTER, OUT_TEXT_WIDTH},
      {l.tag, "_TAG_", QUV_VAR_CHARACTER, OUT_TEXT_WIDTH},
  };
  int32_t rc = xvputi(ds, 9, 16);
  quv_var_info info;
  if (rc == 0) rc = xvnamei(&info);
  int32_t position = 0;
  for (const def &d : defs) {
    if (rc != 0) break;
    if (!d.present) continue;
    rc = xvputd(ds, d.name, static_cast<int32_t>(std::strlen(d.name)), d.type, d.length, position,
                nullptr);
    position += d.length;
  }
  if (rc == 0) {
    rc = xvpute(ds);
    if ((rc & 0x803fffff) == kDefineEndOk) rc = 0;
  }
  if (rc != 0) xprrlog(0, rc);
  return rc;
}

int32_t appendOut(quv_tkb_tree *rowTable, quv_dataset *ds, parseOptions *options,
                  stepDataSets *sets) {
  if (!rowTable || !ds || !options) return QUV_RC_FAILURE;
  quv_tkb_cursor *cursor = nullptr;
  if (tkb_cursor_open(rowTable, &cursor) != 0 || !cursor) return QUV_RC_POOL_EXHAUSTED;
  const outLayout l = layoutOf(ds, options, sets);
  const uint32_t flags = options->flags;
  const int32_t step = l.detail ? QUV_TKB_NEXT : QUV_TKB_NEXT_KEY;
  const int32_t occurrenceLength = outOccurrenceLength(flags);

  // The previous entry's key, in a buffer that grows with the longest key.
  poolBuffer previous{};
  int32_t previousLength = -1;
  outRowRecord group{};
  int32_t rc = 0;
  for (;;) {
    const void *key = nullptr;
    int32_t keyLength = 0;
    void *data = nullptr;
    int32_t dataLength = 0;
    int32_t next = tkb_cursor_next(cursor, step, &key, &keyLength, &data, &dataLength);
    if (next != 0) break;  // the end (or a cursor failure) ends the rows
    if (!data || keyLength < 0) continue;

    bool startsKey = true;
    if (l.detail) {
      startsKey = previousLength != keyLength ||
                  (keyLength > 0 &&
                   std::memcmp(previous.data, key, static_cast<size_t>(keyLength)) != 0);
      if (startsKey) {
        rc = growPoolBuffer(&previous, keyLength + 1);
        if (rc != 0) break;
        if (keyLength > 0) std::memcpy(previous.data, key, static_cast<size_t>(keyLength));
        previousLength = keyLength;
      }
    }

    int32_t offset, sentence, paragraph;
    if (startsKey) {
      if (dataLength < static_cast<int32_t>(sizeof(outRowRecord))) continue;
      std::memcpy(&group, data, sizeof group);
      offset = group.offset;
      sentence = group.sentence;
      paragraph = group.paragraph;
    } else {
      if (dataLength < occurrenceLength) continue;
      outOccurrence occ{};
      std::memcpy(occ.values, data, static_cast<size_t>(occurrenceLength));
      int32_t i = 0;
      offset = occ.values[i++];
      sentence = (flags & PO_SENTENCES) ? occ.values[i++] : 0;
      paragraph = (flags & PO_PARAGRAPHS) ? occ.values[i++] : 0;
    }

    rc = putOutRow(ds, l, group, offset, sentence, paragraph);
    if (rc != 0) break;
  }
  tkb_cursor_close(cursor);
  freePoolBuffer(&previous);
  return rc;
}
