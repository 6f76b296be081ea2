// Record holds between stations: one byte lock per (file, record number)
// in a side file next to the database (invoice.db.holds). The locks are
// open-file-description locks, so they belong to the Database that took
// them (two Database objects in one process are two stations) and vanish
// with the process that holds them. Used by FileBase::hold() and friends.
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
  ~HoldLocks();
  HoldLocks(const HoldLocks&) = delete;
  HoldLocks& operator=(const HoldLocks&) = delete;

  // Opens (creating when absent) the side file. Returns an error code.
  int open(const std::filesystem::path& path);

  // Locks record `recno` of `def` for this station. While another station
  // holds it, tries again every few milliseconds for up to `tenths` tenths
  // of a second, then returns 43. *waited tells whether it had to wait.
  int lock(const FileDef& def, int64_t recno, int tenths, bool* waited);
  void unlock(const FileDef& def, int64_t recno);
  // True when another station holds the record now.
  bool held_by_other(const FileDef& def, int64_t recno);

  // For tests of waiting stations (readable from another thread): whether
  // a lock() is waiting for another station now, and how many lock() calls
  // have had to wait so far.
  bool waiting() const { return waiting_.load() > 0; }
  int64_t waits() const { return waits_.load(); }

 private:
  int fd_ = -1;
  std::atomic<int> waiting_{0};
  std::atomic<int64_t> waits_{0};
};

// The byte of the side file that stands for record `recno` of `def`.
int64_t HoldOffset(const FileDef& def, int64_t recno);

}  // namespace inv
