// The engine driver's fuzz targets: the English files of the ready tree
// loaded once without a host, and a worker's arena for each input (so the
// callbacks call no host routine).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/engine_load.h"
#include "driver/term_arena.h"
#include "foundation/hooks.h"
#include "lexorine/parse_options.h"

namespace driver_fuzz {

inline void ignore_report(int32_t, const char *) {}

// A provider for a language with the tree's English tagger, dictionary and
// case mapping (the tagger path may name another file).
struct Engine {
  std::string tagger = QUV_BUILD_ROOT "/misc/zxine/en.utf8.std.htagger";
  std::string dictionary = QUV_BUILD_ROOT "/misc/zxine/en.utf8.AnaInfTagFas.mdic";
  std::string cases = QUV_BUILD_ROOT "/misc/zxine/case_mapping.bin";
  parseOptions options{};
  engineProvider provider{};
  explicit Engine(const char *language, uint32_t flags = 0) {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
    std::memset(options.language, ' ', sizeof options.language);
    std::memcpy(options.language, language, std::strlen(language));
    options.flags = flags;
    provider.options = &options;
    provider.taggerPath = tagger.data();
    provider.dictionaryPath = dictionary.data();
    provider.caseMappingPath = cases.data();
  }
  bool load() { return KXload(&provider, &options) == 0; }
};

// The calling thread as a worker for one input; its arena is reset after.
class WorkerScope {
 public:
  WorkerScope() : context_{&arena(), classes().data(), classes().data()} { kxSetWorker(&context_); }
  ~WorkerScope() {
    arena().reset();
    kxSetWorker(nullptr);
  }

 private:
  static kxArena &arena() {
    static kxArena a;
    return a;
  }
  static std::vector<uint8_t> &classes() {
    static std::vector<uint8_t> c(256, 0);
    return c;
  }
  kxWorkerContext context_;
};

}  // namespace driver_fuzz
