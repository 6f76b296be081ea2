/*
 * Turns each pair of file and record number into one byte offset and locks that byte with fcntl,
 * so stations asking for the same record meet at the same byte. lock() owns the waiting and calls
 * the virtual try_lock() for each attempt, going round again only on kRecordHeld. open() must
 * succeed first: without a descriptor try_lock() returns kFileNotOpen, unlock() does nothing and
 * held_by_other() says false.
 */
#include "data/holds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "data/record_manager.h"

namespace inv {

namespace {

// Files get 2^40 bytes each: record numbers stay far below that.
constexpr int kRecnoBits = 40;

int FileSlot(const FileDef& def) {
  const auto& all = AllFiles();
  for (size_t i = 0; i < all.size(); ++i)
    if (std::strcmp(all[i]->table, def.table) == 0) return static_cast<int>(i);
  // A file outside the thirteen (tests): a slot from its name.
  uint32_t h = 2166136261u;
  for (const char* p = def.table; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
  return 64 + static_cast<int>(h % 4096);
}

int SetLock(int fd, short type, int64_t offset) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
  fl.l_pid = 0;  // required for open-file-description locks
  return fcntl(fd, F_OFD_SETLK, &fl);
}

}  // namespace

// The OR acts as an addition only while recno is from 0 to 2^40 - 1: slot 0 with recno 5 gives
// 2^40 + 5.
int64_t HoldOffset(const FileDef& def, int64_t recno) {
  return (static_cast<int64_t>(FileSlot(def) + 1) << kRecnoBits) | recno;
}

FileHoldLocks::~FileHoldLocks() {
  if (fd_ >= 0) ::close(fd_);
}

int FileHoldLocks::open(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
  if (fd_ < 0) return errno == EACCES || errno == EROFS ? kAccessDenied : kOtherError;
  return kOk;
}

int HoldLocks::lock(const FileDef& def, int64_t recno, int tenths, bool* waited) {
  *waited = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100) * tenths;
  auto pause = std::chrono::milliseconds(1);
  struct Waiting {  // marks the wait while it lasts
    std::atomic<int>& n;
    bool on = false;
    ~Waiting() {
      if (on) --n;
    }
  } marker{waiting_};
  for (;;) {
    const int rc = try_lock(def, recno);
    if (rc != kRecordHeld) return rc;
    // Checked after the attempt, so tenths = 0 still tries once.
    if (std::chrono::steady_clock::now() >= deadline) return kRecordHeld;
    if (!*waited) {
      *waited = true;
      ++waits_;
      ++waiting_;
      marker.on = true;
    }
    std::this_thread::sleep_for(pause);
    // The pauses run 1, 2, 4, 8, 16 and then 32 ms, since 16 is still below 20 when it is doubled.
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
}

int FileHoldLocks::try_lock(const FileDef& def, int64_t recno) {
  if (fd_ < 0) return kFileNotOpen;
  if (SetLock(fd_, F_WRLCK, HoldOffset(def, recno)) == 0) return kOk;
  return errno == EAGAIN || errno == EACCES || errno == EINTR ? kRecordHeld : kOtherError;
}

void FileHoldLocks::unlock(const FileDef& def, int64_t recno) {
  if (fd_ >= 0) SetLock(fd_, F_UNLCK, HoldOffset(def, recno));
}

bool FileHoldLocks::held_by_other(const FileDef& def, int64_t recno) {
  if (fd_ < 0) return false;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = HoldOffset(def, recno);
  fl.l_len = 1;
  if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
  // The kernel sets F_UNLCK when nothing conflicts; a station's own lock does not conflict with
  // itself, so its own hold gives false.
  return fl.l_type != F_UNLCK;
}

}  // namespace inv
