// The decoders of a 7z solid block, each a pull stream: asked for bytes, it
// produces them from the stream beneath it, holding no more than its own
// state (a dictionary, a model, a buffer), so a block of any size is decoded
// in bounded memory. Internal to the extraction (seven_zip_folder.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "7zTypes.h"
#include "system/read_at_source.h"

namespace seven_zip {

// A stream of decoded bytes.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Fills `buffer` with `size` bytes; fewer (`*got`) only at the stream's
  // end. Answers SZ_OK or the decoder's error (SZ_ERROR_DATA, _MEM, _READ).
  virtual SRes Read(Byte* buffer, size_t size, size_t* got) = 0;
  // After the last byte was read: SZ_OK when the stream ended where it
  // should (its input used up, its end mark where the method has one).
  virtual SRes Finish() = 0;
};

// One packed stream of the archive: a byte range of the source, read in
// pieces into a buffer of its own.
class PackStream {
 public:
  PackStream(const IReadAtSource& source, uint64_t offset, uint64_t size);
  bool Allocated() const { return buffer_ != nullptr; }
  // The buffered bytes not yet consumed, refilled when none are left; an
  // empty answer is the end of the range.
  SRes Look(const Byte** data, size_t* size);
  void Skip(size_t count) { position_ += count; }
  // Bytes of the range neither consumed nor buffered.
  uint64_t Left() const { return left_ + (filled_ - position_); }

 private:
  const IReadAtSource& source_;
  uint64_t offset_;
  uint64_t left_;
  std::unique_ptr<Byte[]> buffer_;
  size_t capacity_;
  size_t position_ = 0;
  size_t filled_ = 0;
};

// Method identifiers of the 7z format.
constexpr uint64_t kMethodCopy = 0;
constexpr uint64_t kMethodLzma2 = 0x21;
constexpr uint64_t kMethodLzma = 0x30101;
constexpr uint64_t kMethodPpmd = 0x30401;
constexpr uint64_t kMethodDeflate = 0x40108;
constexpr uint64_t kMethodBzip2 = 0x40202;
constexpr uint64_t kMethodBcj = 0x3030103;
constexpr uint64_t kMethodBcj2 = 0x303011B;

// True for the methods that decode a packed stream by themselves.
bool IsMainMethod(uint64_t method);

// The decoder of `method` over `input`, producing `unpackSize` bytes; null
// with `*result` set when the properties are refused (SZ_ERROR_UNSUPPORTED)
// or its state cannot be allocated (SZ_ERROR_MEM).
std::unique_ptr<ByteStream> MakeMainDecoder(uint64_t method, const Byte* props, size_t propsSize,
                                            uint64_t unpackSize, std::unique_ptr<PackStream> input,
                                            SRes* result);

// The x86 branch filter (BCJ) over `input`.
std::unique_ptr<ByteStream> MakeBcjDecoder(std::unique_ptr<ByteStream> input, SRes* result);

// The x86 branch filter of four streams (BCJ2): the main, call and jump
// streams decoded, the range coder's stream packed as it is.
std::unique_ptr<ByteStream> MakeBcj2Decoder(std::unique_ptr<ByteStream> main,
                                            std::unique_ptr<ByteStream> call,
                                            std::unique_ptr<ByteStream> jump,
                                            std::unique_ptr<PackStream> rangeCoder, SRes* result);

}  // namespace seven_zip
