// Everything that turns log bytes into a run's figures and records: the frame being
// assembled, the figures, the exporter of an export of frames (or the writer of link
// records) and the assembler.
// A log read in segments side by side has one assembly per segment.
#pragma once

#include <memory>
#include <optional>

#include "engine/frame_assembler.h"
#include "engine/link_records.h"
#include "engine/problem.h"
#include "engine/run_stats.h"
#include "export/export_settings.h"
#include "export/frame_exporter.h"
#include "io/output_buffer.h"
#include "uecp/frame.h"

namespace corvanel {

// What every assembly of a run is built from.
struct AssemblyPlan {
  ExportMode Mode = kAnalysis;
  ExportSettings Export;  // modes that write frames
  // Receives every problem with its place; the log is then read in one pass.
  ProblemSink* Problems = nullptr;
  // An analysis that counts the health of the links and writes its link records
  // (engine/link_records.h) to the output.
  LinkCounting Links = LinkCounting::None;
  // Whether good frames are analysed into the figures of the report. A run that only
  // counts the links need not: its link records check the frames' lengths themselves.
  bool Figures = true;
};

class Assembly {
 public:
  // `output` receives the records of an export or the link records; null in an analysis
  // without them.
  Assembly(const AssemblyPlan& plan, OutputBuffer* output);

  FrameAssembler& Assembler() { return *assembler_; }
  RunStats& Stats() { return *stats_; }
  const RunStats& Stats() const { return *stats_; }

  // As new: figures zero, frame zeroed, assembler outside a frame. Keeps the memory.
  void Reset();
  // The bytes of its stretch of the log are handled: what it gathered besides records
  // goes to the output too (the summaries of link records).
  void PassOn() {
    if (link_records_) link_records_->PassOn();
  }

 private:
  void MakeAssembler();

  AssemblyPlan plan_;
  OutputBuffer* output_;
  std::unique_ptr<RunStats> stats_ = std::make_unique<RunStats>();
  std::unique_ptr<Frame> frame_ = std::make_unique<Frame>();
  std::optional<FrameExporter> exporter_;
  std::optional<LinkRecordWriter> link_records_;
  std::optional<FrameAssembler> assembler_;
};

}  // namespace corvanel
