#include "demo/save_load.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/utf8.hpp"
#include "demo/console.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/script/script_reader.hpp"
#include "nodes/script/script_writer.hpp"
#include "platform/ui/executor.hpp"

namespace glint::demo {
namespace {

class LoadCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "load"; }
  std::string message(int e) const override {
    switch (static_cast<LoadErrc>(e)) {
      case LoadErrc::invalid_data:
        return "invalid data";
      case LoadErrc::other:
        return "other error";
    }
    return "unknown error";
  }
};

IoError system_error(int error) {
  const std::error_code code(error, std::system_category());
  return IoError{code, code.message()};
}

// Closes the descriptor it holds when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes it now and says whether the system reported the data written.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// What a file that is not a regular one is, for messages.
std::string_view kind_of_file(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// "save.ron is a named pipe, not a regular file", or, where save.ron is a link that leads to
// such a file, "save.ron leads to /dev/null, a character device, not a regular file".
IoError not_a_regular_file(const std::filesystem::path& path, mode_t mode) {
  std::string text(save_file_name);
  if (path != std::filesystem::path(save_file_name))
    text += " leads to " + path.string() + ",";
  else
    text += " is";
  text += " " + std::string(kind_of_file(mode)) + ", not a regular file";
  return IoError{LoadErrc::other, std::move(text)};
}

// At most this many links are followed from "save.ron", as the system does for a path.
constexpr int max_links_followed = 40;

// Where a save goes: "save.ron", or the file that it leads to through one link or several (also
// one that is not there yet, which the save creates), so that a linked save file stays a link.
// A link loop, and a file that is not a regular one (a folder, a named pipe, a device), are
// refused, and left as they are.
Result<std::filesystem::path, IoError> save_destination() {
  std::filesystem::path path(save_file_name);
  for (int followed = 0; followed <= max_links_followed; ++followed) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) return path;
      return Err(system_error(errno));
    }
    if (S_ISREG(status.st_mode)) return path;
    if (!S_ISLNK(status.st_mode)) return Err(not_a_regular_file(path, status.st_mode));
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return Err(system_error(error.value()));
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return Err(system_error(ELOOP));
}

// The order in which saves were asked for: taking a place never waits for a save in progress.
std::atomic<std::uint64_t> saves_asked_for{0};

// A file that saves replace: the device and number of its folder, and its name there.
using Destination = std::tuple<dev_t, ino_t, std::string>;
// For each file that saves have replaced, the latest of them: an earlier save that finishes after
// a later one to the same file leaves the later one's text in place. Held across the rename.
std::mutex save_order_mutex;
std::map<Destination, std::uint64_t> latest_save_in_place;

std::filesystem::path folder_of(const std::filesystem::path& target) {
  return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// The longest file name that `folder` takes.
std::size_t name_limit(const std::filesystem::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// What the names of the temporaries of saves to `target` begin with: "." + its name + ".", the
// name cut (where a UTF-8 character begins) so that the whole temporary's name, with the longest
// process id and count, stays within the folder's limit.
std::string temporary_prefix(const std::filesystem::path& target, std::size_t limit) {
  // The dots around the name and the count, ten digits each for the process and the count, and
  // ".tmp".
  constexpr std::size_t rest = 3 + 10 + 10 + 4;
  std::string name = target.filename().string();
  const std::size_t room = limit > rest ? limit - rest : 0;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + ".";
}

// The name of a save's temporary file: the prefix, then "<pid>.<n>.tmp".
std::string temporary_name(std::string_view prefix, long pid, unsigned serial) {
  return std::string(prefix) + std::to_string(pid) + "." + std::to_string(serial) + ".tmp";
}

// The process id in a save temporary's name, when `name` begins with `prefix`.
std::optional<long> temporary_owner(std::string_view prefix, std::string_view name) {
  constexpr std::string_view suffix = ".tmp";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  name.remove_suffix(suffix.size());
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  const auto digits = [](std::string_view s) {
    return s.size() <= 18 && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(name.substr(0, dot)) || !digits(name.substr(dot + 1))) return std::nullopt;
  return std::stol(std::string(name.substr(0, dot)));
}

// Removes the temporaries that saves killed halfway left beside `target` (their names begin with
// `prefix`): those of processes that no longer run, and that nothing has written to for a minute
// (a save running elsewhere, in another process namespace or on another machine sharing the
// folder, keeps writing its file). The files of this process and of every running one are never
// touched. The folder that cannot be read, or read to its end, is left as far as it was read:
// what is left over is removed by a later save, and the save goes on all the same.
void remove_abandoned_temporaries(const std::filesystem::path& target, std::string_view prefix) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder_of(target), error);
  const auto now = std::chrono::system_clock::now();
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::directory_entry& entry = *entries;
    const std::string name = entry.path().filename().string();
    const std::optional<long> owner = temporary_owner(prefix, name);
    if (!owner || *owner == ::getpid() || *owner <= 0) continue;
    if (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno != ESRCH) continue;
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    const auto modified = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
    if (now - modified < abandoned_temporary_age) continue;
    ::unlink(entry.path().c_str());
  }
}

