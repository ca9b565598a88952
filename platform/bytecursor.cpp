/*
 * Implements bounded little-endian reading and writing over byte buffers the caller provides. Each
 * ByteReader and ByteWriter keeps a position and an ok flag, and every access first checks that
 * its bytes fit, usually through Need. Once any check fails the flag stays false. After that,
 * reads return zero, false or an empty text, and writes leave the buffer untouched, so a caller
 * can run a whole sequence and test ok() once at the end.
 */
#include "platform/bytecursor.h"

#include <cstdint>
#include <cstring>

namespace plat {

bool ByteReader::Need(size_t n) {
  // pos_ > size_ is tested first so that size_ - pos_ cannot wrap. Comparing n with the room left,
  // instead of pos_ + n with size_, means a huge n cannot overflow the sum and pass.
  if (!ok_ || pos_ > size_ || n > size_ - pos_) {
    ok_ = false;
    return false;
  }
  return true;
}

bool ByteReader::Seek(size_t pos) {
  if (pos > size_) {
    ok_ = false;
    return false;
  }
  pos_ = pos;
  // The position moves, but a reader that has already failed still reports failure.
  return ok_;
}

bool ByteReader::Skip(size_t n) {
  if (!Need(n)) return false;
  pos_ += n;
  return true;
}

uint8_t ByteReader::U8() {
  if (!Need(1)) return 0;
  return data_[pos_++];
}

uint16_t ByteReader::U16() {
  if (!Need(2)) return 0;
  // Low byte first: the bytes 0x34 0x12 give 0x1234.
  uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

uint32_t ByteReader::U32() {
  if (!Need(4)) return 0;
  uint32_t v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
               (static_cast<uint32_t>(data_[pos_ + 2]) << 16) | (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
  pos_ += 4;
  return v;
}

bool ByteReader::Fixed(char* dst, size_t n) {
  if (!Need(n)) return false;
  std::memcpy(dst, data_ + pos_, n);
  pos_ += n;
  return true;
}

bool ByteReader::U16Array(uint16_t* dst, size_t n) {
  // With n above SIZE_MAX / 2, 2 * n would wrap to a small count and pass Need. Either the whole
  // array is read or nothing is.
  if (n > SIZE_MAX / 2 || !Need(2 * n)) {
    ok_ = false;
    return false;
  }
  const uint8_t* p = data_ + pos_;
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  pos_ += 2 * n;
  return true;
}

size_t ByteReader::Text(char* dst, size_t cap) {
  if (cap > 0) dst[0] = '\0';
  // A cursor at the end has no room even for the terminating zero.
  if (!ok_ || pos_ >= size_) {
    ok_ = false;
    return 0;
  }
  const void* z = std::memchr(data_ + pos_, 0, size_ - pos_);
  if (z == nullptr) {
    ok_ = false;
    return 0;
  }
  size_t len = static_cast<size_t>(static_cast<const uint8_t*>(z) - (data_ + pos_));
  if (cap > 0) {
    // With cap 4 and the text "hello", keep is 3, so dst holds "hel". The result is 5 and the
    // cursor advances by 6.
    size_t keep = len < cap - 1 ? len : cap - 1;
    std::memcpy(dst, data_ + pos_, keep);
    dst[keep] = '\0';
  }
  // The extra 1 skips the file's zero byte.
  pos_ += len + 1;
  return len;
}

bool ByteReader::LooksAt(const char* s, size_t n) const {
  // This is a const test, so a mismatch or a short buffer does not clear ok_.
  if (!ok_ || pos_ > size_ || n > size_ - pos_) return false;
  return std::memcmp(data_ + pos_, s, n) == 0;
}

bool ByteWriter::Need(size_t n) {
  if (!ok_ || pos_ > cap_ || n > cap_ - pos_) {
    ok_ = false;
    return false;
  }
  return true;
}

bool ByteWriter::Seek(size_t pos) {
  if (pos > cap_) {
    ok_ = false;
    return false;
  }
  pos_ = pos;
  return ok_;
}

void ByteWriter::U8(uint8_t v) {
  if (!Need(1)) return;
  data_[pos_++] = v;
}

void ByteWriter::U16(uint16_t v) {
  if (!Need(2)) return;
  data_[pos_++] = static_cast<uint8_t>(v);
  data_[pos_++] = static_cast<uint8_t>(v >> 8);
}

void ByteWriter::U32(uint32_t v) {
  if (!Need(4)) return;
  for (int i = 0; i < 4; ++i) data_[pos_++] = static_cast<uint8_t>(v >> (8 * i));
}

void ByteWriter::Bytes(const void* src, size_t n) {
  if (!Need(n)) return;
  std::memcpy(data_ + pos_, src, n);
  pos_ += n;
}

void ByteWriter::U16Array(const uint16_t* src, size_t n) {
  if (n > SIZE_MAX / 2 || !Need(2 * n)) {
    ok_ = false;
    return;
  }
  uint8_t* p = data_ + pos_;
  for (size_t i = 0; i < n; ++i) {
    p[2 * i] = static_cast<uint8_t>(src[i]);
    p[2 * i + 1] = static_cast<uint8_t>(src[i] >> 8);
  }
  pos_ += 2 * n;
}

void ByteWriter::Text(const char* src, size_t cap) {
  const void* z = std::memchr(src, 0, cap);
  // When src has no zero within cap, all cap bytes are written and a zero is added after them.
  size_t len = z ? static_cast<size_t>(static_cast<const char*>(z) - src) : cap;
  // The extra byte is the terminator, so nothing is written unless the text and its zero both fit.
  if (!Need(len + 1)) return;
  std::memcpy(data_ + pos_, src, len);
  pos_ += len;
  data_[pos_++] = 0;
}

void ByteWriter::PutU32At(size_t at, uint32_t v) {
  // at > cap_ is tested first so that cap_ - at cannot wrap.
  if (!ok_ || at > cap_ || cap_ - at < 4) {
    ok_ = false;
    return;
  }
  for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace plat
