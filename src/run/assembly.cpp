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
  // The address blocks made stay, zeroed, for the segments to come: freeing them and
  // making them anew at every segment, from another thread's memory, costs far more.
  AddressTally addresses = std::move(stats_->AddressCounts);
  addresses.Clear();
  static const RunStats kNoFigures;
  *stats_ = kNoFigures;
  stats_->AddressCounts = std::move(addresses);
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
