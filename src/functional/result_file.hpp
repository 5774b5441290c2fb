// The writer of the analyses' result files (the hierarchy-tables file, the
// community resemblance files, the exports): the text goes to a temporary
// file in the destination's folder and replaces the destination only when
// every write, the flush, the sync and the close succeeded.
//
// - A temporary file that cannot be created: "\ncan't open %s \n" with the
//   destination's name, the bell, recovery code 4.
// - Any later failure: the temporary file is removed, the destination keeps
//   its old content, recovery code 3.
//
// ResultFileWriter is the one place the analyses name the writer: it has the
// interface of the session files' safe writer, so that when that writer is
// shared by every layer this header becomes a using-declaration of it.
#pragma once

#include <cstdio>
#include <string>

class ResultFileWriter {
 public:
  // folder + name is the destination.
  ResultFileWriter(const std::string& folder, const std::string& name);
  ~ResultFileWriter();
  ResultFileWriter(const ResultFileWriter&) = delete;
  ResultFileWriter& operator=(const ResultFileWriter&) = delete;

  // The stream for the printers that take a FILE* (Commit checks it).
  std::FILE* fp() const { return fp_; }
  // Raises code 3 when the stream has met an error.
  void Check();
  // Flush, sync, close and rename over the destination.
  void Commit();

 private:
  [[noreturn]] void FailToPrint();
  void Discard() noexcept;

  std::string destination_;
  std::string temp_;
  std::FILE* tempFp_ = nullptr;
  std::FILE* fp_ = nullptr;  // tempFp_ unless a test redirects the text
};

// Test seam: when set, every writer sends its text to the stream that
// `redirect` returns for its temporary file (a full device); the writer closes
// that stream too. nullptr restores plain writing.
using ResultWriterRedirect = std::FILE* (*)(std::FILE* temporary);
void SetResultWriterRedirect(ResultWriterRedirect redirect);
