/*
 * Supplies the decoders for 7z folders, each a ByteStream that reads packed bytes from a
 * PackStream window of the package. Stored, LZMA, LZMA2, PPMd, raw Deflate and BZip2 are the main
 * coders, and the x86 BCJ and four-input BCJ2 filters sit on top of other ByteStreams. Each Make
 * function builds a decoder and runs its Init, then returns either the ready stream or null with
 * the error in `result`. A caller pulls bytes with Read, where a count below the request means
 * nothing more comes. It then calls Finish, which checks that the output and the packed data ended
 * together.
 */
#include "install/seven_zip_coders.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "7zAlloc.h"
#include "Bcj2.h"
#include "Bra.h"
#include "CpuArch.h"
#include "Lzma2Dec.h"
#include "LzmaDec.h"
#include "Ppmd7.h"

namespace seven_zip {

namespace {

// The allocator from 7zAlloc.h that the LZMA, LZMA2 and PPMd cores use for their probability
// tables and model memory.
const ISzAlloc kAlloc = {SzAlloc, SzFree};

// Pieces read from the archive at a time.
constexpr size_t kPackPiece = size_t(1) << 20;
// The branch filters' working buffers.
constexpr size_t kFilterBuffer = size_t(1) << 18;
constexpr size_t kBcj2MainBuffer = size_t(1) << 18;
// Refill rejects a call or jump read that is not made of whole words, so a read that fills this
// buffer must still pass that check.
constexpr size_t kBcj2AddressBuffer = size_t(1) << 16;  // a multiple of 4

// A zero size still asks for one byte, so a null result means the allocation failed; callers test
// this through Allocated or directly.
std::unique_ptr<Byte[]> NewBytes(size_t size) {
  return std::unique_ptr<Byte[]>(new (std::nothrow) Byte[size == 0 ? 1 : size]);
}

// ---- Copy ----

class CopyDecoder : public ByteStream {
 public:
  explicit CopyDecoder(std::unique_ptr<PackStream> input) : input_(std::move(input)) {}

  // Copies from successive windows of the packed stream until the request is met or Look offers
  // nothing more; a short count is the end of the stored data, not an error.
  SRes Read(Byte* buffer, size_t size, size_t* got) override {
    size_t done = 0;
    while (done < size) {
      const Byte* data = nullptr;
      size_t available = 0;
      const SRes res = input_->Look(&data, &available);
      if (res != SZ_OK) return res;
      if (available == 0) break;
      const size_t count = std::min(available, size - done);
      std::memcpy(buffer + done, data, count);
      input_->Skip(count);
      done += count;
    }
    *got = done;
    return SZ_OK;
  }
  // Every packed byte must have been handed out; bytes left over mean the packed and unpacked
  // sizes disagreed.
  SRes Finish() override { return input_->Left() == 0 ? SZ_OK : SZ_ERROR_DATA; }

