/*
 * Gives the writer a buffer for a table image, in one of two forms. The stream form writes
 * straight into the memory stream's own storage and enciphers the chosen tail in place only at
 * Finish, so Patch can overwrite any earlier offset directly. The file form keeps one heap piece,
 * and Pass enciphers it, writes it and empties it whenever MakeRoom is called at a boundary. Every
 * kWritebackStep bytes written, Pass asks the kernel to start writeback. Patch puts bytes into the
 * held piece, or rewrites them in the file with pwrite once they have gone out.
 */
#include "table/image_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rtl/big_alloc.h"
#include "table/atomic_file.h"

namespace dunor {

namespace {

// How much written image the disk is asked to start on at a time.
constexpr int64_t kWritebackStep = int64_t{8} << 20;

}  // namespace

StreamImageOutput::StreamImageOutput(rtl::TMemoryStream& stream, int64_t expected)
    : stream_(stream), start_(stream.Position()) {
  // One step for the whole image when the stored sizes are current.
  stream.SetSizeUninitialized(start_ + std::max<int64_t>(expected, 0) + 64);
  base = stream.Memory();
  // pos counts from the stream's start, not from start_, so image offsets are stream offsets and
  // passed_ stays 0.
  pos = static_cast<size_t>(start_);
  cap = static_cast<size_t>(stream.Size());
}

int StreamImageOutput::MakeRoom(size_t n, bool) {
  // Grows to what is asked or by half plus 4096, whichever is larger; the boundary flag is
  // ignored, and base is reread because the memory may have moved.
  stream_.SetSizeUninitialized(static_cast<int64_t>(std::max(pos + n, cap + cap / 2 + 4096)));
  base = stream_.Memory();
  cap = static_cast<size_t>(stream_.Size());
  return 0;
}

void StreamImageOutput::Encipher(int64_t from, std::string_view key) {
  encipherFrom_ = from;
  key_ = key;
}

int StreamImageOutput::Finish() {
  // Trims the unused reserve so the stream ends at the image's end.
  stream_.SetSizeUninitialized(static_cast<int64_t>(pos));
  stream_.SetPosition(static_cast<int64_t>(pos));
  // Nothing is enciphered when Encipher was never called (encipherFrom_ is -1) or its offset is at
  // or past the end.
  if (encipherFrom_ >= 0 && static_cast<size_t>(encipherFrom_) < pos) {
    TSapphire& cipher = SessionCipher();
    cipher.SetKey(key_);
    cipher.EncryptBuffer(stream_.Memory() + encipherFrom_, pos - static_cast<size_t>(encipherFrom_));
  }
  return 0;
}

int StreamImageOutput::Patch(int64_t at, const void* bytes, size_t n) {
  std::memcpy(stream_.Memory() + at, bytes, n);
  return 0;
}

void StreamImageOutput::Abandon() {
  stream_.SetSizeUninitialized(start_);
  stream_.SetPosition(start_);
}

FileImageOutput::FileImageOutput(int fd, size_t piece) : fd_(fd) {
  // The piece is never smaller than 64 bytes.
  allocated_ = std::max<size_t>(piece, 64);
  base = static_cast<uint8_t*>(rtl::BufferAlloc(allocated_));
  cap = allocated_;
}

FileImageOutput::~FileImageOutput() { rtl::BufferFree(base, allocated_); }

void FileImageOutput::Encipher(int64_t from, std::string_view key) {
  encipherFrom_ = from;
  cipher_ = std::make_unique<TSapphire>();
  cipher_->SetKey(key);
}

int FileImageOutput::Pass() {
  if (pos == 0) return 0;
  // Only the part of the piece at or after encipherFrom_ is enciphered; e.g. passed_ 1000, pos
  // 500, from 1200 enciphers piece bytes 200 to 499.
  if (cipher_ && passed_ + static_cast<int64_t>(pos) > encipherFrom_) {
    const size_t from = static_cast<size_t>(std::max<int64_t>(encipherFrom_ - passed_, 0));
    cipher_->EncryptBuffer(base + from, pos - from);
  }
  if (int err = WriteAll(fd_, {reinterpret_cast<const char*>(base), pos})) return err;
  passed_ += static_cast<int64_t>(pos);
  pos = 0;
  // The disk starts on what was written while the next pieces are built;
  // the flush at the end then waits for little more than the last of them.
  if (passed_ - started_ >= kWritebackStep) {
    ::sync_file_range(fd_, started_, passed_ - started_, SYNC_FILE_RANGE_WRITE);
    // Each writeback request covers only the range since the previous one.
    started_ = passed_;
  }
  return 0;
}

int FileImageOutput::MakeRoom(size_t n, bool boundary) {
  // At a boundary the held bytes go out first; only a piece still larger than the whole buffer
  // then needs it to grow.
  if (boundary) {
    if (int err = Pass()) return err;
    if (n <= cap) return 0;
  }
  // A piece larger than the buffer, or one that must stay whole.
  const size_t bigger = std::max(pos + n, allocated_ * 2);
  auto* fresh = static_cast<uint8_t*>(rtl::BufferAlloc(bigger));
  std::memcpy(fresh, base, pos);
  rtl::BufferFree(base, allocated_);
  base = fresh;
  allocated_ = bigger;
  cap = bigger;
  return 0;
}

int FileImageOutput::Finish() { return Pass(); }

int FileImageOutput::Patch(int64_t at, const void* bytes, size_t n) {
  // Bytes still in the piece are overwritten in memory and go out with it; e.g. passed_ 4096 and
  // at 4100 write at base[4].
  if (at >= passed_) {
    std::memcpy(base + (at - passed_), bytes, n);
    return 0;
  }
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (n > 0) {
    // Bytes already written are rewritten in place, looping over short writes and retrying on
    // EINTR; a write of zero bytes is reported as EIO.
    const ssize_t done = ::pwrite(fd_, p, n, static_cast<off_t>(at));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return done < 0 ? errno : EIO;
    p += done;
    at += done;
    n -= static_cast<size_t>(done);
  }
  return 0;
}

}  // namespace dunor
