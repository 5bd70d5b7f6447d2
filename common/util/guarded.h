#pragma once

// A value behind its own mutex: the state's members each guard themselves.
// Holders keep the lock only for short work; code that must wait while
// holding a member copies it out, or serialises with its own lock.

#include <mutex>
#include <optional>
#include <utility>

namespace zazava::util {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // The value and its lock; the lock is released when the handle goes.
  class Handle {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class Guarded;
    Handle(std::unique_lock<std::mutex> lock, T* value) : lock_(std::move(lock)), value_(value) {}
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Handle lock() { return Handle(std::unique_lock(mutex_), &value_); }
  // Nothing when another holder has the lock at this moment.
  std::optional<Handle> try_lock() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    return Handle(std::move(lock), &value_);
  }
  T copy() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void replace(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace zazava::util
