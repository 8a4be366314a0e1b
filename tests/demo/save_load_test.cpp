#include "demo/save_load.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/utf8.hpp"
#include "nodes/editor/animated_editor.hpp"
#include "nodes/script/graph_at.hpp"
#include "nodes/script/script_reader.hpp"
#include "nodes/script/script_writer.hpp"
#include "nodes/support/preview_fixtures.hpp"
#include "platform/ui/executor.hpp"
#include "simulation/support/generated_script.hpp"
#include "support/file_faults.hpp"
#include "support/temporary_folder.hpp"

namespace glint::demo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using glint::testing::read_file;
namespace faults = glint::testing::file_faults;

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The files of the folder other than save.ron: what a save may have left behind.
std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != save_file_name) names.push_back(entry.path().filename());
  }
  return names;
}

// The one step of a file task, run here as the executor's blocking worker would run it.
DemoMessage run(ui::Task<DemoMessage> task) {
  EXPECT_EQ(task.steps().size(), 1u);
  auto* blocking = std::get_if<ui::Task<DemoMessage>::Blocking>(&task.steps().front());
  if (blocking == nullptr) {
    ADD_FAILURE() << "a file task runs on the blocking workers";
    return message::LoadFailed{};
  }
  return blocking->work();
}

// Each test runs in a fresh working directory of its own.
class SaveLoad : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(working_.path().empty()); }
  glint::testing::TemporaryWorkingDirectory working_{"glint-save"};
  fs::path folder_ = working_.path();
};

// A script as the editor leaves it after a few edits at 30 s: nodes added, one of them deleted
// in the tick it was made (a vacant node slot and vacant link slots), a link ended, a literal set
// and a node moved.
AnimatedGraph edited_script() {
  const Duration t = Duration::from_secs(30);
  AnimatedGraph script = generated_script(7);
  EditorGraph graph = graph_at(script, t);
  AnimatedEditor ae{std::move(script),
                    NodeEditor(std::move(graph), PreviewShader{},
                               std::make_shared<glint::testing::CountingPreviewCompiler>()),
                    {},
                    t};
  const auto added = [&](ShaderFunction f) {
    const auto& g = ae.animation.source.graph();
    for (NodeIndex n = g.node_bound(); n-- > 0;) {
      const AnimatedNode* node = g.node_weight(n);
      if (node != nullptr && node->function == f && node->visible == Interval::infinite({120})) {
        return n;
      }
    }
    ADD_FAILURE() << "no node added";
    return NodeIndex{0};
  };
  record_edit(ae, AddNode{ShaderFunction::Sin, {1.0f, 1.0f}});
  const NodeIndex sine = added(ShaderFunction::Sin);
  record_edit(ae, AddNode{ShaderFunction::LineStep, {2.0f, 1.0f}});
  const NodeIndex line = added(ShaderFunction::LineStep);
  record_edit(ae, Connect{line, sine, 0, std::nullopt});
  record_edit(ae, RemoveNode{line});
  record_edit(ae, SetLiteral{sine, 0, 0.75f, false});
  record_edit(ae, MoveNode{sine, {2.0f, 2.0f}});
  const auto& g = ae.animation.source.graph();
  for (LinkIndex l = 0; l < g.link_bound(); ++l) {
    if (g.link(l) != nullptr && g.link(l)->weight.visible.contains({120})) {
      record_edit(ae, RemoveLink{l});
      break;
    }
  }
  EXPECT_LT(g.node_count(), g.node_bound()) << "the script has a vacant node slot";
  return std::move(ae.animation);
}

TEST_F(SaveLoad, SaveThenLoadGivesBackTheSameScript) {
  const AnimatedGraph script = edited_script();
  const std::string text = write_animation(script);
  write_file(save_file_name, "an older, longer save that the new one replaces entirely\n");

  // The task writes the script as it was when the task was made, whatever happens to it after.
  AnimatedGraph live = script;
  ui::Task<DemoMessage> save = save_task(live);
  live.texts.clear();
  ::testing::internal::CaptureStdout();
  const DemoMessage saved = run(std::move(save));
  const DemoMessage loaded = run(load_task());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "success prints nothing here";

  EXPECT_TRUE(std::holds_alternative<message::Saved>(saved));
  EXPECT_EQ(read_file(save_file_name), text);
  EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
  const auto* message = std::get_if<message::Loaded>(&loaded);
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(*message->script == script);
}

