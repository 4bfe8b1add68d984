// Bounds-checked little-endian reads from a file's bytes, for the PE and ELF readers: a file
// cut short or made up answers nullopt, never a read past its end.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace ffgl_validate {

class ByteView {
public:
    explicit ByteView(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

    std::size_t Size() const { return bytes_.size(); }
    bool Has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    template <typename T>
    std::optional<T> Read(std::uint64_t offset) const {
        if (!Has(offset, sizeof(T))) return std::nullopt;
        T value = 0;
        for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes_[offset + i]);
        return value;
    }

    // A NUL-terminated text at `offset`, at most `limit` bytes; nullopt when it runs off the end.
    std::optional<std::string> Text(std::uint64_t offset, std::size_t limit = 4096) const {
        if (offset >= bytes_.size()) return std::nullopt;
        const auto* begin = reinterpret_cast<const char*>(bytes_.data()) + offset;
        const std::size_t room = std::min<std::size_t>(limit, bytes_.size() - offset);
        const std::size_t length = strnlen(begin, room);
        if (length == room) return std::nullopt;
        return std::string(begin, length);
    }

private:
    const std::vector<unsigned char>& bytes_;
};

}  // namespace ffgl_validate
