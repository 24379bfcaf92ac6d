// Memory images of the speller group: sizes, relocation at another address,
// mapped files and shared segments, damaged images, parts without an image
// and the direct writer.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/tr_lt113.h"
#include "spell/speller/image_fixtures.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/user_dic.h"
#include "spell/speller/whitespace_filter.h"
#include "spell/speller/word_check.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using image_test::answers;

const std::vector<std::string> &probes() {
  static const std::vector<std::string> words = {"cat",     "cta",   "carts", "hous",  "mouse",
                                                  "thered",  "wether", "dgo",   "togther", "horsemouse",
                                                  "thecat",  "x",     "Cat",   "HOUSE"};
  return words;
}

class SpellerImages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("spimage_");
    ts_ = init_thread_speller(image_test::image_speller(image_test::image_words()), nullptr);
  }
  void TearDown() override {
    rm_thread_speller(ts_, 0);
    fs::remove_all(dir_);
  }
  std::string path(const char *name) const { return (dir_ / name).string(); }
  // The image built in a zeroed buffer; its size.
  std::vector<uint64_t> buffer(uint64_t *size) const {
    *size = mem_thread_speller(ts_);
    std::vector<uint64_t> b(*size / 8 + 1, 0);
    EXPECT_EQ(serialize_thread_speller(b.data(), ts_), *size);
    return b;
  }
  fs::path dir_;
  thread_speller *ts_ = nullptr;
};

TEST_F(SpellerImages, SizeIsWhatTheWritersUseAndTheFileHolds) {
  const uint64_t size = mem_thread_speller(ts_);
  ASSERT_GT(size, 80u);
  EXPECT_EQ(size % 8, 0u);
  std::vector<uint64_t> b(size / 8, 0);
  EXPECT_EQ(serialize_thread_speller(b.data(), ts_), size);
  uint64_t out = 0;
  ASSERT_EQ(create_mmapfile_thread_speller(ts_, path("t.ss").c_str(), &out), 1);
  EXPECT_EQ(out, size);
  EXPECT_EQ(fs::file_size(path("t.ss")), size);
  // The speller alone, through the same rules.
  const uint64_t sp_size = mem_speller(ts_->speller);
  std::vector<uint64_t> s(sp_size / 8, 0);
  EXPECT_EQ(serialize_speller(s.data(), ts_->speller), sp_size);
  EXPECT_EQ(size, 80 + sp_size);
}