// A file of a name that nothing else has, beside `target`, its name beginning with `prefix`,
// created for writing with the permissions `mode` (the process's mask applied).
Result<std::pair<int, std::filesystem::path>, IoError> create_beside(
    const std::filesystem::path& target, std::string_view prefix, mode_t mode) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path =
        target.parent_path() / temporary_name(prefix, ::getpid(), serial++);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return std::pair(fd, path);
    if (errno != EEXIST) return Err(system_error(errno));
  }
  return Err(system_error(EEXIST));
}

// Gives the open file the permissions `mode`. Where the file system does not change them (some
// do not keep permissions at all), the file's own are taken when they are the same; other ones
// are an error.
Result<Ok, IoError> set_permissions(int fd, mode_t mode) {
  const int changed = ::fchmod(fd, mode);
  const int error = errno;
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Err(system_error(errno));
  if ((status.st_mode & 0777) == (mode & 0777)) return Ok{};
  return Err(system_error(changed != 0 ? error : EPERM));
}

Result<Ok, IoError> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Err(system_error(errno));
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return Ok{};
}

// Makes a rename in the folder durable. The new file is complete either way, so a failure here
// is not a failed save.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

IoError too_large() {
  return IoError{LoadErrc::other, "The file is larger than " +
                                      std::to_string(max_save_file_size / (1024 * 1024)) +
                                      " MiB, far more than any script"};
}

// The end of a read that the end of the program let go of. It is never reported (the load stops
// there), and takes no memory: nothing of a load runs after the program has ended but what frees
// its own.
IoError ended_while_loading() { return IoError{LoadErrc::other, std::string()}; }

// The whole of a regular file, refused as soon as it proves larger than max_save_file_size (by
// its size, or by what reading it gives, for a file that grows). Anything else (a named pipe, a
// device, a socket, a folder) is refused at once, before it is opened, as reading it could wait
// for ever or never end; it is opened without waiting all the same, and looked at again once open,
// in case it was replaced in between. A read that the end of the program has let go of stops at
// the next piece.
Result<std::string, IoError> read_whole(const char* path) {
  struct stat status {};
  if (::stat(path, &status) != 0) return Err(system_error(errno));
  if (!S_ISREG(status.st_mode)) return Err(not_a_regular_file(save_file_name, status.st_mode));
  const Descriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return Err(system_error(errno));
  if (::fstat(file.get(), &status) != 0) return Err(system_error(errno));
  if (!S_ISREG(status.st_mode)) return Err(not_a_regular_file(save_file_name, status.st_mode));
  if (static_cast<std::uintmax_t>(status.st_size) > max_save_file_size) return Err(too_large());
  if (ui::this_job::let_go()) return Err(ended_while_loading());
  std::string text;
  text.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (ui::this_job::let_go()) return Err(ended_while_loading());
    if (got < 0) {
      if (errno == EINTR) continue;
      return Err(system_error(errno));
    }
    if (got == 0) return text;
    if (text.size() + static_cast<std::size_t>(got) > max_save_file_size) return Err(too_large());
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (decode_utf8(text, at) == invalid_code_point) return false;
  }
  return true;
}

