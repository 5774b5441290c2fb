// One input stream under every reader of the console and of data files: the
// C stream, the name used in messages ("input", "keyboard" or a file name), a
// look-ahead buffer of any depth (number parsing puts back more than one
// character) and the end-of-input state, which stays set once met so that a
// stream at its end is never read again.
//
// Readers never close a stream: its owner does. A stream built with
// kOwnsFile closes its FILE* when it is destroyed; the one over standard input
// (console.hpp) never closes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class InputStream {
 public:
  enum Ownership { kBorrowsFile, kOwnsFile };

  InputStream(std::FILE* fp, std::string name, Ownership own = kBorrowsFile);
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  InputStream(InputStream&& o) noexcept;
  InputStream& operator=(InputStream&& o) noexcept;

  // The next byte (0..255), or EOF at the end of input.
  int Get() {
    if (!pushedBack_.empty()) {
      const int c = pushedBack_.back();
      pushedBack_.pop_back();
      return c;
    }
    return ReadFile();
  }
  // Puts c back in front of the input; EOF is ignored. Any depth.
  void Unget(int c) {
    if (c != EOF) pushedBack_.push_back(static_cast<unsigned char>(c));
  }
  int Peek() {
    const int c = Get();
    Unget(c);
    return c;
  }
  // True once the end of the input has been met and nothing is put back.
  bool AtEnd() const { return ended_ && pushedBack_.empty(); }

  const std::string& Name() const { return name_; }
  std::FILE* File() const { return fp_; }
  // Called before waiting on the underlying file: the stream over standard
  // input flushes the console with it (console.hpp).
  void SetBeforeRead(void (*hook)()) { beforeRead_ = hook; }

 private:
  int ReadFile();
  void Close();

  std::FILE* fp_ = nullptr;
  std::string name_;
  std::vector<unsigned char> pushedBack_;
  bool ended_ = false;
  bool owns_ = false;
  void (*beforeRead_)() = nullptr;
};
