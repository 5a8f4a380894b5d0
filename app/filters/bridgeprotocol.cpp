// Frames and the run command of the bridge protocol.
#include "filters/bridgeprotocol.h"

// Turns messages into length-prefixed frames and back. The writer's calls append to one payload
// and Frame puts the header before it; the reader walks a payload with an offset and a flag that
// stays false after the first failure. BridgeFrameSplitter cuts frames out of buffered bytes with
// the same header parser that direct pipe reads use. Payloads carry no field tags, so
// EncodeRunCommand and DecodeRunCommand must list the fields in the same order.
BridgeFrameWriter& BridgeFrameWriter::U8(uint8_t v) {
  payload_.push_back(char(v));
  return *this;
}

BridgeFrameWriter& BridgeFrameWriter::U32(uint32_t v) {
  // Low byte first: 0x00010203 is appended as 03 02 01 00.
  for (int shift = 0; shift < 32; shift += 8) payload_.push_back(char(v >> shift));
  return *this;
}

BridgeFrameWriter& BridgeFrameWriter::Text(const std::string& text) {
  U32(uint32_t(text.size()));
  payload_ += text;
  return *this;
}

std::string BridgeFrameWriter::Frame() const {
  std::string frame;
  const uint32_t length = uint32_t(payload_.size());
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(char(length >> shift));
  frame.push_back(char(uint16_t(type_)));
  frame.push_back(char(uint16_t(type_) >> 8));
  return frame + payload_;
}

uint8_t BridgeFrameReader::U8() {
  uint8_t v = 0;
  ok_ = ok_ && view_.U8(offset_, v);
  offset_ += ok_ ? 1 : 0;
  return v;
}

uint32_t BridgeFrameReader::U32() {
  uint32_t v = 0;
  ok_ = ok_ && view_.U32(offset_, v);
  offset_ += ok_ ? 4 : 0;
  return v;
}

std::string BridgeFrameReader::Text() {
  const uint32_t length = U32();
  // The length is checked against the bytes left before a string is built from it, so a false
  // length costs no allocation.
  ok_ = ok_ && view_.Has(offset_, length);
  if (!ok_) return {};
  std::string text(reinterpret_cast<const char*>(view_.data + offset_), length);
  offset_ += length;
  return text;
}

std::optional<std::pair<uint32_t, BridgeMsg>> ParseBridgeHeader(const uint8_t* header) {
  const ByteView view{header, kBridgeHeaderBytes};
  uint32_t length = 0;
  uint16_t type = 0;
  view.U32(0, length);
  view.U16(4, type);
  if (length > kBridgeMaxPayload) return std::nullopt;
  return std::pair{length, BridgeMsg(type)};
}

std::optional<BridgeFrame> BridgeFrameSplitter::Next() {
  if (broken_ || pending_.size() < kBridgeHeaderBytes) return std::nullopt;
  const auto header = ParseBridgeHeader(reinterpret_cast<const uint8_t*>(pending_.data()));
  if (!header) {
    // Nothing in the stream marks where a next frame would start, so a bad length ends splitting
    // for good, whatever is fed later.
    broken_ = true;
    return std::nullopt;
  }
  // A payload of 5 bytes makes a total of 11; with fewer pending, the buffer stays untouched and a
  // later call parses the header again.
  const size_t total = kBridgeHeaderBytes + header->first;
  if (pending_.size() < total) return std::nullopt;
  BridgeFrame frame{header->second, pending_.substr(kBridgeHeaderBytes, header->first)};
  pending_.erase(0, total);
  return frame;
}

std::string EncodeRunCommand(const BridgeRunCommand& c) {
  return BridgeFrameWriter(BridgeMsg::Run)
      .Text(c.sharedFile)
      .Text(c.module)
      .Text(c.entryPoint)
      .I32(c.width)
      .I32(c.height)
      .U32(c.background)
      .U32(c.foreground)
      .I32(c.rect.left)
      .I32(c.rect.top)
      .I32(c.rect.right)
      .I32(c.rect.bottom)
      .U32(c.maskBit)
      .Frame();
}

std::optional<BridgeRunCommand> DecodeRunCommand(const std::string& payload) {
  BridgeFrameReader in(payload);
  BridgeRunCommand c;
  c.sharedFile = in.Text();
  c.module = in.Text();
  c.entryPoint = in.Text();
  c.width = in.I32();
  c.height = in.I32();
  c.background = in.U32();
  c.foreground = in.U32();
  c.rect.left = in.I32();
  c.rect.top = in.I32();
  c.rect.right = in.I32();
  c.rect.bottom = in.I32();
  c.maskBit = in.U32();
  // Complete also refuses leftover bytes, so a field added on one side only makes the command fail
  // to decode.
  if (!in.Complete() || c.width <= 0 || c.height <= 0) return std::nullopt;
  return c;
}

uint64_t BridgeSharedFileBytes(int32_t width, int32_t height) {
  // Four bytes per pixel, twice over: 100 × 50 gives 40,000. A negative side counts as 0.
  return uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0) * 4 * 2;
}

std::string WineDrivePath(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.find('\\') != std::string::npos) return {};
  // "/home/a.flt" becomes "Z:\home\a.flt".
  std::string out = "Z:" + path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}
