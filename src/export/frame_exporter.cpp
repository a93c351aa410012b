/*
 * Turns each good frame it is handed into export text. The filters first drop frames whose address
 * word or element codes do not match. A frame that passes goes either as a bare hexadecimal line,
 * written straight into the output buffer, or as a bracketed line followed by warnings and detail
 * lines; those are gathered in FrameBlock and written at once. The record is read only when
 * details or the element filter are on, which is exactly when WantsRecord asks for one.
 */
#include "export/frame_exporter.h"

#include "catalogue/element_detail.h"
#include "export/frame_line.h"
#include "util/number_text.h"

namespace corvanel {

namespace {

constexpr char kLineEnd[] = "\r\n";

// The word whose four-digit upper-case hexadecimal text equals `text`, if any.
std::optional<std::uint16_t> AddressOfText(const std::string& text) {
  // Anything but exactly four upper-case hexadecimal digits gives no word: "1A2F" gives 0x1A2F,
  // while "1a2f" or "1A2" give none.
  if (text.size() != 4) return std::nullopt;
  unsigned word = 0;
  for (char ch : text) {
    int digit;
    if (ch >= '0' && ch <= '9') {
      digit = ch - '0';
    } else if (ch >= 'A' && ch <= 'F') {
      digit = ch - 'A' + 10;
    } else {
      return std::nullopt;
    }
    word = word * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(word);
}

}  // namespace

FrameExporter::FrameExporter(ExportMode mode, const ExportSettings& settings, OutputBuffer& file,
                             std::int64_t& written_frames)
    : keep_stuffing_(mode == kFramesKeepStuffing),
      settings_(settings),
      file_(file),
      written_frames_(written_frames),
      selected_address_(AddressOfText(settings.AddressText)) {
  for (unsigned code = 0; code < 256; ++code) {
    const std::string_view digits(Hex2Digits(static_cast<std::uint8_t>(code)), 2);
    // Each code's two digits are searched for anywhere in the text, so with "02,0A" the digits
    // "02" occur and code 02 is listed.
    code_listed_[code] = settings.MecText.find(digits) != std::string::npos;
  }
  // Reserved once; WriteFrameBlock only clears the string, so the same buffer serves frame after
  // frame.
  FrameBlock.reserve(4096);
}

void FrameExporter::TakeFrame(const Frame& frame, const FrameRecord* record) {
  if (!PassesFilters(frame, record)) return;
  // The record is dereferenced only with details on, where WantsRecord asks for it, so a null
  // record never reaches this branch.
  if (settings_.IncludeDetails) {
    WriteFrameBlock(frame, *record);
  } else {
    WriteFrameLine(frame);
  }
  // Counted only after the frame has passed the filters and been written.
  ++written_frames_;
}

// The address filter asks for the word as text, the element filter for one of the codes
// walked, up to and including a code without a length rule.
bool FrameExporter::PassesFilters(const Frame& frame, const FrameRecord* record) const {
  // When the text is no word, selected_address_ is empty and never equals a word, so the address
  // filter then lets no frame through.
  if (settings_.FilterAddress && frame.AddressWord() != selected_address_) return false;
  if (!settings_.FilterMecs) return true;
  // A frame with no walked elements fails the element filter.
  for (int i = 0; i < record->element_count; ++i) {
    if (code_listed_[record->elements[static_cast<std::size_t>(i)].code]) return true;
  }
  return false;
}

void FrameExporter::WriteFrameLine(const Frame& frame) {
  // Two bytes beyond the line's room are reserved for the CR LF put at the line's end. Only bytes
  // up to out are committed, though rendering may write further within the room.
  char* out = RenderFrameLine(frame, keep_stuffing_, file_.Reserve(FrameLineRoom(frame) + 2));
  *out++ = '\r';
  *out++ = '\n';
  file_.Commit(out);
}

void FrameExporter::WriteFrameBlock(const Frame& frame, const FrameRecord& record) {
  FrameBlock.clear();
  FrameBlock += '[';
  // start is 1, so the line is rendered just after the bracket.
  const std::size_t start = FrameBlock.size();
  // Grown to the full room first because rendering writes whole groups past the line's end; the
  // next resize cuts the string back to the line's real length.
  FrameBlock.resize(start + FrameLineRoom(frame));
  char* const line = FrameBlock.data() + start;
  FrameBlock.resize(start +
                    static_cast<std::size_t>(RenderFrameLine(frame, keep_stuffing_, line) - line));
  FrameBlock += ']';
  FrameBlock += kLineEnd;
  if (record.FieldLengthWrong()) AppendFieldLengthWarning(record);
  // With the address filter on, every written frame carries the selected word, so its address line
  // is left out.
  if (!settings_.FilterAddress) AppendAddressDetail(record.address);
  for (int i = 0; i < record.element_count; ++i) {
    const WalkedElement& element = record.elements[static_cast<std::size_t>(i)];
    AppendElementDetail(frame, element);
    // The warning follows the detail line of the element that overran.
    if (element.overran) AppendElementLengthWarning();
  }
  // An empty line separates this frame's block from the next.
  FrameBlock += kLineEnd;
  file_.Write(FrameBlock);
}

void FrameExporter::AppendFieldLengthWarning(const FrameRecord& record) {
  FrameBlock += " Warning: Invalid Message Field Length (indicated: ";
  AppendDecimal(FrameBlock, record.indicated_length);
  FrameBlock += ", real: ";
  AppendDecimal(FrameBlock, record.real_length);
  FrameBlock += ").";
  FrameBlock += kLineEnd;
}

void FrameExporter::AppendAddressDetail(std::uint16_t address) {
  FrameBlock += ' ';
  AppendADD(FrameBlock, address, true);
  FrameBlock += kLineEnd;
}

void FrameExporter::AppendElementDetail(const Frame& frame, const WalkedElement& element) {
  AppendMECDetail(FrameBlock, frame, element.index, element.code, element.last_index);
  FrameBlock += kLineEnd;
}

void FrameExporter::AppendElementLengthWarning() {
  FrameBlock += " Warning: Invalid Message Element Length.";
  FrameBlock += kLineEnd;
}

}  // namespace corvanel
