#include "Extract.h"

#include <fcntl.h>
#include <lzo/lzo1x.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>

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
  int Fd() const { return fd_; }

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
  auto* p = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(std::max<std::int64_t>(size, 1))));
  if (!p) throw std::bad_alloc();
  return Block(p);
}

// A block kept from entry to entry, so that a run of similar entries touches
// its pages once; one that holds far more than the entry needs is given back.
class Buffer {
 public:
  std::uint8_t* Reserve(std::int64_t size) {
    if (size > capacity_ || capacity_ - size > kKeptSlack) {
      // The old block goes first, so that the two never live at once.
      block_.reset();
      capacity_ = 0;
      block_ = AllocBlock(size);
      capacity_ = size;
    }
    return block_.get();
  }
  std::uint8_t* Data() const { return block_.get(); }

 private:
  static constexpr std::int64_t kKeptSlack = 1 << 20;
  Block block_;
  std::int64_t capacity_ = 0;
};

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

void EnsureLzo() {
  static const bool ready = lzo_init() == LZO_E_OK;
  if (!ready) ThrowUnsupported();
}

// One entry of the table, read and, when packed, decoded: what the writing
// side needs to finish it.
struct Step {
  enum class Kind { Skip, Stored, Packed, Failure };
  Kind kind = Kind::Skip;
  std::string_view name;
  std::int64_t cursor = 0;  // table offset just past the entry
  std::int64_t unpackedSize = 0;
  std::int64_t packedSize = 0;
  std::int64_t dataOffset = 0;
  Buffer* block = nullptr;  // Packed: the decoded bytes
  std::int64_t length = 0;  // Stored and Packed: the bytes to write
  std::exception_ptr error;
};

// Reads the table's entries in order and decodes packed data.
class EntryReader {
 public:
  EntryReader(const ArchiveFile& archive, const Table& table)
      : archive_(archive), start_(table.block.get()), end_(table.length) {}

  bool AtEnd() const { return cursor_ == end_; }

  // The next entry, its fields checked; a malformed one raises.
  Step Next() {
    const std::uint8_t* entry = start_ + cursor_;
    if (end_ - cursor_ < 2) ThrowUnsupported();
    const std::size_t entrySize = U16(entry);
    if (entrySize < kEntryFixedSize || static_cast<std::int64_t>(entrySize) + 2 > end_ - cursor_) ThrowUnsupported();
    const std::uint32_t unpackedSize = U32(entry + 2);
    const std::uint32_t packedSize = U32(entry + 6);
    const std::string_view name(reinterpret_cast<const char*>(entry + 14), entrySize - kEntryFixedSize);
    const std::uint32_t dataOffset = U32(entry + entrySize - 2);
    cursor_ += static_cast<std::int64_t>(entrySize) + 2;

    Step step;
    step.cursor = cursor_;
    if (dataOffset == 0 || IsUnsafeEntryName(name)) return step;
    step.name = name;
    step.unpackedSize = SignedField(unpackedSize);
    step.packedSize = SignedField(packedSize);
    step.dataOffset = SignedField(dataOffset);
    // An entry with no bytes to read has none past the end.
    if (step.packedSize > 0 && step.packedSize > archive_.Size() - step.dataOffset) ThrowUnsupported();
    step.kind = step.unpackedSize == step.packedSize ? Step::Kind::Stored : Step::Kind::Packed;
    step.length = step.unpackedSize;
    return step;
  }

  // Decodes a packed entry into out; a stream that does not decode raises.
  void Decode(Step& step, Buffer& out) {
    EnsureLzo();
    std::uint8_t* input = input_.Reserve(step.packedSize + 1);
    archive_.ReadAt(step.dataOffset, input, static_cast<std::size_t>(step.packedSize));
    const std::int64_t capacity = std::min(step.unpackedSize, step.packedSize * kLzoMaxExpansion);
    std::uint8_t* output = out.Reserve(capacity + kOutputSlack);
    lzo_uint produced = static_cast<lzo_uint>(capacity);
    const int rc = lzo1x_decompress_safe(input, static_cast<lzo_uint>(step.packedSize), output, &produced, nullptr);
    if (rc != LZO_E_OK) ThrowUnsupported();
    step.block = &out;
    step.length = static_cast<std::int64_t>(produced);
  }

