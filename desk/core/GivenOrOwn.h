#pragma once

#include <memory>

// A seam an object may be given, such as a scripted collector in a test, or
// else one of its own built by the seam's default constructor (the
// program's: the collector interfaces call the link library's exports).
namespace desk {

template <class Seam>
class GivenOrOwn {
 public:
  explicit GivenOrOwn(Seam* given)
      : m_own(given ? nullptr : std::make_unique<Seam>()), m_seam(given ? given : m_own.get()) {}

  Seam* operator->() const { return m_seam; }
  Seam& operator*() const { return *m_seam; }

 private:
  std::unique_ptr<Seam> m_own;
  Seam* m_seam;
};

}  // namespace desk
