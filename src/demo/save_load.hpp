#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.hpp"
#include "demo/demo_message.hpp"
#include "nodes/script/animated_graph.hpp"
#include "platform/ui/task.hpp"

namespace glint::demo {

// The file that holds the author's work, resolved against the working directory at the moment
// of each save or load.
inline constexpr std::string_view save_file_name = "save.ron";
// A "save.ron" larger than this is refused before it is read: a script of the production is a
// few hundred kilobytes.
inline constexpr std::size_t max_save_file_size = std::size_t{256} * 1024 * 1024;
// A save's temporary file that no running process owns and that nothing has written to for this
// long was left by a save that was killed; the next save removes it.
inline constexpr std::chrono::seconds abandoned_temporary_age{60};

// Errors of loading that are not the system's: the bytes are not UTF-8 text, or the text is not
// a script the editor can use (it does not read, or breaks what the editor relies on).
enum class LoadErrc { invalid_data = 1, other = 2 };
const std::error_category& load_category();
std::error_code make_error_code(LoadErrc e);

// Why a save or a load failed: the system's error of the file operation, or one of LoadErrc;
// `text` is what is reported.
struct IoError {
  std::error_code code;
  std::string text;
};

// The place of a save in the order in which saves were asked for.
struct SaveTicket {
  std::uint64_t serial = 0;
};
// The ticket of a save asked for now, after every save asked for before. It never waits, not even
// for a save in progress.
SaveTicket next_save_ticket();

// Writes the script text to "save.ron", replacing the whole file or creating it. The text goes
// to a new file beside it first, which is flushed to the disk and then renamed over "save.ron":
// an interrupted or failed save leaves the old file as it was, and removes what it wrote; the
// temporaries of saves that were killed are removed by the next save (a folder that cannot be
// read for that fails no save). The new file has the permissions of the one it replaces; where
// they cannot be given to it, the save fails and the old file stays. Where "save.ron" is a
// link, the file it leads to is written (and created if it is not there), and the link stays; a
// link loop, or a save.ron that is not a regular file (a folder, a named pipe, a device), is an
// error and left as it is. A text larger than a load reads (max_save_file_size) is not
// written: an error, and the old file stays. Saves may run side by side: the file ends up holding
// the text of the save asked for last (of those that succeed), whichever finishes first; a save
// whose file a later one has already put its text into succeeds without replacing it (where
// "save.ron" was made to lead elsewhere between two saves, each writes the file it found). Blocks;
// it runs on the executor's blocking workers.
Result<Ok, IoError> save_animation_file(std::string_view text);
// The same, for a save asked for when its ticket was taken.
Result<Ok, IoError> save_animation_file(std::string_view text, SaveTicket ticket);

// Reads "save.ron" as UTF-8 text and parses it; a file over max_save_file_size, and a save.ron
// that is not a regular file (a named pipe, a device, a socket, a folder, which could hold the
// read for ever), are refused with kind LoadErrc::other before they are read. A script that does
// not read, or that the editor could not show (an output that is not an `Output` node visible from
// tick 0 on, a node whose field timelines do not match its kind's input sockets, a link to a socket
// its target does not have), is refused with kind LoadErrc::other. Blocks; it runs on the
// executor's blocking workers.
Result<AnimatedGraph, IoError> load_animation_file();

// Success is `Saved`. A failure prints "Save error: " and the error's text and is `SaveFailed`
// with that text.
DemoMessage on_save_result(Result<Ok, IoError> result);
// A script is `Loaded`, owning it. A failure prints "Load error: " and the error's text and is
// `LoadFailed`.
DemoMessage on_load_result(Result<AnimatedGraph, IoError> result);

// The save task: writes the script's text (write_animation) and saves it on a blocking worker, and
// delivers on_save_result's message. The script is the task's own copy: the GUI thread pays only
// for the copy. What the work throws is its error, of kind LoadErrc::other with the exception's
// text. It takes its place among the saves when it is made; the end of the program waits for it.
ui::Task<DemoMessage> save_task(AnimatedGraph script);
// The same for a text already written.
ui::Task<DemoMessage> save_task(std::string text);
// The load task: reads the script on a blocking worker and delivers on_load_result's message.
// What the work throws is its error, of kind LoadErrc::other with the exception's text. The end
// of the program does not wait for a load: one that it lets go of (its read returns after the end
// began) stops there, parsing, printing and delivering nothing.
ui::Task<DemoMessage> load_task();

}  // namespace glint::demo

template <>
struct std::is_error_code_enum<glint::demo::LoadErrc> : std::true_type {};
