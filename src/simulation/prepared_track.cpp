/*
 * Prepares each segment's program at every step once, into rows shared by the threads that move
 * walkers. The constructor splits each segment's stretch of steps into runs of up to rows_per_run
 * steps and makes each segment's first row. After that, make_next makes runs in step order, and
 * ensure makes a run on demand or waits for it. Each run's byte in made_ goes from untaken to
 * taken by compare-exchange, so only one thread makes it, and then to made by a release store.
 */
#include "simulation/prepared_track.hpp"

#include <algorithm>

namespace glint::simulation {

PreparedTrack::PreparedTrack(const PrecomputeInput& input, const std::vector<Segment>& segments,
                             std::uint64_t from, std::uint64_t count, Crew& crew)
    : input_(input), segments_(segments), prepared_(segments.size()) {
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const Segment& seg = segments[s];
    PreparedSteps& p = prepared_[s];
    // Clamped to [from, count): a segment over steps 0..1000 with from 300 and count 800 gets
    // steps 300..800, in runs 300..556 and 556..800; a segment without a program gets none.
    p.first = std::max(seg.first_step, from);
    p.end = std::max(p.first, std::min(seg.end_step, count));
    if (!seg.has_program) p.end = p.first;
    first_run_.push_back(runs_.size());
    for (std::uint64_t i = p.first; i < p.end; i += rows_per_run) {
      runs_.push_back({s, i, std::min(p.end, i + rows_per_run)});
    }
  }
  // make_unique value-initialises the atomics, so every run starts untaken.
  made_ = std::make_unique<std::atomic<std::uint8_t>[]>(runs_.size());
  std::vector<LoadedProgram> loaded(crew.size());  // one per thread
  // The later segments first: their programs are the larger ones.
  crew.share(segments.size(), [&](std::size_t item, std::size_t t) {
    const std::size_t s = segments.size() - 1 - item;
    const Segment& seg = segments[s];
    PreparedSteps& p = prepared_[s];
    // Such segments keep no program, so segment() returns null for them.
    if (p.end == p.first) return;
    p.program.emplace(seg.instructions, seg.literals);
    std::vector<std::uint32_t> keyed;
    for (const LiteralSource& source : seg.sources) keyed.push_back(source.slot);
    // Only these entries are stored per step; the rest of every row is first_row's.
    p.changing = p.program->prepared_entries_reading(keyed);
    p.rows.resize((p.end - p.first) * p.changing.size());
    // Indexed by thread, so no two threads load into one LoadedProgram.
    loaded[t].load(seg, &*p.program);
    loaded[t].prepare_step(input, p.first);
    p.first_row.resize(p.program->prepared_size());
    loaded[t].program->save_prepared(p.first_row);
  });
}

bool PreparedTrack::make_next(LoadedProgram& maker, const std::stop_token& stop) {
  // Runs already taken by ensure are skipped; each index is handed out once.
  for (std::size_t r = next_.fetch_add(1, std::memory_order_relaxed); r < runs_.size();
       r = next_.fetch_add(1, std::memory_order_relaxed)) {
    if (take(r)) {
      make(r, maker, stop);
      return true;
    }
  }
  return false;
}

std::uint64_t PreparedTrack::ensure(std::size_t s, std::uint64_t i, LoadedProgram& maker,
                                    const std::stop_token& stop) {
  const PreparedSteps& p = prepared_[s];
  // With p.first 100, step 612 gives (612 - 100) / 256 = 2, the run starting at 612.
  const std::size_t r = first_run_[s] + static_cast<std::size_t>((i - p.first) / rows_per_run);
  // The acquire pairs with the release in make, so the rows written there are visible here.
  if (made_[r].load(std::memory_order_acquire) != made) {
    if (take(r)) {
      make(r, maker, stop);
    } else {
      // The thread making it may be stopped, or have thrown, before it is made.
      while (made_[r].load(std::memory_order_acquire) != made) {
        stop_if_asked(stop);
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
      }
    }
  }
  return runs_[r].end;
}

bool PreparedTrack::take(std::size_t r) {
  std::uint8_t expected = untaken;
  return made_[r].compare_exchange_strong(expected, taken, std::memory_order_acq_rel);
}

void PreparedTrack::make(std::size_t r, LoadedProgram& maker, const std::stop_token& stop) {
  const Run& run = runs_[r];
  PreparedSteps& p = prepared_[run.segment];
  const CheckedProgram& program = maker.load(segments_[run.segment], &*p.program);
  for (std::uint64_t i = run.first; i < run.end; ++i) {
    stop_if_asked(stop);
    maker.prepare_step(input_, i);
    program.save_prepared(p.changing, p.row(i));
  }
  // Publishes the rows to any thread whose acquire load sees made.
  made_[r].store(made, std::memory_order_release);
}

}  // namespace glint::simulation
