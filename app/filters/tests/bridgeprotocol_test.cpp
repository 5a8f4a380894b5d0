// The bridge protocol: frames survive any split of the byte stream, the run command comes
// back as it was sent, and bytes that are not ours are refused rather than trusted.
#include <gtest/gtest.h>

#include "filters/bridgeprotocol.h"

namespace {

// Builds frames with the writer and the encoder, feeds them back through the splitter, the reader
// and the decoder, and compares every field with what was sent. SampleCommand supplies the command
// for both the round trip and the damaged variants, which are made by cutting, extending or
// altering its encoded payload. The last test covers the path conversion and the size of the
// shared file.
BridgeRunCommand SampleCommand() {
  // The values are chosen to show mistakes: a path with a space, a letter outside ASCII and a "#",
  // numbers that differ from field to field so that swapped ones are noticed, and a left edge of
  // -1 to prove that the sign survives.
  return {"Z:\\run\\user\\1000\\qob-8bf-Ab12\\image",
          "Z:\\home\\ä b\\filters\\#odd.8bf",
          "InvertTiles",
          6000,
          4000,
          0x123456,
          0xABCDEF,
          {-1, 2, 5999, 3999},
          0x04000000};
}

}  // namespace

TEST(BridgeProtocol, FramesSurviveEverySplitOfTheStream) {
  const std::string stream =
      BridgeFrameWriter(BridgeMsg::Hello).U32(kBridgeProtocolVersion).Frame() +
      EncodeRunCommand(SampleCommand()) + BridgeFrameWriter(BridgeMsg::AbortPoll).Frame() +
      BridgeFrameWriter(BridgeMsg::PickColor).U32(0xFF00FF).U8(1).Text("Pick").Frame();
  // From one byte at a time to everything at once; 5 and 7 make the cuts fall at changing places
  // within the frames.
  for (size_t chunk : {size_t(1), size_t(5), size_t(7), stream.size()}) {
    SCOPED_TRACE(chunk);
    BridgeFrameSplitter splitter;
    std::vector<BridgeFrame> frames;
    for (size_t at = 0; at < stream.size(); at += chunk) {
      // The last piece may be shorter than chunk. Next() is called until it gives nothing, because
      // one feed can complete several frames: the whole stream yields all four.
      splitter.Feed(stream.data() + at, std::min(chunk, stream.size() - at));
      while (auto frame = splitter.Next()) frames.push_back(*frame);
    }
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_FALSE(splitter.Broken());
    EXPECT_EQ(frames[0].type, BridgeMsg::Hello);
    BridgeFrameReader hello(frames[0].payload);
    EXPECT_EQ(hello.U32(), kBridgeProtocolVersion);
    // Complete() after the last read checks that the payload held nothing more than was asked for.
    EXPECT_TRUE(hello.Complete());

    ASSERT_EQ(frames[1].type, BridgeMsg::Run);
    const std::optional<BridgeRunCommand> run = DecodeRunCommand(frames[1].payload);
    ASSERT_TRUE(run);
    const BridgeRunCommand sent = SampleCommand();
    EXPECT_EQ(run->sharedFile, sent.sharedFile);
    EXPECT_EQ(run->module, sent.module);
    EXPECT_EQ(run->entryPoint, sent.entryPoint);
    EXPECT_EQ(std::tie(run->width, run->height, run->background, run->foreground, run->maskBit),
              std::tie(sent.width, sent.height, sent.background, sent.foreground, sent.maskBit));
    EXPECT_EQ(std::tie(run->rect.left, run->rect.top, run->rect.right, run->rect.bottom),
              std::tie(sent.rect.left, sent.rect.top, sent.rect.right, sent.rect.bottom));

    EXPECT_EQ(frames[2].type, BridgeMsg::AbortPoll);
    // A frame without a payload must still come out as a frame of its own.
    EXPECT_TRUE(frames[2].payload.empty());
    BridgeFrameReader pick(frames[3].payload);
    EXPECT_EQ(pick.U32(), 0xFF00FFu);
    EXPECT_EQ(pick.U8(), 1);
    EXPECT_EQ(pick.Text(), "Pick");
    EXPECT_TRUE(pick.Complete());
  }
}

TEST(BridgeProtocol, ForeignBytesAreRefused) {
  // A header announcing more than any message holds: the stream is not ours.
  BridgeFrameSplitter splitter;
  const std::string noise = "hello from a filter\n";
  splitter.Feed(noise.data(), noise.size());
  EXPECT_FALSE(splitter.Next());
  EXPECT_TRUE(splitter.Broken());

  // Every shortened run command, and one with a text longer than its payload, is refused.
  const std::string frame = EncodeRunCommand(SampleCommand());
  // DecodeRunCommand takes the payload alone, so the frame's header is cut off first.
  const std::string payload = frame.substr(kBridgeHeaderBytes);
  for (size_t length = 0; length < payload.size(); ++length)
    ASSERT_FALSE(DecodeRunCommand(payload.substr(0, length))) << length;
  // One byte too many is refused as well, so the length must fit exactly.
  EXPECT_FALSE(DecodeRunCommand(payload + "x"));
  std::string overlong = payload;
  overlong[0] = '\xFF';
  EXPECT_FALSE(DecodeRunCommand(overlong));
  BridgeRunCommand empty = SampleCommand();
  // This command is encoded correctly and is refused for its value alone: an image needs a width.
  empty.width = 0;
  EXPECT_FALSE(DecodeRunCommand(EncodeRunCommand(empty).substr(kBridgeHeaderBytes)));
}

TEST(BridgeProtocol, WineDrivePaths) {
  struct Case {
    const char* path;
    const char* wine;
  };
  // Only absolute paths can be converted; others give an empty string. So does a name containing a
  // backslash, legal on Linux, since Windows would read it as a separator.
  for (const Case& c : {Case{"/tmp/a/b.8bf", "Z:\\tmp\\a\\b.8bf"}, Case{"/", "Z:\\"},
                        Case{"/home/ü/#x y", "Z:\\home\\ü\\#x y"}, Case{"relative/x", ""},
                        Case{"", ""}, Case{"/odd\\name", ""}})
    EXPECT_EQ(WineDrivePath(c.path), c.wine) << c.path;
  // 6000 * 4000 is 24,000,000 pixels, at 8 bytes each 192,000,000.
  EXPECT_EQ(BridgeSharedFileBytes(6000, 4000), 192000000u);
  // A negative side gives 0 rather than a huge unsigned size.
  EXPECT_EQ(BridgeSharedFileBytes(-1, 4), 0u);
}