std::string backquoted(std::string_view name) { return "`" + std::string(name) + "`"; }
std::string backquoted(std::uint64_t index) { return backquoted(std::to_string(index)); }
std::string sockets(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " input socket" : " input sockets");
}
std::string kind_name(ShaderFunction f) { return backquoted(node_kind(f).script_name); }

// What in a script that reads would stop the editor from showing it: the editor builds its graph
// from the output node at every playback time, gives each node one literal per field timeline
// and feeds each link into a socket of its target. None of this can happen to a script that the
// editor itself wrote.
std::optional<std::string> editor_fault(const AnimatedGraph& script) {
  const auto& graph = script.source.graph();
  const AnimatedNode* output = graph.node_weight(script.output);
  const std::string output_name = "The output node " + backquoted(script.output);
  if (output == nullptr) return output_name + " does not exist";
  if (output->function != ShaderFunction::Output) {
    return output_name + " is a " + kind_name(output->function) + " node, not an " +
           kind_name(ShaderFunction::Output) + " node";
  }
  if (output->visible != Interval::infinite(Keyframe{0})) {
    return output_name + " is not visible from tick 0 on";
  }
  for (NodeIndex n = 0; n < graph.node_bound(); ++n) {
    const AnimatedNode* node = graph.node_weight(n);
    if (node == nullptr) continue;
    const std::size_t count = input_sockets(node->function).size();
    if (node->fields.size() != count) {
      return "Node " + backquoted(n) + " has " + std::to_string(node->fields.size()) +
             " field timelines, but a " + kind_name(node->function) + " node has " + sockets(count);
    }
  }
  for (LinkIndex l = 0; l < graph.link_bound(); ++l) {
    const auto* link = graph.link(l);
    if (link == nullptr) continue;
    const ShaderFunction target = graph.node_weight(link->target)->function;
    const std::size_t count = input_sockets(target).size();
    if (link->weight.field_index >= count) {
      return "Link " + backquoted(l) + " feeds socket " + std::to_string(link->weight.field_index) +
             " of node " + backquoted(link->target) + ", but a " + kind_name(target) +
             " node has " + sockets(count);
    }
  }
  return std::nullopt;
}

// The script in a text, as a load reads it: UTF-8, a script that reads, and one the editor can
// show.
Result<AnimatedGraph, IoError> script_of(std::string_view text) {
  if (!is_utf8(text)) {
    return Err(IoError{LoadErrc::invalid_data, "stream did not contain valid UTF-8"});
  }
  auto script = parse_animation(text);
  if (!script) return Err(IoError{LoadErrc::other, script.error().to_string()});
  if (std::optional<std::string> fault = editor_fault(*script)) {
    return Err(IoError{LoadErrc::other, std::move(*fault)});
  }
  return std::move(script).value();
}

// Why a load would refuse the text by its size, if it would: a save never writes such a text,
// which would leave the author with a file the program cannot read. (What the writer writes
// reads back otherwise: the size is the one bound the two do not share by themselves, as the
// writer escapes characters that the reader takes as they are.)
std::optional<IoError> too_large_to_load(std::string_view text) {
  constexpr std::size_t mebibyte = 1024 * 1024;
  if (text.size() <= max_save_file_size) return std::nullopt;
  return IoError{LoadErrc::other, "The script was not saved: its text is " +
                                      std::to_string((text.size() + mebibyte - 1) / mebibyte) +
                                      " MiB, and a load refuses a file larger than " +
                                      std::to_string(max_save_file_size / mebibyte) + " MiB"};
}

}  // namespace

const std::error_category& load_category() {
  static const LoadCategory category;
  return category;
}

std::error_code make_error_code(LoadErrc e) { return {static_cast<int>(e), load_category()}; }

SaveTicket next_save_ticket() { return SaveTicket{saves_asked_for.fetch_add(1) + 1}; }

Result<Ok, IoError> save_animation_file(std::string_view text) {
  return save_animation_file(text, next_save_ticket());
}

