/*
 * Encodes the rendered stereo mix to MP3 with LAME in one pass, then patches the Info header into
 * place. encode_mp3 sets up the encoder and feeds the interleaved float samples in chunks of 32768
 * frames. It then flushes the encoder and asks LAME for the finished Info frame. That frame
 * overwrites the placeholder frame that follows the ID3v2 tag, whose length id3v2_size reads from
 * the tag header. Any LAME failure ends the process through fail.
 */
#include "encode.hpp"

#include <lame/lame.h>

#include <cstdio>
#include <cstdlib>

namespace glint::music {
namespace {

// Exits the process with status 1 instead of returning, so encode_mp3 never hands back a partial
// stream.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "make_music: %s\n", what);
  std::exit(1);
}

// The size of the ID3v2 tag at the start of the stream, header included.
std::size_t id3v2_size(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 10 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3') return 0;
  // The tag size is stored as four 7-bit bytes: for example, bytes 00 00 02 01 give 2·128 + 1 =
  // 257 body bytes, and 267 with the header.
  const std::size_t body = (std::size_t{bytes[6]} & 0x7f) << 21 |
                           (std::size_t{bytes[7]} & 0x7f) << 14 |
                           (std::size_t{bytes[8]} & 0x7f) << 7 | (std::size_t{bytes[9]} & 0x7f);
  // Header flag bit 0x10 marks a 10-byte footer after the body.
  const bool footer = (bytes[5] & 0x10) != 0;
  return 10 + body + (footer ? 10 : 0);
}

}  // namespace

std::vector<std::uint8_t> encode_mp3(const Stereo& audio) {
  lame_global_flags* gf = lame_init();
  if (gf == nullptr) fail("cannot start LAME");
  lame_set_in_samplerate(gf, sample_rate);
  lame_set_out_samplerate(gf, sample_rate);
  lame_set_num_channels(gf, 2);
  lame_set_mode(gf, JOINT_STEREO);
  lame_set_VBR(gf, vbr_off);
  lame_set_brate(gf, 128);
  lame_set_quality(gf, 2);
  // Without this LAME reserves no Info frame, and lame_get_lametag_frame below would have nothing
  // to fill.
  lame_set_bWriteVbrTag(gf, 1);
  id3tag_init(gf);
  id3tag_v2_only(gf);
  id3tag_set_title(gf, "zubbit's journey");
  id3tag_set_artist(gf, "glintmoor");
  id3tag_set_album(gf, "glintmoor");
  id3tag_set_year(gf, "2026");
  id3tag_set_comment(gf, "the sound track of the production glintmoor, made by tools/make_music");
  if (lame_init_params(gf) < 0) fail("LAME refuses its parameters");

  std::vector<std::uint8_t> out;
  std::vector<unsigned char> buffer(1 << 20);
  constexpr std::size_t chunk = 1 << 15;
  for (std::size_t f = 0; f < audio.frames(); f += chunk) {
    // The last chunk holds whatever frames remain, so it can be shorter than chunk.
    const int n = static_cast<int>(std::min(chunk, audio.frames() - f));
    const int made = lame_encode_buffer_interleaved_ieee_float(
        gf, audio.samples.data() + 2 * f, n, buffer.data(), static_cast<int>(buffer.size()));
    if (made < 0) fail("LAME could not encode");
    out.insert(out.end(), buffer.begin(), buffer.begin() + made);
  }
  // Flushing emits the frames LAME still buffers, including its end padding, before the counts are
  // final.
  const int tail = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
  if (tail < 0) fail("LAME could not finish");
  out.insert(out.end(), buffer.begin(), buffer.begin() + tail);

  // LAME left an empty frame after the tag for the Info header; now that the counts are known,
  // it can be written.
  const std::size_t info_size = lame_get_lametag_frame(gf, buffer.data(), buffer.size());
  // The Info placeholder sits right after the tag, so the tag's size is its offset; with no tag it
  // is 0.
  const std::size_t at = id3v2_size(out);
  if (info_size == 0 || at + info_size > out.size()) fail("LAME gave no Info header");
  std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(info_size),
            out.begin() + static_cast<std::ptrdiff_t>(at));
  // The encoder is closed only after the Info frame has been read, because that frame comes from
  // its counts.
  lame_close(gf);
  return out;
}

}  // namespace glint::music
