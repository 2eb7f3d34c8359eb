// Memory sizing and allocation.
#include <gtest/gtest.h>

#include <string>

#include "flow_fixture.h"

namespace engine {
namespace {

// Checks how sort memory is sized from the CORE value, the handle count and the engine variant,
// and what is kept or released when an allocation fails. sized() builds an engine holding just
// those inputs; a test then sets the duplicate filter fields or plans failures in services before
// it calls allocate_sort_memory(). Results are read back from the engine's fields and from the
// allocation counts in services.
class MemoryTest : public FlowTest {
 protected:
  // An engine as after the probe, with the CORE value (kNoCore: as reset left it).
  static constexpr int kNoCore = -1;
  // The reset comes before the assignments so that it cannot overwrite them. With kNoCore the
  // field is left alone, which is a different case from storing 0.
  Engine& sized(uint16_t handles, int core, EngineVariant variant = kLaterDos) {
    make(variant);
    e().reset_engine_state();
    if (core != kNoCore) e().core_kilobytes = static_cast<uint16_t>(core);
    e().handle_count = handles;
    return e();
  }
  int blocks() const {
    int n = 0;
    for (uint8_t* b : engine_blocks()) n += b != nullptr;
    return n;
  }
  const std::array<uint8_t*, kMaxBlocks>& engine_blocks() const { return const_cast<MemoryTest*>(this)->e().memory_blocks; }
};

// The expected values follow from the inputs. With CORE 100 and 20 handles the later level gives
// 100 / (20 + 10) = 3 kilobytes, or 3072 bytes, and the earlier one 100 / 20 = 5, or 5120.
// Capacity on kLaterDos is ten blocks' bytes, at most 61152, divided by 12: 30720 / 12 = 2560. The
// Windows rows divide by 11: 30720 / 11 = 2792.
TEST_F(MemoryTest, BlockSizeCapacityAndBlocks) {
  struct Case {
    const char* what;
    EngineVariant variant;
    int core;
    uint16_t handles;
    uint32_t block;
    uint32_t capacity;
    int blocks;
  } cases[] = {
      {"default CORE, 20 handles", kLaterDos, kNoCore, 20, 61152, 5096, 18},
      {"CORE 100, 20 handles", kLaterDos, 100, 20, 3072, 2560, 18},
      {"CORE 0", kLaterDos, 0, 30, 61152, 5096, 28},
      {"CORE 0, 4 handles", kLaterDos, 0, 4, 61152, 5096, 2},
      {"CORE 2000, 30 handles", kLaterDos, 2000, 30, 51200, 5096, 28},
      {"Windows build", kLaterWindows, 100, 20, 3072, 2792, 18},
      {"Windows build, CORE 0", kLaterWindows, 0, 20, 60000, 5454, 18},
      {"earlier level without CORE", kEarlierDos, kNoCore, 20, 60000, 5000, 18},
      {"earlier level, CORE 600", kEarlierDos, 600, 20, 30720, 5000, 18},
      {"earlier level, CORE 100", kEarlierDos, 100, 20, 5120, 1706, 18},
  };
  for (const Case& c : cases) {
    sized(c.handles, c.core, c.variant);
    ASSERT_TRUE(e().allocate_sort_memory()) << c.what;
    EXPECT_EQ(e().block_size, c.block) << c.what;
    EXPECT_EQ(e().output_buffer_size, c.block) << c.what;
    EXPECT_EQ(e().descriptor_capacity, c.capacity) << c.what;
    EXPECT_EQ(blocks(), c.blocks) << c.what;
    EXPECT_EQ(e().last_block_index, c.blocks - 1) << c.what;
    // Two handles get no block: 20 handles give 18 blocks. The count itself changes only when
    // blocks run short.
    EXPECT_EQ(e().handle_count, c.handles) << c.what;
    EXPECT_EQ(e().held_buffer, nullptr) << c.what;
    e().release_sort_memory();
    EXPECT_EQ(services.live_allocations(), 0) << c.what;
  }
}

TEST_F(MemoryTest, TooLittleCoreFailsBeforeAnythingIsAllocated) {
  for (EngineVariant variant : {kLaterDos, kEarlierDos}) {
    // Both values round down to a block of zero kilobytes: 10 / (30 + 10) on the later level and
    // 29 / 30 on the earlier.
    sized(30, variant.earlier() ? 29 : 10, variant);
    EXPECT_FALSE(e().allocate_sort_memory());
    EXPECT_EQ(e().status, STATUS_NO_MEMORY);
    EXPECT_EQ(services.calls(Op::allocate), 0);
  }
}

TEST_F(MemoryTest, HeldBufferComesFirstAndSurvivesHalving) {
  sized(20, 0);
  e().duplicate_filter_active = 1;
  e().held_buffer_size = 3000;
  // The first 61152-byte attempt fails at its first block; 30576 bytes will do.
  services.fail_allocations(3, 61152, 1);
  ASSERT_TRUE(e().allocate_sort_memory());
  EXPECT_EQ(e().block_size, 30576u);
  EXPECT_NE(e().held_buffer, nullptr);
  EXPECT_EQ(blocks(), 18);
  // Halving changes the output buffer and the blocks, but the descriptor array still has 61152 /
  // 12 = 5096 entries. The held buffer is counted once, so the retry did not allocate it again.
  EXPECT_EQ(services.bytes_allocated(), 3000u + 30576u + 61152u / 12 * kDescriptorEntryBytes + 18u * 30576u);

  sized(20, 0);
  e().duplicate_filter_active = 1;
  e().held_buffer_size = 3000;
  services.fail_allocations(1, 3000, 1);  // the held-record buffer itself
  EXPECT_FALSE(e().allocate_sort_memory());
  EXPECT_EQ(e().status, STATUS_NO_MEMORY);
  EXPECT_EQ(services.live_allocations(), 0);
}

// The limit is taken from the handle count, 20 * 0.6 = 12.0, not from the 18 blocks wanted.
TEST_F(MemoryTest, AShortageKeepsMoreThanSixTenthsOfTheBlocks) {
  // 20 handles: 18 blocks wanted; 12 is not more than 12.0, 13 is.
  sized(20, 0);
  services.fail_allocations(3 + 12, 61152, 1);  // output buffer, descriptors, 12 blocks, then a failure
  ASSERT_TRUE(e().allocate_sort_memory());
  EXPECT_EQ(e().block_size, 30576u);  // everything was released and halved
  EXPECT_EQ(blocks(), 18);
  EXPECT_EQ(e().handle_count, 20);

  sized(20, 0);
  services.fail_allocations(3 + 13, 61152, 1);
  ASSERT_TRUE(e().allocate_sort_memory());
  EXPECT_EQ(e().block_size, 61152u);
  EXPECT_EQ(blocks(), 13);
  EXPECT_EQ(e().last_block_index, 12);
  // The handle count shrinks to match the blocks that were kept: last index 12 plus 2.
  EXPECT_EQ(e().handle_count, 14);
}

TEST_F(MemoryTest, NoMemoryAtAllReleasesEverything) {
  sized(20, 0);
  e().duplicate_filter_active = 1;
  e().held_buffer_size = 1000;
  // The held buffer's 1000 bytes lie just under this limit, so it is allocated and has to be
  // released along with the rest.
  services.fail_allocations(1, 1001);  // every output buffer, descriptor array and block
  EXPECT_FALSE(e().allocate_sort_memory());
  EXPECT_EQ(e().status, STATUS_NO_MEMORY);
  EXPECT_EQ(services.live_allocations(), 0);
  EXPECT_EQ(e().held_buffer, nullptr);
  EXPECT_EQ(e().output_buffer, nullptr);
  EXPECT_EQ(e().descriptors, nullptr);
}

TEST_F(MemoryTest, BlocksAreHandedOutInTurn) {
  sized(6, 0);
  ASSERT_TRUE(e().allocate_sort_memory());
  // Six handles give four blocks.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(e().next_memory_block());
    EXPECT_EQ(e().current_block, e().memory_blocks[i]);
    EXPECT_EQ(e().current_block_used, 0u);
    // A nonzero fill level lets the next round show that taking a block resets it.
    e().current_block_used = 7;
  }
  EXPECT_FALSE(e().next_memory_block());
  // Running out of blocks returns false without a status, so callers can tell a full run from an
  // error.
  EXPECT_EQ(e().status, 0);
  e().start_new_run();
  EXPECT_EQ(e().current_block, e().memory_blocks[0]);
  // Starting a run already takes block 0, so the next one to hand out is 1.
  EXPECT_EQ(e().next_block_index, 1);
}

}  // namespace
}  // namespace engine
