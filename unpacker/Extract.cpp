#include "Extract.h"

#include <fcntl.h>
#include <lzo/lzo1x.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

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

struct BlockDeleter {
  std::size_t mapped = 0;  // the bytes of a block mapped on its own; 0 for one from malloc
  void operator()(std::uint8_t* p) const {
    if (mapped) {
      ::munmap(p, mapped);
    } else {
      std::free(p);
    }
  }
};
using Block = std::unique_ptr<std::uint8_t[], BlockDeleter>;

// Blocks this large are mapped on their own, so that freeing one gives its
// memory back at once: left to the allocator, the blocks that the decoding
// threads take turns with would hold on to more than they use.
constexpr std::int64_t kMappedBlock = 1 << 20;

Block AllocBlock(std::int64_t size) {
  const auto bytes = static_cast<std::size_t>(std::max<std::int64_t>(size, 1));
  if (size >= kMappedBlock) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return Block(static_cast<std::uint8_t*>(p), BlockDeleter{bytes});
  }
  auto* p = static_cast<std::uint8_t*>(std::malloc(bytes));
  if (!p) throw std::bad_alloc();
  return Block(p);
}

// A block kept from entry to entry, so that a run of similar entries touches
// its pages once; one that holds far more than the entry needs is given back.
class Buffer {
 public:
  std::uint8_t* Reserve(std::int64_t size) {
    if (CapacityFor(size) != capacity_) {
      // The old block goes first, so that the two never live at once.
      block_.reset();
      capacity_ = 0;
      block_ = AllocBlock(size);
      capacity_ = size;
    }
    return block_.get();
  }
  std::uint8_t* Data() const { return block_.get(); }
  std::int64_t Capacity() const { return capacity_; }
  // What the capacity will be once size bytes are reserved.
  std::int64_t CapacityFor(std::int64_t size) const {
    return size > capacity_ || capacity_ - size > kKeptSlack ? size : capacity_;
  }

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
  Buffer* block = nullptr;           // Packed: the decoded bytes
  std::unique_ptr<Buffer> ownBlock;  // that block, when it goes with the entry
  std::int64_t length = 0;           // Stored and Packed: the bytes to write
  std::exception_ptr error;          // Failure: what went wrong
};

Step FailureStep(std::exception_ptr error) {
  Step step;
  step.kind = Step::Kind::Failure;
  step.error = std::move(error);
  return step;
}

// Reads the table's entries in order.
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

 private:
  const ArchiveFile& archive_;
  const std::uint8_t* start_;
  std::int64_t end_;
  std::int64_t cursor_ = 0;
};

// The output block that a packed entry needs.
std::int64_t OutputBytes(const Step& step) {
  return std::min(step.unpackedSize, step.packedSize * kLzoMaxExpansion) + kOutputSlack;
}

// Reads a packed entry's data and decodes it; one per decoding thread,
// keeping its input block from entry to entry.
class Decoder {
 public:
  explicit Decoder(const ArchiveFile& archive) : archive_(archive) {}

  // Decodes into out; a stream that does not decode raises.
  void Decode(Step& step, Buffer& out) {
    EnsureLzo();
    std::uint8_t* input = input_.Reserve(step.packedSize + 1);
    archive_.ReadAt(step.dataOffset, input, static_cast<std::size_t>(step.packedSize));
    std::uint8_t* output = out.Reserve(OutputBytes(step));
    lzo_uint produced = static_cast<lzo_uint>(OutputBytes(step) - kOutputSlack);
    const int rc = lzo1x_decompress_safe(input, static_cast<lzo_uint>(step.packedSize), output, &produced, nullptr);
    if (rc != LZO_E_OK) ThrowUnsupported();
    step.block = &out;
    step.length = static_cast<std::int64_t>(produced);
  }

