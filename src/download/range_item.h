// One byte range of a download and its transfer, as the engine keeps it in
// its table and as the progress hands it to readers.
#pragma once
#include <cstdint>
#include <map>
#include <string>

// What a range is doing.
enum RangeStatus : int32_t {
  E_Status_Runing = 0,          // its transfer runs
  E_Status_StopByDispatch = 1,  // stopped, or complete
  E_Status_Fail = 2,            // its transfer ended with an error
  E_Status_Succeed = 3,         // its transfer ended without error
  E_Status_Replaced = 4,        // a continuation range took over its rest
};

// One byte range and its transfer.
struct RangeItem {
  int32_t id = 0;
  int64_t start = 0;  // first byte (also the first byte requested)
  int64_t pos = 0;    // next byte to write
  int64_t end = 0;    // last byte, inclusive
  std::string url;    // mirror the range fetches from
  // The running transfer (a libcurl easy handle), null while none runs.
  void* transfer = nullptr;
  int32_t transferResult = 0;  // libcurl result of the last transfer
  uint32_t thread = 0;         // number of the range's worker thread (for the log)
  uint32_t lastDataTick = 0;   // GetTickCount32 of the last chunk; creation time at first
  uint32_t createTick = 0;
  uint32_t endTick = 0;  // when the transfer returned
  uint32_t speed = 0;    // bytes per second of the last chunk
  int32_t status = E_Status_Runing;
};

using RangeTable = std::map<int32_t, RangeItem>;

// Every byte of the range is written.
inline bool IsFull(const RangeItem& range) { return range.pos >= range.end + 1; }
