#include "quvhost/datasets_writers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quvhost {

namespace {

// More slots than there will ever be writers of one library at once.
constexpr int64_t kMaxSlots = 1 << 16;

struct flock byte_lock(short type, int64_t slot) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(slot);
  fl.l_len = 1;
  return fl;
}

}  // namespace

WriterSlots::WriterSlots(std::string library_path) : path_(std::move(library_path) + "-writers") {}

WriterSlots::~WriterSlots() {
  if (fd_ >= 0) ::close(fd_);
}

bool WriterSlots::open_file() {
  if (!opened_) {
    opened_ = true;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  }
  return fd_ >= 0;
}

int64_t WriterSlots::claim() {
  if (claimed_) return slot_;
  claimed_ = true;
  if (!open_file()) return slot_;
  for (int64_t s = 0; s < kMaxSlots; ++s) {
    struct flock fl = byte_lock(F_WRLCK, s);
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
      slot_ = s;
      break;
    }
    if (errno != EAGAIN && errno != EACCES) break;  // no locks on this file system
  }
  return slot_;
}

bool WriterSlots::held(int64_t slot) {
  if (slot < 0 || slot == slot_) return true;
  if (!open_file()) return true;
  struct flock fl = byte_lock(F_WRLCK, slot);
  if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

}  // namespace quvhost
