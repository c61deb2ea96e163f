/*
 * Writes known byte patterns into a stream of chained 256-byte blocks and checks that they come
 * back unchanged and in order. A stream has to be created before anything is appended or read. It
 * remembers how far reading has got, so each read goes on from the last one until a rewind. One
 * helper walks the chain to show how full the blocks are, another reads until nothing is left.
 */
#include "videotex/code_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace miralux {
namespace {

// Bytes 0, 1, 2 ... wrapping at 251 (a prime, so block boundaries never line
// up with the pattern).
std::vector<uint8_t> Pattern(std::size_t n, std::size_t start = 0) {
  std::vector<uint8_t> bytes(n);
  // Byte 256, the first of a second block, is 5 and not 0, so a repeated or skipped block changes
  // the result.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((start + i) % 251);
  return bytes;
}

std::vector<uint16_t> BlockCounts(const CodeStream& stream) {
  std::vector<uint16_t> counts;
  // Follows the chain itself instead of reading, so the read position stays where it was.
  for (const CodeBlock* b = stream.first; b != nullptr; b = b->next) counts.push_back(b->count);
  return counts;
}

std::vector<uint8_t> ReadAll(CodeStream& stream, uint16_t piece) {
  std::vector<uint8_t> all;
  std::vector<uint8_t> buffer(piece);
  while (uint16_t got = ReadStream(stream, buffer.data(), piece)) {
    // Only the first got bytes belong to this read; those behind them may be left from an earlier,
    // longer one.
    all.insert(all.end(), buffer.begin(), buffer.begin() + got);
  }
  return all;
}

TEST(CodeStream, NewStreamIsEmpty) {
  CodeStream stream;
  CreateStream(stream);
  uint8_t buffer[16];
  EXPECT_EQ(StreamLength(stream), 0);
  EXPECT_EQ(ReadStream(stream, buffer, sizeof buffer), 0);
  // Even an empty stream owns one block, with a count of 0.
  EXPECT_EQ(BlockCounts(stream), (std::vector<uint16_t>{0}));
  FreeStream(stream);
  EXPECT_EQ(stream.first, nullptr);
}

TEST(CodeStream, AFullBlockIsFollowedByAnEmptyOne) {
  CodeStream stream;
  CreateStream(stream);
  const auto bytes = Pattern(256);
  AppendBytes(stream, bytes.data(), 256);
  EXPECT_EQ(BlockCounts(stream), (std::vector<uint16_t>{256, 0}));
  std::vector<uint8_t> buffer(8192);
  EXPECT_EQ(ReadStream(stream, buffer.data(), 8192), 256);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 256), bytes);
  EXPECT_EQ(ReadStream(stream, buffer.data(), 8192), 0);
}

TEST(CodeStream, OneAppendSpillsIntoTheNextBlock) {
  CodeStream stream;
  CreateStream(stream);
  const auto bytes = Pattern(300);
  AppendBytes(stream, bytes.data(), 300);
  EXPECT_EQ(BlockCounts(stream), (std::vector<uint16_t>{256, 44}));
  EXPECT_EQ(StreamLength(stream), 300);
}

TEST(CodeStream, LengthWrapsAt16BitsWhileEveryByteReadsBack) {
  CodeStream stream;
  CreateStream(stream);
  const auto bytes = Pattern(70000);
  // Appended as many short code strings, the way a conversion does.
  for (std::size_t at = 0; at < bytes.size(); at += 7) {
    const std::size_t n = std::min<std::size_t>(7, bytes.size() - at);
    // 7 does not divide 256, so strings straddle blocks: the 37th has 4 bytes before the first
    // boundary and 3 after it.
    AppendString(stream, std::string(bytes.begin() + at, bytes.begin() + at + n));
  }
  // 70000 - 65536 = 4464.
  EXPECT_EQ(StreamLength(stream), 4464);
  EXPECT_EQ(StreamTotalLength(stream), 70000u);
  EXPECT_EQ(ReadAll(stream, 8192), bytes);
}

TEST(CodeStream, SmallReadsCrossBlockBoundariesInOrder) {
  CodeStream stream;
  CreateStream(stream);
  const auto bytes = Pattern(1000);
  AppendBytes(stream, bytes.data(), 600);
  AppendBytes(stream, bytes.data() + 600, 400);
  EXPECT_EQ(ReadAll(stream, 100), bytes);
  // The first pass left the read position at the end, so nothing more comes.
  EXPECT_EQ(ReadAll(stream, 3), std::vector<uint8_t>{});
}

TEST(CodeStream, RewindMakesTheSameBytesReadableAgain) {
  CodeStream stream;
  CreateStream(stream);
  const auto bytes = Pattern(512);  // ends with an empty block
  AppendBytes(stream, bytes.data(), 512);
  EXPECT_EQ(ReadAll(stream, 8192), bytes);
  RewindStream(stream);
  EXPECT_EQ(ReadAll(stream, 77), bytes);
}

TEST(CodeStream, LongCodeStringsAreKeptWhole) {
  CodeStream stream;
  CreateStream(stream);
  const auto bytes = Pattern(400, 9);
  // Built from iterators because the pattern holds zero bytes, the first at index 242, which would
  // end a C string.
  AppendString(stream, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(StreamLength(stream), 400);
  EXPECT_EQ(ReadAll(stream, 8192), bytes);
}

TEST(CodeStream, CreatingAgainStartsAnEmptyStream) {
  CodeStream stream;
  CreateStream(stream);
  AppendString(stream, "abc");
  CreateStream(stream);
  EXPECT_EQ(StreamLength(stream), 0);
  AppendString(stream, "xy");
  EXPECT_EQ(ReadAll(stream, 10), (std::vector<uint8_t>{'x', 'y'}));
}

}  // namespace
}  // namespace miralux
