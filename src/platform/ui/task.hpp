#pragma once

#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ui/executor.hpp"
#include "platform/ui/unique_function.hpp"
#include "platform/ui/window_mode.hpp"

namespace glint::ui {

// What an update asks the runner to do next: a sequence of steps run one after the other. A step
// has finished when its message has been handled by the update (done and worker steps) or when
// its action has been applied (window mode); only then does the next step start.
template <class Message>
class Task {
 public:
  struct Done {
    Message message;
  };
  // Runs on one of the executor's compute threads; its result comes back as a message. The stop
  // token is requested when the program ends: long work looks at it to end early.
  struct Perform {
    UniqueFunction<Message(std::stop_token)> work;
  };
  // Runs on the executor's blocking pool (file input and output); its result comes back as a
  // message. The end of the program waits for it, or leaves it (see AtExit): then work that
  // returns after the end began delivers nothing, and work that does more than wait for the
  // system asks this_job::hold_the_end() before it does the rest.
  struct Blocking {
    UniqueFunction<Message()> work;
    AtExit at_exit = AtExit::finish;
  };
  // Sets the mode of the most recently opened window.
  struct SetWindowMode {
    WindowMode mode;
  };
  struct Exit {};
  using Step = std::variant<Done, Perform, Blocking, SetWindowMode, Exit>;

  Task() = default;

  static Task none() { return Task(); }
  static Task done(Message message) { return Task(Step(Done{std::move(message)})); }
  // `work` takes the stop token, or nothing.
  template <class F>
  static Task perform(F&& work) {
    if constexpr (std::is_invocable_v<F&, std::stop_token>) {
      return Task(Step(Perform{UniqueFunction<Message(std::stop_token)>(std::forward<F>(work))}));
    } else {
      return Task(Step(Perform{UniqueFunction<Message(std::stop_token)>(
          [work = std::forward<F>(work)](std::stop_token) mutable { return work(); })}));
    }
  }
  template <class F>
  static Task blocking(F&& work, AtExit at_exit = AtExit::finish) {
    return Task(Step(Blocking{UniqueFunction<Message()>(std::forward<F>(work)), at_exit}));
  }
  static Task set_window_mode(WindowMode mode) { return Task(Step(SetWindowMode{mode})); }
  static Task exit() { return Task(Step(Exit{})); }

  // This task, then `next` once this one has finished.
  Task then(Task next) && {
    for (auto& s : next.steps_) steps_.push_back(std::move(s));
    return std::move(*this);
  }

  bool empty() const { return steps_.empty(); }
  std::vector<Step>& steps() { return steps_; }
  const std::vector<Step>& steps() const { return steps_; }

 private:
  explicit Task(Step step) { steps_.push_back(std::move(step)); }
  std::vector<Step> steps_;
};

}  // namespace glint::ui
