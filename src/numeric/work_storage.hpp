// Zero-filled work vectors of the numeric and resemblance libraries,
// obtained from the program's allocator (any long count; failure raises
// recovery code 1) and released when they go out of scope.
#pragma once

#include <memory>

#include "base/arrays.hpp"

namespace resemblance {

struct ReleaseBlock {
  template <class T>
  void operator()(T* p) const {
    free1D(p);
  }
};

template <class T>
using WorkVector = std::unique_ptr<T[], ReleaseBlock>;

template <class T>
WorkVector<T> MakeWork(long n) {
  return WorkVector<T>(dim1<T>(n));
}

}  // namespace resemblance
