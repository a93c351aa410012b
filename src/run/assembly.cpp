/*
 * Builds an assembly. It makes an exporter when the mode writes frames, or else link records when
 * links are counted. The assembler then gets whichever of them exists as its sink.
 */
#include "run/assembly.h"

#include <memory>

namespace corvanel {

Assembly::Assembly(const AssemblyPlan& plan, OutputBuffer* output) : plan_(plan), output_(output) {
  if (WritesFrames(plan.Mode)) {
    exporter_.emplace(plan.Mode, plan.Export, *output, stats_->ExportedFrames);
  } else if (plan.Links != LinkCounting::None) {
    link_records_.emplace(*output, plan.Links);
  }
  MakeAssembler();
}

void Assembly::Reset() {
  // Copying zero figures in place keeps the RunStats object at its address, which the assembler
  // holds.
  static const RunStats kNoFigures;
  *stats_ = kNoFigures;  // keeps the address blocks made, zeroed
  *frame_ = Frame{};
  if (link_records_) link_records_->Reset();
  MakeAssembler();
}

void Assembly::MakeAssembler() {
  FrameSink* sink = nullptr;
  if (exporter_) {
    sink = &*exporter_;
  } else if (link_records_) {
    sink = &*link_records_;
  }
  assembler_.emplace(*frame_, *stats_, sink, plan_.Mode == kOutsideData ? output_ : nullptr,
                     plan_.Figures);
}

}  // namespace corvanel