 private:
  const ArchiveFile& archive_;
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

// Decodes entries on several threads while the walk writes them. A thread
// takes the next entries of the table in order, under the lock, up to the
// first that is packed, which it decodes into an output block; each entry
// goes into its place among those taken and not yet written, and the writer
// gets them in table order. A failure takes the place of its entry, and no
// entry after it is taken.
// Memory is bounded by construction: all output blocks (decoded into, waiting,
// being written, or kept for reuse so that their pages are touched once) take
// at most kOutputBytes and (threads - 1) times the largest block taken so far;
// only the entry that the writer needs next may go beyond that, which with the
// one being written makes at most two blocks more. With each thread's input
// block that is at most (threads + 1) entries' blocks and kOutputBytes.
class ParallelDecode {
 public:
  ParallelDecode(EntryReader& reader, const ArchiveFile& archive) : reader_(reader), archive_(archive) {}
  ~ParallelDecode() { Stop(); }
  ParallelDecode(const ParallelDecode&) = delete;
  ParallelDecode& operator=(const ParallelDecode&) = delete;

  // Starts count threads, of which only the first startable may start; false
  // when none did.
  bool Start(unsigned count, unsigned startable) {
    slots_.resize(kMaxAhead);
    for (unsigned i = 0; i < count; ++i) sleepers_.emplace_back();
    // A block is made only while none is kept, so there are never more than
    // the entries taken, the threads' and the writer's; keeping one never
    // needs memory.
    kept_.reserve(kMaxAhead + count + 1);
    threads_.reserve(count);
    try {
      for (unsigned i = 0; i < count; ++i) {
        if (i >= startable) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        threads_.emplace_back([this, i] { Run(sleepers_[i]); });
      }
    } catch (const std::system_error&) {
      // Those that started do all the work.
    }
    return !threads_.empty();
  }

  // Takes back the block of the entry written last and gives the next entry
  // in table order, or nothing once the table is done.
  std::optional<Step> Next(Step& written) {
    std::unique_lock lock(mutex_);
    if (written.ownBlock) Keep(std::move(written.ownBlock));
    while (!Ready()) {
      WakeDecoders(false);
      Sleep(writer_, lock);
    }
    if (taken_ == 0) return std::nullopt;
    Step step = std::move(*Slot(base_));
    Slot(base_).reset();
    const bool wasFull = taken_ == kMaxAhead;
    ++base_;
    --taken_;
    WakeDecoders(wasFull);
    return step;
  }

 private:
  static constexpr std::int64_t kOutputBytes = 8 << 20;
  // Threads waiting for memory are woken once this much can be had, not for
  // every block given back.
  static constexpr std::int64_t kWakeRoom = 1 << 20;
  // Entries taken and not yet written; those not packed take no memory of
  // their own.
  static constexpr std::size_t kMaxAhead = 1024;
  static constexpr std::uint64_t kNobody = ~std::uint64_t{0};

  // A thread asleep until another wakes it. Waking it never waits for it, as
  // signalling a condition variable may until earlier sleepers have left,
  // which would hold the writer up behind the decoders. The fields are kept
  // under the lock.
  struct Sleeper {
    std::binary_semaphore wake{0};
    bool asleep = false;
    std::uint64_t index = kNobody;  // the entry it waits to have a block for; kNobody: room to take one
    std::int64_t bytes = 0;         // what that block takes
  };

  // With the lock held; it is let go while asleep.
  static void Sleep(Sleeper& sleeper, std::unique_lock<std::mutex>& lock) {
    sleeper.asleep = true;
    lock.unlock();
    sleeper.wake.acquire();
    lock.lock();
  }

  static void Wake(Sleeper& sleeper) {
    if (!sleeper.asleep) return;
    sleeper.asleep = false;
    sleeper.wake.release();
  }

  // Wakes the threads that can go on: those waiting for room among the
  // entries taken when there is some, and those waiting for a block while
  // there is room for it or when the writer needs their entry next.
  void WakeDecoders(bool entryRoom) {
    std::int64_t room = keptBytes_ + OutputLimit() - outputBytes_;
    const bool blockRoom = room >= kWakeRoom;
    for (Sleeper& sleeper : sleepers_) {
      if (!sleeper.asleep) continue;
      if (sleeper.index == kNobody) {
        if (entryRoom) Wake(sleeper);
      } else if (sleeper.index == base_ || (blockRoom && sleeper.bytes <= room)) {
        room -= sleeper.bytes;
        Wake(sleeper);
      }
    }
  }

