#pragma once
// SETUP.FD images for tests: zero bytes except the positions the program reads. The
// positions are written out here rather than taken from nodelist/format/setup_file.h: the
// reader and the compiler share that table, so only numbers of the tests' own would show a
// wrong one.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/byte_writer.h"

namespace setup_image {

struct Values {
  std::uint32_t stamp = 0x94053100;
  std::string systemPath = "C:\\FD\\";
  std::string semaphorePath;
  std::string nodelistPath = "C:\\FD\\NODELIST\\";
  std::uint16_t zone = 2, net = 280, node = 100, point = 0;
  std::uint8_t interval = 5;
  std::size_t size = 14699;
};

// Copies no terminator; the zero bytes already in the image end the text. It must fit between at
// and the end of the image.
inline void putText(std::vector<std::uint8_t>& image, std::size_t at, const std::string& text) {
  std::memcpy(image.data() + at, text.data(), text.size());
}

inline std::vector<std::uint8_t> make(const Values& v) {
  std::vector<std::uint8_t> image(14699, 0);
  // Eleven different values, so that a colour table read from a shifted position shows.
  for (std::size_t i = 0; i < 11; ++i) image[3480 + i] = static_cast<std::uint8_t>(0x10 + i);
  putText(image, 9406, v.systemPath);
  putText(image, 9619, v.semaphorePath);
  putText(image, 9903, v.nodelistPath);
  platform::writeLe16(image, 9976, v.zone);
  platform::writeLe16(image, 9978, v.net);
  platform::writeLe16(image, 9980, v.node);
  platform::writeLe16(image, 9982, v.point);
  image[11459] = v.interval;
  // Low half first: 0x94053100 is stored as 0x3100 and then 0x9405.
  platform::writeLe16(image, 11539, static_cast<std::uint16_t>(v.stamp & 0xFFFF));
  platform::writeLe16(image, 11541, static_cast<std::uint16_t>(v.stamp >> 16));
  // Comes last because the fields above need the full length, while a test may ask for a shorter
  // or longer file.
  image.resize(v.size, 0);
  return image;
}

inline void write(const std::filesystem::path& file, const Values& v) {
  const std::vector<std::uint8_t> image = make(v);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
}

}  // namespace setup_image