 private:
  std::unique_ptr<PackStream> input_;
};

// ---- LZMA and LZMA2: decoded into a dictionary, copied out of it ----

struct LzmaTraits {
  using State = CLzmaDec;
  // Plain LZMA in 7z has a known unpacked size, so its stream may end without an end mark (see
  // Finish).
  static constexpr bool kMarkRequired = false;
  static CLzmaDec& Core(State& s) { return s; }
  static void Construct(State& s) { LzmaDec_CONSTRUCT(&s) }
  // Only the dictionary size is taken from the props here; Allocate decodes them again for the
  // probability tables.
  static SRes DictionarySize(const Byte* props, size_t size, uint64_t* dictionary) {
    CLzmaProps decoded;
    if (LzmaProps_Decode(&decoded, props, static_cast<unsigned>(size)) != SZ_OK) {
      return SZ_ERROR_UNSUPPORTED;
    }
    *dictionary = decoded.dicSize;
    return SZ_OK;
  }
  static SRes Allocate(State& s, const Byte* props, size_t size) {
    return LzmaDec_AllocateProbs(&s, props, static_cast<unsigned>(size), &kAlloc);
  }
  static void Init(State& s) { LzmaDec_Init(&s); }
  static SRes Decode(State& s, size_t limit, const Byte* in, SizeT* inSize, ELzmaFinishMode mode,
                     ELzmaStatus* status) {
    return LzmaDec_DecodeToDic(&s, limit, in, inSize, mode, status);
  }
  static void Free(State& s) { LzmaDec_FreeProbs(&s, &kAlloc); }
};

struct Lzma2Traits {
  using State = CLzma2Dec;
  static constexpr bool kMarkRequired = true;  // a 7z LZMA2 stream ends with its end byte
  static CLzmaDec& Core(State& s) { return s.decoder; }
  static void Construct(State& s) { Lzma2Dec_CONSTRUCT(&s) }
  static SRes DictionarySize(const Byte* props, size_t size, uint64_t* dictionary) {
    if (size != 1 || props[0] > 40) return SZ_ERROR_UNSUPPORTED;
    // The single props byte runs from 0 to 40. Below 40 the size is 2 or 3 (by the low bit)
    // shifted left by p/2+11: p=0 gives 2<<11 = 4096, p=18 gives 2<<20 = 2 MiB and p=19 gives
    // 3<<20 = 3 MiB. A value of 40 takes the 32-bit maximum.
    const unsigned p = props[0];
    *dictionary = p == 40 ? 0xFFFFFFFFu : (uint64_t(2 | (p & 1)) << (p / 2 + 11));
    return SZ_OK;
  }
  static SRes Allocate(State& s, const Byte* props, size_t) {
    return Lzma2Dec_AllocateProbs(&s, props[0], &kAlloc);
  }
  static void Init(State& s) { Lzma2Dec_Init(&s); }
  static SRes Decode(State& s, size_t limit, const Byte* in, SizeT* inSize, ELzmaFinishMode mode,
                     ELzmaStatus* status) {
    return Lzma2Dec_DecodeToDic(&s, limit, in, inSize, mode, status);
  }
  static void Free(State& s) { Lzma2Dec_FreeProbs(&s, &kAlloc); }
};

// Shared driver for LZMA and LZMA2. The core decodes into a dictionary buffer this class owns and
// uses as a ring, and each Read copies the newly decoded span out to the caller. left_ counts the
// unpacked bytes still owed.
template <typename Traits>
class DictionaryDecoder : public ByteStream {
 public:
  DictionaryDecoder(uint64_t unpackSize, std::unique_ptr<PackStream> input)
      : input_(std::move(input)), left_(unpackSize) {
    Traits::Construct(state_);
  }
  ~DictionaryDecoder() override {
    CLzmaDec& core = Traits::Core(state_);
    core.dic = nullptr;  // ours, not the decoder's to free
    Traits::Free(state_);
  }

  SRes Init(const Byte* props, size_t propsSize) {
    uint64_t dictionary = 0;
    SRes res = Traits::DictionarySize(props, propsSize, &dictionary);
    if (res != SZ_OK) return res;
    res = Traits::Allocate(state_, props, propsSize);
    if (res != SZ_OK) return res;
    // A stream never refers further back than its own length: a smaller
    // stream needs no more than its length.
    const uint64_t size = std::max<uint64_t>(std::min(dictionary, left_), 1);
    // For example, a 64 MiB dictionary over a 1000-byte stream allocates 1000 bytes, and an empty
    // stream still gets 1 byte. The bound keeps the cast to size_t from truncating where size_t
    // has 32 bits.
    if (size > SIZE_MAX / 2) return SZ_ERROR_MEM;
    dictionary_ = NewBytes(static_cast<size_t>(size));
    if (!dictionary_) return SZ_ERROR_MEM;
    CLzmaDec& core = Traits::Core(state_);
    Traits::Init(state_);
    core.dic = dictionary_.get();
    // dicBufSize is the ring length at which Read wraps dicPos back to 0.
    core.dicBufSize = static_cast<size_t>(size);
    return SZ_OK;
  }

