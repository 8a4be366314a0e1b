#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/result.hpp"
#include "platform/audio/source.hpp"

struct mpg123_handle_struct;

namespace glint::sound {

// An MP3 stream decoded from bytes in memory, a buffer at a time as it is read: opening it reads
// the stream's headers and walks its frame headers for the exact length, but decodes no audio.
// The bytes are not copied and must outlive the decoder.
class Mp3Decoder final : public Source {
 public:
  // Fails when the bytes hold no MPEG audio stream that the decoder can play.
  static Result<std::unique_ptr<Mp3Decoder>, std::string> open(std::span<const std::uint8_t> bytes);

  ~Mp3Decoder() override;
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  StreamFormat format() const override { return format_; }
  std::size_t read(std::span<float> out) override;
  // From the stream's "Info" header or the walk over its frames, less the encoder's delay and
  // padding when the stream records them.
  std::optional<Duration> total_duration() const override;
  std::optional<std::uint64_t> total_frames() const { return total_frames_; }

  // Where a memory stream is read from; public only for the decoder's input callbacks.
  struct Memory {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
  };

 private:
  Mp3Decoder() = default;

  mpg123_handle_struct* handle_ = nullptr;
  std::unique_ptr<Memory> memory_;  // at a fixed address: the decoder holds a pointer to it
  StreamFormat format_;
  std::optional<std::uint64_t> total_frames_;
  bool ended_ = false;
};

}  // namespace glint::sound
