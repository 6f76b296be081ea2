// Record holds between stations, one lock per (file, record number), owned
// by the Database that took it (two Database objects in one process are two
// stations) and gone with the process that holds it. HoldLocks waits for a
// lock; its subclasses take one. On SQLite (FileHoldLocks) the lock is one
// byte of a side file next to the database (invoice.db.holds), locked with
// an open-file-description lock; on PostgreSQL it is an advisory lock of
// the station's session (data/pg_storage.h). Used by FileBase::hold() and
// friends.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "data/records.h"

namespace inv {

// The name of the side file inside the data directory.
inline constexpr const char* kHoldsFileName = "invoice.db.holds";

class HoldLocks {
 public:
  HoldLocks() = default;
  virtual ~HoldLocks() = default;
  HoldLocks(const HoldLocks&) = delete;
  HoldLocks& operator=(const HoldLocks&) = delete;

  // Locks record `recno` of `def` for this station. While another station
  // holds it, tries again every few milliseconds for up to `tenths` tenths
  // of a second, then returns 43. *waited tells whether it had to wait.
  int lock(const FileDef& def, int64_t recno, int tenths, bool* waited);
  virtual void unlock(const FileDef& def, int64_t recno) = 0;
  // True when another station holds the record now.
  virtual bool held_by_other(const FileDef& def, int64_t recno) = 0;

  // For tests of waiting stations (readable from another thread): whether
  // a lock() is waiting for another station now, and how many lock() calls
  // have had to wait so far.
  bool waiting() const { return waiting_.load() > 0; }
  int64_t waits() const { return waits_.load(); }

 protected:
  // One attempt at the lock of record `recno`: 0 when this station has it
  // now, 43 when another station holds it, another error code otherwise.
  virtual int try_lock(const FileDef& def, int64_t recno) = 0;

 private:
  std::atomic<int> waiting_{0};
  std::atomic<int64_t> waits_{0};
};

// Holds as byte locks on the side file of a SQLite data directory.
class FileHoldLocks : public HoldLocks {
 public:
  FileHoldLocks() = default;
  ~FileHoldLocks() override;
  // Opens (creating when absent) the side file. Returns an error code.
  int open(const std::filesystem::path& path);
  void unlock(const FileDef& def, int64_t recno) override;
  bool held_by_other(const FileDef& def, int64_t recno) override;

 protected:
  int try_lock(const FileDef& def, int64_t recno) override;

 private:
  int fd_ = -1;
};

// The byte of the side file that stands for record `recno` of `def`.
int64_t HoldOffset(const FileDef& def, int64_t recno);

}  // namespace inv