 private:
  const ArchiveFile& archive_;
  const std::uint8_t* start_;
  std::int64_t end_;
  std::int64_t cursor_ = 0;
  Buffer input_;
};

// Folders known to exist in this run: each is looked up or made once.
class OutputFolders {
 public:
  void Ensure(const std::string& path) {
    if (known_.contains(path)) return;
    struct stat st {};
    if (!(::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) && ::mkdir(path.c_str(), 0777) != 0) {
      ThrowErrno("create folder " + path, errno);
    }
    known_.insert(path);
  }

 private:
  std::unordered_set<std::string> known_;
};

std::string OutputPath(const std::string& outputFolder, std::string_view entryName, OutputFolders& folders) {
  std::string built;
  built.reserve(outputFolder.size() + entryName.size() * 2);
  for (char c : outputFolder) {
    if (c == '/' && !built.empty()) folders.Ensure(built);
    built += c;
  }
  std::size_t partStart = 0;
  for (std::size_t i = 0; i <= entryName.size(); ++i) {
    if (i < entryName.size() && entryName[i] != '\\' && entryName[i] != '/') continue;
    built += AnsiToUtf8(entryName.substr(partStart, i - partStart));
    if (i == entryName.size()) break;
    if (!built.empty()) folders.Ensure(built);
    built += '/';
    partStart = i + 1;
  }
  return built;
}

class OutputFile {
 public:
  explicit OutputFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) ThrowErrno("create " + path, errno);
  }
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }

  void Write(const std::uint8_t* data, std::int64_t length) {
    while (length > 0) {
      const ssize_t n = ::write(fd_, data, static_cast<std::size_t>(std::min<std::int64_t>(length, kMaxIo)));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ThrowErrno("write " + path_, n < 0 ? errno : EIO);
      data += n;
      length -= n;
    }
  }

  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowErrno("close " + path_, errno);
  }

 private:
  static constexpr std::int64_t kMaxIo = 1 << 30;
  std::string path_;
  int fd_ = -1;
};

// The writing side: makes each entry's folders and file, in table order.
class EntryWriter {
 public:
  EntryWriter(const ArchiveFile& archive, const std::string& outputFolder)
      : archive_(archive), outputFolder_(outputFolder) {}

  void Write(const Step& step) {
    OutputFile file(OutputPath(outputFolder_, step.name, folders_));
    if (step.kind == Step::Kind::Packed) {
      file.Write(step.block->Data(), step.length);
    } else {
      CopyStored(file, step.dataOffset, step.length);
    }
    // The disk starts on the file while the next ones are decoded, instead of
    // all of them waiting in memory; a hint only, so its result is not looked at.
    if (step.length > 0) ::sync_file_range(file.Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    file.Close();
  }

 private:
  // Stored bytes go from the archive into the file inside the kernel where it
  // can copy them, else through a small block of ours.
  void CopyStored(OutputFile& file, std::int64_t offset, std::int64_t length) {
    while (length > 0 && kernelCopy_) {
      loff_t from = offset;
      const ssize_t n = ::copy_file_range(archive_.Fd(), &from, file.Fd(), nullptr,
                                          static_cast<std::size_t>(std::min<std::int64_t>(length, kMaxCopy)), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM ||
                    errno == EBADF)) {
        kernelCopy_ = false;
        break;
      }
      if (n < 0) ThrowErrno("write " + file.Path(), errno);
      // The archive ended before the data did.
      if (n == 0) ThrowUnsupported();
      offset += n;
      length -= n;
    }
    while (length > 0) {
      const std::int64_t piece = std::min<std::int64_t>(length, kCopyBlock);
      std::uint8_t* data = copyBlock_.Reserve(kCopyBlock);
      archive_.ReadAt(offset, data, static_cast<std::size_t>(piece));
      file.Write(data, piece);
      offset += piece;
      length -= piece;
    }
  }

