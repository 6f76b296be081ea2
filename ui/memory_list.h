// The in-memory list of the tables that gather the records they show
// before paging through them (the invoice line table, the unpaid-invoice
// picker, the return item list): entries of key fields and a record
// number. The browse table shows such a list (BrowseDef::list), re-reading
// each shown record by its number.
//
// Positions are 1-based, as the tables count their entries. The list keeps
// one current entry: the one last read, found or appended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace inv::ui {

// One key field of an entry: a number or a text (stored as the caller
// gives it; a list that must ignore letter case is given upper-cased codes).
using ListKey = std::variant<int64_t, std::string>;

struct ListEntry {
  std::vector<ListKey> keys;
  int64_t recno = 0;
};

class MemoryList {
 public:
  // Empties the list; no entry is current.
  void empty();
  // Adds an entry at the end and makes it current. 0, or 8 (INSUFFICIENT
  // MEMORY) with the list unchanged when there is no room for it.
  int append(ListEntry entry);
  // Makes the entry at `pos` current. false (nothing current) when there
  // is no entry there.
  bool read(size_t pos);
  // The current entry and its position; 0 / nullptr when none is current.
  size_t position() const { return current_; }
  const ListEntry* current() const;
  // The entry at `pos`, nullptr when there is none (the current entry
  // stays).
  const ListEntry* at(size_t pos) const;
  // Deletes the current entry. The entry that followed it takes its
  // position and becomes current (none when it was the last). false when
  // no entry is current.
  bool remove_current();
  // Sorts on key field `field`, ascending, keeping entries with equal
  // values in the order they had (numbers before texts; texts byte by
  // byte). Entries without that field sort first. The entry that was
  // current stays current at its new position.
  void sort(size_t field);
  size_t count() const { return entries_.size(); }
  // The first entry whose leading key fields equal `keys` (as many as
  // given) becomes current; its position, or 0 (nothing current) when
  // none matches.
  size_t find(const std::vector<ListKey>& keys);
  // The first entry with record number `recno` becomes current; its
  // position, or 0 (nothing current) when none has it.
  size_t find_record(int64_t recno);

 private:
  std::vector<ListEntry> entries_;
  size_t current_ = 0;
};

}  // namespace inv::ui