  SRes Read(Byte* buffer, size_t size, size_t* got) override {
    CLzmaDec& core = Traits::Core(state_);
    size_t done = 0;
    // Each pass decodes no further than the end of the ring, the caller's remaining room or the
    // bytes still owed, whichever is least, then copies that span out. With a 4096-byte ring,
    // 10000 bytes owed and a 65536-byte request, the first pass yields up to 4096 bytes and dicPos
    // then wraps to 0.
    while (done < size && left_ > 0) {
      // A full ring starts again at its front; the bytes there were already copied out in earlier
      // passes.
      if (core.dicPos == core.dicBufSize) core.dicPos = 0;
      size_t want = std::min(size - done, core.dicBufSize - core.dicPos);
      if (want > left_) want = static_cast<size_t>(left_);
      const Byte* in = nullptr;
      size_t available = 0;
      const SRes looked = input_->Look(&in, &available);
      if (looked != SZ_OK) return looked;
      SizeT consumed = available;
      const size_t before = core.dicPos;
      // Only the pass that reaches the last owed byte asks the core to finish there
      // (LZMA_FINISH_END), so the core must stop exactly at the unpacked size.
      const bool last = want == left_;
      const SRes res = Traits::Decode(state_, before + want, in, &consumed,
                                      last ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status_);
      // Consumed packed bytes are skipped at once so the next Look starts after them, and the
      // decoded span is copied out before the result is checked.
      input_->Skip(consumed);
      const size_t made = core.dicPos - before;
      std::memcpy(buffer + done, core.dic + before, made);
      done += made;
      left_ -= made;
      // Memory errors keep their code; every other core failure is reported as damaged data.
      if (res != SZ_OK) return res == SZ_ERROR_MEM ? res : SZ_ERROR_DATA;
      if (made == 0 && consumed == 0) return SZ_ERROR_DATA;  // cut short or damaged
      // An end mark before the unpacked size is reached means the stream is shorter than the
      // folder states.
      if (status_ == LZMA_STATUS_FINISHED_WITH_MARK && left_ > 0) return SZ_ERROR_DATA;
    }
    *got = done;
    return SZ_OK;
  }

  // Once every byte is out, this decodes with no output room (the limit is dicPos) until the core
  // reports its end mark. LZMA without a mark is also accepted once the packed input is used up;
  // LZMA2 requires the mark.
  SRes Finish() override {
    if (left_ != 0) return SZ_ERROR_DATA;
    CLzmaDec& core = Traits::Core(state_);
    for (;;) {
      if (status_ == LZMA_STATUS_FINISHED_WITH_MARK) {
        return input_->Left() == 0 ? SZ_OK : SZ_ERROR_DATA;
      }
      if (!Traits::kMarkRequired && status_ == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK &&
          input_->Left() == 0) {
        return SZ_OK;
      }
      // What remains is the end mark, or damage.
      const Byte* in = nullptr;
      size_t available = 0;
      const SRes looked = input_->Look(&in, &available);
      if (looked != SZ_OK) return looked;
      if (available == 0) return SZ_ERROR_DATA;
      SizeT consumed = available;
      const SRes res =
          Traits::Decode(state_, core.dicPos, in, &consumed, LZMA_FINISH_END, &status_);
      input_->Skip(consumed);
      if (res != SZ_OK || consumed == 0) return SZ_ERROR_DATA;
    }
  }

 private:
  typename Traits::State state_;
  std::unique_ptr<PackStream> input_;
  std::unique_ptr<Byte[]> dictionary_;
  uint64_t left_;
  ELzmaStatus status_ = LZMA_STATUS_NOT_SPECIFIED;
};

// ---- PPMd (variant H, as 7z stores it) ----

class PpmdDecoder : public ByteStream {
 public:
  // The PPMd model pulls packed bytes one at a time through reader_. Those bytes are served from
  // the current Look window of input_, and the window is refilled when it is used up. left_ counts
  // the symbols still owed.
  PpmdDecoder(uint64_t unpackSize, std::unique_ptr<PackStream> input)
      : input_(std::move(input)), left_(unpackSize) {
    Ppmd7_Construct(&model_);
    reader_.vt.Read = ReadByte;
    reader_.owner = this;
  }
  ~PpmdDecoder() override { Ppmd7_Free(&model_, &kAlloc); }

  SRes Init(const Byte* props, size_t propsSize) {
    // The five props bytes are the model order and the model memory size as a little-endian 32-bit
    // value, both checked against the PPMd7 limits.
    if (propsSize != 5) return SZ_ERROR_UNSUPPORTED;
    const unsigned order = props[0];
    const UInt32 memory =
        UInt32(props[1]) | UInt32(props[2]) << 8 | UInt32(props[3]) << 16 | UInt32(props[4]) << 24;
    if (order < PPMD7_MIN_ORDER || order > PPMD7_MAX_ORDER || memory < PPMD7_MIN_MEM_SIZE ||
        memory > PPMD7_MAX_MEM_SIZE) {
      return SZ_ERROR_UNSUPPORTED;
    }
    if (!Ppmd7_Alloc(&model_, memory, &kAlloc)) return SZ_ERROR_MEM;
    Ppmd7_Init(&model_, order);
    // The range decoder reads through reader_, so ReadByte reaches this object through the owner
    // pointer.
    model_.rc.dec.Stream = &reader_.vt;
    return SZ_OK;
  }

