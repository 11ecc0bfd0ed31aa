#include "platform/system/prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// A fresh anonymous mapping: no page of it is present until touched or faulted in.
class FreshPages : public ::testing::Test {
 protected:
  static constexpr std::size_t kPages = 16;

  void SetUp() override {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* block =
        mmap(nullptr, kPages * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    base_ = static_cast<unsigned char*>(block);
  }
  void TearDown() override {
    if (base_ != nullptr) munmap(base_, kPages * page_);
  }

  std::vector<bool> Present() const {
    std::vector<unsigned char> residency(kPages);
    EXPECT_EQ(mincore(base_, kPages * page_, residency.data()), 0);
    std::vector<bool> present;
    for (const unsigned char page : residency) present.push_back((page & 1) != 0);
    return present;
  }

  std::size_t page_ = 0;
  unsigned char* base_ = nullptr;
};

TEST_F(FreshPages, WholePagesInTheRangeArePresentAndReadAsBefore) {
  ASSERT_EQ(Present(), std::vector<bool>(kPages, false)) << "the mapping came with pages";
  // From the middle of page 2 to the middle of page 12: pages 3 to 11 lie wholly inside.
  base_[2 * page_ + page_ / 2] = 0xAB;
  PrefaultForWriting(base_ + 2 * page_ + page_ / 2, 10 * page_);

  const std::vector<bool> present = Present();
  for (std::size_t page = 3; page <= 11; ++page) {
    EXPECT_TRUE(present[page]) << "page " << page << " was left to fault in";
  }
  // Pages outside the range, and the last one partly inside, are not touched.
  for (const std::size_t page : {0u, 1u, 12u, 13u, 14u, 15u}) {
    EXPECT_FALSE(present[page]) << "page " << page << " lies outside the whole pages asked for";
  }
  EXPECT_EQ(base_[2 * page_ + page_ / 2], 0xAB);
  for (std::size_t at = 3 * page_; at < 12 * page_; ++at) {
    ASSERT_EQ(base_[at], 0) << "a byte was written at " << at;
  }
}

TEST_F(FreshPages, ARangeWithinOnePageFaultsNothingIn) {
  PrefaultForWriting(base_ + 1, page_ - 2);
  PrefaultForWriting(base_, 0);
  EXPECT_EQ(Present(), std::vector<bool>(kPages, false));
}

}  // namespace
}  // namespace platform