Result<Ok, IoError> save_animation_file(std::string_view text, SaveTicket ticket) {
  if (std::optional<IoError> refused = too_large_to_load(text)) return Err(std::move(*refused));
  auto destination = save_destination();
  if (!destination) return Err(std::move(destination).error());
  const std::filesystem::path target = std::move(destination).value();
  // A save file that may not be written stays as it is, as if the text were written into it.
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return Err(system_error(errno));
  }

  const std::string prefix = temporary_prefix(target, name_limit(folder_of(target)));
  remove_abandoned_temporaries(target, prefix);
  // The replacement of a file is private until it has the permissions of the file it replaces.
  auto created = create_beside(target, prefix, replacing ? 0600 : 0666);
  if (!created) return Err(std::move(created).error());
  auto [fd, temporary_path] = std::move(created).value();
  Descriptor file(fd);
  // A variable of its own: clang before version 16 cannot capture a structured binding.
  const std::filesystem::path temporary = std::move(temporary_path);
  const auto failed = [&temporary](IoError error) -> Result<Ok, IoError> {
    ::unlink(temporary.c_str());
    return Err(std::move(error));
  };

  // The replacement keeps the permissions of the file it replaces, or the save fails.
  if (replacing) {
    if (auto kept = set_permissions(file.get(), old.st_mode & 07777); !kept) {
      return failed(std::move(kept).error());
    }
  }
  if (auto written = write_all(file.get(), text); !written) {
    return failed(std::move(written).error());
  }
  if (::fsync(file.get()) != 0) return failed(system_error(errno));
  if (!file.close()) return failed(system_error(errno));
  {
    const std::lock_guard lock(save_order_mutex);
    struct stat folder {};
    if (::stat(folder_of(target).c_str(), &folder) != 0) return failed(system_error(errno));
    std::uint64_t& latest =
        latest_save_in_place[Destination{folder.st_dev, folder.st_ino, target.filename().string()}];
    // A save asked for later has put its text into the same file already: this one's is out of
    // date.
    if (ticket.serial < latest) {
      ::unlink(temporary.c_str());
      return Ok{};
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) return failed(system_error(errno));
    latest = ticket.serial;
  }
  sync_folder(target.parent_path());
  return Ok{};
}

Result<AnimatedGraph, IoError> load_animation_file() {
  auto text = read_whole(std::string(save_file_name).c_str());
  if (!text) return Err(std::move(text).error());
  return script_of(*text);
}

DemoMessage on_save_result(Result<Ok, IoError> result) {
  if (result) return message::Saved{};
  print_line("Save error: " + result.error().text);
  return message::SaveFailed{std::move(result).error().text};
}

DemoMessage on_load_result(Result<AnimatedGraph, IoError> result) {
  if (result) return message::Loaded{Box<AnimatedGraph>(std::move(result).value())};
  print_line("Load error: " + result.error().text);
  return message::LoadFailed{};
}

namespace {

// The body's result, or an error of kind "other" with the text of what it threw (a script too
// deep or too large for memory, say).
template <class T, class F>
Result<T, IoError> guarded(F&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return Err(IoError{LoadErrc::other, e.what()});
  } catch (...) {
    return Err(IoError{LoadErrc::other, "unknown error"});
  }
}

}  // namespace

ui::Task<DemoMessage> save_task(AnimatedGraph script) {
  return ui::Task<DemoMessage>::blocking([script = std::move(script), ticket = next_save_ticket()] {
    return on_save_result(
        guarded<Ok>([&] { return save_animation_file(write_animation(script), ticket); }));
  });
}

ui::Task<DemoMessage> save_task(std::string text) {
  return ui::Task<DemoMessage>::blocking([text = std::move(text), ticket = next_save_ticket()] {
    return on_save_result(guarded<Ok>([&] { return save_animation_file(text, ticket); }));
  });
}

ui::Task<DemoMessage> load_task() {
  return ui::Task<DemoMessage>::blocking(
      [] {
        auto text =
            guarded<std::string>([] { return read_whole(std::string(save_file_name).c_str()); });
        // A load that the end of the program has let go of stops once its read returns: it
        // neither parses nor prints, and hands nothing on.
        if (!ui::this_job::hold_the_end()) return DemoMessage(message::LoadFailed{});
        return on_load_result(guarded<AnimatedGraph>([&]() -> Result<AnimatedGraph, IoError> {
          if (!text) return Err(std::move(text).error());
          return script_of(*text);
        }));
      },
      ui::AtExit::abandon);
}

}  // namespace glint::demo
