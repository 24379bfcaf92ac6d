// PROC PRINT (the observations as a table) and PROC CONTENTS (the
// variables), written to standard output.
#include <algorithm>
#include <cstdio>

#include "host/national_routines.h"
#include "quvhost/datasets_procs.h"
#include "quvhost/step_inputs.h"
#include "quvhost/national.h"

namespace quvhost {

namespace {

void out(const std::string &s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

// Columns a code point takes on a terminal: two for the wide East Asian
// scripts and emoji, none for combining marks and zero-width marks.
int columns(uint32_t cp) {
  struct Range {
    uint32_t first, last;
  };
  static const Range kNone[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD},
                                {0x0610, 0x061A}, {0x064B, 0x065F}, {0x1AB0, 0x1AFF},
                                {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF},
                                {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}};
  static const Range kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
                                {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
                                {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
                                {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
                                {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
  for (const Range &r : kNone)
    if (cp >= r.first && cp <= r.last) return 0;
  for (const Range &r : kWide)
    if (cp >= r.first && cp <= r.last) return 2;
  return 1;
}

// Columns a value takes. In a UTF-8 session characters are counted (a
// malformed byte as one column); in the single- and double-byte encodings
// a byte is a column (a double-byte character shows two columns wide).
size_t width(const std::string &s, bool utf8) {
  if (!utf8) return s.size();
  size_t cols = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? b : len == 2 ? b & 0x1Fu : len == 3 ? b & 0x0Fu : b & 0x07u;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char c = i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
      if ((c & 0xC0) != 0x80) {
        len = 0;
        break;
      }
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (len == 0) {
      ++cols;
      ++i;
      continue;
    }
    cols += static_cast<size_t>(columns(cp));
    i += len;
  }
  return cols;
}

std::string pad(const std::string &s, size_t w, bool right, bool utf8 = false) {
  const size_t have = width(s, utf8);
  if (have >= w) return s;
  return right ? std::string(w - have, ' ') + s : s + std::string(w - have, ' ');
}

// Reads DATA= (default: the last data set made) from the PROC statement.
int32_t open_data(StepContext &ctx, const char *proc, quv_dataset **ds, std::string &data) {
  Session &s = current_session();
  const SourceStatement &st = ctx.statements[0];
  std::vector<ProcOption> opts;
  std::string err;
  if (!split_options(st.text, 2, opts, &err)) return proc_error(s, st.line, err + ".");
  data = s.last_dataset;
  for (auto &o : opts) {
    if (o.key == "DATA") data = o.value;
    else return proc_error(s, st.line, std::string(proc) + " does not know the option " + o.key + ".");
  }
  if (ctx.statements.size() > 1)
    return proc_error(s, ctx.statements[1].line, std::string(proc) + " takes no further statements.");
  if (data.empty()) return proc_error(s, st.line, std::string(proc) + " needs DATA=.");
  require_input(s, data);
  if (ds_open(s, data, QUV_DS_INPUT, ds) != 0)
    return proc_error(s, st.line, "DATA=" + data + " cannot be read.");
  return 0;
}

}  // namespace

int32_t proc_print(StepContext &ctx) {
  Session &s = current_session();
  quv_dataset *ds = nullptr;
  std::string data;
  int32_t rc = open_data(ctx, "PRINT", &ds, data);
  if (rc) return rc;
  const quv_dataset_routines *r = DatasetStore::routines();
  const bool utf8 = encoding_number(s.encoding) == QUV_ENC_UTF8;
  auto cell = [&](size_t j) {
    const Variable &v = ds->vars[j];
    const int32_t vn = static_cast<int32_t>(j + 1);
    return v.type == QUV_VAR_NUMERIC ? format_number(s, ds_get_num(ds, vn), v.format_width, v.format_decimals)
                                     : ds_get_char(ds, vn);
  };
  // Two passes over the observations, the columns' widths first, so that
  // what is held is one row whatever the data set's size.
  std::vector<size_t> cols{3};
  // A formatted column is at least as wide as its format.
  for (auto &v : ds->vars)
    cols.push_back(std::max(width(v.name, utf8), static_cast<size_t>(v.format_width)));
  while ((rc = ds_read_next_uncounted(ds)) == 0) {
    cols[0] = std::max(cols[0], std::to_string(ds->current).size());
    for (size_t j = 0; j < ds->vars.size(); ++j) cols[j + 1] = std::max(cols[j + 1], width(cell(j), utf8));
  }
  if (rc != QUV_DS_EOF) {
    r->close(ds, QUV_DS_CLOSE_KEEP);
    return rc;
  }
  std::string text = "\n";
  text += pad("Obs", cols[0], true);
  for (size_t j = 0; j < ds->vars.size(); ++j)
    text += "  " + pad(ds->vars[j].name, cols[j + 1], ds->vars[j].type == QUV_VAR_NUMERIC, utf8);
  text += "\n";
  rc = r->rewind(ds);
  while (rc == 0 && (rc = r->read_next(ds)) == 0) {
    text += pad(std::to_string(ds->current), cols[0], true);
    for (size_t j = 0; j < ds->vars.size(); ++j)
      text += "  " + pad(cell(j), cols[j + 1], ds->vars[j].type == QUV_VAR_NUMERIC, utf8);
    text += "\n";
    if (text.size() >= (size_t{1} << 20)) {
      out(text);
      text.clear();
    }
  }
  out(text);
  r->close(ds, QUV_DS_CLOSE_KEEP);
  return rc == QUV_DS_EOF ? 0 : rc;
}

int32_t proc_contents(StepContext &ctx) {
  quv_dataset *ds = nullptr;
  std::string data;
  int32_t rc = open_data(ctx, "CONTENTS", &ds, data);
  if (rc) return rc;
  std::string text = "\nData set " + ds->libname + "." + upper_ascii(ds->member) + "\n";
  text += "Observations  " + std::to_string(ds->nobs) + "\n";
  text += "Variables     " + std::to_string(ds->vars.size()) + "\n\n";
  size_t wn = 8;
  for (auto &v : ds->vars) wn = std::max(wn, v.name.size());
  text += "   #  " + pad("Variable", wn, false) + "  Type       Len      Pos  Format  Label\n";
  for (size_t j = 0; j < ds->vars.size(); ++j) {
    const Variable &v = ds->vars[j];
    const std::string format =
        v.format_width > 0 ? std::to_string(v.format_width) + "." + std::to_string(v.format_decimals) : "";
    text += pad(std::to_string(j + 1), 4, true) + "  " + pad(v.name, wn, false) + "  " +
            pad(v.type == QUV_VAR_NUMERIC ? "Num" : "Char", 4, false) + "  " +
            pad(std::to_string(v.length), 8, true) + "  " + pad(std::to_string(v.position), 7, true) +
            "  " + pad(format, 6, false) + "  " + v.label;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += "\n";
  }
  out(text);
  return DatasetStore::routines()->close(ds, QUV_DS_CLOSE_KEEP);
}

}  // namespace quvhost
