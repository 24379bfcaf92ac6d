// A temporary FSOBJECT wrapper of an AT_L13 for the generic operations,
// released when the scope ends with the automaton's reference count as it
// was before.
#pragma once

#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"

class at_l13_wrapper {
 public:
  explicit at_l13_wrapper(AT_L13 *aut) : aut_(aut), count_(aut->ref_count), fso_(at_l13_to_fsobject(aut)) {}
  ~at_l13_wrapper() {
    if (fso_ != nullptr) free_fso_surface(&fso_);
    aut_->ref_count = count_;
  }
  at_l13_wrapper(const at_l13_wrapper &) = delete;
  at_l13_wrapper &operator=(const at_l13_wrapper &) = delete;
  FSOBJECT *get() const { return fso_; }

 private:
  AT_L13 *aut_;
  int32_t count_;
  FSOBJECT *fso_;
};
