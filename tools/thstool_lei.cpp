// thstool ssemdb, ssemshow and rules: the semantic predicate database from
// its text, its contents, and fact rules from their source text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fstream>
#include <iterator>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/system.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/ssem_db.h"
#include "thstool_lei.h"

namespace {

// ssemdb [--date D] TEXT OUT
int ssemdb(int argc, char **argv) {
  int first = 1;
  int32_t date = 0;
  if (argc >= 3 && std::strcmp(argv[1], "--date") == 0) {
    char *end = nullptr;
    long d = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != 0 || d <= 0 || d > 99991231) return 2;
    date = static_cast<int32_t>(d);
    first = 3;
  }
  if (argc != first + 2) return 2;
  const char *text = argv[first], *out = argv[first + 1];
  ssem_db *db = build_ssem_db(text);
  if (db == nullptr || thstool_failed()) {
    rm_ssem_db(db, 0);
    return thstool_fail(std::string("no predicate database from ") + text);
  }
  // Put in place whole (kx_write_file_named) once it reads back, so that a
  // failed run leaves OUT as it was.
  set_kx_write_time_stamp(date);
  const int32_t saved = kx_write_file_named_with(out, [db](const char *name) {
    save_ssem_db(name, db);
    ssem_db *check = load_ssem_db(name);
    rm_ssem_db(check, 0);
    return check != nullptr;
  });
  rm_ssem_db(db, 0);
  if (saved == 0) return thstool_fail(std::string("cannot write ") + out);
  return 0;
}

// ssemshow DB
int ssemshow(int argc, char **argv) {
  if (argc != 2) return 2;
  ssem_db *db = load_ssem_db(argv[1]);
  if (db == nullptr) return thstool_fail(std::string("cannot read the predicate database ") + argv[1]);
  display_ssem_db_std(db);
  rm_ssem_db(db, 0);
  return 0;
}

// rules SRC OUT
int rules(int argc, char **argv) {
  if (argc != 3) return 2;
  const char *src = argv[1], *out = argv[2];
  std::ifstream in(src, std::ios::binary);
  if (!in) return thstool_fail(std::string("cannot read ") + src);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  d_string *why = init_d_string(64);
  FSOBJECT *fso = build_lei_rules_fso(text.c_str(), why);
  const std::string complaint = why->buffer == nullptr ? "" : why->buffer;
  free_d_string(why);
  if (fso == nullptr || thstool_failed()) {
    rm_fsobject(fso);
    return thstool_fail(std::string(src) + ": " + (complaint.empty() ? "no rules" : complaint));
  }
  // Put in place whole (kx_write_file_named) once it reads back as rules, so
  // that a failed run leaves OUT as it was.
  const int32_t saved = kx_write_file_named_with(out, [fso](const char *name) {
    if (save_fso(name, fso) != 1) return false;
    FSOBJECT *check = load_fsobject(name);
    const bool ok = check != nullptr && is_rule_shape_lei_fst_rules(check);
    rm_fsobject(check);
    return ok;
  });
  rm_fsobject(fso);
  if (saved == 0) return thstool_fail(std::string("cannot write ") + out);
  return 0;
}

}  // namespace

const thstool_command thstool_lei_commands[] = {
    {"ssemdb", ssemdb, "[--date D] TEXT OUT"},
    {"ssemshow", ssemshow, "DB"},
    {"rules", rules, "SRC OUT"},
    {nullptr, nullptr, nullptr},
};