  static constexpr std::int64_t kMaxCopy = 1 << 30;
  static constexpr std::int64_t kCopyBlock = 1 << 20;
  const ArchiveFile& archive_;
  const std::string& outputFolder_;
  OutputFolders folders_;
  bool kernelCopy_ = true;
  Buffer copyBlock_;
};

// Reads and decodes the entries on a thread of its own, so that the next
// entry is decoded while the current one is written. Entries come out in
// table order; a failure comes out in the place of its entry, and nothing is
// read past it. Of the two output blocks one is being written and the other
// decoded into or waiting, so at most two entries' data are held at once.
class DecodeAhead {
 public:
  explicit DecodeAhead(EntryReader& reader) : reader_(reader), thread_([this] { Run(); }) {}
  ~DecodeAhead() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // The next entry, or nothing once the table is done.
  std::optional<Step> Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty() || finished_; });
    if (queue_.empty()) return std::nullopt;
    Step step = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return step;
  }

  // Gives back the block of a written entry.
  void Release(const Step& step) {
    if (!step.block) return;
    {
      const std::lock_guard lock(mutex_);
      busy_[step.block == &blocks_[1]] = false;
    }
    changed_.notify_all();
  }

 private:
  // Entries without a block of their own may run this far ahead.
  static constexpr std::size_t kMaxQueued = 256;

  void Run() {
    while (!reader_.AtEnd()) {
      Step step;
      try {
        step = reader_.Next();
        if (step.kind == Step::Kind::Packed) {
          Buffer* block = AcquireBlock();
          if (!block) return;
          try {
            reader_.Decode(step, *block);
          } catch (...) {
            step.block = block;
            Release(step);
            throw;
          }
        }
      } catch (...) {
        step = Step();
        step.kind = Step::Kind::Failure;
        step.error = std::current_exception();
      }
      const bool failed = step.kind == Step::Kind::Failure;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < kMaxQueued || stop_; });
        if (stop_) return;
        queue_.push_back(std::move(step));
      }
      changed_.notify_all();
      if (failed) break;
    }
    {
      const std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  }

  Buffer* AcquireBlock() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_[0] || !busy_[1] || stop_; });
    if (stop_) return nullptr;
    const int i = busy_[0] ? 1 : 0;
    busy_[i] = true;
    return &blocks_[i];
  }

  EntryReader& reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Step> queue_;
  bool finished_ = false;
  bool stop_ = false;
  Buffer blocks_[2];
  bool busy_[2] = {false, false};
  std::thread thread_;  // last, so that it starts once the rest is made
};

int Percent(std::int64_t done, std::int64_t total) {
  const long double quotient = static_cast<long double>(done) / static_cast<long double>(total);
  // Halves go to the even neighbour, as the default rounding mode does.
  return static_cast<int>(std::nearbyintl(quotient * 100.0L));
}

void WalkEntries(const ArchiveFile& archive, const std::string& outputFolder, const Table& table) {
  EntryReader reader(archive, table);
  if (reader.AtEnd()) return;
  EntryWriter writer(archive, outputFolder);
  std::unique_ptr<DecodeAhead> ahead;
  try {
    ahead = std::make_unique<DecodeAhead>(reader);
  } catch (const std::system_error&) {
    // No second thread: each entry is decoded and then written.
  }
  Buffer block;
  for (;;) {
    Step step;
    if (ahead) {
      std::optional<Step> next = ahead->Next();
      if (!next) return;
      step = std::move(*next);
      if (step.kind == Step::Kind::Failure) std::rethrow_exception(step.error);
    } else {
      if (reader.AtEnd()) return;
      step = reader.Next();
      if (step.kind == Step::Kind::Packed) reader.Decode(step, block);
    }
    if (step.kind != Step::Kind::Skip) writer.Write(step);
    if (ahead) ahead->Release(step);
    if (ProgressDlgHandle.load()) g_Ui->SetProgressPos(Percent(step.cursor, table.length));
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

std::string PrepareOutputPath(const std::string& OutputFolder, std::string_view EntryName) {
  OutputFolders folders;
  return OutputPath(OutputFolder, EntryName, folders);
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
