#include "run/segments.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace corvanel {

SegmentSizes SegmentSizes::For(const AssemblyPlan& plan) {
  SegmentSizes sizes;
  if (WritesFrames(plan.Mode) && plan.Export.IncludeDetails) sizes.share = std::int64_t{256} << 10;
  return sizes;
}

namespace {

constexpr std::int64_t kOpenEnd = std::numeric_limits<std::int64_t>::max();
// Records that a segment keeps before its first pass to the file: a pass of this size
// goes to the file without a copy.
constexpr std::size_t kFirstRoom = std::size_t{1} << 20;
// Room for records that serves segment after segment; more, grown for a segment with
// many records, goes back once it is handed over.
constexpr std::size_t kKeptRoom = std::size_t{8} << 20;

// Thrown in a worker to leave its segment once the run has stopped.
struct Stopped {};

class SegmentedReader;

// The records of a segment. While an earlier segment is still being read they stay in
// memory, up to the cap; once the segment is first in log order they pass on to the
// file whenever the buffer is full.
class SegmentOutput final : public OutputBuffer {
 public:
  SegmentOutput(SegmentedReader& reader, OutputBuffer& file, std::size_t cap)
      : OutputBuffer(std::min(cap, kFirstRoom)), reader_(reader), file_(file), cap_(cap) {}

  // Empty, for segment `segment`.
  void Reset(std::int64_t segment) {
    segment_ = segment;
    used_ = 0;
    if (storage_.size() > kKeptRoom) {
      storage_.resize(kKeptRoom);
      storage_.shrink_to_fit();
    }
  }

  // Appends the records gathered to the file.
  void PassOn() {
    if (used_ == 0) return;
    file_.Append(std::string_view(Begin(), used_));
    used_ = 0;
  }

 private:
  void MakeRoom(std::size_t count) override;

