// What the topic-tree operations share: checked topic ids, the private
// scratch folder of a run and moves of files between folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tdir_internal {

// A topic id names folders below the root: its levels are separated by '/'
// and none is empty, "." or ".."; it does not begin with '/' and holds no
// NUL. Otherwise "Invalid topic id: %s\n" (level 0) and false.
bool valid_topic_id(std::string_view id);
// A single level (a child's level name) by the same rule, without a message.
bool valid_level(std::string_view level);

// A folder of its own for the fixed-name scratch files of one run, made by
// kx_tempdir and removed with everything in it when the run ends.
class scratch_folder {
 public:
  scratch_folder();
  ~scratch_folder();
  scratch_folder(const scratch_folder &) = delete;
  scratch_folder &operator=(const scratch_folder &) = delete;
  // False, after "Unable to create a temporary folder.\n" (level 0), when
  // none could be made.
  bool ready() const { return !path_.empty(); }
  std::string file(const char *name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Renames `from` to `to`; across file systems copies and removes. False
// after the copy's report when the file could not be moved.
bool move_file(const std::string &from, const std::string &to);
// The first `n` lines of `from` (as read, line ends kept) replace `to`.
// False when a file cannot be opened (reported at level 1).
bool copy_first_lines(const std::string &from, const std::string &to, int n);

// "Unable to open %s." at level 1: an input that is passed over.
void report_unopenable(const std::string &path);

}  // namespace tdir_internal
