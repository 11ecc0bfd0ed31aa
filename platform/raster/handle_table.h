// Objects behind opaque 32-bit handles, as the graphics API hands them out. A handle is
// (generation << SlotBits) | slot; every new object in a slot gets the slot's next
// generation, so an old handle to a reused slot is told apart from the new one. No handle has
// the value 0.
//
// The slots are a fixed array, so checking a handle is one indexed load and one compare: every
// call of the graphics API checks its handle, SetPixel once per pixel. Objects are held by
// value and the table is a literal type, so a table at namespace scope is initialised at
// compile time and its slots cost memory only once they are used. For one thread; nothing is
// locked.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

template <typename Object, std::uint32_t SlotBits = 12>
class HandleTable {
 public:
  static constexpr std::uint32_t kSlotBits = SlotBits;
  static constexpr std::uint32_t kMaxSlots = 1u << kSlotBits;

  constexpr HandleTable() = default;

  // Holds `object` and returns its handle; 0 when every slot is taken.
  std::uint32_t Add(Object object) {
    std::uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else if (used_ < kMaxSlots) {
      slot = used_++;
    } else {
      return 0;
    }
    std::uint32_t& generation = generations_[slot];
    // Generation 0 is never handed out, so no handle has the value 0.
    generation = generation + 1 == kGenerationLimit ? 1 : generation + 1;
    handles_[slot] = (generation << kSlotBits) | slot;
    objects_[slot] = std::move(object);
    return handles_[slot];
  }

  // The object behind a live handle; nullptr for 0, a deleted handle or one never handed out.
  Object* Find(std::uint32_t handle) noexcept {
    const std::uint32_t slot = handle & kSlotMask;
    return handle != 0 && handles_[slot] == handle ? &objects_[slot] : nullptr;
  }

  // Deletes the object; false when `handle` is not live.
  bool Remove(std::uint32_t handle) {
    Object* object = Find(handle);
    if (object == nullptr) return false;
    handles_[handle & kSlotMask] = 0;
    *object = Object{};
    free_.push_back(handle & kSlotMask);
    return true;
  }

 private:
  static constexpr std::uint32_t kSlotMask = kMaxSlots - 1;
  static constexpr std::uint32_t kGenerationLimit = 1u << (32 - kSlotBits);

  // All zero until used, so a table costs no memory for slots it never hands out. The live
  // handles are an array of their own, apart from the objects: a check is then one compare
  // at the handle's slot index, with no multiplication to find it.
  std::array<std::uint32_t, kMaxSlots> handles_{};  // the live handle; 0 while the slot is free
  std::array<Object, kMaxSlots> objects_{};
  std::array<std::uint32_t, kMaxSlots> generations_{};  // of the last handle made in a slot
  std::uint32_t used_ = 0;                              // slots 0..used_-1 have held an object
  std::vector<std::uint32_t> free_;
};

}  // namespace platform
