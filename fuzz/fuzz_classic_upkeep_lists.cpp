// Outside bytes as the list files of the index upkeep: the first byte picks
// disabling by id or by address; the rest is the file, applied to a small
// saved index loaded afresh, whose disabled documents are then deleted into
// a second prefix. Lines that name nothing are passed over; nothing may
// crash or read outside the index's tables.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "classic_index/builder.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/upkeep_documents.h"
#include "foundation/hooks.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

#include "classic_fuzz_support.h"
#include "quiet_reports.h"

namespace {

struct Setup {
  std::string dir, prefix;
  Setup() {
    fuzz_reports::quiet();
    const auto d = classic_fuzz::process_dir("fuzz_classic_upkeep_");
    dir = d.string();
    prefix = classic_fuzz::save_small_index(d, {{"a", "one two two"}, {"b", "two three"}, {"c", "three one"}});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  if (size < 1) return 0;
  const int pick = data[0] % 2;
  const std::string list = setup.dir + "/list";
  std::ofstream(list, std::ios::binary).write(reinterpret_cast<const char *>(data + 1), static_cast<long>(size - 1));
  kx_index *index = load_kx_index(setup.prefix.c_str());
  if (index == nullptr) return 0;
  if (pick == 0)
    disable_document_with_id_kx_index(index, nullptr, list.c_str(), nullptr);
  else
    disable_document_kx_index(index, nullptr, list.c_str(), nullptr);
  delete_disabled_documents_kx_index(index, (setup.dir + "/out").c_str());
  rm_kx_index(index, 0);
  std::remove(list.c_str());
  return 0;
}
