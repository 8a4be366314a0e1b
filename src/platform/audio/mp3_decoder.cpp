#include "platform/audio/mp3_decoder.hpp"

#include <mpg123.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace glint::sound {
namespace {

mpg123_ssize_t read_memory(void* handle, void* buffer, std::size_t size) {
  auto& memory = *static_cast<Mp3Decoder::Memory*>(handle);
  const std::size_t count = std::min(size, memory.bytes.size() - memory.offset);
  // An empty span may have no data pointer at all, which memcpy must not be given.
  if (count > 0) std::memcpy(buffer, memory.bytes.data() + memory.offset, count);
  memory.offset += count;
  return static_cast<mpg123_ssize_t>(count);
}

off_t seek_memory(void* handle, off_t offset, int whence) {
  auto& memory = *static_cast<Mp3Decoder::Memory*>(handle);
  const auto size = static_cast<off_t>(memory.bytes.size());
  off_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<off_t>(memory.offset);
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  if (offset < -base || offset > size - base) {
    errno = EINVAL;
    return -1;
  }
  memory.offset = static_cast<std::size_t>(base + offset);
  return base + offset;
}

std::string failure(mpg123_handle* handle, std::string_view step) {
  return std::string(step) + ": " + mpg123_strerror(handle);
}

}  // namespace

Result<std::unique_ptr<Mp3Decoder>, std::string> Mp3Decoder::open(
    std::span<const std::uint8_t> bytes) {
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) {
    return Err(std::string("cannot create an MP3 decoder: ") + mpg123_plain_strerror(error));
  }
  std::unique_ptr<Mp3Decoder> decoder(new Mp3Decoder());
  decoder->handle_ = handle;
  decoder->memory_ = std::make_unique<Memory>(Memory{bytes, 0});

  // No messages on standard error; failures come back as values. Only float output, at the
  // stream's own rate and channel count.
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  std::size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (std::size_t i = 0; i < rate_count; ++i) {
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }

  if (mpg123_replace_reader_handle(handle, read_memory, seek_memory, nullptr) != MPG123_OK) {
    return Err(failure(handle, "cannot read from memory"));
  }
  if (mpg123_open_handle(handle, decoder->memory_.get()) != MPG123_OK) {
    return Err(failure(handle, "cannot open the stream"));
  }
  mpg123_set_filesize(handle, static_cast<off_t>(bytes.size()));

  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
    return Err(failure(handle, "no MPEG audio stream"));
  }
  if (encoding != MPG123_ENC_FLOAT_32 || rate <= 0 || channels <= 0) {
    return Err(std::string("no MPEG audio stream: the decoder offers no float output for it"));
  }
  // The format stays that of the first frame for the whole stream.
  mpg123_format_none(handle);
  mpg123_format(handle, rate, channels, encoding);
  decoder->format_ =
      StreamFormat{static_cast<std::uint32_t>(rate), static_cast<std::uint32_t>(channels)};

  // Walking the frame headers gives the exact length also without an "Info" header; it reads
  // the headers only and comes back to where decoding starts.
  if (mpg123_scan(handle) != MPG123_OK) {
    spdlog::warn("MP3 stream: {}", failure(handle, "cannot scan the frames"));
  }
  const off_t frames = mpg123_length(handle);
  if (frames >= 0) decoder->total_frames_ = static_cast<std::uint64_t>(frames);
  return decoder;
}

Mp3Decoder::~Mp3Decoder() {
  if (handle_ != nullptr) mpg123_delete(handle_);
}

std::size_t Mp3Decoder::read(std::span<float> out) {
  const std::size_t frame = format_.channels;
  const std::size_t wanted = out.size() / frame * frame;
  std::size_t filled = 0;
  while (!ended_ && filled < wanted) {
    std::size_t done = 0;
    const int status =
        mpg123_read(handle_, out.data() + filled, (wanted - filled) * sizeof(float), &done);
    filled += done / sizeof(float);
    if (status == MPG123_DONE) {
      ended_ = true;
    } else if (status == MPG123_ERR) {
      // A stream that breaks off ends here; what was decoded so far plays.
      spdlog::warn("MP3 stream ends early: {}", mpg123_strerror(handle_));
      ended_ = true;
    } else if (done == 0 && status != MPG123_NEW_FORMAT) {
      // No progress and no reason to expect any.
      spdlog::warn("MP3 stream ends early: {}", mpg123_plain_strerror(status));
      ended_ = true;
    }
  }
  return filled;
}

std::optional<Duration> Mp3Decoder::total_duration() const {
  if (!total_frames_) return std::nullopt;
  return duration_of_frames(*total_frames_, format_.sample_rate);
}

}  // namespace glint::sound
