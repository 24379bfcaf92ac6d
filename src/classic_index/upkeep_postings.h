// The postings rewriter of the index upkeep: reads a term's postings as the
// index holds them (file, mapped or memory form, with their occurrence
// positions) and writes a new postings file P".td" (and, for a width of 3
// or 4, P".tocc") in the save's form: per term in id order, per posting the
// document gap, the frequency and, for width 3 or 4, the gap of its start
// in P".tocc" (whose positions are gaps from 0 within the posting) and for
// width 4 the gap of its fourth value. Both files are written beside their
// names and put in place together; the index then reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct kx_index;

struct upkeep_posting {
  uint32_t doc;
  uint32_t freq;
  uint32_t occ;     // width 3 or 4: where its positions start in the source
  uint32_t fourth;  // width 4
};

// The term's postings; false when they cannot be read.
bool read_term_postings_kx_upkeep(const kx_index *index, uint32_t term, std::vector<upkeep_posting> *out);

class upkeep_postings_writer {
 public:
  explicit upkeep_postings_writer(const kx_index *source);
  // Starts the next term's list: its offset.
  uint32_t begin_term();
  // One posting of the current term under document number doc, its
  // positions copied from the source. false when they cannot be read.
  bool put(const upkeep_posting &p, uint32_t doc);
  // A posting without positions: width 3 or 4 gets freq zero positions.
  bool put_without_positions(const upkeep_posting &p, uint32_t doc);
  // false when the postings outgrow the 32-bit offsets.
  bool ok() const { return ok_; }
  const std::vector<unsigned char> &td() const { return td_; }
  const std::vector<unsigned char> &tocc() const { return tocc_; }

 private:
  // The posting's document gap and frequency and, from width 3, the gap to
  // where its positions start in tocc_: everything before the positions.
  void put_head(const upkeep_posting &p, uint32_t doc);
  // After the positions: the offset check and, at width 4, the fourth gap.
  void put_tail(const upkeep_posting &p);

  const kx_index *src_;
  uint32_t width_;
  std::vector<unsigned char> td_, tocc_, scratch_;
  uint32_t last_doc_ = 0, last_occ_ = 0, last_fourth_ = 0;
  bool ok_ = true;
};

// Refuses a target whose files the index reads through its streams: "%s:
// cannot open file for writing\n" (level 0) and false.
bool check_target_kx_upkeep(const kx_index *index, const std::string &prefix);
// Writes the files under prefix and switches the index to them: its
// postings (and positions) are read from them from now on. false after
// "%s: cannot open file for writing\n"; the index and the earlier files
// are then as they were.
bool install_postings_kx_upkeep(kx_index *index, const std::string &prefix, const upkeep_postings_writer &w);
