// Where the writer puts a table image: into a memory stream, whole, or
// into a file a piece at a time, each piece written while the next one is
// built, so that a save costs little more than the disk's own time. The
// protected form is enciphered as the pieces go out.
//
//   FileImageOutput out(fd);
//   if (int err = out.Room(n, true)) ...;   // may write out what it holds first
//   std::memcpy(out.base + out.pos, bytes, n);
//   out.pos += n;
//   ...
//   out.Finish();                            // the rest, then the counts
//   out.Patch(countAt, &count, 4);
//
// The writer fills `base` from `pos`; Offset() is the image offset of
// base + pos. Room with `boundary` may pass on what is held: a writer
// only allows it where nothing before `pos` will change again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "rtl/memory_stream.h"
#include "table/sapphire.h"

namespace dunor {

class ImageOutput {
 public:
  virtual ~ImageOutput() = default;
  ImageOutput(const ImageOutput&) = delete;
  ImageOutput& operator=(const ImageOutput&) = delete;

  uint8_t* base = nullptr;
  size_t pos = 0;
  size_t cap = 0;
  int64_t Offset() const { return passed_ + static_cast<int64_t>(pos); }

  // Room for `n` more bytes at `pos`. 0, or the errno value of a write
  // that failed.
  int Room(size_t n, bool boundary) { return pos + n <= cap ? 0 : MakeRoom(n, boundary); }
  // Every byte from image offset `from` on is enciphered with the key.
  virtual void Encipher(int64_t from, std::string_view key) = 0;
  // Everything held goes out. 0 or an errno value.
  virtual int Finish() = 0;
  // Puts `n` bytes at image offset `at` (before any enciphered byte),
  // wherever they are by now. 0 or an errno value.
  virtual int Patch(int64_t at, const void* bytes, size_t n) = 0;

 protected:
  ImageOutput() = default;
  virtual int MakeRoom(size_t n, bool boundary) = 0;
  int64_t passed_ = 0;  // image bytes gone out before base[0]
};

// The image in a stream from its position on; Finish leaves the stream's
// size and position at the image's end. Offsets count from the stream's
// start. Growing the stream never fails short of memory (std::bad_alloc).
class StreamImageOutput final : public ImageOutput {
 public:
  // `expected`: the image's likely size, reserved at once.
  StreamImageOutput(rtl::TMemoryStream& stream, int64_t expected);
  void Encipher(int64_t from, std::string_view key) override;
  int Finish() override;
  int Patch(int64_t at, const void* bytes, size_t n) override;
  // Takes back everything written: the stream is as it was.
  void Abandon();

 private:
  int MakeRoom(size_t n, bool boundary) override;
  rtl::TMemoryStream& stream_;
  int64_t start_;
  int64_t encipherFrom_ = -1;
  std::string key_;
};

// The image in the file open on `fd`, from offset 0, written a piece of
// `piece` bytes at a time (a small image needs a piece no larger than
// itself); the disk is asked to start on each few megabytes as they are
// written, so that the flush at the end has little left to do.
class FileImageOutput final : public ImageOutput {
 public:
  explicit FileImageOutput(int fd, size_t piece = size_t{1} << 20);
  ~FileImageOutput() override;
  void Encipher(int64_t from, std::string_view key) override;
  int Finish() override;
  int Patch(int64_t at, const void* bytes, size_t n) override;

 private:
  int MakeRoom(size_t n, bool boundary) override;
  // Writes out base[0, pos).
  int Pass();

  int fd_;
  size_t allocated_ = 0;
  int64_t started_ = 0;  // the file offset up to which writeback was asked for
  int64_t encipherFrom_ = -1;
  std::unique_ptr<TSapphire> cipher_;
};

}  // namespace dunor
