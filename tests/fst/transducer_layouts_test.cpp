// The behaviour every byte-to-byte transducer layout keeps behind FSOBJECT,
// run against the editable TR_L143 and the compact forms made from it:
// transduction through the view on either band, searches by band (band 0
// inputs, band 1 outputs), the cursor's end, the structure check and the
// generic reader's round trip.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "fst/fso_checks.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/layouts/tr_lt113.h"
#include "fst/layouts/tr_lt114.h"
#include "fst/support/test_util.h"
#include "fst/support/tr_samples.h"
#include "fst/transduce_fso.h"
#include "support/recording_hook.h"

namespace {

struct transducer_kind {
  const char *name;
  FSOBJECT *(*make)(TR_L143 *source);  // the source stays the caller's
  friend std::ostream &operator<<(std::ostream &out, const transducer_kind &k) { return out << k.name; }
};

FSOBJECT *as_tr_l143(TR_L143 *src) {
  FSOBJECT *fso = tr_l143_to_fsobject(src);
  ++src->ref_count;  // the caller frees the source itself
  return fso;
}
FSOBJECT *as_tr_lt113(TR_L143 *src) { return tr_lt113_to_fsobject(tr_l143_2_tr_lt113(src)); }
FSOBJECT *as_tr_lt114(TR_L143 *src) { return tr_lt114_to_fsobject(tr_l143_to_tr_lt114(src)); }

class TransducerLayouts : public ::testing::TestWithParam<transducer_kind> {
 protected:
  void SetUp() override {
    src_ = fst_test::tr_l143_of("0a:x1 0b:y1 1c:z2 1c:w2", {2});
    src_->prop->accessible = src_->prop->pruned = PROP_TRUE;
    fso_ = GetParam().make(src_);
    ASSERT_NE(fso_, nullptr);
  }
  void TearDown() override {
    rm_fsobject(fso_);
    free_tr_l143(src_);
  }
  // The outputs of the text read on the band, sorted.
  static std::vector<std::string> outputs(FSOBJECT *fso, uint32_t band, const char *text) {
    d_string *out = init_d_string(16);
    transduce_string_fso(out, fso, band, text, ' ');
    std::string all(out->buffer, out->length);
    free_d_string(out);
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(all.substr(at, nl - at));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  TR_L143 *src_ = nullptr;
  FSOBJECT *fso_ = nullptr;
};

}  // namespace

TEST_P(TransducerLayouts, TransductionReadsEitherBand) {
  EXPECT_EQ(outputs(fso_, 0, "ac"), (std::vector<std::string>{"xw", "xz"}));
  EXPECT_EQ(outputs(fso_, 0, "bc"), (std::vector<std::string>{"yw", "yz"}));
  EXPECT_EQ(outputs(fso_, 0, "a"), (std::vector<std::string>{}));
  EXPECT_EQ(outputs(fso_, 1, "yw"), (std::vector<std::string>{"bc"}));
}

TEST_P(TransducerLayouts, SearchesTakeBandZeroAsInputAndBandOneAsOutput) {
  void *c = fso_->getTransX(fso_);
  ASSERT_NE(fso_->firstTransLetX(fso_, c, 0, 'b', 0), nullptr);
  EXPECT_EQ(fso_->labelX(fso_, c, 1), static_cast<uint32_t>('y'));
  EXPECT_EQ(fso_->nextTransLetX(fso_, c, 'b', 0), nullptr);
  ASSERT_NE(fso_->firstTransLetX(fso_, c, 0, 'x', 1), nullptr);
  EXPECT_EQ(fso_->labelX(fso_, c, 0), static_cast<uint32_t>('a'));
  uint32_t one = fso_->arrStateX(fso_, c);
  // Two transitions of state 1 read c.
  ASSERT_NE(fso_->firstTransLetX(fso_, c, one, 'c', 0), nullptr);
  ASSERT_NE(fso_->nextTransLetX(fso_, c, 'c', 0), nullptr);
  EXPECT_EQ(fso_->nextTransLetX(fso_, c, 'c', 0), nullptr);
  EXPECT_EQ(fso_->firstTransLetX(fso_, c, 0, 'x', 0), nullptr);
  fso_->freeTransX(fso_, c);
}

TEST_P(TransducerLayouts, CursorHoldsZeroBytesOnceAWalkEnds) {
  uint32_t size = fso_->sizeTransX(fso_);
  void *c = fso_->getTransX(fso_);
  ASSERT_EQ(fso_->firstTransX(fso_, c, 0), c);
  ASSERT_EQ(fso_->nextTransX(fso_, c), c);
  EXPECT_EQ(fso_->nextTransX(fso_, c), nullptr);
  EXPECT_TRUE(fst_test::all_zero(c, size));
  fso_->freeTransX(fso_, c);
}

TEST_P(TransducerLayouts, StructureCheckCountsTheTransitions) {
  EXPECT_EQ(fso_->nb_transitions, 4u);
  RecordingHooks hooks;
  EXPECT_EQ(assert_struct_fsobject(fso_), 1);
  EXPECT_EQ(hooks.count(), 0u);
}

TEST_P(TransducerLayouts, RoundTripThroughTheGenericReader) {
  FILE *f = tmpfile();
  ASSERT_EQ(save_fso_std(f, fso_), 1);
  rewind(f);
  int32_t family = 0;
  EXPECT_EQ(read_file_type(f, &family), 543);
  FSOBJECT *back = read_fsobject(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, fso_->type);
  EXPECT_EQ(back->nb_states, fso_->nb_states);
  EXPECT_EQ(back->nb_transitions, 4u);
  EXPECT_EQ(outputs(back, 0, "bc"), (std::vector<std::string>{"yw", "yz"}));
  rm_fsobject(back);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransducerLayouts,
                         ::testing::Values(transducer_kind{"TR_L143", as_tr_l143},
                                           transducer_kind{"TR_LT113", as_tr_lt113},
                                           transducer_kind{"TR_LT114", as_tr_lt114}),
                         [](const auto &info) { return std::string(info.param.name); });
