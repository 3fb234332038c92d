// The threads that compute stored queries and views in the background, one for each piece of work.
#pragma once

#include <functional>

namespace karvelon {

// When no thread can be had the work is dropped: what it would compute is computed on demand.
void Start_Worker(const std::function<void()>& work);

// Returns once no worker is left, those that workers started included. The caller holds no pass.
void Wait_For_Workers();

}  // namespace karvelon
