// The values of RecordAction, the request a table passes to its form and the
// answer the form gives back: 0 done or chosen, 1 add, 2 change, 3 delete,
// 4 look-up (the table returns the chosen record in the buffer).
#pragma once

#include <cstdint>

namespace inv {

enum : int16_t { kDone = 0, kAdd = 1, kChange = 2, kDelete = 3, kLookup = 4 };

}  // namespace inv
