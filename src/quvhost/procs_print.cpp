// PROC PRINT (the observations as a table) and PROC CONTENTS (the
// variables), written to standard output.
#include <algorithm>
#include <cstdio>

#include "quvhost/datasets_procs.h"

namespace quvhost {

namespace {

void out(const std::string &s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

std::string pad(const std::string &s, size_t w, bool right) {
  if (s.size() >= w) return s;
  return right ? std::string(w - s.size(), ' ') + s : s + std::string(w - s.size(), ' ');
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
  std::vector<std::vector<std::string>> cells;
  std::vector<size_t> width{3};
  for (auto &v : ds->vars) width.push_back(v.name.size());
  while ((rc = r->read_next(ds)) == 0) {
    std::vector<std::string> row{std::to_string(ds->current)};
    for (size_t j = 0; j < ds->vars.size(); ++j) {
      int32_t vn = static_cast<int32_t>(j + 1);
      row.push_back(ds->vars[j].type == QUV_VAR_NUMERIC ? format_number(s, ds_get_num(ds, vn))
                                                        : ds_get_char(ds, vn));
    }
    for (size_t j = 0; j < row.size(); ++j) width[j] = std::max(width[j], row[j].size());
    cells.push_back(std::move(row));
  }
  std::string text = "\n";
  text += pad("Obs", width[0], true);
  for (size_t j = 0; j < ds->vars.size(); ++j)
    text += "  " + pad(ds->vars[j].name, width[j + 1], ds->vars[j].type == QUV_VAR_NUMERIC);
  text += "\n";
  for (auto &row : cells) {
    text += pad(row[0], width[0], true);
    for (size_t j = 1; j < row.size(); ++j)
      text += "  " + pad(row[j], width[j], ds->vars[j - 1].type == QUV_VAR_NUMERIC);
    text += "\n";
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
  text += "   #  " + pad("Variable", wn, false) + "  Type       Len      Pos  Label\n";
  for (size_t j = 0; j < ds->vars.size(); ++j) {
    const Variable &v = ds->vars[j];
    text += pad(std::to_string(j + 1), 4, true) + "  " + pad(v.name, wn, false) + "  " +
            pad(v.type == QUV_VAR_NUMERIC ? "Num" : "Char", 4, false) + "  " +
            pad(std::to_string(v.length), 8, true) + "  " + pad(std::to_string(v.position), 7, true) +
            "  " + v.label + "\n";
  }
  out(text);
  return DatasetStore::routines()->close(ds, QUV_DS_CLOSE_KEEP);
}

}  // namespace quvhost