// The relocated tree holds the written values member for member, save what
// relocation changes: owner tags, pointers, the parts outside the image.
TEST_F(SpellerImages, RelocatedElsewhereEqualsTheWrittenObject) {
  // Localisation tables: blocks that stay where they lie in the image.
  for (unsigned char **table : {&ts_->speller->to_local, &ts_->speller->from_local}) {
    *table = static_cast<unsigned char *>(kx_alloc(256));
    for (int b = 0; b < 256; ++b) (*table)[b] = static_cast<unsigned char>(table == &ts_->speller->to_local ? 255 - b : b);
  }
  uint64_t size = 0;
  std::vector<uint64_t> first = buffer(&size);
  std::vector<uint64_t> moved(first.size(), 0);
  memcpy(moved.data(), first.data(), size);
  first.assign(first.size(), 0);  // nothing may still point into the first buffer
  thread_speller *back = image_test::kept([&] { return deserialize_thread_speller(moved.data(), nullptr); });
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->owner_tag, 0xFFFFFFFFu);
  const speller *a = ts_->speller;
  const speller *b = back->speller;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->owner_tag, -1);
  EXPECT_EQ(b->mem, a->mem);
  EXPECT_EQ(b->initial_state, a->initial_state);
  EXPECT_EQ(b->encoding, a->encoding);
  EXPECT_EQ(0, memcmp(b->to_local, a->to_local, 256));
  EXPECT_EQ(0, memcmp(b->from_local, a->from_local, 256));
  EXPECT_EQ(b->to_local[0], 255);
  EXPECT_EQ(b->engine, nullptr);
  EXPECT_EQ(b->ignore_list, nullptr);
  EXPECT_EQ(b->word_state, nullptr);
  EXPECT_EQ(b->word_engine, nullptr);
  // Core: the index lies in the image, the arrivals are rebuilt alike.
  ASSERT_NE(b->core, nullptr);
  EXPECT_EQ(b->core->owner_tag, -1);
  EXPECT_EQ(0, memcmp(b->core->first_index, a->core->first_index, 1024));
  const auto *image = reinterpret_cast<const unsigned char *>(moved.data());
  EXPECT_GE(reinterpret_cast<const unsigned char *>(b->core->first_index), image);
  EXPECT_LT(reinterpret_cast<const unsigned char *>(b->core->first_index), image + size);
  EXPECT_GE(b->to_local, image);
  EXPECT_LT(b->from_local, image + size);
  ASSERT_EQ(b->core->first_arrivals_cells, a->core->first_arrivals_cells);
  EXPECT_EQ(0, memcmp(b->core->first_arrivals, a->core->first_arrivals,
                      4ull * a->core->first_arrivals_cells));
  EXPECT_EQ(b->core->checking_complete, a->core->checking_complete);
  EXPECT_EQ(nbStates_fsobject(b->core->main_fso), nbStates_fsobject(a->core->main_fso));
  // Context and phases: values copied, callbacks back, capacity = count.
  ASSERT_NE(b->context, nullptr);
  EXPECT_EQ(b->context->nb_phases, a->context->nb_phases);
  EXPECT_EQ(b->context->size_phases, b->context->nb_phases);
  EXPECT_EQ(b->context->max_suggestions, a->context->max_suggestions);
  EXPECT_EQ(b->context->global_threshold, a->context->global_threshold);
  for (uint32_t i = 0; i < a->context->nb_phases; ++i) {
    const speller_phase *pa = a->context->phases[i];
    const speller_phase *pb = b->context->phases[i];
    ASSERT_NE(pb, nullptr) << i;
    EXPECT_EQ(pb->mark, -1);
    EXPECT_EQ(0, memcmp(&pb->mandatory, &pa->mandatory, offsetof(speller_phase, scale_fn) -
                                                            offsetof(speller_phase, mandatory)))
        << i;
    EXPECT_EQ(pb->scale_fn, pa->scale_fn) << i;
    EXPECT_EQ(pb->filter_fn, pa->filter_fn) << i;
  }
  EXPECT_EQ(b->user_dics->nb_dics, a->user_dics->nb_dics);
  EXPECT_EQ(b->user_dics->capacity, b->user_dics->nb_dics);
  // And it answers as the object it was written from.
  EXPECT_EQ(answers(back, probes()), answers(ts_, probes()));
}

TEST_F(SpellerImages, CoreWithAWordListAnswersAlike) {
  thread_speller *ts =
      init_thread_speller(image_test::image_speller(image_test::image_words(), true), nullptr);
  ASSERT_NE(ts->speller->core->fcheck, nullptr);
  const uint64_t size = mem_thread_speller(ts);
  std::vector<uint64_t> b(size / 8, 0);
  ASSERT_EQ(serialize_thread_speller(b.data(), ts), size);
  std::vector<uint64_t> moved = b;
  thread_speller *back = image_test::kept([&] { return deserialize_thread_speller(moved.data(), nullptr); });
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->speller->core->fcheck, nullptr);
  EXPECT_EQ(answers(back, probes()), answers(ts, probes()));
  rm_thread_speller(ts, 0);
}