TEST_F(SaveLoad, AReplacedSaveFileKeepsItsPermissions) {
  write_file(save_file_name, "old");
  fs::permissions(save_file_name,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(save_animation_file("new"));
  EXPECT_EQ(read_file(save_file_name), "new");
  EXPECT_EQ(fs::status(save_file_name).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Where the file system does not change permissions (fchmod fails), a replacement that has the
// old file's permissions all the same is saved, and one that would have others is not: the save
// fails and the old file stays.
TEST_F(SaveLoad, ASaveThatCannotKeepThePermissionsFailsAndKeepsTheOldFile) {
  const mode_t mask = ::umask(022);
  struct Case {
    fs::perms old;
    bool saved;
  };
  const Case cases[] = {
      {fs::perms::owner_read | fs::perms::owner_write, true},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.old));
    write_file(save_file_name, "old");
    fs::permissions(save_file_name, c.old);
    faults::fail_fchmod(true);
    ::testing::internal::CaptureStdout();
    const DemoMessage m = run(save_task("new"));
    const std::string out = ::testing::internal::GetCapturedStdout();
    faults::fail_fchmod(false);
    EXPECT_EQ(fs::status(save_file_name).permissions(), c.old);
    EXPECT_EQ(read_file(save_file_name), c.saved ? "new" : "old");
    if (c.saved) {
      EXPECT_TRUE(std::holds_alternative<message::Saved>(m)) << out;
    } else {
      EXPECT_EQ(out, "Save error: Operation not permitted\n");
    }
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
  }
  ::umask(mask);
}

// A folder whose reading fails halfway (a network file system that loses its server) stops the
// clean-up of old temporaries there, and the save goes on.
TEST_F(SaveLoad, AFolderThatCannotBeReadToItsEndFailsNoSave) {
  write_file(save_file_name, "old");
  write_file("notes.txt", "other");
  // ".", ".." and one of the files; the next entry is an error.
  faults::fail_readdir_after(3);
  const DemoMessage m = run(save_task("new"));
  faults::fail_readdir_after(std::nullopt);
  EXPECT_TRUE(std::holds_alternative<message::Saved>(m));
  EXPECT_EQ(read_file(save_file_name), "new");
}

TEST_F(SaveLoad, ASaveThroughALinkWritesTheLinkedFile) {
  fs::create_directory("work");
  write_file("work/script.ron", "old");
  fs::create_symlink("work/script.ron", save_file_name);
  ASSERT_TRUE(save_animation_file("new"));
  EXPECT_TRUE(fs::is_symlink(save_file_name));
  EXPECT_EQ(read_file("work/script.ron"), "new");
  EXPECT_EQ(leftovers("work"), std::vector<std::string>{"script.ron"});
}

// A link stays a link: through a chain of links the last file is written, a link to a file that
// is not there yet creates it, and a link loop is refused and left as it is.
TEST_F(SaveLoad, ALinkedSaveFileStaysALink) {
  fs::create_directory("work");
  fs::create_symlink("work/next.ron", save_file_name);
  fs::create_symlink("script.ron", "work/next.ron");  // relative to its own folder
  ASSERT_TRUE(save_animation_file("through two links"));
  EXPECT_TRUE(fs::is_symlink(save_file_name));
  EXPECT_TRUE(fs::is_symlink("work/next.ron"));
  EXPECT_EQ(read_file("work/script.ron"), "through two links");

  fs::remove("work/script.ron");  // the chain now ends nowhere
  ASSERT_TRUE(save_animation_file("created"));
  EXPECT_TRUE(fs::is_symlink("work/next.ron"));
  EXPECT_EQ(read_file("work/script.ron"), "created");

  fs::remove("work/next.ron");
  fs::create_symlink("../save.ron", "work/next.ron");  // a loop
  ::testing::internal::CaptureStdout();
  const DemoMessage m = run(save_task("never written"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Save error: Too many levels of symbolic links\n");
  EXPECT_TRUE(std::holds_alternative<message::SaveFailed>(m));
  EXPECT_TRUE(fs::is_symlink(save_file_name));
  EXPECT_TRUE(fs::is_symlink("work/next.ron"));
  EXPECT_EQ(leftovers(folder_), std::vector<std::string>{"work"});
}

// A link to a file whose name is as long as a name can be, in characters of two bytes: the
// temporary beside it has a name within the limit too, cut where a character begins.
TEST_F(SaveLoad, ASaveToAFileOfTheLongestNameWorks) {
  std::string name = "x";
  while (name.size() + 2 <= 255) name += "\xc3\xa9";  // é
  ASSERT_EQ(name.size(), 255u);
  write_file(name, "old");
  fs::create_symlink(name, save_file_name);
  faults::hold_next_rename();
  auto saving = std::async(std::launch::async, [] { return run(save_task("new")); });
  // Held, or the save has failed before it renamed.
  bool held = false;
  while (!held && saving.wait_for(0s) != std::future_status::ready)
    held = faults::wait_for_held_rename(10ms);
  std::vector<std::string> written = leftovers(folder_);
  faults::release_rename();
  const DemoMessage m = saving.get();
  EXPECT_TRUE(std::holds_alternative<message::Saved>(m));
  ASSERT_TRUE(held);
  std::erase(written, name);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_LE(written[0].size(), 255u);
  bool utf8 = true;
  for (std::size_t at = 0; at < written[0].size();)
    utf8 = utf8 && decode_utf8(written[0], at) != invalid_code_point;
  EXPECT_TRUE(utf8) << written[0];
  EXPECT_TRUE(fs::is_symlink(save_file_name));
  EXPECT_EQ(read_file(name), "new");
  EXPECT_EQ(leftovers(folder_), std::vector<std::string>{name});
}

// A small valid script, and the same with one thing changed.
struct ScriptText {
  std::string output = "0";
  std::string output_visible = "Infinite((start: (0)))";
  std::string output_fields = "[(tree: {(0): 0.0})]";
  std::string input_fields = "[]";
  std::string socket = "0";
  std::string content = "hello";
  std::string output_field = "output: ";

  std::string text() const {
    return "(\n"
           "  source: (\n"
           "    nodes: [\n"
           "      (function: Output, visible: " +
           output_visible + ", movements: (tree: {(0): (0.0, 0.0)}), fields: " + output_fields +
           "),\n"
           "      (function: InputX, visible: Infinite((start: (0))),"
           " movements: (tree: {(0): (-2.0, 0.0)}), fields: " +
           input_fields +
           "),\n"
           "      (function: Add, visible: Infinite((start: (0))),"
           " movements: (tree: {(0): (-1.0, 0.0)}), fields: [(tree: {}), (tree: {(0): 0.5})]),\n"
           "    ],\n"
           "    node_holes: [],\n"
           "    edge_property: directed,\n"
           "    edges: [\n"
           "      Some((1, 2, (visible: Infinite((start: (0))), field_index: 0))),\n"
           "      Some((2, 0, (visible: Finite((start: (0), end: (40))), field_index: " +
           socket +
           "))),\n"
           "    ],\n"
           "  ),\n"
           "  " +
           output_field + output +
           ",\n"
           "  pan_history: (tree: {}),\n"
           "  zoom_history: (tree: {(0): 10.0}),\n"
           "  shader_visibility_history: (tree: {}),\n"
           "  texts: [(appear: (0), disappear: (4), content: \"" +
           content +
           "\", position: (0.0, 0.0), colour: White, background: false, title_font: false)],\n"
           "  goals: [],\n"
           ")\n";
  }
};

TEST_F(SaveLoad, AValidScriptLoads) {
  write_file(save_file_name, ScriptText{}.text());
  auto loaded = load_animation_file();
  ASSERT_TRUE(loaded) << loaded.error().text;
  EXPECT_EQ(loaded->source.graph().node_count(), 3u);
}

TEST_F(SaveLoad, AFailedLoadPrintsTheReasonAndChangesNothing) {
  const auto with = [](auto change) {
    ScriptText s;
    change(s);
    return s.text();
  };
  const std::string syntax_error = with([](ScriptText& s) { s.output_field = "output "; });
  const auto parse_error = parse_animation(syntax_error);
  ASSERT_FALSE(parse_error);
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no save.ron at all
    std::error_condition code;
    std::string text;
  };
  const std::error_condition other = make_error_code(LoadErrc::other).default_error_condition();
  const std::error_condition invalid_data =
      make_error_code(LoadErrc::invalid_data).default_error_condition();
  const Case cases[] = {
      {"no file", std::nullopt, std::errc::no_such_file_or_directory, "No such file or directory"},
      {"syntax error", syntax_error, other, parse_error.error().to_string()},
      {"not UTF-8", with([](ScriptText& s) { s.content = "caf\xe9"; }), invalid_data,
       "stream did not contain valid UTF-8"},
      {"output missing", with([](ScriptText& s) { s.output = "3"; }), other,
       "The output node `3` does not exist"},
      {"output of another kind", with([](ScriptText& s) { s.output = "2"; }), other,
       "The output node `2` is a `Add` node, not an `Output` node"},
      {"output shown later",
       with([](ScriptText& s) { s.output_visible = "Infinite((start: (4)))"; }), other,
       "The output node `0` is not visible from tick 0 on"},
      {"output hidden later",
       with([](ScriptText& s) { s.output_visible = "Finite((start: (0), end: (600)))"; }), other,
       "The output node `0` is not visible from tick 0 on"},
      {"link to a missing socket", with([](ScriptText& s) { s.socket = "1"; }), other,
       "Link `1` feeds socket 1 of node `0`, but a `Output` node has 1 input socket"},
      {"link to a socket beyond any",
       with([](ScriptText& s) { s.socket = "18446744073709551615"; }), other,
       "Link `1` feeds socket 18446744073709551615 of node `0`, but a `Output` node has 1 input "
       "socket"},
      {"a field too many",
       with([](ScriptText& s) { s.output_fields = "[(tree: {}), (tree: {})]"; }), other,
       "Node `0` has 2 field timelines, but a `Output` node has 1 input socket"},
      {"a field where there is no socket",
       with([](ScriptText& s) { s.input_fields = "[(tree: {})]"; }), other,
       "Node `1` has 1 field timelines, but a `InputX` node has 0 input sockets"},
      {"more fields than any node has", with([](ScriptText& s) {
         s.output_fields =
             "[(tree: {}), (tree: {}), (tree: {}), "
             "(tree: {}), (tree: {})]";
       }),
       other, "Node `0` has 5 field timelines, but a `Output` node has 1 input socket"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(save_file_name);
    if (c.file) write_file(save_file_name, *c.file);

    auto result = load_animation_file();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().text, c.text);

    ::testing::internal::CaptureStdout();
    const DemoMessage m = run(load_task());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Load error: " + c.text + "\n");
    EXPECT_TRUE(std::holds_alternative<message::LoadFailed>(m));
    if (c.file) {
      EXPECT_EQ(read_file(save_file_name), *c.file);
    }
  }
}

TEST_F(SaveLoad, AFailedSavePrintsTheErrorAndDeliversItsText) {
  fs::create_directory(save_file_name);  // a folder is not replaced by a save
  ::testing::internal::CaptureStdout();
  const DemoMessage m = run(save_task("text"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Save error: save.ron is a folder, not a regular file\n");
  const auto* failed = std::get_if<message::SaveFailed>(&m);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->error, "save.ron is a folder, not a regular file");
  EXPECT_TRUE(fs::is_empty(save_file_name));
  EXPECT_EQ(leftovers(folder_), std::vector<std::string>{}) << "the temporary file is removed";
}

// Runs `body` in a child process whose standard output comes back as the result.
std::string in_child(const std::function<void()>& body) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    ::dup2(out[1], STDOUT_FILENO);
    body();
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string output;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output += "(child failed)";
  return output;
}

// What a save task delivered, as a line.
void print_message(const DemoMessage& m) {
  if (const auto* failed = std::get_if<message::SaveFailed>(&m)) {
    std::printf("SaveFailed with \"%s\"\n", failed->error.c_str());
  } else {
    std::printf("message %zu\n", m.index());
  }
}

// Permissions do not stop root: the child gives up root for the nobody user first.
TEST_F(SaveLoad, ASaveIntoAFolderWithoutWritePermissionFailsAndLeavesTheOldFile) {
  write_file(save_file_name, "old");
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
  const std::string output = in_child([] {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      std::printf("cannot give up root\n");
      return;
    }
    print_message(run(save_task("new")));
  });
  EXPECT_EQ(output, "Save error: Permission denied\nSaveFailed with \"Permission denied\"\n");
  EXPECT_EQ(read_file(save_file_name), "old");
  EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
}

// A write that fails halfway (here the file size limit; a full disk fails the same way).
TEST_F(SaveLoad, ASaveThatFailsHalfwayRemovesWhatItWroteAndLeavesTheOldFile) {
  write_file(save_file_name, "old");
  const std::string output = in_child([] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    print_message(run(save_task(std::string(100'000, 'x'))));
  });
  EXPECT_EQ(output, "Save error: File too large\nSaveFailed with \"File too large\"\n");
  EXPECT_EQ(read_file(save_file_name), "old");
  EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
}

TEST_F(SaveLoad, ASaveKilledMidWriteLeavesTheOldFileIntact) {
  const std::string old_text = "the old script\n";
  const std::string new_text(64 << 20, 'x');
  bool caught = false;
  for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
    write_file(save_file_name, old_text);
    const pid_t child = ::fork();
    if (child == 0) {
      (void)save_animation_file(new_text);
      ::_exit(0);
    }
    // Kill the child once some file of the folder holds part of the new text.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && !caught) {
      for (const auto& entry : fs::directory_iterator(folder_)) {
        std::error_code error;
        const auto size = fs::file_size(entry.path(), error);
        if (!error && size > old_text.size() && size < new_text.size()) {
          ::kill(child, SIGKILL);
          caught = true;
        }
      }
      int status = 0;
      if (!caught && ::waitpid(child, &status, WNOHANG) == child) break;  // it finished first
    }
    if (caught) ::waitpid(child, nullptr, 0);
    const std::string now = read_file(save_file_name);
    EXPECT_TRUE(now == (caught ? old_text : new_text))
        << "save.ron holds " << now.size() << " bytes after the child "
        << (caught ? "was killed" : "finished");
    for (const std::string& name : leftovers(folder_)) fs::remove(folder_ / name);
  }
  EXPECT_TRUE(caught) << "no save was caught mid-write";
}

TEST_F(SaveLoad, ASaveFileOverTheBoundIsRefusedBeforeItIsRead) {
  { std::ofstream file(std::string(save_file_name), std::ios::binary); }
  // A sparse file: its size is over the bound without the bytes being there.
  fs::resize_file(save_file_name, max_save_file_size + 1);
  ::testing::internal::CaptureStdout();
  const DemoMessage m = run(load_task());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Load error: The file is larger than 256 MiB, far more than any script\n");
  EXPECT_TRUE(std::holds_alternative<message::LoadFailed>(m));
}

// The memory of the process is limited, so that reading the file runs out of it: what the load
// throws becomes its error.
TEST_F(SaveLoad, ALoadThatRunsOutOfMemoryIsALoadError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
#endif
  write_file(save_file_name, std::string(96 << 20, ' '));
  const std::string output = in_child([] {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (48u << 20);
    ::setrlimit(RLIMIT_AS, &limit);
    const DemoMessage m = run(load_task());
    std::printf("%s\n", std::holds_alternative<message::LoadFailed>(m) ? "LoadFailed" : "other");
  });
  EXPECT_EQ(output, "Load error: std::bad_alloc\nLoadFailed\n");
}

// The temporaries that killed saves left behind go with the next save; those of running
// processes, recent ones and other files stay.
TEST_F(SaveLoad, ASaveRemovesTheTemporariesOfKilledSaves) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const auto temporary = [](long pid, int n) {
    return "." + std::string(save_file_name) + "." + std::to_string(pid) + "." + std::to_string(n) +
           ".tmp";
  };
  const std::string abandoned = temporary(gone, 3);
  const std::string recent = temporary(gone, 4);
  const std::string running = temporary(::getppid(), 1);
  const std::string ours = temporary(::getpid(), 99);
  const std::string other = "." + std::string(save_file_name) + ".notes";
  for (const std::string& name : {abandoned, recent, running, ours, other}) {
    write_file(name, "partial");
  }
  const auto old = fs::file_time_type::clock::now() - 2 * abandoned_temporary_age;
  for (const std::string& name : {abandoned, running, ours, other}) fs::last_write_time(name, old);
  fs::create_directory("." + std::string(save_file_name) + "." + std::to_string(gone) + ".5.tmp");

  ASSERT_TRUE(save_animation_file("text"));
  EXPECT_EQ(read_file(save_file_name), "text");
  auto left = leftovers(folder_);
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {
      recent, running, ours, other,
      "." + std::string(save_file_name) + "." + std::to_string(gone) + ".5.tmp"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

// A save.ron that is not a regular file holds nothing up: a load refuses it at once, before it
// would wait for a writer of the named pipe (or read a device without end), and a save leaves it
// as it is. Each load runs beside the test, which feeds the pipe after a while if the load waits
// for it, so that a failure ends.
TEST_F(SaveLoad, ASaveFileThatIsNotARegularFileIsRefusedAtOnceAndLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string text;
  };
  const Case cases[] = {
      {"named pipe", [] { ASSERT_EQ(::mkfifo("save.ron", 0600), 0); },
       "save.ron is a named pipe, not a regular file"},
      {"socket",
       [] {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "save.ron");
         ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       "save.ron is a socket, not a regular file"},
      {"link to a device", [] { fs::create_symlink("/dev/zero", "save.ron"); },
       "save.ron is a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(save_file_name);
    c.make();
    const fs::file_type type = fs::status(save_file_name).type();

    ::testing::internal::CaptureStdout();
    auto loading = std::async(std::launch::async, [] { return run(load_task()); });
    if (loading.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << "the load waits";
      const int writer = ::open("save.ron", O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    EXPECT_TRUE(std::holds_alternative<message::LoadFailed>(loading.get()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Load error: " + c.text + "\n");

    ::testing::internal::CaptureStdout();
    const DemoMessage saved = run(save_task("text"));
    const std::string save_text =
        c.name == std::string("link to a device")
            ? "save.ron leads to /dev/zero, a character device, not a regular file"
            : c.text;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Save error: " + save_text + "\n");
    EXPECT_TRUE(std::holds_alternative<message::SaveFailed>(saved));
    EXPECT_EQ(fs::symlink_status(save_file_name).type(),
              c.name == std::string("link to a device") ? fs::file_type::symlink : type);
    EXPECT_EQ(fs::status(save_file_name).type(), type);
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
  }
}

// The look at save.ron and its opening are two steps: a named pipe swapped in between them is
// found once the file is open, and opening it does not wait for a writer.
TEST_F(SaveLoad, ANamedPipeSwappedInAfterTheLookIsRefusedAtOnce) {
  write_file(save_file_name, ScriptText{}.text());
  faults::before_next_read_open(std::string(save_file_name), [] {
    fs::remove(save_file_name);
    ASSERT_EQ(::mkfifo("save.ron", 0600), 0);
  });
  ::testing::internal::CaptureStdout();
  auto loading = std::async(std::launch::async, [] { return run(load_task()); });
  if (loading.wait_for(5s) != std::future_status::ready) {
    ADD_FAILURE() << "the load waits for a writer of the pipe";
    const int writer = ::open("save.ron", O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_TRUE(std::holds_alternative<message::LoadFailed>(loading.get()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Load error: save.ron is a named pipe, not a regular file\n");
  EXPECT_TRUE(fs::is_fifo(save_file_name));
  faults::before_next_read_open({}, {});
}

// A load that the end of the program lets go of, and whose read returns after that, stops there:
// it neither parses what it read nor prints, and hands nothing on.
TEST_F(SaveLoad, ALoadLetGoOfAtTheEndNeitherParsesNorPrints) {
  write_file(save_file_name, "(source: (nodes: [oops");  // a load would print its error
  std::promise<void> reached, answer;
  faults::before_next_read_open(std::string(save_file_name),
                                [&reached, answered = answer.get_future().share()] {
                                  reached.set_value();
                                  answered.wait();
                                });
  const auto delivered = std::make_shared<std::promise<DemoMessage>>();
  std::future<DemoMessage> result = delivered->get_future();
  ::testing::internal::CaptureStdout();
  {
    ui::Executor executor(1, 1);
    ui::Task<DemoMessage> task = load_task();
    auto& step = std::get<ui::Task<DemoMessage>::Blocking>(task.steps().front());
    ASSERT_TRUE(executor.spawn_blocking(
        [work = std::move(step.work), delivered]() mutable { delivered->set_value(work()); },
        step.at_exit));
    reached.get_future().wait();
    executor.shutdown();
  }
  answer.set_value();
  const DemoMessage m = result.get();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::holds_alternative<message::LoadFailed>(m));
}

// Saves run side by side on the blocking workers. Whichever finishes first, save.ron ends up
// holding the text of the save asked for last: a large save asked for first and a small one
// after it, run in either order one after the other, and at once on two threads.
TEST_F(SaveLoad, TheSaveAskedForLastIsTheOneThatStays) {
  const std::string large(32 << 20, 'a');
  const std::string small(1024, 'b');
  for (const bool large_finishes_last : {true, false}) {
    write_file(save_file_name, "old");
    ui::Task<DemoMessage> first = save_task(large);
    ui::Task<DemoMessage> second = save_task(small);
    if (large_finishes_last) {
      EXPECT_TRUE(std::holds_alternative<message::Saved>(run(std::move(second))));
      EXPECT_TRUE(std::holds_alternative<message::Saved>(run(std::move(first))));
    } else {
      EXPECT_TRUE(std::holds_alternative<message::Saved>(run(std::move(first))));
      EXPECT_TRUE(std::holds_alternative<message::Saved>(run(std::move(second))));
    }
    EXPECT_TRUE(read_file(save_file_name) == small)
        << "large finishes last: " << large_finishes_last;
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
  }
  for (int round = 0; round < 3; ++round) {
    write_file(save_file_name, "old");
    // Asked for in this order, as the update asks for them; the large one starts writing first.
    const SaveTicket large_asked = next_save_ticket();
    const SaveTicket small_asked = next_save_ticket();
    std::thread large_save([&] { EXPECT_TRUE(save_animation_file(large, large_asked)); });
    std::this_thread::sleep_for(5ms);
    std::thread small_save([&] { EXPECT_TRUE(save_animation_file(small, small_asked)); });
    large_save.join();
    small_save.join();
    EXPECT_TRUE(read_file(save_file_name) == small) << "round " << round;
    EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
  }
}

// A save asked for before another, and finishing after it, still writes its text where save.ron
// was made to lead in between: each text is in the file its save found.
TEST_F(SaveLoad, ASaveOvertakenByOneToAnotherFileStillWritesItsOwn) {
  fs::create_directory("a");
  fs::create_directory("b");
  write_file("a/script.ron", "old a");
  write_file("b/script.ron", "old b");
  fs::create_symlink("a/script.ron", save_file_name);
  const SaveTicket earlier = next_save_ticket();
  const SaveTicket later = next_save_ticket();
  ASSERT_TRUE(save_animation_file("later", later));
  fs::remove(save_file_name);
  fs::create_symlink("b/script.ron", save_file_name);
  ASSERT_TRUE(save_animation_file("earlier", earlier));
  EXPECT_EQ(read_file("a/script.ron"), "later");
  EXPECT_EQ(read_file("b/script.ron"), "earlier");
  EXPECT_EQ(leftovers("a"), std::vector<std::string>{"script.ron"});
  EXPECT_EQ(leftovers("b"), std::vector<std::string>{"script.ron"});
}

// A script that loads can be written longer than it was read (characters the writer escapes):
// a save never writes a file that the load would refuse for its size, and keeps the old one.
TEST_F(SaveLoad, ASaveLargerThanALoadReadsIsRefusedAndKeepsTheOldFile) {
  write_file(save_file_name, "old");
  ::testing::internal::CaptureStdout();
  const DemoMessage m = run(save_task(std::string(max_save_file_size + 1, ' ')));
  const std::string error =
      "The script was not saved: its text is 257 MiB, and a load refuses a file larger than "
      "256 MiB";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Save error: " + error + "\n");
  const auto* failed = std::get_if<message::SaveFailed>(&m);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->error, error);
  EXPECT_EQ(read_file(save_file_name), "old");
  EXPECT_EQ(leftovers(folder_), std::vector<std::string>{});
}

}  // namespace
}  // namespace glint::demo
