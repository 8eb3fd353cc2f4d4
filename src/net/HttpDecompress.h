#pragma once
// Decoding of HTTP answer bodies for scripts: zlib or gzip streams (the
// header is detected) are inflated into a fixed 40960-byte buffer and cut at
// the first NUL; anything that does not inflate is handed on unchanged. The
// HTTP requests of scripts run it on the transfer worker, off the main thread.
#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kHttpInflateBufferSize = 40960;
// Input read before giving up on a stream that has not filled the buffer:
// far more than any honest stream needs for 40960 bytes, so only padding
// such as endless empty blocks reaches it, and the body is passed on as is.
constexpr size_t kHttpInflateInputLimit = size_t{1} << 20;

// Inflates `nzdata` bytes at `zdata` into `data`, of which `*ndata` bytes may
// be written; on success `*ndata` is the count produced. 0 on success, -1 on
// failure.
int Httpgzdecompress(const unsigned char* zdata, size_t nzdata, unsigned char* data, size_t* ndata);

// The inflated body up to its first NUL byte, or the body itself (every byte)
// when it does not inflate.
std::string DecompressData(const std::vector<char>& body);