// A set of user dictionaries in packed layouts: the array is rebuilt with
// its empty slot, each dictionary's automaton and name come back.
TEST_F(SpellerImages, UserDictionarySetKeepsItsSlots) {
  user_dic_set *set = init_user_dic_set();
  add_dic_user_dic_set(set, init_user_dic_with_fso(image_test::packed_dictionary({"quv", "zxine"})));
  add_dic_user_dic_set(set, init_user_dic_with_fso(image_test::packed_dictionary({"lexorine"})));
  add_dic_user_dic_set(set, init_user_dic_with_fso(image_test::packed_dictionary({"qdscore"})));
  rm_user_dic_user_dic_set(set, 1, 0);
  activate_udic_user_dic_set(set, 2);
  ASSERT_EQ(set->nb_active, 1u);
  ASSERT_NE(set->active_union, nullptr);
  ASSERT_EQ(set->nb_dics, 3u);
  ASSERT_EQ(set->dics[1], nullptr);
  const uint64_t size = mem_user_dic_set(set);
  std::vector<uint64_t> b(size / 8, 0);
  ASSERT_EQ(serialize_user_dic_set(b.data(), set), size);
  std::vector<uint64_t> moved = b;
  uint64_t delta = 0;
  int sign = 0;
  am_delta_sign(moved.data(), am_bits(b.data()), &delta, &sign);
  user_dic_set *back = image_test::kept([&] { return offset_pointers_user_dic_set(moved.data(), delta, sign); });
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->owner_tag, -1);
  ASSERT_EQ(back->nb_dics, 3u);
  EXPECT_EQ(back->capacity, 3u);
  EXPECT_EQ(back->current, set->current);
  EXPECT_EQ(back->nb_active, set->nb_active);
  EXPECT_EQ(back->dics[1], nullptr);
  ASSERT_NE(back->active_flags, nullptr);
  EXPECT_EQ(std::string(get_buff_d_string(back->active_flags), back->active_flags->length),
            std::string(get_buff_d_string(set->active_flags), set->active_flags->length));
  ASSERT_NE(back->active_union, nullptr);
  EXPECT_EQ(nbStates_fsobject(back->active_union), nbStates_fsobject(set->active_union));
  for (uint32_t i : {0u, 2u}) {
    ASSERT_NE(back->dics[i], nullptr) << i;
    EXPECT_EQ(back->dics[i]->owner_tag, -1);
    EXPECT_EQ(back->dics[i]->active, set->dics[i]->active);
    EXPECT_EQ(nbStates_fsobject(back->dics[i]->fso), nbStates_fsobject(set->dics[i]->fso)) << i;
  }
  deactivate_user_dic_user_dic_set(set, 2, 0);
  free_user_dic_set(set);
}

TEST_F(SpellerImages, SharedAutomatonIsLaidDownTwice) {
  speller *sp = ts_->speller;
  ASSERT_EQ(sp->active_fso, sp->core->main_fso);
  const uint64_t automaton = sp->core->main_fso->memFSO(sp->core->main_fso);
  uint64_t size = 0;
  std::vector<uint64_t> b = buffer(&size);
  thread_speller *back = image_test::kept([&] { return deserialize_thread_speller(b.data(), nullptr); });
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->speller->active_fso, back->speller->core->main_fso);
  EXPECT_EQ(nbStates_fsobject(back->speller->active_fso), nbStates_fsobject(sp->active_fso));
  // Without the second copy the image would be that much smaller.
  EXPECT_GE(size, 80 + 216 + 72 + 2 * automaton);
}

TEST_F(SpellerImages, MappedFileAnswersAsTheObjectAndMappingsAreIndependent) {
  ASSERT_EQ(create_mmapfile_thread_speller(ts_, path("t.ss").c_str(), nullptr), 1);
  thread_speller *one = get_mmap_thread_speller(path("t.ss").c_str());
  thread_speller *two = get_mmap_thread_speller(path("t.ss").c_str());
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one->image_address, two->image_address);
  EXPECT_EQ(one->image_length, fs::file_size(path("t.ss")));
  EXPECT_NE(one->image_region, 0u);
  const std::string expected = answers(ts_, probes());
  EXPECT_EQ(answers(one, probes()), expected);
  free_mmap_thread_speller(one);
  EXPECT_EQ(answers(two, probes()), expected);
  free_mmap_thread_speller(two);
  // The thread speller loader maps a ".ss" name.
  thread_speller *loaded = load_thread_speller(path("t.ss").c_str(), 3);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(answers(loaded, probes()), expected);
  free_mmap_thread_speller(loaded);
}

