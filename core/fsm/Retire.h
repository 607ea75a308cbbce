#pragma once
// Objects that must outlive the call that replaced them: a state object whose
// own call switched the machine away from it is still running. They are let go
// at the end of the current frame (or when the world ends).

#include <cstddef>
#include <memory>

namespace Core::Fsm::detail {

void KeepUntilFrameEnd(std::shared_ptr<void> object);
std::size_t KeptCount();

}  // namespace Core::Fsm::detail
