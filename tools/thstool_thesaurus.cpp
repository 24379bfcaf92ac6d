// thstool's thesaurus commands: position indexes built and looked up,
// thesauri built from entry lists and looked up.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "thesaurus/thesaurus/index_pf.h"
#include "thesaurus/thesaurus/itext.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "thstool.h"
#include "foundation/system.h"

namespace {

// The options first (each one of `known`), then the operands.
bool split_args(int argc, char **argv, const std::vector<std::string> &known,
                std::vector<std::string> *options, std::vector<std::string> *operands) {
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.size() > 2 && a.rfind("--", 0) == 0) {
      bool ok = false;
      for (const std::string &k : known) ok = ok || k == a;
      if (!ok) return false;
      options->push_back(a);
    } else {
      operands->push_back(a);
    }
  }
  return true;
}

bool has(const std::vector<std::string> &options, const char *name) {
  for (const std::string &o : options)
    if (o == name) return true;
  return false;
}

// A separator given as one byte, or as "\t" or "tab".
bool separator_of(const std::string &text, char *sep) {
  if (text == "\\t" || text == "tab") {
    *sep = '\t';
    return true;
  }
  if (text.size() != 1) return false;
  *sep = text[0];
  return true;
}

// OUT put in place whole by `save(name)` (kx_write_file_named).
template <class Save>
int finish(const std::string &out, Save save) {
  if (kx_write_file_named_with(out.c_str(), [&](const char *name) { return save(name) && !thstool_failed(); }))
    return 0;
  return thstool_fail("nothing written to " + out);
}

}  // namespace

int thstool_index(int argc, char **argv) {
  std::vector<std::string> options, operands;
  char sep = 0;
  if (!split_args(argc, argv, {"--unique"}, &options, &operands) || operands.size() != 3 ||
      !separator_of(operands[0], &sep)) {
    std::fprintf(stderr, "usage: thstool index [--unique] SEP LIST OUT\n");
    return 2;
  }
  index_pf *index = has(options, "--unique") ? file_uniqu_to_index_pf(operands[1].c_str(), sep)
                                             : file_multiple_to_index_pf(operands[1].c_str(), sep);
  if (index == nullptr) return 1;
  index_o *object = index_pf_to_index_o(index);
  const int status =
      object != nullptr ? finish(operands[2], [object](const char *name) { return save_index_o(name, object) == 1; })
                        : thstool_fail("nothing written to " + operands[2]);
  if (object != nullptr) object->rmO(object);
  rm_index_pf(index);
  return status;
}

int thstool_positions(int argc, char **argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: thstool positions INDEX\n");
    return 2;
  }
  index_o *index = load_index_o(argv[0]);
  if (index == nullptr) return 1;
  lookup_word_index_o(stdout, stdin, index);
  index->rmO(index);
  return 0;
}

int thstool_thesaurus(int argc, char **argv) {
  std::vector<std::string> options, operands;
  if (!split_args(argc, argv, {"--classifier"}, &options, &operands) || operands.size() != 2) {
    std::fprintf(stderr, "usage: thstool thesaurus [--classifier] LIST OUT\n");
    return 2;
  }
  thesaurus *t = has(options, "--classifier") ? classifier_thesaurus_from_list(operands[0].c_str())
                                              : thesaurus_from_list(operands[0].c_str());
  if (t == nullptr) return 1;
  const int32_t saved = save_thesaurus(operands[1].c_str(), t);
  rm_thesaurus(t);
  return saved == 1 && !thstool_failed() ? 0 : thstool_fail("nothing written to " + operands[1]);
}

int thstool_lookup(int argc, char **argv) {
  std::vector<std::string> options, operands;
  if (!split_args(argc, argv, {"--onfile"}, &options, &operands) || operands.empty() ||
      operands.size() > 2) {
    std::fprintf(stderr, "usage: thstool lookup [--onfile] THS [EXTENDED]\n");
    return 2;
  }
  set_hf_text_onfile(has(options, "--onfile") ? 1 : 0);
  thesaurus *t = load_extended_thesaurus(operands[0].c_str(),
                                         operands.size() > 1 ? operands[1].c_str() : nullptr);
  if (t == nullptr) return 1;
  lookup_file_thesaurus(stdout, stdin, t);
  rm_thesaurus(t);
  return 0;
}
