/*
 * Decodes MP3 bytes held in memory with libmpg123 by handing it read and seek callbacks over a
 * span with a cursor. open_memory sets up a gapless handle that only accepts 32-bit float output
 * at three rates. mp3_length and decode_mp3 each build their own Memory and handle, and close and
 * delete the handle before returning.
 */
#include "decode_mp3.hpp"

#include <mpg123.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace glint::tools {
namespace {

// The cursor shared by both callbacks. The seek checks keep offset within 0..bytes.size().
struct Memory {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
};

mpg123_ssize_t read_memory(void* handle, void* buffer, std::size_t size) {
  auto& m = *static_cast<Memory*>(handle);
  // At the end of the bytes the count is 0, which the reader returns as end of stream.
  const std::size_t count = std::min(size, m.bytes.size() - m.offset);
  std::memcpy(buffer, m.bytes.data() + m.offset, count);
  m.offset += count;
  return static_cast<mpg123_ssize_t>(count);
}

off_t seek_memory(void* handle, off_t offset, int whence) {
  auto& m = *static_cast<Memory*>(handle);
  const auto size = static_cast<off_t>(m.bytes.size());
  const off_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<off_t>(m.offset)
                                          : size;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
    errno = EINVAL;
    return -1;
  }
  // Rejects targets before the start or past the end. For example, with a size of 100 and SEEK_CUR
  // at 40, offset must lie in -40..60.
  if (offset < -base || offset > size - base) {
    errno = EINVAL;
    return -1;
  }
  m.offset = static_cast<std::size_t>(base + offset);
  return base + offset;
}

// A decoder over the bytes, giving floats gaplessly; null with the reason when it cannot start.
mpg123_handle* open_memory(Memory& memory, std::string& error) {
  int code = MPG123_OK;
  mpg123_handle* h = mpg123_new(nullptr, &code);
  if (h == nullptr) {
    error = mpg123_plain_strerror(code);
    return nullptr;
  }
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
  // With every format cleared first, only the float formats added below are accepted, so
  // decode_mp3 can read its buffer as floats.
  mpg123_format_none(h);
  for (long rate : {32000L, 44100L, 48000L}) {
    mpg123_format(h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }
  if (mpg123_replace_reader_handle(h, read_memory, seek_memory, nullptr) != MPG123_OK ||
      mpg123_open_handle(h, &memory) != MPG123_OK) {
    error = mpg123_strerror(h);
    mpg123_delete(h);
    return nullptr;
  }
  return h;
}

}  // namespace

long long mp3_length(std::span<const std::uint8_t> bytes, long* rate) {
  Memory memory{bytes, 0};
  std::string error;
  mpg123_handle* h = open_memory(memory, error);
  if (h == nullptr) return -1;
  long r = 0;
  int channels = 0, encoding = 0;
  const bool known = mpg123_getformat(h, &r, &channels, &encoding) == MPG123_OK;
  const off_t length = known ? mpg123_length(h) : off_t{MPG123_ERR};
  mpg123_close(h);
  mpg123_delete(h);
  // If the format could not be read, r stays 0 and *rate gets 0.
  if (rate != nullptr) *rate = r;
  return length == MPG123_ERR ? -1 : static_cast<long long>(length);
}

DecodedMp3 decode_mp3(std::span<const std::uint8_t> bytes) {
  DecodedMp3 out;
  Memory memory{bytes, 0};
  mpg123_handle* h = open_memory(memory, out.error);
  if (h == nullptr) return out;
  int encoding = 0;
  if (mpg123_getformat(h, &out.rate, &out.channels, &encoding) != MPG123_OK) {
    out.error = mpg123_strerror(h);
  }
  std::vector<unsigned char> buffer(1 << 16);
  while (out.error.empty()) {
    std::size_t done = 0;
    const int r = mpg123_read(h, buffer.data(), buffer.size(), &done);
    const auto* f = reinterpret_cast<const float*>(buffer.data());
    // Samples are kept from every read, including the one that returns MPG123_DONE.
    out.samples.insert(out.samples.end(), f, f + done / sizeof(float));
    if (r == MPG123_DONE) break;
    // A mid-stream change would mix rates or channel counts, so decoding stops here but keeps the
    // samples decoded so far.
    if (r == MPG123_NEW_FORMAT) {
      out.error = "the format changes within the stream";
    } else if (r != MPG123_OK) {
      out.error = mpg123_strerror(h);
    }
  }
  mpg123_close(h);
  mpg123_delete(h);
  return out;
}

}  // namespace glint::tools
