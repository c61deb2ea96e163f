#include "videotex/code_stream.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "platform/exit_chain.h"

namespace miralux {
namespace {

// The stream does not report a lack of memory to its callers; when a block
// cannot be had the program ends through the exit chain, so that the
// terminal and the serial port are restored, instead of losing codes.
CodeBlock* NewBlock() {
  CodeBlock* block = new (std::nothrow) CodeBlock;
  if (block == nullptr) platform::ExitProgram(1);
  return block;
}

}  // namespace

CodeStream::~CodeStream() { FreeStream(*this); }

void CreateStream(CodeStream& stream) {
  FreeStream(stream);
  stream.first = NewBlock();
  stream.last = stream.first;
  RewindStream(stream);
}

void FreeStream(CodeStream& stream) {
  CodeBlock* block = stream.first;
  while (block != nullptr) {
    CodeBlock* next = block->next;
    delete block;
    block = next;
  }
  stream.first = stream.last = stream.read_block = nullptr;
  stream.read_position = 0;
}

void RewindStream(CodeStream& stream) {
  stream.read_block = stream.first;
  stream.read_position = 0;
}

void AppendBytes(CodeStream& stream, const void* bytes, uint16_t n) {
  assert(stream.last != nullptr && stream.last->count < kCodeBlockSize);
  const uint8_t* source = static_cast<const uint8_t*>(bytes);
  while (n > 0) {
    CodeBlock* last = stream.last;
    const uint16_t k = std::min<uint16_t>(kCodeBlockSize - last->count, n);
    std::memcpy(last->data + last->count, source, k);
    last->count += k;
    if (last->count >= kCodeBlockSize) {
      last->next = NewBlock();
      stream.last = last->next;
    }
    source += k;
    n -= k;
  }
}

void AppendString(CodeStream& stream, std::string_view text) {
  while (!text.empty()) {
    const uint16_t k = static_cast<uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
    AppendBytes(stream, text.data(), k);
    text.remove_prefix(k);
  }
}

uint16_t StreamLength(const CodeStream& stream) {
  uint16_t length = 0;
  for (const CodeBlock* block = stream.first; block != nullptr; block = block->next) {
    length = static_cast<uint16_t>(length + block->count);  // wraps modulo 65536 on purpose
  }
  return length;
}

std::size_t StreamTotalLength(const CodeStream& stream) {
  std::size_t length = 0;
  for (const CodeBlock* block = stream.first; block != nullptr; block = block->next) {
    length += block->count;
  }
  return length;
}

uint16_t ReadStream(CodeStream& stream, void* buffer, uint16_t n) {
  uint8_t* target = static_cast<uint8_t*>(buffer);
  uint16_t got = 0;
  while (n > 0 && stream.read_block != nullptr) {
    CodeBlock* block = stream.read_block;
    const uint16_t k = std::min<uint16_t>(block->count - stream.read_position, n);
    std::memcpy(target + got, block->data + stream.read_position, k);
    stream.read_position += k;
    got += k;
    n -= k;
    if (stream.read_position >= block->count) {  // an empty block is passed over here
      stream.read_block = block->next;
      stream.read_position = 0;
    }
  }
  return got;
}

}  // namespace miralux
