// The configuration data set as the procedure reads it: the language and
// the two weightings.
#include <cctype>
#include <cstring>
#include <string>

#include "zxutil/zx_maintenance.h"
#include "zxutil/zx_read.h"

namespace {

// A 16-character value, stripped and lowercased.
std::string valueOf(const zxuInput &in, int32_t var, bool *ok) {
  char buf[16];
  if (xvget1c(in.ds, var, buf, 16) != 0) *ok = false;
  int32_t n = wzstrip(buf, 16);
  std::string v(buf, static_cast<size_t>(n > 0 ? n : 0));
  for (char &c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v;
}

}  // namespace

int32_t readTheConfig(const zxuDataSet *config, char *language, int32_t *languageLength,
                      int32_t *termWeighting, int32_t *cellWeighting) {
  *languageLength = 0;
  // Without CONFIG= there is nothing to test or read.
  if (!zxuNamed(*config)) return 0;
  zxuInput in;
  if (int32_t rc = in.open(*config); rc != 0) return rc;
  const int32_t lang = in.find({"language"});
  const int32_t term = in.find({"termwgt"});
  const int32_t cell = in.find({"cellwgt"});
  if (!lang && !term && !cell) return 0;
  for (int32_t v : {lang, term, cell})
    if (v && in.type(v) != QUV_VAR_CHARACTER) return 540;
  if (xvread(in.ds) != 0) return 540;
  bool ok = true;
  if (lang) {
    char buf[16];
    if (xvget1c(in.ds, lang, buf, 16) != 0) return 540;
    int32_t n = wzstrip(buf, 16);
    std::memcpy(language, buf, static_cast<size_t>(n > 0 ? n : 0));
    *languageLength = n > 0 ? n : 0;
  }
  if (term) {
    static const char *const kTerm[] = {"none", "normal", "gfidf", "idf", "entropy", "mi", "ig", "chi"};
    const std::string v = valueOf(in, term, &ok);
    *termWeighting = 0;
    for (int32_t i = 0; i < 8; ++i)
      if (v == kTerm[i]) *termWeighting = i;
  }
  if (cell) {
    const std::string v = valueOf(in, cell, &ok);
    *cellWeighting = v == "log" ? ZXU_CW_LOG : (v == "bin" || v == "binary") ? ZXU_CW_BINARY : ZXU_CW_NONE;
  }
  return ok ? 0 : 540;
}
