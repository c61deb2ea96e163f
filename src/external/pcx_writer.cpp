#include "external/pcx_writer.h"

#include <cerrno>

namespace miralux {
namespace {

constexpr uint8_t kGreyStep = 4;  // palette entry i is the grey 4i
constexpr uint8_t kPcxBitsPerPixel = 8;
constexpr uint8_t kPcxOnePlane = 1;

void PutWord(std::array<uint8_t, kPcxHeaderSize>& header, int offset, uint16_t value) {
  header[static_cast<std::size_t>(offset)] = static_cast<uint8_t>(value & 0xFF);
  header[static_cast<std::size_t>(offset) + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

PcxPalette256 GreyPalette64() {
  PcxPalette256 palette{};
  for (uint8_t i = 0; i < kPcxGreyLevels; ++i) {
    const auto grey = static_cast<uint8_t>(i * kGreyStep);
    palette[i] = {grey, grey, grey};
  }
  return palette;
}

void PutPcxByte(PcxOutputBuffer& output, uint8_t byte) {
  output.bytes[output.fill++] = byte;
  if (output.fill == kPcxOutputBufferSize) FlushPcxOutput(output);
}

bool FlushPcxOutput(PcxOutputBuffer& output) {
  if (output.fill > 0 && !output.write_failed) {
    if (output.file == nullptr && output.memory != nullptr) {
      output.memory->append(reinterpret_cast<const char*>(output.bytes.data()), output.fill);
    } else if (output.file == nullptr || !platform::WriteFile(*output.file, output.bytes.data(), output.fill)) {
      output.write_failed = true;
      output.error_number = errno;
    }
  }
  output.fill = 0;
  return !output.write_failed;
}

void EncodePcxPixel(PcxRunEncoder& run, PcxOutputBuffer& output, uint8_t value) {
  if (run.length > 0 && value != run.value) EndPcxRun(run, output);
  if (run.length == 0) run.value = value;
  ++run.length;
  if (run.length == kPcxMaxRunLength) EndPcxRun(run, output);
}

void EndPcxRun(PcxRunEncoder& run, PcxOutputBuffer& output) {
  if (run.length == 0) return;
  if (run.length >= 3 || (run.value & kPcxRunFlag) == kPcxRunFlag) {
    PutPcxByte(output, static_cast<uint8_t>(kPcxRunFlag + run.length));
    PutPcxByte(output, run.value);
  } else {
    for (uint8_t i = 0; i < run.length; ++i) PutPcxByte(output, run.value);
  }
  run.length = 0;
}

std::array<uint8_t, kPcxHeaderSize> PcxHeaderBytes(uint16_t width, uint16_t lines) {
  std::array<uint8_t, kPcxHeaderSize> header{};
  header[kPcxOffsetManufacturer] = kPcxManufacturer;
  header[kPcxOffsetVersion] = kPcxWrittenVersion;
  header[kPcxOffsetEncoding] = kPcxRunLengthEncoding;
  header[kPcxOffsetBitsPerPixel] = kPcxBitsPerPixel;
  // x min and y min (offsets 4 and 6) and the resolutions (12 and 14) stay 0.
  // The last column and line wrap to 0xFFFF for an empty picture, as a
  // 16-bit field does.
  PutWord(header, kPcxOffsetXMax, static_cast<uint16_t>(width - 1));
  PutWord(header, kPcxOffsetYMax, static_cast<uint16_t>(lines - 1));
  for (std::size_t i = 0; i < DefaultPalette16.size(); ++i) {
    header[kPcxOffsetPalette16 + 3 * i] = DefaultPalette16[i].red;
    header[kPcxOffsetPalette16 + 3 * i + 1] = DefaultPalette16[i].green;
    header[kPcxOffsetPalette16 + 3 * i + 2] = DefaultPalette16[i].blue;
  }
  header[kPcxOffsetPlanes] = kPcxOnePlane;
  PutWord(header, kPcxOffsetBytesPerLine, width);
  // Palette information (offset 68) and the filler up to 128 stay 0.
  return header;
}

namespace {

// Starts a writer on the replacing file that `begin` began.
template <typename Begin>
bool StartPcxWriter(PcxWriter& writer, const Begin& begin) {
  writer.output = PcxOutputBuffer{};
  writer.run = PcxRunEncoder{};
  writer.size = 0;
  if (!begin(writer.replacement)) return false;
  writer.output.file = &writer.replacement.file;
  for (int i = 0; i < kPcxHeaderSize; ++i) PutPcxByte(writer.output, 0);  // room for the header
  return true;
}

}  // namespace

bool CreatePcxWriter(PcxWriter& writer, std::string_view dos_name, platform::FileError* error) {
  return StartPcxWriter(writer, [&](platform::ReplacingFile& file) {
    return platform::BeginReplacement(dos_name, file, error);
  });
}

bool CreatePcxWriterAtPath(PcxWriter& writer, std::string_view linux_path, platform::FileError* error) {
  return StartPcxWriter(writer, [&](platform::ReplacingFile& file) {
    return platform::BeginPathReplacement(linux_path, file, error);
  });
}

void WritePcxLine(PcxWriter& writer, const uint8_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) EncodePcxPixel(writer.run, writer.output, pixels[i]);
  EndPcxRun(writer.run, writer.output);
}

namespace {

// The marker and the 256 entries that end the file.
std::array<uint8_t, 1 + kPcxPalette256Size> PaletteTail(const PcxPalette256& palette) {
  std::array<uint8_t, 1 + kPcxPalette256Size> tail{};
  tail[0] = kPcxPalette256Marker;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    tail[1 + 3 * i] = palette[i].red;
    tail[2 + 3 * i] = palette[i].green;
    tail[3 + 3 * i] = palette[i].blue;
  }
  return tail;
}

}  // namespace

bool FinishPcxWriter(PcxWriter& writer, uint16_t width, uint16_t lines, const PcxPalette256& palette) {
  EndPcxRun(writer.run, writer.output);
  bool written = FlushPcxOutput(writer.output);

  const std::array<uint8_t, 1 + kPcxPalette256Size> tail = PaletteTail(palette);
  const std::array<uint8_t, kPcxHeaderSize> header = PcxHeaderBytes(width, lines);
  platform::DosFile& file = writer.replacement.file;
  int error_number = writer.output.error_number;
  if (written) {
    const int64_t end = platform::FileSize(file);
    written = end >= 0 && platform::SeekFile(file, end) && platform::WriteFile(file, tail.data(), tail.size()) &&
              platform::SeekFile(file, 0) && platform::WriteFile(file, header.data(), header.size());
    writer.size = written ? platform::FileSize(file) : 0;
    if (writer.size < 0) written = false;
    if (!written) error_number = errno;
  }
  writer.output.file = nullptr;
  if (!written) {
    platform::AbandonReplacement(writer.replacement);
    writer.replacement.error_number = error_number != 0 ? error_number : EIO;
    return false;
  }
  return platform::CommitReplacement(writer.replacement);
}

bool SavePcxPicture(std::string_view dos_name, uint16_t width, uint16_t lines,
                    const std::vector<uint8_t>& pixels, const PcxPalette256& palette) {
  if (pixels.size() < std::size_t{width} * lines) return false;
  PcxWriter writer;
  if (!CreatePcxWriter(writer, dos_name)) return false;
  for (uint16_t y = 0; y < lines; ++y) {
    WritePcxLine(writer, pixels.data() + std::size_t{y} * width, width);
  }
  return FinishPcxWriter(writer, width, lines, palette);
}

std::string PcxPictureBytes(uint16_t width, uint16_t lines, const std::vector<uint8_t>& pixels,
                            const PcxPalette256& palette) {
  if (pixels.size() < std::size_t{width} * lines) return {};
  const std::array<uint8_t, kPcxHeaderSize> header = PcxHeaderBytes(width, lines);
  std::string bytes(header.begin(), header.end());
  PcxOutputBuffer output;
  output.memory = &bytes;
  PcxRunEncoder run;
  for (uint16_t y = 0; y < lines; ++y) {
    const uint8_t* line = pixels.data() + std::size_t{y} * width;
    for (uint16_t x = 0; x < width; ++x) EncodePcxPixel(run, output, line[x]);
    EndPcxRun(run, output);
  }
  FlushPcxOutput(output);
  const std::array<uint8_t, 1 + kPcxPalette256Size> tail = PaletteTail(palette);
  bytes.append(tail.begin(), tail.end());
  return bytes;
}

}  // namespace miralux
