// Fixtures of the rule-set suites: a scratch folder for work files, file
// contents, a word tokenizer, and streams over memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "fst/layouts/dicnum.h"
#include "tokenize/huf_hash_string.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace fs = std::filesystem;

inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::string &path, const std::string &content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Words of letters, digits and the Latin-1 letters C0 to FC.
inline tokenizer_o *word_tokenizer() {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-zA-Z0-9\xC0-\xFC]"));
}

// Little-endian words of a byte string.
inline std::vector<int32_t> words_of(const std::string &bytes, size_t from = 0) {
  std::vector<int32_t> out;
  for (size_t i = from; i + 4 <= bytes.size(); i += 4)
    out.push_back(static_cast<int32_t>(kx_get_le32(reinterpret_cast<const unsigned char *>(&bytes[i]))));
  return out;
}

// What a writer puts on a stream, as bytes.
template <typename Writer>
std::string written(Writer writer) {
  FILE *f = tmpfile();
  writer(f);
  fflush(f);
  std::string out;
  rewind(f);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

// A stream holding the bytes, at their start.
inline FILE *stream_of(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

// The write date for the scope.
struct WriteDate {
  explicit WriteDate(int32_t date) { set_kx_write_time_stamp(date); }
  ~WriteDate() { set_kx_write_time_stamp(0); }
};

// A rule-set build writes its parse log in the working directory: builds
// run in the scratch folder, with the builders' progress traces off and a
// word tokenizer file beside the rules.
inline std::string enter_build_folder(const fs::path &dir) {
  fs::current_path(dir);
  set_no_dicnum_trace(1);
  set_trace_build_classifier(0);
  tokenizer_o *tk = word_tokenizer();
  const std::string path = (dir / "words.tkz").string();
  save_tokenizer_o(path.c_str(), tk);
  tk->rm(tk, 0);
  return path;
}

class ScratchTest : public testing::Test {
 protected:
  void SetUp() override { dir = quv_test::scratch_dir("mcat_", true); }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string &name) const { return (dir / name).string(); }
  std::string file(const std::string &name, const std::string &content) const {
    spit(path(name), content);
    return path(name);
  }
  fs::path dir;
};
