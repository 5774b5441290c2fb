// Test helpers: input streams over in-memory text, output captured from a
// memory stream, and the console wired to them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/console.hpp"
#include "base/input_stream.hpp"

// An InputStream over a copy of `text` (fmemopen; an empty text reads from an
// empty temporary file, since fmemopen refuses size 0).
class TextInput {
 public:
  explicit TextInput(std::string text, std::string name = "mem")
      : text_(std::move(text)),
        stream_(text_.empty() ? std::tmpfile() : fmemopen(text_.data(), text_.size(), "r"), std::move(name),
                InputStream::kOwnsFile) {}
  InputStream& stream() { return stream_; }
  // What is left unread (look-ahead included).
  std::string Rest() {
    std::string r;
    for (int c; (c = stream_.Get()) != EOF;) r.push_back(static_cast<char>(c));
    return r;
  }

 private:
  std::string text_;
  InputStream stream_;
};

// A FILE* writing into memory; Text() returns what was written so far.
class TextOutput {
 public:
  TextOutput() : fp_(open_memstream(&buffer_, &size_)) {}
  ~TextOutput() {
    std::fclose(fp_);
    std::free(buffer_);
  }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  std::FILE* fp() { return fp_; }
  std::string Text() {
    std::fflush(fp_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* fp_;
};

// Captures stdout and stderr of one test step.
class CapturedStd {
 public:
  CapturedStd() {
    std::fflush(stdout);
    std::fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  // Ends the capture; call once.
  void Stop() {
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
  }
  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  std::string out_, err_;
};

// The console reading `keyboard` (both as `in` and as the standard input)
// and writing prompts to memory; restored afterwards.
class ConsoleOn {
 public:
  explicit ConsoleOn(TextInput& keyboard) {
    SetStandardInput(&keyboard.stream());
    ResetConsoleStreams();
    out = prompts_.fp();
  }
  ~ConsoleOn() {
    SetStandardInput(nullptr);
    ResetConsoleStreams();
  }
  std::string Prompts() { return prompts_.Text(); }

 private:
  TextOutput prompts_;
};
