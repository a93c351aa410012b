// Fuzzes a whole run over files in memory: arbitrary log bytes under every log type
// selection, in analysis and every export mode with arbitrary export settings, read whole
// and in short pieces, and with a read or write failure injected, into an export file
// that replaces the one before it or is written straight like a device.
//
// Input: a settings byte, a fault byte, the address filter text and the element filter
// text (each a length byte and that many bytes), then the log.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "run/messages.h"
#include "run/run.h"
#include "test_support.h"

namespace {

using corvanel::RunInputs;
using corvanel::fuzzing::Input;
using corvanel::fuzzing::Require;
using corvanel::testing::FaultyFileSystem;
using corvanel::testing::MemoryFileSystem;
using corvanel::testing::RecordingHost;

constexpr char kLog[] = "capture.log";
constexpr char kExport[] = "export.txt";

struct Outcome {
  RecordingHost host;
  std::string exported;
};

// The files live from input to input, so that their memory is reused.
MemoryFileSystem& Files() {
  static MemoryFileSystem files;
  return files;
}

Outcome Run(const RunInputs& inputs, FaultyFileSystem& files) {
  Outcome outcome;
  corvanel::ProcessUECP(inputs, outcome.host, files, corvanel::RegionalSettings::Classic());
  if (inputs.Mode != corvanel::kAnalysis) outcome.exported = Files().files[kExport];
  // The gauge only moves forward, within 0 to 100.
  int last = 0;
  for (int position : outcome.host.gauge) {
    Require(position >= last && position <= 100);
    last = position;
  }
  Require(outcome.host.errors.size() <= 1);
  return outcome;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const std::uint8_t settings = input.Byte();
  const std::uint8_t fault = input.Byte();
  RunInputs inputs;
  inputs.LogPath = kLog;
  inputs.ExportPath = kExport;
  inputs.LogType = static_cast<corvanel::LogTypeSelection>(settings % 3);
  inputs.Mode = static_cast<corvanel::ExportMode>((settings >> 2) & 3);
  inputs.Export.IncludeDetails = settings & 0x10;
  inputs.Export.FilterAddress = settings & 0x20;
  inputs.Export.FilterMecs = settings & 0x40;
  inputs.Export.AddressText = input.Text(6);
  inputs.Export.MecText = input.Text(40);
  MemoryFileSystem& memory = Files();
  const bool straight = settings & 0x80;  // an export to a device, which cannot be replaced
  memory.write_straight = straight;
  memory.files[kLog] = input.Rest();
  memory.files.erase(kExport);
  const std::size_t log_size = memory.files[kLog].size();

  // A fault-free run sees no error and ends with the gauge at 100.
  FaultyFileSystem whole(memory);
  const Outcome reference = Run(inputs, whole);
  Require(reference.host.errors.empty());
  Require(!reference.host.gauge.empty() && reference.host.gauge.back() == 100);
  Require(inputs.Mode == corvanel::kAnalysis ? !reference.host.lines.empty()
                                             : reference.host.lines.empty());

  // Read boundaries are invisible: short reads give the same report and export.
  FaultyFileSystem pieces(memory);
  pieces.read_piece = 1 + fault % 97;
  const Outcome short_reads = Run(inputs, pieces);
  Require(short_reads.host.lines == reference.host.lines);
  Require(short_reads.exported == reference.exported);

  // A read or write failure shows the failure once and keeps the report (analysis). The
  // export file is then the one before, byte for byte; written straight, it holds a prefix
  // of the complete export, which ends between frames unless a write failed.
  FaultyFileSystem faulty(memory);
  if (fault & 0x80) {
    faulty.fail_write_after = static_cast<std::int64_t>(fault & 0x7F) * 13;
  } else {
    faulty.fail_read_at = static_cast<std::int64_t>(log_size) * (fault & 0x7F) / 128;
  }
  const Outcome failed = Run(inputs, faulty);
  if (!failed.host.errors.empty()) {
    Require(failed.host.errors[0].rfind(std::string(corvanel::messages::kUnableToFinish) + "\n",
                                        0) == 0);
  }
  Require(inputs.Mode == corvanel::kAnalysis ? !failed.host.lines.empty()
                                             : failed.host.lines.empty());
  if (!straight) {
    Require(failed.exported == reference.exported);
  } else {
    Require(reference.exported.compare(0, failed.exported.size(), failed.exported) == 0);
    if (corvanel::WritesFrames(inputs.Mode) && !failed.exported.empty() && !(fault & 0x80)) {
      Require(EndsWith(failed.exported, "\r\n"));
    }
  }
  return 0;
}
