#include "segtool_thai_vi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "segment/thai_tkzo.h"
#include "segment/unitok.h"
#include "segment/vietnamese_tkzo.h"
#include "foundation/system.h"
#include "foundation/utoken.h"
#include "tokenize/tokenizer_o.h"
#include "segtool_jp.h"

namespace {

// A fresh working folder under the temporary directory, removed with the
// object.
struct work_dir {
  std::string path;
  work_dir() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/segtoolXXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~work_dir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// The named option's value (and its place through *at), or null.
const char *option(int argc, char **argv, const char *name, int *at) {
  for (int k = 0; k + 1 < argc; ++k)
    if (std::strcmp(argv[k], name) == 0) {
      *at = k;
      return argv[k + 1];
    }
  return nullptr;
}

// OUT put in place whole by `save(name)` (kx_write_file_named), so that a
// failed build leaves OUT as it was.
template <class Save>
int publish(const char *out, Save save) {
  if (!kx_write_file_named_with(out, [&](const char *name) { return save(name) != 0; }))
    return fail(std::string("cannot write ") + out);
  return 0;
}

}  // namespace

// segtool thai WORDS PUNCT OUT [--templates FILE]
int segtool_thai(int argc, char **argv) {
  int at = argc;
  const char *templates = option(argc, argv, "--templates", &at);
  if (at != 3 && !(templates == nullptr && argc == 3)) return usage();
  work_dir dir;
  if (dir.path.empty()) return fail("no working folder");
  return publish(argv[2], [&](const char *name) {
    return build_utf8_thai_utkzo(name, argv[0], argv[1], templates, dir.path.c_str(), nullptr);
  });
}

// segtool unitok LATIN OUT: unitok over the byte tokenizer file LATIN.
int segtool_unitok(int argc, char **argv) {
  if (argc != 2) return usage();
  tokenizer_o *latin = load_tokenizer_o(argv[0]);
  if (latin == nullptr) return 1;
  unitok *rec = init_unitok();
  rec->ref_count = 1;
  set_english_tkzo_unitok(rec, latin);
  tokenizer_o *tk = unitok_to_tokenizer_o(rec);
  const int status = publish(argv[1], [tk](const char *name) { return save_tokenizer_o(name, tk); });
  rm_tokenizer_o(tk, 0);
  return status;
}

// segtool vietnamese LIST OUT [--templates FILE] [--regex FILE]: OUT ending
// in .utkzo is a Unicode tokenizer file, any other a byte tokenizer file.
int segtool_vietnamese(int argc, char **argv) {
  const char *templates = nullptr, *regex = nullptr;
  if (argc < 2 || argc % 2 != 0) return usage();
  for (int k = 2; k < argc; k += 2) {
    const char **slot = std::strcmp(argv[k], "--templates") == 0 ? &templates
                        : std::strcmp(argv[k], "--regex") == 0   ? &regex
                                                                 : nullptr;
    if (slot == nullptr) return usage();
    *slot = argv[k + 1];
  }
  work_dir dir;
  if (dir.path.empty()) return fail("no working folder");
  vietnamese_tkzo *rec = build_vietnamese_tkzo(argv[0], templates, regex, dir.path.c_str());
  if (rec == nullptr) return 1;
  tokenizer_o *tk = vietnamese_tkzo_to_tokenizer_o(rec);
  const int32_t infos = rec->nb_infos;
  const std::string out = argv[1];
  int status;
  if (out.size() > 6 && out.compare(out.size() - 6, 6, ".utkzo") == 0) {
    u_tokenizer_o *u_tk = vietnamese_tkzo_to_u_tokenizer_o(tk);
    status = publish(argv[1], [u_tk](const char *name) { return save_u_tokenizer_o_vietnamese_tkzo(u_tk, name); });
    rm_u_tokenizer_o(u_tk, 0);
  } else {
    status = publish(argv[1], [tk](const char *name) { return save_tokenizer_o_vietnamese_tkzo(tk, name); });
    rm_tokenizer_o(tk, 0);
  }
  if (status == 0) std::fprintf(stderr, "%s: %d information strings\n", argv[1], infos);
  return status;
}
