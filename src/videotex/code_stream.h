// The code stream: videotex codes collected in memory in the order they are
// produced, in a chain of small fixed blocks, counted and read back in order.
//
// Invariants: a created stream has at least one block; blocks are only
// added at the end; the last block is never full (the moment a block reaches
// 256 bytes an empty block is linked behind it, so a stream whose length is
// a multiple of 256 ends with an empty block); bytes are read back in exactly
// the order they were appended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace miralux {

inline constexpr uint16_t kCodeBlockSize = 256;  // data bytes per block

struct CodeBlock {
  uint16_t count = 0;              // bytes used in data, 0..256
  uint8_t data[kCodeBlockSize];    // the codes, from the first byte on
  CodeBlock* next = nullptr;       // the following block, or none
};

// The creator owns the stream and frees it with FreeStream; the destructor
// frees whatever is still held, so a forgotten stream does not leak.
struct CodeStream {
  CodeBlock* first = nullptr;       // first block
  CodeBlock* last = nullptr;        // block that receives appended bytes
  CodeBlock* read_block = nullptr;  // block the next read starts in; none when all was read
  uint16_t read_position = 0;       // offset of the next byte to read in read_block

  CodeStream() = default;
  CodeStream(const CodeStream&) = delete;
  CodeStream& operator=(const CodeStream&) = delete;
  ~CodeStream();
};

// Allocates one empty block as first and last block, then rewinds.
void CreateStream(CodeStream& stream);

// Releases every block; the stream must be created again before other use.
void FreeStream(CodeStream& stream);

// The next read starts at the first byte again.
void RewindStream(CodeStream& stream);

// Appends n bytes.
void AppendBytes(CodeStream& stream, const void* bytes, uint16_t n);

// Appends the bytes of a code string. Code strings may be longer than 255
// bytes (a flushed run with positioning can be), so the whole string is kept.
void AppendString(CodeStream& stream, std::string_view text);

// Number of bytes held, in 16 bits: it wraps modulo 65536 (70000 bytes
// report 4464). The reports print this value.
uint16_t StreamLength(const CodeStream& stream);

// Number of bytes held, without wrapping.
std::size_t StreamTotalLength(const CodeStream& stream);

// Copies up to n bytes from the read position into buffer and advances;
// returns the number copied, 0 when nothing is left.
uint16_t ReadStream(CodeStream& stream, void* buffer, uint16_t n);

}  // namespace miralux
