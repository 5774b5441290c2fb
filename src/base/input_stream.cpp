/*
 * Out-of-line parts of InputStream: construction, move, closing, and the one path that reads a
 * byte from the C stream.
 */
#include "base/input_stream.hpp"

#include <utility>

// A null FILE* starts ended, so ReadFile never touches it.
InputStream::InputStream(std::FILE* fp, std::string name, Ownership own)
    : fp_(fp), name_(std::move(name)), ended_(fp == nullptr), owns_(own == kOwnsFile) {}

InputStream::~InputStream() { Close(); }

// The moved-from stream is left ended, non-owning and without a hook, so its destructor closes
// nothing and it reads only EOF.
InputStream::InputStream(InputStream&& o) noexcept
    : fp_(std::exchange(o.fp_, nullptr)),
      name_(std::move(o.name_)),
      pushedBack_(std::move(o.pushedBack_)),
      ended_(std::exchange(o.ended_, true)),
      owns_(std::exchange(o.owns_, false)),
      beforeRead_(std::exchange(o.beforeRead_, nullptr)) {}

InputStream& InputStream::operator=(InputStream&& o) noexcept {
  if (this != &o) {
    Close();
    fp_ = std::exchange(o.fp_, nullptr);
    name_ = std::move(o.name_);
    pushedBack_ = std::move(o.pushedBack_);
    ended_ = std::exchange(o.ended_, true);
    owns_ = std::exchange(o.owns_, false);
    beforeRead_ = std::exchange(o.beforeRead_, nullptr);
  }
  return *this;
}

void InputStream::Close() {
  if (owns_ && fp_) std::fclose(fp_);
  fp_ = nullptr;
  owns_ = false;
}

// Once ended_ is set the file is never read again; pushed-back bytes are served by Get before this
// is reached.
int InputStream::ReadFile() {
  if (ended_) return EOF;
  if (beforeRead_) beforeRead_();
  const int c = getc_unlocked(fp_);  // one thread
  if (c == EOF) ended_ = true;
  return c;
}
