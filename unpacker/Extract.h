#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// State shared between the archive walk and the progress dialog; each is
// written by the dialog's side alone and read by the walk after each entry.
extern std::atomic<void*> ProgressDlgHandle;  // the open progress dialog; null while none is open
extern std::atomic<std::uint8_t> CancelFlag;  // 1 once the user pressed Cancel or closed the dialog

// What the walk needs of the user interface.
class IExtractionUi {
 public:
  virtual ~IExtractionUi() = default;
  // Starts the progress dialog once the file table is ready and returns when
  // it has normally opened; a dialog that cannot be made leaves
  // ProgressDlgHandle null.
  virtual void StartProgressDialog() = 0;
  // Moves the progress bar; called only while ProgressDlgHandle is set.
  virtual void SetProgressPos(int Percent) = 0;
  // The one failure box ("Unsupported file"); returns once it is closed.
  virtual void ShowUnsupportedFile() = 0;
};

// The interface the walk talks to; null restores the plain one, which has no
// dialog and writes the failure to standard error.
void SetExtractionUi(IExtractionUi* Ui);
IExtractionUi& ExtractionUi();

// How many threads decode and write entries in the extractions that follow,
// the extraction's own thread among them: Count, at most 8; 0 (the default)
// takes one per core that the process may run on. Threads that cannot be
// started leave the work to those that did, or to the extraction's own.
void SetDecoderThreads(unsigned Count);
// The number of threads that an extraction asks for.
unsigned DecoderThreads();

// Extracts every file of the archive below OutputFolder (empty: the current
// folder). Both are native paths. Any failure of the walk is reported through
// ShowUnsupportedFile and ends it; an archive that cannot be opened raises
// EInOutError.
void ExtractArchive(const std::string& ArchivePath, const std::string& OutputFolder);

// An empty path, or one already ending in '/', comes back unchanged; any other
// gets '/' appended.
std::string AddTrailingSlash(const std::string& Path);

// The native path of an entry: OutputFolder (ending in a separator, or empty)
// joined with EntryName, whose '\' and '/' both separate folders and whose
// bytes are Windows-1251. Every folder along the path is made where missing;
// the last part, the file's own name, never is. A folder that cannot be made
// raises EInOutError.
std::string PrepareOutputPath(const std::string& OutputFolder, std::string_view EntryName);

// Entry names that must not be written: rooted ones (a leading separator or a
// drive colon), ones with a ".." part and ones holding a zero byte.
bool IsUnsafeEntryName(std::string_view EntryName);
