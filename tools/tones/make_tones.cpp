// make_tones <dir>: writes tones.mp3, a short MP3 to test the sound track player with: four
// notes of half a second each (A4, C#5, E5, A5, the right channel a fifth above the left), at
// 44,100 Hz in stereo, 2 s long to the sample. It is a constant bit rate stream of 128 kbit/s
// whose first frame is an "Info" header with the frame count and the encoder delay and padding,
// so that a gapless decoder gives back exactly the 88,200 frames that were encoded. The output
// depends only on this program and the encoder library.
#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr int sample_rate = 44'100;
constexpr int note_frames = sample_rate / 2;
constexpr double notes_hz[] = {440.0, 554.365, 659.255, 880.0};
constexpr int fade_frames = 441;  // 10 ms in and out, so that the notes do not click

// One channel of the tone sequence: each note a sine with a short linear fade at both ends.
std::vector<float> channel(double ratio) {
  std::vector<float> out;
  out.reserve(std::size(notes_hz) * note_frames);
  for (double hz : notes_hz) {
    for (int i = 0; i < note_frames; ++i) {
      const int edge = std::min(i, note_frames - 1 - i);
      const double fade = edge < fade_frames ? double(edge) / fade_frames : 1.0;
      const double phase = 2.0 * std::numbers::pi * hz * ratio * i / sample_rate;
      out.push_back(static_cast<float>(0.3 * fade * std::sin(phase)));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_tones <dir>\n");
    return 2;
  }
  const std::vector<float> left = channel(1.0);
  const std::vector<float> right = channel(1.5);
  const int frames = static_cast<int>(left.size());

  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, sample_rate);
  lame_set_out_samplerate(lame, sample_rate);
  lame_set_num_channels(lame, 2);
  lame_set_mode(lame, JOINT_STEREO);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, 128);
  lame_set_quality(lame, 2);
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) {
    std::fprintf(stderr, "make_tones: the encoder refused its settings\n");
    return 1;
  }

  // Worst case from the encoder's documentation: 1.25 × samples + 7200 bytes.
  std::vector<unsigned char> mp3(static_cast<std::size_t>(1.25 * frames) + 7200);
  int size = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), frames, mp3.data(),
                                           static_cast<int>(mp3.size()));
  if (size < 0) {
    std::fprintf(stderr, "make_tones: encoding failed (%d)\n", size);
    return 1;
  }
  std::vector<unsigned char> tail(7200);
  const int flushed = lame_encode_flush(lame, tail.data(), static_cast<int>(tail.size()));
  if (flushed < 0) {
    std::fprintf(stderr, "make_tones: flushing failed (%d)\n", flushed);
    return 1;
  }
  mp3.resize(static_cast<std::size_t>(size));
  mp3.insert(mp3.end(), tail.begin(), tail.begin() + flushed);

  // The encoder left its first frame empty for the Info header, known only now.
  unsigned char tag[2880];
  const std::size_t tag_size = lame_get_lametag_frame(lame, tag, sizeof tag);
  if (tag_size == 0 || tag_size > sizeof tag || tag_size > mp3.size()) {
    std::fprintf(stderr, "make_tones: no Info header\n");
    return 1;
  }
  std::copy(tag, tag + tag_size, mp3.begin());
  lame_close(lame);

  const std::filesystem::path path = std::filesystem::path(argv[1]) / "tones.mp3";
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
  if (!file) {
    std::fprintf(stderr, "make_tones: could not write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
