#pragma once
// Inflating in the tests of the packers.

#include <zlib.h>

#include <string>
#include <vector>

namespace quorva::druckhelfer::test {

// Inflates a whole stream, a zlib stream or with `roh` raw deflate; a note in `fehler` when it
// is not one whole stream.
inline std::string entpacken(const std::string& strom, std::string& fehler, bool roh = false) {
  z_stream z{};
  if (roh) {
    inflateInit2(&z, -15);
  } else {
    inflateInit(&z);
  }
  std::string aus;
  std::vector<unsigned char> puffer(1 << 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strom.data()));
  z.avail_in = static_cast<uInt>(strom.size());
  int c = Z_OK;
  while (c == Z_OK) {
    z.next_out = puffer.data();
    z.avail_out = static_cast<uInt>(puffer.size());
    c = inflate(&z, Z_NO_FLUSH);
    aus.append(reinterpret_cast<const char*>(puffer.data()), puffer.size() - z.avail_out);
  }
  if (c != Z_STREAM_END) fehler = "inflate: " + std::to_string(c);
  if (z.avail_in != 0) fehler += " bytes after the stream: " + std::to_string(z.avail_in);
  inflateEnd(&z);
  return aus;
}

}  // namespace quorva::druckhelfer::test
