#include "Extract.h"

#include <fcntl.h>
#include <lzo/lzo1x.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CodePage.h"
#include "Errors.h"
#include "FileTable.h"

std::atomic<void*> ProgressDlgHandle{nullptr};
std::atomic<std::uint8_t> CancelFlag{0};

namespace {

constexpr std::uint32_t kTableType = 1;
constexpr std::uint32_t kFlaggedBit = 0x80000000u;
constexpr std::int64_t kMaxTableLength = 4194304;
constexpr std::int64_t kMaxField = 0x7FFFFFFF;
constexpr std::int64_t kOutputSlack = 4096;
constexpr std::size_t kEntryFixedSize = 16;

// The most that one byte of an LZO1X stream can yield. A match's length
// grows by 255 with each zero byte of its length field, so a long match code
// of k + 4 bytes (instruction, k zeros, closing length byte, two distance
// bytes) yields at most 255k + 288 bytes; a short match code at most 33 bytes
// from 3, and literals no more than they take. An output block of 255 times
// the packed size thus holds all that a stream of that size can decode to,
// whatever UnpackedSize claims, and decoding into it gives the same result.
constexpr std::int64_t kLzoMaxExpansion = 255;

class PlainUi final : public IExtractionUi {
 public:
  void StartProgressDialog() override {}
  void SetProgressPos(int) override {}
  void ShowUnsupportedFile() override { std::fputs("Error: Unsupported file\n", stderr); }
};

PlainUi g_PlainUi;
IExtractionUi* g_Ui = &g_PlainUi;

[[noreturn]] void ThrowUnsupported() { throw Exception("Unsupported file"); }

[[noreturn]] void ThrowErrno(const std::string& what, int err) {
  throw EInOutError(what + ": " + std::strerror(err), err);
}

std::string OpenErrorText(int err) {
  switch (err) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EISDIR:
      return "File access denied";
    default:
      return std::strerror(err);
  }
}

class ArchiveFile {
 public:
  explicit ArchiveFile(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      const int err = errno;
      throw EInOutError(OpenErrorText(err), err);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd_);
      throw EInOutError(OpenErrorText(err), err);
    }
    size_ = st.st_size;
  }
  ~ArchiveFile() { ::close(fd_); }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  std::int64_t Size() const { return size_; }

  // Reads exactly count bytes at offset; anything less is a failure.
  void ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
      const ssize_t n = ::pread(fd_, out, count, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ThrowErrno("read", errno);
      if (n == 0) ThrowUnsupported();
      out += n;
      offset += n;
      count -= static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
};

std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// A field the walk uses as a position or size: 2^31 or more is malformed.
std::int64_t SignedField(std::uint32_t value) {
  if (value > kMaxField) ThrowUnsupported();
  return value;
}

struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t[], FreeDeleter>;

Block AllocBlock(std::int64_t size) {
  auto* p = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
  if (!p) throw std::bad_alloc();
  return Block(p);
}

struct Table {
  Block block;
  std::int64_t length = 0;
};

// Walks the chunks from the start up to the first file table; false when the
// archive has none.
bool ReadFileTable(const ArchiveFile& archive, Table& table) {
  std::int64_t pos = 0;
  for (;;) {
    if (pos >= archive.Size() || archive.Size() - pos < 8) return false;
    std::uint8_t header[8];
    archive.ReadAt(pos, header, sizeof header);
    const std::uint32_t id = U32(header);
    const std::int64_t size = SignedField(U32(header + 4));
    pos += 8;
    if ((id & ~kFlaggedBit) != kTableType) {
      pos += size;
      continue;
    }
    // Checked before allocating, so that a damaged size asks for no memory.
    if (size > archive.Size() - pos) ThrowUnsupported();
    Block payload = AllocBlock(size + 1);
    archive.ReadAt(pos, payload.get(), static_cast<std::size_t>(size));
    if (!(id & kFlaggedBit)) {
      table.block = std::move(payload);
      table.length = size;
      return true;
    }
    if (size < 4) ThrowUnsupported();
    DescrambleTable(payload.get(), static_cast<std::int32_t>(size));
    const auto unpacked = static_cast<std::int32_t>(U32(payload.get()));
    if (unpacked < 0 || unpacked > kMaxTableLength) ThrowUnsupported();
    TLZHBlock decoded = LZHUnpackBlock(payload.get() + 4, static_cast<std::int32_t>(size - 4), unpacked);
    table.block = Block(decoded.Table);
    table.length = decoded.TableLength;
    return true;
  }
}

void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::int64_t length) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ThrowErrno("create " + path, errno);
  std::int64_t left = length;
  while (left > 0) {
    const ssize_t n = ::write(fd, data, static_cast<std::size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      ThrowErrno("write " + path, err);
    }
    data += n;
    left -= n;
  }
  if (::close(fd) != 0) ThrowErrno("close " + path, errno);
}

void EnsureLzo() {
  static const bool ready = lzo_init() == LZO_E_OK;
  if (!ready) ThrowUnsupported();
}

