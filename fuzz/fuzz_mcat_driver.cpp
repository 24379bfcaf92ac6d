// Outside documents, plain, HTML or XML, through whole-document matching
// against a small fixed rule set of every kind of operator, with fields,
// a macro level and sentences: every reported rule is one of the set and
// every span lies inside the document.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "foundation/d_string.h"
#include "fst/layouts/dicnum.h"
#include "readers/nxml.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

struct fixture {
  mcatrules *rules = nullptr;
  mcat_engine *engine = nullptr;
  mcatrules_context *context = nullptr;
  mcat_result *result = nullptr;
  mcat_input *input = nullptr;

  fixture() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("fuzz_mcat_driver_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    set_no_dicnum_trace(1);
    set_trace_build_classifier(0);
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-zA-Z0-9\xC0-\xFC]"));
    save_tokenizer_o("words.tkz", tk);
    tk->rm(tk, 0);
    std::ofstream("rules") << "0:(OR,\"fox\",\"red fox\")\n"
                              "1:(AND,\"fox\",(NOT,\"owl\"))\n"
                              "2:(SENT,\"fox\",\"dog\")\n"
                              "3:(DIST_2,\"fo*\",\"d?g\")\n"
                              "4:(ORD,\"dog\",\"fox\")\n"
                              "5:(START_3,\"fox\")\n"
                              "6:(END_5,\"dog\")\n"
                              "7:(MINOC_2,\"fox\")\n"
                              "8:(NOTIN,\"fox\",\"red fox\")\n"
                              "9:(AND,_tmac:\"@0\",_title:\"owl\")\n"
                              "10:(OR,_title:1,_body:0)\n"
                              "11:(MIN_2,\"fox\",\"dog\",\"owl\")\n";
    rules = build_from_config_mcatrules("rules", "words.tkz", nullptr, 0, nullptr, nullptr, 0, 2,
                                        nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
    fs::current_path(old);
    fs::remove_all(dir);
    if (!rules) std::abort();
    rules->sentence_tokenizer = build_fpat_sentence_tkzo(build_from_str_fpat("."));
    init_mcat();
    engine = init_mcat_engine();
    context = init_mcatrules_context();
    result = init_mcat_result();
    input = init_mcat_input();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static fixture f;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  const size_t length = std::strlen(text.c_str());  // up to its first NUL
  static const char *const types[] = {"txt", "html", "xml", "xml"};
  set_type_mcat_input(f.input, types[flags & 3]);
  set_string_mcat_input(f.input, text.c_str());
  if (f.input->xml && !parse_doc_nxml(f.input->doc, text.c_str(), f.engine->xml_engine))
    set_type_mcat_input(f.input, "txt");
  set_compute_weight_mcatrules_context(f.context, (flags >> 2) % 5);
  set_match_each_rule_mcatrules_context(f.context, (flags >> 5) & 1);
  set_matching_phrases_mcatrule_context(f.context, (flags >> 6) & 1);
  f.rules->sentence_flag = (flags >> 7) & 1;
  const uint32_t n = match_mcatrules_2(f.result, f.input, f.rules, f.context, f.engine, nullptr, 0,
                                       nullptr, nullptr);
  if (n != get_nb_rules_mcat_result(f.result)) std::abort();
  for (uint32_t i = 0; i < n; ++i)
    if (static_cast<uint32_t>(get_internal_id_mcat_result(f.result, i)) >= f.rules->rule_count)
      std::abort();
  for (uint32_t k = 0; k < f.result->match_count; ++k) {
    int32_t a = 0, b = 0;
    get_matchpos_mcat_result(&a, &b, k, f.result);
    if (a < 0 || b < a || static_cast<size_t>(b) >= length) std::abort();
  }
  return 0;
}
