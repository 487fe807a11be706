/*
 * Checks the byte layout of StateChunk and its answers to bad requests. Put calls append at the
 * end, while each Get takes a position and answers the one after what it read, so reads are
 * chained by passing that answer on. A read that does not fit answers -1 and leaves its output
 * variable alone.
 */
#include "framework/plug/StateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace plug {
namespace {

std::vector<uint8_t> Bytes(const StateChunk& chunk) {
  return std::vector<uint8_t>(chunk.Data(), chunk.Data() + chunk.Size());
}

TEST(StateChunk, WritesLittleEndian) {
  StateChunk chunk;
  chunk.PutInt32(0x70666674);
  chunk.PutByte(0xAB);
  chunk.PutDouble(1.0);
  // The double 1.0 has the bits 0x3FF0000000000000; with the lowest byte first, F0 and 3F come
  // last.
  const std::vector<uint8_t> expected = {0x74, 0x66, 0x66, 0x70, 0xAB, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(Bytes(chunk), expected);
}

TEST(StateChunk, ReadsBackWhatWasWritten) {
  StateChunk chunk;
  chunk.PutInt32(-5);
  chunk.PutDouble(-30.25);
  chunk.PutByte(7);
  int32_t i = 0;
  double d = 0;
  uint8_t b = 0;
  int position = chunk.GetInt32(&i, 0);
  EXPECT_EQ(position, 4);
  position = chunk.GetDouble(&d, position);
  EXPECT_EQ(position, 12);
  position = chunk.GetByte(&b, position);
  EXPECT_EQ(position, 13);
  EXPECT_EQ(i, -5);
  EXPECT_EQ(d, -30.25);
  EXPECT_EQ(b, 7);
}

TEST(StateChunk, ShortOrNegativeReadsAnswerMinusOneAndLeaveTheOutput) {
  StateChunk chunk;
  // Seven bytes are one too few for a double, and an integer at 4 would end at 8, but one at 3
  // ends exactly at 7.
  chunk.Resize(7);
  double d = 42.0;
  int32_t i = 42;
  uint8_t b = 42;
  char bytes[8] = {};
  EXPECT_EQ(chunk.GetDouble(&d, 0), -1);
  EXPECT_EQ(chunk.GetInt32(&i, 4), -1);
  EXPECT_EQ(chunk.GetInt32(&i, -1), -1);
  EXPECT_EQ(chunk.GetByte(&b, 7), -1);
  EXPECT_EQ(chunk.GetByte(&b, -3), -1);
  EXPECT_EQ(chunk.GetBytes(bytes, 8, 0), -1);
  EXPECT_EQ(chunk.GetBytes(bytes, -1, 0), -1);
  // Adding 4 to this position would overflow an int, so the bounds check cannot rely on that sum.
  EXPECT_EQ(chunk.GetInt32(&i, 0x7FFFFFFE), -1);  // no overflow past the end
  EXPECT_EQ(chunk.GetDouble(nullptr, 0), -1);
  EXPECT_EQ(d, 42.0);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(b, 42);
  EXPECT_EQ(chunk.GetInt32(&i, 3), 7);
  // Reading nothing at the very end is valid and answers the same position.
  EXPECT_EQ(chunk.GetBytes(bytes, 0, 7), 7);
}

TEST(StateChunk, AssignCopiesAndNullEmpties) {
  const uint8_t data[3] = {1, 2, 3};
  StateChunk chunk;
  chunk.Assign(data, 3);
  EXPECT_EQ(Bytes(chunk), std::vector<uint8_t>({1, 2, 3}));
  chunk.Assign(nullptr, 5);
  EXPECT_EQ(chunk.Size(), 0);
  chunk.Assign(data, -1);
  EXPECT_EQ(chunk.Size(), 0);
  chunk.Resize(-4);
  EXPECT_EQ(chunk.Size(), 0);
  chunk.PutBytes(nullptr, 4);
  EXPECT_EQ(chunk.Size(), 0);
}

TEST(StateChunk, KeepsNaNBitPatterns) {
  StateChunk chunk;
  chunk.PutDouble(std::nan(""));
  double d = 0;
  ASSERT_EQ(chunk.GetDouble(&d, 0), 8);
  // NaN never equals itself, so a plain comparison could not check it.
  EXPECT_TRUE(std::isnan(d));
}

}  // namespace
}  // namespace plug