// The thread speller file, its image and the object both were made from
// answer every check, suggestion and cost alike.
TEST_F(SpellerImages, SavedFileAnswersAsTheObjectAndItsImage) {
  ASSERT_EQ(save_thread_speller(path("t.tspeller").c_str(), ts_), 1);
  ASSERT_EQ(create_mmapfile_thread_speller(ts_, path("t.ss").c_str(), nullptr), 1);
  const std::string expected = answers(ts_, probes());
  thread_speller *read = load_thread_speller(path("t.tspeller").c_str(), 0);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(answers(read, probes()), expected);
  thread_speller *mapped = get_mmap_thread_speller(path("t.ss").c_str());
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(answers(mapped, probes()), expected);
  free_mmap_thread_speller(mapped);
  rm_thread_speller(read, 0);
}

TEST_F(SpellerImages, CallersRegionHoldsTheRecords) {
  ASSERT_EQ(create_mmapfile_speller(ts_->speller, path("s.ss").c_str(), nullptr), 1);
  plmr *region = init_plmr(65536);
  speller *sp = get_mmap_speller_with_plmr(path("s.ss").c_str(), region);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->image_region, 0u);
  EXPECT_EQ(sp->image_length, fs::file_size(path("s.ss")));
  EXPECT_EQ(sp->context->nb_phases, 2u);
  free_mmap_speller(sp);
  free_plmr(region);
}

struct damage_case {
  const char *name;
  // Writes the file to map from the good image's bytes; the expected report.
  std::string (*bytes)(const std::string &good);
  const char *report;
};

std::string empty_file(const std::string &) { return {}; }
std::string cut_record(const std::string &good) { return good.substr(0, 40); }
std::string cut_half(const std::string &good) { return good.substr(0, good.size() / 2); }
std::string speller_outside(const std::string &good) {
  std::string b = good;
  const uint64_t base = kx_get_le64(reinterpret_cast<const unsigned char *>(b.data()) + 8);
  kx_put_le64(reinterpret_cast<unsigned char *>(b.data()) + 40, base + b.size() + 4096);
  return b;
}
std::string context_missing(const std::string &good) {
  std::string b = good;
  auto *bytes = reinterpret_cast<unsigned char *>(b.data());
  const uint64_t speller_at = kx_get_le64(bytes + 40) - kx_get_le64(bytes + 8);
  kx_put_le64(bytes + speller_at + 88, 0);
  return b;
}
std::string phases_count_beyond(const std::string &good) {
  // The context record lies after the speller's core in member order; find
  // it by its phase count and raise the count past the image.
  std::string b = good;
  for (size_t at = 80; at + 40 <= b.size(); at += 8) {
    auto *p = reinterpret_cast<unsigned char *>(b.data()) + at;
    if (kx_get_le32(p + 12) == 2 && kx_get_le32(p + 24) == 2 && kx_get_le32(p + 28) != 0) {
      kx_put_le32(p + 12, 0x10000000u);
      return b;
    }
  }
  return b;
}

class SpellerImageDamage : public SpellerImages,
                           public ::testing::WithParamInterface<damage_case> {};