  std::optional<Step>& Slot(std::uint64_t index) { return slots_[index % kMaxAhead]; }
  bool Ready() { return taken_ > 0 ? Slot(base_).has_value() : takingDone_; }

  // Large entries too are decoded ahead, each thread but one holding one.
  std::int64_t OutputLimit() const { return kOutputBytes + std::max<std::int64_t>(running_ - 1, 0) * largestBlock_; }

  void Keep(std::unique_ptr<Buffer> block) {
    keptBytes_ += block->Capacity();
    kept_.push_back(std::move(block));
  }

  std::unique_ptr<Buffer> Unkeep(std::size_t i) {
    std::unique_ptr<Buffer> block = std::move(kept_[i]);
    kept_[i] = std::move(kept_.back());
    kept_.pop_back();
    keptBytes_ -= block->Capacity();
    return block;
  }

  // An output block for the entry at index that needs size bytes, reserved in
  // outputBytes_; waits while there is no room unless the writer needs that
  // entry next. Null once stopped.
  std::unique_ptr<Buffer> AcquireBlock(std::uint64_t index, std::int64_t size, Sleeper& me,
                                       std::unique_lock<std::mutex>& lock) {
    largestBlock_ = std::max(largestBlock_, size);
    for (;;) {
      if (stop_) return nullptr;
      // The kept block that changes least: one that serves as it is, else the largest.
      std::size_t pick = kept_.size();
      for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i]->CapacityFor(size) == kept_[i]->Capacity()) {
          pick = i;
          break;
        }
        if (pick == kept_.size() || kept_[i]->Capacity() > kept_[pick]->Capacity()) pick = i;
      }
      std::unique_ptr<Buffer> block = pick < kept_.size() ? Unkeep(pick) : nullptr;
      const std::int64_t growth = block ? block->CapacityFor(size) - block->Capacity() : size;
      // Kept blocks give way to one that is needed.
      while (outputBytes_ + growth > OutputLimit() && !kept_.empty()) {
        outputBytes_ -= kept_.back()->Capacity();
        Unkeep(kept_.size() - 1);
      }
      if (outputBytes_ + growth <= OutputLimit() || index == base_) {
        if (!block) block = std::make_unique<Buffer>();
        outputBytes_ += growth;
        return block;
      }
      if (block) Keep(std::move(block));
      me.index = index;
      me.bytes = growth;
      Sleep(me, lock);
    }
  }

  void Run(Sleeper& me) {
    Decoder decoder(archive_);
    std::unique_lock lock(mutex_);
    ++running_;
    for (;;) {
      while (!(stop_ || takingDone_ || taken_ < kMaxAhead)) {
        me.index = kNobody;
        Sleep(me, lock);
      }
      if (stop_ || takingDone_) return;
      Step step;
      std::uint64_t index = 0;
      for (;;) {
        index = base_ + taken_;
        ++taken_;
        try {
          step = reader_.Next();
        } catch (...) {
          step = FailureStep(std::current_exception());
        }
        if (step.kind == Step::Kind::Failure || reader_.AtEnd()) takingDone_ = true;
        if (step.kind == Step::Kind::Packed || takingDone_ || taken_ == kMaxAhead) break;
        Place(index, std::move(step));
      }
      if (step.kind == Step::Kind::Packed) {
        std::exception_ptr error;
        std::unique_ptr<Buffer> block;
        std::int64_t reserved = 0;
        try {
          block = AcquireBlock(index, OutputBytes(step), me, lock);
          if (!block) return;
          reserved = block->CapacityFor(OutputBytes(step));
          lock.unlock();
          decoder.Decode(step, *block);
        } catch (...) {
          error = std::current_exception();
        }
        if (!lock.owns_lock()) lock.lock();
        if (block) {
          // A block that failed to grow holds nothing any more.
          outputBytes_ += block->Capacity() - reserved;
          if (error) {
            Keep(std::move(block));
          } else {
            step.ownBlock = std::move(block);
          }
        }
        if (error) {
          step = FailureStep(error);
          // Nothing after a damaged entry is written, so nothing after it is needed.
          takingDone_ = true;
        }
        if (stop_) return;
      }
      Place(index, std::move(step));
    }
  }

  // Puts an entry into its place; the writer may be waiting for it.
  void Place(std::uint64_t index, Step&& step) {
    Slot(index) = std::move(step);
    if (index == base_) Wake(writer_);
  }

  // Decoded work still waiting is dropped with the object.
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
      for (Sleeper& sleeper : sleepers_) Wake(sleeper);
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  EntryReader& reader_;
  const ArchiveFile& archive_;
  std::mutex mutex_;
  std::vector<std::optional<Step>> slots_;  // a ring of the entries taken, from base_ on
  std::uint64_t base_ = 0;                  // the entry that the writer needs next
  std::size_t taken_ = 0;                   // entries taken and not yet given to the writer
  bool takingDone_ = false;                 // the table's end or a failure reached
  bool stop_ = false;
  std::int64_t outputBytes_ = 0;               // all output blocks, kept ones included
  std::vector<std::unique_ptr<Buffer>> kept_;  // blocks given back, for reuse
  std::int64_t keptBytes_ = 0;
  std::int64_t largestBlock_ = 0;
  std::int64_t running_ = 0;      // threads that have started
  std::deque<Sleeper> sleepers_;  // one per thread
  Sleeper writer_;
  std::vector<std::thread> threads_;
};

