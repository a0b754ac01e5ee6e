/*
 * Serves one open file at a fixed URL path, answering HEAD and GET whole or by range, with the
 * configured faults shaping the answer. Handle picks the fault set for each request: HEAD takes
 * the faults unless soundHead is set, and a GET takes them while the shared atomic GET counter is
 * under faultyGets. It then builds the status line and headers and hands the byte span to
 * SendBytes. SendBytes reads the file with pread in pieces of the writer's size, cutting or
 * stalling at the configured byte counts and bit-flipping corrupt spans by file offset.
 */
#include "mirror_file_handler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "byte_range.h"

namespace {

// Flips every bit of the bytes of `data` (file offset `offset`) that fall in a span.
void Corrupt(char* data, uint64_t size, uint64_t offset, const std::vector<ByteSpan>& spans) {
  // For each span, only the overlap with the buffer's file window is flipped: with span 10:5 and a
  // buffer at offset 12 of size 100, buffer indexes 0-2 (file bytes 12-14) are flipped.
  for (const ByteSpan& span : spans) {
    const uint64_t from = std::max(span.offset, offset);
    const uint64_t to = std::min(span.offset + span.length, offset + size);
    for (uint64_t at = from; at < to; ++at)
      data[at - offset] = static_cast<char>(~data[at - offset]);
  }
}

}  // namespace

MirrorFileHandler::MirrorFileHandler(std::string urlPath, FileFaults faults)
    : urlPath_(std::move(urlPath)), faults_(std::move(faults)) {}

MirrorFileHandler::~MirrorFileHandler() {
  if (fd_ >= 0) close(fd_);
}

// On an fstat failure the descriptor stays in fd_, and the destructor closes it.
bool MirrorFileHandler::Open(const std::string& file, std::string& error) {
  fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd_ < 0 || fstat(fd_, &status) != 0) {
    error = "cannot open " + file + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    error = file + " is not a regular file";
    return false;
  }
  size_ = static_cast<uint64_t>(status.st_size);
  return true;
}

void MirrorFileHandler::Handle(const HttpRequest& request, ResponseWriter& response) {
  const bool head = request.method == "HEAD";
  if (!head && request.method != "GET") {
    AnswerMethodNotAllowed(request, response, "GET, HEAD");
    return;
  }
  // With faultyGets 2, the first two GETs see counter values 0 and 1 and are faulty, while later
  // GETs get kNoFaults; HEAD never advances the counter.
  bool faulty = !(head && faults_.soundHead);
  if (!head && faults_.faultyGets) faulty = gets_.fetch_add(1) < *faults_.faultyGets;
  static const FileFaults kNoFaults;
  const FileFaults& faults = faulty ? faults_ : kNoFaults;

  if (faults.status != 0) {
    response.SendText(faults.status, "text/plain",
                      std::to_string(faults.status) + " " + ReasonPhrase(faults.status) + "\n",
                      head);
    return;
  }

  // This total feeds both the Content-Range total and the 200 Content-Length, so --wrong-length
  // changes both.
  const std::string total =
      faults.noLength ? "*" : std::to_string(faults.wrongLength.value_or(size_));
  ResponseWriter::Headers headers = {{"Content-Type", "application/octet-stream"},
                                     {"Accept-Ranges", faults.ignoreRange ? "none" : "bytes"}};
  RangeAnswer range =
      faults.ignoreRange ? RangeAnswer{} : EvaluateRange(request.Header("Range"), size_);
  // With ignoreRange, a default RangeAnswer is used and the request falls to the whole-file
  // branch.
  if (range.kind == RangeAnswer::Kind::kUnsatisfiable) {
    if (!faults.noLength) headers.emplace_back("Content-Range", "bytes */" + total);
    headers.emplace_back("Content-Length", "0");
    response.SendHead(416, headers);
    return;
  }

  int status = 200;
  uint64_t first = 0;
  uint64_t count = size_;
  if (range.kind == RangeAnswer::Kind::kPart) {
    status = 206;
    first = range.first;
    count = range.last - range.first + 1;
    // With size 1000, range 100-199 and shift 850: first becomes min(999, 950) = 950, count
    // becomes min(100, 50) = 50, and Content-Range says 950-999.
    if (faults.shiftRange > 0) {
      // The bytes sent, and the Content-Range naming them, are later than asked.
      first = std::min(size_ - 1, range.first + faults.shiftRange);
      count = std::min(count, size_ - first);
      range.first = first;
      range.last = first + count - 1;
    }
    headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                              std::to_string(range.last) + "/" + total);
    if (!faults.noLength) headers.emplace_back("Content-Length", std::to_string(count));
  } else {
    // A whole-file answer announces the (possibly wrong) length and sends
    // no more than it announced.
    count = std::min(size_, faults.wrongLength.value_or(size_));
    if (!faults.noLength) headers.emplace_back("Content-Length", total);
  }
  // A failed head write ends the answer, and HEAD never sends a body.
  if (!response.SendHead(status, headers) || head) return;
  SendBytes(first, count, faults, response);
}

void MirrorFileHandler::SendBytes(uint64_t first, uint64_t count, const FileFaults& faults,
                                  ResponseWriter& response) const {
  std::vector<char> buffer(response.PieceSize());
  uint64_t sent = 0;
  while (sent < count) {
    if (faults.stallAfter && sent >= *faults.stallAfter) {
      response.Stall();
      return;
    }
    if (faults.closeAfter && sent >= *faults.closeAfter) {
      response.Cut();
      return;
    }
    uint64_t piece = std::min<uint64_t>(count - sent, buffer.size());
    // Each piece is clipped to end exactly at a stall or close threshold, so the next loop
    // triggers it: with closeAfter 1000, one 1000-byte read is followed by Cut. Stall is tested
    // before close.
    if (faults.stallAfter) piece = std::min(piece, *faults.stallAfter - sent);
    if (faults.closeAfter) piece = std::min(piece, *faults.closeAfter - sent);
    const ssize_t got = pread(fd_, buffer.data(), piece, static_cast<off_t>(first + sent));
    if (got <= 0) {
      // The file shrank or failed under us: end the answer short.
      response.Cut();
      return;
    }
    // The file offset, not the position in the answer, decides which bytes are flipped, so a span
    // is corrupted the same way in any range.
    Corrupt(buffer.data(), static_cast<uint64_t>(got), first + sent, faults.corrupt);
    if (!response.SendBody(buffer.data(), static_cast<size_t>(got))) return;
    sent += static_cast<uint64_t>(got);
  }
}