void ExtractEntry(const ArchiveFile& archive, const std::string& outputFolder, std::string_view name,
                  std::int64_t unpackedSize, std::int64_t packedSize, std::int64_t dataOffset) {
  // Checked before allocating; an entry with no bytes to read has none past the end.
  if (packedSize > 0 && packedSize > archive.Size() - dataOffset) ThrowUnsupported();
  Block input = AllocBlock(packedSize + 1);
  archive.ReadAt(dataOffset, input.get(), static_cast<std::size_t>(packedSize));

  const std::uint8_t* bytes = input.get();
  std::int64_t length = unpackedSize;
  Block output;
  if (unpackedSize != packedSize) {
    EnsureLzo();
    const std::int64_t capacity = std::min(unpackedSize, packedSize * kLzoMaxExpansion);
    output = AllocBlock(capacity + kOutputSlack);
    lzo_uint produced = static_cast<lzo_uint>(capacity);
    const int rc =
        lzo1x_decompress_safe(input.get(), static_cast<lzo_uint>(packedSize), output.get(), &produced, nullptr);
    if (rc != LZO_E_OK) ThrowUnsupported();
    bytes = output.get();
    length = static_cast<std::int64_t>(produced);
  }
  WriteWholeFile(PrepareOutputPath(outputFolder, name), bytes, length);
}

int Percent(std::int64_t done, std::int64_t total) {
  const long double quotient = static_cast<long double>(done) / static_cast<long double>(total);
  // Halves go to the even neighbour, as the default rounding mode does.
  return static_cast<int>(std::nearbyintl(quotient * 100.0L));
}

void WalkEntries(const ArchiveFile& archive, const std::string& outputFolder, const Table& table) {
  const std::uint8_t* start = table.block.get();
  const std::int64_t end = table.length;
  std::int64_t cursor = 0;
  while (cursor != end) {
    const std::uint8_t* entry = start + cursor;
    if (end - cursor < 2) ThrowUnsupported();
    const std::size_t entrySize = U16(entry);
    if (entrySize < kEntryFixedSize || static_cast<std::int64_t>(entrySize) + 2 > end - cursor) ThrowUnsupported();
    const std::uint32_t unpackedSize = U32(entry + 2);
    const std::uint32_t packedSize = U32(entry + 6);
    const std::string_view name(reinterpret_cast<const char*>(entry + 14), entrySize - kEntryFixedSize);
    const std::uint32_t dataOffset = U32(entry + entrySize - 2);
    cursor += static_cast<std::int64_t>(entrySize) + 2;

    if (dataOffset != 0 && !IsUnsafeEntryName(name)) {
      ExtractEntry(archive, outputFolder, name, SignedField(unpackedSize), SignedField(packedSize),
                   SignedField(dataOffset));
    }
    if (ProgressDlgHandle.load()) g_Ui->SetProgressPos(Percent(cursor, end));
    if (CancelFlag.load()) return;
  }
}

}  // namespace

void SetExtractionUi(IExtractionUi* Ui) { g_Ui = Ui ? Ui : &g_PlainUi; }

IExtractionUi& ExtractionUi() { return *g_Ui; }

std::string AddTrailingBackslash(const std::string& Path) {
  if (Path.empty() || Path.back() == '/') return Path;
  return Path + '/';
}

bool IsUnsafeEntryName(std::string_view EntryName) {
  if (EntryName.find('\0') != std::string_view::npos) return true;
  if (!EntryName.empty() && (EntryName[0] == '\\' || EntryName[0] == '/')) return true;
  if (EntryName.size() >= 2 && EntryName[1] == ':') return true;
  std::size_t partStart = 0;
  for (std::size_t i = 0; i <= EntryName.size(); ++i) {
    if (i == EntryName.size() || EntryName[i] == '\\' || EntryName[i] == '/') {
      if (EntryName.substr(partStart, i - partStart) == "..") return true;
      partStart = i + 1;
    }
  }
  return false;
}

namespace {

void EnsureFolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  if (::mkdir(path.c_str(), 0777) != 0) ThrowErrno("create folder " + path, errno);
}

}  // namespace

std::string PrepareOutputPath(const std::string& OutputFolder, std::string_view EntryName) {
  std::string built;
  built.reserve(OutputFolder.size() + EntryName.size() * 2);
  for (char c : OutputFolder) {
    if (c == '/' && !built.empty()) EnsureFolder(built);
    built += c;
  }
  std::size_t partStart = 0;
  for (std::size_t i = 0; i <= EntryName.size(); ++i) {
    if (i < EntryName.size() && EntryName[i] != '\\' && EntryName[i] != '/') continue;
    built += AnsiToUtf8(EntryName.substr(partStart, i - partStart));
    if (i == EntryName.size()) break;
    if (!built.empty()) EnsureFolder(built);
    built += '/';
    partStart = i + 1;
  }
  return built;
}

void ExtractArchive(const std::string& ArchivePath, const std::string& OutputFolder) {
  const std::string outputFolder = AddTrailingBackslash(OutputFolder);
  const ArchiveFile archive(ArchivePath);
  try {
    Table table;
    if (!ReadFileTable(archive, table)) return;
    g_Ui->StartProgressDialog();
    WalkEntries(archive, outputFolder, table);
  } catch (...) {
    g_Ui->ShowUnsupportedFile();
  }
}
