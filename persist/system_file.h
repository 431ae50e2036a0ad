// The system file "savedata\velnor_system.mss": the eternal variables and the
// seen-name table, state that outlives every save slot.
//
// Layout (little-endian):
//   0      16     magic "VelnorSysV1.100\0"
//   16     4      N: eternal-variable records
//   20     4      P: data pool bytes
//   24     40000  seen-name table, 10,000 entries of 4 bytes (0: empty)
//   40024  N×16   records (records.h), then P bytes of data pool
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/value.h"

namespace persist {

constexpr char kSystemMagic[16] = "VelnorSysV1.100";
constexpr size_t kSystemHeaderSize = 40024;
constexpr size_t kSeenTableOffset = 24;

enum class SystemParse {
  kOk,
  kShort,    // no file, or the header cannot be read whole: no eternal variables
  kForeign,  // another magic: no eternal variables, a debugger message
  kDamaged,  // some records or the pool cannot be used: the sound records, the same message
};

// Decodes a system file. The seen table (10,000 entries) receives whatever
// part of it the file holds, as the header read delivers it, whatever the
// result; eternal receives the variables (scope eternal): all of them with
// kOk, with kDamaged every record that passes the checks on its own (none
// when the record table itself does not fit the file).
SystemParse ParseSystemFile(const uint8_t* data, size_t size, uint32_t* seen, std::vector<rt::Cell>* eternal);

// The file for the seen table and the eternal variables.
void EncodeSystemFile(const uint32_t* seen, const rt::Cell* eternal, size_t n, std::vector<uint8_t>* out);

// The key of a seen name: the text up to its first "." (found character by
// character), single-byte letters lower-cased, CRC-32 of the bytes.
uint32_t SeenKey(const char* text);
// 0 when recorded (or already there), -1 when the name is new and the table full.
int32_t SeenMark(uint32_t* seen, uint32_t key);
bool SeenCheck(const uint32_t* seen, uint32_t key);

}  // namespace persist
