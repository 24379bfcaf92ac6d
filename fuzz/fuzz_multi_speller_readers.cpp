// Outside bytes into the multi-language speller's readers: its block
// (first byte even) or its configuration text (odd), whose names resolve
// in a scratch folder only (an input naming another folder is passed
// over). What they accept corrects the input's words and is written out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst_fuzz_support.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/thread_speller.h"
#include "tokenize/sent_info.h"

namespace {

void exercise(multi_speller *ms, const std::string &text) {
  static thread_speller_engine *engine = init_thread_speller_engine();
  tokenizer_o *tk = get_tokenizer_multi_speller(ms);
  if (tk == nullptr) return;
  sent_info *si = init_sent_info();
  tokenize_to_sent_info(si, text.c_str(), tk);
  std::string writable = text;
  const int32_t candidates[] = {2, 3, 5, 1};
  dl_tab *t[5];
  for (dl_tab *&table : t) table = init_dl_tab(8);
  d_string *suggestions = init_d_string(64);
  for (int32_t mode = 0; mode < 3; ++mode)
    spell_and_correct_all_multi_speller(t[0], t[1], t[2], t[3], t[4], suggestions, nullptr, si,
                                        writable.data(), ms, 0, candidates, mode, 2, 1, 0, nullptr,
                                        engine, nullptr);
  free_d_string(suggestions);
  for (dl_tab *table : t) free_dl_tab(table);
  rm_sent_info(si, tk, 0);
}

// Made on first use, removed at exit.
struct scratch {
  std::string dir;
  scratch() {
    dir = (std::filesystem::temp_directory_path() / ("quv_fuzz_multi_" + std::to_string(getpid())))
              .string();
    std::filesystem::create_directories(dir);
  }
  ~scratch() { std::filesystem::remove_all(dir); }
};

std::string scratch_folder() {
  static const scratch s;
  return s.dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
  multi_speller *ms = nullptr;
  if ((data[0] & 1) == 0) {
    FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
    if (stream == nullptr) return 0;
    ms = read_multi_speller(stream);
    p_fclose(stream);
  } else {
    if (rest.find_first_of("/\\") != std::string::npos) return 0;
    const std::string config = scratch_folder() + "/spell.multi";
    FILE *f = fopen(config.c_str(), "wb");
    if (f == nullptr) return 0;
    fwrite(rest.data(), 1, rest.size(), f);
    fclose(f);
    ms = load_config_file_multi_speller(config.c_str());
  }
  if (ms == nullptr) return 0;
  exercise(ms, std::string(rest.c_str()));
  FILE *back = tmpfile();
  if (back != nullptr) {
    write_multi_speller(back, ms);
    fclose(back);
  }
  rm_multi_speller(ms, ms->owner_tag);
  return 0;
}
