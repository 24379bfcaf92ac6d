#include "quvhost/datasets_literal.h"

#include <charconv>
#include <sstream>

#include "quvhost/datasets.h"
#include "quvhost/datasets_procs.h"

namespace quvhost {

int32_t make_dataset(Session &s, const std::string &spec, const std::string &columns,
                     const std::vector<std::vector<std::string>> &rows) {
  const quv_dataset_routines *r = DatasetStore::routines();
  quv_dataset *ds = nullptr;
  int32_t rc = ds_open(s, spec, QUV_DS_OUTPUT, &ds);
  if (rc) return rc;
  std::vector<bool> numeric;
  std::stringstream cs(columns);
  std::string col;
  while (rc == 0 && std::getline(cs, col, ',')) {
    std::stringstream ws(col);
    std::string name, type;
    ws >> name >> type;
    if (type == "num") {
      rc = ds_define(ds, name, QUV_VAR_NUMERIC, 8);
      numeric.push_back(true);
    } else {
      int len = 0;
      if (type.rfind("char(", 0) == 0) len = std::atoi(type.c_str() + 5);
      rc = ds_define(ds, name, QUV_VAR_CHARACTER, len);
      numeric.push_back(false);
    }
  }
  if (rc == 0) rc = r->define_end(ds);
  for (size_t i = 0; rc == 0 && i < rows.size(); ++i) {
    for (size_t j = 0; rc == 0 && j < numeric.size() && j < rows[i].size(); ++j) {
      int32_t vn = static_cast<int32_t>(j + 1);
      if (numeric[j]) {
        double v = quv_missing();
        const std::string &t = rows[i][j];
        if (!t.empty() && t != ".") std::from_chars(t.data(), t.data() + t.size(), v);
        rc = ds_put_num(ds, vn, v);
      } else {
        rc = ds_put_char(ds, vn, rows[i][j]);
      }
    }
    if (rc == 0) rc = r->add(ds);
  }
  if (rc) {
    r->close(ds, QUV_DS_CLOSE_DISCARD);
    return rc;
  }
  return r->close(ds, QUV_DS_CLOSE_KEEP);
}

std::string dump_dataset(Session &s, const std::string &spec) {
  const quv_dataset_routines *r = DatasetStore::routines();
  quv_dataset *ds = nullptr;
  if (ds_open(s, spec, QUV_DS_INPUT, &ds)) return "<cannot open>";
  std::string out;
  while (r->read_next(ds) == 0) {
    for (size_t j = 0; j < ds->vars.size(); ++j) {
      int32_t vn = static_cast<int32_t>(j + 1);
      out += (j ? " " : "") + ds->vars[j].name + "=" +
             (ds->vars[j].type == QUV_VAR_NUMERIC ? format_number(s, ds_get_num(ds, vn))
                                                  : ds_get_char(ds, vn));
    }
    out += "\n";
  }
  r->close(ds, QUV_DS_CLOSE_KEEP);
  return out;
}

}  // namespace quvhost
