// Arbitrary bytes tagged, and their noun phrases extracted, with the
// shipped Unicode taggers chinese.uhtagger and jp.uhtagger, as UTF-8 (the
// driver's road) and as another encoding. Nothing may read outside the
// text or the tables. QUV_UHTAGGER_DIR names another folder holding the
// two files (the build's misc/zxine otherwise).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cjk_fuzz_support.h"
#include "morphology/u_htagger.h"

namespace {

struct Tagger {
  u_htagger *tagger = nullptr;
  u_htagger_result *result = nullptr;
  u_htagger_engine *engine = nullptr;
  explicit Tagger(const std::string &path) {
    tagger = load_u_htagger(path.c_str());
    if (tagger == nullptr) return;
    result = init_u_htagger_result(tagger);
    engine = init_u_htagger_engine();
  }
  void run(const char *text) {
    if (tagger == nullptr) return;
    tag_string_u_htagger(result, text, 85, tagger, engine, nullptr);
    extract_np_string_u_htagger(result, text, 85, tagger, engine, nullptr);
    tag_string_u_htagger(result, text, 4, tagger, engine, nullptr);
  }
};

std::string folder() {
  const char *dir = std::getenv("QUV_UHTAGGER_DIR");
  return dir != nullptr && *dir ? std::string(dir) + "/" : std::string(QUV_BUILD_ROOT "/misc/zxine/");
}

struct Taggers {
  Taggers() { cjk_fuzz::quiet_hooks(); }
  Tagger chinese{folder() + "chinese.uhtagger"};
  Tagger japanese{folder() + "jp.uhtagger"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Taggers t;
  // The text ends at its first NUL byte, as the engine's texts do.
  const std::string text(reinterpret_cast<const char *>(data), size);
  t.chinese.run(text.c_str());
  t.japanese.run(text.c_str());
  return 0;
}
