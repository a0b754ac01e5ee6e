// Records shared by the descriptor reader and the download engine: one
// whole-file job (DownloadItem) and the mirrors it may be fetched from.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A job lists at most this many mirrors; later descriptor entries are ignored.
constexpr size_t kMaxMirrors = 10;
// Mirror URLs are kept to what fits a 1040-byte buffer with its NUL.
constexpr size_t kMaxMirrorUrlLength = 1039;
// The target path fits a 260-byte buffer with its NUL.
constexpr size_t kMaxTargetPathLength = 259;
// Files are verified in blocks of this size; the last one holds the remainder.
constexpr uint64_t kDigestBlockSize = 1048576;

// One mirror. The descriptor fills url and enabled; the mirror survey fills
// the rest. A default record is an unused slot.
struct MirrorRecord {
  // Absolute URL of the file on the mirror, at most kMaxMirrorUrlLength bytes.
  std::string url;
  // True when the descriptor listed the mirror; after the survey, true when
  // the mirror is reachable and reports exactly the expected length.
  bool enabled = false;
  // ICMP round-trip time in milliseconds.
  int32_t pingTime = 0;
  // The mirror's capacity flag page allows its use.
  bool notFull = false;
  // Host name from the URL (the CDN domain for the fallback mirror).
  std::string host;
  // The ICMP echo was answered.
  bool pingOk = false;
  // The item size at survey time.
  int64_t expectedSize = 0;
  // Length the mirror reported; -1 when the query failed.
  int64_t reportedSize = 0;
  // Why the mirror's answers to range requests are not used: it answered a
  // range with other bytes than asked (the whole file, another range). Empty
  // while it has answered every range as asked.
  std::string rangeFault;
};

// One whole-file job, built from the download descriptor.
struct DownloadItem {
  // Where the file is written (ANSI), at most kMaxTargetPathLength bytes.
  std::string targetPath;
  // File length from the descriptor; read as a signed 32-bit value and used
  // zero-extended as an unsigned 64-bit length everywhere else.
  int32_t size = 0;
  // Mirror i from descriptor entry i; the others stay default (not enabled).
  std::array<MirrorRecord, kMaxMirrors> mirrors{};
  // MD5 of the whole file, 32 upper-case hex digits (descriptor hash item 0).
  std::string wholeDigest;
  // MD5 of every 1 MiB block in order (descriptor hash items 1..n-1).
  std::vector<std::string> blockDigests;
  // 0 from the descriptor; the mirror survey may raise it (fallback only).
  int32_t threadsPerMirror = 0;

  uint64_t FileSize() const { return static_cast<uint32_t>(size); }
};
