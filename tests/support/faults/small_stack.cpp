/*
 * Runs a callable on a POSIX thread with a stack of the given size and joins it, which keeps
 * `body` alive for as long as the thread uses it.
 */
#include "support/faults/small_stack.h"

#include <pthread.h>

#include <stdexcept>
#include <string>

namespace karvelon::test {
namespace {

void* Run_Body(void* body) {
  (*static_cast<std::function<void()>*>(body))();
  return nullptr;
}

void Expect_Done(int error, const char* what) {
  if (error != 0) {
    throw std::runtime_error(std::string(what) + " failed: error " + std::to_string(error));
  }
}

}  // namespace

void On_Small_Stack(std::function<void()> body, size_t bytes) {
  pthread_attr_t attributes;
  Expect_Done(pthread_attr_init(&attributes), "pthread_attr_init");
  int error = pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  if (error == 0) error = pthread_create(&thread, &attributes, Run_Body, &body);
  // Done before the error is examined, so that a refused stack size or a failed start still frees
  // the attributes.
  pthread_attr_destroy(&attributes);
  Expect_Done(error, "starting a thread with a small stack");
  Expect_Done(pthread_join(thread, nullptr), "pthread_join");
}

}  // namespace karvelon::test
