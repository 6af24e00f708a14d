// The call stacks' walker in-process: the table of learnt steps, which a
// look-up walks until it meets a free slot, and a walk whose caller is on
// no frame.
#include "stack/StackWalk.h"
#include "stack/StepTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

using traced_string::records::Stack;
using traced_string::records::StackWalker;
using traced_string::records::Step;
using traced_string::records::StepTable;
using traced_string::records::Walked;

// Learning more steps than the largest table holds: the table is never
// more than three quarters full, so a look-up of a return address never
// learnt ends at a free slot instead of going round for ever.
TEST(StepTableTest, NeverFills) {
  StepTable table;
  const std::size_t learnt = 3 * StepTable::kLargestSize;
  for (std::size_t i = 1; i <= learnt; ++i) {
    Step step;
    step.pc = 16 * i;
    step.kind = Step::Kind::offset;
    step.offset = static_cast<std::uint32_t>(i);
    table.learn(step);
    ASSERT_LE(4 * table.size(), 3 * table.capacity()) << "after " << i;
    ASSERT_LE(table.capacity(), StepTable::kLargestSize);
    const Step *found = table.find(step.pc);
    ASSERT_NE(found, nullptr) << "after " << i;
    ASSERT_EQ(found->offset, step.offset);
    ASSERT_EQ(table.find(step.pc + 1), nullptr) << "after " << i;
  }
  EXPECT_EQ(table.capacity(), StepTable::kLargestSize);
}

// Never called: its address stands for a caller on no frame of the stack.
__attribute__((noinline)) void notOnTheStack() { ADD_FAILURE(); }

// A caller that the walk never meets, whether by learnt steps or by the
// unwinder, is the stack's only frame.
TEST(StackWalkerTest, CallerNeverMetIsTheWholeStack) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto *caller = reinterpret_cast<const char *>(&notOnTheStack) + 1;
  StackWalker walker;
  for (const bool learnt : {true, true, false}) {
    SCOPED_TRACE(learnt ? "learnt" : "unwinder");
    Stack stack;
    EXPECT_EQ(walker.walk(caller, stack, learnt, true), Walked::unwound);
    ASSERT_EQ(stack.depth, 1U);
    EXPECT_EQ(stack.frames[0],
              reinterpret_cast<std::uintptr_t>(caller)); // NOLINT
  }
}

} // namespace
