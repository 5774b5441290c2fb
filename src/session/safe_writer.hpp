// The one way the session files (formatted-data file, track file, preference
// file) are written, so that a failed write never leaves a damaged file:
// the text goes to a new temporary file in the destination's folder (mode
// 0666 less the umask), every write, the flush, the sync and the close are
// checked, and only then is the temporary file renamed over the destination.
//
// - A temporary file that cannot be created (a missing folder, say): fopenck's
//   message "\ncan't open %s \n" with the destination's name, the bell, and
//   recovery code 4.
// - Any later failure: the temporary file is removed, the destination is left
//   as it was, and recovery code 3 is raised.
// - A writer destroyed without Commit (an exception on the way) removes its
//   temporary file.
#pragma once

#include <cstdio>
#include <string>

class SafeFileWriter {
 public:
  explicit SafeFileWriter(std::string destination);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // The stream to write to (for the printers that take a FILE*; call Check
  // after them).
  std::FILE* fp() const { return fp_; }
  // A checked fprintf.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // n bytes as they are (characters that printf would stop at included).
  void Write(const char* data, std::size_t n);
  // Raises code 3 when the stream has met an error.
  void Check();
  // Flush, sync, close and rename over the destination.
  void Commit();

 private:
  [[noreturn]] void FailToPrint();
  void Discard() noexcept;

  std::string destination_;
  std::string temp_;
  std::FILE* tempFp_ = nullptr;  // the temporary file
  std::FILE* fp_ = nullptr;      // where the text goes (tempFp_ unless a test redirects it)
};

// Test seam: when set, every writer sends its text to the stream that
// `redirect` returns for its temporary file (a full device, a small memory
// buffer); the writer closes that stream too. nullptr restores plain writing.
using SafeWriterRedirect = std::FILE* (*)(std::FILE* temporary);
void SetSafeWriterRedirect(SafeWriterRedirect redirect);
