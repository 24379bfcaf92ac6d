#include "segtool_chinese.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "encodings/chmap.h"
#include "encodings/kx_encoding.h"
#include "foundation/d_string.h"
#include "foundation/system.h"
#include "segment/chinese_tkzo_build.h"
#include "segment/cutf8.h"
#include "segment/cutf8_build.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "segtool_jp.h"

namespace {

// The value after the option at k, or null when it is the last word.
const char *value(int argc, char **argv, int &k) { return k + 1 < argc ? argv[++k] : nullptr; }

// OUT put in place whole by `save(name)` (kx_write_file_named): an earlier
// OUT stays when the run fails.
template <class Save>
int finish(const char *out, Save save) {
  if (!kx_write_file_named_with(out, [&](const char *name) { return save(name) && !segtool_failed(); }))
    return fail(std::string("cannot write ") + out);
  return 0;
}

}  // namespace

int segtool_cdic(int argc, char **argv) {
  const char *list = nullptr, *out = nullptr, *templates = nullptr, *regex = nullptr, *latin = nullptr,
             *predefined = nullptr;
  for (int k = 0; k < argc; ++k) {
    const char *a = argv[k];
    const char **slot = std::strcmp(a, "--templates") == 0    ? &templates
                        : std::strcmp(a, "--regex") == 0      ? &regex
                        : std::strcmp(a, "--latin") == 0      ? &latin
                        : std::strcmp(a, "--predefined") == 0 ? &predefined
                                                              : nullptr;
    if (slot != nullptr) {
      if ((*slot = value(argc, argv, k)) == nullptr) return usage();
    } else if (list == nullptr) {
      list = a;
    } else if (out == nullptr) {
      out = a;
    } else {
      return usage();
    }
  }
  if (out == nullptr) return usage();
  d_string *work = init_d_string(64);
  if (*kx_tempdir(work) == 0) {
    free_d_string(work);
    return fail("no temporary folder for the working files");
  }
  const char *words = std::strcmp(list, "-") == 0 ? nullptr : list;
  chinese_utf8_dictionary *dic =
      build_chinese_utf8_dictionary_with_predefined_dic(words, templates, regex, predefined, latin, work->buffer);
  std::error_code ignored;
  std::filesystem::remove_all(work->buffer, ignored);
  free_d_string(work);
  if (dic == nullptr) return 1;
  const int status =
      finish(out, [dic](const char *name) { return save_utkzo_chinese_utf8_dictionary(name, dic) == 1; });
  std::fprintf(stderr, "%s: %d information strings\n", out, dic->info_count);
  rm_chinese_utf8_dictionary(dic, 0);
  return status;
}

int segtool_bytetok(int argc, char **argv) {
  const char *in = nullptr, *out = nullptr, *map_path = nullptr, *encoding_name = nullptr;
  for (int k = 0; k < argc; ++k) {
    if (std::strcmp(argv[k], "--chmap") == 0) {
      if ((map_path = value(argc, argv, k)) == nullptr) return usage();
    } else if (std::strcmp(argv[k], "--encoding") == 0) {
      if ((encoding_name = value(argc, argv, k)) == nullptr) return usage();
    } else if (in == nullptr) {
      in = argv[k];
    } else if (out == nullptr) {
      out = argv[k];
    } else {
      return usage();
    }
  }
  if (out == nullptr) return usage();
  kx_encoding encoding = KX_ENC_UTF8;
  if (encoding_name != nullptr && (encoding = str_to_id_kx_encoding(encoding_name)) == 0)
    return fail(std::string("unknown encoding ") + encoding_name);
  chmap *map = map_path != nullptr ? load_chmap(map_path) : init_chmap();
  if (map == nullptr) return 1;
  const int status = finish(out, [&](const char *name) {
    return build_chinese_tkzo_from_utkzo(name, in, map, encoding) == 1;
  });
  rm_chmap(map, map->owner);
  return status;
}

int segtool_btokenize(int argc, char **argv) {
  if (argc != 1) return usage();
  tokenizer_o *tk = universal_load_tokenizer_o(argv[0]);
  if (tk == nullptr) return 1;
  token *t = tk->getToken(tk);
  d_string *line = init_d_string(1024);
  std::string text;
  while (d_string_utf8_fgets(line, stdin)) {
    text.assign(line->buffer, line->length);
    for (token *r = tk->first_token(tk, t, text.c_str()); r != nullptr; r = tk->next_token(tk, t, text.c_str()))
      std::printf("%d\t%d\t%.*s\n", r->start, r->end, static_cast<int>(r->word->length), r->word->buffer);
    std::fputs("\n", stdout);
  }
  free_d_string(line);
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