TEST_P(SpellerImageDamage, GivesTheLoadErrorAndNone) {
  const damage_case &c = GetParam();
  ASSERT_EQ(create_mmapfile_thread_speller(ts_, path("t.ss").c_str(), nullptr), 1);
  std::ifstream in(path("t.ss"), std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string bad = c.bytes(good);
  ASSERT_NE(bad, good);
  std::ofstream(path("bad.ss"), std::ios::binary).write(bad.data(), static_cast<long>(bad.size()));
  RecordingHooks hooks;
  EXPECT_EQ(image_test::kept([&] { return get_mmap_thread_speller(path("bad.ss").c_str()); }), nullptr);
  EXPECT_TRUE(hooks.saw(c.report));
}

INSTANTIATE_TEST_SUITE_P(
    Images, SpellerImageDamage,
    ::testing::Values(damage_case{"empty_file", empty_file, "mmap() load error\n"},
                      damage_case{"record_cut", cut_record, "mmap() load error\n"},
                      damage_case{"half_the_image", cut_half, "mmap() load error\n"},
                      damage_case{"speller_outside", speller_outside, "mmap() load error\n"},
                      damage_case{"phase_count_beyond", phases_count_beyond, "mmap() load error\n"},
                      damage_case{"context_missing", context_missing, "mmap() load error\n"}),
    [](const ::testing::TestParamInfo<damage_case> &info) { return std::string(info.param.name); });

// The main automaton is laid down twice and the second copy is taken as
// checked when it equals the first: a change to either copy alone still
// refuses the image.
class SpellerImageAutomatonCopy : public SpellerImages, public ::testing::WithParamInterface<int> {};

TEST_P(SpellerImageAutomatonCopy, DamagedCopyIsRefused) {
  ASSERT_EQ(create_mmapfile_thread_speller(ts_, path("t.ss").c_str(), nullptr), 1);
  std::ifstream in(path("t.ss"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const FSOBJECT *main = ts_->speller->core->main_fso;
  ASSERT_EQ(main->type, FSO_TYPE_TR_LT113);
  const auto *tr = static_cast<const TR_LT113 *>(main->fso_object);
  const std::string array(reinterpret_cast<const char *>(tr->array), tr->size);
  std::vector<size_t> copies;
  for (size_t at = bytes.find(array); at != std::string::npos; at = bytes.find(array, at + 1))
    copies.push_back(at);
  ASSERT_EQ(copies.size(), 2u);
  // The last list loses its end byte.
  bytes[copies[GetParam()] + array.size() - 1] = 'q';
  std::ofstream(path("bad.ss"), std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
  RecordingHooks hooks;
  EXPECT_EQ(image_test::kept([&] { return get_mmap_thread_speller(path("bad.ss").c_str()); }), nullptr);
  EXPECT_TRUE(hooks.saw("mmap() load error\n"));
}

INSTANTIATE_TEST_SUITE_P(Images, SpellerImageAutomatonCopy, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param == 0 ? "MainCopy" : "ActiveCopy"; });

// A mapping does not walk the main automaton's copies to prove that every
// destination starts a state: the automaton is read only through reads
// bounded by its array. An image whose destinations all name another
// offset maps, and every check and suggestion on it ends without reading
// past the array (the largest offset lies far outside the mapping). The
// answers themselves may be wrong.
struct destination_damage {
  const char *name;
  uint32_t (*to)(uint32_t size);
  friend std::ostream &operator<<(std::ostream &out, const destination_damage &d) { return out << d.name; }
};

class SpellerImageUnwalkedAutomaton : public SpellerImages,
                                      public ::testing::WithParamInterface<destination_damage> {};

TEST_P(SpellerImageUnwalkedAutomaton, DestinationsThatStartNoStateAnswerWithinTheArray) {
  ASSERT_EQ(create_mmapfile_thread_speller(ts_, path("t.ss").c_str(), nullptr), 1);
  std::ifstream in(path("t.ss"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto *tr = static_cast<const TR_LT113 *>(ts_->speller->core->main_fso->fso_object);
  const std::string array(reinterpret_cast<const char *>(tr->array), tr->size);
  std::vector<size_t> copies;
  for (size_t at = bytes.find(array); at != std::string::npos; at = bytes.find(array, at + 1))
    copies.push_back(at);
  ASSERT_EQ(copies.size(), 2u);
  const uint32_t to = GetParam().to(tr->size);
  for (uint32_t s = 0; s < tr->size; ++s) {
    for (s = first_tr_lt113(tr, s); tr->array[s] != END_TRANSI_TR_LT113; s += 5)
      for (size_t copy : copies)
        for (int b = 0; b < 3; ++b) bytes[copy + s + 2 + b] = static_cast<char>(to >> (8 * b));
  }
  std::ofstream(path("bad.ss"), std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
  thread_speller *mapped = image_test::kept([&] { return get_mmap_thread_speller(path("bad.ss").c_str()); });
  ASSERT_NE(mapped, nullptr);
  // A label read from the wrong offset may be one the search refuses with
  // a report (a word's separator): reported, not ended.
  RecordingHooks hooks;
  EXPECT_NE(answers(mapped, probes()), "");
  free_mmap_thread_speller(mapped);
}

INSTANTIATE_TEST_SUITE_P(
    Images, SpellerImageUnwalkedAutomaton,
    ::testing::Values(destination_damage{"IntoATransition", [](uint32_t) { return 3u; }},
                      destination_damage{"TheLastByte", [](uint32_t n) { return n - 1; }},
                      destination_damage{"TheLargest", [](uint32_t) { return TR_LT113_MAX_OFFSET; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpellerImages, MissingFileCannotBeOpened) {
  RecordingHooks hooks;
  const std::string missing = path("none.ss");
  EXPECT_EQ(image_test::kept([&] { return get_mmap_thread_speller(missing.c_str()); }), nullptr);
  EXPECT_TRUE(hooks.saw(missing + ": cannot open file\n"));
  EXPECT_EQ(image_test::kept([&] { return get_mmap_speller(missing.c_str()); }), nullptr);
}

TEST_F(SpellerImages, SharedSegmentOnceUnderAKeyAndOwnerOnly) {
  const auto key = static_cast<int32_t>(0x51000000 | (getpid() & 0xFFFFF));
  uint64_t size = 0;
  void *segment = share_mem_thread_speller(ts_, key, &size);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(size, mem_thread_speller(ts_));
  const int id = shmget(key, 0, 0);
  ASSERT_GE(id, 0);
  shmid_ds info{};
  ASSERT_EQ(shmctl(id, IPC_STAT, &info), 0);
  EXPECT_EQ(info.shm_perm.mode & 0777, 0600u);
  {
    RecordingHooks hooks;
    EXPECT_EQ(share_mem_thread_speller(ts_, key, nullptr), nullptr);
    EXPECT_TRUE(hooks.saw("Cannot create shared memory segment\n"));
  }
  thread_speller *attached = image_test::kept([&] { return get_shmem_thread_speller(key, size); });
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(answers(attached, probes()), answers(ts_, probes()));
  shmdt(segment);
  shmctl(id, IPC_RMID, nullptr);
}

// A context has no automaton: its direct image is its buffered one with
// every stored pointer smaller by the buffer's address.
TEST_F(SpellerImages, ContextDirectImageIsTheBufferedOneLessTheAddress) {
  const speller_context *c = ts_->speller->context;
  const uint64_t size = mem_speller_context(c);
  std::vector<uint64_t> b(size / 8, 0);
  ASSERT_EQ(serialize_speller_context(b.data(), c), size);
  FILE *f = fopen(path("c.img").c_str(), "w+b");
  ASSERT_EQ(serialize_to_file_speller_context(f, c), size);
  fclose(f);
  std::ifstream in(path("c.img"), std::ios::binary);
  const std::string direct((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(direct.size(), size);
  const auto *buffered = reinterpret_cast<const unsigned char *>(b.data());
  const auto *file = reinterpret_cast<const unsigned char *>(direct.data());
  const uint64_t address = am_bits(b.data());
  // The pointer words: the phase array at +16 and its slots after the record.
  std::vector<uint64_t> pointers = {16};
  for (uint32_t i = 0; i < c->nb_phases; ++i) pointers.push_back(40 + 8 * i);
  for (uint64_t at : pointers) {
    EXPECT_EQ(kx_get_le64(buffered + at), kx_get_le64(file + at) + address) << at;
    EXPECT_NE(kx_get_le64(file + at), 0u) << at;
  }
  std::string rest_b(reinterpret_cast<const char *>(buffered), size), rest_f = direct;
  for (uint64_t at : pointers) {
    rest_b.replace(at, 8, 8, '\0');
    rest_f.replace(at, 8, 8, '\0');
  }
  EXPECT_EQ(rest_b, rest_f);
}

// The direct writer stops at the first automaton, and its file goes.
TEST_F(SpellerImages, DirectFileStopsAtTheAutomatonAndIsRemoved) {
  RecordingHooks hooks;
  EXPECT_EQ(create_mmapfile_direct_thread_speller(ts_, path("d.ss").c_str()), 0);
  EXPECT_TRUE(hooks.saw("Implement me. If you dare.\n"));
  EXPECT_FALSE(fs::exists(path("d.ss")));
  EXPECT_EQ(create_mmapfile_direct_speller(ts_->speller, path("d.ss").c_str()), 0);
  EXPECT_FALSE(fs::exists(path("d.ss")));
}

TEST_F(SpellerImages, UnwritablePathIsReported) {
  RecordingHooks hooks;
  const std::string bad = path("no/such/t.ss");
  uint64_t size = 7;
  EXPECT_EQ(create_mmapfile_thread_speller(ts_, bad.c_str(), &size), 0);
  EXPECT_TRUE(hooks.saw(bad + ": cannot open file for writing\n"));
  EXPECT_EQ(size, 7u);
}

// Parts without an image refuse the whole object, naming the part.
struct refusal_case {
  const char *name;
  void (*spoil)(speller *sp);
  const char *part;
};

void editable_main(speller *sp) {
  // The editable layout the tests' dictionaries use has no image.
  FSOBJECT *old = sp->core->main_fso;
  FSOBJECT *editable = spell_test::dictionary({"cat"});
  editable->ref_count = 2;  // the core's holding and the active one's
  sp->core->main_fso = editable;
  sp->active_fso = editable;
  old->rmO(old, 0);
  old->rmO(old, 0);
}
void editable_active(speller *sp) {
  FSOBJECT *editable = spell_test::dictionary({"cat"});
  sp->active_fso->rmO(sp->active_fso, 0);
  sp->active_fso = editable;
}
void editable_user_dictionary(speller *sp) {
  add_dic_user_dic_set(sp->user_dics, init_user_dic_with_fso(spell_test::dictionary({"cat"})));
}

// Two active dictionaries: the set's automaton is their union, made in an
// editable layout.
void union_of_user_dictionaries(speller *sp) {
  user_dic_set *set = sp->user_dics;
  for (const char *w : {"quv", "zxine"})
    add_dic_user_dic_set(set, init_user_dic_with_fso(image_test::packed_dictionary({w})));
  activate_udic_user_dic_set(set, 0);
  // The hold the only active dictionary gave its automaton goes with it.
  if (set->active_union->ref_count > 1) --set->active_union->ref_count;
  set->active_union = spell_test::dictionary({"quv", "zxine"});
  set->dics[1]->active = 1;
  set_at_d_string(set->active_flags, 1, 1);
  set->nb_active = 2;
}

class SpellerImageRefusal : public SpellerImages,
                            public ::testing::WithParamInterface<refusal_case> {};

TEST_P(SpellerImageRefusal, NamesThePartAndWritesNothing) {
  const refusal_case &c = GetParam();
  c.spoil(ts_->speller);
  RecordingHooks hooks;
  EXPECT_EQ(mem_thread_speller(ts_), 0u);
  EXPECT_EQ(create_mmapfile_thread_speller(ts_, path("r.ss").c_str(), nullptr), 0);
  EXPECT_FALSE(fs::exists(path("r.ss")));
  EXPECT_TRUE(hooks.saw(std::string(c.part) + " has no memory image: nothing written.\n"));
  EXPECT_EQ(create_mmapfile_direct_thread_speller(ts_, path("r.ss").c_str()), 0);
  EXPECT_FALSE(fs::exists(path("r.ss")));
  std::vector<uint64_t> b(64, 0);
  EXPECT_EQ(serialize_speller(b.data(), ts_->speller), 0u);
  EXPECT_EQ(b, std::vector<uint64_t>(64, 0));
  EXPECT_EQ(share_mem_speller(ts_->speller, 0x51F00001, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SpellerImageRefusal,
    ::testing::Values(refusal_case{"main_automaton", editable_main, "main automaton"},
                      refusal_case{"active_automaton", editable_active, "active automaton"},
                      refusal_case{"user_dictionary", editable_user_dictionary, "user dictionary 0"},
                      refusal_case{"union", union_of_user_dictionaries,
                                   "union of the active user dictionaries"}),
    [](const ::testing::TestParamInfo<refusal_case> &info) { return std::string(info.param.name); });

}  // namespace
