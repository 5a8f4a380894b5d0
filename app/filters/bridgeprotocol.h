// What the program and its Windows filter bridge say to each other over the bridge's
// standard input and output: length-prefixed frames of little-endian fields, and the run
// command that names the shared image file, the module and the filter's settings. Portable,
// so that both sides build the same code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "filters/byteview.h"
#include "filters/hosttypes.h"

enum class BridgeMsg : uint16_t {
  Hello = 1,   // bridge: ready, with its protocol version
  Run,         // program: the run command
  Progress,    // bridge: done, total
  AbortPoll,   // bridge: the filter asks whether to stop; answered by AbortReply
  AbortReply,  // program: 1 to stop
  PickColor,   // bridge: colour, whether a prompt is given, prompt; answered by ColorReply
  ColorReply,  // program: the chosen colour
  Result,      // bridge: the run's result, why it could not run, BridgeRunStatus
};

// How the bridge's run went beyond the filter's result.
enum class BridgeRunStatus : uint8_t {
  Ran,
  Raised,        // the filter raised an exception
  NoSharedFile,  // the shared image file could not be opened and mapped
};

constexpr uint32_t kBridgeProtocolVersion = 1;
// Frame header: payload length (uint32) and message type (uint16).
constexpr size_t kBridgeHeaderBytes = 6;
// No message comes near this; a larger length means the stream is not ours.
constexpr uint32_t kBridgeMaxPayload = 65536;

// Builds one frame field by field.
class BridgeFrameWriter {
 public:
  explicit BridgeFrameWriter(BridgeMsg type) : type_(type) {}
  BridgeFrameWriter& U8(uint8_t v);
  BridgeFrameWriter& U32(uint32_t v);
  BridgeFrameWriter& I32(int32_t v) { return U32(uint32_t(v)); }
  BridgeFrameWriter& Text(const std::string& text);
  // Header and payload, ready to be written.
  std::string Frame() const;

 private:
  BridgeMsg type_;
  std::string payload_;
};

// Reads a payload's fields in order; once a read fails every later one fails too.
class BridgeFrameReader {
 public:
  explicit BridgeFrameReader(const std::string& payload)
      : view_{reinterpret_cast<const uint8_t*>(payload.data()), payload.size()} {}
  uint8_t U8();
  uint32_t U32();
  int32_t I32() { return int32_t(U32()); }
  std::string Text();
  // Every read succeeded and the payload was read to its end.
  bool Complete() const { return ok_ && offset_ == view_.size; }

 private:
  ByteView view_;
  size_t offset_ = 0;
  bool ok_ = true;
};

struct BridgeFrame {
  BridgeMsg type;
  std::string payload;
};

// Splits a byte stream into frames as the bytes arrive.
class BridgeFrameSplitter {
 public:
  void Feed(const char* bytes, size_t count) { pending_.append(bytes, count); }
  // The next whole frame; nothing while it is incomplete or once the stream is broken.
  std::optional<BridgeFrame> Next();
  // A header announced more than any message can hold.
  bool Broken() const { return broken_; }

 private:
  std::string pending_;
  bool broken_ = false;
};

// The payload length and type of a frame header; nothing when the length is too large.
std::optional<std::pair<uint32_t, BridgeMsg>> ParseBridgeHeader(const uint8_t* header);

// The run command. The shared file holds the image (width × height pixel words, rows
// without gaps) followed by room for the copy of the same size; paths are in the form
// the bridge opens them.
struct BridgeRunCommand {
  std::string sharedFile;
  std::string module;
  std::string entryPoint;
  int32_t width = 0, height = 0;
  uint32_t background = 0, foreground = 0;
  HostRect rect;
  uint32_t maskBit = 0;
};

std::string EncodeRunCommand(const BridgeRunCommand& command);
std::optional<BridgeRunCommand> DecodeRunCommand(const std::string& payload);

// Bytes of the shared file for an image of this size (image and copy).
uint64_t BridgeSharedFileBytes(int32_t width, int32_t height);

// The path under which a Windows program run by Wine reaches an absolute path of this
// machine (Wine's drive Z: is the root folder); empty when the path cannot be written so
// (relative, or holding a backslash, which Wine would read as a separator).
std::string WineDrivePath(const std::string& path);