  SRes Read(Byte* buffer, size_t size, size_t* got) override {
    SRes res = Start();
    if (res != SZ_OK) return res;
    size_t count = size;
    if (count > left_) count = static_cast<size_t>(left_);
    for (size_t i = 0; i < count; ++i) {
      const int symbol = Ppmd7z_DecodeSymbol(&model_);
      // A negative symbol is an end mark or an error, and ended_ means the model read past the
      // packed data; either one stops the read with an error.
      if (ended_ || symbol < 0) return ReadFailure();
      buffer[i] = static_cast<Byte>(symbol);
    }
    left_ -= count;
    *got = count;
    return SZ_OK;
  }

  SRes Finish() override {
    SRes res = Start();
    if (res != SZ_OK) return res;
    if (left_ != 0 || ended_ || !Ppmd7z_RangeDec_IsFinishedOK(&model_.rc.dec)) {
      return SZ_ERROR_DATA;
    }
    // The bytes taken from the current window so far are skipped before checking that no packed
    // input is left over.
    input_->Skip(static_cast<size_t>(current_ - begin_));
    begin_ = current_;
    return input_->Left() == 0 ? SZ_OK : SZ_ERROR_DATA;
  }

 private:
  struct Reader {
    IByteIn vt;
    PpmdDecoder* owner;
  };

  // The IByteIn pointer is that of reader_.vt, the first member of Reader, so it is cast back to
  // the Reader to find the owner.
  static Byte ReadByte(IByteInPtr p) {
    PpmdDecoder& self = *reinterpret_cast<const Reader*>(p)->owner;
    if (self.current_ != self.end_) return *self.current_++;
    return self.Refill();
  }

  Byte Refill() {
    // ReadByte has consumed the whole window by the time it calls this, so all of it is skipped
    // before the next Look.
    input_->Skip(static_cast<size_t>(end_ - begin_));
    begin_ = current_ = end_ = nullptr;
    size_t available = 0;
    const SRes res = input_->Look(&begin_, &available);
    if (res != SZ_OK) readError_ = res;
    if (res != SZ_OK || available == 0) {
      begin_ = current_ = end_ = nullptr;
      ended_ = true;  // the model reads past the end: damaged or cut short
      return 0;
    }
    current_ = begin_;
    end_ = begin_ + available;
    return *current_++;
  }

  // The range decoder starts on the first Read or Finish rather than in Init, because starting it
  // already reads packed bytes through ReadByte.
  SRes Start() {
    if (started_) return SZ_OK;
    started_ = true;
    if (!Ppmd7z_RangeDec_Init(&model_.rc.dec) || ended_) return ReadFailure();
    return SZ_OK;
  }

  SRes ReadFailure() const { return readError_ != SZ_OK ? readError_ : SZ_ERROR_DATA; }

  CPpmd7 model_;
  Reader reader_;
  std::unique_ptr<PackStream> input_;
  uint64_t left_;
  const Byte* begin_ = nullptr;
  const Byte* current_ = nullptr;
  const Byte* end_ = nullptr;
  bool started_ = false;
  bool ended_ = false;
  SRes readError_ = SZ_OK;
};

// ---- Deflate (zlib, raw) and BZip2 (libbzip2) ----

enum class StepResult { kMore, kEnd, kNoMemory, kDamaged };

struct DeflateTraits {
  using Stream = z_stream;
  using InByte = Bytef;
  using OutByte = Bytef;
  using Count = uInt;
  static constexpr bool kConcatenated = false;
  // Window bits of -15 select raw deflate data with no zlib header or trailer.
  static bool Init(Stream& s) { return inflateInit2(&s, -15) == Z_OK; }
  static void End(Stream& s) { inflateEnd(&s); }
  static StepResult Step(Stream& s) {
    switch (inflate(&s, Z_NO_FLUSH)) {
      case Z_OK:
      // Z_BUF_ERROR only means no progress was possible with the buffers given; the cut-short
      // check in LibraryDecoder::Read decides whether that is fatal.
      case Z_BUF_ERROR:
        return StepResult::kMore;
      case Z_STREAM_END:
        return StepResult::kEnd;
      case Z_MEM_ERROR:
        return StepResult::kNoMemory;
      default:
        return StepResult::kDamaged;
    }
  }
};

struct Bzip2Traits {
  using Stream = bz_stream;
  using InByte = char;
  using OutByte = char;
  using Count = unsigned;
  static constexpr bool kConcatenated = true;  // several streams may follow one another
  // Zero verbosity, and the normal rather than the small-memory decompressor.
  static bool Init(Stream& s) { return BZ2_bzDecompressInit(&s, 0, 0) == BZ_OK; }
  static void End(Stream& s) { BZ2_bzDecompressEnd(&s); }
  static StepResult Step(Stream& s) {
    switch (BZ2_bzDecompress(&s)) {
      case BZ_OK:
        return StepResult::kMore;
      case BZ_STREAM_END:
        return StepResult::kEnd;
      case BZ_MEM_ERROR:
        return StepResult::kNoMemory;
      default:
        return StepResult::kDamaged;
    }
  }
};

// A decoder of a library that is fed through next_in/avail_in and writes
// through next_out/avail_out.
template <typename Traits>
class LibraryDecoder : public ByteStream {
 public:
  explicit LibraryDecoder(std::unique_ptr<PackStream> input) : input_(std::move(input)) {}
  ~LibraryDecoder() override {
    if (initialised_) Traits::End(stream_);
  }

