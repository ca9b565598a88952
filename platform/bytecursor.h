#pragma once
// Bounded little-endian cursors over byte images. Every reader of outside
// bytes and every builder of a file image goes through these: a read or a
// write that would leave the buffer fails, sets a sticky flag and touches
// nothing outside the buffer.

#include <cstddef>
#include <cstdint>

namespace plat {

class ByteReader {
public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }

  // Moves to an absolute position; a position past the end fails.
  bool Seek(size_t pos);
  bool Skip(size_t n);

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }

  // Copies exactly n bytes (no terminator is looked for or added).
  bool Fixed(char* dst, size_t n);
  // n little-endian 16-bit values, checked once: all of them or none.
  bool U16Array(uint16_t* dst, size_t n);

  // Copies a zero-terminated text into dst[cap]: at most cap-1 bytes are
  // kept and dst is always terminated, while the cursor moves past the
  // file's zero byte. Returns the text's full length in the file. Fails
  // (and leaves dst terminated) when no zero byte lies before the end.
  size_t Text(char* dst, size_t cap);

  // Compares the bytes at the cursor with s (no terminator), without moving.
  bool LooksAt(const char* s, size_t n) const;

private:
  bool Need(size_t n);
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

class ByteWriter {
public:
  ByteWriter(uint8_t* data, size_t capacity) : data_(data), cap_(capacity) {}

  size_t pos() const { return pos_; }
  bool ok() const { return ok_; }

  bool Seek(size_t pos);
  void U8(uint8_t v);
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Bytes(const void* src, size_t n);
  void U16Array(const uint16_t* src, size_t n);
  // Exactly n bytes from src.
  void Fixed(const char* src, size_t n) { Bytes(src, n); }
  // The characters of src[cap] up to its first zero byte (or up to cap when
  // there is none), then one zero byte.
  void Text(const char* src, size_t cap);
  // Overwrites at an absolute position without moving the cursor.
  void PutU32At(size_t at, uint32_t v);

private:
  bool Need(size_t n);
  uint8_t* data_;
  size_t cap_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace plat