  // Grows the buffer for `needed` bytes; false when no memory is to be had.
  bool Grow(std::size_t needed) noexcept {
    try {
      storage_.resize(std::min(cap_, std::max(needed, 2 * storage_.size())));
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  SegmentedReader& reader_;
  OutputBuffer& file_;
  const std::size_t cap_;
  std::int64_t segment_ = 0;
};

// What a segment is read into. There are as many as segments may be under way at once;
// each serves one segment after another.
struct SegmentWork {
  SegmentWork(const AssemblyPlan& plan, SegmentedReader& reader, OutputBuffer* file,
              std::size_t cap)
      : output(file ? std::make_unique<SegmentOutput>(reader, *file, cap) : nullptr),
        assembly(plan, output.get()) {}

  std::unique_ptr<SegmentOutput> output;  // null in an analysis
  Assembly assembly;
};

// A stretch of the log from one resume point to the next one sought.
struct Segment {
  std::int64_t index = 0;
  std::int64_t begin = 0;
  std::int64_t end = kOpenEnd;  // known once the next segment begins or the reading ends
  bool at_log_end = false;      // the log ended with it, without a failure
  bool done = false;            // every byte handled
  std::int64_t handled = 0;     // bytes handled so far
  SegmentWork* work = nullptr;
};

// What a worker keeps to itself: room for decoded text, and the chunk buffers that it read
// into and that came free since. It reads into those first, as they are likely still in
// its processor's cache; a buffer that moved from one processor to the other would have
// to be fetched back at every read.
struct WorkerMemory {
  ByteBuffer decoded;  // in a text log
  std::vector<std::uint8_t*> spare_chunks;
};

// A chunk of the log in memory, its place reused for a later chunk once nobody works in
// it. Its buffer is one of those that serve chunk after chunk.
struct ChunkSlot {
  std::uint8_t* bytes = nullptr;
  WorkerMemory* reader = nullptr;  // whose spare buffer it becomes once free
  int users = 0;  // the reader while it scans the chunk, and every segment with bytes in it
};

// Worker threads take the segments in order and handle their bytes. The worker of the
// newest segment, the one still open, reads the log on in order and decides where the
// next segment begins: so a worker reads the chunks that it handles, a share ahead, and
// handles them while they are still in its cache. The worker that finishes the first
// segment in log order hands it over, and the finished ones after it. The run's own
// thread waits and moves the gauge.
class SegmentedReader {
 public:
  SegmentedReader(LogReader& log, bool text, ChunkInHand& hand, std::int64_t split,
                  ResumePointScanner& resume_points, unsigned workers, const SegmentSizes& sizes,
                  const AssemblyPlan& plan, OutputBuffer* output, RunStats& stats,
                  ProgressRule& progress);
  ~SegmentedReader() { Stop(); }
  SegmentedReader(const SegmentedReader&) = delete;
  SegmentedReader& operator=(const SegmentedReader&) = delete;

  // Starts up to as many workers as asked for; false when not one could be started.
  bool StartWorkers();
  // Reads the log and hands every segment over; throws the run's failure.
  void Run();

  // For the records of segment `segment`: whether it is the first not handed over, and
  // waiting until it is.
  bool IsFirst(std::int64_t segment) const {
    return first_.load(std::memory_order_acquire) == segment;
  }
  void WaitUntilFirst(std::int64_t segment) {
    std::unique_lock<std::mutex> lock(mutex_);
    work_changed_.wait(lock, [&] { return stopped_ || first_ == segment; });
    if (stopped_) throw Stopped{};
  }

 private:
  // The run's thread.
  template <class Ready>
  void AwaitMovingGauge(std::unique_lock<std::mutex>& lock, Ready ready);
  void MoveGauge(std::unique_lock<std::mutex>& lock);

  // The reading, by the worker of the open segment, with the lock held.
  bool ReadOn(std::unique_lock<std::mutex>& lock, WorkerMemory& self);
  std::uint8_t* SpareBuffer(WorkerMemory& self);
  void TakeChunk(std::int64_t offset, const Chunk& chunk);
  void FinishScan();
  void Release(ChunkSlot& slot);
  void BeginSegment(std::unique_lock<std::mutex>& lock, std::int64_t at, ChunkSlot* slot);
  void MakeWork();

  // The workers' side.
  void Work(WorkerMemory& self);
  Segment* NextSegment();
  void Handle(Segment& segment, WorkerMemory& self);
  void HandOver(Segment& segment);
  void Stop();

  Segment& Ring(std::int64_t index) {
    return segments_[static_cast<std::size_t>(index % in_flight_)];
  }
  ChunkSlot& Slot(std::int64_t offset) {
    return slots_[static_cast<std::size_t>(offset / chunk_ %
                                           static_cast<std::int64_t>(slots_.size()))];
  }

  LogReader& log_;
  ChunkInHand& hand_;
  const std::int64_t split_;
  ResumePointScanner& resume_points_;
  const SegmentSizes sizes_;
  const std::int64_t chunk_;
  const AssemblyPlan& plan_;
  OutputBuffer* output_;
  RunStats& stats_;
  ProgressRule& progress_;
  const std::int64_t in_flight_;   // segments begun and not yet handed over, at most
  const std::int64_t read_ahead_;  // how far the open segment's worker reads ahead

  std::vector<ByteBuffer> chunk_memory_;
  std::vector<ChunkSlot> slots_;
  std::vector<std::unique_ptr<SegmentWork>> works_;  // made by the reading worker
  std::vector<SegmentWork*> spare_works_;
  bool works_complete_ = false;    // no more are to be made
  std::vector<Segment> segments_;  // segment k at k mod in_flight_
  std::vector<WorkerMemory> workers_;
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable work_changed_;  // workers wait on it
  std::condition_variable run_wakes_;     // the run's thread waits on it
  std::int64_t read_to_ = 0;              // the bytes before it are read
  std::int64_t decided_to_ = 0;           // every byte before it belongs to a known segment
  // The chunk being scanned for resume points, which holds the bytes up to read_to_.
  ChunkSlot* scanned_ = nullptr;
  std::int64_t scanned_offset_ = 0;
  bool last_chunk_ = false;  // the log ends with it
  std::optional<std::string> chunk_failure_;
  const ChunkSlot* awaited_slot_ = nullptr;  // the chunk that the reading waits to be free
  std::int64_t begun_ = 0;                   // segments begun
  std::int64_t assigned_ = 0;                // segments taken by a worker
  std::atomic<std::int64_t> first_{0};       // the first segment not handed over
  std::int64_t handed_over_bytes_;           // with the bytes before the split
  bool reading_over_ = false;
  std::optional<std::string> read_failure_;
  std::exception_ptr failure_;  // of a worker: a failed write, no memory
  bool stopped_ = false;
};

void SegmentOutput::MakeRoom(std::size_t count) {
  if (!reader_.IsFirst(segment_)) {
    if (used_ + count <= cap_ && Grow(used_ + count)) return;
    reader_.WaitUntilFirst(segment_);
  }
  PassOn();
  if (count > storage_.size()) storage_.resize(count);  // a record larger than the buffer
}

SegmentedReader::SegmentedReader(LogReader& log, bool text, ChunkInHand& hand, std::int64_t split,
                                 ResumePointScanner& resume_points, unsigned workers,
                                 const SegmentSizes& sizes, const AssemblyPlan& plan,
                                 OutputBuffer* output, RunStats& stats, ProgressRule& progress)
    : log_(log),
      hand_(hand),
      split_(split),
      resume_points_(resume_points),
      sizes_(sizes),
      chunk_(static_cast<std::int64_t>(sizes.chunk)),
      plan_(plan),
      output_(output),
      stats_(stats),
      progress_(progress),
      in_flight_(2 * std::int64_t{workers}),
      read_ahead_(std::max(sizes.share, static_cast<std::int64_t>(sizes.chunk))),
      handed_over_bytes_(split) {
  // Room for every segment under way to hold a share, and a little more.
  const std::int64_t chunks_per_share =
      std::min<std::int64_t>(sizes.share / chunk_ + (sizes.share % chunk_ != 0), 64);
  slots_.resize(static_cast<std::size_t>(in_flight_ * chunks_per_share + 2));
  chunk_memory_.reserve(slots_.size() - 1);
  workers_.resize(workers);
  for (WorkerMemory& worker : workers_) worker.spare_chunks.reserve(slots_.size());
  for (std::size_t i = 1; i < slots_.size(); ++i) {
    workers_[i % workers].spare_chunks.push_back(chunk_memory_.emplace_back(sizes.chunk).data());
  }
  Slot(hand.offset).bytes = hand.bytes.data();  // holds the chunk in hand
  Slot(hand.offset).reader = &workers_[0];
  // Two works to begin with, so that the worker of the open segment can always begin the
  // next one while its own is being handled; more as segments come, while there is
  // memory for them.
  works_.reserve(static_cast<std::size_t>(in_flight_));
  spare_works_.reserve(static_cast<std::size_t>(in_flight_));
  for (int i = 0; i < 2; ++i) {
    works_.push_back(std::make_unique<SegmentWork>(plan, *this, output, sizes.record_cap));
    spare_works_.push_back(works_.back().get());
  }
  segments_.resize(static_cast<std::size_t>(in_flight_));
  if (text) {
    for (WorkerMemory& worker : workers_) worker.decoded.resize(sizes.chunk);
  }
}

bool SegmentedReader::StartWorkers() {
  for (WorkerMemory& worker : workers_) {
    try {
      threads_.emplace_back([this, &worker] { Work(worker); });
    } catch (const std::exception&) {  // no thread to be had: go on with those started
      break;
    }
  }
  return !threads_.empty();
}

void SegmentedReader::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  work_changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void SegmentedReader::Run() {
  try {
    std::unique_lock<std::mutex> lock(mutex_);
    segments_[0] = Segment{0, split_, kOpenEnd, false, false, 0, spare_works_.back()};
    spare_works_.pop_back();
    begun_ = 1;
    decided_to_ = split_;
    TakeChunk(hand_.offset, hand_.chunk);
    work_changed_.notify_all();
    AwaitMovingGauge(lock, [&] { return reading_over_ && first_ == begun_; });
  } catch (const Stopped&) {  // a worker failed
  }
  Stop();
  if (failure_) std::rethrow_exception(failure_);
  progress_.MoveTo(handed_over_bytes_);
  if (read_failure_) throw FileError(*read_failure_);
}

// Reads the next chunk, or scans the chunk read up to the next resume point sought, which
// ends the open segment and begins the next one. False when the next chunk's slot is
// still in use, to be tried again once it is free.
bool SegmentedReader::ReadOn(std::unique_lock<std::mutex>& lock, WorkerMemory& self) {
  if (decided_to_ == read_to_) {
    ChunkSlot& slot = Slot(read_to_);
    if (slot.users != 0) {
      awaited_slot_ = &slot;
      return false;
    }
    awaited_slot_ = nullptr;
    slot.bytes = SpareBuffer(self);
    slot.reader = &self;
    const std::int64_t offset = read_to_;
    lock.unlock();
    const Chunk chunk = ReadChunk(log_, offset, sizes_.chunk, slot.bytes);
    lock.lock();
    TakeChunk(offset, chunk);
    return true;
  }
  // Nobody else reads or scans meanwhile: the open segment is this worker's.
  const std::int64_t from = decided_to_;
  const std::int64_t end = read_to_;
  lock.unlock();
  const std::optional<std::int64_t> resume = resume_points_.Next(
      scanned_->bytes + (from - scanned_offset_), from, static_cast<std::size_t>(end - from));
  lock.lock();
  if (resume) {
    BeginSegment(lock, *resume, *resume < end ? scanned_ : nullptr);
  } else {
    decided_to_ = end;
  }
  if (decided_to_ == end) FinishScan();
  return true;
}

// The spare buffer of this worker that came free last; another worker's when it has none.
// There is one, as the slot to read into is free.
std::uint8_t* SegmentedReader::SpareBuffer(WorkerMemory& self) {
  std::vector<std::uint8_t*>* spares = &self.spare_chunks;
  if (spares->empty()) {
    spares = &std::find_if(workers_.begin(), workers_.end(), [](const WorkerMemory& other) {
                return !other.spare_chunks.empty();
              })->spare_chunks;
  }
  std::uint8_t* const bytes = spares->back();
  spares->pop_back();
  return bytes;
}

// The chunk at `offset`, just read, is the one to scan; the open segment has its bytes.
void SegmentedReader::TakeChunk(std::int64_t offset, const Chunk& chunk) {
  scanned_ = &Slot(offset);
  scanned_offset_ = offset;
  read_to_ = offset + static_cast<std::int64_t>(chunk.size);
  scanned_->users = decided_to_ < read_to_ ? 2 : 1;
  last_chunk_ = chunk.failure || chunk.size < sizes_.chunk;
  chunk_failure_ = chunk.failure;
  if (decided_to_ == read_to_) FinishScan();
}

void SegmentedReader::FinishScan() {
  Release(*scanned_);
  if (!last_chunk_) return;
  Ring(begun_ - 1).end = decided_to_;
  Ring(begun_ - 1).at_log_end = !chunk_failure_;
  read_failure_ = chunk_failure_;
  reading_over_ = true;
  work_changed_.notify_all();
}

// One user less: the reading may wait for the chunk, and its buffer serves again.
void SegmentedReader::Release(ChunkSlot& slot) {
  if (--slot.users != 0) return;
  slot.reader->spare_chunks.push_back(slot.bytes);
  if (&slot == awaited_slot_) work_changed_.notify_all();
}

void SegmentedReader::BeginSegment(std::unique_lock<std::mutex>& lock, std::int64_t at,
                                   ChunkSlot* slot) {
  Ring(begun_ - 1).end = at;
  decided_to_ = at;
  if (spare_works_.empty() && !works_complete_) {
    lock.unlock();
    MakeWork();
    lock.lock();
  }
  // Every segment begun is being handled (segments are taken in order, and this is the
  // newest), so at most one per worker is under way: a work to spare comes back once
  // another worker's segment is handed over, without this worker's help, as there are
  // two works at least.
  work_changed_.wait(
      lock, [&] { return stopped_ || (begun_ - first_ < in_flight_ && !spare_works_.empty()); });
  if (stopped_) throw Stopped{};
  Ring(begun_) = Segment{begun_, at, kOpenEnd, false, false, 0, spare_works_.back()};
  spare_works_.pop_back();
  if (slot) ++slot->users;
  ++begun_;
  work_changed_.notify_all();
}

void SegmentedReader::MakeWork() {
  try {
    works_.push_back(std::make_unique<SegmentWork>(plan_, *this, output_, sizes_.record_cap));
  } catch (const std::bad_alloc&) {
    works_complete_ = true;  // go on with those there are
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  spare_works_.push_back(works_.back().get());
  works_complete_ = works_.size() == static_cast<std::size_t>(in_flight_);
}

template <class Ready>
void SegmentedReader::AwaitMovingGauge(std::unique_lock<std::mutex>& lock, Ready ready) {
  for (;;) {
    if (stopped_) throw Stopped{};
    if (ready()) return;
    run_wakes_.wait_for(lock, std::chrono::milliseconds(50));
    MoveGauge(lock);
  }
}

void SegmentedReader::MoveGauge(std::unique_lock<std::mutex>& lock) {
  // The bytes handled in log order: those of the segments handed over, then the first
  // segment's so far.
  const std::int64_t handled = handed_over_bytes_ + (first_ < begun_ ? Ring(first_).handled : 0);
  lock.unlock();
  progress_.MoveTo(handled);
  lock.lock();
}

void SegmentedReader::Work(WorkerMemory& self) {
  try {
    while (Segment* segment = NextSegment()) Handle(*segment, self);
  } catch (const Stopped&) {
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      stopped_ = true;
    }
    work_changed_.notify_all();
    run_wakes_.notify_all();
  }
}

Segment* SegmentedReader::NextSegment() {
  std::unique_lock<std::mutex> lock(mutex_);
  work_changed_.wait(lock, [&] { return stopped_ || assigned_ < begun_ || reading_over_; });
  if (stopped_) throw Stopped{};
  if (assigned_ == begun_) return nullptr;  // the log is read and every segment taken
  return &Ring(assigned_++);
}

void SegmentedReader::Handle(Segment& segment, WorkerMemory& self) {
  SegmentWork& work = *segment.work;
  if (work.output) work.output->Reset(segment.index);
  work.assembly.Reset();
  ByteFeeder feeder(self.decoded, work.assembly.Assembler());
  feeder.ResumeAfterStartByte();  // every segment begins at a resume point
  std::int64_t at = segment.begin;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopped_) throw Stopped{};
    if (at == segment.end) break;
    // The open segment is the newest one, and its worker reads on, up to a share ahead of
    // the bytes it handled.
    if (segment.end == kOpenEnd && decided_to_ - at < read_ahead_ && ReadOn(lock, self)) continue;
    const std::int64_t available = segment.end != kOpenEnd ? segment.end : decided_to_;
    if (at == available) {  // the chunk to read into is still in use
      work_changed_.wait(lock);
      continue;
    }
    // Up to the end of the chunk at most.
    const std::int64_t to = at + std::min(available - at, chunk_ - at % chunk_);
    ChunkSlot& slot = Slot(at);
    const std::uint8_t* bytes = slot.bytes + at % chunk_;
    lock.unlock();
    feeder.Feed(bytes, static_cast<std::size_t>(to - at));
    lock.lock();
    // Done with the chunk: the reading may wait for it.
    if (to % chunk_ == 0 || to == segment.end) Release(slot);
    at = to;
    segment.handled = at - segment.begin;
  }
  const bool at_log_end = segment.at_log_end;
  lock.unlock();
  if (at_log_end) work.assembly.Assembler().Finish();
  work.assembly.PassOn();
  HandOver(segment);
}

void SegmentedReader::HandOver(Segment& segment) {
  std::unique_lock<std::mutex> lock(mutex_);
  segment.done = true;
  if (segment.index != first_) return;  // the worker of the segment before it hands it over
  while (first_ < begun_ && Ring(first_).done) {
    Segment& first = Ring(first_);
    lock.unlock();
    if (first.work->output) first.work->output->PassOn();
    AddFigures(stats_, first.work->assembly.Stats());
    lock.lock();
    handed_over_bytes_ += first.end - first.begin;
    spare_works_.push_back(first.work);
    first_.store(first_ + 1, std::memory_order_release);
    work_changed_.notify_all();
  }
  // The run's thread moves the gauge on its own time; it is woken when all is handed over.
  if (reading_over_ && first_ == begun_) run_wakes_.notify_all();
}

}  // namespace

bool ReadRestInSegments(LogReader& log, bool text, ChunkInHand& hand, std::int64_t split,
                        ResumePointScanner& resume_points, unsigned workers,
                        const SegmentSizes& sizes, const AssemblyPlan& plan, OutputBuffer* output,
                        RunStats& stats, ProgressRule& progress) {
  // With too little memory for as many workers as asked for, fewer.
  for (; workers > 0; workers /= 2) {
    std::unique_ptr<SegmentedReader> reader;
    try {
      reader = std::make_unique<SegmentedReader>(log, text, hand, split, resume_points, workers,
                                                 sizes, plan, output, stats, progress);
    } catch (const std::bad_alloc&) {
      continue;
    }
    if (!reader->StartWorkers()) return false;
    reader->Run();
    return true;
  }
  return false;
}

}  // namespace corvanel
