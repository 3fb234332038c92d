// Running code on a thread with as little stack as a caller of the library may give it.
#pragma once

#include <cstddef>
#include <functional>

namespace karvelon::test {

// A thread of the library's clients may have no more. The workers have the default.
constexpr size_t SMALL_STACK = 64 * 1024;

// Runs `body` on a new thread with a stack of `bytes`, and waits for it. Overrunning that stack
// ends the process, as it would in a client.
void On_Small_Stack(std::function<void()> body, size_t bytes = SMALL_STACK);

}  // namespace karvelon::test
