// What a move of the SDK's move-only GL types hands over, so that their moves are the
// compiler's own: Owned, a name with one owner (a GL object's), which a move-assignment onto it
// frees first and which its destructor never frees (the owner releases its objects in its GL
// release, with their context current); and Handed, a plain value a move takes along, leaving
// its default behind.
#pragma once

#include <utility>

namespace ffglex {

template <typename T>
class Handed {
public:
    Handed() = default;
    Handed(T value) : value_(value) {}  // NOLINT: set from plain values
    Handed(Handed&& other) noexcept : value_(std::exchange(other.value_, T{})) {}
    Handed& operator=(Handed&& other) noexcept {
        value_ = std::exchange(other.value_, T{});
        return *this;
    }
    operator T() const { return value_; }  // NOLINT: read as the value

private:
    T value_{};
};

template <typename T, void (*FreeValue)(T& value)>
class Owned {
public:
    Owned() = default;
    explicit Owned(T value) : value_(value) {}
    Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, T{})) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            Free();  // what it held is freed, not lost
            value_ = std::exchange(other.value_, T{});
        }
        return *this;
    }
    ~Owned() = default;

    // Frees what it holds; holding the default, nothing.
    void Free() {
        if (value_ != T{}) FreeValue(value_);
        value_ = T{};
    }
    T Get() const { return value_; }

private:
    T value_{};
};

}  // namespace ffglex
