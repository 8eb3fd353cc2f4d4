#include "src/net/HttpDecompress.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace {

// 15 window bits plus 32: zlib and gzip headers are both recognised.
constexpr int kAutoHeaderWindowBits = 15 + 32;

// A zlib stream header (deflate, 32K window, no dictionary), fed once after a
// data error in case the body was a bare deflate stream.
const unsigned char kZlibHeader[2] = {0x78, 0x01};

}  // namespace

int Httpgzdecompress(const unsigned char* zdata, size_t nzdata, unsigned char* data, size_t* ndata) {
  z_stream stream{};
  if (inflateInit2(&stream, kAutoHeaderWindowBits) != Z_OK) return -1;

  const size_t capacity = *ndata;
  size_t consumed = 0;
  size_t produced = 0;
  bool failed = false;
  bool ended = false;
  bool retried = false;
  // One byte in and one byte out per call: inflate never reads or writes past
  // a position the loop has checked, whatever the stream claims.
  while (produced < capacity && consumed < nzdata && consumed < kHttpInflateInputLimit) {
    stream.next_in = const_cast<Bytef*>(zdata + consumed);
    stream.avail_in = 1;
    stream.next_out = data + produced;
    stream.avail_out = 1;
    int err = inflate(&stream, Z_NO_FLUSH);
    consumed += 1 - stream.avail_in;
    produced += 1 - stream.avail_out;
    if (err == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (err == Z_OK) continue;
    if (err == Z_DATA_ERROR && !retried) {
      retried = true;
      stream.next_in = const_cast<Bytef*>(kZlibHeader);
      stream.avail_in = sizeof kZlibHeader;
      stream.next_out = data + produced;
      stream.avail_out = 1;
      err = inflate(&stream, Z_NO_FLUSH);
      produced += 1 - stream.avail_out;
      if (err == Z_OK) continue;
    }
    failed = true;
    break;
  }
  // Input that ran out before anything inflated never got past a stream
  // header: a one-byte answer such as "1" is passed on, not emptied.
  if (!ended && produced == 0 && nzdata > 0) failed = true;
  if (!ended && produced < capacity && consumed >= kHttpInflateInputLimit) failed = true;
  if (inflateEnd(&stream) != Z_OK) failed = true;
  if (failed) return -1;
  *ndata = produced;
  return 0;
}

std::string DecompressData(const std::vector<char>& body) {
  std::string result(body.begin(), body.end());
  // Zero-filled, so a short output is NUL-terminated inside the buffer.
  auto buffer = std::make_unique<unsigned char[]>(kHttpInflateBufferSize);
  size_t length = kHttpInflateBufferSize;
  const auto* input = reinterpret_cast<const unsigned char*>(body.data());
  if (Httpgzdecompress(input, body.size(), buffer.get(), &length) == 0) {
    const unsigned char* end = std::find(buffer.get(), buffer.get() + length, 0);
    result.assign(reinterpret_cast<const char*>(buffer.get()), static_cast<size_t>(end - buffer.get()));
  }
  return result;
}