constexpr unsigned kMaxDecoders = 8;
std::atomic<unsigned> g_DecoderThreads{0};
std::atomic<unsigned> g_StartableDecoders{~0u};

// The cores that this process may run on.
unsigned UsableCores() {
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const auto allowed = static_cast<unsigned>(CPU_COUNT(&set));
    if (allowed > 0 && (cores == 0 || allowed < cores)) cores = allowed;
  }
  return cores;
}

int Percent(std::int64_t done, std::int64_t total) {
  const long double quotient = static_cast<long double>(done) / static_cast<long double>(total);
  // Halves go to the even neighbour, as the default rounding mode does.
  return static_cast<int>(std::nearbyintl(quotient * 100.0L));
}

void WalkEntries(const ArchiveFile& archive, const std::string& outputFolder, const Table& table) {
  EntryReader reader(archive, table);
  if (reader.AtEnd()) return;
  EntryWriter writer(archive, outputFolder);
  // Declared after the reader, so that its threads are gone before it is.
  ParallelDecode parallel(reader, archive);
  const bool threaded = parallel.Start(DecoderThreads(), g_StartableDecoders.load());
  // Without a thread each entry is decoded here and then written.
  Decoder decoder(archive);
  Buffer block;
  Step step;
  for (;;) {
    if (threaded) {
      std::optional<Step> next = parallel.Next(step);
      if (!next) return;
      step = std::move(*next);
      if (step.kind == Step::Kind::Failure) std::rethrow_exception(step.error);
    } else {
      if (reader.AtEnd()) return;
      step = reader.Next();
      if (step.kind == Step::Kind::Packed) decoder.Decode(step, block);
    }
    if (step.kind != Step::Kind::Skip) writer.Write(step);
    if (ProgressDlgHandle.load()) g_Ui->SetProgressPos(Percent(step.cursor, table.length));
    if (CancelFlag.load()) return;
  }
}

}  // namespace

void SetDecoderThreads(unsigned Count, unsigned Startable) {
  g_DecoderThreads = Count;
  g_StartableDecoders = Startable;
}

unsigned DecoderThreads() {
  const unsigned chosen = g_DecoderThreads.load();
  return std::clamp(chosen ? chosen : UsableCores(), 1u, kMaxDecoders);
}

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
