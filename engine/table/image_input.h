// Where the reader takes a table image from: a whole image held in a memory
// stream, or a file read a piece at a time into a window that moves along
// it, so that a file and the table read from it are never in memory whole at
// the same time. The protected form is deciphered as its bytes arrive.
//
//   FileImageInput in(fd);
//   while (in.Need(4)) { ... in.pos[0..3] ...; in.pos += 4; }
//   if (in.IoError()) ... reading the file failed (errno value)
//
// The bytes between `pos` and `end` are the image's next bytes; a reader
// advances `pos` over what it has taken. Need moves the window along; the
// bytes before `pos` are gone once it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "rtl/memory_stream.h"
#include "table/sapphire.h"

namespace dunor {

class ImageInput {
 public:
  virtual ~ImageInput() = default;
  ImageInput(const ImageInput&) = delete;
  ImageInput& operator=(const ImageInput&) = delete;

  const uint8_t* pos = nullptr;
  const uint8_t* end = nullptr;
  size_t Available() const { return static_cast<size_t>(end - pos); }

  // True when at least `n` bytes follow `pos`, after reading more if need
  // be. False when the image holds fewer: then every byte it has left is
  // between `pos` and `end` (unless reading failed: IoError).
  bool Need(size_t n) { return Available() >= n || More(n); }
  // True when every byte of the image is at hand.
  virtual bool AtEnd() const = 0;
  // At most how many bytes the image has left from `pos`, as far as can be
  // known before reading them.
  virtual int64_t BytesLeft() const = 0;
  // Every byte from `pos` on, now and as it arrives, is deciphered with the
  // key.
  virtual void Decipher(std::string_view key) = 0;
  // The errno value of a read of the file that failed; 0 when none did.
  int IoError() const { return ioError_; }

 protected:
  ImageInput() = default;
  virtual bool More(size_t n) = 0;
  int ioError_ = 0;
};

// The image in a stream, from its position to its end. Deciphering works in
// place, on the stream's own bytes; Finish puts the stream's position after
// what was read.
class StreamImageInput final : public ImageInput {
 public:
  explicit StreamImageInput(rtl::TMemoryStream& stream);
  bool AtEnd() const override { return true; }
  int64_t BytesLeft() const override { return static_cast<int64_t>(Available()); }
  void Decipher(std::string_view key) override;
  void Finish();

 private:
  bool More(size_t) override { return false; }
  rtl::TMemoryStream& stream_;
};

// The image in the file open on `fd`, from its current offset to its end,
// read a window at a time. The window grows only for a single piece larger
// than it (a long BLOB).
class FileImageInput final : public ImageInput {
 public:
  FileImageInput(int fd, size_t window);
  ~FileImageInput() override;
  bool AtEnd() const override { return ended_; }
  int64_t BytesLeft() const override { return static_cast<int64_t>(Available()) + (ended_ ? 0 : unread_); }
  void Decipher(std::string_view key) override;

 private:
  bool More(size_t n) override;

  int fd_;
  size_t step_;
  uint8_t* buffer_ = nullptr;
  size_t capacity_ = 0;
  bool ended_ = false;
  int64_t unread_ = 0;  // of the file's size when opened
  std::unique_ptr<TSapphire> cipher_;
};

}  // namespace dunor
