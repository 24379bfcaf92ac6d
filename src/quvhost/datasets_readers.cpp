#include "quvhost/datasets_readers.h"

#include <fcntl.h>
#include <unistd.h>

namespace quvhost {

namespace {

struct flock byte_lock(short type, int64_t tab) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(tab);
  fl.l_len = 1;
  return fl;
}

}  // namespace

TableReaders::TableReaders(std::string library_path) : path_(std::move(library_path) + "-readers") {}

TableReaders::~TableReaders() {
  if (fd_ >= 0) ::close(fd_);
}

bool TableReaders::open_file() {
  if (!opened_) {
    opened_ = true;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  }
  return fd_ >= 0;
}

bool TableReaders::hold(int64_t tab) {
  if (tab < 0) return false;
  auto it = mine_.find(tab);
  if (it != mine_.end()) {
    ++it->second;
    return true;
  }
  if (!open_file()) return false;
  struct flock fl = byte_lock(F_RDLCK, tab);
  if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) return false;
  mine_[tab] = 1;
  return true;
}

void TableReaders::release(int64_t tab) {
  auto it = mine_.find(tab);
  if (it == mine_.end() || --it->second > 0) return;
  mine_.erase(it);
  struct flock fl = byte_lock(F_UNLCK, tab);
  ::fcntl(fd_, F_OFD_SETLK, &fl);
}

bool TableReaders::held(int64_t tab) {
  if (tab < 0 || mine_.count(tab)) return true;
  if (!open_file()) return true;
  struct flock fl = byte_lock(F_WRLCK, tab);
  if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

}  // namespace quvhost
