#pragma once
// Pictures read from files: the splash bitmap, the report logo.

#include <QImage>
#include <string>

namespace plat {

// Reads a BMP, or any other format Qt reads, from path (UTF-8). A missing,
// unreadable or damaged file gives a null image; the caller decides whether
// that is worth a word to the user. The format is taken from the contents,
// not the name.
QImage LoadImageFile(const std::string& path);

}  // namespace plat

namespace plat {

// Reads a Windows bitmap file (any depth, uncompressed, bit fields or RLE)
// from path (UTF-8) as an RGB32 image. Anything else, a header that does
// not hold together or pixel data cut short, gives a null image: the file
// is checked against its own header before a pixel is decoded.
QImage LoadBmpFile(const std::string& path);

}  // namespace plat