  SRes Init() {
    initialised_ = Traits::Init(stream_);
    return initialised_ ? SZ_OK : SZ_ERROR_MEM;
  }

  // Output goes straight into the caller's buffer. The loop steps the coder until that buffer is
  // full or the stream has ended, and feeds a new input window whenever the last one is used up.
  SRes Read(Byte* buffer, size_t size, size_t* got) override {
    stream_.next_out = reinterpret_cast<typename Traits::OutByte*>(buffer);
    stream_.avail_out = static_cast<typename Traits::Count>(size);
    while (stream_.avail_out > 0 && !ended_) {
      bool inputEnded = false;
      if (stream_.avail_in == 0) {
        const SRes res = Feed();
        if (res != SZ_OK) return res;
        inputEnded = stream_.avail_in == 0;
      }
      // At the end of the input the coder may still hold output it could
      // not give before (a long match into a full buffer): it gives it now.
      const auto outBefore = stream_.avail_out;
      switch (Traits::Step(stream_)) {
        case StepResult::kMore:
          // With no input left and no new output, the packed data stopped before the coder reached
          // its end.
          if (inputEnded && stream_.avail_out == outBefore) return SZ_ERROR_DATA;  // cut short
          break;
        case StepResult::kEnd:
          // Deflate ends at its first stream end. BZip2 ends only when the window is used up and
          // input_->Left() equals given_, the bytes handed to the coder but not yet skipped;
          // otherwise another stream follows and the coder restarts on it.
          if (!Traits::kConcatenated || (stream_.avail_in == 0 && input_->Left() == given_)) {
            ended_ = true;
          } else if (!Restart()) {
            return SZ_ERROR_MEM;
          }
          break;
        case StepResult::kNoMemory:
          return SZ_ERROR_MEM;
        case StepResult::kDamaged:
          return SZ_ERROR_DATA;
      }
    }
    *got = size - stream_.avail_out;
    return SZ_OK;
  }

  SRes Finish() override { return ended_ ? SZ_OK : SZ_ERROR_DATA; }

 private:
  SRes Feed() {
    // Called only when the coder has used the whole window, so all given_ bytes are skipped first.
    // An empty next window leaves avail_in at 0, which Read treats as the end of the input.
    input_->Skip(given_);
    given_ = 0;
    const Byte* data = nullptr;
    size_t available = 0;
    const SRes res = input_->Look(&data, &available);
    if (res != SZ_OK) return res;
    stream_.next_in = reinterpret_cast<typename Traits::InByte*>(const_cast<Byte*>(data));
    stream_.avail_in = static_cast<typename Traits::Count>(available);
    given_ = available;
    return SZ_OK;
  }

  // The next stream of a concatenation, from where the last one ended.
  bool Restart() {
    // stream_ is replaced by a fresh struct for Init, so the input and output positions are saved
    // first and restored on the new stream.
    const typename Traits::Stream position = stream_;
    Traits::End(stream_);
    stream_ = typename Traits::Stream{};
    initialised_ = Traits::Init(stream_);
    stream_.next_in = position.next_in;
    stream_.avail_in = position.avail_in;
    stream_.next_out = position.next_out;
    stream_.avail_out = position.avail_out;
    return initialised_;
  }

