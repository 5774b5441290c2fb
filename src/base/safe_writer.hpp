// The one way a result or session file is written, so that a failed or
// interrupted write never leaves a damaged file: the text goes to a new
// temporary file in the destination's folder, named after the destination
// with ".XXXXXX.incomplete" added (XXXXXX random; mode 0666 less the umask),
// and only when every write, the flush, the sync and the close have
// succeeded is the temporary file renamed over the destination. Until then
// the old file stays as it was; a run killed half-way leaves the old file and
// a "….incomplete" file beside it.
//
// - kReplace starts the temporary file empty; kAppend starts it as a copy of
//   the old file (when there is one), so that the new text is appended.
// - A destination that cannot be written: a directory, an existing file this
//   process may not write, a folder where no temporary file can be created, or
//   (kAppend) an old file that cannot be read: fopenck's message
//   "\ncan't open %s \n" with the destination's name, the bell, and recovery
//   code 4. Nothing is left behind.
// - Any later failure (a write, the flush, the sync, the close, the rename):
//   the temporary file is removed, the destination is left as it was, and
//   recovery code 3 is raised, the destination's name noted for the message
//   of the recovery point (base/failed_write.hpp).
// - A writer destroyed without Commit (an exception on the way) removes its
//   temporary file and leaves the destination as it was.
// - A symbolic link to a regular file is followed: the file it names is
//   replaced. An existing destination that is neither a regular file nor a
//   directory (a device such as /dev/null, a FIFO) has no old text to keep:
//   it is opened and written in place, failures raising the same codes. The
//   open never waits: a FIFO that no process reads is code 4 at once.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>

class SafeFileWriter {
 public:
  enum Mode { kReplace, kAppend };

  explicit SafeFileWriter(std::string destination, Mode mode = kReplace);
  ~SafeFileWriter();
  SafeFileWriter(SafeFileWriter&& other) noexcept;
  SafeFileWriter& operator=(SafeFileWriter&& other) noexcept;
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // The stream to write to (for the printers that take a FILE*; call Check
  // or Flush after them). Null after Finish.
  std::FILE* fp() const { return fp_; }
  const std::string& destination() const { return destination_; }
  // A checked fprintf.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // n bytes as they are (characters that printf would stop at included).
  void Write(const char* data, std::size_t n);
  // Raises code 3 when the stream has met an error.
  void Check();
  // A checked flush of what was written so far (code 3 on failure).
  void Flush();
  // The text complete on disk: checked, flushed, synced and closed; the
  // destination is not touched yet. Nothing happens the second time.
  void Finish();
  // Finish, then rename over the destination.
  void Commit();

 private:
  [[noreturn]] void FailToPrint();
  [[noreturn]] void CannotOpen();
  void Discard() noexcept;

  std::string destination_;  // the name as given (for messages)
  std::string target_;       // the file that is replaced (a link followed)
  std::string temp_;         // empty when writing in place
  std::FILE* tempFp_ = nullptr;  // the temporary file (or the destination, in place)
  std::FILE* fp_ = nullptr;      // where the text goes (tempFp_ unless a test redirects it)
};

// Finishes every writer, then renames each over its destination: the files
// are replaced only when all of them are complete. Null entries are skipped.
void CommitAll(std::span<SafeFileWriter* const> writers);
void CommitAll(std::initializer_list<SafeFileWriter*> writers);

// Test seam: when set, every writer sends its text to the stream that
// `redirect` returns for its temporary file (a full device, a small memory
// buffer); the writer closes that stream too. nullptr restores plain writing.
using SafeWriterRedirect = std::FILE* (*)(std::FILE* temporary);
void SetSafeWriterRedirect(SafeWriterRedirect redirect);
