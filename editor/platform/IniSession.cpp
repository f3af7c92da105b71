// TFileSession: the files one command meets, each read once, its changes
// held and written once at the end.
#include "platform/IniSession.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/AtomicWriter.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"

using namespace ini_detail;

// Looks a name up three ways: a name already met, the same native path, or, among files already
// changed, the same device and inode (another name of one file); only when all miss is a new File
// made, and the name itself is remembered by Load, not here.
TFileSession::State::File& TFileSession::State::Named(const AnsiString& winPath) {
  if (const auto it = byName.find(winPath); it != byName.end()) return *it->second;
  std::string native = ToNativePath(winPath);
  File* f = nullptr;
  if (const auto it = byNative.find(native); it != byNative.end()) f = it->second;
  struct stat st;
  // Only changed files carry an identity (Defer sets it), so stat is needed only when some file
  // has changed.
  if (f == nullptr && !order.empty() && stat(native.c_str(), &st) == 0)
    for (File* changed : order)
      if (changed->dev == st.st_dev && changed->ino == st.st_ino) f = changed;
  if (f == nullptr) {
    files.push_back(std::make_unique<File>());
    f = files.back().get();
    f->native = native;
    byNative.emplace(std::move(native), f);
  }
  return *f;
}

ini_detail::CurrentFile TFileSession::State::Load(const AnsiString& winPath) {
  File& f = Named(winPath);
  // A file is read at most once; a failed read is returned before its name is remembered, so the
  // next Load tries again.
  if (!f.pending && !f.read) {
    CurrentFile cur = LoadCurrent(f.native);
    if (cur.result != ReadResult::ok) return cur;
    f.read = std::move(cur.ini);
  }
  byName.emplace(winPath, &f);
  // Pending changes win over the parse as read.
  if (f.pending) return {ReadResult::ok, f.pending};
  return {ReadResult::ok, f.read};
}

// Two ways: a file with held changes is edited in its pending parse; otherwise this is its first
// change, which must pass the cheap checks before the file enters the session.
bool TFileSession::State::Defer(const AnsiString& winPath, bool reportFailure, const MakeEdit& makeEdit) {
  File& f = Named(winPath);
  if (f.pending) {
    const auto own = [&f] {
      // Copy on write: a reader that took this parse through Load keeps the bytes it saw.
      if (f.pending.use_count() > 1) f.pending = std::make_shared<ParsedIni>(*f.pending);
    };
    std::optional<IniEdit> edit = makeEdit(*f.pending);
    // Only held kinds may meet a parse that holds changes.
    if (edit && !HeldKind(*edit) && f.pending->Holds()) {
      // Settle makes the held changes and moves every offset, so the edit is made again from the
      // new parse.
      own();
      f.pending->Settle();
      edit = makeEdit(*f.pending);
    }
    // An edit that changes nothing neither marks the file for reporting nor counts as a change.
    if (!edit || !Changes(*f.pending, *edit)) return true;
    own();
    ApplyHeld(*f.pending, *edit);
    f.report = f.report || reportFailure;
    ++changes[{f.dev, f.ino}];
    return true;
  }
  const CurrentFile cur = Load(winPath);
  if (cur.result != ReadResult::ok) return false;
  const std::optional<IniEdit> edit = makeEdit(*cur.ini);
  if (!edit || !Changes(*cur.ini, *edit)) return true;
  // What can be checked cheaply fails here, at its write, as without a session.
  struct stat st;
  // CheckReplace or stat failing gives false, leaving the write to the way without a session.
  if (AtomicWriter::CheckReplace(winPath) != 0 || stat(f.native.c_str(), &st) != 0) return false;
  if (HeldKind(*edit) || !edit->erasedSections.empty()) {
    f.pending = std::make_shared<ParsedIni>(*cur.ini);
    ApplyHeld(*f.pending, *edit);
  } else {
    f.pending = std::make_shared<ParsedIni>(Applied(*cur.ini, *edit));
  }
  // From now on pending stands for the file.
  f.read = nullptr;
  f.winPath = winPath;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.report = reportFailure;
  order.push_back(&f);
  ++changes[{f.dev, f.ino}];
  DropCached(f.native);
  return true;
}

int TFileSession::State::Write(File& f) {
  // Moving pending out makes the file plain again, and dropping read makes the next Load read the
  // disk.
  const std::shared_ptr<ParsedIni> ini = std::move(f.pending);
  f.read = nullptr;
  order.erase(std::remove(order.begin(), order.end(), &f), order.end());
  const int e = WriteHeld(f.native, f.winPath, ini);
  // A failure counts only when the file's changes asked for reporting.
  return e != 0 && f.report ? e : 0;
}

TFileSession::TFileSession() : state_(std::make_unique<State>()) {}

TFileSession::~TFileSession() {
  try {
    Finish();
  } catch (...) {
    // Reported only by Finish; here another error is usually on its way.
  }
}

void TFileSession::Finish() {
  std::optional<AnsiString> first = std::exchange(state_->firstError, std::nullopt);
  // Write takes each file out of order, so the loop ends.
  while (!state_->order.empty()) {
    State::File& f = *state_->order.front();
    if (state_->Write(f) != 0 && !first) first = UnableToWrite(f.winPath);
  }
  if (first) throw EIniFileException(*first);
}

bool TFileSession::FileExists(const AnsiString& winPath) {
  // Only found files are remembered; a missing one is asked again each time.
  if (state_->regular.contains(winPath)) return true;
  if (!::FileExists(winPath)) return false;
  state_->regular.insert(winPath);
  return true;
}

bool TFileSession::ReadFileBytes(const AnsiString& winPath, std::string& out, int* err) {
  const State::File& f = state_->Named(winPath);
  if (!f.pending) return ::ReadFileBytes(winPath, out, err);
  // The pending text, held changes made, stands in for the disk.
  out = f.pending->Text();
  if (err != nullptr) *err = 0;
  return true;
}

void TFileSession::Settle(const AnsiString& winPath) {
  State::File& f = state_->Named(winPath);
  if (f.pending) {
    // An error here is kept for Finish to throw, the first one only.
    if (state_->Write(f) != 0 && !state_->firstError) state_->firstError = UnableToWrite(f.winPath);
  }
  f.read = nullptr;
}

std::uint64_t TFileSession::ChangesOf(dev_t device, ino_t inode) const {
  const auto it = state_->changes.find({device, inode});
  return it == state_->changes.end() ? 0 : it->second;
}

namespace ini_detail {

CurrentFile LoadFor(const AnsiString& winPath, TFileSession::State* session) {
  return session != nullptr ? session->Load(winPath) : LoadCurrent(ToNativePath(winPath));
}

}  // namespace ini_detail