  std::unique_ptr<PackStream> input_;
  typename Traits::Stream stream_{};
  size_t given_ = 0;
  bool initialised_ = false;
  bool ended_ = false;
};

// ---- BCJ: x86 branch addresses made relative again ----

class BcjDecoder : public ByteStream {
 public:
  // The working buffer can fail to allocate; MakeBcjDecoder checks Allocated before handing the
  // decoder out.
  explicit BcjDecoder(std::unique_ptr<ByteStream> input)
      : input_(std::move(input)), buffer_(NewBytes(kFilterBuffer)) {}
  bool Allocated() const { return buffer_ != nullptr; }

  // The filter converts a buffered run of the inner stream in place. Bytes before converted_ are
  // final and are handed out from position_. Bytes from converted_ to filled_ wait, because the
  // converter could not finish them without the bytes that follow.
  SRes Read(Byte* buffer, size_t size, size_t* got) override {
    size_t done = 0;
    while (done < size) {
      if (position_ < converted_) {
        const size_t count = std::min(converted_ - position_, size - done);
        std::memcpy(buffer + done, buffer_.get() + position_, count);
        position_ += count;
        done += count;
        continue;
      }
      // Bytes the converter has not reached yet move to the front.
      std::memmove(buffer_.get(), buffer_.get() + converted_, filled_ - converted_);
      filled_ -= converted_;
      position_ = converted_ = 0;
      if (!inputEnded_) {
        size_t read = 0;
        const size_t want = kFilterBuffer - filled_;
        const SRes res = input_->Read(buffer_.get() + filled_, want, &read);
        if (res != SZ_OK) return res;
        filled_ += read;
        // A short read from the inner stream is taken as its end, so no further reads are made.
        if (read < want) inputEnded_ = true;
      }
      // When nothing is buffered and nothing more can be read, the output is complete and may be
      // short.
      if (filled_ == 0) break;
      Byte* const start = buffer_.get();
      const size_t processed =
          static_cast<size_t>(z7_BranchConvSt_X86_Dec(start, filled_, pc_, &state_) - start);
      // pc_ is the stream position of the buffer's start, which the converter needs to turn
      // absolute branch targets back into relative ones.
      pc_ += static_cast<UInt32>(processed);
      // The last few bytes of the stream stay as they are, as they were packed.
      converted_ = inputEnded_ ? filled_ : processed;
    }
    *got = done;
    return SZ_OK;
  }

  SRes Finish() override {
    // Every buffered byte must have been handed out before the inner stream's own end is checked.
    if (position_ != filled_) return SZ_ERROR_DATA;
    return input_->Finish();
  }

 private:
  std::unique_ptr<ByteStream> input_;
  std::unique_ptr<Byte[]> buffer_;
  size_t position_ = 0;
  size_t converted_ = 0;
  size_t filled_ = 0;
  bool inputEnded_ = false;
  UInt32 pc_ = 0;
  UInt32 state_ = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
};

// ---- BCJ2: four streams into one ----

class Bcj2Decoder : public ByteStream {
 public:
  // BCJ2 joins four inputs. Main, call and jump are read from other ByteStreams into buffers here,
  // while the range coder's bytes are used in place from a PackStream window. The empty bufs and
  // lims set below make the first Decode ask for each input only when it needs it.
  Bcj2Decoder(std::unique_ptr<ByteStream> main, std::unique_ptr<ByteStream> call,
              std::unique_ptr<ByteStream> jump, std::unique_ptr<PackStream> rangeCoder)
      : rangeCoder_(std::move(rangeCoder)) {
    inputs_[BCJ2_STREAM_MAIN] = std::move(main);
    inputs_[BCJ2_STREAM_CALL] = std::move(call);
    inputs_[BCJ2_STREAM_JUMP] = std::move(jump);
    buffers_[BCJ2_STREAM_MAIN] = NewBytes(kBcj2MainBuffer);
    buffers_[BCJ2_STREAM_CALL] = NewBytes(kBcj2AddressBuffer);
    buffers_[BCJ2_STREAM_JUMP] = NewBytes(kBcj2AddressBuffer);
    Bcj2Dec_Init(&state_);
    for (int i = 0; i < BCJ2_NUM_STREAMS; ++i) {
      // Index 3 is the range coder stream, which has no buffer of its own.
      const Byte* empty = i < 3 ? buffers_[i].get() : nullptr;
      state_.bufs[i] = state_.lims[i] = empty;
    }
  }
  bool Allocated() const {
    return buffers_[0] != nullptr && buffers_[1] != nullptr && buffers_[2] != nullptr;
  }

