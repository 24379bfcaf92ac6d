// PROC SORT: observations ordered by BY variables (ascending, or descending
// for a variable marked DESCENDING); equal keys keep their stored order.
// Numeric missing values sort lowest.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "quvhost/datasets_procs.h"
#include "quvhost/step_inputs.h"

namespace quvhost {

namespace {

struct Key {
  const Variable *var;
  bool descending;
};

// An observation as SORT holds it: each value as it is stored, a number in
// its 8 bytes, a text without its trailing blanks, so that a wide variable
// costs what its values hold rather than its width in every row; and where
// each BY value starts in it.
struct HeldRow {
  std::string bytes;
  std::vector<uint32_t> keyAt;  // per BY variable: offset of its value
  std::vector<uint32_t> keyLength;
};

// The trailing blanks a text value is stored without.
size_t stripped_length(const char *text, size_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

HeldRow hold(const quv_dataset *ds, const std::vector<Key> &keys) {
  HeldRow row;
  std::vector<uint32_t> at(ds->vars.size()), length(ds->vars.size());
  // What the read filled of each text: the rest is blanks already, so a
  // megabyte-wide variable is not scanned through in every row.
  const bool known = ds->filled.size() == ds->vars.size();
  for (size_t v = 0; v < ds->vars.size(); ++v) {
    const Variable &var = ds->vars[v];
    const char *value = ds->rec.data() + var.position;
    const size_t width = known ? std::min(static_cast<size_t>(ds->filled[v]), static_cast<size_t>(var.length))
                               : static_cast<size_t>(var.length);
    const size_t n = var.type == QUV_VAR_NUMERIC ? 8 : stripped_length(value, width);
    const uint32_t n32 = static_cast<uint32_t>(n);
    row.bytes.append(reinterpret_cast<const char *>(&n32), 4);
    at[v] = static_cast<uint32_t>(row.bytes.size());
    length[v] = n32;
    row.bytes.append(value, n);
  }
  for (const Key &k : keys) {
    const size_t v = static_cast<size_t>(k.var - ds->vars.data());
    row.keyAt.push_back(at[v]);
    row.keyLength.push_back(length[v]);
  }
  return row;
}

// Puts a held row's values into the observation being built: a text of its
// stored length, which the data set pads itself, blanking only what a longer
// earlier value left.
int32_t put_held(const quv_dataset_routines *r, const HeldRow &row, quv_dataset *out, size_t count) {
  size_t at = 0;
  for (size_t v = 0; v < count; ++v) {
    uint32_t n = 0;
    std::memcpy(&n, row.bytes.data() + at, 4);
    at += 4;
    if (int32_t rc = r->put(out, static_cast<int32_t>(v + 1), row.bytes.data() + at, static_cast<int32_t>(n)))
      return rc;
    at += n;
  }
  return 0;
}

// Texts compare as if blank-padded to their width.
int compare_texts(const char *x, size_t nx, const char *y, size_t ny) {
  const size_t common = std::min(nx, ny);
  if (int c = std::memcmp(x, y, common)) return c;
  const char *rest = nx > ny ? x + common : y + common;
  const size_t left = (nx > ny ? nx : ny) - common;
  for (size_t i = 0; i < left; ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c != ' ') return (nx > ny) == (c > ' ') ? 1 : -1;
  }
  return 0;
}

int compare(const HeldRow &a, const HeldRow &b, const Key &k, size_t j) {
  const char *x = a.bytes.data() + a.keyAt[j];
  const char *y = b.bytes.data() + b.keyAt[j];
  int c;
  if (k.var->type == QUV_VAR_NUMERIC) {
    double u, v;
    std::memcpy(&u, x, 8);
    std::memcpy(&v, y, 8);
    bool mu = u != u, mv = v != v;
    c = mu || mv ? (mu == mv ? 0 : mu ? -1 : 1) : (u < v ? -1 : u > v ? 1 : 0);
  } else {
    c = compare_texts(x, a.keyLength[j], y, b.keyLength[j]);
  }
  return k.descending ? -c : c;
}

}  // namespace

int32_t proc_sort(StepContext &ctx) {
  Session &s = current_session();
  const SourceStatement &st = ctx.statements[0];
  std::vector<ProcOption> opts;
  std::string err;
  if (!split_options(st.text, 2, opts, &err)) return proc_error(s, st.line, err + ".");
  std::string data = s.last_dataset, out;
  for (auto &o : opts) {
    if (o.key == "DATA") data = o.value;
    else if (o.key == "OUT") out = o.value;
    else return proc_error(s, st.line, "SORT does not know the option " + o.key + ".");
  }
  if (data.empty()) return proc_error(s, st.line, "SORT needs DATA=.");
  // BY statement: words, DESCENDING applying to the next variable.
  std::vector<std::pair<std::string, bool>> by;
  int by_line = st.line;
  for (size_t i = 1; i < ctx.statements.size(); ++i) {
    const SourceStatement &b = ctx.statements[i];
    std::vector<ProcOption> w;
    if (!split_options(b.text, 0, w, &err) || w.empty() || w[0].key != "BY")
      return proc_error(s, b.line, "SORT takes a BY statement of variable names.");
    by_line = b.line;
    bool desc = false;
    for (size_t j = 1; j < w.size(); ++j) {
      if (!w[j].value.empty() || w[j].quoted)
        return proc_error(s, b.line, "BY takes variable names only.");
      if (w[j].key == "DESCENDING") {
        desc = true;
        continue;
      }
      by.emplace_back(w[j].key, desc);
      desc = false;
    }
  }
  if (by.empty()) return proc_error(s, by_line, "SORT needs a BY statement.");
  DatasetName dn;
  if (!parse_dataset_name(data, dn, &err)) return proc_error(s, st.line, err + ".");
  if (out.empty()) out = dn.library + "." + dn.member;

  step_writes(ctx, out);
  require_input(s, data);
  const quv_dataset_routines *r = DatasetStore::routines();
  quv_dataset *in = nullptr;
  if (ds_open(s, data, QUV_DS_INPUT, &in) != 0)
    return proc_error(s, st.line, "DATA=" + data + " cannot be read.");
  std::vector<Key> keys;
  for (auto &[name, desc] : by) {
    int32_t vn = r->var_find(in, name.c_str(), static_cast<int32_t>(name.size()));
    if (!vn) {
      r->close(in, QUV_DS_CLOSE_KEEP);
      return proc_error(s, by_line, "The BY variable " + name + " is not on " + data + ".");
    }
    keys.push_back({&in->vars[static_cast<size_t>(vn - 1)], desc});
  }
  std::vector<HeldRow> rows;
  int32_t rc = 0;
  while ((rc = r->read_next(in)) == 0) rows.push_back(hold(in, keys));
  if (rc != QUV_DS_EOF) {
    r->close(in, QUV_DS_CLOSE_KEEP);
    return rc;
  }
  rc = 0;
  std::stable_sort(rows.begin(), rows.end(), [&](const HeldRow &a, const HeldRow &b) {
    for (size_t j = 0; j < keys.size(); ++j) {
      int c = compare(a, b, keys[j], j);
      if (c) return c < 0;
    }
    return false;
  });
  quv_dataset *o = nullptr;
  rc = ds_open(s, out, QUV_DS_OUTPUT, &o);
  if (rc != 0) {
    r->close(in, QUV_DS_CLOSE_KEEP);
    return proc_error(s, st.line, "OUT=" + out + " cannot be created.");
  }
  // The output keeps each variable, its position and its format.
  for (auto &v : in->vars) {
    rc = r->define(o, v.name.c_str(), static_cast<int32_t>(v.name.size()), v.type, v.length,
                   v.position, v.label.c_str());
    if (rc == 0 && v.format_width > 0)
      rc = r->set_format(o, static_cast<int32_t>(o->vars.size()), v.format_width, v.format_decimals);
    if (rc) break;
  }
  if (rc == 0) rc = r->define_end(o);
  for (size_t i = 0; rc == 0 && i < rows.size(); ++i) {
    rc = put_held(r, rows[i], o, in->vars.size());
    if (rc == 0) rc = r->add(o);
    rows[i] = HeldRow{};  // written: its memory goes
  }
  r->close(in, QUV_DS_CLOSE_KEEP);
  if (rc != 0) {
    r->close(o, QUV_DS_CLOSE_DISCARD);
    return rc;
  }
  r->message(o);
  return r->close(o, QUV_DS_CLOSE_KEEP);
}

}  // namespace quvhost
