#pragma once

#include <memory>

#include "core/duration.hpp"
#include "platform/audio/source.hpp"

namespace glint::audio {

// What the sound track needs of a player: a queue of sources played one after the other, a pause
// flag and the playback position. The program plays through the default output device
// (DevicePlayer); tests use a player whose position they set.
class Player {
 public:
  virtual ~Player() = default;

  // Queues a source behind those still queued.
  virtual void append(std::unique_ptr<sound::Source> source) = 0;
  virtual void pause() = 0;
  virtual void play() = 0;
  virtual bool is_paused() const = 0;
  // Nothing is queued: the last source has played to its end (or none was ever appended).
  virtual bool empty() const = 0;
  // The playback position within the current source.
  virtual Duration position() const = 0;
};

}  // namespace glint::audio