  SRes Read(Byte* buffer, size_t size, size_t* got) override {
    state_.dest = buffer;
    state_.destLim = buffer + size;
    // Bcj2Dec_Decode runs until the output is full or it needs more of one input, which
    // state_.state then names; that input is refilled and decoding resumes.
    while (state_.dest != state_.destLim) {
      if (Bcj2Dec_Decode(&state_) != SZ_OK) return SZ_ERROR_DATA;
      if (state_.dest == state_.destLim) break;
      // A state that is not a request for one of the inputs cannot be refilled, so it is taken as
      // damage.
      if (state_.state >= BCJ2_NUM_STREAMS) return SZ_ERROR_DATA;
      bool more = false;
      const SRes res = Refill(state_.state, &more);
      if (res != SZ_OK) return res;
      if (!more) break;  // an input ended: the output is short
    }
    *got = static_cast<size_t>(state_.dest - buffer);
    return SZ_OK;
  }

  SRes Finish() override {
    // The end is exact only when every input window is used up, the decoder may stop here and the
    // range coder has no packed byte left. In addition, each of main, call and jump must yield no
    // further byte and pass its own Finish.
    for (int i = 0; i < BCJ2_NUM_STREAMS; ++i) {
      if (state_.bufs[i] != state_.lims[i]) return SZ_ERROR_DATA;
    }
    if (!Bcj2Dec_IsMaybeFinished(&state_)) return SZ_ERROR_DATA;
    rangeCoder_->Skip(rangeGiven_);
    rangeGiven_ = 0;
    if (rangeCoder_->Left() != 0) return SZ_ERROR_DATA;
    for (int i = 0; i < 3; ++i) {
      // Nothing may be left in a stream the converter has finished with.
      Byte extra = 0;
      size_t read = 0;
      const SRes res = inputs_[i]->Read(&extra, 1, &read);
      if (res != SZ_OK) return res;
      if (read != 0) return SZ_ERROR_DATA;
      const SRes finished = inputs_[i]->Finish();
      if (finished != SZ_OK) return finished;
    }
    return SZ_OK;
  }

 private:
  SRes Refill(unsigned stream, bool* more) {
    if (stream == BCJ2_STREAM_RC) {
      // The previous range coder window is skipped before the next Look, so the new window starts
      // after it.
      rangeCoder_->Skip(rangeGiven_);
      rangeGiven_ = 0;
      const Byte* data = nullptr;
      size_t available = 0;
      const SRes res = rangeCoder_->Look(&data, &available);
      if (res != SZ_OK) return res;
      state_.bufs[stream] = data;
      state_.lims[stream] = data + available;
      rangeGiven_ = available;
      *more = available != 0;
      return SZ_OK;
    }
    const size_t capacity = stream == BCJ2_STREAM_MAIN ? kBcj2MainBuffer : kBcj2AddressBuffer;
    Byte* const start = buffers_[stream].get();
    size_t read = 0;
    // The main stream refills up to 256 KiB at a time, call and jump up to 64 KiB; a zero-byte
    // read means that input ended.
    const SRes res = inputs_[stream]->Read(start, capacity, &read);
    if (res != SZ_OK) return res;
    // Addresses come in whole four-byte words.
    if (stream != BCJ2_STREAM_MAIN && (read & 3) != 0) return SZ_ERROR_DATA;
    state_.bufs[stream] = start;
    state_.lims[stream] = start + read;
    *more = read != 0;
    return SZ_OK;
  }

  CBcj2Dec state_;
  std::unique_ptr<ByteStream> inputs_[3];
  std::unique_ptr<Byte[]> buffers_[3];
  std::unique_ptr<PackStream> rangeCoder_;
  size_t rangeGiven_ = 0;
};

// Stores `res` in `result` and returns the decoder only on SZ_OK; on failure the decoder is
// destroyed here.
template <typename Decoder>
std::unique_ptr<ByteStream> Initialised(std::unique_ptr<Decoder> decoder, SRes res, SRes* result) {
  *result = res;
  if (res != SZ_OK) return nullptr;
  return decoder;
}

}  // namespace

// A sequential window of `size` bytes at `offset` of the source, read into one buffer in pieces of
// at most 1 MiB. A 300-byte stream gets a 300-byte buffer, and an empty one gets 1 byte through
// NewBytes.
PackStream::PackStream(const IReadAtSource& source, uint64_t offset, uint64_t size)
    : source_(source),
      offset_(offset),
      left_(size),
      capacity_(static_cast<size_t>(std::min<uint64_t>(size, kPackPiece))) {
  buffer_ = NewBytes(capacity_);
}

SRes PackStream::Look(const Byte** data, size_t* size) {
  // A new piece is read only once the last one is fully consumed. When left_ is 0 and the buffer
  // is spent, Look returns an empty window, which the decoders take as the end of their input.
  if (position_ == filled_ && left_ > 0) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(left_, capacity_));
    // A failed read leaves the offset and the count left unchanged and reports SZ_ERROR_READ.
    if (!source_.ReadAt(offset_, buffer_.get(), count)) return SZ_ERROR_READ;
    offset_ += count;
    left_ -= count;
    position_ = 0;
    filled_ = count;
  }
  *data = buffer_.get() + position_;
  *size = filled_ - position_;
  return SZ_OK;
}

