// Small helpers the network operations share: walking one state's
// transitions through the extended cursor, and label texts.
#pragma once

#include <cstdint>
#include <string>

#include "fst/alph_o.h"
#include "fst/fsobject.h"

namespace rtn_detail {

constexpr uint32_t ABSENT = 100000000u;
constexpr uint32_t END = 100000001u;
constexpr uint32_t SELF = 100000003u;

// A cursor of one object, given back when the holder goes.
class cursor {
 public:
  explicit cursor(FSOBJECT *fso) : fso_(fso), c_(fso->getTransX(fso)) {}
  ~cursor() { fso_->freeTransX(fso_, c_); }
  cursor(const cursor &) = delete;
  cursor &operator=(const cursor &) = delete;
  // Calls f(band-0 label, arrival) for each transition of the state in list
  // order; f answers false to stop.
  template <class F> void each(uint32_t state, F f) {
    for (void *p = fso_->firstTransX(fso_, c_, state); p; p = fso_->nextTransX(fso_, c_))
      if (!f(fso_->labelX(fso_, c_, 0), fso_->arrStateX(fso_, c_))) break;
  }
  void *raw() { return c_; }

 private:
  FSOBJECT *fso_;
  void *c_;
};

inline std::string text_of(ALPH_O *alph, uint32_t label) {
  if (alph == nullptr || alph->getString == nullptr) return std::to_string(label);
  char buffer[1024];
  buffer[0] = 0;
  if (alph->getString(alph, buffer, sizeof buffer, label) < 0) return std::string();
  return buffer;
}

inline uint32_t add_text(ALPH_O *alph, const std::string &text) {
  return alph->inAddString(alph, text.c_str());
}

inline uint32_t find_text(ALPH_O *alph, const std::string &text) {
  return alph->inString(alph, text.c_str(), nullptr);
}

inline uint32_t alph_size(ALPH_O *alph) { return alph->nbStrings(alph); }

}  // namespace rtn_detail
