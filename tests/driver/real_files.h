// The English tagger, dictionary, case mapping and sentence tokenizer of
// the build's installation tree, and a provider loaded from them.
#pragma once

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "driver/engine_load.h"
#include "host/host.h"
#include "lexorine/parse_options.h"
#include "quvhost/session.h"

namespace quv_test {

inline std::string misc(const char *name) {
  return std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + name;
}

inline bool present(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The first of the files that is not built, or empty when all are.
inline std::string missingEnglishFile(bool withSentences) {
  for (const char *f : {"en.utf8.std.htagger", "en.utf8.AnaInfTagFas.mdic", "case_mapping.bin",
                        "en.utf8.stkzo"}) {
    if (!withSentences && std::strcmp(f, "en.utf8.stkzo") == 0) continue;
    if (!present(misc(f))) return misc(f);
  }
  return {};
}

// A session attached as the host and a provider whose paths name the real
// files (the sentence tokenizer only when asked for).
struct RealEnglishFiles {
  quvhost::Session session;
  std::string tagger = misc("en.utf8.std.htagger"), dic = misc("en.utf8.AnaInfTagFas.mdic"),
              cases = misc("case_mapping.bin"), stkzo = misc("en.utf8.stkzo");
  parseOptions options{};
  engineProvider provider{};

  void attach(const char *language, uint32_t flags, bool withSentences) {
    session.log.set_stderr(false);
    session.make_current();
    quv_host_attach(&session.anchor1, &session.anchor2);
    std::memset(options.language, ' ', sizeof options.language);
    std::memcpy(options.language, language, std::strlen(language));
    options.flags = flags;
    provider.options = &options;
    provider.taggerPath = tagger.data();
    provider.dictionaryPath = dic.data();
    provider.caseMappingPath = cases.data();
    if (withSentences) provider.sentenceTokenizerPath = stkzo.data();
  }
  void detach() { quv_host_attach(nullptr, nullptr); }
};

}  // namespace quv_test