// These are the methods MakeMainDecoder can build straight from packed data; BCJ and BCJ2 are
// filters over other streams and are not among them.
bool IsMainMethod(uint64_t method) {
  switch (method) {
    case kMethodCopy:
    case kMethodLzma:
    case kMethodLzma2:
    case kMethodPpmd:
    case kMethodDeflate:
    case kMethodBzip2:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<ByteStream> MakeMainDecoder(uint64_t method, const Byte* props, size_t propsSize,
                                            uint64_t unpackSize, std::unique_ptr<PackStream> input,
                                            SRes* result) {
  // The PackStream buffer may have failed to allocate; this is reported before any decoder is
  // built.
  if (!input->Allocated()) {
    *result = SZ_ERROR_MEM;
    return nullptr;
  }
  switch (method) {
    case kMethodCopy: {
      // A stored stream is as long packed as unpacked.
      *result = input->Left() == unpackSize ? SZ_OK : SZ_ERROR_DATA;
      if (*result != SZ_OK) return nullptr;
      return std::make_unique<CopyDecoder>(std::move(input));
    }
    case kMethodLzma: {
      auto decoder = std::make_unique<DictionaryDecoder<LzmaTraits>>(unpackSize, std::move(input));
      const SRes res = decoder->Init(props, propsSize);
      return Initialised(std::move(decoder), res, result);
    }
    case kMethodLzma2: {
      auto decoder = std::make_unique<DictionaryDecoder<Lzma2Traits>>(unpackSize, std::move(input));
      const SRes res = decoder->Init(props, propsSize);
      return Initialised(std::move(decoder), res, result);
    }
    case kMethodPpmd: {
      auto decoder = std::make_unique<PpmdDecoder>(unpackSize, std::move(input));
      const SRes res = decoder->Init(props, propsSize);
      return Initialised(std::move(decoder), res, result);
    }
    case kMethodDeflate: {
      auto decoder = std::make_unique<LibraryDecoder<DeflateTraits>>(std::move(input));
      const SRes res = decoder->Init();
      return Initialised(std::move(decoder), res, result);
    }
    case kMethodBzip2: {
      auto decoder = std::make_unique<LibraryDecoder<Bzip2Traits>>(std::move(input));
      const SRes res = decoder->Init();
      return Initialised(std::move(decoder), res, result);
    }
    default:
      *result = SZ_ERROR_UNSUPPORTED;
      return nullptr;
  }
}

// Fails with SZ_ERROR_MEM when the 256 KiB working buffer could not be allocated.
std::unique_ptr<ByteStream> MakeBcjDecoder(std::unique_ptr<ByteStream> input, SRes* result) {
  auto decoder = std::make_unique<BcjDecoder>(std::move(input));
  const SRes res = decoder->Allocated() ? SZ_OK : SZ_ERROR_MEM;
  return Initialised(std::move(decoder), res, result);
}

std::unique_ptr<ByteStream> MakeBcj2Decoder(std::unique_ptr<ByteStream> main,
                                            std::unique_ptr<ByteStream> call,
                                            std::unique_ptr<ByteStream> jump,
                                            std::unique_ptr<PackStream> rangeCoder, SRes* result) {
  // The range coder's PackStream buffer is checked before the decoder takes ownership of all four
  // inputs.
  if (!rangeCoder->Allocated()) {
    *result = SZ_ERROR_MEM;
    return nullptr;
  }
  auto decoder = std::make_unique<Bcj2Decoder>(std::move(main), std::move(call), std::move(jump),
                                               std::move(rangeCoder));
  const SRes res = decoder->Allocated() ? SZ_OK : SZ_ERROR_MEM;
  return Initialised(std::move(decoder), res, result);
}

}  // namespace seven_zip
